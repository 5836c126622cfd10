// Drawing into the camera raster: the text overlay's start and release.
#pragma once

struct ViewState;
struct World3D;

// Entries of the game palette that hold the heads-up display's colours, from
// two after its first free entry: the world's teams, then its headsup colours.
constexpr int HUD_TEAM_COLOURS = 10;

int hud_init();
int hud_overlay_free();
// The heads-up display's colours into the game palette: each of the world's
// teams (at most ten) in its heads-up colour, then the world's headsup
// colours, ten entries in all. 0.
int hud_team_colors(ViewState* reserved, World3D* world);
