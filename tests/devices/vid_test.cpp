/*
 * Checks mode setting, drawing and palettes against simulated video cards that differ in VGA and
 * VBE support and in how their memory is reached. vid_set_mode picks a mode and fills
 * vesa_current, and vesa_blit then writes either straight to a linear buffer or through a 64 KB
 * window moved from bank to bank. The tests look at the card's own memory through
 * pc_screen_pixels, so both paths can be compared byte for byte. The module keeps its mode, card
 * and current bank in globals, so a test installs its card with use_card before setting a mode.
 */
#include "devices/vesa.h"
#include "devices/vid.h"

#include "platform/pc/dpmi.h"
#include "platform/pc/screen.h"
#include "platform/pc/video.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A fresh card of the given kind, not yet detected.
void use_card(const PcVideoCardConfig& config) {
    pc_dos_reset();
    pc_video_install(config);
    // Makes the module detect again; otherwise it would go on using what it had found out about
    // the previous card.
    vid_forget_card();
}

// A card without a linear buffer. The granularity is the step in which its window can be placed;
// window_function says whether the card offers a routine of its own for moving the window, the
// alternative being a BIOS call.
PcVideoCardConfig banked_card(uint16_t granularity_kb, bool window_function) {
    PcVideoCardConfig c;
    c.linear_buffer = false;
    c.granularity_kb = granularity_kb;
    c.window_function = window_function;
    return c;
}

std::string describe() {
    char text[96];
    return vesa_describe(text, sizeof text);
}

// Returns a copy, so a picture can still be compared after another card is installed. The default
// size takes in all video memory, which also shows writes that landed outside the visible screen.
std::vector<uint8_t> screen_copy(size_t bytes = PC_VIDEO_MEMORY) {
    return std::vector<uint8_t>(pc_screen_pixels(), pc_screen_pixels() + bytes);
}

class Vid : public ::testing::Test {
protected:
    // Globals outlive the fixture, so the default card goes back in for whatever test runs next.
    void TearDown() override { use_card(PcVideoCardConfig{}); }
};

// Request 1 asks for 320x200 and 2 for 640x480. VideoMode follows the request, not the size
// obtained: without a VGA, request 1 ends in BIOS mode 101h, 640 wide, with VideoMode still 1. A
// failure on a fresh card leaves VideoMode 0 and the BIOS in text mode 3.
TEST_F(Vid, ModeTableAndFallBack) {
    struct Case {
        const char* card;
        PcVideoCardConfig config;
        uint8_t request;
        int result;
        uint8_t video_mode;  // VideoMode afterwards
        uint16_t bios_mode;  // the card's mode afterwards
        int width;           // of the selected mode
        const char* describe;
    };
    PcVideoCardConfig no_vga;
    no_vga.vga = false;
    PcVideoCardConfig no_vbe;
    no_vbe.vbe = false;
    PcVideoCardConfig nothing = no_vbe;
    nothing.vga = false;
    PcVideoCardConfig big_only;  // lists only modes the card cannot show
    big_only.listed[0] = 0x103;
    // FFFFh ends a VBE mode list, so 103h is the one mode offered.
    big_only.listed[1] = 0xFFFF;
    PcVideoCardConfig broken;
    broken.refuse_vbe_mode_sets = true;
    const Case cases[] = {
        {"VESA", {}, 1, 1, 1, 0x13, 320, "VESA Extensions using 32 bit linear buffering."},
        {"VESA", {}, 2, 1, 2, 0x101, 640, "VESA Extensions using 32 bit linear buffering."},
        {"VESA, mode 7 counts as 1", {}, 7, 1, 1, 0x13, 320, "VESA Extensions using 32 bit linear buffering."},
        {"no VGA: 320x200 falls back to 640x480", no_vga, 1, 1, 1, 0x101, 640,
         "VESA Extensions using 32 bit linear buffering."},
        {"no VBE", no_vbe, 2, 0, 0, 3, 0, "Vanilla VGA"},
        {"no VBE", no_vbe, 1, 1, 1, 0x13, 320, "Vanilla VGA"},
        {"neither", nothing, 1, 0, 0, 3, 0, "None"},
        {"only unsupported modes listed", big_only, 2, 0, 0, 3, 0, "Vanilla VGA"},
        {"a VBE BIOS that refuses mode sets", broken, 2, 0, 0, 3, 0, "VESA Extensions using 32 bit linear buffering."},
        {"a VBE BIOS that refuses mode sets", broken, 1, 1, 1, 0x13, 320,
         "VESA Extensions using 32 bit linear buffering."},
        {"banked, window function", banked_card(64, true), 2, 1, 2, 0x101, 640, "VESA Extensions with 32 bit banking."},
        {"banked through the BIOS", banked_card(64, false), 2, 1, 2, 0x101, 640, "VESA Extensions"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.card) + " request " + std::to_string(c.request));
        use_card(c.config);
        EXPECT_EQ(vid_set_mode(c.request), c.result);
        EXPECT_EQ(VideoMode, c.video_mode);
        EXPECT_EQ(pc_video_mode(), c.bios_mode);
        // A width of 0 in the table means that no mode was selected, and vesa_current is then not
        // checked.
        if (c.width) {
            EXPECT_EQ(vesa_current.width, c.width);
        }
        if (c.result) {
            EXPECT_EQ(pc_screen_width(), c.width);
        }
        EXPECT_EQ(describe(), c.describe);
    }
}

