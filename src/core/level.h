// Levels and their worlds, the game scripts, and level mode (mode 0).
#pragma once

#include "3d_world/score.h"
#include "core/mem.h"

#include <cstdint>

struct Game;
struct Clump;

enum : uint8_t { WORLD_THREED = 0, WORLD_VIDEO = 2 };

struct WorldEntry {
    char script[51] = "";
    char gadget_script[51] = "";
    int gadget_count = 0;
    void* world = nullptr;  // THREED: the World3D while the level is entered; VIDEO: the video world
    uint8_t type = WORLD_THREED;
};

struct Level {
    PtrArray teams;  // Team pointers (not owned)
    uint32_t team_count = 0;
    PtrArray worlds;  // WorldEntry pointers (owned)
    uint32_t world_count = 0;
    uint32_t current_world = 0;
    int goal_limit = 3;
    double time_limit = 0.0;
    Clump* world_clumps[2] = {nullptr, nullptr};
    char song[51] = "";
    char sample_bank[51] = "";
    ScoreRecord score;
};

WorldEntry* level_world(Level* level, uint32_t index);

int mode_level_enter(Game* game);
uint8_t mode_level_update(Game* game);
// Level mode has no transition of its own in the runner's table; this one acts
// on the two codes its update can give (4: the level ends, 7: closing sequence)
// so the runner never spins on them.
void mode_level_transition(Game* game, uint8_t code, void (*exit)(Game*, uint8_t));
int mode_start_world(Game* game, Level* level, WorldEntry* entry);
void level_free(Level* level);
