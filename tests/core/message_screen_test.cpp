#include "core/err.h"

#include "core/res.h"
#include "core/script.h"
#include "devices/kbd.h"
#include "devices/vid.h"
#include "platform/host/host.h"
#include "platform/pc/dpmi.h"
#include "platform/pc/screen.h"
#include "platform/pc/video.h"
#include "support/exit_hook.h"
#include "support/res_builder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

TEST(WrapText, ThePartsBreaksAndLongWords) {
    std::vector<std::string> lines;
    err_wrap_text("aaa bbb ccc ddd", 56, 150, 8, 8, &lines);
    EXPECT_EQ(lines, (std::vector<std::string>{"aaa bbb", " ccc ddd"}));
    // A word longer than a line is broken at the line's width.
    err_wrap_text("abcdefghijklmnopqrst", 56, 150, 8, 8, &lines);
    EXPECT_EQ(lines, (std::vector<std::string>{"abcdefg", "hijklmn", "opqrst"}));
    // A long last line is broken at a space first.
    err_wrap_text("aaa bbb ccc dddddd eee", 56, 150, 8, 8, &lines);
    EXPECT_EQ(lines, (std::vector<std::string>{"aaa bbb", " ccc", " dddddd", " eee"}));
    // Never more than 15 lines.
    err_wrap_text(std::string(400, 'x').c_str(), 56, 150, 8, 8, &lines);
    EXPECT_EQ(lines.size(), 15u);
}

TEST(NearestColour, BlackPaletteAndEntry255) {
    uint8_t palette[768] = {};
    EXPECT_EQ(err_nearest_colour(palette, 255, 255, 255), 0);
    EXPECT_EQ(err_nearest_colour(palette, 0, 0, 0), 0);
    palette[255 * 3] = palette[255 * 3 + 1] = palette[255 * 3 + 2] = 255;
    EXPECT_EQ(err_nearest_colour(palette, 255, 255, 255), 0);  // entry 255 is never chosen
}

// A key press arriving while the box waits.
void press_enter(void*) {
    host_feed_key(28, true);
    host_feed_key(28, false);
}

constexpr uint8_t kBefore = 0x55;  // what the screen held around the box
constexpr uint8_t kInk = 3;
constexpr uint8_t kPaper = 7;

class MessageScreenTest : public ::testing::Test {
protected:
    TempDir dir;
    int timer = -1;

    void SetUp() override {
        pc_dos_reset();
        pc_video_install(PcVideoCardConfig{});
        vid_forget_card();
        script_init();
        res_init(300, 1 << 24);
        // Every glyph but the space is a full 8 x 8 block.
        dir.write("f.res", ResBuilder()
                               .add("GothicSmaller", RES_WIN_FONT,
                                    res_font_bytes(8, 8, [](int g, int, int) { return g != ' '; }))
                               .build());
        ASSERT_EQ(res_add_file("f.res"), 1);
        kbd_install();
    }
    void TearDown() override {
        if (timer >= 0) host_timer_remove(timer);
        kbd_remove();
        res_shutdown();
        script_shutdown();
        vid_forget_card();
        pc_video_install(PcVideoCardConfig{});
    }
    void set_mode(uint8_t mode) {
        ASSERT_EQ(vid_set_mode(mode), 1);
        uint8_t palette[768];
        std::memset(palette, 100, sizeof palette);
        std::memset(palette + kInk * 3, 252, 3);
        std::memset(palette + kPaper * 3, 0, 3);
        vid_set_palette(palette);
        const int w = mode == VID_MODE_320X200 ? 320 : 640;
        const int h = mode == VID_MODE_320X200 ? 200 : 480;
        for (int y = 0; y < h; ++y) std::memset(pc_screen_pixels() + y * pc_screen_pitch(), kBefore, w);
        timer = host_timer_add(20.0, press_enter, nullptr);
    }
    uint8_t at(int x, int y) { return pc_screen_pixels()[y * pc_screen_pitch() + x]; }

