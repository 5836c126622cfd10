/*
 * Tests the ball through a match: its rise at a faceoff, being caught, carried and shot by a
 * cycle, bouncing and falling when free, and leaving the game. Each test builds a world, sets the
 * fields it needs by hand, then drives the ball by single calls or by whole frames. build() has to
 * come before a ball or cycle is fetched, and a catch before a shot or a follow. A hold is
 * recorded on both sides, in held_ball and holder.
 */
#include "3d_world/ball.h"

#include "3d_world/cycle.h"
#include "match_fixture.h"

#include <cmath>

namespace {

class Balls : public MatchTest {};

TEST_F(Balls, ANewBallRisesInElevenFramesAndIsReleasedInTheTwelfth) {
    build();
    Ball* b = ball();
    ASSERT_TRUE(b->at_faceoff);
    EXPECT_NEAR(b->obj.height, -100.0, 1e-6);
    // Eleven steps of 10 lift the ball from -100 to +10, where it still counts as at the faceoff;
    // the release takes one more update.
    for (int frame = 1; frame <= 11; ++frame) {
        ball_update(world, b);
        ASSERT_TRUE(b->at_faceoff) << frame;
        EXPECT_NEAR(b->obj.height, -100.0 + 10.0 * frame, 1e-6) << frame;
    }
    ball_update(world, b);
    EXPECT_FALSE(b->at_faceoff);
    // Released standing on the surface at its radius, heading its own way.
    EXPECT_NEAR(-world->shape_ops.get_height(world, &b->obj), b->obj.radius, 1e-6);
    EXPECT_TRUE(near3(b->obj.forward, {0, 0, 1}, 1e-12));
    EXPECT_TRUE(near3(b->obj.ahead, b->obj.position + b->obj.forward, 1e-12));
    EXPECT_NEAR(b->obj.height, b->obj.radius, 1e-6);
    // Free, it settles on the surface, not under it.
    ball_update(world, b);
    EXPECT_NEAR(b->obj.height, 0.0, 1e-6);
    EXPECT_NEAR(world->shape_ops.get_height(world, &b->obj), 0.0, 1e-6);
}

TEST_F(Balls, ARiseIsCountedInFramesNotSeconds) {
    build();
    // Were the rise scaled by dt, each update would add 15 and the ball would pass +10 on the
    // eighth, before the eleven made here.
    world->dt = 1.5;
    for (int frame = 0; frame < 11; ++frame) ball_update(world, ball());
    EXPECT_TRUE(ball()->at_faceoff);
}

TEST_F(Balls, ThreeBallsWithOneFaceoffAllStartThere) {
    MatchLayout layout;
    layout.balls = 3;
    build(layout);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(ball(i)->faceoff, world->faceoffs[0]) << i;
        EXPECT_TRUE(ball(i)->at_faceoff);
        EXPECT_TRUE(near3(ball(i)->obj.position, ball(0)->obj.position, 1e-9));
    }
}

TEST_F(Balls, ShootSpeedIsTheLaunchOrThreePlusTheCyclesForwardSpeed) {
    struct Case {
        double charge;
        double cycle_speed;
        double expected;
    };
    // The charge does not scale the launch: 0.4 gives the full 20, not 8.
    const Case cases[] = {
        {1.0, 12.0, 20.0 + 12.0},  // a charged magnet launches the ball
        {0.0, 12.0, 3.0 + 12.0},   // an empty one lets it go at 3
        {0.0, -5.0, 3.0},          // a reversing cycle adds nothing
        {0.4, 0.0, 20.0},
    };
    build();
    Player* p = cycle(0);
    for (const Case& c : cases) {
        // The previous shot ended the hold, so every case catches the ball anew. Charge and speed
        // are set after the catch, just before the shot uses them.
        free_ball(ball(), p->obj.position);
        ball_catch(world, ball(), p);
        ASSERT_EQ(p->held_ball, ball());
        p->magnet->charge = c.charge;
        p->obj.speed = c.cycle_speed;
        ball_shoot(world, ball(), p);
        EXPECT_DOUBLE_EQ(ball()->obj.speed, c.expected) << c.charge << " " << c.cycle_speed;
        EXPECT_EQ(p->held_ball, nullptr);
        EXPECT_EQ(ball()->holder, nullptr);
        EXPECT_EQ(ball()->last_holder, p);
        EXPECT_TRUE(near3(ball()->obj.forward, p->obj.forward, 1e-12));
    }
}

TEST_F(Balls, ACarriedBallSitsAheadOfItsCycleAndLeansWithIt) {
    build();
    Player* p = cycle(0);
    put(p, 0.0, 0.0, 0.0);
    free_ball(ball(), p->obj.position);
    ball_catch(world, ball(), p);
    const Vec3 o = p->obj.forward * p->ball_offsets[0] + p->obj.up * p->ball_offsets[1];
    EXPECT_TRUE(near3(ball()->obj.position, p->obj.position + o, 1e-9));
    // Leaning swings the ball about the forward axis (by the table's
    // trigonometry); its offset along forward stays.
    p->obj.tilt = 30.0;
    ball_follow_holder(world, ball(), p);
    const Vec3 d = ball()->obj.position - p->obj.position;
    EXPECT_NEAR(vec3_dot(d, p->obj.forward), p->ball_offsets[0], 0.1);
    EXPECT_NEAR(vec3_length(d), vec3_length(o), 0.1);
    // The cross product is the sideways axis, along which an upright cycle's ball has no offset.
    // The test leaves the side open and asks only for a swing of more than 1.
    EXPECT_GT(std::fabs(vec3_dot(d, vec3_cross(p->obj.up, p->obj.forward))), 1.0);
}

