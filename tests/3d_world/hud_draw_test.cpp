// The drawing layer: the pixel cases of each primitive, the clipping that
// keeps every write inside the view (a raster larger than its viewport, with
// the kit's guard band around it), the results without a raster, and the
// text overlay with its 52 columns and two lines.
#include "3d_world/hud_draw.h"

#include "core/res.h"
#include "devices/vid.h"
#include "platform/host/host.h"
#include "platform/kit3d/kit_internal.h"
#include "platform/kit3d/rw.h"
#include "support/exit_hook.h"
#include "support/res_builder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <set>
#include <utility>

namespace {

using Pixels = std::set<std::pair<int, int>>;

// The raster is larger than the viewport on purpose: columns 32 to 39 and rows 24 to 29 belong to
// the raster but not to the view. A primitive that clips to the raster instead of the viewport
// leaves ink in that margin, where set() finds it.
class HudDraw : public ::testing::Test {
protected:
    static constexpr int kRasterW = 40, kRasterH = 30;  // the raster
    static constexpr int kW = 32, kH = 24;              // its viewport
    // Must not be 0, because clear() fills with 0 and set() takes 0 as untouched.
    static constexpr uint8_t kInk = 9;

    void SetUp() override {
        host_open();
        int error = 0;
        const RwOpenOption options[3] = {{RW_OPT_WIDTH, 320}, {RW_OPT_HEIGHT, 200}, {RW_OPT_DEPTH, 8}};
        ASSERT_TRUE(rw_open("DOSMOUSE", &error, 3, options));
        cam = rw_camera_create(kRasterW, kRasterH, nullptr);
        ASSERT_NE(cam, nullptr);
        rw_camera_set_viewport(cam, 0, 0, kW, kH);
        // An empty update is enough to make this camera the current one. The primitives take no
        // camera argument, so without a current camera they return HUD_NO_RASTER even after
        // hud_begin().
        rw_camera_begin_update(cam, 0);
        rw_camera_end_update(cam);
        clear();
        hud_begin();
    }
    // cam may already be null here, since one test destroys it itself. VideoMode is a global that
    // the overlay tests change, so it is put back for whichever test runs next.
    void TearDown() override {
        hud_end();
        hud_overlay_free();
        rw_camera_destroy(cam);
        rw_close();
        rw_error_take();
        VideoMode = VID_MODE_320X200;
    }
    uint8_t* pixels() { return rw_raster_lock(rw_camera_get_raster(cam)); }
    int stride() { return rw_raster_stride(rw_camera_get_raster(cam)); }
    // Steps by the stride but clears only kRasterW bytes a row, so any bytes between the end of
    // one row and the start of the next keep their values.
    void clear() {
        for (int y = 0; y < kRasterH; ++y) std::memset(pixels() + y * stride(), 0, kRasterW);
    }
    // Every pixel of the raster that is set, as (x, y).
    Pixels set() {
        Pixels out;
        // Scans the whole raster, not just the viewport, so ink outside the view shows up in the
        // result as well.
        for (int y = 0; y < kRasterH; ++y)
            for (int x = 0; x < kRasterW; ++x)
                if (pixels()[y * stride() + x]) out.insert({x, y});
        return out;
    }
    // Both ends are included, unlike the spans under test, which leave out the larger end:
    // hud_hspan from 10 to 5 is matched by row(3, 5, 9).
    static Pixels row(int y, int x0, int x1) {
        Pixels p;
        for (int x = x0; x <= x1; ++x) p.insert({x, y});
        return p;
    }
    static Pixels column(int x, int y0, int y1) {
        Pixels p;
        for (int y = y0; y <= y1; ++y) p.insert({x, y});
        return p;
    }
    // A union, so parts may share pixels; the sides of an outline can overlap at a corner without
    // changing the expected set.
    static Pixels join(std::initializer_list<Pixels> parts) {
        Pixels p;
        for (const Pixels& part : parts) p.insert(part.begin(), part.end());
        return p;
    }

