// Writes the test pictures: testcard.tga (64 x 32: every palette entry as a
// 4 x 2 cell, ramp k in cell row k, inside a white frame) and ring.tga (32 x 32:
// a ring shaded along the sky-blue ramp on colour 0, for transparent drawing).
// Usage: gen_images [FOLDER]
#include "art.h"

#include <cmath>

int main(int argc, char** argv) {
    art::Image card(64, 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x) card.at(x, y) = art::ramp(y / 2, x / 4);
    for (int x = 0; x < 64; ++x) card.at(x, 0) = card.at(x, 31) = art::kWhite;
    for (int y = 0; y < 32; ++y) card.at(0, y) = card.at(63, y) = art::kWhite;

    art::Image ring(32, 32);
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            const double d = std::hypot(x - 15.5, y - 15.5);
            if (d < 9.0 || d > 15.0) continue;
            // Brighter towards the upper left, as if lit from there.
            const double light = 0.5 - ((x - 15.5) + (y - 15.5)) / 62.0;
            int shade = static_cast<int>(4 + light * 11);
            shade = shade < 0 ? 0 : shade > 15 ? 15 : shade;
            ring.at(x, y) = art::ramp(8, shade);
        }
    }
    const art::Palette palette = art::game_palette();
    const bool ok = art::write_tga(art::output(argc, argv, "testcard.tga"), card, palette) &&
                    art::write_tga(art::output(argc, argv, "ring.tga"), ring, palette);
    return ok ? 0 : 1;
}
