// World objects: defaults, the anim script, the frame helpers, the pair
// test and the sub-stepped physics of one frame.
#include "3d_world/object.h"

#include "3d_world/ball.h"
#include "3d_world/cycle.h"
#include "3d_world/gadget.h"
#include "3d_world/goal.h"
#include "3d_world/player.h"
#include "3d_world/power.h"
#include "3d_world/team.h"
#include "3d_world/weapon.h"
#include "3d_world/world.h"
#include "3d_world/world_kit.h"
#include "core/err.h"
#include "core/game.h"
#include "core/mem.h"
#include "core/script.h"
#include "platform/kit3d/rw.h"

#include <cmath>
#include <string>

namespace {

const char* const kAnimCaption = "anim script file";

// The cast holds because obj_parse_anim passes the object itself as the user pointer; any other
// record run through these commands must begin with its WorldObject.
WorldObject* object_of(ScriptState* state) { return static_cast<WorldObject*>(state->user); }

// The physics step's own storage: a distance per cycle, per bullet, per ball.
struct FrameDistances {
    // Signed distance per sub-step, by team and slot. It is worked out once a frame, so a zero
    // written after a crash holds for the remaining sub-steps.
    double cycle[OBJ_MAX_TEAMS][OBJ_MAX_CYCLES];
    // The second index is the slot of the cycle that owns the weapon.
    double bullet[OBJ_MAX_TEAMS][OBJ_MAX_CYCLES][OBJ_MAX_BULLETS];
    double ball[OBJ_MAX_BALLS];
};

// The clamp keeps team indices inside FrameDistances, so teams past OBJ_MAX_TEAMS take no part in
// the step; a world without a team array counts as empty.
uint32_t team_limit(const World3D* world) {
    if (!world->teams) return 0;
    return world->team_count < OBJ_MAX_TEAMS ? world->team_count : OBJ_MAX_TEAMS;
}

// Null stands for both an empty slot and an inactive team, so callers need one test. t must be
// below team_limit.
Team* active_team(const World3D* world, uint32_t t) {
    Team* team = world->teams[t];
    return team && team->active ? team : nullptr;
}

uint32_t cycle_limit(const Team* team) {
    return team->player_count < OBJ_MAX_CYCLES ? team->player_count : OBJ_MAX_CYCLES;
}

Player* active_cycle(const Team* team, uint32_t j) {
    Player* player = team_player(team, j);
    return player && player->active ? player : nullptr;
}

// No weapon or no bullet array gives 0, which lets the loops run without a check of their own.
int bullet_limit(const Weapon* weapon) {
    if (!weapon || !weapon->bullets) return 0;
    return weapon->bullet_count < OBJ_MAX_BULLETS ? weapon->bullet_count : OBJ_MAX_BULLETS;
}

// The sign is ignored, so reversing counts as moving: -0.5 does, 0.00005 does not.
bool moving(double d) { return std::fabs(d) > 0.0001; }

// A cycle that takes part in this world's collisions.
bool collides_here(const World3D* world, const Player* player) {
    // A cycle that is in another world, or holds GADGET_GHOST, is passed over by collide_pairs but
    // still moved by move_all.
    return player && player->active && player->world == world && !gadget_held(player, GADGET_GHOST);
}

// Speeds are per 1/15 s, hence the factor 15: speed 2 over a frame of 0.05 s in 3 sub-steps gives
// 2 x 0.05 x 15 / 3 = 0.5 per sub-step. Entries that are skipped here keep the zero they were
// created with, which later reads as standing still.
void compute_distances(World3D* world, int n, FrameDistances* d) {
    for (uint32_t t = 0; t < team_limit(world); ++t) {
        const Team* team = active_team(world, t);
        if (!team) continue;
        for (uint32_t j = 0; j < cycle_limit(team); ++j) {
            const Player* player = active_cycle(team, j);
            if (!player) continue;
            // Cycles run on their own frame time, while bullets and balls use the world's dt.
            d->cycle[t][j] = player->obj.speed * player->frame_time[1] * 15.0 / n;
            for (int b = 0; b < bullet_limit(player->weapon); ++b) {
                const Bullet* bullet = weapon_bullet(player->weapon, b);
                if (bullet) d->bullet[t][j][b] = bullet->obj.speed * world->dt * 15.0 / n;
            }
        }
    }
    // A ball that is not free keeps distance 0, and move_all then leaves it where it is.
    for (uint32_t i = 0; world->balls && i < world->ball_count && i < OBJ_MAX_BALLS; ++i) {
        const Ball* ball = world->balls[i];
        if (ball && ball_is_free(ball)) d->ball[i] = ball->obj.speed * world->dt * 15.0 / n;
    }
}

// The bullets of one cycle against every other cycle of the world.
void bullet_hits(World3D* world, Player* shooter, double bullet_d[OBJ_MAX_BULLETS], FrameDistances* d) {
    // Runs straight after the shooter's bullets have moved, so each test sees this sub-step's
    // positions. A target that is hit loses its distance, and one that comes later in move_all's
    // order does not move in this sub-step either.
    Weapon* weapon = shooter->weapon;
    for (uint32_t u = 0; u < team_limit(world); ++u) {
        const Team* team = world->teams[u];
        if (!team) continue;
        for (uint32_t q = 0; q < cycle_limit(team); ++q) {
            Player* target = active_cycle(team, q);
            if (!target || target == shooter || gadget_held(target, GADGET_GHOST)) continue;
            for (int b = 0; b < bullet_limit(weapon); ++b) {
                Bullet* bullet = weapon_bullet(weapon, b);
                // Spent and resting bullets are passed over. The hit flag is read again for each
                // target, so a bullet marked during one test is not tried on the next cycle.
                if (!bullet || !bullet->in_flight || bullet->hit || !moving(bullet_d[b])) continue;
                // Kept so that the bullet leaves the test with the speed it came in with, whatever
                // bullet_hit does to it.
                const double bullet_speed = bullet->obj.speed;
                double impact = 0.0;
                if (bullet_hit(world, weapon, bullet, target, bullet_d[b], &impact)) {
                    // The shooter's power scales what is left of the target's speed: 4 at an
                    // effect of 0.5 becomes 2. The turn loses its own sign through fabs; with a
                    // max_tilt of 6 and a turn of -2 it becomes 0.5 x 6 x 2 = 6.
                    const double effect = power_effective(shooter);
                    target->obj.speed *= effect;
                    target->obj.turn = effect * target->obj.max_tilt * std::fabs(target->obj.turn);
                    player_crash_single(world, target, impact);
                    d->cycle[u][q] = 0.0;
                }
                bullet->obj.speed = bullet_speed;
            }
        }
    }
}

// Each cycle moves first, then its bullets, then those bullets are tested, before the next cycle
// has its turn; balls come last. The order of teams and slots therefore affects the outcome of a
// sub-step.
void move_all(World3D* world, FrameDistances* d) {
    for (uint32_t t = 0; t < team_limit(world); ++t) {
        const Team* team = active_team(world, t);
        if (!team) continue;
        for (uint32_t j = 0; j < cycle_limit(team); ++j) {
            Player* player = active_cycle(team, j);
            if (!player) continue;
            // A cycle that has gone to another world must move by that world's shape operations,
            // as its location belongs to that shape.
            World3D* own = player->world ? player->world : world;
            if (moving(d->cycle[t][j])) {
                own->shape_ops.move(own, &player->obj, d->cycle[t][j]);
                // The move leaves a new position and look-ahead point; forward has to be derived
                // from them again.
                obj_update_forward(own, &player->obj);
            }
            Weapon* weapon = player->weapon;
            for (int b = 0; b < bullet_limit(weapon); ++b) {
                Bullet* bullet = weapon_bullet(weapon, b);
                // in_flight is read in every sub-step, so a bullet whose flight ends midway
                // through the frame stops there despite its stored distance.
                if (bullet && bullet->in_flight && bullet->move && moving(d->bullet[t][j][b]))
                    bullet->move(world, weapon, bullet, d->bullet[t][j][b]);
            }
            // Cycles elsewhere still move their bullets, but only a shooter in this world can hit
            // anyone here.
            if (player->world == world && weapon) bullet_hits(world, player, d->bullet[t][j], d);
        }
    }
    for (uint32_t i = 0; world->balls && i < world->ball_count && i < OBJ_MAX_BALLS; ++i) {
        Ball* ball = world->balls[i];
        // Tested against exactly zero, not with moving(), so even a very slow ball creeps on.
        if (!ball || d->ball[i] == 0.0) continue;
        world->shape_ops.move(world, &ball->obj, d->ball[i]);
        obj_update_forward(world, &ball->obj);
    }
}

// Whether a pair may be tested in sub-step k: from the second sub-step on,
// only while both are moving.
bool pair_allowed(int k, double da, double db) { return k == 0 || (moving(da) && moving(db)); }

// Visits each pair once: teammates from slot i + 1 on, opponents from team t + 1 on. With teams 0
// and 1, a cycle of team 0 meets those of team 1, and the reverse pairing never comes up.
void collide_pairs(World3D* world, int k, FrameDistances* d) {
    for (uint32_t t = 0; t < team_limit(world); ++t) {
        const Team* team = active_team(world, t);
        if (!team) continue;
        for (uint32_t i = 0; i < cycle_limit(team); ++i) {
            Player* a = team_player(team, i);
            if (!collides_here(world, a)) continue;
            for (uint32_t j = i + 1; j < cycle_limit(team); ++j) {
                Player* b = team_player(team, j);
                // In sub-step 0 pairs at rest are tested as well.
                if (!collides_here(world, b) || !pair_allowed(k, d->cycle[t][i], d->cycle[t][j])) continue;
                double impact = 0.0;
                if (obj_collide_pair(world, &a->obj, &b->obj, &impact)) {
                    player_crash_pair(world, a, b, impact);
                    // Ends only the search among teammates; the opponents below are still tested.
                    break;
                }
            }
            for (uint32_t u = t + 1; u < team_limit(world); ++u) {
                const Team* other = active_team(world, u);
                if (!other) continue;
                for (uint32_t j = 0; j < cycle_limit(other); ++j) {
                    Player* c = team_player(other, j);
                    if (!collides_here(world, c) || !pair_allowed(k, d->cycle[t][i], d->cycle[u][j])) continue;
                    double impact = 0.0;
                    if (obj_collide_pair(world, &a->obj, &c->obj, &impact)) {
                        player_crash_pair(world, a, c, impact);
                        // Both stay put for the rest of the frame. With zero distances
                        // pair_allowed also refuses them from sub-step 1 on, so one crash is not
                        // reported again in each sub-step.
                        d->cycle[t][i] = 0.0;
                        d->cycle[u][j] = 0.0;
                        break;
                    }
                }
            }
        }
    }
}

}  // namespace

