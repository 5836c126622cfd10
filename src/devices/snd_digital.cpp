// Sound configuration and digital sound.
#include "devices/snd_digital.h"

#include "core/err.h"
#include "core/game.h"
#include "core/mem.h"
#include "devices/clock.h"
#include "devices/snd_midi.h"
#include "platform/host/host.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

// Reads the sound set-up, opens the digital driver of the sound kit, and starts, adjusts and stops
// the samples behind the game's sound channels. The configuration has to be read before the driver
// is opened, because the sample rate found there goes into the driver's start-up record. The
// resource loader fills a GameSound with its samples and a start request, and a channel later
// hands that request to the kit. Shared state keeps two flags apart: one says that the kit is
// open, the other whether calls may use it, so sound can be switched off and on without closing
// the driver.
int32_t snd_sample_rate = 0;
int32_t snd_config_spare = 0;

namespace {

constexpr int kFillRate = 130;  // calls a second of the driver's fill routine
constexpr const char* kConfigFile = "sndcfg.cfg";

// The base is the master volume last set and master is what the kit was last given, the base
// scaled by a fade. Fades start from the base each time, so repeated fades do not compound.
struct DigitalState {
    int enabled = 0;
    int started = 0;
    int32_t driver = -1;
    int32_t fill_event = -1;
    uint32_t master_base = 0;
    uint32_t master = 0;
    float last_fade = 1.0f;
};

DigitalState g_state;
SoundConfig g_config{};
SkDigiHardware g_hardware;
SkDigiStartup g_startup;

// A kit volume from a value that may be out of range or not a number.
uint32_t kit_volume(double v) {
    // Written as a negated test so that a value that is not a number gives 0 and never reaches the
    // integer cast.
    if (!(v > 0.0)) return 0;
    if (v > 32767.0) return 32767;
    return static_cast<uint32_t>(v);
}

// Gives -1 for a null request or while sound is disabled, so callers need only test the sign of
// the handle.
int32_t start_or_none(SkSampleRequest* request, uint32_t percent, uint32_t pan) {
    int32_t sample = -1;
    if (request) snd_sample_start(request, &sample, percent, pan);
    return sample;
}

void stop_sample(int32_t* sample) {
    if (*sample >= 0) sk_digi_stop_sample(g_state.driver, *sample);
    *sample = -1;
}

void show_kit_error(int code) { err_message_screen(-1, sk_error_text(code), -1); }

}  // namespace

SoundConfig* snd_config() { return &g_config; }

void snd_read_config(SoundConfig* config) {
    if (!config) return;
    std::memset(config, 0, 4);
    const std::string path = std::string(g_game.config_path) + kConfigFile;
    FILE* f = host_fopen(path, "r");
    if (!f) {
        // With no file, both device fields become 0 and the function returns before g_config is
        // touched, so a caller's separate record is not copied there.
        config->digital_device = 0;
        config->midi_driver = 0;
        return;
    }
    // Each field keeps its value when its conversion fails; the 16-bit
    // numbers fill the low half of their fields.
    unsigned short device = 0, midi = static_cast<unsigned short>(config->midi_driver),
                   midi_port = static_cast<unsigned short>(config->midi_port);
    int port = config->port, irq = config->irq, dma = config->dma, driver = config->digital_driver;
    int rate = snd_sample_rate, spare = snd_config_spare;
    // Conversion stops at the first field that does not match, so got counts the leading fields
    // that are good; an empty file gives a negative value and none is stored.
    const int got = std::fscanf(f, "%hx %d %d %d %hx %hx %d %d %d", &device, &port, &irq, &dma, &midi, &midi_port,
                                &driver, &rate, &spare);
    std::fclose(f);
    auto low16 = [](uint32_t field, unsigned short v) { return (field & 0xFFFF0000u) | v; };
    if (got >= 1) config->digital_device = low16(config->digital_device, device);
    if (got >= 2) config->port = port;
    if (got >= 3) config->irq = irq;
    if (got >= 4) config->dma = dma;
    if (got >= 5) config->midi_driver = low16(config->midi_driver, midi);
    if (got >= 6) config->midi_port = low16(config->midi_port, midi_port);
    if (got >= 7) config->digital_driver = driver;
    if (got >= 8) snd_sample_rate = rate;
    if (got >= 9) snd_config_spare = spare;
    if (config != &g_config) g_config = *config;
}

