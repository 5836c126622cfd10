// Power sources and the cycles' power.
#include "3d_world/power.h"

#include "3d_world/ball.h"
#include "3d_world/goal.h"
#include "3d_world/magnet.h"
#include "3d_world/player.h"
#include "3d_world/team.h"
#include "3d_world/world.h"
#include "3d_world/world_kit.h"
#include "core/err.h"
#include "core/game.h"
#include "core/mem.h"
#include "devices/snd.h"
#include "model/rwx_material.h"
#include "model/rwx_model.h"
#include "platform/kit3d/rw.h"

#include <cmath>
#include <cstring>
#include <string>

namespace {

// Runs the arena's power sources and the power that cycles hold. power_load fills a PowerSource
// from its script, and power_create_beam_locs must follow it because it works on the beam array
// the script made. In a frame, power_frame starts and retracts beams at random, moves the models,
// updates the live beams and then feeds the cycles they reach, while power_drain_frame takes power
// away. Beams sit in a fixed array of slots: live marks a used slot and live_beams counts them.
RwReal kit(double v) { return static_cast<RwReal>(v); }

}  // namespace

// A tenth of v is out of f's reach: v = 10 gives 10 at f = 1, 5.5 at f = 0.5 and still 1 at f = 0.
double power_scale(double v, double f) { return v * 0.9 * f + v * (1.0 - 0.9); }

double power_effective(const Player* player) {
    return player->obj.power > 0.1 ? player->obj.power : player->min_power;
}

double power_fraction(const Player* player) {
    return player->obj.max_power != 0.0 ? player->obj.power / player->obj.max_power : 0.0;
}

// The result can be less than amount: taking 0.5 from a power of 0.3 leaves 0 and returns 0.3.
// Only the lower bound is checked, so amount must not be negative.
double power_take(Player* player, double amount) {
    double& power = player->obj.power;
    const double before = power;
    power -= amount;
    if (power < 0.0) power = 0.0;
    return before - power;
}

double power_give(Player* player, double amount) {
    double& power = player->obj.power;
    const double before = power;
    power += amount;
    if (power > player->obj.max_power) power = player->obj.max_power;
    return power - before;
}

// ---- The power script -----------------------------------------------------------------------

