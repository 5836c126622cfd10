/*
 * Exercises power sources from script to effect: a script sets up beams and model movements, beams
 * grow out of the model's emitter triangles until they connect, and a cycle on a connected beam's
 * line gains power and magnet charge. The fixture opens the 3D kit, writes a small model to disk
 * and loads sources from generated scripts. Sources belong to the fixture until a test hands them
 * to the world, which the whole-frame step needs. Other tests cover a cycle's own power: taking,
 * giving, limits and the low-power warning. Random draws are counted or steered, so the outcome
 * does not depend on chance.
 */
#include "3d_world/power.h"

#include "core/game.h"
#include "core/res.h"
#include "match_fixture.h"
#include "model/model.h"
#include "support/draws.h"
#include "support/res_builder.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A source model in kit units: a body, and an emitter (tag 1) of one
// triangle facing +x at x = 1 with its vertex normals along +x, then a quad.
const char* const kSourceModel =
    "modelbegin\n"
    "clumpbegin\n"
    "  color 1 0 0\n"
    "  block 0.5 0.5 0.5\n"
    "  clumpbegin\n"
    "    tag 1\n"
    "    vertex 1 -0.3 -0.3 normal 1 0 0\n"
    "    vertex 1 0.6 -0.3 normal 1 0 0\n"
    "    vertex 1 -0.3 0.6 normal 1 0 0\n"
    "    triangle 1 2 3\n"
    "    vertex -1 0 0\n"
    "    vertex -1 1 0\n"
    "    vertex -1 1 1\n"
    "    vertex -1 0 1\n"
    "    quad 4 5 6 7\n"
    "  clumpend\n"
    "clumpend\n"
    "modelend\n";

class Power : public MatchTest {
protected:
    void SetUp() override {
        MatchTest::SetUp();
        ::unsetenv("RWSHAPEPATH");
        int error = 0;
        // The kit must be open before the model reader, and both before any scene or model is
        // made.
        ASSERT_TRUE(rw_open("DOSMOUSE", &error, 0, nullptr)) << error;
        ASSERT_TRUE(model_open());
        ASSERT_TRUE(model_set_shape_path(".", MODEL_PATH_REPLACE));
        // The path ends in a backslash while the file is written with a forward slash, so loading
        // the model also relies on the separator being translated.
        std::strcpy(g_game.model_path, "models\\");
        dir().write("models/src.rwx", kSourceModel);
        // The scenes are created and attached before the match is built, so that the world has
        // them from the start.
        for (Scene*& scene : scenes) scene = rw_scene_create();
        world_attach_scenes(scenes);
        res_init(300, 1 << 20);
        build();
    }
    void TearDown() override {
        // Sources still owned here go first, while the world and the kit exist. The match follows,
        // and only then the scenes and the kit that its models depend on.
        for (PowerSource* s : sources) power_free(world, s);
        res_shutdown();
        MatchTest::TearDown();
        world_attach_scenes(nullptr);
        for (Scene* scene : scenes) rw_scene_destroy(scene);
        model_close();
        rw_close();
        // Empties the kit's pending error so that it cannot show up in a later test.
        rw_error_take();
        g_game.model_path[0] = '\0';
    }

    // A source at a position from a power script; null when power_load fails.
    PowerSource* load(const std::string& script, const Vec3& position = {0, 0, 0}) {
        // The number of sources plus the failures gives each load a new name. A failure keeps its
        // increment, and a success takes it back because the list grows instead. Load before
        // calling hold, which empties that list.
        const std::string name = "p" + std::to_string(sources.size() + failed++);
        dir().write(name + ".res", ResBuilder().text(name, script + "\nENDSCRIPT\n").build());
        EXPECT_EQ(res_add_file((name + ".res").c_str()), 1);
        auto* source = static_cast<PowerSource*>(mem_get(sizeof(PowerSource)));
        // The position is set before the load so that the model can be placed there, and the scene
        // number decides where the beams' models will go.
        source->position = position;
        source->scene = 1;
        if (power_load(world, source, name.c_str()) < 0) {
            // A failed load can leave some arrays allocated, so the source is freed in full and
            // not just released as a block.
            power_free(world, source);
            return nullptr;
        }
        --failed;
        sources.push_back(source);
        // This comes after the load because the number of beams is known only from the script.
        power_create_beam_locs(world, source);
        return source;
    }
    // The world holds these sources, in order.
    void hold(std::vector<PowerSource*> list) {
        world->power_count = static_cast<uint32_t>(list.size());
        // The array comes from the game's allocator because the world takes it over together with
        // the sources.
        world->power_sources = static_cast<PowerSource**>(mem_get(static_cast<int>(list.size() * sizeof(PowerSource*))));
        for (size_t i = 0; i < list.size(); ++i) world->power_sources[i] = list[i];
        // Without this the teardown would free the same sources a second time.
        sources.clear();  // the world frees them now
    }
    // A connected beam along a line.
    static void beam_along(PowerSource* s, int i, const Vec3& root, const Vec3& end) {
        PowerBeam& b = s->beams[i];
        b.live = b.connected = 1;
        b.growth = 1.0;
        b.root = root;
        b.end = end;
    }

