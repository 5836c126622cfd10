// Magnets of goals and cycles: pulls, catches, steals, capture, drain and
// recharge.
#include "3d_world/magnet.h"

#include "3d_world/ball.h"
#include "3d_world/gadget.h"
#include "3d_world/goal.h"
#include "3d_world/player.h"
#include "3d_world/power.h"
#include "3d_world/team.h"
#include "3d_world/world.h"
#include "core/err.h"
#include "core/mem.h"
#include "core/script.h"
#include "devices/snd.h"
#include "platform/kit3d/rw.h"

// Runs the magnets of cycles and goals. magnet_pass visits the active cycles first and then the
// goals; magnet_cycle sends a switched-on magnet to magnet_cycle_pull and a switched-off one to
// magnet_release. Cycles and goals both act on balls through magnet_pull_ball, which changes a
// ball's speed and direction and returns the strength used. The charge ties the parts together: it
// scales the force, decides who loses a ball in a steal, falls while the magnet is on and is
// refilled from the cycle's power while it is off. Here magnet_empty_flag is only ever raised.
int magnet_empty_flag = 0;

namespace {

constexpr double kNoClosest = 10000000.0;

// The null test matters: without it a null player would count as local whenever local_player is
// null too.
bool is_local(const Player* player) { return player && player == local_player; }

Vec3 front_of(const Player* cycle) { return {cycle->front_end[0], cycle->front_end[1], cycle->front_end[2]}; }

Polygon* set_ambient(Polygon* polygon, RwReal value) { return rw_polygon_set_ambient(polygon, value); }

// The ball the cycle holds, when it is still in play; a held ball that left
// play is forgotten.
Ball* carried_ball(Player* cycle) {
    if (cycle->held_ball && !cycle->held_ball->in_play) cycle->held_ball = nullptr;
    return cycle->held_ball;
}

// Pull, and steal from a weaker holder, every ball within reach.
void pull_balls(World3D* world, Player* cycle) {
    Magnet* magnet = cycle->magnet;
    const Vec3 front = front_of(cycle);
    // With GADGET_HOG the pull is unscaled, so it neither weakens with distance nor depends on the
    // ball's magnet_factor.
    const int scaled = gadget_held(cycle, GADGET_HOG) ? 0 : 1;
    for (uint32_t i = 0; world->balls && i < world->ball_count; ++i) {
        Ball* ball = world->balls[i];
        // Held balls are deliberately not skipped, because a steal needs the pull measured on
        // them. A nonzero steal_timer keeps a ball that was just stolen from being pulled or
        // stolen again by the next cycle in the pass.
        if (!ball || !ball->in_play || ball->in_goal || ball->at_faceoff || ball->steal_timer != 0) continue;
        const double pull = magnet_pull_ball(world, magnet, magnet_force(world, cycle), &front, ball, scaled);
        Player* holder = ball->holder;
        if (!holder || holder == cycle || !holder->magnet) continue;
        // With the default magnet at full charge the force is 150000. On a ball 50 units away with
        // magnet_factor 1 the pull is 150000 / 2500 = 60, so a holder whose charge is below 0.6
        // loses the ball.
        if (pull / 100.0 > holder->magnet->charge) {
            if (is_local(cycle) || is_local(holder)) snd_play("BALL_STEAL");
            // The holder and the ball point at each other, so both links are cleared together;
            // leaving one would keep a ball tied to a cycle that no longer has it.
            holder->held_ball = nullptr;
            ball->holder = nullptr;
            ball->steal_timer = 1;
        }
    }
}

// Catch the first free ball within the catch radius ahead of the cycle.
void catch_ball(World3D* world, Player* cycle) {
    const Magnet* magnet = cycle->magnet;
    const Vec3 front = front_of(cycle);
    const Vec3 heading = cycle->obj.ahead - cycle->obj.position;
    for (uint32_t i = 0; world->balls && i < world->ball_count; ++i) {
        Ball* ball = world->balls[i];
        if (!ball || !ball_is_free(ball)) continue;
        // Distance is measured from the front end, but the test below takes its direction from the
        // cycle's position, so a ball near the nose still has to lie in the half-space ahead.
        // Written as a negated less-than, the test also rejects a NaN distance.
        if (!(vec3_length2(ball->obj.position - front) < magnet->capture * magnet->capture)) continue;
        if (!(vec3_dot(heading, ball->obj.position - cycle->obj.position) > 0.0)) continue;
        ball_catch(world, ball, cycle);
        if (is_local(cycle)) snd_play("BALL_CATCH");
        return;
    }
}

}  // namespace

