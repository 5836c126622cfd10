// Writes the sample arenas' pictures as 8-bit BMP images, each with its own
// palette (the 3D kit lights a texture's own colours and finds them in the
// world's palette ramps, so every colour keeps to an arena's hue or to grey):
//   steel.bmp, violet.bmp   the floor panels of the two arenas: a 2 x 2 checker
//                           of plates with seams and rivets, one tile of the
//                           shells' texture grid
//   grid.bmp, gridmask.bmp  a lattice of struts (open where the mask is dark),
//                           the skylight cap of the one-sphere arena
//   tube.bmp, tubemask.bmp  the two-sphere arena's tube: plates with chevrons
//                           pointing on to sphere 1 and windows open to space
//   space.bmp               the backdrop seen through the open parts: stars
//                           and a faint band of haze
//   ball.bmp, bmask.bmp     the ball's marker: a glowing ring around the ball,
//                           clear inside and outside (the mask the game reads)
// Usage: gen_textures [FOLDER]
#include "art.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace {

struct Hue {
    double h, s;  // hue and saturation, 0..1
};
constexpr Hue kSteel = {0.6167, 0.40};   // the one-sphere arena: (0.30, 0.36, 0.50)
constexpr Hue kViolet = {0.7000, 0.35};  // the two-sphere arena
constexpr Hue kGrey = {0.0, 0.0};
constexpr Hue kBallRed = {0.0167, 1.0};  // the ball's colour (1.0, 0.1, 0.0)

art::Rgb hsv(Hue c, double v) {
    v = v < 0 ? 0 : v > 1 ? 1 : v;
    const double h = c.h * 6.0;
    const int i = static_cast<int>(h) % 6;
    const double f = h - std::floor(h);
    const double p = v * (1 - c.s), q = v * (1 - f * c.s), t = v * (1 - (1 - f) * c.s);
    double r = v, g = t, b = p;
    switch (i) {
    case 1: r = q, g = v, b = p; break;
    case 2: r = p, g = v, b = t; break;
    case 3: r = p, g = q, b = v; break;
    case 4: r = t, g = p, b = v; break;
    case 5: r = v, g = p, b = q; break;
    default: break;
    }
    auto byte = [](double x) { return static_cast<uint8_t>(std::lround(x * 255.0)); };
    return {byte(r), byte(g), byte(b)};
}

// An image whose palette grows with the colours drawn into it.
struct Picture {
    art::Image image;
    art::Palette palette{};
    std::map<uint32_t, uint8_t> index;
    bool overflow = false;  // more colours drawn than a palette holds
    Picture(int w, int h) : image(w, h) { colour({0, 0, 0}); }
    uint8_t colour(art::Rgb c) {
        const uint32_t key = static_cast<uint32_t>(c.r) << 16 | c.g << 8 | c.b;
        auto it = index.find(key);
        if (it != index.end()) return it->second;
        if (index.size() == 256) {
            overflow = true;
            return 0;
        }
        const uint8_t i = static_cast<uint8_t>(index.size());
        palette[i] = c;
        index[key] = i;
        return i;
    }
    // Values are kept to 64 steps, so a picture never needs more than its
    // palette holds.
    void set(int x, int y, Hue c, double v) {
        image.at(x, y) = colour(hsv(c, std::round(v * 63.0) / 63.0));
    }
    bool write(int argc, char** argv, const char* name) const {
        if (overflow) {
            std::fprintf(stderr, "gen_textures: %s needs more than 256 colours\n", name);
            return false;
        }
        return art::write_bmp(art::output(argc, argv, name), image, palette);
    }
};

// A mask: white where the texture shows, black where it is open.
struct Mask {
    art::Image image;
    explicit Mask(int w, int h) : image(w, h) {}
    void open(int x, int y) { image.at(x, y) = 0; }
    void solid(int x, int y) { image.at(x, y) = 1; }
    bool write(int argc, char** argv, const char* name) const {
        art::Palette p{};
        p[1] = {255, 255, 255};
        return art::write_bmp(art::output(argc, argv, name), image, p);
    }
};

// A steady pseudo-random value in -1..1 for a cell, so every build draws the
// same speckle.
double noise(int x, int y, int seed) {
    uint32_t n = static_cast<uint32_t>(x) * 73856093u ^ static_cast<uint32_t>(y) * 19349663u ^
                 static_cast<uint32_t>(seed) * 83492791u;
    n = (n ^ (n >> 13)) * 1274126177u;
    n ^= n >> 16;
    return static_cast<double>(n & 0xFFFF) / 32767.5 - 1.0;
}

// Floor plates: 256 x 256, four plates of 128 in a checker of two tones, each
// with a dark seam, a bevel lit from one corner, rivets and a faint speckle.
Picture plates(Hue hue, int seed) {
    constexpr int kTile = 256, kPlate = 128, kLast = kPlate - 1;
    Picture pic(kTile, kTile);
    for (int y = 0; y < kTile; ++y)
        for (int x = 0; x < kTile; ++x) {
            const int px = x % kPlate, py = y % kPlate;
            const bool light = ((x / kPlate) + (y / kPlate)) % 2 == 0;
            double v = light ? 0.56 : 0.44;
            v += 0.025 * noise(x / 8, y / 8, seed);
            const int edge = std::min(std::min(px, kLast - px), std::min(py, kLast - py));
            if (edge < 3) v = 0.16;
            else if (edge < 5) v = (px < 5 || py < 5) ? v + 0.16 : v - 0.12;
            // A rivet near each corner, and a pale bar across the middle.
            const int rx = px < kPlate / 2 ? px - 14 : px - (kLast - 14);
            const int ry = py < kPlate / 2 ? py - 14 : py - (kLast - 14);
            if (rx * rx + ry * ry <= 10) v = 0.78;
            else if (rx * rx + ry * ry <= 20) v = 0.25;
            if (std::abs(px - kPlate / 2) <= 18 && std::abs(py - kPlate / 2) <= 2) v += 0.07;
            pic.set(x, y, hue, v);
        }
    return pic;
}

