// The sphere arena's map script, locations, frames, heights, distances and
// the placement of players, gadgets and power beams.
#include "3d_world/ball.h"
#include "3d_world/goal.h"
#include "3d_world/object.h"
#include "3d_world/player.h"
#include "3d_world/power.h"
#include "3d_world/sphere.h"
#include "3d_world/team.h"
#include "3d_world/tunnel.h"
#include "3d_world/world.h"
#include "core/err.h"
#include "core/mem.h"
#include "core/script.h"
#include "core/startup.h"
#include "platform/host/host.h"

#include <cmath>
#include <cstring>

namespace {

constexpr double kRadToDeg = 57.29577951;
constexpr double kPi = 3.141592653589793;
const char* const kScriptCaption = "sphere map script file";
const char* const kLocCaption = "sph map_loc";

// An arena whose map was never loaded reads as one sphere at the origin.
const SphereMap kNoMap = {};

// Ends the program for load_map and sphere_alloc_loc, which therefore use the memory they asked
// for without a failure path. new_slot_loc takes the other way and returns null, so that a map_loc
// command can fail by itself.
[[noreturn]] void out_of_memory() {
    err_log("Varno", "Out of memory");
    game_shutdown();
    plat_exit(-1);
}

// For code that reads the map and must also work without one: two_spheres then reads 0 and both
// centres read as the origin. The script commands write to the map, so they call sphere_map
// instead and test for null.
const SphereMap* map_of(World3D* world) {
    const SphereMap* map = sphere_map(world);
    return map ? map : &kNoMap;
}

// An object without a location counts as being on sphere 0.
uint8_t region_of(const WorldObject* obj) { return obj->loc ? sphere_loc(obj->loc)->region : uint8_t{SPHERE_SPH0}; }

// Both spheres have the surface radius world->scale, not map->radius, which goes into the shape of
// the tube and the place of the second sphere.
double radius_at(World3D* world, const WorldObject* obj) {
    return region_of(obj) == SPHERE_TUBE ? map_of(world)->tube_radius : world->scale;
}

const Vec3& sphere_centre(const SphereMap* map, uint8_t region) {
    return region == SPHERE_SPH1 ? map->centre1 : map->centre0;
}

// Turns (x, z) about the y axis by a degrees with the table sine and cosine.
Vec3 turn_about_y(const Vec3& v, double a) {
    const double c = math_cos_deg(a), s = math_sin_deg(a);
    return {v.x * c - v.z * s, v.y, v.x * s + v.z * c};
}

// Steps 1 and 2 of the heading rule: d in the frame of the place (a1, a2).
Vec3 to_local(const Vec3& d, double a1, double a2) {
    // The place's own direction ends up on the negative y axis and north on the positive x axis.
    // At place (0, 0), the point (1, 0, 0) gives t = -90, so ct = 0 and st = -1, and the result is
    // (0, -1, 0). sphere_distance_bearing and sphere_heading both rely on this layout.
    const double c1 = math_cos_deg(-a1), s1 = math_sin_deg(-a1);
    const double x1 = d.x * c1 - d.z * s1;
    const double z1 = d.x * s1 + d.z * c1;
    const double t = -a2 - 90.0;
    const double ct = math_cos_deg(t), st = math_sin_deg(t);
    return {x1 * ct - d.y * st, x1 * st + d.y * ct, z1};
}

// The axial coordinate of a location in the flat development of the arena.
double axial_of(const SphereMap* map, const SphereLoc* loc, double deg_per_unit) {
    // Zero is the ring of sphere 0 and the tube runs from 0 to tube_length. A place on a sphere is
    // as far beyond its ring as the degrees between them, turned into surface units. With the ring
    // at 60, a place on sphere 0 at elevation 30 and 0.5 degrees per unit, the result is -60. The
    // ring of sphere 1 is at minus map->elevation. deg_per_unit must not be 0.
    switch (loc->region) {
        case SPHERE_SPH0: return -std::fabs(loc->elevation - map->elevation) / deg_per_unit;
        case SPHERE_SPH1: return map->tube_length + std::fabs(loc->elevation + map->elevation) / deg_per_unit;
        default: return loc->distance;
    }
}

// Azimuth and around-angle both start at the positive x axis and grow the same way, so they can be
// subtracted from each other across regions.
double around_of(const SphereLoc* loc) { return loc->region == SPHERE_TUBE ? loc->around : loc->azimuth; }

// ---- The map script ---------------------------------------------------------------

void compute_tube(World3D* world, SphereMap* map) {
    // Point p lies on the ring of sphere 0: p.y is the ring's height and p.x its radius. Sphere 1
    // mirrors sphere 0 beyond the tube, hence twice p.y plus the length. With radius 100,
    // elevation 60, length 40 and scale 95, the ring is at y 86.6, centre1 at y 213.2, and the
    // tube radius is 50 - 100 + 95 = 45. world->scale must be set before the map is loaded.
    Vec3 p;
    math_from_spherical(map->radius, 0.0, map->elevation, &p);
    map->tube_start = {0, p.y, 0};
    map->centre1 = {0, 2.0 * p.y + map->tube_length, 0};
    map->tube_radius = p.x - map->radius + world->scale;
    map->tube_axis = {0, 1, 0};
    map->tube_zero = {map->tube_radius, 0, 0};
    map->tube_deg_per_unit = kRadToDeg / map->tube_radius;
}

// Two argument forms. "TRUE radius elevation length" makes two spheres and a tube; with any other
// first word, or fewer than four arguments, it is one sphere with a radius, and optionally "TRUE
// elevation" for the limit. argv[0] is the first argument, not the command's name. The command has
// to come before map_loc lines that name TUBE or SPH1, since read_region accepts those words once
// two_spheres is set.
int cmd_map(ScriptState* state, int16_t argc, char** argv) {
    World3D* world = static_cast<World3D*>(state->user);
    if (argc < 2) {
        err_log(kScriptCaption, "not enough args in map command");
        return 0;
    }
    SphereMap* map = sphere_map(world);
    if (!map) {
        err_log("sphere map", "Map not initialized");
        return 0;
    }
    map->radius = script_arg_real(argv[1]);
    if (std::strcmp(argv[0], "TRUE") == 0 && argc >= 4) {
        map->two_spheres = 1;
        map->elevation = script_arg_real(argv[2]);
        map->tube_length = script_arg_real(argv[3]);
        compute_tube(world, map);
        // The tube's degrees per unit divide by its radius.
        if (!(map->tube_radius > 0.0)) {
            // The negated test also rejects a radius that is not a number, which a plain "<= 0"
            // would let through.
            err_log(kScriptCaption, "tube radius not above 0 in map command");
            return 0;
        }
        return 1;
    }
    map->two_spheres = 0;
    if (argc >= 4 && std::strcmp(argv[2], "TRUE") == 0) {
        map->limit_on = 1;
        map->elevation = script_arg_real(argv[3]);
    }
    return 1;
}

// Reads the region word and the two numbers into loc; 0 for a rejected word.
int read_region(const SphereMap* map, SphereLoc* loc, char** argv) {
    // The caller has checked that there are five arguments. The word is settled before loc is
    // written, so a rejected word leaves loc as it was.
    const char* word = argv[2];
    uint8_t region;
    if (std::strcmp(word, "SPH0") == 0) {
        region = SPHERE_SPH0;
    } else if (map->two_spheres && std::strcmp(word, "TUBE") == 0) {
        region = SPHERE_TUBE;
    } else if (map->two_spheres && std::strcmp(word, "SPH1") == 0) {
        region = SPHERE_SPH1;
    } else {
        err_log_unrecognized(kLocCaption, word);
        return 0;
    }
    loc->region = region;
    // The script gives no heading, so a place faces north on a sphere and towards sphere 1 in the
    // tube. The fields belonging to the other kind of region are not written.
    loc->heading = 0.0;
    if (region == SPHERE_TUBE) {
        loc->distance = script_arg_real(argv[3]);
        loc->around = script_arg_real(argv[4]);
    } else {
        loc->azimuth = script_arg_real(argv[3]);
        loc->elevation = script_arg_real(argv[4]);
    }
    return 1;
}

// A fresh location for a goal or faceoff slot (an earlier one is freed).
SphereLoc* new_slot_loc(MapLoc** slot) {
    // The new location is obtained before the old one is freed, so a failed allocation leaves the
    // slot with what it had. The slot owns the result; the returned pointer is for filling it in.
    SphereLoc* loc = static_cast<SphereLoc*>(mem_try_get(sizeof(SphereLoc)));
    if (!loc) {
        err_log(kLocCaption, "Out of memory");
        return nullptr;
    }
    mem_free(*slot);
    *slot = loc;
    return loc;
}

// Arguments are kind, index, region word and two numbers. The goals and faceoffs must already
// exist in the world, because the index is checked against their counts and their positions are
// worked out here at once. For TUNNEL the index must be present but is not used.
int cmd_map_loc(ScriptState* state, int16_t argc, char** argv) {
    World3D* world = static_cast<World3D*>(state->user);
    if (argc < 5) {
        err_log(kScriptCaption, "not enough args in map command");
        return 0;
    }
    SphereMap* map = sphere_map(world);
    if (!map) {
        err_log("sphere map", "Map not initialized");
        return 0;
    }
    const char* kind = argv[0];
    const int index = script_arg_int(argv[1]);
    if (std::strcmp(kind, "GOAL") == 0) {
        Goal* goal = index >= 0 && static_cast<uint32_t>(index) < world->goal_count && world->goals
                         ? world->goals[index]
                         : nullptr;
        if (!goal) {
            err_log(kLocCaption, "Bad goal index");
            return 0;
        }
        SphereLoc* loc = new_slot_loc(&goal->loc);
        if (!loc || !read_region(map, loc, argv)) return 0;
        // The frame's centre is needed by the call but is not kept for a goal. For a faceoff
        // further down, the position alone is kept.
        Vec3 centre;
        sphere_loc_to_frame(world, &goal->position, &goal->at, &goal->up, &centre, loc);
        return 1;
    }
    if (std::strcmp(kind, "FACEOFF") == 0) {
        Faceoff* faceoff = index >= 0 && static_cast<uint32_t>(index) < world->faceoff_count && world->faceoffs
                               ? world->faceoffs[index]
                               : nullptr;
        if (!faceoff) {
            err_log(kLocCaption, "Bad goal index");
            return 0;
        }
        SphereLoc* loc = new_slot_loc(&faceoff->loc);
        if (!loc || !read_region(map, loc, argv)) return 0;
        Vec3 forward, up, centre;
        sphere_loc_to_frame(world, &faceoff->position, &forward, &up, &centre, loc);
        return 1;
    }
    if (std::strcmp(kind, "TUNNEL") == 0) return read_region(map, &map->tunnel_loc, argv);
    if (std::strcmp(kind, "GADGET") == 0) {
        if (index < 0 || index >= SPHERE_GADGET_LOCS) {
            err_log(kLocCaption, "Bad gadget index");
            return 0;
        }
        // The script's numbers go into a copy that is stored after read_region has accepted the
        // word.
        SphereLoc loc = map->gadget_locs[index];
        if (!read_region(map, &loc, argv)) return 0;
        map->gadget_locs[index] = loc;
        return 1;
    }
    err_log_unrecognized(kLocCaption, kind);
    return 0;
}

// A location on the first sphere at a position the world script gave.
SphereLoc* locate_at(MapLoc** slot, const Vec3& position) {
    SphereLoc* loc = new_slot_loc(slot);
    if (!loc) return nullptr;
    double r;
    // The position is taken relative to the origin, and its distance r is dropped: the two angles
    // are what the location keeps.
    math_to_spherical(&position, &r, &loc->azimuth, &loc->elevation);
    loc->region = SPHERE_SPH0;
    return loc;
}

// Goals and faceoffs the map script left without a location get one from
// the positions the world script gave (one sphere only).
int locate_described(World3D* world, const SphereMap* map) {
    for (uint32_t i = 0; world->goals && i < world->goal_count; ++i) {
        Goal* goal = world->goals[i];
        if (!goal || goal->loc) continue;
        // A bare position does not say which of the three regions it belongs to, so with two
        // spheres the script has to give each location itself.
        if (map->two_spheres) {
            err_log(kLocCaption, "A goal's map_loc wasn't initialized");
            return -1;
        }
        SphereLoc* loc = locate_at(&goal->loc, goal->position);
        if (!loc) return -1;
        Vec3 centre;
        // This moves the goal onto the surface along its own direction: at scale 100, a goal
        // described at (200, 0, 0) ends at (100, 0, 0). A faceoff below gets its location but
        // keeps the position it had.
        sphere_loc_to_frame(world, &goal->position, &goal->at, &goal->up, &centre, loc);
    }
    for (uint32_t i = 0; world->faceoffs && i < world->faceoff_count; ++i) {
        Faceoff* faceoff = world->faceoffs[i];
        if (!faceoff || faceoff->loc) continue;
        if (map->two_spheres) {
            err_log(kLocCaption, "A faceoff's map_loc wasn't initialized");
            return -1;
        }
        if (!locate_at(&faceoff->loc, faceoff->position)) return -1;
    }
    return 0;
}

using MapRunner = uint8_t (*)(World3D* world, const void* source, int size);

// Common path of both loaders; run is the step that differs. An earlier map is freed first. On
// failure the result is -1 and the new map stays in world->shape_map, to be released by
// sphere_free_map or the next load.
int load_map(World3D* world, MapRunner run, const void* source, int size, bool null_map) {
    sphere_free_map(world);
    SphereMap* map = static_cast<SphereMap*>(mem_try_get(sizeof(SphereMap)));
    if (!map) out_of_memory();
    // The map must be in the world before the script runs, since the commands find it through
    // sphere_map.
    world->shape_map = map;
    // Defaults for whatever the script leaves out, and the complete map when no script is run: the
    // tunnel place is at the north pole.
    map->elevation = 90.0;
    map->radius = world->scale;
    map->tunnel_loc.elevation = 90.0;
    if (!null_map && run(world, source, size) != SCRIPT_OK) return -1;
    if (locate_described(world, map) < 0) return -1;
    // Degrees of arc per unit of surface length: at scale 100 it is about 0.573. The heading and
    // distance sums, and place_near_tunnel, depend on it.
    world->deg_per_unit = kRadToDeg / world->scale;
    return 0;
}

// The size is not needed for a resource. A script error is logged here with its line, whereas
// run_text hands back the result without logging.
uint8_t run_resource(World3D* world, const void* name, int) {
    ScriptError error;
    const char* script = static_cast<const char*>(name);
    const uint8_t result = script_run_resource(script, world, sphere_map_commands, SPHERE_MAP_COMMAND_COUNT, &error);
    if (result != SCRIPT_OK) err_log(script, script_error_line(error).c_str());
    return result;
}

uint8_t run_text(World3D* world, const void* text, int size) {
    return script_run_text(static_cast<const char*>(text), size, world, sphere_map_commands,
                           SPHERE_MAP_COMMAND_COUNT);
}

// Places obj around the map's tunnel location at angle a, facing it (sign 1)
// or facing away (sign -1); k is the offset in degrees.
void place_near_tunnel(World3D* world, WorldObject* obj, const SphereLoc& m, double cos_a, double sin_a,
                       double sign) {
    // obj->loc must exist with its region already set to one of the spheres. The caller sets the
    // ahead point and the height afterwards.
    const SphereMap* map = map_of(world);
    SphereLoc* loc = sphere_loc(obj->loc);
    // The offset is 130 units along the surface: at scale 100, k is about 74.5 degrees. With the
    // tunnel place at (0, 0) and angle 0, the object goes to azimuth 74.5, elevation 0.
    const double k = world->deg_per_unit * 130.0;
    obj->centre = sphere_centre(map, loc->region);
    loc->azimuth = m.azimuth + k * cos_a;
    loc->elevation = m.elevation + k * sin_a;
    Vec3 p, start;
    math_from_spherical(world->scale, loc->azimuth, loc->elevation, &p);
    math_from_spherical(world->scale, m.azimuth, m.elevation, &start);
    // This is the straight chord between the two places, so it also has a part along the radius.
    // sphere_heading ignores that part and gives the heading along the surface.
    obj->forward = (start - p) * sign;
    math_normalize(&obj->forward);
    loc->heading = sphere_heading(&obj->forward, loc->azimuth, loc->elevation);
    // The centre was set above; position must follow it, and sphere_update_frame must come last
    // because it derives up from the two.
    obj->position = obj->centre + p;
    sphere_update_frame(world, obj);
}

}  // namespace

