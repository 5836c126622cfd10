#include "ai/ai.h"

#include "3d_world/weapon.h"
#include "3d_world/world_mode.h"
#include "ai_fixture.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

class AiDrive : public AiTest {
protected:
    void SetUp() override {
        AiTest::SetUp();
        build_ai();
        me = cycle(1);
        put(me, 10, 0, 90);
        world->dt = 1.0 / 30.0;
        // Limits that leave a plan's speed and turn alone unless a test
        // wants them.
        me->obj.max_speed = 1000.0;
        me->obj.max_tilt = 1000.0;
        me->obj.accel = 1000.0;
        me->obj.turn_accel = 1000.0;
    }
    void steer(double speed, double turn, int steps) {
        *plan(me) = {};
        plan(me)->action = AI_STEER;
        plan(me)->speed = speed;
        plan(me)->turn = turn;
        plan(me)->steps = steps;
        me->obj.ai_ready = 1;
    }
    Player* me = nullptr;
};

TEST_F(AiDrive, AGamesPlanIsADistanceForThisFrame) {
    // At a frame time of 1/30 a plan speed of 10 is a speed of 20: 10 units
    // this frame.
    steer(10.0, 3.0, 4);
    ai_drive_step(world, me);
    EXPECT_DOUBLE_EQ(me->obj.speed, 20.0);
    EXPECT_DOUBLE_EQ(me->obj.turn, 6.0);
    EXPECT_EQ(plan(me)->steps, 3);
    // A race takes its plans as rates.
    world->mode = WORLD_MODE_RACE;
    steer(10.0, 3.0, 4);
    ai_drive_step(world, me);
    EXPECT_DOUBLE_EQ(me->obj.speed, 10.0);
    // Without a frame time nothing is divided.
    world->mode = WORLD_MODE_GAME;
    world->dt = 0.0;
    steer(10.0, 3.0, 4);
    ai_drive_step(world, me);
    EXPECT_DOUBLE_EQ(me->obj.speed, 10.0);
    EXPECT_DOUBLE_EQ(me->obj.turn, 3.0);
    // No plan is driven while none is ready.
    me->obj.ai_ready = 0;
    ai_drive_step(world, me);
    EXPECT_EQ(plan(me)->steps, 3);
}

TEST_F(AiDrive, AccelerationTakesSmallChangesWholeAndCutsLargeOnesToTwice) {
    me->obj.accel = 2.0;  // A = 2 x dt x 15 = 1 a frame
    struct Case {
        double planned, expected;
    };
    for (const Case c : std::vector<Case>{{1.4, 1.4}, {1.6, 2.0}, {-1.6, -2.0}, {100.0, 2.0}}) {
        me->obj.speed = 0.0;
        steer(c.planned * world->dt * 15.0, 0.0, 2);
        ai_drive_step(world, me);
        EXPECT_NEAR(me->obj.speed, c.expected, 1e-12) << c.planned;
    }
    // Turning changes by at most turn_accel x dt x 15 a frame.
    me->obj.turn_accel = 3.0;
    me->obj.turn = 1.0;
    steer(0.0, 100.0, 2);
    ai_drive_step(world, me);
    EXPECT_DOUBLE_EQ(me->obj.turn, 2.5);
}

TEST_F(AiDrive, PowerLimitsTopSpeedAndTurnButNotReverse) {
    me->obj.max_speed = 30.0;
    me->obj.max_tilt = 30.0;
    me->obj.power = 0.05;  // min_power 0.2 is used: limits of 8.4
    steer(100.0, 100.0, 2);
    ai_drive_step(world, me);
    EXPECT_NEAR(me->obj.speed, 8.4, 1e-12);
    EXPECT_NEAR(me->obj.turn, 8.4, 1e-12);
    steer(-100.0, -100.0, 2);
    ai_drive_step(world, me);
    EXPECT_DOUBLE_EQ(me->obj.speed, -200.0);
    EXPECT_NEAR(me->obj.turn, -8.4, 1e-12);
}

// A ball 100 units from the cycle with the plan's reach 200.
class AiSeekDrive : public AiDrive {
protected:
    void SetUp() override {
        AiDrive::SetUp();
        WorldObject& target = place(SPHERE_SPH0, 10.0 + 100.0 / 500.0 * 180.0 / M_PI, 0, 0);
        ball()->obj.position = target.position;
        world->shape_ops.copy_loc(ball()->obj.loc, target.loc);
        *plan(me) = {};
        plan(me)->action = AI_SEEK;
        plan(me)->target = &ball()->obj.position;
        plan(me)->target_loc = ball()->obj.loc;
        plan(me)->reach = 200.0;
        plan(me)->aim = 10.0;
        plan(me)->speed = 30.0;
        plan(me)->steps = 16;
        me->obj.ai_ready = 1;
    }
    // Heads the cycle so the ball's bearing is b.
    void bearing_to_ball(double b) {
        double bearing = 0.0, distance = 0.0;
        put(me, 10, 0, 0);
        world->shape_ops.distance_bearing(world, &me->obj, &ball()->obj.position, ball()->obj.loc, &bearing, &distance);
        put(me, 10, 0, bearing - b);
    }
};

