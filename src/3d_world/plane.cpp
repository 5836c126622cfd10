// The plane arena: its map script, locations and frames on the surface of
// revolution, motion with the pull-back at the rim, distances, collision and
// the placement of players, gadgets and power beams.
#include "3d_world/plane.h"

#include "3d_world/collide.h"
#include "3d_world/goal.h"
#include "3d_world/ball.h"
#include "3d_world/object.h"
#include "3d_world/player.h"
#include "3d_world/power.h"
#include "3d_world/team.h"
#include "3d_world/world.h"
#include "core/err.h"
#include "core/mem.h"
#include "core/script.h"

#include <cmath>
#include <cstring>
#include <string>

namespace {

// Degrees in a radian. The exact functions work in radians, while headings and the table functions
// use degrees.
constexpr double kRadToDeg = 57.29577951;
// Within this horizontal radius objects move straight: the axis has no
// outward direction to steer by.
constexpr double kAxisRadius = 50.0;
const char* const kScriptCaption = "plane map script file";

// The probe's location, overwritten by each collision.
PlaneLoc g_probe_loc;

// Distance from the y axis; y plays no part, because the surface height depends on this radius
// alone.
double radius_of(const Vec3& p) { return std::sqrt(p.x * p.x + p.z * p.z); }

// Without a map or a function the surface is flat at y = 0.
double f_at(const PlaneMap* map, double r) { return map && map->function ? func_eval(map->function, r) : 0.0; }

Vec3 point_of(const PlaneLoc* loc) { return {loc->x, loc->y, loc->z}; }

// Only the point changes; height, heading and keeps_heading stay.
void set_point(PlaneLoc* loc, const Vec3& p) {
    loc->x = p.x;
    loc->y = p.y;
    loc->z = p.z;
}

// Turns (x, z) about the y axis by a degrees: exact or table trigonometry.
Vec3 turn_y_exact(const Vec3& v, double radians) {
    const double c = math_exact_cos(radians), s = math_exact_sin(radians);
    return {v.x * c - v.z * s, v.y, v.x * s + v.z * c};
}

// A positive angle turns +x towards +z: (1, 0, 0) by 90 degrees becomes (0, 0, 1). y is untouched.
Vec3 turn_y_table(const Vec3& v, double degrees) {
    const double c = math_cos_deg(degrees), s = math_sin_deg(degrees);
    return {v.x * c - v.z * s, v.y, v.x * s + v.z * c};
}

// The direction outward along the surface at p, (1, 0, 0) on the axis.
Vec3 outward_at(const PlaneMap* map, const Vec3& p) {
    // Steps one unit away from the origin, drops that point onto the surface and takes the
    // direction to it, so the result follows the slope.
    Vec3 out = p;
    if (math_normalize(&out) < 0.0) out = {1, 0, 0};
    Vec3 q = p + out;
    plane_surface_y(map, &q);
    Vec3 f = q - p;
    // Needed on the axis at a height other than 0: there p normalises to a vertical vector, the
    // step falls back onto p itself, and the difference has no length.
    if (math_normalize(&f) < 0.0) f = {1, 0, 0};
    return f;
}

// The centre of curvature the plane gives its players: on the axis, half
// way between the surface's height there and at the rim.
Vec3 players_centre(World3D* world, const PlaneMap* map) {
    // Heights of 0 on the axis and 20 at the rim give (0, 10, 0).
    return {0, (f_at(map, 0.0) + f_at(map, world->scale)) * 0.5, 0};
}

World3D* world_of(ScriptState* state) { return static_cast<World3D*>(state->user); }

// The commands find the map through the world, so load_map must attach it before the script runs.
PlaneMap* script_map(ScriptState* state) {
    PlaneMap* map = plane_map(world_of(state));
    if (!map) err_log("plane map", "Map not initialized");
    return map;
}

int cmd_map(ScriptState* state, int16_t argc, char** argv) {
    if (argc < 1) {
        err_log(kScriptCaption, "not enough args in map command");
        return 0;
    }
    PlaneMap* map = script_map(state);
    if (!map) return 0;
    map->base_height = script_arg_real(argv[0]);
    // Only the exact upper-case word counts; anything else leaves the flag as it is.
    if (argc >= 2 && std::strcmp(argv[1], "TRUE") == 0) map->keeps_heading = 1;
    return 1;
}

int compile_into(ScriptState* state, int16_t argc, char** argv, const char* message, bool slope) {
    if (argc < 1) {
        err_log(kScriptCaption, message);
        return 0;
    }
    PlaneMap* map = script_map(state);
    if (!map) return 0;
    // Compiled before the old program is freed, so a failed compile keeps the previous one, and a
    // repeated command replaces it.
    FuncProgram* program = func_compile(argv, argc);
    if (!program) return 0;
    FuncProgram*& slot = slope ? map->slope : map->function;
    func_free(slot);
    slot = program;
    return 1;
}

int cmd_function(ScriptState* state, int16_t argc, char** argv) {
    return compile_into(state, argc, argv, "not enough args in function command", false);
}

// The script supplies the derivative itself. Heights come from function and tilt from deriv, so
// the two must describe the same curve or objects lean wrongly on the surface.
int cmd_deriv(ScriptState* state, int16_t argc, char** argv) {
    return compile_into(state, argc, argv, "not enough args in deriv command", true);
}

int cmd_gadget_loc(ScriptState* state, int16_t argc, char** argv) {
    // Five arguments are needed: index, x, y, z and heading. The y is provisional, as
    // plane_place_gadget puts the point on the surface.
    if (argc <= 4) {
        err_log(kScriptCaption, "not enough args in gadget_loc command");
        return 0;
    }
    PlaneMap* map = script_map(state);
    if (!map) return 0;
    const int index = script_arg_int(argv[0]);
    if (index < 0 || index >= PLANE_GADGET_LOCS) {
        err_log("plane gadget maploc", "bad index");
        return 0;
    }
    PlaneLoc& loc = map->gadget_locs[index];
    loc.x = script_arg_real(argv[1]);
    loc.y = script_arg_real(argv[2]);
    loc.z = script_arg_real(argv[3]);
    loc.heading = script_arg_real(argv[4]);
    return 1;
}

// A fresh location for a goal or faceoff (an earlier one is freed).
PlaneLoc* new_slot_loc(MapLoc** slot, const char* caption) {
    // The new record is obtained first, so when memory runs out the slot still holds its old
    // location.
    PlaneLoc* loc = static_cast<PlaneLoc*>(mem_try_get(sizeof(PlaneLoc)));
    if (!loc) {
        err_log(caption, "Out of memory");
        return nullptr;
    }
    mem_free(*slot);
    *slot = loc;
    return loc;
}

// Puts a described goal or faceoff on the surface under its position; the
// frame goes to forward and up, and the position is raised to the ride height.
bool settle(const PlaneMap* map, Vec3* position, Vec3* forward, Vec3* up, MapLoc** slot, const char* caption) {
    PlaneLoc* loc = new_slot_loc(slot, caption);
    if (!loc) return false;
    // The surface height is needed before the frame, and the location records the surface point,
    // not the raised position.
    plane_surface_y(map, position);
    set_point(loc, *position);
    // A second surface point ten units along +x gives a forward that follows the slope; on flat
    // ground it is (1, 0, 0). plane_frame_at then sets up, and replaces this forward only if the
    // location keeps a heading.
    Vec3 q = *position + Vec3{10.0, 0, 0};
    plane_surface_y(map, &q);
    *forward = q - *position;
    math_normalize(forward);
    plane_frame_at(map, *position, forward, up, loc);
    *position += *up * map->base_height;
    return true;
}

// Runs after the script, once the surface function exists. A faceoff keeps its position and
// location, while its frame is dropped.
int locate_described(World3D* world, const PlaneMap* map) {
    for (uint32_t i = 0; world->goals && i < world->goal_count; ++i) {
        Goal* goal = world->goals[i];
        if (goal && !settle(map, &goal->position, &goal->at, &goal->up, &goal->loc, "Goal")) return -1;
    }
    for (uint32_t i = 0; world->faceoffs && i < world->faceoff_count; ++i) {
        Faceoff* faceoff = world->faceoffs[i];
        Vec3 forward, up;
        if (faceoff && !settle(map, &faceoff->position, &forward, &up, &faceoff->loc, "Faceoff")) return -1;
    }
    return 0;
}

// The map from a script resource (size below 0) or text.
int load_map(World3D* world, const char* source, int size) {
    // The previous map goes first, so a failed load does not bring it back.
    plane_free_map(world);
    PlaneMap* map = static_cast<PlaneMap*>(mem_try_get(sizeof(PlaneMap)));
    if (!map) {
        err_log("plane map", "Could not allocate space for map.");
        return -1;
    }
    // Attached before the script runs because the commands look the map up through the world.
    // After a failure the partly filled map stays attached until plane_free_map.
    world->shape_map = map;
    if (script_run_source(source, size, world, plane_map_commands, PLANE_MAP_COMMAND_COUNT) != SCRIPT_OK) return -1;
    // Both programs are required: one gives heights, the other the tilt of every frame.
    if (!map->function || !map->slope) {
        err_log("plane map", "Didn't properly initialize in script.");
        return -1;
    }
    return locate_described(world, map);
}

// A body's half-length and half-width vectors in the horizontal plane.
void flat_box(const WorldObject* obj, Vec3* dir, Vec3* side) {
    // With direction (1, 0, 0), length 2 and width 1 the vectors are (1, 0, 0) and (0, 0, -0.5).
    // They are half extents, reaching from the centre to the edges.
    Vec3 d = obj->ahead - obj->position;
    d.y = 0.0;
    const double n = vec3_length(d);
    // An object pointing straight up or down has no horizontal direction, so +x stands in.
    d = n > 0.0001 ? d / n : Vec3{1, 0, 0};
    *dir = d * (obj->length * 0.5);
    *side = Vec3{d.z, 0, -d.x} * (obj->width * 0.5);
}

}  // namespace

