#include "core/startup.h"

#include "2d_world/clip_player.h"
#include "core/err.h"
#include "core/game.h"
#include "core/res.h"
#include "core/script.h"
#include "devices/clock.h"
#include "devices/kbd.h"
#include "devices/plat.h"
#include "devices/snd.h"
#include "devices/vid.h"
#include "platform/host/host.h"
#include "platform/pc/dpmi.h"
#include "platform/pc/video.h"
#include "support/exit_hook.h"
#include "support/res_builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using Steps = std::vector<std::string>;

// Every module call of start-up and shut-down, in order.
const Steps kStartUp = {"plat_seed_random",  "math_seed_random",  "math_tables_init", "script_init",
                        "plat_free_memory",  "res_init",          "script_run_startup", "kbd_install",
                        "opt_read",          "input_init",        "save_roster_sync", "err_clear_screen",
                        "vid_init",          "render_init",       "snd_init",         "game_init",
                        "mode_build_table",  "save_load_profile", "clip_init",        "clock_start",
                        "clock_keep_count",  "net_load_profile",  "hud_init",         "rw_raster_read",
                        "plat_free_memory",  "res_set_budget",    "clip_startup_check"};
// A shut-down after a start-up that read the ball mask and the options.
const Steps kShutDown = {"game_shutdown",   "menu_free_cycle_frames", "rw_raster_destroy", "hud_overlay_free",
                         "mem_free",        "mem_free",               "game_free_levels",  "game_free_teams",
                         "game_free_modes", "math_tables_free",       "clock_stop",        "snd_shutdown",
                         "render_shutdown", "input_shutdown",         "net_shutdown",      "kbd_remove",
                         "script_shutdown", "res_shutdown",           "opt_write",         "vid_close",
                         "clip_close",      "clip_shutdown_stub"};

void press_enter(void*) {
    host_feed_key(28, true);
    host_feed_key(28, false);
}

// Start-up in a copy of the sample game, each failure row provoked by
// changing one thing.
class StartupTest : public ::testing::Test {
protected:
    std::unique_ptr<TempDir> dir;
    CatchExit catcher;
    int timer = -1;

    void SetUp() override {
        const std::filesystem::path game = VARNO_GAME_DIR;
        if (!std::filesystem::exists(game / "varno.res")) GTEST_SKIP() << "no sample game at " << game;
        dir = std::make_unique<TempDir>();
        std::filesystem::copy(game, dir->path(), std::filesystem::copy_options::recursive |
                                                     std::filesystem::copy_options::overwrite_existing);
        std::filesystem::remove(std::filesystem::path(dir->path()) / "varno");
        std::strcpy(g_game.model_path, "models\\");
        std::strcpy(g_game.config_path, ".\\");
        plat_set_free_memory(8000000);
        pc_dos_reset();
        pc_video_install(PcVideoCardConfig{});
        vid_forget_card();
        game_shutdown_reset();
        // A message screen shown on the way gets its key.
        timer = host_timer_add(10.0, press_enter, nullptr);
    }
    void TearDown() override {
        if (!dir) return;
        game_shutdown();
        game_shutdown_reset();
        if (timer >= 0) host_timer_remove(timer);
        plat_set_free_memory(-1);
        vid_forget_card();
        pc_video_install(PcVideoCardConfig{});
    }
    // The exit code, or 1000 when start-up returned (its result is in *result).
    int start(int* result = nullptr) {
        try {
            const int r = game_startup();
            if (result) *result = r;
            return 1000;
        } catch (const ExitCalled& e) {
            return e.code;
        }
    }
    std::string log() {
        err_log_close();
        return dir->read("Disp_Err.err");
    }
    bool logged(const std::string& line) { return log().find(line) != std::string::npos; }
    Steps steps() { return startup_trace(); }
    static Steps upto(const std::string& last) {
        Steps out;
        for (const std::string& s : kStartUp) {
            out.push_back(s);
            if (s == last) break;
        }
        return out;
    }
    // The shut-down after those steps: without the ball mask's destruction
    // unless it was read, without writing the options unless they were read.
    static Steps then_shut_down(Steps s) {
        const bool mask = std::find(s.begin(), s.end(), "rw_raster_read") != s.end();
        const bool options = std::find(s.begin(), s.end(), "opt_read") != s.end();
        for (const std::string& call : kShutDown)
            if ((call != "rw_raster_destroy" || mask) && (call != "opt_write" || options)) s.push_back(call);
        return s;
    }
};

