// Drawing clumps through a camera: vertices into the camera's frame, whole
// clumps culled by their boxes, back faces culled, lighting per polygon or
// per vertex (ambient, diffuse, specular; directional, point and spot
// lights), clipping at the near plane, then the rasterizer. Translucent
// polygons wait until the rest of the scene is drawn, farthest first.
// Screen rectangles of clumps are worked out here too.
#include <algorithm>
#include <cmath>

#include "platform/kit3d/kit_internal.h"
#include "platform/kit3d/kit_raster.h"

namespace {

struct CamVert {
    RwV3 c;      // camera frame
    float sx, sy, w;
    bool behind;
    uint8_t out;  // outside the view: bit 0 near, 1 far, 2 right, 3 left, 4 top, 5 bottom
};

struct VertLight {
    uint32_t stamp;
    float dif, specular_level;
};

struct ObjLight {
    int type;
    RwV3 dir;   // toward the light (directional), or the spot's axis
    RwV3 half;  // directional: halfway between the light and the viewer
    RwV3 pos;
    float bright, cos_cone;
};

struct Deferred {
    SV v[3];
    Paint paint;
    float key;
};

struct View {
    Camera* cam;
    M4 view;  // world -> camera
    float cx, cy, kx, ky;
    Target target;
};

std::vector<CamVert> g_cv;
std::vector<VertLight> g_vl;
std::vector<ObjLight> g_lights;
std::vector<Deferred> g_deferred;
uint32_t g_stamp = 0;

View make_view(Camera* cam) {
    View v;
    v.cam = cam;
    if (!m4_invert(cam->frame, &v.view)) v.view = m4_identity();
    v.cx = static_cast<float>(cam->vw) * 0.5f;
    v.cy = static_cast<float>(cam->vh) * 0.5f;
    v.kx = v.cx / cam->wx;
    v.ky = v.cy / cam->wy;
    v.target = {cam->raster->pixels, cam->depth.data(), cam->raster->stride, cam->vw, cam->vh};
    return v;
}

void project(const View& v, CamVert* q) {
    const RwV3& p = q->c;
    const float ex = p.z * v.cam->wx, ey = p.z * v.cam->wy;
    q->out = static_cast<uint8_t>((p.z < v.cam->near_clip) | (p.z > v.cam->far_clip) << 1 | (p.x > ex) << 2 |
                                  (p.x < -ex) << 3 | (p.y > ey) << 4 | (p.y < -ey) << 5);
    q->behind = q->c.z < v.cam->near_clip;
    if (q->behind) return;
    const float inv = 1.0f / q->c.z;
    q->w = inv;
    q->sx = v.cx + q->c.x * inv * v.kx;
    q->sy = v.cy - q->c.y * inv * v.ky;
}

// False when every corner of the box lies outside one plane of the view.
bool box_in_view(const View& v, const M4& mv, const RwV3& lo, const RwV3& hi) {
    int out[6] = {0, 0, 0, 0, 0, 0};
    for (int i = 0; i < 8; ++i) {
        const RwV3 p = m4_point(mv, {(i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z});
        out[0] += p.z < v.cam->near_clip;
        out[1] += p.z > v.cam->far_clip;
        out[2] += p.x > p.z * v.cam->wx;
        out[3] += p.x < -p.z * v.cam->wx;
        out[4] += p.y > p.z * v.cam->wy;
        out[5] += p.y < -p.z * v.cam->wy;
    }
    for (int k : out)
        if (k == 8) return false;
    return true;
}

// Lights in the clump's own frame. Specular light takes the viewer in one
// direction for the whole clump (from its centre), which is close enough for
// highlights and spares a square root per vertex.
RwV3 g_view_dir{0, 0, 1};

void prepare_lights(const Scene* s, const M4& inv, const RwV3& view_dir) {
    g_view_dir = view_dir;
    g_lights.clear();
    if (!s) return;
    for (const Light* l : s->lights) {
        if (!(l->brightness > 0.0f)) continue;
        ObjLight o{};
        o.type = l->type;
        o.bright = l->brightness;
        if (l->type == RW_LIGHT_DIRECTIONAL) {
            o.dir = m4_vector(inv, {-l->dir.x, -l->dir.y, -l->dir.z});
            if (!v3_normalize(&o.dir)) continue;
            o.half = {o.dir.x + view_dir.x, o.dir.y + view_dir.y, o.dir.z + view_dir.z};
            if (!v3_normalize(&o.half)) o.half = o.dir;
        } else {
            o.pos = m4_point(inv, l->pos);
            if (l->type == RW_LIGHT_SPOT) {
                o.dir = m4_vector(inv, l->dir);
                if (!v3_normalize(&o.dir)) continue;
                double sn, cs;
                kit_sincos_deg(l->cone, &sn, &cs);
                o.cos_cone = static_cast<float>(cs);
            }
        }
        g_lights.push_back(o);
    }
}

void light_at(const RwV3& p, const RwV3& n, bool want_spec, float* dif, float* specular_level) {
    float d = 0, s = 0;
    for (const ObjLight& l : g_lights) {
        RwV3 L;
        float f = l.bright;
        if (l.type == RW_LIGHT_DIRECTIONAL) {
            L = l.dir;
        } else {
            L = v3_sub(l.pos, p);
            if (!v3_normalize(&L)) continue;
            if (l.type == RW_LIGHT_SPOT) {
                const float cd = -v3_dot(L, l.dir);
                if (cd <= l.cos_cone) continue;
                const float edge = (cd - l.cos_cone) / (1.0f - l.cos_cone + 1e-6f) * 4.0f;
                if (edge < 1.0f) f *= edge;
            }
        }
        const float ndl = v3_dot(n, L);
        if (ndl <= 0) continue;
        d += f * ndl;
        if (want_spec) {
            RwV3 h;
            if (l.type == RW_LIGHT_DIRECTIONAL) {
                h = l.half;
            } else {
                h = {L.x + g_view_dir.x, L.y + g_view_dir.y, L.z + g_view_dir.z};
                if (!v3_normalize(&h)) continue;
            }
            float nh = v3_dot(n, h);
            if (nh > 0) {
                nh *= nh;
                nh *= nh;
                nh *= nh;
                nh *= nh;  // power 16
                s += f * nh;
            }
        }
    }
    *dif = d;
    *specular_level = s;
}

// Light and highlight levels; NaN (from damaged normals) counts as dark.
float unit(float v) { return !(v > 0.0f) ? 0.0f : v < 1.0f ? v : 1.0f; }
float level_i(const Material* m, float ambient, float dif) { return unit(m->ambient * ambient + m->diffuse * dif) * 31.0f; }
float level_s(const Material* m, float specular_level) { return unit(m->specular * specular_level) * 7.0f; }

struct ClipV {
    RwV3 c;
    float i, s, u, v;
};

SV to_screen(const View& vw, const ClipV& q) {
    const float inv = 1.0f / q.c.z;
    return {vw.cx + q.c.x * inv * vw.kx, vw.cy - q.c.y * inv * vw.ky, inv, q.i, q.s, q.u * inv, q.v * inv};
}

void emit(const View& vw, const Paint& paint, bool defer, const SV* v, int n) {
    if (!defer) {
        raster_polygon(vw.target, paint, v, n);
        return;
    }
    for (int k = 1; k + 1 < n; ++k) {
        Deferred d;
        d.v[0] = v[0];
        d.v[1] = v[k];
        d.v[2] = v[k + 1];
        d.paint = paint;
        d.key = v[0].w + v[k].w + v[k + 1].w;
        try {
            g_deferred.push_back(d);
        } catch (...) {
            return;
        }
    }
}

void draw_polygon_edges(const View& vw, const Clump* c, const Polygon* p, uint8_t colour, bool points) {
    const size_t n = p->idx.size();
    for (size_t i = 0; i < n; ++i) {
        const CamVert& a = g_cv[static_cast<size_t>(p->idx[i] + RW_CORNER_SLOTS - 1)];
        if (points) {
            if (!a.behind) raster_point(vw.target, colour, {a.sx, a.sy, a.w, 0, 0, 0, 0});
            continue;
        }
        const CamVert& b = g_cv[static_cast<size_t>(p->idx[(i + 1) % n] + RW_CORNER_SLOTS - 1)];
        RwV3 pa = a.c, pb = b.c;
        const float nz = vw.cam->near_clip;
        if (pa.z < nz && pb.z < nz) continue;
        if (pa.z < nz || pb.z < nz) {
            const float k = (nz - pa.z) / (pb.z - pa.z);
            const RwV3 m{pa.x + (pb.x - pa.x) * k, pa.y + (pb.y - pa.y) * k, nz};
            (pa.z < nz ? pa : pb) = m;
        }
        const ClipV qa{pa, 0, 0, 0, 0}, qb{pb, 0, 0, 0, 0};
        raster_line(vw.target, colour, to_screen(vw, qa), to_screen(vw, qb));
    }
    (void)c;
}

// What a clump's polygons are drawn with: its frame, the eye in it, ambient.
struct ClumpFrame {
    const View* vw;
    Clump* c;
    RwV3 eye;
    float ambient;
};

// The paint of a polygon and its flat levels.
Paint polygon_paint(const ClumpFrame& f, const Polygon* p, float* fi, float* fs) {
    Material* m = p->material;
    const bool smooth = m->lighting == RW_VERTEX && m->geometry == RW_SOLID;
    Texture* tex = m->geometry == RW_SOLID ? m->texture : nullptr;
    *fi = 31;
    *fs = 0;
    if (!smooth) {
        float dif, specular_level;
        light_at(p->centre, p->normal, m->specular > 0.0f, &dif, &specular_level);
        *fi = level_i(m, f.ambient, dif);
        *fs = level_s(m, specular_level);
    }
    const int flat_i = std::clamp(static_cast<int>(*fi + 0.5f), 0, 31), flat_s = std::clamp(static_cast<int>(*fs + 0.5f), 0, 7);
    Paint paint;
    if (tex) {
        const bool lit = (m->texture_modes & RW_TEX_LIT) != 0;
        paint.kind = smooth && lit ? PAINT_TEX_SMOOTH : PAINT_TEX;
        paint.table = texture_shade(tex);
        paint.texels = tex->p2.data();
        paint.alpha = tex->masked ? tex->p2alpha.data() : nullptr;
        paint.lw = tex->lw;
        paint.lh = tex->lh;
        paint.level = lit ? flat_i : 31;
    } else {
        paint.table = material_shade(m);
        paint.kind = smooth ? PAINT_SMOOTH : PAINT_FLAT;
        paint.colour = paint.table[flat_i << 3 | flat_s];
    }
    if (m->opacity < 0.875f) {
        paint.blend = palette_blend_table(m->opacity < 0.375f ? 1 : m->opacity < 0.625f ? 2 : 3);
        paint.zwrite = false;
    }
    return paint;
}

// The triangles of one polygon, cut by the near plane where they cross it.
void draw_triangles(const ClumpFrame& f, uint32_t pi, const Paint& paint, float fi, float fs) {
    const View& vw = *f.vw;
    Clump* c = f.c;
    const Material* m = c->polys[pi]->material;
    const bool smooth = paint.kind == PAINT_SMOOTH || paint.kind == PAINT_TEX_SMOOTH;
    const bool defer = paint.blend != nullptr;
    const float tu = paint.kind >= PAINT_TEX ? static_cast<float>(1 << paint.lw) : 0.0f;
    const float tv = paint.kind >= PAINT_TEX ? static_cast<float>(1 << paint.lh) : 0.0f;
    for (uint32_t ti = c->tri_start[pi]; ti < c->tri_start[pi + 1]; ++ti) {
        const Tri& t = c->tris[ti];
        const uint32_t at[3] = {t.a, t.b, t.c};
        ClipV q[3];
        bool any_behind = false;
        for (int k = 0; k < 3; ++k) {
            const Vertex& vx = c->verts[at[k]];
            q[k].c = g_cv[at[k]].c;
            q[k].u = vx.u * tu;
            q[k].v = vx.v * tv;
            any_behind = any_behind || g_cv[at[k]].behind;
            if (smooth) {
                VertLight& L = g_vl[at[k]];
                if (L.stamp != g_stamp) {
                    light_at(vx.p, vx.n, true, &L.dif, &L.specular_level);
                    L.stamp = g_stamp;
                }
                q[k].i = level_i(m, f.ambient, L.dif);
                q[k].s = level_s(m, L.specular_level);
            } else {
                q[k].i = fi;
                q[k].s = fs;
            }
        }
        SV sv[4];
        int n = 0;
        if (!any_behind) {
            for (int k = 0; k < 3; ++k) {
                const CamVert& cv = g_cv[at[k]];
                sv[k] = {cv.sx, cv.sy, cv.w, q[k].i, q[k].s, q[k].u * cv.w, q[k].v * cv.w};
            }
            n = 3;
        } else {
            const float nz = vw.cam->near_clip;
            for (int k = 0; k < 3; ++k) {
                const ClipV& a = q[k];
                const ClipV& b = q[(k + 1) % 3];
                const bool ia = a.c.z >= nz, ib = b.c.z >= nz;
                if (ia) sv[n++] = to_screen(vw, a);
                if (ia != ib) {
                    const float h = (nz - a.c.z) / (b.c.z - a.c.z);
                    const ClipV cut{{a.c.x + (b.c.x - a.c.x) * h, a.c.y + (b.c.y - a.c.y) * h, nz}, a.i + (b.i - a.i) * h,
                                    a.s + (b.s - a.s) * h, a.u + (b.u - a.u) * h, a.v + (b.v - a.v) * h};
                    sv[n++] = to_screen(vw, cut);
                }
            }
            if (n < 3) continue;
        }
        emit(vw, paint, defer, sv, n);
    }
}

void draw_geometry(const View& vw, Clump* c, const M4& world, const Scene* scene) {
    clump_refresh(c);
    if (c->polys.empty()) return;
    const M4 mv = m4_mul(world, vw.view);
    if (c->box_valid && !box_in_view(vw, mv, c->box_min, c->box_max)) return;
    M4 inv;
    if (!m4_invert(world, &inv)) return;
    const size_t nv = c->verts.size();
    if (g_cv.size() < nv) {
        g_cv.resize(nv);
        g_vl.resize(nv);
    }
    for (size_t i = 0; i < nv; ++i) {
        g_cv[i].c = m4_point(mv, c->verts[i].p);
        project(vw, &g_cv[i]);
    }
    ClumpFrame f{&vw, c, m4_point(inv, {vw.cam->frame.m[3][0], vw.cam->frame.m[3][1], vw.cam->frame.m[3][2]}),
                 scene ? scene->ambient : 1.0f};
    const RwV3 centre{(c->box_min.x + c->box_max.x) * 0.5f, (c->box_min.y + c->box_max.y) * 0.5f,
                      (c->box_min.z + c->box_max.z) * 0.5f};
    RwV3 view_dir = v3_sub(f.eye, centre);
    if (!v3_normalize(&view_dir)) view_dir = {0, 0, 1};
    prepare_lights(scene, inv, view_dir);
    if (++g_stamp == 0) {
        for (VertLight& l : g_vl) l.stamp = 0;
        g_stamp = 1;
    }
    for (size_t pi = 0; pi < c->polys.size(); ++pi) {
        const uint32_t f0 = c->flat_start[pi], f1 = c->flat_start[pi + 1];
        if (f1 - f0 < 3) continue;
        uint8_t all_out = 0xFF;
        for (uint32_t k = f0; k < f1; ++k) all_out &= g_cv[c->flat[k]].out;
        if (all_out) continue;
        const Polygon* p = c->polys[pi];
        const Material* m = p->material;
        if (m->opacity < 0.125f) continue;
        if (v3_dot(p->normal, v3_sub(f.eye, c->verts[c->flat[f0]].p)) <= 0.0f) continue;  // back face
        float fi, fs;
        const Paint paint = polygon_paint(f, p, &fi, &fs);
        if (m->geometry != RW_SOLID) {
            draw_polygon_edges(vw, c, p, paint.colour, m->geometry == RW_POINTCLOUD);
        } else if (!paint.blend && m->opacity < 0.875f) {
            continue;  // no memory for the blend table
        } else {
            draw_triangles(f, static_cast<uint32_t>(pi), paint, fi, fs);
        }
    }
}

void draw_sprite(const View& vw, Clump* c, const M4& world) {
    Texture* t = c->sprite;
    const RwV3 centre = m4_point(vw.view, {world.m[3][0], world.m[3][1], world.m[3][2]});
    if (centre.z < vw.cam->near_clip || centre.z > vw.cam->far_clip) return;
    const float sx = v3_length({world.m[0][0], world.m[0][1], world.m[0][2]}) * c->box_max.x;
    const float sy = v3_length({world.m[1][0], world.m[1][1], world.m[1][2]}) * c->box_max.y;
    const float inv = 1.0f / centre.z;
    const float x = vw.cx + centre.x * inv * vw.kx, y = vw.cy - centre.y * inv * vw.ky;
    const float hw = sx * inv * vw.kx, hh = sy * inv * vw.ky;
    Paint p;
    p.kind = PAINT_TEX;
    p.table = texture_shade(t);
    p.texels = t->p2.data();
    p.alpha = t->masked ? t->p2alpha.data() : nullptr;
    p.lw = t->lw;
    p.lh = t->lh;
    p.level = 31;
    raster_sprite(vw.target, p, x - hw, y - hh, x + hw, y + hh, inv);
}

// Axis alignment: the clump turned toward the camera (rendering only).
M4 aligned(const View& vw, const Clump* c, M4 w) {
    if (c->axis == RW_ALIGN_NONE || c->axis < RW_ALIGN_ZORIENTX) return w;
    const RwV3 campos{vw.cam->frame.m[3][0], vw.cam->frame.m[3][1], vw.cam->frame.m[3][2]};
    const RwV3 pos{w.m[3][0], w.m[3][1], w.m[3][2]};
    RwV3 rows[3] = {{w.m[0][0], w.m[0][1], w.m[0][2]}, {w.m[1][0], w.m[1][1], w.m[1][2]}, {w.m[2][0], w.m[2][1], w.m[2][2]}};
    const float len[3] = {v3_length(rows[0]), v3_length(rows[1]), v3_length(rows[2])};
    RwV3 z = v3_sub(campos, pos);
    if (!v3_normalize(&z)) return w;
    RwV3 x, y;
    if (c->axis == RW_ALIGN_XYZ) {
        y = {vw.cam->frame.m[1][0], vw.cam->frame.m[1][1], vw.cam->frame.m[1][2]};
        x = v3_cross(y, z);
        if (!v3_normalize(&x)) return w;
        y = v3_cross(z, x);
    } else if (c->axis == RW_ALIGN_ZORIENTY) {
        y = rows[1];
        if (!v3_normalize(&y)) return w;
        x = v3_cross(y, z);
        if (!v3_normalize(&x)) return w;
        z = v3_cross(x, y);
    } else {
        x = rows[0];
        if (!v3_normalize(&x)) return w;
        y = v3_cross(z, x);
        if (!v3_normalize(&y)) return w;
        z = v3_cross(x, y);
    }
    const RwV3 out[3] = {x, y, z};
    for (int r = 0; r < 3; ++r) {
        w.m[r][0] = out[r].x * len[r];
        w.m[r][1] = out[r].y * len[r];
        w.m[r][2] = out[r].z * len[r];
    }
    return w;
}

void render_tree(const View& vw, Clump* c, const M4& parent_world, const Scene* scene) {
    if (c->render_state == RW_HIDDEN) return;
    const M4 world = m4_mul(m4_mul(c->joint, c->matrix), parent_world);
    const M4 drawn = aligned(vw, c, world);
    if (c->sprite) draw_sprite(vw, c, drawn);
    else draw_geometry(vw, c, drawn, scene);
    for (Clump* k = c->first_child; k; k = k->next) render_tree(vw, k, world, scene);
}

void screen_box(const View& vw, const Clump* c, const M4& world, bool* any, float* lo_x, float* lo_y, float* hi_x,
                float* hi_y) {
    clump_refresh(const_cast<Clump*>(c));
    const M4 mv = m4_mul(world, vw.view);
    if (c->sprite) {
        const RwV3 centre = m4_point(vw.view, {world.m[3][0], world.m[3][1], world.m[3][2]});
        if (centre.z >= vw.cam->near_clip) {
            const float sx = v3_length({world.m[0][0], world.m[0][1], world.m[0][2]}) * c->box_max.x;
            const float sy = v3_length({world.m[1][0], world.m[1][1], world.m[1][2]}) * c->box_max.y;
            const float inv = 1.0f / centre.z;
            const float x = vw.cx + centre.x * inv * vw.kx, y = vw.cy - centre.y * inv * vw.ky;
            const float hw = sx * inv * vw.kx, hh = sy * inv * vw.ky;
            if (!*any) *lo_x = x - hw, *hi_x = x + hw, *lo_y = y - hh, *hi_y = y + hh, *any = true;
            *lo_x = std::min(*lo_x, x - hw);
            *hi_x = std::max(*hi_x, x + hw);
            *lo_y = std::min(*lo_y, y - hh);
            *hi_y = std::max(*hi_y, y + hh);
        }
    } else if (c->box_valid) {
        int behind = 0;
        RwV3 pts[8];
        for (int i = 0; i < 8; ++i) {
            pts[i] = m4_point(mv, {(i & 1) ? c->box_max.x : c->box_min.x, (i & 2) ? c->box_max.y : c->box_min.y,
                                   (i & 4) ? c->box_max.z : c->box_min.z});
            behind += pts[i].z < vw.cam->near_clip;
        }
        if (behind < 8) {
            for (RwV3 p : pts) {
                if (p.z < vw.cam->near_clip) p.z = vw.cam->near_clip;
                const float inv = 1.0f / p.z;
                const float x = vw.cx + p.x * inv * vw.kx, y = vw.cy - p.y * inv * vw.ky;
                if (!*any) *lo_x = *hi_x = x, *lo_y = *hi_y = y, *any = true;
                *lo_x = std::min(*lo_x, x);
                *hi_x = std::max(*hi_x, x);
                *lo_y = std::min(*lo_y, y);
                *hi_y = std::max(*hi_y, y);
            }
        }
    }
    for (const Clump* k = c->first_child; k; k = k->next)
        screen_box(vw, k, m4_mul(m4_mul(k->joint, k->matrix), world), any, lo_x, lo_y, hi_x, hi_y);
}

}  // namespace

void render_clump_tree(Camera* cam, Clump* c, Scene* lights) {
    if (!cam->raster || cam->vw <= 0 || cam->vh <= 0) return;
    const View vw = make_view(cam);
    const M4 parent = c->parent ? clump_world(c->parent) : m4_identity();
    try {
        render_tree(vw, c, parent, lights);
    } catch (...) {
        rw_error_set(RW_ERR_NO_MEMORY);
    }
}

void render_flush_translucent(Camera* cam) {
    if (g_deferred.empty()) return;
    if (cam->raster && cam->vw > 0 && cam->vh > 0) {
        const View vw = make_view(cam);
        std::sort(g_deferred.begin(), g_deferred.end(), [](const Deferred& a, const Deferred& b) { return a.key < b.key; });
        for (const Deferred& d : g_deferred) raster_polygon(vw.target, d.paint, d.v, 3);
    }
    g_deferred.clear();
}

void render_release_buffers() {
    std::vector<CamVert>().swap(g_cv);
    std::vector<VertLight>().swap(g_vl);
    std::vector<ObjLight>().swap(g_lights);
    std::vector<Deferred>().swap(g_deferred);
}

int rw_clump_screen_rect(const Clump* c, RwRect* out) {
    if (!c || !out) return rw_error_set(RW_ERR_NULL);
    *out = {0, 0, 0, 0};
    Camera* cam = camera_current();
    if (!cam || !cam->raster || cam->vw <= 0 || cam->vh <= 0) return 0;
    const View vw = make_view(cam);
    bool any = false;
    float lx = 0, ly = 0, hx = 0, hy = 0;
    screen_box(vw, c, clump_world(c), &any, &lx, &ly, &hx, &hy);
    if (!any || !std::isfinite(lx) || !std::isfinite(ly) || !std::isfinite(hx) || !std::isfinite(hy)) return 0;
    const float W = static_cast<float>(cam->vw), H = static_cast<float>(cam->vh);
    lx = std::max(lx, 0.0f);
    ly = std::max(ly, 0.0f);
    hx = std::min(hx, W);
    hy = std::min(hy, H);
    if (!(hx > lx) || !(hy > ly)) return 0;
    const int x0 = static_cast<int>(lx), y0 = static_cast<int>(ly);
    out->x = x0;
    out->y = y0;
    out->w = std::min(static_cast<int>(std::ceil(hx)), cam->vw - 1) - x0;
    out->h = std::min(static_cast<int>(std::ceil(hy)), cam->vh - 1) - y0;
    if (out->w < 0) out->w = 0;
    if (out->h < 0) out->h = 0;
    return 1;
}