const ScriptCommand sphere_map_commands[SPHERE_MAP_COMMAND_COUNT] = {
    {cmd_map, "map"},
    {cmd_map_loc, "map_loc"},
};

// The cast is valid while the sphere is the installed arena, as shape_map is a plain pointer
// shared by the arena kinds.
SphereMap* sphere_map(World3D* world) { return static_cast<SphereMap*>(world->shape_map); }

// Fills all 24 slots, so nothing of a previously installed arena stays behind; a slot added to
// ShapeOps needs a line here. It loads no map and does not set World3D::shape.
void sphere_install(World3D* world) {
    ShapeOps& ops = world->shape_ops;
    ops.is_near = sphere_is_near;
    ops.object_distance = sphere_object_distance;
    ops.collide = sphere_collide;
    ops.move = sphere_move;
    ops.turn = sphere_turn;
    ops.get_height = sphere_get_height;
    ops.add_height = sphere_add_height;
    ops.set_height = sphere_set_height;
    ops.place_players = sphere_place_players;
    ops.enter_from_tunnel = sphere_enter_from_tunnel;
    ops.locate = sphere_locate;
    ops.update_frame = sphere_update_frame;
    ops.place_gadget = sphere_place_gadget;
    ops.show_sections = sphere_show_sections;
    ops.hide_sections = sphere_show_sections;
    ops.load_map = sphere_load_map;
    ops.copy_loc = sphere_copy_loc;
    ops.alloc_loc = sphere_alloc_loc;
    ops.loc_to_frame = sphere_loc_to_frame;
    ops.free_map = sphere_free_map;
    ops.distance_bearing = sphere_distance_bearing;
    ops.distance_to_finish = sphere_distance_to_finish;
    ops.project_point = sphere_project_point;
    ops.set_direction = sphere_set_direction;
    world->map_look = {0, 0, 1};
    world->map_up = {0, 1, 0};
}

