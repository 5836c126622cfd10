// The 3D kit's start-up and shut-down for the game's view.
#pragma once

#include <cstdint>

extern int screen_width;
extern int screen_height;
extern int screen_half_width;
extern int screen_half_height;
extern int view_tenths;     // view size in tenths of the largest view
extern uint8_t deep_colour; // the display is deeper than 8 bits
extern int palette_first;   // first free palette entry
extern int palette_count;   // number of free entries

// Opens the kit's display in the play video mode and sets the palette's free
// range; 0, or -1 (the reason printed or logged).
int render_init();
void render_shutdown();
