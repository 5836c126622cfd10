// The audio output both hosts share: a source pulled by the SDL audio device,
// or pumped in host time when there is no device (always when headless); the
// capture for tests; the VARNO_AUDIO recording; and the game-thread hooks.
#include "platform/host/host_internal.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace {

constexpr int kMinRate = 8000;
constexpr int kMaxRate = 96000;
constexpr int kPumpChunk = 1024;

// A 16-bit stereo WAV file written as frames arrive, its sizes filled in when
// it is finished; it is written beside its name and renamed into place.
struct WavFile {
    FILE* file = nullptr;
    std::string path;
    int rate = 0;
    uint64_t frames = 0;
};

struct Output {
    HostAudioFn fn = nullptr;
    void* arg = nullptr;
    int rate = 0;
    bool open = false;
    bool device = false;
    uint64_t start_us = 0;
    uint64_t rendered = 0;  // frames pumped since the output opened
};

std::mutex g_lock;  // the output, the capture and the file
Output g_out;
bool g_capture = false;
std::vector<int16_t> g_captured;
WavFile g_wav;
bool g_wav_tried = false;

HostMainFn g_hooks[8] = {};

void put_le(uint8_t* p, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

void wav_header(uint8_t h[44], int rate, uint64_t frames) {
    const uint32_t data = static_cast<uint32_t>(std::min<uint64_t>(frames * 4, 0xFFFFFFFFu - 36));
    std::memcpy(h, "RIFF", 4);
    put_le(h + 4, data + 36, 4);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    put_le(h + 16, 16, 4);
    put_le(h + 20, 1, 2);  // PCM
    put_le(h + 22, 2, 2);  // stereo
    put_le(h + 24, static_cast<uint32_t>(rate), 4);
    put_le(h + 28, static_cast<uint32_t>(rate) * 4, 4);
    put_le(h + 32, 4, 2);
    put_le(h + 34, 16, 2);
    std::memcpy(h + 36, "data", 4);
    put_le(h + 40, data, 4);
}

// The first output opened starts the recording when VARNO_AUDIO is set; the
// whole run is one file at that output's rate.
void wav_start(int rate) {
    if (g_wav_tried) return;
    g_wav_tried = true;
    const char* name = host_setting("VARNO_AUDIO");
    if (!name) return;
    g_wav.path = name;
    g_wav.file = std::fopen((g_wav.path + ".tmp").c_str(), "wb");
    if (!g_wav.file) {
        std::fprintf(stderr, "varno: cannot write the VARNO_AUDIO file %s\n", name);
        return;
    }
    g_wav.rate = rate;
    uint8_t h[44];
    wav_header(h, rate, 0);
    std::fwrite(h, 1, sizeof h, g_wav.file);
}

void wav_finish() {
    if (!g_wav.file) return;
    uint8_t h[44];
    wav_header(h, g_wav.rate, g_wav.frames);
    bool ok = std::fseek(g_wav.file, 0, SEEK_SET) == 0 && std::fwrite(h, 1, sizeof h, g_wav.file) == sizeof h;
    ok = std::fclose(g_wav.file) == 0 && ok;
    const std::string tmp = g_wav.path + ".tmp";
    if (!ok || std::rename(tmp.c_str(), g_wav.path.c_str()) != 0)
        std::fprintf(stderr, "varno: cannot finish the VARNO_AUDIO file %s\n", g_wav.path.c_str());
    g_wav = WavFile{};
}

// With g_lock held.
void render_locked(int16_t* frames, int count) {
    if (g_out.open && g_out.fn)
        g_out.fn(g_out.arg, frames, count);
    else
        std::memset(frames, 0, static_cast<size_t>(count) * 4);
    if (g_capture) g_captured.insert(g_captured.end(), frames, frames + static_cast<size_t>(count) * 2);
    if (g_wav.file && std::fwrite(frames, 4, static_cast<size_t>(count), g_wav.file) == static_cast<size_t>(count))
        g_wav.frames += static_cast<uint64_t>(count);
}

void pump_locked() {
    if (!g_out.open || g_out.device) return;
    const uint64_t now = host_time_us();
    if (now < g_out.start_us) return;
    const uint64_t due = (now - g_out.start_us) * static_cast<uint64_t>(g_out.rate) / 1000000u;
    int16_t buffer[kPumpChunk * 2];
    while (g_out.rendered < due) {
        const int n = static_cast<int>(std::min<uint64_t>(due - g_out.rendered, kPumpChunk));
        render_locked(buffer, n);
        g_out.rendered += static_cast<uint64_t>(n);
    }
}

}  // namespace

int host_audio_open(int rate, int buffer_frames, HostAudioFn fn, void* arg) {
    if (!fn || rate < kMinRate || rate > kMaxRate || !host_open()) return 0;
    {
        std::lock_guard lock(g_lock);
        if (g_out.open) return 0;
        wav_start(rate);
        if (g_wav.file) rate = g_wav.rate;
        g_out = Output{fn, arg, rate, true, false, host_time_us(), 0};
    }
    // The device callback takes g_lock itself, so it is opened without it.
    const bool device = host_audio_device_open(rate, std::clamp(buffer_frames, 64, 8192));
    std::lock_guard lock(g_lock);
    g_out.device = device;
    g_out.start_us = host_time_us();
    return rate;
}

void host_audio_close() {
    bool device = false;
    {
        std::lock_guard lock(g_lock);
        if (!g_out.open) return;
        device = g_out.device;
        pump_locked();
    }
    if (device) host_audio_device_close();  // waits for a callback under way
    std::lock_guard lock(g_lock);
    g_out = Output{};
}

bool host_audio_is_open() {
    std::lock_guard lock(g_lock);
    return g_out.open;
}

bool host_audio_has_device() {
    std::lock_guard lock(g_lock);
    return g_out.open && g_out.device;
}

void host_audio_pump() {
    std::lock_guard lock(g_lock);
    pump_locked();
}

void host_audio_render(int16_t* frames, int count) {
    std::lock_guard lock(g_lock);
    render_locked(frames, count);
}

void host_audio_capture(bool on) {
    std::lock_guard lock(g_lock);
    g_capture = on;
    if (!on) g_captured.clear();
}

std::vector<int16_t> host_audio_take() {
    std::lock_guard lock(g_lock);
    std::vector<int16_t> out;
    out.swap(g_captured);
    return out;
}

void host_audio_shutdown() {
    host_audio_close();
    std::lock_guard lock(g_lock);
    wav_finish();
    g_wav_tried = false;
    g_capture = false;
    g_captured.clear();
    g_captured.shrink_to_fit();
}

void host_add_main_hook(HostMainFn fn) {
    if (!fn) return;
    for (HostMainFn h : g_hooks)
        if (h == fn) return;
    for (HostMainFn& h : g_hooks)
        if (!h) {
            h = fn;
            return;
        }
}

void host_remove_main_hook(HostMainFn fn) {
    for (HostMainFn& h : g_hooks)
        if (h == fn) h = nullptr;
}

void host_run_main_hooks() {
    for (HostMainFn h : g_hooks)
        if (h) h();
}