int sphere_load_map(World3D* world, const char* name) {
    // The name "NULL" runs no script and gives the default single sphere, with goals and faceoffs
    // located from their described positions.
    return load_map(world, run_resource, name, 0, std::strcmp(name, "NULL") == 0);
}

int sphere_load_map_text(World3D* world, const char* text, int size) {
    return load_map(world, run_text, text, size, false);
}

void sphere_free_map(World3D* world) {
    mem_free(world->shape_map);
    // With the pointer cleared, map_of falls back to the empty map instead of reading freed
    // memory.
    world->shape_map = nullptr;
}

// The caller owns the result and has to fill it in. It is never null, because running out of
// memory ends the program.
MapLoc* sphere_alloc_loc() {
    SphereLoc* loc = static_cast<SphereLoc*>(mem_try_get(sizeof(SphereLoc)));
    if (!loc) out_of_memory();
    return loc;
}

int sphere_locate(World3D*, WorldObject* obj) {
    // Gives the object a new location without working out its place from the position, and
    // overwrites the old pointer without freeing it. Callers release the old one first, or hold on
    // to it as sphere_enter_from_tunnel does.
    obj->loc = sphere_alloc_loc();
    return 0;
}

void sphere_copy_loc(MapLoc* dst, const MapLoc* src) {
    if (!dst || !src) return;
    *sphere_loc(dst) = *sphere_loc(src);
}