const ScriptCommand plane_map_commands[PLANE_MAP_COMMAND_COUNT] = {
    {cmd_map, "map"},
    {cmd_function, "function"},
    {cmd_deriv, "deriv"},
    {cmd_gadget_loc, "gadget_loc"},
};

// The cast holds only for worlds whose map this shape loaded; the result is null before a load and
// after a free.
PlaneMap* plane_map(World3D* world) { return static_cast<PlaneMap*>(world->shape_map); }

// Fills the world's operation table, which is how the shared code, such as obj_physics_step,
// reaches this shape. world->scale must already be set and not zero, as it is divided by below.
void plane_install(World3D* world) {
    ShapeOps& ops = world->shape_ops;
    ops.is_near = plane_is_near;
    ops.object_distance = plane_object_distance;
    ops.collide = plane_collide;
    ops.move = plane_move;
    ops.turn = plane_turn;
    ops.get_height = plane_get_height;
    ops.add_height = plane_add_height;
    ops.set_height = plane_set_height;
    ops.place_players = plane_place_players;
    ops.enter_from_tunnel = plane_enter_from_tunnel;
    ops.locate = plane_locate;
    ops.update_frame = plane_update_frame;
    ops.place_gadget = plane_place_gadget;
    // Nothing to show: the surface is a world model. Showing succeeds with 1.
    ops.show_sections = [](World3D* w) { return plane_is_near(w, nullptr, nullptr); };
    ops.hide_sections = plane_hide_sections;
    ops.load_map = plane_load_map;
    ops.copy_loc = plane_copy_loc;
    ops.alloc_loc = plane_alloc_loc;
    ops.loc_to_frame = plane_loc_to_frame;
    ops.free_map = plane_free_map;
    ops.distance_bearing = plane_distance_bearing;
    ops.distance_to_finish = plane_distance_to_finish;
    ops.project_point = plane_project_point;
    ops.set_direction = plane_set_direction;
    world->map_look = {0, -1, 0};
    world->map_up = {0, 0, 1};
    // The angle that one unit of arc covers at the rim: for a scale of 100 about 0.573 degrees.
    world->deg_per_unit = kRadToDeg / world->scale;
}

