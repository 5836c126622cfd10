// Draws the pictures of the sample game's menus: backgrounds, the logo,
// buttons in their four states, arrows, the slider, lamps, wells, the list,
// pop-up panels, arena and gadget pictures, the cycle animations of the
// teams (30 frames each), the menu pointer and the menu fonts.
// Usage: gen_menus [FOLDER]
#include "art.h"
#include "glyphs.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using art::Image;
using art::put;
using art::ramp;

// Palette ramps.
constexpr int kGrey = 0, kRed = 1, kOrange = 2, kYellow = 3, kGreen = 5, kCyan = 7, kBlue = 9,
              kViolet = 10, kPink = 13, kBrown = 14;
constexpr uint8_t kShadow = 1;  // the darkest grey: dark, but not the clear colour 0

const art::Palette kPalette = art::game_palette();
std::string g_folder;
bool g_ok = true;

void save(const char* name, const Image& image) {
    std::string path = g_folder;
    if (!path.empty() && path.back() != '/') path += '/';
    path += name;
    path += ".tga";
    g_ok = art::write_tga(path, image, kPalette) && g_ok;
}

int clampi(int v, int lo, int hi) { return std::max(lo, std::min(hi, v)); }

// A shade of a ramp, kept off 0 (the clear colour) for ramp 0.
uint8_t shade(int k, int j) {
    j = clampi(j, 0, 15);
    if (k == kGrey && j == 0) j = 1;
    return ramp(k, j);
}

// A 4 x 4 ordered dither: a fractional shade becomes one of its two
// neighbours, so gradients look smooth on 16-shade ramps.
uint8_t dithered(int k, double s, int x, int y) {
    static const int kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    const int base = static_cast<int>(std::floor(s));
    const double frac = s - base;
    return shade(k, base + (frac * 16.0 > kBayer[y & 3][x & 3] + 0.5 ? 1 : 0));
}

void fill(Image& im, int x0, int y0, int x1, int y1, uint8_t c) {
    for (int y = std::max(0, y0); y < std::min(im.height, y1); ++y)
        for (int x = std::max(0, x0); x < std::min(im.width, x1); ++x) im.at(x, y) = c;
}

// A deterministic random source for the generators (stars and grain).
struct Lcg {
    uint32_t s;
    int next(int n) {
        s = s * 1103515245u + 12345u;
        return static_cast<int>((s >> 16) & 0x7FFF) % n;
    }
};

// ---- text ------------------------------------------------------------------------------

// Draws a string of the 5 x 7 glyphs at a scale; ink colours by glyph row.
void text(Image& im, const std::string& s, int x, int y, int scale, int advance, uint8_t (*ink)(int row),
          int shadow) {
    art::text(im, s, x, y, scale, advance, ink, shadow, kShadow);
}

uint8_t ink_white(int r) { return shade(kGrey, 15 - r / 5); }
uint8_t ink_gold(int r) { return r < 4 ? shade(kYellow, 14) : r < 9 ? shade(kYellow, 12) : shade(kOrange, 12 - (r - 9) / 3); }
uint8_t ink_button(int r) { return shade(kGrey, 15 - r / 6); }

// A font sheet of 16 x 16 cells of cw x ch: the glyphs at a scale from
// (x0, y0) in each cell, with an optional shadow.
void font_sheet(const char* name, int cw, int ch, int scale, int x0, int y0, uint8_t (*ink)(int), int shadow) {
    Image sheet(16 * cw, 16 * ch);
    for (int code = 32; code < 128; ++code) {
        Image cell(cw, ch);
        text(cell, std::string(1, static_cast<char>(code)), x0, y0, scale, 0, ink, shadow);
        for (int y = 0; y < ch; ++y)
            for (int x = 0; x < cw; ++x) sheet.at((code % 16) * cw + x, (code / 16) * ch + y) = cell.at(x, y);
    }
    save(name, sheet);
}

// ---- panels and buttons ----------------------------------------------------------------

// A rounded box: a bevelled face of a ramp with a rim, corners clear.
void box(Image& im, int x0, int y0, int w, int h, int k, double top, double bottom, int rim_k, int rim_j,
         int radius) {
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int cx = x < radius ? radius - x : x >= w - radius ? x - (w - radius - 1) : 0;
            const int cy = y < radius ? radius - y : y >= h - radius ? y - (h - radius - 1) : 0;
            const double d = std::sqrt(static_cast<double>(cx * cx + cy * cy));
            if (d > radius + 0.3) continue;
            const double s = top + (bottom - top) * y / std::max(1, h - 1);
            uint8_t c = dithered(k, s, x, y);
            const bool edge = d > radius - 1.2 || (cx == 0 && cy == 0 && (x == 0 || y == 0 || x == w - 1 || y == h - 1));
            if (edge || (cy == 0 && cx == 0 && (x == 1 || y == 1 || x == w - 2 || y == h - 2) && rim_j > 3))
                c = edge ? shade(rim_k, rim_j) : shade(rim_k, rim_j - 3);
            put(im, x0 + x, y0 + y, c);
        }
}

// A dark panel with a bright border for lists, wells and pop-ups.
Image panel(int w, int h, int rim_k, int rim_j, double top, double bottom) {
    Image im(w, h);
    box(im, 0, 0, w, h, kBlue, top, bottom, rim_k, rim_j, 4);
    return im;
}

