// Colour conversions, shade ramps and the game palette.
#include "3d_world/colour.h"

namespace {

// The game palette's ten ramps: first entry, hue, saturation.
struct RampSpec {
    int first;
    // A saturation of 0 makes p, q and t all equal v, so the hue of the grey ramp has no effect;
    // its -1 is clamped to 0 before use.
    float hue;
    float saturation;
};
// Each first entry is the one before plus 23, and the last ramp ends at 217 + 22 = 239, just below
// the black run that starts at 240.
constexpr int kRampSize = 23;
constexpr RampSpec kGameRamps[] = {
    {10, -1.0f, 0.0f},      // grey
    {33, 0.0f, 1.0f},       // red
    {56, 0.0f, 0.5f},       // dull red
    {79, 0.08333f, 1.0f},   // orange
    {102, 0.16666f, 1.0f},  // yellow
    {125, 0.33333f, 1.0f},  // green
    {148, 0.33333f, 0.5f},  // dull green
    {171, 0.5f, 1.0f},      // cyan
    {194, 0.66666f, 1.0f},  // blue
    {217, 0.83333f, 1.0f},  // magenta
};

void set_black(PaletteEntry* e) { e->r = e->g = e->b = 0; }

}  // namespace

void color_rgb_to_hsv(float r, float g, float b, float* h, float* s, float* v) {
    float max = r > g ? r : g;
    if (b > max) max = b;
    float min = r < g ? r : g;
    if (b < min) min = b;
    *v = max;
    *s = max != 0.0f ? (max - min) / max : 0.0f;
    // Leaving here for greys keeps d, the divisor below, from being 0.
    if (*s == 0.0f) {
        *h = 0.0f;
        return;
    }
    const float d = max - min;
    float hue;
    if (r == max)
        hue = (g - b) / d;
    else if (g == max)
        hue = (b - r) / d + 2.0f;
    else
        hue = (r - g) / d + 4.0f;
    hue = hue / 6.0f;
    // Hues between magenta and red come out negative and wrap: (1, 0, 0.5) gives -0.5 / 6 =
    // -0.083, stored as 0.917.
    if (hue < 0.0f) hue += 1.0f;
    *h = hue;
}

namespace {

// HSV to RGB into out; false (nothing written) for a hue of 1.0.
bool hsv_to_rgb(float h, float s, float v, float out[3]) {
    if (!(h > 0.0f)) h = 0.0f;  // NaN too
    if (h > 1.0f) h = 1.0f;
    const float x = h * 6.0f;
    // The whole part picks one of six sectors and f is the place within it. Hue 0.5 gives x = 3,
    // row 3 and f = 0, so q equals v and the result is (p, v, v), cyan.
    const int i = static_cast<int>(x);
    const float f = x - static_cast<float>(i);
    const float p = v * (1.0f - s);
    const float q = v * (1.0f - f * s);
    const float t = v * (1.0f - s * (1.0f - f));
    const float table[6][3] = {{v, t, p}, {q, v, p}, {p, v, t}, {p, q, v}, {t, p, v}, {v, p, q}};
    // A hue of 1.0 gives i = 6, one past the last row.
    if (i > 5) return false;
    for (int k = 0; k < 3; ++k) out[k] = table[i][k];
    return true;
}

// Truncates instead of rounding, so 0.5 becomes 127; NaN and negative components become 0.
uint8_t to_byte(float c) {
    const float x = c * 255.0f;
    if (!(x > 0.0f)) return 0;
    return x >= 255.0f ? 255 : static_cast<uint8_t>(x);
}

}  // namespace

void color_hsv_to_rgb(float h, float s, float v, float* r, float* g, float* b) {
    float rgb[3];
    if (!hsv_to_rgb(h, s, v, rgb)) return;
    *r = rgb[0], *g = rgb[1], *b = rgb[2];
}

void color_hsv_to_rgb_bytes(float h, float s, float v, uint8_t* r, uint8_t* g, uint8_t* b) {
    float rgb[3];
    if (!hsv_to_rgb(h, s, v, rgb)) return;
    *r = to_byte(rgb[0]), *g = to_byte(rgb[1]), *b = to_byte(rgb[2]);
}

void color_ramp(PaletteEntry* first, float h, float s, int count) {
    if (!first || count <= 0) return;
    // For 23 entries c = int(6.25) = 6 and n = 17. A count of 1 gives c = 0, but then the second
    // loop, which divides by c, doesn't run.
    const int c = static_cast<int>(static_cast<float>(count) * 0.25f + 0.5f);
    const int n = count - c;
    float value = 0.0f;
    for (int i = 0; i < n; ++i) {
        color_hsv_to_rgb_bytes(h, s, value, &first[i].r, &first[i].g, &first[i].b);
        value += 0.8f / static_cast<float>(n);
    }
    value = 0.8f;
    float saturation = s;
    // The last entry stops short of white: with c = 6 it has value 0.8 + 5 * 0.2 / 6 = 0.967 and a
    // sixth of the saturation.
    for (int i = n; i < count; ++i) {
        color_hsv_to_rgb_bytes(h, saturation, value, &first[i].r, &first[i].g, &first[i].b);
        value += 0.2f / static_cast<float>(c);
        saturation -= s / static_cast<float>(c);
    }
}

void color_ramp_at(PaletteEntry* palette, float h, float s, int index, int count) {
    // Subtracting count from the constant avoids the overflow that index + count could run into.
    if (!palette || index < 0 || count <= 0 || index > PALETTE_ENTRIES - count) return;
    color_ramp(palette + index, h, s, count);
}

void color_game_palette(PaletteEntry* palette) {
    for (int i = 0; i < 10; ++i) set_black(&palette[i]);
    for (const RampSpec& ramp : kGameRamps) color_ramp_at(palette, ramp.hue, ramp.saturation, ramp.first, kRampSize);
    for (int i = 240; i <= 254; ++i) set_black(&palette[i]);
}
