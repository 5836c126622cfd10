// Motion over the sphere arena (across the rings and along the tube) and the
// collision of two cycles on it.
#include "3d_world/collide.h"
#include "3d_world/object.h"
#include "3d_world/sphere.h"
#include "3d_world/world.h"

#include <cmath>

namespace {

// Moves an object across a sphere or through the tube joining two spheres, and detects and
// resolves the contact of two cycles there. An object carries both world points and a location in
// angles or tube distance, and the two have to agree. Within a region the points are turned first
// and the location follows; on crossing a ring the location is settled first and the points are
// rebuilt from it. A collision is worked out on a flat picture of both cycles, then cycle a is
// backed off before the impulse is applied.
const SphereMap kOneSphere = {};

// The scratch location of the tube probe, overwritten by each call.
SphereLoc g_probe_loc;

// The angle the table sine and cosine of b actually turn by.
double table_turn(double b) {
    // The magnitude is cut to whole table steps and the sign put back after, so left and right
    // turns round alike. For b = 1 it gives 11.38 steps, cut to 11, a turn of about 0.967 degrees;
    // for b = 0.05 it gives 0.57 steps, so no turn at all.
    const double a = math_wrap_180(b);
    const double steps = std::trunc(std::fabs(a) / 180.0 * 2048.0);
    return (a < 0.0 ? -steps : steps) * 0.08789063;
}

// Falls back to the default map, so callers can read its fields without a null check. Code that
// must know whether the world has a map of its own asks sphere_map directly.
const SphereMap* map_of(World3D* world) {
    const SphereMap* map = sphere_map(world);
    return map ? map : &kOneSphere;
}

// After a change of region: the frame from the location.
void rebuild_frame(World3D* world, WorldObject* obj, const SphereMap* map) {
    // The location is the source here and must be final before the call. The ahead point is
    // derived from the new position and forward, so it comes after them.
    sphere_loc_to_frame(world, &obj->position, &obj->forward, &obj->up, &obj->centre, obj->loc);
    obj->ahead = obj->position + obj->forward;
    if (map->elevation > 0.0) obj->pitch = map->elevation;
}

// Into the tube from sphere 0 by x degrees past its ring. A step longer than
// the whole tube carries on onto sphere 1 by what is left of it.
void enter_tube_from_sph0(const SphereMap* map, SphereLoc* loc, double x, double dpu) {
    // Degrees past the ring become length along the tube. With 2 degrees per unit, a tube of 10
    // and a ring at 60, x = 30 is 15 units: 5 are left over, which puts the object at 5 * 2 - 60 =
    // -50 on sphere 1.
    const double distance = x / dpu;
    if (x > map->tube_length && distance > map->tube_length) {
        loc->region = SPHERE_SPH1;
        loc->elevation = (distance - map->tube_length) * dpu - map->elevation;
        return;
    }
    // The angle round the axis is the same on the ring and in the tube, so azimuth carries over as
    // around and the object does not jump sideways.
    loc->region = SPHERE_TUBE;
    loc->distance = distance;
    loc->around = loc->azimuth;
}

// Into the tube from sphere 1 by t (negative) degrees past its ring.
void enter_tube_from_sph1(const SphereMap* map, SphereLoc* loc, double t, double dpu) {
    // Distance is measured from the sphere 0 end, so the negative t counts back from the far end.
    // With a tube of 10 and 2 degrees per unit, t = -6 gives 7; t = -30 gives -5, which lands on
    // sphere 0 at 10 degrees below its ring.
    const double distance = map->tube_length + t / dpu;
    if (std::fabs(t) > map->tube_length && distance < 0.0) {
        loc->region = SPHERE_SPH0;
        loc->elevation = map->elevation + distance * dpu;
        return;
    }
    loc->region = SPHERE_TUBE;
    loc->distance = distance;
    loc->around = loc->azimuth;
}

// Turns the position about the sphere's centre, around the axis square to both radius and forward,
// so the path is a great circle. A negative d goes backwards. While the object stays clear of the
// rings, forward is not rewritten, so obj_update_forward has to follow.
void move_on_sphere(World3D* world, WorldObject* obj, double d, const Vec3& f) {
    const SphereMap* map = map_of(world);
    const Vec3 v = obj->position - obj->centre;
    const Vec3 axis = vec3_cross(v, f);
    // A forward vector along the radius turns about no axis: the object stays.
    if (!(vec3_length(axis) >= 9.999999999999998e-8)) return;
    Mat3 r;
    mat3_rotate_deg(world->deg_per_unit * d, &axis, &r);
    Vec3 rel;
    mat3_apply(&rel, &v, &r);
    // The matrix is reused for a turn of one unit of distance, applied to the already moved point:
    // ahead lies one unit further along the same circle, whatever d was.
    mat3_rotate_deg(world->deg_per_unit, &axis, &r);
    Vec3 ahead;
    mat3_apply(&ahead, &rel, &r);
    SphereLoc* loc = obj->loc ? sphere_loc(obj->loc) : nullptr;
    // The azimuth and elevation must be written before the heading, which is measured against
    // them.
    if (sphere_map(world) && loc) {
        double radius;
        math_to_spherical(&rel, &radius, &loc->azimuth, &loc->elevation);
        loc->heading = sphere_heading(&f, loc->azimuth, loc->elevation);
    }
    obj->position = rel + obj->centre;
    obj->ahead = ahead + obj->centre;
    if (!loc) return;
    const double dpu = world->deg_per_unit;
    // A single sphere has no tube to enter: with the limit on, an elevation above the ring is
    // pulled back to it and the frame is rebuilt to match.
    if (!map->two_spheres) {
        if (map->limit_on && loc->elevation > map->elevation) {
            loc->elevation = map->elevation;
            sphere_loc_to_frame(world, &obj->position, &obj->forward, &obj->up, &obj->centre, loc);
            obj->ahead = obj->position + obj->forward;
        }
        return;
    }
    // Sphere 0 opens at its upper ring and sphere 1 at its lower one. With the ring at 60,
    // elevation 63 on sphere 0 passes 3, and -63 on sphere 1 passes -3.
    if (loc->region == SPHERE_SPH0 && loc->elevation > map->elevation) {
        enter_tube_from_sph0(map, loc, loc->elevation - map->elevation, dpu);
        rebuild_frame(world, obj, map);
    } else if (loc->region == SPHERE_SPH1 && loc->elevation < -map->elevation) {
        enter_tube_from_sph1(map, loc, map->elevation + loc->elevation, dpu);
        rebuild_frame(world, obj, map);
    }
}

// Splits the step into a part along the tube and a turn around its axis, which is the line x = z =
// 0. Heading 0 points up the tube and 180 down it. Needs an object with a location.
void move_in_tube(World3D* world, WorldObject* obj, double d, const Vec3& f) {
    const SphereMap* map = map_of(world);
    SphereLoc* loc = sphere_loc(obj->loc);
    double heading = math_acos_deg(f.y);
    // Turning forward back by the around-angle leaves its sideways part in z. Its sign decides the
    // heading's sign, since the arc cosine alone cannot tell left from right.
    const double gz = f.x * math_sin_deg(-loc->around) + f.z * math_cos_deg(-loc->around);
    if (gz > 0.0) heading = -heading;
    loc->heading = heading;
    double a = d * f.y;
    double leftover = 0.0;
    int leave = 0;  // 1 at the top, -1 at the bottom
    // The step is cut at the tube's end and the rest kept for the sphere. In a tube of 10 at
    // distance 8, a = 5 gives a = 2 and leftover = 3. Landing exactly on an end stays in the tube.
    const double room = map->tube_length - loc->distance;
    if (a > room) {
        leftover = a - room;
        a = room;
        leave = 1;
    } else if (a < -loc->distance) {
        leftover = a + loc->distance;
        a = -loc->distance;
        leave = -1;
    }
    // The centre travels along with the object, so it stays level with it on the axis.
    obj->centre.y += a;
    loc->distance += a;
    obj->position.y += a;
    obj->ahead.y += a;
    // The minus sign matches the heading: a negative heading gives a positive turn for a forward
    // step.
    const double b = -map->tube_deg_per_unit * math_sin_deg(heading) * d;
    const double c = math_cos_deg(b), s = math_sin_deg(b);
    for (Vec3* p : {&obj->position, &obj->ahead}) *p = {p->x * c - p->z * s, p->y, p->x * s + p->z * c};
    // The around-angle follows the turn the tables made, so that the location
    // keeps describing the position (a turn below one table step is none).
    loc->around = math_wrap_360(loc->around + table_turn(b));
    if (leave == 0) return;
    // The sphere location needs the azimuth before the rebuild. The leftover is negative at the
    // bottom and positive at the top, so both cases move away from the ring: with a ring at 60, 3
    // units at 2 degrees each give 54 on sphere 0 or -54 on sphere 1.
    loc->azimuth = loc->around;
    if (leave < 0) {
        loc->region = SPHERE_SPH0;
        loc->elevation = map->elevation + leftover * world->deg_per_unit;
    } else {
        loc->region = SPHERE_SPH1;
        loc->elevation = leftover * world->deg_per_unit - map->elevation;
    }
    rebuild_frame(world, obj, map);
}

// An object without a location counts as being on sphere 0.
uint8_t region_of(const WorldObject* obj) { return obj->loc ? sphere_loc(obj->loc)->region : uint8_t{SPHERE_SPH0}; }

// Walks the probe over the tube: along by z, a quarter turn, across by x.
void probe_walk(World3D* world, WorldObject* probe, double z, double x) {
    // Forward is refreshed after each step because sphere_move takes its direction from it, yet
    // may change just the position and the ahead point.
    ShapeOps& ops = world->shape_ops;
    ops.move(world, probe, z);
    obj_update_forward(world, probe);
    ops.turn(world, probe, 90.0);
    obj_update_forward(world, probe);
    ops.move(world, probe, x);
    obj_update_forward(world, probe);
}

}  // namespace

