// Motion over the torus arena: along the ring from section to section and
// around the tube, turns, heights above the wall, and the collision of two
// cycles on it.
#include "3d_world/camera.h"
#include "3d_world/collide.h"
#include "3d_world/object.h"
#include "3d_world/player.h"
#include "3d_world/torus.h"
#include "3d_world/world.h"

#include <cmath>

namespace {

// The probe's location, overwritten by each collision.
TorusLoc g_probe_loc;

double sgn(double v) { return v > 0.0 ? 1.0 : (v < 0.0 ? -1.0 : 0.0); }

bool bent(const TorusSection* s) { return std::fabs(s->bend) >= 0.0001; }

// The rotation that carries a section's start frame a distance along it.
void along_rotation(const TorusSection* s, double distance, bool table, Mat3* m) {
    const double degrees = sgn(s->bend) * s->deg_per_unit * distance;
    if (table)
        mat3_rotate_table(degrees, &s->bend_axis, m);
    else
        mat3_rotate_deg(degrees, &s->bend_axis, m);
}

Vec3 turned_about(const Vec3& p, const Vec3& pivot, const Mat3& m) {
    Vec3 rel = p - pivot;
    mat3_apply(&rel, &rel, &m);
    return pivot + rel;
}

// Along the centre line by a within the object's section. The ahead point
// goes with the position, so the object keeps its heading.
void move_along(World3D* world, WorldObject* obj, double a) {
    TorusLoc* loc = torus_loc(obj->loc);
    const TorusSection* s = torus_section(world, loc);
    if (bent(s)) {
        Mat3 m;
        along_rotation(s, a, false, &m);
        obj->position = turned_about(obj->position, s->bend_centre, m);
        obj->ahead = turned_about(obj->ahead, s->bend_centre, m);
        obj->centre = turned_about(obj->centre, s->bend_centre, m);
    } else {
        const Vec3 step = s->forward * a;
        obj->position += step;
        obj->ahead += step;
        obj->centre += step;
    }
    loc->distance += a;
}

// Around the tube by an arc a, within the map's angle limits.
void move_around(World3D* world, WorldObject* obj, double a) {
    const TorusMap* map = torus_map(world);
    TorusLoc* loc = torus_loc(obj->loc);
    const TorusSection* s = torus_section(world, loc);
    Vec3 v = s->forward;
    if (bent(s)) {
        Mat3 m;
        along_rotation(s, loc->distance, false, &m);
        mat3_apply(&v, &v, &m);
    }
    double angle = math_wrap_180(loc->around + a * world->deg_per_unit);
    if (angle > map->max_around) angle = map->max_around;
    if (angle < map->min_around) angle = map->min_around;
    const double turn = angle - loc->around;
    loc->around = angle;
    Mat3 m;
    mat3_rotate_deg(turn, &v, &m);
    obj->position = turned_about(obj->position, obj->centre, m);
    obj->ahead = turned_about(obj->ahead, obj->centre, m);
}

// The heading of the object's forward vector in its section's frame.
double heading_in_section(World3D* world, const WorldObject* obj, double* along) {
    const TorusLoc* loc = torus_loc(obj->loc);
    const TorusSection* s = torus_section(world, loc);
    Vec3 f = s->forward, u = s->up;
    Mat3 m;
    along_rotation(s, loc->distance, true, &m);
    mat3_apply(&f, &f, &m);
    mat3_apply(&u, &u, &m);
    mat3_rotate_table(-loc->around, &f, &m);
    Vec3 h;
    mat3_apply(&h, &obj->forward, &m);
    const double cosine = vec3_dot(f, h);
    *along = cosine;
    double heading = math_acos_deg(cosine);
    const Vec3 origin = {0, 0, 0};
    const int side = math_orient3(&origin, &f, &h, &u);
    if (side != 0) heading *= side;
    return heading;
}

// While the map shows, it looks at the local cycle's section.
void follow_on_map(World3D* world, const WorldObject* obj) {
    if (!local_player || obj != &local_player->obj || g_view.follow != 0) return;
    const TorusSection* s = torus_section(world, torus_loc(obj->loc));
    Vec3 look = s->up, up = s->forward;
    if (bent(s)) {
        Mat3 m;
        along_rotation(s, torus_loc(obj->loc)->distance, true, &m);
        mat3_apply(&look, &look, &m);
        mat3_apply(&up, &up, &m);
    }
    world->map_look = look;
    world->map_up = up;
}

// A point put at a distance from the centre along its present direction
// from it (a point at the centre stays).
void at_distance(Vec3* point, const Vec3& centre, double distance) {
    Vec3 v = *point - centre;
    if (math_normalize_newton(&v) > 0.0) *point = centre + v * distance;
}

// The order of b's section relative to a's: 0 the same, -1 behind, 1 ahead.
int section_order(const TorusMap* map, int a, int b) {
    if (a == b) return 0;
    const int last = map->count - 1;
    if (a == 0 && b == last) return -1;
    if (a == last && b == 0) return 1;
    return b < a ? -1 : 1;
}

// A body's half-length and half-width vectors in the flat map frame (x
// across the tube, z along it) at a heading.
void heading_box(const WorldObject* obj, double heading, Vec3* dir, Vec3* side) {
    const double s = math_sin_deg(heading), c = math_cos_deg(heading);
    *dir = Vec3{s, 0, c} * (obj->length * 0.5);
    *side = Vec3{c, 0, -s} * (obj->width * 0.5);
}

}  // namespace

