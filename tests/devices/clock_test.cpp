#include "devices/clock.h"

#include "core/game.h"
#include "platform/host/host.h"
#include "platform/soundkit/sk_timer.h"

#include <gtest/gtest.h>

namespace {

TEST(Clock, StartsTheTimerServiceAndCountsNinetyASecond) {
    EXPECT_EQ(clock_stop(), 0);  // not started: calls nothing
    ASSERT_EQ(clock_start(), 1);
    EXPECT_TRUE(sk_timer_is_up());
    host_advance_us(1000000);
    EXPECT_EQ(clock_now(), 90);
    // A second start while running returns 0 and still restarts the count.
    EXPECT_EQ(clock_start(), 0);
    EXPECT_EQ(clock_now(), 0);
    host_advance_us(1000000);
    // Once the game's time runs, a start leaves it alone.
    clock_keep_count();
    EXPECT_EQ(clock_start(), 0);
    EXPECT_EQ(clock_now(), 90);
    EXPECT_EQ(game_wait_seconds(0.5), 1);
    EXPECT_GT(clock_now(), 90 + 45);
    EXPECT_EQ(clock_stop(), 1);
    EXPECT_FALSE(sk_timer_is_up());
    EXPECT_EQ(game_wait_seconds(1.0), 0);  // not running: returns at once
    // Stopped, the next start restarts the count again.
    host_advance_us(1000000);
    ASSERT_EQ(clock_start(), 1);
    EXPECT_EQ(clock_now(), 0);
    EXPECT_EQ(clock_stop(), 1);
}

TEST(Clock, SetSecondsAndConversions) {
    clock_set_seconds(1.5);
    EXPECT_EQ(clock_now(), 135);
    clock_set_seconds(0.011);
    EXPECT_EQ(clock_now(), 0);
    clock_set_seconds(10.0);
    EXPECT_EQ(game_ticks_to_bios(), 182);
    EXPECT_EQ(game_ticks_to_ms(), 9999);
    clock_set_seconds(1e300);  // out of range: no undefined conversion
    clock_set_seconds(0);
}

TEST(SkTimer, RegisterNeedsTheService) {
    int32_t handle = -1;
    EXPECT_NE(sk_timer_register(90, clock_tick, &handle), 0);
    ASSERT_EQ(sk_timer_init(0xFF00, 0), 0);
    EXPECT_EQ(sk_timer_register(0, clock_tick, &handle), 2);
    EXPECT_EQ(sk_timer_register(90, clock_tick, &handle), 0);
    EXPECT_EQ(sk_timer_remove(handle), 0);
    EXPECT_NE(sk_timer_remove(handle), 0);
    sk_timer_uninit(0);
}

}  // namespace
