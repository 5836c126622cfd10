// The clip player and the sequences: a clip's end, its palette and its
// place on the screen; skipping by key, mouse and chord; the opening, won-game
// and credits sequences; the still and timed pictures, their timing and Esc.
#include "2d_world/clip_mode.h"
#include "2d_world/clip_player.h"
#include "core/startup.h"
#include "support/clip_fixture.h"

#include <cmath>

namespace {

// Drives the clip player, the sequences and the pictures, and compares screen pixels, palette and
// elapsed seconds with what the test data predicts. A test writes its clip files or uses the
// picture resources that the derived fixture adds, starts playback directly or by entering the
// mode, then steps it one call at a time until the step reports the end. Keys and buttons are fed
// between steps or at a set time. The 640x480 mode is set before each test, so a test that needs
// another mode sets it itself.
class ClipPlayer : public ClipFixture {
protected:
    void SetUp() override {
        ClipFixture::SetUp();
        ASSERT_EQ(vid_set_mode(VID_MODE_640X480), 1);
    }
    // Plays the sequences' clip to its end: the number of frames shown.
    int play_out(int skippable) {
        // The bound turns a clip that never ends into a wrong count instead of a hang.
        int frames = 0;
        while (clip_advance(skippable) && frames < 100000) ++frames;
        return frames;
    }
};

TEST_F(ClipPlayer, AClipEndsTwoFramesShortOfItsCountAndFadesItsLast30) {
    TestClip t;
    t.frames = 100;
    write_clip("T.CLP", t);
    ASSERT_EQ(clip_play(&game, "T.CLP"), 1);
    const std::vector<uint8_t> palette = to8(t.palette(0));
    const double start = seconds();
    int shown = 0;
    while (clip_advance(1)) {
        ++shown;
        const ClipRecord* c = clip_current();
        ASSERT_NE(c, nullptr);
        // Read after the advance, so it is the number of frames left with this one already counted
        // as current.
        const int left = c->frame_count - c->current_frame;
        if (shown == 1) {
            // Centred on the 640x480 screen, in the clip's own palette.
            EXPECT_EQ(pc_screen_pixels()[238 * 640 + 316], t.picture(0)[0]);
            EXPECT_EQ(dac(), t.palette(0));
        }
        if (left == 30) { EXPECT_EQ(dac(), t.palette(0)) << "not faded yet with 30 frames left"; }
        // The fade scales the clip's palette by left / 30: 29 left gives 29/30 of full brightness
        // and 3 left gives a tenth. With 30 left the factor is still 1.
        if (left == 29 || left == 3) { EXPECT_EQ(dac(), dac_of(palette, left / 30.0f)) << left << " frames left"; }
    }
    // 100 frames less the two that are not shown.
    EXPECT_EQ(shown, 98);
    EXPECT_EQ(clip_current(), nullptr);
    EXPECT_EQ(dac(), std::vector<uint8_t>(768, 0));
    // 98 frames at 15 a second.
    EXPECT_NEAR(seconds() - start, 98 / 15.0, 0.15);
}

// Frames go straight to the screen whichever way the card reaches it: a
// linear frame buffer, banks of 64 KB or 4 KB granularity, the VGA's mode.
TEST_F(ClipPlayer, FramesReachTheScreenThroughEveryKindOfCard) {
    // This clip also serves as the model for the expected pixels; its size is changed below to
    // match the clip each case plays.
    TestClip t = TestClip::sized(640, 480, 4);
    write_clip("BIG.CLP", t);
    write_clip("SMALL.CLP", TestClip::sized(320, 200, 4));
    struct Case {
        const char* what;
        bool linear;
        uint16_t granularity;
        uint8_t mode;
    };
    for (const Case& c : {Case{"linear", true, 64, 2}, Case{"banked", false, 64, 2}, Case{"4 KB banks", false, 4, 2},
                          Case{"VGA", true, 64, 1}}) {
        SCOPED_TRACE(c.what);
        PcVideoCardConfig card;
        card.linear_buffer = c.linear;
        card.granularity_kb = c.granularity;
        pc_video_install(card);
        // The fixture has already set a mode on the earlier card, so what is known of that card is
        // dropped before the mode is set on the new one.
        vid_forget_card();
        ASSERT_EQ(vid_set_mode(c.mode), 1);
        // A filler value, so that pixels left over from the previous case cannot pass for a drawn
        // frame.
        std::memset(pc_screen_pixels(), 0xEE, 640 * 480);
        const int w = c.mode == 2 ? 640 : 320, h = c.mode == 2 ? 480 : 200;
        t.width = w;
        t.height = h;
        ASSERT_EQ(clip_play(&game, c.mode == 2 ? "BIG.CLP" : "SMALL.CLP"), 1);
        ASSERT_EQ(clip_advance(1), 1);
        // The second advance shows frame 1, so the screen is compared with picture(1); a player
        // stuck on the first frame would fail.
        ASSERT_EQ(clip_advance(1), 1);
        const std::vector<uint8_t> p = t.picture(1);
        EXPECT_EQ(std::vector<uint8_t>(pc_screen_pixels(), pc_screen_pixels() + w * h), p);
        // Played out so that the next case changes card and mode with no clip running.
        while (clip_advance(1)) {}
    }
}

TEST_F(ClipPlayer, KeysMiceAndTheChordSkipAsTheClipAllows) {
    TestClip t;
    t.frames = 60;
    write_clip("T.CLP", t);
    enum How { kKey, kMouse, kChord };
    struct Case {
        How how;
        int skippable;
        bool skips;
    };
    // The last row is the odd one: a clip that keys and mouse cannot skip still gives way to the
    // chord.
    const Case cases[] = {{kKey, 1, true},  {kMouse, 1, true},  {kChord, 1, true},
                          {kKey, 0, false}, {kMouse, 0, false}, {kChord, 0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "how " << c.how << " skippable " << c.skippable);
        kbd_clear_buffer();
        ASSERT_EQ(clip_play(&game, "T.CLP"), 1);
        // Five frames are shown before the input, so the advance that meets it is the sixth.
        for (int i = 0; i < 5; ++i) ASSERT_EQ(clip_advance(c.skippable), 1);
        if (c.how == kKey) press(57);
        if (c.how == kMouse) host_mouse_set_button(1, true);
        if (c.how == kChord) host_feed_key(CLIP_CHORD_KEY_A, true), host_feed_key(CLIP_CHORD_KEY_B, true);
        const double before = seconds();
        // Even a skipping advance returns 1: it runs the fade itself, and only the following call
        // reports the end.
        ASSERT_EQ(clip_advance(c.skippable), 1);
        EXPECT_EQ(clip_was_skipped(), c.skips ? 1 : 0);
        if (c.skips) {
            // A second's fade to black, then the next advance ends the clip.
            EXPECT_NEAR(seconds() - before, 1.0 + 1 / 15.0, 0.05);
            EXPECT_EQ(dac(), std::vector<uint8_t>(768, 0));
            EXPECT_EQ(clip_advance(c.skippable), 0);
        } else {
            // 60 frames less the 2 never shown and the 6 already advanced leaves 52.
            EXPECT_EQ(play_out(c.skippable), 60 - 2 - 6);
        }
        // Keys and button are released and the skip forgotten, or the next case would start
        // already skipped.
        host_feed_key(CLIP_CHORD_KEY_A, false);
        host_feed_key(CLIP_CHORD_KEY_B, false);
        host_mouse_set_button(1, false);
        clip_clear_skip();
    }
}

TEST_F(ClipPlayer, TheOpeningPlaysSplashThenTitleAndAKeyInTheSplashSkipsBoth) {
    write_clip("SPLASH.CLP", TestClip::sized(640, 480, 20));
    write_clip("TITLE.CLP", TestClip::sized(320, 200, 30));
    game.sequence_flag = 1;
    game.won_flag = 0;
    ASSERT_EQ(clip_mode_enter(&game), 0);
    EXPECT_EQ(VideoMode, VID_MODE_640X480);
    int frames = 0;
    uint8_t code;
    bool title_at_320 = false;
    while ((code = clip_mode_frame(&game)) == RUN_GO_ON && frames < 1000) {
        ++frames;
        // Latched, because the mode is only of interest while the second clip is on and the loop
        // runs on past it.
        if (clip_stage() == CLIP_STAGE_SECOND) title_at_320 = title_at_320 || VideoMode == VID_MODE_320X200;
    }
    EXPECT_EQ(code, RUN_NEXT);
    EXPECT_TRUE(title_at_320);
    // 18 + 1 + 28, so 47 calls return RUN_GO_ON before the one that returns RUN_NEXT.
    EXPECT_EQ(frames, (20 - 2) + 1 + (30 - 2));  // both clips, and the frame that starts the title
    // The mode functions are called directly here, so the test sets the state that the transition
    // is expected to change.
    game.mode = MODE_SEQUENCES;
    game.entered = 1;
    clip_mode_transition(&game, code, clip_mode_exit);
    EXPECT_EQ(game.mode, MODE_2D);
    EXPECT_EQ(game.entered, 0);

    // A key during the splash: it fades out and the title never plays.
    ASSERT_EQ(clip_mode_enter(&game), 0);
    for (int i = 0; i < 3; ++i) ASSERT_EQ(clip_mode_frame(&game), RUN_GO_ON);
    press(28);
    // This call sees the key and fades; the next one ends the sequence.
    ASSERT_EQ(clip_mode_frame(&game), RUN_GO_ON);
    EXPECT_EQ(clip_mode_frame(&game), RUN_NEXT);
    // Still the first stage, which shows that the title was never started.
    EXPECT_EQ(clip_stage(), CLIP_STAGE_FIRST);
    EXPECT_EQ(clip_was_skipped(), 1);
    clip_mode_exit(&game, RUN_NEXT);
    EXPECT_EQ(clip_was_skipped(), 0) << "the skip is forgotten when the mode exits";

    // Left in the middle (a quit from the host): the clip stops with the mode.
    ASSERT_EQ(clip_mode_enter(&game), 0);
    ASSERT_EQ(clip_mode_frame(&game), RUN_GO_ON);
    clip_mode_transition(&game, RUN_NEXT, clip_mode_exit);
    EXPECT_EQ(clip_current(), nullptr);
    EXPECT_EQ(log(), "");
}

TEST_F(ClipPlayer, MissingClipsEndTheOpeningQuietlyAndADamagedOneIsLogged) {
    game.sequence_flag = 1;
    ASSERT_EQ(clip_mode_enter(&game), 0);
    EXPECT_EQ(clip_mode_frame(&game), RUN_GO_ON);  // no splash: on to the title
    EXPECT_EQ(clip_mode_frame(&game), RUN_NEXT);   // no title either
    EXPECT_EQ(log(), "");

    // Only the first 100 bytes are written, so the file is found but its contents are too short.
    dir.write("video/SPLASH.CLP", TestClip().bytes().substr(0, 100));
    ASSERT_EQ(clip_mode_enter(&game), 0);
    // A damaged splash is passed over like a missing one; the title is still absent, so the next
    // call ends the opening.
    EXPECT_EQ(clip_mode_frame(&game), RUN_GO_ON);
    EXPECT_EQ(clip_mode_frame(&game), RUN_NEXT);
    // Only the start of the message is matched; the details after it may change.
    EXPECT_NE(log().find("Error in Video: Couldn't play video\\SPLASH.CLP: the header says"), std::string::npos)
        << log();
}

TEST_F(ClipPlayer, TheCreditsClipIsFoundInAnyCaseAndEndsTheSequence) {
    TestClip t;
    t.frames = 12;
    write_clip("CREDITS.CLP", t);
    clip_start_credits(&game);
    ASSERT_NE(clip_current(), nullptr) << "\"Credits.Clp\" finds CREDITS.CLP";
    EXPECT_EQ(VideoMode, VID_MODE_640X480);
    int frames = 0;
    while (clip_credits_frame(&game) == RUN_GO_ON && frames < 100) ++frames;
    EXPECT_EQ(frames, 12 - 2 + 1);  // its frames and the one that finds it ended
}

TEST_F(ClipPlayer, TheClipsVolumeIsTheClampedOption) {
    // A volume out of 0..1 in a hand-edited "varno.opt" cannot wrap round.
    struct Case {
        float option;
        int volume;
    };
    // 0.5 * 127 is 63.5, cut to 63. NaN has its own case because it compares false with both
    // limits, so a plain range check would let it through.
    for (const Case& c : {Case{0.5f, 63}, Case{1.0f, 127}, Case{3.5f, 127}, Case{-0.5f, 0}, Case{NAN, 0}}) {
        g_options.sound_volume = c.option;
        EXPECT_EQ(clip_sound_volume(), c.volume) << c.option;
    }
}

TEST_F(ClipPlayer, TheKitsAllocatorStopsTheGameOnARequestOfMinusOne) {
    // A request for nothing gives null and does not stop the game.
    EXPECT_EQ(clip_mem_alloc(0), nullptr);
    void* block = clip_mem_alloc(100);
    ASSERT_NE(block, nullptr);
    clip_mem_free(block);
    testing::internal::CaptureStdout();
    // The exit arrives as a thrown ExitCalled, so reaching the line after the call means that the
    // game did not stop.
    try {
        clip_mem_alloc(-1);
        ADD_FAILURE() << "no exit";
    } catch (const ExitCalled& e) { EXPECT_EQ(e.code, 16); }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "  Not enough memory.\n");
}

