// The world's palette ramps and the heads-up display's colours, built over
// the free range render start-up leaves (320x200: the kit's whole palette).
#include "3d_world/ball.h"
#include "3d_world/hud_draw.h"

#include "support/play_world.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

class WorldColors : public PlayWorld {
protected:
    void SetUp() override {
        PlayWorld::SetUp();
        const float colours[2][3] = {{0.9f, 0.25f, 0.15f}, {0.2f, 0.8f, 0.3f}};
        const float hud[2][3] = {{1.0f, 0.3f, 0.2f}, {0.3f, 1.0f, 0.4f}};
        for (int t = 0; t < 2; ++t)
            for (int k = 0; k < 3; ++k) {
                teams[t].colour[k] = colours[t][k];
                teams[t].hud_colour[k] = hud[t][k];
            }
        world->background[0] = 0.03f, world->background[1] = 0.036f, world->background[2] = 0.05f;
        for (int i = 0; i < 15; ++i) world->hud_colors[i] = static_cast<float>(i % 3 == 1);  // green triples
        world->ball_count = 1;
        world->balls = static_cast<Ball**>(mem_get(sizeof(Ball*)));
        world->balls[0] = static_cast<Ball*>(mem_get(sizeof(Ball)));
        const float red[3] = {1.0f, 0.1f, 0.0f};
        for (int k = 0; k < 3; ++k) world->balls[0]->color[k] = red[k];
        for (int i = 0; i < PALETTE_ENTRIES; ++i) before[i] = palette[i];
    }
    void TearDown() override {
        deep_colour = 0;
        array_ptr_free(&g_game.teams);
        g_game.team_count = 0;
        PlayWorld::TearDown();
    }
    static int ramp_count() {
        int n = 0;
        while (n <= WORLD_MAX_RAMPS && world_color_ramps[n].count > 0) ++n;
        return n;
    }
    static bool same(const PaletteEntry& a, const PaletteEntry& b) { return a.r == b.r && a.g == b.g && a.b == b.b; }

    PaletteEntry before[PALETTE_ENTRIES];
};

TEST_F(WorldColors, RampsFillTheFreeRangeInOrder) {
    ASSERT_EQ(palette_first, 0);
    ASSERT_EQ(palette_count, 256);
    EXPECT_EQ(world_setup_colors(world), 1);
    // Two teams and a ball: six ramps, the coloured ones (256 - 44) / 5 long.
    struct Expect {
        int first, count;
        float r, g, b;
    };
    const float bg_full = 0.05f;
    const Expect expect[] = {
        {12, 32, 0.03f / bg_full, 0.036f / bg_full, 1.0f},  // the background at full value
        {44, 42, 1.0f, 0.25f / 0.9f, 0.15f / 0.9f},           // team 0
        {86, 42, 0.25f, 1.0f, 0.375f},                        // team 1
        {128, 42, 1.0f, 0.1f, 0.0f},                          // the ball
        {170, 42, 1.0f, 1.0f, 1.0f},                          // grey
        {212, 42, 0.0f, 1.0f, 0.0f},                          // green
    };
    ASSERT_EQ(ramp_count(), 6);
    for (int i = 0; i < 6; ++i) {
        const ColorRamp& ramp = world_color_ramps[i];
        EXPECT_EQ(ramp.first, expect[i].first) << i;
        EXPECT_EQ(ramp.count, expect[i].count) << i;
        EXPECT_NEAR(ramp.rgb[0], expect[i].r, 1e-4) << i;
        EXPECT_NEAR(ramp.rgb[1], expect[i].g, 1e-4) << i;
        EXPECT_NEAR(ramp.rgb[2], expect[i].b, 1e-4) << i;
    }
    // Each ramp rises from black; the team's ramp keeps the team's hue.
    EXPECT_TRUE(same(palette[44], PaletteEntry{0, 0, 0, 0}));
    const PaletteEntry& mid = palette[44 + 20];
    EXPECT_GT(mid.r, mid.g);
    EXPECT_NEAR(static_cast<double>(mid.g) / mid.r, 0.25 / 0.9, 0.03);
    // Render start-up's black and white stay; entries after the last ramp too.
    EXPECT_TRUE(same(palette[0], before[0]));
    EXPECT_TRUE(same(palette[1], before[1]));
    for (int i = 254; i < 256; ++i) EXPECT_TRUE(same(palette[i], before[i])) << i;
}