struct ButtonLook {
    int k;
    double top, bottom;
    int rim_k, rim_j;
};

// The four pictures of a button: normal, highlighted, pressed with the
// pointer outside, pressed with the pointer inside; `mark` draws a symbol.
void button_set(const char* stem, int w, int h, void (*mark)(Image&, uint8_t)) {
    const ButtonLook looks[4] = {
        {kBlue, 7.5, 3.5, kCyan, 11},    // normal
        {kBlue, 9.5, 5.0, kOrange, 13},  // highlighted
        {kBlue, 3.5, 5.5, kCyan, 8},     // pressed, pointer outside
        {kOrange, 4.0, 7.5, kYellow, 13},  // pressed, pointer inside
    };
    static const char* const kSuffix[4] = {"_N", "_H", "_O", "_I"};
    for (int i = 0; i < 4; ++i) {
        Image im(w, h);
        box(im, 0, 0, w, h, looks[i].k, looks[i].top, looks[i].bottom, looks[i].rim_k, looks[i].rim_j, 6);
        // A highlight line across the upper face.
        for (int x = 6; x < w - 6; ++x)
            if (im.at(x, 2)) im.at(x, 2) = shade(looks[i].k, static_cast<int>(looks[i].top) + 3);
        if (mark) mark(im, i == 1 || i == 3 ? shade(kYellow, 14) : shade(kGrey, 15));
        save((std::string(stem) + kSuffix[i]).c_str(), im);
    }
}

void triangle_mark(Image& im, uint8_t c, int dir) {
    const int cx = im.width / 2, cy = im.height / 2, r = std::min(im.width, im.height) / 4;
    for (int t = -r; t <= r; ++t)
        for (int u = 0; u <= r - std::abs(t); ++u) {
            // dir 0 up, 1 down, 2 left, 3 right: u runs from the base to the tip.
            const int along = u - r / 2;
            switch (dir) {
            case 0: put(im, cx + t, cy - along, c); break;
            case 1: put(im, cx + t, cy + along, c); break;
            case 2: put(im, cx - along, cy + t, c); break;
            default: put(im, cx + along, cy + t, c); break;
            }
        }
}

void mark_up(Image& im, uint8_t c) { triangle_mark(im, c, 0); }
void mark_down(Image& im, uint8_t c) { triangle_mark(im, c, 1); }
void mark_left(Image& im, uint8_t c) { triangle_mark(im, c, 2); }
void mark_right(Image& im, uint8_t c) { triangle_mark(im, c, 3); }

// ---- round things ----------------------------------------------------------------------

// A shaded ball of a ramp, lit from the upper left, with a gloss spot.
void ball(Image& im, double cx, double cy, double r, int k, double bright) {
    for (int y = 0; y < im.height; ++y)
        for (int x = 0; x < im.width; ++x) {
            const double dx = (x + 0.5 - cx) / r, dy = (y + 0.5 - cy) / r;
            const double d2 = dx * dx + dy * dy;
            if (d2 > 1.0) continue;
            const double z = std::sqrt(1.0 - d2);
            const double light = std::max(0.0, -0.45 * dx - 0.55 * dy + 0.7 * z);
            double s = 2.0 + light * bright;
            const double gx = dx + 0.35, gy = dy + 0.4;
            if (gx * gx + gy * gy < 0.04) s = 15.0;
            im.at(x, y) = dithered(k, std::min(15.0, s), x, y);
        }
}

void lamp(const char* name, int k, double bright) {
    Image im(20, 20);
    ball(im, 10.0, 10.0, 9.5, k, bright);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) {
            const double d = std::hypot(x + 0.5 - 10.0, y + 0.5 - 10.0);
            if (d > 8.8 && d <= 9.8) im.at(x, y) = shade(kGrey, 4);
        }
    save(name, im);
}

// ---- backgrounds -----------------------------------------------------------------------

// A night sky over a lit grid floor that runs to the horizon.
Image background(uint32_t seed) {
    Image im(640, 480);
    const int horizon = 300;
    Lcg lcg{seed};
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            if (y < horizon) {
                const double t = static_cast<double>(y) / horizon;
                im.at(x, y) = dithered(kBlue, 0.6 + t * 3.2, x, y);
            } else {
                const double t = static_cast<double>(y - horizon) / (480 - horizon);
                im.at(x, y) = dithered(kBlue, 3.6 - t * 2.4, x, y);
            }
        }
    for (int i = 0; i < 260; ++i) {
        const int x = lcg.next(640), y = lcg.next(horizon - 20);
        const int b = 5 + lcg.next(10);
        im.at(x, y) = shade(kGrey, b);
        if (b > 12 && x + 1 < 640) im.at(x + 1, y) = shade(kGrey, b - 4);
    }
    // The glow along the horizon.
    for (int y = horizon - 24; y < horizon + 6; ++y)
        for (int x = 0; x < 640; ++x) {
            const double t = 1.0 - std::abs(y - horizon + 4.0) / 26.0;
            if (t > 0.2) im.at(x, y) = dithered(kViolet, 1.0 + t * 5.0, x, y);
        }
    // The floor's grid: lines towards the vanishing point and across.
    const double vx = 320.0;
    for (int y = horizon + 1; y < 480; ++y) {
        const double depth = (y - horizon) / 180.0;  // 0 far .. 1 near
        for (int line = -24; line <= 24; ++line) {
            const double x = vx + line * 60.0 * depth * 2.2;
            const int xi = static_cast<int>(std::lround(x));
            if (xi >= 0 && xi < 640) im.at(xi, y) = shade(kCyan, 2 + static_cast<int>(depth * 7));
        }
    }
    for (double z = 1.0; z < 40.0; z *= 1.35) {
        const int y = horizon + static_cast<int>(180.0 / z);
        if (y <= horizon || y >= 480) continue;
        const double depth = (y - horizon) / 180.0;
        for (int x = 0; x < 640; ++x) im.at(x, y) = shade(kCyan, 2 + static_cast<int>(depth * 7));
    }
    return im;
}

