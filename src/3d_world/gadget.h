// Gadgets: pick-ups placed on the arena, carried or acting in place.
#pragma once

#include "3d_world/object.h"

#include <cstdint>

struct World3D;
struct Player;
struct Gadget;

enum : uint8_t {
    GADGET_SPEED = 0,
    GADGET_SLICK = 1,
    GADGET_TWIST = 2,
    GADGET_VBLAST = 5,
    GADGET_MAGNET = 6,
    GADGET_MAGTRACK = 7,
    GADGET_PHOENIX = 8,
    GADGET_DEMON = 9,
    GADGET_GHOST = 10,
    GADGET_HOG = 12,
};

using GadgetBehaviour = int (*)(World3D* world, Gadget* gadget, Player* player);

struct Gadget {
    WorldObject obj;
    uint8_t kind;
    char pickup_sound[50];
    char drop_sound[50];
    char ambient_sound[50];
    Player* holder;
    double held_time;
    double value;
    double data_a;
    double data_b;
    double range_sq;
    float colour[3];
    uint8_t carried;       // 1 carried, 0 acting in place, 2 until described
    GadgetBehaviour grab;
    GadgetBehaviour hold;
    GadgetBehaviour drop;
};

// Whether the player carries a gadget of that kind.
bool gadget_held(const Player* player, uint8_t kind);
int gadget_create_all(World3D* world, const char* script, int scene);
int gadget_place(World3D* world, Gadget* gadget, int index);
void gadget_free_all(World3D* world);

// The holder lets the gadget go: it stays where it was taken, back in its
// scene slot. 0, or -1 when nobody holds it.
int gadget_drop(World3D* world, Gadget* gadget);
// The frame's pass over the gadgets: held time, drops, pick-ups; 0.
int gadget_step_all(World3D* world);
// Every gadget slot must hold a gadget: 0, or -1 with a logged line.
int gadget_check_all(World3D* world);
// A cycle carrying a DEMON crashed into another (both in this world): the
// gadget's time starts again. Taking the other cycle over comes with the
// gadgets' own behaviours.
void demon_touch(World3D* world, Gadget* gadget, Player* holder, Player* other);