    Scene* scenes[WORLD_MAX_LAYERS] = {};
    std::vector<PowerSource*> sources;
    int failed = 0;
};

// In order it gives 2 beams, start chance 3, a second fraction, gain 0.2, 1 movement and beam rate
// 100, then three colour parts and the model's name. Tests append movement commands to it.
constexpr const char* kGood = "power (2, 3, 0.5, 0.2, 1, 100, 0.96, 0.5, 0.5, src)\n";

TEST_F(Power, ScriptsRefuseWhatTheyCannotHold) {
    struct Case {
        std::string script;
        const char* line;
    };
    // Counts of 0 beams or 0 movements pass the range check and fail later as out of memory, while
    // negative counts are refused at once. A movement needs an earlier power command and an index
    // below its movement count, so index 1 is too high for the single movement here. TRANSLATE
    // also needs an eighth value, the maximum, which ROTATE can do without.
    const std::vector<Case> cases = {
        {"power (6, 3, 0.5, 0.2, 1, 100, 1, 0, 0, NULL)", "Error in Power command: Bad range in argument"},
        {"power (-1, 3, 0.5, 0.2, 1, 100, 1, 0, 0, NULL)", "Error in Power command: Bad range in argument"},
        {"power (2, 100.5, 0.5, 0.2, 1, 100, 1, 0, 0, NULL)", "Error in Power command: Bad range in argument"},
        {"power (2, 3, 100.5, 0.2, 1, 100, 1, 0, 0, NULL)", "Error in Power command: Bad range in argument"},
        {"power (2, 3, 0.5, 1.5, 1, 100, 1, 0, 0, NULL)", "Error in Power command: Bad range in argument"},
        {"power (2, 3, 0.5, 0.2, -2, 100, 1, 0, 0, NULL)", "Error in Power command: Bad range in argument"},
        {"power (2, 3, 0.5, 0.2, 0, 100, 1, 0, 0, NULL)", "Error in Power: Out of memory"},
        {"power (0, 3, 0.5, 0.2, 1, 100, 1, 0, 0, NULL)", "Error in Power: Out of memory"},
        {"power (2, 3, 0.5, 0.2, 1, 100, 1, 0, 0)", "Error in power script file: not enough args in power command"},
        {"power (2, 3, 0.5, 0.2, 1, 100, 1, 0, 0, absent)", "Error in loading clump: Internal 3D kit error"},
        {"power (x, 3, 0.5, 0.2, 1, 100, 1, 0, 0, NULL)", "argument 1 of power is not a whole number"},
        {"movement (0, ROTATE, REPLACE, 0, 1, 0, 1)", "Error in power script: Movements not initialized"},
        {std::string(kGood) + "movement (1, ROTATE, REPLACE, 0, 1, 0, 1)", "Error in power script: Bad movement index"},
        {std::string(kGood) + "movement (-1, ROTATE, REPLACE, 0, 1, 0, 1)", "Error in power script: Bad movement index"},
        {std::string(kGood) + "movement (0, SPIN, REPLACE, 0, 1, 0, 1)", "Error in power script: didn't recognize SPIN"},
        {std::string(kGood) + "movement (0, ROTATE, ADD, 0, 1, 0, 1)", "Error in power script: didn't recognize ADD"},
        {std::string(kGood) + "movement (0, TRANSLATE, REPLACE, 1, 0, 0, 1)", "Error in power script: max not initialized"},
        {std::string(kGood) + "movement (0, ROTATE, REPLACE, 0, 1)",
         "Error in power script file: not enough args in movement command"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(load(c.script), nullptr) << c.script;
        // Read once into a string, so that both searches look at the same text: the specific
        // message, and the general one that follows from any refused command.
        const std::string text = log();
        EXPECT_NE(text.find(c.line), std::string::npos) << c.script << "\n" << text;
        EXPECT_NE(text.find("Error in Power script: Couldn't parse"), std::string::npos) << c.script;
    }
    // A script without a power command has no arrays.
    EXPECT_EQ(load(""), nullptr);
    EXPECT_NE(log().find("Error in Power script: Movements not initialized"), std::string::npos);
}

TEST_F(Power, ASourceReadsItsScriptAndStandsWhereTheWorldPutsIt) {
    // The movement's values are its index, kind and way of combining, then the direction (0, 1,
    // 0), the rate 2 and the maximum travel 30.
    PowerSource* s = load(std::string(kGood) + "movement (0, TRANSLATE, PRECONCAT, 0, 1, 0, 2, 30)", {100, 20, 0});
    ASSERT_NE(s, nullptr) << log();
    EXPECT_EQ(s->beam_count, 2);
    EXPECT_EQ(s->movement_count, 1);
    EXPECT_EQ(s->start_chance, 3.0);
    EXPECT_EQ(s->gain, 0.2);
    EXPECT_EQ(s->beam_rate, 100.0);
    EXPECT_FLOAT_EQ(s->colour[1], 0.5f);
    ASSERT_NE(s->clump, nullptr);
    EXPECT_EQ(s->emitter, rw_clump_find_by_tag(s->clump, 1));
    const PowerMovement& m = s->movements[0];
    EXPECT_EQ(m.kind, POWER_TRANSLATE);
    EXPECT_EQ(m.combine, RW_PRECONCAT);
    EXPECT_EQ(m.y, 1.0);
    EXPECT_EQ(m.rate, 2.0);
    EXPECT_EQ(m.max, 30.0);
    EXPECT_EQ(m.direction, 1);
    Matrix* placed = rw_matrix_create();
    rw_clump_get_matrix(s->clump, placed);
    // The kit works in tenths of world units, so position (100, 20, 0) appears as 10 and 2 in the
    // matrix's translation row.
    EXPECT_FLOAT_EQ(rw_matrix_get_element(placed, 3, 0), 10.0f);
    EXPECT_FLOAT_EQ(rw_matrix_get_element(placed, 3, 1), 2.0f);
    EXPECT_FLOAT_EQ(rw_matrix_get_element(placed, 0, 0), 1.0f);  // the load scale replaced
    rw_matrix_destroy(placed);
    // The defaults of a source whose script leaves them.
    PowerSource* d = load("power (1, 3, 0.5, 0.2, 1, 10, 1, 0, 0, NULL)");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->clump, nullptr);
    // This script has no movement command, so what is read here are the values a movement starts
    // with.
    EXPECT_EQ(d->movements[0].x, 1.0);
    EXPECT_EQ(d->movements[0].direction, 1);
    EXPECT_EQ(d->movements[0].combine, 0);
}