// Turns a location into a full frame: first the frame for heading 0, then a turn of forward about
// up by the heading. The centre returned is the sphere's centre, or in the tube the point of the
// axis level with the place.
void sphere_loc_to_frame(World3D* world, Vec3* position, Vec3* forward, Vec3* up, Vec3* centre,
                         const MapLoc* map_loc) {
    const SphereMap* map = map_of(world);
    const SphereLoc* loc = sphere_loc(map_loc);
    if (loc->region == SPHERE_SPH0 || loc->region == SPHERE_SPH1) {
        *centre = sphere_centre(map, loc->region);
        Vec3 p, q;
        math_from_spherical(world->scale, loc->azimuth, loc->elevation, &p);
        // A second point one degree further north; the step from p to q gives the forward
        // direction of heading 0.
        math_from_spherical(world->scale, loc->azimuth, loc->elevation + 1.0, &q);
        *forward = q - p;
        math_normalize(forward);
        *up = p * world->orientation;
        math_normalize(up);
        *position = *centre + p;
    } else if (loc->region == SPHERE_TUBE) {
        *centre = map->tube_start + map->tube_axis * loc->distance;
        const Vec3 p = turn_about_y(map->tube_zero, loc->around);
        *up = p * world->orientation;
        math_normalize(up);
        *position = *centre + p;
        *forward = map->tube_axis;
    }
    Mat3 r;
    // The table rotation turns about up, so up has to be complete before this line.
    mat3_rotate_table(loc->heading, up, &r);
    mat3_apply(forward, forward, &r);
}

