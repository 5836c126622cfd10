// Power sources and the cycles' power.
#include "3d_world/power.h"

#include "3d_world/player.h"
#include "3d_world/world.h"
#include "core/err.h"
#include "core/mem.h"
#include "platform/kit3d/rw.h"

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
