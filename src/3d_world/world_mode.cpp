// The 3D world mode. Arenas cannot be played yet: a world ends as soon as it
// starts, and the level goes on with its next world.
#include "3d_world/world_mode.h"

#include "3d_world/player.h"
#include "3d_world/render.h"
#include "3d_world/world.h"
#include "core/game.h"
#include "devices/vid.h"

#include <cstring>

int32_t world_decided = 0;
int32_t world_quit = 0;
int32_t world_paused = 0;

namespace {
void* g_hook = nullptr;
}

int world_mode_enter(Game*) {
    world_decided = world_quit = world_paused = 0;
    g_hook = game_begin_world_hook(0);
    return 0;
}

uint8_t world_mode_frame(Game*) { return RUN_NEXT; }

void world_mode_exit(Game*, uint8_t) {
    game_end_world_hook(g_hook);
    g_hook = nullptr;
}

void world_end_game(World3D* world) {
    if (local_player) local_player->control = CONTROL_LOCAL;
    world_decided = 1;
    if (world) world->transition = 1;
    // The end transition fades from the palette on screen to black.
    Game* game = world && world->game ? world->game : game_current();
    if (!deep_colour && game && game->palette_a && game->palette_b) {
        vid_get_palette(game->palette_a);
        std::memset(game->palette_b, 0, 768);
    }
}
