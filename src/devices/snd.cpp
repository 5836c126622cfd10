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

// Nothing was started, so nothing plays: the answers of a sound module that
// is not up.
int snd_play(const char*) { return 0; }
int snd_play_at(const char*, double, int, const double*, int, int, const WorldObject*) { return 0; }
int snd_loop_update(const char*, double, double, int, int, const double*, int, int, const WorldObject*) {
    return 0;
}
int snd_loop_stop(const char*) { return 0; }
int snd_loop_stop_all() { return 0; }
int snd_stop_all() { return 0; }
int snd_is_playing(const char*) { return 0; }
int snd_update_positional() { return 0; }
int snd_set_volume(float) { return 0; }
int snd_play_music(const char*) { return 0; }
int snd_stop_music(const char*) { return 0; }
int snd_stop_music_all() { return 0; }
int snd_load_sample_bank_checked(const char*) { return 0; }
int snd_effects_fade(float) { return 0; }
int snd_music_fade(float) { return 0; }
