// Draws and composes the sample game's clips and sequence pictures:
// gen_clips FOLDER. The clips (docs/clips.md): "SPLASH.CLP" (640x480) and
// "TITLE.CLP" (320x200) of the opening, "Credits.Clp" (640x480), "WIN1.CLP"
// (320x200) of the won game, and "ARENA.CLP" (320x200), the video world that
// opens the second level. The pictures, as TGA files with their palettes:
// order.tga and credits.tga (the closing pictures), wongame.tga (the won
// game). Everything is computed, with noise from the game's own kind of
// generator, so every build makes the same files.
#include "art.h"
#include "clip_encoder.h"
#include "glyphs.h"
#include "synth.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using art::Palette;
using art::Rgb;
using synth::Wave;

constexpr double kPi = 3.14159265358979323846;
constexpr int kFps = 15;
constexpr int kFrameRate = kFps * 100;  // the clip header's hundredths

// ---- drawing ----------------------------------------------------------------------

// An image with the drawing the clips need.
struct Canvas : art::Image {
    Canvas(int width, int height) : Image(width, height) {}
    void put(int x, int y, uint8_t c) { art::put(*this, x, y, c); }
    void rect(int x0, int y0, int x1, int y1, uint8_t c) {
        // Both ends are clamped to the image, so at() gets only pixels inside it and a rectangle
        // wholly outside draws nothing. x1 and y1 are exclusive: 305 to 335 is 30 pixels wide.
        for (int y = std::max(y0, 0); y < std::min(y1, height); ++y)
            for (int x = std::max(x0, 0); x < std::min(x1, width); ++x) at(x, y) = c;
    }
    void disc(double cx, double cy, double r, uint8_t c) {
        // The casts cut the fraction off, so the far bounds get one extra pixel and the distance
        // test decides. With a centre of 10.5 and radius 5, columns 5 to 16 are tried and 6 to 15
        // pass on the middle rows.
        for (int y = static_cast<int>(cy - r); y <= static_cast<int>(cy + r) + 1; ++y)
            for (int x = static_cast<int>(cx - r); x <= static_cast<int>(cx + r) + 1; ++x)
                if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r) put(x, y, c);
    }
};

// Entries first..first+count-1 from one colour to another.
void ramp(Palette* p, int first, int count, Rgb from, Rgb to) {
    for (int i = 0; i < count; ++i) {
        // Dividing by count - 1 puts `from` and `to` exactly on the first and last entries; a ramp
        // of one entry gets `to`. Components are truncated: entry 25 of the splash's 48-entry sky
        // has t = 24/47 and becomes {8, 13, 46}.
        const double t = count > 1 ? static_cast<double>(i) / (count - 1) : 1.0;
        (*p)[first + i] = {static_cast<uint8_t>(from.r + (to.r - from.r) * t),
                           static_cast<uint8_t>(from.g + (to.g - from.g) * t),
                           static_cast<uint8_t>(from.b + (to.b - from.b) * t)};
    }
}

// The clip's palette: 6-bit components.
std::vector<uint8_t> dac(const Palette& p) {
    std::vector<uint8_t> out;
    for (const Rgb& c : p) {
        // Dropping the two low bits maps 0..255 onto 0..63, so colours less than 4 apart in a
        // component may become the same in the clip.
        out.push_back(c.r >> 2);
        out.push_back(c.g >> 2);
        out.push_back(c.b >> 2);
    }
    return out;
}

// A vertical gradient over entries first..first+count-1, top to bottom.
void gradient(Canvas* c, int y0, int y1, int first, int count) {
    // The integer division spreads the rows evenly and stays below first + count: over 480 rows,
    // 48 shades last 10 rows each, and row 479 gives 479 * 48 / 480 = 47, the last shade.
    for (int y = y0; y < y1; ++y)
        c->rect(0, y, c->width, y + 1, static_cast<uint8_t>(first + (y - y0) * count / std::max(1, y1 - y0)));
}

// A sphere lit from the upper left, in shades first..first+count-1.
void sphere(Canvas* c, double cx, double cy, double r, int first, int count) {
    // The direction towards the light, almost of unit length. Rows count downwards, so the
    // negative ly points up, and lz points at the viewer.
    const double lx = -0.45, ly = -0.55, lz = 0.70;
    for (int y = static_cast<int>(cy - r); y <= static_cast<int>(cy + r); ++y)
        for (int x = static_cast<int>(cx - r); x <= static_cast<int>(cx + r); ++x) {
            const double nx = (x - cx) / r, ny = (y - cy) / r, d = nx * nx + ny * ny;
            // Skips the corners of the bounding square, and keeps the square root below from
            // getting a negative number.
            if (d > 1.0) continue;
            // The dot product of the surface normal and the light, with a floor of 0.12 so that
            // the dark side still shows. With first 64 and count 32, the centre has lit = 0.70 and
            // gets entry 64 + 21 = 85; the darkest parts get 64 + 3 = 67.
            const double lit = std::max(0.12, nx * lx + ny * ly + std::sqrt(1.0 - d) * lz);
            c->put(x, y, static_cast<uint8_t>(first + std::min(count - 1, static_cast<int>(lit * (count - 1)))));
        }
}