// A dark glass panel drawn onto a background.
void glass(Image& im, int x0, int y0, int x1, int y1) {
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const bool edge = x == x0 || y == y0 || x == x1 - 1 || y == y1 - 1;
            const bool corner = (x - x0 < 2 || x1 - 1 - x < 2) && (y - y0 < 2 || y1 - 1 - y < 2);
            if (corner) continue;
            im.at(x, y) = edge ? shade(kCyan, 8) : dithered(kBlue, 1.3 + 0.8 * (y - y0) / std::max(1, y1 - y0), x, y);
        }
}

// ---- pictures --------------------------------------------------------------------------

// An arena: one sphere, or two joined by a tube, with a grid and goal marks.
void sphere_grid(Image& im, double cx, double cy, double r, int k) {
    for (int y = 0; y < im.height; ++y)
        for (int x = 0; x < im.width; ++x) {
            const double dx = (x + 0.5 - cx) / r, dy = (y + 0.5 - cy) / r;
            const double d2 = dx * dx + dy * dy;
            if (d2 > 1.0) continue;
            const double z = std::sqrt(1.0 - d2);
            const double light = std::max(0.0, -0.4 * dx - 0.5 * dy + 0.75 * z);
            double s = 2.0 + light * 10.0;
            // Lines of latitude and longitude, tilted towards the viewer.
            const double lat = std::asin(std::clamp(-dy * 0.94 + z * 0.34, -1.0, 1.0)) * 180.0 / M_PI;
            const double lon = std::atan2(dx, z * 0.94 + dy * 0.34) * 180.0 / M_PI;
            if (std::fmod(std::abs(lat) + 0.9, 30.0) < 1.8 || std::fmod(std::abs(lon) + 0.9, 30.0) < 1.8) s += 2.5;
            im.at(x, y) = dithered(k, std::min(15.0, s), x, y);
        }
}

void mark_goal(Image& im, int x, int y, int k) {
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx)
            if (dx * dx + dy * dy <= 5) put(im, x + dx, y + dy, shade(k, std::abs(dx) + std::abs(dy) < 2 ? 14 : 10));
}

Image arena_picture(bool twin) {
    Image im(160, 100);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 160; ++x) im.at(x, y) = dithered(kBlue, 0.8 + 1.5 * y / 100.0, x, y);
    // The arenas' own colours: steel plates, and violet for the twin spheres.
    if (!twin) {
        sphere_grid(im, 80, 50, 44, kGrey);
        mark_goal(im, 70, 36, kGreen);
        mark_goal(im, 96, 68, kRed);
    } else {
        // The tube first, then the spheres over its ends.
        for (int y = 42; y < 58; ++y)
            for (int x = 40; x < 120; ++x) im.at(x, y) = dithered(kViolet, 3.0 + 7.0 * (1.0 - std::abs(y - 48.0) / 10.0), x, y);
        Image a(160, 100), b(160, 100);
        sphere_grid(a, 42, 50, 32, kViolet);
        sphere_grid(b, 118, 50, 32, kViolet);
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 160; ++x) {
                if (a.at(x, y)) im.at(x, y) = a.at(x, y);
                if (b.at(x, y)) im.at(x, y) = b.at(x, y);
            }
        mark_goal(im, 36, 38, kGreen);
        mark_goal(im, 126, 62, kRed);
    }
    return im;
}

// The ring (a torus of tube seen from above at a slant) and the bowl (a
// surface of revolution rising to its rim), each with its two goal marks.
Image arena_ring() {
    Image im(160, 100);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 160; ++x) {
            im.at(x, y) = dithered(kBlue, 0.8 + 1.5 * y / 100.0, x, y);
            const double dx = (x + 0.5 - 80) / 56.0, dy = (y + 0.5 - 50) / 34.0;
            const double r = std::sqrt(dx * dx + dy * dy);  // 1 on the ring's centre line
            const double across = (r - 1.0) / 0.32;          // -1..1 across the tube
            if (std::abs(across) >= 1.0) continue;
            const double light = std::sqrt(1.0 - across * across) * (0.7 - 0.3 * dy / std::max(r, 0.01));
            const double a = std::atan2(dy, dx) * 180.0 / M_PI;
            double v = 2.0 + light * 10.0;
            if (std::fmod(std::abs(a) + 1.5, 45.0) < 3.0) v += 2.5;  // the eight sections' seams
            im.at(x, y) = dithered(kViolet, std::min(15.0, v), x, y);
        }
    mark_goal(im, 80, 86, kGreen);
    mark_goal(im, 80, 14, kRed);
    return im;
}

