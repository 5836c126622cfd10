// Two-body collision: box inertia, the contact search between two outlines
// drawn in a plane, and the impulse that changes both bodies' speeds and
// turn rates.
#pragma once

#include "3d_world/maths.h"

struct World3D;
struct WorldObject;
struct MapLoc;

// Approach speeds and impulses above this skip the response.
constexpr double COLLIDE_ABSURD = 16387.0;

// inv_inertia := identity with the diagonal 1 / (h^2 + l^2), 1 / (w^2 + l^2),
// 1 / (w^2 + h^2) (an entry whose sum is 0 stays 1).
void collide_box_inertia(WorldObject* obj);
// Searches the crossings of A's four edges and A's centre line s0-s1 with
// B's four edges; the contact nearest s0 along the cross vector d wins when
// its squared distance is below *best. 1 when any edge pair crossed, with
// *best := the square root of the nearest squared distance; else 0.
int collide_contact(const Vec3 a[4], const Vec3 b[4], const Vec3* n, const Vec3* s0, const Vec3* s1, const Vec3* d,
                    Vec3* contact, Vec3* edge, double* best);
// The impulse between A and B at contact point c with unit normal n; writes
// the impact value (0..1) unless the response is skipped.
void collide_impulse(World3D* world, WorldObject* a, WorldObject* b, const Vec3* c, const Vec3* n, double* impact);

// How a shape walks a probe over its surface from a body's place: `along` its
// heading, then `across` it, with the shape's own operations.
using CollideWalk = void (*)(World3D* world, WorldObject* probe, double along, double across);

// The walk of the shapes whose turn turns a heading: along, a quarter turn,
// across, each step followed by the new forward and up vectors.
void collide_walk(World3D* world, WorldObject* probe, double along, double across);

// The corners of a body's outline about centre c along dir and side (both
// scaled to half its length and width), in order around it.
void collide_outline(const Vec3& c, const Vec3& dir, const Vec3& side, Vec3 out[4]);

// The collision of two bodies drawn in a flat frame at A, z along and x
// across (A at the origin, B at b_centre), each by its half-length and
// half-width vectors: the contact search from A's rear; then A backs off by
// its overlap, a probe starting from A (its location a copy in `probe_loc`)
// walks to the contact point and on along the struck edge to give the
// normal, and the impulse follows. 1 when they touched, else 0.
int collide_flat(World3D* world, WorldObject* a, WorldObject* b, const Vec3& b_centre, const Vec3 dir[2],
                 const Vec3 side[2], MapLoc* probe_loc, CollideWalk walk, double* impact);
