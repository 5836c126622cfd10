// Weapons and bullets.
#include "3d_world/weapon.h"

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
