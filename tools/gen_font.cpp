// Writes font8x8.tga: the game's 8 x 8 bitmap font as a glyph sheet of 16 x 16
// cells (glyph g in cell row g / 16, column g % 16), ink in white on colour 0.
// reslink cuts it into the WIN_FONT "GothicSmaller". Usage: gen_font [FOLDER]
//
// The glyphs (tools/glyphs.h) cover the printable characters ' ' to '~' (and a
// block for 127): 5 columns wide and 7 rows high in cell columns 1 to 5, with
// descenders in row 7. Every other code is blank.
#include "art.h"
#include "glyphs.h"

#include <cstring>

int main(int argc, char** argv) {
    constexpr int kCell = 8;
    art::Image sheet(16 * kCell, 16 * kCell);
    for (int block = 0; block < 12; ++block) {
        for (int row = 0; row < 8; ++row) {
            const char* line = art::kGlyphs[block][row];
            if (std::strlen(line) != 47) {
                std::fprintf(stderr, "gen_font: row %d of block %d is malformed\n", row, block);
                return 1;
            }
            for (int k = 0; k < 8; ++k) {
                const int code = 32 + block * 8 + k;
                for (int col = 0; col < 5; ++col) {
                    if (line[k * 6 + col] != '#') continue;
                    sheet.at((code % 16) * kCell + 1 + col, (code / 16) * kCell + row) = art::kWhite;
                }
            }
        }
    }
    return art::write_tga(art::output(argc, argv, "font8x8.tga"), sheet, art::game_palette()) ? 0 : 1;
}