// Each character takes a cell 6 glyph pixels wide, and the gap after the last one is taken off so
// that centring is exact: five letters at scale 7 are 5 * 42 - 7 = 203 pixels wide.
int text_width(const std::string& s, int scale) { return static_cast<int>(s.size()) * 6 * scale - scale; }

// Text in one colour, with a shadow one glyph pixel down and right when
// shadow is not 0.
void text(Canvas* c, int x, int y, const std::string& s, int scale, uint8_t colour, uint8_t shadow = 0) {
    // The cell of 6 * scale must match text_width(), or centred text drifts to one side. Since
    // shadow 0 means none, palette entry 0 cannot be a shadow colour: the clips pass 1 and the
    // pictures 255.
    art::text(*c, s, x, y, scale, 6 * scale, [colour](int) { return colour; }, shadow ? scale : 0, shadow);
}

void centred(Canvas* c, int y, const std::string& s, int scale, uint8_t colour, uint8_t shadow = 0) {
    text(c, (c->width - text_width(s, scale)) / 2, y, s, scale, colour, shadow);
}

// Fixed stars: positions and brightness from the game's generator.
struct Star {
    double x, y;
    int shade;
};
std::vector<Star> stars(int n, int w, int h, uint32_t seed) {
    // The generator starts afresh from the seed on each call, so the draw functions can ask for
    // the same stars in every frame and find them in the same places.
    synth::Noise noise{seed};
    std::vector<Star> out;
    for (int i = 0; i < n; ++i) {
        // Maps values of -1..1 onto the width and height. Each star takes x, y and shade from the
        // generator in that order; another order would give another sky. The factor 7.9 keeps the
        // shade in 0..15, since 2 * 7.9 = 15.8 is cut to 15.
        const double x = (noise.next() + 1.0) * 0.5 * w, y = (noise.next() + 1.0) * 0.5 * h;
        out.push_back({x, y, static_cast<int>((noise.next() + 1.0) * 7.9)});
    }
    return out;
}

// Clamps t to 0..1 and eases in and out, with no speed at either end: 0.25 gives 0.156, 0.5 gives
// 0.5. Callers may therefore pass values past 1 to hold the end position.
double ease(double t) { return t <= 0 ? 0 : t >= 1 ? 1 : t * t * (3 - 2 * t); }

// ---- sound ------------------------------------------------------------------------

// Samples of frame f of a sound at kFps.
std::vector<int16_t> slice(const Wave& w, int f) {
    // Each frame gets the same whole number of samples, and frame f starts at f * per, so
    // consecutive frames join without a gap or an overlap.
    const int per = synth::kRate / kFps;
    std::vector<int16_t> out(static_cast<size_t>(per), 0);
    for (int i = 0; i < per; ++i) {
        const size_t k = static_cast<size_t>(f * per + i);
        // Past the end of the sound the frame is filled with silence, so a wave may be shorter
        // than its clip. The clamp keeps the scaled value within 16 bits.
        const double v = k < w.size() ? std::clamp(w[k], -1.0, 1.0) : 0.0;
        out[static_cast<size_t>(i)] = static_cast<int16_t>(std::lrint(v * 32767.0));
    }
    return out;
}

using synth::note;

// ---- the clips ----------------------------------------------------------------------

using DrawFn = void (*)(Canvas* c, int f, int frames);

bool write_clip(const std::string& path, int w, int h, int frames, const Palette& palette, DrawFn draw,
                const Wave& sound) {
    clipenc::Encoder enc(w, h, kFrameRate, synth::kRate, 1, 16);
    const std::vector<uint8_t> colours = dac(palette);
    for (int f = 0; f < frames; ++f) {
        // Each frame is drawn on a new canvas, so a draw function must build the whole picture
        // from f and cannot rely on what the frame before left.
        Canvas c(w, h);
        draw(&c, f, frames);
        const std::vector<int16_t> pcm = slice(sound, f);
        // The palette goes in with the first frame only. Fades and glows are therefore made by
        // choosing other entries of a ramp, not by changing colours during the clip.
        enc.add(c.pixels, f == 0 ? colours.data() : nullptr, pcm.data(), pcm.size());
    }
    return art::write_bytes(path, enc.finish());
}

// The maker's splash: a sphere rises in the night, a ring of lights turns
// round it, the maker's name comes up.
Palette splash_palette() {
    // The entries draw_splash() counts on: 1..48 the sky, 64..95 the sphere, 96..111 the ring's
    // lights, 128..143 the stars and the name, 144..159 the small line. Entry 1, nearly black, is
    // also the name's shadow.
    Palette p{};
    ramp(&p, 1, 48, {0, 0, 8}, {16, 26, 84});
    ramp(&p, 64, 32, {4, 18, 24}, {130, 245, 232});
    ramp(&p, 96, 16, {70, 36, 0}, {255, 214, 96});
    ramp(&p, 128, 16, {0, 0, 8}, {250, 250, 255});
    ramp(&p, 144, 16, {0, 0, 8}, {255, 190, 80});
    return p;
}

