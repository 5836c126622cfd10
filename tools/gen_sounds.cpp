// Synthesizes the sample game's sound effects as 16-bit mono WAV files at
// 22050 Hz: gen_sounds FOLDER. Everything is computed from oscillators,
// envelopes and filtered noise of a fixed seed, so every build draws the same
// sounds. Looping sounds hold a whole number of periods and end where they
// start, so they loop without a click. The folder gets sounds.stamp last.
#include "synth.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace synth;

// A one-pole low-pass, for the muffled companions of a positional sound.
Wave low_pass(Wave w, double cutoff) {
    // The step size comes from the cutoff and the sample rate: at 500 Hz it is 1 - exp(-0.1425),
    // about 0.13, so each sample moves the output 13 percent of the way to the input. A lower
    // cutoff gives a smaller step and a duller sound.
    const double a = 1.0 - std::exp(-2.0 * kPi * cutoff / kRate);
    double y = 0.0;
    // Two passes over a loop, so its start continues from its end.
    for (int pass = 0; pass < 2; ++pass)
        for (size_t i = 0; i < w.size(); ++i) {
            // The filter's state runs on from the first pass into the second. The first pass
            // leaves the samples untouched and serves only to bring y to the value it has at the
            // loop's end, so w must hold a loop: a one-shot sound would have its tail bleed into
            // its start.
            y += a * (w[i] - y);
            // Overwriting in place works because y has already taken in this sample and no later
            // step reads it again.
            if (pass == 1) w[i] = y;
        }
    return w;
}

// An engine: a sawtooth-like drone at a fundamental with a throb of the
// firing rate, a whole number of cycles of both in `seconds`.
Wave engine(int cycles, int throbs, double seconds, uint32_t seed) {
    Wave w(static_cast<size_t>(frames(seconds)));
    Noise n{seed};
    // Dividing whole counts by the length is what makes both rates fit the loop: 120 cycles and 30
    // throbs in 0.5 seconds give 240 Hz and 60 Hz. Change the counts rather than these rates to
    // retune an engine.
    const double f = cycles / seconds, g = throbs / seconds;
    double rough = 0.0;
    for (size_t i = 0; i < w.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        double s = 0.0;
        // Sines at whole multiples, each weakened by its number, add up towards a sawtooth.
        // Stopping at 12 keeps the top partial below half the sample rate, where it would fold
        // back: the highest engine here, 300 Hz, reaches 3600 Hz against 11025.
        for (int h = 1; h <= 12; ++h) s += std::sin(2.0 * kPi * f * h * t) / h;
        // Each sample moves 5 percent of the way to a fresh noise value, which turns hiss into a
        // low rumble. The averaging also shrinks it, so it is mixed in at twice its size below.
        rough += 0.05 * (n.next() - rough);
        // The throb swings the volume between 0.5 and 1.0, so the drone never falls silent.
        const double throb = 0.75 + 0.25 * std::sin(2.0 * kPi * g * t);
        w[i] = (s * 0.6 + rough * 2.0) * throb;
    }
    return normal(low_pass(w, 2500.0), 0.7);
}

// The ball's hum: two detuned tones beating, whole cycles in the loop.
Wave ball_hum(double seconds, double brightness) {
    Wave w(static_cast<size_t>(frames(seconds)));
    // Rounding the cycle count and dividing back moves each tone to the nearest frequency that
    // fits the loop. One second keeps 220 and 223 Hz, which beat three times; half a second would
    // give 112 cycles for the second tone, so 224 Hz.
    const double a = std::round(220.0 * seconds) / seconds, b = std::round(223.0 * seconds) / seconds;
    const double c = std::round(330.0 * seconds) / seconds;
    for (size_t i = 0; i < w.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        // Brightness scales only the upper tone and its octave, so a low value dulls the hum while
        // its two beating tones stay as they are.
        w[i] = std::sin(2 * kPi * a * t) + 0.8 * std::sin(2 * kPi * b * t) +
               brightness * 0.5 * std::sin(2 * kPi * c * t) + brightness * 0.25 * std::sin(2 * kPi * 2 * c * t);
    }
    return normal(w, 0.6);
}

