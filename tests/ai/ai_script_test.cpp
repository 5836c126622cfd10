#include "ai/ai.h"

#include "ai_fixture.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

using AiScript = AiTest;

// Every statement scored by a random draw: its action, its default steps and
// the one draw between its bounds (DoNothing and RandomMove draw from their
// second number up to their first, the others from the first up to the second).
TEST_F(AiScript, RandomScoresDrawOnceBetweenTheirBounds) {
    build_ai();
    Player* p = cycle(1);
    struct Case {
        const char* text;
        uint8_t action;
        int steps;
        double lo, hi;
    };
    const std::vector<Case> cases = {
        {"DoNothing (5, 1)", AI_KEEP, 1, 1, 5},        {"RandomMove (5, 1)", AI_WANDER, 4, 1, 5},
        {"straight (1, 5)", AI_STEER, 4, 1, 5},        {"left (1, 5, 7)", AI_STEER, 7, 1, 5},
        {"right (2, 3)", AI_STEER, 4, 2, 3},           {"attract (1, 5)", AI_ATTRACT, 4, 1, 5},
        {"repel (1, 5)", AI_REPEL, 4, 1, 5},           {"shoot (1, 5, 2)", AI_FIRE, 2, 1, 5},
        {"jump (1, 5)", AI_JUMP, 4, 1, 5},
    };
    for (const Case& c : cases) {
        const double expected = c.lo + next_rand() / 32767.0 * (c.hi - c.lo);
        AiState s{};
        uint8_t code = 255;
        EXPECT_EQ(draws([&] { code = run(p, c.text, &s); }), 1) << c.text;
        EXPECT_EQ(code, c.action) << c.text;
        EXPECT_EQ(s.steps, c.steps) << c.text;
        EXPECT_DOUBLE_EQ(ai_best_score, expected) << c.text;
    }
    // The steering statements set full speed and no turn or a full turn.
    AiState s{};
    run(p, "left (1, 5)", &s);
    EXPECT_EQ(s.speed, 30.0);
    EXPECT_EQ(s.turn, -30.0);
    run(p, "right (1, 5)", &s);
    EXPECT_EQ(s.turn, 30.0);
    run(p, "straight (1, 5)", &s);
    EXPECT_EQ(s.turn, 0.0);
}

TEST_F(AiScript, BetterScoresWinStrictlyAndGatesThatCannotWinDrawNothing) {
    build_ai();
    Player* p = cycle(1);
    AiState s{};
    // Nobody above 0: the run keeps the plan for one frame.
    EXPECT_EQ(draws([&] { EXPECT_EQ(run(p, "DoNothing (0, 0)\nstraight (0, 0)", &s), AI_KEEP); }), 0);
    EXPECT_EQ(s.steps, 1);
    // AttractBall scores 5 with the magnet off; a gate equal to that is
    // skipped without a draw, and an equal score keeps the earlier statement.
    const char* text =
        "AttractBall (5, 1, 3)\n"
        "straight (9, 5)\n"
        "RandomMove (5, 0)\n"
        "RepelBall (6, 5)";
    EXPECT_EQ(draws([&] { EXPECT_EQ(run(p, text, &s), AI_ATTRACT); }), 0);
    EXPECT_EQ(ai_best_score, 5.0);
    EXPECT_EQ(s.steps, 3);
    // A random score that only equals the best draws and does not win.
    math_seed_random(4235699843u);  // the next draw is 0
    EXPECT_EQ(draws([&] { EXPECT_EQ(run(p, "AttractBall (3, 1)\nDoNothing (9, 3)", &s), AI_ATTRACT); }), 1);
    EXPECT_EQ(ai_best_score, 3.0);
    // Fields a later winner does not name keep what earlier ones wrote.
    run(p, "straight (1, 2)\nAttractBall (5, 1)", &s);
    EXPECT_EQ(ai_best_action, AI_ATTRACT);
    EXPECT_EQ(s.speed, 30.0);
    EXPECT_EQ(s.turn, 0.0);
    EXPECT_EQ(s.steps, 1);
}

