// The sequence mode. There are no clips yet: the opening sequence ends at once
// and the closing sequence ends the program.
#include "2d_world/clip_mode.h"

#include "core/game.h"
#include "core/startup.h"
#include "platform/host/host.h"

namespace {
void* g_hook = nullptr;
}

int clip_mode_enter(Game*) {
    g_hook = game_begin_world_hook(0);
    return 0;
}

uint8_t clip_mode_frame(Game* game) {
    if (!game->sequence_flag) {
        game_shutdown();
        plat_exit(0);
    }
    return RUN_NEXT;
}

void clip_mode_transition(Game* game, uint8_t code, void (*exit)(Game*, uint8_t)) {
    if (code != RUN_NEXT) return;
    if (exit) exit(game, code);
    game->poll = nullptr;
    game->entered = 0;
    game->mode = MODE_2D;
}

void clip_mode_exit(Game*, uint8_t) {
    game_end_world_hook(g_hook);
    g_hook = nullptr;
}
