// Triangle and span filling. Pixel centres are at (x + 0.5, y + 0.5); a pixel
// belongs to a triangle when its centre lies inside, left and top edges
// included, so neighbouring triangles neither overlap nor leave gaps.
// Attributes are planes over the triangle; textures are perspective-correct
// every 16 pixels and affine between.
#include "platform/kit3d/kit_raster.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kGuard = 32000.0f;  // beyond this, polygons are cut in 2D first
constexpr int kSeg = 16;
constexpr float kAffineRange = 1.03f;  // largest ratio of 1/z across a triangle drawn affine

// Clamps, taking NaN to the low end, so no NaN reaches an integer.
inline float clampf(float v, float lo, float hi) { return !(v > lo) ? lo : v < hi ? v : hi; }

inline int fx(float v) { return static_cast<int>(clampf(v, -32767.0f, 32767.0f) * 65536.0f); }

// ceil without a library call (the coordinates are far inside int range).
inline int iceil(float v) {
    const int i = static_cast<int>(v);
    return i + (v > static_cast<float>(i));
}

// A texel coordinate in 16.16 fixed point, wrapped into [0, size << 16).
inline int wrap_fx(float v, int size_log2) {
    if (!(v > -1e12f && v < 1e12f)) v = 0.0f;
    const long long f = static_cast<long long>(v * 65536.0f);
    return static_cast<int>(f & ((static_cast<long long>(1) << (size_log2 + 16)) - 1));
}

struct Span {
    int x0, n;
    float w, dw;
    float i, di, s, ds;
    float uw, duw, vw, dvw;  // perspective: texel coordinates times w
    bool affine;             // small depth range: u and v stepped directly
    float u, du, v, dv;
};

template <int KIND, bool MASK, bool BLEND>
void span(const Paint& p, uint8_t* px, float* z, const Span& sp) {
    float w = sp.w;
    const float dw = sp.dw;
    const int n = sp.n;
    px += sp.x0;
    z += sp.x0;
    if constexpr (KIND == PAINT_FLAT) {
        const uint8_t c = p.colour;
        for (int x = 0; x < n; ++x, w += dw) {
            if (w > z[x]) {
                if constexpr (BLEND) {
                    px[x] = p.blend[c << 8 | px[x]];
                } else {
                    z[x] = w;
                    px[x] = c;
                }
            }
        }
    } else if constexpr (KIND == PAINT_SMOOTH) {
        // Levels clamped at both ends of the span, so every step stays in range.
        auto lv = [](float v, float hi) { return fx(clampf(v, 0.0f, hi)); };
        const float last = static_cast<float>(n > 1 ? n - 1 : 1);
        int i = lv(sp.i, 31.99f), s = lv(sp.s, 7.99f);
        const int di = n > 1 ? static_cast<int>((lv(sp.i + sp.di * last, 31.99f) - i) / last) : 0;
        const int ds = n > 1 ? static_cast<int>((lv(sp.s + sp.ds * last, 7.99f) - s) / last) : 0;
        const uint8_t* table = p.table;
        for (int x = 0; x < n; ++x, w += dw, i += di, s += ds) {
            if (w > z[x]) {
                const uint8_t c = table[(i >> 16) << 3 | (s >> 16)];
                if constexpr (BLEND) {
                    px[x] = p.blend[c << 8 | px[x]];
                } else {
                    z[x] = w;
                    px[x] = c;
                }
            }
        }
    } else {
        // Texel index straight from the fixed-point coordinates: v's whole part
        // lands in the row bits by one shift and mask.
        const int mu = (1 << p.lw) - 1, vshift = 16 - p.lw, vmask = ((1 << p.lh) - 1) << p.lw;
        const uint8_t* tex = p.texels;
        const uint8_t* table = p.table;
        const float last = static_cast<float>(n > 1 ? n - 1 : 1);
        int lev = 0, dlev = 0;
        if constexpr (KIND == PAINT_TEX_SMOOTH) {
            lev = fx(clampf(sp.i, 0.0f, 31.99f));
            dlev = n > 1 ? static_cast<int>((fx(clampf(sp.i + sp.di * last, 0.0f, 31.99f)) - lev) / last) : 0;
        }
        const uint8_t* row = table + (p.level << 8);
        int x = 0;
        // Draws k pixels stepping the texel coordinates in fixed point.
        auto run = [&](int k, int u, int v, int du, int dv) {
            for (; k > 0; --k, ++x, w += dw, u += du, v += dv) {
                if (w > z[x]) {
                    const int at = ((v >> vshift) & vmask) | ((u >> 16) & mu);
                    if constexpr (MASK) {
                        if (!p.alpha[at]) {
                            if constexpr (KIND == PAINT_TEX_SMOOTH) lev += dlev;
                            continue;
                        }
                    }
                    uint8_t c;
                    if constexpr (KIND == PAINT_TEX_SMOOTH) c = table[(lev >> 16) << 8 | tex[at]];
                    else c = row[tex[at]];
                    if constexpr (BLEND) {
                        px[x] = p.blend[c << 8 | px[x]];
                    } else {
                        z[x] = w;
                        px[x] = c;
                    }
                }
                if constexpr (KIND == PAINT_TEX_SMOOTH) lev += dlev;
            }
        };
        if (sp.affine) {
            run(n, wrap_fx(sp.u, p.lw), wrap_fx(sp.v, p.lh), static_cast<int>(clampf(sp.du * 65536.0f, -1e9f, 1e9f)),
                static_cast<int>(clampf(sp.dv * 65536.0f, -1e9f, 1e9f)));
            return;
        }
        float uw = sp.uw, vw = sp.vw;
        float rw = 1.0f / w;
        float u0 = uw * rw, v0 = vw * rw;
        while (x < n) {
            const int seg = std::min(kSeg, n - x);
            const float fseg = static_cast<float>(seg);
            const float w1 = w + dw * fseg;
            const float uw1 = uw + sp.duw * fseg, vw1 = vw + sp.dvw * fseg;
            const float rw1 = w1 > 0 ? 1.0f / w1 : rw;
            const float u1 = uw1 * rw1, v1 = vw1 * rw1;
            const float kseg = 65536.0f / fseg;
            run(seg, wrap_fx(u0, p.lw), wrap_fx(v0, p.lh), static_cast<int>(clampf((u1 - u0) * kseg, -1e9f, 1e9f)),
                static_cast<int>(clampf((v1 - v0) * kseg, -1e9f, 1e9f)));
            w = w1;
            rw = rw1;
            uw = uw1;
            vw = vw1;
            u0 = u1;
            v0 = v1;
        }
    }
}

