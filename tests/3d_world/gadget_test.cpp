// Gadgets: the gadget script and the kinds it gives, pick-ups in team and
// slot order, a carrier that takes nothing more, the carried time and its
// drop, and the behaviours of the kinds: SPEED at rest, VBLAST's lift (and
// of value 0), MAGNET's pull (and with the cycle on the gadget), HOG,
// TWIST's circling, and DEMON's swap of cycles with its failure.
#include "3d_world/gadget.h"

#include "3d_world/magnet.h"
#include "core/game.h"
#include "match_fixture.h"

#include <cmath>
#include <memory>

namespace {

class GadgetTest : public MatchTest {
protected:
    void SetUp() override {
        MatchTest::SetUp();
        kit = std::make_unique<KitScenes>();
        ASSERT_EQ(res_init(300, 1 << 22), 1);
        MatchLayout layout;
        layout.players = 2;
        build(layout);
        // Everyone apart, heading north, until a test places them.
        put(cycle(0), 0.0, 0.0);
        put(cycle(0, 1), 180.0, 0.0);
        put(cycle(1, 0), 150.0, 30.0);
        put(cycle(1, 1), -150.0, -30.0);
    }
    void TearDown() override {
        array_ptr_free(&g_game.teams);
        g_game.team_count = 0;
        res_shutdown();
        MatchTest::TearDown();
        kit.reset();
    }
    // n gadgets of the world from one script, each placed at (0, 0).
    Gadget* make(const std::string& script, int n = 1) {
        EXPECT_TRUE(add_res_file(dir(), ResBuilder().text("gad", script + "\nENDSCRIPT")));
        world->gadget_count = static_cast<uint32_t>(n);
        world->gadgets = static_cast<Gadget**>(mem_get(n * static_cast<int>(sizeof(Gadget*))));
        if (gadget_create_all(world, "gad", 0) < 0) return nullptr;
        for (int i = 0; i < n; ++i) put(&world->gadgets[i]->obj, 0.0, 0.0);
        return world->gadgets[0];
    }
    // A world of its own for a script's gadgets, with no cycles.
    void fresh_world() {
        world_free(world);
        world = static_cast<World3D*>(mem_get(sizeof(World3D)));
        world_defaults(world);
        sphere_world(500.0);
    }
    // A frame of the gadgets' pass.
    void step(int frames = 1) {
        for (int i = 0; i < frames; ++i) gadget_step_all(world);
    }
    std::unique_ptr<KitScenes> kit;
};

TEST_F(GadgetTest, TheScriptGivesEachKindItsBehaviours) {
    struct Case {
        const char* word;
        uint8_t kind, carried;
        bool grab, drop;
    };
    const Case cases[] = {
        {"SPEED", GADGET_SPEED, 1, true, true},    {"SLICK", GADGET_SLICK, 0, true, false},
        {"TWIST", GADGET_TWIST, 0, true, false},   {"VBLAST", GADGET_VBLAST, 1, true, false},
        {"MAGNET", GADGET_MAGNET, 0, true, false}, {"MAGTRACK", GADGET_MAGTRACK, 0, true, false},
        {"PHOENIX", GADGET_PHOENIX, 1, true, true}, {"DEMON", GADGET_DEMON, 1, true, true},
        {"GHOST", GADGET_GHOST, 1, true, true},    {"HOG", GADGET_HOG, 1, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        fresh_world();
        Gadget* g = make(std::string("gadget (") + c.word + ", 4, 30)\nsound (HUM, TAKEN)\ncolor (0.5, 0.25, 1)");
        ASSERT_NE(g, nullptr) << log();
        EXPECT_EQ(g->kind, c.kind);
        EXPECT_EQ(g->carried, c.carried);
        EXPECT_EQ(g->grab != nullptr, c.grab);
        EXPECT_EQ(g->drop != nullptr, c.drop);
        EXPECT_EQ(g->value, 4.0);
        EXPECT_EQ(g->range_sq, 900.0);
        EXPECT_STREQ(g->ambient_sound, "HUM");
        EXPECT_STREQ(g->pickup_sound, "TAKEN");
        EXPECT_STREQ(g->drop_sound, "nosound");
        EXPECT_EQ(g->colour[2], 1.0f);
        EXPECT_NE(g->obj.matrix, nullptr);
    }
    // Bad statements fail the script, and the world's gadgets with it.
    struct Bad {
        const char* script;
        const char* line;
    };
    const Bad bad[] = {
        {"gadget (ZAP, 4)", "Error in Gadget: didn't recognize ZAP"},
        {"gadget (speed, 4)", "Error in Gadget: didn't recognize speed"},
        {"gadget (SPEED)", "Error in gadget script file: not enough args in gadget command"},
        {"sound (HUM)", "Error in gadget script file: not enough args in sound command"},
        {"color (1, 1)", "Error in gadget script file: not enough args in color command"},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.script);
        fresh_world();
        EXPECT_EQ(make(b.script), nullptr);
        const std::string text = log();
        EXPECT_NE(text.find(b.line), std::string::npos) << text;
        EXPECT_NE(text.find("Error in Gadget: Couldn't parse gad"), std::string::npos) << text;
    }
}

TEST_F(GadgetTest, SpeedTakenAtRestDoublesAndItsDropRestores) {
    Gadget* g = make("gadget (SPEED, 0.5)");
    ASSERT_NE(g, nullptr);
    Player* p = cycle(0);
    p->obj.speed = 0.0;
    step();
    EXPECT_EQ(g->holder, p);
    EXPECT_EQ(p->gadget, g);
    EXPECT_EQ(p->obj.speed, 60.0);  // twice the old top speed, at once
    EXPECT_EQ(p->obj.max_speed, 60.0);
    EXPECT_EQ(p->obj.min_speed, -20.0);
    step(5);  // 0.5 s carried: still held
    EXPECT_EQ(g->holder, p);
    step();
    EXPECT_EQ(g->holder, nullptr);
    EXPECT_EQ(p->gadget, nullptr);
    EXPECT_EQ(p->obj.max_speed, 30.0);
    EXPECT_EQ(p->obj.min_speed, -10.0);
    // It stays where it was taken, for the next cycle that comes by.
    EXPECT_TRUE(near3(g->obj.position, p->obj.position, 1e-6));
}

TEST_F(GadgetTest, ACarriedGadgetOfValueZeroDropsTheFrameAfter) {
    Gadget* g = make("gadget (PHOENIX, 0)");
    ASSERT_NE(g, nullptr);
    step();
    EXPECT_EQ(g->holder, cycle(0));
    put(cycle(0), 90.0, 0.0);  // away, so it is not taken again
    step();
    EXPECT_EQ(g->holder, nullptr);
}

TEST_F(GadgetTest, TheFirstInTeamAndSlotOrderTakesIt) {
    Gadget* g = make("gadget (PHOENIX, 10)");
    ASSERT_NE(g, nullptr);
    put(cycle(1, 1), 0.0, 0.0);
    put(cycle(1, 0), 0.0, 0.0);
    put(cycle(0), 90.0, 0.0);
    step();
    EXPECT_EQ(g->holder, cycle(1, 0));  // team 1's first slot, the only team touching
    gadget_drop(world, g);
    put(cycle(0, 1), 0.0, 0.0);
    step();
    EXPECT_EQ(g->holder, cycle(0, 1));  // team 0 comes first
    EXPECT_EQ(cycle(1, 0)->gadget, nullptr);
}

TEST_F(GadgetTest, ACarrierTakesNoOtherGadget) {
    Gadget* g = make("gadget (PHOENIX, 10)", 2);
    ASSERT_NE(g, nullptr);
    Gadget* other = world->gadgets[1];
    step();
    EXPECT_EQ(g->holder, cycle(0));
    EXPECT_EQ(other->holder, nullptr);  // touching it too, already carrying one
    step();
    EXPECT_EQ(other->holder, nullptr);
}

TEST_F(GadgetTest, AGadgetNobodyDescribedIsNeverTaken) {
    Gadget* g = make("color (1, 0, 0)");
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->carried, GADGET_UNDESCRIBED);
    step(3);
    EXPECT_EQ(g->holder, nullptr);
    EXPECT_EQ(cycle(0)->gadget, nullptr);
}

