// Cycle motion, jumps, controls and crashes.
#pragma once

struct World3D;
struct Player;

void player_clamp_tilt(World3D* world, Player* player);
void player_hit_effects(World3D* world, Player* player, double impact);
// Two cycles crashed into each other; a cycle crashed into something else.
void player_crash_pair(World3D* world, Player* a, Player* b, double impact);
void player_crash_single(World3D* world, Player* player, double impact);
