#include "3d_world/magnet.h"

#include "3d_world/gadget.h"
#include "match_fixture.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

class Magnets : public MatchTest {
protected:
    // The cycle's front end at a point, heading along +x.
    static void front_at(Player* p, const Vec3& at) {
        p->front_end[0] = at.x;
        p->front_end[1] = at.y;
        p->front_end[2] = at.z;
        p->obj.position = at - Vec3{10, 0, 0};
        p->obj.ahead = p->obj.position + Vec3{1, 0, 0};
    }
};

TEST_F(Magnets, ParseReadsSevenValuesAndKeepsTheCharge) {
    Magnet* m = magnet_new();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->charge, 1.0);
    EXPECT_EQ(m->force, 150000.0);
    m->charge = 0.3;
    char values[7][8] = {"0.1", "0.2", "0.3", "2.0", "100", "40", "25"};
    char* argv[7];
    for (int i = 0; i < 7; ++i) argv[i] = values[i];
    EXPECT_EQ(magnet_parse(m, 7, argv), 1);
    EXPECT_EQ(m->range2, 10000.0);
    EXPECT_EQ(m->force, 50000.0);
    EXPECT_EQ(m->capture, 40.0);
    EXPECT_EQ(m->launch, 25.0);
    EXPECT_EQ(m->max, 2.0);
    EXPECT_EQ(m->charge, 0.3);
    EXPECT_EQ(magnet_parse(m, 6, argv), 0);
    EXPECT_NE(log().find("Error in magnet: not enough args in script command"), std::string::npos);
    mem_free(m);
}

TEST_F(Magnets, AGoalCapturesOnlyStrictlyInsideItsRadius) {
    build();
    Goal* g = goal(0);
    g->position = {0, 0, -500};
    Ball* b = ball();
    free_ball(b, g->position + Vec3{50, 0, 0});
    magnet_goal(world, g);
    EXPECT_FALSE(b->in_goal);
    EXPECT_EQ(score.goals_against[0], 0);
    free_ball(b, g->position + Vec3{49.9, 0, 0});
    magnet_goal(world, g);
    EXPECT_TRUE(b->in_goal);
    EXPECT_EQ(g->ball, b);
    EXPECT_EQ(score.goals_against[0], 1);
    EXPECT_EQ(world->teams[0]->stats.goals_against, 1);
}

TEST_F(Magnets, TheGoalOfAnInactiveTeamDoesNotScore) {
    build();
    world->teams[0]->active = 0;
    free_ball(ball(), goal(0)->position + Vec3{5, 0, 0});
    magnet_goal(world, goal(0));
    EXPECT_FALSE(ball()->in_goal);
    EXPECT_EQ(score.goals_against[0], 0);
    // It is still pulled towards the goal.
    EXPECT_GT(ball()->obj.speed, 0.0);
}

TEST_F(Magnets, TheLastHolderIsCreditedAndTheBallSinksBackToAFaceoff) {
    build();
    Player* scorer = cycle(1);
    scorer->obj.power = 0.2;
    Ball* b = ball();
    free_ball(b, goal(0)->position);
    b->last_holder = scorer;
    magnet_goal(world, goal(0));
    ASSERT_TRUE(b->in_goal);
    EXPECT_EQ(score.goals_scored[1], 1);
    EXPECT_EQ(scorer->stats.goals_scored, 1);
    EXPECT_EQ(scorer->team->stats.goals_scored, 1);
    EXPECT_EQ(cycle(0)->stats.goals_against, 1);
    EXPECT_DOUBLE_EQ(scorer->obj.power, 1.0);
    EXPECT_EQ(b->obj.speed, 0.0);
    int frames = 0;
    while (b->in_goal && frames < 50) {
        ball_update(world, b);
        ++frames;
    }
    // Ten units a frame until it is the sink depth plus its radius deep.
    EXPECT_EQ(frames, 12);
    EXPECT_TRUE(b->at_faceoff);
    EXPECT_EQ(goal(0)->ball, nullptr);
}

TEST_F(Magnets, AStopInTheApproachForgetsTheClosestBall) {
    build();
    Goal* g = goal(0);
    const std::vector<double> distances = {150, 120, 130};
    for (double d : distances) {
        free_ball(ball(), g->position + Vec3{d, 0, 0});
        magnet_goal(world, g);
    }
    EXPECT_EQ(g->closest, nullptr);
    EXPECT_EQ(g->closest_dist2, 10000000.0);
    // Going on away, or standing still, it is not followed again (the miss
    // is told once); nearer than the miss, it is.
    for (double d : {140.0, 140.0, 135.0}) {
        free_ball(ball(), g->position + Vec3{d, 0, 0});
        magnet_goal(world, g);
        EXPECT_EQ(g->closest, nullptr) << d;
    }
    free_ball(ball(), g->position + Vec3{100, 0, 0});
    magnet_goal(world, g);
    EXPECT_EQ(g->closest, ball());
    EXPECT_EQ(g->closest_dist2, 10000.0);
    magnet_goal(world, g);  // standing still: still followed
    EXPECT_EQ(g->closest, ball());
}