Image arena_bowl() {
    Image im(160, 100);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 160; ++x) {
            im.at(x, y) = dithered(kBlue, 0.8 + 1.5 * y / 100.0, x, y);
            const double dx = (x + 0.5 - 80) / 66.0, dy = (y + 0.5 - 54) / 36.0;
            const double r = std::sqrt(dx * dx + dy * dy);
            if (r >= 1.0) continue;
            // Darker at the bottom, lit up the slope towards the rim; squares.
            const bool square = (static_cast<int>((dx + 2.0) * 6.0) + static_cast<int>((dy + 2.0) * 6.0)) % 2 == 0;
            im.at(x, y) = dithered(kGrey, 3.0 + 8.0 * r * r + (square ? 1.5 : 0.0), x, y);
        }
    mark_goal(im, 40, 54, kGreen);
    mark_goal(im, 120, 54, kRed);
    return im;
}

Image gadget_none() {
    Image im(48, 48);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 48; ++x) {
            const double d = std::hypot(x + 0.5 - 24, y + 0.5 - 24);
            if (d <= 20 && d > 16) im.at(x, y) = shade(kGrey, 9);
            if (d <= 16) im.at(x, y) = dithered(kGrey, 2.5, x, y);
            if (d <= 18 && std::abs((x - 24) + (y - 24)) <= 2) im.at(x, y) = shade(kGrey, 9);
        }
    return im;
}

Image gadget_well() {
    Image im(48, 48);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 48; ++x) {
            const double dx = x + 0.5 - 24, dy = y + 0.5 - 24, d = std::hypot(dx, dy);
            if (d > 22) continue;
            const double a = std::atan2(dy, dx) + d * 0.28;
            const double arm = std::cos(3.0 * a);
            const double s = 2.0 + (1.0 - d / 22) * 8.0 + (arm > 0.4 ? 4.0 : 0.0);
            im.at(x, y) = dithered(kViolet, std::min(15.0, s), x, y);
        }
    return im;
}

Image gadget_blast() {
    Image im(48, 48);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 48; ++x) {
            const double d = std::hypot(x + 0.5 - 24, y + 0.5 - 24);
            if (d <= 22) im.at(x, y) = dithered(kRed, 2.0 + (1.0 - d / 22.0) * 3.0, x, y);
        }
    // Three chevrons pointing right.
    for (int c = 0; c < 3; ++c)
        for (int t = -9; t <= 9; ++t)
            for (int w = 0; w < 4; ++w) put(im, 12 + c * 8 + (9 - std::abs(t)) / 2 + w, 24 + t, shade(kYellow, 13 - c));
    return im;
}

Image padlock() {
    Image im(20, 24);
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 20; ++x) {
            const double d = std::hypot(x + 0.5 - 10, y + 0.5 - 10);
            if (y < 11 && d <= 7.5 && d >= 4.5) im.at(x, y) = shade(kGrey, 11);
            if (y >= 10 && y < 23 && x >= 2 && x < 18) im.at(x, y) = dithered(kYellow, 11.0 - (y - 10) * 0.4, x, y);
        }
    fill(im, 9, 14, 11, 19, shade(kBrown, 3));
    return im;
}

// ---- the cycle -------------------------------------------------------------------------

struct V3 {
    double x, y, z;
};

// Fills a triangle of screen points with one colour.
void tri(Image& im, const V3& a, const V3& b, const V3& c, uint8_t colour) {
    const int x0 = static_cast<int>(std::floor(std::min({a.x, b.x, c.x})));
    const int x1 = static_cast<int>(std::ceil(std::max({a.x, b.x, c.x})));
    const int y0 = static_cast<int>(std::floor(std::min({a.y, b.y, c.y})));
    const int y1 = static_cast<int>(std::ceil(std::max({a.y, b.y, c.y})));
    const double area = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
    if (std::abs(area) < 1e-9) return;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            const double px = x + 0.5, py = y + 0.5;
            const double w0 = ((b.x - px) * (c.y - py) - (b.y - py) * (c.x - px)) / area;
            const double w1 = ((c.x - px) * (a.y - py) - (c.y - py) * (a.x - px)) / area;
            const double w2 = 1.0 - w0 - w1;
            if (w0 >= 0 && w1 >= 0 && w2 >= 0) put(im, x, y, colour);
        }
}