void draw_splash(Canvas* c, int f, int frames) {
    // Runs from 0 on the first frame to exactly 1 on the last, so the clip needs at least two
    // frames.
    const double t = static_cast<double>(f) / (frames - 1);
    gradient(c, 0, c->height, 1, 48);
    for (const Star& s : stars(90, c->width, 300, 7))
        c->put(static_cast<int>(s.x), static_cast<int>(s.y), static_cast<uint8_t>(128 + s.shade / 2));
    // The centre rises from y 375 to 215 and comes to rest at t = 1 / 1.6 = 0.625, which is by
    // frame 40 of 64.
    const double cx = 320, cy = 215 + (1.0 - ease(t * 1.6)) * 160, r = 80;
    // The ring's lights behind the sphere, the sphere, those in front.
    for (int pass = 0; pass < 2; ++pass) {
        if (pass == 1) sphere(c, cx, cy, r, 64, 32);
        for (int k = 0; k < 18; ++k) {
            // The lights stand 20 degrees apart and turn 0.09 radians a frame, a little less than
            // one full turn in 64 frames.
            const double a = k * 2 * kPi / 18 + f * 0.09;
            const double depth = std::sin(a);
            // The first pass takes the lights with depth 0 or less, the second the rest, so each
            // light is drawn once and the sphere, painted between the passes, hides those behind
            // it.
            if ((depth > 0) != (pass == 1)) continue;
            // The ring is a flat ellipse, 165 by 38, and the cosine term tilts it: its right end
            // stands 18 pixels higher than the middle, its left end 18 lower.
            const double x = cx + std::cos(a) * 165, y = cy + depth * 38 - std::cos(a) * 18;
            // Nearer lights are larger and brighter: from depth -1 to 1 the radius grows from 3 to
            // 7 and the entry from 102 to 111, the top of the ring's ramp.
            c->disc(x, y, 3.0 + 2.0 * (depth + 1.0),
                    static_cast<uint8_t>(96 + 6 + static_cast<int>((depth + 1.0) * 4.5)));
        }
    }
    // The name fades in by climbing its ramp two entries a frame, from 128 at frame 22 to 143 at
    // frame 30. The second line does the same twelve frames later.
    if (f >= 22) centred(c, 362, "VARNO WORKS", 5, static_cast<uint8_t>(128 + std::min(15, (f - 22) * 2)), 1);
    if (f >= 34) centred(c, 420, "PRESENTS", 2, static_cast<uint8_t>(144 + std::min(15, (f - 34) * 2)));
}

Wave splash_sound(double seconds) {
    Wave w = synth::shaped(synth::chord({note(48), note(55), note(60), note(64), note(67)}, seconds, 0.25),
                           [=](double t) { return synth::envelope(t, seconds, 1.8, 1.2); });
    synth::add(&w,
               synth::shaped(synth::band_noise(seconds, 2000, 6000, 4.0, 3),
                             [=](double t) { return 0.15 * synth::envelope(t, seconds, 2.0, 1.0); }),
               0, 1.0);
    // Each sweep starts and ends on the same note, so it is a steady tone; the four follow each
    // other 0.2 s apart from 1.5 s on, each three note numbers above the last.
    for (int i = 0; i < 4; ++i)
        synth::add(&w, synth::sweep(0.5, note(76 + 3 * i), note(76 + 3 * i), 0.1, 0.01, 0.4), 1.5 + i * 0.2, 0.12);
    return synth::normal(w, 0.6);
}

// The title: dusk over a planet's horizon, the name drops in letter by
// letter, a cycle rides across with its trail.
Palette title_palette() {
    // The entries draw_title() counts on: 1..40 the sky, 64..95 the planet, 96..111 its grid,
    // 128..143 the name, 160..175 the cycle and its trail, 200..215 the light tones of the stars
    // and the tagline.
    Palette p{};
    ramp(&p, 1, 40, {14, 8, 40}, {210, 96, 60});
    ramp(&p, 64, 32, {4, 12, 28}, {70, 170, 210});
    ramp(&p, 96, 16, {10, 40, 60}, {120, 255, 255});
    ramp(&p, 128, 16, {90, 40, 0}, {255, 244, 170});
    ramp(&p, 160, 16, {60, 0, 0}, {255, 180, 60});
    ramp(&p, 200, 16, {20, 20, 40}, {240, 240, 255});
    return p;
}