namespace {

constexpr const char* kFileCaption = "power script file";
constexpr const char* kScriptCaption = "power script";
constexpr int kMaxBeams = 5;

PowerSource* source_of(ScriptState* state) { return static_cast<PowerSource*>(state->user); }

// power (beams, start, stop, gain, movements, rate, r, g, b, model). The
// counts and arrays change together, so every array is as long as its count.
int cmd_power(ScriptState* state, int16_t argc, char** argv) {
    if (argc < 10) {
        err_log(kFileCaption, "not enough args in power command");
        return 0;
    }
    PowerSource* source = source_of(state);
    const int beams = script_arg_int(argv[0]);
    source->start_chance = script_arg_real(argv[1]);
    source->stop_chance = script_arg_real(argv[2]);
    source->gain = script_arg_real(argv[3]);
    const int movements = script_arg_int(argv[4]);
    source->beam_rate = script_arg_real(argv[5]);
    for (int i = 0; i < 3; ++i) source->colour[i] = static_cast<float>(script_arg_real(argv[6 + i]));
    if (state->bad_number) return 0;
    if (std::strcmp(argv[9], "NULL") != 0) {
        // The new model is loaded before the old one is destroyed, so a failed load leaves the
        // source with the clump it had. The emitter is part of the model and must be looked up
        // again with it.
        Clump* model = world_load_clump((std::string(g_game.model_path) + argv[9] + ".rwx").c_str());
        if (!model) return 0;
        world_destroy_clump(source->clump);  // a second power command replaces the first's
        source->clump = model;
        source->emitter = rw_clump_find_by_tag(model, 1);
    }
    // Counts below 0 are refused as well: they would size the arrays.
    if (beams > kMaxBeams || beams < 0 || movements < 0 || source->start_chance > 100.0 ||
        source->stop_chance > 100.0 || source->gain > 1.0) {
        err_log("Power command", "Bad range in argument");
        return 0;
    }
    // No array is made for a count of 0, which therefore fails too.
    auto* beam_array = static_cast<PowerBeam*>(mem_try_get(beams * static_cast<int>(sizeof(PowerBeam))));
    auto* movement_array =
        static_cast<PowerMovement*>(mem_try_get(movements * static_cast<int>(sizeof(PowerMovement))));
    // Both arrays are obtained before either old one is freed, so a failure leaves the old arrays
    // and their counts matching.
    if (!beam_array || !movement_array) {
        mem_free(beam_array);
        mem_free(movement_array);
        err_log("Power", "Out of memory");
        return 0;
    }
    mem_free(source->beams);
    mem_free(source->movements);
    source->beams = beam_array;
    source->beam_count = beams;
    source->movements = movement_array;
    source->movement_count = movements;
    // Direction has to start at 1: a translation steps by direction times its rate, so 0 would
    // hold it still for good.
    for (int32_t i = 0; i < movements; ++i) {
        movement_array[i].x = 1.0;
        movement_array[i].direction = 1;
    }
    return 1;
}

// The result is first plus the word's place in the list, so the constants must be consecutive and
// in the order of the words: ROTATE is at 1 and gives POWER_TRANSLATE + 1, which is POWER_ROTATE.
// An unknown word leaves *out alone.
bool word_of(const char* word, const char* const* words, int count, int first, int* out) {
    for (int i = 0; i < count; ++i)
        if (std::strcmp(word, words[i]) == 0) {
            *out = first + i;
            return true;
        }
    err_log_unrecognized(kScriptCaption, word);
    return false;
}

// movement (index, kind, combine, x, y, z [, rate [, max]])
int cmd_movement(ScriptState* state, int16_t argc, char** argv) {
    if (argc < 7) {
        err_log(kFileCaption, "not enough args in movement command");
        return 0;
    }
    PowerSource* source = source_of(state);
    // The power command makes this array, so it has to come before the movement lines in a script.
    if (!source->movements) {
        err_log(kScriptCaption, "Movements not initialized");
        return 0;
    }
    const int index = script_arg_int(argv[0]);
    if (state->bad_number) return 0;
    if (index < 0 || index >= source->movement_count) {
        err_log(kScriptCaption, "Bad movement index");
        return 0;
    }
    static const char* const kinds[] = {"TRANSLATE", "ROTATE", "POSITION"};
    static const char* const combines[] = {"REPLACE", "PRECONCAT", "POSTCONCAT"};
    int kind = 0, combine = 0;
    if (!word_of(argv[1], kinds, 3, POWER_TRANSLATE, &kind) || !word_of(argv[2], combines, 3, RW_REPLACE, &combine))
        return 0;
    PowerMovement& m = source->movements[index];
    m.kind = static_cast<uint8_t>(kind);
    m.combine = static_cast<uint8_t>(combine);
    m.x = script_arg_real(argv[3]);
    m.y = script_arg_real(argv[4]);
    m.z = script_arg_real(argv[5]);
    if (kind != POWER_POSITION) m.rate = script_arg_real(argv[6]);
    if (kind == POWER_TRANSLATE) {
        if (argc < 8) {
            err_log(kScriptCaption, "max not initialized");
            return 0;
        }
        m.max = script_arg_real(argv[7]);
    }
    return 1;
}

}  // namespace

const ScriptCommand power_commands[POWER_COMMAND_COUNT] = {{cmd_power, "power"}, {cmd_movement, "movement"}};

// The results are checked after the run because a script can parse without holding a power
// command. On failure nothing is freed here: what was allocated stays on the source for
// power_free.
int power_load(void*, PowerSource* source, const char* script) {
    source->colour[0] = 1.0f;
    source->colour[1] = source->colour[2] = 0.0f;
    source->start_chance = 3.0;
    source->stop_chance = 0.5;
    source->gain = 0.2;
    ScriptError error;
    if (script_run_resource(script, source, power_commands, POWER_COMMAND_COUNT, &error) != SCRIPT_OK) {
        err_log("Power script", "Couldn't parse");
        err_log(script, script_error_line(error).c_str());
        return -1;
    }
    if (!source->movements) {
        err_log("Power script", "Movements not initialized");
        return -1;
    }
    if (!source->beams) {
        err_log("Power script", "Beams not initialized");
        return -1;
    }
    source->matrix = rw_matrix_create();
    if (!source->matrix) return -1;
    if (source->clump) {
        world_matrix_set_translation(source->matrix, source->position);
        rw_clump_transform(source->clump, source->matrix, RW_REPLACE);
    }
    return 0;
}

// The kind of location depends on the arena's shape, so shape_ops allocates it. Freeing the old
// one first lets this run again for the same source.
int power_create_beam_locs(World3D* world, PowerSource* source) {
    for (int32_t i = 0; source->beams && i < source->beam_count; ++i) {
        mem_free(source->beams[i].end_loc);
        source->beams[i].end_loc = world->shape_ops.alloc_loc();
    }
    return 1;
}

