// The menus' drawing surface, display queue, palettes, fades and pointer.
#include "2d_world/ui_draw.h"

#include "core/mem.h"
#include "devices/clock.h"
#include "devices/plat.h"
#include "devices/snd.h"
#include "devices/vesa.h"
#include "devices/vid.h"
#include "platform/kit3d/rw.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// Draws the menus into a back buffer of one byte a pixel and brings it to the display. Drawing
// calls take positions relative to a widget, clip them and change memory alone; the display
// follows when the rectangles given to ui_dirty_add are copied by ui_dirty_flush. Palettes bypass
// the buffer and go straight to the display. The queue and the single-colour mode are shared by
// all screens, so a flush for one screen also empties what was queued for another.
constexpr int kSurfaceBytes = UI_WIDTH * UI_HEIGHT;

// The display queue: rectangles in screen coordinates waiting to be copied.
struct DirtyQueue {
    UiRect rects[UI_DIRTY_QUEUE];
    int16_t count = 0;
    bool overflow = false;  // a rectangle was refused: the next flush copies all
};
// One queue serves whichever screen is flushed; a rectangle does not record the screen it was
// added for.
DirtyQueue g_queue;

// Single-colour mode: image copies that skip colour 0 write this colour for
// every other pixel, for the length of one text call.
bool g_single = false;
uint8_t g_single_colour = 0;

UiRect make_rect(int left, int top, int right, int bottom) {
    return UiRect{static_cast<int16_t>(left), static_cast<int16_t>(top), static_cast<int16_t>(right),
                  static_cast<int16_t>(bottom)};
}

// Copies rows of an image into the back buffer; the box is already clipped.
void copy_rows(Screen* screen, const uint8_t* src, int src_stride, int sx, int sy, int x, int y, int w, int h,
               bool skip_zero) {
    for (int i = 0; i < h; ++i) {
        const uint8_t* s = src + static_cast<size_t>(sy + i) * static_cast<size_t>(src_stride) + sx;
        uint8_t* d = screen->pixels + static_cast<size_t>(y + i) * static_cast<size_t>(screen->stride) + x;
        // A plain copy writes colour 0 as well and takes no notice of single-colour mode, which
        // works just in the skipping copy below.
        if (!skip_zero) {
            std::memcpy(d, s, static_cast<size_t>(w));
            continue;
        }
        for (int j = 0; j < w; ++j)
            if (s[j]) d[j] = g_single ? g_single_colour : s[j];
    }
}

// Brings eight-bit colour parts down to the six bits of the display's palette: 255 becomes 63.
void load_dac(const uint8_t* palette8) {
    uint8_t dac[768];
    for (int i = 0; i < 768; ++i) dac[i] = static_cast<uint8_t>(palette8[i] >> 2);
    dac[0] = dac[1] = dac[2] = 0;  // entry 0 is always black
    vesa_set_palette(dac);
}

}  // namespace

// ---- surface and display -------------------------------------------------------------

int ui_surface_alloc(Screen* screen) {
    // The stride must stay UI_WIDTH, because ui_dirty_flush hands that constant to vesa_blit as
    // the length of a row.
    screen->width = UI_WIDTH;
    screen->height = UI_HEIGHT;
    screen->stride = UI_WIDTH;
    screen->rows_top_down = 1;
    screen->pixels = static_cast<uint8_t*>(mem_get(kSurfaceBytes));
    screen->ready = 1;
    return 1;
}

int ui_surface_free(Screen* screen) {
    mem_free(screen->pixels);
    // With null pixels the drawing calls and the flush do nothing, so a screen without a surface
    // can still be passed to them.
    screen->pixels = nullptr;
    screen->ready = 0;
    return 1;
}

int ui_dirty_reset(Screen*) {
    g_queue.count = 0;
    g_queue.overflow = false;
    return 1;
}