// The horizon: a planet whose top is at y 130.
double horizon_y(double x) {
    // The upper edge of a circle centred far below the picture: 540 - 410 = 130 at x 160, about
    // 162 at x 0. The max keeps the root real for an x more than 410 pixels from the centre.
    const double cx = 160, cy = 540, r = 410;
    return cy - std::sqrt(std::max(0.0, r * r - (x - cx) * (x - cx)));
}

void draw_title(Canvas* c, int f, int) {
    gradient(c, 0, c->height, 1, 40);
    for (const Star& s : stars(40, c->width, 70, 11))
        c->put(static_cast<int>(s.x), static_cast<int>(s.y), static_cast<uint8_t>(200 + 6 + s.shade));
    for (int x = 0; x < c->width; ++x) {
        const int top = static_cast<int>(horizon_y(x));
        for (int y = std::max(top, 0); y < c->height; ++y) {
            // The planet darkens by up to 24 entries over the 70 rows below the horizon and by up
            // to 8 towards the sides. In the bottom row the middle gets 95 - 23 = 72 and the left
            // edge 95 - 12 - 8 = 75, both inside the ramp 64..95.
            const double depth = std::min(1.0, (y - top) / 70.0);
            c->put(x, y, static_cast<uint8_t>(64 + 31 - static_cast<int>(depth * 24) - std::abs(x - 160) / 20));
        }
    }
    // Grid: parallels and meridians, turning slowly.
    for (int k = 1; k < 6; ++k)
        for (int x = 0; x < c->width; ++x) c->put(x, static_cast<int>(horizon_y(x)) + k * k * 3, 100);
    // The meridians fan out from the point (160, 120) and reach a spacing of 24 pixels at y 190.
    // The phase moves 1.5 a frame and wraps at 24, the spacing itself, so each line takes its
    // neighbour's place and no jump shows inside the fan.
    for (int m = -8; m <= 8; ++m) {
        const double phase = m * 24.0 + std::fmod(f * 1.5, 24.0);
        for (int y = 131; y < c->height; ++y) c->put(static_cast<int>(160 + phase * (y - 120) / 70.0), y, 98);
    }
    // The cycle and its trail along the horizon.
    const double cx = -30 + (f - 6) * 5.6;
    // The trail is 80 steps of 1.5 pixels behind the cycle, which itself moves 5.6 pixels a frame
    // from x -30 at frame 6. The brightness falls one entry every five steps, from 175 to 160, and
    // the outer two of the four rows are three entries darker, held at 160 by the max.
    for (int k = 0; k < 80; ++k) {
        const double x = cx - k * 1.5;
        const int y = static_cast<int>(horizon_y(x));
        for (int row = 2; row <= 5; ++row)
            c->put(static_cast<int>(x), y - row,
                   static_cast<uint8_t>(160 + std::max(0, 15 - k / 5 - (row == 2 || row == 5) * 3)));
    }
    const double cy = horizon_y(cx);
    c->disc(cx, cy - 8, 7, 172);
    c->disc(cx - 1, cy - 15, 3, 210);
    c->disc(cx + 6, cy - 8, 2, 215);
    // The name, a letter every four frames.
    const std::string name = "VARNO";
    const int scale = 7, x0 = (c->width - text_width(name, scale)) / 2;
    for (size_t i = 0; i < name.size(); ++i) {
        // Letter i starts at frame 4 * i; a negative value means that its turn has not come. The
        // last of the five starts at frame 16 and lands at frame 22.
        const int since = f - static_cast<int>(i) * 4;
        if (since < 0) continue;
        // Falls from y -54 to its resting place at 26 in six frames, then stays, because ease()
        // holds at 1.
        const int y = 26 - static_cast<int>((1.0 - ease(since / 6.0)) * 80);
        // Each letter is drawn on its own at the same 6 * scale spacing text() uses, so the landed
        // letters stand as one centred word.
        text(c, x0 + static_cast<int>(i) * 6 * scale, y, std::string(1, name[i]), scale,
             static_cast<uint8_t>(128 + std::min(15, 6 + since)), 1);
    }
    if (f >= 30) centred(c, 92, "ARENA SPORTS ON SPHERES", 1, static_cast<uint8_t>(200 + std::min(15, f - 30)));
}

Wave title_sound(double seconds) {
    Wave w = synth::arpeggio({note(60), note(67), note(72), note(76), note(79)}, 0.27, 1.4, 0.6);
    // The chord's start at 1.35 s is five times the arpeggio's 0.27, one for each of its notes;
    // change the two together.
    synth::add(&w, synth::chord({note(48), note(55), note(60), note(64), note(72)}, 2.8, 0.45), 1.35, 0.8);
    synth::add(&w,
               synth::shaped(synth::band_noise(1.5, 300, 2400, 2.5, 9),
                             [](double t) { return synth::envelope(t, 1.5, 0.6, 0.8); }),
               2.0, 0.3);
    // The arpeggio, chord and noise need not end with the clip, so the wave is cut or padded to
    // the clip's length before normal() gets it.
    w.resize(static_cast<size_t>(synth::frames(seconds)), 0.0);
    return synth::normal(w, 0.7);
}

