// The torus arena: sections built from the map script, rings that close,
// motion along the ring and around the tube, the shown sections, distances
// and the placement of players and gadgets.
#include "3d_world/torus.h"

#include "3d_world/ball.h"
#include "3d_world/goal.h"
#include "3d_world/player.h"
#include "3d_world/power.h"
#include "3d_world/team.h"
#include "3d_world/tunnel.h"
#include "platform/kit3d/rw.h"
#include "world_fixture.h"

#include <cmath>
#include <string>

namespace {

constexpr double kQuarter = 1570.7963;  // a right angle of radius 1000
// Nine numbers of the map command: the start at the origin, the forward vector along +z and the
// right vector along +x. The loader works out up from the last two, here +y, and the coordinates
// expected below rest on it.
const char* const kFrame = "0, 0, 0, 0, 0, 1, 1, 0, 0";

// The extra text lands inside the map command straight after the frame, so it has to begin with
// its own comma. Six decimals from std::to_string are enough to write 1570.7963 and its half,
// 785.39815, without loss.
std::string ring(int sections, double length, double bend, const std::string& extra = "") {
    std::string s = "map (" + std::to_string(sections) + ", " + kFrame + extra + ")\n";
    for (int i = 0; i < sections; ++i)
        s += "section (" + std::to_string(i) + ", NULL, " + std::to_string(length) + ", 0, FALSE, " +
             std::to_string(bend) + ")\n";
    return s;
}

// Arc length divided by the bend in radians. The sign of the bend is dropped because a radius has
// none, and a bend of 0 has no radius, so use it for bent sections only. For 1570.7963 and 90
// degrees it gives just over 1000, as the degree constant is cut short.
double radius_of(double length, double bend) { return length / (std::fabs(bend) * 0.01745329); }

// Fixture for the torus tests: a script goes in through load or torus, put places cycles on the
// wall by location, and drive moves them through the installed shape operations. The tests then
// compare an object's own frame with the one its location gives.
class Torus : public WorldTest {
protected:
    // Sets the shape and installs its operations before the script is read. The result is 0 for a
    // good script and -1 for a faulty one, so tests of bad scripts call this directly.
    int load(const std::string& text) {
        world->shape = SHAPE_TORUS;
        torus_install(world);
        return torus_load_map_text(world, text.data(), static_cast<int>(text.size()));
    }
    // For scripts that must load; the log is printed when one does not. ASSERT_EQ leaves only this
    // helper, so the calling test still runs on after a failure.
    void torus(const std::string& text) { ASSERT_EQ(load(text), 0) << log(); }
    const TorusSection& section(int i) { return *torus_map(world)->sections[i]; }