// Overwrites the whole object, including clump, matrix, loc and ai_state, without freeing what
// they point to. It is for fresh records, before their script runs.
void obj_init(WorldObject* obj) {
    *obj = WorldObject{};
    mat3_identity(&obj->inv_inertia);
    obj->max_tilt = obj->min_tilt;
    obj->max_speed = obj->min_speed;
    obj->accel = obj->reverse_accel;
}

// Clearing the pointer matters because the locate operations store a new location there without
// looking at the old one.
void obj_free_maploc(WorldObject* obj) {
    mem_free(obj->loc);
    obj->loc = nullptr;
}

// An ahead of (3, 0, 4) from the origin has length 5 and gives (0.6, 0, 0.8).
void obj_update_forward(void*, WorldObject* obj) {
    Vec3 f = obj->ahead - obj->position;
    const double length = vec3_length(f);
    // Written as a negated comparison so that a NaN length also takes the fallback instead of
    // spreading into forward.
    if (!(length >= 0.0001)) {
        obj->forward = {1, 0, 0};
        return;
    }
    obj->forward = f / length;
}

// Side is up x forward: (0, 1, 0) and (0, 0, 1) give (1, 0, 0). It is normalised because up and
// forward need not be exactly perpendicular. An object without a clump or matrix gives null and
// nothing is drawn into place.
Clump* obj_update_matrix(World3D*, WorldObject* obj) {
    if (!obj->clump || !obj->matrix) return nullptr;
    Vec3 side = vec3_cross(obj->up, obj->forward);
    math_normalize(&side);
    world_matrix_set_frame(obj->matrix, side, obj->up, obj->forward, obj->position);
    return rw_clump_transform(obj->clump, obj->matrix, RW_REPLACE);
}