TEST_F(Power, ABeamGrowsInNineteenFramesAndShrinksInNineteen) {
    PowerSource* s = load(kGood, {100, 150, 0});
    ASSERT_NE(s, nullptr) << log();
    while (next_rand() >= 16384) math_rand();  // the draw picks polygon 0 of 2
    EXPECT_EQ(power_beam_start(s), 1);
    PowerBeam& beam = s->beams[0];
    ASSERT_EQ(beam.live, 1);
    EXPECT_EQ(s->live_beams, 1);
    // Growth starts at 0.05 and gains 0.05 a frame, so the remaining 0.95 takes 19 frames.
    EXPECT_EQ(beam.growth, 0.05);
    EXPECT_EQ(beam.connected, 0);
    EXPECT_EQ(rw_clump_get_scene(beam.beam_clump), scenes[1]);
    EXPECT_EQ(rw_clump_polygon_count(beam.beam_clump), 15);
    int frames = 0;
    // The limit of 100 frames ends the loop if the beam fails to connect, so that the test fails
    // instead of hanging.
    while (!beam.connected && frames < 100) {
        power_beam_update(world, s, 0);
        ++frames;
    }
    EXPECT_EQ(frames, 19);
    EXPECT_EQ(beam.growth, 1.0);
    // Root at the triangle's centre, end a beam length out along the normals.
    EXPECT_TRUE(near3(beam.root, {110, 150, 0}, 1e-4));
    // The emitter triangle is centred at x = 1, y = 0 in kit units, 10 world units from the source
    // at 100, which puts the root at 110. The beam length of 100 along +x then gives 210.
    EXPECT_TRUE(near3(beam.end, {210, 150, 0}, 1e-4));
    // Vertex 4 is a corner of the far end, in kit units: 210 / 10 = 21 along x, and 15 - 0.3 =
    // 14.7 up, which keeps the offset of the triangle's first corner.
    RwV3 far{};
    rw_clump_get_vertex(beam.beam_clump, 4, &far);
    EXPECT_NEAR(far.x, 21.0f, 1e-4);
    EXPECT_NEAR(far.y, 14.7f, 1e-4);
    // The map location of this frame's end, from the frame it connects.
    const SphereLoc* loc = sphere_loc(beam.end_loc);
    EXPECT_EQ(loc->region, SPHERE_SPH0);
    // The end at (210, 150, 0) is seen from the origin at about 35.5 degrees.
    EXPECT_NEAR(loc->elevation, std::atan2(150.0, 210.0) * 180.0 / M_PI, 1e-3);

    // Retracting: the first connected beam, and only one a call.
    power_beam_retract(s);
    EXPECT_EQ(beam.growth, -1.0);
    // A retracting beam no longer counts as connected, so it stops giving power at once and the
    // second call below passes it over.
    EXPECT_EQ(beam.connected, 0);
    power_beam_retract(s);
    EXPECT_EQ(beam.growth, -1.0);
    frames = 0;
    while (beam.live && frames < 100) {
        power_beam_update(world, s, 0);
        ++frames;
    }
    // Growth climbs back from -1, and 19 steps of 0.05 bring it to -0.05, the size a beam starts
    // with. The beam ends there.
    EXPECT_EQ(frames, 19);
    EXPECT_EQ(s->live_beams, 0);
    EXPECT_EQ(beam.beam_clump, nullptr);
    // The beam's model must be gone from the scene as well as from the record.
    EXPECT_EQ(rw_scene_clump_count(scenes[1]), 0);
}

