// Cycle motion: the frame of every cycle, the jump, the four controls, the
// models' matrices and the effects of crashes.
#include "3d_world/cycle.h"

#include "3d_world/ball.h"
#include "3d_world/camera.h"
#include "3d_world/gadget.h"
#include "3d_world/magnet.h"
#include "3d_world/player.h"
#include "3d_world/power.h"
#include "3d_world/team.h"
#include "3d_world/weapon.h"
#include "3d_world/world.h"
#include "ai/ai.h"
#include "core/input.h"
#include "core/level.h"
#include "core/options.h"
#include "devices/kbd.h"
#include "devices/snd.h"
#include "platform/kit3d/rw.h"

#include <cmath>

namespace {

// Turn rates, heights and jump steps smaller than this count as zero.
constexpr double kZero = 0.0001;
constexpr int kMaxSubSteps = 5;

double sign(double v) { return v > 0.0 ? 1.0 : (v < 0.0 ? -1.0 : 0.0); }

bool is_local(const Player* player) { return player && player == local_player; }

// Takes off a single full turn, so the result is below 360 in size only while the input stays
// under 720; callers add a small amount per frame.
double wrap_tilt(double tilt) {
    if (tilt >= 360.0) return tilt - 360.0;
    if (tilt <= -360.0) return tilt + 360.0;
    return tilt;
}

// A frame's amount of a rate per 1/15 s.
double step_of(const Player* player, double rate) { return rate * player->world->dt * 15.0; }

// The controls of every cycle stand still while an opponent's DEMON holds the
// local player's cycle.
bool controls_held(const Player* player) {
    // A player without a world counts as held too, which lets the four controls use player->world
    // after this test.
    return !player->world || (local_player && local_player->control != CONTROL_LOCAL);
}

// Whether a key of the keyboard's steering bindings is held.
bool steering_key_held() {
    for (int i = 0; i < input_actions.count; ++i) {
        const InputAction* binding = input_action_at(i);
        if (!binding || binding->action != ACT_HORZ_DISPLACE || binding->device != DEV_KEYBOARD) continue;
        for (const int key : {binding->param_a, binding->param_b})
            if (key > 0 && key < 256 && kbd_is_down(key)) return true;
    }
    return false;
}

// The speed a throttle reaches, kept within the power-scaled limits.
void set_speed(Player* player, double v, double x, double top, double reverse) {
    double& speed = player->obj.speed;
    // A pull past a limit brings the speed up to that limit but never pulls back a cycle that is
    // already beyond it: with top 10 and speed 12, a forward pull giving v = 13 leaves the speed
    // at 12.
    if (v > top && x > 0.0) {
        if (speed < top) speed = top;
    } else if (v < reverse && x < 0.0) {
        if (speed > reverse) speed = reverse;
    } else {
        speed = v;
    }
}

template <class F>
void each_active_player(World3D* world, F f) {
    for (uint32_t t = 0; world->teams && t < world->team_count; ++t) {
        Team* team = world->teams[t];
        if (!team || !team->active) continue;
        for (uint32_t j = 0; j < team->player_count; ++j) {
            Player* player = team_player(team, j);
            if (player && player->active) f(player);
        }
    }
}

// A cycle lifted by a VBLAST gadget: no speed, no turning, rolling up; it
// drops the gadget when it comes down through the surface.
void vblast_lift(World3D* world, Player* player) {
    WorldObject& obj = player->obj;
    Gadget* gadget = player->gadget;
    obj.speed = 0.0;
    obj.turn = 0.0;
    player->jump_dz = 0.0;
    const double r = world->shape_ops.add_height(world, &obj, gadget->data_a * player->frame_time[1] * 15.0);
    // A negative result reverses the gadget's own rate, so the following frames move the cycle the
    // other way.
    if (r < 0.0) gadget->data_a = -gadget->data_a;
    obj.tilt += gadget->data_b * player->frame_time[1] * 15.0;
    if (obj.tilt > 90.0) obj.tilt = 90.0;
    // The shape's height has the opposite sign to obj.height. A shape height of 3 gives obj.height
    // = -3, below the surface, and adding that -3 to the shape's height brings it back to 0.
    obj.height = -world->shape_ops.get_height(world, &obj);
    if (obj.height < 0.0) {
        world->shape_ops.add_height(world, &obj, obj.height);
        obj.height = 0.0;
        gadget_drop(world, gadget);
    }
}

void engine_sound(Player* player) {
    // The call below passes the local player's position and body for every cycle's sound, so it
    // can't be made without a local player.
    if (!local_player) return;
    const bool local = is_local(player);
    snd_loop_update(player->engine_sound, player->obj.power, std::fabs(player->obj.speed), 1, local ? 1 : 0,
                    &player->obj.position.x, local ? 0 : 1, 0, &local_player->obj);
}

}  // namespace

