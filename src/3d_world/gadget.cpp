// Gadgets: the gadget script, the ten kinds and their behaviours, creation,
// placement, the frame's pass, dropping and the checks.
#include "3d_world/gadget.h"

#include "3d_world/camera.h"
#include "3d_world/magnet.h"
#include "3d_world/player.h"
#include "3d_world/sphere.h"
#include "3d_world/team.h"
#include "3d_world/world.h"
#include "core/err.h"
#include "core/game.h"
#include "core/mem.h"
#include "devices/snd.h"
#include "net/net_game.h"
#include "platform/kit3d/rw.h"

#include <cmath>
#include <cstring>
#include <string>

namespace {

constexpr const char* kScriptCaption = "gadget script file";
constexpr const char* kCaption = "Gadget";
// The MAGNET kind's fixed reach, a squared distance.
constexpr double kWellReach2 = 30000.0;
// The largest double below 1e38: a HOG magnet's reach is in effect unlimited.
constexpr double kUnlimited = 9.999999999999998e37;
// Beyond this squared distance from the local player no gadget sounds.
constexpr double kAmbientReach2 = 100001.0;

// The user pointer is the gadget that gadget_create_all hands to the script run.
Gadget* gadget_of(ScriptState* state) { return static_cast<Gadget*>(state->user); }

// Zero gives 0.0, so a step multiplied by this sign vanishes when there is no difference to close.
double sign(double v) { return v > 0.0 ? 1.0 : (v < 0.0 ? -1.0 : 0.0); }

const WorldObject* listener() { return local_player ? &local_player->obj : nullptr; }

Game* game_of(World3D* world) { return world->game ? world->game : &g_game; }

// ---- the behaviours --------------------------------------------------------------------------

void speed_grab(World3D*, Gadget* g, Player* c) {
    WorldObject& o = c->obj;
    // The limits are saved before they are doubled, since speed_drop restores them from here. With
    // a maximum of 10 and a minimum of 4, the cycle gets 20 and 8 and starts at speed 20, whatever
    // its speed was.
    g->data_a = o.max_speed;
    g->data_b = o.min_speed;
    o.speed = o.max_speed;
    o.max_speed *= 2.0;
    o.min_speed *= 2.0;
    o.speed *= 2.0;
}

// Only the two limits go back; the current speed is not changed here.
void speed_drop(World3D*, Gadget* g, Player* c) {
    c->obj.max_speed = g->data_a;
    c->obj.min_speed = g->data_b;
}

// The arc-cosine of co in degrees on the side of the cycle's forward that u
// lies on, weighted by |co| (unsigned when u lies straight ahead or behind).
double signed_turn(const WorldObject& o, const Vec3& u, double co, double a) {
    const Vec3 zero = {0, 0, 0};
    const int side = math_orient3(&zero, &o.forward, &u, &o.up);
    // The weight fades the turn out toward the side: 60 degrees with co 0.5 gives 30 either way,
    // while a direction square to forward gives 0.
    return side != 0 ? side * a * std::fabs(co) : a;
}

// The turn goes through the shape's own operation, and the forward vector is refreshed afterwards
// so that later code in the same frame sees the new direction.
void turn_cycle(World3D* world, WorldObject* o, double a) {
    world->shape_ops.turn(world, o, a);
    obj_update_forward(world, o);
}

// MAGNET: pulls every cycle within its reach toward it, turning it round.
void well_pull(World3D* world, Gadget* g, Player* c) {
    WorldObject& o = c->obj;
    const Vec3 d = g->obj.position - o.position;
    const double q = vec3_length2(d);
    // A cycle standing on the gadget has no way to be pulled.
    if (q >= kWellReach2 || !(q > 0.0)) return;
    // The pull falls linearly with the squared distance, from max_speed close to the gadget to 0
    // at the reach. At q = 15000 it is half of max_speed.
    const double k = (kWellReach2 - q) / kWellReach2 * o.max_speed;
    const Vec3 u = d / std::sqrt(q);
    const double co = vec3_dot(u, o.forward);
    double a = math_acos_deg(co);
    // An angle past a right angle is folded by half a turn, so 120 becomes -60 and the cycle's
    // line, not its nose, is brought toward the gadget.
    if (a > 90.0) a -= 180.0;
    a = signed_turn(o, u, co, a);
    const double most = o.turn_accel * world->dt * 15.0;
    if (std::fabs(o.turn - a) > most) a = sign(a) * most;
    turn_cycle(world, &o, a);
    double v = o.speed + k * std::fabs(co);
    // The gain for one call is held to accel before the speed limits apply: at speed 5 with accel
    // 1, a pull of 3 gives 6. A cycle square to the gadget gains nothing, because co is 0.
    if (std::fabs(v - o.speed) > o.accel) v = o.speed + sign(v) * o.accel;
    if (v < o.min_speed) v = o.min_speed;
    if (v > o.max_speed) v = o.max_speed;
    o.speed = v;
}

// The angle MAGTRACK turns a cycle by on each shape; false where the shape
// gives none.
bool track_angle(World3D* world, Gadget* g, Player* c, double* a) {
    WorldObject& o = c->obj;
    switch (world->shape) {
    case SHAPE_SPHERE:
        // The headings are read from the map locations, so both objects need one. The plain
        // difference may exceed half a turn; track_align brings it into range.
        if (!g->obj.loc || !o.loc) return false;
        *a = sphere_loc(g->obj.loc)->heading - sphere_loc(o.loc)->heading;
        return true;
    case SHAPE_PLANE: {
        const double co = vec3_dot(g->obj.forward, o.forward);
        *a = signed_turn(o, g->obj.forward, co, math_acos_deg(co));
        return true;
    }
    default:
        return false;
    }
}

// MAGTRACK: turns every cycle within its range to the gadget's heading.
void track_align(World3D* world, Gadget* g, Player* c) {
    WorldObject& o = c->obj;
    const double q = vec3_length2(g->obj.position - o.position);
    // A script without a range leaves range_sq at 0, and then no cycle is near enough to be
    // turned.
    if (!(q < g->range_sq)) return;
    double a = 0.0;
    if (!track_angle(world, g, c, &a)) return;
    // An infinite angle would keep the loops below running forever, since subtracting 360 does not
    // change it.
    if (!std::isfinite(a)) return;
    while (a > 180.0) a -= 360.0;
    while (a < -180.0) a += 360.0;
    // The fold to within 90 degrees lets a cycle follow the track in either direction. Headings of
    // 350 and 10 give 340, which wraps to -20; a difference of 120 becomes -60.
    if (a > 90.0) a -= 180.0;
    if (a < -90.0) a += 180.0;
    // The new angle may differ from the current turn by turn_accel at most: from turn 0 with
    // turn_accel 2, a wanted 30 becomes 2.
    if (std::fabs(o.turn - a) > o.turn_accel) a = o.turn - sign(o.turn - a) * o.turn_accel;
    // Angles of half a degree or less are left alone, while the cycle's own turn is halved on
    // every call within range.
    if (std::fabs(a) > 0.5) turn_cycle(world, &o, a);
    o.turn *= 0.5;
}

// TWIST: spins every cycle within its range.
void twist_spin(World3D* world, Gadget* g, Player* c) {
    WorldObject& o = c->obj;
    // As with MAGTRACK, a range missing from the script is 0 and reaches no cycle.
    if (!(vec3_length2(g->obj.position - o.position) < g->range_sq)) return;
    const double limit = o.max_tilt;
    const double s = o.turn_accel * 4.0 * world->dt * 15.0;
    if (std::fabs(o.turn - limit) <= s)
        o.turn = limit;
    else
        o.turn = o.turn - sign(limit) * s;
}

void vblast_grab(World3D* world, Gadget* g, Player* c) {
    // Both values start at 0, so a gadget without a positive value gives neither lift nor roll,
    // and the divisions by value below are not reached with 0.
    g->data_a = g->data_b = 0.0;
    if (g->value <= 0.0) return;
    const SphereMap* map = world->shape == SHAPE_SPHERE ? sphere_map(world) : nullptr;
    if (world->shape == SHAPE_TORUS || (map && !map->two_spheres)) {
        g->data_a = -(world->scale * 2.0 / 15.0) * g->value;
    } else if (map && c->obj.loc) {
        // e runs from 0 at the sphere's bottom to twice the scale at its top. With scale 100 and
        // elevation 30 it is 150, the lift is 300, and a value of 2 makes data_a -10 when no tube
        // is added.
        const double e = world->scale * (1.0 + math_sin_deg(sphere_loc(c->obj.loc)->elevation));
        double lift = 2.0 * e;
        // The tube's length is added unless the cycle's height above the sphere's middle, scale
        // times the sine of its elevation, is greater than centre1.y.
        if (!(e - world->scale > map->centre1.y)) lift += map->tube_length;
        g->data_a = -lift / (15.0 * g->value);
    } else {
        g->value = -1.0;  // no lift on this arena: it drops on the next frame
    }
    // Half a turn of roll over the carrying time.
    g->data_b = 90.0 / (g->value * 15.0) * 2.0;
}

void hog_grab(World3D*, Gadget* g, Player* c) {
    Magnet* m = c->magnet;
    if (!m) return;
    // The old reach must be saved before it is overwritten, as hog_drop has no other source for
    // it.
    g->data_a = m->range2;
    m->range2 = kUnlimited;
    if (!m->on) magnet_on(c, 1);
    m->charge = 1.0;
}

// Only the reach is restored; the magnet stays switched on or off as it is, with the charge it
// has.
void hog_drop(World3D*, Gadget* g, Player* c) {
    if (c->magnet) c->magnet->range2 = g->data_a;
}

Clump* set_clump_opacity(Clump* clump, RwReal opacity) { return clump_set_opacity(clump, opacity); }

void ghost_grab(World3D*, Gadget*, Player* c) {
    if (c->obj.clump) rw_clump_for_all_clumps_real(c->obj.clump, set_clump_opacity, 0.5f);
}

// Opacity returns to a fixed 1.0 and not to a saved value, so a model that was translucent before
// the grab comes back opaque.
void ghost_drop(World3D*, Gadget*, Player* c) {
    if (c->obj.clump) rw_clump_for_all_clumps_real(c->obj.clump, set_clump_opacity, 1.0f);
}

void nothing(World3D*, Gadget*, Player*) {}

// Moves a cycle's model between the local cycle's scene slot and the others'.
void move_to_scene(Player* p, uint32_t slot) {
    if (!p || !p->obj.clump) return;
    // The model leaves its old slot before it is added to the new one, so it is not listed in
    // both.
    world_scene_remove_clump(p->obj.clump);
    p->obj.scene = static_cast<int>(slot);
    world_scene_add_clump(p->obj.scene, p->obj.clump);
}

// A cycle is recorded by team index and slot rather than by pointer, because it is kept in the
// gadget's two doubles. Small whole numbers compare exactly there. A player without a team matches
// nothing.
bool is_player(const Player* p, double game_index, double slot) {
    return p && p->team && p->team->game_index == game_index && p->team_slot == slot;
}

// A DEMON taken marks its own holder as the cycle it holds: nobody is taken
// over until it touches another.
void demon_grab(World3D*, Gadget* g, Player* holder) {
    g->data_a = holder->team ? holder->team->game_index : -2.0;
    g->data_b = holder->team_slot;
}

void demon_drop_behaviour(World3D* world, Gadget* g, Player* holder) { demon_drop(world, g, holder); }

// ---- the frame's motion of each kind ----------------------------------------------------------

void twist_circle(World3D* world, Gadget* g) {
    if (world->shape != SHAPE_SPHERE || !g->obj.loc) return;
    const SphereLoc* at = sphere_loc(g->obj.loc);
    if (at->region == SPHERE_TUBE) return;
    const double r = world->deg_per_unit * 150.0;
    // The offset is applied to a copy and the stored location remains the centre of the circle, so
    // the path does not drift from frame to frame.
    SphereLoc moved = *at;
    moved.azimuth += r * math_cos_deg(g->data_b);
    moved.elevation += r * math_sin_deg(g->data_b);
    WorldObject& o = g->obj;
    world->shape_ops.loc_to_frame(world, &o.position, &o.forward, &o.up, &o.centre, &moved);
    o.ahead = o.position + o.forward;
    // data_b is the angle along the circle. At 30 degrees a second one round takes 12 seconds.
    g->data_b += world->dt * 30.0;
    obj_update_matrix(world, &o);
}

// Turns a vector about the y axis through the origin and keeps its height: (1, 5, 0) turned by 90
// degrees becomes (0, 5, 1).
Vec3 about_vertical(const Vec3& v, double c, double s) { return {v.x * c - v.z * s, v.y, v.x * s + v.z * c}; }

void orbit(World3D* world, Gadget* g) {
    if (world->shape != SHAPE_PLANE) return;
    // The step is one degree a call and does not depend on dt, so a full round takes 360 frames.
    // Position and axes turn by the same angle, which keeps the gadget's attitude toward the
    // centre.
    const double c = math_cos_deg(1.0), s = math_sin_deg(1.0);
    WorldObject& o = g->obj;
    o.position = about_vertical(o.position, c, s);
    o.forward = about_vertical(o.forward, c, s);
    o.up = about_vertical(o.up, c, s);
    o.ahead = o.position + o.forward;
    obj_update_matrix(world, &o);
}

void demon_drive(World3D* world, Gadget* g) {
    if (world->shape != SHAPE_TORUS || !world->shape_ops.move) return;
    world->shape_ops.move(world, &g->obj, 15.0);
    obj_update_matrix(world, &g->obj);
}

// The pass calls this for held gadgets too. A HOG carried on the plane keeps orbiting unseen and
// reappears where the orbit has brought it.
void kind_step(World3D* world, Gadget* g) {
    switch (g->kind) {
    case GADGET_TWIST: twist_circle(world, g); break;
    case GADGET_HOG:
    case GADGET_GHOST: orbit(world, g); break;
    case GADGET_DEMON: demon_drive(world, g); break;
    default: break;
    }
}

// ---- the script ---------------------------------------------------------------------------------

struct KindRow {
    const char* word;
    uint8_t kind;
    uint8_t carried;
    GadgetBehaviour grab;
    GadgetBehaviour drop;
};

// cmd_gadget copies a row into the gadget, which is how a script word selects behaviour. The
// carried column decides whether offer hands the gadget over or calls grab every frame, so it must
// suit the functions in the row.
const KindRow kKinds[] = {
    {"SPEED", GADGET_SPEED, GADGET_CARRIED, speed_grab, speed_drop},
    {"SLICK", GADGET_SLICK, GADGET_IN_PLACE, nothing, nullptr},
    {"TWIST", GADGET_TWIST, GADGET_IN_PLACE, twist_spin, nullptr},
    {"VBLAST", GADGET_VBLAST, GADGET_CARRIED, vblast_grab, nullptr},
    {"MAGNET", GADGET_MAGNET, GADGET_IN_PLACE, well_pull, nullptr},
    {"MAGTRACK", GADGET_MAGTRACK, GADGET_IN_PLACE, track_align, nullptr},
    {"PHOENIX", GADGET_PHOENIX, GADGET_CARRIED, nothing, nothing},
    {"DEMON", GADGET_DEMON, GADGET_CARRIED, demon_grab, demon_drop_behaviour},
    {"GHOST", GADGET_GHOST, GADGET_CARRIED, ghost_grab, ghost_drop},
    {"HOG", GADGET_HOG, GADGET_CARRIED, hog_grab, hog_drop},
};

// gadget (TYPE, value [, range])
int cmd_gadget(ScriptState* state, int16_t argc, char** argv) {
    if (argc < 2) {
        err_log(kScriptCaption, "not enough args in gadget command");
        return 0;
    }
    Gadget* g = gadget_of(state);
    const KindRow* row = nullptr;
    for (const KindRow& k : kKinds)
        if (std::strcmp(k.word, argv[0]) == 0) row = &k;
    if (!row) {
        err_log_unrecognized(kCaption, argv[0]);
        return 0;
    }
    g->kind = row->kind;
    g->carried = row->carried;
    g->grab = row->grab;
    g->drop = row->drop;
    g->value = script_arg_real(argv[1]);
    // The range is optional and kept squared, to be compared with squared distances without a
    // root: 50 is stored as 2500. MAGNET uses its own fixed reach instead.
    if (argc >= 3) {
        const double range = script_arg_real(argv[2]);
        g->range_sq = range * range;
    }
    return 1;
}

// Taking the field as an array of 50 makes the compiler reject any other size. 49 characters and
// the terminator fill it; a longer name is refused and the field keeps its old text.
bool set_sound(char (&field)[50], const char* name) {
    if (std::strlen(name) > static_cast<size_t>(GADGET_SOUND_CHARS)) {
        err_log(kScriptCaption, (std::string("sound name longer than 49 characters: ") + name).c_str());
        return false;
    }
    std::strcpy(field, name);
    return true;
}

// sound (ambient, pickup)
int cmd_sound(ScriptState* state, int16_t argc, char** argv) {
    if (argc < 2) {
        err_log(kScriptCaption, "not enough args in sound command");
        return 0;
    }
    Gadget* g = gadget_of(state);
    // The pickup name is not tried if the ambient one is refused. The drop sound is not set here
    // and keeps the default from gadget_init.
    return set_sound(g->ambient_sound, argv[0]) && set_sound(g->pickup_sound, argv[1]) ? 1 : 0;
}

// color (r, g, b)
int cmd_color(ScriptState* state, int16_t argc, char** argv) {
    if (argc < 3) {
        err_log(kScriptCaption, "not enough args in color command");
        return 0;
    }
    Gadget* g = gadget_of(state);
    for (int i = 0; i < 3; ++i) g->colour[i] = static_cast<float>(script_arg_real(argv[i]));
    return 1;
}

// ---- pick-ups ------------------------------------------------------------------------------------

// A cycle that may pick gadgets up this frame.
bool can_pick_up(const World3D* world, const Player* p) {
    // A cycle that already carries a gadget is passed over entirely, so the kinds that act in
    // place do not affect it either.
    return p && p->active && !p->gadget && p->world == world;
}

bool touches(const Gadget* g, const Player* p) {
    const double reach = g->obj.radius + p->obj.radius;
    // Both sides are squared to avoid a root, and spheres that just meet count: radii 3 and 4
    // touch up to a squared distance of 49.
    return vec3_length2(g->obj.position - p->obj.position) <= reach * reach;
}

// The cycles that meet a gadget nobody holds: every one for the kinds that
// act in place, else the first that touches it in each team.
void offer(World3D* world, Gadget* g) {
    for (uint32_t t = 0; world->teams && t < world->team_count; ++t) {
        Team* team = world->teams[t];
        if (!team || !team->active) continue;
        for (uint32_t j = 0; j < team->player_count; ++j) {
            if (g->holder) break;  // taken meanwhile: the team's others are skipped
            Player* p = team_player(team, j);
            if (!can_pick_up(world, p)) continue;
            if (g->carried == GADGET_IN_PLACE) {
                // No touch test is made for these kinds; the behaviours that have a reach test it
                // themselves.
                if (g->grab) g->grab(world, g, p);
                continue;
            }
            if (!touches(g, p)) continue;
            // The behaviour runs before the gadget and the cycle are linked, so it must use the
            // player it is given and not g->holder.
            if (g->grab) g->grab(world, g, p);
            if (g->carried == GADGET_CARRIED) {
                // The two pointers mirror each other and are set together, as gadget_drop clears
                // them together. The model is out of the scene while the gadget is carried.
                g->holder = p;
                p->gadget = g;
                g->held_time = 0.0;
                world_scene_remove_clump(g->obj.clump);
            }
            snd_play_at(g->pickup_sound, 1.0, 0, &g->obj.position.x, 1, 0, listener());
            break;
        }
    }
}

}  // namespace

