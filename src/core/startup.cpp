// Start-up and shut-down.
#include "core/startup.h"

#include "core/err.h"
#include "core/game.h"
#include "core/mem.h"
#include "core/res.h"
#include "core/script.h"
#include "core/startscript.h"
#include "devices/clock.h"
#include "devices/kbd.h"
#include "devices/plat.h"
#include "platform/host/host.h"

#include <cstdio>
#include <string>

namespace {
int g_shut_down = 0;
constexpr int64_t kMemoryFloor = 1500000;
}  // namespace

int game_startup() {
    if (!script_init()) {
        err_log("Script", "Couldn't init module, not enough memory");
        game_shutdown();
        return -1;
    }
    int64_t free_bytes = plat_free_memory();
    if (free_bytes < kMemoryFloor) {
        char text[96];
        std::snprintf(text, sizeof text, "Sorry, you need %d more bytes to run Varno.\n\n",
                      static_cast<int>(kMemoryFloor - free_bytes));
        err_log("", text);
        std::fputs(text, stdout);
    }
    std::printf("Memory status ---- %d bytes free.\n\n", static_cast<int>(free_bytes));
    if (!res_init(300, free_bytes)) {
        err_message_screen(1, nullptr, -1);
        return -1;
    }
    // The start script opens the RES files and may move the folders.
    char start_script[GAME_PATH_CHARS + 16] = "varno.scr";
    char config_folder[GAME_PATH_CHARS] = "";
    if (plat_config_dir(config_folder, sizeof config_folder))
        std::snprintf(start_script, sizeof start_script, "%s%s", config_folder, "varno.scr");
    std::string why;
    if (!script_run_startup(start_script, &why)) {
        err_log("resfiles", (std::string("Couldn't run the start script ") + start_script + ": " + why).c_str());
        return -1;
    }
    if (!kbd_install()) {
        err_log("keyboard", "Couldn't initialize");
        plat_exit(-1);
    }
    if (game_init(&g_game) < 0) return -1;
    if (mode_build_table(&g_game) < 0) return -1;
    clock_start();
    return 0;
}

void game_shutdown() {
    if (g_shut_down) return;
    mem_free(g_game.palette_a);
    mem_free(g_game.palette_b);
    g_game.palette_a = g_game.palette_b = nullptr;
    game_free_modes(&g_game);
    clock_stop();
    kbd_remove();
    script_shutdown();
    res_shutdown();
    g_shut_down = 1;
}

void game_shutdown_reset() { g_shut_down = 0; }
