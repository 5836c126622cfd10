// The common physical object at the head of balls, gadgets, bullets and
// cycles, its anim script and the sub-stepped physics of a frame.
#pragma once

#include "3d_world/maths.h"
#include "core/script.h"

struct Clump;
struct Matrix;
struct MapLoc;
struct World3D;

// Records that begin with a WorldObject are allocated zeroed and passed
// through obj_init before their script runs; the initialisers below serve
// objects made on the stack and match obj_init.
struct WorldObject {
    Clump* clump = nullptr;
    Matrix* matrix = nullptr;
    int scene = 0;
    double max_tilt = 0.0;       // also the steering's turn limit
    double min_tilt = 0.0;
    double max_speed = 0.0;
    double min_speed = 0.0;      // negative: the reverse limit
    double accel = 0.0;
    double reverse_accel = 0.0;
    double braking = 8.0;
    double turn_accel = 0.0;
    Vec3 position = {0, 0, 0};
    Vec3 ahead = {0, 0, 0};      // look-ahead point: position + forward after every shape operation
    double height = 0.0;         // above the surface
    MapLoc* loc = nullptr;       // owned
    Vec3 up = {0, 1, 0};
    Vec3 centre = {0, 0, 0};     // centre of curvature under the object
    Vec3 forward = {0, 0, 1};
    double speed = 0.0;          // signed, world units per 1/15 s
    double turn = 0.0;           // degrees per 1/15 s
    int ai_ready = 0;
    void* ai_state = nullptr;    // owned
    double power = 1.0;
    double max_power = 1.0;
    int exit_request = 0;
    double length = 1.0;
    double width = 1.0;
    double height_dim = 1.0;
    double radius = 1.0;
    double mass = 10.0;
    Mat3 inv_inertia = {{1, 0, 0, 0, 1, 0, 0, 0, 1}};
    double spin = 0.0;
    double tilt = 0.0;
    double pitch = 0.0;
};

void obj_init(WorldObject* obj);
void obj_free_maploc(WorldObject* obj);
// forward := normalise(ahead - position); (1, 0, 0) below a length of 0.0001.
void obj_update_forward(void* any, WorldObject* obj);
// The clump's matrix from side, up, forward and a tenth of the position.
Clump* obj_update_matrix(World3D* world, WorldObject* obj);
// 1 when the pair touched; the shape's collide gets the faster object first.
int obj_collide_pair(World3D* world, WorldObject* a, WorldObject* b, double* impact);
// One frame of motion in n sub-steps (1..5).
int obj_physics_step(World3D* world, int n);
int obj_parse_anim(void* any, WorldObject* obj, const char* script);

// The anim script's four commands (caption "anim script file"); they stand
// first in the gadget, bullet and cycle tables, whose user records begin with
// a WorldObject.
int obj_cmd_graphics(ScriptState* state, int16_t argc, char** argv);
int obj_cmd_dynamics(ScriptState* state, int16_t argc, char** argv);
int obj_cmd_dimensions(ScriptState* state, int16_t argc, char** argv);
int obj_cmd_physics(ScriptState* state, int16_t argc, char** argv);
constexpr int OBJ_ANIM_COMMAND_COUNT = 4;
extern const ScriptCommand obj_anim_commands[OBJ_ANIM_COMMAND_COUNT];

// Limits of the physics step's own distance tables.
constexpr int OBJ_MAX_TEAMS = 24;
constexpr int OBJ_MAX_CYCLES = 3;
constexpr int OBJ_MAX_BULLETS = 10;
constexpr int OBJ_MAX_BALLS = 3;
