// The torus arena's map script and sections, its locations and frames,
// distances, the shown sections and the placement of players, gadgets and
// power beams.
#include "3d_world/ball.h"
#include "3d_world/goal.h"
#include "3d_world/object.h"
#include "3d_world/player.h"
#include "3d_world/power.h"
#include "3d_world/team.h"
#include "3d_world/torus.h"
#include "3d_world/tunnel.h"
#include "3d_world/world.h"
#include "3d_world/world_kit.h"
#include "core/err.h"
#include "core/game.h"
#include "core/mem.h"
#include "core/script.h"
#include "core/startup.h"
#include "platform/host/host.h"
#include "platform/kit3d/rw.h"

#include <cmath>
#include <cstring>
#include <string>

namespace {

constexpr double kRadToDeg = 57.29577951;
constexpr double kDegToRad = 0.01745329;
const char* const kFileCaption = "torus map script file";
const char* const kScriptCaption = "torus map script";
const char* const kLocCaption = "Torus map script";

// What the map script's handlers work on: the running frame of the next
// section.
struct TorusMapReader {
    // One reader lives for the length of a load. load_map fills it by position, so the order of
    // the fields here and in that initialiser must stay the same.
    World3D* world;
    TorusMap* map;
    Vec3 right;
    Vec3 up;
    Vec3 forward;
    // Where the next section begins. build_section moves it on after each section, so sections
    // join in the order the script gives them, whatever their index.
    Vec3 start;
    // The direction the next section sets out in. After a bend it differs from forward, which
    // still belongs to the section just built; after a straight section the two are equal.
    Vec3 next_forward;
    // One scratch matrix, reused to place every section's model. load_map creates it and destroys
    // it.
    Matrix* matrix;
};

// Zero gives 0, so a rotation scaled by the sign of a bend vanishes on a straight section.
double sgn(double v) { return v > 0.0 ? 1.0 : (v < 0.0 ? -1.0 : 0.0); }

Vec3 rotated(double degrees, const Vec3& axis, const Vec3& v, bool table) {
    Mat3 m;
    if (table)
        mat3_rotate_table(degrees, &axis, &m);
    else
        mat3_rotate_deg(degrees, &axis, &m);
    Vec3 out;
    mat3_apply(&out, &v, &m);
    return out;
}

TorusMapReader* reader_of(ScriptState* state) { return static_cast<TorusMapReader*>(state->user); }

// map (count, x, y, z, fx, fy, fz, rx, ry, rz [, minimum angle [, maximum angle]])
int cmd_map(ScriptState* state, int16_t argc, char** argv) {
    TorusMapReader* reader = reader_of(state);
    TorusMap* map = reader->map;
    if (argc < 10) {
        err_log(kFileCaption, "not enough args in map command");
        return 0;
    }
    // A non-null array marks that a map command has run. This counts on mem_try_get handing the
    // map over zeroed, as do the section entries and ring_length.
    if (map->sections) {
        err_log(kFileCaption, "a second map command");
        return 0;
    }
    // The ring's motion wraps its section number by the count.
    const int count = script_arg_int(argv[0]);
    // Checked before the array is sized: 4096 entries of 8 bytes come to 32768, well inside an
    // int.
    if (count < 1 || count > TORUS_MAX_SECTIONS) {
        err_log(kFileCaption, "section count out of range in map command");
        return 0;
    }
    reader->start = {script_arg_real(argv[1]), script_arg_real(argv[2]), script_arg_real(argv[3])};
    reader->next_forward = {script_arg_real(argv[4]), script_arg_real(argv[5]), script_arg_real(argv[6])};
    reader->right = {script_arg_real(argv[7]), script_arg_real(argv[8]), script_arg_real(argv[9])};
    // With forward (0,0,1) and right (1,0,0) this gives up (0,1,0). Parallel vectors give no up
    // and are refused. Forward and right are used as the script gives them, so they should be unit
    // vectors: a straight section advances by forward times its length.
    reader->up = vec3_cross(reader->next_forward, reader->right);
    if (math_normalize(&reader->up) < 0.0) {
        err_log(kFileCaption, "forward and right vectors give no up in map command");
        return 0;
    }
    // Left out, the limits stay at the -360 and 360 set by load_map. move_around clamps an angle
    // already wrapped to half a turn either way, so those defaults do not restrict it.
    if (argc >= 11) map->min_around = script_arg_real(argv[10]);
    if (argc >= 12) map->max_around = script_arg_real(argv[11]);
    map->sections = static_cast<TorusSection**>(mem_try_get(count * static_cast<int>(sizeof(TorusSection*))));
    if (!map->sections) {
        err_log("Torus map", "Could not allocate space for sections.");
        return 0;
    }
    map->count = count;
    return 1;
}

// The frame of a bent section: its centre, axis and degrees per unit, from
// the start and end of its centre line.
void bend_frame(TorusSection* s, const Vec3& end, const Vec3& right, double radius) {
    // Chord cross right lies in the plane of the bend and square to the chord, so the centre is
    // found by stepping along it from the chord's middle. The step is radius times the cosine of
    // half the bend: for radius 10 and a bend of 90 it is 7.07.
    Vec3 across = vec3_cross(end - s->start, right);
    math_normalize(&across);
    const Vec3 middle = (end + s->start) * 0.5;
    s->bend_centre = middle + across * (sgn(s->bend) * radius * math_exact_cos(std::fabs(s->bend) * 0.5 * kDegToRad));
    // The cross product changes direction with the sign of the bend. The flip below undoes that,
    // leaving the axis opposite right for both signs. Users of the axis multiply their angle by
    // the bend's sign, which would otherwise count twice.
    s->bend_axis = vec3_cross(s->start - s->bend_centre, end - s->bend_centre);
    math_normalize(&s->bend_axis);
    if (s->bend < 0.0) s->bend_axis = -s->bend_axis;
    // Degrees of bend for each unit travelled on the centre line. A section 100 long bent by 90
    // has radius 63.66 and gets 0.9, which over its 100 units makes the 90 again.
    s->deg_per_unit = kRadToDeg / radius;
}

// Builds a section from the reader's frame and moves the frame to its end.
void build_section(TorusMapReader* reader, TorusSection* s) {
    s->start = reader->start;
    s->forward = reader->next_forward;
    reader->forward = reader->next_forward;
    // The twist turns the running frame itself, so it carries over into the sections that follow.
    // Up is worked out again afterwards from the turned right vector.
    reader->right = rotated(s->twist, reader->forward, reader->right, false);
    reader->up = vec3_cross(reader->forward, reader->right);
    math_normalize(&reader->up);
    s->up = reader->up;
    if (s->clump && reader->matrix) {
        world_matrix_set_frame(reader->matrix, reader->right, reader->up, reader->forward, s->start);
        rw_clump_transform(s->clump, reader->matrix, RW_REPLACE);
    }
    // A straight section keeps its direction and gets no bend centre, axis or rate. Code that uses
    // those must test the bend first or scale by its sign, which is 0 here.
    if (s->bend == 0.0) {
        reader->start += s->forward * s->length;
        return;
    }
    // The length is measured along the arc, so the radius is length over the bend in radians. The
    // straight case has to return first, or this would divide by zero.
    const double radius = s->length / (std::fabs(s->bend) * kDegToRad);
    // Forward is scaled to the radius before it is turned, so the chord can be had from the two
    // tangents. A positive bend turns it towards up.
    const Vec3 f2 = rotated(-s->bend, reader->right, s->forward * radius, true);
    reader->next_forward = f2;
    math_normalize(&reader->next_forward);
    // The difference of the two tangents, turned a quarter, is the chord from start to end. With
    // radius 10, bend 90, forward (0,0,1) and up (0,1,0), the difference (0,10,-10) becomes
    // (0,10,10).
    const Vec3 chord = rotated(sgn(s->bend) * 90.0, reader->right, f2 - s->forward * radius, true);
    reader->start += chord;
    bend_frame(s, reader->start, reader->right, radius);
}

// section (index, model, length, twist, flag, bend); the flag selects nothing.
int cmd_section(ScriptState* state, int16_t argc, char** argv) {
    TorusMapReader* reader = reader_of(state);
    TorusMap* map = reader->map;
    if (argc < 6) {
        err_log(kFileCaption, "not enough args in section command");
        return 0;
    }
    // The index says only where the section is stored. Its place in space follows from the section
    // command before it, so the script must describe sections in ring order.
    const int index = script_arg_int(argv[0]);
    if (index < 0 || index >= map->count) {
        err_log(kScriptCaption, "Too high a section number");
        return 0;
    }
    if (map->sections[index]) {
        err_log(kScriptCaption, "a section described twice");
        return 0;
    }
    // Both tests are written as negated comparisons so that a NaN fails them too.
    const double length = script_arg_real(argv[2]), twist = script_arg_real(argv[3]), bend = script_arg_real(argv[5]);
    // Motion walks the sections by their lengths; a half turn has no plane to bend in.
    if (!(length > 0.0) || !(std::fabs(bend) < 180.0)) {
        err_log(kScriptCaption, "section length must be above 0 and its bend within -180..180");
        return 0;
    }
    Clump* clump = nullptr;
    // The model name NULL makes a section without a model. It still takes part in motion and
    // distances.
    if (std::strcmp(argv[1], "NULL") != 0) {
        const Game* game = reader->world->game ? reader->world->game : &g_game;
        clump = world_load_clump((std::string(game->model_path) + argv[1] + ".rwx").c_str());
        if (!clump) return 0;
    }
    TorusSection* s = static_cast<TorusSection*>(mem_try_get(sizeof(TorusSection)));
    if (!s) {
        // The section does not own the model yet, so it must be released here. Once the section is
        // in the map, torus_free_map releases both.
        world_destroy_clump(clump);
        err_log("Torus map", "Could not allocate space for section.");
        return 0;
    }
    s->clump = clump;
    s->length = length;
    s->twist = twist;
    s->bend = bend;
    build_section(reader, s);
    map->sections[index] = s;
    return 1;
}

// The section a map_loc names, with its number checked; built only when asked.
bool loc_section_ok(const TorusMap* map, int section, bool built) {
    // The test for the array also catches a map_loc that comes ahead of the map command.
    if (!map->sections || section < 0 || section >= map->count) {
        err_log(kLocCaption, "Bad section number");
        return false;
    }
    // Faceoffs and goals get their frames at once and need the section built. Tunnel and gadget
    // places are only stored, so they may name a section described later.
    if (built && !map->sections[section]) {
        err_log(kLocCaption, "Section not initialized");
        return false;
    }
    return true;
}

// Replaces the location in the slot, so a second map_loc for the same goal or faceoff releases the
// first and the later one holds.
TorusLoc* new_loc(MapLoc** slot) {
    TorusLoc* loc = static_cast<TorusLoc*>(torus_alloc_loc());
    mem_free(*slot);
    *slot = loc;
    return loc;
}

// map_loc (kind, index, section, distance, angle, heading)
int cmd_map_loc(ScriptState* state, int16_t argc, char** argv) {
    TorusMapReader* reader = reader_of(state);
    World3D* world = reader->world;
    TorusMap* map = reader->map;
    if (argc < 6) {
        err_log("Torus map script file", "not enough args in map_loc command");
        return 0;
    }
    TorusLoc place = {};
    place.section = script_arg_int(argv[2]);
    place.distance = script_arg_real(argv[3]);
    place.around = script_arg_real(argv[4]);
    place.heading = script_arg_real(argv[5]);
    const char* kind = argv[0];
    const int index = script_arg_int(argv[1]);
    const bool framed = std::strcmp(kind, "FACEOFF") == 0 || std::strcmp(kind, "GOAL") == 0;
    if (!loc_section_ok(map, place.section, framed)) return 0;
    Vec3 forward, up, centre;
    if (std::strcmp(kind, "FACEOFF") == 0) {
        if (index < 0 || static_cast<uint32_t>(index) >= world->faceoff_count) {
            err_log(kLocCaption, "Faceoff index too high");
            return 0;
        }
        Faceoff* faceoff = world->faceoffs ? world->faceoffs[index] : nullptr;
        if (!faceoff) {
            err_log(kLocCaption, "Faceoff not initialized");
            return 0;
        }
        TorusLoc* loc = new_loc(&faceoff->loc);
        *loc = place;
        torus_loc_to_frame(world, &faceoff->position, &forward, &up, &centre, loc);
    } else if (std::strcmp(kind, "GOAL") == 0) {
        if (index < 0 || static_cast<uint32_t>(index) >= world->goal_count) {
            err_log(kLocCaption, "Goal index too high");
            return 0;
        }
        Goal* goal = world->goals ? world->goals[index] : nullptr;
        if (!goal) {
            err_log(kLocCaption, "Goal not initialized");
            return 0;
        }
        TorusLoc* loc = new_loc(&goal->loc);
        *loc = place;
        torus_loc_to_frame(world, &goal->position, &goal->at, &goal->up, &centre, loc);
    } else if (std::strcmp(kind, "TUNNEL") == 0) {
        // The index is ignored for this kind, and the heading is replaced when a cycle enters.
        map->tunnel_loc = place;
    } else if (std::strcmp(kind, "GADGET") == 0) {
        if (index < 0 || index >= TORUS_GADGET_LOCS) {
            err_log(kLocCaption, "Gadget index too high");
            return 0;
        }
        map->gadget_locs[index] = place;
    } else {
        err_log_unrecognized(kLocCaption, kind);
        return 0;
    }
    return 1;
}

// Every section is built, and every goal and faceoff the world described
// has its place: motion and placement walk them all.
int check_complete(World3D* world, TorusMap* map) {
    if (!map->sections) {
        err_log("Torus map", "No map command in script.");
        return -1;
    }
    for (int i = 0; i < map->count; ++i) {
        if (!map->sections[i]) {
            err_log("Torus map", ("Section " + std::to_string(i) + " was not described.").c_str());
            return -1;
        }
        // torus_move takes the remainder by this sum to drop whole laps: on a ring 1000 long, 2300
        // left to travel becomes 300.
        map->ring_length += map->sections[i]->length;
    }
    for (uint32_t i = 0; world->goals && i < world->goal_count; ++i)
        if (world->goals[i] && !world->goals[i]->loc) {
            err_log(kLocCaption, "A goal's map_loc wasn't initialized");
            return -1;
        }
    for (uint32_t i = 0; world->faceoffs && i < world->faceoff_count; ++i)
        if (world->faceoffs[i] && !world->faceoffs[i]->loc) {
            err_log(kLocCaption, "A faceoff's map_loc wasn't initialized");
            return -1;
        }
    return 0;
}

// The map from a script resource (size below 0) or text.
int load_map(World3D* world, const char* source, int size) {
    torus_free_map(world);
    TorusMap* map = static_cast<TorusMap*>(mem_try_get(sizeof(TorusMap)));
    if (!map) {
        err_log("Torus map", "Could not allocate space for map.");
        return -1;
    }
    map->max_around = 360.0;
    map->min_around = -360.0;
    // The map must hang on the world before the script runs, because map_loc finds its section
    // through the world. After a failed load the partial map stays there until torus_free_map or
    // the next load releases it.
    world->shape_map = map;
    TorusMapReader reader = {world, map, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}, {0, 0, 1}, rw_matrix_create()};
    if (!reader.matrix) {
        rw_error_take();
        err_log("Torus map", "Could not allocate space for matrix");
        return -1;
    }
    const uint8_t result = script_run_source(source, size, &reader, torus_map_commands, TORUS_MAP_COMMAND_COUNT);
    // Destroyed before the result is looked at, so a failed script releases it as well.
    rw_matrix_destroy(reader.matrix);
    if (result != SCRIPT_OK) return -1;
    return check_complete(world, map);
}

