// What the content generators share: the game palette, the writing of 8-bit
// colour-mapped TGA images (the input reslink reads) and of 8-bit BMP images
// with a palette of their own (the textures and pictures the 3D kit reads).
#pragma once

#include "glyphs.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace art {

struct Rgb {
    uint8_t r, g, b;
};
using Palette = std::array<Rgb, 256>;

// Sixteen ramps of sixteen shades: ramp k holds entries 16k .. 16k + 15 from
// darkest to brightest, so lighting can step along a ramp. Ramp 0 is the greys
// (entry 0 black, entry 15 white); ramps 1 to 15 are hues. In a hue ramp,
// shades 0 to 11 rise from a twelfth of the hue to the full hue and shades
// 12 to 15 go on towards white (the last is 80% of the way).
constexpr Rgb kHues[15] = {
    {255, 40, 30},   // 1 red
    {255, 128, 0},   // 2 orange
    {255, 224, 32},  // 3 yellow
    {150, 230, 40},  // 4 lime
    {30, 200, 60},   // 5 green
    {20, 190, 150},  // 6 teal
    {30, 210, 230},  // 7 cyan
    {60, 150, 255},  // 8 sky blue
    {40, 70, 240},   // 9 blue
    {120, 60, 230},  // 10 violet
    {180, 50, 210},  // 11 purple
    {230, 40, 160},  // 12 magenta
    {255, 120, 150}, // 13 pink
    {170, 110, 60},  // 14 brown
    {230, 180, 130}, // 15 sand
};

inline uint8_t shade(uint8_t base, int j) {
    if (j <= 11) return static_cast<uint8_t>(base * (j + 1) / 12);
    return static_cast<uint8_t>(base + (255 - base) * (j - 11) / 5);
}

inline Palette game_palette() {
    Palette p{};
    for (int j = 0; j < 16; ++j) {
        const uint8_t v = static_cast<uint8_t>(j * 17);
        p[j] = {v, v, v};
    }
    for (int k = 1; k < 16; ++k) {
        const Rgb h = kHues[k - 1];
        for (int j = 0; j < 16; ++j) p[k * 16 + j] = {shade(h.r, j), shade(h.g, j), shade(h.b, j)};
    }
    return p;
}

// Palette indexes the drawings use.
constexpr uint8_t kClear = 0;  // transparent where an image is drawn so
constexpr uint8_t kDark = 1;   // the darkest grey, an outline that is not clear
constexpr uint8_t kWhite = 15;
inline uint8_t ramp(int k, int j) { return static_cast<uint8_t>(k * 16 + j); }

// An 8-bit image, rows from the top.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;
    Image(int w, int h) : width(w), height(h), pixels(static_cast<size_t>(w) * h, kClear) {}
    uint8_t& at(int x, int y) { return pixels[static_cast<size_t>(y) * width + x]; }
};

inline void put16(std::vector<uint8_t>* out, int v) {
    out->push_back(static_cast<uint8_t>(v));
    out->push_back(static_cast<uint8_t>(v >> 8));
}

inline bool write_bytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        std::fprintf(stderr, "can't write %s\n", path.c_str());
        return false;
    }
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

// An uncompressed colour-mapped TGA: no image ID, a 256-entry 24-bit colour
// map (blue, green, red), 8-bit pixels stored bottom row first.
inline bool write_tga(const std::string& path, const Image& image, const Palette& palette) {
    std::vector<uint8_t> out = {0, 1, 1};
    put16(&out, 0);
    put16(&out, 256);
    out.push_back(24);
    put16(&out, 0);
    put16(&out, 0);
    put16(&out, image.width);
    put16(&out, image.height);
    out.push_back(8);
    out.push_back(0);
    for (const Rgb& c : palette) {
        out.push_back(c.b);
        out.push_back(c.g);
        out.push_back(c.r);
    }
    for (int y = image.height - 1; y >= 0; --y)
        out.insert(out.end(), image.pixels.begin() + static_cast<long>(y) * image.width,
                   image.pixels.begin() + static_cast<long>(y + 1) * image.width);
    return write_bytes(path, out);
}

inline void put32(std::vector<uint8_t>* out, uint32_t v) {
    put16(out, static_cast<int>(v & 0xFFFF));
    put16(out, static_cast<int>(v >> 16));
}

// An uncompressed 8-bit Windows BMP: the 256-entry palette (blue, green, red,
// 0), then the rows bottom first, each padded to four bytes.
inline bool write_bmp(const std::string& path, const Image& image, const Palette& palette) {
    const uint32_t row = static_cast<uint32_t>((image.width + 3) & ~3);
    const uint32_t offset = 14 + 40 + 256 * 4;
    const uint32_t size = row * static_cast<uint32_t>(image.height);
    std::vector<uint8_t> out = {'B', 'M'};
    put32(&out, offset + size);
    put32(&out, 0);
    put32(&out, offset);
    put32(&out, 40);
    put32(&out, static_cast<uint32_t>(image.width));
    put32(&out, static_cast<uint32_t>(image.height));
    put16(&out, 1);
    put16(&out, 8);
    put32(&out, 0);  // no compression
    put32(&out, size);
    put32(&out, 2835);  // 72 dots an inch
    put32(&out, 2835);
    put32(&out, 256);
    put32(&out, 0);
    for (const Rgb& c : palette) out.insert(out.end(), {c.b, c.g, c.r, 0});
    for (int y = image.height - 1; y >= 0; --y) {
        const auto start = image.pixels.begin() + static_cast<long>(y) * image.width;
        out.insert(out.end(), start, start + image.width);
        out.insert(out.end(), row - static_cast<uint32_t>(image.width), 0);
    }
    return write_bytes(path, out);
}

// A pixel, when it lies in the image.
inline void put(Image& im, int x, int y, uint8_t c) {
    if (x >= 0 && y >= 0 && x < im.width && y < im.height) im.at(x, y) = c;
}

// A string in the game's 5 x 7 glyphs, each glyph pixel a scale x scale
// block, a glyph every `advance` pixels; ink(r) colours pixel row r of the
// text (0 at its top). With shadow > 0 each glyph lies over a copy of itself
// in shadow_colour, that many pixels down and right.
template <class Ink>
void text(Image& im, const std::string& s, int x, int y, int scale, int advance, Ink ink, int shadow,
          uint8_t shadow_colour) {
    for (size_t i = 0; i < s.size(); ++i) {
        const int code = static_cast<unsigned char>(s[i]);
        for (int pass = shadow ? 0 : 1; pass < 2; ++pass)
            for (int row = 0; row < 8; ++row)
                for (int col = 0; col < 5; ++col) {
                    if (!glyph_ink(code, col, row)) continue;
                    for (int dy = 0; dy < scale; ++dy)
                        for (int dx = 0; dx < scale; ++dx) {
                            const int px = x + static_cast<int>(i) * advance + col * scale + dx;
                            const int py = y + row * scale + dy;
                            if (pass == 0)
                                put(im, px + shadow, py + shadow, shadow_colour);
                            else
                                put(im, px, py, ink(row * scale + dy));
                        }
                }
    }
}

// The path of a file in the output folder given as the first argument.
inline std::string output(int argc, char** argv, const char* name) {
    std::string folder = argc > 1 ? argv[1] : ".";
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder + name;
}

}  // namespace art