// ---- pictures ----------------------------------------------------------------------

class Pictures : public ClipPlayer {
protected:
    // The base set-up runs first, since it prepares the game and the screen mode. Each picture is
    // 64 x 48 and has its own palette resource.
    void SetUp() override {
        ClipPlayer::SetUp();
        add_res(ResBuilder()
                    .add("Order", RES_TGA, tga_bytes(64, 48))
                    .add("OrderPalette", RES_TGA_PALETTE, palette_bytes())
                    .add("CreditsBitmap", RES_TGA, tga_bytes(64, 48))
                    .add("CreditsPalette", RES_TGA_PALETTE, palette_bytes())
                    .add("WonGameBitmap", RES_TGA, tga_bytes(64, 48))
                    .add("WonGameBitmapPalette", RES_TGA_PALETTE, palette_bytes()));
        const std::string p = palette_bytes();
        palette.assign(p.begin(), p.end());
    }
    std::vector<uint8_t> palette;
};

TEST_F(Pictures, AStillFadesInHoldsAndFadesOutInNineSeconds) {
    const double start = seconds();
    EXPECT_EQ(clip_show_still("Order", "OrderPalette", 1, 2.0, 5.0), 1);
    // 2 s of fade in, 5 s of hold and 2 s of fade out.
    EXPECT_NEAR(seconds() - start, 9.0, 0.05);
    // The picture's last pixel, column 63 of row 47: 110 % 200 + 1 = 111. The picture lies at the
    // screen's top left.
    EXPECT_EQ(pc_screen_pixels()[47 * 640 + 63], (63 + 47) % 200 + 1);
    // Faded out at the end: nearly black.
    for (uint8_t v : dac()) EXPECT_LE(v, 1);
    // A missing picture counts as shown, and takes no time.
    const double before = seconds();
    EXPECT_EQ(clip_show_still("Nothing", "OrderPalette", 1, 2.0, 5.0), 1);
    EXPECT_EQ(clip_show_still("Order", "NoPalette", 1, 2.0, 5.0), 1);
    EXPECT_LT(seconds() - before, 0.01);
}