void torus_update_frame(World3D*, WorldObject* obj) {
    obj->up = obj->centre - obj->position;
    math_normalize(&obj->up);
}

double torus_get_height(World3D* world, WorldObject* obj) {
    return vec3_length(obj->position - obj->centre) - world->scale;
}

double torus_add_height(World3D*, WorldObject* obj, double drop) {
    Vec3 v = obj->ahead - obj->centre;
    const double l = math_normalize_newton(&v);
    if (l > 0.0) obj->ahead = obj->centre + v * (l + drop);
    Vec3 w = obj->position - obj->centre;
    const double m = math_normalize_newton(&w);
    if (!(m > 0.0)) return 0.0;
    obj->position = obj->centre + w * (m + drop);
    return m + drop;
}

void torus_set_height(World3D* world, WorldObject* obj, double height) {
    at_distance(&obj->position, obj->centre, world->scale - height);
    at_distance(&obj->ahead, obj->centre, world->scale - height);
}

void torus_turn(World3D*, WorldObject* obj, double angle) {
    TorusLoc* loc = torus_loc(obj->loc);
    loc->heading = math_wrap_180(loc->heading + angle);
    Mat3 m;
    mat3_rotate_table(angle, &obj->up, &m);
    obj->ahead = turned_about(obj->ahead, obj->position, m);
}

void torus_move(World3D* world, WorldObject* obj, double d) {
    const TorusMap* map = torus_map(world);
    if (!(std::fabs(d) >= 0.0001) || !map || !obj->loc || !torus_section(world, torus_loc(obj->loc))) return;
    TorusLoc* loc = torus_loc(obj->loc);
    const TorusSection* s = torus_section(world, loc);
    double cosine;
    loc->heading = heading_in_section(world, obj, &cosine);
    const double along = d * cosine;
    double part = along, rest = 0.0;
    if (along > s->length - loc->distance) {
        part = s->length - loc->distance;
        rest = along - part;
    } else if (along < -loc->distance) {
        part = -loc->distance;
        rest = along - part;
    }
    // Whole laps bring the object back where it was: what is left of them is
    // walked section by section.
    if (std::fabs(rest) > map->ring_length) rest = std::fmod(rest, map->ring_length);
    move_along(world, obj, part);
    move_around(world, obj, d * math_sin_deg(loc->heading));
    while (rest > 0.0) {
        loc->section = (loc->section + 1) % map->count;
        loc->distance = 0.0;
        s = torus_section(world, loc);
        obj->centre = s->start;
        const double a = rest < s->length ? rest : s->length;
        move_along(world, obj, a);
        rest -= a;
    }
    while (rest < 0.0) {
        const Vec3 left = s->start;
        loc->section = loc->section == 0 ? map->count - 1 : loc->section - 1;
        s = torus_section(world, loc);
        obj->centre = left;
        loc->distance = s->length;
        const double a = rest > -s->length ? rest : -s->length;
        move_along(world, obj, a);
        rest -= a;
    }
    follow_on_map(world, obj);
}

int torus_collide(World3D* world, WorldObject* a, WorldObject* b, double* impact) {
    const TorusMap* map = torus_map(world);
    if (!map || !a->loc || !b->loc) return 0;
    const TorusLoc* la = torus_loc(a->loc);
    const TorusLoc* lb = torus_loc(b->loc);
    const TorusSection* sa = torus_section(world, la);
    const TorusSection* sb = torus_section(world, lb);
    if (!sa || !sb) return 0;
    const double dpu = world->deg_per_unit;
    const double x = dpu != 0.0 ? math_wrap_180(lb->around - la->around) / dpu : 0.0;
    double z;
    switch (section_order(map, la->section, lb->section)) {
    case 0: z = lb->distance - la->distance; break;
    case -1: z = -(sb->length - lb->distance) - la->distance; break;
    default: z = sa->length - la->distance + lb->distance; break;
    }
    Vec3 dir[2], side[2];
    heading_box(a, la->heading, &dir[0], &side[0]);
    heading_box(b, lb->heading, &dir[1], &side[1]);
    return collide_flat(world, a, b, {x, 0, z}, dir, side, &g_probe_loc, collide_walk, impact);
}