// Forward is copied before anything moves, because a change of region overwrites it in the object.
void sphere_move(World3D* world, WorldObject* obj, double distance) {
    const Vec3 f = obj->forward;
    if (map_of(world)->two_spheres && region_of(obj) == SPHERE_TUBE)
        move_in_tube(world, obj, distance, f);
    else
        move_on_sphere(world, obj, distance, f);
}

// Returns 1 and writes the impact to out on a contact; otherwise returns 0 and leaves out
// untouched. Cycles in different regions do not touch.
int sphere_collide(World3D* world, WorldObject* a, WorldObject* b, double* out) {
    const uint8_t ra = region_of(a), rb = region_of(b);
    if (ra != rb) return 0;
    Vec3 edge, contact;
    double distance;
    int touched;
    if (ra == SPHERE_TUBE)
        touched = sphere_collide_in_tube(world, a, b, &edge, &contact, &distance);
    else
        touched = sphere_collide_on_sphere(world, a, b, &edge, &contact, &distance);
    if (!touched) return 0;
    // How far a must back off, held between 0.0001 and its length: length 2 and distance 1.5 give
    // 0.5. The negated test also turns away a distance that is not a number.
    double overlap = a->length - distance;
    if (!(overlap > 0.0)) return 0;
    if (overlap < 0.0001) overlap = 0.0001;
    if (overlap > a->length) overlap = a->length;
    world->shape_ops.move(world, a, -overlap);
    obj_update_forward(world, a);
    world->shape_ops.move(world, b, 0.0);
    obj_update_forward(world, b);
    double impact = 0.0;
    collide_impulse(world, a, b, &contact, &edge, &impact);
    *out = impact;
    return 1;
}