void press_space(void*) {
    // Static, so the key is pressed once however often the routine is called.
    static bool done = false;
    if (!done) host_feed_key(57, true), host_feed_key(57, false);
    done = true;
}

TEST_F(Pictures, AKeyInTheHoldCutsTheStillShortAndSkipsTheSecond) {
    at(4.0, press_space);  // two seconds into the first picture's hold
    const double start = seconds();
    // The closing pictures end the game instead of returning, so the normal result is an exit with
    // code 0.
    try {
        clip_show_end_pictures(&game);
        ADD_FAILURE() << "the closing pictures returned";
    } catch (const ExitCalled& e) { EXPECT_EQ(e.code, 0); }
    game_shutdown_reset();
    // The fade in, two seconds of hold, the fade out: no second picture.
    EXPECT_NEAR(seconds() - start, 2.0 + 2.0 + 2.0, 0.1);
}

TEST_F(Pictures, BothClosingPicturesShowWhenNothingIsPressed) {
    const double start = seconds();
    EXPECT_THROW(clip_show_end_pictures(&game), ExitCalled);
    game_shutdown_reset();
    // Two pictures of 9 s each.
    EXPECT_NEAR(seconds() - start, 18.0, 0.1);
    EXPECT_EQ(VideoMode, VID_MODE_640X480);
}