// The size of -1 tells load_map that the name is a resource and not the script text.
int plane_load_map(World3D* world, const char* name) { return load_map(world, name, -1); }

int plane_load_map_text(World3D* world, const char* text, int size) { return load_map(world, text, size); }

// Frees the two programs before the map that holds them, and clears shape_map so that plane_map
// reports no map afterwards. Without a map it does nothing.
void plane_free_map(World3D* world) {
    PlaneMap* map = plane_map(world);
    if (!map) return;
    func_free(map->function);
    func_free(map->slope);
    mem_free(map);
    world->shape_map = nullptr;
}

MapLoc* plane_alloc_loc() { return static_cast<PlaneLoc*>(mem_get(sizeof(PlaneLoc))); }

// The incoming y is ignored and overwritten: a point with x = 3 and z = 4 gets the function's
// value at radius 5. The same height is returned.
double plane_surface_y(const PlaneMap* map, Vec3* point) {
    const double s = point->x * point->x + point->z * point->z;
    point->y = f_at(map, s < 0.0 ? 0.0 : std::sqrt(s));
    return point->y;
}

// Builds the frame as if the point lay on the +x side, where outward is (1, s, 0) and up is (-s,
// 1, 0) for slope s, then turns it to the point's real azimuth. For s = 1 on the +z side, up
// becomes (0, 0.707, -0.707). Forward is written only when the location keeps a heading; otherwise
// the caller's value stands.
void plane_frame_at(const PlaneMap* map, const Vec3& p, Vec3* forward, Vec3* up, const PlaneLoc* loc) {
    const double r = radius_of(p);
    const double s = map && map->slope ? func_eval(map->slope, r) : 0.0;
    // On the axis there is no azimuth to measure, so the frame stays unturned.
    const double az = std::fabs(p.z) < 0.0001 && std::fabs(p.x) < 0.0001 ? 0.0 : math_exact_atan2(p.z, p.x);
    Vec3 u = {-s, 1, 0};
    math_normalize(&u);
    if (loc && loc->keeps_heading) {
        Vec3 f = {1, s, 0};
        math_normalize(&f);
        Mat3 r_heading;
        // The heading is measured about up from the outward direction: 0 points away from the axis
        // and 180 towards it.
        mat3_rotate_deg(loc->heading, &u, &r_heading);
        mat3_apply(&f, &f, &r_heading);
        *forward = turn_y_exact(f, az);
    }
    *up = turn_y_exact(u, az);
}

