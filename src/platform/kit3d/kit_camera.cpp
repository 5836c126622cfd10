// Cameras: the raster and depth buffer they draw into, viewport and
// viewwindow, background and backdrop, placement in their own frame, and the
// frame cycle (begin, clear, end, show on the PC screen).
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "platform/kit3d/kit_internal.h"
#include "platform/pc/screen.h"

namespace {

// Keeps the cameras and carries a frame from an empty raster to the PC screen. Each camera has a
// pixel raster, a depth buffer of the same size and a matrix holding its axes and position. A
// frame runs through begin, which resets depth and makes the camera current, then clear, which
// paints background and backdrop, then drawing, end and show. Drawing starts at the raster's top
// left corner, and the viewport's x and y matter when the picture is copied to the screen. Setters
// return the camera, or null after recording an error code.
KitList<Camera> g_cameras;
// Set by rw_camera_begin_update and left in place by rw_camera_end_update; destroying the camera
// clears it.
Camera* g_current = nullptr;

// Records the error and gives a null of the caller's return type, so a check and its exit fit on
// one line.
template <class T>
T* fail(int code) {
    rw_error_set(code);
    return nullptr;
}

// Rows of a camera's frame are 0 right, 1 up, 2 the viewing direction and 3 the position.
RwV3 row(const M4& m, int r) { return {m.m[r][0], m.m[r][1], m.m[r][2]}; }
void set_row(M4* m, int r, const RwV3& v) {
    m->m[r][0] = v.x;
    m->m[r][1] = v.y;
    m->m[r][2] = v.z;
}

// The rotation is the left operand. Swapping the two would change the result, since matrix
// products depend on order.
Camera* turn(Camera* c, RwV3 axis, RwReal degrees) {
    if (!c) return fail<Camera>(RW_ERR_NULL);
    c->frame = m4_mul(m4_rotation(axis, degrees), c->frame);
    return c;
}

// Rebuilds right from up and at after either changed.
bool orthonormal(Camera* c, RwV3 at, RwV3 up) {
    // The frame is written at the very end, so a false return leaves the camera as it was.
    if (!v3_normalize(&at)) return false;
    // Takes out the part of up that lies along at: at (0,0,1) with up (0,1,1) gives d = 1 and up
    // (0,1,0).
    const float d = v3_dot(up, at);
    up = {up.x - at.x * d, up.y - at.y * d, up.z - at.z * d};
    if (!v3_normalize(&up)) {
        // up along at: take any perpendicular, nearest the old right.
        RwV3 r = row(c->frame, 0);
        const float e = v3_dot(r, at);
        r = {r.x - at.x * e, r.y - at.y * e, r.z - at.z * e};
        // If the old right also lies along at, a world axis is used: x, unless at itself is close
        // to x, then y. It need not be perpendicular, as the cross product makes up so.
        if (!v3_normalize(&r)) r = std::fabs(at.x) < 0.9f ? RwV3{1, 0, 0} : RwV3{0, 1, 0};
        up = v3_cross(at, r);
        if (!v3_normalize(&up)) return false;
    }
    // The operand order fixes the handedness: up (0,1,0) and at (0,0,1) give right (1,0,0), as in
    // the identity frame.
    RwV3 right = v3_cross(up, at);
    v3_normalize(&right);
    set_row(&c->frame, 0, right);
    set_row(&c->frame, 1, up);
    set_row(&c->frame, 2, at);
    return true;
}

// Only the size is limited; vx and vy are screen positions and may lie anywhere. With a 320x200
// raster a width of 400 becomes 320. The depth and pixel loops rely on this to stay inside their
// rows.
void clamp_viewport(Camera* c) {
    const int W = c->raster->width, H = c->raster->height;
    c->vw = std::clamp(c->vw, 0, W);
    c->vh = std::clamp(c->vh, 0, H);
}

// Fills the backdrop's rectangle with its raster, repeated as tiles and starting at the offset
// bdx, bdy.
void draw_backdrop(Camera* c) {
    const Raster* b = c->backdrop;
    if (!b || b->width <= 0 || b->height <= 0) return;
    int x0 = c->bvx, y0 = c->bvy;
    // A negative stored size stands for the whole viewport; the setter turns negative sizes into
    // 0, which draws nothing.
    int w = c->bvw < 0 ? c->vw : c->bvw, h = c->bvh < 0 ? c->vh : c->bvh;
    int sx0 = c->bdx, sy0 = c->bdy;
    // Cutting the left edge moves the source by the same amount: x0 = -10 and w = 100 become x0 =
    // 0 and w = 90, with sx0 raised by 10.
    if (x0 < 0) sx0 -= x0, w += x0, x0 = 0;
    if (y0 < 0) sy0 -= y0, h += y0, y0 = 0;
    w = std::min(w, c->vw - x0);
    h = std::min(h, c->vh - y0);
    if (w <= 0 || h <= 0) return;
    Raster* r = c->raster;
    const int bw = b->width, bh = b->height;
    for (int j = 0; j < h; ++j) {
        int sy = (sy0 + j) % bh;
        // % keeps the sign of a negative offset: with a height of 64, row -3 becomes 61.
        if (sy < 0) sy += bh;
        const uint8_t* src = b->pixels + sy * b->stride;
        uint8_t* dst = r->pixels + (y0 + j) * r->stride + x0;
        int sx = sx0 % bw;
        if (sx < 0) sx += bw;
        int left = w;
        while (left > 0) {
            // Copies up to the tile's right edge, then starts again at its column 0. A width of
            // 100 over a 64-pixel tile from column 60 is copied as 4, 64 and 32.
            const int n = std::min(left, bw - sx);
            std::memcpy(dst, src + sx, static_cast<size_t>(n));
            dst += n;
            left -= n;
            sx = 0;
        }
    }
}

}  // namespace