int local_section(World3D* world) {
    if (!local_player || local_player->world != world || !local_player->obj.loc) return 0;
    return torus_loc(local_player->obj.loc)->section;
}

}  // namespace

const ScriptCommand torus_map_commands[TORUS_MAP_COMMAND_COUNT] = {
    {cmd_map, "map"},
    {cmd_section, "section"},
    {cmd_map_loc, "map_loc"},
};

TorusMap* torus_map(World3D* world) { return static_cast<TorusMap*>(world->shape_map); }

const TorusSection* torus_section(World3D* world, const TorusLoc* loc) {
    const TorusMap* map = torus_map(world);
    return map ? tube_section(map->sections, map->count, loc ? loc->section : 0) : nullptr;
}

void torus_install(World3D* world) {
    ShapeOps& ops = world->shape_ops;
    ops.is_near = torus_is_near;
    ops.object_distance = torus_object_distance;
    ops.collide = torus_collide;
    ops.move = torus_move;
    ops.turn = torus_turn;
    ops.get_height = torus_get_height;
    ops.add_height = torus_add_height;
    ops.set_height = torus_set_height;
    ops.place_players = torus_place_players;
    ops.enter_from_tunnel = torus_enter_from_tunnel;
    ops.locate = torus_locate;
    ops.update_frame = torus_update_frame;
    ops.place_gadget = torus_place_gadget;
    ops.show_sections = torus_show_sections;
    ops.hide_sections = torus_hide_sections;
    ops.load_map = torus_load_map;
    ops.copy_loc = torus_copy_loc;
    ops.alloc_loc = torus_alloc_loc;
    ops.loc_to_frame = torus_loc_to_frame;
    ops.free_map = torus_free_map;
    ops.distance_bearing = torus_distance_bearing;
    ops.distance_to_finish = torus_distance_to_finish;
    ops.project_point = torus_project_point;
    ops.set_direction = torus_set_direction;
    // Degrees around the tube for each unit of arc on its wall, with scale as the tube's radius:
    // at scale 100 a unit is about 0.573 degrees. The scale must be set before this runs. Each
    // section's own deg_per_unit is for travel along its bend instead.
    world->deg_per_unit = kRadToDeg / world->scale;
}