// Leaves Esc down; a test that goes on to need it up must release it.
void hold_esc(void*) { host_feed_key(1, true); }

TEST_F(Pictures, EscStopsAFadeWhereItIsAndATimeOfZeroDoesNotDivide) {
    // One second into a two-second fade, so the palette should stop at half brightness.
    at(1.0, hold_esc);
    const double start = seconds();
    clip_fade_still(palette.data(), 0, 2.0);
    EXPECT_NEAR(seconds() - start, 1.0, 0.02);
    // Half way: entry 200's red (200) shows as about 100.
    EXPECT_NEAR(dac()[200 * 3] * 4, 100, 8);
    // With Esc held, a fade does not even start.
    const std::vector<uint8_t> before = dac();
    clip_fade_still(palette.data(), 1, 2.0);
    EXPECT_EQ(dac(), before);
    host_feed_key(1, false);
    // With Esc released, the palette stays as it was because of the zero time and not because of
    // the key.
    clip_fade_still(palette.data(), 0, 0.0);
    EXPECT_EQ(dac(), before);
}

TEST_F(Pictures, ATimedPictureShowsItsOwnSizeAndAKeyEndsItsHold) {
    std::memset(pc_screen_pixels(), 0xEE, 640 * 480);
    clip_picture_start("WonGameBitmap", "WonGameBitmapPalette");
    TimedPicture* p = clip_current_picture();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(pc_screen_pixels()[47 * 640 + 63], (63 + 47) % 200 + 1);
    EXPECT_EQ(pc_screen_pixels()[64], 0xEE) << "only the picture's own 64 x 48 are copied";
    EXPECT_EQ(pc_screen_pixels()[48 * 640], 0xEE);
    // The times are set on the running picture before its first step, replacing those it started
    // with.
    p->fade_in = 1.0;
    p->hold = 20.0;
    p->fade_out = 1.0;
    const double start = seconds();
    // Phase 0 is the fade in, 1 the hold and 2 the fade out; the loop stops at the first step that
    // leaves phase 0.
    while (clip_picture_step() && p->phase == 0) {}
    EXPECT_NEAR(seconds() - start, 1.0, 0.02);
    // A hundred steps stay well inside the 20 s hold, so only the key can end it.
    for (int i = 0; i < 100; ++i) ASSERT_EQ(clip_picture_step(), 1);
    EXPECT_EQ(p->phase, 1);
    press(28);
    ASSERT_EQ(clip_picture_step(), 1);
    EXPECT_EQ(p->phase, 2);
    while (clip_picture_step()) {}
    EXPECT_EQ(clip_current_picture(), nullptr);
    // 1 s in, about 0.1 s for the hundred steps of hold, and 1 s out; without the key it would be
    // 22 s.
    EXPECT_NEAR(seconds() - start, 2.1, 0.05);
    // Esc ends it at once and clears the screen.
    clip_picture_start("WonGameBitmap", "WonGameBitmapPalette");
    host_feed_key(1, true);
    EXPECT_EQ(clip_picture_step(), 0);
    EXPECT_EQ(clip_current_picture(), nullptr);
    EXPECT_EQ(pc_screen_pixels()[47 * 640 + 63], 0);
}

