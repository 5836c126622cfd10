// Input actions: the bindings of "input.scr" (or the resource
// "DefaultInputScript"), each tying a device to one of 22 actions, read at
// start-up and written back at shut-down; the 3D world's poll that reads the
// devices every frame; and input_perform_action, the one door through which
// every actor (the local human, the computer players, the physics, the
// network) acts on a cycle.
#pragma once

#include "core/mem.h"
#include "core/script.h"

#include <cstdint>
#include <string>

struct Game;
struct World3D;
struct Player;

enum : uint16_t {
    ACT_TILT_ABSOLUTE, ACT_TILT_DISPLACE, ACT_PAN_ABSOLUTE, ACT_PAN_DISPLACE, ACT_REVOLVE_ABSOLUTE,
    ACT_REVOLVE_DISPLACE, ACT_CENTER_CAMERA, ACT_SIZE_VIEWPORT, ACT_HORZ_DISPLACE, ACT_HORZ_ABSOLUTE,
    ACT_ACCEL_DISPLACE, ACT_ACCEL_ABSOLUTE, ACT_WEAPON_START_FIRE, ACT_WEAPON_END_FIRE, ACT_JUMP, ACT_PAUSE,
    ACT_TOGGLE_MAGNET, ACT_TOGGLE_AUTOMAP, ACT_EXIT_ARENA, ACT_EXIT_LEVEL, ACT_EXIT_GAME, ACT_SNAPSHOT,
    ACT_COUNT
};

enum : uint16_t {
    DEV_KEYBOARD, DEV_MOUSE_X, DEV_MOUSE_Y, DEV_MOUSE_LBUTTON, DEV_MOUSE_RBUTTON, DEV_JOY_X, DEV_JOY_Y,
    DEV_JOY_BUTTON0, DEV_JOY_BUTTON1, DEV_HMD_ROLL, DEV_HMD_PITCH, DEV_HMD_YAW, DEV_SIXDOF_PITCH, DEV_SIXDOF_ROLL,
    DEV_SIXDOF_YAW, DEV_SIXDOF_X, DEV_SIXDOF_Y, DEV_SIXDOF_Z, DEV_SIXDOF_BUTTON, DEV_NOTHING,
    DEV_COUNT
};

// One binding. For the keyboard, A and B are key indexes; a value outside
// 0..255 (a binding with one key writes 65535, read back as -1) names no key.
struct InputAction {
    uint16_t action;
    uint16_t device;
    int16_t param_b;
    int16_t param_a;
    double scale;      // multiplies the device's value
    int repeat;        // 1: rate-limited, and keys fire on presses
    double interval;   // seconds between two performances of a repeat binding
    double last_time;  // seconds of the last performance
};

extern const char* const input_action_names[ACT_COUNT];
extern const char* const input_device_names[DEV_COUNT];

// The bindings, InputAction pointers in file order.
extern PtrArray input_actions;
InputAction* input_action_at(int i);

constexpr int INPUT_COMMAND_COUNT = 1;
extern const ScriptCommand input_commands[INPUT_COMMAND_COUNT];

// The direct-steering switch's key (F8) and the mouse button bits.
constexpr int INPUT_DIRECT_STEER_KEY = 66;
constexpr int32_t INPUT_MOUSE_LEFT = 2;
constexpr int32_t INPUT_MOUSE_RIGHT = 8;
// The view tilt of the follow view stays within these degrees.
constexpr double INPUT_FOLLOW_TILT_MIN = -79.0;
constexpr double INPUT_FOLLOW_TILT_MAX = 35.0;

// 0, or -1 when the device data, "varno.cfg" or both binding scripts fail.
int input_init();
void input_shutdown();
// Writes "input.scr" through a temporary file; a file that stopped on an error
// when it was read is kept as "input.scr.bad" first, and one that could not be
// read is not written. 1, or 0 (failures logged).
int input_write_script();
// The text input_write_script writes.
std::string input_script_text();
int input_key_name_count();
// Frees every binding and empties the array.
void input_free_actions();

// At a 3D world's entry: centres the tracker and reads the mouse or joystick
// so the first poll's edges start from the present state. 0 or -1.
int input_poll_devices();
// The 3D world's poll callback: performs every active binding on the local
// player's cycle. A runner code.
uint8_t input_world_poll(Game* game);
// Performs one action for a cycle; binding is the one that fired, or null.
// A runner code (6 go on).
uint8_t input_perform_action(World3D* world, Player* player, uint8_t action, uint8_t device, double value,
                             InputAction* binding);
