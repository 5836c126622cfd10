// The digital driver: up to 64 voices, each a sample with volume, pan, a 16.16
// pitch multiplier and loops, resampled (linear) to the output's rate and
// mixed in the output's callback. Voices are shared with the callback under
// the audio lock; a handle carries its voice's generation, so a handle is
// never reused for another sample.
#include "platform/host/host.h"
#include "platform/soundkit/sk_internal.h"
#include "platform/soundkit/soundkit.h"

#include <cmath>
#include <cstring>
#include <mutex>

namespace {

// Plays samples by mixing active voices into a float stereo buffer. A start call parses the
// request into a local Voice, fills in gains and step, and copies it into a free slot of g_digi;
// from then on sk_digi_mix advances its position until it runs out or is stopped. Control calls go
// through with_voice, which checks driver and handle under g_lock, the same lock the mixer holds.
// The system must be started before the driver, and the driver taken down before the system.
constexpr int kVoices = 64;
constexpr int kVoiceBits = 6;
// A handle is the generation shifted left by 6 with the slot in the low 6 bits, so generation 1 in
// slot 3 is 67. 25 bits of generation keep the sign bit clear, which leaves negative values free
// to mean failure.
constexpr uint32_t kMaxGeneration = (1u << (31 - kVoiceBits)) - 1;
constexpr uint32_t kDefaultRawRate = 11025;
constexpr int kDefaultRate = 44100;
constexpr int32_t kDriverHandle = 1;

struct Voice {
    bool active = false;
    uint32_t generation = 0;
    // Points into the bytes the caller passed, not into a copy, so they must stay valid and
    // unchanged until the voice has ended or been stopped.
    const uint8_t* data = nullptr;  // the first sample
    uint32_t frames = 0;
    bool sixteen = false;
    uint32_t rate = 0;
    uint32_t pitch = SK_PITCH_UNITY;
    uint64_t position = 0;  // 32.32 frames
    uint64_t step = 0;      // 32.32 frames per output frame
    // Repeats still to come after the current pass: 2 plays the sample three times in all.
    // SK_LOOP_FOREVER is never counted down.
    uint32_t loops_left = 0;
    uint32_t volume = SK_VOLUME_MAX;
    uint32_t pan = SK_PAN_CENTRE;
    float gain_left = 0.0f;
    float gain_right = 0.0f;
};

struct Digi {
    bool system = false;
    bool driver = false;
    int rate = 0;
    uint32_t master = SK_VOLUME_MAX;
    uint32_t next_generation = 1;
    Voice voices[kVoices];
    SkDigiHardware hardware;
};

std::mutex g_lock;  // the audio lock
Digi g_digi;

// Must run after each change of volume or pan, since the mixer reads only the two gains. Pan 0
// gives an angle of 0 and so left only; 65535 gives a quarter turn and so right only.
void update_gain(Voice* v) {
    // Equal-power pan: centre gives each side 0.7071 of the volume.
    const double angle = (static_cast<double>(v->pan) / 65535.0) * (M_PI / 2.0);
    const double volume = static_cast<double>(v->volume) / 32767.0;
    v->gain_left = static_cast<float>(volume * std::cos(angle));
    v->gain_right = static_cast<float>(volume * std::sin(angle));
}

// Turns pitch and rates into the distance moved per output frame. An 11025 Hz sample at pitch
// 65536 on a 44100 Hz output has ratio 0.25, so step is 40000000h and each sample spans four
// output frames.
void update_step(Voice* v, int out_rate) {
    const double ratio = (static_cast<double>(v->pitch) / 65536.0) * static_cast<double>(v->rate) /
                         static_cast<double>(out_rate > 0 ? out_rate : kDefaultRate);
    v->step = static_cast<uint64_t>(ratio * 4294967296.0);
}

// The voice a live handle names, or null. With the lock held.
Voice* voice_of(int32_t handle) {
    // A failed start returns -1, and this test keeps such a value from being split into a slot and
    // generation.
    if (handle < 0) return nullptr;
    const int index = handle & (kVoices - 1);
    const uint32_t generation = static_cast<uint32_t>(handle) >> kVoiceBits;
    Voice* v = &g_digi.voices[index];
    // The slot may have been given to a newer sample since; the generation differs then, and the
    // old handle finds nothing.
    return (v->active && v->generation == generation) ? v : nullptr;
}

// Reads a little-endian number from its highest byte down: 44h ACh becomes AC44h, which is 44100.
uint32_t le(const uint8_t* p, int bytes) {
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}

// The samples of a request: a WAV file's format chunk and data chunk, or the
// raw bytes. Every chunk is checked against the bytes given.
bool read_format(const SkSampleRequest& r, Voice* v) {
    const uint8_t* p = r.data;
    uint32_t size = r.length;
    // A file request without a RIFF/WAVE header is not refused: it falls through as raw 8-bit
    // samples at the request's rate, or at 11025 Hz if that is 0.
    bool sixteen = r.format == SK_FORMAT_S16;
    uint32_t rate = r.rate ? r.rate : kDefaultRawRate;
    if (r.format > SK_FORMAT_FILE) return false;
    if (r.format == SK_FORMAT_FILE && size >= 12 && std::memcmp(p, "RIFF", 4) == 0 &&
        std::memcmp(p + 8, "WAVE", 4) == 0) {
        const uint8_t* samples = nullptr;
        uint32_t sample_bytes = 0;
        bool have_format = false;
        uint32_t at = 12;
        // The subtraction is unsigned, so at must not pass size; the length test above and the
        // checks at the loop's end see to that.
        while (size - at >= 8) {
            const uint32_t chunk = le(p + at + 4, 4);
            const uint32_t body = at + 8;
            const uint32_t room = size - body;
            if (std::memcmp(p + at, "fmt ", 4) == 0) {
                if (chunk < 16 || chunk > room) return false;
                const uint32_t tag = le(p + body, 2), channels = le(p + body + 2, 2), bits = le(p + body + 14, 2);
                rate = le(p + body + 4, 4);
                // Only uncompressed (tag 1) mono of 8 or 16 bits is taken, as the mixer reads one
                // channel of plain samples.
                if (tag != 1 || channels != 1 || (bits != 8 && bits != 16)) return false;
                sixteen = bits == 16;
                have_format = true;
            } else if (std::memcmp(p + at, "data", 4) == 0) {
                samples = p + body;
                sample_bytes = chunk < room ? chunk : room;  // a short last chunk plays what is there
            }
            // A chunk that reaches the end of the bytes is the last one. Leaving here also keeps
            // the sum below from overflowing on a huge chunk length.
            if (chunk >= room) break;
            // RIFF chunks are padded to an even length, so a 5-byte body is followed by one byte
            // to skip.
            at = body + chunk + (chunk & 1);
            if (at > size) break;
        }
        if (!have_format || !samples) return false;
        p = samples;
        size = sample_bytes;
    }
    if (rate < 1000 || rate > 192000) return false;
    v->data = p;
    v->sixteen = sixteen;
    // An odd last byte of 16-bit data is dropped. The mixer computes frames - 1 and takes a
    // remainder by the length, so an empty sample has to be refused here.
    v->frames = sixteen ? size / 2 : size;
    v->rate = rate;
    return v->frames > 0;
}

// A sample as a 16-bit value.
template <bool Sixteen>
int32_t sample_at(const uint8_t* data, uint32_t i) {
    if constexpr (Sixteen) return static_cast<int16_t>(data[2 * i] | (data[2 * i + 1] << 8));
    // 8-bit samples are unsigned with silence at 128: 0 becomes -32768, 128 becomes 0 and 255
    // becomes 32512.
    return (static_cast<int32_t>(data[i]) - 128) * 256;
}

// Adds one voice into lr; false when it has ended. Samples are interpolated
// in integers with a 14-bit fraction; the inner loop runs over positions
// that have their next sample inside the sample, and only the last one looks
// at the loop.
template <bool Sixteen>
bool mix_run(Voice* v, float* lr, int frames) {
    const uint64_t end = static_cast<uint64_t>(v->frames) << 32;
    const uint64_t last = static_cast<uint64_t>(v->frames - 1) << 32;
    const uint8_t* data = v->data;
    // Takes out both the 16-bit sample range and the 14-bit fraction in one multiplication, so
    // full scale comes out near 1.0.
    constexpr float kScale = 1.0f / (32768.0f * 16384.0f);
    const float gl = v->gain_left * kScale, gr = v->gain_right * kScale;
    uint64_t pos = v->position;
    const uint64_t step = v->step;
    auto put = [&](int i, int32_t a, int32_t b, uint64_t p) {
        // The top 14 bits of the position's fraction. Halfway between samples 100 and 200, f is
        // 8192 and the sum is 2457600, which is 150 times 16384. The result lies between a and b
        // scaled, so it fits 32 bits.
        const int32_t f = static_cast<int32_t>((p >> 18) & 0x3FFF);
        const float s = static_cast<float>(a * 16384 + (b - a) * f);
        lr[2 * i] += s * gl;
        lr[2 * i + 1] += s * gr;
    };
    int i = 0;
    while (i < frames) {
        // The end is looked at only when another frame is wanted, so a voice that finishes exactly
        // with a block stays active until the next mix.
        if (pos >= end) {
            if (v->loops_left == 0) {
                v->position = pos;
                return false;
            }
            if (v->loops_left != SK_LOOP_FOREVER) --v->loops_left;
            // The remainder keeps the overshoot past the end, so a loop does not slip in time by
            // part of a sample.
            pos %= end;
        }
        for (; i < frames && pos < last; ++i, pos += step) {
            const uint32_t index = static_cast<uint32_t>(pos >> 32);
            put(i, sample_at<Sixteen>(data, index), sample_at<Sixteen>(data, index + 1), pos);
        }
        // The last sample has no neighbour: it blends towards the first one if another pass
        // follows, and towards silence otherwise.
        for (; i < frames && pos >= last && pos < end; ++i, pos += step)
            put(i, sample_at<Sixteen>(data, v->frames - 1), v->loops_left != 0 ? sample_at<Sixteen>(data, 0) : 0, pos);
    }
    v->position = pos;
    return true;
}

bool mix_voice(Voice* v, float* lr, int frames) {
    return v->sixteen ? mix_run<true>(v, lr, frames) : mix_run<false>(v, lr, frames);
}

bool driver_ok(int32_t driver) { return g_digi.driver && driver == kDriverHandle; }

void fill_routine() { host_audio_pump(); }

}  // namespace

