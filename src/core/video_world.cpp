// The video world mode. No clip can be played yet: the world ends at once.
#include "core/video_world.h"

#include "core/game.h"

namespace {
void* g_hook = nullptr;
}

int mode_video_enter(Game*) {
    g_hook = game_begin_world_hook(0);
    return 0;
}

uint8_t mode_video_update(Game*) { return RUN_NEXT; }

void mode_video_exit(Game*, uint8_t) {
    game_end_world_hook(g_hook);
    g_hook = nullptr;
}
