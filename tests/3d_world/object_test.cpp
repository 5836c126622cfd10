/*
 * Tests the world object from two sides. The script half runs animation commands on an object and
 * checks the stored fields and the error messages. The physics half replaces the shape's move,
 * collide and direction functions with recorders, so that obj_physics_step can be judged by which
 * objects it moves or collides, how often and in what order, without real arena geometry. The
 * recorders write to one global record, which SetUp clears and which a test clears again when it
 * wants to count a second step on its own.
 */
#include "3d_world/object.h"

#include "3d_world/ball.h"
#include "3d_world/gadget.h"
#include "3d_world/goal.h"
#include "3d_world/player.h"
#include "3d_world/team.h"
#include "3d_world/weapon.h"
#include "world_fixture.h"

#include <string>
#include <vector>

namespace {

class AnimScript : public WorldTest {
protected:
    // The object is handed to the script as its target, and the command table decides which of its
    // fields a command may fill.
    int run(WorldObject* obj, const std::string& text) {
        return script_run_text(text.data(), static_cast<int>(text.size()), obj, obj_anim_commands,
                               OBJ_ANIM_COMMAND_COUNT);
    }
};

TEST_F(AnimScript, ShortCommandsAndTheirMessages) {
    struct Case {
        const char* script;
        const char* message;
    };
    // Three kinds of failure: too few values, a mass of zero or below, and a model that cannot be
    // loaded.
    const Case cases[] = {
        {"graphics", "not enough args in graphics command"},
        {"dynamics (1, 2, 3, 4, 5, 6)", "not enough args in dynamics command"},
        {"dimensions (1, 2, 3)", "not enough args in dimensions command"},
        {"physics (1)", "not enough args in physics command"},
        {"physics (0, 1)", "mass must be above 0 in physics command"},
        {"physics (-3, 1)", "mass must be above 0 in physics command"},
        {"graphics (nosuchmodel)", "Internal 3D kit error"},
    };
    for (const Case& c : cases) {
        WorldObject obj;
        obj_init(&obj);
        log();
        EXPECT_EQ(run(&obj, c.script), SCRIPT_COMPILE_ERROR) << c.script;
        EXPECT_NE(log().find(c.message), std::string::npos) << c.script;
        // The mass is still the default from obj_init, so a refused physics command must check its
        // values before it stores them.
        EXPECT_EQ(obj.mass, 10.0);
    }
    EXPECT_NE(log().size(), 1u);
}

TEST_F(AnimScript, ValuesGoIntoTheObject) {
    WorldObject obj;
    obj_init(&obj);
    ASSERT_EQ(run(&obj, "dynamics (20, -5, 30, -30, 2, 1, 4)\ndimensions (10, 4, 2, 6)\nphysics (15, 0.4)"),
              SCRIPT_OK);
    EXPECT_EQ(obj.max_speed, 20.0);
    EXPECT_EQ(obj.min_speed, -5.0);
    EXPECT_EQ(obj.max_tilt, 30.0);
    EXPECT_EQ(obj.min_tilt, -30.0);
    EXPECT_EQ(obj.accel, 2.0);
    EXPECT_EQ(obj.reverse_accel, 1.0);
    EXPECT_EQ(obj.turn_accel, 4.0);
    // Seven values are enough for dynamics, and braking then keeps its default of 8.
    EXPECT_EQ(obj.braking, 8.0);
    EXPECT_EQ(obj.length, 10.0);
    EXPECT_EQ(obj.radius, 6.0);
    EXPECT_EQ(obj.mass, 15.0);
    EXPECT_EQ(obj.spin, 0.4);
    ASSERT_EQ(run(&obj, "dynamics (1, 2, 3, 4, 5, 6, 7, 8)"), SCRIPT_OK);
    EXPECT_EQ(obj.braking, 8.0);
    ASSERT_EQ(run(&obj, "dynamics (1, 2, 3, 4, 5, 6, 7, 8, 3.5)"), SCRIPT_OK);
    // Braking is the ninth value, so it takes a script with nine to change it.
    EXPECT_EQ(obj.braking, 3.5);
}

TEST(Object, DefaultsAndForward) {
    WorldObject obj;
    // These values are set beforehand to show that obj_init overwrites what was there.
    obj.mass = 3.0;
    obj.power = 0.0;
    obj_init(&obj);
    EXPECT_EQ(obj.mass, 10.0);
    EXPECT_EQ(obj.power, 1.0);
    EXPECT_EQ(obj.braking, 8.0);
    EXPECT_EQ(obj.inv_inertia.m[4], 1.0);
    EXPECT_EQ(obj.up.y, 1.0);
    EXPECT_EQ(obj.forward.z, 1.0);
    // With both points equal there is no direction to derive. The result is +x, not the +z left by
    // obj_init, so the old heading is not kept.
    obj.position = obj.ahead = {3, 4, 5};
    obj_update_forward(nullptr, &obj);
    EXPECT_TRUE(near3(obj.forward, {1, 0, 0}, 0.0));
    // Two units ahead still gives a forward vector of length one.
    obj.ahead = {3, 4, 7};
    obj_update_forward(nullptr, &obj);
    EXPECT_TRUE(near3(obj.forward, {0, 0, 1}, 0.0));
}

// ---- The physics step over a recording shape -------------------------------------------

struct Record {
    std::vector<std::pair<WorldObject*, double>> moves;
    std::vector<std::pair<WorldObject*, WorldObject*>> collides;
    int directions = 0;
};
// Global because the shape functions are plain function pointers and get no pointer to the test.
Record g_record;

// Moves along x whatever the heading, which keeps positions easy to predict, and renews the point
// ahead so that it stays one unit in front.
void rec_move(World3D*, WorldObject* obj, double d) {
    g_record.moves.push_back({obj, d});
    obj->position.x += d;
    obj->ahead = obj->position + obj->forward;
}
// Reports a collision for each pair it is given, so the calls show which pairs the step itself let
// through.
int rec_collide(World3D*, WorldObject* a, WorldObject* b, double* impact) {
    g_record.collides.push_back({a, b});
    *impact = 0.25;
    return 1;
}
void rec_set_direction(World3D*, WorldObject* obj, const Vec3* d) {
    ++g_record.directions;
    obj->forward = *d;
}
int hit_always(World3D*, Weapon*, Bullet* bullet, Player*, double, double* impact) {
    bullet->obj.speed = 999.0;  // a test may change the bullet; the step restores it
    *impact = 0.5;
    return 1;
}

// A world wired by hand: the team and player pointers lead into arrays of the fixture, so nothing
// here needs freeing, and each test adds the goals, balls or weapons it needs.
class Physics : public ::testing::Test {
protected:
    static constexpr int kTeams = 2;
    void SetUp() override {
        g_record = {};
        world = {};
        world_defaults(&world);
        world.shape_ops.move = rec_move;
        world.shape_ops.collide = rec_collide;
        world.shape_ops.set_direction = rec_set_direction;
        world.dt = 0.1;
        world.team_count = kTeams;
        world.teams = team_slots;
        for (int t = 0; t < kTeams; ++t) {
            teams[t] = {};
            teams[t].active = 1;
            teams[t].player_count = 2;
            teams[t].players = player_slots[t];
            team_slots[t] = &teams[t];
            for (int j = 0; j < 2; ++j) {
                Player& p = players[t][j];
                p = {};
                obj_init(&p.obj);
                p.active = 1;
                p.world = &world;
                p.frame_time[1] = 0.1;
                p.obj.width = 4.0;
                p.obj.radius = 5.0;
                // Far apart: no pair touches unless a test moves them.
                p.obj.position = {0, 100.0 * t, 20.0 * j};
                player_slots[t][j] = &p;
            }
        }
    }
    // Distances moved per object, in order.
    std::vector<double> moves_of(const WorldObject* obj) const {
        std::vector<double> out;
        for (const auto& m : g_record.moves)
            if (m.first == obj) out.push_back(m.second);
        return out;
    }

