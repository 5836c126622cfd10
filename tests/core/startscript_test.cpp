/*
 * Runs small start scripts in a temporary folder with the resource manager up, and checks which
 * RES files they open and which folder paths they leave in g_game. The RES files are built byte by
 * byte here, so the tests need no data from outside. The fixture's tests call script_run_startup
 * directly, which gives 1 for success and 0 with a reason for failure; the last test goes through
 * game_startup and finds the reason in the log. Since g_game is global, the fixture puts its paths
 * back before and after each test.
 */
#include "core/startscript.h"

#include "core/err.h"
#include "core/game.h"
#include "core/res.h"
#include "core/script.h"
#include "core/startup.h"
#include "devices/plat.h"
#include "support/exit_hook.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include <cstring>
#include <string>
#include <unistd.h>

namespace {

// A RES file of one COPY resource.
std::string one_resource(const std::string& name, const std::string& data) {
    // The data starts at byte 6, behind a 16-bit 1 and a 32-bit offset. The entry with the name,
    // the flag, the size and the data's own offset comes after it. For the data "one" the first
    // offset is 6 + 3 = 9, the byte where that entry begins.
    std::string s;
    // Writes the low byte first, whatever the byte order of the machine that runs the test.
    auto put16 = [&s](uint32_t v) {
        s += static_cast<char>(v);
        s += static_cast<char>(v >> 8);
    };
    auto put32 = [&](uint32_t v) {
        put16(v & 0xFFFF);
        put16(v >> 16);
    };
    put16(1);
    put32(6 + static_cast<uint32_t>(data.size()));
    s += data;
    put16(static_cast<uint32_t>(name.size()));
    s += name;
    put16(RES_COPY);
    put32(static_cast<uint32_t>(data.size()));
    put32(6);
    return s;
}

void set_defaults() {
    std::strcpy(g_game.model_path, "models\\");
    std::strcpy(g_game.video_path, "video\\");
    std::strcpy(g_game.config_path, ".\\");
    std::strcpy(g_game.driver_path, "drivers/");
}

class StartScriptTest : public ::testing::Test {
protected:
    // The temporary folder is also the current one, so scripts and tests can name their files
    // without a path.
    TempDir dir;
    void SetUp() override {
        set_defaults();
        script_init();
        res_init(300, 1 << 20);
    }
    void TearDown() override {
        res_shutdown();
        script_shutdown();
        set_defaults();
    }
    std::string log() {
        // The log is closed before it is read, so that the lines written so far are in the file.
        err_log_close();
        return dir.read("Disp_Err.err");
    }
    int run(const std::string& script, std::string* why = nullptr) {
        dir.write("varno.scr", script);
        return script_run_startup("varno.scr", why);
    }
};

std::string text_of(const char* name) {
    ResEntry* e = nullptr;
    auto* data = static_cast<const char*>(res_get(name, &e));
    return data ? std::string(data, e->size) : "<none>";
}

TEST_F(StartScriptTest, CommandsOpenFilesAndSetFolders) {
    dir.write("one.res", one_resource("Shared", "one"));
    // Both files hold a "Shared", so the lookup below shows that the file opened last wins. The
    // script writes this path with a backslash and other letter case and still has to reach it;
    // the extra argument is dropped.
    dir.write("data/two.res", one_resource("Shared", "two"));
    ASSERT_EQ(run("; the start script\n"
                  "ADDRESFILE (one.res)\n"
                  "ADDRESFILE (DATA\\Two.res, ignored)\n"
                  "SETMODELPATH (art\\models\\)\n"
                  "SETVIDEOPATH (clips\\)\n"
                  "SETCONFIGPATH (cfg\\)\n"
                  "SETDRIVERPATH (drv/)\n"
                  "ENDSCRIPT\n"),
              1);
    EXPECT_EQ(text_of("Shared"), "two");
    EXPECT_STREQ(g_game.model_path, "art\\models\\");
    EXPECT_STREQ(g_game.video_path, "clips\\");
    EXPECT_STREQ(g_game.config_path, "cfg\\");
    EXPECT_STREQ(g_game.driver_path, "drv/");
}

// The start script's author may name files from the root and above the
// current folder.
TEST_F(StartScriptTest, AbsolutePathsAndParentFolders) {
    dir.write("res/one.res", one_resource("One", "1"));
    dir.write("two.res", one_resource("Two", "2"));
    dir.write("game/varno.scr", "ADDRESFILE (" + dir.path() + "\\RES\\one.res)\nADDRESFILE (..\\two.res)\n"
                                "SETMODELPATH (..\\models\\)\nENDSCRIPT\n");
    ASSERT_EQ(::chdir("game"), 0);
    std::string why;
    // The result is only checked once the folder is changed back: a failing ASSERT leaves the test
    // at once and would strand the process in "game".
    const int result = script_run_startup("varno.scr", &why);
    ASSERT_EQ(::chdir(".."), 0);
    ASSERT_EQ(result, 1) << why;
    EXPECT_EQ(text_of("One"), "1");
    EXPECT_EQ(text_of("Two"), "2");
    EXPECT_STREQ(g_game.model_path, "..\\models\\");
}

TEST_F(StartScriptTest, OnlyEndscriptKeepsTheDefaults) {
    // The last line needs no line end. Opening no RES file still counts as success here;
    // game_startup is what insists on one.
    ASSERT_EQ(run("ENDSCRIPT"), 1);
    EXPECT_STREQ(g_game.model_path, "models\\");
    EXPECT_STREQ(g_game.video_path, "video\\");
    EXPECT_STREQ(g_game.config_path, ".\\");
    EXPECT_STREQ(g_game.driver_path, "drivers/");
}

TEST_F(StartScriptTest, Errors) {
    // 79 characters is the longest path accepted; the table below tries 80 and is refused.
    const std::string path79(79, 'p');
    EXPECT_EQ(run("SETMODELPATH (" + path79 + ")\nENDSCRIPT"), 1);
    EXPECT_EQ(std::string(g_game.model_path), path79);

    struct Case {
        std::string script;
        const char* why;
    };
    dir.write("one.res", one_resource("First", "1"));
    // The cases share one resource manager and run in order, so "First", opened by the fourth, is
    // still there after the loop. In the last case the missing blank makes the whole line the
    // function's name, hence "Invalid function" instead of a compile error.
    const std::vector<Case> cases = {
        {"ADDRESFILE\nENDSCRIPT", "Error compiling function: ADDRESFILE"},
        {"SETVIDEOPATH\nENDSCRIPT", "Error compiling function: SETVIDEOPATH"},
        {"SETCONFIGPATH (" + std::string(80, 'c') + ")\nENDSCRIPT", "Error compiling function: SETCONFIGPATH"},
        {"ADDRESFILE (one.res)\nADDRESFILE (missing.res)\nSETMODELPATH (never\\)\nENDSCRIPT",
         "Error compiling function: ADDRESFILE"},
        {"ADDRESFILE (c:\\games\\varno.res)\nENDSCRIPT", "Error compiling function: ADDRESFILE"},
        {"SETMODELPATH(x\\)\nENDSCRIPT", "Invalid function: SETMODELPATH(x\\)"},
    };
    for (const Case& c : cases) {
        std::string why;
        testing::internal::CaptureStdout();
        EXPECT_EQ(run(c.script, &why), 0) << c.script;
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(why, c.why) << c.script;
    }
    // The lines before a failing one stay in force; the lines after it never run.
    EXPECT_EQ(text_of("First"), "1");
    // Neither SETMODELPATH in the table took effect: one stands after a failing line, the other
    // isn't recognised.
    EXPECT_STREQ(g_game.model_path, path79.c_str());
    EXPECT_NE(log().find("A folder path of 80 characters is too long (at most 79)"), std::string::npos);

    testing::internal::CaptureStdout();
    run("ADDRESFILE (missing.res)\nENDSCRIPT");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error opening RES file missing.res.\n");

    std::string why;
    EXPECT_EQ(script_run_startup("nothing.scr", &why), 0);
    EXPECT_EQ(why, "Couldn't open file: nothing.scr");
}

// Start-up's step 5: without a start script, with one that fails, that is not
// a file, or that opens no RES file (empty, or cut before its ADDRESFILE
// line), start-up fails and says why under "resfiles".
TEST(StartupStartScript, FailureEndsStartUp) {
    TempDir dir;
    CatchExit exits;
    plat_set_free_memory(64 << 20);
    struct Case {
        std::function<void()> make;
        const char* line;
    };
    const Case cases[] = {
        {[] {}, "Error in resfiles: Couldn't run the start script varno.scr: Couldn't open file: varno.scr\n"},
        {[&] { dir.write("varno.scr", "ADDRESFILE (gone.res)\nENDSCRIPT"); },
         "Error in resfiles: Couldn't run the start script varno.scr: Error compiling function: ADDRESFILE\n"},
        {[&] { dir.write("varno.scr", "ADDRESFILE (gone.r"); },
         "Error in resfiles: Couldn't run the start script varno.scr: Error compiling function: ADDRESFILE (its "
         "argument list is not closed)\n"},
        {[&] { dir.write("varno.scr", ""); },
         "Error in resfiles: The start script varno.scr opened no RES file: it needs an ADDRESFILE line\n"},
        {[&] { dir.write("varno.scr", "; the RES files\nSETMODELPATH (models\\)\n"); },
         "Error in resfiles: The start script varno.scr opened no RES file: it needs an ADDRESFILE line\n"},
        {[] { std::filesystem::create_directory("varno.scr"); },
         "Error in resfiles: Couldn't run the start script varno.scr: Couldn't open file: varno.scr (it is a "
         "folder)\n"},
    };
    for (const Case& c : cases) {
        // The script may be a file, a folder or absent, and remove_all copes with all three. The
        // old log goes too, so a line found below comes from this case.
        std::filesystem::remove_all("varno.scr");
        std::filesystem::remove("Disp_Err.err");
        c.make();
        game_shutdown_reset();
        testing::internal::CaptureStdout();
        EXPECT_EQ(game_startup(), -1);
        testing::internal::GetCapturedStdout();
        // A failed start script makes game_startup return with modules still up. Without this call
        // script_init would fail in the next case.
        game_shutdown();
        err_log_close();
        const std::string log = dir.read("Disp_Err.err");
        EXPECT_NE(log.find(c.line), std::string::npos) << log;
    }
    game_shutdown_reset();
    plat_set_free_memory(-1);
}

}  // namespace
