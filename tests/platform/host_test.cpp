#include "platform/host/host.h"
#include "platform/host/input_file.h"

#include "devices/joy.h"
#include "support/exit_hook.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// A headless host opened fresh for each test, with the given settings.
class HeadlessHost : public ::testing::Test {
protected:
    void open_with(std::vector<std::pair<const char*, std::string>> settings = {}) {
        host_close();
        for (auto& [k, v] : settings) ::setenv(k, v.c_str(), 1);
        ::setenv("VARNO_HOST", "headless", 1);
        ASSERT_TRUE(host_open());
        for (auto& [k, v] : settings) ::unsetenv(k);
    }
    void TearDown() override { host_close(); }
};

TEST(HostPath, MapsDosNamesCaseInsensitively) {
    TempDir dir;
    dir.write("Models/Arena.RWX", "x");
    dir.write("models2/a.rwx", "exact");
    dir.write("models2/A.rwx", "upper");
    dir.write("varno.opt", "1");
    struct Case {
        const char* dos;
        HostPathUse use;
        bool ok;
        const char* real;
    };
    const Case cases[] = {
        {"models\\arena.rwx", HostPathUse::Read, true, "Models/Arena.RWX"},
        {".\\varno.opt", HostPathUse::Read, true, "varno.opt"},
        {"models2\\a.rwx", HostPathUse::Read, true, "models2/a.rwx"},  // an exact match wins
        {"models2\\A.RWX", HostPathUse::Read, true, "models2/A.rwx"},
        {"MODELS\\", HostPathUse::Read, true, "Models/"},
        {"models\\new.rwx", HostPathUse::Read, false, ""},
        {"models\\new.rwx", HostPathUse::Write, true, "Models/new.rwx"},
        {"nofolder\\new.rwx", HostPathUse::Write, false, ""},
        {"C:\\varno.opt", HostPathUse::Read, false, ""},
        {"models\\..\\VARNO.OPT", HostPathUse::Read, true, "Models/../varno.opt"},
        {"..\\", HostPathUse::Read, true, "../"},
        {"", HostPathUse::Read, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dos);
        std::string real, why;
        EXPECT_EQ(host_map_path(c.dos, c.use, &real, &why), c.ok) << why;
        if (c.ok) {
            EXPECT_EQ(real, c.real);
        } else {
            EXPECT_FALSE(why.empty());
        }
    }
}

// Absolute names are the start script author's to give; they are matched
// without regard to case below the root too.
TEST(HostPath, AbsoluteNamesAndParentFolders) {
    TempDir dir;
    dir.write("Sub/Ball.rwx", "x");
    const std::string here = std::filesystem::path(dir.path()).filename().string();
    std::string real, why;
    ASSERT_TRUE(host_map_path(dir.path() + "\\sub\\BALL.RWX", HostPathUse::Read, &real, &why)) << why;
    EXPECT_EQ(real, dir.path() + "/Sub/Ball.rwx");
    ASSERT_TRUE(host_map_path("sub\\..\\..\\" + here + "\\sub\\ball.rwx", HostPathUse::Read, &real, &why)) << why;
    EXPECT_EQ(real, "Sub/../../" + here + "/Sub/Ball.rwx");
    EXPECT_TRUE(host_map_path(dir.path() + "/sub/new.rwx", HostPathUse::Write, &real, &why)) << why;
    EXPECT_FALSE(host_map_path("/no/such/folder/a.rwx", HostPathUse::Read, &real, &why));
}

// Names from a network peer stay below the current folder.
TEST(HostPath, ConfinedNamesStayBelowTheFolder) {
    TempDir dir;
    dir.write("save/Net.sav", "x");
    struct Case {
        const char* name;
        bool ok;
    };
    const Case cases[] = {
        {"save\\net.sav", true},   {"/etc/passwd", false},          {"\\etc\\passwd", false},
        {"save\\..\\x", false},   {"..", false},                   {"C:\\save\\net.sav", false},
        {"", false},
    };
    for (const Case& c : cases) {
        std::string real, why;
        EXPECT_EQ(host_map_confined_path(c.name, HostPathUse::Read, &real, &why), c.ok) << c.name << ": " << why;
        if (!c.ok) {
            EXPECT_FALSE(why.empty()) << c.name;
        }
    }
}