TEST_F(Power, BeamsGrowOnlyFromTrianglesIntoFreeSlots) {
    PowerSource* s = load(kGood);
    ASSERT_NE(s, nullptr);
    // The quad (polygon 1) grows nothing.
    while (next_rand() < 16384) math_rand();
    // The draw is spent even when the polygon it picks cannot grow a beam.
    EXPECT_EQ(count_draws([&] { power_beam_start(s); }), 1);
    EXPECT_EQ(s->live_beams, 0);
    // Two slots: a third beam waits for one to free.
    for (int i = 0; i < 3; ++i) {
        while (next_rand() >= 16384) math_rand();
        power_beam_start(s);
    }
    // All three attempts drew the triangle, so only the number of slots kept the third from
    // starting.
    EXPECT_EQ(s->live_beams, 2);
    // A source without emitter draws nothing.
    PowerSource* bare = load("power (1, 3, 0.5, 0.2, 1, 10, 1, 0, 0, NULL)");
    EXPECT_EQ(count_draws([&] { EXPECT_EQ(power_beam_start(bare), -1); }), 0);
    // Switches every beam off at once, without the frames of shrinking that retracting takes.
    power_beams_off(s);
    EXPECT_EQ(s->live_beams, 0);
    EXPECT_EQ(s->beams[1].live, 0);
}

