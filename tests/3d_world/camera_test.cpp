/*
 * Tests what the camera code asks of the renderer, by swapping the cam_kit table for one that
 * records each call as a line of text. The view tests set up the player, world or g_view, run an
 * update and compare the lines, which checks both the values and the order of the calls. The
 * backdrop and view size tests also use the camera directly through the rw_camera functions.
 * cam_kit and g_view are globals, so the fixture cleans them up after each test.
 */
#include "3d_world/camera.h"

#include "support/play_world.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// The camera calls a view makes, one line each.
std::vector<std::string> g_calls;

// Two decimals hide float noise, so whole lines can be compared as strings.
std::string fmt(const char* name, double a, double b, double c) {
    char line[96];
    std::snprintf(line, sizeof line, "%s %.2f %.2f %.2f", name, a, b, c);
    return line;
}
std::string fmt(const char* name, double a) {
    char line[64];
    std::snprintf(line, sizeof line, "%s %.2f", name, a);
    return line;
}

// The lambdas fill the table by position, so they must stay in the order of CamKit's members. Each
// returns its camera without touching it.
const CamKit kRecorder = {
    [](Camera* c) { g_calls.push_back("reset"); return c; },
    [](Camera* c, RwReal x, RwReal y, RwReal z) { g_calls.push_back(fmt("position", x, y, z)); return c; },
    [](Camera* c, RwReal x, RwReal y, RwReal z) { g_calls.push_back(fmt("look_at", x, y, z)); return c; },
    [](Camera* c, RwReal x, RwReal y, RwReal z) { g_calls.push_back(fmt("look_up", x, y, z)); return c; },
    [](Camera* c, RwReal d) { g_calls.push_back(fmt("pan", d)); return c; },
    [](Camera* c, RwReal d) { g_calls.push_back(fmt("tilt", d)); return c; },
    [](Camera* c, RwReal d) { g_calls.push_back(fmt("roll", d)); return c; },
    [](Camera* c, RwReal x, RwReal y, RwReal z) { g_calls.push_back(fmt("move", x, y, z)); return c; },
    [](Camera* c, int x, int y) { g_calls.push_back(fmt("backdrop_offset", x, y, 0)); return c; },
};

class CameraTest : public PlayWorld {
protected:
    void SetUp() override {
        PlayWorld::SetUp();
        g_calls.clear();
        cam_kit = kRecorder;
        WorldObject& o = local_player->obj;
        // World units reach the camera divided by 10: this 500 is recorded as 50.00, and the eye
        // offsets 2 and 6 as a move of 0.20 and 0.60.
        o.position = {0, 500, 0};
        o.forward = {0, 0, -1};
        o.up = {0, -1, 0};
        o.centre = {0, 0, 0};
        local_player->eye_offsets[0] = 2.0;
        local_player->eye_offsets[1] = 6.0;
    }
    void TearDown() override {
        cam_kit = cam_kit_default;
        cam_backdrop_free(&g_view);
        PlayWorld::TearDown();
    }
};

TEST_F(CameraTest, TheFollowView) {
    WorldObject& o = local_player->obj;
    o.tilt = 15.0;   // banked 5 degrees past the dead zone
    o.pitch = -8.0;  // nose down 2 past it
    g_view.shake_roll = 4.0f;
    g_view.shake_tilt = 2.0f;
    g_view.view_revolve = 3.0f;
    g_view.view_pan = 20.0f;
    g_view.view_tilt = -5.0f;
    cam_follow_player();
    cam_update(world, 1);
    const std::vector<std::string> expected = {
        "reset",
        "position 0.00 50.00 0.00",
        "look_at 0.00 0.00 -1.00",
        "look_up 0.00 -1.00 0.00",
        "roll -1.00",   // jolt 4 less the 5 degrees of bank beyond 10
        "tilt -6.00",   // jolt 2, the base -10, and 2 of pitch beyond -6
        "move 0.00 0.60 0.20",
        "roll 3.00",    // then the player's own view angles
        "pan 20.00",
        "tilt -5.00",
    };
    EXPECT_EQ(g_calls, expected);
    EXPECT_FLOAT_EQ(g_view.shake_roll, 2.0f);  // jolts halve every frame
    EXPECT_FLOAT_EQ(g_view.shake_tilt, 1.0f);

    g_calls.clear();
    o.tilt = 5.0;  // inside the dead zones, and no look-around
    o.pitch = 3.0;
    // With 0 the player's own view angles are left out, so seven calls remain of ten. The jolts
    // were halved by the first frame: roll 2, and tilt 1 - 10 = -9.
    cam_update(world, 0);
    EXPECT_EQ(g_calls[4], "roll 2.00");
    EXPECT_EQ(g_calls[5], "tilt -9.00");
    EXPECT_EQ(g_calls.size(), 7u);
}

