/*
 * Checks what render_init sets up for two video modes, and what render_frame does to the camera's
 * near clip and picture. The first group opens the host, then goes through start-up and shutdown
 * itself, reading the results from globals such as g_view, the screen sizes and the palette. The
 * second group runs on PlayWorld and uses the camera and world it finds ready. Because that state
 * is global, each mode is shut down before the next one starts.
 */
#include "3d_world/render.h"

#include "support/play_world.h"

#include <gtest/gtest.h>

namespace {

class RenderInit : public ::testing::Test {
protected:
    void SetUp() override { host_open(); }
    void TearDown() override {
        render_shutdown();
        play_video_mode = VID_MODE_320X200;
    }
    TempDir dir;
};

TEST_F(RenderInit, TheViewOfEachVideoMode) {
    struct Case {
        uint8_t mode;
        int width, height, tenths, view_width, view_height, x, y;
    };
    // The view is the screen scaled by tenths and centred: 640 * 6 / 10 = 384 wide, which leaves
    // (640 - 384) / 2 = 128 on the left; 480 gives 288 and 96.
    const Case cases[] = {{VID_MODE_640X480, 640, 480, 6, 384, 288, 128, 96},
                          {VID_MODE_320X200, 320, 200, 10, 320, 200, 0, 0}};
    for (const Case& c : cases) {
        play_video_mode = c.mode;
        ASSERT_EQ(render_init(), 0);
        EXPECT_EQ(screen_width, c.width);
        EXPECT_EQ(screen_height, c.height);
        EXPECT_EQ(screen_half_width, c.width / 2);
        EXPECT_EQ(view_tenths, c.tenths);
        EXPECT_EQ(g_view.view_width, c.view_width);
        EXPECT_EQ(g_view.view_height, c.view_height);
        // Starting at -1 shows that the viewport call really wrote the zeros expected in the
        // full-screen mode.
        int x = -1, y = -1, w = 0, h = 0;
        rw_camera_get_viewport(g_view.camera, &x, &y, &w, &h);
        EXPECT_EQ(x, c.x);
        EXPECT_EQ(y, c.y);
        EXPECT_EQ(w, c.view_width);
        EXPECT_EQ(scenes_made, 1);
        for (const SceneSlot& slot : g_view.slots) EXPECT_NE(slot.scene, nullptr);
        EXPECT_NE(scale_matrix, nullptr);
        EXPECT_FLOAT_EQ(rw_matrix_get_element(scale_matrix, 1, 1), 0.1f);
        EXPECT_EQ(g_view.follow, 1);
        EXPECT_EQ(deep_colour, 0);
        EXPECT_EQ(palette[palette_first + 1].r, 255);  // the free range starts black, white
        EXPECT_EQ(palette[palette_first].g, 0);
        EXPECT_EQ(VideoMode, c.mode);
        render_shutdown();
        EXPECT_EQ(rw_is_open(), 0);
        EXPECT_EQ(g_view.camera, nullptr);
        render_shutdown();  // twice changes nothing
    }
}

using RenderFrame = PlayWorld;

TEST_F(RenderFrame, LayersAndTheNearClip) {
    rw_camera_set_near_clip(g_view.camera, 0.5f);
    world->layers = 1;  // one layer: slot 0 alone, the clip untouched
    render_frame(world);
    EXPECT_FLOAT_EQ(rw_camera_get_near_clip(g_view.camera), 0.5f);
    world->layers = 2;
    render_frame(world);
    EXPECT_FLOAT_EQ(rw_camera_get_near_clip(g_view.camera), 0.025f);
    EXPECT_EQ(rw_error_take(), 0);
}

TEST_F(RenderFrame, AContainedArenaIsNotCleared) {
    rw_camera_set_background(g_view.camera, 1.0f, 1.0f, 1.0f);
    Raster* raster = rw_camera_get_raster(g_view.camera);
    for (int contained = 0; contained < 2; ++contained) {
        uint8_t* pixels = rw_raster_lock(raster);
        // A marker pixel: if the frame clears the raster the 7 is gone, and if it does not the 7
        // survives, since the empty arena draws nothing over it.
        pixels[0] = 7;
        rw_raster_unlock(raster);
        world->contained = contained;
        render_frame(world);  // an arena with nothing in it
        pixels = rw_raster_lock(raster);
        if (contained)
            EXPECT_EQ(pixels[0], 7);
        else
            EXPECT_NE(pixels[0], 7);
        rw_raster_unlock(raster);
    }
    g_view.follow = 0;  // the map view always clears
    render_frame(world);
    EXPECT_NE(rw_raster_lock(raster)[0], 7);
    rw_raster_unlock(raster);
}

}  // namespace