TEST_F(StartupTest, EveryStepInOrderThenShutDownOnce) {
    testing::internal::CaptureStdout();
    int result = 99;
    ASSERT_EQ(start(&result), 1000);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(result, 0) << log();
    EXPECT_EQ(steps(), kStartUp);
    EXPECT_EQ(out.find("Sorry"), std::string::npos);
    EXPECT_NE(out.find("Memory status ---- 8000000 bytes free.\n\n"), std::string::npos);
    EXPECT_EQ(kbd_is_installed(), 1);
    EXPECT_EQ(clock_is_started(), 1);
    EXPECT_EQ(VideoMode, VID_MODE_640X480);  // "varno.cfg" of the sample game
    EXPECT_EQ(res_budget(), 6000000);
    EXPECT_NE(startup_ball_mask(), nullptr) << log();
    EXPECT_EQ(g_game.mode, MODE_SEQUENCES);
    EXPECT_EQ(g_game.level_count, 4u);  // the triad's three and the ladder's fourth
    EXPECT_EQ(g_game.team_count, 4u);  // as many teams as levels, so a triad can be chosen
    EXPECT_EQ(snd_is_up(), 1) << log();  // "sndcfg.cfg" of the sample game turns sound on
    err_log("Test", "before the shut-down");

    game_shutdown();
    EXPECT_EQ(snd_is_up(), 0);
    EXPECT_EQ(steps(), then_shut_down(kStartUp));
    EXPECT_EQ(kbd_is_installed(), 0);
    EXPECT_EQ(res_is_up(), 0);
    EXPECT_TRUE(std::filesystem::exists(dir->path() + "/varno.opt"));
    EXPECT_TRUE(std::filesystem::exists(dir->path() + "/input.scr"));
    game_shutdown();  // a second call does nothing
    EXPECT_EQ(steps(), then_shut_down(kStartUp));
    // The log stayed open through the 3D kit's shut-down: a later line
    // follows the run's earlier ones.
    err_log("Test", "after the shut-down");
    const std::string text = log();
    EXPECT_NE(text.find("Error in Test: before the shut-down\nError in Test: after the shut-down\n"),
              std::string::npos);
}

// Sound start-up may start the clock before the game does: the game's time is
// 0 all the same when start-up ends, and later starts do not move it back.
TEST_F(StartupTest, TheGameTimeIsZeroWhenStartUpEnds) {
    ASSERT_EQ(clock_start(), 1);
    host_advance_us(2000000);
    ASSERT_EQ(clock_now(), 180);
    testing::internal::CaptureStdout();
    int result = 99;
    ASSERT_EQ(start(&result), 1000);
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(result, 0) << log();
    EXPECT_EQ(clock_now(), 0);
    host_advance_us(1000000);
    EXPECT_EQ(clock_start(), 0);  // the sound-volume control retrying sound
    EXPECT_EQ(clock_now(), 90);
}

TEST_F(StartupTest, ScriptModuleCannotStart) {
    script_init();
    int result = 0;
    EXPECT_EQ(start(&result), 1000);
    EXPECT_EQ(result, -1);
    EXPECT_EQ(steps(), then_shut_down(upto("script_init")));
    EXPECT_TRUE(logged("Error in Script: Couldn't init module, not enough memory\n"));
    EXPECT_FALSE(std::filesystem::exists(dir->path() + "/varno.opt"));  // never read: not written
}

TEST_F(StartupTest, ResourceManagerCannotStart) {
    res_init(10, 1000);
    int result = 0;
    EXPECT_EQ(start(&result), 1000);
    EXPECT_EQ(result, -1);
    EXPECT_EQ(steps(), upto("res_init"));
}

TEST_F(StartupTest, StartScriptFails) {
    std::filesystem::remove(dir->path() + "/varno.scr");
    int result = 0;
    EXPECT_EQ(start(&result), 1000);
    EXPECT_EQ(result, -1);
    EXPECT_EQ(steps(), upto("script_run_startup"));
    EXPECT_TRUE(logged("Error in resfiles: "));
}

TEST_F(StartupTest, KeyboardExitsWithoutShutDown) {
    kbd_install();
    EXPECT_EQ(start(), -1);
    EXPECT_EQ(steps(), upto("kbd_install"));
    EXPECT_TRUE(logged("Error in keyboard: Couldn't initialize\n"));
}

TEST_F(StartupTest, InputCannotBeSetUp) {
    std::filesystem::remove(dir->path() + "/varno.cfg");
    dir->write("input.scr", "ACTION (ACT_PAUSE, DEV_KEYBOARD, 25, 25, 1.0, TRUE, 0.3)\nENDSCRIPT");
    int result = 0;
    EXPECT_EQ(start(&result), 1000);
    EXPECT_EQ(result, -1);
    EXPECT_EQ(steps(), upto("input_init"));
    EXPECT_TRUE(logged("Error in Config: Could not open"));
    game_shutdown();
    // The user's bindings were never read, so they are not written over.
    EXPECT_EQ(dir->read("input.scr"), "ACTION (ACT_PAUSE, DEV_KEYBOARD, 25, 25, 1.0, TRUE, 0.3)\nENDSCRIPT");
}