TEST_F(Power, ACycleIsInABeamWhenItsSphereMeetsTheBeamsLine) {
    PowerSource* s = load(kGood);
    ASSERT_NE(s, nullptr);
    beam_along(s, 0, {0, 0, 0}, {100, 0, 0});
    WorldObject obj;
    obj_init(&obj);
    obj.radius = 10.0;
    struct Case {
        Vec3 at;
        int hit;
    };
    // The test is against the endless line and not the segment, so points behind the root and far
    // beyond the end count too. The last case is sqrt(6 * 6 + 6 * 6) = 8.49 from the line, inside
    // the radius of 10; 9.9 is in and 10.1 is out.
    for (const Case c : std::vector<Case>{{{50, 9.9, 0}, 1}, {{50, 10.1, 0}, 0}, {{-500, 0, 5}, 1}, {{900, 6, 6}, 1}}) {
        obj.position = c.at;
        EXPECT_EQ(power_source_hits(s, &obj, nullptr), c.hit) << c.at.x << " " << c.at.y;
    }
    // Without an object the point itself must lie on the line.
    const Vec3 on = {30, 0, 0}, off = {30, 0.5, 0};
    EXPECT_EQ(power_source_hits(s, nullptr, &on), 1);
    EXPECT_EQ(power_source_hits(s, nullptr, &off), 0);
    // A beam that has not connected gives nothing.
    s->beams[0].connected = 0;
    obj.position = {50, 0, 0};
    EXPECT_EQ(power_source_hits(s, &obj, nullptr), 0);
    // A beam of no length (beam rate 0) is its root: no division by zero.
    beam_along(s, 0, {20, 0, 0}, {20, 0, 0});
    obj.position = {25, 0, 0};
    EXPECT_EQ(power_source_hits(s, &obj, nullptr), 1);
    obj.position = {20, 0, 11};
    // With no direction, only the distance to the root counts: 5 above is inside the radius of 10,
    // and 11 here is outside.
    EXPECT_EQ(power_source_hits(s, &obj, nullptr), 0);
}

TEST_F(Power, EveryBeamACycleIsInGivesItsGainAndRechargesTheMagnet) {
    // With both chances at -1 no draw can start or retract a beam, so only the beams set up by
    // hand act.
    PowerSource* a = load("power (1, -1, -1, 0.1, 1, 100, 1, 0, 0, src)");
    PowerSource* b = load("power (1, -1, -1, 0.2, 1, 100, 1, 0, 0, src)");
    ASSERT_TRUE(a && b);
    Player* me = cycle(0);
    Player* other = cycle(1);
    beam_along(a, 0, {0, 0, 0}, me->obj.position);
    // This beam ends at twice the cycle's position, so its line also runs through the cycle.
    beam_along(b, 0, {0, 0, 0}, me->obj.position * 2.0);
    hold({a, b});
    me->obj.power = 0.5;
    // Starting empty leaves the magnet room to charge, which the checks below depend on.
    me->magnet->charge = 0.0;
    const double power_of_other = other->obj.power;
    power_up_flag = 0;
    // The two chances drawn for each source, whether or not a beam starts.
    EXPECT_EQ(count_draws([&] { power_frame(world); }), 4);
    EXPECT_GT(me->magnet->charge, 0.0);
    // Both gains add up, 0.5 + 0.1 + 0.2 = 0.8, and the charge given to the magnet is then paid
    // for from that power at its cost.
    EXPECT_NEAR(me->obj.power, 0.8 - me->magnet->charge * me->magnet->cost, 1e-9);
    EXPECT_EQ(other->obj.power, power_of_other);
    EXPECT_EQ(power_up_flag, 1);
    // Out of the beams the announcement is re-armed.
    a->beams[0].live = b->beams[0].live = 0;
    power_frame(world);
    EXPECT_EQ(power_up_flag, 0);
}

TEST_F(Power, TheLowPowerWarningSoundsOnceUntilPowerRisesAboveAQuarter) {
    Player* me = cycle(0);
    // A maximum of 2 keeps the fractions apart from the plain values: a quarter is 0.5 and a half
    // is 1.0.
    me->obj.max_power = 2.0;
    power_low_flag = 0;
    int warnings = 0;
    // Sets the power, runs the check and counts a warning each time the flag goes from clear to
    // set. It returns the power that the check settled on.
    auto at = [&](double power, int warn = 1) {
        me->obj.power = power;
        const int before = power_low_flag;
        const double kept = power_check_low(me, warn);
        if (!before && power_low_flag) ++warnings;
        return kept;
    };
    at(0.5);   // a quarter: warned
    at(0.2);
    at(1.2);   // above half: not re-armed
    at(0.4);
    // The rise to 1.2 leaves the flag set, so the drop to 0.4 stays silent.
    EXPECT_EQ(warnings, 1);
    at(0.6);   // above a quarter, at most half: re-armed
    at(0.3);
    EXPECT_EQ(warnings, 2);
    power_low_flag = 0;
    at(0.3, 0);  // another machine's cycle: no warning, no re-arming
    EXPECT_EQ(warnings, 2);
    power_low_flag = 1;
    at(0.8, 0);
    EXPECT_EQ(power_low_flag, 1);
    // Kept within 0 and the maximum.
    EXPECT_EQ(at(2.5, 0), 2.0);
    EXPECT_EQ(at(-0.1, 0), 0.0);
    // Without a player the result is 0 power.
    EXPECT_EQ(power_check_low(nullptr, 1), 0.0);
}

