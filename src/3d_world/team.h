// Teams and team scripts.
#pragma once

#include "3d_world/score.h"
#include "core/script.h"

#include <cstdint>

struct Player;
struct Game;
struct World3D;

constexpr int TEAM_NAME_CHARS = 79;
constexpr int TEAM_SCRIPT_CHARS = 49;  // cycle and computer-player script names

// Allocated zeroed by the game's team loader and set up by team_load.
struct Team {
    char name[TEAM_NAME_CHARS + 1] = "";
    int32_t slot = 0;        // position in the current level's and world's team list
    int32_t game_index = 0;  // position in the game's team list (0..23)
    int32_t active = 0;
    float hud_colour[3] = {0, 0, 0};
    float lighting[3] = {-1.0f, -1.0f, -1.0f};  // ambient, diffuse, specular; -1 leaves one unchanged
    float colour[3] = {0, 0, 0};
    uint32_t player_count = 0;
    Player** players = nullptr;
    char cycle_script[TEAM_SCRIPT_CHARS + 1] = "";
    StatsRecord stats;
    char ai_script_mates[TEAM_SCRIPT_CHARS + 1] = "";
    char ai_script_lead[TEAM_SCRIPT_CHARS + 1] = "";
    char ai_script_others[TEAM_SCRIPT_CHARS + 1] = "";
    char ai_script_net[TEAM_SCRIPT_CHARS + 1] = "";
};

constexpr int TEAM_MAX_PLAYERS = 3;
constexpr int GAME_MAX_TEAMS = 24;

// The team script's commands: team, player, aiscript (caption "team script file").
constexpr int TEAM_COMMAND_COUNT = 3;
extern const ScriptCommand team_commands[TEAM_COMMAND_COUNT];

// The player in a slot, or null.
Player* team_player(const Team* team, uint32_t slot);
// The resource name of team index's script: "team00".."team09", "team10"...
void team_script_name(int index, char* out, int size);

int team_load(Team* team, int index, int count);
int team_create_players(Team* team);
void team_free_players(Team* team);
void team_free_all(Game* game);
void team_eliminate(World3D* world, Team* team);
void team_weapons_off(World3D* world);
