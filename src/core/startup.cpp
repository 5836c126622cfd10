// Start-up and shut-down: every module in its fixed order, the two memory
// checks and the resource manager's budget.
#include "core/startup.h"

#include "2d_world/clip_player.h"
#include "2d_world/menu.h"
#include "2d_world/save.h"
#include "2d_world/ui_mode.h"
#include "3d_world/hud_draw.h"
#include "3d_world/maths.h"
#include "3d_world/render.h"
#include "core/err.h"
#include "core/game.h"
#include "core/input.h"
#include "core/mem.h"
#include "core/options.h"
#include "core/res.h"
#include "core/script.h"
#include "core/startscript.h"
#include "devices/clock.h"
#include "devices/kbd.h"
#include "devices/plat.h"
#include "devices/snd.h"
#include "devices/vid.h"
#include "model/model_error.h"
#include "net/net_game.h"
#include "net/net_hooks.h"
#include "platform/host/host.h"
#include "platform/kit3d/rw.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

int g_shut_down = 0;
// "varno.opt" is written back only when it was read: a start-up that failed
// before it keeps the user's file as it is.
int g_options_read = 0;
Raster* g_ball_mask = nullptr;
std::vector<std::string> g_trace;

// Records the name of the function a call text calls ("hud_init()").
void trace(const char* call) { g_trace.emplace_back(call, std::strcspn(call, "(")); }

// Every module call of start-up and shut-down goes through this, so the trace
// names the calls as they were made, in their order: TRACED(hud_init()).
#define TRACED(call) (trace(#call), call)

// The text of the memory checks with the shortfall: free memory is counted in
// 64 bits, the shortfall is below the floor and fits the "%d".
std::string shortfall_text(const char* format, int64_t missing) {
    char text[128];
    std::snprintf(text, sizeof text, format, static_cast<int>(missing));
    return text;
}

int run_start_script() {
    char start_script[GAME_PATH_CHARS + 16] = "varno.scr";
    char config_folder[GAME_PATH_CHARS] = "";
    if (plat_config_dir(config_folder, sizeof config_folder))
        std::snprintf(start_script, sizeof start_script, "%s%s", config_folder, "varno.scr");
    std::string why;
    if (!TRACED(script_run_startup(start_script, &why))) {
        err_log("resfiles", (std::string("Couldn't run the start script ") + start_script + ": " + why).c_str());
        return -1;
    }
    // Without a RES file nothing later can start; say so here rather than
    // through the first resource that is missing.
    if (res_file_count() == 0) {
        err_log("resfiles", (std::string("The start script ") + start_script +
                             " opened no RES file: it needs an ADDRESFILE line").c_str());
        return -1;
    }
    return 0;
}

void read_ball_mask() {
    const std::string name = std::string(g_game.model_path) + "bmask.bmp";
    g_ball_mask = TRACED(rw_raster_read(name.c_str()));
    if (!g_ball_mask) {
        const std::string why = model_error_take_text();
        err_log("Ball", "Trouble creating ball marker");
        err_log(name.c_str(), why.c_str());
    }
}

}  // namespace

const std::vector<std::string>& startup_trace() { return g_trace; }
Raster* startup_ball_mask() { return g_ball_mask; }

void startup_memory_check(int64_t free_bytes) {
    if (free_bytes < STARTUP_MEMORY_FLOOR) {
        const std::string text =
            shortfall_text("Sorry, you need %d more bytes to run Varno.\n\n", STARTUP_MEMORY_FLOOR - free_bytes);
        err_log("", text.c_str());
        std::fputs(text.c_str(), stdout);
    }
    std::printf("Memory status ---- %lld bytes free.\n\n", static_cast<long long>(free_bytes));
    std::fflush(stdout);
}