TEST_F(StartupTest, VideoModuleExitsWithOne) {
    char text[80];
    vid_init(text, sizeof text);
    EXPECT_EQ(start(), 1);
    EXPECT_EQ(steps(), then_shut_down(upto("vid_init")));
    EXPECT_TRUE(logged("Error in VidMode: VidMode module already initted.\n"));
}

TEST_F(StartupTest, PlayModeTheCardCannotShow) {
    PcVideoCardConfig vga_only;
    vga_only.vbe = false;
    pc_video_install(vga_only);
    vid_forget_card();
    int result = 0;
    EXPECT_EQ(start(&result), 1000);
    EXPECT_EQ(result, -1);
    EXPECT_EQ(steps(), upto("render_init"));
}

TEST_F(StartupTest, GameScriptMissing) {
    // A RES file opened after the game's own gives a team count script that
    // cannot run.
    dir->write("over.res", ResBuilder().text("gteamscr", "game_teams (0)").build());
    dir->write("varno.scr", "ADDRESFILE (varno.res)\nADDRESFILE (over.res)\nENDSCRIPT");
    int result = 0;
    EXPECT_EQ(start(&result), 1000);
    EXPECT_EQ(result, -1);
    EXPECT_EQ(steps(), upto("game_init"));
    EXPECT_TRUE(logged("Error in gteamscr: Couldn't parse script\n"));
}

TEST_F(StartupTest, ClipPlayerExitsWithOne) {
    clip_init();
    EXPECT_EQ(start(), 1);
    EXPECT_EQ(steps(), then_shut_down(upto("clip_init")));
    EXPECT_TRUE(logged("Error in Video: Error initting\n"));
}

TEST_F(StartupTest, MissingBallMaskGoesOn) {
    std::filesystem::remove(dir->path() + "/models/bmask.bmp");
    int result = 99;
    EXPECT_EQ(start(&result), 1000);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(startup_ball_mask(), nullptr);
    EXPECT_TRUE(logged("Error in Ball: Trouble creating ball marker\n"));
}

TEST_F(StartupTest, TooLittleMemoryAtTheSecondCheck) {
    plat_set_free_memory(1499999);
    testing::internal::CaptureStdout();
    const int code = start();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(code, -1);
    Steps second_check = upto("rw_raster_read");
    second_check.push_back("plat_free_memory");
    EXPECT_EQ(steps(), then_shut_down(second_check));
    // The first check only warns; the second stops the game.
    EXPECT_NE(out.find("Sorry, you need 1 more bytes to run Varno.\n\nMemory status ---- 1499999 bytes free.\n\n"),
              std::string::npos);
    EXPECT_NE(out.find("Sorry, you need 1 more bytes of memory to run Varno.\n"), std::string::npos);
    EXPECT_TRUE(logged("Error in : Sorry, you need 1 more bytes to run Varno.\n\n"));
}

TEST(StartupMemory, FirstCheckWarnsAndGoesOn) {
    TempDir dir;
    testing::internal::CaptureStdout();
    startup_memory_check(1400000);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Sorry, you need 100000 more bytes to run Varno.\n\nMemory status ---- 1400000 bytes free.\n\n");
    testing::internal::CaptureStdout();
    startup_memory_check(1500000);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Memory status ---- 1500000 bytes free.\n\n");
}

TEST(StartupMemory, BudgetIsThreeQuartersOfTheFreeMemory) {
    TempDir dir;
    CatchExit catcher;
    ASSERT_EQ(res_init(300, 1 << 30), 1);
    startup_set_budget(4000000);
    EXPECT_EQ(res_budget(), 3000000);
    startup_set_budget(4000001);
    EXPECT_EQ(res_budget(), 3000000);
    // Free memory beyond 32 bits keeps its arithmetic.
    startup_set_budget(8000000000LL);
    EXPECT_EQ(res_budget(), 6000000000LL);

    // Resources that stay loaded beyond the budget stop the game.
    dir.write("big.res", ResBuilder().add("Big", RES_COPY, std::string(3100000, 'b')).build());
    ASSERT_EQ(res_add_file("big.res"), 1);
    ResEntry* big = nullptr;
    ASSERT_NE(res_open("Big", &big), nullptr);
    try {
        startup_set_budget(4000000);
        ADD_FAILURE() << "no exit";
    } catch (const ExitCalled& e) {
        EXPECT_EQ(e.code, -1);
    }
    game_shutdown_reset();
}

}  // namespace
