// The tunnel arena's map script and sections, its locations and frames, the
// window of shown sections, distances and the placement of the racers and
// gadgets.
#include "3d_world/object.h"
#include "3d_world/player.h"
#include "3d_world/team.h"
#include "3d_world/torus.h"
#include "3d_world/tunnel.h"
#include "3d_world/world.h"
#include "core/err.h"
#include "core/game.h"
#include "core/level.h"
#include "core/mem.h"
#include "core/script.h"

#include <cmath>
#include <cstring>
#include <string>

namespace {

// Builds a chain of tube sections from a script and answers where things are along it. A load puts
// an empty map in world->shape_map, then the script's map command allocates the sections and its
// section commands fill them in order, each passing its end and direction to the next. The other
// functions read that chain through an object's section, distance and angle. tunnel_install hooks
// them into the world's shape operations. Hiding the sections leaves the last model with the
// level, so freeing the map has to clear that reference before it destroys the models.
constexpr double kRadToDeg = 57.29577951;
constexpr double kDegToRad = 0.01745329;
const char* const kFileCaption = "tunnel map script file";
const char* const kScriptCaption = "Tunnel map script";
// Racers of one team start this far apart along the first section.
constexpr double kStartSpacing = 100.0;

World3D* world_of(ScriptState* state) { return static_cast<World3D*>(state->user); }

// Used where sections are joined: the end of one is the start of the next, so an error in the
// angle would be carried down the rest of the course.
Vec3 rotated_exact(double degrees, const Vec3& axis, const Vec3& v) {
    Mat3 m;
    mat3_rotate_deg(degrees, &axis, &m);
    Vec3 out;
    mat3_apply(&out, &v, &m);
    return out;
}

TunnelMap* script_map(ScriptState* state) {
    TunnelMap* map = tunnel_map(world_of(state));
    if (!map) err_log("Tunnel map", "Map not initialized");
    return map;
}

// map (count [, half-width])
int cmd_map(ScriptState* state, int16_t argc, char** argv) {
    if (argc < 1) {
        err_log(kFileCaption, "not enough args in map command");
        return 0;
    }
    TunnelMap* map = script_map(state);
    if (!map) return 0;
    if (map->sections) {
        err_log(kFileCaption, "a second map command");
        return 0;
    }
    const int count = script_arg_int(argv[0]);
    if (count < 1 || count > TUNNEL_MAX_SECTIONS) {
        err_log(kFileCaption, "section count out of range in map command");
        return 0;
    }
    if (argc >= 2) {
        const double w = script_arg_real(argv[1]);
        // The test is negated so that a NaN is refused as well. Without this argument the 180 set
        // by load_map stays.
        if (!(w > 0.0 && w <= 180.0)) {
            err_log(kFileCaption, "half-width must be above 0 and at most 180 in map command");
            return 0;
        }
        map->half_width = w;
    }
    map->sections = static_cast<TunnelSection**>(mem_try_get(count * static_cast<int>(sizeof(TunnelSection*))));
    if (!map->sections) {
        err_log("Tunnel map", "Could not allocate space for sections.");
        return 0;
    }
    // The count is stored before the sections are allocated, so that tunnel_free_map reaches those
    // that exist if a later allocation fails; it skips the null entries.
    map->count = count;
    for (int i = 0; i < count; ++i) {
        map->sections[i] = static_cast<TunnelSection*>(mem_try_get(sizeof(TunnelSection)));
        if (!map->sections[i]) {
            err_log("Tunnel map", "Could not allocate space for sections.");
            return 0;
        }
    }
    return 1;
}

// Builds the section's geometry and gives the next one its start and forward.
bool build_section(TunnelSection* s, TunnelSection* next, const Vec3& right) {
    // A negative result marks a vector without a usable length. The same test on up catches a
    // right vector parallel to forward, whose cross product is zero.
    if (math_normalize(&s->forward) < 0.0) return false;
    s->up = vec3_cross(s->forward, right);
    if (math_normalize(&s->up) < 0.0) return false;
    if (s->bend == 0.0) {
        if (next) {
            next->forward = s->forward;
            next->start = s->start + s->forward * s->length;
        }
        return true;
    }
    const double b = s->bend;
    // The chord of an arc leaves the start at half the bend, so a bend of 90 aims it 45 degrees
    // from forward, towards up.
    const Vec3 chord_dir = rotated_exact(-b * 0.5, right, s->forward);
    // Arc length over angle in radians: a length of 157.08 bent by 90 degrees gives 157.08 /
    // 1.5708, a radius of 100. The chord below is then sin 90 * 100 / sin 45 = 141.42, the
    // straight distance from start to end.
    const double radius = s->length / (b * kDegToRad);
    const double chord =
        math_exact_sin(std::fabs(b) * kDegToRad) * radius / math_exact_sin((90.0 - std::fabs(b * 0.5)) * kDegToRad);
    const Vec3 end = s->start + chord_dir * chord;
    Vec3 across = vec3_cross(end - s->start, right);
    math_normalize(&across);
    // The centre lies off the middle of the chord by radius times the cosine of half the bend,
    // 70.71 for a radius of 100 and a bend of 90.
    s->bend_centre = (s->start + end) * 0.5 + across * (radius * math_exact_cos(b * 0.5 * kDegToRad));
    // Crossing the start arm with the end arm makes a positive angle about this axis run from
    // start to end. tube_frame and move_in_section rely on that sign when they turn by
    // deg_per_unit times a distance.
    s->bend_axis = vec3_cross(s->start - s->bend_centre, end - s->bend_centre);
    math_normalize(&s->bend_axis);
    s->deg_per_unit = kRadToDeg / radius;
    if (next) {
        next->forward = rotated_exact(-b, right, s->forward);
        next->start = end;
    }
    return true;
}

// section (index, model, x, y, z, fx, fy, fz, rx, ry, rz, length, bend); the
// start and forward count for section 0 only, the rest follow on.
int cmd_section(ScriptState* state, int16_t argc, char** argv) {
    if (argc < 13) {
        err_log(kFileCaption, "not enough args in section command");
        return 0;
    }
    TunnelMap* map = script_map(state);
    if (!map) return 0;
    const int index = script_arg_int(argv[0]);
    if (index < 0 || index >= map->count) {
        err_log(kScriptCaption, "Too high a section number");
        return 0;
    }
    TunnelSection* s = map->sections[index];
    if (s->built) {
        err_log(kScriptCaption, "a section described twice");
        return 0;
    }
    // A section starts where the one before it ends.
    if (index > 0 && !map->sections[index - 1]->built) {
        err_log(kScriptCaption, "a section described before the one it follows");
        return 0;
    }
    // A bend of 180 cannot be built: the divisor in build_section's chord would be the sine of 90
    // - 90, which is zero. The bounds are written as negated tests, so a NaN fails them too.
    const double length = script_arg_real(argv[11]), bend = script_arg_real(argv[12]);
    // The course bends towards the right vector's side only, by less than a half turn.
    if (!(length > 0.0) || !(bend >= 0.0 && bend < 180.0)) {
        err_log(kScriptCaption, "section length must be above 0 and its bend within 0..180");
        return 0;
    }
    if (std::strcmp(argv[1], "NULL") != 0) {
        World3D* world = world_of(state);
        const Game* game = world->game ? world->game : &g_game;
        Clump* clump = world_load_clump((std::string(game->model_path) + argv[1] + ".rwx").c_str());
        if (!clump) return 0;
        // The section owns the model from here on, even if the geometry below is refused;
        // tunnel_free_map destroys it with the section.
        s->clump = clump;
    }
    if (index == 0) {
        s->start = {script_arg_real(argv[2]), script_arg_real(argv[3]), script_arg_real(argv[4])};
        s->forward = {script_arg_real(argv[5]), script_arg_real(argv[6]), script_arg_real(argv[7])};
    }
    s->length = length;
    s->bend = bend;
    const Vec3 right = {script_arg_real(argv[8]), script_arg_real(argv[9]), script_arg_real(argv[10])};
    // The next section receives its start and forward here, before its own command runs, which is
    // why commands must come in index order. The last section has no follower and passes null.
    if (!build_section(s, index + 1 < map->count ? map->sections[index + 1] : nullptr, right)) {
        err_log(kScriptCaption, "forward and right vectors give no up in section command");
        return 0;
    }
    s->built = 1;
    return 1;
}

// The map from a script resource (size below 0) or text.
int load_map(World3D* world, const char* source, int size) {
    tunnel_free_map(world);
    // Only half_width is set before the script runs, so the block must start out zeroed: cmd_map
    // takes a non-null sections pointer as a second map command.
    TunnelMap* map = static_cast<TunnelMap*>(mem_try_get(sizeof(TunnelMap)));
    if (!map) {
        err_log("Tunnel map", "Could not allocate space for map.");
        return -1;
    }
    map->half_width = 180.0;
    // The map must be on the world before the script runs, since the commands find it there. After
    // a failure it stays there, partly filled, until tunnel_free_map or the next load releases it.
    world->shape_map = map;
    if (script_run_source(source, size, world, tunnel_map_commands, TUNNEL_MAP_COMMAND_COUNT) != SCRIPT_OK) return -1;
    if (!map->sections) {
        err_log("Tunnel map", "No map command in script.");
        return -1;
    }
    // The motion walks every section from the start to the finish.
    for (int i = 0; i < map->count; ++i)
        if (!map->sections[i]->built) {
            err_log("Tunnel map", ("Section " + std::to_string(i) + " was not described.").c_str());
            return -1;
        }
    return 0;
}

// A null clump matches nothing, even though sections without a model hold null too.
bool is_section_clump(const TunnelMap* map, const Clump* clump) {
    for (int i = 0; clump && map->sections && i < map->count; ++i)
        if (map->sections[i] && map->sections[i]->clump == clump) return true;
    return false;
}

// Up points from the wall to the centre line, so the map view looks the opposite way, at the wall,
// with the course running up the picture.
void set_map_view(World3D* world, const WorldObject* obj) {
    world->map_look = -obj->up;
    world->map_up = obj->forward;
}

// Every section exists once a map has loaded; a map that did not load is
// never shown.
bool all_loaded(const TunnelMap* map) {
    for (int i = 0; map && map->sections && i < map->count; ++i)
        if (!map->sections[i]) return false;
    return map && map->sections;
}

}  // namespace