TEST_F(Pictures, TheWonGameShowsItsPictureThenItsClipAndGoesBackToTheMenus) {
    write_clip("WIN1.CLP", TestClip::sized(320, 200, 20));
    game.sequence_flag = 1;
    game.won_flag = 1;
    const double start = seconds();
    ASSERT_EQ(clip_mode_enter(&game), 0);
    ASSERT_NE(clip_current_picture(), nullptr);
    // The frame is stepped before the stage is checked, so the call that moves on to the clip is
    // the loop's last.
    while (clip_mode_frame(&game) == RUN_GO_ON && clip_stage() == CLIP_STAGE_FIRST) {}
    EXPECT_NEAR(seconds() - start, 24.0, 0.1);  // 2 s in, 20 s held, 2 s out
    EXPECT_EQ(VideoMode, VID_MODE_320X200);
    // The clip cannot be skipped by a key.
    press(28);
    int frames = 0;
    uint8_t code;
    while ((code = clip_mode_frame(&game)) == RUN_GO_ON && frames < 1000) ++frames;
    EXPECT_EQ(code, RUN_NEXT);
    // No extra frame here, unlike the opening: the call that started the clip was used up by the
    // loop above.
    EXPECT_EQ(frames, 20 - 2);
    EXPECT_EQ(clip_stage(), CLIP_STAGE_DONE);
    game.mode = MODE_SEQUENCES;
    clip_mode_transition(&game, code, clip_mode_exit);
    // The exit clears the flag, so the won-game sequence does not play again on the next entry.
    EXPECT_EQ(game.won_flag, 0);
    EXPECT_EQ(game.mode, MODE_2D);
}

}  // namespace