int snd_digital_init(SoundConfig* config) {
    // Both flags are tested because snd_digital_disable clears only enabled; a disabled but open
    // driver must not be opened a second time.
    if (g_state.enabled || g_state.started || !config) return 0;
    g_hardware = SkDigiHardware{static_cast<uint32_t>(config->port), static_cast<uint32_t>(config->irq),
                                static_cast<uint32_t>(config->dma), 0};
    g_startup = SkDigiStartup{};
    g_startup.buffer_bytes = 4096;
    g_startup.mode = 1;
    g_startup.sample_rate = snd_sample_rate > 0 ? static_cast<uint32_t>(snd_sample_rate) : 0;
    clock_start();  // the kit's timer service runs from here on
    const char* folder = g_game.driver_path;
    int error = sk_digi_init_system(folder, 0);
    if (error != SK_OK) {
        show_kit_error(error);
        return 0;
    }
    error = sk_digi_init_driver(config->digital_driver, &g_hardware, &g_startup, &g_state.driver);
    if (error != SK_OK) {
        sk_digi_uninit_system();
        g_state.driver = -1;
        show_kit_error(error);
        return 0;
    }
    // The driver's fill routine runs from the timer service, so clock_start has to come first;
    // fill_event stays -1 for a driver that has no such routine.
    if (g_startup.fill_routine) sk_timer_register(kFillRate, g_startup.fill_routine, &g_state.fill_event);
    g_state.enabled = 1;
    g_state.started = 1;
    g_state.master_base = SK_VOLUME_MAX;
    g_state.master = SK_VOLUME_MAX;
    g_state.last_fade = 1.0f;
    return 1;
}

int snd_digital_shutdown() {
    if (!g_state.started) return 0;
    // The timer must stop calling the fill routine before the driver that supplied it is closed.
    // Testing started rather than enabled lets a disabled driver be shut down as well.
    if (g_state.fill_event >= 0) sk_timer_remove(g_state.fill_event);
    g_state.fill_event = -1;
    sk_digi_uninit_driver(g_state.driver, 1, 1);
    sk_digi_uninit_system();
    g_state.driver = -1;
    g_state.enabled = 0;
    g_state.started = 0;
    // With the clock gone as well, nothing needs the timer service any more.
    if (!clock_is_started() && !snd_midi_is_up()) sk_timer_uninit(0);
    return 1;
}

int snd_digital_is_up() { return g_state.started; }
int snd_digital_is_enabled() { return g_state.enabled ? 1 : 0; }
void snd_digital_enable() { g_state.enabled = 1; }
void snd_digital_disable() { g_state.enabled = 0; }
int32_t snd_digital_driver() { return g_state.enabled ? g_state.driver : -1; }
uint32_t snd_master_volume() { return g_state.master; }

int snd_sample_request_init(SkSampleRequest* request, uint32_t user) {
    *request = SkSampleRequest{};
    request->format = SK_FORMAT_FILE;
    request->volume = SK_VOLUME_MAX;
    request->user = user;
    request->flags = SK_SAMPLE_VOLUME | SK_SAMPLE_PAN;
    request->pan = 0;
    return 1;
}

// A result of 1 says only that the kit was asked; the handle in sample tells whether it plays. The
// percentage scales full volume, so 50 gives 16383 and 150 is held at 32767.
int snd_sample_start(SkSampleRequest* request, int32_t* sample, uint32_t percent, uint32_t pan) {
    if (!g_state.enabled || !request || !sample) return 0;
    request->volume = kit_volume(static_cast<double>(percent) / 100.0 * 32767.0);
    request->pan = pan;
    *sample = sk_digi_start_sample(g_state.driver, request);
    return 1;
}

// A plain sound starts at its own volume in the centre. A positional one starts its main sample
// and up to three companions at volume 0, and they stay silent until snd_channel_apply_mix sets
// their weights. If a companion fails the result is 0 while samples started before it still run,
// so the caller has to stop them.
int snd_channel_start(SoundChannel* c) {
    if (!g_state.enabled || !c || !c->sound || !c->sound->request) return 0;
    c->sample = -1;
    if (!c->positional || !c->mix) {
        c->sample = start_or_none(c->sound->request, c->sound->volume_percent, SK_PAN_CENTRE);
        return c->sample >= 0;
    }
    SoundMix* m = c->mix;
    c->sample = start_or_none(c->sound->request, 0, static_cast<uint32_t>(m->entry[MIX_FRONT].pan));
    if (c->sample < 0) return 0;
    // Companions in the order N, F, R; a missing one is skipped.
    static constexpr SoundCompanion kOrder[] = {COMPANION_N, COMPANION_F, COMPANION_R};
    // Runs parallel to kOrder: companion N takes the near entry, F the far one and R the rear one.
    static constexpr SoundMixEntry kEntry[] = {MIX_NEAR, MIX_FAR, MIX_REAR};
    for (int i = 0; i < 3; ++i) {
        GameSound* s = m->companion[kOrder[i]];
        m->companion_sample[kOrder[i]] = -1;
        if (!s || !s->request) continue;
        m->companion_sample[kOrder[i]] = start_or_none(s->request, 0, static_cast<uint32_t>(m->entry[kEntry[i]].pan));
        if (m->companion_sample[kOrder[i]] < 0) return 0;
    }
    return 1;
}