// The credits: names scroll up over a starfield.
const char* const kCredits[] = {
    "VARNO",
    "",
    "CYCLES, BALLS AND SPHERES",
    "",
    "",
    "GAME CODE",
    "THE VARNO TEAM",
    "",
    "ARENAS AND MODELS",
    "THE VARNO TEAM",
    "",
    "MUSIC AND SOUND",
    "SYNTHESIZED BY OUR OWN TOOLS",
    "",
    "PICTURES AND CLIPS",
    "DRAWN BY OUR OWN TOOLS",
    "",
    "BUILT WITH",
    "SDL2  FLUIDSYNTH  LIBPNG  ENET",
    "",
    "",
    "THANKS FOR PLAYING",
};

Palette credits_palette() {
    Palette p{};
    ramp(&p, 1, 32, {0, 0, 6}, {8, 6, 40});
    ramp(&p, 128, 16, {20, 20, 40}, {255, 255, 255});
    ramp(&p, 144, 16, {40, 20, 0}, {255, 210, 110});
    return p;
}

void draw_credits(Canvas* c, int f, int) {
    gradient(c, 0, c->height, 1, 32);
    for (const Star& s : stars(160, c->width, c->height, 23)) {
        // Brighter stars drift down faster, from 0.5 to 2.75 pixels a frame, which gives depth.
        // The fmod brings a star that leaves the bottom back in at the top.
        const double y = std::fmod(s.y + f * (0.5 + s.shade * 0.15), c->height);
        c->put(static_cast<int>(s.x), static_cast<int>(y), static_cast<uint8_t>(128 + s.shade));
    }
    const int n = static_cast<int>(sizeof kCredits / sizeof kCredits[0]);
    for (int i = 0; i < n; ++i) {
        // Line i starts at 470 + 34 * i and rises 6 pixels a frame. On the last of 150 frames the
        // final line, i = 21, has reached 470 - 894 + 714 = 290. Each line added to the list needs
        // about six more frames to get as far.
        const int y = 470 - f * 6 + i * 34;
        if (y < -30 || y > c->height) continue;
        // A heading is the first line, or one with an empty line before it and text after it. The
        // last line fails i + 1 < n, which also stops the read past the array, and so takes the
        // plain colour.
        const bool heading = i == 0 || (i + 1 < n && kCredits[i + 1][0] && i > 0 && !kCredits[i - 1][0]);
        centred(c, y, kCredits[i], i == 0 ? 5 : 3, heading ? 159 : 143, 1);
    }
}

Wave credits_sound(double seconds) {
    Wave w;
    const int notes[4][3] = {{57, 60, 64}, {53, 57, 60}, {55, 59, 62}, {52, 55, 59}};
    for (int k = 0; k < 4; ++k) {
        // Each chord lasts 0.8 s into the next one's time, so they blend. For a 10 s clip they
        // start at 0, 2.5, 5 and 7.5 s and last 3.3 s; the resize below cuts the last one's tail.
        const double len = seconds / 4 + 0.8;
        synth::add(&w,
                   synth::shaped(synth::chord({note(notes[k][0]), note(notes[k][1]), note(notes[k][2])}, len, 0.1),
                                 [=](double t) { return synth::envelope(t, len, 0.8, 0.8); }),
                   k * seconds / 4, 1.0);
    }
    w.resize(static_cast<size_t>(synth::frames(seconds)), 0.0);
    return synth::normal(w, 0.5);
}

// The won game: fireworks over the champions' name.
struct Burst {
    int frame;
    double x, y;
    int hue;  // a 16-entry ramp from 160
};
// Both draw_win() and win_sound() read this table, so moving a burst moves its picture and its
// sound together. The hue must stay in 0..5, the six ramps win_palette() makes.
const Burst kBursts[] = {{0, 90, 60, 0},   {10, 230, 50, 1}, {22, 160, 40, 2}, {34, 70, 70, 3},
                         {44, 250, 75, 4}, {56, 140, 55, 5}, {66, 200, 45, 0}, {76, 110, 50, 2}};

Palette win_palette() {
    Palette p{};
    ramp(&p, 1, 32, {0, 0, 10}, {24, 10, 50});
    const Rgb hues[6] = {{255, 70, 50}, {80, 255, 120}, {90, 150, 255}, {255, 230, 60}, {240, 90, 255}, {80, 240, 255}};
    // Six ramps of 16 from 160 fill the palette exactly to entry 255; there is no room for a
    // seventh.
    for (int k = 0; k < 6; ++k) ramp(&p, 160 + 16 * k, 16, {10, 5, 20}, hues[k]);
    ramp(&p, 128, 16, {90, 40, 0}, {255, 244, 170});
    return p;
}