int torus_load_map(World3D* world, const char* name) { return load_map(world, name, -1); }

int torus_load_map_text(World3D* world, const char* text, int size) { return load_map(world, text, size); }

void torus_free_map(World3D* world) {
    TorusMap* map = torus_map(world);
    if (!map) return;
    for (int i = 0; map->sections && i < map->count; ++i) {
        // A script that stopped early leaves entries null.
        if (!map->sections[i]) continue;
        world_destroy_clump(map->sections[i]->clump);
        mem_free(map->sections[i]);
    }
    mem_free(map->sections);
    mem_free(map);
    world->shape_map = nullptr;
}

MapLoc* torus_alloc_loc() {
    TorusLoc* loc = static_cast<TorusLoc*>(mem_try_get(sizeof(TorusLoc)));
    // Running out of memory ends the program, so callers use the result without testing it.
    if (!loc) {
        err_log("Varno", "Out of memory");
        game_shutdown();
        plat_exit(-1);
    }
    return loc;
}

int torus_locate(World3D*, WorldObject* obj) {
    // The old pointer is overwritten, not freed. Callers free it first or, as
    // torus_enter_from_tunnel does, hold on to it.
    obj->loc = torus_alloc_loc();
    return 0;
}

void torus_copy_loc(MapLoc* dst, const MapLoc* src) {
    if (dst && src) *torus_loc(dst) = *torus_loc(src);
}

