/*
 * Exercises a world shaped as one sphere, or as two spheres joined by a tube, by loading map
 * scripts and checking the results numerically. Tests usually build the map with sphere_world, put
 * objects on it with place, then call the world's shape_ops or the sphere functions directly. An
 * object carries its place twice, as vectors (position, forward, up, centre) and as a SphereLoc of
 * region and angles, and many checks confirm that the two still agree after a move. Goals and
 * faceoffs must be described before the map is loaded, because loading is what locates them.
 */
#include "3d_world/sphere.h"

#include "3d_world/ball.h"
#include "3d_world/goal.h"
#include "3d_world/player.h"
#include "3d_world/power.h"
#include "3d_world/team.h"
#include "3d_world/tunnel.h"
#include "world_fixture.h"

#include <cmath>
#include <string>

namespace {

constexpr double kPi = 3.141592653589793;
// The arguments after TRUE are the sphere radius 500, the elevation 60 at which the tube joins the
// sphere, and the tube length 200. Several expected values below follow from these three numbers.
const std::string kTwoSpheres = "map (TRUE, 500, 60, 200)\nENDSCRIPT";

class SphereTest : public WorldTest {
protected:
    // Degrees of arc per unit of travel on the sphere. At radius 500 this is 57.2958 / 500 =
    // 0.11459, so one degree takes about 8.73 units. Expected values use it to turn lengths into
    // angles and back.
    double dpu() const { return world->deg_per_unit; }
    // Dereferences the location at once, so the object must already have one, as those made by
    // place do.
    const SphereLoc& loc(const WorldObject& obj) const { return *sphere_loc(obj.loc); }
    // Goals and faceoffs described as the world script would, positions given.
    void describe_goals(int count) {
        // One count serves both arrays, so an index that is bad for a goal is equally bad for a
        // faceoff. Each test sets the positions it needs itself, before loading a map.
        world->goal_count = world->faceoff_count = static_cast<uint32_t>(count);
        world->goals = static_cast<Goal**>(mem_get(count * static_cast<int>(sizeof(Goal*))));
        world->faceoffs = static_cast<Faceoff**>(mem_get(count * static_cast<int>(sizeof(Faceoff*))));
        for (int i = 0; i < count; ++i) {
            world->goals[i] = static_cast<Goal*>(mem_get(sizeof(Goal)));
            goal_init(world, world->goals[i]);
            world->faceoffs[i] = static_cast<Faceoff*>(mem_get(sizeof(Faceoff)));
        }
    }
};

// With no script text the map falls back to a single sphere, with the tunnel at elevation 90.
// Goals are then located from their positions: (0, 0, -500) gives azimuth -90 and elevation 0,
// with up pointing back at the centre, (0, 0, 1).
TEST_F(SphereTest, NullMapIsOneSphereWithTheTunnelAtThePole) {
    describe_goals(1);
    world->goals[0]->position = {0, 0, -500};
    world->faceoffs[0]->position = {0, 250, 0};
    sphere_world(500.0);
    const SphereMap* map = sphere_map(world);
    EXPECT_EQ(map->two_spheres, 0);
    EXPECT_EQ(map->radius, 500.0);
    EXPECT_EQ(map->tunnel_loc.region, SPHERE_SPH0);
    EXPECT_EQ(map->tunnel_loc.elevation, 90.0);
    EXPECT_DOUBLE_EQ(dpu(), 57.29577951 / 500.0);
    EXPECT_EQ(world->map_look.z, 1.0);
    // The goal is located from its position and stays on the equator.
    const SphereLoc* g = sphere_loc(world->goals[0]->loc);
    EXPECT_NEAR(g->azimuth, -90.0, 1e-6);
    EXPECT_NEAR(g->elevation, 0.0, 1e-9);
    EXPECT_TRUE(near3(world->goals[0]->position, {0, 0, -500}, 1e-3));
    EXPECT_TRUE(near3(world->goals[0]->up, {0, 0, 1}, 1e-6));
    // A faceoff gets its angles but keeps its position.
    EXPECT_NEAR(sphere_loc(world->faceoffs[0]->loc)->elevation, 90.0, 1e-6);
    EXPECT_EQ(world->faceoffs[0]->position.y, 250.0);
}

// The tube starts where the sphere reaches elevation 60, at height 500 * sin 60 = 433.013, and its
// radius there is 500 * cos 60 = 250. The second centre lies one such height beyond the far end:
// 433.013 + 200 + 433.013 = 1066.025. Degrees around the tube use its own radius, 57.2958 / 250 =
// 0.22918, twice the figure for the sphere.
TEST_F(SphereTest, TwoSphereGeometry) {
    sphere_world(500.0, kTwoSpheres);
    const SphereMap* map = sphere_map(world);
    EXPECT_EQ(map->two_spheres, 1);
    EXPECT_NEAR(map->tube_start.y, 433.01266, 1e-5);
    EXPECT_NEAR(map->centre1.y, 1066.02533, 1e-5);
    EXPECT_NEAR(map->tube_radius, 250.00007, 1e-5);
    EXPECT_NEAR(map->tube_deg_per_unit, 0.22918306, 1e-8);
    EXPECT_EQ(map->tube_zero.x, map->tube_radius);
    EXPECT_EQ(map->tube_axis.y, 1.0);
}

TEST_F(SphereTest, MapScriptErrors) {
    // Three goals and three faceoffs make 0 to 2 the valid indices, so 3, -1 and 7 are refused.
    // Gadget places have a fixed range instead: 10 is refused here, while 9 is accepted in the
    // next test.
    describe_goals(3);
    struct Case {
        const char* script;
        const char* message;
    };
    // TUBE is refused in these scripts, which have no map line, but accepted in the next test
    // after a map (TRUE, ...) line, so that line has to come before any map_loc that names the
    // tube. In the last case the ring sits at 90 degrees, where the cosine leaves the tube no
    // radius.
    const Case cases[] = {
        {"map (TRUE)", "Error in sphere map script file: not enough args in map command"},
        {"map_loc (GOAL, 1, SPH0, 0)", "Error in sphere map script file: not enough args in map command"},
        {"map_loc (GOAL, 3, SPH0, 0, 0)", "Error in sph map_loc: Bad goal index"},
        {"map_loc (GOAL, -1, SPH0, 0, 0)", "Error in sph map_loc: Bad goal index"},
        {"map_loc (FACEOFF, 7, SPH0, 0, 0)", "Error in sph map_loc: Bad goal index"},
        {"map_loc (GADGET, 10, SPH0, 0, 0)", "Error in sph map_loc: Bad gadget index"},
        {"map_loc (GOAL, 0, TUBE, 0, 0)", "Error in sph map_loc: didn't recognize TUBE"},
        {"map_loc (DOOR, 0, SPH0, 0, 0)", "Error in sph map_loc: didn't recognize DOOR"},
        {"map (TRUE, 2000, 90, 10)", "Error in sphere map script file: tube radius not above 0 in map command"},
    };
    for (const Case& c : cases) {
        // Reading the log discards what earlier cases wrote. Neighbouring cases expect the same
        // message, so a leftover line would let a silent failure pass.
        log();
        const std::string text = c.script;
        EXPECT_EQ(sphere_load_map_text(world, text.data(), static_cast<int>(text.size())), -1) << c.script;
        EXPECT_NE(log().find(c.message), std::string::npos) << c.script;
    }
    // A rejected region word leaves the goal a location in region SPH0.
    EXPECT_NE(world->goals[0]->loc, nullptr);
    EXPECT_EQ(sphere_loc(world->goals[0]->loc)->region, SPHERE_SPH0);
}

TEST_F(SphereTest, TwoSphereMapNeedsEveryGoalLocated) {
    describe_goals(1);
    // With two spheres a goal needs a map_loc of its own; its position alone is not enough, unlike
    // on the single sphere. The second script gives one to the goal and loads into the same world,
    // so the failed attempt does not block a later one.
    const std::string text = kTwoSpheres;
    EXPECT_EQ(sphere_load_map_text(world, text.data(), static_cast<int>(text.size())), -1);
    EXPECT_NE(log().find("A goal's map_loc wasn't initialized"), std::string::npos);
    const std::string located =
        "map (TRUE, 500, 60, 200)\nmap_loc (GOAL, 0, TUBE, 100, 90)\nmap_loc (FACEOFF, 0, SPH1, 10, 20)\n"
        "map_loc (TUNNEL, 0, SPH1, 0, 45)\nmap_loc (GADGET, 9, SPH0, 30, -10)\n";
    ASSERT_EQ(sphere_load_map_text(world, located.data(), static_cast<int>(located.size())), 0);
    const SphereMap* map = sphere_map(world);
    // The goal in the tube: on the wall at around-angle 90, facing along the axis.
    EXPECT_TRUE(near3(world->goals[0]->position, {0, map->tube_start.y + 100, map->tube_radius}, 1e-3));
    EXPECT_TRUE(near3(world->goals[0]->at, {0, 1, 0}, 1e-9));
    EXPECT_TRUE(near3(world->goals[0]->up, {0, 0, -1}, 1e-3));
    EXPECT_EQ(sphere_loc(world->faceoffs[0]->loc)->region, SPHERE_SPH1);
    EXPECT_EQ(map->tunnel_loc.region, SPHERE_SPH1);
    EXPECT_EQ(map->gadget_locs[9].azimuth, 30.0);
}

TEST_F(SphereTest, AMoveTurnsAboutTheAxisAndAheadIsOneUnitOfArcOn) {
    sphere_world(500.0);
    WorldObject& obj = place(SPHERE_SPH0, 0.0, 0.0, 0.0);
    // Heading 0 is north, so 10 units raise the elevation by 10 * 0.11459 = 1.1459 degrees. The
    // ahead point is taken relative to the centre below, and its elevation must exceed the
    // object's by 0.11459, one more unit of arc.
    world->shape_ops.move(world, &obj, 10.0);
    EXPECT_NEAR(loc(obj).elevation, 1.1459156, 1e-6);
    double r, az, el;
    const Vec3 ahead = obj.ahead - obj.centre;
    math_to_spherical(&ahead, &r, &az, &el);
    EXPECT_NEAR(el - loc(obj).elevation, 0.11459156, 1e-7);
    // A forward vector along the radius gives no axis to turn about: no move.
    obj.forward = obj.position - obj.centre;
    math_normalize(&obj.forward);
    const Vec3 before = obj.position;
    world->shape_ops.move(world, &obj, 10.0);
    EXPECT_TRUE(near3(obj.position, before, 0.0));
}

TEST_F(SphereTest, AQuarterCircumferenceNorthEndsAtThePole) {
    sphere_world(500.0);
    WorldObject& obj = place(SPHERE_SPH0, 25.0, 0.0, 0.0);
    // A quarter of the circumference is 785.4 units, driven as 100 steps of 0.9 degrees each, so
    // the test also catches error that builds up over many moves. At the pole the azimuth has no
    // meaning, which is why only elevation, position and up are checked.
    const double quarter = kPi * 500.0 / 2.0;
    for (int i = 0; i < 100; ++i) drive(&obj, quarter / 100.0);
    EXPECT_NEAR(loc(obj).elevation, 90.0, 1e-4);
    EXPECT_TRUE(near3(obj.position, {0, 500, 0}, 1e-3));
    EXPECT_TRUE(near3(obj.up, {0, -1, 0}, 1e-6));
}

TEST_F(SphereTest, TheElevationLimitStopsAnObject) {
    sphere_world(500.0, "map (FALSE, 500, TRUE, 30)");
    WorldObject& obj = place(SPHERE_SPH0, 10.0, 25.0, 0.0);
    // Each drive of 20 units is worth 2.29 degrees, so from 25 the third one would pass 30 and all
    // ten would reach about 47.9. The elevation must be exactly 30, and the position must match
    // the frame rebuilt from the location, which shows that the vectors are held back together
    // with the angle.
    for (int i = 0; i < 10; ++i) drive(&obj, 20.0);
    EXPECT_EQ(loc(obj).elevation, 30.0);
    Vec3 p, f, u, c;
    sphere_loc_to_frame(world, &p, &f, &u, &c, obj.loc);
    EXPECT_TRUE(near3(obj.position, p, 1e-9));
}

TEST_F(SphereTest, EnteringTheTubeFromEitherSphere) {
    sphere_world(500.0, kTwoSpheres);
    WorldObject& obj = place(SPHERE_SPH0, 30.0, 59.9, 0.0);
    // A move of 0.6 degrees starts 0.1 short of the ring at 60. The remaining 0.5 degrees is
    // carried on as length in the tube, 0.5 / 0.11459 = 4.36 units, and the azimuth of 30 becomes
    // the angle around the tube.
    world->shape_ops.move(world, &obj, 0.6 / dpu());
    EXPECT_EQ(loc(obj).region, SPHERE_TUBE);
    EXPECT_NEAR(loc(obj).distance, 0.5 / dpu(), 1e-3);
    EXPECT_NEAR(loc(obj).around, 30.0, 1e-4);
    EXPECT_EQ(obj.pitch, 60.0);
    EXPECT_TRUE(near3(obj.ahead, obj.position + obj.forward, 1e-12));
    WorldObject& down = place(SPHERE_SPH1, 200.0, -59.5, 180.0);  // heading south: towards the ring
    // On the second sphere the ring is at elevation -60. Half of the one degree is used to reach
    // it, and the other half is counted back from the far end: 200 - 4.36 = 195.64.
    world->shape_ops.move(world, &down, 1.0 / dpu());
    EXPECT_EQ(loc(down).region, SPHERE_TUBE);
    EXPECT_NEAR(loc(down).distance, 200.0 - 0.5 / dpu(), 1e-3);
}

TEST_F(SphereTest, MovesInTheTube) {
    sphere_world(500.0, kTwoSpheres);
    const SphereMap* map = sphere_map(world);
    WorldObject& along = place(SPHERE_TUBE, 50.0, 40.0, 0.0);
    // Heading 0 in the tube runs along the axis, so the distance grows from 50 to 75 and the
    // around-angle does not change.
    world->shape_ops.move(world, &along, 25.0);
    EXPECT_NEAR(loc(along).around, 40.0, 1e-9);
    EXPECT_NEAR(loc(along).distance, 75.0, 1e-9);
    WorldObject& across = place(SPHERE_TUBE, 50.0, 0.0, 90.0);
    // Heading 90 turns towards smaller around-angles, so 10 units from 0 wrap to about 360 - 2.29
    // = 357.71. The two bounds are uneven on purpose: the turn may fall short by up to a table
    // step but may hardly overshoot.
    world->shape_ops.move(world, &across, 10.0);
    // The around-angle follows the turn the tables make: within one table step.
    EXPECT_NEAR(loc(across).around, 360.0 - map->tube_deg_per_unit * 10.0, 0.088);
    EXPECT_GT(loc(across).around, 360.0 - map->tube_deg_per_unit * 10.0 - 0.0001);
    EXPECT_NEAR(loc(across).distance, 50.0, 1e-4);
    // The frame still matches the location.
    Vec3 p, f, u, c;
    sphere_loc_to_frame(world, &p, &f, &u, &c, across.loc);
    EXPECT_TRUE(near3(across.position, p, 1e-3));
}

TEST_F(SphereTest, LeavingTheTubeWithTheLeftover) {
    sphere_world(500.0, kTwoSpheres);
    WorldObject& down = place(SPHERE_TUBE, 5.0, 70.0, 180.0);
    // Five of the 8 units reach the tube's start and the other 3 continue down the first sphere,
    // giving 60 - 3 * 0.11459 = 59.656 degrees.
    world->shape_ops.move(world, &down, 8.0);
    EXPECT_EQ(loc(down).region, SPHERE_SPH0);
    EXPECT_NEAR(loc(down).elevation, 60.0 - 3.0 * dpu(), 1e-9);
    // Heading 180 reads back through the truncating tables as about 178.2
    // degrees, which turns the object a little on its way out.
    EXPECT_NEAR(loc(down).azimuth, 70.0, 0.1);
    EXPECT_EQ(down.pitch, 60.0);
    WorldObject& up = place(SPHERE_TUBE, 195.0, 10.0, 0.0);
    // From 195 the far end at 200 is 5 units away, so 3 are left to climb from the second sphere's
    // ring at -60, to -59.656. The centre must switch to the second sphere's too, since later
    // moves and heights are measured from it.
    world->shape_ops.move(world, &up, 8.0);
    EXPECT_EQ(loc(up).region, SPHERE_SPH1);
    EXPECT_NEAR(loc(up).elevation, 3.0 * dpu() - 60.0, 1e-9);
    EXPECT_TRUE(near3(up.centre, sphere_map(world)->centre1, 1e-9));
}

TEST_F(SphereTest, AStepLongerThanTheTubeLandsOnTheFarSphere) {
    sphere_world(500.0, "map (TRUE, 500, 60, 10)");
    WorldObject& jump = place(SPHERE_SPH0, 0.0, 59.0, 0.0);
    // One move crosses three regions. One of its 16 degrees reaches the ring; the other 15 are
    // 130.9 units, of which the tube takes 10. The remaining 120.9 units are 13.85 degrees on the
    // second sphere, so the elevation ends near -46.15.
    world->shape_ops.move(world, &jump, 16.0 / dpu());
    EXPECT_EQ(loc(jump).region, SPHERE_SPH1);
    EXPECT_NEAR(loc(jump).elevation, (15.0 / dpu() - 10.0) * dpu() - 60.0, 1e-4);
    EXPECT_TRUE(near3(jump.centre, sphere_map(world)->centre1, 1e-9));
}

TEST_F(SphereTest, ArcLengthsAndBearings) {
    sphere_world(500.0);
    WorldObject& a = place(SPHERE_SPH0, 0.0, 0.0, 0.0);
    WorldObject& b = place(SPHERE_SPH0, 90.0, 0.0, 0.0);
    // Distance is the arc over the surface, a quarter circumference of 785.4 units, not the
    // straight chord of about 707.
    EXPECT_NEAR(sphere_object_distance(world, &a, &b), kPi * 500.0 / 2.0, 0.05);
    EXPECT_EQ(sphere_is_near(world, &a, &b), 0);
    WorldObject& c = place(SPHERE_SPH0, 30.0, 0.0, 0.0);
    EXPECT_EQ(sphere_is_near(world, &a, &c), 1);

    struct Case {
        Vec3 point;
        double bearing;
    };
    // The object stands at azimuth 0 facing north, so the pole is dead ahead, and points towards
    // larger azimuth have negative bearings. All three cases pass the location of b although only
    // the second point lies there, so the answers have to come from the point itself.
    const Case cases[] = {{{0, 500, 0}, 0.0}, {{0, 0, 500}, -90.0}, {{0, 0, -500}, 90.0}};
    for (const Case& k : cases) {
        // Starting both results at 7 makes sure that an expected bearing of 0 was really written.
        double bearing = 7.0, distance = 7.0;
        ASSERT_EQ(sphere_distance_bearing(world, &a, &k.point, b.loc, &bearing, &distance), 0);
        EXPECT_NEAR(bearing, k.bearing, 0.01);
        EXPECT_NEAR(distance, kPi * 500.0 / 2.0, 0.05);
    }
    // Bearings are relative to the object's heading.
    sphere_loc(a.loc)->heading = -90.0;
    double bearing, distance;
    sphere_distance_bearing(world, &a, &cases[1].point, b.loc, &bearing, &distance);
    EXPECT_NEAR(bearing, 0.0, 0.01);
    // Without a point location nothing is written.
    bearing = 5.0;
    EXPECT_EQ(sphere_distance_bearing(world, &a, &cases[0].point, nullptr, &bearing, &distance), -1);
    EXPECT_EQ(bearing, 5.0);
}

TEST_F(SphereTest, FlatDevelopmentAcrossTheTube) {
    sphere_world(500.0, kTwoSpheres);
    WorldObject& in_tube = place(SPHERE_TUBE, 0.0, 10.0, 0.0);
    WorldObject& ring = place(SPHERE_SPH1, 10.0, -60.0, 0.0);
    double bearing, distance;
    // Both objects share angle 10, one at the tube's start and the other on the ring at its far
    // end. The way between them is straight along the wall: the full tube length of 200, bearing
    // 0.
    ASSERT_EQ(sphere_distance_bearing(world, &in_tube, &ring.position, ring.loc, &bearing, &distance), 0);
    EXPECT_NEAR(distance, 200.0, 1e-9);
    EXPECT_NEAR(bearing, 0.0, 1e-6);
    // A location the sphere does not know.
    sphere_loc(in_tube.loc)->region = 7;
    EXPECT_EQ(sphere_distance_bearing(world, &in_tube, &ring.position, ring.loc, &bearing, &distance), -1);
    EXPECT_NE(log().find("Error in Sphere: Bad map_loc"), std::string::npos);
}

TEST_F(SphereTest, TheHeadingRule) {
    sphere_world(500.0);
    const double places[][2] = {{0, 0}, {40, 20}, {-120, -35}, {170, 70}};
    // Builds tiny north and east steps by raising elevation or azimuth by 0.001 degrees, short
    // enough for the chord to stand in for the tangent. North must read as heading 0 and east as
    // -90 wherever on the sphere it is measured, including at negative angles and near the pole.
    for (const auto& pl : places) {
        Vec3 p, q, e;
        math_from_spherical(500.0, pl[0], pl[1], &p);
        math_from_spherical(500.0, pl[0], pl[1] + 0.001, &q);
        math_from_spherical(500.0, pl[0] + 0.001, pl[1], &e);
        const Vec3 north = q - p, east = e - p;
        EXPECT_NEAR(sphere_heading(&north, pl[0], pl[1]), 0.0, 0.05) << pl[0] << " " << pl[1];
        EXPECT_NEAR(sphere_heading(&east, pl[0], pl[1]), -90.0, 0.05) << pl[0] << " " << pl[1];
    }
    // loc_to_frame turns north by the heading, right-handed about up (north
    // itself is the chord to one degree further, half a degree off the tangent).
    WorldObject& obj = place(SPHERE_SPH0, 0.0, 0.0, -90.0);
    EXPECT_TRUE(near3(obj.forward, {0, 0, 1}, 0.01));
}

TEST_F(SphereTest, PlacePlayersAroundTheTunnelLocation) {
    sphere_world(500.0, "map_loc (TUNNEL, 0, SPH0, 30, 20)");
    Team teams[3] = {};
    Player players[3] = {};
    Player* slots[3][1];
    world->team_count = 3;
    world->teams = static_cast<Team**>(mem_get(3 * sizeof(Team*)));
    for (int i = 0; i < 3; ++i) {
        slots[i][0] = &players[i];
        teams[i].players = slots[i];
        teams[i].player_count = 1;
        world->teams[i] = &teams[i];
    }
    world->shape_ops.place_players(world);
    // Players stand on a circle of 130 units around the tunnel location, which is 14.896 degrees,
    // spaced 120 degrees apart. The offsets are added straight to azimuth and elevation: (44.896,
    // 20), then about (22.552, 32.900) and (22.552, 7.100).
    const double k = 130.0 * dpu();
    EXPECT_NEAR(k, 14.896, 1e-3);
    const double expected[3][2] = {{30 + k, 20}, {30 - k / 2, 20 + 0.8660254 * k}, {30 - k / 2, 20 - 0.8660254 * k}};
    Vec3 start;
    math_from_spherical(500.0, 30.0, 20.0, &start);
    for (int i = 0; i < 3; ++i) {
        const WorldObject& obj = players[i].obj;
        const SphereLoc* l = sphere_loc(obj.loc);
        EXPECT_NEAR(l->azimuth, expected[i][0], 1e-5) << i;
        EXPECT_NEAR(l->elevation, expected[i][1], 1e-5) << i;
        EXPECT_EQ(obj.height, 0.0);
        EXPECT_TRUE(near3(obj.ahead, obj.position + obj.forward, 1e-12));
        // Facing the start place.
        Vec3 to_start = start - obj.position;
        math_normalize(&to_start);
        EXPECT_TRUE(near3(obj.forward, to_start, 1e-12));
        EXPECT_NEAR(l->heading, sphere_heading(&obj.forward, l->azimuth, l->elevation), 1e-12);
    }
    // Placing again replaces the locations.
    world->shape_ops.place_players(world);
    // The players live on the stack, but their locations were allocated by the placing, so these
    // must be released by hand.
    for (Player& p : players) obj_free_maploc(&p.obj);
}

TEST_F(SphereTest, EnteringFromATunnelWorldFacesAway) {
    sphere_world(500.0, "map_loc (TUNNEL, 0, SPH0, 0, 10)");
    Player player = {};
    // The player arrives with a location of the tunnel's type. Its angle of 0 picks the spot on
    // the 130 unit circle, so the player lands at azimuth 14.896 and the tunnel's own elevation of
    // 10. Afterwards the same field is read as a SphereLoc.
    TunnelLoc* previous = static_cast<TunnelLoc*>(mem_get(sizeof(TunnelLoc)));
    previous->around = 0.0;
    player.obj.loc = previous;
    ASSERT_EQ(world->shape_ops.enter_from_tunnel(world, &player), 0);
    const SphereLoc* l = sphere_loc(player.obj.loc);
    EXPECT_NEAR(l->azimuth, 130.0 * dpu(), 1e-9);
    EXPECT_NEAR(l->elevation, 10.0, 1e-9);
    EXPECT_EQ(player.obj.pitch, 90.0);
    Vec3 start;
    math_from_spherical(500.0, 0.0, 10.0, &start);
    // A positive dot product means the player looks outwards from the tunnel location, the reverse
    // of place_players, where everyone faces it.
    EXPECT_GT(vec3_dot(player.obj.forward, player.obj.position - start), 0.0);
    obj_free_maploc(&player.obj);
}

TEST_F(SphereTest, HeightsAndCrossingTheCentre) {
    sphere_world(500.0);
    WorldObject& obj = place(SPHERE_SPH0, 20.0, 10.0, 0.0);
    // The signs differ between the calls: set_height takes the height above the surface as
    // positive, while get_height reports it as negative. A positive add_height is a drop, so
    // adding 2 takes -12 to -10.
    world->shape_ops.set_height(world, &obj, 12.0);
    EXPECT_NEAR(world->shape_ops.get_height(world, &obj), -12.0, 1e-9);
    EXPECT_GT(world->shape_ops.add_height(world, &obj, 2.0), 0.0);
    EXPECT_NEAR(world->shape_ops.get_height(world, &obj), -10.0, 1e-4);
    // Lifted through the centre: negative result, tilt turned, up reversed.
    const Vec3 up = obj.up;
    // At height 10 the centre is 490 units away, so a lift of 900 carries the object past it to
    // the opposite side, where up has to flip to keep pointing inwards.
    const double r = world->shape_ops.add_height(world, &obj, -900.0);
    EXPECT_LT(r, 0.0);
    EXPECT_EQ(obj.tilt, -180.0);
    EXPECT_TRUE(near3(obj.up, -up, 1e-12));

    // Objects riding outside the sphere: a drop brings them nearer the centre.
    world->orientation = 1;
    WorldObject& out = place(SPHERE_SPH0, 0.0, 0.0, 0.0);
    world->shape_ops.set_height(world, &out, 5.0);
    EXPECT_NEAR(vec3_length(out.position), 505.0, 1e-6);
    EXPECT_GT(world->shape_ops.add_height(world, &out, 3.0), 0.0);
    EXPECT_NEAR(vec3_length(out.position), 502.0, 1e-3);
    EXPECT_NEAR(world->shape_ops.get_height(world, &out), -2.0, 1e-3);
}

TEST_F(SphereTest, GadgetPlacesAndBeamEnds) {
    sphere_world(500.0, "map (TRUE, 500, 60, 200)\nmap_loc (GADGET, 1, SPH1, 45, 30)");
    WorldObject gadget;
    obj_init(&gadget);
    // The script fills only gadget place 1, and index 11 ends up there, so large indices wrap
    // round the ten places. A negative index is refused.
    ASSERT_EQ(world->shape_ops.place_gadget(world, &gadget, 11), 0);
    EXPECT_EQ(sphere_loc(gadget.loc)->region, SPHERE_SPH1);
    EXPECT_TRUE(near3(gadget.centre, sphere_map(world)->centre1, 1e-9));
    EXPECT_EQ(world->shape_ops.place_gadget(world, &gadget, -1), -1);
    obj_free_maploc(&gadget);

    PowerBeam beam = {};
    beam.end_loc = world->shape_ops.alloc_loc();
    const double tube_y = sphere_map(world)->tube_start.y;
    // The tube spans heights 433 to 633, so these ends fall below, inside and beyond it. The last
    // is straight above the second centre at 1066, hence the elevation of 90 read after the loop.
    const Vec3 ends[] = {{100, 0, 0}, {0, tube_y + 50, 200}, {0, 1500, 0}};
    const uint8_t regions[] = {SPHERE_SPH0, SPHERE_TUBE, SPHERE_SPH1};
    for (int i = 0; i < 3; ++i) {
        beam.end = ends[i];
        world->shape_ops.project_point(world, nullptr, &beam);
        EXPECT_EQ(sphere_loc(beam.end_loc)->region, regions[i]);
    }
    EXPECT_NEAR(sphere_loc(beam.end_loc)->elevation, 90.0, 1e-3);
    mem_free(beam.end_loc);
}

}  // namespace