TEST(HostFiles, WholeFileWritesAndBadKeeping) {
    TempDir dir;
    dir.write("Input.scr", "old");
    ASSERT_TRUE(host_write_file("input.scr", "new", 3));
    EXPECT_EQ(dir.read("Input.scr"), "new");  // the existing file is replaced, its name kept
    EXPECT_TRUE(host_keep_bad("input.scr"));
    EXPECT_EQ(dir.read("Input.scr.bad"), "new");
    EXPECT_EQ(dir.read("Input.scr"), "new");  // a copy: the file stays until a new one replaces it
    EXPECT_FALSE(host_write_file("missing\\x.opt", "a", 1));
    for (auto& e : std::filesystem::directory_iterator(dir.path()))
        EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos);  // no temporary left
}

// Only regular files are opened for reading: nothing in place of a file can
// block the game, and what is there but unreadable is told from what is missing.
TEST(HostFiles, ReadsOnlyRegularFiles) {
    TempDir dir;
    dir.write("plain.txt", "text");
    std::filesystem::create_directory("folder");
    ASSERT_EQ(::mkfifo("fifo", 0644), 0);
    std::filesystem::create_symlink("/dev/zero", "zero");
    std::filesystem::create_symlink("loop", "loop");
    std::filesystem::create_symlink("nowhere", "dangling");
    struct Case {
        const char* name;
        HostRead status;
        const char* why;
    };
    const Case cases[] = {
        {"PLAIN.TXT", HostRead::Ok, ""},
        {"missing.txt", HostRead::Missing, "no such file or folder: missing.txt"},
        {"dangling", HostRead::Missing, "No such file or directory"},
        {"folder", HostRead::Unreadable, "it is a folder"},
        {"fifo", HostRead::Unreadable, "it is a FIFO"},
        {"zero", HostRead::Unreadable, "it is a device"},
        {"loop", HostRead::Unreadable, "Too many levels of symbolic links"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HostRead status = HostRead::TooLarge;
        std::string why;
        FILE* f = host_open_read(c.name, &status, &why);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(f != nullptr, c.status == HostRead::Ok);
        EXPECT_EQ(why, c.why);
        if (f) std::fclose(f);
        f = host_fopen(c.name, "rb");  // every reader goes through the same door
        EXPECT_EQ(f != nullptr, c.status == HostRead::Ok);
        if (f) std::fclose(f);
        std::string data = "old";
        EXPECT_EQ(host_read_file(c.name, 100, &data), c.status);
        EXPECT_EQ(data, c.status == HostRead::Ok ? "text" : "");
    }
    std::string data;
    EXPECT_EQ(host_read_file("plain.txt", 3, &data), HostRead::TooLarge);
    EXPECT_EQ(data, "");
}

// A reader stops at the size the file had when it was opened, however much
// is added behind it; seeking and rewinding see the same size.
TEST(HostFiles, ReadsEndAtTheSizeTheFileHadWhenOpened) {
    TempDir dir;
    dir.write("grows", "0123456789");
    FILE* f = host_open_read("grows");
    ASSERT_NE(f, nullptr);
    std::ofstream("grows", std::ios::binary | std::ios::app) << std::string(5000, 'x');
    char buf[64] = {};
    EXPECT_EQ(std::fread(buf, 1, sizeof buf, f), 10u);
    EXPECT_TRUE(std::feof(f));
    ASSERT_EQ(std::fseek(f, 0, SEEK_END), 0);
    EXPECT_EQ(std::ftell(f), 10);
    ASSERT_EQ(std::fseek(f, 4, SEEK_SET), 0);
    EXPECT_EQ(std::fgetc(f), '4');
    EXPECT_NE(std::fseek(f, -20, SEEK_CUR), 0);
    std::rewind(f);
    EXPECT_EQ(std::fread(buf, 1, sizeof buf, f), 10u);
    std::fclose(f);
}

bool any_temp() {
    for (auto& e : std::filesystem::directory_iterator("."))
        if (e.path().filename().string().find(".tmp") != std::string::npos) return true;
    return false;
}

// A write that fails says why and leaves the target as it was, with no
// temporary file behind; the test settings fail writes as a full disk and a
// read-only folder do.
TEST(HostFiles, FailedWritesLeaveTheTargetAsItWas) {
    TempDir dir;
    dir.write("varno.opt", "mine");
    std::filesystem::create_directory("taken");
    struct Case {
        const char* fault;
        const char* name;
        const char* why;
    };
    const Case cases[] = {
        {"full", "varno.opt", "No space left on device"},
        {"readonly", "varno.opt", "Read-only file system"},
        {"", "missing\\varno.opt", "no such file or folder: missing\\varno.opt"},
        {"", "taken", "Is a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + std::string(" ") + c.fault);
        ::setenv("VARNO_WRITE_FAULT", c.fault, 1);
        std::string why;
        EXPECT_FALSE(host_write_file(c.name, "new", 3, &why));
        ::unsetenv("VARNO_WRITE_FAULT");
        EXPECT_EQ(why, c.why);
        EXPECT_EQ(dir.read("varno.opt"), "mine");
        EXPECT_TRUE(std::filesystem::is_directory("taken"));
        EXPECT_FALSE(any_temp());
    }
    EXPECT_TRUE(host_write_file("varno.opt", "new", 3));
    EXPECT_EQ(dir.read("varno.opt"), "new");
}

// The bad copy is a second name for the file (or a copy): the file itself
// stays until a new one replaces it. When the copy cannot be made, keeping
// fails, and the file is still there.
TEST(HostFiles, KeepingABadFileLeavesTheFileInPlace) {
    TempDir dir;
    dir.write("input.scr", "damaged");
    std::string why;
    ASSERT_TRUE(host_keep_bad("input.scr", &why)) << why;
    EXPECT_EQ(dir.read("input.scr.bad"), "damaged");
    EXPECT_EQ(dir.read("input.scr"), "damaged");
    ASSERT_TRUE(host_keep_bad("input.scr"));  // kept twice: the same file, nothing left over
    EXPECT_EQ(dir.read("input.scr.bad"), "damaged");
    EXPECT_FALSE(any_temp());

    dir.write("varno.opt", "bad");
    dir.write("varno.opt.bad/inside", "a folder in the way");
    EXPECT_FALSE(host_keep_bad("varno.opt", &why));
    EXPECT_FALSE(why.empty());
    EXPECT_EQ(dir.read("varno.opt"), "bad");
    EXPECT_FALSE(any_temp());
    EXPECT_FALSE(host_keep_bad("gone.scr"));
}

// What a killed writer left is removed at the next start; a file of a writer
// that still runs, and other files, stay.
TEST(HostFiles, StaleTemporaryFilesAreRemoved) {
    TempDir dir;
    const std::string live = std::to_string(::getppid());
    for (const std::string& name :
         {std::string("varno.opt.tmp999999999"), std::string("varno.opt.bad.tmp999999998"), "varno.opt.tmp" + live,
          "varno.opt.tmp" + std::to_string(::getpid()), std::string("varno.opt.tmpx1"),
          std::string("input.scr.tmp999999999"), std::string("varno.opt")})
        dir.write(name, "x");
    std::filesystem::create_directory("varno.opt.tmp999999997");
    EXPECT_EQ(host_remove_stale_temps("VARNO.OPT"), 2);
    std::vector<std::string> left;
    for (auto& e : std::filesystem::directory_iterator(".")) left.push_back(e.path().filename().string());
    std::sort(left.begin(), left.end());
    std::vector<std::string> want = {"input.scr.tmp999999999", "varno.opt", "varno.opt.tmp" + live,
                                     "varno.opt.tmp" + std::to_string(::getpid()), "varno.opt.tmp999999997",
                                     "varno.opt.tmpx1"};
    std::sort(want.begin(), want.end());
    EXPECT_EQ(left, want);
}

TEST(HostInputFile, ParsesEventsAndRejectsBadLines) {
    std::vector<HostInputEvent> ev;
    std::string error;
    ASSERT_TRUE(host_input_text_parse("# comment\n"
                                      "2s key Return tap\n"
                                      "f3 mouse move 4 -5\n"
                                      "100 joy axis 1 -32768\n"
                                      "150ms mouse down 1\n"
                                      "f1 quit\n",
                                      &ev, &error))
        << error;
    ASSERT_EQ(ev.size(), 6u);
    // Time events first, in time order, then frame events.
    EXPECT_EQ(ev[0].kind, HostInputKind::JoyAxis);
    EXPECT_EQ(ev[0].when, 100000u);
    EXPECT_EQ(ev[1].kind, HostInputKind::MouseButton);
    EXPECT_EQ(ev[2].kind, HostInputKind::Key);
    EXPECT_EQ(ev[2].a, 0x1C);
    EXPECT_TRUE(ev[2].down);
    EXPECT_EQ(ev[3].when, 2050000u);
    EXPECT_FALSE(ev[3].down);
    EXPECT_EQ(ev[4].kind, HostInputKind::Quit);
    EXPECT_TRUE(ev[5].at_frame);
    for (const char* bad : {"x key a down", "10 key NoSuchKey down", "10 mouse down 4", "10 joy axis 9 0",
                            "10 dance", "10"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(host_input_text_parse(bad, &ev, &error));
        EXPECT_NE(error.find("line 1"), std::string::npos);
    }
}

std::vector<uint8_t> g_bytes;
void collect(uint8_t b) { g_bytes.push_back(b); }

TEST_F(HeadlessHost, VirtualTimeTimersAndScriptedInput) {
    TempDir dir;
    dir.write("input.txt", "20 key Up down\n30 key Up up\n40 key a tap\n");
    open_with({{"VARNO_INPUT", dir.path() + "/input.txt"}});
    g_bytes.clear();
    host_set_key_sink(collect);
    static int ticks = 0;
    ticks = 0;
    int id = host_timer_add(90.0, [](void*) { ++ticks; }, nullptr);
    ASSERT_GE(id, 0);
    EXPECT_EQ(host_time_us(), 0u);
    host_advance_us(1000000);
    EXPECT_EQ(ticks, 90);  // exactly 90 a second of virtual time
    EXPECT_EQ(host_ticks90(), 90u);
    for (int i = 0; i < 100; ++i) host_idle();  // each idle is one virtual millisecond
    EXPECT_EQ(host_time_us(), 1100000u);
    EXPECT_EQ(ticks, 99);
    host_timer_remove(id);
    host_advance_us(1000000);
    EXPECT_EQ(ticks, 99);
    EXPECT_EQ(g_bytes, (std::vector<uint8_t>{0xE0, 0x48, 0xE0, 0xC8, 0x1E, 0x9E}));
    host_set_key_sink(nullptr);
}

TEST_F(HeadlessHost, FrameLimitAsksToQuitAndFramesAreDumped) {
    TempDir dir;
    std::filesystem::create_directory(dir.path() + "/shots");
    open_with({{"VARNO_FRAMES", "2"}, {"VARNO_DUMP", dir.path() + "/shots"}});
    std::vector<uint8_t> pixels(320 * 200, 1), dac(768, 0);
    dac[3] = 63;
    HostScreen s{pixels.data(), 320, 200, 320, dac.data()};
    host_present(s);
    EXPECT_FALSE(host_quit_requested());
    host_present(s);
    EXPECT_TRUE(host_quit_requested());
    EXPECT_EQ(host_frames_shown(), 2u);
    std::string png = dir.read("shots/frame000001.png");
    ASSERT_GT(png.size(), 8u);
    EXPECT_EQ(png.substr(1, 3), "PNG");
}

TEST_F(HeadlessHost, VirtualTimeLimitEndsTheRun) {
    open_with({{"VARNO_TIME_LIMIT", "2"}});
    CatchExit catcher;
    try {
        for (int i = 0; i < 3000; ++i) host_idle();
        FAIL() << "the limit did not end the run";
    } catch (const ExitCalled& e) {
        EXPECT_EQ(e.code, HOST_EXIT_TIME_LIMIT);
    }
}

TEST(HostImage, PpmHoldsTheScreenThroughThePalette) {
    TempDir dir;
    uint8_t pixels[2] = {0, 1};
    uint8_t dac[768] = {};
    dac[3] = 63;  // entry 1: full red
    HostScreen s{pixels, 2, 1, 2, dac};
    ASSERT_TRUE(host_write_image(dir.path() + "/a.ppm", s));
    std::string ppm = dir.read("a.ppm");
    EXPECT_EQ(ppm, std::string("P6\n2 1\n255\n") + std::string("\0\0\0\xff\0\0", 6));
}

// A PNG read back holds the screen's colours, and a screen of large flat
// areas is written in a small fraction of its raw size.
TEST(HostImage, PngHoldsTheScreenCompressed) {
    TempDir dir;
    const int w = 640, h = 480;
    std::vector<uint8_t> pixels(static_cast<size_t>(w * h)), dac(768, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) pixels[static_cast<size_t>(y * w + x)] = static_cast<uint8_t>((x / 64 + y / 48) % 4);
    dac[3] = 63;                  // 1 red
    dac[7] = 32;                  // 2 half green
    dac[9] = dac[10] = dac[11] = 63;  // 3 white
    HostScreen s{pixels.data(), w, h, w, dac.data()};
    ASSERT_TRUE(host_write_image(dir.path() + "/a.png", s));
    EXPECT_LT(dir.read("a.png").size(), static_cast<size_t>(w * h * 3 / 50));

    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, (dir.path() + "/a.png").c_str()));
    ASSERT_EQ(image.width, static_cast<png_uint_32>(w));
    ASSERT_EQ(image.height, static_cast<png_uint_32>(h));
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr));
    const uint8_t want[4][3] = {{0, 0, 0}, {255, 0, 0}, {0, 130, 0}, {255, 255, 255}};
    for (int y = 0; y < h; y += 7)
        for (int x = 0; x < w; x += 5) {
            const uint8_t* got = &rgb[static_cast<size_t>((y * w + x) * 3)];
            const uint8_t* c = want[pixels[static_cast<size_t>(y * w + x)]];
            ASSERT_TRUE(got[0] == c[0] && got[1] == c[1] && got[2] == c[2]) << x << "," << y;
        }
    // A file that cannot be made is a failure and leaves nothing.
    EXPECT_FALSE(host_write_image(dir.path() + "/nofolder/a.png", s));
}

