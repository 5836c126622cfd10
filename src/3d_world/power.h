// Power sources with their beams, and the cycles' power.
#pragma once

#include "3d_world/maths.h"
#include "core/script.h"

#include <cstdint>

struct Clump;
struct Matrix;
struct Polygon;
struct MapLoc;
struct TorusLoc;
struct World3D;
struct WorldObject;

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

// 1 while the local player's gain from a beam has been announced (POWER_UP),
// and while its low-power warning has been given (LOW_POWER).
extern int power_up_flag;
extern int power_low_flag;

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
// Keeps the power within 0..max_power; when w is set (the local player), the
// low-power warning sounds once as it falls to a quarter and is re-armed
// above a quarter. Returns the power (0 for no player).
double power_check_low(Player* player, int w);

// The power script's two commands, power and movement (captions "power
// script file" and "power script"; user record: the PowerSource).
constexpr int POWER_COMMAND_COUNT = 2;
extern const ScriptCommand power_commands[POWER_COMMAND_COUNT];

// Reads the source's power script and places its model; 0, or -1 with a
// logged line. The first argument is not used.
int power_load(void* any, PowerSource* source, const char* script);
// A map location for every beam's end. 1.
int power_create_beam_locs(World3D* world, PowerSource* source);
// The frame's step of every power source (beams start, retract, grow and
// shrink; the models move), then the power the beams give the cycles they
// reach.
void power_frame(World3D* world);
// A beam on the emitter polygon a random draw chooses, when a slot is free; 1,
// or -1 for a source without emitter.
int power_beam_start(PowerSource* source);
// The first connected beam starts to shrink.
void power_beam_retract(PowerSource* source);
// One frame of a live beam: growth, its prism's vertices and, once connected,
// its root, end and the end's map location.
void power_beam_update(World3D* world, PowerSource* source, int beam);
// Whether the object's sphere (radius 0 without object) about point meets the
// line through a connected beam: 1 or 0.
int power_beam_hits(PowerSource* source, int beam, WorldObject* obj, const Vec3* point);
// The same for any beam of the source, at the object's position (point
// without object).
int power_source_hits(PowerSource* source, WorldObject* obj, const Vec3* point);
// The connected beam whose end is nearest the object over the arena, or null.
PowerBeam* power_nearest_beam(World3D* world, WorldObject* obj);
void power_movements_step(World3D* world, PowerSource* source);
void power_beam_remove(PowerSource* source, int beam);
// Removes every beam of the source.
void power_beams_off(PowerSource* source);
void power_free(World3D* world, PowerSource* source);
void power_free_all(World3D* world);
