#include "3d_world/cycle.h"

#include "3d_world/camera.h"
#include "3d_world/gadget.h"
#include "3d_world/power.h"
#include "3d_world/torus.h"
#include "3d_world/world_mode.h"
#include "core/input.h"
#include "core/level.h"
#include "core/options.h"
#include "devices/kbd.h"
#include "platform/pc/pc.h"
#include "match_fixture.h"

#include <cmath>

namespace {

class Cycles : public MatchTest {
protected:
    void SetUp() override {
        MatchTest::SetUp();
        opt_set_defaults();
        g_view.shake_roll = g_view.shake_tilt = 0.0f;
    }
    void TearDown() override {
        world_decided = 0;
        array_ptr_free(&level.teams);
        MatchTest::TearDown();
    }
    // A level holding the world's teams, its first world current.
    void with_level() {
        array_ptr_init(&level.teams);
        for (uint32_t t = 0; t < world->team_count; ++t) array_ptr_append(&level.teams, world->teams[t]);
        level.team_count = world->team_count;
        level.current_world = 0;
    }
    Level level;
};

TEST_F(Cycles, PullingBackWhileMovingForwardStopsFirstThenReverses) {
    build();
    Player* p = cycle(1);
    p->obj.speed = 5.0;
    player_throttle_relative(p, -10.0);
    EXPECT_EQ(p->obj.speed, 0.0);
    player_throttle_relative(p, -1.0);
    EXPECT_DOUBLE_EQ(p->obj.speed, -1.0);
    // The reverse limit holds; so does the forward one.
    for (int i = 0; i < 50; ++i) player_throttle_relative(p, -1.0);
    EXPECT_DOUBLE_EQ(p->obj.speed, -10.0);
    for (int i = 0; i < 50; ++i) player_throttle_relative(p, 1.0);
    EXPECT_DOUBLE_EQ(p->obj.speed, 30.0);
    // No input: world friction over the frame.
    world->friction = 0.5;
    player_throttle_relative(p, 0.0);
    EXPECT_DOUBLE_EQ(p->obj.speed, 30.0 * (1.0 - 0.5 * 0.1));
}

TEST_F(Cycles, ABackwardAbsoluteThrottleFromStandstillSetsTheSpeedAtOnce) {
    build();
    Player* p = cycle(1);
    struct Case {
        double start, x, expected;
    };
    const Case cases[] = {
        {0.0, -0.2, -6.0},    // x x T at once
        {0.0, -0.5, -10.0},   // bounded by the reverse limit
        {0.0, 1.0, 3.0},      // forward: one accel step (2 x 0.1 x 15)
        {20.0, -1.0, 8.0},    // braking step 8 x 1.5 = 12
        {-5.0, -1.0, -6.5},   // reverse step 1 x 1.5
        {20.0, 0.0, 12.0},    // released: braking once per call, not per second
        {4.0, 0.0, 0.0},      // close to standstill: stopped
        {7.9, -0.04, 0.0},    // and never braked past it
        {30.0, 1.0, 30.0},
    };
    for (const Case& c : cases) {
        p->obj.speed = c.start;
        player_throttle_absolute(p, c.x);
        EXPECT_DOUBLE_EQ(p->obj.speed, c.expected) << c.start << " " << c.x;
    }
}

TEST_F(Cycles, WithoutPowerEveryLimitIsScaledByTheMinimumPower) {
    build();
    Player* p = cycle(1);
    p->obj.power = 0.0;
    const double k = 0.1 + 0.9 * 0.2;
    for (int i = 0; i < 10; ++i) player_throttle_absolute(p, 1.0);
    EXPECT_NEAR(p->obj.speed, 30.0 * k, 1e-12);
    for (int i = 0; i < 10; ++i) player_steer_absolute(p, 1.0);
    EXPECT_NEAR(p->obj.turn, 30.0 * k, 1e-12);
    for (int i = 0; i < 10; ++i) player_steer_relative(p, 1.0);
    EXPECT_NEAR(p->obj.turn, 30.0 * k, 1e-12);
}

TEST_F(Cycles, SteeringIsLimitedByTheTurnAccelerationAndCentresItself) {
    build();
    Player* p = cycle(1);
    const double step = 3.0 * 0.1 * 15.0;
    player_steer_absolute(p, 1.0);
    EXPECT_DOUBLE_EQ(p->obj.turn, step);
    // A centred stick eases back and stops at straight ahead.
    p->obj.turn = 10.0;
    player_steer_absolute(p, 0.0);
    EXPECT_DOUBLE_EQ(p->obj.turn, 10.0 - step);
    player_steer_absolute(p, 0.0);
    EXPECT_DOUBLE_EQ(p->obj.turn, 10.0 - 2 * step);
    player_steer_absolute(p, 0.0);
    EXPECT_EQ(p->obj.turn, 0.0);
    // A relative input below 0.05 with no steering key held is no input: the
    // turn rate decays by the auto-centre factor.
    p->obj.turn = 10.0;
    player_steer_relative(p, 0.04);
    const double rate = 0.1 * 0.1 * 15.0;
    EXPECT_DOUBLE_EQ(p->obj.turn, 10.0 * (1.0 - rate * rate));
    // 0.05 is an input, added without the frame time.
    p->obj.turn = 10.0;
    player_steer_relative(p, 0.05);
    EXPECT_DOUBLE_EQ(p->obj.turn, 10.0 + 0.05 * 30.0);
}

TEST_F(Cycles, ASmallRelativeInputCountsWhileASteeringKeyIsHeld) {
    build();
    const std::string bindings = "ACTION (ACT_HORZ_DISPLACE, DEV_KEYBOARD, 98, 99, 1.0, FALSE, 0.0)\nENDSCRIPT";
    ASSERT_EQ(script_run_text(bindings.c_str(), static_cast<int>(bindings.size()), nullptr, input_commands,
                              INPUT_COMMAND_COUNT),
              SCRIPT_OK);
    kbd_install();
    Player* p = cycle(1);
    for (const int key : {98, 99}) {
        pc_keyboard_byte(static_cast<uint8_t>(key));  // either key of the binding
        p->obj.turn = 10.0;
        player_steer_relative(p, 0.04);
        EXPECT_DOUBLE_EQ(p->obj.turn, 10.0 + 0.04 * 30.0) << key;
        pc_keyboard_byte(static_cast<uint8_t>(key | 0x80));
    }
    p->obj.turn = 10.0;
    player_steer_relative(p, 0.04);
    EXPECT_LT(p->obj.turn, 10.0);
    kbd_remove();
    input_free_actions();
}

TEST_F(Cycles, WhileTheLocalCycleIsHeldNoControlActs) {
    build();
    local_player->control = CONTROL_COMPUTER;  // an opponent's DEMON holds it
    for (Player* p : {cycle(0), cycle(1)}) {
        p->obj.speed = 4.0;
        p->obj.turn = 2.0;
        player_throttle_relative(p, 1.0);
        player_throttle_absolute(p, 1.0);
        player_steer_relative(p, 1.0);
        player_steer_absolute(p, 1.0);
        EXPECT_EQ(p->obj.speed, 4.0);
        EXPECT_EQ(p->obj.turn, 2.0);
    }
}

TEST_F(Cycles, AJumpRisesToTheCeilingAndLands) {
    build();
    Player* p = cycle(1);
    put(p, 0.0, 0.0);
    p->jump_request = 1;
    double peak = 0.0;
    int frames = 0;
    int on_ground = 1;
    do {
        on_ground = player_jump_step(world, p) == 0;
        peak = std::max(peak, p->obj.height);
        ++frames;
    } while (!on_ground && frames < 500);
    EXPECT_TRUE(on_ground);
    EXPECT_LT(p->obj.power, 1.0);  // the jump's cost
    EXPECT_NEAR(peak, p->obj.power * world->vertical, 1e-9);  // the ceiling: power x vertical
    EXPECT_NEAR(p->obj.height, 0.0, 1e-9);
    EXPECT_EQ(p->vertical_speed, 0.0);
    EXPECT_EQ(p->jump_dz, 0.0);
    EXPECT_NEAR(-world->shape_ops.get_height(world, &p->obj), 0.0, 1e-9);
    // Without power there is no height to reach.
    p->obj.power = 0.0;
    p->jump_request = 1;
    for (int i = 0; i < 5; ++i) {
        player_jump_step(world, p);
        EXPECT_NEAR(p->obj.height, 0.0, 1e-9);
    }
}

TEST_F(Cycles, ACrashAtTheBallLossImpactReleasesTheBall) {
    build();
    Player* p = local_player;
    free_ball(ball(), p->obj.position);
    ball_catch(world, ball(), p);
    p->obj.turn = 3.0;
    p->obj.speed = -2.0;
    player_crash_single(world, p, 7.9);
    EXPECT_EQ(p->held_ball, ball());
    EXPECT_NEAR(p->obj.power, 1.0 - 0.02 * 7.9, 1e-12);
    EXPECT_FLOAT_EQ(g_view.shake_roll, -79.0f);
    EXPECT_FLOAT_EQ(g_view.shake_tilt, 79.0f);
    player_crash_pair(world, p, cycle(1), 8.0);
    EXPECT_EQ(p->held_ball, nullptr);
    EXPECT_EQ(ball()->holder, nullptr);
    EXPECT_NEAR(cycle(1)->obj.power, 1.0 - 0.02 * 8.0, 1e-12);
    // The tilt follows the turn after a crash.
    p->obj.tilt = 25.0;
    player_crash_single(world, p, 0.0);
    EXPECT_EQ(p->obj.tilt, 3.0);
}

TEST_F(Cycles, AFrameTurnsBanksAndMovesEveryCycle) {
    build();
    with_level();
    Player* p = cycle(1);
    put(p, 0.0, 0.0, 0.0);
    put(cycle(0), 180.0, 0.0, 0.0);
    p->obj.speed = 10.0;
    p->obj.turn = 4.0;
    const Vec3 start = p->obj.position;
    EXPECT_EQ(player_frame_all(&level, world), 6);
    // Along the surface by speed x frame time x 15.
    const double arc = std::acos(vec3_dot(start, p->obj.position) / (500.0 * 500.0)) * 500.0;
    EXPECT_NEAR(arc, 10.0 * 0.1 * 15.0, 1e-4);
    EXPECT_NEAR(vec3_length(p->obj.position), 500.0, 1e-6);
    // It leans into the turn, no further than the turn rate.
    EXPECT_DOUBLE_EQ(p->obj.tilt, 1.0);
    const Vec3 front = {p->front_end[0], p->front_end[1], p->front_end[2]};
    EXPECT_TRUE(near3(front, p->obj.position + p->obj.forward * 10.0, 1e-9));
    // The speed drains power.
    EXPECT_LT(p->obj.power, 1.0);
    // The local player gone to another world: the frame says so.
    local_player->world_index = 1;
    EXPECT_EQ(player_frame_all(&level, world), 3);
}

TEST_F(Cycles, ACycleStillInAnotherWorldTurnsOnThatWorldsShape) {
    build();
    World3D* ring = static_cast<World3D*>(mem_get(sizeof(World3D)));
    world_defaults(ring);
    ring->shape = SHAPE_TORUS;
    torus_install(ring);
    const std::string map = "map (1, 0, 0, 0, 0, 0, 1, 1, 0, 0)\nsection (0, NULL, 1000, 0, FALSE, 0)\n";
    ASSERT_EQ(torus_load_map_text(ring, map.data(), static_cast<int>(map.size())), 0);
    Player* p = cycle(1);
    obj_free_maploc(&p->obj);
    ring->shape_ops.locate(ring, &p->obj);
    ring->shape_ops.loc_to_frame(ring, &p->obj.position, &p->obj.forward, &p->obj.up, &p->obj.centre, p->obj.loc);
    p->obj.ahead = p->obj.position + p->obj.forward;
    p->world = ring;
    p->obj.turn = 4.0;
    player_physics_all(nullptr, world);
    EXPECT_NEAR(torus_loc(p->obj.loc)->heading, 4.0 * world->dt * 15.0, 1e-9);
    EXPECT_TRUE(near3(p->obj.up, {0, 1, 0}, 1e-12));
    world_free(ring);
}

TEST_F(Cycles, AFastCycleIsMovedInSubStepsShortEnoughToMeetAnother) {
    build();
    Player* a = cycle(0);
    Player* b = cycle(1);
    // B creeps towards A from 60 units north; A covers 90 units this frame,
    // 3.75 of its widths: three sub-steps of 30 meet B where one step of 90
    // would jump it.
    const double gap = 60.0 / 500.0 * 57.29577951;
    put(a, 0.0, 0.0, 0.0);
    put(b, 0.0, gap, 180.0);
    b->obj.speed = 1.0;
    world->dt = 0.2;
    for (Player* p : {a, b})
        for (double& t : p->frame_time) t = world->dt;
    a->obj.speed = 30.0;
    player_physics_all(nullptr, world);
    const double r = 500.0;
    const double a_north = std::asin(a->obj.position.y / r) * 57.29577951;
    EXPECT_LT(a_north, gap);
    EXPECT_LT(a->obj.power, 1.0);  // the crash cost power
}

// The model's matrix: rows side, up, forward, pitched about the side and
// leant about the heading. A cycle turning right (a positive turn rate)
// moves toward its side row and leans that way (tilt grows with the turn);
// a positive pitch lifts the nose.
TEST_F(Cycles, TheModelLeansWithTheCycle) {
    build();
    Player* p = cycle(1);
    put(p, 30.0, 20.0, 45.0);
    Vec3 side = vec3_cross(p->obj.up, p->obj.forward);
    math_normalize(&side);
    const Vec3 up = p->obj.up, forward = p->obj.forward;
    auto row = [&](int r) {
        return Vec3{rw_matrix_get_element(p->obj.matrix, r, 0), rw_matrix_get_element(p->obj.matrix, r, 1),
                    rw_matrix_get_element(p->obj.matrix, r, 2)};
    };
    p->obj.tilt = 30.0;
    player_update_matrix(world, p);
    EXPECT_NEAR(vec3_dot(row(1), side), 0.5, 1e-3);  // sin 30: leant toward the side
    EXPECT_NEAR(vec3_dot(row(1), up), std::sqrt(0.75), 1e-3);
    EXPECT_NEAR(vec3_dot(row(2), forward), 1.0, 1e-3);  // the heading stays
    EXPECT_NEAR(rw_matrix_get_element(p->obj.matrix, 3, 0), p->obj.position.x * 0.1, 1e-3);
    EXPECT_NEAR(rw_matrix_get_element(p->obj.matrix, 3, 1), p->obj.position.y * 0.1, 1e-3);
    EXPECT_NEAR(rw_matrix_get_element(p->obj.matrix, 3, 2), p->obj.position.z * 0.1, 1e-3);

    p->obj.tilt = 0.0;
    p->obj.pitch = 20.0;
    player_update_matrix(world, p);
    EXPECT_NEAR(vec3_dot(row(2), up), std::sin(20.0 * M_PI / 180.0), 1e-2);  // nose up
    EXPECT_NEAR(vec3_dot(row(2), forward), std::cos(20.0 * M_PI / 180.0), 1e-2);
    EXPECT_NEAR(vec3_dot(row(0), side), 1.0, 1e-3);  // pitched about the side

    // The side it leans to is the side a right turn carries it to.
    const Vec3 start = p->obj.position;
    world->shape_ops.turn(world, &p->obj, 30.0);
    obj_update_forward(world, &p->obj);
    world->shape_ops.move(world, &p->obj, 20.0);
    EXPECT_GT(vec3_dot(p->obj.position - start, side), 5.0);
}

}  // namespace