void torus_loc_to_frame(World3D* world, Vec3* position, Vec3* forward, Vec3* up, Vec3* centre, const MapLoc* map_loc) {
    const TorusLoc* loc = torus_loc(map_loc);
    // Without a section the outputs are left untouched. Otherwise the frame is first built facing
    // along the tube, and the heading is then applied about the up vector that came out of it.
    const TorusSection* s = torus_section(world, loc);
    if (!s) return;
    tube_frame(s, world->scale, loc->around, loc->distance, position, forward, up, centre);
    *forward = rotated(loc->heading, *up, *forward, false);
}

int torus_is_near(World3D* world, WorldObject* obj, WorldObject* target) {
    const TorusMap* map = torus_map(world);
    if (!map || !obj->loc || !target->loc) return 0;
    const int n = map->count;
    const int h = static_cast<int>(std::floor(n * 0.5));
    const int e = n * 0.5 > h ? 1 : 0;
    // Sections near the two ends of the numbering are neighbours on the ring. With 20 sections, an
    // object in 19 and a target in 0 differ by 19, which folds to 1 and counts as near.
    int k = torus_loc(obj->loc)->section - torus_loc(target->loc)->section;
    if (k > h) k = n - k - e;
    if (k < -h) k = k + n + e;
    return std::abs(k) <= 8 ? 1 : 0;
}