// Free slots and bad indices are ignored, so live_beams drops once for each beam taken down.
// end_loc stays with the slot for its next beam.
void power_beam_remove(PowerSource* source, int index) {
    if (!source->beams || index < 0 || index >= source->beam_count) return;
    PowerBeam& beam = source->beams[index];
    if (!beam.live || !beam.beam_clump) return;
    world_scene_remove_clump(beam.beam_clump);
    rw_clump_destroy(beam.beam_clump);
    beam.beam_clump = nullptr;
    beam.live = 0;
    source->live_beams -= 1;
}

void power_beams_off(PowerSource* source) {
    if (!source->emitter) return;
    for (int32_t i = 0; i < source->beam_count; ++i) power_beam_remove(source, i);
    source->live_beams = 0;
}

void power_free(World3D*, PowerSource* source) {
    if (!source) return;
    for (int32_t i = 0; source->beams && i < source->beam_count; ++i) {
        rw_clump_destroy(source->beams[i].beam_clump);
        mem_free(source->beams[i].end_loc);
    }
    mem_free(source->beams);
    mem_free(source->movements);
    mem_free(source->torus_loc);
    rw_clump_destroy(source->clump);
    rw_matrix_destroy(source->matrix);
    mem_free(source);
}

void power_free_all(World3D* world) {
    for (uint32_t i = 0; world->power_sources && i < world->power_count; ++i) {
        power_free(world, world->power_sources[i]);
        world->power_sources[i] = nullptr;
    }
}

// ---- Beams ------------------------------------------------------------------------------------

namespace {

// The three base points of a beam on its emitter polygon and the three far
// points along their vertex normals, growth x beam_rate further out, in the
// kit's units (a tenth of the world's).
bool beam_points(const PowerSource* source, const Polygon* polygon, double growth, RwV3 base[3], RwV3 far[3]) {
    int vertices[3];
    if (rw_polygon_get_vertices(polygon, vertices, 3) != 3) return false;
    Matrix* world_matrix = rw_matrix_create();
    if (!world_matrix) return false;
    rw_clump_get_world_matrix(source->emitter, world_matrix);
    // The sign of growth only tells growing from shrinking, so the length uses its size. Growth
    // 0.5 at beam_rate 20 gives 0.5 x 20 x 0.1 = 1 kit unit, or 10 world units, along a normal of
    // length 1.
    const double length = std::fabs(growth) * source->beam_rate * 0.1;
    for (int i = 0; i < 3; ++i) {
        RwV3 p{0, 0, 0}, n{0, 0, 0}, normal{0, 0, 0};
        rw_clump_get_vertex(source->emitter, vertices[i], &p);
        rw_clump_get_vertex_normal(source->emitter, vertices[i], &n);
        rw_matrix_transform_point(world_matrix, &p, &base[i]);
        rw_matrix_transform_vector(world_matrix, &n, &normal);
        far[i] = {kit(base[i].x + normal.x * length), kit(base[i].y + normal.y * length),
                  kit(base[i].z + normal.z * length)};
    }
    rw_matrix_destroy(world_matrix);
    return true;
}

// The prism of a beam: the base triangle, the far one and the three sides,
// each face drawn from both sides.
Clump* beam_model(const RwV3 base[3], const RwV3 far[3]) {
    // Vertices count from 1 in the order they are added below: 1 to 3 the base, 4 to 6 the far
    // end. The 15 triangles are 2 for the base, 12 for the sides and 1 for the far end.
    // power_beam_update moves vertices by these numbers, so the order must stay.
    static const int kTriangles[15][3] = {{1, 2, 3}, {2, 1, 3}, {1, 4, 5}, {1, 5, 4}, {2, 5, 6},
                                          {2, 6, 5}, {3, 6, 4}, {3, 4, 6}, {1, 2, 5}, {1, 5, 2},
                                          {2, 3, 6}, {2, 6, 3}, {3, 1, 4}, {3, 4, 1}, {5, 4, 6}};
    rwx_model_begin();
    rwx_clump_begin();
    rwx_surface(0.8f, 0.4f, 0.2f);
    rwx_opacity(0.5f);
    rwx_light_sampling(RW_VERTEX);
    rwx_geometry_sampling(RW_SOLID);
    rwx_color(0.96f, 0.5f, 0.5f);
    for (int i = 0; i < 3; ++i) rwx_vertex(base[i].x, base[i].y, base[i].z);
    for (int i = 0; i < 3; ++i) rwx_vertex(far[i].x, far[i].y, far[i].z);
    for (const auto& t : kTriangles) rwx_triangle(t[0], t[1], t[2]);
    Clump* clump = nullptr;
    rwx_clump_end(&clump);
    rwx_model_end();
    return clump;
}

// A beam on the polygon, in the first free slot, when the polygon is a triangle.
void power_beam_build(Polygon* polygon, PowerSource* source) {
    PowerBeam* beam = nullptr;
    for (int32_t i = 0; i < source->beam_count && !beam; ++i)
        if (!source->beams[i].live) beam = &source->beams[i];
    if (!beam || rw_polygon_get_vertices(polygon, nullptr, 0) != 3) return;
    beam->connected = 0;
    beam->growth = 0.05;
    beam->polygon = polygon;
    RwV3 base[3], far[3];
    // The slot still counts as free here, because live is set only once the clump exists. Leaving
    // early therefore needs no clean-up.
    if (!beam_points(source, polygon, beam->growth, base, far)) return;
    beam->beam_clump = beam_model(base, far);
    if (!beam->beam_clump) {
        rw_error_take();
        err_log("Power", "a beam could not be built");
        return;
    }
    beam->live = 1;
    world_scene_add_clump(source->scene, beam->beam_clump);
    source->live_beams += 1;
}

struct PolygonWalk {
    PowerSource* source;
    int wanted;
    int seen;
};

// Returning the polygon lets the walk go on. By then seen has moved past wanted, so one walk
// builds at most one beam.
Polygon* visit_polygon(Polygon* polygon, void* data) {
    auto* walk = static_cast<PolygonWalk*>(data);
    if (walk->seen++ == walk->wanted) power_beam_build(polygon, walk->source);
    return polygon;
}

}  // namespace

