// The sample game's two sphere arenas, loaded from their own scripts and
// models as the game packs them, then driven under the physics step.
#include "3d_world/ball.h"
#include "3d_world/collide.h"
#include "3d_world/goal.h"
#include "3d_world/player.h"
#include "3d_world/power.h"
#include "3d_world/sphere.h"
#include "3d_world/team.h"
#include "3d_world/torus.h"
#include "3d_world/tunnel.h"
#include "core/game.h"
#include "core/level.h"
#include "core/res.h"
#include "core/reslink.h"
#include "model/model.h"
#include "platform/host/host.h"
#include "platform/kit3d/rw.h"
#include "platform/pc/screen.h"
#include "world_fixture.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace {

// How the sample game packs its arena scripts (as raw text resources), and
// a bowl of three teams for its two goals.
const char* const kLinkScript =
    "DIR (scripts\\)\n"
    "RES (COPY, world00.scr, world00)\n"
    "RES (COPY, map00.scr, map00)\n"
    "RES (COPY, world01.scr, world01)\n"
    "RES (COPY, map01.scr, map01)\n"
    "RES (COPY, world02.scr, world02)\n"
    "RES (COPY, map02.scr, map02)\n"
    "RES (COPY, world03.scr, world03)\n"
    "RES (COPY, map03.scr, map03)\n"
    "RES (COPY, world04.scr, world04)\n"
    "RES (COPY, map04.scr, map04)\n"
    "RES (COPY, ballanim.scr, ballanim)\n"
    "RES (COPY, power00.scr, power00)\n"
    "RES (COPY, crowded.scr, crowded)\n"
    "ENDSCRIPT\n";

// Written by SetUp next to the copied arena scripts, so it is packed like them. It borrows the map
// of world04 and gives three teams but two goals, which world_create has to refuse.
const char* const kCrowdedBowl =
    "world (PLANE, GAME, 500, 0, 0, 0, 2, 0, 1, 1, 0)\n"
    "world_counts (3, 0, 2, 0, 0)\n"
    "goal (0, 0, 0, 100, 350, 0, 0, 0, NULL, 1, NULL, 40, 150, 0.01)\n"
    "goal (1, 0, 0, 100, -350, 0, 0, 0, NULL, 1, NULL, 40, 150, 0.01)\n"
    "map (map04)\n"
    "ENDSCRIPT\n";

