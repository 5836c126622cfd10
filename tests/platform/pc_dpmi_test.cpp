#include "platform/pc/dpmi.h"

#include "platform/host/host.h"

#include <gtest/gtest.h>

namespace {

TEST(PcDpmi, DosBlocksInConventionalMemory) {
    pc_dos_reset();
    const uint32_t all = pc_dos_free_paragraphs();
    uint16_t a = 0, sa = 0, b = 0, sb = 0, largest = 0;
    ASSERT_TRUE(pc_dpmi_dos_alloc(0x11, &a, &sa, &largest));
    ASSERT_TRUE(pc_dpmi_dos_alloc(0x100, &b, &sb, &largest));
    EXPECT_GT(a, 0x40);
    EXPECT_EQ(b, a + 0x11);
    EXPECT_NE(sa, sb);
    EXPECT_EQ(pc_dos_free_paragraphs(), all - 0x111);
    EXPECT_NE(pc_mem(uint32_t{a} * 16, 0x110), nullptr);

    // Too much: refused with the largest block that could be had.
    uint16_t c = 0, sc = 0;
    EXPECT_FALSE(pc_dpmi_dos_alloc(0xFFFF, &c, &sc, &largest));
    EXPECT_EQ(largest, all - 0x111);
    EXPECT_FALSE(pc_dpmi_dos_alloc(0, &c, &sc, &largest));

    // A freed block's room is handed out again.
    EXPECT_TRUE(pc_dpmi_dos_free(sa));
    EXPECT_FALSE(pc_dpmi_dos_free(sa));
    ASSERT_TRUE(pc_dpmi_dos_alloc(0x10, &c, &sc, &largest));
    EXPECT_EQ(c, a);
    pc_dos_reset();
    EXPECT_EQ(pc_dos_free_paragraphs(), all);
}

TEST(PcDpmi, AddressSpace) {
    EXPECT_NE(pc_mem(0x9FFFF, 1), nullptr);
    EXPECT_EQ(pc_mem(0x9FFFF, 2), nullptr);  // crosses into the video window
    EXPECT_NE(pc_mem(PC_VGA_WINDOW, 0x10000), nullptr);
    EXPECT_EQ(pc_mem(0xB0000, 1), nullptr);
    EXPECT_NE(pc_mem(PC_BIOS_ROM, 0x40000), nullptr);
    EXPECT_EQ(pc_mem(0xFFFFF, 2), nullptr);
    EXPECT_EQ(pc_mem(0xFFFFFFFF, 2), nullptr);
    EXPECT_EQ(pc_far_to_linear(0x9000'0010), 0x90010u);
}

TEST(PcDpmi, RealModeInterruptsWithoutAHandlerChangeNothing) {
    PcRealRegs r;
    r.eax = 0x0000;  // mouse driver reset
    r.ebx = 0x1234;
    ASSERT_TRUE(pc_dpmi_real_int(0x33, &r));
    EXPECT_EQ(r.eax, 0u);  // AX unchanged: no driver installed
    EXPECT_EQ(r.ebx, 0x1234u);
    pc_set_real_int_handler(0x33, [](PcRealRegs& regs) { regs.eax = 0xFFFF; });
    ASSERT_TRUE(pc_dpmi_real_int(0x33, &r));
    EXPECT_EQ(r.eax, 0xFFFFu);
    pc_set_real_int_handler(0x33, nullptr);
    EXPECT_FALSE(pc_dpmi_real_int(0x33, &r, 4));  // no stack to copy words to
}

TEST(PcDpmi, FreeMemoryAndTimeOfDay) {
    pc_dpmi_set_free_bytes(2000000);
    PcDpmiFreeInfo info{};
    ASSERT_TRUE(pc_dpmi_free_info(&info));
    EXPECT_EQ(info.largest_free, 2000000u);
    EXPECT_EQ(info.free_pages, 2000000u / 4096);
    pc_dpmi_set_free_bytes(-1);
    ASSERT_TRUE(pc_dpmi_free_info(&info));
    EXPECT_GT(info.largest_free, 0u);

    // The DOS clock runs on from where it was set, with the host's time.
    pc_dos_set_time_of_day(23, 59, 59, 90);
    host_advance_us(250000);
    int h = 0, m = 0, s = 0, cs = 0;
    pc_dos_time_of_day(&h, &m, &s, &cs);
    EXPECT_EQ(h, 0);
    EXPECT_EQ(m, 0);
    EXPECT_EQ(s, 0);
    EXPECT_EQ(cs, 15);
}

}  // namespace
