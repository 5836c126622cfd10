// The plane arena: its map script, the surface frame, motion with the
// pull-back at the rim, bearings, collision and the placement of players,
// goals, gadgets and power beams.
#include "3d_world/plane.h"

#include "3d_world/ball.h"
#include "3d_world/goal.h"
#include "3d_world/player.h"
#include "3d_world/power.h"
#include "3d_world/team.h"
#include "world_fixture.h"

#include <cmath>
#include <string>

namespace {

// Both scripts give a height and its derivative as functions of the distance from the axis. The
// flat one is 0 everywhere; the cone rises half a unit per unit of radius, so radius 500 lies at
// height 250.
const char* const kFlat = "function (0)\nderiv (0)\n";
const char* const kCone = "function (X, 0.5, MULT)\nderiv (0.5)\n";

// Each test loads a map script into the fixture's world, stands objects on the surface and then
// drives them through the world's shape operations.
class Plane : public WorldTest {
protected:
    // The plane's operations are installed before the text is parsed. The result is 0 on success
    // and -1 when a command is refused.
    int load(const std::string& text) {
        world->shape = SHAPE_PLANE;
        plane_install(world);
        return plane_load_map_text(world, text.data(), static_cast<int>(text.size()));
    }
    void plane(const std::string& text) { ASSERT_EQ(load(text), 0) << log(); }

    // An object standing on the surface at (x, z), facing along (fx, fz).
    WorldObject& stand(double x, double z, double fx, double fz) {
        // A deque keeps references to earlier elements valid when it grows at the end, so a test
        // can hold several stood objects at once.
        WorldObject& obj = objects_.emplace_back();
        obj_init(&obj);
        obj.position = {x, 0, z};
        obj.forward = {fx, 0, fz};
        math_normalize(&obj.forward);
        // Locating the object gives it the map location that the moves, turns and bearings work
        // from, so it must succeed before an object is used.
        EXPECT_EQ(world->shape_ops.locate(world, &obj), 0);
        return obj;
    }
    // The objects belong to the fixture and not to the world, so their map locations are released
    // here.
    ~Plane() override {
        for (WorldObject& obj : objects_) obj_free_maploc(&obj);
    }

    // Distance from the vertical axis; the height is left out, so it is also the value the surface
    // functions take.
    static double radius(const Vec3& p) { return std::sqrt(p.x * p.x + p.z * p.z); }