// Packs the arenas into a resource file in the test's own folder and opens the kit on a 320 x 200
// screen of 8 bits. A test calls create() first, because add_cycles(), frame() and draw() all work
// through the world it leaves. Cycles must be added before frame(), which steps both of them,
// while draw() needs none.
class SampleWorld : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        namespace fs = std::filesystem;
        const fs::path data = fs::path(VARNO_SOURCE_DIR) / "data";
        fs::copy(data / "res" / "worlds", "scripts", fs::copy_options::recursive);
        // The models as the build assembles them: hand-written and drawn.
        fs::copy(fs::path(VARNO_GAME_DIR) / "models", "models", fs::copy_options::recursive);
        // This goes into the folder just copied, so the copy has to come first, and the linker run
        // below must find it there.
        dir().write("scripts/crowded.scr", kCrowdedBowl);
        dir().write("arena.lnk", kLinkScript);
        std::vector<std::string> args = {"reslink", "arena.lnk", "arena.res"};
        // The entries point into the strings of args, so args must stay alive and unchanged until
        // the linker returns.
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        // The order matters: the linker writes arena.res, the resource system is started, and then
        // the file is added to it. Each step asserts, as the next is useless without it.
        ASSERT_EQ(reslink_main(static_cast<int>(argv.size()), argv.data()), 0);
        ASSERT_EQ(res_init(300, 1 << 24), 1);
        ASSERT_EQ(res_add_file("arena.res"), 1);
        ::unsetenv("RWSHAPEPATH");
        host_open();
        int error = 0;
        const RwOpenOption options[3] = {{RW_OPT_WIDTH, 320}, {RW_OPT_HEIGHT, 200}, {RW_OPT_DEPTH, 8}};
        ASSERT_TRUE(rw_open("DOSMOUSE", &error, 3, options)) << error;
        set_palette();
        ASSERT_TRUE(model_open());
        ASSERT_TRUE(model_set_shape_path(".", MODEL_PATH_REPLACE));
        std::strcpy(g_game.model_path, "models\\");
    }
    void TearDown() override {
        // Frees what the cycles hold before the world goes. The players are members of the
        // fixture, so just their map locations need freeing, not the players themselves.
        for (Player& p : players) obj_free_maploc(&p.obj);
        if (world) {
            // The world leaves the scenes while they still exist; the scenes are then detached
            // from the world code and destroyed, so that nothing keeps a pointer to a dead scene.
            world_remove_from_scenes(world);
            world_remove_lights(world);
        }
        world_attach_scenes(nullptr);
        for (Scene*& scene : scenes) {
            rw_scene_destroy(scene);
            scene = nullptr;
        }
        WorldTest::TearDown();
        // Cleared after the base class has torn down, which still finds the pointer set.
        world = nullptr;
        model_close();
        rw_close();
        rw_error_take();
        res_shutdown();
        g_game.model_path[0] = '\0';
    }
    // Builds the named world as level start-up would.
    void create(const char* script) { ASSERT_EQ(try_create(script), 0) << log(); }
    // Returns the result unchecked, so that a test can also expect a refusal. The world goes in
    // through entry.world and is read back from there on failure too, so the fixture holds
    // whatever world_create left for TearDown to deal with.
    int try_create(const char* script) {
        std::strcpy(entry.script, script);
        std::strcpy(entry.gadget_script, "NULL");
        entry.world = world;
        const int result = world_create(&g_game, &entry, 0);
        world = static_cast<World3D*>(entry.world);
        return result;
    }
    // Two teams of one cycle each, bound to the world and placed at its start.
    void add_cycles() {
        // The teams are filled in by hand, without their scripts. Team::players is a list of
        // pointers, so each team gets a one-entry list in slots that points at the cycle in
        // players. Each Player is zeroed before obj_init sets up its object, and a second call
        // would start both teams afresh.
        for (int t = 0; t < 2; ++t) {
            teams[t] = {};
            teams[t].active = 1;
            teams[t].player_count = 1;
            slots[t] = &players[t];
            teams[t].players = &slots[t];
            world->teams[t] = &teams[t];
            Player& p = players[t];
            p = {};
            obj_init(&p.obj);
            p.active = 1;
            p.world = world;
            p.impact_power_rate = 1.0;
            WorldObject& o = p.obj;
            // The size is set before the inertia call, which is given nothing but the object. The
            // width of 4 also decides how many sub-steps frame() takes.
            o.length = 10.0;
            o.width = 4.0;
            o.height_dim = 2.0;
            o.radius = 8.0;
            o.spin = 0.5;
            o.max_speed = 20.0;
            o.max_tilt = 30.0;
            collide_box_inertia(&o);
        }
        world->shape_ops.place_players(world);
    }
    // One frame of motion as the cycles' frame makes it: turning and height
    // first, then the physics sub-steps.
    void frame(double dt, double turn0, double lift1) {
        // turn0 steers cycle 0 and lift1 raises cycle 1; the other cycle ignores each. Both cycles
        // pass through the loops whether active or not, so one that is switched off still counts
        // towards the sub-steps.
        world->dt = dt;
        const ShapeOps& ops = world->shape_ops;
        double fastest = 0.0, narrowest = 100.0;
        for (Player& p : players) {
            // Every entry gets this frame's dt, so none is left over from a frame of another
            // length.
            for (double& t : p.frame_time) t = dt;
            WorldObject& o = p.obj;
            if (&p == &players[0] && std::fabs(turn0) > 0.0001) {
                // The factor 15 makes a frame of 1/30 s count as half a unit of time, so a turn0
                // of 0.3 is passed on as 0.15. Speeds follow the same scale: the tests count on a
                // speed of 30 covering 15 units a frame.
                ops.turn(world, &o, turn0 * dt * 15.0);
                obj_update_forward(world, &o);
            }
            if (&p == &players[1] && lift1 != 0.0) {
                // The shape's height runs opposite to the object's, so the sign is turned both on
                // the way in and on the way back. The stored height is refreshed from the shape
                // here, before the physics uses the object.
                ops.add_height(world, &o, -lift1);
                o.height = -ops.get_height(world, &o);
            }
            fastest = std::fmax(fastest, std::fabs(o.speed));
            narrowest = std::fmin(narrowest, o.width);
        }
        // One sub-step for each cycle width the fastest cycle's speed amounts to, held between 1
        // and 5, so that a fast cycle is moved in smaller pieces. With a width of 4, a speed of 10
        // gives 2.5, cut to 2 steps; 30 gives 7, held at 5; standing still gives 0, raised to 1.
        int n = static_cast<int>(fastest / narrowest);
        obj_physics_step(world, n < 1 ? 1 : (n > 5 ? 5 : n));
        for (Player& p : players) ops.update_frame(world, &p.obj);
    }

    // A palette of shade ramps: greys, then ramps towards each hue.
    static void set_palette() {
        const float hues[10][3] = {{1, 1, 1}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0},
                                   {0, 1, 1}, {1, 0, 1}, {1, .5f, 0}, {.5f, .55f, .8f}, {.7f, .5f, .8f}};
        RwPaletteEntry pal[256] = {};
        for (int r = 0; r < 10; ++r)
            for (int k = 0; k < 24; ++k) {
                // Runs from 1/24 to 1, so no ramp wastes an entry on black.
                const float v = static_cast<float>(k + 1) / 24.0f;
                auto c = [&](float h) { return static_cast<uint8_t>(std::lround(255.0f * h * v)); };
                // Ten ramps of 24 fill entries 8 to 247, and the eight at either end stay black.
                // For example, ramp 7 at k = 11 has v = 0.5 and lands in entry 8 + 168 + 11 = 187
                // as (128, 64, 0).
                pal[8 + r * 24 + k] = {c(hues[r][0]), c(hues[r][1]), c(hues[r][2]), 0};
            }
        rw_palette_set_entries(0, 256, pal, 0);
        // Takes any error the palette call left, so that a later check does not come upon it.
        rw_error_take();
    }
    // Enters the world into two scenes and draws it from eye towards look (world
    // units); the picture goes to the build folder for a person to look at.
    // Returns how many pixels are not the background.
    int draw(const char* name, const Vec3& eye, const Vec3& look, const Vec3& up) {
        // The scenes are made on the first call and kept for later ones; TearDown destroys them.
        for (Scene*& scene : scenes)
            if (!scene) scene = rw_scene_create();
        world_attach_scenes(scenes);
        // The world may be drawn several times in a test but enters the scenes once. A test that
        // replaces the world has to reset this flag, or the new world would never be added and the
        // picture would lack it.
        if (!entered) {
            world_add_lights(world);
            EXPECT_EQ(world_add_to_scenes(world), 1);
            entered = true;
        }
        Camera* camera = rw_camera_create(320, 200, nullptr);
        rw_camera_set_near_clip(camera, 0.5f);
        // A direction rather than a point, so it needs no scaling, while the eye's position is
        // brought to kit units by the factor 0.1.
        const Vec3 at = look - eye;
        rw_camera_set_position(camera, static_cast<float>(eye.x * 0.1), static_cast<float>(eye.y * 0.1),
                               static_cast<float>(eye.z * 0.1));
        rw_camera_set_look_at(camera, static_cast<float>(at.x), static_cast<float>(at.y), static_cast<float>(at.z));
        rw_camera_set_look_up(camera, static_cast<float>(up.x), static_cast<float>(up.y), static_cast<float>(up.z));
        rw_camera_begin_update(camera, 0);
        rw_camera_clear(camera);
        for (Scene* scene : scenes) rw_scene_render(scene);
        rw_camera_end_update(camera);
        Raster* raster = rw_camera_get_raster(camera);
        const uint8_t* pixels = rw_raster_lock(raster);
        // The top left pixel stands for the background. The picture has 320 * 200 = 64000 pixels,
        // so the limit of 32000 in the tests asks for more than half of them to differ from that
        // corner. Rows are a stride apart, which need not be 320.
        int drawn = 0;
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 320; ++x) drawn += pixels[y * rw_raster_stride(raster) + x] != pixels[0] ? 1 : 0;
        const std::string folder = std::string(VARNO_BINARY_DIR) + "/arena-views";
        std::filesystem::create_directories(folder);
        HostScreen screen{pixels, 320, 200, rw_raster_stride(raster), pc_screen_dac()};
        // pixels points into the camera's raster, so the picture is counted and written before the
        // camera is destroyed.
        host_write_image(folder + "/" + name + ".png", screen);
        rw_camera_destroy(camera);
        return drawn;
    }

    Scene* scenes[WORLD_MAX_LAYERS] = {};
    // Tells whether the present world is already in the scenes, not whether the scenes exist.
    bool entered = false;
    WorldEntry entry{};
    Team teams[2];
    // The one-entry player lists that the teams point at; they must live as long as the teams do.
    Player* slots[2];
    Player players[2] = {};
};

