// Draws the bullets' image and its mask, 64 x 64: a white-hot core in a green
// glow that fades out, and the mask that is white where the glow shows and
// black (transparent) around it. A sprite spans 20 units of the arena across
// its image, so the glow, a quarter of the image across, is 5 units wide. The green and the greys lie on ramps every
// world's palette has, so the bullet keeps its colours on every arena.
// Usage: gen_bullet [FOLDER] (writes bullet.bmp and bulmask.bmp)
#include "art.h"

#include <cmath>

int main(int argc, char** argv) {
    constexpr int kSize = 64;
    constexpr double kCore = 3.0, kGlow = 8.0;
    // Entry 0 black, entries 1..16 green from dark to full, 17..24 green
    // towards white, 255 white.
    art::Palette palette{};
    for (int j = 0; j < 16; ++j) palette[1 + j] = {0, static_cast<uint8_t>(16 * (j + 1) - 1), 0};
    for (int j = 0; j < 8; ++j) {
        const uint8_t v = static_cast<uint8_t>(32 * (j + 1) - 1);
        palette[17 + j] = {v, 255, v};
    }
    palette[255] = {255, 255, 255};

    art::Image image(kSize, kSize), mask(kSize, kSize);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const double d = std::hypot(x - 31.5, y - 31.5);
            if (d > kGlow) continue;
            mask.at(x, y) = 255;
            if (d <= kCore) {
                image.at(x, y) = d < kCore * 0.6 ? 255 : static_cast<uint8_t>(17 + 7 * (kCore - d) / kCore);
            } else {
                const double f = (kGlow - d) / (kGlow - kCore);
                image.at(x, y) = static_cast<uint8_t>(1 + std::lround(15.0 * f));
            }
        }
    art::Palette grey{};
    for (int i = 0; i < 256; ++i) grey[i] = {static_cast<uint8_t>(i), static_cast<uint8_t>(i), static_cast<uint8_t>(i)};
    const bool ok = art::write_bmp(art::output(argc, argv, "bullet.bmp"), image, palette) &&
                    art::write_bmp(art::output(argc, argv, "bulmask.bmp"), mask, grey);
    return ok ? 0 : 1;
}
