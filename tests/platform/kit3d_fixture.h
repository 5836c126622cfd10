// Shared set-up of the 3D kit tests: an open kit with a palette of shade
// ramps, a small camera, mesh builders and a raster hash.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/host/host.h"
#include "platform/kit3d/kit_internal.h"
#include "platform/kit3d/rw.h"
#include "platform/pc/screen.h"
#include "support/golden.h"

namespace kit3d_test {

// Ramps of 24 entries from black to each hue and toward white, after a grey
// ramp, like the game's palette.
inline void ramp_palette(RwPaletteEntry pal[256]) {
    const float hues[9][3] = {{1, 1, 1}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0}, {0, 1, 1}, {1, 0, 1}, {1, .5f, 0}, {.6f, .4f, .2f}};
    for (int i = 0; i < 256; ++i) pal[i] = {0, 0, 0, 0};
    for (int r = 0; r < 9; ++r)
        for (int k = 0; k < 24; ++k) {
            const int at = 16 + r * 24 + k;
            const float v = k < 18 ? static_cast<float>(k) / 17.0f : 1.0f;
            const float t = k < 18 ? 0.0f : static_cast<float>(k - 17) / 7.0f;
            auto c = [&](float h) { return static_cast<uint8_t>(std::lround(255.0f * (h * v + (1.0f - h * v) * t))); };
            pal[at] = {c(hues[r][0]), c(hues[r][1]), c(hues[r][2]), 0};
        }
}

class KitTest : public ::testing::Test {
protected:
    void SetUp() override {
        host_open();
        int err = -1;
        const RwOpenOption opts[3] = {{RW_OPT_WIDTH, 320}, {RW_OPT_HEIGHT, 200}, {RW_OPT_DEPTH, 8}};
        ASSERT_EQ(rw_open("DOSMOUSE", &err, 3, opts), 1);
        RwPaletteEntry pal[256];
        ramp_palette(pal);
        ASSERT_EQ(rw_palette_set_entries(0, 256, pal, 0), 1);
        rw_error_take();
    }
    void TearDown() override {
        rw_close();
        rw_error_take();
    }

    // A material of one colour and surface, made current on a fresh stack entry.
    static Material* material(float r, float g, float b, float a, float d, float s, int sampling = RW_FACET) {
        rw_material_push();
        Material* m = rw_material_make_private();
        rw_material_set_color(m, r, g, b);
        rw_material_set_surface(m, a, d, s);
        rw_material_set_light_sampling(m, sampling);
        return m;
    }

    static Clump* quad(float x0, float y0, float x1, float y1, float z) {
        Clump* c = rw_clump_create(4, 1);
        rw_clump_add_vertex(c, x0, y0, z);
        rw_clump_add_vertex(c, x1, y0, z);
        rw_clump_add_vertex(c, x1, y1, z);
        rw_clump_add_vertex(c, x0, y1, z);
        // Facing -z (toward a camera at the origin looking along +z).
        const int idx[4] = {1, 4, 3, 2};
        rw_clump_add_polygon(c, 4, idx);
        rw_clump_finish(c);
        return c;
    }

    // A sphere of rings and segments, faces outward.
    static Clump* sphere(float radius, int rings, int segs) {
        Clump* c = rw_clump_create((rings + 1) * segs, rings * segs);
        for (int r = 0; r <= rings; ++r) {
            const double th = 3.14159265358979 * r / rings;
            for (int s = 0; s < segs; ++s) {
                const double ph = 2 * 3.14159265358979 * s / segs;
                rw_clump_add_vertex(c, static_cast<float>(radius * std::sin(th) * std::cos(ph)),
                                    static_cast<float>(radius * std::cos(th)),
                                    static_cast<float>(radius * std::sin(th) * std::sin(ph)));
            }
        }
        for (int r = 0; r < rings; ++r)
            for (int s = 0; s < segs; ++s) {
                const int a = r * segs + s + 1, b = r * segs + (s + 1) % segs + 1;
                const int idx[4] = {a, b, b + segs, a + segs};
                rw_clump_add_polygon(c, 4, idx);
            }
        rw_clump_finish(c);
        return c;
    }

    static uint64_t hash_view(Camera* cam) { return golden_hash_view(cam); }
    static void save_png(Camera* cam, const std::string& name) { golden_save_png(cam, name); }
};

}  // namespace kit3d_test