const ScriptCommand gadget_commands[GADGET_COMMAND_COUNT] = {
    {obj_cmd_graphics, "graphics"}, {obj_cmd_dynamics, "dynamics"}, {obj_cmd_dimensions, "dimensions"},
    {obj_cmd_physics, "physics"},   {cmd_gadget, "gadget"},         {cmd_sound, "sound"},
    {cmd_color, "color"},
};

bool gadget_held(const Player* player, uint8_t kind) { return player->gadget && player->gadget->kind == kind; }

int gadget_init(Gadget* g) {
    obj_init(&g->obj);
    std::strcpy(g->pickup_sound, "nosound");
    std::strcpy(g->drop_sound, "nosound");
    std::strcpy(g->ambient_sound, "nosound");
    g->holder = nullptr;
    g->held_time = 0.0;
    // With this value a carried gadget would be dropped on the first step after its pick-up, so a
    // carrying time has to come from the script.
    g->value = -1.0;
    g->data_a = g->data_b = g->range_sq = 0.0;
    g->carried = GADGET_UNDESCRIBED;
    g->grab = g->hold = g->drop = nullptr;
    return 0;
}

int gadget_create_all(World3D* world, const char* script, int) {
    for (uint32_t i = 0; world->gadgets && i < world->gadget_count; ++i) {
        auto* g = static_cast<Gadget*>(mem_get(sizeof(Gadget)));
        // The slot is filled before anything can fail, so gadget_free_all can still find the
        // gadget after an early return.
        world->gadgets[i] = g;
        gadget_init(g);
        g->obj.scene = static_cast<int>(world->cycle_scene);
        g->obj.matrix = rw_matrix_create();
        if (!g->obj.matrix) {
            rw_error_take();
            err_log(kCaption, "Couldn't create matrix");
            return -1;
        }
        ScriptError error;
        // The same script runs for each slot, so the world's gadgets share one kind and one set of
        // sounds.
        if (script_run_resource(script, g, gadget_commands, GADGET_COMMAND_COUNT, &error) != SCRIPT_OK) {
            err_log(kCaption, (std::string("Couldn't parse ") + script + ": " + script_error_line(error)).c_str());
            return -1;
        }
    }
    return 0;
}