// The skylight lattice: one tile of 2 x 2 open cells of 64 pixels, each
// framed by half of a strut 10 wide.
void lattice(int argc, char** argv, bool* ok) {
    Picture pic(128, 128);
    Mask mask(128, 128);
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x) {
            const int cx = x % 64, cy = y % 64;
            const int e = std::min(std::min(cx, 63 - cx), std::min(cy, 63 - cy));
            if (e < 5) {
                mask.solid(x, y);
                const double v = e == 4 ? 0.30 : 0.62 + 0.02 * noise(x, y, 7);
                pic.set(x, y, kSteel, v);
            } else {
                mask.open(x, y);
            }
        }
    *ok = pic.write(argc, argv, "grid.bmp") && mask.write(argc, argv, "gridmask.bmp") && *ok;
}

// The tube: one tile (64 around, 128 along, +v towards sphere 1): a plate
// with a white chevron pointing on to sphere 1 and a window open to the
// backdrop behind it.
void tube(int argc, char** argv, bool* ok) {
    Picture pic(64, 128);
    Mask mask(64, 128);
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 64; ++x) {
            const int edge = std::min(std::min(x, 63 - x), std::min(y, 127 - y));
            // The window, its corners cut; the chevron, a V whose point is
            // up the tube (towards larger v).
            const int wx = std::abs(x * 2 - 63), wy = std::abs(y * 2 - 185);
            const bool window = wx < 38 && wy < 50 && wx + wy < 76;
            const int cy = 56 - std::abs(x - 32) / 2;
            const bool chevron = y <= cy && y >= cy - 10 && std::abs(x - 32) < 22;
            if (window) {
                mask.open(x, y);
                continue;
            }
            mask.solid(x, y);
            double v = 0.50 + 0.025 * noise(x / 4, y / 4, 9);
            if (edge < 2) v = 0.18;
            else if (wx < 44 && wy < 56 && wx + wy < 86) v = 0.70;  // the window's frame
            if (chevron) pic.set(x, y, kGrey, y == cy || y == cy - 10 ? 0.6 : 0.92);
            else pic.set(x, y, kViolet, v);
        }
    *ok = pic.write(argc, argv, "tube.bmp") && mask.write(argc, argv, "tubemask.bmp") && *ok;
}

// The backdrop: 1024 x 768, one full turn across; stars of a few sizes on
// near black, and a band of haze in the arenas' steel hue.
void space(int argc, char** argv, bool* ok) {
    Picture pic(1024, 768);
    for (int y = 0; y < 768; ++y)
        for (int x = 0; x < 1024; ++x) {
            const double a = x / 1024.0 * 6.2831853;
            const double band = (y - 384.0 - 90.0 * std::sin(a * 2.0 + 0.7)) / 110.0;
            double v = 0.03 + 0.22 * std::exp(-band * band) * (0.7 + 0.3 * noise(x / 16, y / 16, 3));
            pic.set(x, y, kSteel, v);
        }
    for (int k = 0; k < 1500; ++k) {
        const int x = static_cast<int>((noise(k, 1, 11) + 1.0) * 511.9);
        const int y = static_cast<int>((noise(k, 2, 11) + 1.0) * 383.9);
        const double bright = 0.45 + 0.5 * (noise(k, 3, 11) + 1.0) / 2.0;
        pic.set(x, y, kGrey, bright);
        if (k % 9 == 0) {  // a few big ones
            for (int d = -1; d <= 1; d += 2) {
                pic.set((x + d + 1024) % 1024, y, kGrey, bright * 0.6);
                pic.set(x, std::clamp(y + d, 0, 767), kGrey, bright * 0.6);
            }
        }
    }
    *ok = pic.write(argc, argv, "space.bmp") && *ok;
}

// The ball's marker, drawn round the ball at twice the ball's scale: the
// image spans 20 world units either side of the ball's centre, the ball (3)
// covers its middle, a ring glows from 4.5 to 11 units round it, clear
// beyond, so the ball shows from across the arena.
void marker(int argc, char** argv, bool* ok) {
    constexpr int kSize = 128;
    Picture pic(kSize, kSize);
    Mask mask(kSize, kSize);
    const double units = 20.0 / (kSize / 2.0);  // world units a pixel
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const double d = std::hypot(x + 0.5 - kSize / 2.0, y + 0.5 - kSize / 2.0) * units;
            if (d > 11.0 || (d > 3.2 && d < 4.5)) {
                mask.open(x, y);
                continue;
            }
            mask.solid(x, y);
            if (d <= 3.2) {
                pic.set(x, y, kBallRed, 1.0);  // under the ball; seen alone from far away
            } else {
                // Bright at the inner edge, fading out to the rim, which is
                // picked out again so the ring reads at a distance.
                const double t = (d - 4.5) / 6.5;
                pic.set(x, y, kBallRed, d > 9.8 ? 0.95 : 1.0 - 0.6 * t);
            }
        }
    *ok = pic.write(argc, argv, "ball.bmp") && mask.write(argc, argv, "bmask.bmp") && *ok;
}

}  // namespace

int main(int argc, char** argv) {
    bool ok = plates(kSteel, 1).write(argc, argv, "steel.bmp");
    ok = plates(kViolet, 2).write(argc, argv, "violet.bmp") && ok;
    lattice(argc, argv, &ok);
    tube(argc, argv, &ok);
    space(argc, argv, &ok);
    marker(argc, argv, &ok);
    return ok ? 0 : 1;
}
