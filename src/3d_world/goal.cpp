// Goals: placement and spin of the score models, scoring, and the scored
// ball's return to a faceoff.
#include "3d_world/goal.h"

#include "3d_world/ball.h"
#include "3d_world/player.h"
#include "3d_world/power.h"
#include "3d_world/score.h"
#include "3d_world/team.h"
#include "3d_world/world.h"
#include "3d_world/world_kit.h"
#include "core/err.h"
#include "core/mem.h"
#include "devices/snd.h"
#include "platform/kit3d/rw.h"

#include <cmath>

namespace {

// The starting squared distance while no closest object is known, equal to about 3162 units.
constexpr double kNoClosest = 10000000.0;

// The colour is borrowed and must stay valid while the polygons are painted.
struct PartPaint {
    const float* colour;
    float reflectance[3];  // ambient, diffuse, specular; negative leaves one
};

Polygon* paint_polygon(Polygon* polygon, void* data) {
    const PartPaint* paint = static_cast<const PartPaint*>(data);
    rw_polygon_set_color(polygon, paint->colour[0], paint->colour[1], paint->colour[2]);
    if (paint->reflectance[0] >= 0.0f) rw_polygon_set_ambient(polygon, paint->reflectance[0]);
    if (paint->reflectance[1] >= 0.0f) rw_polygon_set_diffuse(polygon, paint->reflectance[1]);
    if (paint->reflectance[2] >= 0.0f) rw_polygon_set_specular(polygon, paint->reflectance[2]);
    return polygon;
}

// A score model without a part of this tag is left as it is, with no log line.
void paint_part(Clump* score_clump, int tag, PartPaint paint) {
    if (Clump* part = rw_clump_find_by_tag(score_clump, tag)) rw_clump_for_all_polygons_data(part, paint_polygon, &paint);
}

int goals_against(const World3D* world, int index) {
    // A missing score or an index outside the table counts as no goals, so callers need no check
    // of their own.
    if (!world->score || index < 0 || index >= SCORE_MAX_TEAMS) return 0;
    return world->score->goals_against[index];
}

// The faceoff a ball of goal or ball number i returns to.
Faceoff* faceoff_for(World3D* world, int i) {
    if (!world->faceoffs || world->faceoff_count == 0) return nullptr;
    const uint32_t last = world->faceoff_count - 1;
    // Negative numbers become 0 before the cast, which would otherwise make them huge and select
    // the last faceoff. With three faceoffs, -1 gives the first and 5 the third.
    const uint32_t n = i < 0 ? 0 : static_cast<uint32_t>(i);
    return world->faceoffs[n < last ? n : last];
}

}  // namespace

int goal_init(World3D*, Goal* goal) {
    goal->clump = nullptr;
    goal->score_clump = nullptr;
    goal->matrix = nullptr;
    goal->ball = nullptr;
    goal->closest = nullptr;
    goal->closest_dist2 = kNoClosest;
    goal->miss_dist2 = kNoClosest;
    goal->sink_depth = 100.0;
    // The goal owns this magnet and goal_free releases it. Success is 1 here, whereas goal_setup
    // returns 0.
    goal->magnet = magnet_new();
    return goal->magnet ? 1 : -1;
}

int goal_setup(World3D*, Goal* goal) {
    if (!goal->score_clump) return 0;
    // A matrix from an earlier setup is used again, so repeating the call does not leak one.
    if (!goal->matrix) goal->matrix = rw_matrix_create();
    if (!goal->matrix) return -1;
    Vec3 side = vec3_cross(goal->up, goal->at);
    // The cross product has length 1 only if up and at are perpendicular unit vectors, so it is
    // normalized before it serves as an axis.
    math_normalize(&side);
    world_matrix_set_frame(goal->matrix, side, goal->up, goal->at, goal->position + goal->up * goal->score_height);
    rw_clump_transform(goal->score_clump, goal->matrix, RW_REPLACE);
    // From here the matrix turns the score model about its own axis.
    rw_matrix_identity(goal->matrix);
    return 0;
}

// Everything the goal owns goes with it; the ball and the closest object are only pointed to and
// are left alone.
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

