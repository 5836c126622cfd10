// The sound kit's timer service.
#include "platform/soundkit/sk_timer.h"

#include "platform/host/host.h"

#include <mutex>

namespace {

// Runs up to 16 periodic routines on the host's timers. Each slot pairs a routine with its host
// timer, and the slot's index is the caller's handle. Registering needs a started service;
// stopping it removes the host timers and empties the slots.
constexpr int kMaxEvents = 16;
constexpr int SK_ERR_NOT_STARTED = 1;
constexpr int SK_ERR_BAD_ARG = 2;
constexpr int SK_ERR_FULL = 3;

// A null routine marks the slot free.
struct Event {
    SkTimerRoutine routine = nullptr;
    int host_id = -1;
};
Event g_events[kMaxEvents];
bool g_up = false;
std::mutex g_lock;

// The routine itself travels as the argument, so a tick needs neither the table nor its lock.
void trampoline(void* arg) {
    auto routine = reinterpret_cast<SkTimerRoutine>(arg);
    routine();
}

}  // namespace

int sk_timer_init(uint32_t, int) {
    std::lock_guard lock(g_lock);
    g_up = true;
    return 0;
}

int sk_timer_uninit(int) {
    std::lock_guard lock(g_lock);
    for (Event& e : g_events) {
        if (e.host_id >= 0) host_timer_remove(e.host_id);
        e = Event{};
    }
    g_up = false;
    return 0;
}

int sk_timer_is_up() { return g_up; }

int sk_timer_register(uint32_t calls_per_second, SkTimerRoutine routine, int32_t* handle) {
    std::lock_guard lock(g_lock);
    if (!g_up) return SK_ERR_NOT_STARTED;
    if (!routine || !handle || calls_per_second == 0 || calls_per_second > 10000) return SK_ERR_BAD_ARG;
    for (int i = 0; i < kMaxEvents; ++i) {
        // The lowest free slot is taken, so a removed handle's number can come back for another
        // routine.
        if (g_events[i].routine) continue;
        int id = host_timer_add(calls_per_second, trampoline, reinterpret_cast<void*>(routine));
        if (id < 0) return SK_ERR_BAD_ARG;
        // Filled only once the host has accepted the timer; a refusal leaves the slot free.
        g_events[i] = Event{routine, id};
        *handle = i;
        return 0;
    }
    return SK_ERR_FULL;
}

int sk_timer_remove(int32_t handle) {
    std::lock_guard lock(g_lock);
    if (handle < 0 || handle >= kMaxEvents || !g_events[handle].routine) return SK_ERR_BAD_ARG;
    host_timer_remove(g_events[handle].host_id);
    g_events[handle] = Event{};
    return 0;
}

SkTimerRoutine sk_timer_routine_of(int32_t handle) {
    std::lock_guard lock(g_lock);
    if (handle < 0 || handle >= kMaxEvents) return nullptr;
    return g_events[handle].routine;
}
