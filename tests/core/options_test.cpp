/*
 * Tests how the options file varno.opt is read and written back, and how input_read_config takes
 * the display mode and tracker settings from varno.cfg. A typical test puts a file in a temporary
 * folder, calls opt_read, checks g_options and the log, then calls opt_write and compares what is
 * on disk. The outcome of opt_read is remembered until opt_write, where it decides whether the
 * file is replaced, left alone or first kept as .bad, so the order of the two calls matters. The
 * options, the configuration path and the control data are globals, which the fixtures reset
 * around each test.
 */
#include "core/options.h"

#include "core/err.h"
#include "core/game.h"
#include "devices/joy.h"
#include "support/exit_hook.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

namespace {

// Gives each test an empty folder and default options. The folder member exists before SetUp runs,
// so the opt_read there finds no file.
class OptionsFiles : public ::testing::Test {
protected:
    // The joystick centre is zeroed by hand because opt_set_defaults leaves it alone. The closing
    // opt_read makes the code forget a bad or unreadable file that an earlier test left in its
    // memory; without it the first opt_write could act on that old finding.
    void SetUp() override {
        std::strcpy(g_game.config_path, ".\\");
        joy_reset();
        opt_set_defaults();
        g_options.joy_centre_x = g_options.joy_centre_y = 0;
        opt_read();  // no file here: defaults, nothing kept as bad
    }
    // TheConfigurationFolder ends with a path to a folder that does not exist, so the path must be
    // put back for the tests that follow.
    void TearDown() override {
        std::strcpy(g_game.config_path, ".\\");
        opt_set_defaults();
    }
    // Closes the log before reading it, so that the file holds all that was said so far. A missing
    // log reads as "", which is why tests call this, delete Disp_Err.err and then compare only
    // what is logged afterwards.
    std::string log() {
        err_log_close();
        return dir.read("Disp_Err.err");
    }
    TempDir dir;
};

// Twenty numbers and then the player's name. The blank at the end belongs to the line: it
// separates the last number from a name that is empty here.
constexpr const char* kDefaultsLine =
    "0 1 1 1 0.500000 0.500000 0.500000 0.500000 1 0.000000 0.000000 0.000000 0.000000 0 0 0 0 0 0 0.100000 ";

TEST_F(OptionsFiles, RoundTrip) {
    // The fractions used, such as 0.25, 1.25 and 0.125, are exact in binary and need fewer than
    // six decimals, so they survive the text form unchanged.
    Options& o = g_options;
    o.reserved = 1;
    o.animations = 0;
    o.sound_volume = 0.25f;
    o.turn_rate = 1.0f;
    std::strcpy(o.player_name, "Ann Lee");
    o.joy_x_above = 1.25;
    o.joy_y_below = -0.5;
    o.joy_centre_buttons = -16;
    o.joy_button_1 = 1;
    o.joy_button_2 = 2;
    o.joy_centre_x = 24;
    o.joy_centre_y = 26;
    o.direct_steering = 1;
    o.auto_centre = 0.125;
    ASSERT_EQ(opt_write(), 1);
    EXPECT_STREQ(o.player_name, "Ann Lee");  // the record keeps its blanks
    // Fields are separated by blanks, so a blank inside the name is stored as '~' and turned back
    // when read.
    EXPECT_EQ(dir.read("varno.opt"),
              "1 0 1 1 0.250000 0.500000 0.500000 1.000000 1 1.250000 0.000000 0.000000 -0.500000 -16 1 2 24 26 1 "
              "0.125000 Ann~Lee");

    // Wipes what was just written from memory, so that the values checked below can only come from
    // the file.
    opt_set_defaults();
    o.joy_centre_x = o.joy_centre_y = 0;
    ASSERT_EQ(opt_read(), 1);
    EXPECT_EQ(o.reserved, 1);
    EXPECT_EQ(o.animations, 0);
    EXPECT_FLOAT_EQ(o.sound_volume, 0.25f);
    EXPECT_FLOAT_EQ(o.turn_rate, 1.0f);
    EXPECT_STREQ(o.player_name, "Ann Lee");
    EXPECT_DOUBLE_EQ(o.joy_x_above, 1.25);
    EXPECT_DOUBLE_EQ(o.joy_y_below, -0.5);
    EXPECT_EQ(o.joy_centre_buttons, -16);
    EXPECT_EQ(o.joy_button_2, 2);
    EXPECT_EQ(o.joy_centre_x, 24);
    EXPECT_EQ(o.joy_centre_y, 26);
    EXPECT_EQ(o.direct_steering, 0);  // cleared whenever the file is read
    EXPECT_DOUBLE_EQ(o.auto_centre, 0.125);
    EXPECT_EQ(log(), "");

    // An empty name is written as nothing and read back as empty. The
    // defaults leave the joystick centre as it was.
    opt_set_defaults();
    EXPECT_EQ(o.joy_centre_x, 24);
    o.joy_centre_x = o.joy_centre_y = 0;
    ASSERT_EQ(opt_write(), 1);
    EXPECT_EQ(dir.read("varno.opt"), kDefaultsLine);
    ASSERT_EQ(opt_read(), 1);
    EXPECT_STREQ(o.player_name, "");
    opt_write();
    EXPECT_FALSE(std::filesystem::exists("varno.opt.bad"));
}

TEST_F(OptionsFiles, FieldsOutOfRange) {
    struct Case {
        const char* what;
        const char* file;
        const char* written;  // "varno.opt" as shut-down writes it back
        bool logged;
    };
    // Each field is judged on its own: of the volumes "3.5 nan -0.1 0.75" the first three fall
    // back to 0.5 and 0.75 stays. A flag other than 0 or 1 becomes 0 without a word. Control kind
    // 258 is 256 + 2, yet it must not pass as kind 2; it is refused, logged and replaced by 1.
    // Kind 2 itself turns into 1 silently when no joystick is present, and a name cut to 11
    // characters is not logged either.
    const Case cases[] = {
        {"a first flag of 7 reads as 0",
         "7 1 2 -1 0.5 0.5 0.5 0.5 1 0 0 0 0 0 0 0 0 0 0 0.1 x",
         "0 1 0 0 0.500000 0.500000 0.500000 0.500000 1 0.000000 0.000000 0.000000 0.000000 0 0 0 0 0 0 0.100000 x",
         false},
        {"the joystick without a joystick: the mouse",
         "0 1 1 1 0.5 0.5 0.5 0.5 2 0 0 0 0 0 0 0 0 0 1 0.1 x",
         "0 1 1 1 0.500000 0.500000 0.500000 0.500000 1 0.000000 0.000000 0.000000 0.000000 0 0 0 0 0 0 0.100000 x",
         false},
        {"a control kind that is no byte's worth",
         "0 1 1 1 0.5 0.5 0.5 0.5 258 0 0 0 0 0 0 0 0 0 0 0.1 x",
         "0 1 1 1 0.500000 0.500000 0.500000 0.500000 1 0.000000 0.000000 0.000000 0.000000 0 0 0 0 0 0 0.100000 x",
         true},
        {"volumes outside 0..1 and not numbers",
         "0 1 1 1 3.5 nan -0.1 0.75 1 inf 0 0 0 0 0 0 0 0 0 nan x",
         "0 1 1 1 0.500000 0.500000 0.500000 0.750000 1 0.000000 0.000000 0.000000 0.000000 0 0 0 0 0 0 0.100000 x",
         true},
        // Written back with "%lf", a huge scale would make a line of hundreds of digits.
        {"a joystick scale too large to write back",
         "0 1 1 1 0.5 0.5 0.5 0.75 1 1e300 0 0 -2e9 0 0 0 0 0 0 0.1 x",
         "0 1 1 1 0.500000 0.500000 0.500000 0.750000 1 0.000000 0.000000 0.000000 0.000000 0 0 0 0 0 0 0.100000 x",
         true},
        {"a 15-character name is cut to 11",
         "0 1 1 1 0.5 0.5 0.5 0.5 1 0 0 0 0 0 0 0 0 0 0 0.1 Fifteen~Chars~~",
         "0 1 1 1 0.500000 0.500000 0.500000 0.500000 1 0.000000 0.000000 0.000000 0.000000 0 0 0 0 0 0 0.100000 "
         "Fifteen~Cha",
         false},
    };
    // A refused value is said in the log, and the player's own file is kept
    // as .bad beside the one written back.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dir.write("varno.opt", c.file);
        // A .bad file from the case before would make the check for its existence pass or fail for
        // the wrong reason.
        std::filesystem::remove("varno.opt.bad");
        log();
        std::filesystem::remove("Disp_Err.err");
        ASSERT_EQ(opt_read(), 1);
        EXPECT_EQ(!log().empty(), c.logged) << log();
        ASSERT_EQ(opt_write(), 1);
        EXPECT_EQ(dir.read("varno.opt"), c.written);
        // A logged refusal and a .bad copy go together: silent corrections leave no copy, and a
        // copy holds the player's file byte for byte.
        EXPECT_EQ(std::filesystem::exists("varno.opt.bad"), c.logged);
        if (c.logged) {
            EXPECT_EQ(dir.read("varno.opt.bad"), c.file);
        }
    }
    // The last case of the table leaves its name in g_options: 15 characters cut to 11.
    EXPECT_EQ(std::strlen(g_options.player_name), 11u);
}