// A refused rectangle is not lost: the overflow mark makes the next flush copy the whole screen,
// so callers may ignore the false.
bool ui_dirty_add(Screen*, int left, int top, int right, int bottom) {
    if (g_queue.count >= UI_DIRTY_QUEUE) {
        g_queue.overflow = true;
        return false;
    }
    g_queue.rects[g_queue.count++] = make_rect(left, top, right, bottom);
    return true;
}

int ui_dirty_count() { return g_queue.count; }

int ui_dirty_flush(Screen* screen) {
    if (g_queue.overflow) {
        // Some change found the queue full: the whole screen goes instead.
        g_queue.count = 1;
        g_queue.rects[0] = make_rect(0, 0, UI_WIDTH, UI_HEIGHT);
    }
    for (int i = 0; screen && screen->pixels && i < g_queue.count; ++i) {
        UiRect r = g_queue.rects[i];
        const int left = std::max<int>(r.left, 0), top = std::max<int>(r.top, 0);
        const int right = std::min<int>(r.right, UI_WIDTH), bottom = std::min<int>(r.bottom, UI_HEIGHT);
        // Rectangles may reach past the screen or be empty. One from -10 to 20 is copied from 0 to
        // 20, and one with nothing left is passed over.
        if (left < UI_WIDTH && right >= 0 && top < UI_HEIGHT && bottom >= 0 && right > left && bottom > top)
            vesa_blit(screen->pixels, left, top, right - left, bottom - top, UI_WIDTH, left, top);
    }
    // The queue is emptied even when the screen is null or has no surface, so those rectangles are
    // dropped.
    g_queue.count = 0;
    g_queue.overflow = false;
    return 1;
}

// Waiting rectangles are thrown away first, since the full copy covers them and a full queue would
// refuse the new one.
int ui_present_all(Screen* screen) {
    ui_dirty_reset(screen);
    ui_dirty_add(screen, 0, 0, screen ? screen->width : UI_WIDTH, screen ? screen->height : UI_HEIGHT);
    return ui_dirty_flush(screen);
}

int ui_show_nop(Screen*) { return 1; }

int ui_set_palette(Screen*, const uint8_t* palette) {
    if (palette) load_dac(palette);
    return 1;
}

// The value goes to the display without the shift of load_dac, so full brightness is 63 here, and
// entry 0 is set like the others.
int ui_fill_palette(uint8_t value) {
    uint8_t dac[768];
    std::memset(dac, value, sizeof dac);
    vesa_set_palette(dac);
    return 1;
}

int ui_fade(Screen* screen, int out, int effects, int music, double seconds) {
    static const uint8_t kBlack[768] = {};
    const uint8_t* start = out ? screen->palette : kBlack;
    const uint8_t* end = out ? kBlack : screen->palette;
    clock_idle();
    // Clock ticks are divided by 90 to compare them with seconds.
    const double begin = clock_now() / 90.0;
    // A duration of 0 or less skips the loop, and the end palette is set at once.
    while (seconds > 0.0) {
        clock_idle();
        const double now = clock_now() / 90.0;
        const double elapsed = now - begin;
        // A clock that has gone backwards ends the fade too, instead of giving a negative
        // fraction.
        if (elapsed > seconds || now < begin) break;
        // The fraction runs from 0 towards 1, and each colour part moves in a straight line
        // between the two palettes: at 0.5 a part of 200 fading to black is 100.
        const double fraction = elapsed / seconds;
        uint8_t work[768];
        for (int i = 0; i < 768; ++i)
            work[i] = static_cast<uint8_t>(static_cast<int>(start[i] + (end[i] - start[i]) * fraction));
        ui_set_palette(screen, work);
        ui_show_nop(screen);
        if (effects) snd_effects_fade(static_cast<float>(fraction));
        if (music) snd_music_fade(static_cast<float>(fraction));
    }
    // The loop usually stops short of fraction 1, so the end palette is set here exactly.
    ui_set_palette(screen, end);
    ui_show_nop(screen);
    return 1;
}

