// The six primitives of RWX scripts.
#include "model/rwx_primitive.h"

#include "model/model_error.h"
#include "model/rwx_model.h"
#include "model/rwx_read.h"
#include "platform/kit3d/rw.h"

#include <cmath>
#include <cstdlib>

const int rwx_block_faces[6][4] = {
    {2, 1, 3, 4}, {5, 6, 8, 7}, {3, 7, 8, 4}, {1, 2, 6, 5}, {1, 5, 7, 3}, {6, 2, 4, 8},
};

// ---- the sphere's geometry -------------------------------------------------------

namespace {

// A ring of the octahedron, in units of 1/n: height `level` (negative below
// the equator) and half-width a = n - |level|, so 4a points; a ring of
// half-width 0 is the top or the bottom, a single point.
struct Ring {
    int start;  // 0-based index of its first point
    int size;
};

int ring_count(int n, bool upper) { return upper ? n + 1 : 2 * n + 1; }

Ring ring_at(int n, int r) {
    // Rings from the top: r = 0 top, r = 1..n upper rings down to the equator,
    // then the lower rings, then the bottom at r = 2n.
    auto size_of = [n](int k) { return k == 0 || k == 2 * n ? 1 : 4 * (n - std::abs(n - k)); };
    Ring ring{0, size_of(r)};
    for (int k = 0; k < r; ++k) ring.start += size_of(k);
    return ring;
}

void add_normalised(std::vector<RwxPoint>* out, int x, int y, int z) {
    const double len = std::sqrt(static_cast<double>(x) * x + static_cast<double>(y) * y + static_cast<double>(z) * z);
    out->push_back({static_cast<float>(x / len), static_cast<float>(y / len), static_cast<float>(z / len)});
}

}  // namespace

int rwx_sphere_point_count(int density, bool upper_half) {
    const int n = density;
    return upper_half ? 2 * n * n + 2 * n + 1 : 4 * n * n + 2;
}

void rwx_sphere_points(int density, bool upper_half, std::vector<RwxPoint>* out) {
    const int n = density;
    out->clear();
    if (n <= 0) return;
    out->reserve(static_cast<size_t>(rwx_sphere_point_count(n, upper_half)));
    add_normalised(out, 0, 1, 0);
    const int last_level = upper_half ? 0 : -(n - 1);
    for (int level = n - 1; level >= last_level; --level) {
        const int a = n - std::abs(level);
        // From (-a, 0) round the square |x| + |z| = a, corners first on each side.
        for (int k = 0; k < a; ++k) add_normalised(out, -a + k, level, k);
        for (int k = 0; k < a; ++k) add_normalised(out, k, level, a - k);
        for (int k = 0; k < a; ++k) add_normalised(out, a - k, level, -k);
        for (int k = 0; k < a; ++k) add_normalised(out, -k, level, -a + k);
    }
    if (!upper_half) add_normalised(out, 0, -1, 0);
}

void rwx_sphere_triangles(int density, bool upper_half, std::vector<RwxTriangle>* out) {
    const int n = density;
    out->clear();
    if (n <= 0) return;
    out->reserve(static_cast<size_t>(upper_half ? 4 * n * n : 8 * n * n));
    const int rows = ring_count(n, upper_half) - 1;
    for (int row = 0; row < rows; ++row) {
        const Ring u = ring_at(n, row);
        const Ring w = ring_at(n, row + 1);
        auto U = [&](int c) { return u.start + c % u.size + 1; };
        auto W = [&](int i) { return w.start + i % w.size + 1; };
        int c = 0;
        int i = 0;
        if (row < n) {  // upper half: W is four points longer than U
            for (int side = 0; side < 4; ++side) {
                for (int k = 0; k < row; ++k, ++c, ++i) {
                    out->push_back({U(c), W(i), W(i + 1)});
                    out->push_back({U(c + 1), U(c), W(i + 1)});
                }
                out->push_back({U(c), W(i), W(i + 1)});
                ++i;
            }
        } else {  // lower half: W is four points shorter than U
            const int m = row - n;
            for (int side = 0; side < 4; ++side) {
                for (int k = 0; k < n - m - 1; ++k, ++c, ++i) {
                    out->push_back({U(c), W(i), U(c + 1)});
                    out->push_back({U(c + 1), W(i), W(i + 1)});
                }
                out->push_back({U(c), W(i), U(c + 1)});
                ++c;
            }
        }
    }
}

// ---- building the primitives -------------------------------------------------------