// Adds to what lr already holds, so other parts can mix into the same buffer. Voices are summed in
// a local block first because the master volume must scale only this driver's sound.
void sk_digi_mix(float* lr, int frames) {
    std::lock_guard lock(g_lock);
    if (!g_digi.driver) return;
    float mixed[1024];
    const float master = static_cast<float>(g_digi.master) / 32767.0f;
    while (frames > 0) {
        // The local buffer holds 1024 floats, which is 512 stereo frames; longer requests go in
        // several blocks.
        const int n = frames < 512 ? frames : 512;
        std::fill(mixed, mixed + 2 * n, 0.0f);
        for (Voice& v : g_digi.voices)
            if (v.active && !mix_voice(&v, mixed, n)) v.active = false;
        for (int i = 0; i < 2 * n; ++i) lr[i] += mixed[i] * master;
        lr += 2 * n;
        frames -= n;
    }
}

int sk_digi_init_system(const char*, int) {
    std::lock_guard lock(g_lock);
    if (g_digi.system) return SK_ERR_ALREADY;
    g_digi.system = true;
    return SK_OK;
}

int sk_digi_init_driver(int32_t driver_id, const SkDigiHardware* hardware, SkDigiStartup* startup,
                        int32_t* out_driver) {
    if (!hardware || !startup || !out_driver) return SK_ERR_BAD_ARG;
    {
        std::lock_guard lock(g_lock);
        if (!g_digi.system) return SK_ERR_NOT_STARTED;
        if (g_digi.driver) return SK_ERR_ALREADY;
    }
    if (driver_id != SK_DIGI_HOST_OUTPUT) return SK_ERR_NO_DRIVER;
    const int want = startup->sample_rate ? static_cast<int>(startup->sample_rate) : kDefaultRate;
    // Four bytes are counted to a frame, so 4096 bytes ask for 1024 frames; a size below 4 gives 0
    // and takes the default of 1024.
    const int buffer_frames = static_cast<int>(startup->buffer_bytes / 4);
    // Called without the lock, which the output's callback takes in sk_digi_mix. The rate
    // returned, not the one wanted, is what the voices' steps are computed from.
    const int rate = sk_output_acquire(want, buffer_frames > 0 ? buffer_frames : 1024);
    if (rate <= 0) return SK_ERR_NO_OUTPUT;
    std::lock_guard lock(g_lock);
    for (Voice& v : g_digi.voices) v.active = false;
    g_digi.hardware = *hardware;
    g_digi.rate = rate;
    g_digi.master = SK_VOLUME_MAX;
    g_digi.driver = true;
    startup->fill_routine = fill_routine;
    *out_driver = kDriverHandle;
    return SK_OK;
}