// ---- the pointer ---------------------------------------------------------------------

namespace {
void set_limits(int w, int h) {
    int32_t block[4] = {0, 0, w, h};
    plat_display_control(RW_CTL_POINTER_LIMITS, -1, block, sizeof block);
}
}  // namespace

int ui_mouse_limits_mode() {
    if (VideoMode == VID_MODE_320X200)
        set_limits(320, 200);
    else
        set_limits(UI_WIDTH, UI_HEIGHT);
    return 1;
}

int ui_mouse_limits_640() {
    set_limits(UI_WIDTH, UI_HEIGHT);
    return 1;
}

int ui_read_mouse(int32_t* x, int32_t* y, int32_t* buttons) {
    // The zeros are what the caller gets if the control call fills in nothing.
    int32_t block[3] = {0, 0, 0};
    plat_display_control(RW_CTL_POINTER_READ, 0, block, sizeof block);
    *x = block[0];
    *y = block[1];
    *buttons = block[2];
    return 1;
}

// A cursor obtained here is given back by ui_cursor_unlock, which releases it by the screen's
// cursor name, so that name must not change in between.
const ResCursor* ui_cursor_lock(Screen* screen) {
    if (!screen || !screen->cursor[0]) return nullptr;
    return static_cast<const ResCursor*>(res_open_type(screen->cursor, RES_CURSOR, nullptr));
}

bool ui_cursor_unlock(Screen* screen) { return screen && res_release(screen->cursor) != 0; }

// An empty or null name gives null without a lookup. A caller that gets an image must release it
// under the same name, as ui_draw_bitmap does.
const ResImage* ui_open_image(const char* name) {
    return name && name[0] ? static_cast<const ResImage*>(res_open_type(name, RES_TGA, nullptr)) : nullptr;
}

const ResFont* ui_open_font(const char* name) {
    return name && name[0] ? static_cast<const ResFont*>(res_open_type(name, RES_WIN_FONT, nullptr)) : nullptr;
}

// ---- drawing -------------------------------------------------------------------------

bool ui_put_pixel(Screen* screen, const Widget* widget, int x, int y, uint8_t colour) {
    if (!screen->pixels) return false;
    x += widget->x;
    y += widget->y;
    // The pixel is held to the screen but not to the widget's size or to the paint clip.
    if (x < 0 || y < 0 || x >= screen->width || y >= screen->height) return false;
    screen->pixels[y * screen->stride + x] = colour;
    return true;
}

int ui_fill_widget(Screen* screen, const Widget* widget, uint8_t colour) {
    const UiRect all = make_rect(0, 0, widget->w, widget->h);
    return ui_fill_rect(screen, widget, colour, &all, nullptr);
}

int ui_fill_rect(Screen* screen, const Widget* widget, uint8_t colour, const UiRect* rect, const UiRect* clip) {
    if (!screen->pixels) return 0;
    // Colour 0 means see-through on a widget that is not opaque, so there is nothing to fill.
    if (!widget->opaque && colour == 0) return 0;
    UiRect area;
    if (!ui_rect_intersect(rect, clip, &area)) return 1;
    // The rectangle and its clip are relative to the widget, while the paint clip and the screen's
    // bounds are screen coordinates. The move therefore stands between the two kinds of clipping.
    ui_rect_to_screen(screen, widget, &area);
    if (screen->painting && !ui_rect_intersect(&area, &screen->paint_clip, &area)) return 0;
    if (!ui_rect_clip_screen(screen, &area, &area)) return 1;
    // An empty rectangle lying inside the bounds passes the intersections, and a negative width
    // would reach memset as an enormous size.
    if (area.right <= area.left || area.bottom <= area.top) return 1;
    for (int y = area.top; y < area.bottom; ++y)
        std::memset(screen->pixels + y * screen->stride + area.left, colour,
                    static_cast<size_t>(area.right - area.left));
    return 1;
}

