// The options screen ("2dw_SetupScreen"): the switches, volumes and steering
// settings of the options record, the joystick or mouse choice with the
// joystick's calibration, and the keyboard keys of fifteen game actions kept
// in step with the bindings of "input.scr".
#pragma once

#include "2d_world/ui_screen.h"

#include <cstdint>

constexpr int OPTS_KEY_ENTRIES = 15;
constexpr uint8_t OPTS_NO_WELL = 255;

// One key of the screen: its well, the action it binds and the value (the
// binding's scale) whose sign tells which of an action's two bindings it is.
struct OptsKeyEntry {
    uint8_t well;
    uint8_t action;
    float value;
    int16_t key;
};

// The control ids the screen's handlers address.
enum OptsControlId : uint8_t {
    CTL_OPTS_POPUP_BACK = 121,
    CTL_OPTS_POPUP_TEXT = 122,
    CTL_OPTS_POPUP_ONE = 123,
    CTL_OPTS_POPUP_TWO = 124,
    CTL_OPTS_POPUP_THREE = 125,
    CTL_OPTS_ACCEL_SLIDER = 136,
    CTL_OPTS_TURN_SLIDER = 137,
    CTL_OPTS_JOYSTICK = 138,
    CTL_OPTS_CALIBRATE = 139,
    CTL_OPTS_MOUSE = 140,
    CTL_OPTS_FIRST_WELL = 143,
    CTL_OPTS_LAST_WELL = 157,
};

// The entries as they stand, and their built-in defaults.
const OptsKeyEntry* opts_key_entry(int index);
extern const OptsKeyEntry opts_key_defaults[OPTS_KEY_ENTRIES];

// The binding operations; with a null screen no well is shown.
int opts_key_sync(Screen* screen, int store, OptsKeyEntry* entry);
OptsKeyEntry* opts_action_of_well(uint8_t well);
void opts_key_store(Screen* screen, uint8_t well);
int opts_keys_refresh(Screen* screen);
void opts_keys_reset(Screen* screen);
int opts_key_clear_duplicates(Screen* screen, uint8_t well);
int opts_action_key(int action);
float opts_sign(float x);
// The pop-up: n lines (none when n is 0), buttons by flag (1 one, 2 two, 4
// three), each given its caption when one is passed.
void opts_popup_show(Screen* screen, int n, const char* const* lines, int flags, const char* one, const char* two,
                     const char* three);
void opts_popup_hide(Screen* screen);
int opts_calibrate_joystick(Screen* screen);
// The sound module follows the options' switches and volumes, so what a new
// player's defaults say is what is heard.
void opts_sound_follow_options();
// The key well being keyed (OPTS_NO_WELL for none), and whether a calibration
// is under way; for the tests.
uint8_t opts_keyed_well();
int opts_calibrating();
// Tests: the screen's state and the entries back to the program's start.
void opts_reset();

// The handlers of the table.
uint8_t opts_key_well(Screen*, Widget*, uint8_t, int32_t, void*, int32_t*);
uint8_t opts_custom_label(Screen*, Widget*, uint8_t, int32_t, void*, int32_t*);
uint8_t opts_back_button(Screen*, Widget*, uint8_t, int32_t, void*, int32_t*);
uint8_t opts_switch(Screen*, Widget*, uint8_t, int32_t, void*, int32_t*);
uint8_t opts_reset_button(Screen*, Widget*, uint8_t, int32_t, void*, int32_t*);
uint8_t opts_slider(Screen*, Widget*, uint8_t, int32_t, void*, int32_t*);
uint8_t opts_steering(Screen*, Widget*, uint8_t, int32_t, void*, int32_t*);
uint8_t opts_calibrate_button(Screen*, Widget*, uint8_t, int32_t, void*, int32_t*);
uint8_t opts_popup_button(Screen*, Widget*, uint8_t, int32_t, void*, int32_t*);