// A result of 1 does not promise a beam: a full source, or a draw landing on a polygon without
// three corners, returns it too.
int power_beam_start(PowerSource* source) {
    if (!source->emitter) return -1;
    // The cast cuts the draw down to an index: with 8 polygons a draw of 5.7 gives 5, the sixth
    // one visited.
    const int k = static_cast<int>(
        math_random(__FILE__, __LINE__, 0.0, static_cast<double>(rw_clump_polygon_count(source->emitter))));
    if (source->live_beams < source->beam_count) {
        PolygonWalk walk{source, k, 0};
        rw_clump_for_all_polygons_data(source->emitter, visit_polygon, &walk);
    }
    return 1;
}

// Negating growth keeps the beam's length but marks it as shrinking: 1.0 becomes -1.0. Clearing
// connected ends its power at once and lets power_beam_update count it back towards 0.
void power_beam_retract(PowerSource* source) {
    for (int32_t i = 0; i < source->beam_count; ++i) {
        PowerBeam& beam = source->beams[i];
        if (beam.live && beam.connected && beam.growth >= 0.0) {
            beam.growth = -beam.growth;
            beam.connected = 0;
            return;
        }
    }
}

// growth climbs from 0.05 to 1.0 or from -1.0 towards 0, so one step of 0.05 serves both ways. The
// step is per call and not scaled by dt, about twenty frames either way. The slot must be live,
// since its clump is used untested.
void power_beam_update(World3D* world, PowerSource* source, int index) {
    PowerBeam& beam = source->beams[index];
    if (!beam.connected) {
        beam.growth += 0.05;
        // A shrinking beam goes just before growth reaches 0; past 0 it would count as growing
        // again. The return is needed because the clump is gone.
        if (beam.growth < 0.0 && beam.growth >= -0.05) {
            power_beam_remove(source, index);
            return;
        }
        if (beam.growth >= 1.0) {
            beam.growth = 1.0;
            beam.connected = 1;
        }
    }
    RwV3 base[3], far[3];
    if (!beam_points(source, beam.polygon, beam.growth, base, far)) return;
    for (int i = 0; i < 3; ++i) {
        rw_clump_set_vertex(beam.beam_clump, i + 1, base[i].x, base[i].y, base[i].z);
        rw_clump_set_vertex(beam.beam_clump, i + 4, far[i].x, far[i].y, far[i].z);
    }
    if (!beam.connected) return;
    // The ends first, so the map location is that of this frame's end.
    Vec3 root{0, 0, 0}, end{0, 0, 0};
    for (int i = 0; i < 3; ++i) {
        root += Vec3{base[i].x, base[i].y, base[i].z};
        end += Vec3{far[i].x, far[i].y, far[i].z};
    }
    // The mean of the three corners, then from kit back to world units: x values adding up to 3.6
    // give 1.2 and then 12.
    beam.root = root / 3.0 / 0.1;
    beam.end = end / 3.0 / 0.1;
    if (world->shape_ops.project_point) world->shape_ops.project_point(world, source, &beam);
}

