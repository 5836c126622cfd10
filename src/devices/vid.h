// The video-mode layer: the VideoMode byte the whole game reads, the hardware
// mode chosen for it, palettes in 8-bit components (768 bytes: 256 entries of
// red, green, blue, 0..255), and whole-screen pictures.
#pragma once

#include "core/res.h"

#include <cstddef>
#include <cstdint>

constexpr uint8_t VID_MODE_NONE = 0;
constexpr uint8_t VID_MODE_320X200 = 1;
constexpr uint8_t VID_MODE_640X480 = 2;

// The current screen mode: 0 none yet, 1 320x200, 2 640x480. Written only by
// vid_set_mode.
extern uint8_t VideoMode;

// 1, or 0 with "VidMode module already initted." in the text when it was.
int vid_init(char* error_text, size_t size);
int vid_close();
int vid_get_mode(uint8_t* mode);
// 1 when the mode is set (or already current); 0 when no fitting mode exists
// or the card refused it, leaving the screen and VideoMode as they were. The
// card is detected on the first call.
int vid_set_mode(uint8_t mode);
void vid_set_mode_from(const uint8_t* mode);
int vid_set_palette(const uint8_t* palette);
int vid_get_palette(uint8_t* palette);
// Each component becomes from + t x (to - from), truncated, and is loaded.
int vid_palette_blend(const uint8_t* from, const uint8_t* to, float t);
int vid_palette_hook(const uint8_t* palette);
// Hands the game palette's free range to the 3D kit (the 3D world calls it
// when it enters, after its colours are built); 1.
int vid_push_palette();
// Shows a picture at the screen's top-left corner from its point (x, y),
// clipped to the picture and to the current mode. 0 for a missing picture or
// one whose pixels are fewer than its size says.
int vid_show_raster(const ResImage* picture, int x, int y);
int vid_fill_screen(uint8_t colour);
// Copies a 320x200 image to the VGA memory at the start of the next retrace.
void vid_copy_to_vga(const ResImage* image);

// Tests: forget the card, so the next mode change detects it again.
void vid_forget_card();
