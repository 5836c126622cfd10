// Balls and faceoffs: a ball rises out of a faceoff, slides free, is carried
// by a cycle's magnet and shot, and is held by a goal.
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
    float color[3];
    int16_t steal_timer;
    int in_goal;
    int at_faceoff;
    int in_play;
    Goal* goal;
    Faceoff* faceoff;
    Player* holder;         // the cycle carrying it
    Player* last_holder;    // credited for goals
    double friction;
    double magnet_factor;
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
// The ball-marker mask read at start-up, or null.
extern Raster* ball_marker_mask;

int faceoff_init(World3D* world, Faceoff* faceoff);
void faceoff_free(World3D* world, Faceoff* faceoff);
void faceoff_free_all(World3D* world);
// A described ball's defaults and first placement at its faceoff.
int ball_create(World3D* world, Ball* ball);
void faceoff_put_ball(World3D* world, Faceoff* faceoff, Ball* ball);
// The flat marker drawn with the ball, when the marker mask exists.
void ball_make_marker(World3D* world, Ball* ball);
void ball_free(World3D* world, Ball* ball);
int ball_free_all(World3D* world);
// A free ball: in play and neither waiting at a faceoff, held in a goal nor
// carried.
bool ball_is_free(const Ball* ball);
// The per-frame ball pass of a ball game.
void ball_step_all(World3D* world);