// Projects both cycles onto the plane touching the sphere midway between them and compares the two
// rectangles there. The radius vectors are relative to each cycle's own centre.
int sphere_collide_on_sphere(World3D* world, WorldObject* a, WorldObject* b, Vec3* edge, Vec3* contact,
                             double* distance) {
    const Vec3 r[2] = {a->position - a->centre, b->position - b->centre};
    Vec3 n = (r[0] + r[1]) * 0.5;
    // Cycles at opposite points have radius vectors that cancel out, leaving no midway direction.
    if (math_normalize(&n) < 0.0) return 0;
    const Vec3 plane = n * world->scale;
    WorldObject* body[2] = {a, b};
    Vec3 corners[2][4], centre[2], dir[2], side[2];
    for (int i = 0; i < 2; ++i) {
        const Vec3 r_up = r[i] + n;
        const Vec3 tip = r[i] + body[i]->forward;
        const Vec3 tip_up = tip + n;
        Vec3 p1;
        math_line_plane_hit(&plane, &n, &r[i], &r_up, &centre[i]);
        math_line_plane_hit(&plane, &n, &tip, &tip_up, &p1);
        dir[i] = p1 - centre[i];
        if (math_normalize(&dir[i]) < 0.0) return 0;
        side[i] = vec3_cross(dir[i], n);
        if (math_normalize(&side[i]) < 0.0) return 0;
        // Corners in the order rear +side, rear -side, front -side, front +side.
        const Vec3 half = dir[i] * (body[i]->length * 0.5), cross = side[i] * (body[i]->width * 0.5);
        corners[i][0] = centre[i] - half + cross;
        corners[i][1] = centre[i] - half - cross;
        corners[i][2] = centre[i] + half - cross;
        corners[i][3] = centre[i] + half + cross;
    }
    const Vec3 rear = centre[0] - dir[0] * (a->length * 0.5);
    const Vec3 front = centre[0] + dir[0] * (a->length * 0.5);
    // Side is dir x n here but the opposite of dir x (0, 1, 0) in the tube test, so the normal is
    // negated to hand collide_contact the same orientation.
    const Vec3 minus_n = -n;
    double best = a->radius * a->radius;
    // A crossing without a nearer candidate keeps these: A's centre, and the
    // direction from A to B.
    Vec3 hit = centre[0];
    Vec3 normal = centre[1] - centre[0];
    if (!collide_contact(corners[0], corners[1], &minus_n, &rear, &front, &side[0], &hit, &normal, &best)) return 0;
    *distance = best;
    // The hit lies in the flat plane, so it is normalised and scaled back onto the sphere.
    if (math_normalize(&hit) < 0.0) hit = n;
    *contact = a->centre + hit * world->scale;
    math_normalize(&normal);
    *edge = normal;
    return 1;
}