TEST_F(AiScript, MagnetStatementsScoreByTheMagnetsState) {
    build_ai();
    Player* p = cycle(1);
    run(p, "AttractBall (5, 1)");
    EXPECT_EQ(ai_best_score, 5.0);
    run(p, "RepelBall (5, 1)");
    EXPECT_EQ(ai_best_score, 1.0);
    p->magnet->on = 1;
    run(p, "AttractBall (5, 1)");
    EXPECT_EQ(ai_best_score, 1.0);
    AiState s{};
    EXPECT_EQ(run(p, "RepelBall (5, 1)", &s), AI_REPEL);
    EXPECT_EQ(ai_best_score, 5.0);
    EXPECT_EQ(s.steps, 1);
}

TEST_F(AiScript, PowerStatementsHeadForTheNearestConnectedBeam) {
    build_ai();
    Player* p = cycle(1);
    put(p, 0, 0);
    // Without a connected beam neither can win.
    EXPECT_EQ(run(p, "PowerCycle (10, 2, 0)\npowerup (2, 10)"), AI_KEEP);
    PowerBeam* far = connected_beam(60, 0);
    PowerBeam* near = connected_beam(0, 20);
    PowerBeam* nearest_unconnected = connected_beam(0, 5);
    nearest_unconnected->connected = 0;
    AiState s{};
    EXPECT_EQ(run(p, "PowerCycle (10, 2, 0)", &s), AI_POWER);
    EXPECT_EQ(ai_best_score, 2.0);  // at full power
    EXPECT_EQ(s.target, &near->end);
    EXPECT_EQ(s.target_loc, near->end_loc);
    EXPECT_EQ(s.speed, 30.0);
    EXPECT_EQ(s.steps, 16);
    p->obj.power = 0.5;
    run(p, "PowerCycle (10, 2, 0, 5)", &s);
    EXPECT_EQ(ai_best_score, 6.0);
    EXPECT_EQ(s.steps, 5);
    EXPECT_EQ(run(p, "powerup (2, 10)"), AI_POWER);
    EXPECT_EQ(ai_best_score, 6.0);
    // PowerCycle needs its third number, which it does not read.
    EXPECT_EQ(run(p, "PowerCycle (10, 2)"), AI_KEEP);
    (void)far;
}

// The cycle on the equator at azimuth 10 facing west, where a ball at
// azimuth 0 lies straight ahead, ten degrees of arc (87 units) away.
class AiSeek : public AiTest {
protected:
    void SetUp() override {
        AiTest::SetUp();
        build_ai(layout);
        me = cycle(1);
        put(me, 10, 0);
        at(&ball()->obj, 0, 0);
        free_ball(ball(), ball()->obj.position);
        double bearing = 0.0;
        ASSERT_EQ(measure(&ball()->obj.position, ball()->obj.loc, &bearing), 0);
        put(me, 10, 0, bearing);
        ASSERT_EQ(measure(&ball()->obj.position, ball()->obj.loc, &bearing), 0);
        ASSERT_NEAR(bearing, 0.0, 1e-6);
        ASSERT_NEAR(d, 10.0 / 180.0 * M_PI * 500.0, 1.0);
    }
    // An object's position and location at a place on the sphere.
    void at(WorldObject* obj, double azimuth, double elevation) {
        const WorldObject& there = place(SPHERE_SPH0, azimuth, elevation, 0.0);
        obj->position = there.position;
        if (!obj->loc) obj->loc = world->shape_ops.alloc_loc();
        world->shape_ops.copy_loc(obj->loc, there.loc);
    }
    void goal_at(Goal* g, double azimuth, double elevation) {
        const WorldObject& there = place(SPHERE_SPH0, azimuth, elevation, 0.0);
        g->position = there.position;
        world->shape_ops.copy_loc(g->loc, there.loc);
    }
    int measure(const Vec3* point, const MapLoc* loc, double* bearing) {
        return world->shape_ops.distance_bearing(world, &me->obj, point, loc, bearing, &d);
    }
    MatchLayout layout;
    Player* me = nullptr;
    double d = 0.0;
};