void sphere_update_frame(World3D* world, WorldObject* obj) {
    // Up points from the centre to the object, or towards the centre when orientation is -1. Both
    // position and centre must be current; forward and ahead are left alone.
    obj->up = (obj->position - obj->centre) * world->orientation;
    math_normalize(&obj->up);
}

double sphere_get_height(World3D* world, WorldObject* obj) {
    // With orientation -1 and scale 100, an object 90 from the centre gives -(100 - 90) = -10,
    // which is a height of 10 with its sign reversed.
    return world->orientation * (radius_at(world, obj) - vec3_length(obj->position - obj->centre));
}

void sphere_set_height(World3D* world, WorldObject* obj, double height) {
    // The position and the ahead point are both put at the same distance from the centre: height
    // 10, orientation -1 and radius 100 give 90. A point exactly at the centre has no direction to
    // move along and stays there.
    const double r = radius_at(world, obj);
    for (Vec3* point : {&obj->position, &obj->ahead}) {
        Vec3 v = *point - obj->centre;
        if (math_normalize_newton(&v) != 0.0) *point = obj->centre + v * (world->orientation * height + r);
    }
}

// Crossing tests of sphere_add_height by region; true when the object went
// over to the other side. May move the object into another region.
bool crossed(World3D* world, WorldObject* obj, const Vec3& old_position) {
    const SphereMap* map = map_of(world);
    const uint8_t region = region_of(obj);
    // Without regions to compare, a crossing shows as the new position lying opposite the old one,
    // which makes their dot product negative.
    if (!map->two_spheres || !obj->loc || region == SPHERE_TUBE) return vec3_dot(obj->position, old_position) < 0.0;
    SphereLoc* loc = sphere_loc(obj->loc);
    const double y = obj->position.y;
    double r;
    if (region == SPHERE_SPH0) {
        // On sphere 0, being above the ring means having left through the opening. Height decides
        // where the object is now: above centre1 it is in sphere 1, otherwise in the tube. With
        // the ring at 86.6 and centre1 at 213.2, y 230 is sphere 1 and y 100 is the tube at
        // distance 13.4.
        if (!(y > map->tube_start.y)) return false;
        if (y > map->centre1.y) {
            loc->region = SPHERE_SPH1;
            const Vec3 rel = obj->position - map->centre1;
            math_to_spherical(&rel, &r, &loc->azimuth, &loc->elevation);
            obj->centre = map->centre1;
            return true;
        }
        // The object enters the tube heading towards sphere 1; coming from sphere 1, the signs of
        // pitch and forward are reversed.
        obj->pitch = -90.0;
        obj->forward = {0, 1, 0};
    } else {
        // The mirror of the case above: sphere 1 is left downwards through its own ring, and below
        // centre0 the object has reached sphere 0.
        if (!(y < map->tube_start.y + map->tube_length)) return false;
        if (y < map->centre0.y) {
            loc->region = SPHERE_SPH0;
            const Vec3 rel = obj->position - map->centre0;
            math_to_spherical(&rel, &r, &loc->azimuth, &loc->elevation);
            obj->centre = map->centre0;
            return true;
        }
        obj->pitch = 90.0;
        obj->forward = {0, -1, 0};
    }
    loc->region = SPHERE_TUBE;
    loc->distance = y - map->tube_start.y;
    // The sphere's azimuth serves unchanged as the around-angle, because tube_zero lies on the
    // positive x axis too.
    loc->around = loc->azimuth;
    obj->ahead = obj->position + obj->forward;
    sphere_update_frame(world, obj);
    obj->centre = {0, y, 0};
    return true;
}