TEST_F(SampleWorld, TheOneSphereArena) {
    create("world00");
    EXPECT_EQ(world->shape, SHAPE_SPHERE);
    EXPECT_NE(world->clumps[0], nullptr);
    EXPECT_EQ(world->light_count, 2u);
    EXPECT_NE(world->lights[1], nullptr);
    for (uint32_t i = 0; i < 2; ++i) {
        const Goal* goal = world->goals[i];
        EXPECT_NE(goal->clump, nullptr);
        EXPECT_NE(goal->score_clump, nullptr);
        EXPECT_NE(goal->matrix, nullptr);
        EXPECT_EQ(goal->magnet->capture, 50.0);
    }
    // The goals sit on the shell, 500 from the centre at the origin, and their up direction points
    // inwards.
    EXPECT_TRUE(near3(world->goals[0]->position, {0, -500, 0}, 1e-3));
    EXPECT_TRUE(near3(world->goals[0]->up, {0, 1, 0}, 1e-6));
    EXPECT_NE(rw_clump_find_by_tag(world->goals[1]->score_clump, 3), nullptr);
    EXPECT_NEAR(sphere_loc(world->faceoffs[0]->loc)->azimuth, -10.0, 1e-4);
    // The ball waits under the faceoff, 100 below the surface.
    const Ball* ball = world->balls[0];
    EXPECT_NE(ball->obj.clump, nullptr);
    EXPECT_EQ(ball->at_faceoff, 1);
    EXPECT_EQ(ball->obj.radius, 3.0);
    EXPECT_NEAR(ball->obj.height, -100.0, 1e-6);
    // Height counts inwards from the shell, so -100 puts the ball at 500 + 100 = 600 from the
    // centre. As the sphere is centred on the origin, that is the faceoff's position scaled by 600
    // / 500.
    EXPECT_TRUE(near3(ball->obj.position, world->faceoffs[0]->position * (600.0 / 500.0), 1e-2));
    // From the start place, across the sphere: the faceoff and both goals.
    EXPECT_GT(draw("world00", {480, 0, 0}, {0, 0, 0}, {-1, 0, 0}), 32000);
    EXPECT_GT(draw("world00-south", {0, 100, 0}, {0, -500, 0}, {1, 0, 0}), 32000);

    // The two cycles start 120 degrees apart around the start place, face it,
    // and meet there.
    add_cycles();
    // A drop below this value is the sign that the cycles have hit each other; the loop ends at
    // the first one, or after 60 frames, which is two seconds.
    const double power = players[0].obj.power;
    for (Player& p : players) p.obj.speed = 10.0;
    bool met = false;
    for (int f = 0; f < 60 && !met; ++f) {
        // Cycle 0 turns for ten frames. Cycle 1 climbs for five and sinks for five by the same
        // amount, so the test exercises steering and height while the two still meet.
        frame(1.0 / 30.0, f < 10 ? 0.3 : 0.0, f < 5 ? 1.0 : (f < 10 ? -1.0 : 0.0));
        met = players[0].obj.power < power;
    }
    EXPECT_TRUE(met);
    for (Player& p : players) {
        // Holds at any height, not just on the surface: a cycle raised by 2 has to be 498 from the
        // centre.
        EXPECT_NEAR(vec3_length(p.obj.position - p.obj.centre), 500.0 - p.obj.height, 1e-6);
        EXPECT_NEAR(vec3_length(p.obj.up), 1.0, 1e-9);
    }
}

