/*
 * Times the emulated game port as a DOS game would: a write fires the timers, then reads are
 * counted until each axis bit falls. The port asks stick() for its state, so changing g_stick
 * moves the stick.
 */
#include "platform/pc/gameport.h"
#include "platform/pc/pc.h"

#include <gtest/gtest.h>

namespace {

HostJoystick g_stick;
HostJoystick stick() { return g_stick; }

// Port reads until each axis bit falls, after firing the timers.
std::pair<int, int> time_axes() {
    pc_outb(PC_GAMEPORT, 0);
    int x = 0, y = 0;
    // Counting starts at 1, leaving 0 to mean that the bit never fell.
    for (int i = 1; i <= 10000 && !(x && y); ++i) {
        const uint8_t s = pc_inb(PC_GAMEPORT);
        if (!x && !(s & 1)) x = i;
        if (!y && !(s & 2)) y = i;
    }
    return {x, y};
}

TEST(PcGamePort, TimersFollowTheAxesAndBitsTheButtons) {
    pc_gameport_set_source(stick);
    g_stick = HostJoystick{};
    g_stick.present = true;
    struct Case {
        int ax, ay, x, y;
    };
    for (const Case& c : {Case{0, 0, 1001, 1001}, Case{-32768, 32767, 2, PC_GAMEPORT_FULL_READS + 1},
                          Case{16384, -16384, 1500, 501}}) {
        g_stick.axis[0] = c.ax;
        g_stick.axis[1] = c.ay;
        const auto [x, y] = time_axes();
        EXPECT_NEAR(x, c.x, 1) << c.ax;
        EXPECT_NEAR(y, c.y, 1) << c.ay;
    }
    g_stick.buttons = 0b0101;
    pc_outb(PC_GAMEPORT, 0);
    // Buttons read inverted in the high four bits: 0101 pressed gives 1010, hence A0h.
    EXPECT_EQ(pc_inb(PC_GAMEPORT) & 0xF0, 0xA0);

    // No stick: the port reads FFh however long one waits.
    g_stick.present = false;
    EXPECT_EQ(time_axes(), std::make_pair(0, 0));
    EXPECT_EQ(pc_inb(PC_GAMEPORT), 0xFF);
    pc_gameport_set_source(nullptr);
}

}  // namespace
