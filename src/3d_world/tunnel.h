// The tunnel arena: a race course of tube sections.
#pragma once

#include "3d_world/shape.h"

#include <cstdint>

// A place in the tunnel: a section, a distance along it and an angle around
// the tube (0 below the centre line, -180..180).
struct TunnelLoc : MapLoc {
    int32_t section;
    double distance;
    double around;
    int32_t exit_announced;
};
