// The clip player: its ready state over the game's run.
#include "2d_world/clip_player.h"

namespace {
int g_ready = 0;
}

int clip_init() {
    if (g_ready) return 0;
    g_ready = 1;
    return 1;
}

int clip_close() {
    if (!g_ready) return 0;
    g_ready = 0;
    return 1;
}

int clip_startup_check() { return 1; }

void clip_shutdown_stub() {}

int clip_is_ready() { return g_ready; }

void clip_world_exit() {}