// Without follow, the camera starts at a tenth of the object's centre and backs off by a tenth of
// the map distance. The view angles come before the move here, while the follow view applies them
// after it.
TEST_F(CameraTest, TheMapView) {
    g_view.follow = 0;
    local_player->obj.centre = {100, 0, -50};
    world->map_look = {-1, 0, 0};
    world->map_up = {0, 1, 0};
    world->map_distance = 900.0;
    g_view.view_pan = 90.0f;  // rolls the map a quarter turn
    g_view.view_tilt = 10.0f;
    cam_update(world, 1);
    const std::vector<std::string> expected = {
        "reset",
        "position 10.00 0.00 -5.00",
        "look_at -1.00 0.00 0.00",
        "look_up 0.00 1.00 0.00",
        "roll 90.00",
        "tilt 10.00",
        "move 0.00 0.00 -90.00",
    };
    EXPECT_EQ(g_calls, expected);
}

TEST_F(CameraTest, TheBackdropScrollsWithTheHeading) {
    Raster* picture = rw_raster_create(200, 100, 8);
    ASSERT_TRUE(rw_camera_set_backdrop(g_view.camera, picture));
    g_view.backdrop = picture;
    struct Case {
        float x, z;
        int offset;
    };
    // Half and a quarter of the width from the centre, each a pixel short: the
    // angle's factors are a hair under pi and the offset is truncated.
    const Case cases[] = {{1, 0, 100}, {-1, 0, 199}, {0, 1, 149}, {0, -1, 51}};
    for (const Case& c : cases) {
        g_calls.clear();
        // These calls go straight to the camera and give the scroll its heading; only the scroll
        // goes through cam_kit, so one line is recorded.
        rw_camera_reset(g_view.camera);
        rw_camera_set_look_at(g_view.camera, c.x, 0.0f, c.z);
        cam_backdrop_scroll(&g_view);
        ASSERT_EQ(g_calls.size(), 1u);
        EXPECT_EQ(g_calls[0], fmt("backdrop_offset", c.offset, 0, 0)) << c.x << " " << c.z;
    }
    EXPECT_EQ(cam_backdrop_load(&g_view, "NULL"), nullptr);  // keeps the current one
    EXPECT_EQ(g_view.backdrop, picture);
}

// A world takes its backdrop with it, so the next world, whose image is
// "NULL", shows none.
TEST_F(CameraTest, AFreedWorldTakesTheBackdropWithIt) {
    Raster* picture = rw_raster_create(200, 100, 8);
    ASSERT_TRUE(rw_camera_set_backdrop(g_view.camera, picture));
    g_view.backdrop = picture;
    // This world is separate from the fixture's, yet freeing it drops the backdrop, because the
    // backdrop is held in the shared g_view.
    World3D* before = static_cast<World3D*>(mem_get(sizeof(World3D)));
    world_defaults(before);
    world_free(before);
    EXPECT_EQ(g_view.backdrop, nullptr);
    EXPECT_EQ(rw_camera_get_backdrop(g_view.camera), nullptr);
    EXPECT_EQ(cam_backdrop_load(&g_view, "NULL"), nullptr);
    EXPECT_EQ(rw_camera_get_backdrop(g_view.camera), nullptr);
}

TEST_F(CameraTest, GrowingAndShrinkingTheView) {
    ASSERT_EQ(view_tenths, 10);
    render_view_grow();  // already the largest
    EXPECT_EQ(g_view.view_width, 320);
    // Each tenth is 32 by 20 pixels, centred in 320 by 200. Nine tenths give 288 by 180, with
    // margins of (320 - 288) / 2 = 16 and 10, and the reticle moves to 288 / 2 = 144.
    render_view_shrink();
    EXPECT_EQ(view_tenths, 9);
    EXPECT_EQ(g_view.view_width, 288);
    EXPECT_EQ(g_view.view_height, 180);
    int x = 0, y = 0, w = 0, h = 0;
    rw_camera_get_viewport(g_view.camera, &x, &y, &w, &h);
    EXPECT_EQ(x, 16);
    EXPECT_EQ(y, 10);
    EXPECT_EQ(world->reticle_pos[0], 144.0);
    // Twelve calls overrun the eight steps down to 1, and later twelve overrun the nine back up to
    // 10, so both limits are tested.
    for (int i = 0; i < 12; ++i) render_view_shrink();
    EXPECT_EQ(view_tenths, 1);
    EXPECT_EQ(g_view.view_width, 32);
    for (int i = 0; i < 12; ++i) render_view_grow();
    EXPECT_EQ(view_tenths, 10);
    EXPECT_EQ(g_view.view_height, 200);
}

}  // namespace
