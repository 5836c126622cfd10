// Weapons and bullets.
#include "3d_world/weapon.h"

#include "3d_world/player.h"
#include "3d_world/team.h"
#include "3d_world/world.h"
#include "core/err.h"
#include "core/mem.h"
#include "platform/kit3d/rw.h"

#include <cmath>
#include <string>

Bullet* weapon_bullet(const Weapon* weapon, int i) {
    if (!weapon || !weapon->bullets || i < 0 || i >= weapon->bullet_count || i >= WEAPON_MAX_BULLETS) return nullptr;
    return weapon->bullets[i];
}

int bullet_hit(World3D* world, Weapon* weapon, Bullet* bullet, Player* target, double distance, double* impact) {
    double value = 0.0;
    if (!bullet->test_hit || !bullet->test_hit(world, weapon, bullet, target, distance, &value)) return 0;
    if (bullet->hit_behaviour) bullet->hit_behaviour(world, weapon, bullet);
    if (bullet->hit_target) bullet->hit_target(world, weapon, bullet, target);
    *impact = value;
    return 1;
}

int weapon_parse(Player*, const char* script) {
    // The weapon script's commands come with the weapons themselves; until
    // then a cycle that names a weapon cannot be built, and says why.
    err_log("weapon script", (std::string("cannot read weapon script ") + (script ? script : "")).c_str());
    return -1;
}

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
        Vec3 s = vec3_cross(lift, behind);
        if (math_normalize(&s) > 0.0) at += s * side;
    }
    return at;
}

}  // namespace

int weapon_muzzles(World3D*, Weapon* weapon, const double m[6]) {
    if (!weapon || !weapon->owner) return 0;
    const WorldObject& o = weapon->owner->obj;
    weapon->muzzle_a = muzzle(o, m[0], m[1], m[2]);
    weapon->muzzle_b = muzzle(o, m[3], m[4], m[5]);
    return 0;
}

int weapon_end_bullets(World3D* world, Weapon* weapon) {
    if (!world || !weapon) return -1;
    for (int i = 0; i < weapon->bullet_count; ++i) {
        Bullet* b = weapon_bullet(weapon, i);
        if (!b || !b->in_flight) continue;
        if (b->destroy) b->destroy(world, weapon, b);
        b->in_flight = 0;
        b->hit = 0;
    }
    return 0;
}

int bullet_free(Bullet* bullet) {
    if (!bullet) return 0;
    rw_matrix_destroy(bullet->obj.matrix);
    rw_clump_destroy(bullet->obj.clump);
    obj_free_maploc(&bullet->obj);
    mem_free(bullet);
    return 0;
}

void weapon_free(Weapon* weapon) {
    if (!weapon) return;
    for (int i = 0; i < weapon->bullet_count; ++i) bullet_free(weapon_bullet(weapon, i));
    mem_free(weapon->bullets);
    mem_free(weapon);
}

int weapon_step_all(World3D* world) {
    // Firing, charging and the bullets' flight come with the weapons
    // themselves; their muzzles already follow the cycles.
    for (uint32_t t = 0; world && world->teams && t < world->team_count; ++t) {
        const Team* team = world->teams[t];
        if (!team || !team->active) continue;
        for (uint32_t j = 0; j < team->player_count; ++j) {
            Player* player = team_player(team, j);
            if (player && player->active && player->weapon)
                weapon_muzzles(world, player->weapon, player->weapon_mounts);
        }
    }
    return 0;
}