    // An object on the wall at a place, its frame from the location.
    WorldObject& put(int s, double distance, double around, double heading) {
        WorldObject& obj = objects_.emplace_back();
        obj_init(&obj);
        // The object needs a torus location of its own before torus_loc can reach the fields set
        // below.
        world->shape_ops.locate(world, &obj);
        TorusLoc* loc = torus_loc(obj.loc);
        loc->section = s;
        loc->distance = distance;
        loc->around = around;
        loc->heading = heading;
        // Position, forward, up and centre all come from the four values just stored, so the
        // object starts in agreement with its location.
        world->shape_ops.loc_to_frame(world, &obj.position, &obj.forward, &obj.up, &obj.centre, obj.loc);
        // The ahead point is kept one forward vector in front of the position; movement and
        // turning work on it too, so it must match from the start.
        obj.ahead = obj.position + obj.forward;
        return obj;
    }
    // One step of motion, as three calls in a fixed order: the move itself, the refreshed forward
    // vector, then the frame. A negative distance drives backwards.
    void drive(WorldObject* obj, double d) {
        world->shape_ops.move(world, obj, d);
        obj_update_forward(world, obj);
        world->shape_ops.update_frame(world, obj);
    }
    // The frame the location gives, against the object's own.
    Vec3 from_loc(const WorldObject& obj) {
        // The operation fills four vectors, but only the position is compared, so the other three
        // are dropped.
        Vec3 p, f, u, c;
        world->shape_ops.loc_to_frame(world, &p, &f, &u, &c, obj.loc);
        return p;
    }
    // The locations are released here, object by object. A test that empties objects_ itself has
    // to free them first, as nothing would reach them afterwards.
    ~Torus() override {
        for (WorldObject& obj : objects_) obj_free_maploc(&obj);
    }
    // A deque keeps references to its elements valid when more are added at the end. Tests hold
    // several references from put at once, which a growing vector would leave dangling.
    std::deque<WorldObject> objects_;
};

// The sections of a ring, and one short straight section after them that
// starts where the ring ends.
std::string closed(int sections, double length, double bend) {
    // The count includes the extra section. Its start is the computed end of the ring, so a test
    // can measure how well the ring closes; section 0 could not show that, since its start is
    // given by the map command.
    std::string s = "map (" + std::to_string(sections + 1) + ", " + kFrame + ")\n";
    for (int i = 0; i < sections; ++i)
        s += "section (" + std::to_string(i) + ", NULL, " + std::to_string(length) + ", 0, FALSE, " +
             std::to_string(bend) + ")\n";
    return s + "section (" + std::to_string(sections) + ", NULL, 1, 0, FALSE, 0)\n";
}

// Table trigonometry turns by whole table steps: 45 and 90 degrees are whole
// steps, so such rings close within the tables' own precision.
TEST_F(Torus, BendsTurnTowardsUpAndRingsClose) {
    torus(closed(4, kQuarter, 90));
    const double r = radius_of(kQuarter, 90);
    // Section 0 leaves the origin along +z and curves towards +y round a centre at height r. A
    // quarter turn therefore ends r forward and r up, and each further quarter reaches the next
    // side of the circle.
    EXPECT_TRUE(near3(section(1).start, {0, r, r}, 1e-3));
    EXPECT_TRUE(near3(section(2).start, {0, 2 * r, 0}, 1e-3));
    EXPECT_TRUE(near3(section(3).start, {0, r, -r}, 1e-3));
    EXPECT_TRUE(near3(section(4).start, {0, 0, 0}, 1e-3));
    EXPECT_TRUE(near3(section(4).forward, {0, 0, 1}, 1e-6));
    // After the first quarter the course climbs, so forward has become the old up and up points
    // back along -z, still towards the centre of the bend.
    EXPECT_TRUE(near3(section(1).forward, {0, 1, 0}, 1e-6));
    EXPECT_TRUE(near3(section(1).up, {0, 0, -1}, 1e-6));
    EXPECT_TRUE(near3(section(0).bend_centre, {0, r, 0}, 1e-3));
    EXPECT_TRUE(near3(section(0).bend_axis, {-1, 0, 0}, 1e-6));
    // Degrees of bend for each unit of length, which is 180 / pi over the radius: 90 / 1570.7963,
    // or about 0.0573.
    EXPECT_NEAR(section(0).deg_per_unit, 57.29577951 / r, 1e-15);

    // A new world with default values takes the place of the first, so that the second ring is not
    // built over an existing map.
    world_free(world);
    world = static_cast<World3D*>(mem_get(sizeof(World3D)));
    world_defaults(world);
    // Half the length with half the bend keeps the radius, so eight sections make the same circle
    // and section 4 starts at its top, 2r above the origin.
    torus(closed(8, kQuarter / 2, 45));
    EXPECT_TRUE(near3(section(4).start, {0, 2 * r, 0}, 1e-3));
    EXPECT_TRUE(near3(section(8).start, {0, 0, 0}, 1e-3));
}

TEST_F(Torus, ALapComesBackToTheFirstSection) {
    torus(ring(4, kQuarter, 90));
    WorldObject& obj = put(0, 0, 20, 0);
    // Eighty steps make the full lap. The one after it takes the cycle clear of the seam, where
    // rounding could leave it at the end of section 3 or the start of section 0; it should end
    // about 78.5 into section 0.
    for (int i = 0; i < 81; ++i) {
        drive(&obj, 4 * kQuarter / 80);
        ASSERT_NEAR(world->shape_ops.get_height(world, &obj), 0.0, 1e-6);
        // The position is stepped along while the location is counted separately. The tolerance of
        // 3 leaves room for the table steps to add up over the lap, but not for the two to drift
        // apart.
        ASSERT_TRUE(near3(obj.position, from_loc(obj), 3.0)) << i;
    }
    EXPECT_EQ(torus_loc(obj.loc)->section, 0);
    EXPECT_NEAR(torus_loc(obj.loc)->distance, kQuarter / 20, 10.0);
}

TEST_F(Torus, StraightSectionsAndTwistAndNegativeBends) {
    // Section 1 carries a twist of 90 and no bend, and section 2 a bend of -90. The twist shows in
    // the frame of its own section and is passed on to the next, so section 2 bends in the rolled
    // frame.
    torus("map (3, " + std::string(kFrame) +
          ")\nsection (0, NULL, 300, 0, FALSE, 0)\nsection (1, NULL, 100, 90, FALSE, 0)\n"
          "section (2, NULL, 100, 0, FALSE, -90)\n");
    EXPECT_TRUE(near3(section(1).start, {0, 0, 300}, 1e-12));
    EXPECT_TRUE(near3(section(0).up, {0, 1, 0}, 1e-12));
    EXPECT_TRUE(near3(section(1).up, {-1, 0, 0}, 1e-6));  // rolled a quarter turn
    // A straight section has no centre to turn about, so its axis and its degrees per unit are
    // exactly zero, not merely small.
    EXPECT_TRUE(near3(section(0).bend_axis, {0, 0, 0}, 0));
    EXPECT_EQ(section(0).deg_per_unit, 0.0);
    // A negative bend turns away from up, about the negated axis.
    const double r = radius_of(100, 90);
    // Up is -x here after the roll, so away from up is +x. The centre lies r that way from the
    // start of section 2, which is 300 + 100 along z.
    EXPECT_TRUE(near3(section(2).bend_centre, {r, 0, 400}, 1e-3));
    EXPECT_TRUE(near3(section(2).bend_axis, {0, -1, 0}, 1e-6));
    WorldObject& obj = put(2, 0, 0, 0);
    drive(&obj, 99.0);
    // 99 of the 100 units is 89.1 degrees of the bend, which carries the centre line about 0.98 r
    // along x.
    EXPECT_GT(obj.centre.x, 0.9 * r);
    EXPECT_TRUE(near3(obj.position, from_loc(obj), 1.0));
}

TEST_F(Torus, MapScriptFaults) {
    const std::string map = "map (2, " + std::string(kFrame) + ")\n";
    // A complete map of two sections, so that the map_loc cases fail on their own command and not
    // on an undescribed section.
    const std::string sections = map + "section (0, NULL, 100, 0, FALSE, 0)\nsection (1, NULL, 100, 0, FALSE, 0)\n";
    struct Case {
        std::string script;
        const char* message;
    };
    // Each message is a fragment looked for in the log. The limits are tested at their edges: a
    // bend of exactly 180 or -180 is refused, section 2 of 2 is too high, and gadget place 10 is
    // one past the last. In the case without an up vector, forward and right are parallel, so they
    // span no plane.
    const Case cases[] = {
        {"map (0, " + std::string(kFrame) + ")", "torus map script file: section count out of range in map command"},
        {"map (-3, " + std::string(kFrame) + ")", "section count out of range in map command"},
        {"map (1, 0, 0, 0)", "torus map script file: not enough args in map command"},
        {"map (1, 0, 0, 0, 0, 0, 1, 0, 0, 2)", "forward and right vectors give no up in map command"},
        {map + map, "a second map command"},
        {"section (0, NULL, 100, 0, FALSE, 0)", "Error in torus map script: Too high a section number"},
        {map + "section (2, NULL, 100, 0, FALSE, 0)", "Too high a section number"},
        {map + "section (-1, NULL, 100, 0, FALSE, 0)", "Too high a section number"},
        {map + "section (0, NULL, 100, 0, FALSE)", "torus map script file: not enough args in section command"},
        {map + "section (0, NULL, 100, 0, FALSE, 0)\nsection (0, NULL, 100, 0, FALSE, 0)", "a section described twice"},
        {map + "section (0, NULL, 100, 0, FALSE, 180)", "its bend within -180..180"},
        {map + "section (0, NULL, 100, 0, FALSE, -180)", "its bend within -180..180"},
        {map + "section (0, NULL, 0, 0, FALSE, 0)", "section length must be above 0"},
        {map + "section (0, NULL, nan, 0, FALSE, 0)", "argument 3 of section is not a finite number in range: 'nan'"},
        {"map_loc (TUNNEL, 0, 0, 0, 0, 0)", "Error in Torus map script: Bad section number"},
        {sections + "map_loc (TUNNEL, 0, 2, 0, 0, 0)", "Bad section number"},
        {sections + "map_loc (GADGET, 10, 0, 0, 0, 0)", "Gadget index too high"},
        {sections + "map_loc (GOAL, 0, 0, 0, 0, 0)", "Goal index too high"},
        {sections + "map_loc (FACEOFF, 0, 0, 0, 0, 0)", "Faceoff index too high"},
        {sections + "map_loc (CORNER, 0, 0, 0, 0, 0)", "Error in Torus map script: didn't recognize CORNER"},
        {sections + "map_loc (GOAL, 0, 0, 0, 0)", "Torus map script file: not enough args in map_loc command"},
        {map + "section (0, NULL, 100, 0, FALSE, 0)", "Error in Torus map: Section 1 was not described."},
        {"", "Error in Torus map: No map command in script."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(load(c.script), -1) << c.script;
        EXPECT_NE(log().find(c.message), std::string::npos) << c.script;
        // The next case gets a world with default values, so nothing a failed load has left behind
        // can affect its result.
        world_free(world);
        world = static_cast<World3D*>(mem_get(sizeof(World3D)));
        world_defaults(world);
    }
    // Without a TUNNEL map_loc the arrival place is the start of the ring.
    torus(sections);
    const TorusLoc& arrival = torus_map(world)->tunnel_loc;
    EXPECT_EQ(arrival.section, 0);
    EXPECT_EQ(arrival.distance, 0.0);
    EXPECT_EQ(arrival.around, 0.0);
    EXPECT_EQ(arrival.heading, 0.0);
}

TEST_F(Torus, DescribedGoalsNeedTheirPlaces) {
    // The goals have to exist before the script is loaded, because map_loc GOAL checks its index
    // against goal_count and writes the place into the goal.
    world->goal_count = 2;
    world->goals = static_cast<Goal**>(mem_get(2 * sizeof(Goal*)));
    for (int i = 0; i < 2; ++i) {
        world->goals[i] = static_cast<Goal*>(mem_get(sizeof(Goal)));
        goal_init(world, world->goals[i]);
    }
    const std::string one = ring(4, kQuarter, 90) + "map_loc (GOAL, 0, 0, 0, 0, 0)\n";
    // Only goal 0 is given a place. The gap is found although every command in the script is
    // correct, and the load fails as a whole.
    EXPECT_EQ(load(one), -1);
    EXPECT_NE(log().find("A goal's map_loc wasn't initialized"), std::string::npos);
    // The same world takes a full script after the failed one. Gadget place 9 is the highest index
    // accepted.
    torus(one + "map_loc (GOAL, 1, 2, 0, 0, 0)\nmap_loc (GADGET, 9, 1, 10, 5, 0)\n");
    const double r = radius_of(kQuarter, 90);
    // Sections start on the centre line and the wall is 500 from it, so the place below the origin
    // is at y = -500. Goal 1 is at the top of the ring, where up points down, and so its wall is
    // 500 above 2r.
    EXPECT_TRUE(near3(world->goals[0]->position, {0, -500, 0}, 1e-9));
    EXPECT_TRUE(near3(world->goals[1]->position, {0, 2 * r + 500, 0}, 1e-3));
    EXPECT_TRUE(near3(world->goals[1]->up, {0, -1, 0}, 1e-6));

    // Team i starts at goal i, its frame from the goal's place.
    Team team[2] = {};
    Player players[2];
    Player* slots[2] = {&players[0], &players[1]};
    Team* teams[2] = {&team[0], &team[1]};
    for (int i = 0; i < 2; ++i) {
        obj_init(&players[i].obj);
        team[i].player_count = 1;
        team[i].players = &slots[i];
    }
    // The teams and players are locals of this test. The world only borrows them, and the pointer
    // is cleared again below before they go out of scope.
    world->teams = teams;
    world->team_count = 2;
    world->shape_ops.place_players(world);
    EXPECT_TRUE(near3(players[1].obj.position, world->goals[1]->position, 1e-9));
    EXPECT_TRUE(near3(players[1].obj.ahead, players[1].obj.position + players[1].obj.forward, 1e-12));
    EXPECT_EQ(torus_loc(players[1].obj.loc)->section, 2);
    world->teams = nullptr;
    for (Player& p : players) obj_free_maploc(&p.obj);

    WorldObject gadget;
    obj_init(&gadget);
    // Place 9 was given distance 10 by the script, and the gadget takes it over. Asking for place
    // 10 is refused with -1 and a logged message.
    EXPECT_EQ(world->shape_ops.place_gadget(world, &gadget, 9), 0);
    EXPECT_EQ(torus_loc(gadget.loc)->distance, 10.0);
    EXPECT_EQ(world->shape_ops.place_gadget(world, &gadget, 10), -1);
    EXPECT_NE(log().find("more gadgets than the map's gadget locations"), std::string::npos);
    obj_free_maploc(&gadget);
}

TEST_F(Torus, CarriedAcrossTheSeamBothWays) {
    // With a single section the next one and the one before are the section itself: 495 + 10
    // passes the end at 500 and comes out at 5 in section 0.
    torus(ring(1, 500, 0));
    WorldObject& obj = put(0, 495, 0, 0);
    drive(&obj, 10.0);
    EXPECT_EQ(torus_loc(obj.loc)->section, 0);
    EXPECT_NEAR(torus_loc(obj.loc)->distance, 5.0, 1e-9);

    world_free(world);
    world = static_cast<World3D*>(mem_get(sizeof(World3D)));
    world_defaults(world);
    torus(ring(4, kQuarter, 90));
    WorldObject& back = put(0, 5, 0, 0);
    // 5 - 10 is 5 short of the start, so the cycle goes to the last section, 5 before its end. The
    // pair below crosses the same seam forwards.
    drive(&back, -10.0);
    EXPECT_EQ(torus_loc(back.loc)->section, 3);
    EXPECT_NEAR(torus_loc(back.loc)->distance, kQuarter - 5.0, 1e-6);
    EXPECT_TRUE(near3(back.position, from_loc(back), 3.0));
    WorldObject& ahead = put(3, kQuarter - 5, 0, 0);
    drive(&ahead, 10.0);
    EXPECT_EQ(torus_loc(ahead.loc)->section, 0);
    EXPECT_NEAR(torus_loc(ahead.loc)->distance, 5.0, 1e-6);
}

TEST_F(Torus, AroundTheTubeWithinTheAngleLimits) {
    // The two numbers after the frame are the lowest and highest angle around the tube; without
    // them the angle is free to wrap.
    torus("map (1, " + std::string(kFrame) + ", -90, 90)\nsection (0, NULL, 5000, 0, FALSE, 0)\n");
    WorldObject& obj = put(0, 100, 80, 90);  // heading across the tube
    // At heading 90 the whole distance goes round the tube. 100 units on a wall of radius 500 are
    // about 11.46 degrees, so 80 would become 91.46 and is held at 90.
    drive(&obj, 100.0);
    EXPECT_EQ(torus_loc(obj.loc)->around, 90.0);
    // The turn was cut to reach it (the location gives the place within a table step).
    EXPECT_TRUE(near3(obj.position, from_loc(obj), 0.5));

    world_free(world);
    world = static_cast<World3D*>(mem_get(sizeof(World3D)));
    world_defaults(world);
    torus(ring(1, 5000, 0));
    WorldObject& free = put(0, 100, 175, 90);
    drive(&free, 100.0);
    // No limits here, so 175 + 11.46 passes 180 and wraps to about -173.54.
    EXPECT_NEAR(torus_loc(free.loc)->around, 175.0 + 100.0 * world->deg_per_unit - 360.0, 1e-4);
    // In a straight section a cycle keeps its heading as it goes.
    WorldObject& slant = put(0, 100, 0, 30);
    for (int i = 0; i < 20; ++i) drive(&slant, 10.0);
    EXPECT_NEAR(torus_loc(slant.loc)->heading, 30.0, 0.2);
    // Only the part along the tube counts towards the distance: 200 times the cosine of 30 degrees
    // is about 173.2.
    EXPECT_NEAR(torus_loc(slant.loc)->distance, 100.0 + 200.0 * std::cos(30.0 * 0.01745329), 1.0);
    // A turn changes the heading, wrapped, and turns the ahead point about up.
    world->shape_ops.turn(world, &slant, 170.0);
    // 30 + 170 is 200, which is brought back into the -180..180 range as -160.
    EXPECT_NEAR(torus_loc(slant.loc)->heading, -160.0, 0.2);
}

TEST_F(Torus, NearnessCountsSectionsRoundTheRing) {
    struct Case {
        int count, a, b, near;
    };
    // On a ring of 20, sections 8 apart are near and sections 9 apart are not. Sections 19 and 3
    // are only 4 apart, counted across the seam.
    const Case cases[] = {
        {10, 9, 0, 1}, {10, 0, 9, 1}, {10, 0, 5, 1}, {20, 0, 9, 0}, {20, 0, 8, 1}, {20, 19, 3, 1},
        // Odd counts: 8 and 0 of nine count 0 apart one way, 2 the other.
        {9, 8, 0, 1}, {9, 0, 8, 1}, {30, 0, 15, 0},
    };
    for (const Case& c : cases) {
        world_free(world);
        world = static_cast<World3D*>(mem_get(sizeof(World3D)));
        world_defaults(world);
        torus(ring(c.count, 100, 0));
        WorldObject& a = put(c.a, 0, 0, 0);
        WorldObject& b = put(c.b, 0, 0, 0);
        EXPECT_EQ(world->shape_ops.is_near(world, &a, &b), c.near) << c.count << ": " << c.a << " " << c.b;
        // The locations are freed before the deque is cleared, since the fixture's destructor will
        // no longer see these objects. The references a and b are dead after the clear.
        obj_free_maploc(&a);
        obj_free_maploc(&b);
        objects_.clear();
    }
}

TEST_F(Torus, EnteringShowsTheSectionsNearTheLocalCycle) {
    torus(ring(20, 100, 0));
    Scene* scene = rw_scene_create();
    // The layer slots named here share one scene, so a single clump count shows whether anything
    // is left on display.
    Scene* slots[WORLD_MAX_LAYERS] = {scene, scene, scene, scene, scene};
    world_attach_scenes(slots);
    // The script names no models, so each section gets an empty clump whose scene tells whether
    // the section is shown.
    for (int i = 0; i < 20; ++i) torus_map(world)->sections[i]->clump = rw_clump_create(1, 1);
    Player player;
    obj_init(&player.obj);
    player.world = world;
    local_player = &player;
    struct Case {
        int section, first, last;
    };
    // The window is the section of the local cycle and seven to either side, cut off at the ends
    // of the list: at 0 it is 0 to 7, and it does not reach round the seam to 19.
    for (const Case& c : {Case{0, 0, 7}, Case{10, 3, 17}, Case{19, 12, 19}}) {
        obj_free_maploc(&player.obj);
        world->shape_ops.locate(world, &player.obj);
        torus_loc(player.obj.loc)->section = c.section;
        EXPECT_EQ(world->shape_ops.show_sections(world), 1);
        for (int i = 0; i < 20; ++i)
            EXPECT_EQ(rw_clump_get_scene(section(i).clump) != nullptr, i >= c.first && i <= c.last)
                << c.section << ": " << i;
        EXPECT_EQ(world->shape_ops.hide_sections(world), 0);
        EXPECT_EQ(rw_scene_clump_count(scene), 0);
    }
    // The globals let go of the local player and the scene before either is gone, so later tests
    // find no stale pointers.
    local_player = nullptr;
    obj_free_maploc(&player.obj);
    world_attach_scenes(nullptr);
    rw_scene_destroy(scene);
}

TEST_F(Torus, DistanceAndBearingOverTheMap) {
    torus(ring(4, kQuarter, 90));
    WorldObject& from = put(0, 100, 0, 0);
    double bearing = -1.0, distance = 0.0;
    // The target position stays at zero throughout; the expected values follow from the two
    // locations alone.
    const Vec3 none = {0, 0, 0};
    WorldObject& same = put(0, 300, 0, 0);
    EXPECT_EQ(world->shape_ops.distance_bearing(world, &from, &none, same.loc, &bearing, &distance), 0);
    EXPECT_NEAR(distance, 200.0, 1e-9);
    EXPECT_NEAR(bearing, 0.0, 1e-6);
    WorldObject& next = put(1, 50, 0, 0);
    world->shape_ops.distance_bearing(world, &from, &none, next.loc, &bearing, &distance);
    EXPECT_NEAR(distance, kQuarter - 100 + 50, 1e-6);
    // The last section lies behind section 0.
    WorldObject& behind = put(3, kQuarter - 50, 0, 0);
    world->shape_ops.distance_bearing(world, &from, &none, behind.loc, &bearing, &distance);
    // Back over the seam it is 100 to the start of section 0 and 50 more into section 3, far
    // shorter than going forwards. The bearing may come out as 180 or -180, so its size is
    // compared.
    EXPECT_NEAR(distance, 150.0, 1e-6);
    EXPECT_NEAR(std::fabs(bearing), 180.0, 1e-6);
    WorldObject& side = put(0, 100, 10, 0);
    // Ten degrees round the tube are turned into wall units by dividing by the degrees per unit,
    // about 87.3.
    EXPECT_NEAR(world->shape_ops.object_distance(world, &from, &side), 10.0 / world->deg_per_unit, 1e-9);
    world->shape_ops.distance_bearing(world, &from, &none, side.loc, &bearing, &distance);
    EXPECT_NEAR(bearing, 90.0, 1e-6);
    // A missing target location is reported as -1. A torus has no finish, so that distance is -1
    // as well, even without a player.
    EXPECT_EQ(world->shape_ops.distance_bearing(world, &from, &none, nullptr, &bearing, &distance), -1);
    EXPECT_EQ(world->shape_ops.distance_to_finish(world, nullptr), -1.0);
}

TEST_F(Torus, ArrivingFromATunnel) {
    torus(ring(4, kQuarter, 90) + "map_loc (TUNNEL, 0, 1, 50, 10, 0)\n");
    Player player;
    obj_init(&player.obj);
    TunnelLoc* previous = static_cast<TunnelLoc*>(mem_get(sizeof(TunnelLoc)));
    previous->around = 25.0;
    // The player arrives still holding a tunnel location, which the call replaces with a torus
    // one. The test keeps no claim on the old one and does not free it.
    player.obj.loc = previous;
    player.obj.height = 7.0;
    EXPECT_EQ(world->shape_ops.enter_from_tunnel(world, &player), 0);
    const TorusLoc* loc = torus_loc(player.obj.loc);
    EXPECT_EQ(loc->section, 1);
    EXPECT_EQ(loc->distance, 50.0);
    EXPECT_EQ(loc->around, 10.0);
    // The place comes from the TUNNEL map_loc, but the heading is the angle the cycle had around
    // the tunnel, 25, and not the 0 in the script. The height of 7 is dropped.
    EXPECT_EQ(loc->heading, 25.0);
    EXPECT_EQ(player.obj.pitch, 90.0);
    EXPECT_EQ(player.obj.height, 0.0);
    EXPECT_TRUE(near3(player.obj.position, from_loc(player.obj), 1e-12));
    obj_free_maploc(&player.obj);
}

TEST_F(Torus, HeightsOverTheWallAndCollisions) {
    torus(ring(4, kQuarter, 90));
    WorldObject& obj = put(0, 400, 0, 0);
    EXPECT_NEAR(world->shape_ops.get_height(world, &obj), 0.0, 1e-9);
    // Heights are negative above the wall, so adding -20 raises the cycle by 20. set_height takes
    // the positive value instead, and 5 reads back as -5. Mixing up the two signs would push a
    // cycle through the wall.
    EXPECT_GT(world->shape_ops.add_height(world, &obj, -20.0), 0.0);
    EXPECT_NEAR(-world->shape_ops.get_height(world, &obj), 20.0, 1e-9);
    world->shape_ops.set_height(world, &obj, 5.0);
    EXPECT_NEAR(-world->shape_ops.get_height(world, &obj), 5.0, 1e-9);
    // Through the centre line: the distance comes out negative.
    EXPECT_LT(world->shape_ops.add_height(world, &obj, -600.0), 0.0);

    // The two face each other 18 apart with a length of 20, so they already overlap.
    WorldObject* body[2] = {&put(1, 100, 0, 0), &put(1, 118, 0, 180)};
    for (WorldObject* b : body) {
        b->length = 20;
        b->width = 8;
        b->radius = 10;
        b->height_dim = 6;
        b->max_speed = 30;
        b->max_tilt = 30;
        b->spin = 0.5;
        b->speed = 10;
    }
    double impact = -1.0;
    EXPECT_EQ(world->shape_ops.collide(world, body[0], body[1], &impact), 1);
    EXPECT_GE(impact, 0.0);
    // The first cycle heads up the section, so being pushed off the other one must leave it short
    // of its old distance of 100.
    EXPECT_LT(torus_loc(body[0]->loc)->distance, 100.0);
    // Only the location is changed, not the position. A quarter of the tube now lies between the
    // two, and that alone has to rule out the hit.
    torus_loc(body[1]->loc)->around = 90.0;
    EXPECT_EQ(world->shape_ops.collide(world, body[0], body[1], &impact), 0);
}

}  // namespace
