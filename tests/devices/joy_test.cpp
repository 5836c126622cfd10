#include "devices/joy.h"

#include "core/options.h"
#include "devices/clock.h"
#include "devices/plat.h"
#include "platform/host/host.h"
#include "platform/pc/gameport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

HostJoystick g_stick;
uint64_t g_release_at_us = 0;  // buttons held until this host time (0: as set)

HostJoystick stick() {
    HostJoystick j = g_stick;
    if (g_release_at_us && host_time_us() >= g_release_at_us) j.buttons = 0;
    return j;
}

// An axis position whose timer makes a resting-calibrated stick (divisor 40)
// read `raw`.
int axis_for_raw(int raw) {
    const int64_t reads = int64_t{raw} * 40 + 10;
    const int64_t pos = ((reads - 1) * 65535 + 1998) / 1999;
    return static_cast<int>(std::min<int64_t>(pos - 32768, 32767));
}

class Joy : public ::testing::Test {
protected:
    void SetUp() override {
        joy_reset();
        g_stick = HostJoystick{};
        g_stick.present = true;
        g_release_at_us = 0;
        pc_gameport_set_source(stick);
        opt_set_defaults();
    }
    void TearDown() override {
        pc_gameport_set_source(nullptr);
        joy_reset();
        opt_set_defaults();
        clock_stop();
    }
    static int settle_raw(int32_t* b, int32_t* x, int32_t* y) {
        joy_read_raw(b, x, y);
        return joy_read_raw(b, x, y);
    }
};

TEST_F(Joy, Probe) {
    struct Case {
        const char* what;
        bool present;
        int ax, ay;
        unsigned buttons;
        int result;
    };
    const Case cases[] = {
        {"no joystick", false, 0, 0, 0, 0},
        {"a resting stick", true, 0, 0, 0, 1},
        {"a stick at the top left: its timers end at once", true, -32768, -32768, 0, 0},
        {"an axis that falls within 25 reads: a divisor of 0", true, -32145, 0, 0, 0},
        {"both first buttons held", true, 0, 0, 0b11, 0},
        {"one of them held", true, 0, 0, 0b01, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        joy_reset();
        g_stick.present = c.present;
        g_stick.axis[0] = c.ax;
        g_stick.axis[1] = c.ay;
        g_stick.buttons = c.buttons;
        EXPECT_EQ(joy_probe(), c.result);
        EXPECT_EQ(joy_is_detected(), c.result);
    }
    // Once detected it stays detected.
    g_stick.present = false;
    EXPECT_EQ(joy_probe(), 1);
}

TEST_F(Joy, RawReadingsOverThePort) {
    ASSERT_EQ(joy_probe(), 1);
    struct Case {
        int ax, ay;
        unsigned buttons;
        int32_t x, y, b;
    };
    const Case cases[] = {
        {0, 0, 0, 25, 25, ~0xF},
        {32767, -32768, 0, 50, 1, ~0xF},
        {16384, -16384, 0b0001, 37, 12, ~0xE},
        {axis_for_raw(30), axis_for_raw(45), 0b0010, 30, 45, ~0xD},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ax);
        g_stick.axis[0] = c.ax;
        g_stick.axis[1] = c.ay;
        g_stick.buttons = c.buttons;
        int32_t b = 0, x = 0, y = 0;
        const int reads = settle_raw(&b, &x, &y);
        EXPECT_EQ(x, c.x);
        EXPECT_EQ(y, c.y);
        EXPECT_EQ(b, c.b);
        EXPECT_LT(reads, 2100);  // the pass ends when both axes have fallen
    }
    // Without the stick the pass runs its full length and axes read 0.
    g_stick.present = false;
    int32_t b = 0, x = 0, y = 0;
    EXPECT_EQ(settle_raw(&b, &x, &y), JOY_MAX_READS);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
}

TEST_F(Joy, OneOddReadingNeverShows) {
    ASSERT_EQ(joy_probe(), 1);
    int32_t b = 0, x = 0, y = 0;
    settle_raw(&b, &x, &y);
    ASSERT_EQ(x, 25);
    g_stick.axis[0] = axis_for_raw(40);
    joy_read_raw(&b, &x, &y);
    EXPECT_EQ(x, 25);  // 25, 25, 40: still 25
    joy_read_raw(&b, &x, &y);
    EXPECT_EQ(x, 40);  // a fourth 40: 40
    // A single odd sample between two equal ones is dropped.
    g_stick.axis[0] = axis_for_raw(10);
    joy_read_raw(&b, &x, &y);
    g_stick.axis[0] = axis_for_raw(40);
    joy_read_raw(&b, &x, &y);
    EXPECT_EQ(x, 40);
    joy_read_raw(&b, &x, &y);
    EXPECT_EQ(x, 40);
}

