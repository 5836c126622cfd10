// Weapons and bullets: the weapon and bullet scripts, the behaviour tables,
// firing, the bullets' flight and hits, and the target search.
#include "3d_world/weapon.h"

#include "3d_world/collide.h"
#include "3d_world/player.h"
#include "3d_world/power.h"
#include "3d_world/team.h"
#include "3d_world/world.h"
#include "3d_world/world_kit.h"
#include "core/err.h"
#include "core/game.h"
#include "core/mem.h"
#include "devices/snd.h"
#include "net/net_hooks.h"
#include "platform/kit3d/rw.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Builds weapons and their bullets from scripts and runs them frame by frame. weapon_parse runs a
// weapon script, whose bullet commands fill numbered slots by running a bullet script for each
// one; both kinds of script pick function pointers by name from the behaviour tables. A bullet
// record is reused for shot after shot, with in_flight telling a busy slot from a free one. Firing
// goes through launch and the weapon's create slot, and weapon_step_all refreshes the muzzles
// before it steps charge, rapid fire and flying bullets. The bullets share one masked texture,
// kept by a use count.
constexpr const char* kWeaponCaption = "weapon script";
constexpr const char* kBulletCaption = "bullet script";
constexpr const char* kBulletKit = "bullet";

// The image and mask every bullet's sprite shows, read by the first `image`
// command and released with the last bullet that used them.
Texture* g_bullet_texture = nullptr;
Raster* g_bullet_mask = nullptr;
// Counts bullets whose holds_image is set, not image commands run, so a script that gives image
// twice counts once. While it is above zero, both the texture and the mask are loaded.
int g_bullet_image_uses = 0;

// Does nothing while some bullet still holds the image, so it can be called after a failed image
// command as well as after a bullet is freed. Clearing both pointers makes the next image command
// read the files again.
void release_unused_images() {
    if (g_bullet_image_uses > 0) return;
    rw_texture_destroy(g_bullet_texture);
    rw_raster_destroy(g_bullet_mask);
    g_bullet_texture = nullptr;
    g_bullet_mask = nullptr;
    g_bullet_image_uses = 0;
}

// The user pointer carries no type: weapon_commands must be run with a Weapon and bullet_commands
// with a Bullet, as weapon_parse and cmd_bullet do, or these casts read the wrong record.
Weapon* weapon_of(ScriptState* state) { return static_cast<Weapon*>(state->user); }
Bullet* bullet_of(ScriptState* state) { return static_cast<Bullet*>(state->user); }

// argc counts the arguments without the command's name, so argv[0] is the first argument and
// needed = 3 covers argv[0] to argv[2].
bool enough(int16_t argc, int needed, const char* caption, const char* message) {
    if (argc >= needed) return true;
    err_log(caption, message);
    return false;
}

// The sound command's three names into their fields; an over-long one is
// refused.
int set_sounds(int16_t argc, char** argv, const char* caption, char (&a)[50], char (&b)[50], char (&c)[50]) {
    if (!enough(argc, 3, caption, "not enough args in sound command")) return 0;
    char(*fields[3])[50] = {&a, &b, &c};
    // The three lengths are checked before the first copy, so a refused command leaves all the
    // fields as they were. A 50-byte field holds 49 characters and the terminator that strcpy
    // adds.
    for (int i = 0; i < 3; ++i)
        if (std::strlen(argv[i]) > static_cast<size_t>(WEAPON_SOUND_CHARS)) {
            err_log(caption, (std::string("sound name longer than 49 characters: ") + argv[i]).c_str());
            return 0;
        }
    for (int i = 0; i < 3; ++i) std::strcpy(*fields[i], argv[i]);
    return 1;
}

// The test of local_player comes first because a weapon without an owner would otherwise compare
// equal to it when both are null.
bool is_local(const Weapon* weapon) { return local_player && weapon->owner == local_player; }

// The weapon's slot given by its name, looked up among the rows of that slot;
// a name the slot's rows do not hold leaves it as it was.
void choose(WeaponBehaviour* slot, WeaponSlot which, const char* name) {
    // Both slot and name must match, since "NULL" appears once for every slot.
    for (const WeaponBehaviourRow& row : weapon_behaviours)
        if (row.slot == which && std::strcmp(row.name, name) == 0) {
            *slot = row.handler;
            return;
        }
}

// A row carries its handler in the column that fits its slot's signature and nullptr in the
// others. The caller must therefore read the field that belongs to the slot it asked for. A null
// result means the name is unknown for that slot.
const BulletBehaviourRow* find_bullet_row(BulletSlot which, const char* name) {
    for (const BulletBehaviourRow& row : bullet_behaviours)
        if (row.slot == which && std::strcmp(row.name, name) == 0) return &row;
    return nullptr;
}

