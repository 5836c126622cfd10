// The 3D world mode. Arenas cannot be played yet: a world ends as soon as it
// starts, and the level goes on with its next world.
#include "3d_world/world_mode.h"

#include "core/game.h"

namespace {
void* g_hook = nullptr;
}

int world_mode_enter(Game*) {
    g_hook = game_begin_world_hook(0);
    return 0;
}

uint8_t world_mode_frame(Game*) { return RUN_NEXT; }

void world_mode_exit(Game*, uint8_t) {
    game_end_world_hook(g_hook);
    g_hook = nullptr;
}