// With a percentage of 80 and a factor of 0.5 this gives 13106, the fraction being dropped.
uint32_t snd_volume_value(uint32_t percent, double x) {
    return kit_volume(static_cast<double>(percent) * (x * 32767.0) / 100.0);
}

uint32_t snd_pitch_value(double x) {
    // Grows with the square of x, so the sign of x does not matter: 0 gives 32768, 64 gives 98304,
    // and 120 would give 263168 and is cut to 262144.
    double rate = 256.0 * (x / 4.0) * (x / 4.0) + 32768.0;
    if (!(rate <= 262144.0)) rate = 262144.0;  // the cap, and not a number
    return static_cast<uint32_t>(rate);
}

// Expects x from 0 to 1, as snd_set_master_volume clamps it: 0 gives 127, 0.5 gives 95 and 1 gives
// 63.
uint8_t snd_music_volume_value(double x) { return static_cast<uint8_t>(static_cast<int>(127.0 - 64.0 * x)); }

int snd_channel_set_volume(SoundChannel* c, double x) {
    if (!g_state.enabled || !c || !c->sound) return 0;
    return sk_digi_set_volume(g_state.driver, c->sample, snd_volume_value(c->sound->volume_percent, x)) == SK_OK;
}

int snd_channel_set_pitch(SoundChannel* c, double x) {
    if (!g_state.enabled || !c) return 0;
    return sk_digi_set_pitch(g_state.driver, c->sample, snd_pitch_value(x)) == SK_OK;
}

// Sends the mix to the running samples, each weight scaled by that sound's own percentage: weight
// 0.5 at 80 percent gives 13106. Samples with a negative handle are skipped, so a sound without
// companions needs no special case.
int snd_channel_apply_mix(SoundChannel* c) {
    if (!g_state.enabled || !c || !c->positional || !c->mix || !c->sound) return 0;
    const SoundMix* m = c->mix;
    auto apply = [](int32_t sample, const GameSound* s, float weight, int32_t pan) {
        if (sample < 0 || !s) return;
        const double v = static_cast<double>(weight) * 32767.0 * static_cast<double>(s->volume_percent) / 100.0;
        sk_digi_set_volume(g_state.driver, sample, kit_volume(v));
        sk_digi_set_pan(g_state.driver, sample, static_cast<uint32_t>(pan));
    };
    apply(c->sample, c->sound, m->entry[MIX_FRONT].weight, m->entry[MIX_FRONT].pan);
    apply(m->companion_sample[COMPANION_N], m->companion[COMPANION_N], m->entry[MIX_NEAR].weight,
          m->entry[MIX_NEAR].pan);
    apply(m->companion_sample[COMPANION_F], m->companion[COMPANION_F], m->entry[MIX_FAR].weight,
          m->entry[MIX_FAR].pan);
    apply(m->companion_sample[COMPANION_R], m->companion[COMPANION_R], m->entry[MIX_REAR].weight,
          m->entry[MIX_REAR].pan);
    return 1;
}

// Does not test enabled, so samples can still be stopped after sound was disabled. Each handle
// becomes -1, which makes a second call harmless.
int snd_channel_stop_samples(SoundChannel* c) {
    if (!c) return 0;
    stop_sample(&c->sample);
    if (c->positional && c->mix)
        for (int32_t& s : c->mix->companion_sample) stop_sample(&s);
    return 1;
}

int snd_channel_is_done(SoundChannel* c) {
    // While sound is disabled a channel is never reported as done.
    if (!g_state.enabled || !c) return 0;
    return sk_digi_sample_done(g_state.driver, c->sample) ? 1 : 0;
}

int snd_set_master_volume(double x) {
    if (!g_state.enabled) return 0;
    // The negated test also turns a value that is not a number into 0.
    if (!(x >= 0.0)) x = 0.0;
    if (x > 1.0) x = 1.0;
    g_state.master_base = static_cast<uint32_t>(32767.0 * x);
    g_state.master = g_state.master_base;
    sk_digi_set_master_volume(g_state.driver, g_state.master);
    // Music gets softer as the effects get louder.
    if (snd_midi_is_up()) sk_midi_master_volume(snd_music_volume_value(x));
    return 1;
}