void draw_win(Canvas* c, int f, int) {
    gradient(c, 0, c->height, 1, 32);
    for (const Burst& b : kBursts) {
        const int age = f - b.frame;
        // A burst lives 25 frames, ages 0 to 24. The last one, from frame 76, is still alight when
        // the 96-frame clip ends.
        if (age < 0 || age > 24) continue;
        // Seeded from the burst alone, so its sparks get the same angles and speeds in each frame;
        // otherwise they would jitter instead of flying straight out.
        synth::Noise noise{static_cast<uint32_t>(b.frame * 31 + 5)};
        for (int k = 0; k < 48; ++k) {
            const double a = k * 2 * kPi / 48 + noise.next() * 0.1, speed = 2.6 + noise.next() * 0.8;
            for (int tail = 0; tail < 3; ++tail) {
                // The tail is the same spark one and two frames earlier; the max holds it at the
                // centre while the burst is younger than that. Its fall grows with the square of
                // the time, about 35 pixels at age 24.
                const double t = std::max(0, age - tail);
                const double x = b.x + std::cos(a) * speed * t, y = b.y + std::sin(a) * speed * t + 0.06 * t * t;
                // Fades from 15 to 5 with age, four less for each step of the tail. At age 24 the
                // three parts get 5, 1 and -3, and the last is left out, since it would take an
                // entry below its ramp.
                const int shade = 15 - age * 10 / 24 - tail * 4;
                if (shade > 0)
                    c->rect(static_cast<int>(x), static_cast<int>(y), static_cast<int>(x) + 2, static_cast<int>(y) + 2,
                            static_cast<uint8_t>(160 + 16 * b.hue + shade));
            }
        }
    }
    // One value moves the text and sets its brightness. It is at most 3 either way, so the entry
    // stays within 137..143, inside the ramp.
    const int pulse = static_cast<int>(3 * std::sin(f * 0.4));
    centred(c, 140 + pulse, "CHAMPIONS!", 4, static_cast<uint8_t>(128 + 12 + pulse), 1);
}

Wave win_sound(double seconds) {
    Wave w = synth::arpeggio({note(60), note(64), note(67), note(72)}, 0.16, 0.4, 0.6);
    synth::add(&w, synth::chord({note(60), note(64), note(67), note(72), note(76)}, 2.5, 0.55), 0.64, 0.7);
    // Each bang is placed at its burst's frame turned into seconds, such as 44 / 15 = 2.93, and
    // the frame also goes into the noise seed, so the bangs differ.
    for (const Burst& b : kBursts)
        synth::add(&w,
                   synth::shaped(synth::band_noise(0.6, 3000, 400, 0.9, 40u + static_cast<uint32_t>(b.frame)),
                                 [](double t) { return synth::decay(t, 0.09); }),
                   b.frame / static_cast<double>(kFps), 0.6);
    w.resize(static_cast<size_t>(synth::frames(seconds)), 0.0);
    return synth::normal(w, 0.8);
}

// The second level's video world: down a tunnel towards the light at its
// end, its rings rushing past, the race's name coming up.
Palette arena_palette() {
    // The entries draw_arena() counts on: 64..79 the light, 96..127 the rings and seams, 128..143
    // the lower line of text, 144..159 the upper one. Entry 1 has no ramp and stays black, for the
    // shadows.
    Palette p{};
    ramp(&p, 64, 16, {40, 16, 0}, {255, 220, 140});
    ramp(&p, 96, 32, {4, 6, 20}, {130, 120, 255});
    ramp(&p, 128, 16, {20, 20, 30}, {255, 255, 255});
    ramp(&p, 144, 16, {40, 20, 0}, {255, 210, 110});
    return p;
}