TEST_F(Joy, CalibratedReadings) {
    ASSERT_EQ(joy_probe(), 1);
    g_options.joy_centre_x = g_options.joy_centre_y = 25;
    g_options.joy_x_above = 1.25;
    g_options.joy_y_below = 0.5;
    struct Case {
        int raw_x, raw_y;
        int32_t x, y;
    };
    const Case cases[] = {
        {25, 25, 0, 0},
        {30, 20, 2, -2},   // 30 + 6 = 36; 20 - 2 = 18
        {45, 1, 24, -24},  // 45 + 25 = 70, clamped to 52; 1 - 12 = -11, clamped to 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.raw_x);
        g_stick.axis[0] = axis_for_raw(c.raw_x);
        g_stick.axis[1] = axis_for_raw(c.raw_y);
        int32_t b = 0, x = 0, y = 0;
        joy_read(&b, &x, &y);
        joy_read(&b, &x, &y);
        EXPECT_EQ(x, c.x);
        EXPECT_EQ(y, c.y);
    }
    // A scale that is not a number never reaches the table as an index.
    g_options.joy_x_above = std::nan("");
    int32_t b = 0, x = 0, y = 0;
    g_stick.axis[0] = axis_for_raw(45);
    joy_read(&b, &x, &y);
    EXPECT_EQ(x, joy_response[0]);
    int32_t px = 0, py = 0, pb = 0;
    EXPECT_EQ(plat_joystick_read(&px, &py, &pb), 0);
    EXPECT_EQ(pb, ~0xF);
}

TEST_F(Joy, CalibrationSteps) {
    EXPECT_EQ(joy_calib_centre(), 0);  // no joystick detected
    EXPECT_EQ(joy_calib_max(), 0);
    ASSERT_EQ(joy_probe(), 1);
    ASSERT_EQ(clock_start(), 1);
    settle_raw(&g_options.joy_centre_buttons, &g_options.joy_centre_x, &g_options.joy_centre_y);
    ASSERT_EQ(joy_calib_centre(), 1);
    EXPECT_EQ(g_options.joy_centre_x, 25);
    EXPECT_EQ(g_options.joy_centre_buttons, ~0xF);

    // Far right and bottom with the button already down: taken at once; the
    // button let go within 0.5 s still ends the step after 0.5 s.
    g_stick.axis[0] = g_stick.axis[1] = axis_for_raw(45);
    g_stick.buttons = 0b01;
    int32_t b = 0, x = 0, y = 0;
    settle_raw(&b, &x, &y);
    g_release_at_us = host_time_us() + 200000;
    const int32_t start = clock_now();
    EXPECT_EQ(joy_calib_max(), 1);
    EXPECT_GE(clock_now() - start, 45);
    EXPECT_LT(clock_now() - start, 60);
    EXPECT_EQ(g_options.joy_button_1, 1);
    EXPECT_DOUBLE_EQ(g_options.joy_x_above, 25.0 / 20.0);
    EXPECT_DOUBLE_EQ(g_options.joy_y_above, 25.0 / 20.0);

    // Far left and top, pressed after a while; a reading at the centre
    // keeps that scale (it would divide by zero).
    g_release_at_us = 0;
    g_stick.buttons = 0;
    g_stick.axis[0] = axis_for_raw(5);
    g_stick.axis[1] = 0;
    settle_raw(&b, &x, &y);
    g_stick.buttons = 0b01;
    g_options.joy_y_below = 7.0;
    g_release_at_us = host_time_us() + 1000000;
    EXPECT_EQ(joy_calib_min(), 1);
    EXPECT_DOUBLE_EQ(g_options.joy_x_below, 25.0 / 20.0);
    EXPECT_DOUBLE_EQ(g_options.joy_y_below, 7.0);

    // Nobody presses: 10 s and the step gives up.
    g_release_at_us = 0;
    g_stick.buttons = 0;
    const int32_t before = clock_now();
    EXPECT_EQ(joy_calib_max(), 0);
    EXPECT_GE(clock_now() - before, 900);

    // The button step records the second button's mask.
    g_stick.buttons = 0b10;
    settle_raw(&b, &x, &y);
    EXPECT_EQ(joy_calib_button(), 1);
    EXPECT_EQ(g_options.joy_button_2, 2);
}

}  // namespace