// Each sphere of the arenas holds a power crystal at its centre whose eight
// emitter triangles beam out to the shell, where the cycles ride through them.
TEST_F(SampleWorld, EachSpheresPowerSourceBeamsToItsShell) {
    struct Arena {
        const char* script;
        std::vector<Vec3> centres;
    };
    for (const Arena& arena : {Arena{"world00", {{0, 0, 0}}}, Arena{"world01", {{0, 0, 0}, {0, 1166.03, 0}}}}) {
        // On the second round the first arena leaves the scenes before it is freed, or they would
        // keep its clumps. The flag is reset below so that draw() adds the new world.
        if (world) {
            world_remove_from_scenes(world);
            world_free(world);
        }
        world = static_cast<World3D*>(mem_get(sizeof(World3D)));
        entered = false;
        create(arena.script);
        // The beams are started long before draw() is called, so the scenes it would make are made
        // and attached here.
        for (Scene*& scene : scenes)
            if (!scene) scene = rw_scene_create();
        world_attach_scenes(scenes);
        ASSERT_EQ(world->power_count, arena.centres.size()) << arena.script;
        for (uint32_t i = 0; i < world->power_count; ++i) {
            PowerSource* source = world->power_sources[i];
            ASSERT_NE(source->emitter, nullptr);
            EXPECT_EQ(rw_clump_polygon_count(source->emitter), 8);
            EXPECT_TRUE(near3(source->position, arena.centres[i], 0.01));
            // Every triangle's beam, three at a time.
            std::set<const Polygon*> seen;
            // The test does not choose which triangles a start uses, so it goes on until eight
            // different ones have been seen. The limit of 1000 rounds turns a triangle that never
            // beams into a failure instead of an endless loop.
            for (int draw_no = 0; draw_no < 1000 && seen.size() < 8; ++draw_no) {
                power_beam_start(source);
                for (int b = 0; b < source->beam_count; ++b) {
                    PowerBeam& beam = source->beams[b];
                    // A start need not fill every slot, so the idle ones are passed over.
                    if (!beam.live) continue;
                    while (!beam.connected) power_beam_update(world, source, b);
                    // One more update after the beam has connected, before its end and root are
                    // measured.
                    power_beam_update(world, source, b);
                    // The shell has a radius of 500, so the beam has to reach it and may go at
                    // most 10 beyond.
                    const double reach = vec3_length(beam.end - source->position);
                    EXPECT_GT(reach, 500.0) << arena.script << " beam " << b;
                    EXPECT_LT(reach, 510.0) << arena.script << " beam " << b;
                    const double width = vec3_length(beam.root - source->position);
                    EXPECT_GT(width, 20.0);
                    EXPECT_EQ(sphere_loc(beam.end_loc)->region, i == 0 ? SPHERE_SPH0 : SPHERE_SPH1);
                    EXPECT_NEAR(std::fabs(sphere_loc(beam.end_loc)->elevation), 12.0, 1.0);
                    // The polygons belong to the emitter, not to the beam, so their addresses
                    // still tell them apart once the beam is removed.
                    seen.insert(beam.polygon);
                    // Gives the slot back, so that the next start can use it for another triangle.
                    power_beam_remove(source, b);
                }
            }
            EXPECT_EQ(seen.size(), 8u) << arena.script;
        }
    }
    // The crystal of sphere 0 with its beams, seen from across the sphere.
    PowerSource* source = world->power_sources[0];
    while (!source->live_beams) power_beam_start(source);
    // Twenty updates let the beams grow before the picture is taken.
    for (int f = 0; f < 20; ++f)
        for (int b = 0; b < source->beam_count; ++b)
            if (source->beams[b].live) power_beam_update(world, source, b);
    EXPECT_GT(draw("world01-power", {0, 0, -300}, {0, 0, 0}, {0, 1, 0}), 32000);
}

