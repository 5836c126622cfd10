// The tunnel arena: the course built from its sections, the race to the
// finish with the exit and its push, steering within the half-width, the
// sliding window of shown sections and the placement of racers and gadgets.
#include "3d_world/tunnel.h"

#include "3d_world/player.h"
#include "3d_world/team.h"
#include "core/game.h"
#include "core/level.h"
#include "platform/kit3d/rw.h"
#include "world_fixture.h"

#include <cmath>
#include <string>

namespace {

constexpr double kQuarter = 1570.7963;  // a right angle of radius 1000

// A section line; the start and forward count for section 0 only.
std::string section(int i, double length, double bend) {
    // In order: the index, no model, the start, the forward vector along +z, the right vector
    // along +x, then the length and the bend.
    return "section (" + std::to_string(i) + ", NULL, 0, 0, 0, 0, 0, 1, 1, 0, 0, " + std::to_string(length) + ", " +
           std::to_string(bend) + ")\n";
}

// The half-width text follows the section count inside the map command, so it has to bring its own
// comma, as in ", 90". Left empty, the course has the default width.
std::string straight_course(int n, double length, const std::string& half_width = "") {
    std::string s = "map (" + std::to_string(n) + half_width + ")\n";
    for (int i = 0; i < n; ++i) s += section(i, length, 0);
    return s;
}

// Fixture for the tunnel tests. It works as the torus one does, but a place here is a section, a
// distance and an angle around the tube, with no heading to set.
class Tunnel : public WorldTest {
protected:
    // The shape's operations are installed before the script is read, because the tests go on to
    // call them through the world. Scripts with a fault return -1.
    int load(const std::string& text) {
        world->shape = SHAPE_TUNNEL;
        tunnel_install(world);
        return tunnel_load_map_text(world, text.data(), static_cast<int>(text.size()));
    }
    void tunnel(const std::string& text) { ASSERT_EQ(load(text), 0) << log(); }
    const TunnelSection& sec(int i) { return *tunnel_map(world)->sections[i]; }
    // Swaps in a world with default values, for tests that load more than one course. References
    // to sections of the old course must not be used after it.
    void fresh() {
        world_free(world);
        world = static_cast<World3D*>(mem_get(sizeof(World3D)));
        world_defaults(world);
    }

