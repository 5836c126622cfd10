// The program's entry: the command line, the default folders, start-up and
// the main loop.
#include "core/err.h"
#include "core/game.h"
#include "core/startup.h"
#include "devices/kbd.h"
#include "net/net_game.h"
#include "platform/host/host.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

char net_player_name[51] = "";

namespace {

constexpr int kWordChars = 51;  // command-line words are compared in copies of this size

// The hidden chord that shows the test message: left Alt with F12.
constexpr int kChordKeyA = 56;
constexpr int kChordKeyB = 88;

std::string upper(const char* s) {
    std::string out(s ? s : "");
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// A decimal number as the standard conversion reads it; 0 when it is none.
long long decimal(const char* s) { return std::strtoll(s, nullptr, 10); }

// Quitting from the host (the window closed, a headless frame limit) takes the
// game's own path: the closing sequence, then the normal end.
void take_host_quit(Game* game) {
    if (!host_quit_requested() || !game->modes) return;
    WorldMode* e = &game->modes[game->mode];
    switch (game->mode) {
    case MODE_2D:
    case MODE_3D:
    case MODE_VIDEO:
        host_clear_quit();
        e->transition(game, RUN_QUIT, e->exit);
        break;
    case MODE_SEQUENCES:
        // The sequences act on code 3 alone: the opening gives way to the
        // menus, which then quit; the closing sequence is the way out already.
        if (game->sequence_flag) e->transition(game, RUN_NEXT, e->exit);
        break;
    default: break;  // level mode moves on to a world within a step
    }
}

}  // namespace

int game_find_option(int argc, char** argv, const char* option, char* value, int value_size) {
    const std::string want = upper(option);
    for (int i = 0; i < argc; ++i) {
        if (!argv[i] || std::strlen(argv[i]) >= kWordChars) continue;  // longer words match no option
        if (upper(argv[i]) != want) continue;
        if (i + 1 < argc && argv[i + 1]) {
            std::strncpy(value, argv[i + 1], static_cast<size_t>(value_size) - 1);
            value[value_size - 1] = '\0';
            return 1;
        }
    }
    return 0;
}

void game_parse_command_line(int argc, char** argv) {
    char value[kWordChars];
    if (game_find_option(argc, argv, "-PlayerName", value, sizeof value)) {
        std::strncpy(net_player_name, value, 50);
        net_player_name[50] = '\0';
        for (char* c = net_player_name; *c; ++c)
            if (*c == '~') *c = ' ';
    }
    if (game_find_option(argc, argv, "-net", value, sizeof value)) {
        net_attach(0, decimal(value), 1);
    } else if (game_find_option(argc, argv, "-netvect", value, sizeof value)) {
        const long long vector = decimal(value);
        if (game_find_option(argc, argv, "-structaddr", value, sizeof value))
            net_attach(static_cast<int>(vector), decimal(value), 0);
    }
}

void* game_begin_world_hook(int) { return nullptr; }
void game_end_world_hook(void*) {}
int game_always_true() { return 1; }

void game_main(int argc, char** argv) {
    net_static_init();
    game_parse_command_line(argc, argv);
    std::strcpy(g_game.model_path, "models\\");
    std::strcpy(g_game.video_path, "video\\");
    std::strcpy(g_game.config_path, ".\\");
    std::strcpy(g_game.driver_path, "drivers/");
    if (game_startup() < 0) {
        err_log("Initialization", "Error initializing game.\n");
        game_shutdown();
        plat_exit(-1);
    }
    for (;;) {
        if (kbd_is_down(kChordKeyA) && kbd_is_down(kChordKeyB)) err_message_screen(0, nullptr, -1);
        take_host_quit(&g_game);
        mode_run_step(&g_game);
    }
}