const ScriptCommand tunnel_map_commands[TUNNEL_MAP_COMMAND_COUNT] = {
    {cmd_map, "map"},
    {cmd_section, "section"},
};

TunnelMap* tunnel_map(World3D* world) { return static_cast<TunnelMap*>(world->shape_map); }

// A null location stands for section 0.
const TunnelSection* tunnel_section(World3D* world, const TunnelLoc* loc) {
    const TunnelMap* map = tunnel_map(world);
    return map ? tube_section(map->sections, map->count, loc ? loc->section : 0) : nullptr;
}

void tunnel_install(World3D* world) {
    ShapeOps& ops = world->shape_ops;
    ops.is_near = tunnel_is_near;
    ops.object_distance = tunnel_object_distance;
    ops.collide = tunnel_collide;
    ops.move = tunnel_move;
    ops.turn = tunnel_turn;
    ops.get_height = tunnel_get_height;
    ops.add_height = tunnel_add_height;
    ops.set_height = tunnel_set_height;
    ops.place_players = tunnel_place_players;
    // A tunnel leads into other worlds; nobody arrives in one from a tunnel.
    ops.locate = tunnel_locate;
    ops.update_frame = tunnel_update_frame;
    ops.place_gadget = tunnel_place_gadget;
    ops.show_sections = tunnel_show_sections;
    ops.hide_sections = tunnel_hide_sections;
    ops.load_map = tunnel_load_map;
    ops.copy_loc = tunnel_copy_loc;
    ops.alloc_loc = tunnel_alloc_loc;
    ops.loc_to_frame = tunnel_loc_to_frame;
    ops.free_map = tunnel_free_map;
    ops.distance_bearing = tunnel_distance_bearing;
    ops.distance_to_finish = tunnel_distance_to_finish;
    ops.project_point = tunnel_project_point;
    ops.set_direction = tunnel_set_direction;
    // Degrees around the tube for one unit of arc on its wall, with scale as the radius: 0.573 for
    // a scale of 100. The scale must therefore be set before this runs.
    world->deg_per_unit = kRadToDeg / world->scale;
}