uint8_t player_frame_all(Level* level, World3D* world) {
    ai_control_all(world);
    for (uint32_t t = 0; level && t < level->team_count; ++t) {
        Team* team = level_team(level, t);
        if (!team || !team->active) continue;
        for (uint32_t j = 0; j < team->player_count; ++j) {
            Player* player = team_player(team, j);
            if (!player || !player->active) continue;
            // Must be filled before the physics: turning and the VBLAST lift read frame_time[1],
            // the jump reads frame_time[0].
            for (double& time : player->frame_time) time = world->dt;
            power_drain_frame(player->world ? player->world : world, player);
            // Every machine keeps every cycle's power within its limits; the
            // warning is the local player's own.
            if (player != local_player) power_check_low(player, 0);
        }
    }
    power_check_low(local_player, 1);
    player_physics_all(level, world);
    // Tested after the physics because exit requests are carried out there. When the local
    // player's world is no longer the current one, the weapon step is left out of this frame.
    if (local_player && level && static_cast<uint32_t>(local_player->world_index) != level->current_world)
        return 3;
    weapon_step_all(world);
    return 6;
}

uint8_t player_physics_all(Level*, World3D* world) {
    double fastest = 0.0;
    double narrowest = 100.0;
    each_active_player(world, [&](Player* player) {
        WorldObject& obj = player->obj;
        // A cycle still in another world of the level moves on that world's shape.
        World3D* own = player->world ? player->world : world;
        // Read once, before the lift can drop the gadget, so a cycle that comes down in this frame
        // still skips its jump step until the next one. The lift also zeroes the turn rate, which
        // skips the turning below.
        const bool lifted = gadget_held(player, GADGET_VBLAST);
        if (lifted) vblast_lift(own, player);
        if (std::fabs(obj.turn) > kZero) {
            own->shape_ops.turn(own, &obj, obj.turn * player->frame_time[1] * 15.0);
            obj_update_forward(own, &obj);
            // The lean builds up by a quarter of the turn rate per frame and player_jump_step
            // clamps it near the ground: a steady turn of 4 leans 1, 2, 3, 4 and stays there if
            // max_tilt allows.
            obj.tilt += obj.turn * 0.25;
        }
        if (std::fabs(obj.speed) > fastest) fastest = std::fabs(obj.speed);
        if (obj.width < narrowest) narrowest = obj.width;
        if (!lifted) player_jump_step(own, player);
    });
    // Sub-steps short enough that no cycle passes through another; a width of
    // zero or less counts as the narrowest possible.
    int n = 1;
    if (narrowest > 0.0) {
        const double ratio = fastest / narrowest;
        // A fastest speed of 30 and a narrowest width of 8 give 3.75, so 3 steps. The cap is
        // tested before the cast so that a huge ratio can't overflow the int.
        n = ratio >= kMaxSubSteps ? kMaxSubSteps : static_cast<int>(ratio);
    } else if (fastest > 0.0) {
        n = kMaxSubSteps;
    }
    // Slow cycles give a ratio below 1, which truncates to 0; the physics still needs one step.
    if (n < 1) n = 1;
    obj_physics_step(world, n);
    // A second pass, because end points and sounds must follow the positions the physics has just
    // set for all cycles.
    each_active_player(world, [&](Player* player) {
        player_update_ends(player->world ? player->world : world, player);
        engine_sound(player);
        if (player->active && player->obj.exit_request) {
            input_perform_action(world, player, ACT_EXIT_ARENA, DEV_NOTHING, 0.0, nullptr);
            // Cleared after the action so that one request leaves the arena once.
            player->obj.exit_request = 0;
        }
        // Direct steering lasts one frame.
        if ((player->control == CONTROL_LOCAL || player->control == CONTROL_REMOTE) && player->direct_steer)
            player->obj.turn = 0.0;
    });
    return 6;
}

