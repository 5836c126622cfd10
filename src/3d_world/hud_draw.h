// Drawing into the camera raster: pixels, spans, lines, rectangles, convex
// polygons and images written straight into the 8-bit view after the 3D kit
// has rendered it, the two-line text overlay of network games, and the
// heads-up display's palette colours.
#pragma once

#include <cstdint>

struct ViewState;
struct World3D;

// Entries of the game palette that hold the heads-up display's colours, from
// two after its first free entry: the world's teams, then its headsup colours.
constexpr int HUD_TEAM_COLOURS = 10;

// Results of the drawing calls.
constexpr uint8_t HUD_DONE = 0;
constexpr uint8_t HUD_NO_RASTER = 2;  // drawing off, no camera, no raster or no lock

// Points of polygons (z is not used here) and the corners of rectangles.
struct HudPoint {
    double x, y, z;
};
struct HudPolygon {
    const HudPoint* points;
    int16_t count;
};
struct HudCorner {
    double x, y;
};
// Rows of width bytes; 0 is transparent.
struct HudImage {
    const uint8_t* pixels;
    int16_t width;
    int16_t height;
};

// The text overlay: 52 columns and two lines of the "GothicSmaller" font.
constexpr int HUD_OVERLAY_COLUMNS = 52;
constexpr int HUD_OVERLAY_LINES = 2;

int hud_init();
int hud_overlay_free();

// The drawing flag: nothing draws outside hud_begin .. hud_end.
int hud_begin();
int hud_end();
int hud_is_drawing();
// The current camera's viewport, raster and pixels for the next writes; 1, or
// 0 when drawing is off or any of them is missing.
int hud_lock_raster();

// A real coordinate as a 16-bit drawing coordinate: toward zero, NaN as 0,
// anything beyond the 16-bit range held at its end.
int16_t hud_coord(double v);

// Every write is clipped to the camera's viewport within its raster.
uint8_t hud_pixel(uint8_t colour, int16_t x, int16_t y);
// Row y from min(x0, x1) up to, not including, max(x0, x1).
uint8_t hud_hspan(uint8_t colour, int16_t x0, int16_t x1, int16_t y);
// Column x from the smaller of y0, y1 (each held within the view's rows but
// the last) up to, not including, the larger.
uint8_t hud_vspan(uint8_t colour, int16_t y0, int16_t y1, int16_t x);
// The end with the larger stepping coordinate is not drawn.
uint8_t hud_line(uint8_t colour, int16_t x0, int16_t y0, int16_t x1, int16_t y1);
// The corners are put in order in place (the caller's records change).
uint8_t hud_rect(uint8_t colour, HudCorner* a, HudCorner* b, int fill);
// Outlined, or filled by scan lines (convex polygons); fewer than three
// points draw nothing.
uint8_t hud_polygon(uint8_t colour, const HudPolygon* polygon, int fill);
uint8_t hud_triangle(uint8_t colour, const HudPoint points[3], int fill);
// The image with its top-left corner at (x, y); its 0 bytes are skipped.
uint8_t hud_sprite(const HudImage* image, int reserved, int16_t x, int16_t y);

// Text into the overlay buffer (made with the first text): at (x, y), or
// with centre set centred in a band x wide around row y. Cut at the buffer's
// edges. 0.
int hud_overlay_text(uint8_t colour, int16_t x, int16_t y, const char* text, int centre);
// Text on overlay line 0 or 1; 1, or 0 when drawing is off, the screen is
// 640x480, the font is missing or the line is not one of the two.
int hud_overlay_text_line(uint8_t colour, int line, const char* text);
// The glyph height of "GothicSmaller", 0 when it cannot be opened.
int hud_overlay_line_height();
// 1, or 0 when drawing is off or the screen is 640x480.
int hud_overlay_clear();
// The overlay to the screen's top-left corner, in a network game at 320x200
// only; 1 when shown.
int hud_overlay_show();
// The overlay buffer, its width and height (tests and the chat).
const uint8_t* hud_overlay_pixels(int* width, int* height);

// The heads-up display's colours into the game palette: each of the world's
// teams (at most ten) in its heads-up colour, then the world's headsup
// colours, ten entries in all. 0.
int hud_team_colors(ViewState* reserved, World3D* world);