TEST_F(SampleWorld, TheTwoSphereArena) {
    create("world01");
    const SphereMap* map = sphere_map(world);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->two_spheres, 1);
    EXPECT_NEAR(map->centre1.y, 1166.0254, 1e-3);
    // The top of sphere 1: its centre at 1166.0254 plus the radius of 500. The goal there faces
    // down, back towards the centre.
    EXPECT_TRUE(near3(world->goals[1]->position, {0, 1666.0254, 0}, 1e-3));
    EXPECT_TRUE(near3(world->goals[1]->up, {0, -1, 0}, 1e-6));
    EXPECT_EQ(sphere_loc(world->faceoffs[0]->loc)->region, SPHERE_TUBE);
    EXPECT_TRUE(near3(world->faceoffs[0]->position, {map->tube_radius, map->tube_start.y + 150.0, 0}, 1e-3));
    EXPECT_EQ(sphere_loc(world->balls[0]->obj.loc)->region, SPHERE_TUBE);
    // From sphere 0, up into the tube.
    EXPECT_GT(draw("world01", {0, -300, 200}, {0, 600, 0}, {0, 0, -1}), 32000);
    // Looks at y = 583, halfway between the two centres.
    EXPECT_GT(draw("world01-tube", {-200, 500, 0}, {250, 583, 0}, {0, 1, 0}), 32000);

    // A cycle driven north goes up the tube onto sphere 1.
    add_cycles();
    WorldObject& o = players[0].obj;
    SphereLoc* loc = sphere_loc(o.loc);
    // The heading is changed in the map location, so position, directions and centre are worked
    // out again from it, and then the point ahead from those. Leaving any of them out would start
    // the drive with the old direction in part of the object.
    loc->heading = 0.0;
    world->shape_ops.loc_to_frame(world, &o.position, &o.forward, &o.up, &o.centre, o.loc);
    o.ahead = o.position + o.forward;
    o.speed = 12.0;
    players[1].active = 0;
    // Notes a region just when it changes, so the comparison below checks the whole route: a cycle
    // that slipped back into the tube's mouth would add entries. The loop gives up after 400
    // frames, about 2400 units at this speed.
    std::vector<uint8_t> regions = {loc->region};
    for (int f = 0; f < 400 && regions.back() != SPHERE_SPH1; ++f) {
        frame(1.0 / 30.0, 0.0, 0.0);
        loc = sphere_loc(o.loc);
        if (loc->region != regions.back()) regions.push_back(loc->region);
    }
    EXPECT_EQ(regions, (std::vector<uint8_t>{SPHERE_SPH0, SPHERE_TUBE, SPHERE_SPH1}));
    EXPECT_TRUE(near3(o.centre, map->centre1, 1e-9));
}