int gadget_place(World3D* world, Gadget* gadget, int index) {
    if (!world->shape_ops.place_gadget || world->shape_ops.place_gadget(world, &gadget->obj, index) < 0) return -1;
    obj_update_matrix(world, &gadget->obj);
    // The gadget starts on its circle instead of at the centre. At angle 0 the whole offset is in
    // azimuth.
    if (gadget->kind == GADGET_TWIST) twist_circle(world, gadget);
    return 0;
}

void gadget_free_all(World3D* world) {
    for (uint32_t i = 0; world->gadgets && i < world->gadget_count; ++i) {
        Gadget* gadget = world->gadgets[i];
        if (!gadget) continue;
        obj_free_maploc(&gadget->obj);
        rw_clump_destroy(gadget->obj.clump);
        rw_matrix_destroy(gadget->obj.matrix);
        mem_free(gadget);
        // Clearing the slot lets the function be called again without freeing a gadget twice.
        world->gadgets[i] = nullptr;
    }
}

int gadget_drop(World3D* world, Gadget* gadget) {
    if (!gadget || !gadget->holder) return -1;
    Player* holder = gadget->holder;
    // The drop behaviour runs while gadget and holder are still linked. A DEMON may change
    // local_player in it, so the sound below is heard from the cycle the rider ends up on.
    if (gadget->drop) gadget->drop(world, gadget, holder);
    gadget->held_time = 0.0;
    gadget->holder = nullptr;
    holder->gadget = nullptr;
    if (gadget->obj.clump) world_scene_add_clump(gadget->obj.scene, gadget->obj.clump);
    snd_play_at(gadget->drop_sound, 1.0, 0, &gadget->obj.position.x, 1, 0, listener());
    return 0;
}

