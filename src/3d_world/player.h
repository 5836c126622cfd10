// Players: one cycle with its rider.
#pragma once

#include "3d_world/object.h"
#include "3d_world/score.h"
#include "core/script.h"

#include <cstdint>

struct World3D;
struct Level;
struct Weapon;
struct Gadget;
struct Magnet;
struct Ball;
struct Team;
struct Game;

enum : uint8_t { CONTROL_LOCAL = 0, CONTROL_COMPUTER = 1, CONTROL_REMOTE = 2 };

struct Player {
    WorldObject obj;
    int32_t world_index = 0;
    World3D* world = nullptr;
    Level* level = nullptr;
    double frame_time[3] = {0, 0, 0};
    uint8_t control = CONTROL_COMPUTER;
    int32_t active = 0;
    double weapon_mounts[6] = {0, 0, 0, 0, 0, 0};
    Weapon* weapon = nullptr;
    Gadget* gadget = nullptr;
    double jump_dz = 0.0;
    double vertical_speed = 0.0;
    double jump_strength = 0.0;
    int32_t jump_request = 0;
    double target_range = 200.0;
    double target_bearing = 15.0;
    double ball_loss_impact = 0.0;
    double gadget_loss_impact = 0.0;
    double impact_power_rate = 0.0;
    char ai_script[50] = "";
    char engine_sound[50] = "nosound";
    Team* team = nullptr;
    int32_t team_index = 0;
    int32_t team_slot = 0;
    double ball_offsets[2] = {0, 0};
    double eye_offsets[2] = {0, 0};
    StatsRecord stats;
    double front_end[3] = {0, 0, 0};
    double rear_end[3] = {0, 0, 0};
    double min_power = 0.2;
    double drain_rate = 0.01;
    double jump_cost = 0.05;
    Magnet* magnet = nullptr;
    Ball* held_ball = nullptr;
    int16_t net_id = -1;
    int32_t direct_steer = 0;
};

constexpr int PLAYER_NAME_CHARS = 49;  // computer-player script and engine sound names

// The human at this machine, or null.
extern Player* local_player;

// The cycle script's eleven commands (caption "cycle script file"): the anim
// script's four, then locs, power, sound, weapon, magnet, jump, hit_effects.
constexpr int CYCLE_COMMAND_COUNT = 11;
extern const ScriptCommand cycle_commands[CYCLE_COMMAND_COUNT];

int player_init_cycle(Player* player, int team_index, int slot, const char* cycle_script);
int player_join_world(World3D* world, Player* player, int team_index, int slot);
int player_enter_world(World3D* world, Player* player);
void player_leave_play(World3D* world, Player* player);
void player_reset(Player* player);
int player_select_local(Game* game, int team, int slot);
int player_select_first(Game* game);
int player_is_active(const Player* player);
// Releases everything the player holds (weapon and bullets, model, matrix,
// computer-player plan, magnet, map location) and the record itself.
void player_free(Player* player);