TEST_F(GadgetTest, TheWellPullsWithinItsReachButNotACarrierNorFromItsCentre) {
    Gadget* well = make("gadget (MAGNET, 0)");
    ASSERT_NE(well, nullptr);
    Player* p = cycle(0);
    p->obj.speed = 5.0;
    // Standing on the gadget: no way to be pulled, and nothing that is not a
    // number.
    well->obj.position = p->obj.position;
    step();
    EXPECT_EQ(p->obj.speed, 5.0);
    EXPECT_TRUE(std::isfinite(p->obj.forward.x) && std::isfinite(p->obj.turn));
    // 100 away, ahead to one side: turned toward it and sped up, by at most
    // its acceleration.
    const double deg = 57.29577951308232 / 500.0;
    put(&well->obj, -100.0 * deg * std::sin(0.785398), 100.0 * deg * std::cos(0.785398));
    Gadget carried{};
    p->gadget = &carried;  // a cycle carrying a gadget is not pulled
    step();
    EXPECT_EQ(p->obj.speed, 5.0);
    p->gadget = nullptr;
    const Vec3 before = p->obj.forward;
    step();
    EXPECT_DOUBLE_EQ(p->obj.speed, 5.0 + p->obj.accel);
    EXPECT_GT(vec3_dot(p->obj.forward - before, well->obj.position - p->obj.position), 0.0);
    // Beyond its fixed reach (a squared distance of 30000): nothing.
    put(&well->obj, 0.0, 200.0 * deg);
    p->obj.speed = 5.0;
    step();
    EXPECT_EQ(p->obj.speed, 5.0);
}

