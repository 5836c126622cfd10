// Cycle motion: the frame of every cycle, the four controls and the models'
// matrices. This first form turns and moves the cycles and keeps their
// controls within their limits; jumps, power drain, the computer players and
// the engine sounds come with the cycles' own piece.
#include "3d_world/cycle.h"

#include "3d_world/object.h"
#include "3d_world/player.h"
#include "3d_world/power.h"
#include "3d_world/team.h"
#include "3d_world/world.h"
#include "core/level.h"
#include "platform/kit3d/rw.h"

#include <cmath>

namespace {

constexpr double kZero = 0.0001;

double sign(double v) { return v > 0.0 ? 1.0 : (v < 0.0 ? -1.0 : 0.0); }

template <class F>
void each_active(World3D* world, F f) {
    for (uint32_t t = 0; world->teams && t < world->team_count; ++t) {
        Team* team = world->teams[t];
        if (!team || !team->active) continue;
        for (uint32_t j = 0; j < team->player_count; ++j)
            if (Player* p = team_player(team, j); p && p->active) f(p);
    }
}

double frame_step(const Player* p, double rate) { return rate * (p->world ? p->world->dt : 0.0) * 15.0; }

// Speed within the limits the power leaves.
void clamp_speed(Player* p, double v, double x) {
    const double pe = power_effective(p);
    const double top = power_scale(p->obj.max_speed, pe), bottom = power_scale(p->obj.min_speed, pe);
    if (v > top && x > 0.0)
        p->obj.speed = p->obj.speed >= top ? p->obj.speed : top;
    else if (v < bottom && x < 0.0)
        p->obj.speed = p->obj.speed <= bottom ? p->obj.speed : bottom;
    else
        p->obj.speed = v;
}

}  // namespace

uint8_t player_frame_all(Level* level, World3D* world) {
    each_active(world, [&](Player* p) {
        p->frame_time[0] = p->frame_time[1] = p->frame_time[2] = world->dt;
        if (std::fabs(p->obj.turn) > kZero && world->shape_ops.turn) {
            world->shape_ops.turn(world, &p->obj, p->obj.turn * world->dt * 15.0);
            obj_update_forward(world, &p->obj);
        }
    });
    obj_physics_step(world, 1);
    each_active(world, [&](Player* p) { player_update_ends(world, p); });
    if (local_player && level && static_cast<uint32_t>(local_player->world_index) != level->current_world) return 3;
    return 6;
}

void player_update_ends(World3D* world, Player* player) {
    const double half = player->obj.length * 0.5;
    const Vec3 front = player->obj.position + player->obj.forward * half;
    const Vec3 rear = player->obj.position - player->obj.forward * half;
    const double f[3] = {front.x, front.y, front.z}, r[3] = {rear.x, rear.y, rear.z};
    for (int i = 0; i < 3; ++i) player->front_end[i] = f[i], player->rear_end[i] = r[i];
    if (world->shape_ops.update_frame) world->shape_ops.update_frame(world, &player->obj);
}

void player_steer_relative(Player* p, double x) {
    const double limit = power_scale(p->obj.max_tilt, power_effective(p));
    double target = p->obj.turn + x * limit;
    const double step = frame_step(p, p->obj.turn_accel);
    if (std::fabs(target - p->obj.turn) > step) target = p->obj.turn + sign(target - p->obj.turn) * step;
    if (std::fabs(target) > limit) target = sign(p->obj.turn) * limit;
    p->obj.turn = target;
}

void player_steer_absolute(Player* p, double x) {
    const double limit = power_scale(p->obj.max_tilt, power_effective(p));
    double target = x * limit;
    const double step = frame_step(p, p->obj.turn_accel);
    if (std::fabs(target - p->obj.turn) > step) target = p->obj.turn + sign(target - p->obj.turn) * step;
    if (std::fabs(target) > limit) target = sign(p->obj.turn) * limit;
    p->obj.turn = target;
}

void player_throttle_relative(Player* p, double x) {
    if (std::fabs(x) < kZero) return;
    double v = p->obj.speed + x * (x > 0.0 ? p->obj.accel : (p->obj.speed > 0.0 ? p->obj.braking : p->obj.reverse_accel));
    if (x < 0.0 && p->obj.speed > 0.0 && v < 0.0) v = 0.0;
    clamp_speed(p, v, x);
}

void player_throttle_absolute(Player* p, double x) {
    const double top = power_scale(p->obj.max_speed, power_effective(p));
    double v = x * top;
    const double step = frame_step(p, x > 0.0 ? p->obj.accel : p->obj.braking);
    if (std::fabs(v - p->obj.speed) > step) v = p->obj.speed + sign(v - p->obj.speed) * step;
    clamp_speed(p, v, x);
}

void player_update_matrix(World3D* world, Player* player) {
    if (!player->obj.clump || player->world != world) return;
    if (!player->obj.matrix) player->obj.matrix = rw_matrix_create();
    Vec3 side = vec3_cross(player->obj.up, player->obj.forward);
    math_normalize(&side);
    const Vec3 rows[3] = {side, player->obj.up, player->obj.forward};
    for (int r = 0; r < 3; ++r) {
        rw_matrix_set_element(player->obj.matrix, r, 0, static_cast<RwReal>(rows[r].x));
        rw_matrix_set_element(player->obj.matrix, r, 1, static_cast<RwReal>(rows[r].y));
        rw_matrix_set_element(player->obj.matrix, r, 2, static_cast<RwReal>(rows[r].z));
    }
    const Vec3 at = player->obj.position * 0.1;
    rw_matrix_set_element(player->obj.matrix, 3, 0, static_cast<RwReal>(at.x));
    rw_matrix_set_element(player->obj.matrix, 3, 1, static_cast<RwReal>(at.y));
    rw_matrix_set_element(player->obj.matrix, 3, 2, static_cast<RwReal>(at.z));
    rw_clump_transform(player->obj.clump, player->obj.matrix, RW_REPLACE);
}

void player_update_matrices(World3D* world) {
    each_active(world, [&](Player* p) { player_update_matrix(world, p); });
}
