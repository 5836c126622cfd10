// The world's palette ramps. They are built from the game palette's colour
// conversions, which this build does not have yet: until then a world plays
// in the palette the 3D kit's start-up set.
#include "3d_world/world.h"

int world_setup_colors(World3D*) { return 1; }
