// Drawing into the camera raster, the text overlay and the heads-up display's
// palette colours. Every write is clipped: to the camera's viewport within
// its raster, and to the overlay's buffer, whatever the caller asks.
#include "3d_world/hud_draw.h"

#include "3d_world/render.h"
#include "3d_world/team.h"
#include "3d_world/world.h"
#include "core/mem.h"
#include "core/res.h"
#include "devices/vesa.h"
#include "devices/vid.h"
#include "net/net_game.h"
#include "net/net_hooks.h"
#include "platform/kit3d/rw.h"

#include <cstring>
#include <utility>

namespace {

// Turns drawing calls into clipped byte writes. Between hud_begin and hud_end, each primitive
// looks up the current camera's raster again through hud_lock_raster, and outside that pair it
// returns HUD_NO_RASTER. Larger shapes are built from lines and rows, which leave out their far
// end so that neighbours can meet without overlap. Text takes another path: it gathers in a
// separate overlay buffer, stays there until cleared, and hud_overlay_show sends it to the screen
// in net games.
int32_t g_drawing = 0;

// What hud_lock_raster found: the pixels and the part of the raster that is
// shown (the viewport, drawn at the raster's top-left corner).
struct Target {
    // The defaults describe an empty view: with a width and height of 0 the clipping tests reject
    // every pixel, so the null pointer is never written through.
    uint8_t* pixels = nullptr;
    int stride = 0;
    int width = 0;
    int height = 0;
};
Target g_target;

// Owned here: overlay_for allocates it on first use and hud_overlay_free releases it. The two
// sizes are those it was allocated with and serve as its row length and clipping limits.
uint8_t* g_overlay = nullptr;
int16_t g_overlay_width = 0;
int16_t g_overlay_height = 0;

constexpr const char* kFontName = "GothicSmaller";

// A component 0..1 as a palette byte, the fraction dropped; a value outside
// 0..1 (or NaN) from a script is held to the nearest end.
uint8_t component(float c) {
    const float x = c * 255.0f;
    if (!(x > 0.0f)) return 0;
    return x >= 255.0f ? 255 : static_cast<uint8_t>(x);
}

int lesser(int a, int b) { return a < b ? a : b; }
int greater(int a, int b) { return a > b ? a : b; }

// Columns [x0, x1) of row y, already known to be a row of the view.
void fill_row(uint8_t colour, int x0, int x1, int y) {
    // Both ends are clipped before the subtraction, so a span wholly outside the view comes out
    // empty or negative and is dropped before it can become a huge size_t.
    x0 = greater(x0, 0);
    x1 = lesser(x1, g_target.width);
    if (x1 > x0) std::memset(g_target.pixels + y * g_target.stride + x0, colour, static_cast<size_t>(x1 - x0));
}

void put(uint8_t colour, int x, int y) {
    if (x >= 0 && x < g_target.width && y >= 0 && y < g_target.height) g_target.pixels[y * g_target.stride + x] = colour;
}

void outline(uint8_t colour, const HudPolygon& poly) {
    const HudPoint* p = poly.points;
    const int n = poly.count;
    // The closing edge, from the last point back to the first, comes first because the loop stops
    // one short. hud_polygon has already made sure there are at least 3 points.
    hud_line(colour, hud_coord(p[n - 1].x), hud_coord(p[n - 1].y), hud_coord(p[0].x), hud_coord(p[0].y));
    for (int i = 0; i + 1 < n; ++i)
        hud_line(colour, hud_coord(p[i].x), hud_coord(p[i].y), hud_coord(p[i + 1].x), hud_coord(p[i + 1].y));
}

// One side of a scan-line fill: the edge it follows from vertex `at` on.
struct Chain {
    // It moves on to the edge's end as soon as that edge is loaded, so reaching the bottom vertex
    // means the last edge has been used up.
    int at;          // the vertex its next edge starts from
    int step;        // -1 walks the points backwards, +1 forwards
    bool has_edge = false;
    // The column where the edge crosses the current row; slope is added to it after each row.
    double x = 0.0;
    double slope = 0.0;
    // The first row the edge no longer covers, where the chain asks for its next one.
    int end_row = 0;
};

// A coordinate as the fill works with it: NaN as 0, held within the 16-bit
// drawing range, so every row count and slope stays finite.
double fill_coord(double v) {
    if (!(v == v)) return 0.0;
    return v > 32767.0 ? 32767.0 : v < -32768.0 ? -32768.0 : v;
}
double fill_y(const HudPoint& p) { return fill_coord(p.y); }
double fill_x(const HudPoint& p) { return fill_coord(p.x); }

// The chain's next edge; false when it starts from the bottom vertex (the
// fill is over). Edges along a row are passed at once.
bool next_edge(Chain* c, const HudPolygon& poly, int bottom) {
    const int n = poly.count;
    for (int guard = 0; guard < n; ++guard) {
        if (c->at == bottom) return false;
        // Adding n keeps the index from going negative when walking backwards: from vertex 0 of 4,
        // (0 - 1 + 4) % 4 is 3.
        const int b = (c->at + c->step + n) % n;
        const HudPoint& pa = poly.points[c->at];
        const HudPoint& pb = poly.points[b];
        const double ay = fill_y(pa), by = fill_y(pb);
        c->at = b;
        // A level edge has no rows to cover and would divide by zero in the slope, so the chain
        // goes straight on to the next one.
        if (ay == by) continue;
        c->slope = (fill_x(pb) - fill_x(pa)) / (by - ay);
        c->x = fill_x(pa);
        c->end_row = hud_coord(by);
        c->has_edge = true;
        return true;
    }
    return false;
}

// Two chains walk down from the top vertex in opposite directions, and the columns between them
// are filled row by row. Each row gets a single span, so the shape must not have two separate
// parts in one row.
void fill(uint8_t colour, const HudPolygon& poly) {
    const HudPoint* p = poly.points;
    const int n = poly.count;
    // When the first three points share a row, a triangle has no height and the scan would draw
    // nothing, so a line stands in for it.
    if (hud_coord(p[0].y) == hud_coord(p[1].y) && hud_coord(p[0].y) == hud_coord(p[2].y)) {
        hud_line(colour, hud_coord(p[0].x), hud_coord(p[0].y), hud_coord(p[2].x), hud_coord(p[0].y));
        return;
    }
    // The first point with the smallest y and the last with the largest.
    int top = 0, bottom = 0;
    for (int i = 1; i < n; ++i) {
        // Taking the first of equal tops and the last of equal bottoms keeps the two apart even
        // when all points are level.
        if (fill_y(p[i]) < fill_y(p[top])) top = i;
        if (fill_y(p[i]) >= fill_y(p[bottom])) bottom = i;
    }
    Chain left{top, -1};
    Chain right{top, +1};
    // Rows above the view are walked without drawing, so that both edges have the right column
    // when they enter it. The walk ends at the view's last row or when a chain runs out.
    for (int y = hud_coord(fill_y(p[top])); y < g_target.height; ++y) {
        if ((!left.has_edge || y >= left.end_row) && !next_edge(&left, poly, bottom)) return;
        if ((!right.has_edge || y >= right.end_row) && !next_edge(&right, poly, bottom)) return;
        // The points may run either way round, so the chain named left can be on the right; the
        // columns are put in order for each row.
        const double xs = left.x < right.x ? left.x : right.x;
        const double xl = left.x < right.x ? right.x : left.x;
        if (xs != xl && y >= 0) {
            const int from = hud_coord(xs + 0.5);
            // The span is rounded to whole columns with its right end left out. For edges at 10.2
            // and 14.6, from is 10 and count is 16 - 10.7 cut to 5, which fills columns 10 to 14.
            const int count = hud_coord(hud_coord(xl + 1.5) - (xs + 0.5));
            fill_row(colour, from, from + count, y);
        }
        left.x += left.slope;
        right.x += right.slope;
    }
}

const ResFont* open_font() { return static_cast<const ResFont*>(res_open_type(kFontName, RES_WIN_FONT, nullptr)); }

// The overlay's buffer for glyphs of width w and height h; null when it
// cannot be had.
uint8_t* overlay_for(int w, int h) {
    const int width = net_overlay_columns() * w;
    const int height = HUD_OVERLAY_LINES * h;
    // A new font size or column count makes the old buffer unfit, so it is dropped along with any
    // text in it.
    if (g_overlay && (g_overlay_width != width || g_overlay_height != height)) hud_overlay_free();
    if (!g_overlay) {
        // The sizes are kept as 16-bit values, so anything larger is refused before the
        // allocation.
        if (width > INT16_MAX || height > INT16_MAX) return nullptr;
        g_overlay = static_cast<uint8_t*>(mem_get(width * height));
        g_overlay_width = static_cast<int16_t>(width);
        g_overlay_height = static_cast<int16_t>(height);
    }
    return g_overlay;
}

bool full_screen_mode() { return VideoMode == VID_MODE_640X480; }

}  // namespace