// Goes from cheap to costly: bounding spheres by squared distance, then heights, then the shape's
// own test. With radii 1 and 1 the reach is 2, so a distance of 1.5 passes as 2.25 <= 4. With
// height_dim 1 on both sides the heights must differ by less than 1. The impact is left to the
// shape's test, so it is not set when an earlier check fails.
int obj_collide_pair(World3D* world, WorldObject* a, WorldObject* b, double* impact) {
    const double reach = a->radius + b->radius;
    if (!(vec3_length2(a->position - b->position) <= reach * reach)) return 0;
    if (!(std::fabs(a->height - b->height) < 0.5 * (a->height_dim + b->height_dim))) return 0;
    if (!world->shape_ops.collide) return 0;
    // Speeds are compared with their sign, so a cycle reversing at -3 counts as slower than one at
    // rest. On equal speeds b goes first.
    if (a->speed > b->speed) return world->shape_ops.collide(world, a, b, impact);
    return world->shape_ops.collide(world, b, a, impact);
}

// Shorter sub-steps keep fast objects from jumping through each other. Distances are fixed before
// the loop; each round then moves everything, tests the pairs at their new places and runs the
// magnets.
int obj_physics_step(World3D* world, int n) {
    if (n < 1) n = 1;
    if (n > 5) n = 5;
    // Without a move operation the frame passes with nothing moved or tested.
    if (!world->shape_ops.move) return 0;
    // The zeroing is needed: compute_distances writes only the entries of objects that take part.
    FrameDistances d = {};
    compute_distances(world, n, &d);
    for (int k = 0; k < n; ++k) {
        move_all(world, &d);
        collide_pairs(world, k, &d);
        magnet_pass(world);
    }
    return 0;
}

