// Weapons and their bullets.
#pragma once

#include "3d_world/object.h"

#include <cstdint>

struct World3D;
struct Player;
struct Weapon;
struct Bullet;

// Behaviours chosen by name; "NULL" selects obj_noop.
using WeaponBehaviour = int (*)(World3D* world, Weapon* weapon, Bullet* bullet);
using BulletBehaviour = int (*)(World3D* world, Weapon* weapon, Bullet* bullet);
using BulletMove = int (*)(World3D* world, Weapon* weapon, Bullet* bullet, double distance);
using BulletTestHit = int (*)(World3D* world, Weapon* weapon, Bullet* bullet, Player* target, double distance,
                              double* impact);
using BulletHitTarget = int (*)(World3D* world, Weapon* weapon, Bullet* bullet, Player* target);

constexpr int WEAPON_MAX_BULLETS = 10;

struct Weapon {
    int scene;
    Vec3 muzzle_a;
    Vec3 muzzle_b;
    uint8_t next_muzzle;
    Player* owner;
    uint8_t kind;          // 1 BEAM, 0 PROJECTILE
    uint8_t released;      // the trigger is released
    int32_t auto_fire;
    double interval;
    double fire_timer;
    Player* target;
    int32_t bullet_count;  // 0..10
    Bullet** bullets;
    double max_charge;
    double charge;
    double charge_rate;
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
    WorldObject obj;
    Vec3 prev_position;
    int32_t in_flight;
    int32_t hit;
    Weapon* weapon;
    Player* target;
    double lifetime;
    double age;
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
};

// The bullet in slot i of a weapon, or null.
Bullet* weapon_bullet(const Weapon* weapon, int i);
// 1 when the bullet hit the target (its impact written out), else 0.
int bullet_hit(World3D* world, Weapon* weapon, Bullet* bullet, Player* target, double distance, double* impact);

// A cycle's weapon from its weapon script: 0, or -1 (logged) when it cannot
// be made; the player then has no weapon.
int weapon_parse(Player* player, const char* script);
// The aim follows the view's tilt and pan, degrees; nothing for a null weapon.
Weapon* weapon_set_aim(Weapon* weapon, double tilt, double pan);
// Aim straight ahead.
Weapon* weapon_center_aim(Weapon* weapon);
// Places the two muzzles from the owner's position, forward and up vectors
// and the six mount values of its cycle script.
int weapon_muzzles(World3D* world, Weapon* weapon, const double mounts[6]);
// Every bullet in flight is ended; 0, or -1 for a null world or weapon.
int weapon_end_bullets(World3D* world, Weapon* weapon);
int bullet_free(Bullet* bullet);
// The weapon's bullets, their array and the weapon record; null: nothing.
void weapon_free(Weapon* weapon);
// The weapons' pass of every frame: each active cycle's weapon follows its
// cycle. 0.
int weapon_step_all(World3D* world);
