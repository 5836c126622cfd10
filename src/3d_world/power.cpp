// Power sources and the cycles' power.
#include "3d_world/power.h"

#include "3d_world/ball.h"
#include "3d_world/goal.h"
#include "3d_world/player.h"
#include "3d_world/world.h"
#include "core/err.h"
#include "core/mem.h"
#include "devices/snd.h"
#include "platform/kit3d/rw.h"

#include <cmath>

double power_scale(double v, double f) { return v * 0.9 * f + v * (1.0 - 0.9); }

double power_effective(const Player* player) {
    return player->obj.power > 0.1 ? player->obj.power : player->min_power;
}

double power_fraction(const Player* player) {
    return player->obj.max_power != 0.0 ? player->obj.power / player->obj.max_power : 0.0;
}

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

int power_load(void*, PowerSource*, const char* script) {
    // The power script's commands belong to the power sources, which this
    // game cannot read: a world naming one is refused.
    err_log(script, "Couldn't parse");
    err_log("Power script", "power sources cannot be read");
    return -1;
}

int power_create_beam_locs(World3D* world, PowerSource* source) {
    for (int32_t i = 0; source->beams && i < source->beam_count; ++i) {
        mem_free(source->beams[i].end_loc);
        source->beams[i].end_loc = world->shape_ops.alloc_loc();
    }
    return 1;
}

void power_beams_off(PowerSource* source) {
    if (!source->emitter) return;
    for (int32_t i = 0; source->beams && i < source->beam_count; ++i) {
        PowerBeam& beam = source->beams[i];
        if (!beam.live || !beam.beam_clump) continue;
        world_scene_remove_clump(beam.beam_clump);
        rw_clump_destroy(beam.beam_clump);
        beam.beam_clump = nullptr;
        beam.live = 0;
    }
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

// Power sources are made only from their power scripts, which power_load
// refuses until the sources' own piece reads them: a world that runs has no
// source to step.
void power_frame(World3D*) {}

// ---- The cycles' drain and the low-power warning ------------------------------------------

namespace {

// 1 while the local player's low-power warning has been given.
int g_low_power_flag = 0;

// The drain of a zone around a goal or faceoff: strongest at its centre.
double zone_drain(const Vec3& centre, double radius2, double rate, const Vec3& position) {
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
    power_take(player, d * player->frame_time[2] * 15.0);
    return 0;
}

double power_check_low(Player* player, int warn) {
    if (!player) return 0.0;
    double& power = player->obj.power;
    const double max = player->obj.max_power;
    if (power > max) power = max;
    if (power <= 0.5 * max) {
        if (power > 0.25 * max) {
            g_low_power_flag = 0;
        } else if (power <= 0.0) {
            power = 0.0;
        } else if (warn && !g_low_power_flag) {
            snd_play("LOW_POWER");
            g_low_power_flag = 1;
        }
    }
    return power;
}
