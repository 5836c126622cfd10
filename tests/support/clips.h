// Clips for tests, made with the sample game's encoder.
#pragma once

#include "clip_encoder.h"

#include <cstdint>
#include <string>
#include <vector>

struct TestClip {
    int width = 8;
    int height = 4;
    int frames = 10;
    int frame_rate = 1500;  // hundredths: 15 a second
    uint32_t audio_rate = 0;
    int channels = 0;
    int bits = 0;
    std::vector<int> palette_frames = {0};  // the frames that bring a palette

    static TestClip sized(int w, int h, int frames) {
        TestClip t;
        t.width = w;
        t.height = h;
        t.frames = frames;
        return t;
    }

    // Frame f: its left half colour f + 1, its right half a pattern that
    // changes every other frame, so frames hold both runs and changes.
    std::vector<uint8_t> picture(int f) const {
        std::vector<uint8_t> p(static_cast<size_t>(width) * height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                p[static_cast<size_t>(y) * width + x] =
                    static_cast<uint8_t>(x < width / 2 ? f + 1 : ((x * 7 + y * 3 + f / 2) % 5) * 40);
        return p;
    }
    // The palette frame f brings: 6-bit values that name the frame.
    std::vector<uint8_t> palette(int f) const {
        std::vector<uint8_t> p(768);
        for (int i = 0; i < 768; ++i) p[static_cast<size_t>(i)] = static_cast<uint8_t>((i / 3 + f) % 64);
        return p;
    }
    // A frame's samples: channel 0 steady at +8000, channel 1 at -8000.
    std::vector<int16_t> sound() const {
        std::vector<int16_t> s;
        const int per = static_cast<int>(audio_rate) * 100 / frame_rate;
        for (int i = 0; i < per; ++i)
            for (int c = 0; c < channels; ++c) s.push_back(static_cast<int16_t>(c == 0 ? 8000 : -8000));
        return s;
    }
    bool brings_palette(int f) const {
        for (int k : palette_frames)
            if (k == f) return true;
        return false;
    }
    std::string bytes() const {
        clipenc::Encoder enc(width, height, frame_rate, audio_rate, channels, bits);
        for (int f = 0; f < frames; ++f) {
            const std::vector<uint8_t> pal = palette(f);
            const std::vector<int16_t> snd = sound();
            enc.add(picture(f), brings_palette(f) ? pal.data() : nullptr, audio_rate ? snd.data() : nullptr,
                    channels ? snd.size() / static_cast<size_t>(channels) : 0);
        }
        const std::vector<uint8_t> out = enc.finish();
        return std::string(out.begin(), out.end());
    }
};
