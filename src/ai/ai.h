// Computer players: the scripts that bid for a plan, the three target
// choosers, and the driver that turns a cycle's plan into speed, turn rate
// and input actions every frame.
#pragma once

#include "core/script.h"

#include <cstdint>

struct Player;
struct World3D;
struct MapLoc;
struct Ball;
struct Goal;
struct Vec3;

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

// The bid record of one run of a cycle's script: the decision fills world and
// player, the winning statements the rest.
struct AiState {
    World3D* world;
    Player* player;
    int32_t steps;       // frames the plan lasts
    double speed;        // distance per frame (the driver makes it a speed)
    double turn;         // degrees per frame
    const Vec3* target;  // follows its object: a ball's, goal's or cycle's position, a beam's end
    MapLoc* target_loc;
    double reach;        // the target counts as reached nearer than this
    double aim;          // ... and as lined up within this bearing either side
};

// A cycle's standing plan: the ai_state of its WorldObject head, allocated
// zeroed with the cycle and freed with it.
struct AiPlan {
    uint8_t action;
    int32_t steps;       // frames left; used up at 0 or below
    double speed;
    double turn;
    const Vec3* target;
    MapLoc* target_loc;
    double reach;
    double aim;
    double distance;     // to the target, refreshed every frame of AI_POWER and AI_SEEK
    double bearing;      // degrees, -180..180
};

// The best bid of the run in progress (both 0 at its start: a bid must score
// above 0 to win).
extern double ai_best_score;
extern uint8_t ai_best_action;

// The sixteen statements of a computer-player script (caption "AI Logic").
constexpr int AI_COMMAND_COUNT = 16;
extern const ScriptCommand ai_commands[AI_COMMAND_COUNT];

// Runs the player's script over the record; its action code, or AI_KEEP
// when the run fails ("AI script failure." is logged once per script name).
uint8_t ai_run_script(AiState* state);
// Forgets which scripts have failed, so their failures are logged again.
void ai_forget_failures();

// The choosers: the picked candidate with its distance and bearing (unwritten
// when none qualifies). Codes are letters: team (O opponents, T team-mates,
// else any), holder (F free, H held, else both), pick (F farthest, N nearest,
// R random, else first); an empty code is "any" or "first". A range of 0 is
// no limit; candidates farther than a range are dropped.
Ball* ai_target_ball(World3D* world, Player* chooser, double range, const char* codes[3], double* distance,
                     double* bearing);
Player* ai_target_cycle(World3D* world, Player* chooser, double range, const char* codes[3], double* distance,
                        double* bearing);
Goal* ai_target_goal(World3D* world, Player* chooser, double range, const char* codes[2], double* distance,
                     double* bearing);
int ai_team_filter(const Player* chooser, int team_index, const char* code);
// The shape's distance and bearing from the state's player to its target; the
// shape's result (negative when it rejects a location).
int ai_target_distance(AiState* state, double* distance, double* bearing);

// The plan becomes AI_STEER with no steps, speed and turn 0; the rest stays.
void ai_reset(Player* player);
// ai_reset of every computer-driven cycle of every active team of the world.
void ai_reset_all(World3D* world);

// The computer players' pass of every frame, before the cycles move: teams
// in list order, players in slot order.
void ai_control_all(World3D* world);
void ai_control_cycle(World3D* world, Player* player);
void ai_decide(World3D* world, Player* player);
void ai_random_plan(World3D* world, Player* player);
void ai_race_plan(World3D* world, Player* player);
void ai_drive_step(World3D* world, Player* player);
void ai_apply_plan(World3D* world, Player* player, AiPlan* plan);
void ai_track_target(World3D* world, Player* player, AiPlan* plan);
// Every computer cycle of a race gets a plan that leaves at the finish line.
void ai_race_finish(World3D* world);
