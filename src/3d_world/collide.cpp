// Two-body collision.
#include "3d_world/collide.h"

#include "3d_world/object.h"
#include "3d_world/world.h"

#include <cmath>

namespace {

// Finds where two flat outlines touch, backs the first body off and gives both new speeds and
// turns. collide_flat lays the outlines around body A at the origin, and collide_contact runs
// their edges through the tests, which share one Search and write through its pointers into the
// caller's results. A probe then walks from A to the contact and on along the struck edge, which
// yields the world point and normal for collide_impulse. That step reads the inverse inertia which
// collide_box_inertia fills in.
struct Search {
    const Vec3* n;
    const Vec3* s0;
    const Vec3* s1;
    const Vec3* d;
    Vec3* contact;
    Vec3* edge;
    // Squared distance from s0 while the search runs. The caller's starting value is the limit a
    // candidate must beat.
    double* best;
    // Set on any crossing, even when no candidate was near enough to be taken.
    int found = 0;
};

// A contact candidate Y with the edge vector of the struck edge.
void offer(Search& s, const Vec3& y, const Vec3& edge) {
    const double q = vec3_length2(y - *s.s0);
    // Strictly less, so of two equally near candidates the first one stays.
    if (q < *s.best) {
        *s.best = q;
        *s.contact = y;
        *s.edge = edge;
    }
}

// A crossing of an edge of A at X: projected onto A's centre line along d.
// A crossing point that does not exist (c = 0) is no candidate.
void offer_projected(Search& s, const Vec3& x, const Vec3& edge) {
    // The second point only gives the line its direction; the candidate lies where that line meets
    // the centre line.
    const Vec3 x_end = x + *s.d;
    Vec3 y;
    if (math_crossing_point(s.s0, s.s1, &x, &x_end, &y) < 0) return;
    offer(s, y, edge);
}

void test_edge(Search& s, const Vec3& p, const Vec3& q, const Vec3& b0, const Vec3& b1, const Vec3& edge) {
    if (!math_segments_cross(&p, &q, &b0, &b1, s.n)) return;
    // Set before the crossing point is computed, so a crossing without a usable point still counts
    // as touching and leaves the contact as it was.
    s.found = 1;
    Vec3 x;
    if (math_crossing_point(&p, &q, &b0, &b1, &x) < 0) return;
    offer_projected(s, x, edge);
}

void test_centre_line(Search& s, const Vec3& b0, const Vec3& b1, const Vec3& edge) {
    if (!math_segments_cross(s.s0, s.s1, &b0, &b1, s.n)) return;
    s.found = 1;
    Vec3 y;
    if (math_crossing_point(s.s0, s.s1, &b0, &b1, &y) < 0) return;
    offer(s, y, edge);
}

// The box frame of a body: rows (side, up, forward) with up towards the origin.
Mat3 body_frame(const WorldObject* obj) {
    // The position is measured from the arena's centre, so its negated direction is the body's up.
    // A body at the origin would have none.
    Vec3 u = obj->position;
    math_normalize(&u);
    u = -u;
    const Vec3 side = vec3_cross(u, obj->forward);
    const Vec3& f = obj->forward;
    return {{side.x, side.y, side.z, u.x, u.y, u.z, f.x, f.y, f.z}};
}

Mat3 world_inverse_inertia(const WorldObject* obj) {
    // Rebuilt on each call, because the frame changes with the position and heading.
    const Mat3 r = body_frame(obj);
    Mat3 rt, tmp, w;
    mat3_transpose(&r, &rt);
    mat3_multiply(&r, &obj->inv_inertia, &tmp);
    mat3_multiply(&tmp, &rt, &w);
    return w;
}

double effective_term(const Mat3& w, const Vec3& r, const Vec3& n) {
    // The share of rotation in the response at arm r to a push along n, added to the inverse
    // masses by the caller. It is zero when r and n are parallel.
    Vec3 t = vec3_cross(r, n);
    mat3_apply(&t, &t, &w);
    return vec3_dot(n, vec3_cross(t, r));
}

void clamp_turn(WorldObject* obj) {
    // Limits the size and keeps the sign: with max_tilt 30, a turn of -45 becomes -30.
    if (std::fabs(obj->turn) > obj->max_tilt)
        obj->turn = obj->turn > 0.0 ? obj->max_tilt : (obj->turn < 0.0 ? -obj->max_tilt : 0.0);
}

}  // namespace

