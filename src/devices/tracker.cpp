// Head-tracker dispatch.
#include "devices/tracker.h"

#include "core/err.h"
#include "core/options.h"
#include "devices/clock.h"
#include "devices/mtrak.h"
#include "devices/trk.h"
#include "devices/visor.h"

namespace {

enum : int { kNone = 0, kVisor = 1, kSerial = 2, kMaxtrak = 3 };
constexpr int kMessageNotResponding = 2;
constexpr int kMessageCouldNotStart = 3;

double g_last_good = 0.0;  // seconds of the game clock
double g_roll = 0.0, g_pitch = 0.0, g_yaw = 0.0;

int kind() { return act_data ? act_data->tracker_kind : kNone; }
// The clock runs at 90 ticks a second: 180 ticks are the 2.0 s of silence that plat_tracker_read
// allows.
double now_seconds() { return clock_now() / 90.0; }

// Switched off for the rest of the run, with the message the player sees (also
// logged: at start-up there is no screen to show it on yet).
void switch_off(int message) {
    err_log("Tracker", err_message_text(message));
    err_message_screen(static_cast<int16_t>(message), nullptr, -1);
    if (act_data) act_data->tracker_kind = kNone;
}

}  // namespace

// The drivers report failure differently: visor_init and trk_open_tracker by a negative value,
// mtrak_init by a nonzero one. The result is 0 even when the tracker failed, since the game goes
// on without one.
int plat_tracker_init() {
    g_roll = g_pitch = g_yaw = 0.0;
    bool failed = false;
    switch (kind()) {
    case kVisor: failed = visor_init() < 0; break;
    case kSerial: failed = trk_open_tracker(act_data->tracker_param) < 0; break;
    case kMaxtrak: failed = mtrak_init(act_data->tracker_param) != 0; break;
    default: break;
    }
    if (failed) switch_off(kMessageCouldNotStart);
    g_last_good = now_seconds();
    return 0;
}

void plat_tracker_play_start() { g_last_good = now_seconds(); }

// A failed reading repeats the last good angles, so a short dropout does not jerk the view. The
// call that switches the tracker off still writes them; later calls return with the outputs
// untouched.
int plat_tracker_read(double* roll, double* pitch, double* yaw) {
    double r = 0.0, p = 0.0, y = 0.0;
    bool good;
    switch (kind()) {
    case kVisor: good = visor_read(&r, &p, &y) == 0; break;
    case kSerial: good = trk_read_angles(&r, &p, &y) > 0; break;
    // mtrak_read takes its outputs in the order yaw, pitch, roll.
    case kMaxtrak: good = mtrak_read(&y, &p, &r) == 0; break;
    default: return 0;
    }
    if (good) {
        g_roll = r, g_pitch = p, g_yaw = y;
        g_last_good = now_seconds();
    } else if (now_seconds() - g_last_good > TRACKER_SILENCE_SECONDS) {
        // Must come before switch_off, which sets the kind to 0: plat_tracker_close picks the
        // driver by kind and would then close nothing.
        plat_tracker_close();
        switch_off(kMessageNotResponding);
    }
    *roll = g_roll, *pitch = g_pitch, *yaw = g_yaw;
    return 0;
}

int plat_tracker_centre() {
    switch (kind()) {
    case kVisor: return visor_centre() == 0 ? 0 : -1;
    case kSerial: return trk_centre() > 0 ? 0 : -1;
    case kMaxtrak: return mtrak_centre() == 0 ? 0 : -1;
    default: return 0;
    }
}

void plat_tracker_close() {
    switch (kind()) {
    case kVisor: visor_close(); break;
    case kSerial: trk_close(&trk_state); break;
    case kMaxtrak: mtrak_close(); break;
    default: break;
    }
}
