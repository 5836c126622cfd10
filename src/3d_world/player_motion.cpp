// Cycle motion, jumps, controls and crashes.
#include "3d_world/player_motion.h"

#include "3d_world/player.h"
#include "3d_world/power.h"

#include <cmath>

// Holds a cycle's tilt between level and its turn, then within its own limits, and turns crashes
// into power loss through player_hit_effects; tilt 30 with turn 20 and max_tilt 15 ends at 15.
void player_clamp_tilt(World3D*, Player* player) {
    WorldObject& obj = player->obj;
    if (obj.tilt >= 360.0)
        obj.tilt -= 360.0;
    else if (obj.tilt <= -360.0)
        obj.tilt += 360.0;
    if (std::fabs(obj.turn) < 0.0001)
        obj.tilt = 0.0;
    else if (obj.turn > 0.0)
        obj.tilt = obj.tilt < obj.turn ? obj.tilt : obj.turn;
    else
        obj.tilt = obj.tilt > obj.turn ? obj.tilt : obj.turn;
    if (obj.tilt > obj.max_tilt)
        obj.tilt = obj.max_tilt;
    else if (obj.tilt < obj.min_tilt)
        obj.tilt = obj.min_tilt;
}

void player_hit_effects(World3D* world, Player* player, double impact) {
    player_clamp_tilt(world, player);
    // The rate comes from the script's hit_effects command: at 0.02, an impact of 10 asks for 0.2
    // of power.
    power_take(player, player->impact_power_rate * impact);
}

void player_crash_pair(World3D* world, Player* a, Player* b, double impact) {
    player_hit_effects(world, a, impact);
    player_hit_effects(world, b, impact);
}

void player_crash_single(World3D* world, Player* player, double impact) { player_hit_effects(world, player, impact); }
