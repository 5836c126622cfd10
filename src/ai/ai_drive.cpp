// Computer-player driving: a new plan when the last is used up, then one
// frame of it. Speed and turn rate are written into the cycle within its
// power's limits; the magnet, weapon, jump and exit go through the input
// actions, as a person's do.
#include "ai/ai.h"

#include "3d_world/magnet.h"
#include "3d_world/player.h"
#include "3d_world/power.h"
#include "3d_world/team.h"
#include "3d_world/weapon.h"
#include "3d_world/world.h"
#include "core/input.h"

#include <cmath>

namespace {

AiPlan* plan_of(Player* player) { return static_cast<AiPlan*>(player->obj.ai_state); }

double sign(double v) { return v > 0.0 ? 1.0 : (v < 0.0 ? -1.0 : 0.0); }

void act(World3D* world, Player* player, uint8_t action) {
    input_perform_action(world, player, action, DEV_NOTHING, 0.0, nullptr);
}

template <class F>
void each_team_player(World3D* world, F f) {
    for (uint32_t t = 0; world->teams && t < world->team_count; ++t) {
        Team* team = world->teams[t];
        if (!team || !team->active) continue;
        for (uint32_t j = 0; j < team->player_count; ++j)
            if (Player* player = team_player(team, j)) f(player);
    }
}

}  // namespace

void ai_control_all(World3D* world) {
    if (!world) return;
    each_team_player(world, [](Player* player) {
        if (player->world) ai_control_cycle(player->world, player);
    });
}

void ai_control_cycle(World3D* world, Player* player) {
    if (!player_is_active(player) || !plan_of(player)) return;
    if (!player->obj.ai_ready) ai_decide(world, player);
    ai_drive_step(world, player);
    if (plan_of(player)->steps <= 0) player->obj.ai_ready = 0;
}

void ai_decide(World3D* world, Player* player) {
    AiPlan* plan = plan_of(player);
    // Cycles driven by a person, here or on another machine, are never planned.
    if (player->control != CONTROL_COMPUTER || !plan) return;
    if (world->mode == WORLD_MODE_RACE) {
        ai_race_plan(world, player);
        return;
    }
    if (!player->held_ball && player->magnet && player->magnet->on) act(world, player, ACT_TOGGLE_MAGNET);
    if (player->weapon && !player->weapon->released) act(world, player, ACT_WEAPON_END_FIRE);
    AiState state{};
    state.world = world;
    state.player = player;
    const uint8_t code = ai_run_script(&state);
    if (code == AI_KEEP) {
        plan->steps = state.steps;
    } else if (code == AI_WANDER) {
        ai_random_plan(world, player);
        plan->steps = state.steps;
    } else {
        plan->action = code;
        plan->steps = state.steps;
        plan->speed = state.speed;
        plan->turn = state.turn;
        plan->target = state.target;
        plan->target_loc = state.target_loc;
        plan->reach = state.reach;
        plan->aim = state.aim;
    }
    player->obj.ai_ready = 1;
}

namespace {

// A steering plan of 4 to 11 frames: the first draw of a random plan.
AiPlan* steering_plan(Player* player) {
    AiPlan* plan = plan_of(player);
    plan->action = AI_STEER;
    plan->steps = math_rand() % 8 + 4;
    return plan;
}

}  // namespace

void ai_random_plan(World3D*, Player* player) {
    // Three draws, in this order.
    AiPlan* plan = steering_plan(player);
    const WorldObject& obj = player->obj;
    plan->speed = math_random(__FILE__, __LINE__, obj.max_speed * 0.5, obj.max_speed);
    plan->turn = math_random(__FILE__, __LINE__, -obj.max_tilt, obj.max_tilt);
    player->obj.ai_ready = 1;
}

void ai_race_plan(World3D*, Player* player) {
    AiPlan* plan = steering_plan(player);
    const WorldObject& obj = player->obj;
    const double pe = power_effective(player);
    const double top = power_scale(obj.max_speed, pe);
    const double v = math_random(__FILE__, __LINE__, top * 0.9, top);
    // Far below its cruising speed a cycle gains its acceleration a plan.
    if (v > obj.speed + obj.accel) {
        plan->steps = 1;
        plan->speed = obj.speed + obj.accel;
    } else {
        plan->speed = v;
    }
    const double limit = power_scale(obj.max_tilt, pe);
    plan->turn = math_random(__FILE__, __LINE__, -limit, limit);
    player->obj.ai_ready = 1;
}