int tunnel_load_map(World3D* world, const char* name) { return load_map(world, name, -1); }

int tunnel_load_map_text(World3D* world, const char* text, int size) { return load_map(world, text, size); }

void tunnel_free_map(World3D* world) {
    TunnelMap* map = tunnel_map(world);
    if (!map) return;
    // The levels draw the last section after the race: forget it first.
    Game* game = world->game ? world->game : &g_game;
    for (uint32_t l = 0; l < game->level_count; ++l)
        if (Level* level = game_level(game, l))
            for (Clump*& clump : level->world_clumps)
                if (is_section_clump(map, clump)) clump = nullptr;
    for (int i = 0; map->sections && i < map->count; ++i) {
        if (!map->sections[i]) continue;
        world_destroy_clump(map->sections[i]->clump);
        mem_free(map->sections[i]);
    }
    mem_free(map->sections);
    mem_free(map);
    world->shape_map = nullptr;
}

MapLoc* tunnel_alloc_loc() { return static_cast<TunnelLoc*>(mem_get(sizeof(TunnelLoc))); }

// The old pointer is overwritten without being freed, so callers that place an object again call
// obj_free_maploc first.
int tunnel_locate(World3D*, WorldObject* obj) {
    obj->loc = tunnel_alloc_loc();
    return 0;
}

