/*
 * Drives the emulated video card the way a DOS program does, through interrupt 10h, memory windows
 * and ports, and compares the result with the screen's own view of its pixels and palette. The
 * card is shared by the whole process, so the fixture installs the default one before and after
 * each test, and tests of other cards install theirs in between. VBE calls answer 004Fh in AX for
 * success and 014Fh for failure; an AX that comes back unchanged means nobody answered.
 */
#include "platform/host/host.h"
#include "platform/pc/dpmi.h"
#include "platform/pc/pc.h"
#include "platform/pc/screen.h"
#include "platform/pc/video.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Every call must at least reach a handler, or the test fails here; whether the function succeeded
// is for the caller to read from the returned registers.
PcRealRegs int10(uint32_t eax, uint32_t ebx = 0, uint32_t ecx = 0, uint32_t edx = 0, uint16_t es = 0) {
    PcRealRegs r;
    r.eax = eax;
    r.ebx = ebx;
    r.ecx = ecx;
    r.edx = edx;
    r.es = es;
    EXPECT_TRUE(pc_dpmi_real_int(0x10, &r));
    return r;
}

uint16_t get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t get32(const uint8_t* p) { return get16(p) | (uint32_t{get16(p + 2)} << 16); }

class PcVideo : public ::testing::Test {
protected:
    void SetUp() override {
        pc_dos_reset();
        pc_video_install(PcVideoCardConfig{});
    }
    void TearDown() override { pc_video_install(PcVideoCardConfig{}); }
};

TEST_F(PcVideo, DisplayCombinationAndVgaModeSet) {
    PcRealRegs r = int10(0x1A00);
    EXPECT_EQ(r.eax & 0xFF, 0x1Au);
    EXPECT_EQ(r.ebx & 0xFF, 0x08u);
    int10(0x0013);
    EXPECT_EQ(pc_video_mode(), 0x13);
    EXPECT_EQ(pc_screen_width(), 320);
    EXPECT_EQ(pc_screen_height(), 200);
    EXPECT_EQ(int10(0x0F00).eax & 0xFF, 0x13u);
    // In mode 13h the window at A0000h is the screen's memory itself.
    pc_mem(PC_VGA_WINDOW + 320 * 10 + 5, 1)[0] = 77;
    EXPECT_EQ(pc_screen_pixels()[320 * 10 + 5], 77);

    PcVideoCardConfig ega;
    ega.vga = false;
    pc_video_install(ega);
    r = int10(0x1A00);
    EXPECT_EQ(r.eax, 0x1A00u);  // not answered
    int10(0x0013);
    // The EGA card refuses mode 13h and stays in text mode 3.
    EXPECT_EQ(pc_video_mode(), 3);
}

TEST_F(PcVideo, ControllerAndModeInformation) {
    uint16_t seg = 0, sel = 0, largest = 0;
    // 20h paragraphs are 512 bytes, twice the plain answer, so the check at byte 256 can see
    // whether more was written.
    ASSERT_TRUE(pc_dpmi_dos_alloc(0x20, &seg, &sel, &largest));
    uint8_t* block = pc_mem(uint32_t{seg} * 16, 512);
    PcRealRegs r = int10(0x4F00, 0, 0, 0, seg);
    ASSERT_EQ(r.eax & 0xFFFF, 0x004Fu);
    EXPECT_EQ(std::memcmp(block, "VESA", 4), 0);
    EXPECT_EQ(get16(block + 4), 0x0200);
    EXPECT_EQ(block[256], 0);  // 256 bytes unless asked for "VBE2"
    // The mode list is given as a real-mode segment and offset, which must be made linear before
    // pc_mem can use it. Ten bytes hold four modes and the FFFFh that ends them.
    const uint8_t* list = pc_mem(pc_far_to_linear(get32(block + 0x0E)), 10);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(get16(list), 0x101);
    EXPECT_EQ(get16(list + 2), 0x103);
    EXPECT_EQ(get16(list + 4), 0x105);
    EXPECT_EQ(get16(list + 6), 0x107);
    EXPECT_EQ(get16(list + 8), 0xFFFF);

    r = int10(0x4F01, 0, 0x101, 0, seg);
    ASSERT_EQ(r.eax & 0xFFFF, 0x004Fu);
    EXPECT_EQ(get16(block) & 0x81, 0x81);  // supported, linear frame buffer
    EXPECT_EQ(block[2] & 7, 7);            // window A relocatable, readable, writeable
    EXPECT_EQ(get16(block + 4), 64);
    EXPECT_EQ(get16(block + 0x10), 640);
    EXPECT_EQ(get32(block + 0x28), PC_LFB_PHYSICAL);
    r = int10(0x4F01, 0, 0x105, 0, seg);
    EXPECT_EQ(r.eax & 0xFFFF, 0x004Fu);
    EXPECT_EQ(get16(block) & 1, 0);        // listed, not supported
    r = int10(0x4F01, 0, 0x100, 0, seg);
    EXPECT_EQ(r.eax & 0xFFFF, 0x014Fu);    // not listed
    pc_dpmi_dos_free(sel);
}