bool ui_draw_image(Screen* screen, const Widget* widget, const ResImage* image, int x, int y, const UiRect* clip,
                   int transparent) {
    if (!screen->pixels || !image || !image->pixels) return false;
    int w = image->width, h = image->height, sx = 0, sy = 0;
    const int iw = image->width, ih = image->height;
    // Clips run in turn against the widget, the caller's clip, the screen and the paint clip, each
    // on what the last one left. An image 20 wide at x = -5 becomes x = 0, w = 15, sx = 5, so the
    // right part of it is drawn.
    if (!ui_clip_blit(&x, &y, &w, &h, &sx, &sy, iw, ih, 0, 0, widget->w, widget->h)) return false;
    if (clip && !ui_clip_blit(&x, &y, &w, &h, &sx, &sy, iw, ih, clip->left, clip->top, clip->right, clip->bottom))
        return false;
    x += widget->x;
    y += widget->y;
    if (!ui_clip_blit(&x, &y, &w, &h, &sx, &sy, iw, ih, 0, 0, screen->width, screen->height)) return false;
    const UiRect& pc = screen->paint_clip;
    if (screen->painting && !ui_clip_blit(&x, &y, &w, &h, &sx, &sy, iw, ih, pc.left, pc.top, pc.right, pc.bottom))
        return false;
    copy_rows(screen, image->pixels, iw, sx, sy, x, y, w, h, transparent || !widget->opaque);
    return true;
}

// True means the image was found, even if clipping left nothing of it to draw. The release matches
// the open in ui_open_image.
bool ui_draw_bitmap(Screen* screen, const Widget* widget, const char* name, int x, int y, const UiRect* clip,
                    int transparent) {
    const ResImage* image = ui_open_image(name);
    if (!image) return false;
    ui_draw_image(screen, widget, image, x, y, clip, transparent);
    res_release(name);
    return true;
}

bool ui_draw_image_handle(Screen* screen, const Widget* widget, ResHandle handle, int x, int y,
                          const UiRect* clip, int transparent) {
    ResEntry* entry = nullptr;
    const auto* image = static_cast<const ResImage*>(res_open_handle(handle, &entry));
    if (!image || !entry) return false;
    // A handle can name a resource of another type, so the pixels are used after the type is known
    // to be an image.
    if (entry->type == RES_TGA) ui_draw_image(screen, widget, image, x, y, clip, transparent);
    res_release_entry(entry);
    return entry->type == RES_TGA;
}

bool ui_draw_text(Screen* screen, const Widget* widget, const ResFont* font, const char* text, int x, int y) {
    if (!font || !text) return false;
    for (int i = 0; text[i]; ++i) {
        // The cast keeps characters above 127 from becoming negative indexes. Each character
        // advances by the same width, and a newline is drawn as a glyph like any other, so callers
        // split lines themselves.
        const ResImage& glyph = font->glyphs[static_cast<unsigned char>(text[i])];
        ui_draw_image(screen, widget, &glyph, x + i * font->glyph_width, y, nullptr, 1);
    }
    return true;
}

bool ui_draw_text_named(Screen* screen, const Widget* widget, const char* font, const char* text, int x, int y) {
    const ResFont* f = ui_open_font(font);
    if (!f) return false;
    ui_draw_text(screen, widget, f, text, x, y);
    res_release(font);
    return true;
}

// Text is drawn with transparent set to 1, which is the path where copy_rows uses the single
// colour. The flag must be off again before returning, or later see-through images would come out
// in one colour.
int ui_draw_text_color(Screen* screen, const Widget* widget, const ResFont* font, const char* text, int x, int y,
                       uint8_t colour) {
    g_single = true;
    g_single_colour = colour;
    ui_draw_text(screen, widget, font, text, x, y);
    g_single = false;
    return 1;
}