TEST_F(Vid, RepeatedModeLeavesTheCardAloneAndAFailedSetKeepsTheOldMode) {
    use_card(PcVideoCardConfig{});
    ASSERT_EQ(vid_set_mode(2), 1);
    // A marker that a real mode set would wipe.
    pc_screen_pixels()[100] = 5;
    EXPECT_EQ(vid_set_mode(2), 1);
    EXPECT_EQ(pc_screen_pixels()[100], 5);  // no mode set: nothing cleared
    uint8_t mode = 0;
    vid_get_mode(&mode);
    EXPECT_EQ(mode, 2);


    // A VBE mode set that fails is a failure, and 320x200 stays in use:
    // drawing still goes where its screen is.
    PcVideoCardConfig broken;
    broken.refuse_vbe_mode_sets = true;
    use_card(broken);
    ASSERT_EQ(vid_set_mode(1), 1);
    EXPECT_EQ(vid_set_mode(2), 0);
    EXPECT_EQ(VideoMode, 1);
    EXPECT_EQ(pc_video_mode(), 0x13);
    EXPECT_EQ(vesa_current.width, 320);
    EXPECT_EQ(vesa_current.screen_start, 0xA0000u);
    const uint8_t dot = 7;
    // The dot goes to column 3 of row 1, byte 320 + 3. Had the failed set left a 640-byte line
    // behind, it would land at 643.
    vesa_blit(&dot, 0, 0, 1, 1, 1, 3, 1);
    EXPECT_EQ(pc_screen_pixels()[320 + 3], 7);
}

TEST_F(Vid, WindowTableFollowsTheGranularity) {
    use_card(banked_card(4, false));
    ASSERT_EQ(vid_set_mode(2), 1);
    EXPECT_EQ(vesa_current.banked, 1);
    EXPECT_EQ(vesa_bank_routine(), &vesa_bank_a_int10);
    EXPECT_EQ(vesa_current.window_table[0], 0);
    EXPECT_EQ(vesa_current.window_table[1], 16);
    // An entry is the window position of a 64 KB bank in granularity steps: 64 / 4 = 16 steps a
    // bank, so bank 2 is at 32.
    EXPECT_EQ(vesa_current.window_table[2], 32);
    EXPECT_EQ(vesa_current.window_table[23], 23 * 16);
    EXPECT_EQ(vesa_bytes_per_line(), 640);
    EXPECT_EQ(vesa_window_table(), static_cast<const void*>(vesa_current.window_table));

    use_card(PcVideoCardConfig{});
    ASSERT_EQ(vid_set_mode(2), 1);
    EXPECT_EQ(vesa_bank_routine(), nullptr);
    // Mode 101h with bit 14 set, which asks the VBE BIOS for the linear buffer.
    EXPECT_EQ(vesa_current.mode_number, 0x4101);
    // The same call has two meanings: the address of the pixels on a linear card, the address of
    // the bank table on a banked one.
    EXPECT_EQ(vesa_window_table(), static_cast<const void*>(pc_screen_pixels()));
}