using FillFn = void (*)(const Target&, const Paint&, const SV&, const SV&, const SV&);

template <int KIND, bool MASK, bool BLEND>
void fill(const Target& t, const Paint& p, const SV& a, const SV& b, const SV& c);

template <int KIND>
FillFn pick3(bool mask, bool blend) {
    if (mask) return blend ? fill<KIND, true, true> : fill<KIND, true, false>;
    return blend ? fill<KIND, false, true> : fill<KIND, false, false>;
}

FillFn pick(const Paint& p) {
    const bool mask = p.alpha != nullptr, blend = p.blend != nullptr;
    switch (p.kind) {
    case PAINT_SMOOTH: return pick3<PAINT_SMOOTH>(false, blend);
    case PAINT_TEX: return pick3<PAINT_TEX>(mask, blend);
    case PAINT_TEX_SMOOTH: return pick3<PAINT_TEX_SMOOTH>(mask, blend);
    default: return pick3<PAINT_FLAT>(false, blend);
    }
}

template <int KIND, bool MASK, bool BLEND>
void fill(const Target& t, const Paint& p, const SV& a, const SV& b, const SV& c) {
    const SV* v0 = &a;
    const SV* v1 = &b;
    const SV* v2 = &c;
    if (v1->y < v0->y) std::swap(v0, v1);
    if (v2->y < v1->y) std::swap(v1, v2);
    if (v1->y < v0->y) std::swap(v0, v1);
    const float e1x = v1->x - v0->x, e1y = v1->y - v0->y, e2x = v2->x - v0->x, e2y = v2->y - v0->y;
    const float area = e1x * e2y - e2x * e1y;
    if (!(std::fabs(area) > 1e-6f)) return;
    const float inv = 1.0f / area;
    auto grad = [&](float q0, float q1, float q2, float* dx, float* dy) {
        *dx = ((q1 - q0) * e2y - (q2 - q0) * e1y) * inv;
        *dy = ((q2 - q0) * e1x - (q1 - q0) * e2x) * inv;
    };
    float wdx, wdy, idx = 0, idy = 0, sdx = 0, sdy = 0, udx = 0, udy = 0, vdx = 0, vdy = 0;
    grad(v0->w, v1->w, v2->w, &wdx, &wdy);
    constexpr bool smooth = KIND == PAINT_SMOOTH || KIND == PAINT_TEX_SMOOTH;
    constexpr bool tex = KIND >= PAINT_TEX;
    if constexpr (smooth) {
        grad(v0->i, v1->i, v2->i, &idx, &idy);
        grad(v0->s, v1->s, v2->s, &sdx, &sdy);
    }
    // Over a small range of depth, texel coordinates step straight across
    // the screen (no division per span); otherwise they are corrected for
    // perspective every few pixels.
    bool affine = false;
    float au = 0, aux = 0, auy = 0, av = 0, avx = 0, avy = 0;
    if constexpr (tex) {
        grad(v0->uw, v1->uw, v2->uw, &udx, &udy);
        grad(v0->vw, v1->vw, v2->vw, &vdx, &vdy);
        const float wlo = std::min(v0->w, std::min(v1->w, v2->w)), whi = std::max(v0->w, std::max(v1->w, v2->w));
        affine = wlo > 0 && whi < wlo * kAffineRange;
        if (affine) {
            const float u0 = v0->uw / v0->w, u1 = v1->uw / v1->w, u2 = v2->uw / v2->w;
            const float q0 = v0->vw / v0->w, q1 = v1->vw / v1->w, q2 = v2->vw / v2->w;
            au = u0;
            av = q0;
            grad(u0, u1, u2, &aux, &auy);
            grad(q0, q1, q2, &avx, &avy);
        }
    }
    const int ytop = std::max(0, static_cast<int>(iceil(v0->y - 0.5f)));
    const int ybot = std::min(t.h, static_cast<int>(iceil(v2->y - 0.5f)));
    const float s02 = e2y > 0 ? e2x / e2y : 0.0f;
    const float s01 = e1y > 0 ? e1x / e1y : 0.0f;
    const float d12y = v2->y - v1->y;
    const float s12 = d12y > 0 ? (v2->x - v1->x) / d12y : 0.0f;
    for (int y = ytop; y < ybot; ++y) {
        const float py = static_cast<float>(y) + 0.5f;
        const float xa = v0->x + (py - v0->y) * s02;
        const float xb = py < v1->y ? v0->x + (py - v0->y) * s01 : v1->x + (py - v1->y) * s12;
        const float xl = std::min(xa, xb), xr = std::max(xa, xb);
        const int x0 = std::max(0, static_cast<int>(iceil(xl - 0.5f)));
        const int x1 = std::min(t.w, static_cast<int>(iceil(xr - 0.5f)));
        if (x0 >= x1) continue;
        const float ox = static_cast<float>(x0) + 0.5f - v0->x, oy = py - v0->y;
        Span sp;
        sp.x0 = x0;
        sp.n = x1 - x0;
        sp.w = v0->w + wdx * ox + wdy * oy;
        sp.dw = wdx;
        if constexpr (smooth) {
            sp.i = v0->i + idx * ox + idy * oy;
            sp.di = idx;
            sp.s = v0->s + sdx * ox + sdy * oy;
            sp.ds = sdx;
        }
        if constexpr (tex) {
            sp.affine = affine;
            if (affine) {
                sp.u = au + aux * ox + auy * oy;
                sp.du = aux;
                sp.v = av + avx * ox + avy * oy;
                sp.dv = avx;
            } else {
                sp.uw = v0->uw + udx * ox + udy * oy;
                sp.duw = udx;
                sp.vw = v0->vw + vdx * ox + vdy * oy;
                sp.dvw = vdx;
            }
        }
        span<KIND, MASK, BLEND>(p, t.px + y * t.stride, t.z + y * t.stride, sp);
    }
}

