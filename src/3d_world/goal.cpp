// Goals and magnets.
#include "3d_world/goal.h"

#include "3d_world/ball.h"
#include "3d_world/player.h"
#include "3d_world/script_args.h"
#include "3d_world/team.h"
#include "3d_world/world.h"
#include "3d_world/world_kit.h"
#include "core/err.h"
#include "core/mem.h"
#include "platform/kit3d/rw.h"

#include <cmath>

namespace {

bool pullable(const Ball* ball) { return ball_is_free(ball); }

// A switched-on cycle magnet pulls the free balls towards the cycle's front.
void magnet_cycle_pull(World3D* world, Player* cycle) {
    Magnet* magnet = cycle->magnet;
    const Vec3 front = {cycle->front_end[0], cycle->front_end[1], cycle->front_end[2]};
    for (uint32_t i = 0; world->balls && i < world->ball_count; ++i) {
        Ball* ball = world->balls[i];
        if (ball && pullable(ball) && ball->steal_timer == 0)
            magnet_pull_ball(world, magnet, magnet_force(world, cycle), &front, ball, 1);
    }
}

// A goal's magnet pulls every free ball and keeps the one that came closest.
void magnet_goal(World3D* world, Goal* goal) {
    for (uint32_t i = 0; world->balls && i < world->ball_count; ++i) {
        Ball* ball = world->balls[i];
        if (!ball || !pullable(ball)) continue;
        const double s = vec3_length2(ball->obj.position - goal->position);
        magnet_pull_ball(world, goal->magnet, magnet_goal_force(world, goal), &goal->position, ball, 1);
        if (s < goal->closest_dist2) {
            goal->closest = ball;
            goal->closest_dist2 = s;
        } else if (goal->closest == ball) {
            goal->closest = nullptr;
            goal->closest_dist2 = 10000000.0;
        }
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
    magnet->charge = 1.0;
    magnet->max = 1.0;
    magnet->range2 = 30000.0;
    magnet->force = 5.0 * magnet->range2;
    magnet->capture = 50.0;
    magnet->launch = 20.0;
    return magnet;
}

int magnet_parse(Magnet* magnet, int argc, char** argv) {
    if (argc < 7) {
        err_log("magnet", "not enough args in script command");
        return 0;
    }
    magnet->rate = arg_real(argv[0]);
    magnet->cost = arg_real(argv[1]);
    magnet->drain = arg_real(argv[2]);
    magnet->max = arg_real(argv[3]);
    const double range = arg_real(argv[4]);
    magnet->range2 = range * range;
    magnet->capture = arg_real(argv[5]);
    magnet->launch = arg_real(argv[6]);
    magnet->force = 5.0 * magnet->range2;
    return 1;
}

int goal_init(World3D*, Goal* goal) {
    goal->clump = nullptr;
    goal->score_clump = nullptr;
    goal->matrix = nullptr;
    goal->ball = nullptr;
    goal->closest = nullptr;
    goal->closest_dist2 = 10000000.0;
    goal->sink_depth = 100.0;
    goal->magnet = magnet_new();
    return goal->magnet ? 1 : -1;
}

int goal_setup(World3D*, Goal* goal) {
    if (!goal->score_clump) return 0;
    goal->matrix = rw_matrix_create();
    if (!goal->matrix) return -1;
    Vec3 side = vec3_cross(goal->up, goal->at);
    math_normalize(&side);
    world_matrix_set_frame(goal->matrix, side, goal->up, goal->at, goal->position + goal->up * goal->score_height);
    rw_clump_transform(goal->score_clump, goal->matrix, RW_REPLACE);
    // The matrix then turns the score model about its own axis.
    rw_matrix_identity(goal->matrix);
    return 0;
}

void goal_free(World3D*, Goal* goal) {
    if (!goal) return;
    mem_free(goal->loc);
    mem_free(goal->magnet);
    rw_clump_destroy(goal->clump);
    rw_clump_destroy(goal->score_clump);
    rw_matrix_destroy(goal->matrix);
    mem_free(goal);
}

void goal_free_all(World3D* world) {
    for (uint32_t i = 0; world->goals && i < world->goal_count; ++i) {
        goal_free(world, world->goals[i]);
        world->goals[i] = nullptr;
    }
}

double magnet_pull_ball(World3D* world, Magnet* magnet, double f, const Vec3* p, Ball* ball, int scaled) {
    if (!magnet || !ball->in_play) return 0.0;
    Vec3 v = ball->obj.forward * ball->obj.speed;
    Vec3 d = *p - ball->obj.position;
    const double s = vec3_length2(d);
    if (s >= magnet->range2) return 0.0;
    // A ball at the very point has no direction to be pulled in.
    if (math_normalize(&d) < 0.0) return 0.0;
    const double g = scaled ? f * ball->magnet_factor / s : f;
    v = v + d * g;
    const double speed = vec3_length(v);
    ball->obj.speed = speed;
    if (speed > 0.0) {
        const Vec3 direction = v / speed;
        world->shape_ops.set_direction(world, &ball->obj, &direction);
    }
    return g;
}

double magnet_force(World3D*, Player* cycle) {
    return cycle->magnet ? cycle->magnet->force * cycle->magnet->charge : 0.0;
}

double magnet_goal_force(World3D*, Goal* goal) {
    return goal->magnet ? goal->magnet->force * goal->magnet->charge : 0.0;
}

void magnet_pass(World3D* world) {
    if (!world->shape_ops.set_direction) return;
    for (uint32_t t = 0; world->teams && t < world->team_count; ++t) {
        const Team* team = world->teams[t];
        for (uint32_t j = 0; team && j < team->player_count; ++j) {
            Player* cycle = team_player(team, j);
            if (cycle && cycle->active && cycle->obj.clump && cycle->magnet && cycle->magnet->on)
                magnet_cycle_pull(world, cycle);
        }
    }
    for (uint32_t i = 0; world->goals && i < world->goal_count; ++i)
        if (world->goals[i]) magnet_goal(world, world->goals[i]);
}

int magnet_off(Player* cycle, int) {
    if (!cycle || !cycle->magnet) return 1;
    cycle->magnet->on = 0;
    if (cycle->obj.clump)
        if (Clump* part = rw_clump_find_by_tag(cycle->obj.clump, 2))
            rw_clump_for_all_polygons_real(part, [](Polygon* p, RwReal v) { return rw_polygon_set_ambient(p, v); },
                                           0.0f);
    // A carried ball is shot off by the ball code once balls can be shot.
    return 1;
}

int magnet_empty_flag = 0;

int magnet_toggle(World3D*, Player* cycle) {
    if (!cycle || !cycle->magnet) return 0;
    if (cycle->magnet->on)
        magnet_off(cycle, 1);
    else
        cycle->magnet->on = 1;
    return cycle->magnet->on;
}

void goal_spin_all(World3D* world) {
    const double angle = world->dt * 180.0;
    for (uint32_t i = 0; world->goals && i < world->goal_count; ++i) {
        Goal* goal = world->goals[i];
        if (!goal || !goal->score_clump || !goal->matrix) continue;
        const RwReal c = static_cast<RwReal>(math_cos_deg(angle));
        const RwReal s = std::sqrt(std::fmax(0.0f, 1.0f - c * c));
        const RwReal rows[16] = {c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 0, 0, 0, 1};
        rw_matrix_set_elements(goal->matrix, rows);
        rw_clump_joint_transform(goal->score_clump, goal->matrix, RW_POSTCONCAT);
    }
}