TEST_F(OptionsFiles, AFileThatFailsToParseIsKeptAsBad) {
    const std::string damaged = "0 0 1 1 0.25 0.5 oops 0.5 1";
    dir.write("varno.opt", damaged);
    // Damage does not make the read fail: opt_read returns 1 and the options are usable, part from
    // the file and part defaults.
    ASSERT_EQ(opt_read(), 1);
    EXPECT_EQ(g_options.animations, 0);               // read before the damage
    EXPECT_FLOAT_EQ(g_options.sound_volume, 0.25f);
    EXPECT_FLOAT_EQ(g_options.steer_accel, 0.5f);     // the default from there on
    EXPECT_EQ(g_options.control_kind, OPT_CONTROL_MOUSE);
    EXPECT_NE(log().find("Error in Options: Field 7 of .\\varno.opt"), std::string::npos);
    ASSERT_EQ(opt_write(), 1);
    EXPECT_EQ(dir.read("varno.opt.bad"), damaged);
    // rfind with position 0 can match only at the start, so this checks how the line begins.
    EXPECT_EQ(dir.read("varno.opt").rfind("0 0 1 1 0.250000 0.500000 0.500000 0.500000 1 ", 0), 0u);
    // Written once more, the kept file stays as it was.
    ASSERT_EQ(opt_write(), 1);
    EXPECT_EQ(dir.read("varno.opt.bad"), damaged);
}

