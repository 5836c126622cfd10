// Drawing into the camera raster: the text overlay's start and release.
#pragma once

int hud_init();
int hud_overlay_free();
