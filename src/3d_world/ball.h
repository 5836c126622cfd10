// Balls and faceoffs: a ball starts deep under the arena at a faceoff, rises
// out of it and is released; free balls slide over the surface, slowed by
// friction, and bounce off cycles; a cycle's magnet catches a ball, carries
// it ahead of the cycle and shoots it; a goal holds a scored ball, then
// returns it to a faceoff.
#pragma once

#include "3d_world/maths.h"
#include "3d_world/object.h"

#include <cstdint>

struct Clump;
struct Texture;
struct Raster;
struct MapLoc;
struct World3D;
struct Goal;
struct Player;
struct Faceoff;

struct Ball {
    WorldObject obj;
    Clump* marker;          // drawn with the ball at twice its scale
    Texture* marker_texture;
    int index;              // 0..2
    float color[3];         // for the ball's palette ramp
    int16_t steal_timer;    // frames since the last steal, 1..6, else 0
    int in_goal;
    int at_faceoff;
    int in_play;
    Goal* goal;
    Faceoff* faceoff;
    Player* holder;         // the cycle carrying it
    Player* last_holder;    // credited for goals
    double friction;        // per-frame speed loss of a free ball
    double magnet_factor;   // scale of magnet pulls on this ball
};

struct Faceoff {
    Clump* clump;
    int scene;
    Vec3 position;
    MapLoc* loc;            // owned
    double zone_radius2;    // the power-drain zone
    double zone_drain;
    int index;
    double depth;           // how far under the surface a new ball starts
    double rise;            // how far it rises per frame
};

// Set when a team was ejected and two remain: the next ball put into a
// faceoff leaves play.
extern int ball_eject_pending;

int faceoff_init(World3D* world, Faceoff* faceoff);
void faceoff_free(World3D* world, Faceoff* faceoff);
void faceoff_free_all(World3D* world);
// Puts a ball deep under a faceoff, where it waits to rise.
void faceoff_put_ball(World3D* world, Faceoff* faceoff, Ball* ball);
// Raises a waiting ball; releases it once it stands at its radius.
void faceoff_update(World3D* world, Faceoff* faceoff, Ball* ball);

// A described ball's defaults and first placement at its faceoff; 0 or -1.
int ball_create(World3D* world, Ball* ball);
// The flat marker drawn with the ball, when the marker mask read at start-up
// exists; a marker made before is destroyed first.
void ball_make_marker(World3D* world, Ball* ball);
// The same with a given mask (null: no marker).
void ball_make_marker_with(World3D* world, Ball* ball, const Raster* mask);
void ball_free(World3D* world, Ball* ball);
int ball_free_all(World3D* world);
// A free ball: in play and neither waiting at a faceoff, held in a goal nor
// carried.
bool ball_is_free(const Ball* ball);

void ball_catch(World3D* world, Ball* ball, Player* cycle);
void ball_shoot(World3D* world, Ball* ball, Player* cycle);
void ball_follow_holder(World3D* world, Ball* ball, Player* cycle);
void ball_update(World3D* world, Ball* ball);
// Bounces off the first cycle touched (teams and players in order): 1, or -1.
int ball_bounce(World3D* world, Ball* ball);
// The per-frame ball pass of a ball game.
void ball_step_all(World3D* world);
