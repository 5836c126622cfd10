// Players: one cycle with its rider.
#pragma once

#include "3d_world/object.h"
#include "3d_world/score.h"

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

// The human at this machine, or null.
extern Player* local_player;

int player_is_active(const Player* player);