Magnet* magnet_new() {
    Magnet* magnet = static_cast<Magnet*>(mem_try_get(sizeof(Magnet)));
    if (!magnet) return nullptr;
    magnet->on = 0;
    magnet->rate = 0.05;
    magnet->cost = 0.1;
    magnet->drain = 0.005;
    magnet->max = 1.0;
    magnet->charge = magnet->max;
    magnet->range2 = 30000.0;
    // Tying the force to range2 fixes the pull at the edge of reach: at full default charge and
    // magnet_factor 1 it is 150000 / 30000 = 5, whatever the range.
    magnet->force = 5.0 * magnet->range2;
    magnet->capture = 50.0;
    magnet->launch = 20.0;
    return magnet;
}

int magnet_parse(Magnet* magnet, int argc, char** argv) {
    if (argc < 7 || !argv) {
        err_log("magnet", "not enough args in script command");
        return 0;
    }
    if (!magnet) return 0;
    magnet->rate = script_arg_real(argv[0]);
    magnet->cost = script_arg_real(argv[1]);
    magnet->drain = script_arg_real(argv[2]);
    magnet->max = script_arg_real(argv[3]);
    const double range = script_arg_real(argv[4]);
    // The range is given as a plain distance and kept squared, so that reach can be tested without
    // a square root. A range of 200 gives range2 40000 and, below, force 200000.
    magnet->range2 = range * range;
    magnet->capture = script_arg_real(argv[5]);
    magnet->launch = script_arg_real(argv[6]);
    magnet->force = 5.0 * magnet->range2;
    return 1;
}

void magnet_pass(World3D* world) {
    for (uint32_t t = 0; world->teams && t < world->team_count; ++t) {
        const Team* team = world->teams[t];
        for (uint32_t j = 0; team && j < team->player_count; ++j) {
            Player* cycle = team_player(team, j);
            if (cycle && cycle->active) magnet_cycle(world, cycle);
        }
    }
    for (uint32_t i = 0; world->goals && i < world->goal_count; ++i)
        if (world->goals[i]) magnet_goal(world, world->goals[i]);
}

int magnet_cycle(World3D* world, Player* cycle) {
    if (!cycle->obj.clump || !cycle->magnet) return 0;
    if (cycle->magnet->on)
        magnet_cycle_pull(world, cycle, 0);
    else
        magnet_release(world, cycle, 0);
    return cycle->magnet->on;
}

void magnet_cycle_pull(World3D* world, Player* cycle, int switch_on) {
    Magnet* magnet = cycle->magnet;
    if (!magnet) return;
    bool carrying = carried_ball(cycle) != nullptr;
    if (switch_on && !magnet->on) magnet_on(cycle, 1);
    magnet_glow(cycle, magnet->charge * 2.0);
    if (!carrying) pull_balls(world, cycle);
    carrying = carried_ball(cycle) != nullptr;
    if (!carrying) catch_ball(world, cycle);
    // Draining comes last and also runs while a ball is carried, so holding a ball costs charge
    // just as pulling does. The glow set above therefore shows the charge from before this step.
    magnet_drain(world, cycle);
}

void magnet_goal(World3D* world, Goal* goal) {
    if (!goal->magnet) return;
    const double capture2 = goal->magnet->capture * goal->magnet->capture;
    for (uint32_t i = 0; world->balls && i < world->ball_count; ++i) {
        Ball* ball = world->balls[i];
        if (!ball || !ball_is_free(ball)) continue;
        const double s = vec3_length2(ball->obj.position - goal->position);
        magnet_pull_ball(world, goal->magnet, magnet_goal_force(world, goal), &goal->position, ball, 1);
        const Team* team = world_team(world, goal->index);
        // Only an active team's goal captures. For an inactive team a ball inside the radius falls
        // through to the near-miss tracking below.
        if (capture2 > s && team && team->active) {
            goal_score_ball(world, goal, ball);
        } else if (s < goal->closest_dist2 && s < goal->miss_dist2) {
            // While the ball keeps approaching, this branch runs again each pass and lowers
            // closest_dist2.
            goal->closest = ball;
            goal->closest_dist2 = s;
            goal->miss_dist2 = kNoClosest;
        } else if (goal->closest == ball && s > goal->closest_dist2) {
            // It has stopped approaching (a ball standing still has not).
            goal->closest = nullptr;
            goal->closest_dist2 = kNoClosest;
            // Remembering where the ball turned away stops the sounds from repeating. If the
            // tracked ball goes from squared distance 400 to 420, the miss is announced once; a
            // ball at 450 is then ignored, and one at 410 is tracked again.
            goal->miss_dist2 = s;
            snd_play("GOAL_NEAR_MISS");
            snd_play("CROWD_DISAPPOINT");
        }
    }
}

double magnet_force(World3D*, Player* cycle) {
    return cycle->magnet ? cycle->magnet->force * cycle->magnet->charge : 0.0;
}

double magnet_charge_fraction(const Magnet* magnet) {
    // An empty maximum has no fraction to show.
    return magnet && magnet->max != 0.0 ? magnet->charge / magnet->max : 0.0;
}