int hud_init() { return 1; }

int hud_overlay_free() {
    mem_free(g_overlay);
    g_overlay = nullptr;
    g_overlay_width = g_overlay_height = 0;
    return 1;
}

int hud_begin() {
    g_drawing = 1;
    return 1;
}

int hud_end() {
    g_drawing = 0;
    // Forgetting the target keeps a pixel pointer from outliving the frame it was looked up for.
    g_target = {};
    return 1;
}

int hud_is_drawing() { return g_drawing; }

int hud_lock_raster() {
    // Cleared before any test, so a failed lookup leaves an empty view and not the one from an
    // earlier call.
    g_target = {};
    if (!g_drawing) return 0;
    Camera* cam = rw_camera_current();
    if (!cam) return 0;
    int x = 0, y = 0, w = 0, h = 0;
    if (!rw_camera_get_viewport(cam, &x, &y, &w, &h)) return 0;
    Raster* raster = rw_camera_get_raster(cam);
    if (!raster) return 0;
    const int stride = rw_raster_stride(raster);
    uint8_t* pixels = rw_raster_lock(raster);
    if (!pixels || stride <= 0) return 0;
    g_target.pixels = pixels;
    g_target.stride = stride;
    // The shown width is the least of the viewport, the row length and the raster. A viewport of
    // 320 on a raster 256 wide gives 256, and a negative size becomes 0.
    g_target.width = greater(0, lesser(w, lesser(stride, rw_raster_width(raster))));
    g_target.height = greater(0, lesser(h, rw_raster_height(raster)));
    return 1;
}

