// Goals and magnets: goal i belongs to team i; every goal and every cycle has
// a magnet that pulls balls.
#pragma once

#include "3d_world/maths.h"

#include <cstdint>

struct Clump;
struct Matrix;
struct MapLoc;
struct World3D;
struct Ball;
struct Player;

struct Magnet {
    int on;           // cycles: switched on
    double rate;      // recharge per frame, times the cycle's power
    double cost;      // power spent per unit of recharge
    double drain;     // charge lost per 1/15 s while on
    double charge;
    double max;
    double range2;    // squared reach of the pull
    double force;     // always 5 x range2
    double capture;   // capture (goals) or catch (cycles) radius
    double launch;    // speed of a ball the cycle shoots
};

struct Goal {
    Matrix* matrix;        // placement of the score model
    Clump* clump;
    Vec3 at;               // facing, from the arena's map
    Vec3 up;
    int scene;
    Clump* score_clump;    // parts tagged 1, 2 and 3
    int score_scene;
    double score_height;
    Magnet* magnet;
    Vec3 position;
    MapLoc* loc;           // owned
    double zone_radius2;   // the power-drain zone
    double zone_drain;
    Ball* ball;            // the ball held in the goal
    Ball* closest;
    double closest_dist2;
    int index;             // = the team it belongs to
    double sink_depth;
};

// A magnet with its defaults, or null when memory runs out.
Magnet* magnet_new();
// rate cost drain max range capture launch; 1, or 0 with a logged line.
int magnet_parse(Magnet* magnet, int argc, char** argv);
int goal_init(World3D* world, Goal* goal);
// Places the score model over the goal; 0, or -1 when its matrix cannot be made.
int goal_setup(World3D* world, Goal* goal);
// Frees one goal with its location, magnet, models and matrix (null does nothing).
void goal_free(World3D* world, Goal* goal);
void goal_free_all(World3D* world);
// Pulls a ball in play towards point p with force f (inverse square when
// scaled); returns the pull, 0 when the ball is out of reach.
double magnet_pull_ball(World3D* world, Magnet* magnet, double f, const Vec3* p, Ball* ball, int scaled);
double magnet_force(World3D* world, Player* cycle);
double magnet_goal_force(World3D* world, Goal* goal);
// The magnets' pull on the balls, inside every physics sub-step.
void magnet_pass(World3D* world);
// Switches the cycle's magnet off: its part tagged 2 goes dark. 1.
int magnet_off(Player* cycle, int was_on);
// Set when the local player's switched-on magnet runs empty; the input poll
// clears it and switches the magnet off.
extern int magnet_empty_flag;
// The magnet action: switches on or off; returns the new state.
int magnet_toggle(World3D* world, Player* cycle);
// Turns every score model half a turn per second.
void goal_spin_all(World3D* world);
