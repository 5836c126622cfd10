// What the content generators' sounds are made of: oscillators, envelopes
// and filtered noise of the game's own generator, at 22050 Hz, so every build
// makes the same sounds.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

namespace synth {

inline constexpr int kRate = 22050;
inline constexpr double kPi = 3.14159265358979323846;

using Wave = std::vector<double>;

// The game's own kind of generator, so the noise is the same everywhere.
struct Noise {
    uint32_t seed;
    double next() {
        seed = seed * 1103515245u + 12345u;
        return static_cast<double>((seed >> 16) & 0x7FFF) / 16383.5 - 1.0;
    }
};

inline int frames(double seconds) { return static_cast<int>(seconds * kRate + 0.5); }

// Attack and release in seconds, linear; the rest of the sound at full level.
inline double envelope(double t, double length, double attack, double release) {
    if (t < attack) return t / attack;
    if (t > length - release) return std::max(0.0, (length - t) / release);
    return 1.0;
}

inline double decay(double t, double half_life) { return std::exp2(-t / half_life); }

// A tone whose frequency moves from f0 to f1, of a mix of sine and odd
// harmonics (brightness 0 pure, 1 square-like).
inline Wave sweep(double seconds, double f0, double f1, double brightness, double attack, double release) {
    Wave w(static_cast<size_t>(frames(seconds)));
    double phase = 0.0;
    for (size_t i = 0; i < w.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double f = f0 + (f1 - f0) * (t / seconds);
        phase += 2.0 * kPi * f / kRate;
        double s = std::sin(phase);
        for (int h = 3; h <= 9; h += 2) s += brightness * std::sin(h * phase) / h;
        w[i] = s * envelope(t, seconds, attack, release) / (1.0 + brightness * 0.6);
    }
    return w;
}

// Noise through a resonant band-pass whose centre moves from c0 to c1 Hz.
inline Wave band_noise(double seconds, double c0, double c1, double q, uint32_t seed) {
    Wave w(static_cast<size_t>(frames(seconds)));
    Noise n{seed};
    double low = 0.0, band = 0.0;
    for (size_t i = 0; i < w.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double c = c0 + (c1 - c0) * (t / seconds);
        const double f = 2.0 * std::sin(kPi * std::min(c, kRate / 6.0) / kRate);
        const double in = n.next();
        const double high = in - low - band / q;
        band += f * high;
        low += f * band;
        w[i] = band;
    }
    return w;
}

inline void add(Wave* into, const Wave& w, double at_seconds, double gain) {
    const size_t at = static_cast<size_t>(frames(at_seconds));
    if (into->size() < at + w.size()) into->resize(at + w.size(), 0.0);
    for (size_t i = 0; i < w.size(); ++i) (*into)[at + i] += w[i] * gain;
}

inline Wave shaped(Wave w, const std::function<double(double)>& gain) {
    for (size_t i = 0; i < w.size(); ++i) w[i] *= gain(static_cast<double>(i) / kRate);
    return w;
}

// Peak to the given level of full scale.
inline Wave normal(Wave w, double level) {
    double peak = 1e-9;
    for (double v : w) peak = std::max(peak, std::fabs(v));
    for (double& v : w) v *= level / peak;
    return w;
}

inline Wave chord(const std::vector<double>& notes, double seconds, double brightness) {
    Wave w;
    for (double f : notes) add(&w, sweep(seconds, f, f, brightness, 0.01, seconds * 0.6), 0.0, 1.0);
    return w;
}

inline Wave arpeggio(const std::vector<double>& notes, double step, double last, double brightness) {
    Wave w;
    for (size_t i = 0; i < notes.size(); ++i) {
        const bool end = i + 1 == notes.size();
        add(&w, sweep(end ? last : step * 1.6, notes[i], notes[i], brightness, 0.005, end ? last * 0.7 : step),
            step * static_cast<double>(i), 1.0);
    }
    return w;
}

// Notes by MIDI number.
inline double note(int n) { return 440.0 * std::exp2((n - 69) / 12.0); }

}  // namespace synth