// A source larger than the screen, rows of `stride` bytes.
std::vector<uint8_t> pattern(int w, int h) {
    // Neighbours differ by 7 across and 13 down, modulo 256, so a blit that is off by a column or
    // a row gives different bytes.
    std::vector<uint8_t> p(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) p[static_cast<size_t>(y) * w + x] = static_cast<uint8_t>(x * 7 + y * 13 + 1);
    return p;
}

// Draws the same blits on a card and returns its screen.
std::vector<uint8_t> draw_on(const PcVideoCardConfig& card) {
    use_card(card);
    // EXPECT rather than ASSERT, because an ASSERT returns without a value and this function has
    // to return one.
    EXPECT_EQ(vid_set_mode(2), 1);
    const std::vector<uint8_t> src = pattern(700, 520);
    vesa_blit(src.data(), 13, 7, 600, 470, 700, 17, 5);  // rows split at bank boundaries
    vesa_blit(src.data(), 0, 0, 100, 300, 700, 600, 150);  // clipped at the right
    vesa_blit(src.data(), 50, 50, 90, 90, 700, -30, -40);  // clipped at the top left
    vesa_blit(src.data(), 0, 0, 700, 520, 700, 0, 479);    // one row at the bottom
    vesa_blit(src.data(), 0, 0, 10, 0, 700, 5, 5);         // height 0: nothing
    return screen_copy();
}

TEST_F(Vid, BankedBlitsMatchTheLinearBuffer) {
    const std::vector<uint8_t> linear = draw_on(PcVideoCardConfig{});
    // Spot checks of the linear result itself.
    const std::vector<uint8_t> src = pattern(700, 520);
    // Screen (100, 60) less the target (17, 5) plus the source origin (13, 7) is source (96, 62).
    EXPECT_EQ(linear[60 * 640 + 100], src[(60 - 5 + 7) * 700 + 100 - 17 + 13]);
    // Row 102 starts at byte 65280, so bank 1 begins at its column 256; column 400 checks the part
    // of the row after the switch.
    EXPECT_EQ(linear[102 * 640 + 400], src[(102 - 5 + 7) * 700 + 400 - 17 + 13]);
    // Clipping 30 columns and 40 rows off the top left also moves the source origin, from (50, 50)
    // to (80, 90).
    EXPECT_EQ(linear[0], src[(50 + 40) * 700 + 50 + 30]);
    EXPECT_EQ(linear[200 * 640 + 639], src[50 * 700 + 39]);
    EXPECT_EQ(linear[479 * 640 + 639], src[639]);
    EXPECT_EQ(linear[640 * 480], 0);  // nothing past the screen

    for (const PcVideoCardConfig& card : {banked_card(64, true), banked_card(64, false), banked_card(4, false),
                                          banked_card(16, true)}) {
        SCOPED_TRACE(card.granularity_kb);
        EXPECT_TRUE(draw_on(card) == linear);
    }
}

