// Levels and their worlds, the game scripts "gamescr" and "gteamscr", and
// level mode (mode 0 of the runner).
#pragma once

#include "3d_world/score.h"
#include "core/mem.h"
#include "core/script.h"

#include <cstdint>

struct Game;
struct Clump;
struct World3D;

enum : uint8_t { WORLD_THREED = 0, WORLD_VIDEO = 2 };

constexpr int LEVEL_NAME_CHARS = 50;  // script, gadget script, song and bank names
constexpr uint32_t LEVEL_MAX_TEAMS = 24;

struct WorldEntry {
    char script[LEVEL_NAME_CHARS + 1] = "";
    char gadget_script[LEVEL_NAME_CHARS + 1] = "";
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
    char song[LEVEL_NAME_CHARS + 1] = "";
    char sample_bank[LEVEL_NAME_CHARS + 1] = "";
    ScoreRecord score;
};

// The game script's three commands and the team-count script's one.
constexpr int GAME_SCRIPT_COMMANDS = 3;
extern const ScriptCommand game_script_commands[GAME_SCRIPT_COMMANDS];
constexpr int GAME_TEAM_SCRIPT_COMMANDS = 1;
extern const ScriptCommand game_team_script_commands[GAME_TEAM_SCRIPT_COMMANDS];

WorldEntry* level_world(Level* level, uint32_t index);
// The World3D of a THREED entry, or null.
World3D* level_world3d(const WorldEntry* entry);
struct Team;
Team* level_team(Level* level, uint32_t index);

// Runs "gamescr": 0, or -1 (logged) when it does not run to its end.
int game_run_script(Game* game);
// Frees the game's teams, runs "gteamscr" and loads every team with that many
// player slots; 0 or -1.
int game_load_teams(Game* game, int players_per_team);
int game_check_complete(Game* game);
int game_set_levels(Game* game, uint8_t kind, Level** levels, int count);
Level* level_new(WorldEntry** worlds, int world_count, uint32_t team_count);
WorldEntry* game_new_arena_world(int arena, int gadget_set, int gadget_count);
void level_free(Level* level);
int level_setup_teams(Game* game, Level* level);
int level_take_world_clumps(Level* level, World3D* world);
int game_create_world(Game* game, WorldEntry* entry);

int mode_level_enter(Game* game);
uint8_t mode_level_update(Game* game);
// Level mode has no transition of its own in the runner's table; this one acts
// on the two codes its update can give (4: the level ends, 7: closing sequence)
// so the runner never spins on them.
void mode_level_transition(Game* game, uint8_t code, void (*exit)(Game*, uint8_t));
int mode_start_world(Game* game, Level* level, WorldEntry* entry);