void player_update_ends(World3D* world, Player* player) {
    WorldObject& obj = player->obj;
    const double half = obj.length * 0.5;
    const Vec3 front = obj.position + obj.forward * half;
    const Vec3 rear = obj.position - obj.forward * half;
    player->front_end[0] = front.x;
    player->front_end[1] = front.y;
    player->front_end[2] = front.z;
    player->rear_end[0] = rear.x;
    player->rear_end[1] = rear.y;
    player->rear_end[2] = rear.z;
    // This operation is optional for a shape, unlike the height and turn operations, which are
    // called without a test.
    if (world && world->shape_ops.update_frame) world->shape_ops.update_frame(world, &obj);
}

void player_clamp_tilt(World3D*, Player* player) {
    WorldObject& obj = player->obj;
    obj.tilt = wrap_tilt(obj.tilt);
    // The lean may not exceed the turn rate on the side of the turn: at turn 3 a tilt of 5 becomes
    // 3, while -2 is kept. Without a turn the cycle stands upright at once. The limits of the
    // cycle itself are applied last.
    if (std::fabs(obj.turn) < kZero)
        obj.tilt = 0.0;
    else if (obj.turn > 0.0)
        obj.tilt = obj.tilt < obj.turn ? obj.tilt : obj.turn;
    else
        obj.tilt = obj.tilt > obj.turn ? obj.tilt : obj.turn;
    if (obj.tilt > obj.max_tilt)
        obj.tilt = obj.max_tilt;
    else if (obj.tilt < obj.min_tilt)
        obj.tilt = obj.min_tilt;
}