TEST_F(SampleWorld, TheTunnelRace) {
    create("world02");
    EXPECT_EQ(world->shape, SHAPE_TUNNEL);
    EXPECT_EQ(world->mode, WORLD_MODE_RACE);
    EXPECT_EQ(world->shape_ops.enter_from_tunnel, nullptr);
    const TunnelMap* map = tunnel_map(world);
    ASSERT_EQ(map->count, 5);
    for (int i = 0; i < 5; ++i) EXPECT_NE(map->sections[i]->clump, nullptr) << i;
    // A U-turn upwards: the finish lies 4500 above the start, heading back.
    EXPECT_TRUE(near3(map->sections[4]->start, {0, 4500, 1500}, 1e-2));
    EXPECT_TRUE(near3(map->sections[4]->forward, {0, 0, -1}, 1e-6));
    add_cycles();
    // Team 0 starts on the far side of the tube from team 1.
    EXPECT_TRUE(near3(players[0].obj.position, {0, 500, 0}, 1e-3));
    EXPECT_TRUE(near3(players[1].obj.position, {0, -500, 0}, 1e-9));
    // The length of the drive below, which the expected number of frames is worked out from.
    EXPECT_NEAR(world->shape_ops.distance_to_finish(world, &players[1]), 8912.3883, 1e-3);
    EXPECT_GT(draw("world02", {0, -300, -200}, {0, 0, 1500}, {0, 1, 0}), 32000);
    // Driven along, a cycle comes to the finish and asks to leave.
    players[0].active = 0;
    WorldObject& o = players[1].obj;
    o.speed = 30.0;
    int f = 0;
    for (; f < 2000 && !o.exit_request; ++f) frame(1.0 / 30.0, 0.0, 0.0);
    // Tells an arrival at the finish from a loop that ran out of frames.
    EXPECT_EQ(o.exit_request, 1);
    EXPECT_EQ(tunnel_loc(o.loc)->section, 4);
    // A speed of 30 covers 30 * 15 / 30 = 15 units a frame, so the way takes about 594 frames; 40
    // either way are allowed.
    EXPECT_NEAR(f, 8912.3883 / 15.0, 40);
    EXPECT_NEAR(vec3_length(o.position - o.centre), 500.0, 1e-6);
}

TEST_F(SampleWorld, TheRing) {
    create("world03");
    EXPECT_EQ(world->shape, SHAPE_TORUS);
    const TorusMap* map = torus_map(world);
    ASSERT_EQ(map->count, 8);
    for (int i = 0; i < 8; ++i) EXPECT_NE(map->sections[i]->clump, nullptr) << i;
    // The middle line of the tube is a circle of radius 1500 round (6000, 1500, 0), and section 4
    // of 8 begins opposite the start. Goals and faceoffs lie on the outer wall, 1500 + 500 = 2000
    // from that centre: the goals at y = 1500 - 2000 and 1500 + 2000, the faceoffs at z = 2000 and
    // -2000.
    EXPECT_TRUE(near3(map->sections[4]->start, {6000, 3000, 0}, 1e-2));
    EXPECT_TRUE(near3(world->goals[0]->position, {6000, -500, 0}, 1e-2));
    EXPECT_TRUE(near3(world->goals[1]->position, {6000, 3500, 0}, 1e-2));
    EXPECT_TRUE(near3(world->goals[1]->up, {0, -1, 0}, 1e-6));
    EXPECT_TRUE(near3(world->faceoffs[0]->position, {6000, 1500, 2000}, 1e-2));
    EXPECT_TRUE(near3(world->faceoffs[1]->position, {6000, 1500, -2000}, 1e-2));
    EXPECT_EQ(world->balls[0]->at_faceoff, 1);
    EXPECT_GT(draw("world03", {6000, -350, -300}, {6000, 600, 1500}, {0, 1, 0}), 32000);
    // The teams start at their goals; a lap of the ring brings a cycle round.
    add_cycles();
    EXPECT_TRUE(near3(players[1].obj.position, world->goals[1]->position, 1e-9));
    players[1].active = 0;
    WorldObject& o = players[0].obj;
    o.speed = 30.0;
    int laps = 0, last = 0;
    for (int f = 0; f < 1000; ++f) {
        frame(1.0 / 30.0, 0.0, 0.0);
        const int s = torus_loc(o.loc)->section;
        // The section number climbs to 7 and falls back to 0 at the start, so a drop means one lap
        // is done. Driving backwards over any border would count as well.
        if (s < last) ++laps;
        last = s;
    }
    EXPECT_EQ(laps, 1);  // 15000 units round a ring of 9425
    EXPECT_NEAR(vec3_length(o.position - o.centre), 500.0, 1e-6);
}