// Stores a new location over obj->loc without freeing the old one; callers that may have one call
// obj_free_maploc first. Forward must already be set, as it is kept here.
int plane_locate(World3D* world, WorldObject* obj) {
    PlaneLoc* loc = static_cast<PlaneLoc*>(mem_try_get(sizeof(PlaneLoc)));
    if (!loc) {
        err_log("Map", "Could not malloc map space");
        return -1;
    }
    Vec3 p = obj->position;
    plane_surface_y(plane_map(world), &p);
    set_point(loc, p);
    // 180 faces the axis. It takes effect only once a caller sets keeps_heading, as
    // plane_place_players does afterwards for maps that ask for it.
    loc->heading = 180.0;
    loc->keeps_heading = 0;
    obj->loc = loc;
    // The frame comes before the height, because plane_set_height lifts the object along the new
    // up.
    plane_update_frame(world, obj);
    loc->height = obj->height;
    plane_set_height(world, obj, obj->height);
    // plane_set_height laid the look-ahead point on the surface; this brings it back to exactly
    // position + forward.
    obj->ahead = obj->position + obj->forward;
    return 0;
}

// keeps_heading is not copied, so the destination stays in its own mode. A null on either side
// makes this a no-op.
void plane_copy_loc(MapLoc* dst, const MapLoc* src) {
    if (!dst || !src) return;
    PlaneLoc* d = plane_loc(dst);
    const PlaneLoc* s = plane_loc(src);
    d->x = s->x;
    d->y = s->y;
    d->z = s->z;
    d->height = s->height;
    d->heading = s->heading;
}

// Forward starts as the outward direction and is replaced by plane_frame_at when the location
// keeps a heading. The point is raised by the location's height alone, without base_height, and
// the fifth argument is not written.
void plane_loc_to_frame(World3D* world, Vec3* position, Vec3* forward, Vec3* up, Vec3*, const MapLoc* map_loc) {
    const PlaneMap* map = plane_map(world);
    const PlaneLoc* loc = plane_loc(map_loc);
    Vec3 p = point_of(loc);
    plane_surface_y(map, &p);
    *position = p;
    *forward = outward_at(map, p);
    plane_frame_at(map, p, forward, up, loc);
    *position += *up * loc->height;
}

// Up is taken at the location's surface point, so the location must be current before the call. A
// forward that is not tied to a heading passes through unchanged.
void plane_update_frame(World3D* world, WorldObject* obj) {
    plane_frame_at(plane_map(world), point_of(plane_loc(obj->loc)), &obj->forward, &obj->up, plane_loc(obj->loc));
    obj->ahead = obj->position + obj->forward;
}