void ai_drive_step(World3D* world, Player* player) {
    AiPlan* plan = plan_of(player);
    if (!player->obj.ai_ready || !plan) return;
    WorldObject& obj = player->obj;
    plan->steps -= 1;
    const double s0 = obj.speed;
    const double t0 = obj.turn;
    ai_apply_plan(world, player, plan);
    // A game's plans are distances and angles for this frame.
    if (world->mode == WORLD_MODE_GAME && world->dt > 0.0) {
        obj.speed /= world->dt * 15.0;
        obj.turn /= world->dt * 15.0;
    }
    const double pe = power_effective(player);
    const double top = power_scale(obj.max_speed, pe);
    if (obj.speed > top) obj.speed = top;
    const double limit = power_scale(obj.max_tilt, pe);
    if (obj.turn > limit) obj.turn = limit;
    if (obj.turn < -limit) obj.turn = -limit;
    const double a = obj.accel * world->dt * 15.0;
    if (std::fabs(obj.speed - s0) > a * 1.5) obj.speed = s0 + sign(obj.speed - s0) * a * 2.0;
    const double u = obj.turn_accel * world->dt * 15.0;
    if (std::fabs(obj.turn - t0) > u) obj.turn = t0 + sign(obj.turn - t0) * u;
}

void ai_apply_plan(World3D* world, Player* player, AiPlan* plan) {
    WorldObject& obj = player->obj;
    const bool magnet_on = player->magnet && player->magnet->on;
    switch (plan->action) {
    case AI_STEER:
        obj.speed = plan->speed;
        obj.turn = plan->turn;
        break;
    case AI_POWER:
        ai_track_target(world, player, plan);
        obj.speed = plan->speed;
        obj.turn = plan->bearing;
        break;
    case AI_SEEK:
        ai_track_target(world, player, plan);
        obj.speed = plan->speed > plan->distance ? plan->distance : plan->speed;
        obj.turn = plan->bearing;
        if (plan->distance < plan->reach) {
            // Behind and close: back up at the planned speed while turning.
            if (std::fabs(plan->bearing) > 90.0) obj.speed = -plan->speed;
            if (std::fabs(plan->bearing) < plan->aim) ai_reset(player);
        }
        break;
    case AI_ATTRACT:
    case AI_REPEL:
    case AI_FIRE:
    case AI_JUMP:
    case AI_FINISH:
        obj.speed = plan->speed;
        obj.turn = plan->turn;
        if (plan->action == AI_ATTRACT && !magnet_on) act(world, player, ACT_TOGGLE_MAGNET);
        if (plan->action == AI_REPEL && magnet_on) act(world, player, ACT_TOGGLE_MAGNET);
        if (plan->action == AI_FIRE && player->weapon) {
            if (player->weapon->released == 1) act(world, player, ACT_WEAPON_START_FIRE);
            if (plan->steps == 0) act(world, player, ACT_WEAPON_END_FIRE);
        }
        if (plan->action == AI_JUMP) act(world, player, ACT_JUMP);
        if (plan->action == AI_FINISH && plan->steps == 0) act(world, player, ACT_EXIT_ARENA);
        break;
    default: break;  // speed and turn rate stay as they are
    }
}

void ai_track_target(World3D* world, Player* player, AiPlan* plan) {
    if (!plan->target) return;
    // A location the shape rejects leaves distance and bearing as they were.
    if (world->shape_ops.distance_bearing(world, &player->obj, plan->target, plan->target_loc, &plan->bearing,
                                          &plan->distance) < 0)
        return;
    plan->bearing = math_wrap_180(plan->bearing);
}

void ai_race_finish(World3D* world) {
    each_team_player(world, [world](Player* player) {
        AiPlan* plan = plan_of(player);
        if (player->control != CONTROL_COMPUTER || !plan || !world->shape_ops.distance_to_finish) return;
        const double d = world->shape_ops.distance_to_finish(world, player);
        if (!(d > 0.0)) return;
        // The frames it takes at full speed, 1 to 15 (15 for a cycle that
        // cannot move).
        const double frames = player->obj.max_speed > 0.0 ? d / player->obj.max_speed : 15.0;
        plan->action = AI_FINISH;
        plan->steps = frames >= 15.0 ? 15 : frames < 1.0 ? 1 : static_cast<int32_t>(frames);
        player->obj.ai_ready = 1;
    });
}
