// Video worlds: the clip's fades in and out, its end or its loop, the key's
// fade to white or black, animations off, a world that is not a video world,
// a script that cannot open its clip.
#include "core/video_world.h"

#include "core/level.h"
#include "support/clip_fixture.h"

namespace {

// Every test gets a level with two entries, the video world at index 0 and an arena at index 1. A
// test chooses between them through level->current_world.
class VideoWorldTest : public ClipFixture {
protected:
    void SetUp() override {
        ClipFixture::SetUp();
        auto* video = static_cast<WorldEntry*>(mem_get(sizeof(WorldEntry)));
        // This name must match the resource that script() adds, because the video's settings are
        // read from that text.
        std::strcpy(video->script, "vid");
        video->type = WORLD_VIDEO;
        WorldEntry* arena = game_new_arena_world(0, 0, 0);
        WorldEntry* worlds[2] = {video, arena};
        level = level_new(worlds, 2, 1);
        ASSERT_NE(level, nullptr);
        ASSERT_EQ(game_set_levels(&game, 1, &level, 1), 1);
        game.current_level = 0;
        // The key's fade rewrites this palette, so the test owns it and can look at the result.
        // TearDown clears the pointer before the array dies with the fixture.
        game.palette_a = palette_a;
        // Twenty frames are fewer than 15 + 15, so the two fades overlap and the clip never
        // reaches full brightness.
        clip.frames = 20;
    }
    void TearDown() override {
        game_free_levels(&game);
        game.palette_a = nullptr;
        ClipFixture::TearDown();
    }
    // The video script "vid" naming T.CLP with loop and fade colour.
    void script(const std::string& loop, int fade) {
        write_clip("T.CLP", clip);
        add_res(ResBuilder().text("vid",
                                  "VIDEO_FILE (T.CLP, 0, 0, " + loop + ", " + std::to_string(fade) + ")\nENDSCRIPT\n"));
    }
    WorldEntry* entry() { return level_world(level, 0); }
    Level* level = nullptr;
    uint8_t palette_a[768] = {};
    TestClip clip;
};

TEST_F(VideoWorldTest, AClipFadesInOverItsFirst15FramesOutOverItsLast15AndEnds) {
    script("FALSE", 1);
    ASSERT_EQ(mode_video_enter(&game), 0);
    VideoWorld* video = mode_video_current();
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(entry()->world, video);
    EXPECT_EQ(VideoMode, VID_MODE_320X200);
    EXPECT_EQ(video->loop, 0);
    EXPECT_EQ(video->fade_colour, 1);
    const std::vector<uint8_t> palette = to8(clip.palette(0));
    for (int f = 0; f < 20; ++f) {
        ASSERT_EQ(mode_video_update(&game), RUN_GO_ON) << "frame " << f;
        const int now = video->clip->current_frame;  // the frame after the one shown
        // After the twentieth update the clip has wrapped, so for f = 19 this is 20 % 20 = 0.
        EXPECT_EQ(now, (f + 1) % 20);
        // The brightness follows the next frame's number: f = 0 gives 1/15, f = 13 gives 14/15, f
        // = 14 drops to (20 - 15)/15 = 5/15, and f = 19 wraps to 0, fully dark.
        float t = now < 15 ? now / 15.0f : (20 - now) / 15.0f;
        EXPECT_EQ(dac(), dac_of(palette, t)) << "frame " << f;
        // The index is row 98, column 156 of a screen 320 pixels wide, where the clip's first
        // pixel lands.
        if (f == 0) { EXPECT_EQ(pc_screen_pixels()[98 * 320 + 156], clip.picture(0)[0]); }
    }
    // Frame 15 showed at 5/15 and the last at 1/15; then the clip has started
    // again, which ends the world.
    EXPECT_EQ(mode_video_update(&game), RUN_NEXT);
    mode_video_exit(&game, RUN_NEXT);
    EXPECT_EQ(mode_video_current(), nullptr);
    EXPECT_EQ(entry()->world, nullptr);
    EXPECT_EQ(log(), "");
}

TEST_F(VideoWorldTest, ALoopingClipPlaysUntilAKeyFadesItToWhiteOrBlack) {
    for (int fade : {0, 1}) {
        SCOPED_TRACE(fade);
        script("TRUE", fade);
        ASSERT_EQ(mode_video_enter(&game), 0);
        // Fifty updates take the 20-frame clip past its end twice, which would have ended a world
        // that does not loop.
        for (int f = 0; f < 50; ++f) ASSERT_EQ(mode_video_update(&game), RUN_GO_ON) << "frame " << f;
        press(57);
        const double before = seconds();
        // The whole fade runs inside this one update, which is why the clock moves on by about a
        // second across the call.
        EXPECT_EQ(mode_video_update(&game), RUN_NEXT);
        EXPECT_NEAR(seconds() - before, 1.0, 0.02);
        // The DAC holds 6-bit levels, so white is 63 there but 255 in the 8-bit palette_a.
        const uint8_t target = fade == 0 ? 63 : 0;
        EXPECT_EQ(dac(), std::vector<uint8_t>(768, target));
        EXPECT_EQ(palette_a[100], fade == 0 ? 255 : 0);
        EXPECT_EQ(pc_screen_pixels()[98 * 320 + 156], 0) << "the screen is cleared";
        // This key arrives after the fade, so the exit has something to empty.
        press(57);
        mode_video_exit(&game, RUN_NEXT);
        EXPECT_EQ(kbd_buffer_pop(), nullptr) << "the exit empties the key buffer";
    }
}

TEST_F(VideoWorldTest, WithAnimationsOffTheWorldIsPassedOver) {
    script("TRUE", 0);
    g_options.animations = 0;
    // Skipping counts as success: enter returns 0 without making a world, and update then moves on
    // because there is none.
    EXPECT_EQ(mode_video_enter(&game), 0);
    EXPECT_EQ(mode_video_current(), nullptr);
    EXPECT_EQ(mode_video_update(&game), RUN_NEXT);
    mode_video_exit(&game, RUN_NEXT);
    EXPECT_EQ(entry()->world, nullptr);
}

TEST_F(VideoWorldTest, AnArenaWorldIsRefusedAndAClipThatCannotOpenEndsTheWorld) {
    script("FALSE", 0);
    level->current_world = 1;
    EXPECT_EQ(mode_video_enter(&game), -1);
    EXPECT_EQ(mode_video_update(&game), 0xFF);
    EXPECT_NE(log().find("Error in Video: Tried to use a non-video world in video module."), std::string::npos);

    level->current_world = 0;
    add_res(ResBuilder().text("vid", "VIDEO_FILE (NONE.CLP, 0, 0, FALSE, 0)\nENDSCRIPT\n"));
    // A clip that will not open is not a failed enter. It returns 0 with no current world, so the
    // next update goes on to the next world.
    EXPECT_EQ(mode_video_enter(&game), 0);
    EXPECT_EQ(mode_video_current(), nullptr);
    EXPECT_EQ(entry()->world, nullptr);
    EXPECT_EQ(mode_video_update(&game), RUN_NEXT);
    EXPECT_NE(log().find("Error in vid: "), std::string::npos) << log();

    // T.CLP does exist here, written by script() above, so only the missing fifth argument can
    // stop the world.
    add_res(ResBuilder().text("vid", "VIDEO_FILE (T.CLP, 0, 0, FALSE)\nENDSCRIPT\n"));
    EXPECT_EQ(mode_video_enter(&game), 0);
    EXPECT_EQ(mode_video_current(), nullptr) << "four arguments are too few";
}

}  // namespace
