// The clip encoder: pictures, palettes and sound into a clip of the clip
// kit's format (docs/clips.md). The first frame is a whole picture; each later
// one holds only what changed since the frame before, or a whole picture when
// that is shorter.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace clipenc {

// The pixel codes that turn `before` (null: a picture of colour 0) into
// `after`, both of n pixels.
std::vector<uint8_t> encode_codes(const uint8_t* before, const uint8_t* after, size_t n);

class Encoder {
public:
    // frame_rate in hundredths of a frame per second; audio_rate 0 for a
    // silent clip, else channels 1 or 2 and bits 8 or 16.
    Encoder(int width, int height, int frame_rate, uint32_t audio_rate = 0, int channels = 0, int bits = 0);
    // One frame: width x height pixels; a palette of 768 6-bit components or
    // null to keep the one before; sound_frames samples a channel,
    // interleaved.
    void add(const std::vector<uint8_t>& pixels, const uint8_t* palette = nullptr, const int16_t* sound = nullptr,
             size_t sound_frames = 0);
    // The whole clip.
    std::vector<uint8_t> finish() const;

    int frame_count() const { return frames_; }

private:
    int width_, height_, frame_rate_;
    uint32_t audio_rate_;
    int channels_, bits_;
    int frames_ = 0;
    std::vector<uint8_t> previous_;
    std::vector<uint8_t> body_;
};

}  // namespace clipenc