KitList<Camera>& kit_cameras() { return g_cameras; }
Camera* camera_current() { return g_current; }

// Drops every listed camera's pointers to this raster. A camera that drew into it gets an empty
// viewport, and its begin, clear and show then fail with RW_ERR_BAD_STATE.
void camera_forget_raster(Raster* r) {
    for (Camera* c = g_cameras.head; c; c = c->list_next) {
        if (c->backdrop == r) c->backdrop = nullptr;
        if (c->raster == r) {
            c->raster = nullptr;
            c->vw = c->vh = 0;
        }
    }
}

// A raster passed in sets the size, width and height being ignored, and stays the caller's; one
// made here belongs to the camera.
Camera* rw_camera_create(int width, int height, Raster* raster) {
    if (!raster && (width <= 0 || height <= 0)) return fail<Camera>(RW_ERR_BAD_VALUE);
    auto* c = new (std::nothrow) Camera;
    if (!c) return fail<Camera>(RW_ERR_NO_MEMORY);
    if (raster) {
        c->raster = raster;
    } else {
        c->raster = raster_new(width, height);
        c->own_raster = true;
        if (!c->raster) {
            delete c;
            return nullptr;
        }
    }
    // The depth buffer covers the whole raster, so a later viewport change needs no new
    // allocation. Failure is undone here and reported as an error code instead of an exception.
    try {
        c->depth.assign(static_cast<size_t>(c->raster->width) * static_cast<size_t>(c->raster->height), 0.0f);
    } catch (...) {
        if (c->own_raster) rw_raster_destroy(c->raster);
        delete c;
        return fail<Camera>(RW_ERR_NO_MEMORY);
    }
    c->vw = c->raster->width;
    c->vh = c->raster->height;
    c->frame = m4_identity();
    // Listed last, after every step that can fail, so the list holds no half-built camera.
    g_cameras.add(c);
    return c;
}