// Slots that no bullet command filled are null, which bullet_free accepts. The weapon is left with
// no array and a count of 0, so cmd_weapon can give it a new one.
void free_bullets(Weapon* weapon) {
    for (int i = 0; weapon->bullets && i < weapon->bullet_count; ++i) bullet_free(weapon->bullets[i]);
    mem_free(weapon->bullets);
    weapon->bullets = nullptr;
    weapon->bullet_count = 0;
}

// ---- the weapon script ----------------------------------------------------------------------

// weapon (BEAM or PROJECTILE, count, TRUE for automatic fire, rate)
int cmd_weapon(ScriptState* state, int16_t argc, char** argv) {
    if (!enough(argc, 4, kWeaponCaption, "not enough args in weapon command")) return 0;
    Weapon* w = weapon_of(state);
    if (std::strcmp(argv[0], "BEAM") == 0)
        w->kind = WEAPON_BEAM;
    else if (std::strcmp(argv[0], "PROJECTILE") == 0)
        w->kind = WEAPON_PROJECTILE;
    else {
        err_log_unrecognized(kWeaponCaption, argv[0]);
        return 0;
    }
    free_bullets(w);  // a second weapon command replaces the first one's bullets
    const int count = script_arg_int(argv[1]);
    // A count outside 1 to WEAPON_MAX_BULLETS does not fail the command: the weapon keeps zero
    // bullets, and a later bullet command is refused because its index is out of range.
    if (count >= 1 && count <= WEAPON_MAX_BULLETS) {
        w->bullets = static_cast<Bullet**>(mem_try_get(count * static_cast<int>(sizeof(Bullet*))));
        if (!w->bullets) {
            err_log(kWeaponCaption, "Could not malloc space for bullets");
            return 0;
        }
        w->bullet_count = count;
    }
    if (std::strcmp(argv[2], "TRUE") == 0) {
        const int rate = script_arg_int(argv[3]);
        if (rate > 0) {
            w->auto_fire = 1;
            // The interval is the time between shots: a rate of 4 gives 1.0 / 4 = 0.25, which
            // rapid_fire compares with the summed frame times.
            w->interval = 1.0 / rate;
        } else {
            // Shots per second divide a second: none means single shots.
            err_log(kWeaponCaption, "a rate of 0 or less in weapon command fires single shots");
            w->auto_fire = 0;
        }
    }
    return 1;
}

// weapon_func (fire, deactivate, rapid, idle, create, destroy)
int cmd_weapon_func(ScriptState* state, int16_t argc, char** argv) {
    if (!enough(argc, 6, kWeaponCaption, "not enough args in weapon_func command")) return 0;
    Weapon* w = weapon_of(state);
    // choose leaves a slot alone when its name is unknown, so a misspelt name keeps the earlier
    // handler, obj_noop after weapon_init, and the command still succeeds.
    choose(&w->fire, WeaponSlot::fire, argv[0]);
    choose(&w->deactivate, WeaponSlot::deactivate, argv[1]);
    choose(&w->rapid, WeaponSlot::rapid, argv[2]);
    choose(&w->idle, WeaponSlot::idle, argv[3]);
    choose(&w->create, WeaponSlot::create, argv[4]);
    choose(&w->destroy, WeaponSlot::destroy, argv[5]);
    return 1;
}

// sound (firing loop, each shot, spare)
int cmd_weapon_sound(ScriptState* state, int16_t argc, char** argv) {
    Weapon* w = weapon_of(state);
    return set_sounds(argc, argv, kWeaponCaption, w->fire_sound, w->shot_sound, w->spare_sound);
}

// bullet (index, bullet script)
int cmd_bullet(ScriptState* state, int16_t argc, char** argv) {
    if (!enough(argc, 2, kWeaponCaption, "not enough args in bullet command")) return 0;
    Weapon* w = weapon_of(state);
    const int index = script_arg_int(argv[0]);
    // The weapon command has to run before this one, as it makes the array and sets the count that
    // the index is checked against.
    if (index < 0 || index >= w->bullet_count || !w->bullets) {
        err_log(kWeaponCaption, "bad bullet index");
        return 0;
    }
    auto* b = static_cast<Bullet*>(mem_try_get(sizeof(Bullet)));
    if (!b) {
        err_log(kWeaponCaption, "couldn't malloc space for bullet");
        return 0;
    }
    bullet_free(w->bullets[index]);  // a slot described twice keeps the last
    // The slot takes the new bullet before it is set up, so if a later step fails the weapon
    // already owns the half-built record and weapon_free releases it.
    w->bullets[index] = b;
    if (bullet_init(w, b) < 0) return 0;
    ScriptError error;
    if (script_run_resource(argv[1], b, bullet_commands, BULLET_COMMAND_COUNT, &error) != SCRIPT_OK) {
        err_log(kBulletCaption, (std::string("Couldn't read ") + argv[1] + ": " + script_error_line(error)).c_str());
        return 0;
    }
    // This waits until the bullet script has run, because that script is what sets the bullet's
    // dimensions and physics.
    collide_box_inertia(&b->obj);
    return 1;
}

// ---- the bullet script ----------------------------------------------------------------------