TEST_F(GadgetTest, VblastLiftsForItsTimeAndOfValueZeroNotAtAll) {
    Gadget* g = make("gadget (VBLAST, 2)");
    ASSERT_NE(g, nullptr);
    step();
    ASSERT_EQ(g->holder, cycle(0));
    EXPECT_DOUBLE_EQ(g->data_a, -(500.0 * 2.0 / 15.0) * 2.0);  // one sphere
    EXPECT_DOUBLE_EQ(g->data_b, 90.0 / (2.0 * 15.0) * 2.0);
    gadget_drop(world, g);
    put(cycle(0), 90.0, 0.0);
    g->value = 0.0;
    put(cycle(0), 0.0, 0.0);
    step();
    ASSERT_EQ(g->holder, cycle(0));
    EXPECT_EQ(g->data_a, 0.0);
    EXPECT_EQ(g->data_b, 0.0);
}

TEST_F(GadgetTest, AHogMagnetReachesEverywhereUntilItIsDropped) {
    Gadget* g = make("gadget (HOG, 6)");
    ASSERT_NE(g, nullptr);
    Magnet* m = cycle(0)->magnet;
    const double reach = m->range2;
    m->charge = 0.1;
    step();
    ASSERT_EQ(g->holder, cycle(0));
    EXPECT_EQ(m->range2, 9.999999999999998e37);
    EXPECT_EQ(m->on, 1);
    EXPECT_EQ(m->charge, 1.0);
    gadget_drop(world, g);
    EXPECT_EQ(m->range2, reach);
}

TEST_F(GadgetTest, TwistCirclesItsPlaceAtOneHundredAndFifty) {
    Gadget* g = make("gadget (TWIST, 0, 40)");
    ASSERT_NE(g, nullptr);
    world->deg_per_unit = 180.0 / 3.141592653589793 / 500.0;
    put(cycle(0), 90.0, 0.0);
    const Vec3 centre = g->obj.position;
    std::vector<Vec3> seen;
    for (int i = 0; i < 4; ++i) {
        step();
        seen.push_back(g->obj.position);
        EXPECT_NEAR(vec3_length(g->obj.position - centre), 150.0, 3.0);
    }
    EXPECT_GT(vec3_length(seen[3] - seen[0]), 1.0);  // 30 degrees a second round it
    EXPECT_NEAR(g->data_b, 4 * world->dt * 30.0, 1e-9);
}

TEST_F(GadgetTest, ADemonTakesTheOtherCycleAndGivesItBack) {
    Gadget* g = make("gadget (DEMON, 10)");
    ASSERT_NE(g, nullptr);
    world->cycle_scene = 1;
    world->my_cycle_scene = 2;
    Game* game = &g_game;
    Player* me = cycle(0);
    Player* other = cycle(1);
    // The other cycle is not among the game's teams: the swap fails and the
    // rider keeps its own cycle, and its control.
    step();
    ASSERT_EQ(g->holder, me);
    demon_touch(world, g, me, other);
    EXPECT_EQ(local_player, me);
    EXPECT_EQ(me->control, CONTROL_LOCAL);
    EXPECT_EQ(g->held_time, 0.0);
    // With the teams in the game's list: the rider takes the other over, and
    // the carrier is driven by the computer until the gadget drops.
    array_ptr_append(&game->teams, world->teams[0]);
    array_ptr_append(&game->teams, world->teams[1]);
    game->team_count = 2;
    demon_touch(world, g, me, other);
    EXPECT_EQ(local_player, other);
    EXPECT_EQ(other->control, CONTROL_LOCAL);
    EXPECT_EQ(me->control, CONTROL_COMPUTER);
    EXPECT_EQ(other->obj.scene, 2);  // its model in the local cycle's scene slot
    EXPECT_EQ(me->obj.scene, 1);
    gadget_drop(world, g);
    EXPECT_EQ(local_player, me);
    EXPECT_EQ(me->control, CONTROL_LOCAL);
    // Another's DEMON takes the local rider's control until it drops.
    put(other, 0.0, 0.0);
    put(me, 90.0, 0.0);
    step();
    ASSERT_EQ(g->holder, other);
    demon_touch(world, g, other, me);
    EXPECT_EQ(local_player, me);
    EXPECT_EQ(me->control, CONTROL_COMPUTER);
    gadget_drop(world, g);
    EXPECT_EQ(me->control, CONTROL_LOCAL);
    // A fresh DEMON dropped without touching anyone moves nobody.
    put(other, 0.0, 0.0);
    g->data_a = g->data_b = 0.0;
    step();
    ASSERT_EQ(g->holder, other);
    gadget_drop(world, g);
    EXPECT_EQ(local_player, me);
    EXPECT_EQ(me->control, CONTROL_LOCAL);
}

TEST_F(GadgetTest, AnEmptySlotStopsTheWorld) {
    world->gadget_count = 2;
    world->gadgets = static_cast<Gadget**>(mem_get(2 * sizeof(Gadget*)));
    EXPECT_EQ(gadget_check_all(world), -1);
    EXPECT_NE(log().find("Error in Gadgets: Gadget not initialized"), std::string::npos);
    EXPECT_EQ(gadget_step_all(world), 0);
}

}  // namespace