int rw_camera_destroy(Camera* c) {
    if (!c) return 1;
    if (g_current == c) g_current = nullptr;
    // The camera leaves the list before its raster goes, so a walk over the list cannot reach it
    // during destruction.
    g_cameras.remove(c);
    if (c->own_raster && c->raster) rw_raster_destroy(c->raster);
    delete c;
    return 1;
}

// Position is kept as given, even when negative, and rw_camera_show does the clipping; the size is
// cut to the raster.
Camera* rw_camera_set_viewport(Camera* c, int x, int y, int w, int h) {
    if (!c) return fail<Camera>(RW_ERR_NULL);
    if (!c->raster) return fail<Camera>(RW_ERR_BAD_STATE);
    if (w < 0 || h < 0) return fail<Camera>(RW_ERR_BAD_VALUE);
    c->vx = x;
    c->vy = y;
    c->vw = w;
    c->vh = h;
    clamp_viewport(c);
    return c;
}

const Camera* rw_camera_get_viewport(const Camera* c, int* x, int* y, int* w, int* h) {
    if (!c) return fail<const Camera>(RW_ERR_NULL);
    if (x) *x = c->vx;
    if (y) *y = c->vy;
    if (w) *w = c->vw;
    if (h) *h = c->vh;
    return c;
}

Camera* rw_camera_set_viewwindow(Camera* c, RwReal w, RwReal h) {
    if (!c) return fail<Camera>(RW_ERR_NULL);
    // The !(w > 0) form refuses NaN as well as zero and negative values.
    if (!(w > 0.0f) || !(h > 0.0f) || !std::isfinite(w) || !std::isfinite(h)) return fail<Camera>(RW_ERR_BAD_VALUE);
    c->wx = w;
    c->wy = h;
    return c;
}

const Camera* rw_camera_get_viewwindow(const Camera* c, RwReal* w, RwReal* h) {
    if (!c) return fail<const Camera>(RW_ERR_NULL);
    if (w) *w = c->wx;
    if (h) *h = c->wy;
    return c;
}

Camera* rw_camera_set_background(Camera* c, RwReal r, RwReal g, RwReal b) {
    if (!c) return fail<Camera>(RW_ERR_NULL);
    // Limits a channel to 0 to 1; NaN fails the first comparison and becomes 0.
    auto cl = [](RwReal v) { return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f; };
    c->bg[0] = cl(r);
    c->bg[1] = cl(g);
    c->bg[2] = cl(b);
    return c;
}

Camera* rw_camera_set_backdrop(Camera* c, Raster* r) {
    if (!c) return fail<Camera>(RW_ERR_NULL);
    // The pointer is borrowed: rw_camera_destroy does not free it, and null takes the backdrop
    // away.
    c->backdrop = r;
    return c;
}
Raster* rw_camera_get_backdrop(const Camera* c) { return c ? c->backdrop : nullptr; }

Camera* rw_camera_set_backdrop_offset(Camera* c, int x, int y) {
    if (!c) return fail<Camera>(RW_ERR_NULL);
    c->bdx = x;
    c->bdy = y;
    return c;
}

Camera* rw_camera_set_backdrop_viewport(Camera* c, int x, int y, int w, int h) {
    if (!c) return fail<Camera>(RW_ERR_NULL);
    c->bvx = x;
    c->bvy = y;
    c->bvw = w < 0 ? 0 : w;
    c->bvh = h < 0 ? 0 : h;
    return c;
}

Camera* rw_camera_set_near_clip(Camera* c, RwReal d) {
    if (!c) return fail<Camera>(RW_ERR_NULL);
    if (!(d > 0.0f) || !std::isfinite(d)) return fail<Camera>(RW_ERR_BAD_VALUE);
    c->near_clip = d;
    return c;
}
RwReal rw_camera_get_near_clip(const Camera* c) { return c ? c->near_clip : 0.0f; }