int torus_show_sections(World3D* world) {
    const TorusMap* map = torus_map(world);
    if (!map || !map->sections) return -1;
    const int s = local_section(world);
    for (int i = s - 7; i <= s + 7; ++i) {
        if (i < 0 || i >= map->count) continue;
        const TorusSection* section = map->sections[i];
        if (!section) {
            err_log("map sections", "section not initialized");
            return -1;
        }
        if (section->clump) world_scene_add_clump(static_cast<int>(world->world_scene), section->clump);
    }
    return 1;
}

int torus_hide_sections(World3D* world) {
    const TorusMap* map = torus_map(world);
    // Goes through the whole ring, not just the shown window, because the local cycle may have
    // changed section since the window was added.
    for (int i = 0; map && map->sections && i < map->count; ++i)
        if (map->sections[i]) world_scene_remove_clump(map->sections[i]->clump);
    return 0;
}

double torus_object_distance(World3D* world, WorldObject* obj, WorldObject* target) {
    // These zeros are what the caller gets when either object has no location, so a distance of 0
    // does not prove the two are together.
    double bearing = 0.0, distance = 0.0;
    torus_distance_bearing(world, obj, &target->position, target->loc, &bearing, &distance);
    return distance;
}

int torus_distance_bearing(World3D* world, WorldObject* obj, const Vec3*, const MapLoc* point_loc, double* bearing,
                           double* distance) {
    const TorusMap* map = torus_map(world);
    if (!map || !obj->loc || !point_loc) return -1;
    const TorusLoc* from = torus_loc(obj->loc);
    const TorusLoc* to = torus_loc(point_loc);
    const TorusSection* from_section = torus_section(world, from);
    const TorusSection* to_section = torus_section(world, to);
    if (!from_section || !to_section) return -1;
    const int n = map->count;
    const int half = n / 2;
    // Positive when the target is behind. The wrap picks the shorter way round: with 20 sections,
    // from 19 to 0 gives 19, then -1, one section ahead.
    int k = from->section - to->section;
    while (k > half) k -= n;
    while (k < -half) k += n;
    const double dpu = world->deg_per_unit;
    const double x = dpu != 0.0 ? math_wrap_180(to->around - from->around) / dpu : 0.0;
    const double len = to_section->length;
    // Whole sections lying between the two, each taken to be as long as the target's. With
    // sections of 50, from section 3 at 10 to section 5 at 20, one lies between and z is 40 + 20 +
    // 50 = 110.
    const double steps = std::abs(k) - 1.0;
    // Positive ahead and negative behind. The bearing made from it is 0 for a target straight
    // ahead of a cycle with heading 0, and 90 for one level with it at a greater angle around.
    double z;
    if (k == 0)
        z = to->distance - from->distance;
    else if (k > 0)
        z = -(len - to->distance) - from->distance - steps * len;
    else
        z = (from_section->length - from->distance) + to->distance + steps * len;
    *distance = std::sqrt(x * x + z * z);
    *bearing = math_wrap_180(90.0 - math_exact_atan2(z, x) * kRadToDeg - from->heading);
    return 0;
}