// bullet_params (lifetime in whole seconds)
int cmd_bullet_params(ScriptState* state, int16_t argc, char** argv) {
    if (!enough(argc, 1, kBulletCaption, "not enough args in bullet_params command")) return 0;
    // A lifetime of 0 or less turns expiry by age off, since bullet_step tests for a value above
    // 0.
    bullet_of(state)->lifetime = script_arg_int(argv[0]);
    return 1;
}

// bullet_func (launch, destroy, move, test-hit, hit, hit-target, fly)
int cmd_bullet_func(ScriptState* state, int16_t argc, char** argv) {
    if (!enough(argc, 7, kBulletCaption, "not enough args in bullet_func command")) return 0;
    Bullet* b = bullet_of(state);
    // Each slot reads its own column of the row: plain for launch, destroy, hit and fly, and a
    // typed one for move, test_hit and hit_target. An unknown name keeps the present handler.
    if (const auto* r = find_bullet_row(BulletSlot::launch, argv[0])) b->launch = r->plain;
    if (const auto* r = find_bullet_row(BulletSlot::destroy, argv[1])) b->destroy = r->plain;
    if (const auto* r = find_bullet_row(BulletSlot::move, argv[2])) b->move = r->move;
    if (const auto* r = find_bullet_row(BulletSlot::test_hit, argv[3])) b->test_hit = r->test_hit;
    if (const auto* r = find_bullet_row(BulletSlot::hit, argv[4])) b->hit_behaviour = r->plain;
    if (const auto* r = find_bullet_row(BulletSlot::hit_target, argv[5])) b->hit_target = r->hit_target;
    if (const auto* r = find_bullet_row(BulletSlot::fly, argv[6])) b->fly = r->plain;
    return 1;
}

// sound (in flight, at the hit, after the hit)
int cmd_bullet_sound(ScriptState* state, int16_t argc, char** argv) {
    Bullet* b = bullet_of(state);
    return set_sounds(argc, argv, kBulletCaption, b->flight_sound, b->hit_sound, b->after_sound);
}

std::string model_file(const char* name) { return std::string(g_game.model_path) + "/" + name; }

// image (texture, mask): the bullet's sprite of the image all bullets share.
int cmd_image(ScriptState* state, int16_t argc, char** argv) {
    if (!enough(argc, 2, kBulletCaption, "not enough args in bullet_image command")) return 0;
    Bullet* b = bullet_of(state);
    bool ok = true;
    // The file names count only while the image is not loaded. Later bullets get a sprite of the
    // image already held, whatever names their scripts give.
    if (!g_bullet_texture) {
        g_bullet_texture = rw_texture_read(model_file(argv[0]).c_str());
        if (!g_bullet_texture) {
            rw_error_take();
            err_log(kBulletKit, "Couldn't read bul_texture");
            ok = false;
        }
    }
    if (ok && !g_bullet_mask) {
        g_bullet_mask = rw_raster_read(model_file(argv[1]).c_str());
        if (!g_bullet_mask) {
            rw_error_take();
            err_log(kBulletKit, "Couldn't read bul_mask");
            ok = false;
        } else if (!rw_texture_apply_mask(g_bullet_texture, g_bullet_mask)) {
            rw_error_take();
            err_log(kBulletKit, "Couldn't bul_mask bul_texture");
            // A mask that could not be applied is dropped at once, so that a non-null
            // g_bullet_mask means the texture already has its mask.
            rw_raster_destroy(g_bullet_mask);
            g_bullet_mask = nullptr;
            ok = false;
        }
    }
    Clump* sprite = ok ? rw_raster_make_sprite(g_bullet_texture) : nullptr;
    if (ok && !sprite) {
        rw_error_take();
        err_log(kBulletKit, "Couldn't create sprite");
        ok = false;
    }
    if (!ok) {
        // Frees what this command loaded if no bullet uses the image yet; with other users the
        // count keeps it. The bullet's own clump has not been touched at this point.
        release_unused_images();
        return 0;
    }
    rw_clump_destroy(b->obj.clump);
    b->obj.clump = sprite;
    // A repeated image command swaps the sprite but must not count the bullet again, as
    // bullet_free takes back one use per bullet.
    if (!b->holds_image) {
        b->holds_image = 1;
        ++g_bullet_image_uses;
    }
    return 1;
}

// ---- placement ------------------------------------------------------------------------------

// v turned by degrees about axis, with the game's own table trigonometry.
Vec3 turned(const Vec3& v, double degrees, const Vec3& axis) {
    Mat3 m;
    mat3_rotate_table(degrees, &axis, &m);
    Vec3 out;
    mat3_apply(&out, &v, &m);
    return out;
}