int player_jump_step(World3D* world, Player* player) {
    WorldObject& obj = player->obj;
    // jump_dz is the height step of one frame and vertical_speed the change of that step. With an
    // impulse of 2 and g * t = 0.5, the steps are 1.5, 2.5 and 3, so the height runs 1.5, 4, 7.
    const double t = player->frame_time[0];
    const double g = world->physics2;
    bool started = false;
    if (player->jump_request) {
        // The cost is taken before power_effective is read for the impulse on the next line.
        power_take(player, player->jump_cost * t * 15.0);
        const double b = power_effective(player) * player->jump_strength * t * 15.0;
        if (player->vertical_speed <= 0.0) {
            player->vertical_speed = b;
            if (obj.height <= kZero && player->jump_strength * obj.power > 0.5 && is_local(player))
                snd_play("JUMP_START");
        } else {
            // Holding the jump while rising adds lift.
            player->vertical_speed += b;
        }
        player->jump_request = 0;
        // Keeps the landing sound quiet when a jump is too weak to leave the ground in its first
        // frame.
        started = true;
    } else if (std::fabs(player->jump_dz) < kZero && obj.height <= 0.0) {
        player->vertical_speed = 0.0;
        player->jump_dz = 0.0;
        // On the ground a positive pitch halves each frame, 8, 4, 2, until it drops under kZero; a
        // negative one goes to 0 at once.
        obj.pitch = obj.pitch < kZero ? 0.0 : obj.pitch * 0.5;
        player_clamp_tilt(world, player);
        return 0;
    }
    player->vertical_speed -= g * t;
    player->jump_dz += player->vertical_speed;
    // The ceiling sinks with the power. At power 0.5 and vertical 40 it is 20, so a step of 5 from
    // height 18 is cut to 2. If the power falls while the cycle is up, the step turns negative and
    // brings it down to the new ceiling.
    const double ceiling = obj.power * world->vertical;
    const double h = obj.height + player->jump_dz;
    if (h > ceiling) {
        player->jump_dz = ceiling - obj.height;
        // A cycle still rising at the ceiling starts to fall from here instead of pushing against
        // it.
        if (player->vertical_speed > 0.0) player->vertical_speed = -g;
    } else if (h <= 0.0) {
        player->vertical_speed = 0.0;
        // The step is cut to reach exactly height 0, so the cycle doesn't sink through the
        // surface.
        player->jump_dz = -obj.height;
        if (is_local(player) && !started) snd_play("JUMP_LAND");
    } else {
        // The pitch follows the climb and the speed: a step of 2 at speed 20 adds 2 per frame.
        // Falling or driving in reverse changes the sign, and the sum is held within 10 either
        // way.
        obj.pitch += player->jump_dz * obj.speed / 20.0;
        if (obj.pitch > 10.0) obj.pitch = 10.0;
        if (obj.pitch < -10.0) obj.pitch = -10.0;
    }
    obj.height += player->jump_dz;
    // Rising means a negative change for the shape, whose heights run the other way. The height is
    // then read back, so obj.height holds what the shape reports and not the sum above.
    world->shape_ops.add_height(world, &obj, -player->jump_dz);
    obj.height = -world->shape_ops.get_height(world, &obj);
    // Clearing both values ends the jump; a leftover jump_dz would keep the next call out of the
    // resting branch.
    if (std::fabs(obj.height) < kZero) {
        player->jump_dz = 0.0;
        player->vertical_speed = 0.0;
    }
    if (obj.height <= world->vertical / 5.0)
        player_clamp_tilt(world, player);
    else
        obj.tilt = wrap_tilt(obj.tilt + obj.turn);  // high in the air a cycle rolls with its turn
    return 1;
}

// ---- Controls ---------------------------------------------------------------------------------

void player_steer_relative(Player* player, double x) {
    if (controls_held(player)) return;
    WorldObject& obj = player->obj;
    // max_tilt, scaled by power, also serves as the largest turn rate; player_clamp_tilt uses it
    // unscaled for the lean.
    const double limit = power_scale(obj.max_tilt, power_effective(player));
    double target;
    // A held steering key counts as input even when its value is still under the dead zone, so
    // centring doesn't work against it.
    if (std::fabs(x) >= 0.05 || steering_key_held()) {
        target = obj.turn + x * limit;
    } else {
        // No input: the turn rate centres itself.
        const double rate = g_options.auto_centre * player->world->dt * 15.0;
        // The rate is squared: 0.5 leaves 0.75 of the turn, 0.2 leaves 0.96. A rate above 1 would
        // make the factor negative and swing the turn to the other side, so it stops at 0.
        double f = 1.0 - rate * rate;
        if (f < 0.0) f = 0.0;
        target = obj.turn * f;
        if (std::fabs(target) < kZero) target = 0.0;
    }
    const double s = step_of(player, obj.turn_accel);
    // The turn rate moves by at most s per call: from 2 towards 5 with s = 1 it reaches 3.
    if (std::fabs(target - obj.turn) > s) target = obj.turn + sign(target - obj.turn) * s;
    if (std::fabs(target) > limit) target = sign(obj.turn) * limit;
    obj.turn = target;
}

void player_steer_absolute(Player* player, double x) {
    if (controls_held(player)) return;
    WorldObject& obj = player->obj;
    const double limit = power_scale(obj.max_tilt, power_effective(player));
    const double s = step_of(player, obj.turn_accel);
    // Here x names the turn rate itself as a share of the limit, where the relative control adds
    // to the present rate. A target within one step s is taken directly.
    double target = x * limit;
    if (std::fabs(target - obj.turn) > s) {
        if (std::fabs(x) < kZero) {
            // The stick is centred: ease back towards straight ahead.
            target = obj.turn - sign(obj.turn) * s;
            if (sign(target) != sign(obj.turn)) target = 0.0;
        } else {
            target = obj.turn + sign(x) * s;
        }
    }
    if (std::fabs(target - obj.turn) > s) target = obj.turn + sign(target - obj.turn) * s;
    if (std::fabs(target) > limit) target = sign(obj.turn) * limit;
    obj.turn = target;
}

