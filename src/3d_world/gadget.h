// Gadgets: pick-ups placed on the arena. Carried kinds are taken by the
// cycle that touches them, act for a number of seconds and are dropped;
// the others stay where they are and act on the cycles around them.
#pragma once

#include "3d_world/object.h"
#include "core/script.h"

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

// carried: 1 for the carried kinds, 0 for those acting in place, 2 until a
// gadget command describes it.
enum : uint8_t { GADGET_IN_PLACE = 0, GADGET_CARRIED = 1, GADGET_UNDESCRIBED = 2 };

using GadgetBehaviour = void (*)(World3D* world, Gadget* gadget, Player* player);

constexpr int GADGET_SOUND_CHARS = 49;  // sound names, without their end

struct Gadget {
    WorldObject obj;
    uint8_t kind;
    char pickup_sound[50];
    char drop_sound[50];
    char ambient_sound[50];
    Player* holder;
    double held_time;
    double value;          // for a carried kind the seconds it is carried
    double data_a;         // kind-dependent
    double data_b;
    double range_sq;
    float colour[3];       // gadget 0's gives the world its gadget ramp
    uint8_t carried;
    GadgetBehaviour grab;  // carried kinds: when taken; others: every frame for each cycle
    GadgetBehaviour hold;
    GadgetBehaviour drop;
};

// The gadget script's seven commands: the anim script's four, then gadget,
// sound and color (caption "gadget script file").
constexpr int GADGET_COMMAND_COUNT = 7;
extern const ScriptCommand gadget_commands[GADGET_COMMAND_COUNT];

// A gadget's defaults before its script runs (no matrix yet). 0.
int gadget_init(Gadget* gadget);
// Whether the player carries a gadget of that kind.
bool gadget_held(const Player* player, uint8_t kind);
// Every gadget slot of the world from the one script; 0, or -1 (logged).
int gadget_create_all(World3D* world, const char* script, int scene);
// The gadget at the map's gadget place of that index; 0, or -1.
int gadget_place(World3D* world, Gadget* gadget, int index);
void gadget_free_all(World3D* world);

// The holder lets the gadget go: it stays where it was taken, back in its
// scene slot. 0, or -1 when nobody holds it.
int gadget_drop(World3D* world, Gadget* gadget);
// The frame's pass over the gadgets: their own motion, held time and drops,
// pick-ups and the cycles they act on, and the ambient sound. 0.
int gadget_step_all(World3D* world);
// Every gadget slot must hold a gadget: 0, or -1 with a logged line.
int gadget_check_all(World3D* world);
// A cycle carrying a DEMON crashed into another: the carrier's rider takes
// the other cycle over, or the other's rider loses control while it is held.
// In a network game the DEMON takes nobody over (every machine must step the
// same world): only its time starts again.
void demon_touch(World3D* world, Gadget* gadget, Player* holder, Player* other);
// The DEMON's drop: the rider goes back to the cycle it took, or gets its
// control back.
void demon_drop(World3D* world, Gadget* gadget, Player* holder);