// The bullet at the muzzle whose turn it is, heading along the owner's
// heading turned by the weapon's aim.
void bullet_move(World3D* world, Weapon* weapon, Bullet* b) {
    const WorldObject& owner = weapon->owner->obj;
    WorldObject& o = b->obj;
    // The location is copied only when both objects have one; create_standard allocates the
    // bullet's before it calls this.
    if (o.loc && owner.loc) world->shape_ops.copy_loc(o.loc, owner.loc);
    o.centre = owner.centre;
    o.position = weapon->next_muzzle == 1 ? weapon->muzzle_b : weapon->muzzle_a;
    Vec3 f = owner.forward, u = owner.up;
    // Pan comes first, about the owner's up vector. The side vector is then taken from the panned
    // heading, and tilt turns both up and forward about it, so the three stay at right angles.
    // With up (0,1,0) and forward (0,0,1), the side is (1,0,0).
    if (std::fabs(weapon->aim_pan) > 0.0001) f = turned(f, weapon->aim_pan, u);
    Vec3 s = vec3_cross(u, f);
    math_normalize(&s);
    if (std::fabs(weapon->aim_tilt) > 0.0001) {
        u = turned(u, weapon->aim_tilt, s);
        f = turned(f, weapon->aim_tilt, s);
    }
    o.forward = f;
    o.up = u;
    // A point one unit along the heading; move_straight shifts it by the same step as the
    // position.
    o.ahead = o.position + f;
    if (world->shape_ops.update_frame) world->shape_ops.update_frame(world, &o);
    world_matrix_set_frame(o.matrix, s, u, f, o.position);
    rw_clump_transform(o.clump, o.matrix, RW_REPLACE);
}

// The bullet out of flight and off the arena.
void put_away(Weapon* weapon, Bullet* b) {
    obj_free_maploc(&b->obj);
    b->in_flight = 0;
    b->hit = 0;
    world_scene_remove_clump(b->obj.clump);
    // Its flight sound stops with the last of the local player's bullets.
    if (!is_local(weapon)) return;
    // in_flight was cleared above, so this bullet does not count itself. The loop is shared by
    // sound name: it goes on while another flying bullet of this weapon uses the same name.
    for (int i = 0; i < weapon->bullet_count; ++i) {
        const Bullet* other = weapon_bullet(weapon, i);
        if (other && other->in_flight && std::strcmp(other->flight_sound, b->flight_sound) == 0) return;
    }
    snd_loop_stop(b->flight_sound);
}

// A launch from the first free bullet slot; power is taken only for a
// bullet that flies.
void launch(World3D* world, Weapon* weapon) {
    // The bullet count limits the shots in the air: with 3 bullets flying out of 3, a fourth shot
    // does nothing until one is put away. A create that fails ends the attempt, and no further
    // slot is tried.
    for (int i = 0; i < weapon->bullet_count; ++i) {
        Bullet* b = weapon_bullet(weapon, i);
        if (!b || b->in_flight) continue;
        if (weapon->create(world, weapon, b) < 0) return;
        power_take(weapon->owner, weapon->charge_rate);
        if (is_local(weapon)) snd_play(weapon->shot_sound);
        return;
    }
}

}  // namespace

// ---- the behaviours -------------------------------------------------------------------------

int fire_projectile(World3D* world, Weapon* weapon, Bullet*) {
    if (weapon->auto_fire) {
        weapon->released = 0;
        weapon->fire_timer = 0.0;
    } else {
        weapon->released = 1;  // one shot per press
    }
    launch(world, weapon);
    return 0;
}

// Setting released moves weapon_step from the rapid slot to the idle slot and lets the charge
// recover. The loop stopped here is the one weapon_step keeps going while fire is held.
int deactivate_standard(World3D*, Weapon* weapon, Bullet*) {
    weapon->released = 1;
    if (is_local(weapon)) snd_loop_stop(weapon->fire_sound);
    return 0;
}

int rapid_fire(World3D* world, Weapon* weapon, Bullet*) {
    weapon->fire_timer += world->dt;
    if (weapon->fire_timer >= weapon->interval) {
        // The time beyond the interval is dropped, not carried over, and a frame launches at most
        // one bullet. With an interval of 0.1 and frames of 0.04, a shot comes every third frame,
        // at 0.12.
        weapon->fire_timer = 0.0;
        launch(world, weapon);
    }
    return 0;
}