int power_beam_hits(PowerSource* source, int index, WorldObject* obj, const Vec3* point) {
    const PowerBeam& beam = source->beams[index];
    if (!beam.live || !beam.connected) return 0;
    // A beam without length keeps u at 0: the test becomes whether the
    // object holds the root.
    Vec3 u = beam.root - beam.end;
    math_normalize(&u);
    const Vec3 w = beam.root - *point;
    const double r = obj ? obj->radius : 0.0;
    // The squared length of w less along squared is the point's squared distance from the line,
    // and the test asks whether that is at most r squared. With root (0,0,0), end (10,0,0) and
    // point (4,1,0), along is 4 and w's squared length is 17, so 16 - (17 - r x r) reaches 0 at r
    // = 1. Nothing limits along, so the line counts beyond both ends.
    const double along = vec3_dot(w, u);
    return along * along - (vec3_length2(w) - r * r) >= 0.0 ? 1 : 0;
}

int power_source_hits(PowerSource* source, WorldObject* obj, const Vec3* point) {
    if (!source->emitter) return 0;
    const Vec3* at = obj ? &obj->position : point;
    for (int32_t i = 0; i < source->beam_count; ++i)
        if (source->beams[i].live && power_beam_hits(source, i, obj, at)) return 1;
    return 0;
}

// The arena's shape measures the distance, and a negative result from it drops the beam. On equal
// distances the first found stays. The pointer leads into the source's own array and lasts no
// longer than that.
PowerBeam* power_nearest_beam(World3D* world, WorldObject* obj) {
    PowerBeam* nearest = nullptr;
    double best = 9.999999999999998e37;
    for (uint32_t s = 0; world->power_sources && s < world->power_count; ++s) {
        PowerSource* source = world->power_sources[s];
        for (int32_t i = 0; source && i < source->beam_count; ++i) {
            PowerBeam& beam = source->beams[i];
            if (!beam.live || !beam.connected || !beam.end_loc) continue;
            double bearing = 0.0, distance = 0.0;
            if (world->shape_ops.distance_bearing(world, obj, &beam.end, beam.end_loc, &bearing, &distance) < 0)
                continue;
            if (distance < best) {
                best = distance;
                nearest = &beam;
            }
        }
    }
    return nearest;
}

// ---- Movements and the frame ------------------------------------------------------------------

namespace {

bool kit_combine(uint8_t combine) { return combine >= RW_REPLACE && combine <= RW_POSTCONCAT; }

}  // namespace

// The matrix carries over from frame to frame and the movements act on it in index order, so
// changing their indices can change the path.
void power_movements_step(World3D* world, PowerSource* source) {
    if (!source->clump || !source->matrix) return;
    for (int32_t i = 0; i < source->movement_count; ++i) {
        PowerMovement& m = source->movements[i];
        const double s = 15.0 * m.rate * world->dt;
        if (m.kind == POWER_ROTATE) {
            // A movement never described, or about no axis, turns nothing.
            if (kit_combine(m.combine) && (m.x != 0.0 || m.y != 0.0 || m.z != 0.0))
                rw_matrix_rotate(source->matrix, kit(m.x), kit(m.y), kit(m.z), kit(s), m.combine);
        } else if (m.kind == POWER_TRANSLATE) {
            const double d = m.direction * s;
            // travel swings between -max and max. At 4.9 with max 5 and d = 0.3 it passes the
            // bound, is set to 5 and direction turns to -1. Without pinning it to the bound, a
            // smaller step back could leave it outside and turn it round again.
            m.travel += d;
            if (std::fabs(m.travel) > m.max) {
                m.travel = m.max * m.direction;
                m.direction = static_cast<int16_t>(-m.direction);
            }
            if (kit_combine(m.combine))
                rw_matrix_translate(source->matrix, kit(m.x * d * 0.1), kit(m.y * d * 0.1), kit(m.z * d * 0.1),
                                    m.combine);
        } else if (m.kind == POWER_POSITION) {
            // These three elements are the matrix's translation. Overwriting them keeps the
            // rotation gathered so far but drops the translation made before.
            rw_matrix_set_element(source->matrix, 3, 0, kit(m.x * 0.1));
            rw_matrix_set_element(source->matrix, 3, 1, kit(m.y * 0.1));
            rw_matrix_set_element(source->matrix, 3, 2, kit(m.z * 0.1));
        }
    }
    // The matrix already holds the whole placement, so it replaces the clump's; combining would
    // add the past frames again.
    rw_clump_transform(source->clump, source->matrix, RW_REPLACE);
}

