// Writes pointer.tga: the menus' arrow pointer, 16 x 16, white with a dark
// outline on colour 0 (clear); its hot spot is the tip at (0, 0).
// Usage: gen_cursor [FOLDER]
#include "art.h"

namespace {
const char* const kArrow[16] = {
    "X...............", "XX..............", "X#X.............", "X##X............",
    "X###X...........", "X####X..........", "X#####X.........", "X######X........",
    "X#######X.......", "X####XXXXX......", "X##X##X.........", "X#X.X##X........",
    "XX..X##X........", "X....X##X.......", ".....X##X.......", "......XX........",
};
}  // namespace

int main(int argc, char** argv) {
    art::Image arrow(16, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            arrow.at(x, y) = kArrow[y][x] == 'X' ? art::kDark : kArrow[y][x] == '#' ? art::kWhite : art::kClear;
    return art::write_tga(art::output(argc, argv, "pointer.tga"), arrow, art::game_palette()) ? 0 : 1;
}