TEST_F(AiSeek, GetBallScoresByDistanceWithinItsRange) {
    AiState s{};
    // Within range: from A at the cycle down to B at the range.
    EXPECT_EQ(run(me, "GetBall (100, 20, 5, 200, O, A, N, 10)", &s), AI_SEEK);
    EXPECT_NEAR(ai_best_score, 100.0 - 80.0 * d / 200.0, 1e-9);
    EXPECT_EQ(s.target, &ball()->obj.position);
    EXPECT_EQ(s.target_loc, ball()->obj.loc);
    EXPECT_EQ(s.speed, 30.0);
    EXPECT_EQ(s.reach, 10.0);
    EXPECT_EQ(s.aim, 30.0);
    EXPECT_EQ(s.steps, 16);
    // Range 0: the mean of A and B at any distance.
    run(me, "GetBall (100, 20, 5, 0, O, A, N)");
    EXPECT_EQ(ai_best_score, 60.0);
    // Out of range, and a negative range: only the fallback can win, with the
    // ball found at any distance.
    for (const char* range : {"50", "-1"}) {
        EXPECT_EQ(run(me, std::string("GetBall (100, 20, 5, ") + range + ", O, A, N, 10)", &s), AI_SEEK) << range;
        EXPECT_EQ(ai_best_score, 5.0);
        EXPECT_EQ(s.target, &ball()->obj.position);
    }
    EXPECT_EQ(run(me, "DoNothing (6, 6)\nGetBall (100, 20, 5, -1, O, A, N)"), AI_KEEP);
    // A score within range that cannot win ends the statement: no fallback.
    EXPECT_EQ(run(me, "AttractBall (90, 1)\nGetBall (100, 80, 95, 200, O, A, N)"), AI_ATTRACT);
    // While the cycle carries a ball it bids nothing.
    me->held_ball = ball();
    EXPECT_EQ(run(me, "GetBall (100, 20, 5, 0, O, A, N)"), AI_KEEP);
}

TEST_F(AiSeek, CloseAndLinedUpEachSeekTurnsToItsAction) {
    AiState s{};
    // Within twice the reach a ball is approached at half speed; within reach
    // and aim the magnet is switched on, turning by the bearing.
    run(me, "GetBall (100, 20, 5, 0, O, A, N, 50)", &s);
    EXPECT_EQ(ai_best_action, AI_SEEK);
    EXPECT_EQ(s.speed, 15.0);
    EXPECT_EQ(run(me, "GetBall (100, 20, 5, 0, O, A, N)", &s), AI_ATTRACT);
    EXPECT_NEAR(s.turn, 0.0, 1e-6);
    EXPECT_EQ(run(me, "GetBall (100, 20, 5, 0, O, A, N, 200, 0)", &s), AI_SEEK);  // out of aim

    // ShootGoal bids only with a ball carried, for the other team's goal.
    Goal* theirs = goal(0);
    EXPECT_EQ(run(me, "ShootGoal (100, 20, 5, 0, O, N)"), AI_KEEP);
    me->held_ball = ball();
    me->obj.max_speed = 80.0;
    goal_at(theirs, 10.0 - 30.0 / 500.0 * 180.0 / M_PI, 0);  // about 30 units ahead
    double bearing = 0.0;
    measure(&theirs->position, theirs->loc, &bearing);
    ASSERT_NEAR(d, 30.0, 1.0);
    EXPECT_EQ(run(me, "ShootGoal (100, 20, 5, 0, O, N)", &s), AI_REPEL);
    EXPECT_DOUBLE_EQ(s.speed, d * 0.5);  // half of 80 is above the distance: half the distance
    EXPECT_EQ(s.reach, 100.0);
    EXPECT_EQ(s.aim, 15.0);
    EXPECT_EQ(s.target, &theirs->position);
    me->obj.max_speed = 30.0;
    run(me, "ShootGoal (100, 20, 5, 0, O, N)", &s);
    EXPECT_EQ(s.speed, 15.0);  // half of 30 is not above 30
    EXPECT_EQ(run(me, "ShootGoal (100, 20, 5, 0, T, N)", &s), AI_SEEK);  // its own goal, far off
    EXPECT_EQ(s.target, &goal(1)->position);

    // AttackCycle: an opponent within reach and aim draws fire, its default
    // steps are 8, and it does not slow down.
    Player* other = cycle(0);
    at(&other->obj, 0, 0);
    EXPECT_EQ(run(me, "AttackCycle (100, 20, 5, 0, O, A, N)", &s), AI_FIRE);
    EXPECT_EQ(s.steps, 8);
    EXPECT_EQ(s.speed, 30.0);
    EXPECT_EQ(s.target, &other->obj.position);
    EXPECT_EQ(run(me, "AttackCycle (100, 20, 5, 0, O, H, N)"), AI_KEEP);  // it carries no ball
}

