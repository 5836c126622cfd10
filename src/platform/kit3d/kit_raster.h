// The kit's triangle rasterizer: spans of 8-bit pixels with a 1/z depth
// buffer, flat or interpolated shade levels, perspective-correct textures,
// masks and blending.
#pragma once

#include <cstdint>

// A vertex on the screen: pixel position, w = 1/z, light level i (0..31) and
// specular level s (0..7), texel coordinates premultiplied by w.
struct SV {
    float x, y, w;
    float i, s;
    float uw, vw;
};

struct Target {
    uint8_t* px;
    float* z;
    int stride;  // of pixels and depth alike
    int w, h;    // clip rectangle from (0, 0)
};

enum PaintKind : int { PAINT_FLAT = 0, PAINT_SMOOTH = 1, PAINT_TEX = 2, PAINT_TEX_SMOOTH = 3 };

struct Paint {
    int kind = PAINT_FLAT;
    uint8_t colour = 0;              // PAINT_FLAT
    const uint8_t* table = nullptr;  // SMOOTH: 256 entries (i << 3 | s); TEX: [32][256]
    const uint8_t* texels = nullptr;
    const uint8_t* alpha = nullptr;  // null: no mask
    int lw = 0, lh = 0;
    int level = 31;                  // PAINT_TEX: the light level
    const uint8_t* blend = nullptr;  // 64K table (src << 8 | dst), or null
    bool zwrite = true;
};

void raster_triangle(const Target& t, const Paint& p, const SV& a, const SV& b, const SV& c);
// A convex polygon of n screen vertices (a fan), clipped to the target.
void raster_polygon(const Target& t, const Paint& p, const SV* v, int n);
// A depth-tested line and point in a flat colour.
void raster_line(const Target& t, uint8_t colour, const SV& a, const SV& b);
void raster_point(const Target& t, uint8_t colour, const SV& a);
// A screen-aligned textured rectangle (sprites) at one depth.
void raster_sprite(const Target& t, const Paint& p, float x0, float y0, float x1, float y1, float w);