TEST_F(Vid, WholeScreenBlitSwitchesBanksAtTheRowsThatCrossThem) {
    use_card(banked_card(64, false));
    ASSERT_EQ(vid_set_mode(2), 1);
    const std::vector<uint8_t> src = pattern(640, 480);
    vesa_blit(src.data(), 0, 0, 640, 480, 640, 0, 0);
    // A reference to the card's growing list, so later blits show up in it without asking again.
    const auto& moves = pc_video_window_moves();
    // 640 x 480 is 307200 bytes, or 4.7 banks of 65536, so one pass from top to bottom visits
    // banks 0 to 4 once each.
    ASSERT_EQ(moves.size(), 5u);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(moves[i].bank, i);
    EXPECT_TRUE(std::memcmp(pc_screen_pixels(), src.data(), src.size()) == 0);
    // Where it switched: a blit of the row above a boundary row stays in the
    // bank before, the boundary row switches inside itself, the row below
    // lies in the next bank alone.
    const int boundaries[4] = {102, 204, 307, 409};
    // A boundary row is the whole part of k x 65536 / 640: 102.4 gives 102, 204.8 gives 204, 307.2
    // gives 307 and 409.6 gives 409.
    for (int k = 1; k <= 4; ++k) {
        const int row = boundaries[k - 1];
        const struct {
            int row;
            std::vector<int> banks;
        } blits[] = {{row - 1, {k - 1}}, {row, {k - 1, k}}, {row + 1, {k}}};
        for (const auto& b : blits) {
            // Without this, a blit starting in the bank already selected would record no move and
            // the list would lack its first bank.
            vesa_forget_bank();
            const size_t before = moves.size();
            vesa_blit(src.data(), 0, b.row, 640, 1, 640, 0, b.row);
            std::vector<int> banks;
            for (size_t i = before; i < moves.size(); ++i) banks.push_back(moves[i].bank);
            EXPECT_EQ(banks, b.banks) << "row " << b.row;
        }
    }
    EXPECT_TRUE(std::memcmp(pc_screen_pixels(), src.data(), src.size()) == 0);

    // A window moved by someone else: forgetting the bank makes the next blit
    // move it back.
    const uint8_t dot = 0xEE;
    vesa_blit(&dot, 0, 0, 1, 1, 1, 0, 0);  // bank 0 again
    PcRealRegs r;
    // Function 4F05h places the window. Called directly, it puts the window at bank 3 while the
    // module still remembers bank 0.
    r.eax = 0x4F05;
    r.edx = 3;
    pc_dpmi_real_int(0x10, &r);
    vesa_forget_bank();
    const uint8_t dot2 = 0xDD;
    vesa_blit(&dot2, 0, 0, 1, 1, 1, 1, 0);
    EXPECT_EQ(pc_screen_pixels()[1], 0xDD);
    // Where the dot would have landed had the window stayed at bank 3.
    EXPECT_NE(pc_screen_pixels()[3 * 65536 + 1], 0xDD);
}

TEST_F(Vid, ClearAndFill) {
    for (const PcVideoCardConfig& card : {PcVideoCardConfig{}, banked_card(64, true)}) {
        use_card(card);
        ASSERT_EQ(vid_set_mode(2), 1);
        pc_screen_pixels()[640 * 480] = 0x11;  // beyond the screen
        vesa_clear(0x42);
        std::vector<uint8_t> s = screen_copy(640 * 480 + 1);
        // The copy is one byte longer than the screen, so a clear that ran over would count
        // 307201.
        EXPECT_EQ(std::count(s.begin(), s.end(), 0x42), 640 * 480);
        EXPECT_EQ(s[640 * 480], 0x11);
        vid_fill_screen(0x24);
        s = screen_copy(640 * 480);
        EXPECT_EQ(std::count(s.begin(), s.end(), 0x24), 640 * 480);
    }
    use_card(PcVideoCardConfig{});
    ASSERT_EQ(vid_set_mode(1), 1);
    vid_fill_screen(0x33);
    std::vector<uint8_t> s = screen_copy(64001);
    EXPECT_EQ(std::count(s.begin(), s.end(), 0x33), 64000);
}

TEST_F(Vid, ShowRasterIsClippedToTheModeAndThePicture) {
    use_card(PcVideoCardConfig{});
    ASSERT_EQ(vid_set_mode(1), 1);
    std::vector<uint8_t> big = pattern(400, 250);
    ResImage picture{400, 250, 400 * 250, big.data(), 0, {0, 0, 0}};
    EXPECT_EQ(vid_show_raster(&picture, 0, 0), 1);
    const uint8_t* s = pc_screen_pixels();
    EXPECT_EQ(s[0], big[0]);
    EXPECT_EQ(s[199 * 320 + 319], big[199 * 400 + 319]);  // rows of the mode, cut at 320
    EXPECT_EQ(s[64000], 0);  // nothing below the 320x200 screen

    std::vector<uint8_t> small(30 * 20, 9);
    ResImage tiny{30, 20, 30 * 20, small.data(), 0, {0, 0, 0}};
    vesa_clear(0);
    // The two numbers are the starting point inside the picture, not a place on the screen; the
    // part from there is drawn at the top left: 30 - 10 = 20 columns by 20 - 5 = 15 rows.
    EXPECT_EQ(vid_show_raster(&tiny, 10, 5), 1);  // from (10, 5): 20 x 15 shown
    std::vector<uint8_t> shown = screen_copy(64000);
    EXPECT_EQ(std::count(shown.begin(), shown.end(), 9), 20 * 15);
    EXPECT_EQ(shown[14 * 320 + 19], 9);
    EXPECT_EQ(shown[15 * 320], 0);
    EXPECT_EQ(vid_show_raster(&tiny, 30, 0), 1);  // nothing of it from there
    ResImage short_pixels = tiny;
    // 10 bytes cannot hold the 30 x 20 = 600 pixels claimed, so the picture is refused, unlike a
    // start past its edge, which succeeds and draws nothing.
    short_pixels.byte_count = 10;
    EXPECT_EQ(vid_show_raster(&short_pixels, 0, 0), 0);
    EXPECT_EQ(vid_show_raster(nullptr, 0, 0), 0);

    // With no mode yet there is no screen to draw on.
    use_card(PcVideoCardConfig{});
    vesa_current.width = vesa_current.height = 0;
    vid_show_raster(&picture, 0, 0);
    EXPECT_EQ(pc_screen_pixels()[0], 0);
}