int16_t hud_coord(double v) {
    // NaN and values out of range are caught before the cast, whose result the language leaves
    // undefined for them. The cast itself drops the fraction toward zero, so both 0.9 and -0.9
    // give 0.
    if (!(v == v)) return 0;
    if (v >= 32767.0) return INT16_MAX;
    if (v <= -32768.0) return INT16_MIN;
    return static_cast<int16_t>(v);
}

uint8_t hud_pixel(uint8_t colour, int16_t x, int16_t y) {
    if (!hud_lock_raster()) return HUD_NO_RASTER;
    put(colour, x, y);
    return HUD_DONE;
}

uint8_t hud_hspan(uint8_t colour, int16_t x0, int16_t x1, int16_t y) {
    if (!hud_lock_raster()) return HUD_NO_RASTER;
    // The ends may come in either order. The greater one is not drawn, so a span from 5 to 8
    // covers columns 5, 6 and 7.
    if (y >= 0 && y < g_target.height) fill_row(colour, lesser(x0, x1), greater(x0, x1), y);
    return HUD_DONE;
}

uint8_t hud_vspan(uint8_t colour, int16_t y0, int16_t y1, int16_t x) {
    if (!hud_lock_raster()) return HUD_NO_RASTER;
    if (x < 0 || x >= g_target.width || g_target.height <= 0) return HUD_DONE;
    const int last = g_target.height - 1;
    // Both ends are held within the view first, so a span wholly above or below it shrinks to
    // nothing.
    const int a = greater(0, lesser(y0, last));
    const int b = greater(0, lesser(y1, last));
    for (int y = lesser(a, b); y < greater(a, b); ++y) g_target.pixels[y * g_target.stride + x] = colour;
    return HUD_DONE;
}