TEST_F(Magnets, APullGreaterThanAHundredTimesTheHoldersChargeSteals) {
    build();
    Player* thief = cycle(0);
    Player* holder = cycle(1);
    Ball* b = ball();
    struct Case {
        double force;
        int16_t steal_timer;
        bool stolen;
    };
    // At a distance of 10 the pull is force / 100; the holder's charge is 0.5.
    const Case cases[] = {{5100.0, 0, true}, {5000.0, 0, false}, {4900.0, 0, false}, {1e9, 3, false}};
    for (const Case& c : cases) {
        free_ball(b, {0, 0, 0});
        b->holder = holder;
        holder->held_ball = b;
        b->steal_timer = c.steal_timer;
        holder->magnet->charge = 0.5;
        // Behind the thief: it can steal but not catch.
        front_at(thief, {-10, 0, 0});
        thief->obj.position = {10, 0, 0};
        thief->obj.ahead = {11, 0, 0};
        thief->magnet->on = 1;
        thief->magnet->charge = 1.0;
        thief->magnet->force = c.force;
        magnet_cycle_pull(world, thief, 0);
        EXPECT_EQ(holder->held_ball == nullptr, c.stolen) << c.force;
        EXPECT_EQ(b->holder == nullptr, c.stolen) << c.force;
        if (c.stolen) {
            EXPECT_EQ(b->steal_timer, 1);
        }
        EXPECT_EQ(thief->held_ball, nullptr);
    }
}

TEST_F(Magnets, ASwitchedOnMagnetCatchesABallAheadWithinItsRadius) {
    build();
    Player* p = cycle(0);
    Ball* b = ball();
    p->magnet->on = 1;
    p->magnet->charge = 0.25;
    front_at(p, {100, 0, 0});
    free_ball(b, {95, 30, 0});  // 30.4 from the front, ahead of the cycle's centre
    magnet_cycle_pull(world, p, 0);
    EXPECT_EQ(p->held_ball, b);
    EXPECT_EQ(b->holder, p);
    EXPECT_EQ(b->last_holder, p);
    // The glow shows twice the charge; the sub-step drains a little.
    EXPECT_FLOAT_EQ(magnet_glow_of(p), 0.5f);
    EXPECT_LT(p->magnet->charge, 0.25);
    // Switching off shoots the ball and darkens the magnet.
    EXPECT_EQ(magnet_toggle(world, p), 0);
    EXPECT_EQ(p->held_ball, nullptr);
    EXPECT_EQ(b->holder, nullptr);
    EXPECT_EQ(magnet_glow_of(p), 0.0f);
    // A ball behind the cycle is not caught.
    EXPECT_EQ(magnet_toggle(world, p), 1);
    free_ball(b, p->obj.position - Vec3{5, 0, 0});
    b->obj.forward = {0, 1, 0};
    magnet_cycle_pull(world, p, 0);
    EXPECT_EQ(p->held_ball, nullptr);
}

TEST_F(Magnets, APullAtTheVeryPointGivesNoDirection) {
    build();
    Ball* b = ball();
    free_ball(b, {1, 2, 3});
    b->obj.forward = {0, 0, 1};
    const Vec3 p = {1, 2, 3};
    EXPECT_EQ(magnet_pull_ball(world, goal(0)->magnet, 150000.0, &p, b, 1), 0.0);
    EXPECT_TRUE(near3(b->obj.forward, {0, 0, 1}, 0.0));
    EXPECT_FALSE(std::isnan(b->obj.speed));
    // Out of reach: nothing. Within reach, unscaled: the full force.
    const Vec3 far = {1000, 2, 3};
    EXPECT_EQ(magnet_pull_ball(world, goal(0)->magnet, 150000.0, &far, b, 1), 0.0);
    const Vec3 near_point = {11, 2, 3};
    EXPECT_EQ(magnet_pull_ball(world, goal(0)->magnet, 7.0, &near_point, b, 0), 7.0);
    EXPECT_TRUE(near3(b->obj.forward, {1, 0, 0}, 1e-12));
    EXPECT_DOUBLE_EQ(b->obj.speed, 7.0);
}

TEST_F(Magnets, DrainEmptiesTheLocalMagnetAndRaisesTheFlag) {
    build();
    Player* p = cycle(0);
    p->magnet->on = 1;
    p->magnet->charge = 0.001;
    magnet_drain(world, p);
    EXPECT_EQ(p->magnet->charge, 0.0);
    EXPECT_EQ(magnet_empty_flag, 1);
    // A HOG holder's magnet does not drain.
    Gadget hog = {};
    hog.kind = GADGET_HOG;
    p->gadget = &hog;
    p->magnet->charge = 0.5;
    magnet_drain(world, p);
    EXPECT_EQ(p->magnet->charge, 0.5);
    p->gadget = nullptr;
}

TEST_F(Magnets, RechargeHoldsTheChargeToThePower) {
    build();
    Player* p = cycle(0);
    struct Case {
        double charge, power;
        double charge_after, power_after;
    };
    const Case cases[] = {
        {0.2, 1.0, 0.25, 1.0 - 0.05 * 0.1},  // rate x power, paid at the cost
        {0.48, 0.5, 0.5, 0.5 - 0.02 * 0.1},  // up to max x power
        {0.9, 0.5, 0.5, 0.5 + 0.4 * 0.1},    // above max x power: down to it, the rest back as power
        {0.5, 0.5, 0.5, 0.5},                // at max x power: nothing changes
        {1.0, 0.3, 1.0, 0.3},                // full
    };
    for (const Case& c : cases) {
        p->magnet->charge = c.charge;
        p->obj.power = c.power;
        magnet_recharge(world, p);
        EXPECT_NEAR(p->magnet->charge, c.charge_after, 1e-12) << c.charge;
        EXPECT_NEAR(p->obj.power, c.power_after, 1e-12) << c.charge;
    }
}

}  // namespace