// Unrolls the tube wall into a flat sheet with x around it, z along it and a at the origin, then
// carries the result back to world space.
int sphere_collide_in_tube(World3D* world, WorldObject* a, WorldObject* b, Vec3* edge, Vec3* contact,
                           double* distance) {
    const SphereMap* map = map_of(world);
    const SphereLoc* la = sphere_loc(a->loc);
    const SphereLoc* lb = sphere_loc(b->loc);
    WorldObject* body[2] = {a, b};
    const SphereLoc* loc[2] = {la, lb};
    Vec3 dir[2], side[2], corners[2][4];
    // Wrapping takes the short way round: angles 350 and 10 differ by 20, not -340, which is 10
    // units at 2 degrees per unit.
    const double x = map->tube_deg_per_unit != 0.0 ? math_wrap_180(lb->around - la->around) / map->tube_deg_per_unit
                                                   : 0.0;
    const Vec3 centre[2] = {{0, 0, 0}, {x, 0, lb->distance - la->distance}};
    for (int i = 0; i < 2; ++i) {
        const double h = loc[i]->heading;
        dir[i] = Vec3{-math_sin_deg(h), 0, math_cos_deg(h)} * (body[i]->length * 0.5);
        side[i] = Vec3{math_cos_deg(h), 0, math_sin_deg(h)} * (body[i]->width * 0.5);
        collide_outline(centre[i], dir[i], side[i], corners[i]);
    }
    const Vec3 rear = -dir[0], front = dir[0];
    const Vec3 n = {0, 1, 0};
    double best = a->radius * a->radius;
    Vec3 hit = centre[0];
    Vec3 normal = centre[1];
    if (!collide_contact(corners[0], corners[1], &n, &rear, &front, &side[0], &hit, &normal, &best)) return 0;
    hit.y = 0.0;
    normal.y = 0.0;
    *distance = best;
    // The probe turns the flat contact and edge into world points.
    WorldObject probe;
    obj_init(&probe);
    // The probe walks on a copy, so a's own location is not disturbed.
    g_probe_loc = *la;
    probe.loc = &g_probe_loc;
    probe.position = a->position;
    probe.ahead = a->ahead;
    probe.up = a->up;
    probe.centre = a->centre;
    probe.forward = a->forward;
    probe_walk(world, &probe, hit.z, hit.x);
    *contact = probe.position;
    math_normalize(&normal);
    probe_walk(world, &probe, normal.z, normal.x);
    *edge = probe.position - *contact;
    math_normalize(edge);
    probe.loc = nullptr;
    return 1;
}