// What start-up finds in place of "varno.opt" decides shut-down: a file that
// is there but unreadable is left alone; an empty one is replaced; a damaged
// one is kept as .bad first.
TEST_F(OptionsFiles, WhatIsFoundDecidesWhatIsWritten) {
    using namespace std::string_literals;
    struct Case {
        const char* what;
        std::function<void()> make;
        const char* logged;  // a part of the log line; "" for none
        bool written;
        std::string bad;  // what varno.opt.bad holds, "" for none
    };
    // The s suffix keeps the text beyond the NUL, where a plain C string would end. "0 0 1 1 0.25"
    // is 12 characters long, so the NUL stands at byte 12, counted from 0.
    const std::string nul = "0 0 1 1 0.25\0 0.5"s;
    const Case cases[] = {
        {"missing", [] {}, "", true, ""},
        {"a folder", [] { std::filesystem::create_directory("varno.opt"); },
         "Couldn't read .\\varno.opt (it is a folder); using the defaults, and the file is left as it is", false, ""},
        {"a link to itself", [] { std::filesystem::create_symlink("varno.opt", "varno.opt"); },
         "Couldn't read .\\varno.opt (Too many levels of symbolic links)", false, ""},
        {"empty", [this] { dir.write("varno.opt", " \n"); }, ".\\varno.opt is empty; using the defaults", true, ""},
        {"a NUL byte", [&] { dir.write("varno.opt", nul); }, ".\\varno.opt holds a NUL byte at byte 12", true, nul},
        {"far too long", [this] { dir.write("varno.opt", std::string(70000, '1')); }, "longer than 65536 bytes",
         true, std::string(70000, '1')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // remove_all also takes away the folder or the looping link that the previous case made.
        std::filesystem::remove_all("varno.opt");
        std::filesystem::remove_all("varno.opt.bad");
        c.make();
        log();
        std::filesystem::remove("Disp_Err.err");
        ASSERT_EQ(opt_read(), 1);
        const std::string logged = log();
        if (*c.logged) {
            EXPECT_NE(logged.find(c.logged), std::string::npos) << logged;
        } else {
            EXPECT_EQ(logged, "");
        }
        // Only the NUL case gets a value from its file. The 70000 digits are kept as .bad too, but
        // none of them is used, so the volume there is the default 0.5.
        EXPECT_EQ(g_options.sound_volume, c.bad == nul ? 0.25f : 0.5f);  // what came before the NUL is read
        EXPECT_EQ(opt_write(), c.written ? 1 : 0);
        std::error_code ec;
        // The error_code form is needed for the link to itself, whose status cannot be read; the
        // plain form would throw.
        EXPECT_EQ(std::filesystem::is_regular_file("varno.opt", ec), c.written);
        if (c.written) {
            EXPECT_EQ(dir.read("varno.opt").substr(0, 7), c.bad == nul ? "0 0 1 1" : "0 1 1 1");
        }
        EXPECT_EQ(std::filesystem::exists("varno.opt.bad"), !c.bad.empty());
        if (!c.bad.empty()) {
            EXPECT_EQ(dir.read("varno.opt.bad"), c.bad);
        }
    }
}

// Shut-down never replaces the player's file without its bad copy, says every
// write that fails, and the next start clears what a killed writer left.
TEST_F(OptionsFiles, FailedWritesAreLoggedAndLoseNothing) {
    dir.write("varno.opt", "0 1 oops");
    // Makes varno.opt.bad a folder with a file in it, so that the damaged options cannot be kept
    // under that name.
    dir.write("varno.opt.bad/in the way", "");
    ASSERT_EQ(opt_read(), 1);
    log();
    std::filesystem::remove("Disp_Err.err");
    // With no bad copy possible, the write is given up and the damaged file stays, rather than
    // being lost.
    EXPECT_EQ(opt_write(), 0);
    EXPECT_EQ(dir.read("varno.opt"), "0 1 oops");
    EXPECT_NE(log().find("Couldn't keep .\\varno.opt as .\\varno.opt.bad ("), std::string::npos) << log();

    // A sound file needs no bad copy, so the folder still in the way plays no part from here on.
    dir.write("varno.opt", kDefaultsLine);
    dir.write("varno.opt.tmp999999999", "left by a killed game");
    ASSERT_EQ(opt_read(), 1);
    EXPECT_FALSE(std::filesystem::exists("varno.opt.tmp999999999"));
    // Differs from the file, so a write that went through in spite of the fault would show in it.
    g_options.music = 0;
    ::setenv("VARNO_WRITE_FAULT", "full", 1);
    // The variable makes the write fail as on a full disk. The environment belongs to the whole
    // process, so it is unset right after the call.
    EXPECT_EQ(opt_write(), 0);
    ::unsetenv("VARNO_WRITE_FAULT");
    EXPECT_EQ(dir.read("varno.opt"), kDefaultsLine);
    EXPECT_NE(log().find("Error in Options: Couldn't write .\\varno.opt: No space left on device\n"),
              std::string::npos);
}

TEST_F(OptionsFiles, TheConfigurationFolder) {
    std::filesystem::create_directory("Cfg");
    // The folder on disk is "Cfg": a DOS path with its backslash and other letter case must still
    // find it, for writing and for reading.
    std::strcpy(g_game.config_path, "cfg\\");
    g_options.music = 0;
    ASSERT_EQ(opt_write(), 1);
    EXPECT_TRUE(std::filesystem::exists("Cfg/varno.opt"));
    // Set against the file's value, so that the 0 below must have been read.
    g_options.music = 1;
    opt_read();
    EXPECT_EQ(g_options.music, 0);
    std::strcpy(g_game.config_path, "missing\\");
    EXPECT_EQ(opt_write(), 0);  // cannot be created
}

// Adds the control data that input_read_config fills, on top of the folder, log and reset of
// OptionsFiles.
class ConfigFile : public OptionsFiles {
protected:
    void SetUp() override {
        OptionsFiles::SetUp();
        act = ActData{};
        act_data = &act;
    }
    // act dies with the fixture, so the global pointer to it must be cleared first. The tests also
    // change play_video_mode, which goes back to 1.
    void TearDown() override {
        act_data = nullptr;
        play_video_mode = 1;
        OptionsFiles::TearDown();
    }
    ActData act{};
};

TEST_F(ConfigFile, NumbersInDecimalHexAndOctal) {
    struct Case {
        const char* file;
        uint8_t mode;
        int32_t kind, param;
        bool logged;
    };
    // A line holds eleven numbers: the mode first, the tracker kind second and its parameter last.
    // Prefixes choose the base, so 010 is 8, 0370 is 248 and 0x3F8 is 1016. A number too large for
    // an int ends the reading: after 99999999999 the kind is 0 and the 5 at the end is not taken.
    const Case cases[] = {
        {"2 1 0.0 0.0 0.0 0.0 0 0 0 0 768", 2, 1, 768, false},
        {"0x2 0X3 1.5 2.5 3.5 4.5 0 0 0 0 0x3F8", 2, 3, 0x3F8, false},
        {"01 02\n0 0 0 0\n0 0 0 0\n0370\n", 1, 2, 0370, false},
        {"1 010 0 0 0 0 -0x10 0 0 0 -1", 1, 8, -1, false},
        {"7 0 0 0 0 0 0 0 0 0 0", 1, 0, 0, true},        // no display mode: 320 x 200
        {"258 0 0 0 0 0 0 0 0 0 0", 2, 0, 0, false},     // its low byte is 2
        {"0x101 0 0 0 0 0 0 0 0 0 0", 1, 0, 0, false},   // its low byte is 1
        {"256 0 0 0 0 0 0 0 0 0 0", 1, 0, 0, true},      // its low byte is 0: 320 x 200
        {"2 1 0 0 0 0 0 0 0 0", 2, 1, 0, true},          // ten numbers only
        {"2 99999999999 0 0 0 0 0 0 0 0 5", 2, 0, 0, true},  // no int's worth
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // Cleared for each case, so that a field the reader never reaches shows as 0 and not as
        // the last case's value.
        act = ActData{};
        dir.write("varno.cfg", c.file);
        log();
        std::filesystem::remove("Disp_Err.err");
        // A bad or short line still returns 1, with the fault in the log; -1 is for the cases in
        // MissingFileOrDeviceState.
        ASSERT_EQ(input_read_config(), 1);
        EXPECT_EQ(play_video_mode, c.mode);
        EXPECT_EQ(act.tracker_kind, c.kind);
        EXPECT_EQ(act.tracker_param, c.param);
        EXPECT_EQ(!log().empty(), c.logged);
    }
}

TEST_F(ConfigFile, MissingFileOrDeviceState) {
    EXPECT_EQ(input_read_config(), -1);
    EXPECT_EQ(log(), "Error in Config: Could not open .\\varno.cfg. Run setup.exe to reconfigure.\n");
    // There but unreadable: said so, not taken for missing.
    std::filesystem::create_directory("varno.cfg");
    std::filesystem::remove("Disp_Err.err");
    EXPECT_EQ(input_read_config(), -1);
    EXPECT_EQ(log(), "Error in Config: Could not read .\\varno.cfg: it is a folder.\n");
    std::filesystem::remove("varno.cfg");
    // A good file this time, so that the missing control data is the only reason left for -1.
    dir.write("varno.cfg", "2 0 0 0 0 0 0 0 0 0 0");
    act_data = nullptr;
    EXPECT_EQ(input_read_config(), -1);
    EXPECT_NE(log().find("Error in Config: Control data not present\n"), std::string::npos);
}

}  // namespace
