// Balls and faceoffs: rising from a faceoff, sliding free, bouncing off
// cycles, being carried and shot.
#include "3d_world/ball.h"

#include "3d_world/goal.h"
#include "3d_world/magnet.h"
#include "3d_world/player.h"
#include "3d_world/team.h"
#include "3d_world/world.h"
#include "3d_world/world_kit.h"
#include "ai/ai.h"
#include "core/err.h"
#include "core/game.h"
#include "core/mem.h"
#include "core/startup.h"
#include "devices/snd.h"
#include "model/model_error.h"
#include "platform/kit3d/rw.h"

#include <cstdio>
#include <string>

// Carries balls through their states: rising at a faceoff, held in a goal, carried by a cycle or
// free. ball_step_all runs once per frame and calls ball_update, which picks the handling by
// state, and then ball_bounce. ball_create and faceoff_put_ball start a ball below its faceoff,
// faceoff_update frees it, ball_catch ties it to a cycle and ball_shoot lets it go. A ball's
// holder and the cycle's held_ball point at each other and must change together. The height field
// is the negated result of get_height, and a positive add_height lowers the ball.
int ball_eject_pending = 0;

namespace {

constexpr double kShootWithoutCharge = 3.0;
constexpr double kSpeedLimit = 60.0;
constexpr double kFall = 10.0;
constexpr double kNearLimit = 100001.0;  // squared distance of the nearest ball heard

// A ball's heading of rest: its own direction per index.
Vec3 rest_forward(const Ball* ball) {
    // Index 0 gives (0, 0, 3) and index 3 gives (3, 0, 0) before normalizing. The two parts add up
    // to 3, so the vector is never zero.
    Vec3 f = {static_cast<double>(ball->index), 0.0, 3.0 - ball->index};
    math_normalize(&f);
    return f;
}

bool is_local(const Player* player) { return player && player == local_player; }

void transform(Clump* clump, Matrix* matrix) {
    if (clump && matrix) rw_clump_transform(clump, matrix, RW_REPLACE);
}

// The ball's clump at its position, its marker there at twice the scale.
void place_models(Ball* ball) {
    // Both models share one matrix, so order matters: the ball is transformed first, and the
    // scaling that follows reaches the marker alone.
    Matrix* matrix = ball->obj.matrix;
    if (!matrix) return;
    world_matrix_set_translation(matrix, ball->obj.position);
    transform(ball->obj.clump, matrix);
    if (!ball->marker) return;
    rw_matrix_scale(matrix, 2.0f, 2.0f, 2.0f, RW_PRECONCAT);
    transform(ball->marker, matrix);
}

void leave_scenes(Ball* ball) {
    world_scene_remove_clump(ball->obj.clump);
    world_scene_remove_clump(ball->marker);
}

// Every computer-driven cycle of the world that is in play decides anew.
void reset_computer_players(World3D* world) {
    // Called when a ball is caught, because the riders' earlier choices were made before it had
    // this holder. Empty teams and player slots are passed over.
    for (uint32_t t = 0; world->teams && t < world->team_count; ++t) {
        const Team* team = world->teams[t];
        for (uint32_t j = 0; team && j < team->player_count; ++j) {
            Player* player = team_player(team, j);
            if (player && player->active && player->control == CONTROL_COMPUTER && player->world == world)
                ai_reset(player);
        }
    }
}

}  // namespace

bool ball_is_free(const Ball* ball) {
    return ball->in_play && !ball->at_faceoff && !ball->in_goal && !ball->holder;
}

// ---- Faceoffs ------------------------------------------------------------------------------

int faceoff_init(World3D*, Faceoff* faceoff) {
    // The depth is how far below the surface a ball starts, the rise how far it comes up per call
    // of faceoff_update.
    faceoff->depth = 100.0;
    faceoff->rise = 10.0;
    // A new faceoff drops any ejection still waiting, so it does not cost this game a ball.
    ball_eject_pending = 0;
    return 1;
}

// Frees the faceoff and what it owns but leaves the world's pointer to it alone; faceoff_free_all
// clears the slots itself.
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

