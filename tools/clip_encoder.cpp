// The clip encoder.
#include "clip_encoder.h"

#include "platform/clipkit/ck_format.h"

#include <algorithm>
#include <cstring>

namespace clipenc {

namespace {

// Compresses a series of 8-bit pictures, with optional palettes and sound, into one clip held in
// memory. Encoder::add gathers a frame's chunks in the order palette, picture, sound and appends
// them to body_ behind their total length; encode_codes supplies the picture bytes, measured
// against colour 0 or against previous_. Frames must be added in playing order, since each delta
// builds on the picture before it. finish puts the header in front of body_. Numbers are written
// low byte first.
void put16(std::vector<uint8_t>* out, uint32_t v) {
    out->push_back(static_cast<uint8_t>(v));
    out->push_back(static_cast<uint8_t>(v >> 8));
}
void put32(std::vector<uint8_t>* out, uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

// The stored length counts only the payload, not the five bytes of kind and length before it.
void chunk(std::vector<uint8_t>* out, uint8_t kind, const std::vector<uint8_t>& bytes) {
    out->push_back(kind);
    put32(out, static_cast<uint32_t>(bytes.size()));
    out->insert(out->end(), bytes.begin(), bytes.end());
}

uint8_t old_pixel(const uint8_t* before, size_t i) { return before ? before[i] : 0; }

}  // namespace

// Works greedily: at each position it tries a skip, then a run of one colour, then literal pixels.
// Identical pictures give an empty result.
std::vector<uint8_t> encode_codes(const uint8_t* before, const uint8_t* after, size_t n) {
    std::vector<uint8_t> out;
    size_t i = 0;
    auto same_run = [&](size_t at) {  // pixels from `at` that keep their colour
        size_t k = at;
        while (k < n && after[k] == old_pixel(before, k)) ++k;
        return k - at;
    };
    auto colour_run = [&](size_t at) {  // pixels from `at` of after[at]'s colour
        size_t k = at;
        while (k < n && after[k] == after[at]) ++k;
        return k - at;
    };
    while (i < n) {
        size_t skip = same_run(i);
        if (skip > 0) {
            i += skip;
            if (i == n) break;  // what is left stays as it was
            // A long skip covers k blocks of 64 pixels, k up to 64. A skip of 200 gives k = 3 for
            // 192 pixels, then a short skip of 8. i has already moved on, so skip can be used up
            // here.
            while (skip >= 64) {
                const size_t k = std::min<size_t>(skip / 64, 64);
                out.push_back(static_cast<uint8_t>(ck::kSkipLong + k - 1));
                skip -= k * 64;
            }
            if (skip > 0) out.push_back(static_cast<uint8_t>(ck::kSkip + skip - 1));
            continue;
        }
        const size_t run = colour_run(i);
        if (run >= 32) {
            // Takes whole blocks of 32 only, at most 1024 pixels; the rest goes round the loop
            // again. A run of 100 takes 96 here and leaves 4.
            const size_t k = std::min<size_t>(run / 32, 32);
            out.push_back(static_cast<uint8_t>(ck::kRunLong + k - 1));
            out.push_back(after[i]);
            i += k * 32;
        } else if (run >= 3) {
            out.push_back(static_cast<uint8_t>(ck::kRun + run - 2));
            out.push_back(after[i]);
            i += run;
        } else {
            // Literal pixels up to a run, a stretch that keeps its colour, or 64.
            size_t len = 0;
            while (i + len < n && len < 64) {
                // The len > 0 test guarantees at least one pixel, so the outer loop advances. A
                // lone unchanged pixel stays in the literal: skipping it would cost a skip code
                // and a new copy code, two bytes instead of one.
                if (len > 0 && (same_run(i + len) >= 2 || colour_run(i + len) >= 3)) break;
                ++len;
            }
            out.push_back(static_cast<uint8_t>(ck::kCopy + len - 1));
            out.insert(out.end(), after + i, after + i + len);
            i += len;
        }
    }
    return out;
}

// Without an audio rate, channels and bits are forced to 0, so the header agrees with a clip that
// carries no sound.
Encoder::Encoder(int width, int height, int frame_rate, uint32_t audio_rate, int channels, int bits)
    : width_(width), height_(height), frame_rate_(frame_rate), audio_rate_(audio_rate),
      channels_(audio_rate ? channels : 0), bits_(audio_rate ? bits : 0) {}

void Encoder::add(const std::vector<uint8_t>& pixels, const uint8_t* palette, const int16_t* sound,
                  size_t sound_frames) {
    const size_t n = static_cast<size_t>(width_) * static_cast<size_t>(height_);
    std::vector<uint8_t> frame;
    if (palette) chunk(&frame, ck::kChunkPalette, std::vector<uint8_t>(palette, palette + ck::kPaletteBytes));
    std::vector<uint8_t> whole = encode_codes(nullptr, pixels.data(), n);
    // The first frame has no predecessor and is written whole. A later frame equal to previous_
    // gets no picture chunk, and may even be empty with a length of 0.
    if (frames_ == 0) {
        chunk(&frame, ck::kChunkPicture, whole);
    } else if (pixels != previous_) {
        std::vector<uint8_t> delta = encode_codes(previous_.data(), pixels.data(), n);
        // On a tie the whole picture wins, as it doesn't depend on the previous frame.
        if (whole.size() <= delta.size())
            chunk(&frame, ck::kChunkPicture, whole);
        else
            chunk(&frame, ck::kChunkDelta, delta);
    }
    if (audio_rate_ && sound && sound_frames > 0) {
        std::vector<uint8_t> pcm;
        for (size_t k = 0; k < sound_frames * static_cast<size_t>(channels_); ++k) {
            // Turns signed samples into unsigned bytes centred on 128: -32768 becomes 0, 0 becomes
            // 128 and 32767 becomes 255.
            if (bits_ == 8)
                pcm.push_back(static_cast<uint8_t>((sound[k] >> 8) + 128));
            else
                put16(&pcm, static_cast<uint16_t>(sound[k]));
        }
        chunk(&frame, ck::kChunkSound, pcm);
    }
    put32(&body_, static_cast<uint32_t>(frame.size()));
    body_.insert(body_.end(), frame.begin(), frame.end());
    previous_ = pixels;
    ++frames_;
}

// Changes no state, so it can be called between adds for the clip so far. Width, height, frame
// count and rate must each fit in 16 bits.
std::vector<uint8_t> Encoder::finish() const {
    std::vector<uint8_t> out(ck::kMagic, ck::kMagic + 4);
    put16(&out, ck::kVersion);
    put16(&out, ck::kHeaderBytes);
    put16(&out, static_cast<uint32_t>(width_));
    put16(&out, static_cast<uint32_t>(height_));
    put16(&out, static_cast<uint32_t>(frames_));
    put16(&out, static_cast<uint32_t>(frame_rate_));
    put32(&out, audio_rate_);
    out.push_back(static_cast<uint8_t>(channels_));
    out.push_back(static_cast<uint8_t>(bits_));
    put16(&out, 0);
    put32(&out, static_cast<uint32_t>(body_.size()));
    put32(&out, 0);
    out.insert(out.end(), body_.begin(), body_.end());
    return out;
}

}  // namespace clipenc