uint8_t hud_line(uint8_t colour, int16_t x0, int16_t y0, int16_t x1, int16_t y1) {
    if (x0 == x1) return hud_vspan(colour, y0, y1, x0);
    if (y0 == y1) return hud_hspan(colour, x0, x1, y0);
    if (!hud_lock_raster()) return HUD_NO_RASTER;
    const int dx = x1 > x0 ? x1 - x0 : x0 - x1;
    const int dy = y1 > y0 ? y1 - y0 : y0 - y1;
    // The line is stepped along its longer direction, one pixel for each row or column, so it has
    // no gaps. Here that is by rows; the other branch goes by columns.
    if (dx <= dy) {
        const float slope = static_cast<float>(x1 - x0) / static_cast<float>(y1 - y0);
        const int ys = lesser(y0, y1), ye = greater(y0, y1);
        // The column at the upper end, whichever end the caller gave first. Each column is worked
        // out from t - ys, so starting at the view's edge does not shift the line: from (0, 0) to
        // (4, 8), row 3 is at column 1.
        const int xs = ys == y0 ? x0 : x1;
        // Rows outside the view draw nothing: the walk covers the view's rows.
        for (int t = greater(ys, 0); t < lesser(ye, g_target.height); ++t)
            put(colour, static_cast<int>(static_cast<float>(t - ys) * slope + static_cast<float>(xs)), t);
    } else {
        const float slope = static_cast<float>(y1 - y0) / static_cast<float>(x1 - x0);
        const int xs = lesser(x0, x1), xe = greater(x0, x1);
        const int ys = xs == x0 ? y0 : y1;
        for (int t = greater(xs, 0); t < lesser(xe, g_target.width); ++t)
            put(colour, t, static_cast<int>(static_cast<float>(t - xs) * slope + static_cast<float>(ys)));
    }
    return HUD_DONE;
}

uint8_t hud_rect(uint8_t colour, HudCorner* a, HudCorner* b, int filled) {
    if (!hud_lock_raster()) return HUD_NO_RASTER;
    // The corners are put in order in the caller's own objects, so a caller must not count on them
    // being unchanged afterwards.
    if (b->x < a->x) std::swap(a->x, b->x);
    if (b->y < a->y) std::swap(a->y, b->y);
    const int16_t x0 = hud_coord(a->x), x1 = hud_coord(b->x), y0 = hud_coord(a->y), y1 = hud_coord(b->y);
    // The fill takes in the bottom row but not the right column. When both corners fall on the
    // same column, nothing is drawn, which is how an empty bar stays invisible.
    if (filled) {
        // Rows y0 .. B.y; those outside the view are passed by.
        for (int r = greater(y0, 0); r < g_target.height && r <= b->y; ++r)
            hud_line(colour, x0, static_cast<int16_t>(r), x1, static_cast<int16_t>(r));
        return HUD_DONE;
    }
    hud_line(colour, x0, y0, x1, y0);
    // Lines leave out their far end, so the bottom edge runs one column further to set the lower
    // right corner, which the right side does not reach.
    hud_line(colour, x0, y1, hud_coord(b->x + 1), y1);
    hud_line(colour, x0, y0, x0, y1);
    hud_line(colour, x1, y0, x1, y1);
    return HUD_DONE;
}

uint8_t hud_polygon(uint8_t colour, const HudPolygon* polygon, int filled) {
    if (!hud_lock_raster()) return HUD_NO_RASTER;
    if (!polygon || !polygon->points || polygon->count < 3) return HUD_DONE;
    filled ? fill(colour, *polygon) : outline(colour, *polygon);
    return HUD_DONE;
}

uint8_t hud_triangle(uint8_t colour, const HudPoint points[3], int filled) {
    const HudPolygon polygon{points, 3};
    return hud_polygon(colour, &polygon, filled);
}

uint8_t hud_sprite(const HudImage* image, int, int16_t x, int16_t y) {
    if (!hud_lock_raster()) return HUD_NO_RASTER;
    if (!image || !image->pixels) return HUD_DONE;
    // The loops cover only the part of the image inside the view. With x = -5 the columns start at
    // 5, so out[j] never falls before the start of the row.
    const int i0 = greater(0, -y), i1 = lesser(image->height, g_target.height - y);
    const int j0 = greater(0, -x), j1 = lesser(image->width, g_target.width - x);
    for (int i = i0; i < i1; ++i) {
        const uint8_t* row = image->pixels + static_cast<size_t>(i) * static_cast<size_t>(image->width);
        uint8_t* out = g_target.pixels + (y + i) * g_target.stride + x;
        for (int j = j0; j < j1; ++j)
            if (row[j]) out[j] = row[j];
    }
    return HUD_DONE;
}