void draw_arena(Canvas* c, int f, int) {
    const double cx = 160, cy = 104;
    // The light at the far end, then the rings from far to near: each an
    // ellipse outline, brighter and thicker as it comes closer.
    c->disc(cx, cy, 9, 79);
    c->disc(cx, cy, 5, 75);
    constexpr int kRings = 14;
    for (int k = kRings - 1; k >= 0; --k) {
        // Each ring's depth, kept in 0.6 .. kRings + 0.6 as the rings come on
        // (fmod keeps the sign of a negative depth).
        double z = std::fmod(k + 1.0 - f * 0.3, static_cast<double>(kRings));
        // A ring that has passed the viewer comes back at the far end: at frame 4, ring 0 has 1 -
        // 1.2 = -0.2, which becomes 13.8 and then 14.4.
        if (z < 0) z += kRings;
        z += 0.6;
        // Perspective: the radius and thickness go with 1 / z. Ring 0 at frame 0 has z = 1.6, so
        // its radius is 162.5, its shade 27 and its thickness 3.75. The 0.6 added above keeps z
        // away from zero.
        const double r = 260.0 / z;
        const int shade = std::clamp(static_cast<int>(31 - z * 2.2), 0, 31);
        const double thick = std::max(1.0, 6.0 / z);
        for (int a = 0; a < 720; ++a) {
            const double t = a * kPi / 360;
            // Thickens the outline inwards in half-pixel steps, so that rounding leaves no gaps
            // between its layers.
            for (double w = 0; w < thick; w += 0.5) {
                const double rr = r - w;
                c->put(static_cast<int>(cx + std::cos(t) * rr * 1.3), static_cast<int>(cy + std::sin(t) * rr),
                       static_cast<uint8_t>(96 + shade));
            }
        }
    }
    // The seams along the wall, turning slowly.
    for (int k = 0; k < 12; ++k) {
        const double t = k * 2 * kPi / 12 + f * 0.02;
        // Starts outside the light's disc of radius 9 and brightens outwards, from entry 97 to
        // 124, as the wall comes nearer.
        for (double r = 14; r < 260; r += 0.5)
            c->put(static_cast<int>(cx + std::cos(t) * r * 1.3), static_cast<int>(cy + std::sin(t) * r),
                   static_cast<uint8_t>(96 + std::min(31, static_cast<int>(r / 9))));
    }
    if (f >= 8) centred(c, 14, "LEVEL TWO", 3, static_cast<uint8_t>(144 + std::min(15, f - 8)), 1);
    if (f >= 30) centred(c, 176, "THE TUNNEL RACE", 2, static_cast<uint8_t>(128 + std::min(15, f - 30)), 1);
}

Wave arena_sound(double seconds) {
    Wave w = synth::shaped(synth::band_noise(seconds, 200, 2200, 3.0, 17),
                           [=](double t) { return synth::envelope(t, seconds, 1.5, 1.2); });
    synth::add(&w, synth::chord({note(43), note(50), note(55)}, 2.4, 0.3), 1.6, 0.6);
    w.resize(static_cast<size_t>(synth::frames(seconds)), 0.0);
    return synth::normal(w, 0.6);
}

// ---- the pictures ---------------------------------------------------------------------

Palette picture_palette(Rgb top, Rgb bottom) {
    Palette p{};
    ramp(&p, 1, 64, top, bottom);
    ramp(&p, 64, 32, {4, 18, 24}, {130, 245, 232});
    ramp(&p, 96, 32, {60, 30, 0}, {255, 226, 120});
    ramp(&p, 128, 16, {10, 10, 20}, {255, 255, 255});
    // The shadow entry the pictures pass to centred(); entry 0 could not serve, because text()
    // takes it as no shadow.
    p[255] = {0, 0, 0};
    return p;
}

bool write_order(const std::string& dir) {
    const Palette p = picture_palette({10, 6, 40}, {70, 20, 80});
    Canvas c(640, 480);
    gradient(&c, 0, 480, 1, 64);
    for (const Star& s : stars(120, 640, 480, 41))
        c.put(static_cast<int>(s.x), static_cast<int>(s.y), static_cast<uint8_t>(132 + s.shade / 2));
    sphere(&c, 320, 205, 70, 64, 32);
    for (int k = 0; k < 90; ++k) {
        const double a = k * 2 * kPi / 90;
        // The sphere is already painted here, so the dots it should hide are left out: those on
        // the far half of the ring whose sideways distance, 150 * |cos a|, is below the sphere's
        // radius of 70.
        if (std::sin(a) < 0 && std::fabs(std::cos(a)) < 70.0 / 150) continue;  // behind the sphere
        c.disc(320 + std::cos(a) * 150, 205 + std::sin(a) * 30, 2.2,
               static_cast<uint8_t>(96 + 20 + static_cast<int>(std::sin(a) * 10)));
    }
    centred(&c, 40, "VARNO", 10, 127, 255);
    centred(&c, 310, "THANKS FOR PLAYING", 3, 143, 255);
    centred(&c, 360, "THE GAME IS DATA: ARENAS, TEAMS, CYCLES AND LEVELS", 2, 138, 255);
    centred(&c, 386, "ARE SCRIPTS YOU CAN CHANGE. README.MD TELLS HOW.", 2, 138, 255);
    centred(&c, 440, "PRESS A KEY", 1, 134);
    return art::write_tga(dir + "/order.tga", c, p);
}

bool write_credits(const std::string& dir) {
    const Palette p = picture_palette({0, 0, 8}, {10, 8, 46});
    Canvas c(640, 480);
    gradient(&c, 0, 480, 1, 64);
    for (const Star& s : stars(160, 640, 480, 43))
        c.put(static_cast<int>(s.x), static_cast<int>(s.y), static_cast<uint8_t>(130 + s.shade));
    centred(&c, 36, "CREDITS", 6, 127, 255);
    const char* const lines[][2] = {{"GAME CODE", "THE VARNO TEAM"},
                                    {"ARENAS, MODELS AND LEVELS", "THE VARNO TEAM"},
                                    {"MUSIC, SOUND, PICTURES AND CLIPS", "MADE BY OUR OWN TOOLS"},
                                    {"BUILT WITH", "SDL2, FLUIDSYNTH, LIBPNG AND ENET"}};
    int y = 130;
    for (const auto& l : lines) {
        centred(&c, y, l[0], 2, 122, 255);
        centred(&c, y + 26, l[1], 3, 143, 255);
        // The four pairs start at y 130, 210, 290 and 370. A fifth would start at 450 and put its
        // second line at 476, where the 480-row picture ends.
        y += 80;
    }
    return art::write_tga(dir + "/credits.tga", c, p);
}

