// Gadgets: the gadget script and the kinds it gives, pick-ups in team and
// slot order, a carrier that takes nothing more, the carried time and its
// drop, and the behaviours of the kinds: SPEED at rest, VBLAST's lift (and
// of value 0), MAGNET's pull (and with the cycle on the gadget), HOG,
// TWIST's circling, and DEMON's swap of cycles with its failure; on the
// other arenas MAGTRACK's alignment, DEMON's run round the ring, the HOG and
// GHOST orbit of the plane, and GHOST's translucent holder.
#include "3d_world/gadget.h"

#include "3d_world/magnet.h"
#include "core/game.h"
#include "match_fixture.h"
#include "shape_maps.h"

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
    // The arena becomes another shape (install null keeps the sphere); only
    // cycle 0 stays in play.
    void reshape(int (*install)(World3D*)) {
        for (int t = 0; t < 2; ++t)
            for (int j = 0; j < 2; ++j) cycle(t, j)->active = t == 0 && j == 0;
        if (!install) return;
        world->shape_ops.free_map(world);
        ASSERT_EQ(install(world), 0) << log();
    }
    // An object at a place of the arena, in the shape's own terms: sphere
    // (azimuth, elevation, heading), torus section 2 (distance, around,
    // heading), tunnel section 0 (distance, around), plane (x, z, heading).
    void place(WorldObject* obj, double a, double b, double heading) {
        if (world->shape == SHAPE_SPHERE) {
            put(obj, a, b, heading);
            return;
        }
        obj_free_maploc(obj);
        if (world->shape == SHAPE_PLANE) obj->position = {a, 0, b};
        ASSERT_EQ(world->shape_ops.locate(world, obj), 0);
        if (world->shape == SHAPE_TORUS) {
            TorusLoc* loc = torus_loc(obj->loc);
            loc->section = 2;
            loc->distance = a;
            loc->around = b;
            loc->heading = heading;
        } else if (world->shape == SHAPE_TUNNEL) {
            tunnel_loc(obj->loc)->distance = a;
            tunnel_loc(obj->loc)->around = b;
        } else {
            plane_loc(obj->loc)->keeps_heading = 1;
            plane_loc(obj->loc)->heading = heading;
        }
        world->shape_ops.loc_to_frame(world, &obj->position, &obj->forward, &obj->up, &obj->centre, obj->loc);
        obj->ahead = obj->position + obj->forward;
        obj->height = 0.0;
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

// MAGTRACK turns a cycle in its range toward its own heading (on a tunnel,
// its place round the tube), folded to the nearer of the two ways along it,
// by at most the cycle's turn acceleration (3) from its turn (1), which it
// then halves.
TEST_F(GadgetTest, MagtrackAlignsACycleInRangeOnEveryShape) {
    struct Case {
        const char* name;
        int (*install)(World3D*);
        double ga, gb, gh;  // the gadget's place
        double ca, cb, ch;  // the cycle's
        double turned;      // the cycle's heading (tunnel: around-angle) moves by
    };
    const Case cases[] = {
        {"sphere", nullptr, 2, 0, 40, 0, 0, 0, 4.0},
        {"sphere, nearly opposite", nullptr, 2, 0, 150, 0, 0, 0, -2.0},
        {"sphere, out of range", nullptr, 20, 0, 40, 0, 0, 0, 0.0},
        {"torus", install_torus, 100, 0, 40, 150, 0, 0, 4.0},
        {"torus, the other way", install_torus, 100, 0, -40, 150, 0, 0, -2.0},
        {"torus, out of range", install_torus, 100, 0, 40, 250, 0, 0, 0.0},
        {"tunnel", install_tunnel, 100, 10, 0, 150, 0, 0, 4.0},
        {"tunnel, the other side", install_tunnel, 100, -10, 0, 150, 0, 0, -2.0},
        {"plane", install_plane_keeping_heading, 40, 0, 40, 20, 0, 0, 4.0},
        {"plane, the other way", install_plane_keeping_heading, 40, 0, -40, 20, 0, 0, -2.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        Gadget* g = make("gadget (MAGTRACK, 0, 120)");
        ASSERT_NE(g, nullptr);
        reshape(c.install);
        Player* p = cycle(0);
        place(&g->obj, c.ga, c.gb, c.gh);
        place(&p->obj, c.ca, c.cb, c.ch);
        auto heading = [&] {
            switch (world->shape) {
            case SHAPE_SPHERE: return sphere_loc(p->obj.loc)->heading;
            case SHAPE_TORUS: return torus_loc(p->obj.loc)->heading;
            case SHAPE_TUNNEL: return tunnel_loc(p->obj.loc)->around;
            default: return plane_loc(p->obj.loc)->heading;
            }
        };
        const double before = heading();
        p->obj.turn = 1.0;
        step();
        EXPECT_NEAR(math_wrap_180(heading() - before), c.turned, 1e-6);
        EXPECT_EQ(p->obj.turn, c.turned != 0.0 ? 0.5 : 1.0);
    }
}

// On the ring MAGTRACK also draws the cycle round the tube toward the
// gadget's around-angle: (1 - w) x m, m the arc between them x (1 - w) and
// at most the cycle's accel (2), w 1 at the gadget and 0 at its range.
TEST_F(GadgetTest, MagtrackOnTheRingDrawsTheCycleRoundTheTube) {
    Gadget* g = make("gadget (MAGTRACK, 0, 400)");
    ASSERT_NE(g, nullptr);
    reshape(install_torus);
    Player* p = cycle(0);
    for (const double around : {-20.0, 10.0, 40.0}) {
        SCOPED_TRACE(around);
        place(&g->obj, 100, 0, 0);
        place(&p->obj, 150, around, 0);
        const double q = vec3_length2(g->obj.position - p->obj.position);
        ASSERT_LT(q, 400.0 * 400.0);
        const double w = (400.0 * 400.0 - q) / (400.0 * 400.0);
        double m = -around / world->deg_per_unit * (1.0 - w);
        if (std::fabs(m) > p->obj.accel) m = m > 0 ? p->obj.accel : -p->obj.accel;
        step();
        EXPECT_NEAR(torus_loc(p->obj.loc)->around, around + (1.0 - w) * m * world->deg_per_unit, 1e-9);
        EXPECT_NEAR(world->shape_ops.get_height(world, &p->obj), 0.0, 1e-6);
        EXPECT_TRUE(near3(p->obj.up, (p->obj.centre - p->obj.position) / 500.0, 1e-9));
    }
    // Across the seam of the angles, the short way round.
    place(&g->obj, 100, 175, 0);
    place(&p->obj, 150, -178, 0);
    step();
    EXPECT_LT(torus_loc(p->obj.loc)->around, -178.0);
}

// A free DEMON runs along the ring, 15 units a frame, section after section,
// keeping near its place round the tube; only the ring drives it.
TEST_F(GadgetTest, ADemonRunsRoundTheRingAndNowhereElse) {
    Gadget* g = make("gadget (DEMON, 10)");
    ASSERT_NE(g, nullptr);
    put(cycle(0), 90.0, 0.0);
    const Vec3 still = g->obj.position;
    step(3);
    EXPECT_TRUE(near3(g->obj.position, still, 0.0));
    reshape(install_torus);
    place(&cycle(0)->obj, 300, 180, 0);  // out of its way
    place(&g->obj, 0, 30, 0);
    torus_loc(g->obj.loc)->section = 0;
    world->shape_ops.loc_to_frame(world, &g->obj.position, &g->obj.forward, &g->obj.up, &g->obj.centre, g->obj.loc);
    g->obj.ahead = g->obj.position + g->obj.forward;
    // Once round the stadium: two bends, a straight, two bends, a straight.
    const double lap = 4 * 942.4778 + 2 * 400;
    const int frames = static_cast<int>(lap / 15.0);
    for (int i = 0; i < frames; ++i) {
        step();
        ASSERT_NEAR(world->shape_ops.get_height(world, &g->obj), 0.0, 1e-6) << i;
    }
    const TorusLoc* loc = torus_loc(g->obj.loc);
    EXPECT_EQ(loc->section, 5);
    EXPECT_NEAR(loc->distance, 400 - (lap - frames * 15.0), 1.0);
    // The table arc-cosine's drift round the tube in the bends (a few
    // percent of the way), not a turn off the ring's line.
    EXPECT_NEAR(loc->around, 30.0, 12.0);
    EXPECT_EQ(g->holder, nullptr);
}

// HOG and GHOST gadgets circle the plane's axis a degree a frame (of the
// game's tables), forward and up with them; nowhere else.
TEST_F(GadgetTest, HogAndGhostOrbitThePlanesAxis) {
    for (const char* kind : {"HOG", "GHOST"}) {
        SCOPED_TRACE(kind);
        TearDown();
        SetUp();
        Gadget* g = make(std::string("gadget (") + kind + ", 10)");
        ASSERT_NE(g, nullptr);
        const Vec3 on_sphere = g->obj.position;
        put(cycle(0), 90.0, 0.0);
        step();
        EXPECT_TRUE(near3(g->obj.position, on_sphere, 0.0));
        reshape(install_plane);
        place(&cycle(0)->obj, -200, 0, 0);
        place(&g->obj, 100, 0, 0);
        const WorldObject start = g->obj;
        step();
        const double c = math_cos_deg(1.0), s = math_sin_deg(1.0);
        auto turned = [&](const Vec3& v) { return Vec3{v.x * c - v.z * s, v.y, v.x * s + v.z * c}; };
        EXPECT_TRUE(near3(g->obj.position, turned(start.position), 1e-9));
        EXPECT_TRUE(near3(g->obj.forward, turned(start.forward), 1e-12));
        EXPECT_TRUE(near3(g->obj.up, turned(start.up), 1e-12));
        EXPECT_TRUE(near3(g->obj.ahead, g->obj.position + g->obj.forward, 1e-12));
        step(89);
        const double step_angle = std::atan2(s, c);
        EXPECT_NEAR(std::atan2(g->obj.position.z, g->obj.position.x), 90 * step_angle, 1e-9);
        EXPECT_NEAR(std::hypot(g->obj.position.x, g->obj.position.z), 100.0, 1e-3);
        EXPECT_EQ(g->obj.position.y, start.position.y);
        EXPECT_EQ(g->holder, nullptr);
    }
}

// GHOST's holder rides translucent: every polygon of its model at opacity
// 0.5 while it carries the gadget, whole again when it drops it.
TEST_F(GadgetTest, AGhostsHolderIsTranslucentUntilItDrops) {
    Gadget* g = make("gadget (GHOST, 10)");
    ASSERT_NE(g, nullptr);
    Player* p = cycle(0);
    Polygon* face = rw_clump_get_polygon(rw_clump_find_by_tag(p->obj.clump, 2), 0);
    ASSERT_NE(face, nullptr);
    EXPECT_FLOAT_EQ(rw_polygon_get_opacity(face), 1.0f);
    step();
    ASSERT_EQ(g->holder, p);
    EXPECT_FLOAT_EQ(rw_polygon_get_opacity(face), 0.5f);
    gadget_drop(world, g);
    EXPECT_FLOAT_EQ(rw_polygon_get_opacity(face), 1.0f);
}

TEST_F(GadgetTest, AnEmptySlotStopsTheWorld) {
    world->gadget_count = 2;
    world->gadgets = static_cast<Gadget**>(mem_get(2 * sizeof(Gadget*)));
    EXPECT_EQ(gadget_check_all(world), -1);
    EXPECT_NE(log().find("Error in Gadgets: Gadget not initialized"), std::string::npos);
    EXPECT_EQ(gadget_step_all(world), 0);
}

}  // namespace
