// The 3D world mode (mode 2): a match in an arena.
#pragma once

#include <cstdint>

struct Game;

int world_mode_enter(Game* game);
uint8_t world_mode_frame(Game* game);
void world_mode_exit(Game* game, uint8_t code);

struct World3D;

// Process-wide flags of a match, cleared when the mode is entered.
extern int32_t world_decided;  // the game of this world has a result
extern int32_t world_quit;     // the local player leaves the world
extern int32_t world_paused;

// The game is decided: the local player takes the controls back and the
// world fades to black over its end transition.
void world_end_game(World3D* world);
