// The host interface over the chosen backend, and the state both hosts share:
// keys, mouse, quit and the periodic timer events.
#include "platform/host/host_internal.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

// Keeps the one open backend and passes time, screen and joystick calls on to it; most of these
// open the host on first use. Backends call back into this code to feed keys and mouse and to fire
// timers, so that state lives here and not in them. The timer table is guarded by g_timer_lock,
// while mouse and key state have no lock. Closing drops the backend and all timers, and a later
// call can open the host afresh.
std::unique_ptr<HostBackend> g_backend;
HostKind g_kind = HostKind::None;
HostKeySink g_key_sink = nullptr;
HostIdleHook g_idle_hook = nullptr;
std::atomic<bool> g_quit{false};
std::atomic<uint32_t> g_frames{0};

struct MouseState {
    int x = 320, y = 240;
    int dx = 0, dy = 0;
    unsigned buttons = 0;
};
MouseState g_mouse;

// Keys held now, so a focus loss can release them.
bool g_held[0x200] = {};

struct Timer {
    bool used = false;
    double rate = 0;
    HostTimerFn fn = nullptr;
    void* arg = nullptr;
    uint64_t start_us = 0;
    uint64_t fired = 0;  // events fired since start_us
    // Counts from start_us instead of adding a rounded period each time, so rounding doesn't build
    // up. At 90 Hz from 0 the first event is due at 11111 us and the 90th at exactly 1000000;
    // adding 11111 ninety times would give 999990.
    uint64_t due() const {
        return start_us + static_cast<uint64_t>(static_cast<double>(fired + 1) * 1e6 / rate);
    }
};
// Recursive because host_timers_fire_until holds it while a callback runs, and that callback may
// add, change or remove timers.
std::recursive_mutex g_timer_lock;
std::vector<Timer> g_timers;

bool open_backend(std::unique_ptr<HostBackend> b, HostKind kind) {
    // g_backend is set only after open succeeds, so open itself must not call functions that open
    // the host on demand: they would enter host_open again.
    if (!b || !b->open()) return false;
    g_backend = std::move(b);
    g_kind = kind;
    return true;
}

}  // namespace

bool host_open() {
    if (g_backend) return true;
    g_quit = false;
    g_frames = 0;
    g_mouse = MouseState{};
    std::memset(g_held, 0, sizeof g_held);
    const char* want = host_setting("VARNO_HOST");
    if (want && std::strcmp(want, "headless") == 0) return open_backend(host_make_headless(), HostKind::Headless);
    if (want && std::strcmp(want, "sdl") == 0) return open_backend(host_make_sdl(), HostKind::Sdl);
    if (want && *want) {
        std::fprintf(stderr, "varno: VARNO_HOST must be sdl or headless, not '%s'\n", want);
        return false;
    }
    // Only this unforced path falls back: an SDL host that fails to open leaves g_backend empty,
    // and headless is tried next.
    if (host_sdl_display_available() && open_backend(host_make_sdl(), HostKind::Sdl)) return true;
    return open_backend(host_make_headless(), HostKind::Headless);
}

void host_close() {
    if (!g_backend) return;
    // Audio goes first, since host_audio_device_close reaches the device through g_backend.
    host_audio_shutdown();
    g_backend->close();
    g_backend.reset();
    g_kind = HostKind::None;
    std::lock_guard lock(g_timer_lock);
    g_timers.clear();
}

HostKind host_kind() { return g_kind; }
// Also true while no host is open.
bool host_is_headless() { return g_kind != HostKind::Sdl; }

const char* host_setting(const char* name) {
    const char* v = std::getenv(name);
    return (v && *v) ? v : nullptr;
}

// ---- time ------------------------------------------------------------------

uint64_t host_time_us() {
    if (!host_open()) return 0;
    return g_backend->time_us();
}

uint32_t host_ticks90() { return static_cast<uint32_t>(host_time_us() * 90 / 1000000); }

namespace {
void run_idle_hook(uint64_t passed_us) {
    if (g_idle_hook) g_idle_hook(g_kind == HostKind::Sdl ? 0 : passed_us);
}
}  // namespace

void host_idle() {
    if (!host_open()) return;
    g_backend->idle();
    host_run_main_hooks();
    run_idle_hook(1000);
}

void host_advance_us(uint64_t us) {
    if (!host_open()) return;
    g_backend->advance_us(us);
    run_idle_hook(us);
}

void host_delay_ms(uint32_t ms) {
    if (!host_open()) return;
    g_backend->delay_ms(ms);
    run_idle_hook(uint64_t{ms} * 1000);
}

void host_set_idle_hook(HostIdleHook hook) { g_idle_hook = hook; }

int host_timer_add(double rate_hz, HostTimerFn fn, void* arg) {
    if (!fn || !(rate_hz > 0.0) || rate_hz > 100000.0 || !host_open()) return -1;
    int id = -1;
    {
        std::lock_guard lock(g_timer_lock);
        // An id is an index into g_timers, so a freed slot is reused and never erased. An id kept
        // after removal may therefore name a newer timer.
        for (size_t i = 0; i < g_timers.size(); ++i)
            if (!g_timers[i].used) { id = static_cast<int>(i); break; }
        if (id < 0) {
            g_timers.emplace_back();
            id = static_cast<int>(g_timers.size() - 1);
        }
        Timer& t = g_timers[id];
        t = Timer{true, rate_hz, fn, arg, g_backend->time_us(), 0};
    }
    g_backend->timers_changed();
    return id;
}