int sk_digi_uninit_driver(int32_t driver, int, int) {
    {
        std::lock_guard lock(g_lock);
        if (!driver_ok(driver)) return SK_ERR_BAD_HANDLE;
        for (Voice& v : g_digi.voices) v.active = false;
        // Cleared before the output is released, so a callback that still comes in between finds
        // no driver and adds nothing.
        g_digi.driver = false;
    }
    sk_output_release();
    return SK_OK;
}

int sk_digi_uninit_system() {
    std::lock_guard lock(g_lock);
    if (!g_digi.system) return SK_ERR_NOT_STARTED;
    if (g_digi.driver) return SK_ERR_ALREADY;
    g_digi.system = false;
    return SK_OK;
}

int32_t sk_digi_start_sample(int32_t driver, const SkSampleRequest* request) {
    if (!request || !request->data || request->length == 0) return -1;
    // Parsed into a local voice before the lock is taken, so reading the header never holds up the
    // callback.
    Voice fresh;
    if (!read_format(*request, &fresh)) return -1;
    std::lock_guard lock(g_lock);
    if (!driver_ok(driver)) return -1;
    int index = -1;
    for (int i = 0; i < kVoices && index < 0; ++i)
        if (!g_digi.voices[i].active) index = i;
    if (index < 0) return -1;
    const uint32_t flags = request->flags;
    fresh.volume = (flags & SK_SAMPLE_VOLUME) ? (request->volume > SK_VOLUME_MAX ? SK_VOLUME_MAX : request->volume)
                                              : SK_VOLUME_MAX;
    // Pan wraps to 16 bits where volume is clamped: 10000h becomes 0, full left.
    fresh.pan = (flags & SK_SAMPLE_PAN) ? (request->pan & 0xFFFF) : SK_PAN_CENTRE;
    // A pitch of 0 would give a step of 0 and a voice that never moves on, so it means unity.
    fresh.pitch = (flags & SK_SAMPLE_PITCH) && request->pitch ? request->pitch : SK_PITCH_UNITY;
    fresh.loops_left = (flags & SK_SAMPLE_LOOP) ? request->loop_count : 0;
    fresh.generation = g_digi.next_generation;
    // Skips 0 on wrapping, so no handle has generation 0, the value of a slot never used.
    g_digi.next_generation = g_digi.next_generation == kMaxGeneration ? 1 : g_digi.next_generation + 1;
    fresh.active = true;
    update_gain(&fresh);
    update_step(&fresh, g_digi.rate);
    g_digi.voices[index] = fresh;
    return static_cast<int32_t>((fresh.generation << kVoiceBits) | static_cast<uint32_t>(index));
}