// Both must really be TunnelLoc, as the casts are unchecked. The whole record is copied, including
// whether the exit was announced.
void tunnel_copy_loc(MapLoc* dst, const MapLoc* src) {
    if (dst && src) *tunnel_loc(dst) = *tunnel_loc(src);
}

void tunnel_loc_to_frame(World3D* world, Vec3* position, Vec3* forward, Vec3* up, Vec3* centre,
                         const MapLoc* map_loc) {
    const TunnelLoc* loc = tunnel_loc(map_loc);
    if (const TunnelSection* s = tunnel_section(world, loc))
        tube_frame(s, world->scale, loc->around, loc->distance, position, forward, up, centre);
}

void tunnel_update_frame(World3D* world, WorldObject* obj) { torus_update_frame(world, obj); }

double tunnel_get_height(World3D* world, WorldObject* obj) { return torus_get_height(world, obj); }

double tunnel_add_height(World3D* world, WorldObject* obj, double drop) { return torus_add_height(world, obj, drop); }

void tunnel_set_height(World3D* world, WorldObject* obj, double height) { torus_set_height(world, obj, height); }

// True only for a target one or two sections ahead. From section 5 that means 6 and 7; a target in
// section 5 itself or behind it gives 0, so swapping the arguments changes the answer.
int tunnel_is_near(World3D*, WorldObject* obj, WorldObject* target) {
    if (!obj->loc || !target->loc) return 0;
    const int k = tunnel_loc(target->loc)->section - tunnel_loc(obj->loc)->section;
    return k == 1 || k == 2 ? 1 : 0;
}

int tunnel_show_sections(World3D* world) {
    TunnelMap* map = tunnel_map(world);
    if (!all_loaded(map)) {
        err_log("map sections", "section not loaded");
        return -1;
    }
    map->window_loaded = 1;
    int s = 0;
    if (local_player && local_player->world == world && local_player->obj.loc)
        s = tunnel_loc(local_player->obj.loc)->section;
    // The window starts with the rider's section and the three after it: 5 to 8 for section 5.
    // cross_forward adds section 9 on entering 6, so the 4 here and the offsets there must change
    // together. A missing model clears window_loaded, which stops that sliding.
    for (int i = s; i < s + 4 && i < map->count; ++i) {
        if (i < 0) continue;
        if (map->sections[i]->clump)
            world_scene_add_clump(static_cast<int>(world->world_scene), map->sections[i]->clump);
        else
            map->window_loaded = 0;
    }
    return 1;
}

int tunnel_hide_sections(World3D* world) {
    const TunnelMap* map = tunnel_map(world);
    if (!all_loaded(map)) {
        err_log("map sections", "section not loaded");
        return -1;
    }
    // The next world of the level draws the way out of the tunnel.
    Game* game = world->game ? world->game : &g_game;
    if (Level* level = game_level(game, game->current_level)) {
        // The level only borrows this model; the map still owns it. The index is valid because
        // cmd_map accepts no count below 1.
        level->world_clumps[0] = map->sections[map->count - 1]->clump;
        level->world_clumps[1] = nullptr;
    }
    // Every section is removed, not just the first four, because the window has moved with the
    // rider.
    for (int i = 0; i < map->count; ++i) world_scene_remove_clump(map->sections[i]->clump);
    return 0;
}