// One frame of a team's cycle turning on the spot: the wedge of the game's
// cycle model in the team's colour with its magnet plate, over a shadow.
Image cycle_frame(int team_ramp, int frame) {
    Image im(128, 80);
    const double turn = frame * (2.0 * M_PI / 30.0);
    const double tilt = 0.42;  // the view looks down a little
    auto project = [&](V3 p) {
        const double x = p.x * std::cos(turn) + p.z * std::sin(turn);
        const double z = -p.x * std::sin(turn) + p.z * std::cos(turn);
        const double y = p.y;
        const double yy = y * std::cos(tilt) - z * std::sin(tilt);
        const double zz = y * std::sin(tilt) + z * std::cos(tilt);
        return V3{64.0 + x * 38.0, 50.0 - yy * 38.0, zz};
    };
    // The shadow.
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 128; ++x) {
            const double dx = (x - 64.0) / 46.0, dy = (y - 58.0) / 10.0;
            if (dx * dx + dy * dy <= 1.0) im.at(x, y) = shade(kGrey, 2);
        }
    const V3 v[7] = {{-0.4, 0, -1}, {0.4, 0, -1}, {0.4, 0, 1}, {-0.4, 0, 1}, {-0.3, 0.5, -0.8}, {0.3, 0.5, -0.8}, {0, 0.3, 1}};
    const int faces[10][3] = {{0, 2, 1}, {0, 3, 2}, {0, 4, 5}, {0, 5, 1}, {1, 5, 6}, {1, 6, 2}, {3, 6, 4}, {3, 4, 0}, {2, 6, 3}, {4, 6, 5}};
    struct Face {
        double depth;
        V3 a, b, c;
        uint8_t colour;
    };
    std::vector<Face> list;
    const V3 light{-0.5, 0.8, 0.4};
    for (const auto& f : faces) {
        const V3 &p = v[f[0]], &q = v[f[1]], &r = v[f[2]];
        const V3 u{q.x - p.x, q.y - p.y, q.z - p.z}, w{r.x - p.x, r.y - p.y, r.z - p.z};
        V3 n{u.y * w.z - u.z * w.y, u.z * w.x - u.x * w.z, u.x * w.y - u.y * w.x};
        const double len = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
        if (len < 1e-9) continue;
        // Turn the normal with the cycle so the light stays with the viewer.
        const double nx = n.x * std::cos(turn) + n.z * std::sin(turn);
        const double nz = -n.x * std::sin(turn) + n.z * std::cos(turn);
        n = {nx / len, n.y / len, nz / len};
        const double lit = std::max(0.0, n.x * light.x + n.y * light.y + n.z * light.z);
        Face face{0, project(p), project(q), project(r), shade(team_ramp, 4 + static_cast<int>(lit * 10.0))};
        face.depth = (face.a.z + face.b.z + face.c.z) / 3.0;
        list.push_back(face);
    }
    // The plate on the nose.
    const V3 plate[4] = {{-0.2, 0.05, 1.05}, {0.2, 0.05, 1.05}, {0.2, 0.25, 1.05}, {-0.2, 0.25, 1.05}};
    const V3 pa = project(plate[0]), pb = project(plate[1]), pc = project(plate[2]), pd = project(plate[3]);
    list.push_back({(pa.z + pc.z) / 2.0, pa, pb, pc, shade(kGreen, 11)});
    list.push_back({(pa.z + pc.z) / 2.0, pa, pc, pd, shade(kGreen, 11)});
    std::sort(list.begin(), list.end(), [](const Face& a, const Face& b) { return a.depth < b.depth; });
    for (const Face& f : list) tri(im, f.a, f.b, f.c, f.colour);
    return im;
}

// ---- the options, statistics, expert, practice, end and information screens -------------

// Words broken into lines of at most `width` characters.
std::vector<std::string> wrap(const std::string& words, size_t width) {
    std::vector<std::string> lines;
    std::string line, word;
    auto flush_word = [&]() {
        if (word.empty()) return;
        if (!line.empty() && line.size() + 1 + word.size() > width) {
            lines.push_back(line);
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
        word.clear();
    };
    for (char c : words) {
        if (c == ' ') {
            flush_word();
        } else {
            word += c;
        }
    }
    flush_word();
    if (!line.empty()) lines.push_back(line);
    return lines;
}

// A switch of the options screen: a face with a lamp that is lit while the
// switch is on (up) and dark while it is off (down), brighter under the
// pointer.
Image switch_picture(bool on, bool hover) {
    Image im(176, 28);
    box(im, 0, 0, 176, 28, kBlue, on ? (hover ? 9.5 : 7.5) : 3.5, on ? (hover ? 5.0 : 3.5) : 5.5,
        hover ? kOrange : kCyan, hover ? 13 : on ? 11 : 8, 6);
    Image light(16, 16);
    ball(light, 8.0, 8.0, 6.5, on ? kGreen : kGrey, on ? 12.0 : 4.0);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            if (light.at(x, y)) im.at(8 + x, 6 + y) = light.at(x, y);
    return im;
}

// The steering choice: a joystick or a mouse on a panel. 1 chosen, 2 chosen
// under the pointer, 3 not chosen, 4 not chosen under the pointer.
Image steering_picture(bool joystick, int state) {
    Image im(120, 64);
    const bool chosen = state <= 2, hover = state == 2 || state == 4;
    box(im, 0, 0, 120, 64, kBlue, chosen ? 5.0 : 2.0, chosen ? 2.5 : 1.0, chosen ? kOrange : kCyan,
        chosen ? (hover ? 14 : 12) : (hover ? 11 : 7), 6);
    const int k = chosen ? kGrey : kBlue;
    const double bright = chosen ? 11.0 : 6.0;
    if (joystick) {
        // A base, a shaft leaning a little and a red knob.
        for (int y = 40; y < 54; ++y)
            for (int x = 34; x < 86; ++x) {
                const double dx = (x + 0.5 - 60) / 26.0, dy = (y + 0.5 - 47) / 7.0;
                if (dx * dx + dy * dy <= 1.0) im.at(x, y) = dithered(k, bright - 3.0 - dy * 2.0, x, y);
            }
        for (int t = 0; t < 30; ++t)
            for (int w = -2; w <= 2; ++w) put(im, 60 + w + t / 6, 44 - t, shade(k, static_cast<int>(bright) - (w < 0 ? 3 : 0)));
        Image knob(20, 20);
        ball(knob, 10.0, 10.0, 8.0, chosen ? kRed : kViolet, chosen ? 11.0 : 6.0);
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x)
                if (knob.at(x, y)) im.at(55 + x, 4 + y) = knob.at(x, y);
    } else {
        // A body with two buttons and its cable.
        for (int y = 14; y < 58; ++y)
            for (int x = 42; x < 78; ++x) {
                const double dx = (x + 0.5 - 60) / 17.0, dy = (y + 0.5 - 37) / 22.0;
                if (dx * dx + dy * dy <= 1.0) im.at(x, y) = dithered(k, bright - 1.0 - dy * 3.0 - dx, x, y);
            }
        for (int y = 16; y < 34; ++y) put(im, 60, y, shade(kGrey, 2));
        for (int x = 44; x < 76; ++x) put(im, x, 33, shade(kGrey, 2));
        for (int t = 0; t < 12; ++t) put(im, 60 + static_cast<int>(3.0 * std::sin(t * 0.6)), 14 - t, shade(k, 8));
    }
    return im;
}