TEST_F(AiSeekDrive, ATargetBehindWithinReachIsBackedUpToAndTurnedTowards) {
    bearing_to_ball(170.0);
    ai_drive_step(world, me);
    EXPECT_NEAR(plan(me)->bearing, 170.0, 1e-6);
    EXPECT_NEAR(plan(me)->distance, 100.0, 1.0);
    EXPECT_DOUBLE_EQ(me->obj.speed, -30.0 / (world->dt * 15.0));  // the full planned speed, backwards
    EXPECT_DOUBLE_EQ(me->obj.turn, plan(me)->bearing / (world->dt * 15.0));
    EXPECT_EQ(plan(me)->action, AI_SEEK);  // not lined up: no new plan yet
    EXPECT_EQ(plan(me)->steps, 15);
    // Lined up within aim: the plan is reset and ends this frame.
    bearing_to_ball(5.0);
    ai_control_cycle(world, me);
    EXPECT_GT(me->obj.speed, 0.0);
    EXPECT_EQ(plan(me)->action, AI_STEER);
    EXPECT_EQ(plan(me)->steps, 0);
    EXPECT_EQ(me->obj.ai_ready, 0);
    // Never faster than the distance left.
    bearing_to_ball(5.0);
    *plan(me) = {AI_SEEK, 16, 500.0, 0, &ball()->obj.position, ball()->obj.loc, 10.0, 1.0, 0, 0};
    me->obj.ai_ready = 1;
    ai_drive_step(world, me);
    EXPECT_NEAR(me->obj.speed, plan(me)->distance / (world->dt * 15.0), 1e-9);
}

int g_fired = 0, g_ended = 0;
int fire(World3D*, Weapon* weapon, Bullet*) {
    ++g_fired;
    weapon->released = 0;  // automatic: fires until the trigger is let go
    return 0;
}
int end_fire(World3D*, Weapon* weapon, Bullet*) {
    ++g_ended;
    weapon->released = 1;
    return 0;
}

TEST_F(AiDrive, ActionsGoThroughTheInputActions) {
    g_fired = g_ended = 0;
    Weapon weapon{};
    weapon.released = 1;
    weapon.fire = fire;
    weapon.deactivate = end_fire;
    me->weapon = &weapon;
    // A firing plan of four steps lets go of the trigger in its fourth frame only.
    *plan(me) = {AI_FIRE, 4, 0, 0, nullptr, nullptr, 0, 0, 0, 0};
    me->obj.ai_ready = 1;
    std::vector<int> ended;
    for (int frame = 0; frame < 4; ++frame) {
        ai_control_cycle(world, me);
        ended.push_back(g_ended);
    }
    EXPECT_EQ(g_fired, 1);
    EXPECT_EQ(ended, (std::vector<int>{0, 0, 0, 1}));
    EXPECT_EQ(me->obj.ai_ready, 0);
    // Attract and repel switch the magnet on and off.
    *plan(me) = {AI_ATTRACT, 2, 0, 0, nullptr, nullptr, 0, 0, 0, 0};
    me->obj.ai_ready = 1;
    ai_drive_step(world, me);
    EXPECT_EQ(me->magnet->on, 1);
    ai_drive_step(world, me);
    EXPECT_EQ(me->magnet->on, 1);
    plan(me)->action = AI_REPEL;
    ai_drive_step(world, me);
    EXPECT_EQ(me->magnet->on, 0);
    // A jump plan asks for a jump every frame.
    plan(me)->action = AI_JUMP;
    ai_drive_step(world, me);
    EXPECT_EQ(me->jump_request, 1);
    // Nothing acts while the game is paused.
    me->jump_request = 0;
    plan(me)->action = AI_ATTRACT;
    world_paused = 1;
    ai_drive_step(world, me);
    world_paused = 0;
    EXPECT_EQ(me->magnet->on, 0);
    me->weapon = nullptr;
}

TEST_F(AiDrive, EachDecisionFirstSwitchesOffAnIdleMagnetAndStopsFiring) {
    Weapon weapon{};
    weapon.released = 0;
    weapon.deactivate = end_fire;
    me->weapon = &weapon;
    me->magnet->on = 1;
    g_ended = 0;
    give_script(me, "RandomMove (5, 5, 7)\nENDSCRIPT\n");
    const int before = g_ended;
    // A wander becomes a random steering plan (three draws) for the run's steps.
    const uint32_t seed = math_random_seed();
    EXPECT_EQ(draws([&] { ai_decide(world, me); }), 4);
    EXPECT_EQ(me->magnet->on, 0);
    EXPECT_EQ(g_ended, before + 1);
    EXPECT_EQ(plan(me)->action, AI_STEER);
    EXPECT_EQ(plan(me)->steps, 7);
    EXPECT_GE(plan(me)->speed, 500.0);
    EXPECT_LE(std::fabs(plan(me)->turn), 1000.0);
    EXPECT_EQ(me->obj.ai_ready, 1);
    // The same draws from the same seed give the same plan.
    const AiPlan first = *plan(me);
    math_seed_random(seed);
    ai_decide(world, me);
    EXPECT_EQ(plan(me)->speed, first.speed);
    EXPECT_EQ(plan(me)->turn, first.turn);
    // A carried ball keeps the magnet on.
    me->magnet->on = 1;
    me->held_ball = ball();
    ai_decide(world, me);
    EXPECT_EQ(me->magnet->on, 1);
    me->held_ball = nullptr;
    me->weapon = nullptr;
}

