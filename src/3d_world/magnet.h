// Magnets: every goal and every cycle has one. A goal's magnet pulls free
// balls towards the goal and captures those that come close; a cycle's
// magnet, while switched on, pulls balls towards the cycle's front, steals a
// carried ball from a weaker magnet, catches a ball just ahead and drains its
// charge; switched off it recharges from the cycle's power.
#pragma once

#include "3d_world/maths.h"

struct World3D;
struct Player;
struct Goal;
struct Ball;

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

// Set when the local player's switched-on magnet runs empty; the input poll
// clears it and switches the magnet off.
extern int magnet_empty_flag;

// A magnet with its defaults, or null when memory runs out.
Magnet* magnet_new();
// rate cost drain max range capture launch (the goal_magnet world command and
// the cycle script's magnet command); 1, or 0 with a logged line. The charge
// is left as it was.
int magnet_parse(Magnet* magnet, int argc, char** argv);

// The pass inside every physics sub-step: every active cycle of every team,
// then every goal.
void magnet_pass(World3D* world);
// One cycle's magnet in the pass; returns its on state.
int magnet_cycle(World3D* world, Player* cycle);
// A switched-on magnet (switching it on first when asked): glow, pull,
// steal, catch and drain.
void magnet_cycle_pull(World3D* world, Player* cycle, int switch_on);
// A goal's magnet pulls every free ball and captures it when close enough.
void magnet_goal(World3D* world, Goal* goal);

double magnet_force(World3D* world, Player* cycle);
double magnet_charge_fraction(const Magnet* magnet);
double magnet_goal_force(World3D* world, Goal* goal);
// Pulls a ball in play towards point p with force f (inverse square when
// scaled); returns the pull, 0 when the ball is out of reach.
double magnet_pull_ball(World3D* world, Magnet* magnet, double f, const Vec3* p, Ball* ball, int scaled);

// The magnet action: switches on or off; returns the new state.
int magnet_toggle(World3D* world, Player* cycle);
int magnet_on(Player* cycle, int sound);
// Switches off (was_on: the switch was the player's), darkens the magnet part
// and shoots a carried ball.
int magnet_off(Player* cycle, int was_on);
// A switched-off magnet (switching it off first when asked): a carried ball is
// shot, then the magnet recharges.
void magnet_release(World3D* world, Player* cycle, int switch_off);
void magnet_drain(World3D* world, Player* cycle);
void magnet_recharge(World3D* world, Player* cycle);
// charge := min(charge, max), and 0 when at or below 0; returns the charge.
double magnet_clamp(Magnet* magnet);
// Shows the charge on the cycle's magnet part (tagged 2) as its ambient
// reflectance.
void magnet_glow(Player* cycle, double ambient);