double tunnel_object_distance(World3D* world, WorldObject* a, WorldObject* b) {
    const TunnelMap* map = tunnel_map(world);
    if (!map || !a->loc || !b->loc) return 0.0;
    const TunnelLoc* q = tunnel_loc(a->loc);
    const TunnelLoc* p = tunnel_loc(b->loc);
    // Ordered so that p is in the later section, which lets the sum below run forward along the
    // course.
    if (p->section < q->section) {
        const TunnelLoc* t = q;
        q = p;
        p = t;
    }
    const double dpu = world->deg_per_unit;
    // The angle becomes an arc length on the wall. Wrapping takes the short way round: 170 and
    // -170 are 20 degrees apart, not 340.
    const double x = dpu != 0.0 ? math_wrap_180(p->around - q->around) / dpu : 0.0;
    double z;
    if (p->section == q->section) {
        z = std::fabs(q->distance - p->distance);
    } else {
        // What is left of q's section plus what p has covered of its own; the loop adds the whole
        // sections between. With q at 150 of 200, p at 30 and a section of 100 between them, z is
        // 50 + 30 + 100 = 180.
        z = tunnel_section(world, q)->length - q->distance + p->distance;
        for (int i = q->section + 1; i < p->section && i < map->count; ++i) z += map->sections[i]->length;
    }
    return std::sqrt(x * x + z * z);
}

int tunnel_distance_bearing(World3D*, WorldObject*, const Vec3*, const MapLoc*, double* bearing, double* distance) {
    *bearing = 0.0;
    *distance = 100.0;
    return 0;
}

double tunnel_distance_to_finish(World3D* world, Player* player) {
    const TunnelMap* map = tunnel_map(world);
    if (!player_is_active(player) || !map || !player->obj.loc) return -1.0;
    const TunnelLoc* loc = tunnel_loc(player->obj.loc);
    const TunnelSection* s = tunnel_section(world, loc);
    if (!s) return -1.0;
    // The rest of this section plus every later one in full: at 150 of 200 with 100 and 300 to
    // follow, 450 remain. An answer of -1 means there is no distance to give.
    double d = s->length - loc->distance;
    for (int i = loc->section + 1; i < map->count; ++i) d += map->sections[i]->length;
    return d;
}

void tunnel_place_players(World3D* world) {
    const TunnelMap* map = tunnel_map(world);
    if (!map || !world->teams || world->team_count == 0) return;
    const double w = map->half_width;
    // The teams divide the allowed arc evenly from its lower edge. Four teams with a half-width of
    // 180 stand at -180, -90, 0 and 90; the upper edge stays free, since 180 would be the same
    // place as -180.
    const double step = 2.0 * w / world->team_count;
    for (uint32_t i = 0; i < world->team_count; ++i) {
        Team* team = world->teams[i];
        if (!team) continue;
        for (uint32_t j = 0; j < team->player_count; ++j) {
            Player* player = team_player(team, j);
            if (!player) continue;
            WorldObject* obj = &player->obj;
            obj_free_maploc(obj);
            if (tunnel_locate(world, obj) < 0) return;
            // The section is not written, so the start in section 0 depends on a new location
            // being zeroed.
            TunnelLoc* loc = tunnel_loc(obj->loc);
            loc->distance = j * kStartSpacing;
            loc->around = i * step - w;
            tunnel_loc_to_frame(world, &obj->position, &obj->forward, &obj->up, &obj->centre, loc);
            // The point ahead has to be set along with the position, because tunnel_turn takes its
            // turning axis from the difference of the two.
            obj->ahead = obj->position + obj->forward;
            obj->height = 0.0;
            // A match without a local player is legal.
            if (player == local_player) set_map_view(world, obj);
        }
    }
}

int tunnel_place_gadget(World3D* world, WorldObject* gadget, int) {
    const TunnelMap* map = tunnel_map(world);
    if (!map || !map->sections) return -1;
    // A draw of the count itself lands on the last section.
    int section = static_cast<int>(math_random(__FILE__, __LINE__, 0.0, map->count));
    if (section > map->count - 1) section = map->count - 1;
    obj_free_maploc(gadget);
    if (tunnel_locate(world, gadget) < 0) return -1;
    TunnelLoc* loc = tunnel_loc(gadget->loc);
    loc->section = section;
    loc->distance = math_random(__FILE__, __LINE__, 0.0, map->sections[section]->length);
    // This can exceed the -180..180 of other locations. Distances and collisions wrap the
    // difference of two angles, so 270 counts there as -90.
    loc->around = math_random(__FILE__, __LINE__, 0.0, 360.0);
    tunnel_loc_to_frame(world, &gadget->position, &gadget->forward, &gadget->up, &gadget->centre, loc);
    gadget->ahead = gadget->position + gadget->forward;
    return 0;
}

void tunnel_project_point(World3D*, PowerSource*, PowerBeam*) {}

// The location and the point ahead stay as they are, and tunnel_turn takes its axis from the
// latter, not from forward.
void tunnel_set_direction(World3D*, WorldObject* obj, const Vec3* direction) { obj->forward = *direction; }