int hud_overlay_text(uint8_t colour, int16_t x, int16_t y, const char* text, int centre) {
    // The text goes to the overlay and not to the raster, yet a raster must still be available for
    // it to be accepted.
    if (!g_drawing || full_screen_mode() || !text || !hud_lock_raster()) return 0;
    const ResFont* font = open_font();
    if (!font) return 0;
    const int gw = font->glyph_width, gh = font->glyph_height;
    // A line longer than the overlay is cut at its last column.
    const int n = static_cast<int>(strnlen(text, 4 * HUD_OVERLAY_COLUMNS));
    // For centred text x is the full width to centre in, not the middle, while y is the middle of
    // the line. With x = 320 and 10 glyphs of 8 pixels, the text starts at 160 - 40 = 120.
    const int left = centre ? x / 2 - (n * gw) / 2 : x;
    const int top = centre ? y - gh / 2 : y;
    if (uint8_t* buffer = overlay_for(gw, gh)) {
        const int w = g_overlay_width, h = g_overlay_height;
        for (int k = 0; k < n; ++k) {
            const int cx = left + k * gw;
            // Glyphs run to the right, so the first one past the edge ends the text, while one
            // still wholly to the left is just passed over.
            if (cx >= w) break;
            if (cx + gw <= 0) continue;
            // The cast keeps characters above 127 from becoming negative indexes where char is
            // signed.
            const ResImage& glyph = font->glyphs[static_cast<uint8_t>(text[k])];
            if (!glyph.pixels) continue;
            for (int r = greater(0, -top); r < lesser(gh, h - top); ++r)
                for (int c = greater(0, -cx); c < lesser(gw, w - cx); ++c)
                    if (glyph.pixels[r * gw + c]) buffer[(top + r) * w + cx + c] = colour;
        }
    }
    // The release pairs with open_font and is reached even when no buffer could be had.
    res_release(kFontName);
    return 0;
}

int hud_overlay_text_line(uint8_t colour, int line, const char* text) {
    if (!g_drawing || full_screen_mode() || line < 0 || line >= HUD_OVERLAY_LINES) return 0;
    const int h = hud_overlay_line_height();
    if (h <= 0) return 0;
    hud_overlay_text(colour, 0, static_cast<int16_t>(line * h), text, 0);
    return 1;
}

int hud_overlay_line_height() {
    const ResFont* font = open_font();
    if (!font) return 0;
    const int h = font->glyph_height;
    res_release(kFontName);
    return h;
}

// Text written to the overlay stays from frame to frame until this sets it back to 0.
int hud_overlay_clear() {
    if (!g_drawing || full_screen_mode()) return 0;
    if (g_overlay) std::memset(g_overlay, 0, static_cast<size_t>(g_overlay_width) * static_cast<size_t>(g_overlay_height));
    return 1;
}

int hud_overlay_show() {
    if (!net_game() || full_screen_mode()) return 0;
    // The font is opened only to test that it is there and is released at once; without it nothing
    // is shown.
    const ResFont* font = open_font();
    if (!font) return 0;
    res_release(kFontName);
    if (!g_overlay) return 0;
    vesa_forget_bank();
    vesa_blit(g_overlay, 0, 0, g_overlay_width, g_overlay_height, g_overlay_width, 0, 0);
    return 1;
}

// The buffer is only lent out: hud_overlay_free, or a change of overlay size, makes the pointer
// invalid. It is null before any text has been written.
const uint8_t* hud_overlay_pixels(int* width, int* height) {
    if (width) *width = g_overlay_width;
    if (height) *height = g_overlay_height;
    return g_overlay;
}

int hud_team_colors(ViewState*, World3D* world) {
    if (!world) return 0;
    // The first two entries of the range are left alone. Team colours come next and the five
    // headsup colours after them, the order the colour functions in the display count on.
    const int first = palette_first + 2;
    const int end = palette_first + palette_count < PALETTE_ENTRIES ? palette_first + palette_count : PALETTE_ENTRIES;
    int n = 0;
    auto put_entry = [&](const float rgb[3]) {
        // The number is taken before the range test, so an entry that does not fit still uses up
        // its place and later ones do not move.
        const int at = first + n++;
        if (at < 0 || at >= end) return;
        palette[at].r = component(rgb[0]);
        palette[at].g = component(rgb[1]);
        palette[at].b = component(rgb[2]);
    };
    // A missing team also uses up a place, which keeps each later team's colour at the entry for
    // its own index.
    for (uint32_t i = 0; world->teams && i < world->team_count && n < HUD_TEAM_COLOURS; ++i)
        if (const Team* team = world->teams[i]) put_entry(team->hud_colour);
        else ++n;
    for (int k = 0; k < 5 && n < HUD_TEAM_COLOURS; ++k) put_entry(&world->hud_colors[k * 3]);
    return 0;
}