void collide_box_inertia(WorldObject* obj) {
    mat3_identity(&obj->inv_inertia);
    const double l = obj->length, w = obj->width, h = obj->height_dim;
    const double sums[3] = {h * h + l * l, w * w + l * l, w * w + h * h};
    // Index 4 * i walks the diagonal. Width 2, height 3 and length 4 give sums 25, 20 and 13, so
    // the first two entries are 0.04 and 0.05. A zero sum keeps the identity's 1. Mass is not part
    // of these values.
    for (int i = 0; i < 3; ++i)
        if (sums[i] != 0.0) obj->inv_inertia.m[4 * i] = 1.0 / sums[i];
}

int collide_contact(const Vec3 a[4], const Vec3 b[4], const Vec3* n, const Vec3* s0, const Vec3* s1, const Vec3* d,
                    Vec3* contact, Vec3* edge, double* best) {
    Search s{n, s0, s1, d, contact, edge, best};
    // The edge vector of B's edge j (from b[j] to b[j+1]; j = 3 is the closing edge).
    const Vec3 edges[4] = {b[0] - b[3], b[1] - b[0], b[2] - b[1], b[3] - b[2]};
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 4; ++j) test_edge(s, a[i], a[i + 1], b[j], b[(j + 1) % 4], edges[j]);
    }
    for (int j = 0; j < 4; ++j) {
        test_edge(s, a[3], a[0], b[j], b[(j + 1) % 4], edges[j]);
        // The centre line catches an edge of B that passes through A's middle. Its crossing
        // already lies on the line and needs no projection.
        test_centre_line(s, b[j], b[(j + 1) % 4], edges[j]);
    }
    // Without a crossing the contact, edge and best are untouched, and best is still squared; with
    // one it becomes a plain distance.
    if (!s.found) return 0;
    *best = *best > 0.0 ? std::sqrt(*best) : 0.0;
    return 1;
}

void collide_impulse(World3D*, WorldObject* a, WorldObject* b, const Vec3* c, const Vec3* n, double* impact) {
    // This and the later early returns leave both bodies and the impact unwritten, so the caller
    // must set the impact beforehand.
    if (!(a->mass > 0.0) || !(b->mass > 0.0)) return;
    const Mat3 wa = world_inverse_inertia(a);
    const Mat3 wb = world_inverse_inertia(b);
    Vec3 pa = a->forward * (a->mass * a->speed);
    Vec3 pb = b->forward * (b->mass * b->speed);
    const Vec3 omega_a = {0, a->turn, 0}, omega_b = {0, b->turn, 0};
    Vec3 la = omega_a * a->mass, lb = omega_b * b->mass;
    const Vec3 ra = *c - a->position, rb = *c - b->position;
    // The velocity of each body at the contact point is its travel plus its turn, taken about the
    // y axis, across the arm to that point.
    const Vec3 relative = (a->forward * a->speed + vec3_cross(omega_a, ra)) -
                          (b->forward * b->speed + vec3_cross(omega_b, rb));
    const double vn = vec3_dot(relative, *n);
    if (vn > COLLIDE_ABSURD) return;
    // A factor of 1 would just cancel the speed along the normal; the extra 0.0001 leaves almost
    // no bounce.
    const double j0 = -1.0001 * vn;
    if (j0 > COLLIDE_ABSURD) return;
    // For two bodies of mass 2 with no rotation share, k is 0.5 + 0.5 = 1.
    const double k = 1.0 / a->mass + 1.0 / b->mass + effective_term(wa, ra, *n) + effective_term(wb, rb, *n);
    if (k == 0.0) return;
    double j = j0 / k;
    // Written as a negated test so that a NaN is turned away too.
    if (!(std::fabs(j) <= COLLIDE_ABSURD)) return;
    *impact = std::fabs(j) / 250.0 < 1.0 ? std::fabs(j) / 250.0 : 1.0;
    // The impact was taken before this limit, so it still tells hard hits apart; it reaches 1 at
    // an impulse of 250.
    const double limit = a->max_speed > b->max_speed ? a->max_speed : b->max_speed;
    if (j > limit) j = limit;
    if (j < -limit) j = -limit;
    const Vec3 impulse = *n * -j;
    pa += impulse;
    pb -= impulse;
    la += vec3_cross(ra, impulse);
    lb -= vec3_cross(rb, impulse);
    const Vec3 va = pa / a->mass, vb = pb / b->mass;
    Vec3 spin_a, spin_b;
    mat3_apply(&spin_a, &la, &wa);
    mat3_apply(&spin_b, &lb, &wb);
    // A length has no direction, so the added turn takes its sign from spin. B receives A's share
    // as well as its own.
    const double ta = vec3_length(spin_a) * a->spin * 3.0;
    a->turn += ta;
    b->turn += vec3_length(spin_b) * b->spin * 3.0 + ta;
    clamp_turn(a);
    clamp_turn(b);
    const bool opposed = vec3_dot(a->forward, b->forward) < 0.0;
    const double sa = vec3_length(va) * a->spin;
    // Speed is a signed number along the heading, so the sign is chosen by the case: backwards
    // with a mirrored turn when the two face each other or B is reversing. A tiny result keeps the
    // old speed.
    if (sa > 0.0001) {
        if (opposed || b->speed < 0.0) {
            a->speed = -sa;
            a->turn = -a->turn;
        } else {
            a->speed = sa;
        }
    }
    const double sb = vec3_length(vb) * b->spin;
    if (sb > 0.0001) {
        // A's speed is already the new one here, so a reversal just given to A carries over to B.
        if (opposed || a->speed < 0.0) {
            b->speed = -sb;
            b->turn = -b->turn;
        } else {
            b->speed = sb;
        }
    }
}