// Returns -1 when nothing flies, which tells launch to take no power and play no shot sound. The
// location is allocated and the flight state reset before bullet_move, which copies the owner's
// location and sets the position and heading.
int create_standard(World3D* world, Weapon* weapon, Bullet* b) {
    // A bullet without a sprite cannot fly: nothing changes.
    if (!b->obj.clump || !weapon->owner) return -1;
    obj_free_maploc(&b->obj);
    b->obj.loc = world->shape_ops.alloc_loc ? world->shape_ops.alloc_loc() : nullptr;
    b->in_flight = 1;
    b->age = 0.0;
    b->obj.speed = weapon->owner->obj.speed;
    world_scene_add_clump(weapon->scene, b->obj.clump);
    b->obj.height = 0.0;
    b->obj.up = {0, 1, 0};
    b->obj.centre = {0, 0, 0};
    b->obj.forward = {0, 0, 1};
    b->prev_position = {0, 0, 0};
    bullet_move(world, weapon, b);
    // Looks for a target afresh at each shot. With one found, the bullet's heading is replaced by
    // the direction from the bullet to the target, overriding the weapon's aim.
    weapon_find_target(world, weapon, weapon->owner);
    if (const Player* target = weapon->target) {
        Vec3 s = vec3_cross(b->obj.forward, b->obj.up);
        math_normalize(&s);
        Vec3 f = target->obj.position - b->obj.position;
        math_normalize(&f);
        // The side vector comes from the old heading and need not be at right angles to the new
        // one, so up is normalised again. From forward (0,0,1) and up (0,1,0) the side is
        // (-1,0,0), and a target dead ahead gives up (0,1,0) back.
        Vec3 u = vec3_cross(s, f);
        math_normalize(&u);
        b->obj.forward = f;
        b->obj.up = u;
    }
    // Flips only after bullet_move has read it, so shots alternate between muzzle_a and muzzle_b.
    // A shot refused by the launch or fly slot below has still used its turn.
    weapon->next_muzzle = weapon->next_muzzle ? 0 : 1;
    if (b->launch(world, weapon, b) < 0 || b->fly(world, weapon, b) < 0) {
        put_away(weapon, b);  // it does not fly: no power is taken for it
        return -1;
    }
    return 0;
}

int destroy_standard(World3D* world, Weapon* weapon, Bullet* b) {
    obj_free_maploc(&b->obj);
    // If the bullet's own destroy slot fails, put_away is skipped and the bullet remains in
    // flight. On success put_away calls obj_free_maploc a second time, so that call must accept an
    // object whose location is already gone.
    if (b->destroy(world, weapon, b) < 0) return -1;
    put_away(weapon, b);
    return 0;
}

// d may be negative: projectile_test_hit uses that to draw a bullet back to the point of impact.
int move_straight(World3D*, Weapon*, Bullet* b, double d) {
    b->prev_position = b->obj.position;
    b->obj.position += b->obj.forward * d;
    b->obj.ahead += b->obj.forward * d;
    return 0;
}

int projectile_test_hit(World3D* world, Weapon* weapon, Bullet* b, Player* target, double d, double* impact) {
    // A bullet that has already hit reports a hit again without a new impulse and leaves impact
    // alone, which bullet_hit has set to 0.
    if (b->hit) return 1;
    double t = 0.0;
    // The ray reaches past the distance flown by the bullet's length, so the nose counts as well
    // as the centre. With d = 4 and length 1, a target surface within 5 is hit.
    if (!math_ray_sphere(&b->prev_position, &b->obj.position, &target->obj.position, target->obj.radius,
                         d + b->obj.length, &t))
        return 0;
    // The age starts again at the hit, so a bullet with a lifetime of 3 stays for another 3
    // seconds before bullet_step destroys it.
    b->age = 0.0;
    // Draws the bullet back so that its nose, not its centre, is at the hit. For a bullet that has
    // flown d = 4, with length 1 and t = 3, the move is 3 - 1 - 4 = -2, which puts the centre 2
    // from where it started.
    b->move(world, weapon, b, t - b->obj.length - d);
    const Vec3 contact = b->prev_position + b->obj.forward * t;
    const Vec3 normal = -b->obj.forward;
    collide_impulse(world, &b->obj, &target->obj, &contact, &normal, impact);
    b->target = target;
    b->hit = 1;
    world_scene_remove_clump(b->obj.clump);
    return 1;
}

// The row constant must match the number of rows. With fewer rows the rest would be zero-filled,
// and choose could hand a null name to strcmp.
const WeaponBehaviourRow weapon_behaviours[WEAPON_BEHAVIOUR_ROWS] = {
    {fire_projectile, "fire_projectile", WeaponSlot::fire},
    {obj_noop, "NULL", WeaponSlot::fire},
    {deactivate_standard, "deactivate_standard", WeaponSlot::deactivate},
    {obj_noop, "NULL", WeaponSlot::deactivate},
    {rapid_fire, "rapid_fire", WeaponSlot::rapid},
    {obj_noop, "NULL", WeaponSlot::rapid},
    {obj_noop, "NULL", WeaponSlot::idle},
    {create_standard, "create_standard", WeaponSlot::create},
    {obj_noop, "NULL", WeaponSlot::create},
    {destroy_standard, "destroy_standard", WeaponSlot::destroy},
    {obj_noop, "NULL", WeaponSlot::destroy},
};