bool host_timer_set_rate(int id, double rate_hz) {
    if (!(rate_hz > 0.0) || rate_hz > 100000.0) return false;
    std::lock_guard lock(g_timer_lock);
    if (id < 0 || id >= static_cast<int>(g_timers.size()) || !g_timers[id].used) return false;
    Timer& t = g_timers[id];
    // Keep the phase: restart counting from the last event that fired.
    t.start_us = (t.fired == 0) ? t.start_us
                                : t.start_us + static_cast<uint64_t>(static_cast<double>(t.fired) * 1e6 / t.rate);
    t.fired = 0;
    t.rate = rate_hz;
    return true;
}

void host_timer_remove(int id) {
    std::lock_guard lock(g_timer_lock);
    if (id < 0 || id >= static_cast<int>(g_timers.size())) return;
    // The slot stays, so other ids remain valid. Called from another thread, this waits for a
    // callback that host_timers_fire_until is running, because the lock is held throughout.
    g_timers[id].used = false;
}

uint64_t host_timers_next_due() {
    std::lock_guard lock(g_timer_lock);
    uint64_t best = UINT64_MAX;
    for (const Timer& t : g_timers)
        if (t.used && t.due() < best) best = t.due();
    return best;
}

void host_timers_fire_until(uint64_t now_us, void (*set_now)(uint64_t)) {
    std::lock_guard lock(g_timer_lock);
    for (;;) {
        int pick = -1;
        uint64_t best = UINT64_MAX;
        // The table is searched again after each event, since the callback may have changed it. On
        // a tie the lower id fires first: with 100 Hz as id 0 and 50 Hz as id 1, both started at
        // 0, the order is 10 ms id 0, 20 ms id 0, 20 ms id 1.
        for (size_t i = 0; i < g_timers.size(); ++i) {
            const Timer& t = g_timers[i];
            if (t.used && t.due() <= now_us && t.due() < best) {
                best = t.due();
                pick = static_cast<int>(i);
            }
        }
        if (pick < 0) return;
        if (set_now) set_now(best);
        Timer& t = g_timers[pick];
        // Count the event and copy fn and arg before the call: a callback that adds a timer can
        // make the vector move, leaving t dangling.
        ++t.fired;
        HostTimerFn fn = t.fn;
        void* arg = t.arg;
        fn(arg);
    }
}

// ---- screen ----------------------------------------------------------------

void host_present(const HostScreen& screen) {
    if (!host_open() || !screen.pixels || !screen.dac || screen.width <= 0 || screen.height <= 0) return;
    ++g_frames;
    g_backend->present(screen);
    host_run_main_hooks();
}

bool host_audio_device_open(int rate, int buffer_frames) {
    return g_backend && g_backend->audio_device_open(rate, buffer_frames);
}

void host_audio_device_close() {
    if (g_backend) g_backend->audio_device_close();
}

uint32_t host_frames_shown() { return g_frames; }

// ---- keyboard --------------------------------------------------------------

void host_set_key_sink(HostKeySink sink) { g_key_sink = sink; }

void host_feed_key(int pc_key, bool down) {
    if (pc_key <= 0 || pc_key >= 0x200) return;
    int code = pc_key & 0x7F;
    if (code == 0) return;
    // Recorded even without a sink, so host_release_all_keys knows about the key later.
    g_held[pc_key] = down;
    if (!g_key_sink) return;
    // Bit 0x100 becomes the E0 prefix and 0x80 marks a release: key 0x14B sends E0 4B when pressed
    // and E0 CB when released.
    if (pc_key & 0x100) g_key_sink(0xE0);
    g_key_sink(static_cast<uint8_t>(code | (down ? 0 : 0x80)));
}

void host_release_all_keys() {
    for (int k = 1; k < 0x200; ++k)
        if (g_held[k]) host_feed_key(k, false);
}

// ---- mouse -----------------------------------------------------------------

void host_mouse_set_position(int x, int y) {
    // Position and motion are separate: setting one never changes the other.
    g_mouse.x = x;
    g_mouse.y = y;
}

void host_mouse_add_motion(int dx, int dy) {
    g_mouse.dx += dx;
    g_mouse.dy += dy;
}

void host_mouse_set_button(int button, bool down) {
    if (button < 1 || button > 3) return;
    unsigned bit = 1u << (button - 1);
    g_mouse.buttons = down ? (g_mouse.buttons | bit) : (g_mouse.buttons & ~bit);
}

HostMouse host_mouse_read(bool take_motion) {
    HostMouse m{g_mouse.x, g_mouse.y, g_mouse.dx, g_mouse.dy, g_mouse.buttons};
    // Cleared after the copy, so the caller gets the motion once; without take_motion it goes on
    // adding up.
    if (take_motion) g_mouse.dx = g_mouse.dy = 0;
    return m;
}

HostJoystick host_joystick_read() {
    if (!host_open()) return {};
    return g_backend->joystick();
}

// ---- quit ------------------------------------------------------------------

bool host_quit_requested() { return g_quit; }
void host_request_quit() { g_quit = true; }
void host_clear_quit() { g_quit = false; }
