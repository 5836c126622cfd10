// The sound kit's two costs in the audio callback, as a share of real time
// (the counter "share": seconds of work for each second of sound): mixing 32
// voices, each with its own pitch and pan, at 44100 Hz; and the synthesizer
// rendering the sample game's arena song.
#include <benchmark/benchmark.h>

#include "core/res.h"
#include "core/script.h"
#include "platform/host/host.h"
#include "platform/soundkit/sk_internal.h"
#include "platform/soundkit/soundkit.h"

#include <cmath>
#include <cstdlib>
#include <unistd.h>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 44100;
// Frames mixed in each iteration, about 23.2 ms of sound at kRate; set_share() relies on each
// iteration rendering exactly this many.
constexpr int kFrames = 1024;

// Builds a mono 16-bit PCM WAV file in memory. The two sines peak below 12000 together, well
// inside the 16-bit range. With 22050 frames the data is 44100 bytes, the RIFF size field 44136
// and the whole string 44144 bytes.
std::string wav_of(int frames, int rate) {
    // Writes the low n bytes of v, lowest first, as WAV requires on any host.
    auto le = [](uint32_t v, int n) {
        std::string s;
        for (int i = 0; i < n; ++i) s += static_cast<char>(v >> (8 * i));
        return s;
    };
    std::string data;
    for (int i = 0; i < frames; ++i)
        data += le(static_cast<uint16_t>(static_cast<int16_t>(9000 * std::sin(i * 0.05) + 3000 * std::sin(i * 0.31))), 2);
    const std::string body = "WAVEfmt " + le(16, 4) + le(1, 2) + le(1, 2) + le(rate, 4) + le(rate * 2, 4) + le(2, 2) +
                             le(16, 2) + "data" + le(static_cast<uint32_t>(data.size()), 4) + data;
    return "RIFF" + le(static_cast<uint32_t>(body.size()), 4) + body;
}

void set_share(benchmark::State& state) {
    // The value is the seconds of sound made; the rate flag divides it by the time spent and the
    // invert flag turns that over. So 1000 iterations, 23.2 s of sound, done in 0.232 s give a
    // share of 0.01.
    state.counters["share"] = benchmark::Counter(static_cast<double>(state.iterations()) * kFrames / kRate,
                                                 benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_Mix32Voices(benchmark::State& state) {
    ::setenv("VARNO_HOST", "headless", 0);
    host_open();
    SkDigiHardware hardware;
    SkDigiStartup startup;
    startup.sample_rate = kRate;
    int32_t driver = -1;
    sk_digi_init_system("", 0);
    if (sk_digi_init_driver(SK_DIGI_HOST_OUTPUT, &hardware, &startup, &driver) != SK_OK) {
        state.SkipWithError("no digital driver");
        return;
    }
    const std::string sample = wav_of(22050, 22050);
    for (int i = 0; i < 32; ++i) {
        SkSampleRequest r;
        r.data = reinterpret_cast<const uint8_t*>(sample.data());
        r.length = static_cast<uint32_t>(sample.size());
        r.format = SK_FORMAT_FILE;
        // The sample lasts one second, so it loops forever to keep all 32 voices sounding however
        // long the loop runs.
        r.flags = SK_SAMPLE_VOLUME | SK_SAMPLE_PAN | SK_SAMPLE_PITCH | SK_SAMPLE_LOOP;
        r.loop_count = SK_LOOP_FOREVER;
        r.volume = 0x1000;
        // Pan reaches 62000 at the last voice, and each voice also has its own pitch step, so no
        // two are mixed alike.
        r.pan = static_cast<uint32_t>(i * 2000);
        r.pitch = 32768u + static_cast<uint32_t>(i) * 7000u;
        sk_digi_start_sample(driver, &r);
    }
    std::vector<float> lr(2 * kFrames);
    for (auto _ : state) {
        // Each block starts from silence, and the clearing is part of the measured time.
        std::fill(lr.begin(), lr.end(), 0.0f);
        sk_digi_mix(lr.data(), kFrames);
        benchmark::DoNotOptimize(lr.data());
    }
    set_share(state);
    sk_digi_uninit_driver(driver, 1, 1);
    sk_digi_uninit_system();
}
BENCHMARK(BM_Mix32Voices);

void BM_SynthRendersTheArenaSong(benchmark::State& state) {
    ::setenv("VARNO_HOST", "headless", 0);
    host_open();
    script_init();
    res_init(300, 1 << 26);
    // The folder is entered first because the RES file is named by a relative path.
    if (::chdir(VARNO_GAME_DIR) != 0 || !res_add_file("varno.res")) {
        state.SkipWithError("the sample game is not built");
        return;
    }
    ResEntry* entry = nullptr;
    const auto* bytes = static_cast<const uint8_t*>(res_open("Song_Arena", &entry));  // u32 loop flag, the song
    SkMidiHardware hardware;
    SkMidiStartup startup;
    int32_t driver = -1;
    sk_midi_init_system("", 0);
    int32_t song = -1;
    // A missing song becomes an error here without opening a driver, and the test below then stops
    // before touching the descriptor.
    const int error = bytes ? sk_midi_init_driver(SK_MIDI_GENERAL, &hardware, &startup, &driver) : SK_ERR_BAD_SONG;
    // Skips the four-byte loop flag in both the pointer and the length.
    SkSongDescriptor d{bytes ? bytes + 4 : nullptr, entry ? entry->size - 4 : 0, 0};
    if (error != SK_OK || sk_song_init(&d, nullptr, &song) != SK_OK || sk_song_start(song) != SK_OK) {
        state.SkipWithError(sk_error_text(error));
    } else {
        std::vector<float> lr(2 * kFrames);
        for (auto _ : state) {
            sk_midi_mix(lr.data(), kFrames);
            // Starts the song again once it ends, so long runs go on measuring notes rather than
            // silence.
            if (!sk_song_is_playing(song)) sk_song_start(song);
            benchmark::DoNotOptimize(lr.data());
        }
        set_share(state);
    }
    // Taken down from the song outwards; the resource goes after them, since the descriptor points
    // into its bytes.
    sk_song_uninit(song);
    sk_midi_uninit_driver(driver, 1);
    sk_midi_uninit_system();
    res_release_entry(entry);
    res_shutdown();
    script_shutdown();
}
BENCHMARK(BM_SynthRendersTheArenaSong);

}  // namespace
