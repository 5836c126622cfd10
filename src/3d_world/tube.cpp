// The tube sections of the torus and tunnel arenas.
#include "3d_world/tube.h"

#include <cmath>

namespace {

// Turns a distance along a tube section and an angle around it into a point on the wall with its
// directions. The wall point is first turned around the centre line at the section's start, then
// carried along it, straight or about the bend centre. tube_section clamps a stray index to the
// nearest end.
double sgn(double v) { return v > 0.0 ? 1.0 : (v < 0.0 ? -1.0 : 0.0); }

Vec3 turned_about(const Vec3& p, const Vec3& pivot, const Mat3& m) {
    Vec3 rel = p - pivot;
    mat3_apply(&rel, &rel, &m);
    return pivot + rel;
}

}  // namespace

const TubeSection* tube_section(TubeSection* const* sections, int count, int index) {
    if (!sections || count < 1) return nullptr;
    if (index < 0) index = 0;
    if (index >= count) index = count - 1;
    return sections[index];
}

void tube_frame(const TubeSection* s, double radius, double around, double distance, Vec3* position, Vec3* forward,
                Vec3* up, Vec3* centre) {
    const double d = distance < s->length ? distance : s->length;
    Vec3 c = s->start, f = s->forward, u = s->up;
    Mat3 m;
    mat3_rotate_table(around, &f, &m);
    Vec3 p = turned_about(s->start - s->up * radius, c, m);
    mat3_apply(&u, &u, &m);
    if (std::fabs(s->bend) < 0.0001) {
        p += f * d;
        c += f * d;
    } else {
        mat3_rotate_table(sgn(s->bend) * s->deg_per_unit * d, &s->bend_axis, &m);
        p = turned_about(p, s->bend_centre, m);
        c = turned_about(c, s->bend_centre, m);
        mat3_apply(&f, &f, &m);
        // Up is taken afresh from the two moved points, because u was turned around the tube but
        // not around the bend.
        u = c - p;
        math_normalize(&u);
    }
    *position = p;
    *forward = f;
    *up = u;
    *centre = c;
}
