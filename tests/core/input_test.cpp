#include "core/input.h"

#include "core/err.h"
#include "core/game.h"
#include "core/options.h"
#include "core/res.h"
#include "core/script.h"
#include "support/exit_hook.h"
#include "platform/host/host_internal.h"
#include "support/play_world.h"
#include "support/res_builder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

namespace {

class InputTest : public ::testing::Test {
protected:
    TempDir dir;
    void SetUp() override {
        std::strcpy(g_game.config_path, ".\\");
        script_init();
        res_init(300, 1 << 24);
        dir.write("varno.cfg", "2 0 0.0 0.0 0.0 0.0 0 0 0 0 0\n");
        dir.write("d.res", ResBuilder()
                               .text("DefaultInputScript",
                                     "ACTION (ACT_HORZ_DISPLACE, DEV_KEYBOARD, 75, 77, 1.5, FALSE, 0.0)\n"
                                     "ACTION (ACT_JUMP, DEV_KEYBOARD, 65535, 57, 1.0, TRUE, 0.5)\nENDSCRIPT")
                               .build());
        ASSERT_EQ(res_add_file("d.res"), 1);
    }
    void TearDown() override {
        input_shutdown();
        res_shutdown();
        script_shutdown();
    }
    std::string log() {
        err_log_close();
        return dir.read("Disp_Err.err");
    }
};

TEST_F(InputTest, DefaultsWhenTheFileIsMissingAndTheRoundTrip) {
    ASSERT_EQ(input_init(), 0) << log();
    EXPECT_EQ(play_video_mode, 2);
    ASSERT_EQ(input_actions.count, 2);
    const InputAction* jump = input_action_at(1);
    EXPECT_EQ(jump->action, ACT_JUMP);
    EXPECT_EQ(jump->param_a, -1);  // written 65535, read back as -1
    EXPECT_EQ(jump->param_b, 57);
    EXPECT_EQ(jump->repeat, 1);
    EXPECT_DOUBLE_EQ(jump->interval, 0.5);
    input_shutdown();
    const std::string written = dir.read("input.scr");
    EXPECT_EQ(written,
              "ACTION (ACT_HORZ_DISPLACE, DEV_KEYBOARD, 75, 77, 1.500000, FALSE, 0.000000)\n"
              "ACTION (ACT_JUMP, DEV_KEYBOARD, 65535, 57, 1.000000, TRUE, 0.500000)\n\n\nENDSCRIPT");
    // The file written back reads the same bindings.
    ASSERT_EQ(input_init(), 0);
    EXPECT_EQ(input_script_text(), written);
}

// A file that stops on an error keeps its earlier bindings, and is kept as
// "input.scr.bad" before it is replaced.
TEST_F(InputTest, ABadFileIsKeptAside) {
    const std::string bad = "ACTION (ACT_PAUSE, DEV_KEYBOARD, 25, 25, 1.0, TRUE, 0.3)\n"
                            "ACTION (ACT_FLY, DEV_KEYBOARD, 1, 2, 1.0, TRUE, 0.3)\nENDSCRIPT";
    dir.write("input.scr", bad);
    ASSERT_EQ(input_init(), 0);
    ASSERT_EQ(input_actions.count, 1);
    EXPECT_EQ(input_action_at(0)->action, ACT_PAUSE);
    input_shutdown();
    EXPECT_EQ(dir.read("input.scr.bad"), bad);
    EXPECT_EQ(dir.read("input.scr"),
              "ACTION (ACT_PAUSE, DEV_KEYBOARD, 25, 25, 1.000000, TRUE, 0.300000)\n\n\nENDSCRIPT");
}

// What start-up finds in place of "input.scr": without a binding to use (a
// file missing, unreadable, empty, a folder, or one that fails at its first
// line) the default bindings are used, so the quit key always works. A file
// that is there but unreadable is left as it is; a damaged one is kept as .bad.
TEST_F(InputTest, WithoutABindingTheDefaultsAreUsed) {
    using namespace std::string_literals;
    const std::string pause = "ACTION (ACT_PAUSE, DEV_KEYBOARD, 25, 25, 1.000000, TRUE, 0.300000)\n";
    struct Case {
        const char* what;
        std::function<void()> make;
        const char* logged;
        int bindings;   // 2: the defaults
        bool written;   // input.scr written at shut-down
        std::string bad;  // what input.scr.bad holds, "" for none
    };
    const std::string first_bad = "ACTION (ACT_FLY, DEV_KEYBOARD, 1, 2, 1.0, TRUE, 0.3)\n" + pause;
    const std::string nul = pause + "ACTION (ACT_JUMP\0, DEV_KEYBOARD, 1, 2, 1.0, TRUE, 0.3)\n"s;
    const std::string huge = pause + "ACTION (ACT_JUMP, DEV_KEYBOARD, 65535, 57, 1e300, TRUE, 0.5)\n";
    const std::string key = pause + "ACTION (ACT_JUMP, DEV_KEYBOARD, 70000, 57, 1.0, TRUE, 0.5)\n";
    const Case cases[] = {
        {"empty", [this] { dir.write("input.scr", "\n"); }, ".\\input.scr holds no binding; using DefaultInputScript",
         2, true, ""},
        {"only the end", [this] { dir.write("input.scr", "ENDSCRIPT"); },
         ".\\input.scr holds no binding; using DefaultInputScript", 2, true, "ENDSCRIPT"},
        {"a folder", [] { std::filesystem::create_directory("input.scr"); },
         "Couldn't read .\\input.scr (it is a folder); using DefaultInputScript, and the file is left as it is", 2,
         false, ""},
        {"a link to itself", [] { std::filesystem::create_symlink("input.scr", "input.scr"); },
         "Couldn't read .\\input.scr (Too many levels of symbolic links)", 2, false, ""},
        {"bad at its first line", [&] { dir.write("input.scr", first_bad); },
         ".\\input.scr holds no binding; using DefaultInputScript", 2, true, first_bad},
        {"a NUL byte", [&] { dir.write("input.scr", nul); }, "Error in .\\input.scr: a NUL byte at line 2", 1, true,
         nul},
        {"a scale too large to write back", [&] { dir.write("input.scr", huge); },
         "argument 5 of ACTION is not a finite number in range: '1e300'", 1, true, huge},
        {"a key that is no 16-bit number", [&] { dir.write("input.scr", key); },
         "not a number from -32768 to 65535: 70000", 1, true, key},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all("input.scr");
        std::filesystem::remove_all("input.scr.bad");
        c.make();
        log();
        std::filesystem::remove("Disp_Err.err");
        ASSERT_EQ(input_init(), 0);
        const std::string logged = log();
        EXPECT_NE(logged.find(c.logged), std::string::npos) << logged;
        ASSERT_EQ(input_actions.count, c.bindings);
        EXPECT_EQ(input_action_at(0)->action, c.bindings == 2 ? ACT_HORZ_DISPLACE : ACT_PAUSE);
        EXPECT_EQ(input_write_script(), c.written ? 1 : 0);
        std::error_code ec;
        EXPECT_EQ(std::filesystem::is_regular_file("input.scr", ec), c.written);
        EXPECT_EQ(std::filesystem::exists("input.scr.bad"), !c.bad.empty());
        if (!c.bad.empty()) {
            EXPECT_EQ(dir.read("input.scr.bad"), c.bad);
        }
        input_shutdown();
    }
}

// Every value the file may hold is written back so that it fits its line and
// reads back the same.
TEST_F(InputTest, TheLargestValuesWriteBackAndReadBack) {
    dir.write("input.scr", "ACTION (ACT_HORZ_DISPLACE, DEV_KEYBOARD, -32768, 65535, -1e9, FALSE, 1e9)\n"
                           "ACTION (ACT_JUMP, DEV_KEYBOARD, 0, 57, 1e9, TRUE, -1e9)\nENDSCRIPT");
    ASSERT_EQ(input_init(), 0);
    ASSERT_EQ(input_actions.count, 2);
    const std::string text = input_script_text();
    EXPECT_EQ(text,
              "ACTION (ACT_HORZ_DISPLACE, DEV_KEYBOARD, 32768, 65535, -1000000000.000000, FALSE, 1000000000.000000)\n"
              "ACTION (ACT_JUMP, DEV_KEYBOARD, 0, 57, 1000000000.000000, TRUE, -1000000000.000000)\n\n\nENDSCRIPT");
    input_shutdown();
    ASSERT_EQ(input_init(), 0);
    EXPECT_EQ(input_script_text(), text);
    EXPECT_EQ(input_action_at(0)->param_a, -32768);
    EXPECT_FALSE(std::filesystem::exists("input.scr.bad"));
}

// A write that fails is said; the player's file stays as it was.
TEST_F(InputTest, AFailedWriteIsLogged) {
    const std::string mine = "ACTION (ACT_PAUSE, DEV_KEYBOARD, 25, 25, 1.000000, TRUE, 0.300000)\n\n\nENDSCRIPT";
    dir.write("input.scr", mine);
    dir.write("input.scr.tmp999999999", "left by a killed game");
    ASSERT_EQ(input_init(), 0);
    EXPECT_FALSE(std::filesystem::exists("input.scr.tmp999999999"));
    ::setenv("VARNO_WRITE_FAULT", "readonly", 1);
    input_shutdown();
    ::unsetenv("VARNO_WRITE_FAULT");
    EXPECT_EQ(dir.read("input.scr"), mine);
    EXPECT_NE(log().find("Error in Input setup: Couldn't write .\\input.scr: Read-only file system\n"),
              std::string::npos);
}

TEST_F(InputTest, FailuresOfTheSetUp) {
    std::remove("varno.cfg");
    EXPECT_EQ(input_init(), -1);
    dir.write("varno.cfg", "1 0 0 0 0 0 0 0 0 0 0");
    res_shutdown();
    res_init(300, 1 << 24);  // no default bindings either
    EXPECT_EQ(input_init(), -1);
    const std::string text = log();
    EXPECT_NE(text.find("Error in Config: Could not open .\\varno.cfg. Run setup.exe to reconfigure.\n"),
              std::string::npos);
    EXPECT_NE(text.find("Error in Input setup: Couldn't setup input device scripts!\n"), std::string::npos);
}

TEST_F(InputTest, UnknownNamesStopTheScript) {
    for (const char* line : {"ACTION (ACT_JUMP, DEV_TELEPATHY, 1, 2, 1.0, FALSE, 0.0)\n",
                             "ACTION (ACT_JUMP, DEV_KEYBOARD, 1, 2, 1.0, FALSE)\n",  // six arguments
                             "ACTION (act_jump, DEV_KEYBOARD, 1, 2, 1.0, FALSE, 0.0)\n"}) {
        input_free_actions();
        const std::string text = std::string("ACTION (ACT_PAUSE, DEV_KEYBOARD, 25, 25, 1.0, TRUE, 0.3)\n") + line +
                                 "ACTION (ACT_SNAPSHOT, DEV_KEYBOARD, 1, 2, 1.0, TRUE, 1.0)\nENDSCRIPT";
        EXPECT_NE(script_run_text(text.c_str(), static_cast<int>(text.size()), nullptr, input_commands,
                                  INPUT_COMMAND_COUNT),
                  SCRIPT_OK)
            << line;
        EXPECT_EQ(input_actions.count, 1) << line;  // the bindings before the bad line stay
    }
}

// ---- the poll and the performer ---------------------------------------------------------

using InputPlay = PlayWorld;

TEST_F(InputPlay, KeysHeldAndKeysPressed) {
    bind("ACTION (ACT_PAN_DISPLACE, DEV_KEYBOARD, 75, 77, 1.5, FALSE, 0.0)\n"
         "ACTION (ACT_TILT_DISPLACE, DEV_KEYBOARD, 65535, 57, 2.0, TRUE, 0.0)\n");
    press(77);  // held: +1.5 on every poll
    EXPECT_EQ(poll(), RUN_GO_ON);
    EXPECT_EQ(poll(), RUN_GO_ON);
    EXPECT_FLOAT_EQ(g_view.view_pan, 3.0f);
    release(77);
    press(75);  // the other key: -1.5
    poll();
    EXPECT_FLOAT_EQ(g_view.view_pan, 1.5f);
    release(75);
    poll();
    EXPECT_FLOAT_EQ(g_view.view_pan, 1.5f);

    press(57);  // a repeat binding fires on the press, not while the key is held
    poll();
    poll();
    EXPECT_FLOAT_EQ(g_view.view_tilt, 2.0f);
    EXPECT_EQ(kbd_buffer_pop(), nullptr);  // the poll took the queued presses
}

TEST_F(InputPlay, ARepeatBindingKeepsItsInterval) {
    bind("ACTION (ACT_PAN_DISPLACE, DEV_KEYBOARD, 65535, 57, 1.0, TRUE, 0.5)\n");
    const double presses[] = {10.0, 10.2, 10.45, 10.5, 10.7, 11.1};
    const float expected[] = {1, 1, 1, 2, 2, 3};  // the first press at once, then at most twice a second
    for (int i = 0; i < 6; ++i) {
        set_time(presses[i]);
        press(57);
        release(57);
        poll();
        EXPECT_FLOAT_EQ(g_view.view_pan, expected[i]) << presses[i];
    }
}

TEST_F(InputPlay, MouseButtonEdges) {
    bind("ACTION (ACT_PAN_DISPLACE, DEV_MOUSE_LBUTTON, 0, 1, 1.0, FALSE, 0.0)\n"      // each click
         "ACTION (ACT_TILT_DISPLACE, DEV_MOUSE_RBUTTON, 0, 0, 1.0, FALSE, 0.0)\n"     // each release
         "ACTION (ACT_REVOLVE_DISPLACE, DEV_MOUSE_LBUTTON, 0, 0, 1.0, FALSE, 0.0)\n"  // every poll while up
         "ACTION (ACT_JUMP, DEV_MOUSE_RBUTTON, 1, 1, 1.0, FALSE, 0.0)\n");            // no such pair
    host_mouse_read(true);
    ASSERT_EQ(input_poll_devices(), 0);
    struct Step {
        int button;
        bool down;
        float pan, tilt, revolve;
    };
    const Step steps[] = {
        {0, false, 0, 0, 1},  // both up
        {1, true, 1, 0, 1},   // left pressed: one click
        {0, false, 1, 0, 1},  // held
        {1, false, 1, 0, 1},  // released: up now, but down at the last poll
        {0, false, 1, 0, 2},  // stays up
        {2, true, 1, 0, 3},   // right pressed
        {2, false, 1, 1, 4},  // right released
        {0, false, 1, 1, 5},
    };
    for (const Step& step : steps) {
        if (step.button) host_mouse_set_button(step.button, step.down);
        poll();
        EXPECT_FLOAT_EQ(g_view.view_pan, step.pan);
        EXPECT_FLOAT_EQ(g_view.view_tilt, step.tilt);
        EXPECT_FLOAT_EQ(g_view.view_revolve, step.revolve);
    }
    EXPECT_EQ(players[0].jump_request, 0);
}

TEST_F(InputPlay, NothingDuringATransition) {
    world->transition = 1;
    EXPECT_EQ(input_perform_action(world, local_player, ACT_EXIT_GAME, DEV_KEYBOARD, 1.0, nullptr), RUN_GO_ON);
    EXPECT_EQ(input_perform_action(world, local_player, ACT_PAUSE, DEV_KEYBOARD, 1.0, nullptr), RUN_GO_ON);
    EXPECT_EQ(world_paused, 0);
    bind("ACTION (ACT_EXIT_GAME, DEV_KEYBOARD, 65535, 16, 1.0, FALSE, 0.0)\n");
    press(16);
    EXPECT_EQ(poll(), RUN_GO_ON);
    world->transition = 0;
    EXPECT_EQ(poll(), RUN_QUIT);
}

TEST_F(InputPlay, LocalOnlyActionsAndThePause) {
    Player* other = &players[1];
    EXPECT_EQ(input_perform_action(world, other, ACT_EXIT_GAME, DEV_NOTHING, 1.0, nullptr), RUN_GO_ON);
    input_perform_action(world, other, ACT_PAN_ABSOLUTE, DEV_NOTHING, 40.0, nullptr);
    EXPECT_EQ(g_view.view_pan, 0.0f);
    input_perform_action(world, local_player, ACT_JUMP, DEV_NOTHING, 3.0, nullptr);
    EXPECT_EQ(local_player->jump_request, 1);
    EXPECT_DOUBLE_EQ(local_player->jump_dz, 3.0);

    local_player->direct_steer = 1;
    input_perform_action(world, local_player, ACT_PAUSE, DEV_NOTHING, 1.0, nullptr);
    EXPECT_EQ(world_paused, 1);
    input_perform_action(world, local_player, ACT_HORZ_DISPLACE, DEV_NOTHING, 1.0, nullptr);
    input_perform_action(world, local_player, ACT_JUMP, DEV_NOTHING, 3.0, nullptr);
    EXPECT_EQ(local_player->obj.turn, 0.0);  // nothing moves while paused
    EXPECT_DOUBLE_EQ(local_player->jump_dz, 3.0);
    input_perform_action(world, local_player, ACT_PAUSE, DEV_NOTHING, 1.0, nullptr);
    EXPECT_EQ(world_paused, 0);
    input_perform_action(world, local_player, ACT_HORZ_DISPLACE, DEV_NOTHING, 0.5, nullptr);
    EXPECT_DOUBLE_EQ(local_player->obj.turn, 5.0);  // direct steering: value x 10
    EXPECT_EQ(input_perform_action(world, local_player, ACT_EXIT_GAME, DEV_NOTHING, 1.0, nullptr), RUN_QUIT);
}

TEST_F(InputPlay, ViewTiltLimits) {
    struct Case {
        uint8_t follow;
        double limit, value;
        float tilt;
    };
    const Case cases[] = {{1, -1, 100, 35}, {1, -1, -100, -79}, {0, 60, 100, 60},
                          {0, 60, -100, -60}, {0, -1, 100, 100}, {0, 0, 5, 0}};
    for (const Case& c : cases) {
        g_view.follow = c.follow;
        world->map_tilt_limit = c.limit;
        input_perform_action(world, local_player, ACT_TILT_ABSOLUTE, DEV_NOTHING, c.value, nullptr);
        EXPECT_FLOAT_EQ(g_view.view_tilt, c.tilt) << int(c.follow) << " " << c.limit << " " << c.value;
    }
}

TEST_F(InputPlay, LeavingTheLevel) {
    world_paused = 1;  // paused: the action only lifts the pause
    input_perform_action(world, local_player, ACT_EXIT_LEVEL, DEV_NOTHING, 1.0, nullptr);
    EXPECT_EQ(world_paused, 0);
    EXPECT_EQ(world_quit, 0);
    EXPECT_EQ(local_player->active, 1);

    input_perform_action(world, local_player, ACT_EXIT_LEVEL, DEV_NOTHING, 1.0, nullptr);
    EXPECT_EQ(world_quit, 1);
    EXPECT_EQ(world->transition, 1);
    EXPECT_EQ(teams[0].active, 0);  // its only player left: the team is out
    EXPECT_EQ(local_player->active, 0);
    EXPECT_EQ(world->active_teams, 1u);
    set_time(15.5);  // the fade runs its 5 s, then the level is left
    EXPECT_EQ(world_step(world), RUN_LEAVE_LEVEL);
}

// The sample game's own bindings at 640x480: the view starts at six tenths
// of the screen (384x288 in the middle) and its grow and shrink keys step it
// to the whole screen and back.
TEST_F(InputPlay, TheSampleBindingsSizeTheViewToTheWholeScreen) {
    struct Mode {
        ~Mode() { play_video_mode = VID_MODE_320X200; }  // as the fixture starts every test
    } restore;
    render_shutdown();
    play_video_mode = VID_MODE_640X480;
    ASSERT_EQ(render_init(), 0);
    bind_sample_bindings();
    EXPECT_EQ(g_view.view_width, 384);
    EXPECT_EQ(g_view.view_height, 288);
    double now = 10.0;
    auto tap = [&](int key) {
        now += 0.5;
        set_time(now);
        press(key);
        release(key);
        return poll();
    };
    const int equals = 13, minus = 12, keypad_plus = 78, keypad_minus = 74;
    const int grows[] = {equals, keypad_plus, equals, equals, equals};  // the last one changes nothing
    for (int key : grows) EXPECT_EQ(tap(key), RUN_GO_ON);
    EXPECT_EQ(view_tenths, 10);
    int x = -1, y = -1, w = 0, h = 0;
    rw_camera_get_viewport(g_view.camera, &x, &y, &w, &h);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
    tap(minus);
    tap(keypad_minus);
    EXPECT_EQ(g_view.view_width, 512);
    EXPECT_EQ(g_view.view_height, 384);
}

}  // namespace