// The columns after the slot are plain, move, test_hit and hit_target. A handler put in the wrong
// column is not found by cmd_bullet_func, which would store the nullptr from the right one and
// crash at the call.
const BulletBehaviourRow bullet_behaviours[BULLET_BEHAVIOUR_ROWS] = {
    {"NULL", BulletSlot::launch, obj_noop, nullptr, nullptr, nullptr},
    {"NULL", BulletSlot::destroy, obj_noop, nullptr, nullptr, nullptr},
    {"move_straight", BulletSlot::move, nullptr, move_straight, nullptr, nullptr},
    {"NULL", BulletSlot::move, nullptr, obj_noop, nullptr, nullptr},
    {"projectile_test_hit", BulletSlot::test_hit, nullptr, nullptr, projectile_test_hit, nullptr},
    {"NULL", BulletSlot::test_hit, nullptr, nullptr, obj_noop, nullptr},
    {"NULL", BulletSlot::hit, obj_noop, nullptr, nullptr, nullptr},
    {"NULL", BulletSlot::hit_target, nullptr, nullptr, nullptr, obj_noop},
    {"NULL", BulletSlot::fly, obj_noop, nullptr, nullptr, nullptr},
};

// Order matters in a script: weapon makes the bullet array, so it must precede bullet, and a
// second weapon command throws away the bullets described so far.
const ScriptCommand weapon_commands[WEAPON_COMMAND_COUNT] = {
    {cmd_weapon, "weapon"},
    {cmd_weapon_func, "weapon_func"},
    {cmd_weapon_sound, "sound"},
    {cmd_bullet, "bullet"},
};

// The obj_ commands receive the same user pointer as the others, the Bullet that cmd_bullet passes
// to the script run.
const ScriptCommand bullet_commands[BULLET_COMMAND_COUNT] = {
    {obj_cmd_graphics, "graphics"},   {obj_cmd_dynamics, "dynamics"}, {obj_cmd_dimensions, "dimensions"},
    {obj_cmd_physics, "physics"},     {cmd_bullet_params, "bullet_params"},
    {cmd_bullet_func, "bullet_func"}, {cmd_bullet_sound, "sound"},    {cmd_image, "image"},
};

// ---- records --------------------------------------------------------------------------------

Bullet* weapon_bullet(const Weapon* weapon, int i) {
    if (!weapon || !weapon->bullets || i < 0 || i >= weapon->bullet_count || i >= WEAPON_MAX_BULLETS) return nullptr;
    return weapon->bullets[i];
}

// Meant for a fresh record: it overwrites the bullets pointer without freeing what it held. The
// behaviour slots start at obj_noop, so they can be called without a null test, and released = 1
// starts the weapon idle.
int weapon_init(Player* player, Weapon* w) {
    w->scene = player ? player->obj.scene : 0;
    w->next_muzzle = 0;
    w->owner = player;
    w->kind = WEAPON_BEAM;
    w->released = 1;
    w->auto_fire = 0;
    w->interval = 0.0;
    w->fire_timer = 0.0;
    w->target = nullptr;
    w->bullet_count = 0;
    w->bullets = nullptr;
    w->max_charge = 1.0;
    w->charge = 1.0;
    // Serves two purposes: the amount launch passes to power_take for a shot, and the rate at
    // which weapon_step changes the charge.
    w->charge_rate = 0.005;
    std::strcpy(w->fire_sound, "nosound");
    std::strcpy(w->shot_sound, "nosound");
    std::strcpy(w->spare_sound, "nosound");
    w->fire = w->deactivate = w->rapid = w->idle = w->create = w->destroy = obj_noop;
    weapon_center_aim(w);
    return 0;
}

// Returns 0 with the new weapon attached to the player. On failure it returns -1 and the player
// has no weapon, since the previous one is freed before the script is read.
int weapon_parse(Player* player, const char* script) {
    weapon_free(player->weapon);  // a second weapon command replaces the first
    player->weapon = nullptr;
    auto* w = static_cast<Weapon*>(mem_try_get(sizeof(Weapon)));
    if (!w) return -1;
    player->weapon = w;
    weapon_init(player, w);
    w->scene = player->obj.scene;
    ScriptError error;
    if (script_run_resource(script, w, weapon_commands, WEAPON_COMMAND_COUNT, &error) != SCRIPT_OK) {
        err_log(kWeaponCaption, (std::string("Couldn't read ") + script + ": " + script_error_line(error)).c_str());
        weapon_free(w);
        player->weapon = nullptr;
        return -1;
    }
    return 0;
}

// Gives a bullet that does nothing until its script fills the slots. The matrix made here belongs
// to the bullet and goes with it in bullet_free. If it cannot be made, the function returns -1
// before the fields below are set.
int bullet_init(Weapon* weapon, Bullet* b) {
    obj_init(&b->obj);
    b->obj.matrix = rw_matrix_create();
    if (!b->obj.matrix) {
        rw_error_take();
        err_log(kBulletKit, "Couldn't initialize matrix");
        return -1;
    }
    // A negative lifetime means the bullet does not expire by age.
    b->lifetime = -1.0;
    b->age = 0.0;
    b->in_flight = b->hit = 0;
    b->target = nullptr;
    b->weapon = weapon;
    std::strcpy(b->flight_sound, "nosound");
    std::strcpy(b->hit_sound, "nosound");
    std::strcpy(b->after_sound, "nosound");
    b->launch = b->destroy = b->hit_behaviour = b->fly = obj_noop;
    b->move = obj_noop;
    b->test_hit = obj_noop;
    b->hit_target = obj_noop;
    return 0;
}