void startup_set_budget(int64_t free_bytes) {
    if (free_bytes < STARTUP_MEMORY_FLOOR) {
        const std::string text = shortfall_text("Sorry, you need %d more bytes of memory to run Varno.\n",
                                                STARTUP_MEMORY_FLOOR - free_bytes);
        std::fputs(text.c_str(), stdout);
        std::fflush(stdout);
        err_message_screen(-1, text.c_str(), -1);
        game_shutdown();
        plat_exit(-1);
    }
    const int64_t budget = (3 * free_bytes) / 4;
    const int64_t loaded = TRACED(res_set_budget(budget));
    if (loaded != 0) {
        const std::string text =
            shortfall_text("Sorry, you need %d more bytes of memory to run Varno.\n", loaded - budget);
        err_message_screen(-1, text.c_str(), -1);
        game_shutdown();
        plat_exit(-1);
    }
}

int game_startup() {
    g_trace.clear();
    TRACED(plat_seed_random());
    TRACED(math_seed_random(plat_random_seed));
    TRACED(math_tables_init());

    if (!TRACED(script_init())) {
        err_log("Script", "Couldn't init module, not enough memory");
        game_shutdown();
        return -1;
    }
    const int64_t free_bytes = TRACED(plat_free_memory());
    startup_memory_check(free_bytes);

    if (!TRACED(res_init(300, free_bytes))) {
        err_message_screen(1, nullptr, -1);
        return -1;
    }
    if (run_start_script() < 0) return -1;

    if (!TRACED(kbd_install())) {
        err_log("keyboard", "Couldn't initialize");
        plat_exit(-1);
    }
    if (!TRACED(opt_read())) return -1;
    g_options_read = 1;
    if (TRACED(input_init()) < 0) return -1;

    ui_mode_active = 0;
    TRACED(save_roster_sync());
    TRACED(err_clear_screen());

    char video_error[160] = "";
    if (!TRACED(vid_init(video_error, sizeof video_error))) {
        err_log("VidMode", video_error);
        game_shutdown();
        plat_exit(1);
    }
    if (TRACED(render_init()) < 0) return -1;
    TRACED(snd_init(&g_options));  // without sound the game plays silent

    if (TRACED(game_init(&g_game)) < 0) return -1;
    if (TRACED(mode_build_table(&g_game)) < 0) return -1;
    if (!net_game() && TRACED(save_load_profile(&g_game)) < 0) return -1;

    if (!TRACED(clip_init())) {
        err_log("Video", "Error initting");
        game_shutdown();
        plat_exit(1);
    }
    TRACED(clock_start());  // sound start-up may have started it: the count is 0 again
    TRACED(clock_keep_count());
    TRACED(net_load_profile());
    TRACED(hud_init());

    read_ball_mask();
    startup_set_budget(TRACED(plat_free_memory()));
    if (!TRACED(clip_startup_check())) err_message_screen(-1, "Sorry, an error occured initializing Varno.\n", -1);
    return 0;
}

void game_shutdown() {
    if (g_shut_down) return;
    trace("game_shutdown");
    TRACED(menu_free_cycle_frames());
    if (g_ball_mask) {
        TRACED(rw_raster_destroy(g_ball_mask));
        g_ball_mask = nullptr;
    }
    TRACED(hud_overlay_free());
    TRACED(mem_free(g_game.palette_a));
    TRACED(mem_free(g_game.palette_b));
    g_game.palette_a = g_game.palette_b = nullptr;
    TRACED(game_free_levels(&g_game));
    TRACED(game_free_teams(&g_game));
    TRACED(game_free_modes(&g_game));
    TRACED(math_tables_free());
    TRACED(clock_stop());
    TRACED(snd_shutdown());
    TRACED(render_shutdown());
    TRACED(input_shutdown());
    TRACED(net_shutdown());
    TRACED(kbd_remove());
    TRACED(script_shutdown());
    TRACED(res_shutdown());
    if (g_options_read) TRACED(opt_write());
    g_options_read = 0;
    TRACED(vid_close());
    TRACED(clip_close());
    TRACED(clip_shutdown_stub());
    g_shut_down = 1;
}

void game_shutdown_reset() { g_shut_down = 0; }
