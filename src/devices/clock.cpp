// The game clock.
#include "devices/clock.h"

#include "devices/snd_digital.h"
#include "devices/snd_midi.h"
#include "platform/host/host.h"
#include "platform/pc/screen.h"
#include "platform/soundkit/sk_timer.h"

std::atomic<uint32_t> clock_ticks{0};

namespace {
int32_t g_started = 0;
int32_t g_event = -1;
bool g_keep_count = false;
}  // namespace

void clock_tick() { clock_ticks.fetch_add(1, std::memory_order_relaxed); }

int clock_start() {
    // Every start restarts the count at 0, so the game's time starts at 0 when
    // start-up ends; once the game runs, a later start (the sound-volume
    // control retrying the sound driver) must not move time back.
    if (!g_keep_count) clock_ticks = 0;
    if (g_started) return 0;
    if (!snd_digital_is_up() && !snd_midi_is_up()) sk_timer_init(0xFF00, 0);
    if (sk_timer_register(CLOCK_RATE, clock_tick, &g_event) != 0) return 0;
    g_started = 1;
    return 1;
}

void clock_keep_count() { g_keep_count = true; }

int clock_stop() {
    if (!g_started || g_event == -1) return 0;
    sk_timer_remove(g_event);
    if (!snd_digital_is_up() && !snd_midi_is_up()) sk_timer_uninit(0);
    g_started = 0;
    g_keep_count = false;
    return 1;
}

int clock_is_started() { return g_started; }

int clock_set_seconds(double seconds) {
    double t = seconds * 90.0;
    if (!(t > -2147483648.0 && t < 2147483647.0)) t = 0.0;
    clock_ticks = static_cast<uint32_t>(static_cast<int32_t>(t));
    return 1;
}

void clock_idle() {
    host_idle();
    pc_screen_refresh();
}
