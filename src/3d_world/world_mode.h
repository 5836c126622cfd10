// The 3D world mode (mode 2): a match in the current level's 3D world. Its
// entries for the mode table, the world step that advances the simulation by
// one frame, the two transition phases (a race's entry countdown and the fade
// at the end of a decided game) and the three flags that stop a match.
#pragma once

#include <cstdint>

struct Game;
struct World3D;

// Cleared by world_mode_enter.
extern int32_t world_decided;  // the game of this world has a result
extern int32_t world_quit;     // the local player leaves the world
extern int32_t world_paused;   // the world does not advance

// A transition phase lasts at least this long.
constexpr double WORLD_TRANSITION_SECONDS = 5.0;
// Outside network games a frame never counts more than this, so a stall
// (a debugger, a swapped-out process) does not fling cycles across the arena.
constexpr double WORLD_MAX_FRAME_SECONDS = 0.25;
// Frames of play are paced to at least this many clock ticks each.
constexpr int32_t WORLD_FRAME_TICKS = 3;

int world_mode_enter(Game* game);
uint8_t world_mode_frame(Game* game);
void world_mode_exit(Game* game, uint8_t code);

// One simulation frame; the network lockstep calls it with dt already set to
// its fixed frame. A runner code.
uint8_t world_step(World3D* world);
// The game is decided: the end fade (5 s to black, then code 3) and the music stops.
void world_end_game(World3D* world);
// The local player leaves a world whose game is not decided: the same fade,
// ending with code 4.
void world_begin_quit(World3D* world);
// Hidden developer chords, tested at most once a second outside network games.
void world_debug_keys(World3D* world);