void player_throttle_relative(Player* player, double x) {
    if (controls_held(player)) return;
    WorldObject& obj = player->obj;
    const double pe = power_effective(player);
    const double top = power_scale(obj.max_speed, pe);
    const double reverse = power_scale(obj.min_speed, pe);
    if (std::fabs(x) < kZero) {
        // Without input the cycle coasts: friction 0.6 over a frame of 0.1 keeps 0.94 of the
        // speed, so 50 becomes 47. The floor of 0 stops a long frame from reversing it.
        double f = 1.0 - player->world->friction * player->frame_time[0];
        if (f < 0.0) f = 0.0;
        obj.speed *= f;
        return;
    }
    double v;
    if (x > 0.0) {
        // The gain is x * accel for each call, with no frame time in it; player_throttle_absolute
        // scales its acceleration by the frame.
        v = obj.speed + x * obj.accel;
    } else if (obj.speed > 0.0) {
        // Braking stops the cycle; only the next pull reverses it.
        v = obj.speed + x * obj.braking;
        if (v < 0.0) v = 0.0;
    } else {
        v = obj.speed + x * obj.reverse_accel;
    }
    set_speed(player, v, x, top, reverse);
}

void player_throttle_absolute(Player* player, double x) {
    if (controls_held(player)) return;
    WorldObject& obj = player->obj;
    const double pe = power_effective(player);
    const double top = power_scale(obj.max_speed, pe);
    const double reverse = power_scale(obj.min_speed, pe);
    // x is a share of top in both directions, and set_speed holds a backward pull at reverse: with
    // top 60 and reverse -20, x = -1 asks for -60 but the speed settles at -20.
    double v = x * top;
    // Within one braking step this branch is passed over and v stands as computed, which for x = 0
    // is a full stop.
    if (std::fabs(x) < 0.05 && std::fabs(v - obj.speed) > obj.braking) {
        // Throttle released: brake once per call, stopping at standstill.
        v = obj.speed - sign(obj.speed) * obj.braking;
        if (sign(v) != sign(obj.speed)) v = 0.0;
    } else if (x > 0.0 && std::fabs(v - obj.speed) > step_of(player, obj.accel)) {
        v = obj.speed + step_of(player, obj.accel);
    } else if (x < 0.0 && obj.speed > 0.0 && std::fabs(v - obj.speed) > step_of(player, obj.braking)) {
        // A backward pull slows forward motion at the braking rate; once the speed is below zero
        // the reverse_accel rate applies.
        v = obj.speed - step_of(player, obj.braking);
    } else if (x < 0.0 && obj.speed < 0.0 && std::fabs(v - obj.speed) > step_of(player, obj.reverse_accel)) {
        v = obj.speed - step_of(player, obj.reverse_accel);
    }
    set_speed(player, v, x, top, reverse);
}

// ---- Models ------------------------------------------------------------------------------------

void player_update_matrices(World3D* world) {
    for (uint32_t t = 0; world->teams && t < world->team_count; ++t) {
        const Team* team = world->teams[t];
        for (uint32_t j = 0; team && j < team->player_count; ++j) {
            Player* player = team_player(team, j);
            if (player && player->active) player_update_matrix(world, player);
        }
    }
}