// The sign is turned to match the drop of plane_add_height: a height of 3 reads as -3.
double plane_get_height(World3D*, WorldObject* obj) { return -plane_loc(obj->loc)->height; }

// A positive drop lowers the object: from height 5, a drop of 2 leaves 3. Position and look-ahead
// point shift together, so the direction holds. obj->height is not updated.
double plane_add_height(World3D*, WorldObject* obj, double drop) {
    obj->position -= obj->up * drop;
    obj->ahead -= obj->up * drop;
    plane_loc(obj->loc)->height -= drop;
    return 0.0;
}

// Rebuilds the position from the location's x and z: surface point plus up times height and
// base_height, so heights of 2 and 1 lift it by 3. obj->up must already fit that point. The
// look-ahead point is laid on the surface and lifted by the same amount.
void plane_set_height(World3D* world, WorldObject* obj, double height) {
    const PlaneMap* map = plane_map(world);
    PlaneLoc* loc = plane_loc(obj->loc);
    const double d = height + (map ? map->base_height : 0.0);
    Vec3 point = point_of(loc);
    loc->y = plane_surface_y(map, &point);
    obj->position = point + obj->up * d;
    Vec3 ahead = point + obj->forward;
    plane_surface_y(map, &ahead);
    obj->ahead = ahead + obj->up * d;
    loc->height = height;
}

// With a kept heading the angle is stored and the frame derived from it; otherwise forward itself
// is the only record of the direction and is rotated.
void plane_turn(World3D* world, WorldObject* obj, double angle) {
    PlaneLoc* loc = plane_loc(obj->loc);
    if (loc->keeps_heading) {
        // Wrapped, so that 170 turned by 20 becomes -170.
        loc->heading = math_wrap_180(loc->heading + angle);
        plane_update_frame(world, obj);
        return;
    }
    Mat3 r;
    // Turning about up keeps forward at the same angle to the surface.
    mat3_rotate_deg(angle, &obj->up, &r);
    mat3_apply(&obj->forward, &obj->forward, &r);
    obj->ahead = obj->position + obj->forward;
}

// Works on the surface point: takes the ride height off, moves, projects back onto the surface,
// then raises the object along the new up. Away from the axis the step is split into a part
// outward and a part round the axis, so that an object keeps its angle to the outward direction
// and runs in curves instead of straight lines.
void plane_move(World3D* world, WorldObject* obj, double d) {
    const PlaneMap* map = plane_map(world);
    PlaneLoc* loc = plane_loc(obj->loc);
    // Must use the same up and heights that raised the object; plane_set_height adds them again at
    // the end.
    obj->position -= obj->up * ((map ? map->base_height : 0.0) + loc->height);
    // Kept to detect a crossing of the axis further down.
    const Vec3 before = obj->position;
    const double r = radius_of(obj->position);
    if (r > kAxisRadius) {
        const double az = math_exact_atan2(obj->position.z, obj->position.x) * kRadToDeg;
        const Vec3 u = {obj->position.x / r, 0, obj->position.z / r};
        // Turning by the negative azimuth gives local axes: x is outward, z is round the axis.
        Vec3 g = turn_y_table(obj->forward, -az);
        g.y = 0.0;
        math_normalize(&g);
        const double heading = math_exact_atan2(g.z, g.x) * kRadToDeg;
        // A surface point one unit further out gives the outward direction with its slope, so the
        // outward part of the step is measured along the surface.
        Vec3 q = obj->position + u;
        plane_surface_y(map, &q);
        Vec3 outward = q - obj->position;
        math_normalize(&outward);
        obj->position += outward * (g.x * d);
        // The sideways part is an arc, turned into degrees by the radius: at r = 100 an arc of 2
        // is 2 / 100 x 57.3, about 1.15 degrees.
        obj->position = turn_y_table(obj->position, 1.0 / r * kRadToDeg * (g.z * d));
        // Turning the new position by the heading gives a direction at the same angle to the new
        // outward line.
        Vec3 lead = turn_y_table(obj->position, heading);
        math_normalize(&lead);
        obj->ahead = obj->position + lead;
    } else {
        obj->position += obj->forward * d;
        obj->ahead = obj->position + obj->forward;
    }
    // r is the radius before this step, so the pull-back starts one call after the rim is crossed.
    // At r = 105 with a scale of 100 the object is moved 5 units inward, and the look-ahead point
    // with it, which leaves the direction alone.
    if (r > world->scale) {
        Vec3 w = {-obj->position.x, 0, -obj->position.z};
        math_normalize(&w);
        obj->position += w * (r - world->scale);
        obj->ahead += w * (r - world->scale);
    }
    plane_surface_y(map, &obj->position);
    set_point(loc, obj->position);
    if (!loc->keeps_heading) {
        // The look-ahead point must lie on the surface too, or forward would miss the slope.
        plane_surface_y(map, &obj->ahead);
        obj_update_forward(world, obj);
    } else if (before.x * obj->position.x + before.z * obj->position.z < 0.0) {
        // Across the axis the outward direction turns round.
        loc->heading = math_wrap_180(loc->heading) + 180.0;
    }
    // The frame comes first, as plane_set_height needs the up of the new place.
    plane_update_frame(world, obj);
    plane_set_height(world, obj, loc->height);
}