SV lerp(const SV& a, const SV& b, float k) {
    return {a.x + (b.x - a.x) * k, a.y + (b.y - a.y) * k, a.w + (b.w - a.w) * k, a.i + (b.i - a.i) * k,
            a.s + (b.s - a.s) * k, a.uw + (b.uw - a.uw) * k, a.vw + (b.vw - a.vw) * k};
}

// Cuts a polygon against x or y = limit, keeping the side where sign*(c - limit) >= 0.
int clip_axis(const SV* in, int n, SV* out, bool use_y, float limit, float sign) {
    int m = 0;
    for (int i = 0; i < n; ++i) {
        const SV& a = in[i];
        const SV& b = in[(i + 1) % n];
        const float da = sign * ((use_y ? a.y : a.x) - limit), db = sign * ((use_y ? b.y : b.x) - limit);
        if (da >= 0) out[m++] = a;
        if ((da >= 0) != (db >= 0)) out[m++] = lerp(a, b, da / (da - db));
    }
    return m;
}

bool huge(const SV& v) { return !(std::fabs(v.x) < kGuard && std::fabs(v.y) < kGuard); }

}  // namespace

void raster_triangle(const Target& t, const Paint& p, const SV& a, const SV& b, const SV& c) {
    if (huge(a) || huge(b) || huge(c)) {
        const SV v[3] = {a, b, c};
        raster_polygon(t, p, v, 3);
        return;
    }
    pick(p)(t, p, a, b, c);
}

