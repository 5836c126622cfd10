// Colour conversions between red-green-blue and hue-saturation-value, the
// shade ramps the 3D kit lights polygons along, and the fixed game palette.
// Components are 0..1 in floating point (hue 0 red, 1/6 yellow, 1/3 green,
// 1/2 cyan, 2/3 blue, 5/6 magenta) and 0..255 in palette entries.
#pragma once

#include "platform/kit3d/rw.h"

#include <cstdint>

// A palette: 256 entries of red, green, blue and a byte these operations
// leave untouched.
using PaletteEntry = RwPaletteEntry;
constexpr int PALETTE_ENTRIES = 256;

void color_rgb_to_hsv(float r, float g, float b, float* h, float* s, float* v);
// Hue is clamped to 0..1; a hue of exactly 1 writes nothing, so the outputs
// keep what they held.
void color_hsv_to_rgb(float h, float s, float v, float* r, float* g, float* b);
void color_hsv_to_rgb_bytes(float h, float s, float v, uint8_t* r, uint8_t* g, uint8_t* b);
// A ramp of count entries from first: about three quarters rising from black
// through the hue, the rest fading towards white.
void color_ramp(PaletteEntry* first, float h, float s, int count);
// The same from palette entry index; nothing outside the 256 entries.
void color_ramp_at(PaletteEntry* palette, float h, float s, int index, int count);
// Black in 0..9, ten ramps of 23 (grey, red, dull red, orange, yellow, green,
// dull green, cyan, blue, magenta) from entry 10, black in 240..254; entry
// 255 is not written.
void color_game_palette(PaletteEntry* palette);