double sphere_add_height(World3D* world, WorldObject* obj, double drop) {
    // Kept because crossed compares the position before the lift with the one after it.
    const Vec3 old_position = obj->position;
    // The distance from the centre changes by the drop away from the side the
    // objects ride on: outwards on the inside of the sphere, inwards outside.
    const double step = -world->orientation * drop;
    Vec3 v = obj->ahead - obj->centre;
    const double n = math_normalize_newton(&v);
    double result;
    if (n < 0.0001) {
        obj->position = -obj->position - obj->up;
        obj->ahead = -obj->ahead - obj->up;
        result = n;
    } else {
        // The ahead point and the position each move along their own radius by the same step. With
        // orientation -1, a drop of 5 moves them 5 outwards.
        obj->ahead = obj->centre + v * (n + step);
        Vec3 w = obj->position - obj->centre;
        double m = math_normalize_newton(&w);
        if (m > 0.0) {
            // A step larger than the distance makes m negative and carries the object through the
            // centre: at distance 3, a drop of -5 with orientation -1 gives m = -2, so the
            // position lies 2 away on the opposite side.
            m = m + step;
            obj->position = obj->centre + w * m;
        }
        result = m;
    }
    // After a crossing the result is minus the new distance from the centre
    // (which a lift through the centre itself has already made negative).
    if (crossed(world, obj, old_position)) {
        obj->tilt += -180.0;
        // This has to follow crossed, which may have rebuilt up on entering the tube.
        obj->up = -obj->up;
        result = -std::fabs(result);
    }
    return result;
}

void sphere_turn(World3D* world, WorldObject* obj, double angle) {
    // The axis points inwards whatever the orientation. Up points the same way when orientation is
    // -1, so the heading grows by the angle; with orientation 1 up is opposite and the heading
    // shrinks by it.
    const Vec3 axis = obj->centre - obj->position;
    if (obj->loc) {
        SphereLoc* loc = sphere_loc(obj->loc);
        loc->heading = math_wrap_360(loc->heading + -world->orientation * angle);
    }
    Mat3 r;
    mat3_rotate_table(angle, &axis, &r);
    // The rotation works on the offset from the object, so the object itself stays where it is.
    Vec3 rel = obj->ahead - obj->position;
    mat3_apply(&rel, &rel, &r);
    obj->ahead = obj->position + rel;
}

