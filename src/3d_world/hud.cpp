// The heads-up display. Its gauges come with the display's own piece; until
// then the view shows the arena alone, and the goals' score models show the
// score.
#include "3d_world/hud.h"

void hud_draw(World3D*) {}
