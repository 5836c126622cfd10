// The 3D world mode (mode 2): a match in an arena.
#pragma once

#include <cstdint>

struct Game;

int world_mode_enter(Game* game);
uint8_t world_mode_frame(Game* game);
void world_mode_exit(Game* game, uint8_t code);