TEST_F(WorldColors, TheHeadsUpColoursFollowBlackAndWhite) {
    world_setup_colors(world);
    // The teams' heads-up colours, truncated to bytes, then the world's five
    // headsup colours; the last three of the ten keep what they held.
    EXPECT_TRUE(same(palette[2], PaletteEntry{255, 76, 51, 0}));
    EXPECT_TRUE(same(palette[3], PaletteEntry{76, 255, 102, 0}));
    for (int i = 4; i < 9; ++i) EXPECT_TRUE(same(palette[i], PaletteEntry{0, 255, 0, 0})) << i;
    for (int i = 9; i < 12; ++i) EXPECT_TRUE(same(palette[i], before[i])) << i;
}

TEST_F(WorldColors, AHomeTeamPlayingElsewhereGetsItsOwnRamp) {
    Team home;
    home.game_index = 2;
    home.colour[0] = 0.2f, home.colour[1] = 0.4f, home.colour[2] = 0.9f;
    Team* ladder[3] = {&teams[0], &teams[1], &home};
    for (Team* t : ladder) ASSERT_TRUE(array_ptr_append(&g_game.teams, t));
    g_game.team_count = 3;
    world->home_team = 2;
    world_setup_colors(world);
    // Seven ramps of (256 - 44) / 6 = 35: the home team's after the world's.
    ASSERT_EQ(ramp_count(), 7);
    EXPECT_EQ(world_color_ramps[1].count, 35);
    EXPECT_EQ(world_color_ramps[3].first, 44 + 2 * 35);
    EXPECT_NEAR(world_color_ramps[3].rgb[2], 1.0f, 1e-5);
    EXPECT_NEAR(world_color_ramps[3].rgb[0], 0.2f / 0.9f, 1e-5);
    EXPECT_EQ(world_color_ramps[6].first, 44 + 5 * 35);
}

TEST_F(WorldColors, ADeepDisplayGetsTheHeadsUpColoursOnly) {
    deep_colour = 1;
    world_setup_colors(world);
    EXPECT_EQ(ramp_count(), 0);
    EXPECT_TRUE(same(palette[2], PaletteEntry{255, 76, 51, 0}));
    for (int i = 12; i < PALETTE_ENTRIES; ++i) EXPECT_TRUE(same(palette[i], before[i])) << i;
}

TEST_F(WorldColors, AFreeRangeTooSmallForRampsIsLeftAlone) {
    const int count = palette_count;
    palette_count = 43;
    world_setup_colors(world);
    EXPECT_EQ(ramp_count(), 0);
    for (int i = 12; i < PALETTE_ENTRIES; ++i) EXPECT_TRUE(same(palette[i], before[i])) << i;
    palette_count = count;
}

// Once the world's palette reaches the kit, a model in a team's, the ball's,
// grey, green or the background's colour is lit along its own ramp by the
// kit's nearest-entry lookup, at every light level of the ramp's rise from
// black: it keeps its colour.
TEST_F(WorldColors, LitModelColoursStayOnTheirRamps) {
    world_setup_colors(world);
    vid_push_palette();
    const float models[][3] = {{0.9f, 0.25f, 0.15f}, {0.2f, 0.8f, 0.3f}, {1.0f, 0.1f, 0.0f},
                               {0.75f, 0.75f, 0.75f}, {0.0f, 0.8f, 0.0f}, {0.3f, 0.36f, 0.5f}};
    const int ramp_of[] = {1, 2, 3, 4, 5, 0};
    for (int m = 0; m < 6; ++m) {
        const ColorRamp& ramp = world_color_ramps[ramp_of[m]];
        for (int step = 1; step <= 4; ++step) {
            const float light = 0.2f * static_cast<float>(step);
            const int entry = rw_palette_nearest(models[m][0] * light, models[m][1] * light, models[m][2] * light);
            EXPECT_GE(entry, ramp.first) << "model " << m << " at light " << light;
            EXPECT_LT(entry, ramp.first + ramp.count) << "model " << m << " at light " << light;
        }
    }
}

}  // namespace