// A page of the information screen: a picture at the left and the page's
// heading and text at the right.
Image info_page(const char* heading, const char* words, Image picture) {
    Image im(560, 300);
    box(im, 0, 0, 560, 300, kBlue, 1.6, 0.8, kCyan, 8, 6);
    const int px = 20, py = (300 - picture.height) / 2;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            if (picture.at(x, y)) im.at(px + x, py + y) = picture.at(x, y);
    const int tx = px + picture.width + 24;
    text(im, heading, tx, 24, 2, 14, ink_gold, 2);
    const size_t width = static_cast<size_t>((560 - tx - 16) / 12);
    int y = 64;
    for (const std::string& line : wrap(words, width)) {
        text(im, line, tx, y, 2, 12, ink_white, 0);
        y += 22;
    }
    return im;
}

// The score sign over a goal: three boxes in a frame, two of them lit.
Image sign_picture() {
    Image im(120, 60);
    box(im, 0, 10, 120, 40, kGrey, 12.0, 9.0, kGrey, 15, 3);
    for (int i = 0; i < 3; ++i) box(im, 8 + i * 37, 16, 30, 28, i < 2 ? kGreen : kGrey, i < 2 ? 12.0 : 3.0, i < 2 ? 8.0 : 2.0, kGrey, 4, 2);
    return im;
}

// The power crystal with a beam to the floor.
Image crystal_picture() {
    Image im(100, 120);
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 100; ++x) {
            const double dx = std::abs(x + 0.5 - 50.0) / 22.0, dy = std::abs(y + 0.5 - 40.0) / 34.0;
            if (dx + dy <= 1.0) im.at(x, y) = dithered(kPink, 5.0 + 9.0 * (1.0 - dx - dy) - (x < 50 ? 0.0 : 2.0), x, y);
        }
    for (int y = 74; y < 116; ++y)
        for (int x = 47; x < 53; ++x) im.at(x, y) = shade(kPink, 14 - (y - 74) / 6);
    for (int x = 30; x < 70; ++x) im.at(x, 116) = shade(kPink, 10);
    return im;
}

// The end of a triad: won (two games or more) or lost, in large letters.
Image triad_end_picture(bool won) {
    Image im = background(won ? 17 : 19);
    glass(im, 60, 100, 580, 400);
    const std::string title = won ? "TRIAD WON" : "TRIAD LOST";
    const int scale = 6, advance = 36;
    const int x0 = 320 - static_cast<int>(title.size()) * advance / 2;
    for (int ox = -2; ox <= 2; ++ox)
        for (int oy = -2; oy <= 2; ++oy)
            if (ox || oy) text(im, title, x0 + ox, 140 + oy, scale, advance, [](int) { return kShadow; }, 0);
    if (won)
        text(im, title, x0, 140, scale, advance, [](int r) { return r < 18 ? shade(kYellow, 14 - r / 9) : shade(kOrange, 13 - (r - 18) / 6); }, 0);
    else
        text(im, title, x0, 140, scale, advance, [](int r) { return shade(kGrey, 14 - r / 6); }, 0);
    // The three games' lamps: green for the won ones.
    for (int i = 0; i < 3; ++i) {
        Image l(20, 20);
        ball(l, 10.0, 10.0, 9.5, won && i < 2 ? kGreen : kRed, 11.0);
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x)
                if (l.at(x, y)) im.at(280 + i * 30 + x, 230 + y) = l.at(x, y);
    }
    const std::vector<std::string> lines =
        won ? std::vector<std::string>{"Two games won or more:", "your team moves up the ladder."}
            : std::vector<std::string>{"Fewer than two games won:", "try this triad's rivals again."};
    for (size_t i = 0; i < lines.size(); ++i) {
        const int w = static_cast<int>(lines[i].size()) * 12;
        text(im, lines[i], 320 - w / 2, 280 + static_cast<int>(i) * 24, 2, 12, ink_white, 0);
    }
    const std::string hint = "Click or press a key for the figures.";
    text(im, hint, 320 - static_cast<int>(hint.size()) * 6, 356, 2, 12, ink_gold, 0);
    return im;
}

}  // namespace