Camera* rw_camera_set_far_clip(Camera* c, RwReal d) {
    if (!c) return fail<Camera>(RW_ERR_NULL);
    // Unlike the near distance, infinity is accepted here; NaN, zero and negative values are
    // refused.
    if (!(d > 0.0f)) return fail<Camera>(RW_ERR_BAD_VALUE);
    c->far_clip = d;
    return c;
}

Camera* rw_camera_reset(Camera* c) {
    if (!c) return fail<Camera>(RW_ERR_NULL);
    // Resets axes and position alone; viewport, clip distances and background are kept.
    c->frame = m4_identity();
    return c;
}

Camera* rw_camera_set_position(Camera* c, RwReal x, RwReal y, RwReal z) {
    if (!c) return fail<Camera>(RW_ERR_NULL);
    set_row(&c->frame, 3, {x, y, z});
    return c;
}
const Camera* rw_camera_get_position(const Camera* c, RwV3* out) {
    if (!c || !out) return fail<const Camera>(RW_ERR_NULL);
    *out = row(c->frame, 3);
    return c;
}

// Takes a direction, not a point, of any length but zero. The present up serves as a hint and is
// straightened against the new direction.
Camera* rw_camera_set_look_at(Camera* c, RwReal x, RwReal y, RwReal z) {
    if (!c) return fail<Camera>(RW_ERR_NULL);
    if (!orthonormal(c, {x, y, z}, row(c->frame, 1))) return fail<Camera>(RW_ERR_BAD_VALUE);
    return c;
}
const Camera* rw_camera_get_look_at(const Camera* c, RwV3* out) {
    if (!c || !out) return fail<const Camera>(RW_ERR_NULL);
    *out = row(c->frame, 2);
    return c;
}

Camera* rw_camera_set_look_up(Camera* c, RwReal x, RwReal y, RwReal z) {
    if (!c) return fail<Camera>(RW_ERR_NULL);
    RwV3 up{x, y, z};
    const RwV3 at = row(c->frame, 2);
    const float d = v3_dot(up, at);
    RwV3 flat{up.x - at.x * d, up.y - at.y * d, up.z - at.z * d};
    // An up along the viewing direction is refused here, because orthonormal would quietly choose
    // another one. The viewing direction itself is kept.
    if (!v3_normalize(&flat)) return fail<Camera>(RW_ERR_BAD_VALUE);
    orthonormal(c, at, flat);
    return c;
}
const Camera* rw_camera_get_look_up(const Camera* c, RwV3* out) {
    if (!c || !out) return fail<const Camera>(RW_ERR_NULL);
    *out = row(c->frame, 1);
    return c;
}
const Camera* rw_camera_get_look_right(const Camera* c, RwV3* out) {
    if (!c || !out) return fail<const Camera>(RW_ERR_NULL);
    *out = row(c->frame, 0);
    return c;
}

// Turns the point into a direction from the camera: from (1,0,0), the point (1,0,5) gives (0,0,5).
// A point at the camera's own position gives zero length and fails with RW_ERR_BAD_VALUE.
Camera* rw_camera_point_at(Camera* c, RwReal x, RwReal y, RwReal z) {
    if (!c) return fail<Camera>(RW_ERR_NULL);
    const RwV3 p = row(c->frame, 3);
    return rw_camera_set_look_at(c, x - p.x, y - p.y, z - p.z);
}

// Pan, tilt and roll differ in the axis alone: y, x and z, matching the up, right and viewing
// rows.
Camera* rw_camera_pan(Camera* c, RwReal degrees) { return turn(c, {0, 1, 0}, degrees); }
Camera* rw_camera_tilt(Camera* c, RwReal degrees) { return turn(c, {1, 0, 0}, degrees); }
Camera* rw_camera_roll(Camera* c, RwReal degrees) { return turn(c, {0, 0, 1}, degrees); }

