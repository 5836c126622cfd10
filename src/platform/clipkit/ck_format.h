// The clip file format (".CLP"), shared by the clip kit that plays it and the
// encoder in tools/ that writes it; docs/clips.md describes it in full. All
// numbers are little-endian.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ck {

constexpr char kMagic[4] = {'V', 'C', 'L', 'P'};
constexpr uint16_t kVersion = 1;
constexpr uint32_t kHeaderBytes = 32;

// Header fields (byte offsets).
constexpr size_t kOffVersion = 4;
constexpr size_t kOffHeaderBytes = 6;
constexpr size_t kOffWidth = 8;
constexpr size_t kOffHeight = 10;
constexpr size_t kOffFrameCount = 12;
constexpr size_t kOffFrameRate = 14;  // hundredths of a frame per second
constexpr size_t kOffAudioRate = 16;  // Hz, 0 without sound
constexpr size_t kOffAudioChannels = 20;
constexpr size_t kOffAudioBits = 21;
constexpr size_t kOffFlags = 22;       // 0
constexpr size_t kOffFrameBytes = 24;  // every byte after the header
constexpr size_t kOffReserved = 28;    // 0

constexpr int kMaxWidth = 640;
constexpr int kMaxHeight = 480;
constexpr int kMaxFrames = 32767;
constexpr int kMinFrameRate = 100;    // 1 frame a second
constexpr int kMaxFrameRate = 12000;  // 120 frames a second
constexpr uint32_t kMinAudioRate = 4000;
constexpr uint32_t kMaxAudioRate = 48000;
constexpr uint32_t kMaxFileBytes = 64u * 1024 * 1024;

// A frame: u32 byte count of its chunks, then the chunks. A chunk: u8 kind,
// u32 byte count, its bytes.
constexpr uint32_t kFrameHeaderBytes = 4;
constexpr uint32_t kChunkHeaderBytes = 5;
enum ChunkKind : uint8_t {
    kChunkPalette = 1,  // 768 bytes: 256 entries of red, green, blue, each 0..63
    kChunkPicture = 2,  // pixel codes over a picture of colour 0
    kChunkDelta = 3,    // pixel codes over the previous frame's picture
    kChunkSound = 4,    // PCM of the header's channels and bits, interleaved
};
constexpr uint32_t kPaletteBytes = 768;

// Pixel codes, walking the picture's pixels row by row from the top left.
// Each code byte is followed by its operand bytes, if any.
constexpr uint8_t kSkip = 0x00;      // 00-3F: skip n + 1 pixels (1..64)
constexpr uint8_t kSkipLong = 0x40;  // 40-7F: skip (n + 1) x 64 pixels (64..4096)
constexpr uint8_t kCopy = 0x80;      // 80-BF: n + 1 literal bytes follow (1..64)
constexpr uint8_t kRun = 0xC0;       // C0-DF: the next byte n + 2 times (2..33)
constexpr uint8_t kRunLong = 0xE0;   // E0-FF: the next byte (n + 1) x 32 times (32..1024)
constexpr int kCodeField = 0x3F;     // the n of skip, long skip and copy codes
constexpr int kRunField = 0x1F;      // the n of run codes

inline uint32_t get16(const uint8_t* p) { return static_cast<uint32_t>(p[0] | (p[1] << 8)); }
inline uint32_t get32(const uint8_t* p) { return get16(p) | (get16(p + 2) << 16); }

// Applies pixel codes to a picture of `pixels` bytes (or, with a null
// picture, only checks them). False when a code would pass the picture's end
// or the codes end inside one.
inline bool apply_codes(const uint8_t* codes, size_t size, uint8_t* picture, size_t pixels) {
    size_t at = 0;
    size_t i = 0;
    while (i < size) {
        const uint8_t c = codes[i++];
        size_t n;
        if (c < kSkipLong) {
            n = static_cast<size_t>(c - kSkip) + 1;
            if (n > pixels - at) return false;
        } else if (c < kCopy) {
            n = (static_cast<size_t>(c - kSkipLong) + 1) * 64;
            if (n > pixels - at) return false;
        } else if (c < kRun) {
            n = static_cast<size_t>(c - kCopy) + 1;
            if (n > pixels - at || n > size - i) return false;
            if (picture)
                for (size_t k = 0; k < n; ++k) picture[at + k] = codes[i + k];
            i += n;
        } else {
            n = c < kRunLong ? static_cast<size_t>(c - kRun) + 2 : (static_cast<size_t>(c - kRunLong) + 1) * 32;
            if (n > pixels - at || i >= size) return false;
            if (picture)
                for (size_t k = 0; k < n; ++k) picture[at + k] = codes[i];
            ++i;
        }
        at += n;
    }
    return true;
}

}  // namespace ck