    WorldObject& put(int s, double distance, double around) {
        WorldObject& obj = objects_.emplace_back();
        obj_init(&obj);
        world->shape_ops.locate(world, &obj);
        TunnelLoc* loc = tunnel_loc(obj.loc);
        loc->section = s;
        loc->distance = distance;
        loc->around = around;
        // Fills the frame from the stored place, so that position and location agree before the
        // first move.
        world->shape_ops.loc_to_frame(world, &obj.position, &obj.forward, &obj.up, &obj.centre, obj.loc);
        obj.ahead = obj.position + obj.forward;
        return obj;
    }
    void drive(WorldObject* obj, double d) {
        // The move comes first, and the forward vector and the frame are brought up to date from
        // its result. Crossing sections, the push and the exit request all show after this call.
        world->shape_ops.move(world, obj, d);
        obj_update_forward(world, obj);
        world->shape_ops.update_frame(world, obj);
    }
    ~Tunnel() override {
        for (WorldObject& obj : objects_) obj_free_maploc(&obj);
    }
    // References handed out by put have to survive later calls to put, which adding at the end of
    // a deque guarantees.
    std::deque<WorldObject> objects_;
};

TEST_F(Tunnel, BendsEndOnTheirChord) {
    for (double bend : {90.0, 30.0, 135.0, 1.0}) {
        fresh();
        // The short second section is there for its start, which is where the bent one ends.
        tunnel("map (2)\n" + section(0, 1000, bend) + section(1, 10, 0));
        const double r = 1000 / (bend * 0.01745329);
        const double chord = vec3_length(sec(1).start - sec(0).start);
        // Within what the game's degree constant, 0.01745329, leaves of pi / 180.
        EXPECT_NEAR(chord, 2 * r * std::sin(bend * 0.5 * 0.01745329), 1e-3) << bend;
        EXPECT_NEAR(vec3_length(sec(0).bend_centre - sec(0).start), r, 1e-3) << bend;
        // Both ends have to be one radius from the centre. The chord alone would not show a centre
        // on the wrong spot.
        EXPECT_NEAR(vec3_length(sec(0).bend_centre - sec(1).start), r, 1e-3) << bend;
    }
    fresh();
    tunnel("map (2)\n" + section(0, kQuarter, 90) + section(1, 10, 0));
    const double r = kQuarter / (90 * 0.01745329);
    EXPECT_TRUE(near3(sec(1).start, {0, r, r}, 1e-3));
    EXPECT_TRUE(near3(sec(1).forward, {0, 1, 0}, 1e-6));
    EXPECT_TRUE(near3(sec(1).up, {0, 0, -1}, 1e-6));
    EXPECT_TRUE(near3(sec(0).bend_axis, {-1, 0, 0}, 1e-6));
    // A straight section moves the next start by its length.
    fresh();
    tunnel(straight_course(3, 250));
    EXPECT_TRUE(near3(sec(2).start, {0, 0, 500}, 1e-12));
}

TEST_F(Tunnel, MapScriptFaults) {
    struct Case {
        std::string script;
        const char* message;
    };
    // The bend may be 0 but not negative, and 180 itself is refused. Sections must come in order,
    // because each one starts where the one before it ends. In the case without an up vector,
    // forward is all zeros, so it spans no plane with right.
    const Case cases[] = {
        {"map (0)", "Error in tunnel map script file: section count out of range in map command"},
        {"map (-2)", "section count out of range in map command"},
        {"map", "Error in tunnel map script file: not enough args in map command"},
        {"map (2, 0)", "half-width must be above 0 and at most 180 in map command"},
        {"map (2, 200)", "half-width must be above 0 and at most 180 in map command"},
        {"map (2)\nmap (2)", "a second map command"},
        {section(0, 100, 0), "Error in Tunnel map script: Too high a section number"},
        {"map (2)\n" + section(2, 100, 0), "Error in Tunnel map script: Too high a section number"},
        {"map (2)\n" + section(-1, 100, 0), "Too high a section number"},
        {"map (2)\n" + section(1, 100, 0), "a section described before the one it follows"},
        {"map (2)\n" + section(0, 100, 0) + section(0, 100, 0), "a section described twice"},
        {"map (2)\n" + section(0, 100, -10), "its bend within 0..180"},
        {"map (2)\n" + section(0, 100, 180), "its bend within 0..180"},
        {"map (2)\n" + section(0, 0, 0), "section length must be above 0"},
        {"map (2)\nsection (0, NULL, 0, 0, 0)", "Error in tunnel map script file: not enough args in section command"},
        {"map (2)\nsection (0, NULL, 0, 0, 0, 0, 0, 0, 1, 0, 0, 100, 0)",
         "forward and right vectors give no up in section command"},
        {"map (2)\n" + section(0, 100, 0), "Error in Tunnel map: Section 1 was not described."},
        {"", "Error in Tunnel map: No map command in script."},
    };
    for (const Case& c : cases) {
        fresh();
        EXPECT_EQ(load(c.script), -1) << c.script;
        EXPECT_NE(log().find(c.message), std::string::npos) << c.script;
    }
}

TEST_F(Tunnel, DistanceToTheFinish) {
    tunnel(straight_course(4, 500));
    Player player;
    obj_init(&player.obj);
    world->shape_ops.locate(world, &player.obj);
    tunnel_loc(player.obj.loc)->section = 1;
    tunnel_loc(player.obj.loc)->distance = 120;
    EXPECT_EQ(world->shape_ops.distance_to_finish(world, &player), -1.0);  // not active
    player.active = 1;
    // From 120 in section 1, 380 is left of that section, and sections 2 and 3 add 500 each. The
    // same place gave -1 while the player was not active.
    EXPECT_EQ(world->shape_ops.distance_to_finish(world, &player), 380.0 + 1000.0);
    obj_free_maploc(&player.obj);
    WorldObject& a = put(0, 400, 0);
    WorldObject& b = put(2, 100, 0);
    // 100 to the end of section 0, all 500 of section 1, and 100 into section 2. The order of the
    // two objects makes no difference.
    EXPECT_EQ(world->shape_ops.object_distance(world, &a, &b), 100.0 + 500.0 + 100.0);
    EXPECT_EQ(world->shape_ops.object_distance(world, &b, &a), 700.0);
    double bearing = 1, distance = 0;
    EXPECT_EQ(world->shape_ops.distance_bearing(world, &a, &b.position, b.loc, &bearing, &distance), 0);
    EXPECT_EQ(bearing, 0.0);
    // For the same pair object_distance gives 700, so the two operations cannot stand in for each
    // other.
    EXPECT_EQ(distance, 100.0);
}

TEST_F(Tunnel, TheFinishAnnouncesTheExitAndPushesOn) {
    tunnel(straight_course(2, 1000));
    // The push near the finish grows with the time step, so the step is fixed here to give exact
    // speeds: 0.1 * 7.5 is 0.75 for each move.
    world->dt = 0.1;
    WorldObject& obj = put(1, 990, 0);
    obj.max_speed = 30;
    // 990 + 50 would pass the end of the last section, so the cycle is held at 1000 and the exit
    // is requested.
    drive(&obj, 50.0);
    EXPECT_EQ(tunnel_loc(obj.loc)->distance, 1000.0);
    EXPECT_EQ(tunnel_loc(obj.loc)->exit_announced, 1);
    EXPECT_EQ(obj.exit_request, 1);
    const Vec3 end = obj.position;
    // Cleared as if the request had been dealt with. The next move at the finish raises it again,
    // while the position stays where it is.
    obj.exit_request = 0;
    drive(&obj, 5.0);
    EXPECT_EQ(obj.exit_request, 1);
    EXPECT_TRUE(near3(obj.position, end, 1e-9));
    // Within 300 of the finish: a move back sets the push's speed, a move on adds it.
    WorldObject& near = put(1, 750, 0);
    near.max_speed = 30;
    near.speed = 20;
    drive(&near, -1.0);
    // The speed of 20 is thrown away, not reduced: after a move back only the push of 0.75
    // remains.
    EXPECT_NEAR(near.speed, 0.1 * 7.5, 1e-12);
    EXPECT_EQ(tunnel_loc(near.loc)->exit_announced, 1);
    near.speed = 20;
    drive(&near, 1.0);
    EXPECT_NEAR(near.speed, 20.75, 1e-12);
    // 35.8 + 0.75 would be 36.55. The push stops at 36, which is 1.2 times the max_speed of 30, so
    // it may carry a cycle beyond its own top speed.
    near.speed = 35.8;
    drive(&near, 1.0);
    EXPECT_NEAR(near.speed, 36.0, 1e-12);
    WorldObject& far = put(1, 500, 0);
    far.speed = 20;
    // At 510 there are still 490 to go, outside the reach of the push, so the speed is untouched
    // and no exit is announced.
    drive(&far, 10.0);
    EXPECT_EQ(far.speed, 20.0);
    EXPECT_EQ(tunnel_loc(far.loc)->exit_announced, 0);
    // Backing out of the start stops there.
    WorldObject& start = put(0, 5, 0);
    drive(&start, -20.0);
    EXPECT_EQ(tunnel_loc(start.loc)->section, 0);
    EXPECT_EQ(tunnel_loc(start.loc)->distance, 0.0);
    // Across sections both ways.
    WorldObject& on = put(0, 990, 0);
    drive(&on, 30.0);
    EXPECT_EQ(tunnel_loc(on.loc)->section, 1);
    // 990 + 30 runs 20 into section 1. The 40 back then end 20 before the end of section 0, at
    // 980.
    EXPECT_NEAR(tunnel_loc(on.loc)->distance, 20.0, 1e-9);
    drive(&on, -40.0);
    EXPECT_EQ(tunnel_loc(on.loc)->section, 0);
    EXPECT_NEAR(tunnel_loc(on.loc)->distance, 980.0, 1e-9);
    EXPECT_TRUE(near3(on.position, {0, -500, 980}, 1e-9));
}

TEST_F(Tunnel, SteeringWithinTheHalfWidth) {
    // A half-width of 90 allows angles from -90 to 90.
    tunnel(straight_course(1, 1000, ", 90"));
    WorldObject& obj = put(0, 100, 80);
    world->shape_ops.turn(world, &obj, 15.0);
    // 80 + 15 would be 95, so the angle is held at 90, and a second turn the same way changes
    // nothing.
    EXPECT_EQ(tunnel_loc(obj.loc)->around, 90.0);
    world->shape_ops.turn(world, &obj, 15.0);
    EXPECT_EQ(tunnel_loc(obj.loc)->around, 90.0);
    // A turn that would pass the other edge stops at that edge.
    tunnel_loc(obj.loc)->around = 10.0;
    // 10 - 150 is -140, far past the edge at -90. The angle is cut to that edge and not wrapped to
    // the other one.
    world->shape_ops.turn(world, &obj, -150.0);
    EXPECT_EQ(tunnel_loc(obj.loc)->around, -90.0);
    EXPECT_NEAR(world->shape_ops.get_height(world, &obj), 0.0, 1e-9);
    fresh();
    tunnel(straight_course(1, 1000));
    WorldObject& free = put(0, 100, 175);
    world->shape_ops.turn(world, &free, 10.0);
    // Without a half-width the whole circle is open: 175 + 10 is 185, which wraps to -175.
    EXPECT_EQ(tunnel_loc(free.loc)->around, -175.0);
    // The position goes round with the angle (within a table step).
    Vec3 p, f, u, c;
    world->shape_ops.loc_to_frame(world, &p, &f, &u, &c, free.loc);
    EXPECT_TRUE(near3(free.position, p, 1.0));
    // Steering moves the racer round the tube, but its forward vector keeps to the direction of
    // the course.
    EXPECT_TRUE(near3(free.forward, {0, 0, 1}, 1e-9));
}

TEST_F(Tunnel, NearOnlyAhead) {
    tunnel(straight_course(5, 100));
    WorldObject& a = put(1, 50, 0);
    // Seen from section 1, only the next two sections count as near. Its own section and the one
    // behind do not, so the order of the two arguments matters.
    const int expected[5] = {0, 0, 1, 1, 0};
    for (int s = 0; s < 5; ++s) {
        WorldObject& b = put(s, 10, 0);
        EXPECT_EQ(world->shape_ops.is_near(world, &a, &b), expected[s]) << s;
    }
}

TEST_F(Tunnel, TheShownWindowFollowsTheLocalCycle) {
    tunnel(straight_course(10, 100));
    Scene* scene = rw_scene_create();
    Scene* slots[WORLD_MAX_LAYERS] = {scene, scene, scene, scene, scene};
    world_attach_scenes(slots);
    // The script gives no models, and the window can only show sections that have a clump.
    for (int i = 0; i < 10; ++i) tunnel_map(world)->sections[i]->clump = rw_clump_create(1, 1);
    Player player;
    obj_init(&player.obj);
    player.world = world;
    local_player = &player;
    WorldObject& obj = player.obj;
    world->shape_ops.locate(world, &obj);
    tunnel_loc(obj.loc)->distance = 50.0;
    world->shape_ops.loc_to_frame(world, &obj.position, &obj.forward, &obj.up, &obj.centre, obj.loc);
    obj.ahead = obj.position + obj.forward;
    // One character for each section, 1 when its clump is in a scene, so that a whole window can
    // be compared as a string.
    auto shown = [&] {
        std::string s;
        for (int i = 0; i < 10; ++i) s += rw_clump_get_scene(sec(i).clump) ? '1' : '0';
        return s;
    };
    EXPECT_EQ(world->shape_ops.show_sections(world), 1);
    // Showing starts with the section of the cycle and the three after it.
    EXPECT_EQ(shown(), "1111000000");
    // Six whole section lengths from 50 in section 0 lead to 50 in section 6. Each step crosses
    // one border, and the window moves along with it.
    for (int i = 0; i < 6; ++i) drive(&obj, 100.0);
    EXPECT_EQ(tunnel_loc(obj.loc)->section, 6);
    EXPECT_EQ(shown(), "0011111111");  // the 4 behind, its own and the 3 ahead
    drive(&obj, -100.0);
    // Going back from section 6 to 5 moves the window both ways: section 1 comes back and section
    // 9 is taken out.
    EXPECT_EQ(shown(), "0111111110");
    EXPECT_EQ(world->shape_ops.hide_sections(world), 0);
    EXPECT_EQ(shown(), "0000000000");
    // A section without its model stops the window from moving.
    rw_clump_destroy(tunnel_map(world)->sections[9]->clump);
    // The pointer is cleared along with the clump, so that section 9 counts as having no model and
    // the freed one is not used again.
    tunnel_map(world)->sections[9]->clump = nullptr;
    tunnel_loc(obj.loc)->section = 6;
    world->shape_ops.show_sections(world);
    EXPECT_EQ(tunnel_map(world)->window_loaded, 0);
    drive(&obj, 100.0);
    // Sections 6 to 8 were shown when the cycle stood in 6, with 9 left out. Moving on to 7
    // changes nothing, as the window was not fully loaded.
    EXPECT_EQ(shown(), "0000001110");
    world->shape_ops.hide_sections(world);
    local_player = nullptr;
    obj_free_maploc(&obj);
    world_attach_scenes(nullptr);
    rw_scene_destroy(scene);
}

TEST_F(Tunnel, EveryCrossingDrawsTheSameNumber) {
    tunnel(straight_course(3, 100));
    WorldObject& obj = put(0, 90, 0);
    math_seed_random(MATH_NET_SEED);
    // 90 + 5 stays inside section 0, and a move without a crossing must leave the random seed
    // alone.
    drive(&obj, 5.0);
    EXPECT_EQ(math_random_seed(), MATH_NET_SEED);
    // 95 + 10 crosses into section 1 and takes a draw. Were the draw left out for cycles that are
    // not local, the shared random sequence would depend on who is playing where.
    drive(&obj, 10.0);  // not the local cycle, yet it draws as the local one would
    EXPECT_NE(math_random_seed(), MATH_NET_SEED);
}

TEST_F(Tunnel, RacersStartAcrossTheTubeWithOrWithoutALocalPlayer) {
    tunnel(straight_course(2, 1000));
    Team team[2] = {};
    Player players[2][2];
    Player* slots[2][2] = {{&players[0][0], &players[0][1]}, {&players[1][0], &players[1][1]}};
    Team* teams[2] = {&team[0], &team[1]};
    for (int i = 0; i < 2; ++i) {
        team[i].player_count = 2;
        team[i].players = slots[i];
        for (Player& p : players[i]) obj_init(&p.obj);
    }
    world->teams = teams;
    world->team_count = 2;
    local_player = nullptr;
    // Kept for comparison: with no local player there is nobody to aim the map view at, so placing
    // must leave it as it was.
    const Vec3 look = world->map_look;
    world->shape_ops.place_players(world);
    EXPECT_TRUE(near3(world->map_look, look, 0));
    // The teams start on opposite sides of the tube, the first at -180 and the second at 0. The
    // second player of a team stands 100 further along than the first.
    EXPECT_EQ(tunnel_loc(players[0][0].obj.loc)->around, -180.0);
    EXPECT_EQ(tunnel_loc(players[1][0].obj.loc)->around, 0.0);
    EXPECT_EQ(tunnel_loc(players[1][1].obj.loc)->distance, 100.0);
    EXPECT_TRUE(near3(players[1][1].obj.position, {0, -500, 100}, 1e-9));
    local_player = &players[1][1];
    world->shape_ops.place_players(world);
    // The local racer starts on the wall below the axis, so the map looks along -y towards it,
    // with the direction of the course as its up.
    EXPECT_TRUE(near3(world->map_look, {0, -1, 0}, 1e-12));
    EXPECT_TRUE(near3(world->map_up, {0, 0, 1}, 1e-12));
    // Both the global and the world point at objects of this test, so they are cleared before the
    // players' locations are freed.
    local_player = nullptr;
    world->teams = nullptr;
    for (auto& row : players)
        for (Player& p : row) obj_free_maploc(&p.obj);
}

TEST_F(Tunnel, AGadgetDrawnAtTheCountLandsOnTheLastSection) {
    tunnel(straight_course(3, 100));
    // A seed whose first draw is the largest, so that the section drawn is the count.
    uint32_t seed = 0;
    // Tries seeds from 0 upwards until the first draw is the highest value. The search uses that
    // draw up, so the same seed has to be set again before the gadget is placed.
    for (;; ++seed) {
        math_seed_random(seed);
        if (math_rand() == 0x7FFF) break;
    }
    math_seed_random(seed);
    WorldObject gadget;
    obj_init(&gadget);
    EXPECT_EQ(world->shape_ops.place_gadget(world, &gadget, 7), 0);
    // The draw gives section 3 on a course of sections 0 to 2, one past the end, and it has to be
    // brought back to the last one.
    EXPECT_EQ(tunnel_loc(gadget.loc)->section, 2);
    EXPECT_LE(tunnel_loc(gadget.loc)->distance, 100.0);
    EXPECT_TRUE(near3(gadget.ahead, gadget.position + gadget.forward, 1e-12));
    obj_free_maploc(&gadget);
}

TEST_F(Tunnel, TheLevelDrawsTheExitUntilTheTunnelIsFreed) {
    Level level;
    // The level is a local of this test but is entered in the global game, so the entry has to be
    // taken out again before the test ends.
    array_ptr_append(&g_game.levels, &level);
    g_game.level_count = 1;
    g_game.current_level = 0;
    world->game = &g_game;
    tunnel(straight_course(2, 100));
    Clump* exit = rw_clump_create(1, 1);
    tunnel_map(world)->sections[1]->clump = exit;
    // The last section and slot 1 of the level name the same clump, as the exit does.
    level.world_clumps[1] = exit;
    EXPECT_EQ(world->shape_ops.hide_sections(world), 0);
    // Hiding the sections moves the exit to slot 0 and empties its own slot, so the level goes on
    // drawing it without the tunnel.
    EXPECT_EQ(level.world_clumps[0], exit);
    EXPECT_EQ(level.world_clumps[1], nullptr);
    // Freeing the tunnel must clear slot 0 too, or the level would keep a pointer to a clump that
    // went with it.
    world_free(world);
    world = nullptr;
    EXPECT_EQ(level.world_clumps[0], nullptr);
    array_ptr_free(&g_game.levels);
    g_game.level_count = 0;
    // The fixture gets a world back, as it had on entry.
    world = static_cast<World3D*>(mem_get(sizeof(World3D)));
    world_defaults(world);
}

TEST_F(Tunnel, CyclesInOneSectionCollide) {
    tunnel(straight_course(2, 1000));
    // Both head the same way, 18 apart with a length of 20. The one behind is faster, 20 against
    // 5, so it runs into the other.
    WorldObject* body[2] = {&put(0, 100, 0), &put(0, 118, 0)};
    for (WorldObject* b : body) {
        b->length = 20;
        b->width = 8;
        b->radius = 10;
        b->height_dim = 6;
        b->max_speed = 30;
        b->max_tilt = 30;
        b->spin = 0.5;
    }
    body[0]->speed = 20;
    body[1]->speed = 5;
    double impact = -1.0;
    EXPECT_EQ(world->shape_ops.collide(world, body[0], body[1], &impact), 1);
    EXPECT_GE(impact, 0.0);
    // The cycle behind is set back, so the overlap is not left standing for the next step.
    EXPECT_LT(tunnel_loc(body[0]->loc)->distance, 100.0);
    // Moved 60 degrees round the tube, the second cycle is well clear although the distances along
    // the section are still close.
    tunnel_loc(body[1]->loc)->around = 60.0;
    EXPECT_EQ(world->shape_ops.collide(world, body[0], body[1], &impact), 0);
}

}  // namespace
