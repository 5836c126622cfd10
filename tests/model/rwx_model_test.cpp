/*
 * Checks how model files and direct rwx calls build clumps: transforms, nesting, includes,
 * prototypes, tags and error codes. File tests read a short text and compare vertices, either in
 * the clump's own frame or through its world matrix. The direct tests open a model, then a clump,
 * add to it and close both in reverse order, the nesting the operations insist on. They also
 * compare the depth of the matrix and material stacks, which a finished or abandoned model must
 * leave as it found them.
 */
#include "model/rwx_model.h"

#include "model/rwx_material.h"
#include "model/rwx_read.h"
#include "model_fixture.h"

#include <cmath>

namespace {

using RwxModel = ModelTest;

// One triangle with its vertices, enough to make a clump or prototype that is not empty.
const char* kTriangle = "vertex 0 0 0\nvertex 1 0 0\nvertex 0 1 0\ntriangle 1 2 3\n";

RwV3 position_of(const Clump* c) {
    Matrix* m = rw_matrix_create();
    rw_clump_get_matrix(c, m);
    // The translation is in row 3 of the matrix, as points are row vectors here.
    const RwV3 p{rw_matrix_get_element(m, 3, 0), rw_matrix_get_element(m, 3, 1), rw_matrix_get_element(m, 3, 2)};
    rw_matrix_destroy(m);
    return p;
}

// A vertex of a clump through its world matrix.
RwV3 world_vertex(const Clump* c, int index) {
    Matrix* m = rw_matrix_create();
    rw_clump_get_world_matrix(c, m);
    const RwV3 local = vertex_of(c, index);
    RwV3 out{};
    rw_matrix_transform_point(m, &local, &out);
    rw_matrix_destroy(m);
    return out;
}

// The checks run inside this helper, so a failure is reported at these lines; the values printed
// tell which call it was.
void expect_near(RwV3 v, float x, float y, float z) {
    EXPECT_NEAR(v.x, x, 1e-5);
    EXPECT_NEAR(v.y, y, 1e-5);
    EXPECT_NEAR(v.z, z, 1e-5);
}

TEST_F(RwxModel, LaterTransformsActFirst) {
    Clump* c = read("clumpbegin\ntranslate 1 0 0\nrotate 0 0 1 90\nvertex 1 0 0\n"
                    "identity\nscale 2 2 2\ntranslate 1 0 0\nvertex 1 0 0\nclumpend\n");
    ASSERT_NE(c, nullptr) << rw_error_take();
    // (1,0,0) turns to (0,1,0) and then moves to (1,1,0).
    expect_near(vertex_of(c, 1), 1, 1, 0);  // rotated, then translated
    // identity drops the earlier transforms. Moving first gives 2 and doubling gives 4; the other
    // order would give 2 + 1 = 3.
    expect_near(vertex_of(c, 2), 4, 0, 0);  // translated, then scaled
    rw_clump_destroy(c);
}

TEST_F(RwxModel, TransformBeforeOrAfterClumpbegin) {
    Clump* before = read("modelbegin\ntranslate 5 0 0\nclumpbegin\nvertex 1 0 0\nclumpend\nmodelend\n");
    ASSERT_NE(before, nullptr) << rw_error_take();
    // A transform ahead of clumpbegin becomes the clump's own matrix and leaves its vertices
    // alone.
    expect_near(position_of(before), 5, 0, 0);
    expect_near(vertex_of(before, 1), 1, 0, 0);
    rw_clump_destroy(before);

    Clump* after = read("modelbegin\nclumpbegin\ntranslate 5 0 0\nvertex 1 0 0\nclumpend\nmodelend\n");
    ASSERT_NE(after, nullptr) << rw_error_take();
    expect_near(position_of(after), 0, 0, 0);
    // Inside the clump the same transform goes into the vertices instead, 1 + 5 = 6, and the clump
    // stays at the origin.
    expect_near(vertex_of(after, 1), 6, 0, 0);
    rw_clump_destroy(after);

    // Outside a model the top-level clump never takes the modelling matrix.
    Clump* top = read("translate 5 0 0\nclumpbegin\nvertex 1 0 0\nclumpend\n");
    ASSERT_NE(top, nullptr) << rw_error_take();
    expect_near(position_of(top), 0, 0, 0);
    rw_clump_destroy(top);
}

TEST_F(RwxModel, NestedClumpsAndJoints) {
    Clump* c = read("clumpbegin\nvertex 0 0 0\ntranslate 0 2 0\nrotatejoint 0 1 0 90\n"
                    "clumpbegin\nvertex 1 0 0\ntag 3\nclumpend\nclumpend\n");
    ASSERT_NE(c, nullptr) << rw_error_take();
    ASSERT_EQ(rw_clump_child_count(c), 1);
    Clump* child = rw_clump_get_first_child(c);
    EXPECT_EQ(rw_clump_find_by_tag(c, 3), child);
    // The child takes the translation current at its clumpbegin, while its vertices stay in its
    // own frame.
    expect_near(position_of(child), 0, 2, 0);
    expect_near(vertex_of(child, 1), 1, 0, 0);
    // The joint turns the child in its own frame first: x becomes -z.
    expect_near(world_vertex(child, 1), 0, 2, -1);
    EXPECT_EQ(rw_clump_get_build_hold(child), 0);
    rw_clump_destroy(c);
}

TEST_F(RwxModel, InsertedClumpsKeepTheirChildrenInPlace) {
    dir.write("part.rwx", "clumpbegin\nvertex 0 0 0\ntranslate 0 2 0\nclumpbegin\nvertex 1 0 0\nclumpend\nclumpend\n");
    Clump* c = read("clumpbegin\ntranslate 10 0 0\ninclude part.rwx\nclumpend\n");
    ASSERT_NE(c, nullptr) << rw_error_take();
    // The included top clump is merged into the open one: its vertex is moved by 10 and stored
    // here. Only its nested clump becomes a child.
    expect_near(vertex_of(c, 1), 10, 0, 0);
    ASSERT_EQ(rw_clump_child_count(c), 1);
    // The outer 10, the part's own 2 upwards and the vertex's 1 add up to (11, 2, 0).
    expect_near(world_vertex(rw_clump_get_first_child(c), 1), 11, 2, 0);
    rw_clump_destroy(c);
}

TEST_F(RwxModel, PrototypesAreCopiedAndBelongToTheirFile) {
    Clump* c = read("modelbegin\nprotobegin leg\n" + std::string(kTriangle) +
                    "protoend\nclumpbegin\nprotoinstance leg\ntranslate 10 0 0\nprotoinstance leg\nclumpend\nmodelend\n");
    ASSERT_NE(c, nullptr) << rw_error_take();
    EXPECT_EQ(rw_clump_vertex_count(c), 6);
    expect_near(vertex_of(c, 2), 1, 0, 0);
    // The second instance has vertices 4 to 6, so 5 is the prototype's vertex 2 moved by 10. The
    // first copy stays where it was.
    expect_near(vertex_of(c, 5), 11, 0, 0);
    rw_clump_destroy(c);

    // Names are case-sensitive, and an included file has prototypes of its own.
    EXPECT_EQ(read("modelbegin\nprotobegin leg\n" + std::string(kTriangle) +
                   "protoend\nclumpbegin\nprotoinstance Leg\nclumpend\nmodelend\n"),
              nullptr);
    EXPECT_EQ(rw_error_take(), 30);
    // The including file defines leg, yet this file must fail to find it.
    dir.write("uses.rwx", "clumpbegin\nprotoinstance leg\nclumpend\n");
    EXPECT_EQ(read("modelbegin\nprotobegin leg\n" + std::string(kTriangle) +
                   "protoend\nclumpbegin\ninclude uses.rwx\nclumpend\nmodelend\n"),
              nullptr);
    EXPECT_EQ(rw_error_take(), 30);
}

TEST_F(RwxModel, TagsHintsAndAlignmentReachTheResult) {
    Clump* c = read("clumpbegin\ntag 70000\nhints editable\naxisalignment xyz\n" + std::string(kTriangle) +
                    "triangle 1 3 2 tag 70000\nclumpend\n");
    ASSERT_NE(c, nullptr) << rw_error_take();
    EXPECT_EQ(rw_clump_get_tag(c), 70000);  // the clump's tag is kept whole
    EXPECT_EQ(rw_clump_get_hints(c), RW_HINT_EDITABLE);
    EXPECT_EQ(rw_clump_get_axis_alignment(c), RW_ALIGN_XYZ);
    EXPECT_EQ(rw_polygon_get_tag(rw_clump_get_polygon(c, 0)), 0);
    // 70000 does not fit in 16 bits and wraps to 70000 - 65536 = 4464.
    EXPECT_EQ(rw_polygon_get_tag(rw_clump_get_polygon(c, 1)), static_cast<int16_t>(70000));  // 16 bits
    rw_clump_destroy(c);
}

TEST_F(RwxModel, ManyInsertedClumps) {
    std::string body = "clumpbegin\n";
    for (int i = 0; i < 20; ++i) body += "translate 3 0 0\nblock 1 1 1\n";
    Clump* c = read(body + "clumpend\n");
    ASSERT_NE(c, nullptr) << rw_error_take();
    // 20 blocks of 8 vertices and 6 polygons each.
    EXPECT_EQ(rw_clump_vertex_count(c), 160);
    EXPECT_EQ(rw_clump_polygon_count(c), 120);
    // The translations accumulate to 20 * 3 = 60, and a unit block is centred on its origin, so
    // its last corner is half a unit further.
    expect_near(vertex_of(c, 160), 60.5f, 0.5f, 0.5f);
    rw_clump_destroy(c);
}

TEST_F(RwxModel, PowerBeamOnTheBaseContext) {
    // The power-beam builder's calls, in its order, with no file being read.
    const int modelling = rw_modelling_depth();
    const int materials = rw_material_depth();
    ASSERT_EQ(rwx_parse_context_count(), 1);
    ASSERT_TRUE(rwx_model_begin());
    ASSERT_TRUE(rwx_clump_begin());
    ASSERT_TRUE(rwx_surface(0.8f, 0.4f, 0.2f));
    ASSERT_TRUE(rwx_opacity(0.5f));
    ASSERT_TRUE(rwx_light_sampling(RW_VERTEX));
    ASSERT_TRUE(rwx_geometry_sampling(RW_SOLID));
    ASSERT_TRUE(rwx_color(0.96f, 0.5f, 0.5f));
    const float pts[6][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {0, 1, 1}};
    // rwx_vertex returns the new vertex's number, counted from 1, and 0 on failure. The triangles
    // below use these numbers.
    for (int i = 0; i < 6; ++i) EXPECT_EQ(rwx_vertex(pts[i][0], pts[i][1], pts[i][2]), i + 1);
    // Seven triangles appear in both windings, so they can be seen from either side; the end cap 5
    // 4 6 has one. That makes 7 * 2 + 1 = 15.
    const int tris[15][3] = {{1, 2, 3}, {2, 1, 3}, {1, 4, 5}, {1, 5, 4}, {2, 5, 6}, {2, 6, 5}, {3, 6, 4}, {3, 4, 6},
                             {1, 2, 5}, {1, 5, 2}, {2, 3, 6}, {2, 6, 3}, {3, 1, 4}, {3, 4, 1}, {5, 4, 6}};
    for (const auto& t : tris) EXPECT_TRUE(rwx_triangle(t[0], t[1], t[2]));
    Clump* beam = nullptr;
    // The clump comes back both as the result and through the pointer. EXPECT_EQ holds beam by
    // reference, so it compares the value stored by the call.
    EXPECT_EQ(rwx_clump_end(&beam), beam);
    EXPECT_TRUE(rwx_model_end());
    ASSERT_NE(beam, nullptr) << rw_error_take();
    EXPECT_EQ(rw_error_take(), 0);
    EXPECT_EQ(rw_clump_vertex_count(beam), 6);
    EXPECT_EQ(rw_clump_polygon_count(beam), 15);
    EXPECT_EQ(rw_clump_get_build_hold(beam), 0);
    // The last polygon, to show that the settings made before the first triangle still hold.
    Material* m = rw_polygon_get_material(rw_clump_get_polygon(beam, 14));
    EXPECT_FLOAT_EQ(rw_material_get_ambient(m), 0.8f);
    EXPECT_FLOAT_EQ(rw_material_get_specular(m), 0.2f);
    EXPECT_FLOAT_EQ(rw_material_get_opacity(m), 0.5f);
    EXPECT_EQ(rw_material_get_light_sampling(m), RW_VERTEX);
    RwReal rgb[3];
    rw_material_get_color(m, rgb);
    EXPECT_FLOAT_EQ(rgb[0], 0.96f);
    // The vertices stay where the simulation reads them back.
    RwV3 v{};
    // Vertex 5 is pts[4], because numbering starts at 1.
    rw_clump_get_vertex(beam, 5, &v);
    expect_near(v, 1, 0, 1);
    EXPECT_EQ(rw_modelling_depth(), modelling);
    EXPECT_EQ(rw_material_depth(), materials);
    EXPECT_EQ(rw_get_deferred_build(), 0);
    rw_clump_destroy(beam);

    // A beam left half built is cleaned up by modelend, and the next one works.
    ASSERT_TRUE(rwx_model_begin());
    ASSERT_TRUE(rwx_clump_begin());
    // Closing a model with a clump still open reports failure but unwinds both stacks all the
    // same.
    EXPECT_EQ(rwx_model_end(), 0);
    EXPECT_EQ(rw_error_take(), 34);
    EXPECT_EQ(rw_modelling_depth(), modelling);
    EXPECT_EQ(rw_material_depth(), materials);
    ASSERT_TRUE(rwx_model_begin());
    ASSERT_TRUE(rwx_clump_begin());
    // A single vertex is enough for clump_end to accept the clump.
    EXPECT_TRUE(rwx_vertex(0, 0, 0));
    // The out pointer may be null when the result is used instead.
    EXPECT_NE(rwx_clump_end(nullptr), nullptr);
    EXPECT_TRUE(rwx_model_end());
}

// Walks from no context, through an open model, to an open clump, and checks the error for calls
// made too early or with bad arguments. Taking the error after each call keeps one failure from
// being mistaken for the next.
TEST_F(RwxModel, OperationsNeedTheirContext) {
    EXPECT_EQ(rwx_vertex(0, 0, 0), 0);
    EXPECT_EQ(rw_error_take(), 38);
    EXPECT_EQ(rwx_triangle(1, 2, 3), 0);
    EXPECT_EQ(rw_error_take(), 38);
    EXPECT_EQ(rwx_add_clump(nullptr), 0);
    EXPECT_EQ(rw_error_take(), 38);
    EXPECT_EQ(rwx_clump_end(nullptr), nullptr);
    EXPECT_EQ(rw_error_take(), 33);
    EXPECT_EQ(rwx_model_end(), 0);
    EXPECT_EQ(rw_error_take(), 33);
    EXPECT_EQ(rwx_proto_begin("p"), 0);
    EXPECT_EQ(rw_error_take(), 36);
    ASSERT_TRUE(rwx_model_begin());
    EXPECT_EQ(rwx_proto_begin(nullptr), 0);
    EXPECT_EQ(rw_error_take(), 1);
    EXPECT_EQ(rwx_model_begin(), 0);
    EXPECT_EQ(rw_error_take(), 32);
    ASSERT_TRUE(rwx_clump_begin());
    EXPECT_EQ(rwx_add_clump(nullptr), 0);
    EXPECT_EQ(rw_error_take(), 1);
    // An axis of zero length gives no direction to turn around.
    EXPECT_EQ(rwx_rotate(0, 0, 0, 30), 0);
    EXPECT_EQ(rw_error_take(), 31);
    EXPECT_EQ(rwx_hints(8), 0);
    EXPECT_EQ(rw_error_take(), 47);
    // The empty clump is refused but its context is closed, since the modelend below succeeds
    // instead of failing with 34.
    EXPECT_EQ(rwx_clump_end(nullptr), nullptr);  // empty
    EXPECT_EQ(rw_error_take(), 7);
    EXPECT_TRUE(rwx_model_end());

    // Destroying what was never made is harmless.
    rwx_creation_context_destroy(nullptr);
    rwx_parse_context_destroy(nullptr);
    rwx_parse_context_reset(nullptr);
}

TEST_F(RwxModel, IncludedClumpsCopied) {
    Clump* part = read("clumpbegin\nblock 1 1 1\nclumpend\n");
    ASSERT_NE(part, nullptr);
    ASSERT_TRUE(rwx_model_begin());
    ASSERT_TRUE(rwx_clump_begin());
    // Blue differs from the part's default black and so tells the two kinds of include apart.
    ASSERT_TRUE(rwx_color(0, 0, 1));
    // rwx_include keeps the part's own materials, while rwx_include_geometry gives its polygons
    // the current one. A block has 6 polygons, so 0 to 5 come from the first call and 6 to 11 from
    // the second.
    EXPECT_TRUE(rwx_include(part));
    EXPECT_TRUE(rwx_include_geometry(part));
    Clump* both = rwx_clump_end(nullptr);
    EXPECT_TRUE(rwx_model_end());
    ASSERT_NE(both, nullptr) << rw_error_take();
    EXPECT_EQ(rw_clump_vertex_count(both), 16);
    RwReal rgb[3];
    rw_polygon_get_color(rw_clump_get_polygon(both, 0), rgb);
    EXPECT_EQ(rgb[2], 0.0f);
    rw_polygon_get_color(rw_clump_get_polygon(both, 6), rgb);
    EXPECT_EQ(rgb[2], 1.0f);
    // The original is untouched.
    rw_polygon_get_color(rw_clump_get_polygon(part, 0), rgb);
    EXPECT_EQ(rgb[2], 0.0f);
    // The included geometry was copied, so the two clumps are independent and each is destroyed by
    // itself.
    rw_clump_destroy(both);
    rw_clump_destroy(part);
}

}  // namespace