// A crowd: many voices of band-passed noise, each with its own swell.
Wave crowd(double seconds, double c0, double c1, uint32_t seed, bool cheer) {
    Wave w(static_cast<size_t>(frames(seconds)), 0.0);
    Noise n{seed};
    for (int v = 0; v < 14; ++v) {
        // The generator gives -1 to 1, so the centres fall between 300 and 1300 Hz. Each voice
        // draws centre, start and rate in this order from one generator; reordering or adding a
        // draw changes every voice after it.
        const double centre = 300.0 + 500.0 * (n.next() + 1.0);
        const double start = (n.next() + 1.0) * 0.15;
        // Shortening the voice by its late start, at most 0.3 seconds, makes all voices end
        // together. The factors c0 and c1 bend the pitch: 1.0 to 1.3 rises for delight, 1.2 to 0.6
        // sinks for disappointment. Every voice gets its own seed, otherwise they would share the
        // same noise.
        const Wave voice = band_noise(seconds - start, centre * c0, centre * c1, 6.0, seed + 17u * v);
        const double rate = 3.0 + 2.0 * (n.next() + 1.0);
        add(&w,
            shaped(voice,
                   [=](double t) {
                       const double len = seconds - start;
                       const double swell = cheer ? std::min(1.0, t / 0.25) : std::min(1.0, t / 0.1);
                       // Time here counts from the voice's own start. The release takes the second
                       // half of its length, and the tremolo, at 3 to 7 Hz, moves between 0.4 and
                       // 1.0.
                       return swell * envelope(t, len, 0.02, len * 0.5) * (0.7 + 0.3 * std::sin(2 * kPi * rate * t));
                   }),
            start, 1.0);
    }
    // A broad, quieter hiss lies under the voices and fills the gaps between their bands. The sum
    // of fifteen layers can go well past full scale, so callers must pass the result through
    // normal.
    add(&w, shaped(band_noise(seconds, 1500, 1500, 0.7, seed + 99), [=](double t) { return envelope(t, seconds, 0.2, 1.0) * 0.3; }), 0.0, 1.0);
    return w;
}

bool write_wav(const std::string& path, const Wave& w) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    // The bytes are split by hand, lowest first, because WAV is little-endian; the result does not
    // depend on the machine's own byte order.
    auto u32 = [&](uint32_t v) {
        const uint8_t b[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
                              static_cast<uint8_t>(v >> 24)};
        std::fwrite(b, 1, 4, f);
    };
    auto u16 = [&](uint32_t v) {
        const uint8_t b[2] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
        std::fwrite(b, 1, 2, f);
    };
    const uint32_t data = static_cast<uint32_t>(w.size() * 2);
    std::fwrite("RIFF", 1, 4, f);
    // The RIFF size leaves out its own first 8 bytes: 4 for WAVE, 24 for the format chunk and 8
    // for the data header make 36. A 0.5 second engine has 11025 samples, so 22050 bytes of data
    // and a size of 22086.
    u32(36 + data);
    std::fwrite("WAVEfmt ", 1, 8, f);
    u32(16);
    // Format 1 is plain PCM, and the second 1 is the channel count. The byte rate and the block
    // size that follow assume one channel of two bytes and must change along with either.
    u16(1);
    u16(1);
    u32(kRate);
    u32(kRate * 2);
    u16(2);
    u16(16);
    std::fwrite("data", 1, 4, f);
    u32(data);
    for (double v : w) {
        // Without the clamp a value beyond full scale would wrap to the opposite sign. Scaling by
        // 32767 keeps both ends within 16 bits: -0.5 becomes -16384, stored as 0xC000.
        const double c = std::max(-1.0, std::min(1.0, v));
        u16(static_cast<uint16_t>(static_cast<int16_t>(std::lrint(c * 32767.0))));
    }
    return std::fclose(f) == 0;
}

