// The headless host: virtual time, input played from a file, screens counted
// and written to a folder. Every headless run is deterministic and ends.
#include "platform/host/host_internal.h"
#include "platform/host/input_file.h"

#include <cinttypes>
#include <cstdlib>
#include <cstring>

namespace {

// Runs the game on a counter instead of a clock: now_ moves in advance_us, which idle and delay_ms
// feed, so a wait costs no real time. Each advance fires the timers due on the way, then applies
// the input that has come due, then checks the two limits that can end the run. present counts
// screens and applies input tied to a frame number. Input goes back through the shared host
// functions, except the joystick, which is kept here.
constexpr double kDefaultTimeLimitS = 3600.0;
// After a frame limit asks the game to quit, the game has this long (virtual)
// to take its quit path before the host ends the run itself.
constexpr uint64_t kQuitGraceUs = 60ull * 1000000;

class HeadlessHost final : public HostBackend {
public:
    bool open() override {
        now_ = 0;
        frames_ = 0;
        quit_at_us_ = 0;
        const char* limit = host_setting("VARNO_TIME_LIMIT");
        double seconds = limit ? std::strtod(limit, nullptr) : kDefaultTimeLimitS;
        // Text that is no number gives 0, and the negated test also catches NaN, so both fall back
        // to 3600 s. The upper bound keeps the product below within 64 bits.
        if (!(seconds > 0.0) || seconds > 1e7) seconds = kDefaultTimeLimitS;
        time_limit_us_ = static_cast<uint64_t>(seconds * 1e6);
        const char* frames = host_setting("VARNO_FRAMES");
        frame_limit_ = frames ? std::strtoul(frames, nullptr, 10) : 0;
        const char* dump = host_setting("VARNO_DUMP");
        dump_dir_ = dump ? dump : "";
        const char* input = host_setting("VARNO_INPUT");
        std::vector<HostInputEvent> events;
        if (input) {
            std::string error;
            if (!host_input_file_read(input, &events, &error)) {
                std::fprintf(stderr, "varno: VARNO_INPUT %s: %s\n", input, error.c_str());
                return false;
            }
        }
        joystick_ = {};
        for (Queue& q : queues_) q = Queue{};
        for (const HostInputEvent& e : events) {
            // play_events stops at the first event not yet due, so an event placed behind a later
            // one would wait for it.
            queues_[e.at_frame ? 1 : 0].events.push_back(e);
            if (e.kind == HostInputKind::JoyAxis || e.kind == HostInputKind::JoyButton) joystick_.present = true;
        }
        if (host_setting("VARNO_JOYSTICK")) joystick_.present = true;
        // Events for time 0 or frame 0 take effect here. host_open resets the shared keys, mouse
        // and quit flag before calling open, so their effect is kept.
        play_events();
        return true;
    }

    void close() override {}

    uint64_t time_us() override { return now_; }

    void idle() override { advance_us(1000); }

    void delay_ms(uint32_t ms) override { advance_us(static_cast<uint64_t>(ms) * 1000); }

    void advance_us(uint64_t us) override {
        const uint64_t target = now_ + us;
        // Each callback sees now_ at its own due time. Input waits for the whole step: in a 50 ms
        // delay from time 0, a 100 Hz timer started at 0 fires at 10, 20, 30, 40 and 50 ms, and
        // only then is a key set for 15 ms applied.
        host_timers_fire_until(target, [](uint64_t t) { current()->now_ = t; });
        now_ = target;
        play_events();
        if (now_ > time_limit_us_) {
            std::fprintf(stderr, "varno: headless run stopped: virtual time limit of %.0f s reached\n",
                         static_cast<double>(time_limit_us_) / 1e6);
            plat_exit(HOST_EXIT_TIME_LIMIT);
        }
        if (quit_at_us_ && now_ > quit_at_us_ + kQuitGraceUs) {
            std::fprintf(stderr, "varno: headless run stopped: the game did not quit after %u frames\n",
                         frame_limit_);
            plat_exit(HOST_EXIT_TIME_LIMIT);
        }
    }

    void present(const HostScreen& screen) override {
        ++frames_;
        if (!dump_dir_.empty()) {
            char name[32];
            std::snprintf(name, sizeof name, "/frame%06u.png", frames_);
            // A failed write doesn't stop the run: later screens are still tried, but the warning
            // is printed once.
            if (!host_write_image(dump_dir_ + name, screen) && !dump_warned_) {
                std::fprintf(stderr, "varno: cannot write screens to VARNO_DUMP folder %s\n", dump_dir_.c_str());
                dump_warned_ = true;
            }
        }
        play_events();
        if (frame_limit_ && frames_ >= frame_limit_ && !quit_at_us_) {
            // Zero means that no quit was asked for, so a limit reached at virtual time 0 is
            // stored as 1.
            quit_at_us_ = now_ ? now_ : 1;
            host_request_quit();
        }
    }

    HostJoystick joystick() override { return joystick_; }

    static HeadlessHost* current() { return instance_; }
    HeadlessHost() { instance_ = this; }
    ~HeadlessHost() override {
        // A newer instance may have taken the pointer, so only the one it names clears it.
        if (instance_ == this) instance_ = nullptr;
    }

private:
    // Time events and frame events are two queues, each in time order.
    void play_events() {
        for (Queue& q : queues_) {
            while (q.next < q.events.size()) {
                const HostInputEvent& e = q.events[q.next];
                const bool due = e.at_frame ? frames_ >= e.when : now_ >= e.when;
                if (!due) break;
                // Step past the event before applying it, so that a nested call from the key sink
                // can't play it twice.
                ++q.next;
                apply(e);
            }
        }
    }

    void apply(const HostInputEvent& e) {
        switch (e.kind) {
        case HostInputKind::Key: host_feed_key(e.a, e.down); break;
        case HostInputKind::MouseMove: host_mouse_add_motion(e.a, e.b); break;
        case HostInputKind::MouseAt: host_mouse_set_position(e.a, e.b); break;
        case HostInputKind::MouseButton: host_mouse_set_button(e.a, e.down); break;
        case HostInputKind::JoyAxis:
            if (e.a >= 0 && e.a < 4) joystick_.axis[e.a] = e.b;
            break;
        case HostInputKind::JoyButton:
            // Shifting a 32-bit value by 32 or more is undefined, so button numbers outside 0..31
            // are ignored.
            if (e.a >= 0 && e.a < 32)
                joystick_.buttons = e.down ? (joystick_.buttons | (1u << e.a)) : (joystick_.buttons & ~(1u << e.a));
            break;
        case HostInputKind::Quit: host_request_quit(); break;
        }
    }

    static inline HeadlessHost* instance_ = nullptr;
    uint64_t now_ = 0;
    uint64_t time_limit_us_ = 0;
    uint64_t quit_at_us_ = 0;
    uint32_t frames_ = 0;
    uint32_t frame_limit_ = 0;
    bool dump_warned_ = false;
    std::string dump_dir_;
    struct Queue {
        std::vector<HostInputEvent> events;
        size_t next = 0;
    };
    Queue queues_[2];
    HostJoystick joystick_;
};

}  // namespace

std::unique_ptr<HostBackend> host_make_headless() { return std::make_unique<HeadlessHost>(); }
