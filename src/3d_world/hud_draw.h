// Drawing into the camera raster: the text overlay's start and release.
#pragma once

#include <cstdint>

struct ViewState;
struct World3D;

// Entries of the game palette that hold the heads-up display's colours, from
// two after its first free entry: the world's teams, then its headsup colours.
constexpr int HUD_TEAM_COLOURS = 10;

int hud_init();
int hud_overlay_free();

// The drawing flag: drawing calls do nothing outside hud_begin .. hud_end.
int hud_begin();
int hud_end();
int hud_is_drawing();
// With the flag set: the current camera's raster can be drawn into.
int hud_lock_raster();

// The text overlay of network games: two lines of 52 columns of the
// "GothicSmaller" font, shown at the top left of the screen. Text is drawn
// into the overlay's buffer (clipped to it); nothing happens at 640x480.
int hud_overlay_text(uint8_t colour, int x, int y, const char* text, int centre);
int hud_overlay_text_line(uint8_t colour, int line, const char* text);
int hud_overlay_line_height();
int hud_overlay_clear();
int hud_overlay_show();
// The heads-up display's colours into the game palette: each of the world's
// teams (at most ten) in its heads-up colour, then the world's headsup
// colours, ten entries in all. 0.
int hud_team_colors(ViewState* reserved, World3D* world);