// The result is 1 even when the font is not found and nothing is drawn.
int ui_draw_text_named_color(Screen* screen, const Widget* widget, const char* font, const char* text, int x,
                             int y, uint8_t colour) {
    g_single = true;
    g_single_colour = colour;
    ui_draw_text_named(screen, widget, font, text, x, y);
    g_single = false;
    return 1;
}

// Positions are screen coordinates, and neither a widget nor the paint clip limits the copy. Rows
// of the source are source_width bytes apart.
bool ui_blit(Screen* screen, const uint8_t* source, int sx, int sy, int source_width, int source_height, int dx,
             int dy, int w, int h, int transparent) {
    if (!screen->pixels || !source) return false;
    // Against the surface.
    if (dx < 0) sx -= dx, w += dx, dx = 0;
    // Rows cut off the top are skipped in the source as well: dy = -8 with sy = 0 and h = 32 gives
    // sy = 8, h = 24 and dy = 0.
    if (dy < 0) sy -= dy, h += dy, dy = 0;
    if (dx + w > screen->width) w = screen->width - dx;
    if (dy + h > screen->height) h = screen->height - dy;
    // Against the source block.
    if (sx < 0) dx -= sx, w += sx, sx = 0;
    if (sy < 0) dy -= sy, h += sy, sy = 0;
    if (sx + w > source_width) w = source_width - sx;
    if (sy + h > source_height) h = source_height - sy;
    if (w <= 0 || h <= 0) return false;
    if (dx < 0 || dy < 0 || dx >= screen->width || dy >= screen->height) return false;
    if (sx >= source_width || sy >= source_height) return false;
    copy_rows(screen, source, source_width, sx, sy, dx, dy, w, h, transparent != 0);
    return true;
}

// Colour 0 is skipped for images whose flag is 1. A null image is accepted and draws nothing.
int ui_blit_image(Screen* screen, const ResImage* image, int x, int y) {
    if (image)
        ui_blit(screen, image->pixels, 0, 0, image->width, image->height, x, y, image->width, image->height,
                image->flag == 1);
    return 1;
}

// Distance is the sum of the differences of the three parts, at most 765 for parts of 0 to 255, so
// the starting 20000 is always beaten. Of equally near entries the lowest wins, and entries
// outside 10 to 245 are never returned.
uint8_t ui_nearest_color(const Screen* screen, int r, int g, int b) {
    int best = 10, best_distance = 20000;
    for (int i = 10; i <= 245; ++i) {
        const uint8_t* c = screen->palette + i * 3;
        const int d = std::abs(r - c[0]) + std::abs(g - c[1]) + std::abs(b - c[2]);
        if (d < best_distance) {
            best_distance = d;
            best = i;
        }
    }
    return static_cast<uint8_t>(best);
}

// ---- rectangles and strings ----------------------------------------------------------

bool ui_point_in(int x, int y, int left, int top, int right, int bottom) {
    // All four edges count as inside, unlike the right and bottom edges of a filled rectangle.
    return left <= x && x <= right && top <= y && y <= bottom;
}

bool ui_point_in_rect(int x, int y, const UiRect* r) { return ui_point_in(x, y, r->left, r->top, r->right, r->bottom); }

bool ui_rect_intersect(const UiRect* a, const UiRect* b, UiRect* out) {
    if (!b) {
        *out = *a;
        return true;
    }
    // Rectangles that merely share an edge do not meet. On false, out is left unwritten; on true
    // it may be the same object as a or b, since the result is built before it is stored.
    if (a->left >= b->right || b->left >= a->right || a->top >= b->bottom || b->top >= a->bottom) return false;
    *out = make_rect(std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
                     std::min(a->bottom, b->bottom));
    return true;
}

bool ui_rect_clip_screen(const Screen* screen, const UiRect* rect, UiRect* out) {
    const UiRect all = make_rect(0, 0, screen->width, screen->height);
    return ui_rect_intersect(rect, &all, out);
}