TEST_F(Power, TakingAndGivingMoveOnlyWhatThereIs) {
    Player* me = cycle(0);
    me->obj.power = 0.2;
    // The return value is what really moved: 0.2 of the 0.5 asked for, and below 1.0 of the 1.5
    // offered, because the maximum is 1.
    EXPECT_DOUBLE_EQ(power_take(me, 0.5), 0.2);
    EXPECT_EQ(me->obj.power, 0.0);
    EXPECT_DOUBLE_EQ(power_give(me, 1.5), 1.0);
    EXPECT_EQ(me->obj.power, 1.0);
    EXPECT_EQ(power_effective(me), 1.0);
    me->obj.power = 0.1;
    // Power 0.1 is below the cycle's minimum, so the minimum is what counts.
    EXPECT_EQ(power_effective(me), me->min_power);
    // Even at fraction 0 a tenth of the value remains: 30 becomes 3.
    EXPECT_DOUBLE_EQ(power_scale(30.0, 0.0), 3.0);
    me->obj.max_power = 0.0;
    // A maximum of 0 gives the fraction 0 and no division by it.
    EXPECT_EQ(power_fraction(me), 0.0);
    // A cycle without a speed limit drains nothing for its speed.
    me->obj.max_power = 1.0;
    me->obj.power = 1.0;
    me->obj.max_speed = 0.0;
    me->obj.speed = 5.0;
    me->obj.position = {0, 500, 0};
    power_drain_frame(world, me);
    EXPECT_EQ(me->obj.power, 1.0);
}

TEST_F(Power, MovementsTurnSlideAndPlaceTheModel) {
    PowerSource* s = load(
        "power (1, 3, 0.5, 0.2, 3, 100, 1, 0, 0, src)\n"
        "movement (0, TRANSLATE, PRECONCAT, 1, 0, 0, 2, 0)\n"
        "movement (1, ROTATE, PRECONCAT, 0, 1, 0, 6)\n"
        "movement (2, POSITION, REPLACE, 40, 50, 60, 0)");
    ASSERT_NE(s, nullptr) << log();
    // At this time step a rate of 6 turns the model by exactly 6 degrees a step, so rates count
    // per fifteenth of a second.
    world->dt = 1.0 / 15.0;
    // A slide of at most 0 turns back every frame.
    std::vector<int> directions;
    for (int i = 0; i < 3; ++i) {
        power_movements_step(world, s);
        directions.push_back(s->movements[0].direction);
    }
    // With a maximum of 0 the limit is met in every step, so the direction flips each time,
    // starting from 1, and the travel is held at 0.
    EXPECT_EQ(directions, (std::vector<int>{-1, 1, -1}));
    EXPECT_EQ(s->movements[0].travel, 0.0);
    Matrix* placed = rw_matrix_create();
    rw_clump_get_matrix(s->clump, placed);
    // The movements run in order, so the last one, POSITION, sets the translation to 40 and 60
    // world units, or 4 and 6 in the kit. The rotation built up before it is kept, as the check
    // below shows.
    EXPECT_FLOAT_EQ(rw_matrix_get_element(placed, 3, 0), 4.0f);
    EXPECT_FLOAT_EQ(rw_matrix_get_element(placed, 3, 2), 6.0f);
    // Three turns of 6 degrees about y.
    EXPECT_NEAR(rw_matrix_get_element(placed, 0, 0), std::cos(18.0 * M_PI / 180.0), 1e-5);
    rw_matrix_destroy(placed);
    // A movement never described moves nothing and leaves the kit without error.
    PowerSource* quiet = load("power (1, 3, 0.5, 0.2, 2, 100, 1, 0, 0, src)\nmovement (0, ROTATE, PRECONCAT, 0, 0, 0, 5)");
    ASSERT_NE(quiet, nullptr);
    // Clears any earlier error, so that the check after the step can see only what the step itself
    // caused.
    rw_error_take();
    power_movements_step(world, quiet);
    EXPECT_EQ(rw_error_take(), 0);
}

}  // namespace