TEST_F(SampleWorld, TheBowl) {
    create("world04");
    EXPECT_EQ(world->shape, SHAPE_PLANE);
    EXPECT_NE(world->clumps[0], nullptr);
    EXPECT_NE(world->clumps[1], nullptr);
    // The floor rises as 0.0006 times the square of the distance from the middle, so at 350 it is
    // 0.0006 * 122500 = 73.5 high.
    EXPECT_TRUE(near3(world->goals[0]->position, {350, 73.5, 0}, 1e-9));
    EXPECT_TRUE(near3(world->faceoffs[0]->position, {0, 0, 0}, 1e-12));
    EXPECT_GT(draw("world04", {450, 250, 0}, {0, 0, 0}, {0, 1, 0}), 32000);
    // The teams start at their goals facing the middle, and drive through it
    // (the table trigonometry turns them a little off their lines as they go).
    add_cycles();
    EXPECT_GT(-players[0].obj.forward.x, 0.9);
    EXPECT_GT(players[1].obj.forward.x, 0.9);
    for (Player& p : players) p.obj.speed = 10.0;
    // The closest the cycle comes to the middle, measured flat without its height. It starts 350
    // away and covers about 5 units a frame, so 100 frames take it through and out on the far
    // side.
    double nearest = 1000.0;
    for (int f = 0; f < 100; ++f) {
        frame(1.0 / 30.0, 0.0, 0.0);
        const Vec3& q = players[0].obj.position;
        nearest = std::fmin(nearest, std::sqrt(q.x * q.x + q.z * q.z));
    }
    EXPECT_LT(nearest, 30.0);
    EXPECT_LT(players[0].obj.position.x, -100.0);
    for (Player& p : players) {
        const Vec3& q = p.obj.position;
        EXPECT_NEAR(q.y, 0.0006 * (q.x * q.x + q.z * q.z), 1e-6);
    }
    // More teams than goals to start them at: the world is refused.
    world_remove_from_scenes(world);
    // The bowl is taken down by hand to make room for another world: it leaves the scenes, its
    // lights go, the cycles give up their map locations, and then it is freed.
    world_remove_lights(world);
    entered = false;
    for (Player& p : players) obj_free_maploc(&p.obj);
    world_free(world);
    world = static_cast<World3D*>(mem_get(sizeof(World3D)));
    EXPECT_EQ(try_create("crowded"), -1);
    EXPECT_NE(log().find("more teams than goals to start them at"), std::string::npos);
}

}  // namespace

