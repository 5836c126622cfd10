// The sound kit's timer service: routines called at given rates from the
// timer interrupt (IRQ0), over the host's periodic events.
#pragma once

#include <cstdint>

using SkTimerRoutine = void (*)();

// Starts the service (rate value FF00h, flags 0 as the game passes them); 0 on success.
int sk_timer_init(uint32_t rate_value, int flags);
int sk_timer_uninit(int flags);
int sk_timer_is_up();
// Registers a routine at calls_per_second; 0 on success with *handle set.
int sk_timer_register(uint32_t calls_per_second, SkTimerRoutine routine, int32_t* handle);
int sk_timer_remove(int32_t handle);
// The routine registered under a handle, or null: a caller that may have
// outlived a restart of the service checks its handle is still its own.
SkTimerRoutine sk_timer_routine_of(int32_t handle);
