// The game-port joystick.
#include "devices/joy.h"

#include "core/options.h"
#include "devices/clock.h"
#include "platform/pc/pc.h"

#include <cmath>

const int32_t joy_response[JOY_RAW_MAX + 1] = {
    -24, -21, -18, -16, -14, -12, -11, -10, -9, -8, -7, -6, -5, -4, -3, -3, -2, -2,
    -2,  -1,  -1,  -1,  -1,  0,   0,   0,   0,  0,  0,  0,  1,  1,  1,  1,  2,  2,
    2,   3,   3,   4,   5,   6,   7,   8,   9,  10, 11, 12, 14, 16, 18, 21, 24,
};

namespace {

constexpr uint16_t kPort = 0x201;
constexpr double kStepSeconds = 10.0;
constexpr double kReleaseSeconds = 0.5;

int32_t g_detected = 0;
int32_t g_divisor_x = 27;
int32_t g_divisor_y = 33;

// The last two delivered samples of each axis: a two ago, b the last one.
struct Deglitch {
    int32_t ax = 0, bx = 0, ay = 0, by = 0;
};
Deglitch g_raw_history;
Deglitch g_read_history;

// A changed position shows one read later, so one odd sample never shows.
int32_t deglitch(int32_t sample, int32_t* a, int32_t* b) {
    const int32_t out = sample == *a ? sample : *b;
    *a = *b;
    *b = sample;
    return out;
}

// One timing pass: fires the axis timers and counts reads until both fall.
int timing_pass(Deglitch* h, int32_t* buttons, int32_t* x, int32_t* y) {
    pc_outb(kPort, 0);
    int32_t vx = 0, vy = 0;
    uint8_t status = 0xFF;
    int reads = 0;
    for (int i = 0; i < JOY_MAX_READS; ++i) {
        status = pc_inb(kPort);
        reads = i + 1;
        if (!vx && !(status & 1)) vx = i / g_divisor_x;
        if (!vy && !(status & 2)) vy = i / g_divisor_y;
        if (vx && vy) break;
    }
    vx = deglitch(vx, &h->ax, &h->bx);
    vy = deglitch(vy, &h->ay, &h->by);
    *buttons = ~(status >> 4);
    *x = vx > JOY_RAW_MAX ? JOY_RAW_MAX : vx;
    *y = vy > JOY_RAW_MAX ? JOY_RAW_MAX : vy;
    return reads;
}

// A raw position stretched by the calibration, as a response table index.
int32_t calibrated(int32_t raw, int32_t centre, double above, double below) {
    double v = raw > centre ? raw + std::floor((raw - centre) * above) : raw - std::floor((centre - raw) * below);
    if (!(v >= 0.0)) v = 0.0;  // also NaN
    if (v > JOY_RAW_MAX) v = JOY_RAW_MAX;
    return joy_response[static_cast<int>(v)];
}

double seconds() { return clock_now() / 90.0; }

// One extreme step: waits for a press, records it, then for the release.
int calib_step(bool max) {
    if (!g_detected) return 0;
    Options& o = g_options;
    int32_t b = 0, x = 0, y = 0;
    joy_read_raw(&b, &x, &y);
    const double start = seconds();
    while (b == o.joy_centre_buttons) {
        if (seconds() - start >= kStepSeconds) return 0;
        clock_idle();
        joy_read_raw(&b, &x, &y);
    }
    o.joy_button_1 = b - o.joy_centre_buttons;
    const int32_t cx = o.joy_centre_x, cy = o.joy_centre_y;
    // A reading at the centre would divide by zero: that scale stays.
    if (max) {
        if (x < JOY_RAW_MAX && x != cx) o.joy_x_above = static_cast<double>(cx) / (x - cx);
        if (y < JOY_RAW_MAX && y != cy) o.joy_y_above = static_cast<double>(cy) / (y - cy);
    } else {
        if (x > 0 && x != cx) o.joy_x_below = static_cast<double>(cx) / (cx - x);
        if (y > 0 && y != cy) o.joy_y_below = static_cast<double>(cy) / (cy - y);
    }
    const int32_t pressed = b;
    const double wait = seconds();
    for (;;) {
        clock_idle();
        joy_read_raw(&b, &x, &y);
        const double waited = seconds() - wait;
        if (waited >= kStepSeconds) return 0;
        if (waited >= kReleaseSeconds && b != pressed) return 1;
    }
}

}  // namespace

int joy_probe() {
    if (g_detected) return 1;
    int64_t sum_x = 0, sum_y = 0;
    int reads = 0;
    uint8_t status = 0xFF;
    for (int pass = 0; pass < 10; ++pass) {
        pc_outb(kPort, 0);
        int cx = 0, cy = 0;
        reads = 0;
        for (int i = 0; i < JOY_MAX_READS; ++i) {
            status = pc_inb(kPort);
            reads = i + 1;
            if (!cx && !(status & 1)) cx = i;
            if (!cy && !(status & 2)) cy = i;
            if (cx && cy) break;
        }
        sum_x += cx;
        sum_y += cy;
    }
    if (reads >= JOY_MAX_READS || reads < 10) return 0;
    // Divisors that make the resting stick read 25. An axis that falls in
    // fewer than 25 reads would give a divisor of 0: no joystick, as nothing
    // readable answers.
    const int64_t divisor_x = sum_x / 10 / 25, divisor_y = sum_y / 10 / 25;
    if (divisor_x < 1 || divisor_y < 1) return 0;
    g_divisor_x = static_cast<int32_t>(divisor_x);
    g_divisor_y = static_cast<int32_t>(divisor_y);
    if (!(status & 0x30)) return 0;
    g_detected = 1;
    return 1;
}

int joy_is_detected() { return g_detected; }

int joy_read_raw(int32_t* buttons, int32_t* x, int32_t* y) { return timing_pass(&g_raw_history, buttons, x, y); }

int joy_read(int32_t* buttons, int32_t* x, int32_t* y) {
    *x = *y = 0;
    int32_t rx = 0, ry = 0;
    const int reads = timing_pass(&g_read_history, buttons, &rx, &ry);
    const Options& o = g_options;
    *x = calibrated(rx, o.joy_centre_x, o.joy_x_above, o.joy_x_below);
    *y = calibrated(ry, o.joy_centre_y, o.joy_y_above, o.joy_y_below);
    return reads;
}

int joy_calib_centre() {
    if (!g_detected) return 0;
    Options& o = g_options;
    joy_read_raw(&o.joy_centre_buttons, &o.joy_centre_x, &o.joy_centre_y);
    return 1;
}

int joy_calib_max() { return calib_step(true); }
int joy_calib_min() { return calib_step(false); }

int joy_calib_button() {
    int32_t b = 0, x = 0, y = 0;
    joy_read_raw(&b, &x, &y);
    if (!g_detected) return 0;
    const double start = seconds();
    while (b == g_options.joy_centre_buttons) {
        if (seconds() - start >= kStepSeconds) return 0;
        clock_idle();
        joy_read_raw(&b, &x, &y);
    }
    g_options.joy_button_2 = b - g_options.joy_centre_buttons;
    return 1;
}

void joy_reset() {
    g_detected = 0;
    g_divisor_x = 27;
    g_divisor_y = 33;
    g_raw_history = Deglitch{};
    g_read_history = Deglitch{};
}