// ---- The anim script ----------------------------------------------------------------

int obj_cmd_graphics(ScriptState* state, int16_t argc, char** argv) {
    // Returns 1 on success and 0 on failure, as the other three commands do.
    if (argc < 1) {
        err_log(kAnimCaption, "not enough args in graphics command");
        return 0;
    }
    // No separator is added, so model_path must end with its own.
    const std::string file = std::string(g_game.model_path) + argv[0] + ".rwx";
    // The new clump is loaded before the old one is destroyed, so a failed load leaves the object
    // with the model it had.
    Clump* clump = world_load_clump(file.c_str());
    if (!clump) return 0;
    WorldObject* obj = object_of(state);
    world_destroy_clump(obj->clump);
    obj->clump = clump;
    return 1;
}

int obj_cmd_dynamics(ScriptState* state, int16_t argc, char** argv) {
    if (argc < 7) {
        err_log(kAnimCaption, "not enough args in dynamics command");
        return 0;
    }
    WorldObject* obj = object_of(state);
    obj->max_speed = script_arg_real(argv[0]);
    obj->min_speed = script_arg_real(argv[1]);
    obj->max_tilt = script_arg_real(argv[2]);
    obj->min_tilt = script_arg_real(argv[3]);
    obj->accel = script_arg_real(argv[4]);
    obj->reverse_accel = script_arg_real(argv[5]);
    obj->turn_accel = script_arg_real(argv[6]);
    // The eighth argument is not read. Without a ninth, braking keeps its value, 8.0 after
    // obj_init.
    if (argc >= 9) obj->braking = script_arg_real(argv[8]);
    return 1;
}

// height_dim and radius feed the early checks of obj_collide_pair; length and width give the flat
// boxes of the shape tests.
int obj_cmd_dimensions(ScriptState* state, int16_t argc, char** argv) {
    if (argc < 4) {
        err_log(kAnimCaption, "not enough args in dimensions command");
        return 0;
    }
    WorldObject* obj = object_of(state);
    obj->length = script_arg_real(argv[0]);
    obj->width = script_arg_real(argv[1]);
    obj->height_dim = script_arg_real(argv[2]);
    obj->radius = script_arg_real(argv[3]);
    return 1;
}

int obj_cmd_physics(ScriptState* state, int16_t argc, char** argv) {
    if (argc < 2) {
        err_log(kAnimCaption, "not enough args in physics command");
        return 0;
    }
    // Collisions divide by the mass.
    const double mass = script_arg_real(argv[0]);
    // The negated test also turns away NaN. It comes before any write, so a refused command
    // changes neither mass nor spin.
    if (!(mass > 0.0)) {
        err_log(kAnimCaption, "mass must be above 0 in physics command");
        return 0;
    }
    WorldObject* obj = object_of(state);
    obj->mass = mass;
    obj->spin = script_arg_real(argv[1]);
    return 1;
}

// A new command needs OBJ_ANIM_COMMAND_COUNT raised with it, and the tables that start with these
// four must follow.
const ScriptCommand obj_anim_commands[OBJ_ANIM_COMMAND_COUNT] = {
    {obj_cmd_graphics, "graphics"},
    {obj_cmd_dynamics, "dynamics"},
    {obj_cmd_dimensions, "dimensions"},
    {obj_cmd_physics, "physics"},
};

// Expects an object that has been through obj_init, since a command the script omits leaves its
// fields alone. The commands write straight into the object and nothing is rolled back here after
// an error; the caller gets -1.
int obj_parse_anim(void*, WorldObject* obj, const char* script) {
    ScriptError error;
    if (script_run_resource(script, obj, obj_anim_commands, OBJ_ANIM_COMMAND_COUNT, &error) == SCRIPT_OK) return 0;
    err_log(kAnimCaption, (std::string("Couldn't read ") + script + ": " + script_error_line(error)).c_str());
    return -1;
}
