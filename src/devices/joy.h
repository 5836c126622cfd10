// The game-port joystick: axes timed by counting port reads, de-glitched,
// stretched by the calibration kept in the options and looked up in a fixed
// response table (-24..24 per axis); the calibration steps of the options
// screen.
#pragma once

#include <cstdint>

constexpr int JOY_RAW_MAX = 52;       // raw positions are 0..52, about 25 at rest
constexpr int JOY_MAX_READS = 64000;  // port reads of one timing pass at most

extern const int32_t joy_response[JOY_RAW_MAX + 1];

// 1 when a joystick answers (and from then on for the rest of the run).
int joy_probe();
int joy_is_detected();
// One timing pass: raw positions (0..52) and buttons (bits 0..3 = buttons
// 1..4, 1 = pressed); returns the number of port reads made.
int joy_read_raw(int32_t* buttons, int32_t* x, int32_t* y);
// The same, calibrated and through the response table.
int joy_read(int32_t* buttons, int32_t* x, int32_t* y);
// The calibration steps; 0 without a joystick or on a 10-second time-out.
int joy_calib_centre();
int joy_calib_max();
int joy_calib_min();
int joy_calib_button();

// Tests: forget the joystick and both de-glitch histories.
void joy_reset();