// Hides a ball below the faceoff, ready to rise. A ball out of play is left alone, and with an
// ejection pending the ball is retired instead.
void faceoff_put_ball(World3D* world, Faceoff* faceoff, Ball* ball) {
    if (!faceoff || !ball) {
        err_log("faceoff", "Null pointer passed for putting ball in faceoff");
        return;
    }
    if (!ball->in_play) return;
    if (ball_eject_pending) {
        // A team was ejected: this ball leaves the game.
        ball->in_play = 0;
        if (ball->holder) ball->holder->held_ball = nullptr;
        ball->holder = nullptr;
        // One ejection removes one ball, so the flag is cleared as soon as it has been used.
        ball_eject_pending = 0;
        return;
    }
    WorldObject* obj = &ball->obj;
    // The ball is drawn in no scene while it rises; faceoff_update adds it again at the surface.
    leave_scenes(ball);
    ball->at_faceoff = 1;
    ball->faceoff = faceoff;
    obj->position = faceoff->position;
    obj->ahead = obj->position + obj->forward;
    const ShapeOps& ops = world->shape_ops;
    if (obj->loc && faceoff->loc) {
        // The ball takes over the faceoff's place on the surface, and its position and directions
        // are then derived from that copy. Without a place on both sides, the plain position set
        // above stands.
        ops.copy_loc(obj->loc, faceoff->loc);
        ops.loc_to_frame(world, &obj->position, &obj->forward, &obj->up, &obj->centre, obj->loc);
    }
    ops.update_frame(world, obj);
    ops.add_height(world, obj, faceoff->depth);
    // Read back after the move, because faceoff_update and ball_update decide by this field.
    obj->height = -ops.get_height(world, obj);
    obj->speed = 2.0;
    world_matrix_set_translation(obj->matrix, obj->position);
    transform(obj->clump, obj->matrix);
}

void faceoff_update(World3D* world, Faceoff* faceoff, Ball* ball) {
    if (!faceoff || !ball) {
        err_log("Faceoff", "Null pointer in update faceoff");
        return;
    }
    if (!ball->in_play) return;
    WorldObject* obj = &ball->obj;
    const ShapeOps& ops = world->shape_ops;
    obj->height = -ops.get_height(world, obj);
    // Still below its resting height. With rise 10 and radius 3, a ball at -100 needs eleven calls
    // to reach 10, and the twelfth sets it free.
    if (obj->height < obj->radius) {
        // Up by the rise every frame, whatever the frame's length.
        ops.add_height(world, obj, -faceoff->rise);
        obj->height = -ops.get_height(world, obj);
    } else {
        char name[32];
        std::snprintf(name, sizeof name, "NEW_BALL%i", ball->index);
        snd_play(name);
        world_scene_add_clump(obj->scene, obj->clump);
        world_scene_add_clump(obj->scene, ball->marker);
        ops.set_height(world, obj, obj->radius);
        // The height the ball now stands at: a stale one would make it fall
        // through the surface as it comes free.
        obj->height = -ops.get_height(world, obj);
        obj->forward = rest_forward(ball);
        obj->ahead = obj->position + obj->forward;
        ball->at_faceoff = 0;
    }
    world_matrix_set_translation(obj->matrix, obj->position);
    transform(obj->clump, obj->matrix);
}

// ---- Balls ----------------------------------------------------------------------------------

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
    // A ball set up again keeps the matrix it has.
    if (!ball->obj.matrix) ball->obj.matrix = rw_matrix_create();
    if (!ball->obj.matrix) {
        err_log("Ball", "Could not create matrix");
        return -1;
    }
    ball->obj.forward = rest_forward(ball);
    // The old place is given up before locate finds a new one, so it is not leaked.
    obj_free_maploc(&ball->obj);
    if (world->shape_ops.locate(world, &ball->obj) < 0) return -1;
    if (!world->faceoffs || world->faceoff_count == 0) {
        err_log("Ball", "No faceoff for ball");
        return -1;
    }
    const uint32_t last = world->faceoff_count - 1;
    const uint32_t index = ball->index < 0 ? 0 : static_cast<uint32_t>(ball->index);
    // Balls beyond the number of faceoffs share the last one: with 2 faceoffs, index 3 uses number
    // 1. A negative index uses number 0.
    faceoff_put_ball(world, world->faceoffs[index < last ? index : last], ball);
    // Worked out again because the faceoff has moved the ball.
    ball->obj.ahead = ball->obj.position + ball->obj.forward;
    return 0;
}

void ball_make_marker(World3D* world, Ball* ball) { ball_make_marker_with(world, ball, startup_ball_mask()); }