double magnet_goal_force(World3D*, Goal* goal) {
    return goal->magnet ? goal->magnet->force * goal->magnet->charge : 0.0;
}

double magnet_pull_ball(World3D* world, Magnet* magnet, double f, const Vec3* p, Ball* ball, int scaled) {
    if (!magnet || !ball->in_play) return 0.0;
    Vec3 v = ball->obj.forward * ball->obj.speed;
    Vec3 d = *p - ball->obj.position;
    // Must be taken before math_normalize, which overwrites d with its unit vector.
    const double s = vec3_length2(d);
    if (s >= magnet->range2) return 0.0;
    // A ball at the very point has no direction to be pulled in (and the
    // inverse square would divide by zero).
    if (math_normalize(&d) < 0.0) return 0.0;
    const double g = scaled ? f * ball->magnet_factor / s : f;
    // The pull is added as a velocity, then split again into speed and direction. A ball moving at
    // (3, 0, 0) with a pull of 4 along z ends with speed 5 and direction (0.6, 0, 0.8).
    v = v + d * g;
    const double speed = vec3_length(v);
    ball->obj.speed = speed;
    // When the pull exactly cancels the motion there is no direction to derive, so the ball keeps
    // its old one and the division by zero is avoided.
    if (speed > 0.0) {
        const Vec3 direction = v / speed;
        world->shape_ops.set_direction(world, &ball->obj, &direction);
    }
    return g;
}

int magnet_toggle(World3D*, Player* cycle) {
    if (!cycle->magnet) return 0;
    if (cycle->magnet->on)
        magnet_off(cycle, 1);
    else
        magnet_on(cycle, 1);
    return cycle->magnet->on;
}

int magnet_on(Player* cycle, int sound) {
    if (!cycle->magnet) return 1;
    cycle->magnet->on = 1;
    if (sound && is_local(cycle)) snd_play("MAG_ON");
    return 1;
}

int magnet_off(Player* cycle, int was_on) {
    // Tested before the ball is let go below, so that a cycle carrying a ball makes no switch-off
    // sound here.
    if (was_on && is_local(cycle) && !cycle->held_ball) snd_play("MAG_OFF");
    if (cycle->magnet) cycle->magnet->on = 0;
    magnet_glow(cycle, 0.0);
    if (cycle->held_ball && cycle->world) {
        ball_shoot(cycle->world, cycle->held_ball, cycle);
    } else if (Ball* ball = cycle->held_ball) {
        // A cycle in no world lets its ball go where it is.
        ball->holder = nullptr;
        cycle->held_ball = nullptr;
    }
    return 1;
}

void magnet_release(World3D* world, Player* cycle, int switch_off) {
    if (switch_off && cycle->magnet && cycle->magnet->on) magnet_off(cycle, 1);
    if (cycle->held_ball) ball_shoot(world, cycle->held_ball, cycle);
    magnet_recharge(world, cycle);
}

void magnet_drain(World3D* world, Player* cycle) {
    Magnet* magnet = cycle->magnet;
    if (!magnet || gadget_held(cycle, GADGET_HOG)) return;
    // Scaling by dt makes the loss independent of the number of sub-steps. The default drain of
    // 0.005 costs 0.075 a second, so a full charge of 1.0 lasts about 13 seconds.
    magnet->charge -= magnet->drain * world->dt * 15.0;
    magnet_clamp(magnet);
    if (magnet->charge <= 0.0 && magnet->on && is_local(cycle)) magnet_empty_flag = 1;
}

void magnet_recharge(World3D*, Player* cycle) {
    Magnet* magnet = cycle->magnet;
    if (!magnet || magnet->charge >= magnet->max) return;
    // The magnet holds at most max x power: as power falls it weakens, and
    // the charge it gives up goes back into power at the same cost.
    const double limit = magnet->max * cycle->obj.power;
    double c = magnet->rate * cycle->obj.power;
    // With max 1 and power 0.5 the limit is 0.5 and the normal step 0.025. A charge of 0.49 gains
    // only 0.01, while a charge of 0.8 gets c = -0.3, which makes the power_take amount negative
    // as well.
    if (magnet->charge + c > limit) c = limit - magnet->charge;
    magnet->charge += c;
    power_take(cycle, c * magnet->cost);
    magnet_clamp(magnet);
}

double magnet_clamp(Magnet* magnet) {
    if (magnet->charge > magnet->max) magnet->charge = magnet->max;
    if (magnet->charge <= 0.0) magnet->charge = 0.0;
    return magnet->charge;
}

void magnet_glow(Player* cycle, double ambient) {
    if (!cycle->obj.clump) return;
    if (Clump* part = rw_clump_find_by_tag(cycle->obj.clump, 2))
        rw_clump_for_all_polygons_real(part, set_ambient, static_cast<RwReal>(ambient));
}