void player_update_matrix(World3D* world, Player* player) {
    WorldObject& obj = player->obj;
    // A cycle in another world is left alone, as its position and frame belong to that world's
    // shape.
    if (!obj.clump || !obj.matrix || player->world != world) return;
    // Up (0, 1, 0) and forward (0, 0, 1) give side (1, 0, 0), so the rows side, up, forward form
    // the identity for an unturned cycle. Swapping the operands would mirror the model.
    Vec3 side = vec3_cross(obj.up, obj.forward);
    const bool has_side = math_normalize(&side) >= 0.0;
    const Vec3 rows[3] = {side, obj.up, obj.forward};
    for (int r = 0; r < 3; ++r) {
        rw_matrix_set_element(obj.matrix, r, 0, static_cast<RwReal>(rows[r].x));
        rw_matrix_set_element(obj.matrix, r, 1, static_cast<RwReal>(rows[r].y));
        rw_matrix_set_element(obj.matrix, r, 2, static_cast<RwReal>(rows[r].z));
    }
    // The translation row stays zero until both rotations are done. They are concatenated after
    // the matrix, so a position already in it would be swung about the world's origin.
    for (int c = 0; c < 3; ++c) rw_matrix_set_element(obj.matrix, 3, c, 0.0f);
    // Pitch about the side, then lean about the heading (a degenerate frame
    // has no side to pitch about).
    if (has_side)
        rw_matrix_rotate(obj.matrix, static_cast<RwReal>(side.x), static_cast<RwReal>(side.y),
                         static_cast<RwReal>(side.z), static_cast<RwReal>(-obj.pitch), RW_POSTCONCAT);
    rw_matrix_rotate(obj.matrix, static_cast<RwReal>(obj.forward.x), static_cast<RwReal>(obj.forward.y),
                     static_cast<RwReal>(obj.forward.z), static_cast<RwReal>(-obj.tilt), RW_POSTCONCAT);
    // Models are placed at a tenth of the physics units: a position of 250 becomes 25.
    const Vec3 p = obj.position * 0.1;
    rw_matrix_set_element(obj.matrix, 3, 0, static_cast<RwReal>(p.x));
    rw_matrix_set_element(obj.matrix, 3, 1, static_cast<RwReal>(p.y));
    rw_matrix_set_element(obj.matrix, 3, 2, static_cast<RwReal>(p.z));
    // Replaces the clump's transform, so nothing adds up from frame to frame and the matrix must
    // be complete here.
    rw_clump_transform(obj.clump, obj.matrix, RW_REPLACE);
}

// ---- Crashes -------------------------------------------------------------------------------------

void player_hit_effects(World3D* world, Player* player, double impact) {
    player_clamp_tilt(world, player);
    if (is_local(player)) {
        // The view is thrown against the turn and the motion: impact 0.4 while turning positively
        // gives a roll of -4. A cycle that isn't turning gets no roll, and one standing still no
        // tilt.
        g_view.shake_roll = static_cast<float>(-sign(player->obj.turn) * impact * 10.0);
        g_view.shake_tilt = static_cast<float>(-sign(player->obj.speed) * impact * 10.0);
    }
    // Ball and gadget each have their own threshold and an impact equal to it is enough; the power
    // loss below has none and grows with the impact.
    if (impact >= player->ball_loss_impact && player->held_ball) magnet_release(world, player, 1);
    if (impact >= player->gadget_loss_impact && player->gadget) gadget_drop(world, player->gadget);
    power_take(player, player->impact_power_rate * impact);
    if (player->control == CONTROL_COMPUTER) ai_reset(player);
}

void player_crash_pair(World3D* world, Player* a, Player* b, double impact) {
    if ((is_local(a) || is_local(b)) && local_player)
        snd_play_at("CRASH", 1.0, 0, &local_player->obj.position.x, 0, 0, &local_player->obj);
    // Must come before the hit effects, which may drop the gadget that is tested and passed here.
    // When both cycles hold a DEMON, only a's takes effect.
    if (gadget_held(a, GADGET_DEMON))
        demon_touch(world, a->gadget, a, b);
    else if (gadget_held(b, GADGET_DEMON))
        demon_touch(world, b->gadget, b, a);
    player_hit_effects(world, a, impact);
    player_hit_effects(world, b, impact);
}

// A crash into something else has neither the crash sound nor the DEMON touch of a pair; the
// effects on the cycle are the same.
void player_crash_single(World3D* world, Player* player, double impact) { player_hit_effects(world, player, impact); }