void ball_make_marker_with(World3D* world, Ball* ball, const Raster* mask) {
    if (!mask) return;
    // Remembers whether an error was already waiting, so that the clean-up at the end takes only
    // errors raised here and leaves the earlier one for its reader.
    const bool error_pending = rw_error_get() != 0;
    // A world entered again makes its marker again: the earlier one goes.
    world_scene_remove_clump(ball->marker);
    rw_clump_destroy(ball->marker);
    ball->marker = nullptr;
    // The texture is read once and kept by the ball; later calls rebuild just the sprite.
    if (!ball->marker_texture) {
        const Game* game = world->game ? world->game : &g_game;
        const std::string name = std::string(game->model_path) + "ball.bmp";
        ball->marker_texture = rw_texture_read(name.c_str());
        if (!ball->marker_texture && !error_pending)
            err_log("Ball", ("No marker for the ball: " + name + ": " + model_error_take_text()).c_str());
    }
    if (ball->marker_texture && rw_texture_apply_mask(ball->marker_texture, mask))
        ball->marker = rw_raster_make_sprite(ball->marker_texture);
    // A missing or unfit image only leaves the ball without its marker.
    if (!error_pending) rw_error_take();
    place_models(ball);
}

// The ball owns its models, texture, matrix and place. Pointers to it held by the world or by a
// cycle are not cleared here.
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

// The ball changes to the cycle's scene, and both sides of the link are set. in_goal must be
// cleared, since ball_update tests it before the holder.
void ball_catch(World3D* world, Ball* ball, Player* cycle) {
    leave_scenes(ball);
    world_scene_add_clump(cycle->obj.scene, ball->obj.clump);
    // The rider does not see the marker of the ball it carries.
    if (!is_local(cycle)) world_scene_add_clump(cycle->obj.scene, ball->marker);
    ball_follow_holder(world, ball, cycle);
    cycle->held_ball = ball;
    ball->in_goal = 0;
    ball->holder = cycle;
    ball->last_holder = cycle;
    reset_computer_players(world);
}

void ball_shoot(World3D* world, Ball* ball, Player* cycle) {
    // A ball taken out of play is simply let go, without sound or launch.
    if (!ball->in_play) {
        ball->holder = nullptr;
        cycle->held_ball = nullptr;
        return;
    }
    if (is_local(cycle)) snd_play("BALL_SHOOT");
    // The cycle's own speed is added to the shot, but backward motion does not slow it: without
    // charge, speed 2 gives 3 + 2 = 5 and speed -4 gives 3.
    const double s = cycle->obj.speed > 0.0 ? cycle->obj.speed : 0.0;
    if (cycle->magnet && cycle->magnet->charge > 0.0) {
        ball->obj.speed = cycle->magnet->launch;
    } else {
        ball->obj.speed = kShootWithoutCharge;
        ai_reset(cycle);
    }
    ball->obj.speed += s;
    ball->obj.forward = cycle->obj.forward;
    ball->holder = nullptr;
    cycle->held_ball = nullptr;
    leave_scenes(ball);
    world_scene_add_clump(ball->obj.scene, ball->obj.clump);
    world_scene_add_clump(ball->obj.scene, ball->marker);
    // The link is already cut, so the cycle is passed in. The shot starts from the point where the
    // ball was held.
    ball_follow_holder(world, ball, cycle);
    world->shape_ops.update_frame(world, &ball->obj);
}

void ball_follow_holder(World3D* world, Ball* ball, Player* cycle) {
    if (!ball->in_play) return;
    WorldObject* obj = &ball->obj;
    const WorldObject& c = cycle->obj;
    const ShapeOps& ops = world->shape_ops;
    // Starts from the cycle's own place, so the moves below are measured from it.
    obj->height = c.height;
    obj->position = c.position;
    obj->ahead = c.ahead;
    obj->forward = c.forward;
    obj->centre = c.centre;
    if (obj->loc && c.loc) ops.copy_loc(obj->loc, c.loc);
    // On the surface ahead of the cycle, raised by the up offset.
    const double ahead_by = cycle->ball_offsets[0];
    const double up_by = cycle->ball_offsets[1];
    // Moving along the surface gives the ball a valid place and height of its own. The position
    // this yields is replaced further down by the one for drawing.
    ops.move(world, obj, ahead_by);
    ops.update_frame(world, obj);
    ops.add_height(world, obj, -up_by);
    obj->height = -ops.get_height(world, obj);
    // Drawn where the leaning, pitching cycle holds it.
    Vec3 o = c.forward * ahead_by + c.up * up_by;
    Vec3 side = vec3_cross(c.up, c.forward);
    math_normalize(&side);
    Mat3 r;
    mat3_rotate_table(-c.pitch, &side, &r);
    mat3_apply(&o, &o, &r);
    mat3_rotate_table(-c.tilt, &c.forward, &r);
    mat3_apply(&o, &o, &r);
    obj->position = c.position + o;
    obj->ahead = obj->position + obj->forward;
    place_models(ball);
}