// Runs change on the live voice a handle names, under the lock.
template <class Change>
int with_voice(int32_t driver, int32_t sample, Change change) {
    std::lock_guard lock(g_lock);
    Voice* v = driver_ok(driver) ? voice_of(sample) : nullptr;
    if (!v) return SK_ERR_BAD_HANDLE;
    change(v);
    return SK_OK;
}

int sk_digi_stop_sample(int32_t driver, int32_t sample) {
    return with_voice(driver, sample, [](Voice* v) { v->active = false; });
}

int sk_digi_sample_done(int32_t driver, int32_t sample) {
    // A handle that no longer names a live voice counts as done, and so does a wrong driver.
    return with_voice(driver, sample, [](Voice*) {}) == SK_OK ? 0 : 1;
}

int sk_digi_set_volume(int32_t driver, int32_t sample, uint32_t volume) {
    return with_voice(driver, sample, [&](Voice* v) {
        v->volume = volume > SK_VOLUME_MAX ? SK_VOLUME_MAX : volume;
        update_gain(v);
    });
}

int sk_digi_set_pan(int32_t driver, int32_t sample, uint32_t pan) {
    return with_voice(driver, sample, [&](Voice* v) {
        v->pan = pan & 0xFFFF;
        update_gain(v);
    });
}

int sk_digi_set_pitch(int32_t driver, int32_t sample, uint32_t pitch) {
    return with_voice(driver, sample, [&](Voice* v) {
        v->pitch = pitch ? pitch : SK_PITCH_UNITY;
        // Only the step changes; the position stays, so the sample carries on from where it is.
        update_step(v, g_digi.rate);
    });
}

int sk_digi_set_master_volume(int32_t driver, uint32_t volume) {
    std::lock_guard lock(g_lock);
    if (!driver_ok(driver)) return SK_ERR_BAD_HANDLE;
    // Applied while mixing, so the voices' own gains need no update.
    g_digi.master = volume > SK_VOLUME_MAX ? SK_VOLUME_MAX : volume;
    return SK_OK;
}

int sk_digi_voices_playing() {
    std::lock_guard lock(g_lock);
    int n = 0;
    for (const Voice& v : g_digi.voices) n += v.active ? 1 : 0;
    return n;
}