bool write_won(const std::string& dir) {
    const Palette p = picture_palette({40, 12, 0}, {120, 60, 10});
    Canvas c(640, 480);
    // Rays from the trophy.
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            const double a = std::atan2(y - 200.0, x - 320.0);
            // Cuts the circle into 24 sectors of 15 degrees, alternately bright and dim. An angle
            // of exactly pi gives 24, which is even like sector 0 on the other side of the cut, so
            // no seam shows.
            const int ray = static_cast<int>(std::floor((a + kPi) / (2 * kPi) * 24)) % 2;
            const int dist = std::min(63, static_cast<int>(std::hypot(x - 320.0, y - 200.0) / 6));
            // Near the centre the rays get entries 41 and 29; at the far corners dist is capped at
            // 63, which leaves 10 and, through the max, 1.
            c.put(x, y, static_cast<uint8_t>(1 + std::max(0, (ray ? 40 : 28) - dist / 2)));
        }
    // The trophy: a cup, its handles, stem and foot, in gold.
    for (int y = 110; y < 250; ++y) {
        // The cup's half-width follows a parabola, from 80 at the rim to about 25 at the bottom.
        // Its brightest column is x 300, left of the axis at 320, as if lit from that side.
        const double half = 80 - (y - 110) * (y - 110) / 350.0;
        for (int x = static_cast<int>(320 - half); x <= static_cast<int>(320 + half); ++x)
            c.put(x, y, static_cast<uint8_t>(96 + std::clamp(31 - static_cast<int>(std::fabs(x - 300.0) / 4), 4, 31)));
    }
    for (int side = -1; side <= 1; side += 2)
        for (int k = 0; k < 140; ++k) {
            // Half a circle of overlapping discs from y 130 to 200, bulging 30 pixels outwards
            // halfway down; `side` mirrors it for the other handle.
            const double a = k * kPi / 140;
            c.disc(320 + side * (80 + std::sin(a) * 30), 130 + (1 - std::cos(a)) * 35, 5, 112);
        }
    c.rect(305, 250, 335, 300, 110);
    c.rect(270, 300, 370, 320, 118);
    c.rect(255, 320, 385, 336, 114);
    centred(&c, 30, "YOU HAVE WON VARNO!", 4, 143, 255);
    centred(&c, 370, "CHAMPIONS OF THE SPHERES", 3, 127, 255);
    centred(&c, 420, "EVERY TEAM ON THE LADDER BEATEN", 2, 140, 255);
    return art::write_tga(dir + "/wongame.tga", c, p);
}

}  // namespace

int main(int argc, char** argv) {
    // Exit codes: 2 for wrong usage, 1 for a file that could not be written, 0 when all are done.
    if (argc != 2) {
        std::fprintf(stderr, "usage: gen_clips FOLDER\n");
        return 2;
    }
    const std::string dir = argv[1];
    struct Clip {
        const char* name;
        int w, h, frames;
        Palette palette;
        DrawFn draw;
        Wave (*sound)(double seconds);
    };
    const Clip clips[] = {
        {"SPLASH.CLP", 640, 480, 64, splash_palette(), draw_splash, splash_sound},
        {"TITLE.CLP", 320, 200, 84, title_palette(), draw_title, title_sound},
        {"Credits.Clp", 640, 480, 150, credits_palette(), draw_credits, credits_sound},
        {"WIN1.CLP", 320, 200, 96, win_palette(), draw_win, win_sound},
        {"ARENA.CLP", 320, 200, 66, arena_palette(), draw_arena, arena_sound},
    };
    for (const Clip& clip : clips) {
        // The frame count in the table alone sets a clip's length, and the sound is made to fit:
        // 64 frames at 15 a second ask for 4.27 s. Fixed times inside the draw and sound functions
        // do not stretch with it.
        const Wave sound = clip.sound(static_cast<double>(clip.frames) / kFps);
        // Stops at the first failure; clips written before it stay in the folder.
        if (!write_clip(dir + "/" + clip.name, clip.w, clip.h, clip.frames, clip.palette, clip.draw, sound)) {
            std::fprintf(stderr, "gen_clips: cannot write %s/%s\n", dir.c_str(), clip.name);
            return 1;
        }
    }
    if (!write_order(dir) || !write_credits(dir) || !write_won(dir)) {
        std::fprintf(stderr, "gen_clips: cannot write the pictures in %s\n", dir.c_str());
        return 1;
    }
    return 0;
}