// The steps run along the camera's own axes, so z = 5 goes five units the way it looks, wherever
// that points.
Camera* rw_camera_move(Camera* c, RwReal x, RwReal y, RwReal z) {
    if (!c) return fail<Camera>(RW_ERR_NULL);
    const RwV3 r = row(c->frame, 0), u = row(c->frame, 1), a = row(c->frame, 2), p = row(c->frame, 3);
    set_row(&c->frame, 3,
            {p.x + r.x * x + u.x * y + a.x * z, p.y + r.y * x + u.y * y + a.y * z, p.z + r.z * x + u.z * y + a.z * z});
    return c;
}

const Camera* rw_camera_get_matrix(const Camera* c, Matrix* out) {
    if (!c || !out) return fail<const Camera>(RW_ERR_NULL);
    kit_matrix_set_m4(out, c->frame);
    return c;
}

Raster* rw_camera_get_raster(const Camera* c) { return c ? c->raster : nullptr; }

Camera* rw_camera_begin_update(Camera* c, int /*flags*/) {
    if (!c) return fail<Camera>(RW_ERR_NULL);
    if (!c->raster) return fail<Camera>(RW_ERR_BAD_STATE);
    g_current = c;
    c->updating = true;
    const int W = c->raster->width;
    // Only the viewport's part is reset, but rows are stepped by the raster's full width, which is
    // how depth is laid out.
    for (int y = 0; y < c->vh; ++y) std::fill_n(&c->depth[static_cast<size_t>(y * W)], c->vw, 0.0f);
    return c;
}

Camera* rw_camera_clear(Camera* c) {
    if (!c) return fail<Camera>(RW_ERR_NULL);
    if (!c->raster) return fail<Camera>(RW_ERR_BAD_STATE);
    // Adding 0.5 rounds to the nearest step: 0.5 gives 128. The lookup turns the colour into one
    // palette index for the whole fill.
    const uint8_t bg = palette_lookup(static_cast<int>(c->bg[0] * 255.0f + 0.5f), static_cast<int>(c->bg[1] * 255.0f + 0.5f),
                                      static_cast<int>(c->bg[2] * 255.0f + 0.5f));
    Raster* r = c->raster;
    for (int y = 0; y < c->vh; ++y) std::memset(r->pixels + y * r->stride, bg, static_cast<size_t>(c->vw));
    // Painted after the fill, so the background remains visible around a smaller backdrop.
    draw_backdrop(c);
    return c;
}

Camera* rw_camera_end_update(Camera* c) {
    if (!c) return fail<Camera>(RW_ERR_NULL);
    // The camera stays the current one; only its updating flag is dropped.
    c->updating = false;
    return c;
}

Camera* rw_camera_show(Camera* c, int /*flags*/) {
    if (!c) return fail<Camera>(RW_ERR_NULL);
    if (!c->raster) return fail<Camera>(RW_ERR_BAD_STATE);
    uint8_t* screen = pc_screen_pixels();
    const int SW = pc_screen_width(), SH = pc_screen_height(), pitch = pc_screen_pitch();
    int sx = 0, sy = 0, dx = c->vx, dy = c->vy, w = c->vw, h = c->vh;
    // Clips at the screen's left edge: vx = -20 with vw = 320 copies from raster column 20, 300
    // pixels wide, to screen column 0.
    if (dx < 0) sx -= dx, w += dx, dx = 0;
    if (dy < 0) sy -= dy, h += dy, dy = 0;
    w = std::min(w, SW - dx);
    h = std::min(h, SH - dy);
    // The w > 0 test matters for a camera wholly off to one side: a negative width cast to size_t
    // would be a huge copy.
    for (int j = 0; j < h && w > 0; ++j)
        std::memcpy(screen + (dy + j) * pitch + dx, c->raster->pixels + (sy + j) * c->raster->stride + sx,
                    static_cast<size_t>(w));
    // The screen is presented even when clipping left nothing to copy.
    pc_screen_present();
    return c;
}

Camera* rw_camera_current() { return g_current; }
