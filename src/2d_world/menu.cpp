// Menu screen handlers. No menu screens exist yet, so no cycle animation has
// frames to release.
#include "2d_world/menu.h"

void menu_free_cycle_frames() {}
