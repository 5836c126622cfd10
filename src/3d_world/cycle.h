// Cycle motion, jumps, controls and crashes: every frame each cycle turns,
// banks and jumps, the sub-stepped physics moves everything, and the engine
// sounds follow. The four analog controls change a cycle's turn rate and
// speed within limits that shrink with its power; crashes cost power, balls
// and gadgets.
#pragma once

#include <cstdint>

struct World3D;
struct Level;
struct Player;

// One frame of every cycle; 3 when the local player has left this world,
// else 6.
uint8_t player_frame_all(Level* level, World3D* world);
// Turning and jumping of every cycle, then the physics step, then the end
// points and engine sounds; 6.
uint8_t player_physics_all(Level* level, World3D* world);
// front_end and rear_end from the position, forward vector and length.
void player_update_ends(World3D* world, Player* player);
void player_clamp_tilt(World3D* world, Player* player);
// The jump of one frame: 0 on the ground, 1 otherwise.
int player_jump_step(World3D* world, Player* player);

// The four controls (the steering and throttle actions).
void player_steer_relative(Player* player, double value);
void player_steer_absolute(Player* player, double value);
void player_throttle_relative(Player* player, double value);
void player_throttle_absolute(Player* player, double value);

// The cycles' models follow their frames, leaning and pitching.
void player_update_matrices(World3D* world);
void player_update_matrix(World3D* world, Player* player);

void player_hit_effects(World3D* world, Player* player, double impact);
// Two cycles crashed into each other; a cycle crashed into something else.
void player_crash_pair(World3D* world, Player* a, Player* b, double impact);
void player_crash_single(World3D* world, Player* player, double impact);
