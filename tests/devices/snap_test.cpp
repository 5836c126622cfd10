/*
 * Exercises the snapshot writer, which saves the screen as a Sun raster file. The screen tests
 * fill the display with a computed pattern and palette through one helper, and the format test
 * compares the saved bytes with the same formulas. The sixteen-bit test needs no display and hands
 * the encoder a small screen in memory. The snapshot counter is shared state, so tests that expect
 * certain file names set it to 0 first.
 */
#include "devices/snap.h"

#include "devices/vid.h"
#include "platform/kit3d/rw.h"
#include "platform/pc/screen.h"
#include "platform/pc/video.h"
#include "support/exit_hook.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// The cast to uint8_t comes before the widening because char may be signed: A6h would otherwise
// sign-extend and set all the higher bits.
uint32_t be32(const std::string& f, size_t at) {
    return (uint32_t(uint8_t(f[at])) << 24) | (uint32_t(uint8_t(f[at + 1])) << 16) |
           (uint32_t(uint8_t(f[at + 2])) << 8) | uint32_t(uint8_t(f[at + 3]));
}

// A failed ASSERT leaves only this helper; the calling test runs on.
void screen_in_mode(uint8_t mode) {
    pc_video_install(PcVideoCardConfig{});
    vid_forget_card();
    ASSERT_EQ(vid_set_mode(mode), 1);
    // A test may come here twice without closing the kit, so an earlier display goes first.
    rw_close();
    const int w = mode == 1 ? 320 : 640, h = mode == 1 ? 200 : 480;
    const RwOpenOption options[3] = {{RW_OPT_WIDTH, w}, {RW_OPT_HEIGHT, h}, {RW_OPT_DEPTH, 8}};
    int error = 0;
    ASSERT_EQ(rw_open("DOSMOUSE", &error, 3, options), 1);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) pc_screen_pixels()[y * w + x] = static_cast<uint8_t>(x + 3 * y);
    for (int i = 0; i < 768; ++i) pc_screen_dac()[i] = static_cast<uint8_t>(i % 64);
    // Entry 5 holds the extremes of a 6-bit component and a middle value: times 4 they become 252,
    // 0 and 128.
    uint8_t* e = pc_screen_dac() + 5 * 3;
    e[0] = 63, e[1] = 0, e[2] = 32;
}

TEST(Snap, EightBitScreensInSunRasterFormat) {
    TempDir dir;
    snap_set_counter(0);
    struct Case {
        uint8_t mode;
        uint32_t w, h;
        size_t size;
    };
    // Header, palette and pixels: 32 + 768 + 320 * 200 = 64800.
    for (const Case& c : {Case{1, 320, 200, 64800}, Case{2, 640, 480, 308000}}) {
        SCOPED_TRACE(c.w);
        screen_in_mode(c.mode);
        const std::string name = "snap" + std::to_string(c.mode - 1) + ".ras";
        ASSERT_EQ(snap_take(), 0);
        const std::string f = dir.read(name);
        ASSERT_EQ(f.size(), c.size);
        const uint32_t header[8] = {0x59A66A95, c.w, c.h, 8, c.w * c.h, 1, 1, 768};
        for (int i = 0; i < 8; ++i) EXPECT_EQ(be32(f, 4 * i), header[i]) << "header field " << i;
        // Planes of red, then green, then blue, each component x 4.
        EXPECT_EQ(uint8_t(f[32 + 5]), 252);
        EXPECT_EQ(uint8_t(f[32 + 256 + 5]), 0);
        EXPECT_EQ(uint8_t(f[32 + 512 + 5]), 128);
        EXPECT_EQ(uint8_t(f[32 + 7]), (7 * 3 % 64) * 4);
        EXPECT_EQ(uint8_t(f[32 + 256 + 7]), (7 * 3 + 1) % 64 * 4);
        for (uint32_t y = 0; y < c.h; y += 37)
            for (uint32_t x = 0; x < c.w; x += 29)
                ASSERT_EQ(uint8_t(f[800 + y * c.w + x]), uint8_t(x + 3 * y)) << x << "," << y;
        EXPECT_EQ(uint8_t(f[c.size - 1]), uint8_t(c.w - 1 + 3 * (c.h - 1)));
    }
    rw_close();
}

TEST(Snap, NeverOverwritesAnEarlierSnapshot) {
    TempDir dir;
    snap_set_counter(0);
    dir.write("snap0.ras", "keep me");
    dir.write("SNAP2.RAS", "and me");
    screen_in_mode(1);
    // The upper-case name also counts as taken, so the three snapshots pass over 0 and 2 and
    // become 1, 3 and 4.
    for (int i = 0; i < 3; ++i) ASSERT_EQ(snap_take(), 0);
    EXPECT_EQ(dir.read("snap0.ras"), "keep me");
    EXPECT_EQ(dir.read("SNAP2.RAS"), "and me");
    for (const char* made : {"snap1.ras", "snap3.ras", "snap4.ras"}) EXPECT_EQ(dir.read(made).size(), 64800u) << made;
    EXPECT_FALSE(std::filesystem::exists("snap5.ras"));
    rw_close();
}

TEST(Snap, AFailedWriteIsAFailureAndLeavesNothing) {
    TempDir dir;
    screen_in_mode(1);
    EXPECT_EQ(snap_write_ras("nofolder\\snap0.ras"), 1);
    EXPECT_EQ(snap_write_ras(nullptr), 1);
    rw_close();
    EXPECT_EQ(snap_write_ras("snap0.ras"), 1);  // no display to read
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST(Snap, SixteenBitScreensBecomeTwentyFourBits) {
    // The 5-bit parts move up by 3 bits and green by 2, with zeros below: 31 gives F8h, 63 gives
    // FCh.
    const uint16_t px[2] = {0xF81F, 0x07E0};  // full red and blue; full green
    SnapScreen s{2, 1, 16, reinterpret_cast<const uint8_t*>(px), 4, nullptr};
    ASSERT_EQ(snap_file_size(s), 32u + 6);
    std::vector<uint8_t> out(snap_file_size(s));
    snap_encode(s, out.data());
    const std::string f(out.begin(), out.end());
    // Three bytes a pixel make 2 * 1 * 3 = 6; without a palette the pixels start at byte 32.
    const uint32_t header[8] = {0x59A66A95, 2, 1, 24, 6, 1, 0, 0};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(be32(f, 4 * i), header[i]) << i;
    const std::vector<uint8_t> pixels(out.begin() + 32, out.end());
    EXPECT_EQ(pixels, (std::vector<uint8_t>{0xF8, 0x00, 0xF8, 0x00, 0xFC, 0x00}));  // blue, green, red
    // A screen without width has no file size, reported as 0.
    SnapScreen bad{0, 10, 8, s.pixels, 0, s.pixels};
    EXPECT_EQ(snap_file_size(bad), 0u);
}

}  // namespace