double torus_distance_to_finish(World3D*, Player*) { return -1.0; }

void torus_place_players(World3D* world) {
    for (uint32_t i = 0; world->teams && i < world->team_count; ++i) {
        Team* team = world->teams[i];
        if (!team) continue;
        // Team i starts at goal i; world creation refuses more teams than goals.
        const Goal* goal = world->goals && i < world->goal_count ? world->goals[i] : nullptr;
        for (uint32_t j = 0; j < team->player_count; ++j) {
            Player* player = team_player(team, j);
            if (!player) continue;
            WorldObject* obj = &player->obj;
            // Must come before torus_locate, which overwrites the pointer.
            obj_free_maploc(obj);
            if (torus_locate(world, obj) < 0) return;
            if (goal && goal->loc) torus_copy_loc(obj->loc, goal->loc);
            torus_loc_to_frame(world, &obj->position, &obj->forward, &obj->up, &obj->centre, obj->loc);
            // The ahead point carries the direction: moving shifts it together with the position,
            // and torus_turn swings it about the position.
            obj->ahead = obj->position + obj->forward;
            obj->height = 0.0;
        }
    }
}

int torus_enter_from_tunnel(World3D* world, Player* player) {
    WorldObject* obj = &player->obj;
    // Kept until the end because its angle around the tunnel becomes the heading here. The player
    // must be coming from a tunnel world, as the location is read as a TunnelLoc.
    MapLoc* previous = obj->loc;
    const TorusMap* map = torus_map(world);
    obj->pitch = 90.0;
    if (torus_locate(world, obj) < 0) return -1;
    TorusLoc* loc = torus_loc(obj->loc);
    if (map) *loc = map->tunnel_loc;
    // Set after the copy of tunnel_loc, which would overwrite it, and before the frame is built
    // from it.
    loc->heading = previous ? static_cast<const TunnelLoc*>(previous)->around : 0.0;
    torus_loc_to_frame(world, &obj->position, &obj->forward, &obj->up, &obj->centre, loc);
    obj->height = 0.0;
    obj->ahead = obj->position + obj->forward;
    mem_free(previous);
    return 0;
}