    std::deque<WorldObject> objects_;
};

TEST_F(Plane, MapScriptFaults) {
    struct Case {
        const char* script;
        const char* message;
    };
    // Each script breaks one rule: a function without its deriv, a command short of values, a
    // gadget index outside 0 to 9, a lower-case x where X is the variable, or an operator with too
    // few operands.
    const Case cases[] = {
        {"map (0)\nfunction (X)\n", "Error in plane map: Didn't properly initialize in script.\n"},
        {"map\n", "Error in plane map script file: not enough args in map command\n"},
        {"function\n", "Error in plane map script file: not enough args in function command\n"},
        {"deriv\n", "Error in plane map script file: not enough args in deriv command\n"},
        {"gadget_loc (1, 2, 3, 4)\n", "Error in plane map script file: not enough args in gadget_loc command\n"},
        {"gadget_loc (10, 0, 0, 0, 0)\n", "Error in plane gadget maploc: bad index\n"},
        {"gadget_loc (-1, 0, 0, 0, 0)\n", "Error in plane gadget maploc: bad index\n"},
        {"function (X, x, ADD)\n", "Error in Function: didn't recognize x"},
        {"deriv (X, ADD, 2)\n", "Error in Function creation: Not enough values for ADD\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(load(c.script), -1) << c.script;
        // Position 0 means that nothing may be logged ahead of the message. More text may follow
        // it.
        EXPECT_EQ(log().find(c.message), 0u) << c.script;
        // A refused script may have filled part of the map, so every case starts from a fresh
        // world with its defaults set.
        world_free(world);
        world = static_cast<World3D*>(mem_get(sizeof(World3D)));
        world_defaults(world);
    }
    // Index 9 is the highest that is accepted. The flat surface is appended because a map without
    // its functions is refused.
    plane(std::string("map (4.5, TRUE)\ngadget_loc (9, 1, 2, 3, 45)\n") + kFlat);
    const PlaneMap* map = plane_map(world);
    EXPECT_EQ(map->base_height, 4.5);
    EXPECT_EQ(map->keeps_heading, 1);
    EXPECT_EQ(map->gadget_locs[9].x, 1.0);
    EXPECT_EQ(map->gadget_locs[9].z, 3.0);
    EXPECT_EQ(map->gadget_locs[9].heading, 45.0);
    // The third value, 2, does not become the height, which stays 0; a gadget takes its height
    // from the surface when it is placed.
    EXPECT_EQ(map->gadget_locs[9].height, 0.0);
}

TEST_F(Plane, InstallerSetsTheMapView) {
    plane(std::string("map (0)\n") + kFlat);
    // This is 57.29578 / 500: the degrees covered by one unit of arc at the rim, whose radius is
    // 500.
    EXPECT_NEAR(world->deg_per_unit, 0.11459155902, 1e-11);
    EXPECT_TRUE(near3(world->map_look, {0, -1, 0}, 0));
    EXPECT_TRUE(near3(world->map_up, {0, 0, 1}, 0));
    // The plane has no finish to measure to, so the answer is -1 even without an object.
    EXPECT_EQ(world->shape_ops.distance_to_finish(world, nullptr), -1.0);
    EXPECT_EQ(world->shape_ops.show_sections(world), 1);
    EXPECT_EQ(world->shape_ops.hide_sections(world), 0);
}

TEST_F(Plane, FlatSurfaceRadialAndTangentialMoves) {
    plane(std::string("map (0)\n") + kFlat);
    WorldObject& out = stand(200, 0, 1, 0);
    EXPECT_TRUE(near3(out.up, {0, 1, 0}, 1e-12));
    // Facing straight out, the whole distance goes into the radius: 200 + 30 = 230.
    world->shape_ops.move(world, &out, 30.0);
    EXPECT_NEAR(radius(out.position), 230.0, 1e-9);
    EXPECT_NEAR(out.position.y, 0.0, 1e-12);
    // Along the circle: the radius stays (within a table step of the
    // heading), the azimuth grows by d / r.
    WorldObject& round = stand(0, 200, -1, 0);
    world->shape_ops.move(world, &round, 10.0);
    EXPECT_NEAR(radius(round.position), 200.0, 0.02);
    // Starting at azimuth 90 and facing -x, the object turns by 10 / 200 radians, or 2.865
    // degrees, and ends near 92.865.
    EXPECT_NEAR(std::atan2(round.position.z, round.position.x) * 57.29577951, 90.0 + 10.0 / 200.0 * 57.29577951,
                0.09);
}

TEST_F(Plane, ConeNormalAndHeadingFrame) {
    plane(std::string("map (0)\n") + kCone);
    // Horizontally a 3-4-5 triangle: radius 500, and 250 is the cone's height there, so the point
    // lies on the surface.
    const Vec3 p = {300, 250, 400};
    Vec3 forward = {0, 0, 0}, up;
    PlaneLoc keeps = {};
    plane_frame_at(plane_map(world), p, &forward, &up, &keeps);
    // The normal leans against the slope: the derivative 0.5 times the outward direction (0.6,
    // 0.8), negated, with 1 upwards. That is (-0.3, 1, -0.4) before normalizing.
    Vec3 expected = {-0.5 * 300 / 500, 1, -0.5 * 400 / 500};
    math_normalize(&expected);
    EXPECT_TRUE(near3(up, expected, 1e-12));
    EXPECT_TRUE(near3(forward, {0, 0, 0}, 0));  // left alone without a heading
    // Heading 0 points outward along the surface.
    keeps.keeps_heading = 1;
    plane_frame_at(plane_map(world), p, &forward, &up, &keeps);
    // One unit outward along (0.6, 0.8) climbs 0.5, so the surface direction is that triple
    // normalized.
    Vec3 outward = {0.6, 0.5, 0.8};
    math_normalize(&outward);
    EXPECT_TRUE(near3(forward, outward, 1e-12));
}

TEST_F(Plane, PulledBackPastTheRim) {
    plane(std::string("map (0)\n") + kFlat);
    WorldObject& obj = stand(510, 0, 1, 0);
    world->shape_ops.move(world, &obj, 5.0);
    // At 510 the object is past the rim at 500, so its 5 units are spent inward even though it
    // faces out: 505 and not 515.
    EXPECT_NEAR(radius(obj.position), 505.0, 1e-9);
    WorldObject& inside = stand(495, 0, 1, 0);
    world->shape_ops.move(world, &inside, 5.0);
    // A move that ends exactly on the rim is still made in full.
    EXPECT_NEAR(radius(inside.position), 500.0, 1e-9);
}

TEST_F(Plane, NearTheAxisObjectsMoveStraight) {
    plane(std::string("map (0)\n") + kCone);
    WorldObject& obj = stand(30, 0, 0, 1);
    // Copies are needed because the move changes the object behind the reference.
    const Vec3 forward = obj.forward;
    const Vec3 start = obj.position;
    world->shape_ops.move(world, &obj, 20.0);
    // From (30, 0) a straight step of 20 along z ends at radius 36.06 and height 18.03. A move
    // along the circle would have kept the radius at 30.
    Vec3 expected = start + forward * 20.0;
    expected.y = 0.5 * radius(expected);
    EXPECT_TRUE(near3(obj.position, expected, 1e-9));
}

TEST_F(Plane, HeadingsWrapAndFollowTheSurface) {
    plane(std::string("map (0)\n") + kFlat);
    WorldObject& obj = stand(100, 0, 1, 0);
    PlaneLoc* loc = plane_loc(obj.loc);
    // With this set, the heading in the map location decides the facing: 0 is outward and 180 is
    // towards the axis.
    loc->keeps_heading = 1;
    loc->heading = 170.0;
    world->shape_ops.turn(world, &obj, 20.0);
    // 170 + 20 = 190 wraps to -170, and the turn back passes -190 and wraps to 170, so a turn
    // keeps the heading within half a circle either way.
    EXPECT_DOUBLE_EQ(loc->heading, -170.0);
    world->shape_ops.turn(world, &obj, -20.0);
    EXPECT_DOUBLE_EQ(loc->heading, 170.0);
    EXPECT_TRUE(near3(obj.ahead, obj.position + obj.forward, 1e-12));
    // Crossing the axis the heading turns round with the outward direction.
    loc->heading = 180.0;
    obj.position = {20, 0, 0};
    // The position was changed by hand, so the x kept in the map location has to follow, and the
    // frame is then rebuilt from the new heading before the move uses it.
    loc->x = 20;
    world->shape_ops.update_frame(world, &obj);
    world->shape_ops.move(world, &obj, 40.0);
    EXPECT_LT(obj.position.x, 0.0);
    // From x = 20 the object passes the axis to the negative side, where outward is -x. The same
    // facing is now heading 180 + 180, and the move leaves it at 360 without wrapping.
    EXPECT_DOUBLE_EQ(loc->heading, 360.0);
}

TEST_F(Plane, BearingsTheShortWayRound) {
    plane(std::string("map (0)\n") + kFlat);
    // 99 cannot be mistaken for a computed bearing if the call leaves the value alone.
    double bearing = 99.0, distance = 0.0;
    WorldObject& out = stand(200, 0, 1, 0);
    const Vec3 ahead = {400, 0, 0};
    EXPECT_EQ(world->shape_ops.distance_bearing(world, &out, &ahead, nullptr, &bearing, &distance), 0);
    EXPECT_NEAR(bearing, 0.0, 1e-9);
    EXPECT_NEAR(distance, 200.0, 1e-9);
    // At azimuth 179 heading round, a point at azimuth -179 lies just ahead
    // across the -x axis, not behind.
    const double a = 179.0 * 0.01745329, b = -179.0 * 0.01745329;
    // The facing is the direction of growing azimuth. The target is 2 degrees further on, about
    // 10.5 units at radius 300, while the plain difference of the azimuths would be -358 degrees.
    WorldObject& round = stand(300 * std::cos(a), 300 * std::sin(a), -std::sin(a), std::cos(a));
    const Vec3 across = {300 * std::cos(b), 0, 300 * std::sin(b)};
    world->shape_ops.distance_bearing(world, &round, &across, nullptr, &bearing, &distance);
    EXPECT_NEAR(bearing, 0.0, 0.2);
    // Near the axis the bearing comes from the angle between the directions.
    WorldObject& middle = stand(10, 0, 1, 0);
    // The target lies straight along +z from an object facing +x, a right angle. Only its size is
    // checked, not the side.
    const Vec3 side = {10, 0, 100};
    world->shape_ops.distance_bearing(world, &middle, &side, nullptr, &bearing, &distance);
    EXPECT_NEAR(std::fabs(bearing), 90.0, 0.1);
    // The two objects stand at x = 10 and x = 200 on the same ray, so they are 190 apart.
    EXPECT_EQ(world->shape_ops.object_distance(world, &middle, &out), 190.0);
}

TEST_F(Plane, GoalsPlayersGadgetsAndBeamsOnTheSurface) {
    // Goals and faceoffs have to exist before the script is loaded, because loading the map is
    // what sets them on the surface.
    world->goal_count = 2;
    world->faceoff_count = 1;
    world->goals = static_cast<Goal**>(mem_get(2 * sizeof(Goal*)));
    world->faceoffs = static_cast<Faceoff**>(mem_get(sizeof(Faceoff*)));
    const double xs[2] = {300, -300};
    for (int i = 0; i < 2; ++i) {
        world->goals[i] = static_cast<Goal*>(mem_get(sizeof(Goal)));
        goal_init(world, world->goals[i]);
        // The height 999, like the -50 of the faceoff below, is a wrong value that loading must
        // replace.
        world->goals[i]->position = {xs[i], 999, 0};
    }
    world->faceoffs[0] = static_cast<Faceoff*>(mem_get(sizeof(Faceoff)));
    world->faceoffs[0]->position = {0, -50, 0};
    plane(std::string("map (2, TRUE)\ngadget_loc (0, 100, 7, 0, 0)\n") + kCone);
    Goal* goal = world->goals[0];
    Vec3 up = {-0.5, 1, 0};
    math_normalize(&up);
    EXPECT_TRUE(near3(goal->up, up, 1e-12));
    // The cone is 150 high at radius 300, and the base height 2 is added along the normal and not
    // straight up.
    EXPECT_TRUE(near3(goal->position, Vec3{300, 150, 0} + up * 2.0, 1e-9));
    // On the axis the cone's slope still tilts the ride height.
    EXPECT_TRUE(near3(world->faceoffs[0]->position, up * 2.0, 1e-12));

    Team team[2] = {};
    Player players[2];
    // A team holds a pointer to an array of player pointers, hence the extra level of slots.
    Player* slots[2] = {&players[0], &players[1]};
    Team* teams[2] = {&team[0], &team[1]};
    for (int i = 0; i < 2; ++i) {
        obj_init(&players[i].obj);
        team[i].player_count = 1;
        team[i].players = &slots[i];
    }
    world->teams = teams;
    world->team_count = 2;
    world->shape_ops.place_players(world);
    // The second team's player starts at the second goal, x = -300. The total raise of 4 shifts it
    // towards the axis by 4 * 0.4472 = 1.789, to about -298.211.
    const WorldObject& p = players[1].obj;
    // Raised twice by the base height along the cone's normal: the goal, then the player.
    EXPECT_NEAR(p.position.x, -300.0 + 4.0 * 0.5 / std::sqrt(1.25), 1e-9);
    EXPECT_EQ(plane_loc(p.loc)->keeps_heading, 1);
    // Looking down the cone towards +x, the unit vector's x part is 1 / sqrt(1.25) = 0.894.
    EXPECT_GT(p.forward.x, 0.8);  // towards the axis
    // The centre is on the axis, halfway between the surface height there, 0, and the height at
    // the rim, 250.
    EXPECT_TRUE(near3(p.centre, {0, (0.0 + 250.0) * 0.5, 0}, 1e-12));
    // The teams live on this function's stack, so the world must let go of them before it is torn
    // down.
    world->teams = nullptr;

    WorldObject gadget;
    obj_init(&gadget);
    EXPECT_EQ(world->shape_ops.place_gadget(world, &gadget, 0), 0);
    // At x = 100 the cone is 50 high. Neither the script's 7 nor the base height 2 is added for a
    // gadget.
    EXPECT_NEAR(gadget.position.y, 50.0, 1e-9);
    EXPECT_EQ(world->shape_ops.place_gadget(world, &gadget, 10), -1);
    EXPECT_NE(log().find("more gadgets than the map's gadget locations"), std::string::npos);
    obj_free_maploc(&gadget);

    PowerBeam beam = {};
    beam.end = {0, 500, 40};
    // The location must be of the plane's own kind, since the projection writes into it; the test
    // owns it and frees it below.
    beam.end_loc = world->shape_ops.alloc_loc();
    world->shape_ops.project_point(world, nullptr, &beam);
    // The end keeps its place above (0, 40) and drops to 0.5 * 40 = 20, both in the beam and in
    // its map location.
    EXPECT_EQ(beam.end.y, 20.0);
    EXPECT_EQ(plane_loc(beam.end_loc)->y, 20.0);
    mem_free(beam.end_loc);
    for (Player& pl : players) obj_free_maploc(&pl.obj);
}

TEST_F(Plane, ArrivingFromATunnelStandsWhereThePlayerIs) {
    plane(std::string("map (0, TRUE)\n") + kCone);
    Player player;
    obj_init(&player.obj);
    player.obj.position = {100, 300, 0};
    // A plain block stands for the location held in the tunnel; after the call it must be readable
    // as a plane location.
    player.obj.loc = static_cast<MapLoc*>(mem_get(64));
    EXPECT_EQ(world->shape_ops.enter_from_tunnel(world, &player), 0);
    // Only the height changes: 300 becomes the cone's 50 at radius 100. The base height is 0 here,
    // so nothing is added to it.
    EXPECT_TRUE(near3(player.obj.position, {100, 50, 0}, 1e-12));
    EXPECT_EQ(player.obj.height, 0.0);
    EXPECT_EQ(plane_loc(player.obj.loc)->keeps_heading, 1);
    EXPECT_TRUE(near3(player.obj.centre, {0, 125, 0}, 1e-12));
    obj_free_maploc(&player.obj);
}

TEST_F(Plane, CyclesNoseToNoseCollide) {
    plane(std::string("map (0)\n") + kFlat);
    // The centres are 18 apart and each cycle reaches 10 forward, so the noses overlap by 2.
    WorldObject* body[2] = {&stand(100, 0, 1, 0), &stand(118, 0, -1, 0)};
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
    // A start below 0 shows that a hit writes the impact.
    double impact = -1.0;
    EXPECT_EQ(world->shape_ops.collide(world, body[0], body[1], &impact), 1);
    EXPECT_GE(impact, 0.0);
    EXPECT_LT(body[0]->position.x, 100.0);  // backed off
    // Far apart, no collision is reported. The x in the map location is moved along with the
    // position so that the two agree.
    body[1]->position = {300, 0, 200};
    plane_loc(body[1]->loc)->x = 300;
    EXPECT_EQ(world->shape_ops.collide(world, body[0], body[1], &impact), 0);
}

}  // namespace