// Under a display (xvfb-run), the SDL host opens its window and shows a frame.
TEST(SdlHost, ShowsAFrame) {
    if (!std::getenv("VARNO_SDL_TEST")) GTEST_SKIP() << "set VARNO_SDL_TEST under a display to run";
    host_close();
    ::setenv("VARNO_HOST", "sdl", 1);
    ASSERT_TRUE(host_open());
    EXPECT_EQ(host_kind(), HostKind::Sdl);
    std::vector<uint8_t> pixels(640 * 480, 7), dac(768, 32);
    host_present(HostScreen{pixels.data(), 640, 480, 640, dac.data()});
    host_present(HostScreen{pixels.data(), 320, 200, 320, dac.data()});
    EXPECT_EQ(host_frames_shown(), 2u);
    static std::atomic<int> ticks{0};
    int id = host_timer_add(90.0, [](void*) { ++ticks; }, nullptr);
    host_delay_ms(200);
    host_timer_remove(id);
    EXPECT_GE(ticks.load(), 10);  // the timer thread runs in real time
    host_close();
    ::setenv("VARNO_HOST", "headless", 1);
}

// An SDL joystick plugged in while the game runs drives the game port, and
// the joystick's own probing and reading see its axes and buttons.
TEST(SdlHost, AVirtualJoystickThroughTheGamePort) {
    if (!std::getenv("VARNO_SDL_TEST")) GTEST_SKIP() << "set VARNO_SDL_TEST under a display to run";
    host_close();
    ::setenv("VARNO_HOST", "sdl", 1);
    ASSERT_TRUE(host_open());
    joy_reset();
    EXPECT_FALSE(host_joystick_read().present);
    const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 2, 4, 0);
    ASSERT_GE(index, 0) << SDL_GetError();
    SDL_Joystick* stick = SDL_JoystickOpen(index);
    ASSERT_NE(stick, nullptr) << SDL_GetError();
    SDL_JoystickSetVirtualAxis(stick, 0, 0);
    SDL_JoystickSetVirtualAxis(stick, 1, 0);
    ASSERT_EQ(joy_probe(), 1);
    int32_t b = 0, x = 0, y = 0;
    joy_read_raw(&b, &x, &y);
    joy_read_raw(&b, &x, &y);
    EXPECT_EQ(x, 25);
    EXPECT_EQ(y, 25);
    EXPECT_EQ(b, ~0xF);
    SDL_JoystickSetVirtualAxis(stick, 0, 32767);
    SDL_JoystickSetVirtualAxis(stick, 1, -32768);
    SDL_JoystickSetVirtualButton(stick, 1, SDL_PRESSED);
    joy_read_raw(&b, &x, &y);
    joy_read_raw(&b, &x, &y);
    EXPECT_GE(x, 49);
    EXPECT_LE(y, 1);
    EXPECT_EQ(b, ~0xD);  // the second button
    SDL_JoystickClose(stick);
    SDL_JoystickDetachVirtual(index);
    EXPECT_FALSE(host_joystick_read().present);  // unplugged: let go
    joy_reset();
    host_close();
    ::setenv("VARNO_HOST", "headless", 1);
}

}  // namespace