// Works in plan view: a is the origin, b is placed relative to it, and heights have been compared
// by obj_collide_pair. Index 0 belongs to a and index 1 to b. The probe location is shared, so
// only one collision may run at a time.
int plane_collide(World3D* world, WorldObject* a, WorldObject* b, double* impact) {
    Vec3 dir[2], side[2];
    flat_box(a, &dir[0], &side[0]);
    flat_box(b, &dir[1], &side[1]);
    const Vec3 centre_b = {b->position.x - a->position.x, 0, b->position.z - a->position.z};
    return collide_flat(world, a, b, centre_b, dir, side, &g_probe_loc, collide_walk, impact);
}

int plane_is_near(World3D*, WorldObject*, WorldObject*) { return 1; }

int plane_hide_sections(World3D*) { return 0; }

double plane_object_distance(World3D* world, WorldObject* obj, WorldObject* target) {
    double bearing = 0.0, distance = 0.0;
    plane_distance_bearing(world, obj, &target->position, target->loc, &bearing, &distance);
    return distance;
}

// The bearing is how far forward is turned from the point, in degrees; the distance is the
// horizontal one plus the height difference. A point 3 and 4 units off and 2 higher is at 5 + 2 =
// 7.
int plane_distance_bearing(World3D*, WorldObject* obj, const Vec3* point, const MapLoc*, double* bearing,
                           double* distance) {
    const Vec3& o = obj->position;
    Vec3 h = {point->x - o.x, 0, point->z - o.z};
    const double across = vec3_length(h);
    // A point straight above or below counts as reached, whatever the height difference.
    if (across < 0.0001) {
        *distance = 0.0;
        *bearing = 0.0;
        return 0;
    }
    *distance = across + std::fabs(o.y - point->y);
    Vec3 f = {obj->forward.x, 0, obj->forward.z};
    // A vertical forward has no bearing to compare, but the distance already written stands.
    if (vec3_length(f) < 0.0001) {
        *bearing = 0.0;
        return 0;
    }
    math_normalize(&f);
    math_normalize(&h);
    const double ro = radius_of(o);
    double b;
    if (ro > kAxisRadius) {
        const double azo = math_exact_atan2(o.z, o.x) * kRadToDeg;
        const double rp = radius_of(*point);
        // The arc between the two radii is measured at their mean radius, which lays the curved
        // region out flat: rp - ro outward, arc sideways. With both radii 100 and 10 degrees
        // between them the arc is about 17.5 and the point lies at 90 degrees from outward; an
        // object facing outward gets a bearing of -90.
        const double m = (ro + rp) * 0.5;
        // The angle between the two radii the short way round, so that the
        // point is found across the -x axis too.
        const double arc =
            m > 0.0001 ? math_wrap_180(math_exact_atan2(point->z, point->x) * kRadToDeg - azo) / (kRadToDeg / m) : 0.0;
        const Vec3 g = turn_y_table(f, -azo);
        b = (math_exact_atan2(g.z, g.x) - math_exact_atan2(arc, rp - ro)) * kRadToDeg;
    } else {
        const Vec3 origin = {0, 0, 0};
        // The arccosine gives only the size of the angle; the orientation test about up supplies
        // the sign.
        b = math_acos_deg(vec3_dot(f, h));
        if (math_orient3(&origin, &f, &h, &obj->up) == -1) b = -b;
    }
    *bearing = math_wrap_180(b);
    return 0;
}

