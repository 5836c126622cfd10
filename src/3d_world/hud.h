// The heads-up display drawn into the camera's raster after each frame of
// the 3D view: score bars, the reticle, the power and magnet gauges.
#pragma once

struct World3D;

// The whole display for one frame; render_frame calls it between the kit's
// end of update and the show.
void hud_draw(World3D* world);