    // Owned by the fixture and destroyed in TearDown(); a test that destroys it earlier must set
    // it to null.
    Camera* cam = nullptr;
};

HudPoint pt(double x, double y) { return {x, y, 0.0}; }

TEST_F(HudDraw, ThePixelsOfEachPrimitive) {
    // Three bytes a row: the 2 lies at column 2 of row 0 and the 3 at column 1 of row 1. Drawn at
    // (10, 10), they land on (12, 10) and (11, 11).
    const uint8_t sprite_bytes[6] = {1, 0, 2, 0, 3, 0};
    const HudImage sprite{sprite_bytes, 3, 2};
    struct Case {
        const char* name;
        std::function<void()> draw;
        Pixels want;
    };
    const Case cases[] = {
        {"hspan right to left", [] { hud_hspan(kInk, 10, 5, 3); }, row(3, 5, 9)},
        {"hspan of no width", [] { hud_hspan(kInk, 5, 5, 3); }, {}},
        {"hspan above the view", [] { hud_hspan(kInk, 0, 5, -1); }, {}},
        {"hspan below the view", [] { hud_hspan(kInk, 0, 5, kH); }, {}},
        {"vspan from above the view", [] { hud_vspan(kInk, -10, 10, 4); }, column(4, 0, 9)},
        {"vspan of no height", [] { hud_vspan(kInk, 6, 6, 4); }, {}},
        {"vspan never reaches the last row", [] { hud_vspan(kInk, 100, 20, 4); }, column(4, 20, kH - 2)},
        {"line stepping x", [] { hud_line(kInk, 0, 0, 3, 1); }, {{0, 0}, {1, 0}, {2, 0}}},
        {"line stepping y, its far end left out", [] { hud_line(kInk, 5, 4, 4, 7); }, {{5, 4}, {4, 5}, {4, 6}}},
        {"outlined rectangle",
         [] {
             // The top row stops at x = 4 and the right column stops at y = 3, each leaving out
             // its far end. The right column supplies (5, 2), and the bottom row, which runs
             // through x = 5, supplies (5, 4).
             HudCorner a{2, 2}, b{5, 4};
             hud_rect(kInk, &a, &b, 0);
         },
         join({row(2, 2, 4), row(4, 2, 5), column(2, 2, 3), column(5, 2, 3)})},
        {"filled rectangle, corners given the other way round",
         [] {
             // The fractional end still takes in the row it falls in: y from 1 to 2.5 gives rows 1
             // and 2, while x from 1 to 3 gives columns 1 and 2.
             HudCorner a{3, 2.5}, b{1, 1};
             hud_rect(kInk, &a, &b, 1);
         },
         join({row(1, 1, 2), row(2, 1, 2)})},
        {"filled triangle",
         [] {
             // On row y the slanted edge lies at x = 4 - y and that column is left out, so row 0
             // has four pixels, row 3 has one and row 4 has none.
             const HudPoint p[3] = {pt(0, 0), pt(4, 0), pt(0, 4)};
             hud_triangle(kInk, p, 1);
         },
         join({row(0, 0, 3), row(1, 0, 2), row(2, 0, 1), row(3, 0, 0)})},
        {"filled polygon on one row",
         [] {
             // All three heights fall within row 5, so the figure collapses to one span from the
             // smallest x, 1, up to but not including the largest, 6.
             const HudPoint p[3] = {pt(1, 5.2), pt(3, 5.9), pt(6, 5.5)};
             hud_triangle(kInk, p, 1);
         },
         row(5, 1, 5)},
        {"outlined triangle",
         [] {
             // The corner (0, 4) stays unset: the slanted edge leaves out its far end, and the
             // vertical edge covers rows 0 to 3 although it is given from the bottom up.
             const HudPoint p[3] = {pt(0, 0), pt(4, 0), pt(0, 4)};
             hud_triangle(kInk, p, 0);
         },
         join({row(0, 0, 3), column(0, 0, 3), {{4, 0}, {3, 1}, {2, 2}, {1, 3}}})},
        {"two points draw nothing",
         [] {
             const HudPoint p[2] = {pt(0, 0), pt(4, 4)};
             const HudPolygon poly{p, 2};
             hud_polygon(kInk, &poly, 1);
             hud_polygon(kInk, &poly, 0);
         },
         {}},
        {"sprite skips its zeros", [&] { hud_sprite(&sprite, 0, 10, 10); }, {{10, 10}, {12, 10}, {11, 11}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clear();
        c.draw();
        EXPECT_EQ(set(), c.want);
    }
    HudCorner a{5, 4}, b{2, 2};
    hud_rect(kInk, &a, &b, 0);
    EXPECT_EQ(a.x, 2.0);  // the caller's corners are put in order
    EXPECT_EQ(b.y, 4.0);
}

// Figures partly or wholly outside the view, at the ends of the 16-bit range
// and with coordinates that are not numbers: whatever they ask, nothing is
// written outside the viewport (the rest of the raster stays 0) and the
// kit's guard band around the raster stays whole.
TEST_F(HudDraw, NoDrawEscapesTheView) {
    // Every ordered comparison with NaN is false, so it passes any limit written as "reject if
    // below or above". It needs its own cases beside the merely huge values.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Filled with a nonzero value so that every pixel copied is visible. At (-30, -30) the image
    // spans -30 to 33 on both axes and so overruns the view on all four sides.
    std::vector<uint8_t> big(64 * 64, 5);
    const HudImage image{big.data(), 64, 64};
    const std::function<void()> draws[] = {
        [] { hud_pixel(kInk, -1, 0); },
        [] { hud_pixel(kInk, kW, 0); },
        [] { hud_pixel(kInk, 0, kH); },
        [] { hud_hspan(kInk, -30000, 30000, 5); },
        [] { hud_vspan(kInk, -30000, 30000, kW); },
        [] { hud_vspan(kInk, -30000, 30000, -1); },
        [] { hud_line(kInk, -50, -40, 80, 70); },
        [] { hud_line(kInk, INT16_MIN, INT16_MAX, INT16_MAX, INT16_MIN); },
        [] { hud_line(kInk, 30, -100, 35, 200); },
        [=] {
            HudCorner a{-1e9, -1e9}, b{1e9, inf};
            hud_rect(kInk, &a, &b, 1);
        },
        [=] {
            HudCorner a{nan, nan}, b{40, 40};
            hud_rect(kInk, &a, &b, 0);
        },
        [=] {
            const HudPoint p[3] = {pt(1e30, nan), pt(-5, 10), pt(40, 50)};
            hud_triangle(kInk, p, 1);
        },
        [=] {
            // Far below the view, beyond the old seeds of the fill's extremes.
            const HudPoint p[4] = {pt(-100, 25000), pt(300, 25010), pt(100, 26000), pt(-inf, 25500)};
            const HudPolygon poly{p, 4};
            hud_polygon(kInk, &poly, 1);
        },
        [=] {
            // At row 0 the triangle reaches from about -500000 to 500000, so it covers the whole
            // view while its edges pass far outside it.
            const HudPoint p[3] = {pt(-1e6, -1e6), pt(1e6, -1e6), pt(0, 1e6)};
            hud_triangle(kInk, p, 1);
            hud_triangle(kInk, p, 0);
        },
        [&] { hud_sprite(&image, 0, -30, -30); },
        [&] { hud_sprite(&image, 0, 20, 15); },
        [&] { hud_sprite(&image, 0, INT16_MAX, INT16_MIN); },
    };
    for (size_t i = 0; i < std::size(draws); ++i) {
        SCOPED_TRACE(i);
        clear();
        draws[i]();
        // Finds stray writes inside the raster; the guard check after it finds those beyond the
        // raster. Only the upper bounds are tested, as set() never yields a negative coordinate.
        for (const auto& [x, y] : set()) EXPECT_TRUE(x < kW && y < kH) << x << ", " << y;
        EXPECT_TRUE(kit_raster_guard_intact(rw_camera_get_raster(cam)));
    }
    // The loop above would also pass if nothing were drawn at all. This shows that clipping keeps
    // the visible part: 32 * 24 = 768 pixels.
    clear();
    HudCorner a{-1e9, -1e9}, b{1e9, 1e9};
    hud_rect(kInk, &a, &b, 1);
    EXPECT_EQ(set().size(), static_cast<size_t>(kW * kH));  // a rectangle over all fills the view
}

TEST_F(HudDraw, NothingDrawsWithoutTheFlagOrARaster) {
    HudCorner a{0, 0}, b{4, 4};
    const HudPoint p[3] = {pt(0, 0), pt(4, 0), pt(0, 4)};
    // The same calls run in three states: drawing on, drawing off, and drawing on with no camera.
    // Only the first may return HUD_DONE.
    const std::function<uint8_t()> calls[] = {
        [] { return hud_pixel(kInk, 1, 1); },
        [] { return hud_hspan(kInk, 0, 4, 1); },
        [] { return hud_vspan(kInk, 0, 4, 1); },
        [] { return hud_line(kInk, 0, 0, 4, 3); },
        [&] { return hud_rect(kInk, &a, &b, 1); },
        [&] { return hud_triangle(kInk, p, 1); },
    };
    for (const auto& call : calls) EXPECT_EQ(call(), HUD_DONE);
    EXPECT_EQ(hud_is_drawing(), 1);
    hud_end();
    EXPECT_EQ(hud_is_drawing(), 0);
    // clear() and set() reach the raster through cam, so pixels can be checked here but not after
    // the camera is destroyed below, where only the return codes are left.
    clear();
    for (const auto& call : calls) EXPECT_EQ(call(), HUD_NO_RASTER);
    EXPECT_TRUE(set().empty());
    // Drawing is turned on again so that the missing camera is the only reason left for
    // HUD_NO_RASTER.
    hud_begin();
    rw_camera_destroy(cam);  // no current camera
    // Keeps TearDown() from destroying the same camera twice.
    cam = nullptr;
    for (const auto& call : calls) EXPECT_EQ(call(), HUD_NO_RASTER);
}

// A 4 x 6 font whose glyphs fill their cells.
class HudOverlay : public HudDraw {
protected:
    void SetUp() override {
        HudDraw::SetUp();
        ResBuilder res;
        // Every glyph but the space is a solid block, so the number of set bytes gives the number
        // of characters drawn: 24 bytes each.
        res.add("GothicSmaller", RES_WIN_FONT, res_font_bytes(4, 6, [](int g, int, int) { return g != ' '; }));
        dir.write("font.res", res.build());
        ASSERT_EQ(res_init(300, 1 << 20), 1);
        ASSERT_EQ(res_add_file("font.res"), 1);
        VideoMode = VID_MODE_320X200;
    }
    void TearDown() override {
        res_shutdown();
        HudDraw::TearDown();
    }
    // The overlay's set bytes as (x, y).
    static Pixels ink() {
        // When there is no buffer the loop does not run and the result is empty. An empty result
        // alone therefore does not prove that a buffer exists and is blank.
        int w = 0, h = 0;
        const uint8_t* p = hud_overlay_pixels(&w, &h);
        Pixels out;
        for (int y = 0; p && y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (p[y * w + x]) out.insert({x, y});
        return out;
    }
    // Destroyed with the fixture object, after TearDown(), so the font file outlasts the resource
    // system that has it open.
    TempDir dir;
};

TEST_F(HudOverlay, TwoLinesOfFiftyTwoColumns) {
    EXPECT_EQ(hud_overlay_line_height(), 6);
    EXPECT_EQ(hud_overlay_text_line(kInk, 0, "AB"), 1);
    int w = 0, h = 0;
    ASSERT_NE(hud_overlay_pixels(&w, &h), nullptr);
    EXPECT_EQ(w, 52 * 4);
    EXPECT_EQ(h, 2 * 6);
    Pixels two_letters;
    for (int y = 0; y < 6; ++y) two_letters.merge(row(y, 0, 7));
    EXPECT_EQ(ink(), two_letters);
    EXPECT_EQ(hud_overlay_clear(), 1);
    EXPECT_TRUE(ink().empty());
    // The second line; a third, or one before the first, is refused.
    EXPECT_EQ(hud_overlay_text_line(kInk, 1, "A"), 1);
    EXPECT_EQ(hud_overlay_text_line(kInk, 2, "A"), 0);
    EXPECT_EQ(hud_overlay_text_line(kInk, -1, "A"), 0);
    Pixels second;
    for (int y = 6; y < 12; ++y) second.merge(row(y, 0, 3));
    EXPECT_EQ(ink(), second);
    // A line of 60 characters is cut at the 52nd; centred text that starts
    // left of the buffer is cut at its edge.
    hud_overlay_clear();
    // 52 characters of 4 x 6 bytes make 1248 set bytes; the other eight characters must not wrap
    // onto the second line.
    EXPECT_EQ(hud_overlay_text_line(kInk, 0, std::string(60, 'x').c_str()), 1);
    EXPECT_EQ(ink().size(), static_cast<size_t>(52 * 4 * 6));
    hud_overlay_clear();
    // The text is 12 wide and centred on 0, so its columns 6 to 11 land in buffer columns 0 to 5.
    // hud_overlay_text() returns 0 here although it draws, so the ink is what shows the result.
    EXPECT_EQ(hud_overlay_text(kInk, 0, 3, "xyz", 1), 0);  // left = -6: columns 0..5 of the text
    EXPECT_EQ(ink().size(), static_cast<size_t>(6 * 6));
    // Not cleared beforehand: the count must stay at the 36 bytes of the previous text.
    EXPECT_EQ(hud_overlay_text(kInk, 300, 200, "xyz", 0), 0);  // wholly outside
    EXPECT_EQ(ink().size(), static_cast<size_t>(6 * 6));
    hud_overlay_clear();
    EXPECT_EQ(hud_overlay_text(kInk, 52 * 4 - 2, 9, "x", 0), 0);  // two columns in, three rows down
    EXPECT_EQ(ink(), join({row(9, 206, 207), row(10, 206, 207), row(11, 206, 207)}));
}

TEST_F(HudOverlay, NotAt640x480NorWhileDrawingIsOffNorWithoutANetworkGame) {
    EXPECT_EQ(hud_overlay_show(), 0);  // only a network game shows it
    VideoMode = VID_MODE_640X480;
    EXPECT_EQ(hud_overlay_text_line(kInk, 0, "A"), 0);
    EXPECT_EQ(hud_overlay_text(kInk, 0, 0, "A", 0), 0);
    EXPECT_EQ(hud_overlay_clear(), 0);
    EXPECT_EQ(hud_overlay_show(), 0);
    EXPECT_EQ(hud_overlay_pixels(nullptr, nullptr), nullptr);
    // Back to the mode that allows the overlay, so that the refusals below come from hud_end()
    // alone.
    VideoMode = VID_MODE_320X200;
    hud_end();
    EXPECT_EQ(hud_overlay_text_line(kInk, 0, "A"), 0);
    EXPECT_EQ(hud_overlay_clear(), 0);
    EXPECT_EQ(hud_overlay_pixels(nullptr, nullptr), nullptr);
}

}  // namespace