// Stores angles in degrees that bullet_move applies at the next launch; bullets already flying
// keep their heading. A null weapon is accepted and returned.
Weapon* weapon_set_aim(Weapon* weapon, double tilt, double pan) {
    if (weapon) {
        weapon->aim_tilt = tilt;
        weapon->aim_pan = pan;
    }
    return weapon;
}

Weapon* weapon_center_aim(Weapon* weapon) { return weapon_set_aim(weapon, 0.0, 0.0); }

namespace {

// muzzle = P - F x back + U x up, moved sideways by side along
// normalise((U x up) x (-F x back)) when side is not (nearly) zero.
Vec3 muzzle(const WorldObject& o, double side, double up, double back) {
    const Vec3 lift = o.up * up;
    const Vec3 behind = -(o.forward * back);
    Vec3 at = o.position + behind + lift;
    if (std::fabs(side) > 0.0001) {
        // The sideways axis is built from both offsets, so if up or back is 0 there is no axis and
        // side has no effect. With up (0,1,0), forward (0,0,1), up = 1, back = -2 and side = 0.5,
        // the axis is (1,0,0) and the muzzle is P + (0.5, 1, 2).
        Vec3 s = vec3_cross(lift, behind);
        if (math_normalize(&s) > 0.0) at += s * side;
    }
    return at;
}

}  // namespace

// m holds side, up and back for muzzle_a, then the same three for muzzle_b.
int weapon_muzzles(World3D*, Weapon* weapon, const double m[6]) {
    if (!weapon || !weapon->owner) return 0;
    const WorldObject& o = weapon->owner->obj;
    weapon->muzzle_a = muzzle(o, m[0], m[1], m[2]);
    weapon->muzzle_b = muzzle(o, m[3], m[4], m[5]);
    return 0;
}

// ---- the frame ------------------------------------------------------------------------------

int weapon_step_all(World3D* world) {
    for (uint32_t t = 0; world && world->teams && t < world->team_count; ++t) {
        const Team* team = world->teams[t];
        if (!team || !team->active) continue;
        for (uint32_t j = 0; j < team->player_count; ++j) {
            Player* player = team_player(team, j);
            if (!player || !player->active || !player->weapon) continue;
            // The muzzles are refreshed before the step because rapid fire inside it may launch a
            // bullet, which must start from the owner's present position.
            weapon_muzzles(world, player->weapon, player->weapon_mounts);
            weapon_step(world, player->weapon);
        }
    }
    return 0;
}

int weapon_step(World3D* world, Weapon* w) {
    const Player* owner = w->owner;
    if (!owner) return 0;
    // Read before the rapid slot runs, since a launch there takes power; the charge below is
    // worked out from the power at the start of the step.
    const double power = owner->obj.power, max_power = owner->obj.max_power;
    if (!w->released) {
        if (is_local(w)) snd_loop_update(w->fire_sound, w->charge, 0.0, 1, 0, nullptr, 0, 0, nullptr);
        w->rapid(world, w, nullptr);
        // At full power firing costs no charge; at half power it costs half of charge_rate per
        // step, 0.0025 with the default 0.005. The test avoids dividing by a zero maximum.
        if (max_power != 0.0) w->charge -= (max_power - power) / max_power * w->charge_rate;
    } else {
        w->idle(world, w, nullptr);
        double r = w->charge_rate * power;
        // The charge follows the owner's power, so this cap can turn the gain into a drop: with
        // power 0.5 and charge 0.8, r becomes -0.3 and the charge falls to 0.5 at once.
        if (r > power - w->charge) r = power - w->charge;
        w->charge += r;
        if (w->charge > w->max_charge) w->charge = w->max_charge;
    }
    int stepped = 0;
    for (int i = 0; i < w->bullet_count; ++i) {
        Bullet* b = weapon_bullet(w, i);
        if (!b || !b->in_flight) continue;
        bullet_step(world, w, b);
        ++stepped;
    }
    if (stepped) {
        char line[40];
        // The text takes 19 characters besides the number, so 40 bytes hold it for the full range
        // of int.
        std::snprintf(line, sizeof line, "NBULLETSACTIVE = %d.\n", stepped);
        net_debug_print(line);
    }
    return 0;
}

