// The common physical object at the head of balls, gadgets, bullets and cycles.
#pragma once

struct Clump;
struct Matrix;
struct MapLoc;
struct World3D;

struct WorldObject {
    Clump* clump = nullptr;
    Matrix* matrix = nullptr;
    int scene = 0;
    double max_tilt = 0.0;
    double min_tilt = 0.0;
    double max_speed = 0.0;
    double min_speed = 0.0;
    double accel = 0.0;
    double reverse_accel = 0.0;
    double braking = 8.0;
    double turn_accel = 0.0;
    double position[3] = {0, 0, 0};
    double ahead[3] = {0, 0, 0};
    double height = 0.0;
    MapLoc* loc = nullptr;
    double up[3] = {0, 1, 0};
    double centre[3] = {0, 0, 0};
    double forward[3] = {0, 0, 1};
    double speed = 0.0;
    double turn = 0.0;
    int ai_ready = 0;
    void* ai_state = nullptr;
    double power = 1.0;
    double max_power = 1.0;
    int exit_request = 0;
    double length = 1.0;
    double width = 1.0;
    double height_dim = 1.0;
    double radius = 1.0;
    double mass = 10.0;
    double inv_inertia[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    double spin = 0.0;
    double tilt = 0.0;
    double pitch = 0.0;
};