void ball_update(World3D* world, Ball* ball) {
    if (!ball->in_play) return;
    // The order of these tests ranks the states: a faceoff comes before a goal and a goal before a
    // holder, and only a ball in none of them falls and slows down.
    if (ball->at_faceoff) {
        faceoff_update(world, ball->faceoff, ball);
        return;
    }
    if (ball->in_goal) {
        goal_hold_ball(world, ball->goal, ball);
        return;
    }
    if (ball->holder) {
        ball_follow_holder(world, ball, ball->holder);
        return;
    }
    WorldObject* obj = &ball->obj;
    if (obj->height > 0.0) {
        // Falls at most 10 per frame and never below the surface: from height 25 it drops by 10,
        // 10 and then 5.
        const double fall = obj->height < kFall ? obj->height : kFall;
        world->shape_ops.add_height(world, obj, fall);
        obj->height = -world->shape_ops.get_height(world, obj);
    }
    place_models(ball);
    // Both frictions act one after the other. With 0.05 for the ball and none for the world, speed
    // 60 becomes 57.
    obj->speed = obj->speed * (1.0 - ball->friction) * (1.0 - world->friction);
}

// Throws the ball off the first cycle found in reach and ignores the rest for this call. Returns 1
// for a hit and -1 for none. The cycle carrying this ball is skipped, as it is always close to it.
int ball_bounce(World3D* world, Ball* ball) {
    WorldObject* obj = &ball->obj;
    for (uint32_t t = 0; world->teams && t < world->team_count; ++t) {
        const Team* team = world->teams[t];
        for (uint32_t j = 0; team && j < team->player_count; ++j) {
            Player* cycle = team_player(team, j);
            // Cycles out of play or in another world are not there to hit.
            if (!cycle || !cycle->active || cycle->world != world || cycle->held_ball == ball) continue;
            // Only 0.6 of the cycle's radius counts: radii 3 and 5 give a reach of 3 + 3 = 6.
            // Squares are compared, which saves a root.
            const double reach = obj->radius + 0.6 * cycle->obj.radius;
            Vec3 d = obj->position - cycle->obj.position;
            if (!(vec3_length2(d) <= reach * reach)) continue;
            if (is_local(cycle)) snd_play("BALL_BUMP");
            // Centres that coincide give no direction: the ball keeps its
            // heading and is sent back along it.
            if (math_normalize(&d) < 0.0) {
                obj->speed = -2.0 * cycle->obj.speed;
            } else {
                obj->forward = d;
                // The ball leaves at twice the cycle's speed, whatever its own was, so a cycle
                // standing still stops it.
                obj->speed = 2.0 * cycle->obj.speed;
            }
            ball_update(world, ball);
            ball->last_holder = cycle;
            return 1;
        }
    }
    return -1;
}

void ball_step_all(World3D* world) {
    if (world->mode != WORLD_MODE_GAME) return;
    Ball* nearest = nullptr;
    double best = kNearLimit;
    for (uint32_t i = 0; world->balls && i < world->ball_count; ++i) {
        Ball* ball = world->balls[i];
        if (!ball || !ball->in_play) continue;
        // Zero means the timer is off. Once set to 1 it counts up to 6 and returns to 0 on the
        // sixth frame.
        if (ball->steal_timer > 0) ball->steal_timer = ball->steal_timer > 5 ? 0 : ball->steal_timer + 1;
        // Limited before the update, so a fast shot or bounce from the last frame is cut to 60 in
        // either direction.
        if (ball->obj.speed > kSpeedLimit) ball->obj.speed = kSpeedLimit;
        if (ball->obj.speed < -kSpeedLimit) ball->obj.speed = -kSpeedLimit;
        ball_update(world, ball);
        ball_bounce(world, ball);
        if (!local_player) continue;
        const double d = vec3_length2(ball->obj.position - local_player->obj.position);
        // Distances stay squared, so a ball farther than about 316 from the local player is not
        // heard.
        if (d < best) {
            best = d;
            nearest = ball;
        }
    }
    // One loop serves all balls and follows the nearest. It stops when none is near enough or
    // there is no local player.
    if (nearest)
        snd_loop_update("BALL_AMBIENT", 1.0, nearest->obj.speed, 1, 1, &nearest->obj.position.x, 1, 0,
                        &local_player->obj);
    else
        snd_loop_stop("BALL_AMBIENT");
}
