// Sound start-up. No sound driver is part of this build yet: sound is
// reported unavailable and the game plays silent.
#include "devices/snd.h"

#include "core/err.h"

namespace {
int g_tried = 0;
}

int snd_init(Options*) {
    if (g_tried) return 0;
    g_tried = 1;
    err_log("Sound", "No sound device is available; the game plays without sound.");
    return 0;
}

int snd_shutdown() {
    if (!g_tried) return 0;
    g_tried = 0;
    return 0;  // nothing was started
}

int snd_is_up() { return 0; }