int torus_place_gadget(World3D* world, WorldObject* gadget, int index) {
    const TorusMap* map = torus_map(world);
    if (!map || index < 0 || index >= TORUS_GADGET_LOCS) {
        err_log("Gadget", "more gadgets than the map's gadget locations");
        return -1;
    }
    obj_free_maploc(gadget);
    if (torus_locate(world, gadget) < 0) return -1;
    *torus_loc(gadget->loc) = map->gadget_locs[index];
    torus_loc_to_frame(world, &gadget->position, &gadget->forward, &gadget->up, &gadget->centre, gadget->loc);
    gadget->ahead = gadget->position + gadget->forward;
    return 0;
}

void torus_project_point(World3D* world, PowerSource* source, PowerBeam* beam) {
    if (!source->torus_loc || !beam->end_loc) return;
    const TorusLoc* from = source->torus_loc;
    const TorusSection* s = torus_section(world, from);
    if (!s) return;
    const double d = from->distance < s->length ? from->distance : s->length;
    // The direction from the centre line to the wall at angle 0, carried along the bend to the
    // source's distance. On a straight section the angle is 0 and it is simply opposite up.
    const Vec3 n = rotated(sgn(s->bend) * s->deg_per_unit * d, s->bend_axis, -s->up, true);
    TorusLoc* loc = torus_loc(beam->end_loc);
    *loc = *from;
    Vec3 v = beam->end - source->position;
    math_normalize(&v);
    const Vec3 origin = {0, 0, 0};
    // The arc cosine gives only the size of the angle; the orientation about the source's forward
    // gives its side. Section, distance and heading stay those of the source.
    loc->around = math_acos_deg(vec3_dot(n, v)) * math_orient3(&origin, &n, &v, &source->forward);
}

// The location's heading is not touched here; torus_move works it out again from this vector.
void torus_set_direction(World3D*, WorldObject* obj, const Vec3* direction) { obj->forward = *direction; }