TEST_F(AiDrive, ARunNobodyWinsKeepsThePlanForItsSteps) {
    give_script(me, "DoNothing (0, 0)\nENDSCRIPT\n");
    *plan(me) = {AI_SEEK, 0, 12.0, 3.0, &ball()->obj.position, ball()->obj.loc, 50.0, 5.0, 0, 0};
    ai_decide(world, me);
    EXPECT_EQ(plan(me)->action, AI_SEEK);
    EXPECT_EQ(plan(me)->steps, 1);
    EXPECT_EQ(plan(me)->speed, 12.0);
    EXPECT_EQ(plan(me)->target, &ball()->obj.position);
    // A winner replaces the plan whole.
    give_script(me, "left (1, 1, 6)\nENDSCRIPT\n");
    ai_decide(world, me);
    EXPECT_EQ(plan(me)->action, AI_STEER);
    EXPECT_EQ(plan(me)->steps, 6);
    EXPECT_EQ(plan(me)->turn, -1000.0);
    EXPECT_EQ(plan(me)->target, nullptr);
}

TEST_F(AiDrive, OnlyComputerCyclesArePlannedAndAPlanRunsOut) {
    give_script(me, "straight (1, 1, 3)\nENDSCRIPT\n");
    me->control = CONTROL_REMOTE;
    ai_control_cycle(world, me);
    EXPECT_EQ(me->obj.ai_ready, 0);
    EXPECT_EQ(me->obj.speed, 0.0);
    me->control = CONTROL_COMPUTER;
    ai_control_cycle(world, me);
    EXPECT_EQ(me->obj.ai_ready, 1);
    EXPECT_EQ(plan(me)->steps, 2);
    // Handed to a person mid-plan, the cycle is driven until the plan ends.
    me->control = CONTROL_LOCAL;
    ai_control_cycle(world, me);
    ai_control_cycle(world, me);
    EXPECT_EQ(me->obj.ai_ready, 0);
    const double speed = me->obj.speed;
    ai_control_cycle(world, me);
    EXPECT_EQ(me->obj.speed, speed);
    // Inactive cycles are left alone; the pass goes over every team.
    me->control = CONTROL_COMPUTER;
    me->active = 0;
    ai_control_all(world);
    EXPECT_EQ(me->obj.ai_ready, 0);
    me->active = 1;
    ai_control_all(world);
    EXPECT_EQ(me->obj.ai_ready, 1);
}

TEST_F(AiDrive, RacesCruiseAndFinish) {
    world->mode = WORLD_MODE_RACE;
    me->obj.max_speed = 30.0;
    me->obj.max_tilt = 30.0;
    me->obj.accel = 2.0;
    // Far below its cruising speed a cycle gains its acceleration a plan.
    me->obj.speed = 0.0;
    EXPECT_EQ(draws([&] { ai_decide(world, me); }), 3);
    EXPECT_EQ(plan(me)->steps, 1);
    EXPECT_EQ(plan(me)->speed, 2.0);
    EXPECT_LE(std::fabs(plan(me)->turn), 30.0);
    me->obj.speed = 29.0;
    ai_decide(world, me);
    EXPECT_GE(plan(me)->steps, 4);
    EXPECT_LE(plan(me)->steps, 11);
    EXPECT_GE(plan(me)->speed, 27.0);
    // A sphere has no finish line: nothing changes.
    const AiPlan before = *plan(me);
    ai_race_finish(world);
    EXPECT_EQ(plan(me)->action, before.action);
    // With one, the plan ends there; a cycle that cannot move takes the most.
    world->shape_ops.distance_to_finish = [](World3D*, Player* p) { return p->team_index == 1 ? 100.0 : -1.0; };
    me->obj.ai_ready = 0;
    ai_race_finish(world);
    EXPECT_EQ(plan(me)->action, AI_FINISH);
    EXPECT_EQ(plan(me)->steps, 3);
    EXPECT_EQ(me->obj.ai_ready, 1);
    EXPECT_EQ(plan(cycle(0))->action, AI_KEEP);  // the local player is not planned
    for (const double top : {0.0, 1.0, 1000.0}) {
        me->obj.max_speed = top;
        ai_race_finish(world);
        EXPECT_EQ(plan(me)->steps, top == 1000.0 ? 1 : 15) << top;
    }
}

}  // namespace