int snd_digital_fade(float x) {
    if (!g_state.enabled) return 0;
    // Small steps are skipped, measured from the last fade applied: after 0.5, a call with 0.55
    // does nothing but 0.65 goes through. Near either end every call is applied, so a fade can
    // reach full volume or silence exactly.
    if (std::fabs(x - g_state.last_fade) > 0.1f || x >= 0.9f || x <= 0.1f) {
        g_state.last_fade = x;
        g_state.master = kit_volume(static_cast<double>(g_state.master_base) * static_cast<double>(x));
        sk_digi_set_master_volume(g_state.driver, g_state.master);
    }
    return 1;
}

int snd_digi_read(ResEntry* entry, std::span<const uint8_t> bytes) {
    const int index = res_section_index("Sect_GameSounds", entry->name);
    GameSound* sound = index >= 0 ? snd_sound_of_index(index) : nullptr;
    if (!sound) return 0;
    if (bytes.size() < RES_DIGI_HEADER_BYTES) {
        err_log("Sound", (std::string(entry->name) + ": a digital sound of " + std::to_string(bytes.size()) +
                          " bytes is shorter than its header")
                             .c_str());
        return 0;
    }
    // The second entry's data is not set here, so the samples stay with the entry that loaded them
    // and are freed only through it.
    if (sound->request) return 0;  // loaded through another entry already
    const size_t length = bytes.size() - RES_DIGI_HEADER_BYTES;
    auto* samples = static_cast<uint8_t*>(mem_try_get(static_cast<int>(length ? length : 1)));
    auto* request = static_cast<SkSampleRequest*>(mem_try_get(sizeof(SkSampleRequest)));
    // Either allocation may have failed alone, so both are released and the sound is left without
    // a request.
    if (!samples || !request) {
        mem_free(samples);
        mem_free(request);
        err_log("Sound", (std::string(entry->name) + ": no memory for its samples").c_str());
        return 0;
    }
    snd_sample_request_init(request, 0);
    // Header numbers are little-endian and built byte by byte, so alignment does not matter; the
    // 16-bit ones are signed, and bytes 2C 01 give 300.
    auto u16 = [&](size_t at) { return static_cast<int16_t>(bytes[at] | (bytes[at + 1] << 8)); };
    auto u32 = [&](size_t at) {
        return static_cast<uint32_t>(bytes[at]) | (static_cast<uint32_t>(bytes[at + 1]) << 8) |
               (static_cast<uint32_t>(bytes[at + 2]) << 16) | (static_cast<uint32_t>(bytes[at + 3]) << 24);
    };
    // Only a value of -1 is filled in from the header; a priority or second value set beforehand
    // wins.
    if (sound->priority == -1) sound->priority = u16(0);
    if (sound->second == -1) sound->second = u16(2);
    sound->loop = u32(4);
    sound->variable_volume = u32(8);
    sound->volume_percent = u32(12);
    sound->distance_bias = static_cast<int32_t>(u32(16));
    sound->kind = u32(20);
    if (sound->loop) {
        request->loop_count = SK_LOOP_FOREVER;
        request->flags |= SK_SAMPLE_LOOP | SK_SAMPLE_PITCH;
        request->pitch = SK_PITCH_UNITY;
    }
    if (length) std::memcpy(samples, bytes.data() + RES_DIGI_HEADER_BYTES, length);
    request->data = samples;
    request->length = static_cast<uint32_t>(length);
    // Attached last, once the samples are in place, since a non-null request is what marks the
    // sound as loaded and lets a channel start it.
    sound->request = request;
    entry->data = sound;
    return 1;
}

int snd_digi_free(ResEntry* entry) {
    auto* sound = static_cast<GameSound*>(entry->data);
    if (!sound) return 1;
    if (sound->request) {
        mem_free(const_cast<uint8_t*>(sound->request->data));
        mem_free(sound->request);
        sound->request = nullptr;
    }
    // Normally only the samples go and the sound record stays, ready to be loaded again; an
    // orphaned record is freed with them.
    if (sound->orphaned) mem_free(sound);
    entry->data = nullptr;
    return 1;
}

int snd_digi_res_load(ResEntry* entry, std::span<const uint8_t> bytes) { return snd_digi_read(entry, bytes); }
int snd_digi_res_unload(ResEntry* entry) { return snd_digi_free(entry); }
