#include "devices/plat.h"

#include "platform/host/host_internal.h"
#include "platform/kit3d/rw.h"
#include "platform/pc/dpmi.h"

#include <gtest/gtest.h>

namespace {

TEST(Plat, DosBlocksRoundToParagraphs) {
    pc_dos_reset();
    struct Case {
        uint32_t bytes;
        uint32_t paragraphs;
    };
    for (const Case& c : {Case{256, 16}, Case{257, 17}, Case{1, 1}, Case{0xFFFF0, 0xFFFF}}) {
        SCOPED_TRACE(c.bytes);
        const uint32_t before = pc_dos_free_paragraphs();
        uint16_t segment = 1, selector = 1;
        const uint32_t linear = visor_dos_alloc(c.bytes, &segment, &selector);
        if (c.paragraphs > before) {
            EXPECT_EQ(linear, 0u);  // more than conventional memory holds
            EXPECT_EQ(segment, 0);
            continue;
        }
        ASSERT_NE(linear, 0u);
        EXPECT_EQ(linear, uint32_t{segment} * 16);  // segment 9000h is at 90000h
        EXPECT_NE(selector, 0);
        EXPECT_EQ(before - pc_dos_free_paragraphs(), c.paragraphs);
        visor_dos_free(selector);
        EXPECT_EQ(pc_dos_free_paragraphs(), before);
    }
    // Past what one block can be: refused, never wrapped to a small block.
    uint16_t segment = 1, selector = 1;
    EXPECT_EQ(visor_dos_alloc(0x100000, &segment, &selector), 0u);
    EXPECT_EQ(segment, 0);
    EXPECT_EQ(selector, 0);
}

TEST(Plat, RealModeInterrupts) {
    PcRealRegs r;
    r.eax = 0x1A00;
    visor_real_int10(&r);
    EXPECT_EQ(r.eax & 0xFF, 0x1Au);  // the video BIOS answers
    PcRealRegs m;
    m.eax = 0;  // reset the mouse driver
    visor_real_int33(&m);
    EXPECT_EQ(m.eax, 0u);  // unchanged: no driver on interrupt 33h
}

TEST(Plat, SeedFromTheTimeOfDay) {
    pc_dos_set_time_of_day(10, 20, 30, 40);
    plat_seed_random();
    EXPECT_EQ(plat_random_seed, 90u);  // the hour is not used
    pc_dos_set_time_of_day(23, 0, 0, 0);
    plat_seed_random();
    EXPECT_EQ(plat_random_seed, 0u);
}

TEST(Plat, FreeMemory) {
    plat_set_free_memory(-1);
    pc_dpmi_set_free_bytes(2000000);
    EXPECT_EQ(plat_dos_largest_free(), 2000000);
    EXPECT_EQ(plat_free_memory(), 2000000);
    pc_dpmi_set_free_bytes(3000000000ll);
    EXPECT_EQ(plat_free_memory(), PLAT_FREE_MEMORY_CAP);
    plat_set_free_memory(1400000);
    EXPECT_EQ(plat_free_memory(), 1400000);
    plat_set_free_memory(-1);
    pc_dpmi_set_free_bytes(-1);
}

TEST(Plat, MouseReadsAsMotionFromTheCentre) {
    host_mouse_read(true);  // no motion left over
    plat_set_mouse_centre(320, 240);
    int32_t x = 0, y = 0, buttons = -1;
    host_mouse_add_motion(5, 5);
    EXPECT_EQ(plat_mouse_read(&x, &y, &buttons), 0);  // no display device yet: still
    EXPECT_EQ(x, 320);
    EXPECT_EQ(y, 240);
    EXPECT_EQ(buttons, 0);

    int error = 0;
    ASSERT_EQ(rw_open("DOSMOUSE", &error, 0, nullptr), 1);
    host_mouse_read(true);
    plat_mouse_read(&x, &y, &buttons);
    EXPECT_EQ(x, 320);
    EXPECT_EQ(y, 240);
    host_mouse_add_motion(-12, 7);
    host_mouse_set_button(1, true);
    plat_mouse_read(&x, &y, &buttons);
    EXPECT_EQ(x, 308);
    EXPECT_EQ(y, 247);
    EXPECT_EQ(buttons, 2);  // the DOS mouse word: 2 left, 8 right
    host_mouse_set_button(1, false);
    host_mouse_set_button(2, true);
    plat_mouse_read(&x, &y, &buttons);  // the read took the motion
    EXPECT_EQ(x, 320);
    EXPECT_EQ(buttons, 8);
    host_mouse_set_button(2, false);
    plat_mouse_read(&x, &y, &buttons);
    EXPECT_EQ(buttons, 0);
    plat_mouse_pointer(1, 2, 3, 4, 5);
    EXPECT_EQ(rw_error_take(), 0);  // the kit took both requests
    rw_close();
    plat_set_mouse_centre(160, 100);
}

}  // namespace
