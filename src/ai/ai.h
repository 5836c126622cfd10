// Computer players: the cycle's standing plan and its reset.
#pragma once

#include <cstdint>

struct Player;
struct World3D;
struct MapLoc;

enum : uint8_t {
    AI_KEEP = 0,
    AI_WANDER = 1,
    AI_STEER = 2,
    AI_POWER = 3,
    AI_SEEK = 4,
    AI_ATTRACT = 6,
    AI_REPEL = 7,
    AI_FIRE = 8,
    AI_JUMP = 9,
    AI_FINISH = 10,
};

// A cycle's plan: the ai_state of its WorldObject head, allocated zeroed with
// the cycle and freed with it.
struct AiPlan {
    uint8_t action;
    int32_t steps;
    double speed;
    double turn;
    const double* target;
    MapLoc* target_loc;
    double reach;
    double aim;
    double distance;
    double bearing;
};

// The plan becomes AI_STEER with no steps, speed and turn 0; the rest stays.
void ai_reset(Player* player);
// ai_reset of every computer-driven cycle of every active team of the world.
void ai_reset_all(World3D* world);
// The computer players' pass of every frame, before the cycles move. Their
// driving is a later piece: until it is built a computer-driven cycle keeps
// the speed and turn rate it has.
void ai_control_all(World3D* world);
