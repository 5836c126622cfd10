// The game clock: a 32-bit tick counter advanced 90 times a second by an event
// of the sound kit's timer service.
#pragma once

#include <atomic>
#include <cstdint>

constexpr int CLOCK_RATE = 90;

// Written only by the clock; read by everyone (as a signed count).
extern std::atomic<uint32_t> clock_ticks;

inline int32_t clock_now() { return static_cast<int32_t>(clock_ticks.load(std::memory_order_relaxed)); }

void clock_tick();
// Sets the count to 0, then starts the 90 Hz event unless it runs already
// (0 then). After clock_keep_count the count is left as it is.
int clock_start();
// Start-up's end: the count is the game's time from here on, and later starts
// keep it. clock_stop ends that.
void clock_keep_count();
int clock_stop();
int clock_is_started();
int clock_set_seconds(double seconds);
// One turn of every busy wait: pumps the host's events and lets time pass.
void clock_idle();
