// The user's options ("varno.opt", read at start-up and written back at
// shut-down) and the machine set-up ("varno.cfg", read only): the display mode
// for play and the head tracker.
#pragma once

#include <cstdint>
#include <string>

constexpr int OPT_NAME_CHARS = 11;

constexpr uint8_t OPT_CONTROL_MOUSE = 1;
constexpr uint8_t OPT_CONTROL_JOYSTICK = 2;

struct Options {
    int32_t reserved;       // kept in the file; nothing else reads it
    int32_t animations;     // video clips are shown
    int32_t sound_effects;
    int32_t music;
    float sound_volume;     // 0..1
    float music_volume;     // 0..1
    float steer_accel;      // 0..1
    float turn_rate;        // 0..1
    char player_name[OPT_NAME_CHARS + 1];
    uint8_t control_kind;   // 1 mouse, 2 joystick
    double joy_x_above;     // joystick calibration: scales above and below the centre
    double joy_y_above;
    double joy_x_below;
    double joy_y_below;
    int32_t joy_centre_x;   // raw centre position and buttons
    int32_t joy_centre_y;
    int32_t joy_centre_buttons;
    int32_t joy_button_1;   // buttons seen in the extreme step, less the centre buttons
    int32_t joy_button_2;   // buttons seen in the button step, less the centre buttons
    double auto_centre;     // joystick steering re-centring rate
    int32_t direct_steering;  // saved, but cleared whenever the file is read
    int32_t joystick_present; // the joystick probe's result; not stored
};

extern Options g_options;

// The device state: the tracker from "varno.cfg", the last mouse and joystick
// readings of the input poll. Allocated by input_init.
struct ActData {
    int32_t tracker_kind;   // 0 none, 1 Visor, 2 serial head tracker, 3 Maxtrak
    int32_t tracker_param;  // the tracker's port parameter
    double mouse_x;
    double mouse_y;
    int32_t mouse_buttons;
    int32_t joy_x;
    int32_t joy_y;
    int32_t joy_buttons;    // relative to the calibrated centre buttons
};

extern ActData* act_data;

// The VideoMode used for play: 1 320x200, 2 640x480 ("varno.cfg").
extern uint8_t play_video_mode;

// What start-up found in one of the player's files ("varno.opt",
// "input.scr"), which decides what shut-down does with it.
enum class UserFile {
    Fresh,  // missing or empty: written at shut-down
    Read,   // read whole: written at shut-down
    Bad,    // damaged: kept as NAME.bad, then replaced
    Keep,   // there but unreadable: left alone, never written
};
// Writes text over a player's file as its state allows: nothing for Keep; a
// Bad file is kept as NAME.bad first, and without that copy it is not
// replaced. Each failure is logged under caption. 1 when written, else 0.
int opt_write_user_file(const std::string& path, UserFile* state, const std::string& text, const char* caption);

// Reads "varno.opt" (defaults when it is missing, unreadable or damaged, each
// but the first logged); 1.
int opt_read();
// Writes "varno.opt" safely; a file that failed to parse at start-up is kept
// as "varno.opt.bad" first, and one that could not be read is not written.
// 1, or 0 when it is not written (failures logged).
int opt_write();
void opt_set_defaults();
// Reads "varno.cfg" into play_video_mode and act_data; 1, or -1 when act_data
// is missing or the file cannot be opened.
int input_read_config();