struct Effect {
    const char* file;
    // Holding a function instead of a finished wave means each sound is computed only when its
    // turn to be written comes.
    std::function<Wave()> make;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: gen_sounds FOLDER\n");
        return 2;
    }
    const std::string dir = argv[1];
    // Every entry leaves through normal, at the latest inside engine or ball_hum, with a peak of
    // 0.9 or less. Gains inside an entry therefore set only the balance between its layers, and
    // the last level sets the loudness.
    const std::vector<Effect> effects = {
        // Engines: heard at half their rate at a standstill, faster with speed.
        {"engine0.wav", [] { return engine(120, 30, 0.5, 11); }},
        {"engine1.wav", [] { return engine(105, 28, 0.5, 12); }},
        {"engine2.wav", [] { return engine(135, 34, 0.5, 13); }},
        {"engine3.wav", [] { return engine(150, 38, 0.5, 14); }},
        // The ball's hum and its companions: the same hum near, muffled far and behind.
        {"ballamb.wav", [] { return ball_hum(1.0, 1.0); }},
        {"ballambn.wav", [] { return ball_hum(1.0, 1.0); }},
        {"ballambf.wav", [] { return normal(low_pass(ball_hum(1.0, 1.0), 500.0), 0.25); }},
        {"ballambr.wav", [] { return normal(low_pass(ball_hum(1.0, 0.3), 400.0), 0.4); }},
        {"countdown.wav",
         [] {
             Wave w;
             // Beeps start at 0, 1 and 2 seconds; add lengthens the wave and fills the gaps with
             // silence. The final one, an octave higher, starts at 3 seconds.
             for (int i = 0; i < 3; ++i) add(&w, sweep(0.18, 660, 660, 0.4, 0.005, 0.08), i * 1.0, 0.8);
             add(&w, sweep(0.6, 1320, 1320, 0.4, 0.005, 0.3), 3.0, 0.8);
             return normal(w, 0.8);
         }},
        {"levelstart.wav", [] { return normal(chord({note(60), note(64), note(67), note(72)}, 0.9, 0.5), 0.8); }},
        {"entrance.wav",
         [] {
             Wave w = shaped(band_noise(1.2, 300, 3000, 2.0, 5), [](double t) { return envelope(t, 1.2, 0.6, 0.5); });
             add(&w, chord({note(55), note(62), note(67)}, 0.8, 0.3), 0.5, 0.5);
             return normal(w, 0.7);
         }},
        {"goal.wav", [] { return normal(arpeggio({note(72), note(76), note(79), note(84)}, 0.11, 0.8, 0.7), 0.9); }},
        {"nearmiss.wav", [] { return normal(sweep(0.5, 700, 250, 0.6, 0.01, 0.3), 0.7); }},
        {"delight.wav", [] { return normal(crowd(2.5, 1.0, 1.3, 21, true), 0.8); }},
        {"disappoint.wav", [] { return normal(crowd(1.8, 1.2, 0.6, 22, false), 0.7); }},
        {"newball0.wav", [] { return normal(sweep(0.45, 400, 1200, 0.2, 0.01, 0.25), 0.7); }},
        {"newball1.wav", [] { return normal(sweep(0.45, 500, 1500, 0.2, 0.01, 0.25), 0.7); }},
        {"newball2.wav", [] { return normal(sweep(0.45, 600, 1800, 0.2, 0.01, 0.25), 0.7); }},
        {"catch.wav", [] { return normal(sweep(0.15, 500, 900, 0.5, 0.003, 0.08), 0.7); }},
        {"shoot.wav",
         [] {
             Wave w = shaped(band_noise(0.4, 2500, 500, 3.0, 31), [](double t) { return decay(t, 0.08); });
             add(&w, sweep(0.25, 300, 120, 0.3, 0.002, 0.2), 0.0, 0.5);
             return normal(w, 0.8);
         }},
        {"bump.wav",
         [] {
             Wave w = shaped(sweep(0.3, 110, 60, 0.1, 0.002, 0.05), [](double t) { return decay(t, 0.05); });
             add(&w, shaped(band_noise(0.05, 2000, 2000, 1.0, 32), [](double t) { return decay(t, 0.01); }), 0, 0.4);
             return normal(w, 0.8);
         }},
        {"steal.wav",
         [] {
             Wave w = sweep(0.12, 1200, 1200, 0.8, 0.003, 0.04);
             add(&w, sweep(0.15, 800, 800, 0.8, 0.003, 0.08), 0.1, 1.0);
             return normal(w, 0.7);
         }},
        {"magon.wav", [] { return normal(sweep(0.3, 150, 450, 0.7, 0.01, 0.1), 0.6); }},
        {"magoff.wav", [] { return normal(sweep(0.3, 450, 150, 0.7, 0.01, 0.15), 0.6); }},
        {"jumpstart.wav", [] { return normal(sweep(0.3, 200, 700, 0.3, 0.005, 0.15), 0.7); }},
        {"jumpland.wav",
         [] { return normal(shaped(sweep(0.25, 90, 50, 0.2, 0.002, 0.05), [](double t) { return decay(t, 0.06); }), 0.8); }},
        {"crash.wav",
         [] {
             Wave w = shaped(band_noise(0.7, 1200, 300, 0.8, 41), [](double t) { return decay(t, 0.12); });
             add(&w, shaped(sweep(0.5, 70, 40, 0.2, 0.002, 0.1), [](double t) { return decay(t, 0.1); }), 0, 0.8);
             return normal(w, 0.9);
         }},
        {"lowpower.wav",
         [] {
             Wave w = sweep(0.2, 330, 330, 0.6, 0.005, 0.05);
             add(&w, sweep(0.3, 247, 247, 0.6, 0.005, 0.1), 0.25, 1.0);
             return normal(w, 0.6);
         }},
        {"powerup.wav", [] { return normal(arpeggio({note(67), note(71), note(74), note(79)}, 0.07, 0.3, 0.3), 0.7); }},
        {"wingame.wav",
         [] {
             Wave w = arpeggio({note(60), note(64), note(67), note(72)}, 0.16, 0.3, 0.6);
             // The chord enters at 0.64 seconds, four steps of 0.16, so it falls where a fifth
             // note of the arpeggio would.
             add(&w, chord({note(60), note(64), note(67), note(72), note(76)}, 1.4, 0.6), 0.64, 0.8);
             return normal(w, 0.9);
         }},
        {"eliminate.wav", [] { return normal(arpeggio({note(67), note(63), note(60), note(55)}, 0.2, 0.8, 0.5), 0.8); }},
        {"ejecting.wav",
         [] {
             Wave w;
             for (int i = 0; i < 3; ++i) add(&w, sweep(0.25, 900, 600, 0.6, 0.005, 0.05), i * 0.3, 1.0);
             return normal(w, 0.7);
         }},
        {"kit.wav", [] { return normal(arpeggio({note(72), note(79), note(76), note(84)}, 0.09, 0.5, 0.2), 0.7); }},
        {"inbutton.wav", [] { return normal(sweep(0.04, 1000, 900, 0.5, 0.001, 0.03), 0.6); }},
        {"outbutton.wav", [] { return normal(sweep(0.05, 800, 700, 0.5, 0.001, 0.04), 0.6); }},
        {"highlight.wav", [] { return normal(sweep(0.025, 1500, 1500, 0.2, 0.001, 0.02), 0.4); }},
        {"option.wav",
         [] {
             Wave w = sweep(0.04, 600, 600, 0.5, 0.001, 0.03);
             add(&w, sweep(0.05, 900, 900, 0.5, 0.001, 0.04), 0.06, 1.0);
             return normal(w, 0.6);
         }},
        // The weapon's shot, its bullet's hit, and the gadgets.
        {"zap.wav",
         [] {
             Wave w = sweep(0.18, 1800, 350, 0.8, 0.002, 0.1);
             // band_noise caps its centre at a sixth of the sample rate, 3675 Hz, so this burst
             // holds there for about the first 10 milliseconds before it falls.
             add(&w, shaped(band_noise(0.08, 4000, 1500, 2.0, 61), [](double t) { return decay(t, 0.02); }), 0, 0.4);
             return normal(w, 0.6);
         }},
        {"bullethit.wav",
         [] {
             Wave w = shaped(band_noise(0.35, 3000, 600, 1.5, 62), [](double t) { return decay(t, 0.05); });
             add(&w, sweep(0.3, 900, 120, 0.7, 0.002, 0.2), 0.0, 0.8);
             return normal(w, 0.85);
         }},
        {"gadget.wav", [] { return normal(arpeggio({note(76), note(83), note(88)}, 0.06, 0.35, 0.4), 0.7); }},
        // A gadget's shimmer: tones a fifth apart with a slow tremolo, whole
        // cycles of each in the loop.
        {"gadgethum.wav",
         [] {
             // The tones below are fixed in Hz and do not follow this length, so a new length must
             // still hold whole cycles of all of them, the 4 Hz tremolo included: 0.5 works, 0.3
             // does not.
             const double seconds = 1.0;
             Wave w(static_cast<size_t>(frames(seconds)));
             for (size_t i = 0; i < w.size(); ++i) {
                 const double t = static_cast<double>(i) / kRate;
                 const double tremolo = 0.7 + 0.3 * std::sin(2 * kPi * 4.0 * t);
                 w[i] = (std::sin(2 * kPi * 440.0 * t) + 0.6 * std::sin(2 * kPi * 660.0 * t) +
                         0.3 * std::sin(2 * kPi * 1320.0 * t)) * tremolo;
             }
             return normal(w, 0.5);
         }},
        {"leavetunnel.wav",
         [] { return normal(shaped(band_noise(1.0, 400, 2500, 2.0, 51), [](double t) { return envelope(t, 1.0, 0.3, 0.5); }), 0.7); }},
        {"woosh0.wav",
         [] { return normal(shaped(band_noise(0.5, 600, 1800, 3.0, 52), [](double t) { return envelope(t, 0.5, 0.15, 0.3); }), 0.6); }},
        {"woosh1.wav",
         [] { return normal(shaped(band_noise(0.5, 1800, 600, 3.0, 53), [](double t) { return envelope(t, 0.5, 0.15, 0.3); }), 0.6); }},
    };
    // The first failure ends the run before the stamp is written. The folder must already exist,
    // since opening a file does not create it.
    for (const Effect& e : effects) {
        if (!write_wav(dir + "/" + e.file, e.make())) {
            std::fprintf(stderr, "gen_sounds: cannot write %s/%s\n", dir.c_str(), e.file);
            return 1;
        }
    }
    FILE* stamp = std::fopen((dir + "/sounds.stamp").c_str(), "w");
    if (!stamp) return 1;
    std::fprintf(stamp, "%zu sounds\n", effects.size());
    return std::fclose(stamp) == 0 ? 0 : 1;
}
