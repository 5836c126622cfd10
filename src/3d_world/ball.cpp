// Balls and faceoffs.
#include "3d_world/ball.h"

#include "3d_world/world.h"
#include "3d_world/world_kit.h"
#include "core/err.h"
#include "core/game.h"
#include "core/mem.h"
#include "platform/kit3d/rw.h"

#include <string>

int ball_eject_pending = 0;
Raster* ball_marker_mask = nullptr;

namespace {

// A ball's heading of rest: its own direction per index.
Vec3 rest_forward(const Ball* ball) {
    Vec3 f = {static_cast<double>(ball->index), 0.0, 3.0 - ball->index};
    math_normalize(&f);
    return f;
}

}  // namespace

bool ball_is_free(const Ball* ball) {
    return ball->in_play && !ball->at_faceoff && !ball->in_goal && !ball->holder;
}

int faceoff_init(World3D*, Faceoff* faceoff) {
    faceoff->depth = 100.0;
    faceoff->rise = 10.0;
    ball_eject_pending = 0;
    return 1;
}

void faceoff_free(World3D*, Faceoff* faceoff) {
    if (!faceoff) return;
    mem_free(faceoff->loc);
    rw_clump_destroy(faceoff->clump);
    mem_free(faceoff);
}

void faceoff_free_all(World3D* world) {
    for (uint32_t i = 0; world->faceoffs && i < world->faceoff_count; ++i) {
        faceoff_free(world, world->faceoffs[i]);
        world->faceoffs[i] = nullptr;
    }
}

int ball_create(World3D* world, Ball* ball) {
    ball->steal_timer = 0;
    ball->obj.speed = 2.0;
    ball->obj.radius = 3.0;
    ball->friction = 0.05;
    ball->holder = nullptr;
    ball->magnet_factor = 1.0;
    ball->in_goal = 0;
    ball->in_play = 1;
    ball->at_faceoff = 0;
    ball->last_holder = nullptr;
    ball->faceoff = nullptr;
    ball->goal = nullptr;
    ball->color[0] = 1.0f;
    ball->color[1] = 0.1f;
    ball->color[2] = 0.0f;
    if (!ball->obj.matrix) ball->obj.matrix = rw_matrix_create();
    if (!ball->obj.matrix) {
        err_log("Ball", "Could not create matrix");
        return -1;
    }
    ball->obj.forward = rest_forward(ball);
    mem_free(ball->obj.loc);
    ball->obj.loc = nullptr;
    if (world->shape_ops.locate(world, &ball->obj) < 0) return -1;
    if (!world->faceoffs || world->faceoff_count == 0) {
        err_log("Ball", "No faceoff for ball");
        return -1;
    }
    const uint32_t last = world->faceoff_count - 1;
    const uint32_t index = static_cast<uint32_t>(ball->index) < last ? static_cast<uint32_t>(ball->index) : last;
    faceoff_put_ball(world, world->faceoffs[index], ball);
    ball->obj.ahead = ball->obj.position + ball->obj.forward;
    return 0;
}

void faceoff_put_ball(World3D* world, Faceoff* faceoff, Ball* ball) {
    if (!faceoff || !ball) {
        err_log("faceoff", "Null pointer passed for putting ball in faceoff");
        return;
    }
    if (!ball->in_play) return;
    if (ball_eject_pending) {
        ball->in_play = 0;
        ball->holder = nullptr;
        ball_eject_pending = 0;
        return;
    }
    WorldObject* obj = &ball->obj;
    world_scene_remove_clump(obj->clump);
    world_scene_remove_clump(ball->marker);
    ball->at_faceoff = 1;
    ball->faceoff = faceoff;
    obj->position = faceoff->position;
    obj->ahead = obj->position + obj->forward;
    const ShapeOps& ops = world->shape_ops;
    if (obj->loc && faceoff->loc) {
        ops.copy_loc(obj->loc, faceoff->loc);
        ops.loc_to_frame(world, &obj->position, &obj->forward, &obj->up, &obj->centre, obj->loc);
    }
    ops.update_frame(world, obj);
    ops.add_height(world, obj, faceoff->depth);
    obj->height = -ops.get_height(world, obj);
    obj->speed = 2.0;
    world_matrix_set_translation(obj->matrix, obj->position);
    if (obj->clump && obj->matrix) rw_clump_transform(obj->clump, obj->matrix, RW_REPLACE);
}

void ball_make_marker(World3D* world, Ball* ball) {
    if (!ball_marker_mask) return;
    rw_clump_destroy(ball->marker);
    ball->marker = nullptr;
    const Game* game = world->game ? world->game : &g_game;
    const std::string name = std::string(game->model_path) + "ball.bmp";
    if (!ball->marker_texture) ball->marker_texture = rw_texture_read(name.c_str());
    if (ball->marker_texture && rw_texture_apply_mask(ball->marker_texture, ball_marker_mask))
        ball->marker = rw_raster_make_sprite(ball->marker_texture);
    rw_error_take();
}

void ball_free(World3D*, Ball* ball) {
    if (!ball) return;
    rw_clump_destroy(ball->marker);
    rw_texture_destroy(ball->marker_texture);
    rw_clump_destroy(ball->obj.clump);
    rw_matrix_destroy(ball->obj.matrix);
    mem_free(ball->obj.loc);
    mem_free(ball);
}

int ball_free_all(World3D* world) {
    for (uint32_t i = 0; world->balls && i < world->ball_count; ++i) {
        ball_free(world, world->balls[i]);
        world->balls[i] = nullptr;
    }
    return 0;
}

// Balls wait at their faceoffs until the balls' own motion is built: the pass
// keeps the steal timers and the speed limit.
void ball_step_all(World3D* world) {
    if (world->mode != WORLD_MODE_GAME) return;
    for (uint32_t i = 0; world->balls && i < world->ball_count; ++i) {
        Ball* ball = world->balls[i];
        if (!ball || !ball->in_play) continue;
        if (ball->steal_timer > 0) ball->steal_timer = ball->steal_timer > 5 ? 0 : ball->steal_timer + 1;
        if (ball->obj.speed > 60.0) ball->obj.speed = 60.0;
        if (ball->obj.speed < -60.0) ball->obj.speed = -60.0;
    }
}
