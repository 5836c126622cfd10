// Teams and team scripts.
#pragma once

#include "3d_world/score.h"

#include <cstdint>

struct Player;
struct Game;
struct World3D;

struct Team {
    char name[80] = "";
    int32_t slot = 0;        // position in the current level's and world's team list
    int32_t game_index = 0;  // position in the game's team list (0..23)
    int32_t active = 0;
    float hud_colour[3] = {0, 0, 0};
    float lighting[3] = {-1.0f, -1.0f, -1.0f};  // ambient, diffuse, specular; -1 leaves one unchanged
    float colour[3] = {0, 0, 0};
    uint32_t player_count = 0;
    Player** players = nullptr;
    char cycle_script[50] = "";
    StatsRecord stats;
    char ai_script_mates[50] = "";
    char ai_script_lead[50] = "";
    char ai_script_others[50] = "";
    char ai_script_net[50] = "";
};

constexpr int TEAM_MAX_PLAYERS = 3;
constexpr int GAME_MAX_TEAMS = 24;

// The player in a slot, or null.
Player* team_player(const Team* team, uint32_t slot);