int power_up_flag = 0;
int power_low_flag = 0;

// The models move before their beams are updated, so the prisms sit on this frame's emitter. The
// cycles come last, so they are tested against this frame's roots and ends.
void power_frame(World3D* world) {
    for (uint32_t s = 0; world->power_sources && s < world->power_count; ++s) {
        PowerSource* source = world->power_sources[s];
        if (!source) continue;
        if (math_random(__FILE__, __LINE__, 0.0, 100.0) <= source->start_chance) power_beam_start(source);
        if (math_random(__FILE__, __LINE__, 0.0, 100.0) <= source->stop_chance) power_beam_retract(source);
        power_movements_step(world, source);
        for (int32_t i = 0; i < source->beam_count; ++i)
            if (source->beams[i].live) power_beam_update(world, source, i);
    }
    for (uint32_t t = 0; world->teams && t < world->team_count; ++t) {
        const Team* team = world->teams[t];
        for (uint32_t j = 0; team && j < team->player_count; ++j) {
            Player* player = team_player(team, j);
            if (!player) continue;
            for (uint32_t s = 0; world->power_sources && s < world->power_count; ++s) {
                PowerSource* source = world->power_sources[s];
                if (!source) continue;
                const bool local = player == local_player;
                // The gain is per source, not per beam: two beams of one source give it once, two
                // sources give it twice.
                if (power_source_hits(source, &player->obj, &player->obj.position)) {
                    power_give(player, source->gain);
                    if (local && !power_up_flag) {
                        snd_play("POWER_UP");
                        power_up_flag = 1;
                    }
                    magnet_recharge(world, player);
                } else if (local) {
                    power_up_flag = 0;
                }
            }
        }
    }
}

// ---- The cycles' drain and the low-power warning ------------------------------------------

namespace {

// The drain of a zone around a goal or faceoff: strongest at its centre.
double zone_drain(const Vec3& centre, double radius2, double rate, const Vec3& position) {
    // The drain falls with the squared distance. With radius2 100 and rate 2, a cycle 5 away has q
    // = 25 and drains (100 - 25) x 2 / 100 = 1.5. A radius2 of 0 fails the comparison, so nothing
    // is divided by it.
    const double q = vec3_length2(position - centre);
    return q < radius2 ? (radius2 - q) * rate / radius2 : 0.0;
}

}  // namespace

int power_drain_frame(World3D* world, Player* player) {
    const WorldObject& obj = player->obj;
    // A cycle without a speed limit drains nothing for its speed.
    double d = obj.max_speed != 0.0 ? player->drain_rate * std::fabs(obj.speed) / obj.max_speed : 0.0;
    for (uint32_t i = 0; world->goals && i < world->goal_count; ++i)
        if (const Goal* goal = world->goals[i])
            d += zone_drain(goal->position, goal->zone_radius2, goal->zone_drain, obj.position);
    for (uint32_t i = 0; world->faceoffs && i < world->faceoff_count; ++i)
        if (const Faceoff* faceoff = world->faceoffs[i])
            d += zone_drain(faceoff->position, faceoff->zone_radius2, faceoff->zone_drain, obj.position);
    // d is a rate, scaled here by the player's own frame time: 0.1 at a time of 0.02 takes 0.1 x
    // 0.02 x 15 = 0.03.
    power_take(player, d * player->frame_time[2] * 15.0);
    return 0;
}

// With max_power 100 and warn set, a power of 40 re-arms the flag and one of 20 sounds the warning
// once. At 0 or below the power is set to 0 without a sound. Calls with warn 0 leave the shared
// flag alone.
double power_check_low(Player* player, int warn) {
    if (!player) return 0.0;
    double& power = player->obj.power;
    const double max = player->obj.max_power;
    if (power > max) power = max;
    if (power <= 0.5 * max) {
        if (power > 0.25 * max) {
            if (warn) power_low_flag = 0;
        } else if (power <= 0.0) {
            power = 0.0;
        } else if (warn && !power_low_flag) {
            snd_play("LOW_POWER");
            power_low_flag = 1;
        }
    }
    return power;
}