int ui_rect_to_screen(const Screen*, const Widget* widget, UiRect* rect) {
    rect->left = static_cast<int16_t>(rect->left + widget->x);
    rect->right = static_cast<int16_t>(rect->right + widget->x);
    rect->top = static_cast<int16_t>(rect->top + widget->y);
    rect->bottom = static_cast<int16_t>(rect->bottom + widget->y);
    return 1;
}

// Cuts a copy to the box and moves the source start along with the left and top edges. The caller
// must begin with w and h no larger than what the image has from sx and sy, because the far edge
// of the source is not checked. On false the values have already been changed and must not be
// used.
bool ui_clip_blit(int* x, int* y, int* w, int* h, int* sx, int* sy, int image_w, int image_h, int left, int top,
                  int right, int bottom) {
    if (*x < left) {
        *w -= left - *x;
        *sx += left - *x;
        *x = left;
    }
    if (*y < top) {
        *h -= top - *y;
        *sy += top - *y;
        *y = top;
    }
    if (*x + *w > right) *w = right - *x;
    if (*y + *h > bottom) *h = bottom - *y;
    return *w > 0 && *h > 0 && *sx >= 0 && *sy >= 0 && *sx < image_w && *sy < image_h;
}

// The box holds x, y, width and height, not edges. It is written back even on false, when the
// width or height may be 0 or less, and no source offset is adjusted.
bool ui_clip_to(const Screen* screen, int16_t box[4], const UiRect* bounds) {
    const UiRect all = make_rect(0, 0, screen->width, screen->height);
    const UiRect& b = bounds ? *bounds : all;
    int x = box[0], y = box[1], w = box[2], h = box[3];
    if (x < b.left) w -= b.left - x, x = b.left;
    if (y < b.top) h -= b.top - y, y = b.top;
    if (x + w > b.right) w = b.right - x;
    if (y + h > b.bottom) h = b.bottom - y;
    box[0] = static_cast<int16_t>(x);
    box[1] = static_cast<int16_t>(y);
    box[2] = static_cast<int16_t>(w);
    box[3] = static_cast<int16_t>(h);
    return w > 0 && h > 0;
}

// Counts up to the newline or the end without the newline itself: "ab\ncd" gives 2, and null gives
// 0.
int ui_line_length(const char* text) {
    int n = 0;
    while (text && text[n] && text[n] != '\n') ++n;
    return n;
}

// ---- the run-length scheme -----------------------------------------------------------

int ui_pcx_put_run(uint8_t value, int count, FILE* file) {
    if (count <= 0 || !file) return 0;
    // In the PCX scheme a byte with its two top bits set is a run count. A single pixel below 0xC0
    // can stand as itself, but a single 0xC8 has to be written as 0xC1 0xC8.
    if (count == 1 && value < 0xC0) return std::fputc(value, file) == EOF ? 0 : 1;
    // The count shares its byte with the two marker bits, so it must not exceed 63;
    // ui_pcx_encode_line sees to that.
    if (std::fputc(0xC0 | count, file) == EOF || std::fputc(value, file) == EOF) return 0;
    return 2;
}

int ui_pcx_encode_line(const uint8_t* pixels, int count, FILE* file) {
    int total = 0;
    for (int i = 0; i < count;) {
        const uint8_t value = pixels[i];
        // A run ends at a different pixel, at the end of the line or at 63: 100 equal pixels
        // become runs of 63 and 37, four bytes in all.
        int run = 1;
        while (i + run < count && pixels[i + run] == value && run < 63) ++run;
        const int written = ui_pcx_put_run(value, run, file);
        // A failed write returns 0 with part of the line possibly in the file already. An empty
        // line also returns 0.
        if (written == 0) return 0;
        total += written;
        i += run;
    }
    return total;
}