// Goes along the heading, turns 90 degrees and goes across. The probe is not turned back, so a
// following walk starts from the turned heading.
void collide_walk(World3D* world, WorldObject* probe, double along, double across) {
    const ShapeOps& ops = world->shape_ops;
    ops.move(world, probe, along);
    obj_update_forward(world, probe);
    ops.update_frame(world, probe);
    ops.turn(world, probe, 90.0);
    obj_update_forward(world, probe);
    ops.move(world, probe, across);
    obj_update_forward(world, probe);
    ops.update_frame(world, probe);
}

void collide_outline(const Vec3& c, const Vec3& dir, const Vec3& side, Vec3 out[4]) {
    // The corners run round the box, so neighbours form its edges, as collide_contact expects.
    // With dir (0,0,2) and side (1,0,0) about the origin: (-1,0,2), (1,0,2), (1,0,-2), (-1,0,-2).
    out[0] = c + dir - side;
    out[1] = c + dir + side;
    out[2] = c - dir + side;
    out[3] = c - dir - side;
}

int collide_flat(World3D* world, WorldObject* a, WorldObject* b, const Vec3& b_centre, const Vec3 dir[2],
                 const Vec3 side[2], MapLoc* probe_loc, CollideWalk walk, double* impact) {
    Vec3 corners[2][4];
    collide_outline({0, 0, 0}, dir[0], side[0], corners[0]);
    collide_outline(b_centre, dir[1], side[1], corners[1]);
    const Vec3 rear = -dir[0], front = dir[0];
    const Vec3 n = {0, 1, 0};
    // Only contacts within A's radius of its rear are taken. If none is, the distance comes back
    // as the radius, with the defaults below as contact and edge.
    double distance = a->radius * a->radius;
    Vec3 contact = {0, 0, 0}, edge = b_centre;
    if (!collide_contact(corners[0], corners[1], &n, &rear, &front, &side[0], &contact, &edge, &distance)) return 0;
    const ShapeOps& ops = world->shape_ops;
    // With length 4 and a contact 3.2 from the rear, A backs off by 0.8. A contact at or beyond
    // the length counts as no collision, and nothing has been moved yet.
    double back = a->length - distance;
    if (!(back > 0.0)) return 0;
    if (back < 0.0001) back = 0.0001;
    ops.move(world, a, -back);
    obj_update_forward(world, a);
    ops.update_frame(world, a);
    WorldObject probe;
    obj_init(&probe);
    // The probe walks on a copy, so A's own location stays where the back-off left it.
    ops.copy_loc(probe_loc, a->loc);
    probe.loc = probe_loc;
    probe.position = a->position;
    probe.ahead = a->ahead;
    probe.forward = a->forward;
    probe.centre = a->centre;
    probe.up = a->up;
    probe.height = a->height;
    walk(world, &probe, contact.z, contact.x);
    const Vec3 point = probe.position;
    math_normalize(&edge);
    // The edge is cut to unit length first; the probe's displacement over this walk, normalized,
    // serves as the normal.
    walk(world, &probe, edge.z, edge.x);
    Vec3 normal = probe.position - point;
    math_normalize(&normal);
    // The location is the caller's and only lent to the probe.
    probe.loc = nullptr;
    double value = 0.0;
    collide_impulse(world, a, b, &point, &normal, &value);
    *impact = value;
    return 1;
}
