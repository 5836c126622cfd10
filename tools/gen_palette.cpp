// Writes the game palette: palette.tga (a 16 x 16 image whose pixel y * 16 + x
// is that entry, read by reslink for TGA_PALETTE) and game.pal (the 768 bytes
// of RGB, read for PALETTE_MAP). Usage: gen_palette [FOLDER]
#include "art.h"

int main(int argc, char** argv) {
    const art::Palette palette = art::game_palette();
    art::Image swatch(16, 16);
    for (int i = 0; i < 256; ++i) swatch.at(i % 16, i / 16) = static_cast<uint8_t>(i);
    std::vector<uint8_t> raw;
    for (const art::Rgb& c : palette) raw.insert(raw.end(), {c.r, c.g, c.b});
    const bool ok = art::write_tga(art::output(argc, argv, "palette.tga"), swatch, palette) &&
                    art::write_bytes(art::output(argc, argv, "game.pal"), raw);
    return ok ? 0 : 1;
}
