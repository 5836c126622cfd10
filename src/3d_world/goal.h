// Goals: goal i of a ball game belongs to team i, and a ball its magnet
// captures is a goal against that team. A goal places and spins its score
// model, holds a scored ball while it sinks and returns it to a faceoff.
#pragma once

#include "3d_world/magnet.h"
#include "3d_world/maths.h"

struct Clump;
struct Matrix;
struct MapLoc;
struct World3D;
struct Ball;

struct Goal {
    Matrix* matrix;        // placement of the score model, then its spin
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
    Ball* closest;         // the free ball that came closest
    double closest_dist2;
    // Where the last near miss left its ball: a ball is followed again only
    // once it comes nearer than that, so one miss is announced once.
    double miss_dist2;
    int index;             // = the team it belongs to
    double sink_depth;
};

int goal_init(World3D* world, Goal* goal);
// Places the score model over the goal; 0, or -1 when its matrix cannot be made.
int goal_setup(World3D* world, Goal* goal);
// Frees one goal with its location, magnet, models and matrix (null does nothing).
void goal_free(World3D* world, Goal* goal);
void goal_free_all(World3D* world);
// Turns every score model half a turn per second.
void goal_spin_all(World3D* world);
// A ball enters the goal: it is held, the goal counts against the goal's team
// and the score models show the new count.
void goal_score_ball(World3D* world, Goal* goal, Ball* ball);
// A scored ball sinks 10 units a frame, then returns to a faceoff.
void goal_hold_ball(World3D* world, Goal* goal, Ball* ball);
// Every score model shows its team's goals against.
void goal_show_scores(World3D* world);