void goal_spin_all(World3D* world) {
    // The table cosine of the frame's half turn per second, with a positive sine.
    const double c = math_cos_deg(world->dt * 180.0);
    // Taking the sine from the cosine keeps the sum of their squares at 1 whatever the table's
    // rounding, so repeated turns do not scale the model. The positive root suits frames of up to
    // one second; a frame of 1/30 second turns 6 degrees.
    const double s = std::sqrt(c < 1.0 ? 1.0 - c * c : 0.0);
    for (uint32_t i = 0; world->goals && i < world->goal_count; ++i) {
        Goal* goal = world->goals[i];
        if (!goal || !goal->score_clump || !goal->matrix) continue;
        rw_matrix_identity(goal->matrix);
        rw_matrix_set_element(goal->matrix, 0, 0, static_cast<RwReal>(c));
        rw_matrix_set_element(goal->matrix, 0, 2, static_cast<RwReal>(-s));
        rw_matrix_set_element(goal->matrix, 2, 0, static_cast<RwReal>(s));
        rw_matrix_set_element(goal->matrix, 2, 2, static_cast<RwReal>(c));
        // The turn is combined with the joint's current transform, so the angle builds up over the
        // frames although the matrix holds one frame's step.
        rw_clump_joint_transform(goal->score_clump, goal->matrix, RW_POSTCONCAT);
    }
}

void goal_show_scores(World3D* world) {
    for (uint32_t i = 0; world->goals && i < world->goal_count; ++i) {
        const Goal* goal = world->goals[i];
        const Team* team = goal ? world_team(world, goal->index) : nullptr;
        if (!team || !goal->score_clump) continue;
        const int against = goals_against(world, goal->index);
        PartPaint paint = {team->hud_colour, {team->lighting[0], team->lighting[1], team->lighting[2]}};
        if (world->goal_limit == 3) {
            // One segment lights up per goal.
            if (against >= 1 && against <= 3) paint_part(goal->score_clump, against, paint);
            continue;
        }
        // Otherwise all three brighten with the share of the top score.
        paint.reflectance[0] =
            static_cast<float>(static_cast<double>(against) / score_top(world) * team->lighting[0]);
        // Only the ambient share changes. With 2 goals against, a top score of 5 and an ambient
        // lighting of 0.5 it is 0.2; the cast to double keeps 2 / 5 from becoming 0.
        for (int tag = 1; tag <= 3; ++tag) paint_part(goal->score_clump, tag, paint);
    }
}

void goal_score_ball(World3D* world, Goal* goal, Ball* ball) {
    if (!goal || !ball) {
        err_log("Goal", "Null pointer passed for putting ball in goal");
        return;
    }
    if (!ball->in_play) return;
    snd_play("GOAL_SCORED");
    WorldObject* obj = &ball->obj;
    const ShapeOps& ops = world->shape_ops;
    obj->position = goal->position;
    obj->ahead = obj->position + obj->forward;
    if (obj->loc && goal->loc) {
        // Where both have a map location, the ball takes the goal's and its frame is computed
        // again from it, so location and position agree.
        ops.copy_loc(obj->loc, goal->loc);
        ops.loc_to_frame(world, &obj->position, &obj->forward, &obj->up, &obj->centre, obj->loc);
    }
    ops.update_frame(world, obj);
    ball->in_goal = 1;
    obj->speed = 0.0;
    // Ball and goal point to each other while the ball is held; goal_hold_ball clears the goal's
    // side when it lets go.
    ball->goal = goal;
    goal->ball = ball;
    world_scene_remove_clump(obj->clump);
    world_scene_remove_clump(ball->marker);
    world_matrix_set_translation(obj->matrix, obj->position);
    // The goal is counted before the display is painted, since goal_show_scores reads the tally.
    score_goal_against(world, goal->index, ball);
    goal_show_scores(world);
    // The last holder gets the power whichever team it belongs to.
    if (ball->last_holder) power_give(ball->last_holder, 1.0);
}

void goal_hold_ball(World3D* world, Goal* goal, Ball* ball) {
    if (!goal || !ball) {
        err_log("Goal", "Null pointer passed for updating ball in goal");
        return;
    }
    if (!ball->in_play) {
        goal->ball = nullptr;
        return;
    }
    WorldObject* obj = &ball->obj;
    const ShapeOps& ops = world->shape_ops;
    // The height is tested before the ball is raised. With sink_depth 100 and radius 5, a ball
    // starting at height 0 reaches 110 after eleven calls and is released by the twelfth.
    if (ops.get_height(world, obj) >= goal->sink_depth + obj->radius) {
        snd_play("CROWD_DELIGHT");
        ball->in_goal = 0;
        // The goal's index picks the faceoff. Without any faceoff the ball is released where it
        // is.
        if (Faceoff* faceoff = faceoff_for(world, goal->index)) faceoff_put_ball(world, faceoff, ball);
        goal->ball = nullptr;
        return;
    }
    ops.add_height(world, obj, 10.0);
    // The matrix must have the new position before it is copied to the model, or the model would
    // trail one step behind.
    world_matrix_set_translation(obj->matrix, obj->position);
    if (obj->clump && obj->matrix) rw_clump_transform(obj->clump, obj->matrix, RW_REPLACE);
}
