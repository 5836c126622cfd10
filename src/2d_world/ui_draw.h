// The menus' drawing surface: each screen's 640x480 back buffer, drawn only
// in widget coordinates and always clipped; the queue of changed rectangles
// copied to the display; palettes and the timed fades between black and a
// screen's palette; the pointer's limits and reading; rectangle operations
// and the run-length scheme of the snapshot writer.
#pragma once

#include "2d_world/ui_screen.h"
#include "core/res.h"

#include <cstdint>
#include <cstdio>

constexpr int UI_DIRTY_QUEUE = 35;

int ui_surface_alloc(Screen* screen);
int ui_surface_free(Screen* screen);

// The display queue (one for the program). A rectangle that finds the queue
// full is refused (false); the next flush then copies the whole screen, so
// nothing changed is left off the display.
int ui_dirty_reset(Screen* screen);
bool ui_dirty_add(Screen* screen, int left, int top, int right, int bottom);
int ui_dirty_flush(Screen* screen);
int ui_dirty_count();
int ui_present_all(Screen* screen);
int ui_show_nop(Screen* screen);

int ui_set_palette(Screen* screen, const uint8_t* palette);
int ui_fill_palette(uint8_t value);
// Blocks for `seconds`, stepping the display palette between black and the
// screen's palette (out: from the palette to black); a fade of no length
// loads the end palette at once.
int ui_fade(Screen* screen, int out, int effects, int music, double seconds);

int ui_mouse_limits_mode();
int ui_mouse_limits_640();
int ui_read_mouse(int32_t* x, int32_t* y, int32_t* buttons);
const ResCursor* ui_cursor_lock(Screen* screen);
bool ui_cursor_unlock(Screen* screen);

// Drawing, in widget coordinates. clip is widget-relative or null; with the
// transparent flag (or on a transparent widget) colour 0 of the source leaves
// the back buffer unchanged.
bool ui_put_pixel(Screen* screen, const Widget* widget, int x, int y, uint8_t colour);
int ui_fill_widget(Screen* screen, const Widget* widget, uint8_t colour);
int ui_fill_rect(Screen* screen, const Widget* widget, uint8_t colour, const UiRect* rect, const UiRect* clip);
bool ui_draw_image(Screen* screen, const Widget* widget, const ResImage* image, int x, int y, const UiRect* clip,
                   int transparent);
bool ui_draw_bitmap(Screen* screen, const Widget* widget, const char* name, int x, int y, const UiRect* clip,
                    int transparent);
bool ui_draw_image_handle(Screen* screen, const Widget* widget, ResHandle handle, int x, int y,
                          const UiRect* clip, int transparent);
bool ui_draw_text(Screen* screen, const Widget* widget, const ResFont* font, const char* text, int x, int y);
bool ui_draw_text_named(Screen* screen, const Widget* widget, const char* font, const char* text, int x, int y);
int ui_draw_text_color(Screen* screen, const Widget* widget, const ResFont* font, const char* text, int x, int y,
                       uint8_t colour);
int ui_draw_text_named_color(Screen* screen, const Widget* widget, const char* font, const char* text, int x,
                             int y, uint8_t colour);
// Copies a rectangle of a pixel block (rows of source-width bytes) into the
// back buffer at screen coordinates.
bool ui_blit(Screen* screen, const uint8_t* source, int sx, int sy, int source_width, int source_height, int dx,
             int dy, int w, int h, int transparent);
int ui_blit_image(Screen* screen, const ResImage* image, int x, int y);
uint8_t ui_nearest_color(const Screen* screen, int r, int g, int b);

// Resources the menus draw, opened by name with their type checked (a name
// of another type is not read as the wrong record); release with res_release.
const ResImage* ui_open_image(const char* name);
const ResFont* ui_open_font(const char* name);

bool ui_point_in(int x, int y, int left, int top, int right, int bottom);
bool ui_point_in_rect(int x, int y, const UiRect* rect);
bool ui_rect_intersect(const UiRect* a, const UiRect* b, UiRect* out);
bool ui_rect_clip_screen(const Screen* screen, const UiRect* rect, UiRect* out);
int ui_rect_to_screen(const Screen* screen, const Widget* widget, UiRect* rect);
bool ui_clip_blit(int* x, int* y, int* w, int* h, int* sx, int* sy, int image_w, int image_h, int left, int top,
                  int right, int bottom);
// box: {x, y, w, h}.
bool ui_clip_to(const Screen* screen, int16_t box[4], const UiRect* bounds);
int ui_line_length(const char* text);

int ui_pcx_put_run(uint8_t value, int count, FILE* file);
int ui_pcx_encode_line(const uint8_t* pixels, int count, FILE* file);