    World3D world;
    Team teams[kTeams];
    Team* team_slots[kTeams];
    Player players[kTeams][2];
    Player* player_slots[kTeams][2];
};

TEST_F(Physics, AtRestOneSubStepStillRunsTheMagnets) {
    Goal goal = {};
    // This allocates the goal's magnet, which the test has to free itself at its end.
    goal_init(&world, &goal);
    Goal* goals[1] = {&goal};
    Ball ball = {};
    obj_init(&ball.obj);
    ball.in_play = 1;
    ball.magnet_factor = 1.0;
    ball.obj.position = {100, 0, 0};  // outside the capture radius: pulled, not scored
    Ball* balls[1] = {&ball};
    world.goals = goals;
    world.goal_count = 1;
    world.balls = balls;
    world.ball_count = 1;
    obj_physics_step(&world, 1);
    EXPECT_TRUE(g_record.moves.empty());
    // One pull sets the direction once, so the counter shows how many sub-steps reached the
    // magnet.
    EXPECT_EQ(g_record.directions, 1);
    // The pull sped the ball towards the goal.
    EXPECT_GT(ball.obj.speed, 0.0);
    EXPECT_TRUE(near3(ball.obj.forward, {-1, 0, 0}, 1e-12));
    // Distances are fixed at the start of the frame: the pulled ball stays
    // put and is pulled in each of three sub-steps.
    ball.obj.speed = 0.0;
    obj_physics_step(&world, 3);
    // The record was not cleared in between: one pull from the first step and three from this one.
    EXPECT_EQ(g_record.directions, 4);
    EXPECT_TRUE(g_record.moves.empty());
    mem_free(goal.magnet);
}

TEST_F(Physics, EqualSubStepsAtMostFive) {
    WorldObject& fast = players[0][0].obj;
    fast.speed = 50.0;
    // Nine sub-steps are asked for and five are run. The frame's distance, 50 x 0.1 x 15 = 75, is
    // split evenly into moves of 15, so the limit costs no distance.
    obj_physics_step(&world, 9);
    const std::vector<double> moves = moves_of(&fast);
    ASSERT_EQ(moves.size(), 5u);
    for (double d : moves) EXPECT_DOUBLE_EQ(d, 50.0 * 0.1 * 15.0 / 5.0);
    g_record = {};
    // A request for none still runs one sub-step.
    obj_physics_step(&world, 0);
    EXPECT_EQ(moves_of(&fast).size(), 1u);
}

TEST_F(Physics, RivalsThatCollideStopTeammatesGoOn) {
    Player& a = players[0][0];
    Player& b = players[1][0];
    a.obj.speed = 10.0;
    b.obj.speed = 12.0;
    // Both start at the same point. The first sub-step moves them 5 and 6 units, which leaves them
    // 1 apart and still touching.
    b.obj.position = a.obj.position;
    obj_physics_step(&world, 3);
    // Sub-step 0 moves both and collides them (faster first); no more moves.
    EXPECT_EQ(moves_of(&a.obj).size(), 1u);
    EXPECT_EQ(moves_of(&b.obj).size(), 1u);
    // The pair is collided once, not again in the two sub-steps that remain.
    ASSERT_EQ(g_record.collides.size(), 1u);
    EXPECT_EQ(g_record.collides[0].first, &b.obj);

    g_record = {};
    Player& mate = players[0][1];
    // Now two of the same team share a place, and the rival is put far away so that it cannot add
    // a collision.
    a.obj.position = mate.obj.position = {0, 50, 0};
    b.obj.position = {0, 300, 0};
    mate.obj.speed = 10.0;
    obj_physics_step(&world, 3);
    EXPECT_EQ(moves_of(&a.obj).size(), 3u);
    EXPECT_EQ(moves_of(&mate.obj).size(), 3u);
    // Equal speeds: the second object is handed first.
    ASSERT_EQ(g_record.collides.size(), 3u);
    EXPECT_EQ(g_record.collides[0].first, &mate.obj);
}

TEST_F(Physics, AGhostNeitherCollidesNorIsHit) {
    Gadget ghost = {};
    ghost.kind = GADGET_GHOST;
    Player& a = players[0][0];
    Player& b = players[1][0];
    // Just one of the two carries the gadget, and that is enough to keep the pair apart.
    a.gadget = &ghost;
    a.obj.speed = b.obj.speed = 5.0;
    b.obj.position = a.obj.position;
    obj_physics_step(&world, 2);
    EXPECT_TRUE(g_record.collides.empty());
}

TEST_F(Physics, ABulletHitStopsTheTargetForTheFrame) {
    Bullet bullet = {};
    obj_init(&bullet.obj);
    bullet.in_flight = 1;
    bullet.obj.speed = 30.0;
    // The handlers do nothing, so what happens to the target comes from the hit test and the step
    // alone.
    bullet.launch = bullet.destroy = bullet.hit_behaviour = bullet.fly = obj_noop;
    bullet.move = obj_noop;
    bullet.hit_target = obj_noop;
    bullet.test_hit = hit_always;
    Bullet* bullets[1] = {&bullet};
    Weapon weapon = {};
    weapon.bullet_count = 1;
    weapon.bullets = bullets;
    Player& shooter = players[0][0];
    shooter.weapon = &weapon;
    shooter.obj.power = 0.5;
    Player& target = players[1][1];
    target.obj.speed = 8.0;
    target.obj.turn = -2.0;
    target.obj.max_tilt = 10.0;
    target.impact_power_rate = 0.2;
    obj_physics_step(&world, 4);
    // Hit in the first sub-step, before its own move: it never moves.
    EXPECT_TRUE(moves_of(&target.obj).empty());
    // The bullet hits in each of the four sub-steps. Speed halves each time, 8 to 4, 2, 1 and 0.5,
    // and power drops by 0.2 x 0.5 = 0.1 each time, from 1.0 to 0.6.
    EXPECT_DOUBLE_EQ(target.obj.speed, 8.0 * 0.5 * 0.5 * 0.5 * 0.5);
    EXPECT_DOUBLE_EQ(target.obj.power, 1.0 - 4 * 0.2 * 0.5);
    // The hit test left 999 here, so the step must have put the bullet's own speed back.
    EXPECT_EQ(bullet.obj.speed, 30.0);
}

}  // namespace