int sphere_is_near(World3D* world, WorldObject* obj, WorldObject* target) {
    const Vec3 a = obj->position - obj->centre;
    const Vec3 b = target->position - target->centre;
    // The first object's distance is taken to be world->scale, so one lifted off the surface reads
    // as further away: at half the radius, directly over the target, the cosine is 0.5 and the
    // angle 60 instead of 0.
    const double denominator = vec3_length(b) * world->scale;
    if (denominator == 0.0) return 0;
    return math_acos_deg(vec3_dot(a, b) / denominator) < 70.0 ? 1 : 0;
}

double sphere_object_distance(World3D* world, WorldObject* obj, WorldObject* target) {
    const Vec3 a = obj->position - obj->centre;
    const Vec3 b = target->position - target->centre;
    const double denominator = vec3_length(a) * vec3_length(b);
    if (denominator == 0.0) return 0.0;
    // Length of the great-circle arc between the two directions, measured on the surface whatever
    // the heights: 90 degrees at scale 100 gives about 157.
    return math_acos_deg(vec3_dot(a, b) / denominator) / 180.0 * kPi * world->scale;
}

// The bearing is relative to the object's heading and wrapped by math_wrap_180. On a result of -1
// neither output is written.
int sphere_distance_bearing(World3D* world, WorldObject* obj, const Vec3* point, const MapLoc* point_map_loc,
                            double* bearing, double* distance) {
    if (!point_map_loc) return -1;
    if (!obj->loc || sphere_loc(obj->loc)->region > SPHERE_SPH1) {
        err_log("Sphere", "Bad map_loc");
        return -1;
    }
    const SphereMap* map = map_of(world);
    const SphereLoc* from = sphere_loc(obj->loc);
    const SphereLoc* to = sphere_loc(point_map_loc);
    if (to->region > SPHERE_SPH1) return -1;
    double b;
    // Two places on the same sphere are measured along its surface. Every other pair, including
    // two places in the tube, is measured on the flat development.
    if (from->region == to->region && from->region != SPHERE_TUBE) {
        const Vec3 v = *point - sphere_centre(map, to->region);
        const Vec3 local = to_local(v, from->azimuth, from->elevation);
        double r, az, el;
        math_to_spherical(&local, &r, &az, &el);
        *distance = std::fabs((el + 90.0) / 180.0 * kPi * world->scale);
        // In the local frame the object's own place is at elevation -90, so el + 90 is the arc to
        // the point, and the negated azimuth is its heading, as in sphere_heading.
        b = -az - from->heading;
    } else {
        const double dpu = world->deg_per_unit;
        // The x part runs around the tube the shorter way, the y part along the axis. Without a
        // tube or a loaded map the divisors can be 0, and that part then counts as 0.
        const double x = map->tube_deg_per_unit != 0.0
                             ? math_wrap_180(around_of(to) - around_of(from)) / map->tube_deg_per_unit
                             : 0.0;
        const double y = dpu != 0.0 ? axial_of(map, to, dpu) - axial_of(map, from, dpu) : 0.0;
        *distance = std::sqrt(x * x + y * y);
        // Taking off 90 makes straight along the axis bearing 0. From tube distance 10 to 40 at
        // the same around-angle, x = 0 and y = 30, so the angle is 90 - 90 = 0 before the heading
        // is taken off.
        b = math_exact_atan2(y, x) * kRadToDeg - 90.0 - from->heading;
    }
    *bearing = math_wrap_180(b);
    return 0;
}

void sphere_place_players(World3D* world) {
    const SphereMap* map = map_of(world);
    const SphereLoc& m = map->tunnel_loc;
    for (uint32_t i = 0; world->teams && i < world->team_count; ++i) {
        Team* team = world->teams[i];
        if (!team) continue;
        // The angle depends on the team alone, so the players of one team share a spot. In the
        // tube all teams stand at the tunnel place itself and the angle becomes their heading.
        const double a = 120.0 * i;
        for (uint32_t j = 0; j < team->player_count; ++j) {
            Player* player = team_player(team, j);
            if (!player) continue;
            WorldObject* obj = &player->obj;
            // This must come first, since sphere_locate overwrites the pointer.
            obj_free_maploc(obj);
            sphere_locate(world, obj);
            SphereLoc* loc = sphere_loc(obj->loc);
            if (m.region == SPHERE_TUBE) {
                *loc = m;
                loc->heading = a;
                sphere_loc_to_frame(world, &obj->position, &obj->forward, &obj->up, &obj->centre, loc);
            } else {
                loc->region = m.region;
                // The exact functions take radians, unlike the table ones used in
                // sphere_enter_from_tunnel.
                const double t = a * 0.01745329;
                place_near_tunnel(world, obj, m, math_exact_cos(t), math_exact_sin(t), 1.0);
            }
            obj->ahead = obj->position + obj->forward;
            obj->height = 0.0;
        }
    }
}