int gadget_step_all(World3D* world) {
    if (!world->gadgets || world->gadget_count == 0) return 0;
    const Gadget* nearest = nullptr;
    double best = kAmbientReach2;
    for (uint32_t i = 0; i < world->gadget_count; ++i) {
        Gadget* g = world->gadgets[i];
        if (!g) continue;
        kind_step(world, g);
        if (local_player) {
            const double d = vec3_length2(g->obj.position - local_player->obj.position);
            // The squared limit shrinks to the closest gadget so far, so one beyond about 316
            // units never becomes nearest.
            if (d < best) {
                best = d;
                nearest = g;
            }
        }
        if (g->holder) {
            g->held_time += world->dt;
            // A holder that is no longer active loses the gadget at once, whatever time is left.
            if (!g->holder->active || g->held_time > g->value) {
                gadget_drop(world, g);
                // A drop ends the pass: the gadgets after this one and the ambient sound wait for
                // the next frame, and the dropped gadget is not offered again in this one.
                return 0;
            }
            if (g->hold) g->hold(world, g, g->holder);
        } else {
            offer(world, g);
        }
    }
    const Gadget* first = world->gadgets[0];
    if (!first) return 0;
    // The loop is known by gadget 0's sound name and placed at the nearest gadget, so it moves
    // between gadgets without changing its name.
    if (nearest)
        snd_loop_update(first->ambient_sound, 1.0, 0.0, 1, 0, &nearest->obj.position.x, 1, 0, listener());
    else
        snd_loop_stop(first->ambient_sound);
    return 0;
}