// A seek statement whose chooser finds nothing, even at any distance, bids
// nothing; bad numbers and too few arguments fail the run, which is logged
// once for each script with what went wrong.
TEST_F(AiSeek, FailedRunsKeepThePlanAndAreLoggedOnce) {
    ball()->in_play = 0;
    EXPECT_EQ(run(me, "GetBall (100, 20, 5, 0, A, A, N)"), AI_KEEP);
    EXPECT_EQ(log(), "");
    struct Case {
        const char* text;
        const char* why;
    };
    const std::vector<Case> cases = {
        {"straight (1, 5)\nGetBall (100, 20, 5, 0, A, A)", "GetBall needs at least 7 arguments"},
        {"straight (1, 5)\nShootGoal (1, 2, 3, 4, 5)", "ShootGoal needs at least 6 arguments"},
        {"straight (1, 5)\nPowerCycle (1, 2)", "PowerCycle needs at least 3 arguments"},
        {"straight (1, 5)\nleft (1)", "left needs at least 2 arguments"},
        {"straight (1, 5)\nleft (1, x)", "argument 2 of left is not a number: 'x'"},
        {"straight (1, 5)\nleft (1, 9, 3.5)", "argument 3 of left is not a step count: '3.5'"},
        {"straight (1, 5)\nwander (1, 2)", "Invalid function: wander"},
    };
    for (const Case& c : cases) {
        Player* p = me;
        give_script(p, std::string(c.text) + "\nENDSCRIPT\n");
        for (int run_no = 0; run_no < 2; ++run_no) {
            AiState s{};
            s.world = world;
            s.player = p;
            // The statements before the failure have run: one draw, a winner.
            EXPECT_EQ(draws([&] { EXPECT_EQ(ai_run_script(&s), AI_KEEP) << c.text; }), 1) << c.text;
            EXPECT_EQ(s.steps, 4) << c.text;
            EXPECT_EQ(ai_best_action, AI_STEER) << c.text;
        }
        const std::string text = log();
        EXPECT_EQ(text.find("Error in AI Logic: AI script failure.\n"), 0u) << text;
        EXPECT_NE(text.find(c.why), std::string::npos) << c.text << "\n" << text;
        EXPECT_EQ(text.find("AI script failure.", 20), std::string::npos) << c.text << ": logged twice";
    }
    // A script that is not there: the interpreter says so once, and the
    // cycles that run it keep their plans for a frame at a time.
    std::snprintf(me->ai_script, sizeof me->ai_script, "missing");
    for (int run_no = 0; run_no < 3; ++run_no) {
        AiState s{};
        s.world = world;
        s.player = me;
        EXPECT_EQ(ai_run_script(&s), AI_KEEP);
        EXPECT_EQ(s.steps, 1);
    }
    const std::string text = log();
    EXPECT_NE(text.find("Error in missing: Couldn't open resource for Script.\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Error in AI Logic: AI script failure.\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("Couldn't open resource for Script.", text.find("for Script.") + 1), std::string::npos)
        << text;
}

// ---- The choosers ---------------------------------------------------------------------------

// Three balls, and four teams of three cycles: more than a world of three
// teams holds.
class Choosers : public AiSeek {
protected:
    Choosers() {
        layout.balls = 3;
        layout.teams = 4;
        layout.players = 3;
    }
    // The ball a chooser picks with the codes, its distance (-1 when none).
    Ball* pick_ball(const char* team, const char* holder, const char* pick, double range = 0.0) {
        const char* codes[3] = {team, holder, pick};
        distance = -1.0;
        return ai_target_ball(world, me, range, codes, &distance, &bearing);
    }
    Player* pick_cycle(const char* team, const char* holder, const char* pick) {
        const char* codes[3] = {team, holder, pick};
        distance = -1.0;
        return ai_target_cycle(world, me, 0.0, codes, &distance, &bearing);
    }
    Goal* pick_goal(const char* team, const char* pick) {
        const char* codes[2] = {team, pick};
        distance = -1.0;
        return ai_target_goal(world, me, 0.0, codes, &distance, &bearing);
    }
    double distance = -1.0, bearing = 0.0;
};

TEST_F(Choosers, BallsNearestFarthestRandomAndTheirCodes) {
    // Two balls on one spot 10 degrees ahead and one 30 degrees behind, then
    // one ahead and two on one spot behind: of equals the earlier wins.
    auto place_balls = [&](double a, double b, double c) {
        const double places[3] = {a, b, c};
        for (int i = 0; i < 3; ++i) {
            at(&ball(i)->obj, places[i], 0);
            free_ball(ball(i), ball(i)->obj.position);
        }
    };
    place_balls(0, 0, 40);
    EXPECT_EQ(pick_ball("A", "A", "N"), ball(0));
    EXPECT_NEAR(distance, d, 1e-9);
    EXPECT_NEAR(bearing, 0.0, 1e-6);
    EXPECT_EQ(pick_ball("A", "A", "f"), ball(2));
    place_balls(0, 40, 40);
    EXPECT_EQ(pick_ball("A", "A", "n"), ball(0));
    EXPECT_EQ(pick_ball("A", "A", "F"), ball(1));
    EXPECT_GT(distance, 2.0 * d);
    EXPECT_EQ(pick_ball("A", "A", ""), ball(0));   // no pick code: the first
    const int r = next_rand();
    Ball* random = nullptr;
    EXPECT_EQ(draws([&] { random = pick_ball("A", "A", "R"); }), 1);
    EXPECT_EQ(random, ball(r % 3));
    // Beyond the range a ball is dropped; a single candidate needs no draw.
    EXPECT_EQ(draws([&] { EXPECT_EQ(pick_ball("A", "A", "R", 100.0), ball(0)); }), 0);
    EXPECT_EQ(pick_ball("A", "A", "N", -1.0), nullptr);  // a negative range drops every one
    EXPECT_EQ(distance, -1.0);  // not written
    // Held balls: the holder code, and the team code on the holder's team.
    ball(0)->holder = cycle(2);
    EXPECT_EQ(pick_ball("A", "F", "N"), ball(1));
    EXPECT_EQ(pick_ball("A", "h", "N"), ball(0));
    EXPECT_EQ(pick_ball("O", "A", "N"), ball(0));  // held by team 2
    EXPECT_EQ(pick_ball("T", "A", "N"), ball(1));
    ball(0)->holder = nullptr;
    ball(0)->in_play = ball(1)->in_play = 0;
    EXPECT_EQ(pick_ball("A", "A", "N"), ball(2));
}

TEST_F(Choosers, CyclesOfEveryTeamTheChooserIncluded) {
    // Every cycle where the chooser is, but the last, far behind it.
    for (int t = 0; t < 4; ++t)
        for (int j = 0; j < 3; ++j) put(cycle(t, j), 10, 0);
    put(me, 10, 0, 90);
    Player* last = cycle(3, 2);
    put(last, 60, 0);
    EXPECT_EQ(pick_cycle("A", "A", "F"), last);  // the twelfth candidate
    EXPECT_EQ(pick_cycle("A", "A", "N"), cycle(0, 0));
    EXPECT_EQ(pick_cycle("T", "A", "N"), cycle(1, 0));
    EXPECT_EQ(pick_cycle("T", "A", "F"), cycle(1, 0));
    put(cycle(1, 0), 11, 0);
    EXPECT_EQ(pick_cycle("T", "A", "N"), me);  // itself, at no distance
    EXPECT_NEAR(distance, 0.0, 0.5);
    // Held balls, inactive cycles and teams, cycles of another world.
    last->held_ball = ball();
    put(cycle(3, 1), 40, 0);
    EXPECT_EQ(pick_cycle("O", "H", "N"), last);
    EXPECT_EQ(pick_cycle("A", "F", "F"), cycle(3, 1));
    cycle(0, 0)->active = 0;
    cycle(0, 1)->world = nullptr;
    EXPECT_EQ(pick_cycle("O", "A", "N"), cycle(0, 2));
    world->teams[0]->active = 0;
    EXPECT_EQ(pick_cycle("O", "A", "N"), cycle(2, 0));
}

TEST_F(Choosers, GoalsOfActiveTeamsUpToTheTeamAndGoalCounts) {
    goal_at(goal(0), 0, 0);
    goal_at(goal(1), 0, 0);
    EXPECT_EQ(pick_goal("O", "N"), goal(0));  // goal 1 is the chooser's own
    EXPECT_EQ(pick_goal("T", "N"), goal(1));
    EXPECT_EQ(pick_goal("A", "F"), goal(0));  // the earlier of two at one distance
    EXPECT_EQ(pick_goal("A", "N"), goal(0));
    world->teams[0]->active = 0;
    EXPECT_EQ(pick_goal("A", "N"), goal(1));
    world->team_count = 1;
    EXPECT_EQ(pick_goal("A", "N"), nullptr);
    EXPECT_EQ(ai_team_filter(me, 1, "o"), 0);
    EXPECT_EQ(ai_team_filter(me, 1, "t"), 1);
    EXPECT_EQ(ai_team_filter(me, 2, nullptr), 1);
}

TEST_F(Choosers, ResetAllResetsTheComputerCyclesOfActiveTeams) {
    for (int t = 0; t < 4; ++t)
        for (int j = 0; j < 3; ++j) *plan(cycle(t, j)) = {AI_SEEK, 9, 5.0, 6.0, nullptr, nullptr, 1, 2, 3, 4};
    world->teams[3]->active = 0;
    ai_reset_all(world);
    EXPECT_EQ(plan(cycle(0, 0))->action, AI_SEEK);  // the local player
    EXPECT_EQ(plan(cycle(3, 1))->action, AI_SEEK);  // an inactive team
    const AiPlan* reset = plan(cycle(1, 2));
    EXPECT_EQ(reset->action, AI_STEER);
    EXPECT_EQ(reset->steps, 0);
    EXPECT_EQ(reset->speed, 0.0);
    EXPECT_EQ(reset->turn, 0.0);
    EXPECT_EQ(reset->reach, 1.0);  // the rest stays
    EXPECT_EQ(reset->bearing, 4.0);
}

}  // namespace
