/*
 * Tests the conversions between RGB and HSV, in floats and bytes, and the palette ramps in that
 * colour model. A ramp climbs from black to value 0.8, then loses saturation towards white, and
 * the game palette lays such ramps one after another. Outputs often hold marker values beforehand,
 * so that a written entry can be told from one left alone.
 */
#include "3d_world/colour.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(ColourTest, RgbHsvConversions) {
    float h = -1, s = -1, v = -1;
    color_rgb_to_hsv(0.4f, 0.4f, 0.4f, &h, &s, &v);  // grey
    EXPECT_EQ(h, 0.0f);
    EXPECT_EQ(s, 0.0f);
    EXPECT_FLOAT_EQ(v, 0.4f);
    color_rgb_to_hsv(0.0f, 0.0f, 0.0f, &h, &s, &v);  // black: no division by zero
    EXPECT_EQ(s, 0.0f);
    color_rgb_to_hsv(1.0f, 0.0f, 1.0f, &h, &s, &v);  // magenta
    EXPECT_NEAR(h, 5.0f / 6.0f, 1e-6);
    // Green less blue is -0.5 of the range, a hue of -0.5 / 6, and adding 1 wraps it to about
    // 0.917.
    color_rgb_to_hsv(1.0f, 0.0f, 0.5f, &h, &s, &v);  // a negative hue wraps
    EXPECT_NEAR(h, 1.0f - 0.5f / 6.0f, 1e-6);

    struct Case {
        float h, s, v, r, g, b;
    };
    // Without saturation the hue plays no part, so even -3 in the last case gives plain grey.
    const Case cases[] = {{0.0f, 1.0f, 1.0f, 1, 0, 0},          {1.0f / 3.0f, 1.0f, 1.0f, 0, 1, 0},
                          {2.0f / 3.0f, 1.0f, 0.5f, 0, 0, 0.5f}, {0.5f, 0.5f, 1.0f, 0.5f, 1, 1},
                          {-3.0f, 0.0f, 0.25f, 0.25f, 0.25f, 0.25f}};
    for (const Case& c : cases) {
        float r = -1, g = -1, b = -1;
        color_hsv_to_rgb(c.h, c.s, c.v, &r, &g, &b);
        EXPECT_NEAR(r, c.r, 1e-5) << c.h;
        EXPECT_NEAR(g, c.g, 1e-5) << c.h;
        EXPECT_NEAR(b, c.b, 1e-5) << c.h;
    }
}

// A hue of 1 is not taken as red again: nothing is written, and the caller keeps whatever the
// outputs held.
TEST(ColourTest, HueOneLeavesTheOutputsAlone) {
    float r = 0.1f, g = 0.2f, b = 0.3f;
    color_hsv_to_rgb(1.0f, 1.0f, 1.0f, &r, &g, &b);
    EXPECT_EQ(r, 0.1f);
    EXPECT_EQ(b, 0.3f);
    PaletteEntry e = {7, 8, 9, 42};
    color_hsv_to_rgb_bytes(1.5f, 1.0f, 1.0f, &e.r, &e.g, &e.b);  // clamped to 1.0
    EXPECT_EQ(e.r, 7);
    EXPECT_EQ(e.g, 8);
    EXPECT_EQ(e.b, 9);
    color_hsv_to_rgb_bytes(0.0f, 1.0f, 0.5f, &e.r, &e.g, &e.b);  // the fraction is dropped
    EXPECT_EQ(e.r, 127);
    EXPECT_EQ(e.a, 42);
}

TEST(ColourTest, Ramps) {
    PaletteEntry two[2] = {{9, 9, 9, 5}, {9, 9, 9, 5}};
    color_ramp(two, 0.0f, 1.0f, 2);  // one from black, one toward white
    EXPECT_EQ(two[0].r, 0);
    EXPECT_EQ(two[0].g, 0);
    EXPECT_EQ(two[1].r, 204);  // value 0.8, full red
    EXPECT_EQ(two[1].g, 0);
    EXPECT_EQ(two[1].a, 5);

    PaletteEntry ramp[23] = {};
    color_ramp(ramp, 0.0f, 1.0f, 23);  // 17 from black, then 6 toward white
    for (int i = 1; i < 17; ++i) EXPECT_GE(ramp[i].r, ramp[i - 1].r) << i;
    for (int i = 0; i < 17; ++i) EXPECT_EQ(ramp[i].g, 0) << i;
    // On paper 16 x 0.8 / 17 x 255 is exactly 192, so float rounding decides whether the cast
    // gives 191 or 192; the expected value therefore repeats the arithmetic.
    EXPECT_EQ(ramp[16].r, static_cast<uint8_t>(16 * (0.8f / 17) * 255.0f));
    EXPECT_EQ(ramp[17].r, 204);
    EXPECT_EQ(ramp[17].g, 0);
    for (int i = 18; i < 23; ++i) EXPECT_GT(ramp[i].g, ramp[i - 1].g) << "desaturating " << i;

    PaletteEntry palette[PALETTE_ENTRIES];
    std::memset(palette, 0x55, sizeof palette);
    // 250 + 23 exceeds the 256 entries, and the ramp is refused whole, not cut short.
    color_ramp_at(palette, 0.5f, 1.0f, 250, 23);  // would run past entry 255: refused
    color_ramp_at(palette, 0.5f, 1.0f, -1, 2);
    for (const PaletteEntry& e : palette) EXPECT_EQ(e.r, 0x55);
}

TEST(ColourTest, GamePalette) {
    PaletteEntry palette[PALETTE_ENTRIES];
    std::memset(palette, 0x77, sizeof palette);
    color_game_palette(palette);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(palette[i].r + palette[i].g + palette[i].b, 0) << i;
    for (int i = 240; i < 255; ++i) EXPECT_EQ(palette[i].r + palette[i].g + palette[i].b, 0) << i;
    EXPECT_EQ(palette[255].r, 0x77);  // not written
    for (const PaletteEntry& e : palette) EXPECT_EQ(e.a, 0x77);
    // Grey ramp from 10, red from 33, blue from 194: each starts black.
    EXPECT_EQ(palette[10].r, 0);
    EXPECT_EQ(palette[27].r, palette[27].g);  // grey stays grey
    // Seventeen entries into a ramp the value first reaches 0.8, and 0.8 x 255 = 204. At half
    // saturation the weaker channels get half of that, 102.
    EXPECT_EQ(palette[33 + 17].r, 204);
    EXPECT_EQ(palette[33 + 17].b, 0);
    EXPECT_EQ(palette[194 + 17].b, 204);
    EXPECT_EQ(palette[194 + 17].r, 0);
    EXPECT_EQ(palette[56 + 17].r, 204);  // dull red: half saturated
    EXPECT_EQ(palette[56 + 17].g, 102);
}

}  // namespace