int gadget_check_all(World3D* world) {
    for (uint32_t i = 0; world->gadgets && i < world->gadget_count; ++i) {
        if (!world->gadgets[i]) {
            err_log("Gadgets", "Gadget not initialized");
            return -1;
        }
    }
    return 0;
}

void demon_touch(World3D* world, Gadget* g, Player* holder, Player* other) {
    if (!g || !holder || !other || holder->world != world || other->world != world) return;
    // Each touch starts the carrying time again, in a network game too, because this comes before
    // the return below.
    g->held_time = 0.0;
    // Which cycle a machine's rider rides is that machine's own: a network
    // game keeps every rider on its cycle, so all machines step one world.
    if (net_game()) return;
    if (holder == local_player) {
        if (!other->team) return;
        // The taken cycle is recorded before the switch, and demon_drop compares local_player with
        // this record to learn whether the rider must go back.
        g->data_a = other->team->game_index;
        g->data_b = other->team_slot;
        if (player_select_local(game_of(world), other->team->game_index, other->team_slot) < 0) {
            local_player->control = CONTROL_LOCAL;  // the rider keeps the cycle it has
            demon_drop(world, g, holder);
            return;
        }
        // After a successful switch local_player is the taken cycle, so the holder's model joins
        // the others and the taken one moves to the local slot.
        move_to_scene(holder, world->cycle_scene);
        move_to_scene(local_player, world->my_cycle_scene);
    } else if (other == local_player) {
        // A team index of -1 marks that the local rider lost control without changing cycles;
        // demon_drop answers it by giving control back.
        g->data_a = -1.0;
        g->data_b = local_player->team_slot;
        local_player->control = CONTROL_COMPUTER;
    }
}

void demon_drop(World3D* world, Gadget* g, Player* holder) {
    if (!g || !holder) return;
    // The record still names the holder, as demon_grab wrote it, so no cycle was taken and nothing
    // has to be undone.
    if (is_player(holder, g->data_a, g->data_b)) return;
    if (is_player(local_player, g->data_a, g->data_b)) {
        // The taken cycle is remembered first, because player_select_local changes local_player
        // and its model still has to leave the local slot.
        Player* taken = local_player;
        if (!holder->team) return;
        if (player_select_local(game_of(world), holder->team->game_index, holder->team_slot) < 0) {
            local_player->control = CONTROL_LOCAL;  // the rider stays where it is
            return;
        }
        move_to_scene(taken, world->cycle_scene);
        move_to_scene(local_player, world->my_cycle_scene);
    } else if (g->data_a < 0.0 && local_player) {
        local_player->control = CONTROL_LOCAL;
    }
}