TEST_F(Vid, PalettesRoundTripInSixBits) {
    use_card(PcVideoCardConfig{});
    uint8_t in[768], out[768];
    for (int i = 0; i < 768; ++i) in[i] = static_cast<uint8_t>(i * 37 + 3);
    EXPECT_EQ(vid_set_palette(in), 1);
    // The DAC keeps six bits a colour, so the low two are lost: entry 5 is 5 x 37 + 3 = 188,
    // stored as 47 and read back as 47 x 4 = 188, while entry 0 goes in as 3 and comes back as 0.
    EXPECT_EQ(pc_screen_dac()[5], in[5] >> 2);
    EXPECT_EQ(vid_get_palette(out), 1);
    for (int i = 0; i < 768; ++i) ASSERT_EQ(out[i], in[i] & 0xFC) << i;

    uint8_t black[768] = {}, white[768];
    std::memset(white, 255, sizeof white);
    vid_palette_blend(black, white, 0.5f);
    EXPECT_EQ(pc_screen_dac()[0], 127 >> 2);
    vid_palette_blend(white, black, 0.5f);  // 127.5 truncated
    EXPECT_EQ(pc_screen_dac()[767], 127 >> 2);
    // The last argument is the share of the second palette, so 1.0 gives pure white: 255 >> 2 =
    // 63.
    vid_palette_blend(black, white, 1.0f);
    EXPECT_EQ(pc_screen_dac()[0], 63);
}

TEST_F(Vid, InitAndClose) {
    char text[64] = "";
    ASSERT_EQ(vid_init(text, sizeof text), 1);
    // A second init without a close between them is refused, and the reason is written to the
    // caller's buffer.
    EXPECT_EQ(vid_init(text, sizeof text), 0);
    EXPECT_STREQ(text, "VidMode module already initted.");
    EXPECT_EQ(vid_close(), 1);
    EXPECT_EQ(vid_close(), 0);
}

TEST_F(Vid, DosBlocksOfTheModule) {
    pc_dos_reset();
    const uint32_t free_before = pc_dos_free_paragraphs();
    // Sizes are in paragraphs of 16 bytes, so 11h asks for 272 bytes. The result is a linear
    // address, with 0 meaning failure.
    const uint32_t block = vesa_dos_alloc(0x11);
    ASSERT_NE(block, 0u);
    EXPECT_EQ(block % 16, 0u);
    EXPECT_EQ(pc_dos_free_paragraphs(), free_before - 0x11);
    vesa_dos_free(block + 16);  // no block there: ignored
    EXPECT_EQ(pc_dos_free_paragraphs(), free_before - 0x11);
    vesa_dos_free(block);
    EXPECT_EQ(pc_dos_free_paragraphs(), free_before);
    pc_dpmi_set_free_bytes(3 * 4096 + 100);
    // Rounded down to whole 4 KB pages: of 12388 free bytes, 12288 are reported.
    EXPECT_EQ(vesa_dos_largest(), 3u * 4096);
    pc_dpmi_set_free_bytes(-1);
}

}  // namespace
