// Power sources with their beams, and the cycles' power.
#pragma once

#include "3d_world/maths.h"

#include <cstdint>

struct Clump;
struct Matrix;
struct Polygon;
struct MapLoc;
struct TorusLoc;
struct World3D;

struct PowerBeam {
    int32_t live;
    Clump* beam_clump;
    Polygon* polygon;      // the emitter polygon it grows from
    int32_t connected;     // fully grown
    double growth;         // 0.05 at birth up to 1.0; negative while it retracts
    Vec3 end;              // where the beam touches the arena
    Vec3 root;
    MapLoc* end_loc;       // owned
};

enum : uint8_t { POWER_TRANSLATE = 0, POWER_ROTATE = 1, POWER_POSITION = 2 };

struct PowerMovement {
    uint8_t kind;
    uint8_t combine;
    double x, y, z;
    double rate;
    double max;
    int16_t direction;
    double travel;
};

struct PowerSource {
    Clump* clump;
    Clump* emitter;        // the model's child tagged 1
    Vec3 position;
    int scene;
    float colour[3];
    Matrix* matrix;
    TorusLoc* torus_loc;
    Vec3 forward;
    double start_chance;   // percent per frame
    double stop_chance;
    double gain;
    int32_t beam_count;
    int32_t movement_count;
    PowerMovement* movements;
    int32_t live_beams;
    PowerBeam* beams;
    double beam_rate;
};

struct Player;

// A cycle's power: v x 0.9 x f + v x 0.1; the power in use (min_power at 0.1
// or below); power / max_power; take and give within 0..max_power, each
// returning the amount actually moved.
double power_scale(double v, double f);
double power_effective(const Player* player);
double power_fraction(const Player* player);
double power_take(Player* player, double amount);
double power_give(Player* player, double amount);
// The frame's drain: with speed, and in the zones around goals and faceoffs. 0.
int power_drain_frame(World3D* world, Player* player);
// Keeps the power within its maximum and, when w is set, warns once as it
// falls to a quarter; returns the power (0 for no player).
double power_check_low(Player* player, int w);

// Reads the source's power script; 0, or -1 with a logged line.
int power_load(void* any, PowerSource* source, const char* script);
int power_create_beam_locs(World3D* world, PowerSource* source);
// Removes every beam of the source.
void power_beams_off(PowerSource* source);
void power_free(World3D* world, PowerSource* source);
void power_free_all(World3D* world);
// The frame's step of every power source: beams, movements, and the power
// they give the cycles they reach.
void power_frame(World3D* world);
