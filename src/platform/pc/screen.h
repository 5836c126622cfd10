// The PC's display: one 8-bit frame buffer of up to 640x480 and the 256-entry
// DAC of 6-bit values, as the host shows them. The video card (VGA/VESA) and
// the 3D kit's display device both draw here.
#pragma once

#include <cstdint>

constexpr int PC_SCREEN_MAX_W = 640;
constexpr int PC_SCREEN_MAX_H = 480;
// The video card's memory, whose start the screen shows.
constexpr int PC_SCREEN_MEMORY = 512 * 1024;

// The frame buffer: PC_SCREEN_MEMORY bytes (at least PC_SCREEN_MAX_W x
// PC_SCREEN_MAX_H); the visible part is width x height with rows of
// pc_screen_pitch() bytes from the start.
uint8_t* pc_screen_pixels();
int pc_screen_width();
int pc_screen_height();
int pc_screen_pitch();
// A mode set: the visible size (320x200 has a pitch of 320, 640x480 of 640).
void pc_screen_set_size(int width, int height);
// The DAC: 768 values of 0..63.
uint8_t* pc_screen_dac();

// Shows the screen now (a finished frame or screen update).
void pc_screen_present();
// Marks the screen changed without a finished frame (a palette step, a box
// drawn): pc_screen_refresh shows it at the display's own pace.
void pc_screen_touch();
// Called on busy-wait turns: shows a touched screen when the window host
// would have refreshed it (about 60 times a second); the headless host only
// counts finished frames, so it shows nothing here.
void pc_screen_refresh();
