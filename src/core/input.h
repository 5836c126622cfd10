// Input actions: the bindings of "input.scr" (or the resource
// "DefaultInputScript"), each tying a device to one of 22 actions, read at
// start-up and written back at shut-down.
#pragma once

#include "core/mem.h"
#include "core/script.h"

#include <cstdint>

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
// 0..255 (a binding with one key writes -1) names no key.
struct InputAction {
    uint16_t action;
    uint16_t device;
    int16_t param_b;
    int16_t param_a;
    double scale;
    int repeat;
    double interval;
    double last_time;
};

extern const char* const input_action_names[ACT_COUNT];
extern const char* const input_device_names[DEV_COUNT];

// The bindings, InputAction pointers in file order.
extern PtrArray input_actions;
InputAction* input_action_at(int i);

constexpr int INPUT_COMMAND_COUNT = 1;
extern const ScriptCommand input_commands[INPUT_COMMAND_COUNT];

int input_init();
void input_shutdown();
// Writes "input.scr" through a temporary file; a file that stopped on an error
// when it was read is kept as "input.scr.bad" first. 1, or 0.
int input_write_script();
// The text input_write_script writes.
std::string input_script_text();
int input_key_name_count();
// Frees every binding and empties the array.
void input_free_actions();