TEST_F(Balls, AFreeBallBouncesOffTheFirstCycleInTeamOrder) {
    build();
    Player* a = cycle(0);
    Player* b = cycle(1);
    // Both cycles stand on one spot at different speeds, so the ball's speed shows which was hit:
    // the first gives a factor of 2 x 5, the second would give 2 x 9.
    put(a, 0.0, 0.0);
    put(b, 0.0, 0.0);
    a->obj.speed = 5.0;
    b->obj.speed = 9.0;
    Ball* ball0 = ball();
    free_ball(ball0, a->obj.position + Vec3{0, 4, 0});
    EXPECT_EQ(ball_bounce(world, ball0), 1);
    EXPECT_EQ(ball0->last_holder, a);
    EXPECT_DOUBLE_EQ(ball0->obj.speed, 2.0 * 5.0 * (1.0 - 0.05) * (1.0 - world->friction));
    // Centres that coincide give no direction: the heading stays, reversed.
    const Vec3 heading = ball0->obj.forward;
    free_ball(ball0, a->obj.position);
    EXPECT_EQ(ball_bounce(world, ball0), 1);
    EXPECT_TRUE(near3(ball0->obj.forward, heading, 1e-12));
    EXPECT_LT(ball0->obj.speed, 0.0);
    EXPECT_FALSE(std::isnan(ball0->obj.position.x));
    // Out of reach, or touching a cycle out of play: no bounce.
    a->active = 0;
    free_ball(ball0, a->obj.position);
    put(b, 90.0, 0.0);
    EXPECT_EQ(ball_bounce(world, ball0), -1);
}

TEST_F(Balls, AFreeBallFallsToTheSurfaceAndSlows) {
    build();
    Ball* b = ball();
    put(&b->obj, 0.0, 0.0);
    b->at_faceoff = 0;
    // Height in shape_ops has the opposite sign to obj.height, so lifting by 25 means adding -25,
    // and the field is then set to match.
    world->shape_ops.add_height(world, &b->obj, -25.0);
    b->obj.height = 25.0;
    b->obj.speed = 10.0;
    world->friction = 0.1;
    ball_update(world, b);
    EXPECT_NEAR(b->obj.height, 15.0, 1e-6);
    EXPECT_DOUBLE_EQ(b->obj.speed, 10.0 * 0.95 * 0.9);
    // Two more falls of 10 would take 15 down to -5; the height stops at 0 instead.
    ball_update(world, b);
    ball_update(world, b);
    EXPECT_NEAR(b->obj.height, 0.0, 1e-6);
}

TEST_F(Balls, TheStepKeepsSpeedsWithinSixtyAndCountsTheStealTimer) {
    build();
    Ball* b = ball();
    put(&b->obj, 45.0, 0.0);
    b->at_faceoff = 0;
    b->obj.speed = 500.0;
    b->steal_timer = 1;
    // A running timer counts up by one a frame to 6, and the next frame returns it to 0.
    for (int frame = 2; frame <= 6; ++frame) {
        ball_step_all(world);
        EXPECT_EQ(b->steal_timer, frame);
    }
    ball_step_all(world);
    EXPECT_EQ(b->steal_timer, 0);
    EXPECT_LE(b->obj.speed, 60.0);
    // A race world has no balls to step.
    world->mode = WORLD_MODE_RACE;
    b->steal_timer = 3;
    ball_step_all(world);
    EXPECT_EQ(b->steal_timer, 3);
}

TEST_F(Balls, AfterAnEjectionTheNextBallToReachAFaceoffLeavesTheGame) {
    MatchLayout layout;
    layout.balls = 2;
    build(layout);
    // The pending ejection is a global that the first ball placed uses up, so the second, put at
    // the same faceoff, stays in play.
    ball_eject_pending = 1;
    faceoff_put_ball(world, world->faceoffs[0], ball(0));
    EXPECT_FALSE(ball(0)->in_play);
    EXPECT_EQ(ball_eject_pending, 0);
    faceoff_put_ball(world, world->faceoffs[0], ball(1));
    EXPECT_TRUE(ball(1)->in_play);
    EXPECT_TRUE(ball(1)->at_faceoff);
    // A ball out of play is never updated nor caught again.
    const Vec3 at = ball(0)->obj.position;
    ball_step_all(world);
    EXPECT_TRUE(near3(ball(0)->obj.position, at, 0.0));
    faceoff_put_ball(world, nullptr, ball(1));
    EXPECT_NE(log().find("Error in faceoff: Null pointer passed for putting ball in faceoff"), std::string::npos);
}

}  // namespace
