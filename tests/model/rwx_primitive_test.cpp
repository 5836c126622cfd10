/*
 * Builds small clumps through the primitive calls and checks their counts, facing, frame and size
 * limits, then checks the sphere's point and triangle lists without a clump. The clump tests go
 * through build, which opens a model and a clump on the shared base context, runs the body and
 * closes both again, so one case leaves nothing open for the next. faces_of turns a finished clump
 * into normals and centres, and the sign of a dot product then tells which way a face looks. The
 * caller of build owns the clump it gets, and a failed primitive leaves its error pending for
 * rw_error_take.
 */
#include "model/rwx_primitive.h"

#include "model/rwx_model.h"
#include "model_fixture.h"

#include <cmath>
#include <algorithm>
#include <functional>
#include <map>

namespace {

using RwxPrimitive = ModelTest;

// Builds one clump on the base context around body; null when body fails.
Clump* build(const std::function<int()>& body) {
    if (!rwx_model_begin() || !rwx_clump_begin()) return nullptr;
    const int ok = body();
    // Both ends are called even when body failed. Otherwise the half-built clump would stay open
    // on the base context and the next build would nest inside it.
    Clump* c = rwx_clump_end(nullptr);
    rwx_model_end();
    if (!ok) {
        rw_clump_destroy(c);
        return nullptr;
    }
    return c;
}

RwV3 sub(RwV3 a, RwV3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
RwV3 cross(RwV3 a, RwV3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
float dot(RwV3 a, RwV3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// For each polygon: its normal by the vertex order ((b - a) x (c - a)) and
// its centre.
struct Face {
    // Not scaled to unit length, as the tests use just its sign.
    RwV3 normal;
    RwV3 centre;
};

std::vector<Face> faces_of(Clump* c) {
    std::vector<Face> faces;
    for (int i = 0; i < rw_clump_polygon_count(c); ++i) {
        int idx[8];
        const int n = rw_polygon_get_vertices(rw_clump_get_polygon(c, i), idx, 8);
        // The mean of the polygon's vertices. Each is divided by n as it is added, and the indices
        // count from 1, which is how vertex_of takes them.
        RwV3 centre{0, 0, 0};
        for (int k = 0; k < n; ++k) {
            const RwV3 v = vertex_of(c, idx[k]);
            centre = {centre.x + v.x / n, centre.y + v.y / n, centre.z + v.z / n};
        }
        // The first three vertices are enough for the normal of a flat, convex polygon. Swapping
        // two of them would flip its sign, which is what the facing tests rely on.
        const RwV3 a = vertex_of(c, idx[0]);
        faces.push_back({cross(sub(vertex_of(c, idx[1]), a), sub(vertex_of(c, idx[2]), a)), centre});
    }
    return faces;
}

TEST_F(RwxPrimitive, VertexAndPolygonCounts) {
    struct Case {
        const char* what;
        std::function<int()> make;
        int vertices;
        int polygons;
    };
    // A sphere of density n has 4n² + 2 vertices and 8n² triangles: 18 and 32 for n = 2, 102 and
    // 200 for n = 5. A hemisphere has 2n² + 2n + 1 and 4n²: 41 and 64 for n = 4. The cylinder is
    // two rings of 8 joined by 8 sides without end caps. The cone and the disc are one ring plus a
    // single point, so 5 sides give 6 vertices.
    const std::vector<Case> cases = {
        {"block", [] { return rwx_block(1, 2, 3); }, 8, 6},
        {"sphere density 0 is a box", [] { return rwx_sphere(2, 0); }, 8, 6},
        {"sphere density 1", [] { return rwx_sphere(1, 1); }, 6, 8},
        {"sphere density 2", [] { return rwx_sphere(1, 2); }, 18, 32},
        {"sphere density 5", [] { return rwx_sphere(1, 5); }, 102, 200},
        {"hemisphere density 1", [] { return rwx_hemisphere(1, 1); }, 5, 4},
        {"hemisphere density 2", [] { return rwx_hemisphere(1, 2); }, 13, 16},
        {"hemisphere density 4", [] { return rwx_hemisphere(1, 4); }, 41, 64},
        {"cylinder", [] { return rwx_cylinder(2, 1, 0.5f, 8); }, 16, 8},
        {"cone", [] { return rwx_cone(2, 1, 5); }, 6, 5},
        {"disc", [] { return rwx_disc(1, 1, 6); }, 7, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Clump* clump = build(c.make);
        ASSERT_NE(clump, nullptr) << rw_error_take();
        EXPECT_EQ(rw_clump_vertex_count(clump), c.vertices);
        EXPECT_EQ(rw_clump_polygon_count(clump), c.polygons);
        rw_clump_destroy(clump);
    }
}

TEST_F(RwxPrimitive, SpheresAreRoundAndFaceOutward) {
    for (int density = 1; density <= 6; ++density) {
        for (bool half : {false, true}) {
            SCOPED_TRACE(::testing::Message() << "density " << density << (half ? " hemisphere" : " sphere"));
            Clump* c = build([&] { return half ? rwx_hemisphere(3, density) : rwx_sphere(3, density); });
            ASSERT_NE(c, nullptr) << rw_error_take();
            for (int i = 1; i <= rw_clump_vertex_count(c); ++i) {
                const RwV3 v = vertex_of(c, i);
                EXPECT_NEAR(std::sqrt(dot(v, v)), 3.0f, 1e-5f) << "vertex " << i;
                if (half) {
                    // The rim lies at y = 0, so the bound includes zero.
                    EXPECT_GE(v.y, 0.0f);
                }
            }
            for (const Face& f : faces_of(c)) {
                // The sphere is centred on the origin, so a face's centre is also its outward
                // direction and a positive dot product means the normal points away from the
                // middle.
                EXPECT_GT(dot(f.normal, f.centre), 0.0f);
            }
            rw_clump_destroy(c);
        }
    }
}

TEST_F(RwxPrimitive, SolidsFaceOutward) {
    struct Case {
        const char* what;
        std::function<int()> make;
        bool axial;  // outward from the y axis rather than from the centre
    };
    const std::vector<Case> cases = {
        {"block", [] { return rwx_block(2, 4, 6); }, false},
        {"cylinder", [] { return rwx_cylinder(3, 2, 1, 12); }, true},
        {"cone", [] { return rwx_cone(2, 1.5f, 7); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Clump* clump = build(c.make);
        ASSERT_NE(clump, nullptr) << rw_error_take();
        for (const Face& f : faces_of(clump)) {
            // Dropping y leaves the horizontal direction away from the axis, so the result does
            // not depend on where the cylinder or cone stands along y.
            const RwV3 out = c.axial ? RwV3{f.centre.x, 0, f.centre.z} : f.centre;
            EXPECT_GT(dot(f.normal, out), 0.0f);
        }
        rw_clump_destroy(clump);
    }
    // A disc faces up; a negative radius turns its rim the other way round.
    for (float radius : {1.0f, -1.0f}) {
        Clump* disc = build([&] { return rwx_disc(0.5f, radius, 8); });
        ASSERT_NE(disc, nullptr) << rw_error_take();
        for (const Face& f : faces_of(disc)) {
            EXPECT_NEAR(f.centre.y, 0.5f, 1e-6);
            // Compares two truths: radius 1 must give normals with y above zero, radius -1 normals
            // without.
            EXPECT_EQ(f.normal.y > 0, radius > 0);
        }
        rw_clump_destroy(disc);
    }
}

TEST_F(RwxPrimitive, BuiltInTheClumpsFrame) {
    // The block's half size is 1. Its low corner has x = -1 + 5 = 4, its high corner x = 1 + 5 = 6
    // and y = 1 * 2 = 2. The && chain returns 0 at the first call that fails, which build takes as
    // a failed body.
    Clump* c = build([] { return rwx_translate(5, 0, 0) && rwx_scale(1, 2, 1) && rwx_block(2, 2, 2); });
    ASSERT_NE(c, nullptr) << rw_error_take();
    const RwV3 lo = vertex_of(c, 1);
    const RwV3 hi = vertex_of(c, 8);
    EXPECT_FLOAT_EQ(lo.x, 4);
    EXPECT_FLOAT_EQ(hi.x, 6);
    EXPECT_FLOAT_EQ(hi.y, 2);
    rw_clump_destroy(c);

    // The box of a density-0 sphere has edge R.
    c = build([] { return rwx_sphere(3, 0); });
    ASSERT_NE(c, nullptr);
    EXPECT_FLOAT_EQ(vertex_of(c, 8).x - vertex_of(c, 1).x, 3);
    rw_clump_destroy(c);
}

TEST_F(RwxPrimitive, BadSizesAndCaps) {
    struct Case {
        const char* what;
        std::function<int()> make;
    };
    // Each row breaks one rule of size, and the two caps are tried at one past their limit. The
    // sphere takes density 0 as a box, but the hemisphere refuses it.
    const std::vector<Case> cases = {
        {"flat block", [] { return rwx_block(1, 0, 1); }},
        {"radii of both signs", [] { return rwx_cylinder(1, 1, -1, 8); }},
        {"zero radius", [] { return rwx_cylinder(1, 0, 1, 8); }},
        {"two sides", [] { return rwx_cylinder(1, 1, 1, 2); }},
        {"too many sides", [] { return rwx_cone(1, 1, RWX_SIDES_MAX + 1); }},
        {"disc of no radius", [] { return rwx_disc(1, 0, 8); }},
        {"sphere of no radius", [] { return rwx_sphere(0, 2); }},
        {"negative density", [] { return rwx_sphere(1, -1); }},
        {"density past the cap", [] { return rwx_sphere(1, RWX_DENSITY_MAX + 1); }},
        {"hemisphere density 0", [] { return rwx_hemisphere(1, 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(build(c.make), nullptr);
        // Taking the error also clears it. The kit keeps the first pending error, so one left here
        // would hide the code of the next row.
        EXPECT_EQ(rw_error_take(), 11);
    }
    // The cap itself is still accepted, which together with the row for RWX_SIDES_MAX + 1 fixes
    // the limit exactly.
    EXPECT_NE(build([] { return rwx_cone(1, 1, RWX_SIDES_MAX); }), nullptr);
    EXPECT_EQ(rwx_block(1, 1, 1), 0);  // no clump being built
    EXPECT_EQ(rw_error_take(), 38);
}

TEST(SphereGeometry, DensityOne) {
    std::vector<RwxPoint> points;
    rwx_sphere_points(1, false, &points);
    // The order is the top, then the ring from -x by way of +z, +x and -z, then the bottom.
    // Triangles name these points by position counted from 1.
    const std::vector<std::vector<float>> want = {{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}, {1, 0, 0}, {0, 0, -1}, {0, -1, 0}};
    ASSERT_EQ(points.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i)
        EXPECT_EQ((std::vector<float>{points[i].x, points[i].y, points[i].z}), want[i]) << i;
    std::vector<RwxTriangle> tris;
    rwx_sphere_triangles(1, false, &tris);
    // The upper four triangles start at the top, point 1, and the lower four have the bottom,
    // point 6, in the middle. For 1, 2, 3 the edges from the top are (-1, -1, 0) and (0, -1, 1),
    // whose cross product (-1, 1, 1) points outward.
    const std::vector<std::vector<int>> faces = {{1, 2, 3}, {1, 3, 4}, {1, 4, 5}, {1, 5, 2},
                                                 {2, 6, 3}, {3, 6, 4}, {4, 6, 5}, {5, 6, 2}};
    ASSERT_EQ(tris.size(), faces.size());
    for (size_t i = 0; i < faces.size(); ++i) EXPECT_EQ((std::vector<int>{tris[i].a, tris[i].b, tris[i].c}), faces[i]);
}

TEST(SphereGeometry, EveryEdgeSharedByTwoTriangles) {
    // A closed surface: each directed edge appears once, its reverse once.
    for (int n = 1; n <= 8; ++n) {
        std::vector<RwxTriangle> tris;
        rwx_sphere_triangles(n, false, &tris);
        ASSERT_EQ(static_cast<int>(tris.size()), 8 * n * n);
        std::map<std::pair<int, int>, int> edges;
        for (const RwxTriangle& t : tris) {
            // The three edges are taken in vertex order, so the direction is part of the key. For
            // n = 1 the 8 triangles give 24 directed edges, which are 12 edges walked both ways.
            for (auto e : {std::pair{t.a, t.b}, std::pair{t.b, t.c}, std::pair{t.c, t.a}}) ++edges[e];
        }
        for (const auto& [e, count] : edges) {
            // A count of 2 would mean two neighbours wound in opposite senses. A missing reverse
            // edge would mean a hole in the surface.
            EXPECT_EQ(count, 1);
            EXPECT_EQ(edges.count({e.second, e.first}), 1u) << n << ": " << e.first << "-" << e.second;
        }
        const int points = rwx_sphere_point_count(n, false);
        for (const RwxTriangle& t : tris) {
            EXPECT_GE(std::min({t.a, t.b, t.c}), 1);
            EXPECT_LE(std::max({t.a, t.b, t.c}), points);
        }
    }
}

}  // namespace