int sphere_enter_from_tunnel(World3D* world, Player* player) {
    WorldObject* obj = &player->obj;
    MapLoc* previous = obj->loc;
    // The player arrives with a location in the tunnel arena's form, so this has to be read before
    // sphere_locate replaces obj->loc. The around-angle in the tunnel decides on which side of the
    // tunnel place the player comes out.
    const double t = previous ? static_cast<const TunnelLoc*>(previous)->around : 0.0;
    const SphereLoc& m = map_of(world)->tunnel_loc;
    obj->pitch = 90.0;
    if (sphere_locate(world, obj) < 0) return -1;
    SphereLoc* loc = sphere_loc(obj->loc);
    if (m.region == SPHERE_TUBE) {
        *loc = m;
        loc->heading = t;
        sphere_loc_to_frame(world, &obj->position, &obj->forward, &obj->up, &obj->centre, loc);
    } else {
        loc->region = m.region;
        // The sign -1 makes the player face away from the tunnel place, whereas
        // sphere_place_players makes players face it.
        place_near_tunnel(world, obj, m, math_cos_deg(t), math_sin_deg(t), -1.0);
    }
    obj->height = 0.0;
    obj->ahead = obj->position + obj->forward;
    mem_free(previous);
    return 0;
}

int sphere_place_gadget(World3D* world, WorldObject* gadget, int index) {
    // Ten places: further gadgets share them in turn.
    if (index < 0) return -1;
    const SphereMap* map = map_of(world);
    obj_free_maploc(gadget);
    if (sphere_locate(world, gadget) < 0) return -1;
    *sphere_loc(gadget->loc) = map->gadget_locs[index % SPHERE_GADGET_LOCS];
    sphere_loc_to_frame(world, &gadget->position, &gadget->forward, &gadget->up, &gadget->centre, gadget->loc);
    gadget->ahead = gadget->position + gadget->forward;
    return 0;
}

void sphere_project_point(World3D* world, PowerSource*, PowerBeam* beam) {
    if (!beam->end_loc) return;
    const SphereMap* map = map_of(world);
    SphereLoc* loc = sphere_loc(beam->end_loc);
    const Vec3& e = beam->end;
    double r;
    loc->heading = 0.0;
    // The height of the beam's end alone picks the region; a height exactly on either ring counts
    // as the tube. One sphere has no other region, so its angles are measured from centre0 at any
    // height.
    if (!map->two_spheres || e.y < map->tube_start.y) {
        loc->region = SPHERE_SPH0;
        const Vec3 rel = e - map->centre0;
        math_to_spherical(&rel, &r, &loc->azimuth, &loc->elevation);
    } else if (e.y > map->tube_start.y + map->tube_length) {
        loc->region = SPHERE_SPH1;
        const Vec3 rel = e - map->centre1;
        math_to_spherical(&rel, &r, &loc->azimuth, &loc->elevation);
    } else {
        loc->region = SPHERE_TUBE;
        // Flattening the point leaves the around-angle as the azimuth; the height goes into
        // distance instead.
        const Vec3 flat = {e.x, 0, e.z};
        double elevation;
        math_to_spherical(&flat, &r, &loc->around, &elevation);
        loc->distance = e.y - map->tube_start.y;
    }
}

void sphere_set_direction(World3D*, WorldObject* obj, const Vec3* direction) { obj->forward = *direction; }

// No finish distance is worked out here: the result is -1 for every player.
double sphere_distance_to_finish(World3D*, Player*) { return -1.0; }

// Fills both the show and the hide slot, and has nothing to do in either.
int sphere_show_sections(World3D*) { return 0; }

double sphere_heading(const Vec3* d, double azimuth, double elevation) {
    // The local y part, along the radius, plays no role, so d need be neither tangent nor of unit
    // length. At place (0, 0), direction (0, 1, 0) becomes (1, 0, 0) and heading 0, and direction
    // (0, 0, 1) stays on z and gives -90.
    const Vec3 local = to_local(*d, azimuth, elevation);
    return math_exact_atan2(local.z, local.x) * kRadToDeg * -1.0;
}
