// The tube sections that the torus and tunnel arenas are built of: a length
// of centre line, straight or bent, with the frame at its start, and the
// place on its wall of a distance along it and an angle around it.
#pragma once

#include "3d_world/maths.h"

#include <cstdint>

struct Clump;

struct TubeSection {
    Clump* clump;
    double deg_per_unit;  // of the bend radius; 0 when straight
    double length;
    double twist;         // the torus's roll of the frame at the start
    double bend;          // degrees over the section, towards its up side; 0 straight
    Vec3 start;
    Vec3 forward;
    Vec3 bend_centre;
    Vec3 bend_axis;
    Vec3 up;
    int32_t built;        // the tunnel's: its section command has run
};

// The section of an index kept in range, or null without sections.
const TubeSection* tube_section(TubeSection* const* sections, int count, int index);
// The place on the wall of a tube of the given radius, `around` degrees round
// from below the centre line and `distance` along it (at most its length):
// the point, the centre line's direction, up (towards the centre line) and
// the centre line's point abeam. Table trigonometry.
void tube_frame(const TubeSection* s, double radius, double around, double distance, Vec3* position, Vec3* forward,
                Vec3* up, Vec3* centre);
