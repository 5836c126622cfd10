// The sample game's bindings of the joystick and the head tracker in play.
#include "core/input.h"

#include "devices/joy.h"
#include "devices/tracker.h"
#include "platform/headset/headset.h"
#include "platform/pc/gameport.h"
#include "support/play_world.h"

#include <gtest/gtest.h>

namespace {

HostJoystick g_stick;
HostJoystick stick() { return g_stick; }

class InputDevices : public PlayWorld {
protected:
    void SetUp() override {
        PlayWorld::SetUp();
        opt_set_defaults();
        world->dt = 0.1;
        bind_sample_bindings();
    }
    void TearDown() override {
        plat_tracker_close();
        headset_remove();
        pc_gameport_set_source(nullptr);
        joy_reset();
        opt_set_defaults();
        PlayWorld::TearDown();
    }
};

TEST_F(InputDevices, TheJoystickDrivesTheCycle) {
    g_stick = HostJoystick{};
    g_stick.present = true;
    pc_gameport_set_source(stick);
    ASSERT_EQ(joy_probe(), 1);
    // Calibrated: the centre, a stretch of 1 each way, the two buttons.
    int32_t b = 0, x = 0, y = 0;
    joy_read_raw(&b, &x, &y);
    joy_read_raw(&b, &x, &y);
    g_options.joy_centre_buttons = b;
    g_options.joy_centre_x = x;
    g_options.joy_centre_y = y;
    g_options.joy_x_above = g_options.joy_y_above = g_options.joy_x_below = g_options.joy_y_below = 1.0;
    g_options.joy_button_1 = 1;
    g_options.joy_button_2 = 2;
    g_options.control_kind = OPT_CONTROL_JOYSTICK;
    ASSERT_EQ(input_poll_devices(), 0);

    Player& p = players[0];
    // Full forward and right: throttle up and steer right, a read later (the
    // port's readings are de-glitched).
    g_stick.axis[0] = 32767;
    g_stick.axis[1] = -32768;
    for (int i = 0; i < 4; ++i) ASSERT_EQ(poll(), RUN_GO_ON);
    EXPECT_GT(p.obj.speed, 0.0);
    EXPECT_GT(p.obj.turn, 0.0);
    // Centred: the turn settles back.
    g_stick.axis[0] = g_stick.axis[1] = 0;
    poll();
    poll();
    const double turned = p.obj.turn;
    for (int i = 0; i < 6; ++i) poll();
    EXPECT_LT(p.obj.turn, turned);
    // The second button jumps, once for each press.
    g_stick.buttons = 0b10;
    poll();
    poll();
    EXPECT_EQ(p.jump_request, 1);
    p.jump_request = 0;
    poll();
    EXPECT_EQ(p.jump_request, 0);
    g_stick.buttons = 0;
    poll();
    poll();
    g_stick.buttons = 0b10;
    poll();
    poll();
    EXPECT_EQ(p.jump_request, 1);
}

TEST_F(InputDevices, AHeadTrackerTurnsTheViewUntilItFallsSilent) {
    headset_install(HeadsetDevice{});
    act_data->tracker_kind = 1;
    testing::internal::CaptureStdout();
    ASSERT_EQ(plat_tracker_init(), 0);
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(act_data->tracker_kind, 1);
    set_time(100.0);  // long after start-up: the menus do not count
    headset_set_pose(0.0, 0.0, 0.0);
    ASSERT_EQ(input_poll_devices(), 0);  // centred as play starts

    headset_set_pose(30.0, -20.0, 10.0);
    ASSERT_EQ(poll(), RUN_GO_ON);
    EXPECT_NEAR(g_view.view_pan, 30.0, 0.01);
    EXPECT_NEAR(g_view.view_tilt, 20.0, 0.01);  // the headset's pitch is the other way round
    EXPECT_NEAR(g_view.view_revolve, 10.0, 0.01);

    // Silent: the view stays where it was; after more than 2 s it is off.
    headset_set_silent(true);
    set_time(101.9);
    poll();
    EXPECT_EQ(act_data->tracker_kind, 1);
    EXPECT_NEAR(g_view.view_pan, 30.0, 0.01);
    set_time(102.1);
    poll();
    EXPECT_EQ(act_data->tracker_kind, 0);
    headset_set_silent(false);
    headset_set_pose(-45.0, 0.0, 0.0);
    poll();
    EXPECT_NEAR(g_view.view_pan, 30.0, 0.01);  // off for the rest of the run
}

}  // namespace