int bullet_step(World3D* world, Weapon* w, Bullet* b) {
    b->age += world->dt;
    // An expired bullet goes through the weapon's destroy slot, and the return keeps it from being
    // moved on or heard after that.
    if (b->lifetime > 0.0 && b->age > b->lifetime) {
        w->destroy(world, w, b);
        return 0;
    }
    const WorldObject* listener = local_player ? &local_player->obj : nullptr;
    if (is_local(w)) snd_loop_update(b->flight_sound, b->obj.power, 1.0, 1, 0, &b->obj.position.x, 1, 0, listener);
    b->fly(world, w, b);
    // A bullet that has hit stays in its slot and repeats its hit and hit-target behaviours each
    // step until its lifetime runs out. Its speed and matrix are no longer updated.
    if (b->hit) {
        b->hit_behaviour(world, w, b);
        b->hit_target(world, w, b, b->target);
        if (local_player && (is_local(w) || b->target == local_player))
            snd_play_at(b->after_sound, 1.0, 0, nullptr, 0, 0, listener);
        return 0;
    }
    b->obj.speed += b->obj.accel * world->dt * 15.0;
    if (b->obj.speed > b->obj.max_speed) b->obj.speed = b->obj.max_speed;
    obj_update_matrix(world, &b->obj);
    return 0;
}

// Returns 1 on a hit and writes impact only then. The test_hit slot decides; the hit and
// hit-target slots run here at once, and bullet_step calls them again while b->hit stays set.
int bullet_hit(World3D* world, Weapon* weapon, Bullet* b, Player* target, double distance, double* impact) {
    double value = 0.0;
    if (!b->test_hit(world, weapon, b, target, distance, &value)) return 0;
    // The sound is for the local player as shooter or as target; other hits are silent here.
    if (local_player && (is_local(weapon) || target == local_player))
        snd_play_at(b->hit_sound, 1.0, 0, nullptr, 0, 0, &local_player->obj);
    b->hit_behaviour(world, weapon, b);
    b->hit_target(world, weapon, b, target);
    *impact = value;
    return 1;
}

// Leaves its result in weapon->target, null if there is none; the return value is 0 either way.
// The choice is the nearest active player of another active team, in the owner's world, within
// target_range and target_bearing.
int weapon_find_target(World3D* world, Weapon* weapon, Player* owner) {
    if (!weapon) return 0;
    weapon->target = nullptr;
    if (!world || !owner || !world->teams) return 0;
    const double r2 = owner->target_range * owner->target_range;
    // Distances are compared squared, which saves the root. With a range of 10 the limit is 100: a
    // player at 8 (64) but outside the bearing leaves best alone, so one at 9 (81) inside it is
    // still chosen.
    double best = r2;
    for (uint32_t t = 0; t < world->team_count; ++t) {
        const Team* team = world->teams[t];
        if (!team || !team->active || static_cast<int>(t) == owner->team_index) continue;
        for (uint32_t j = 0; j < team->player_count; ++j) {
            Player* p = team_player(team, j);
            if (!p || !p->active || p->world != owner->world) continue;
            if (!world->shape_ops.is_near(world, &owner->obj, &p->obj)) continue;
            const double d2 = vec3_length2(p->obj.position - owner->obj.position);
            if (!(d2 < r2)) continue;
            double bearing = 0.0, distance = 0.0;
            if (world->shape_ops.distance_bearing(world, &owner->obj, &p->obj.position, p->obj.loc, &bearing,
                                                  &distance) == -1)
                continue;
            // The bearing is tested to both sides through fabs. At equal distances the player
            // found first is kept.
            if (std::fabs(bearing) < owner->target_bearing && d2 < best) {
                best = d2;
                weapon->target = p;
            }
        }
    }
    return 0;
}

int weapon_end_bullets(World3D* world, Weapon* weapon) {
    if (!world || !weapon) return -1;
    for (int i = 0; i < weapon->bullet_count; ++i) {
        Bullet* b = weapon_bullet(weapon, i);
        if (!b || !b->in_flight) continue;
        weapon->destroy(world, weapon, b);
        // A weapon whose destroy slot does nothing still ends its bullets.
        if (b->in_flight) put_away(weapon, b);
    }
    return 0;
}

// The sprite's clump is destroyed before the shared image may be, because the clump shows that
// texture. Accepts null, so empty slots can be passed in.
int bullet_free(Bullet* b) {
    if (!b) return 0;
    rw_matrix_destroy(b->obj.matrix);
    world_destroy_clump(b->obj.clump);
    obj_free_maploc(&b->obj);
    if (b->holds_image && g_bullet_image_uses > 0) --g_bullet_image_uses;
    if (b->holds_image) release_unused_images();
    mem_free(b);
    return 0;
}

// The owner's pointer is not cleared here; callers must set player->weapon to null or replace it,
// as weapon_parse and weapon_free_all do.
void weapon_free(Weapon* weapon) {
    if (!weapon) return;
    free_bullets(weapon);
    mem_free(weapon);
}

// Goes through the game's own team list and, unlike weapon_step_all, does not skip inactive teams
// or players, so their weapons are freed too.
int weapon_free_all(Game* game) {
    for (int i = 0; game && i < game->teams.count; ++i) {
        auto* team = array_ptr_at<Team>(&game->teams, i);
        for (uint32_t j = 0; team && j < team->player_count; ++j) {
            Player* p = team_player(team, j);
            if (!p || !p->weapon) continue;
            weapon_free(p->weapon);
            p->weapon = nullptr;
        }
    }
    return 0;
}
