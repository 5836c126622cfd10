// The kit's one output: the digital voices and the music mixed together into
// the host's audio, clipped to 16 bits.
#include "platform/host/host.h"
#include "platform/soundkit/sk_internal.h"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace {

constexpr int kChunk = 512;

std::mutex g_lock;  // the use count; never held by the callback
int g_users = 0;
int g_rate = 0;

void render(void*, int16_t* frames, int count) {
    float lr[kChunk * 2];
    while (count > 0) {
        const int n = std::min(count, kChunk);
        std::fill(lr, lr + n * 2, 0.0f);
        sk_digi_mix(lr, n);
        sk_midi_mix(lr, n);
        for (int i = 0; i < n * 2; ++i) {
            const float v = std::clamp(lr[i] * 32768.0f, -32768.0f, 32767.0f);
            frames[i] = static_cast<int16_t>(std::lrint(v));
        }
        frames += n * 2;
        count -= n;
    }
}

}  // namespace

int sk_output_acquire(int rate, int buffer_frames) {
    std::lock_guard lock(g_lock);
    if (g_users > 0) {
        ++g_users;
        return g_rate;
    }
    const int got = host_audio_open(rate, buffer_frames, render, nullptr);
    if (got <= 0) return 0;
    g_rate = got;
    g_users = 1;
    return g_rate;
}

void sk_output_release() {
    std::lock_guard lock(g_lock);
    if (g_users == 0) return;
    if (--g_users == 0) {
        host_audio_close();
        g_rate = 0;
    }
}

int sk_output_rate() {
    std::lock_guard lock(g_lock);
    return g_rate;
}
