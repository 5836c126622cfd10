#include "core/input.h"

#include "core/err.h"
#include "core/game.h"
#include "core/options.h"
#include "core/res.h"
#include "core/script.h"
#include "support/exit_hook.h"
#include "support/res_builder.h"

#include <gtest/gtest.h>

#include <cstring>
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

}  // namespace