    // Checks the box at (bx, by): inside only ink and paper, the screen around
    // it untouched; returns the rows inside the box that hold ink.
    std::vector<int> check_box(int bx, int by, int w, int h) {
        std::vector<int> inked;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const bool inside = x >= bx && x < bx + ERR_BOX_WIDTH && y >= by && y < by + ERR_BOX_HEIGHT;
                const uint8_t v = at(x, y);
                if (!inside) {
                    if (v != kBefore) {
                        ADD_FAILURE() << "drawn outside the box at " << x << ", " << y;
                        return inked;
                    }
                } else if (v != kInk && v != kPaper) {
                    ADD_FAILURE() << "not drawn inside the box at " << x << ", " << y;
                    return inked;
                }
            }
        }
        for (int y = by; y < by + ERR_BOX_HEIGHT; ++y)
            for (int x = bx; x < bx + ERR_BOX_WIDTH; ++x)
                if (at(x, y) == kInk) {
                    inked.push_back(y - by);
                    break;
                }
        return inked;
    }
};

TEST_F(MessageScreenTest, BoxIn320x200) {
    set_mode(VID_MODE_320X200);
    EXPECT_EQ(err_message_screen(0, nullptr, -1), 1);  // "Test error."
    const std::vector<int> rows = check_box(20, 25, 320, 200);
    // Two lines of 8 rows: the message, then the key line 10 rows lower, the
    // pair centred as (150 - 2 x 8) / 2 = 67.
    ASSERT_EQ(rows.size(), 16u);
    EXPECT_EQ(rows.front(), 67);
    EXPECT_EQ(rows[8], 77);
    // "Please press a key to continue." (31 characters) centred: (280 - 248) / 2.
    EXPECT_EQ(at(20 + 15, 25 + 77), kPaper);
    EXPECT_EQ(at(20 + 16, 25 + 77), kInk);
}

TEST_F(MessageScreenTest, BoxIn640x480) {
    set_mode(VID_MODE_640X480);
    // Message 1 is wider than the box: broken at a space into two lines.
    EXPECT_EQ(err_message_screen(1, nullptr, -1), 1);
    EXPECT_EQ(check_box(180, 165, 640, 480).size(), 24u);
}

// Long lines without spaces and more lines than the box holds are broken and
// clipped: nothing lands outside the box.
TEST_F(MessageScreenTest, NothingOutsideTheBox) {
    set_mode(VID_MODE_320X200);
    EXPECT_EQ(err_message_screen(-1, std::string(300, 'W').c_str(), -1), 1);
    EXPECT_FALSE(check_box(20, 25, 320, 200).empty());
    std::string words;
    for (int i = 0; i < 80; ++i) words += "word" + std::to_string(i) + " ";
    EXPECT_EQ(err_message_screen(-1, words.c_str(), kInk), 1);
    const std::vector<int> rows = check_box(20, 25, 320, 200);
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.front(), 11);  // 15 lines and the key line: (150 - 16 x 8) / 2
}

TEST_F(MessageScreenTest, ShowsNothingWithoutATextOrAMode) {
    set_mode(VID_MODE_320X200);
    EXPECT_EQ(err_message_screen(11, nullptr, -1), 0);
    EXPECT_EQ(err_message_screen(-2, nullptr, -1), 0);
    EXPECT_EQ(at(20, 25), kBefore);
    vid_forget_card();  // no video mode
    EXPECT_EQ(err_message_screen(1, nullptr, -1), 0);
}

TEST_F(MessageScreenTest, ClearScreen) {
    set_mode(VID_MODE_320X200);
    err_clear_screen();
    EXPECT_EQ(at(0, 0), 0);
    EXPECT_EQ(at(319, 199), 0);
    set_mode(VID_MODE_640X480);
    err_clear_screen();
    EXPECT_EQ(at(639, 479), 0);
}

}  // namespace