// The plane has no distance to offer, so the answer is -1.0 for every player.
double plane_distance_to_finish(World3D*, Player*) { return -1.0; }

void plane_place_players(World3D* world) {
    const PlaneMap* map = plane_map(world);
    const Vec3 centre = players_centre(world, map);
    for (uint32_t i = 0; world->teams && i < world->team_count; ++i) {
        Team* team = world->teams[i];
        if (!team) continue;
        // Team i starts at goal i; world creation refuses a world of more
        // teams than goals.
        const Goal* goal = world->goals && i < world->goal_count ? world->goals[i] : nullptr;
        for (uint32_t j = 0; j < team->player_count; ++j) {
            Player* player = team_player(team, j);
            if (!player) continue;
            WorldObject* obj = &player->obj;
            // A player whose team has no goal keeps the position and direction it had.
            if (goal) {
                obj->position = goal->position;
                // Faces the axis. A goal at the origin has no such direction and falls back to +x.
                obj->forward = -goal->position;
                if (math_normalize(&obj->forward) < 0.0) obj->forward = {1, 0, 0};
                obj->ahead = obj->position + obj->forward;
                // The goal's position was raised by settle; players start from the surface and are
                // lifted again by locate.
                plane_surface_y(map, &obj->position);
                plane_surface_y(map, &obj->ahead);
            }
            obj->height = 0.0;
            // locate overwrites the pointer, so the old location has to be freed first.
            obj_free_maploc(obj);
            // A failure ends the placing at once, leaving the remaining players untouched.
            if (world->shape_ops.locate(world, obj) < 0) return;
            // Has to follow locate, which clears the flag.
            if (map && map->keeps_heading) plane_loc(obj->loc)->keeps_heading = 1;
            obj->centre = centre;
        }
    }
}

int plane_enter_from_tunnel(World3D* world, Player* player) {
    const PlaneMap* map = plane_map(world);
    WorldObject* obj = &player->obj;
    obj_free_maploc(obj);
    if (world->shape_ops.locate(world, obj) < 0) return -1;
    PlaneLoc* loc = plane_loc(obj->loc);
    if (map && map->keeps_heading) loc->keeps_heading = 1;
    // Read before the projection below overwrites it; the difference between the two becomes the
    // height in both the location and the object.
    const double y0 = obj->position.y;
    plane_surface_y(map, &obj->position);
    plane_surface_y(map, &obj->ahead);
    set_point(loc, obj->position);
    loc->height = obj->height = y0 - obj->position.y;
    obj->centre = players_centre(world, map);
    return 0;
}

int plane_place_gadget(World3D* world, WorldObject* gadget, int index) {
    if (index < 0 || index >= PLANE_GADGET_LOCS) {
        err_log("Gadget", "more gadgets than the map's gadget locations");
        return -1;
    }
    // Allocated before the gadget's old location is freed, so a failure leaves the gadget as it
    // was.
    PlaneLoc* loc = static_cast<PlaneLoc*>(mem_try_get(sizeof(PlaneLoc)));
    if (!loc) {
        err_log("Gadget", "Could not malloc space for gadget");
        return -1;
    }
    const PlaneMap* map = plane_map(world);
    // A copy, so later changes to the gadget's location do not reach the map's table.
    if (map) *loc = map->gadget_locs[index];
    Vec3 p = point_of(loc);
    plane_surface_y(map, &p);
    set_point(loc, p);
    obj_free_maploc(gadget);
    gadget->loc = loc;
    plane_loc_to_frame(world, &gadget->position, &gadget->forward, &gadget->up, &gadget->centre, loc);
    gadget->ahead = gadget->position + gadget->forward;
    return 0;
}

// Lays the beam's end on the surface and records it with height 0. A beam without an end location
// is left alone.
void plane_project_point(World3D* world, PowerSource*, PowerBeam* beam) {
    if (!beam->end_loc) return;
    plane_surface_y(plane_map(world), &beam->end);
    PlaneLoc* loc = plane_loc(beam->end_loc);
    set_point(loc, beam->end);
    loc->height = 0.0;
}

// Taken as given, so it should have unit length. The look-ahead point and the location's heading
// are not touched; with a kept heading the next plane_update_frame replaces this direction.
void plane_set_direction(World3D*, WorldObject* obj, const Vec3* direction) { obj->forward = *direction; }