int main(int argc, char** argv) {
    g_folder = argc > 1 ? argv[1] : ".";

    // Fonts.
    font_sheet("font_title", 14, 18, 2, 1, 1, ink_gold, 2);
    font_sheet("font_text", 12, 16, 2, 0, 0, ink_white, 0);
    font_sheet("font_button", 12, 16, 2, 0, 0, ink_button, 1);

    // Backgrounds.
    {
        Image roster = background(7);
        glass(roster, 40, 120, 330, 444);
        glass(roster, 360, 120, 600, 444);
        save("bg_roster", roster);
        Image world = background(11);
        for (int c = 0; c < 3; ++c) glass(world, 24 + c * 202, 86, 212 + c * 202, 402);
        glass(world, 24, 406, 616, 436);
        save("bg_world", world);
        Image plain = background(13);
        glass(plain, 80, 120, 560, 360);
        save("bg_plain", plain);
        // The network game's set-up: the three sides above, the players
        // without a side, the arena and the limits below, the chat at the foot.
        Image net = background(5);
        for (int c = 0; c < 3; ++c) {
            glass(net, 16 + c * 208, 36, 208 + c * 208, 244);
            glass(net, 16 + c * 208, 250, 208 + c * 208, 384);
        }
        save("bg_net", net);
    }

    // The logo: the name in large gold letters with a dark outline.
    {
        Image logo(250, 64);
        const std::string name = "VARNO";
        for (int ox = -2; ox <= 2; ++ox)
            for (int oy = -2; oy <= 2; ++oy)
                if (ox || oy)
                    text(logo, name, 5 + ox, 3 + oy, 8, 48, [](int) { return kShadow; }, 0);
        text(logo, name, 5, 3, 8, 48, [](int r) { return r < 24 ? shade(kYellow, 14 - r / 12) : shade(kOrange, 13 - (r - 24) / 8); }, 0);
        save("logo", logo);
    }

    // Buttons and arrows.
    button_set("btn_l", 176, 36, nullptr);
    button_set("btn_s", 84, 28, nullptr);
    button_set("arr_up", 28, 28, mark_up);
    button_set("arr_dn", 28, 28, mark_down);
    button_set("arr_lt", 24, 24, mark_left);
    button_set("arr_rt", 24, 24, mark_right);

    // The slider.
    {
        for (int hi = 0; hi < 2; ++hi) {
            Image track(100, 12);
            box(track, 0, 0, 100, 12, kBlue, 1.5, 3.5, kCyan, hi ? 12 : 8, 5);
            save(hi ? "slider_track_hi" : "slider_track", track);
        }
        Image knob(14, 22);
        box(knob, 0, 0, 14, 22, kGrey, 14.0, 7.0, kGrey, 4, 4);
        save("slider_knob", knob);
    }

    // Lamps and the lock.
    lamp("lamp_grey", kGrey, 7.0);
    lamp("lamp_red", kRed, 11.0);
    lamp("lamp_green", kGreen, 12.0);
    save("lock", padlock());

    // Wells, the list and the pop-up panel.
    save("well_name", panel(240, 30, kCyan, 8, 1.0, 2.0));
    save("well_name_hi", panel(240, 30, kOrange, 12, 1.5, 2.5));
    save("well_num", panel(56, 26, kCyan, 8, 1.0, 2.0));
    save("well_num_hi", panel(56, 26, kOrange, 12, 1.5, 2.5));
    {
        Image caret_dim(3, 16), caret(3, 16);
        fill(caret_dim, 0, 1, 3, 15, shade(kCyan, 6));
        fill(caret, 0, 1, 3, 15, shade(kYellow, 14));
        save("caret0", caret_dim);
        save("caret1", caret);
    }
    save("chat_bg", panel(608, 44, kCyan, 8, 1.0, 1.6));
    save("chat_bg_hi", panel(608, 44, kCyan, 12, 1.2, 1.8));
    save("list_bg", panel(212, 160, kCyan, 8, 1.0, 1.6));
    save("list_bg_hi", panel(212, 160, kCyan, 12, 1.2, 1.8));
    {
        Image bar(200, 18);
        box(bar, 0, 0, 200, 18, kOrange, 6.0, 3.0, kYellow, 11, 3);
        save("list_bar", bar);
    }
    save("popup_bg", panel(400, 200, kOrange, 12, 2.0, 1.0));
    {
        // The team chooser's panel names its four wells.
        Image chooser = panel(440, 230, kOrange, 12, 2.0, 1.0);
        const char* const captions[4] = {"Yours", "Rival 1", "Rival 2", "Level"};
        for (int i = 0; i < 4; ++i) {
            const int w = static_cast<int>(std::string(captions[i]).size()) * 6;
            text(chooser, captions[i], 68 + i * 100 - w / 2, 96, 1, 6, ink_white, 0);
        }
        save("popup_wide", chooser);
    }

    // Arenas, gadgets and cycles.
    save("arena_one", arena_picture(false));
    save("arena_twin", arena_picture(true));
    save("arena_ring", arena_ring());
    save("arena_bowl", arena_bowl());
    save("gadget_none", gadget_none());
    save("gadget_well", gadget_well());
    save("gadget_blast", gadget_blast());
    const int team_ramps[4] = {kOrange, kGreen, kCyan, kYellow};  // the teams' colours
    for (int t = 0; t < 4; ++t)
        for (int f = 0; f < 30; ++f) {
            char name[32];
            std::snprintf(name, sizeof name, "cyc%02d%02d", t, f);
            save(name, cycle_frame(team_ramps[t], f));
        }

    // The options screen: its background, the switches, a middle-sized
    // button, the key wells and the steering choice.
    {
        Image setup = background(23);
        glass(setup, 24, 40, 308, 436);
        glass(setup, 320, 40, 616, 436);
        save("bg_setup", setup);
    }
    save("switch_on", switch_picture(true, false));
    save("switch_on_hi", switch_picture(true, true));
    save("switch_off", switch_picture(false, false));
    save("switch_off_hi", switch_picture(false, true));
    button_set("btn_m", 128, 28, nullptr);
    save("well_key", panel(128, 21, kCyan, 8, 1.0, 2.0));
    save("well_key_hi", panel(128, 21, kOrange, 13, 2.5, 4.0));
    for (int state = 1; state <= 4; ++state) {
        char name[32];
        std::snprintf(name, sizeof name, "steer_joy%d", state);
        save(name, steering_picture(true, state));
        std::snprintf(name, sizeof name, "steer_mouse%d", state);
        save(name, steering_picture(false, state));
    }

    // The statistics, expert and practice screens' backgrounds.
    {
        Image stats = background(29);
        glass(stats, 24, 40, 250, 430);
        glass(stats, 262, 40, 616, 300);
        glass(stats, 262, 306, 616, 430);
        save("bg_stats", stats);
        Image expstats = background(31);
        glass(expstats, 120, 60, 520, 400);
        save("bg_expstats", expstats);
        Image expert = background(37);
        for (int c = 0; c < 3; ++c) glass(expert, 24 + c * 202, 40, 212 + c * 202, 260);
        glass(expert, 24, 268, 616, 430);
        save("bg_expert", expert);
        Image practice = background(41);
        glass(practice, 120, 50, 520, 420);
        save("bg_practice", practice);
    }

    // The end of a triad, and the information screen's five pages.
    save("triad_won", triad_end_picture(true));
    save("triad_lost", triad_end_picture(false));
    save("bg_info", background(43));
    {
        Image lamps(100, 40);
        const int lamp_ramps[3] = {kGreen, kGreen, kRed};
        for (int i = 0; i < 3; ++i) {
            Image l(20, 20);
            ball(l, 10.0, 10.0, 9.5, lamp_ramps[i], 11.0);
            for (int y = 0; y < 20; ++y)
                for (int x = 0; x < 20; ++x)
                    if (l.at(x, y)) lamps.at(6 + i * 32 + x, 10 + y) = l.at(x, y);
        }
        save("info_page1", info_page("Varno", "Ride a cycle on the inside of a sphere of light. Two teams of two cycles fight for one ball: carry it into the rival's goal.", arena_picture(false)));
        save("info_page2", info_page("The magnet", "Switch your magnet on to catch the ball, or to take it from a rival who carries it. Switch it off while you carry the ball, and the ball flies ahead: a shot.", cycle_frame(kOrange, 6)));
        save("info_page3", info_page("Goals", "Each goal lights one box of the sign over the goal it went into. Three goals against a team put it out, and its goal turns black. The last team in the arena wins.", sign_picture()));
        save("info_page4", info_page("Power", "Riding drains your power, and with it your speed, your turns and your magnet. Now and then the crystal sends a beam to the floor: ride through it where it meets the floor to fill up.", crystal_picture()));
        save("info_page5", info_page("The triad", "Three games make a triad. Win two of them and your team moves up the ladder of teams. Win at the home arena of the team on top, and the game is yours.", lamps));
    }

    // The menu pointer: an arrow, white with a dark outline, its tip the hot spot.
    {
        static const char* const kArrow[24] = {
            "X..............", "XX.............", "X#X............", "X##X...........", "X###X..........",
            "X####X.........", "X#####X........", "X######X.......", "X#######X......", "X########X.....",
            "X#########X....", "X##########X...", "X######XXXXX...", "X###X##X.......", "X##XX##X.......",
            "X#X..X##X......", "XX...X##X......", "X.....X##X.....", "......X##X.....", ".......X##X....",
            ".......X##X....", "........XX.....", "...............", "...............",
        };
        Image arrow(15, 24);
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 15; ++x)
                arrow.at(x, y) = kArrow[y][x] == 'X' ? kShadow : kArrow[y][x] == '#' ? shade(kGrey, 15 - y / 8) : 0;
        save("pointer_menu", arrow);
    }
    return g_ok ? 0 : 1;
}