TEST_F(PcVideo, VbeModeSetWindowsAndLinearBuffer) {
    // 4101h is mode 101h with bit 14 set to ask for the linear buffer; the mode reported back is
    // without that bit.
    EXPECT_EQ(int10(0x4F02, 0x4101).eax & 0xFFFF, 0x004Fu);
    EXPECT_EQ(pc_video_mode(), 0x101);
    EXPECT_EQ(pc_screen_width(), 640);
    EXPECT_EQ(int10(0x4F02, 0x103).eax & 0xFFFF, 0x014Fu);
    // A refused mode set leaves the current mode in place.
    EXPECT_EQ(pc_video_mode(), 0x101);

    uint32_t linear = 0;
    ASSERT_TRUE(pc_dpmi_map_physical(PC_LFB_PHYSICAL, 640 * 480, &linear));
    EXPECT_NE(linear, PC_LFB_PHYSICAL);
    pc_mem(linear + 640 * 300 + 7, 1)[0] = 9;
    EXPECT_EQ(pc_screen_pixels()[640 * 300 + 7], 9);
    // Two bytes from the last byte of video memory would run past its end.
    EXPECT_EQ(pc_mem(linear + PC_VIDEO_MEMORY - 1, 2), nullptr);
    EXPECT_FALSE(pc_dpmi_map_physical(0x12345678, 16, &linear));

    // Window A moved to bank 3 shows video memory from 3 x 64 KB.
    EXPECT_EQ(int10(0x4F05, 0, 0, 3).eax & 0xFFFF, 0x004Fu);
    EXPECT_EQ(pc_mem(PC_VGA_WINDOW + 5, 1), pc_screen_pixels() + 3 * 65536 + 5);
    // 01h in BH asks for the window's position instead of moving it, and DX returns the bank.
    EXPECT_EQ(int10(0x4F05, 0x0100).edx & 0xFFFF, 3u);
    EXPECT_EQ(int10(0x4F05, 0, 0, 8).eax & 0xFFFF, 0x014Fu);  // beyond video memory
    EXPECT_EQ(int10(0x4F05, 1, 0, 1).eax & 0xFFFF, 0x014Fu);  // no window B
    // Only the successful move is recorded, not the query or the two refusals.
    ASSERT_EQ(pc_video_window_moves().size(), 1u);
    EXPECT_EQ(pc_video_window_moves()[0].bank, 3);
    EXPECT_EQ(pc_mem(PC_VGA_WINDOW + 0xFFFF, 2), nullptr);  // past the window's end

    // The protected-mode window function does what 4F05h does.
    PcRealRegs pm = int10(0x4F0A);
    ASSERT_EQ(pm.eax & 0xFFFF, 0x004Fu);
    // ES:DI points to a table whose first word is the window function's offset from the table's
    // own start, so the entry point is the sum of the two.
    const uint32_t table = (uint32_t{pm.es} << 4) + (pm.edi & 0xFFFF);
    PcRealRegs w;
    w.edx = 2;
    ASSERT_TRUE(pc_call_code(table + get16(pc_mem(table, 2)), w));
    EXPECT_EQ(w.eax & 0xFFFF, 0x004Fu);
    EXPECT_EQ(pc_mem(PC_VGA_WINDOW, 1), pc_screen_pixels() + 2 * 65536);
}

TEST_F(PcVideo, CardVariants) {
    PcVideoCardConfig c;
    c.linear_buffer = false;
    c.granularity_kb = 4;
    c.window_function = false;
    pc_video_install(c);
    EXPECT_EQ(int10(0x4F02, 0x4101).eax & 0xFFFF, 0x014Fu);  // no linear buffer to ask for
    EXPECT_EQ(int10(0x4F02, 0x0101).eax & 0xFFFF, 0x004Fu);
    // The bank counts in units of the card's granularity, so 16 here lands where bank 1 would with
    // 64 KB steps.
    int10(0x4F05, 0, 0, 16);  // 16 x 4 KB
    EXPECT_EQ(pc_mem(PC_VGA_WINDOW, 1), pc_screen_pixels() + 65536);
    EXPECT_EQ(int10(0x4F0A).eax & 0xFFFF, 0x014Fu);

    c = PcVideoCardConfig{};
    c.refuse_vbe_mode_sets = true;
    pc_video_install(c);
    EXPECT_EQ(int10(0x4F02, 0x4101).eax & 0xFFFF, 0x014Fu);
    EXPECT_EQ(pc_video_mode(), 3);

    c = PcVideoCardConfig{};
    c.vbe = false;
    pc_video_install(c);
    EXPECT_EQ(int10(0x4F00).eax, 0x4F00u);  // no VBE: nothing answers
}

TEST_F(PcVideo, DacPortsKeepSixBits) {
    pc_outb(0x3C8, 10);
    // Three bytes make one colour, so six writes fill entries 10 and 11, at bytes 30 to 35. Only
    // the low six bits stay: FFh becomes 3Fh and 40h becomes 0.
    for (uint8_t v : {0xFF, 0x40, 0x3F, 0x01, 0x02, 0x03}) pc_outb(0x3C9, v);
    const uint8_t* dac = pc_screen_dac();
    EXPECT_EQ(dac[30], 0x3F);
    EXPECT_EQ(dac[31], 0x00);
    EXPECT_EQ(dac[32], 0x3F);
    EXPECT_EQ(dac[33], 0x01);  // the index moved on to 11
    // Reading has an index port of its own, and it too steps on after each component.
    pc_outb(0x3C7, 11);
    EXPECT_EQ(pc_inb(0x3C9), 1);
    EXPECT_EQ(pc_inb(0x3C9), 2);
    EXPECT_EQ(pc_inb(0x3C9), 3);
}

TEST_F(PcVideo, RetraceBitFollowsTime) {
    int set = 0, clear = 0;
    // The host clock is moved by hand, 40 steps of 1 ms, so samples fall both inside and outside
    // the short retrace.
    for (int i = 0; i < 40; ++i) {
        (pc_inb(0x3DA) & 0x08) ? ++set : ++clear;
        host_advance_us(1000);
    }
    EXPECT_GT(set, 0);
    EXPECT_GT(clear, set);
}

}  // namespace