void raster_polygon(const Target& t, const Paint& p, const SV* v, int n) {
    if (n < 3 || n > 16) return;
    SV buf_a[24], buf_b[24];
    const SV* cur = v;
    bool big = false;
    for (int i = 0; i < n; ++i) big = big || huge(v[i]);
    if (big) {
        for (int i = 0; i < n; ++i)
            if (!std::isfinite(v[i].x) || !std::isfinite(v[i].y)) return;
        const float m = 64.0f;
        n = clip_axis(v, n, buf_a, false, -m, 1.0f);
        n = clip_axis(buf_a, n, buf_b, false, static_cast<float>(t.w) + m, -1.0f);
        n = clip_axis(buf_b, n, buf_a, true, -m, 1.0f);
        n = clip_axis(buf_a, n, buf_b, true, static_cast<float>(t.h) + m, -1.0f);
        cur = buf_b;
        if (n < 3) return;
    }
    const FillFn fn = pick(p);
    for (int i = 1; i + 1 < n; ++i) fn(t, p, cur[0], cur[i], cur[i + 1]);
}

void raster_point(const Target& t, uint8_t colour, const SV& a) {
    if (!(a.x >= 0 && a.y >= 0 && a.x < static_cast<float>(t.w) && a.y < static_cast<float>(t.h))) return;
    const int x = static_cast<int>(a.x), y = static_cast<int>(a.y);
    float& z = t.z[y * t.stride + x];
    if (a.w > z) {
        z = a.w;
        t.px[y * t.stride + x] = colour;
    }
}

void raster_line(const Target& t, uint8_t colour, const SV& a, const SV& b) {
    if (huge(a) || huge(b)) return;
    const float dx = b.x - a.x, dy = b.y - a.y;
    const int steps = static_cast<int>(std::max(std::fabs(dx), std::fabs(dy))) + 1;
    for (int k = 0; k <= steps; ++k) {
        const float f = static_cast<float>(k) / static_cast<float>(steps);
        raster_point(t, colour, SV{a.x + dx * f, a.y + dy * f, a.w + (b.w - a.w) * f, 0, 0, 0, 0});
    }
}

void raster_sprite(const Target& t, const Paint& p, float x0, float y0, float x1, float y1, float w) {
    if (!(x1 > x0) || !(y1 > y0) || !(w > 0)) return;
    auto lim = [](float v) { return clampf(v, -1e6f, 1e6f); };
    const int ix0 = std::max(0, static_cast<int>(iceil(lim(x0) - 0.5f)));
    const int ix1 = std::min(t.w, static_cast<int>(iceil(lim(x1) - 0.5f)));
    const int iy0 = std::max(0, static_cast<int>(iceil(lim(y0) - 0.5f)));
    const int iy1 = std::min(t.h, static_cast<int>(iceil(lim(y1) - 0.5f)));
    if (ix0 >= ix1 || iy0 >= iy1) return;
    const int tw = 1 << p.lw, th = 1 << p.lh;
    const float ku = static_cast<float>(tw) / (x1 - x0), kv = static_cast<float>(th) / (y1 - y0);
    const uint8_t* row = p.table + (p.level << 8);
    for (int y = iy0; y < iy1; ++y) {
        const int tv = static_cast<int>(clampf((static_cast<float>(y) + 0.5f - y0) * kv, 0.0f, static_cast<float>(th - 1)));
        uint8_t* px = t.px + y * t.stride;
        float* z = t.z + y * t.stride;
        for (int x = ix0; x < ix1; ++x) {
            const int tu = static_cast<int>(clampf((static_cast<float>(x) + 0.5f - x0) * ku, 0.0f, static_cast<float>(tw - 1)));
            const int at = tv << p.lw | tu;
            if (p.alpha && !p.alpha[at]) continue;
            if (w > z[x]) {
                const uint8_t c = row[p.texels[at]];
                if (p.blend) {
                    px[x] = p.blend[c << 8 | px[x]];
                } else {
                    z[x] = w;
                    px[x] = c;
                }
            }
        }
    }
}
