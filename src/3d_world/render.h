// The 3D kit's start-up and shut-down for the game's view, and the rendering
// of one frame of a 3D world.
#pragma once

#include "3d_world/colour.h"

#include <cstdint>

struct World3D;
struct Matrix;

extern int screen_width;        // display size reported by the kit
extern int screen_height;
extern int screen_half_width;   // the mouse centre
extern int screen_half_height;
extern int view_tenths;         // view size in tenths of the largest view
extern int scenes_made;         // 1 once the five scenes exist
extern Matrix* scale_matrix;    // uniform scale 0.1 of every loaded model
extern Matrix* work_matrix;     // the power-source beams' matrix
extern uint8_t deep_colour;     // the display is deeper than 8 bits: no palette work
extern PaletteEntry palette[PALETTE_ENTRIES];  // the 3D palette
extern int palette_first;       // first free palette entry
extern int palette_count;       // number of free entries

// Opens the kit's display in the play video mode, makes the camera, the five
// scenes and the two matrices, and builds the game palette. 0, or -1 with
// the reason printed or logged; what was made is released by render_shutdown,
// so start-up can end in order.
int render_init();
// Releases what render_init made; safe to call again.
void render_shutdown();
// One frame of the 3D view: clear, place the camera, draw the layers, the
// heads-up display, and show it.
void render_frame(World3D* world);