namespace {

// The colour and tag of every polygon of a clump and its children.
struct Paint {
    // Entry i of both lists describes the same polygon. The lists grow with each walk, so a Paint
    // has to be emptied before it is used again.
    std::vector<std::array<float, 3>> colours;
    std::vector<int> tags;
};
Polygon* note_polygon(Polygon* p, void* data) {
    auto* paint = static_cast<Paint*>(data);
    RwReal rgb[3];
    rw_polygon_get_color(p, rgb);
    paint->colours.push_back({rgb[0], rgb[1], rgb[2]});
    paint->tags.push_back(rw_polygon_get_tag(p));
    return p;
}
// Called for a clump and each of its children; it hands the same Paint on to note_polygon, so the
// whole tree ends up in one pair of lists.
Clump* note_clump(Clump* c, void* data) {
    rw_clump_for_all_polygons_data(c, note_polygon, data);
    return c;
}
int count(const Paint& paint, std::array<float, 3> colour, int tag) {
    int n = 0;
    // Colours are compared exactly, so the expected values must be the same float literals that
    // were painted, without any rounding on the way.
    for (size_t i = 0; i < paint.colours.size(); ++i)
        if (paint.colours[i] == colour && paint.tags[i] == tag) ++n;
    return n;
}

TEST_F(SampleWorld, TeamColoursOnTheModels) {
    create("world00");
    Team painted = {};
    const float colour[3] = {0.9f, 0.5f, 0.1f};
    std::copy(colour, colour + 3, painted.colour);
    painted.lighting[0] = 0.7f;
    // The world now points at a local variable, which is why the slot is cleared at the end of the
    // test, before TearDown works on the world.
    world->teams[0] = &painted;
    world->teams[1] = nullptr;  // a missing team's parts keep their colour
    world_paint_team_colors(world);
    // Each goal's marks: a ring of 32 quads, 8 arrows and 8 posts of 6 faces.
    constexpr int kMarks = 32 + 8 + 8 * 6;
    Paint paint;
    rw_clump_for_all_clumps_data(world->clumps[0], note_clump, &paint);
    // Painting also gives the marks tag 1, for team slot 0. The second goal's 88 marks keep both
    // their blue and their tag 0, as slot 1 is empty.
    EXPECT_EQ(count(paint, {0.9f, 0.5f, 0.1f}, 1), kMarks);
    EXPECT_EQ(count(paint, {0, 1, 0}, 0), 0);
    EXPECT_EQ(count(paint, {0, 0, 1}, 0), kMarks);
    world_blacken_team(world, &painted);
    paint = {};
    rw_clump_for_all_clumps_data(world->clumps[0], note_clump, &paint);
    // Blackening changes the colour and leaves the tag.
    EXPECT_EQ(count(paint, {0, 0, 0}, 1), kMarks);
    world->teams[0] = nullptr;
}

TEST_F(SampleWorld, SceneMarksAndBindingTeams) {
    create("world00");
    Scene* scene = rw_scene_create();
    // All layers share one scene, so what goes into any layer shows up in the same counts.
    Scene* slots[WORLD_MAX_LAYERS] = {scene, scene, scene, scene, scene};
    world_attach_scenes(slots);
    Clump* shell = world->clumps[0];
    EXPECT_EQ(world_scene_add_clump(0, shell), shell);
    EXPECT_EQ(world_scene_add_clump(1, shell), nullptr);  // already in a scene
    EXPECT_EQ(rw_scene_clump_count(scene), 1);
    // Five layers are numbered 0 to 4, so 5 is the first index to be refused.
    EXPECT_EQ(world_scene_add_clump(5, shell), nullptr);
    EXPECT_NE(log().find("Error in Clump addition: Bad scene index"), std::string::npos);
    EXPECT_EQ(world_scene_remove_clump(shell), shell);
    EXPECT_EQ(rw_scene_clump_count(scene), 0);
    // Removing a clump that is in no scene still returns it and leaves the count alone.
    EXPECT_EQ(world_scene_remove_clump(shell), shell);
    EXPECT_EQ(world_scene_add_clump(2, nullptr), nullptr);
    // Entering and leaving the world's scenes, twice, with its lights.
    for (int round = 0; round < 2; ++round) {
        world_add_lights(world);
        EXPECT_EQ(world_add_to_scenes(world), 1);
        EXPECT_EQ(rw_scene_light_count(scene), 4);  // two layers of two lights
        EXPECT_EQ(world_remove_from_scenes(world), 1);
        world_remove_lights(world);
        EXPECT_EQ(rw_scene_clump_count(scene), 0);
        EXPECT_EQ(rw_scene_light_count(scene), 0);
    }
    world_attach_scenes(nullptr);
    rw_scene_destroy(scene);

    // Binding the level's teams: their slots and their players' team index.
    Level level{};
    Team a = {}, b = {};
    // The player sits in the second team, so that its expected index of 1 differs from the zero it
    // starts with.
    Player p = {};
    Player* roster[1] = {&p};
    b.players = roster;
    b.player_count = 1;
    array_ptr_append(&level.teams, &a);
    array_ptr_append(&level.teams, &b);
    level.team_count = 2;
    // local_player is a global that other tests share, so it is put back after the binding. It is
    // null for the first call to bring about the error.
    Player* was = local_player;
    local_player = nullptr;
    EXPECT_EQ(world_bind_teams(&level, world), -1);
    EXPECT_NE(log().find("Error in world: user's player not initialized"), std::string::npos);
    local_player = &p;
    EXPECT_EQ(world_bind_teams(&level, world), 0);
    EXPECT_EQ(world->teams[1], &b);
    EXPECT_EQ(b.slot, 1);
    EXPECT_EQ(p.team_index, 1);
    local_player = was;
    // Both teams and the player are locals, so the world must drop its pointers to them before
    // they go out of scope.
    array_ptr_free(&level.teams);
    world->teams[0] = world->teams[1] = nullptr;
}

}  // namespace
