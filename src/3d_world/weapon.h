// Weapons and their bullets: every cycle carries one weapon made from its
// weapon script, owning up to ten bullets, each with its own bullet script.
// What a weapon and a bullet do at each step is chosen by name from two
// fixed tables of behaviours, in which "NULL" does nothing.
#pragma once

#include "3d_world/object.h"
#include "core/script.h"

#include <cstdint>

struct World3D;
struct Player;
struct Weapon;
struct Bullet;
struct Game;

// Behaviours of the weapon slots (the bullet is null where a slot has none)
// and of the bullet slots. Each returns 0, or a negative value for failure.
using WeaponBehaviour = int (*)(World3D* world, Weapon* weapon, Bullet* bullet);
using BulletBehaviour = int (*)(World3D* world, Weapon* weapon, Bullet* bullet);
using BulletMove = int (*)(World3D* world, Weapon* weapon, Bullet* bullet, double distance);
using BulletTestHit = int (*)(World3D* world, Weapon* weapon, Bullet* bullet, Player* target, double distance,
                              double* impact);
using BulletHitTarget = int (*)(World3D* world, Weapon* weapon, Bullet* bullet, Player* target);

constexpr int WEAPON_MAX_BULLETS = 10;
constexpr int WEAPON_SOUND_CHARS = 49;  // sound names, without their end

enum : uint8_t { WEAPON_PROJECTILE = 0, WEAPON_BEAM = 1 };

struct Weapon {
    int scene;
    Vec3 muzzle_a;
    Vec3 muzzle_b;
    uint8_t next_muzzle;   // 0: the next bullet leaves from muzzle_a
    Player* owner;
    uint8_t kind;          // WEAPON_BEAM or WEAPON_PROJECTILE
    uint8_t released;      // the trigger is released
    int32_t auto_fire;
    double interval;       // seconds between automatic shots
    double fire_timer;
    Player* target;        // chosen by the last target search
    int32_t bullet_count;  // 0..10
    Bullet** bullets;
    double max_charge;
    double charge;         // the firing sound's volume
    double charge_rate;    // charge change per frame, and the power each shot takes
    double aim_tilt;
    double aim_pan;
    char fire_sound[50];
    char shot_sound[50];
    char spare_sound[50];
    WeaponBehaviour fire;
    WeaponBehaviour deactivate;
    WeaponBehaviour rapid;
    WeaponBehaviour idle;
    WeaponBehaviour create;
    WeaponBehaviour destroy;
};

struct Bullet {
    WorldObject obj;       // its clump is a sprite of the shared bullet image
    Vec3 prev_position;
    int32_t in_flight;
    int32_t hit;
    Weapon* weapon;
    Player* target;        // the cycle it hit
    double lifetime;       // seconds it lingers; 0 or less: no limit
    double age;            // since launch, restarted at the hit
    char flight_sound[50];
    char hit_sound[50];
    char after_sound[50];
    BulletBehaviour launch;
    BulletBehaviour destroy;
    BulletMove move;
    BulletTestHit test_hit;
    BulletBehaviour hit_behaviour;
    BulletHitTarget hit_target;
    BulletBehaviour fly;
    uint8_t holds_image;   // it counts one use of the shared bullet image
};

// The two behaviour tables, {handler, name} rows in their order; each slot
// looks its name up only in the rows of its own slot.
enum class WeaponSlot : uint8_t { fire, deactivate, rapid, idle, create, destroy };
struct WeaponBehaviourRow {
    WeaponBehaviour handler;
    const char* name;
    WeaponSlot slot;
};
constexpr int WEAPON_BEHAVIOUR_ROWS = 11;
extern const WeaponBehaviourRow weapon_behaviours[WEAPON_BEHAVIOUR_ROWS];

enum class BulletSlot : uint8_t { launch, destroy, move, test_hit, hit, hit_target, fly };
struct BulletBehaviourRow {
    const char* name;
    BulletSlot slot;
    BulletBehaviour plain;       // launch, destroy, hit and fly
    BulletMove move;
    BulletTestHit test_hit;
    BulletHitTarget hit_target;
};
constexpr int BULLET_BEHAVIOUR_ROWS = 9;
extern const BulletBehaviourRow bullet_behaviours[BULLET_BEHAVIOUR_ROWS];

// The weapon script's four commands (caption "weapon script") and the bullet
// script's eight (the anim script's four first; caption "bullet script").
constexpr int WEAPON_COMMAND_COUNT = 4;
extern const ScriptCommand weapon_commands[WEAPON_COMMAND_COUNT];
constexpr int BULLET_COMMAND_COUNT = 8;
extern const ScriptCommand bullet_commands[BULLET_COMMAND_COUNT];

// The named behaviours.
int fire_projectile(World3D* world, Weapon* weapon, Bullet* unused);
int deactivate_standard(World3D* world, Weapon* weapon, Bullet* unused);
int rapid_fire(World3D* world, Weapon* weapon, Bullet* unused);
int create_standard(World3D* world, Weapon* weapon, Bullet* bullet);
int destroy_standard(World3D* world, Weapon* weapon, Bullet* bullet);
int move_straight(World3D* world, Weapon* weapon, Bullet* bullet, double distance);
int projectile_test_hit(World3D* world, Weapon* weapon, Bullet* bullet, Player* target, double distance,
                        double* impact);

// The bullet in slot i of a weapon, or null.
Bullet* weapon_bullet(const Weapon* weapon, int i);

// A cycle's weapon from its weapon script: 0, or -1 (logged) when it cannot
// be made; the player then has no weapon.
int weapon_parse(Player* player, const char* script);
// The defaults of a weapon of that player. 0.
int weapon_init(Player* player, Weapon* weapon);
// The defaults of a bullet of that weapon, with its kit matrix; 0, or -1
// (logged) without a matrix.
int bullet_init(Weapon* weapon, Bullet* bullet);
// The aim follows the view's tilt and pan, degrees; nothing for a null weapon.
Weapon* weapon_set_aim(Weapon* weapon, double tilt, double pan);
// Aim straight ahead.
Weapon* weapon_center_aim(Weapon* weapon);
// Places the two muzzles from the owner's position, forward and up vectors
// and the six mount values of its cycle script.
int weapon_muzzles(World3D* world, Weapon* weapon, const double mounts[6]);
// The weapons' pass of every frame: muzzles, trigger and charge, bullets. 0.
int weapon_step_all(World3D* world);
int weapon_step(World3D* world, Weapon* weapon);
int bullet_step(World3D* world, Weapon* weapon, Bullet* bullet);
// 1 when the bullet hit the target (its impact written out), else 0.
int bullet_hit(World3D* world, Weapon* weapon, Bullet* bullet, Player* target, double distance, double* impact);
// The nearest opponent ahead of the owner, within its target range and
// bearing, becomes the weapon's target (or none). 0.
int weapon_find_target(World3D* world, Weapon* weapon, Player* owner);
// Every bullet in flight is put away; 0, or -1 for a null world or weapon.
int weapon_end_bullets(World3D* world, Weapon* weapon);
// A bullet with its matrix, location and sprite; the shared bullet image
// goes with the last bullet that used it. 0.
int bullet_free(Bullet* bullet);
// The weapon's bullets, their array and the weapon record; null: nothing.
void weapon_free(Weapon* weapon);
// Every weapon of every player of the game's teams, each pointer cleared. 0.
int weapon_free_all(Game* game);
