// Head-tracker dispatch. No tracker driver is part of this build yet, so a
// configured tracker cannot start: the game says so and plays without tracking.
#include "devices/tracker.h"

#include "core/err.h"
#include "core/options.h"

namespace {
int g_running = 0;
}

int plat_tracker_init() {
    g_running = 0;
    if (!act_data || act_data->tracker_kind == 0) return 1;
    err_log("Tracker", "Couldn't initialize head tracker. No tracking.");
    act_data->tracker_kind = 0;
    return 0;
}

void plat_tracker_close() { g_running = 0; }

int plat_tracker_is_running() { return g_running; }

int plat_tracker_read(double*, double*, double*) { return g_running ? 0 : -1; }

int plat_tracker_centre() { return g_running ? 0 : -1; }