namespace {

// The checks every primitive starts with: a clump being built (error 38),
// then its sizes (error 11).
bool can_build(bool sizes_ok) {
    if (!rwx_clump_current()) {
        model_error(rwx_parse_context_current() ? static_cast<int>(MODEL_ERR_NO_CLUMP) : RW_ERR_NOT_OPEN);
        return false;
    }
    if (!sizes_ok) {
        model_error(MODEL_ERR_BAD_VALUE);
        return false;
    }
    return true;
}

// A new clump with room for exactly what it will hold, and the modelling
// stack pushed for the primitive's own transform.
Clump* begin_primitive(int vertices, int polygons) {
    Clump* c = rw_clump_create(vertices, polygons);
    if (!c) return nullptr;
    if (!rw_clump_set_build_hold(c, 1) || !rw_modelling_push()) {
        rw_clump_destroy(c);
        return nullptr;
    }
    return c;
}

// Polygons of `corners` vertices each over the new clump's indices, with the
// current material.
bool add_polygons(Clump* c, int corners, const int* indices, int count) {
    for (int i = 0; i < count; ++i) {
        Polygon* p = rw_clump_add_polygon(c, corners, indices + i * corners);
        if (!p || !rw_polygon_set_material(p, rw_material_current())) return false;
    }
    return true;
}

// Inserts the finished primitive into the clump being built (its vertices
// are already placed); on failure it is destroyed.
int insert_primitive(Clump* c, bool ok) {
    if (ok) ok = rw_modelling_push();
    if (ok) {
        ok = rw_modelling_identity() && rwx_add_clump_geometry(c);
        rw_modelling_pop();
    }
    if (!ok) {
        rw_clump_destroy(c);
        return 0;
    }
    return 1;
}

int make_block(float width, float height, float depth) {
    Clump* c = begin_primitive(8, 6);
    if (!c) return 0;
    bool ok = rw_modelling_scale(width * 0.5f, height * 0.5f, depth * 0.5f, RW_PRECONCAT);
    for (int i = 0; ok && i < 8; ++i) {
        const float x = (i & 1) ? 1.0f : -1.0f;
        const float y = (i & 2) ? 1.0f : -1.0f;
        const float z = (i & 4) ? 1.0f : -1.0f;
        ok = rwx_add_vertex_to(c, x, y, z) == i + 1;
    }
    rw_modelling_pop();
    ok = ok && add_polygons(c, 4, &rwx_block_faces[0][0], 6);
    return insert_primitive(c, ok);
}

// A cone of n sides: the apex (0, h, 0), then the rim walked by turning
// about (0, r, 0); a disc is a cone of height 0 moved up by y_offset.
int make_cone(float height, float radius, int sides, float y_offset, bool disc) {
    Clump* c = begin_primitive(sides + 1, sides);
    if (!c) return 0;
    bool ok = !disc || rw_modelling_translate(0.0f, y_offset, 0.0f, RW_PRECONCAT);
    ok = ok && rwx_add_vertex_to(c, 0.0f, height, 0.0f) == 1;
    const float step = static_cast<float>(360.0 / sides);
    for (int j = 0; ok && j < sides; ++j)
        ok = rwx_add_vertex_to(c, radius, 0.0f, 0.0f) == j + 2 && rwx_rotate(0.0f, radius, 0.0f, step);
    rw_modelling_pop();
    std::vector<int> indices;
    for (int j = 0; j < sides; ++j) indices.insert(indices.end(), {1, j + 2, (j + 1) % sides + 2});
    ok = ok && add_polygons(c, 3, indices.data(), sides);
    return insert_primitive(c, ok);
}

int make_sphere(float radius, int density, bool upper_half) {
    std::vector<RwxPoint> points;
    std::vector<RwxTriangle> triangles;
    rwx_sphere_points(density, upper_half, &points);
    rwx_sphere_triangles(density, upper_half, &triangles);
    Clump* c = begin_primitive(static_cast<int>(points.size()), static_cast<int>(triangles.size()));
    if (!c) return 0;
    bool ok = rw_modelling_scale(radius, radius, radius, RW_PRECONCAT);
    for (size_t i = 0; ok && i < points.size(); ++i)
        ok = rwx_add_vertex_to(c, points[i].x, points[i].y, points[i].z) == static_cast<int>(i) + 1;
    rw_modelling_pop();
    ok = ok && add_polygons(c, 3, &triangles[0].a, static_cast<int>(triangles.size()));
    return insert_primitive(c, ok);
}

}  // namespace

int rwx_block(float width, float height, float depth) {
    if (!can_build(width != 0.0f && height != 0.0f && depth != 0.0f)) return 0;
    return make_block(width, height, depth);
}

int rwx_cylinder(float height, float bottom_radius, float top_radius, int sides) {
    const bool same_sign = (bottom_radius > 0.0f && top_radius > 0.0f) || (bottom_radius < 0.0f && top_radius < 0.0f);
    if (!can_build(sides > 2 && sides <= RWX_SIDES_MAX && same_sign)) return 0;
    Clump* c = begin_primitive(2 * sides, sides);
    if (!c) return 0;
    bool ok = true;
    const float step = static_cast<float>(360.0 / sides);
    for (int j = 0; ok && j < sides; ++j) {
        ok = rwx_add_vertex_to(c, bottom_radius, 0.0f, 0.0f) == 2 * j + 1 &&
             rwx_add_vertex_to(c, top_radius, height, 0.0f) == 2 * j + 2 &&
             rwx_rotate(0.0f, bottom_radius, 0.0f, step);
    }
    rw_modelling_pop();
    std::vector<int> indices;
    for (int j = 0; j < sides; ++j) {
        const int k = (j + 1) % sides;
        indices.insert(indices.end(), {2 * j + 1, 2 * k + 1, 2 * k + 2, 2 * j + 2});
    }
    ok = ok && add_polygons(c, 4, indices.data(), sides);
    return insert_primitive(c, ok);
}

int rwx_cone(float height, float radius, int sides) {
    if (!can_build(sides > 2 && sides <= RWX_SIDES_MAX && radius != 0.0f)) return 0;
    return make_cone(height, radius, sides, 0.0f, false);
}

int rwx_disc(float y_offset, float radius, int sides) {
    if (!can_build(sides > 2 && sides <= RWX_SIDES_MAX && radius != 0.0f)) return 0;
    return make_cone(0.0f, radius, sides, y_offset, true);
}

int rwx_sphere(float radius, int density) {
    if (!can_build(radius != 0.0f && density >= 0 && density <= RWX_DENSITY_MAX)) return 0;
    if (density == 0) return make_block(radius, radius, radius);
    return make_sphere(radius, density, false);
}

int rwx_hemisphere(float radius, int density) {
    if (!can_build(radius != 0.0f && density > 0 && density <= RWX_DENSITY_MAX)) return 0;
    return make_sphere(radius, density, true);
}
