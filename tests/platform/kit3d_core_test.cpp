// The 3D kit without drawing: matrix algebra, the modelling stack, clumps and
// their hierarchy, polygon index checks, visits that destroy what they visit,
// the error state, copy-on-write materials, merging and duplicating.
#include <cmath>

#include "kit3d_fixture.h"

using namespace kit3d_test;

namespace {

// Takes the point by value so that a test can pass a braced list, and returns the transformed
// point so that calls can be nested, as in the inverse check.
RwV3 apply(const Matrix* m, RwV3 p) {
    RwV3 out;
    rw_matrix_transform_point(m, &p, &out);
    return out;
}

// Compares each component with an absolute tolerance. A miss is non-fatal, so one call can report
// up to three differing components.
void expect_near(RwV3 a, RwV3 b, float eps = 1e-5f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

class KitCore : public KitTest {};

}  // namespace

TEST_F(KitCore, CombineModesOrderTransforms) {
    Matrix* m = rw_matrix_create();
    // Pre-multiplying: the rotation acts first, in the object's own frame.
    rw_matrix_translate(m, 1, 0, 0, RW_REPLACE);
    // (1, 0, 0) is first turned to (0, 1, 0) and then moved by one along x, giving (1, 1, 0).
    rw_matrix_rotate(m, 0, 0, 1, 90, RW_PRECONCAT);
    expect_near(apply(m, {1, 0, 0}), {1, 1, 0});
    // Post-multiplying: it acts after, in the parent's frame.
    rw_matrix_translate(m, 1, 0, 0, RW_REPLACE);
    // The same two matrices in the other order: (1, 0, 0) moves to (2, 0, 0), and the turn then
    // carries it to (0, 2, 0).
    rw_matrix_rotate(m, 0, 0, 1, 90, RW_POSTCONCAT);
    expect_near(apply(m, {1, 0, 0}), {0, 2, 0});
    // Replacing forgets what was there; rows are right, up, at, position.
    rw_matrix_scale(m, 2, 3, 4, RW_REPLACE);
    expect_near(apply(m, {1, 1, 1}), {2, 3, 4});
    rw_matrix_translate(m, 5, 6, 7, RW_POSTCONCAT);
    // Element (3, 0) is the x of the position row. The translation combined last lands there
    // unscaled, and the y scale at (1, 1) is left as it was.
    EXPECT_EQ(rw_matrix_get_element(m, 3, 0), 5.0f);
    EXPECT_EQ(rw_matrix_get_element(m, 1, 1), 3.0f);
    // Positive angles turn counter-clockwise seen from the axis's tip.
    rw_matrix_rotate(m, 1, 0, 0, 90, RW_REPLACE);
    expect_near(apply(m, {0, 1, 0}), {0, 0, 1});
    rw_matrix_rotate(m, 0, 1, 0, 90, RW_REPLACE);
    expect_near(apply(m, {0, 0, 1}), {1, 0, 0});
    // Inverse, and the vector and normal forms drop the position.
    rw_matrix_rotate(m, 1, 2, 3, 37, RW_REPLACE);
    rw_matrix_scale(m, 2, 2, 2, RW_POSTCONCAT);
    rw_matrix_translate(m, 1, -2, 3, RW_POSTCONCAT);
    Matrix* inv = rw_matrix_create();
    ASSERT_NE(rw_matrix_invert(inv, m), nullptr);
    // A round trip through the matrix and its inverse must return the start point. The tolerance
    // is wider here because rounding builds up over the inversion and two transforms.
    expect_near(apply(inv, apply(m, {0.3f, -0.7f, 2})), {0.3f, -0.7f, 2}, 1e-4f);
    RwV3 n{0, 0, 1}, out;
    rw_matrix_transform_normal(m, &n, &out);
    // The matrix scales by 2, so a length of 1 shows that the normal form also takes the scale out
    // of its result.
    EXPECT_NEAR(v3_length(out), 1.0f, 1e-6f);
    rw_matrix_destroy(inv);
    rw_matrix_destroy(m);
}

TEST_F(KitCore, MatrixFailures) {
    Matrix* m = rw_matrix_create();
    // An axis of length zero gives no direction to turn about, so the call fails with null. Taking
    // the error after each failure matters: the first pending code is kept and would hide the next
    // one.
    EXPECT_EQ(rw_matrix_rotate(m, 0, 0, 0, 10, RW_REPLACE), nullptr);
    EXPECT_EQ(rw_error_take(), RW_ERR_BAD_VALUE);
    EXPECT_EQ(rw_matrix_translate(m, 1, 2, 3, 4), nullptr);
    EXPECT_EQ(rw_error_take(), RW_ERR_BAD_MODE);
    // A zero scale on x flattens space onto a plane. The determinant is 0 and no inverse exists.
    rw_matrix_scale(m, 0, 1, 1, RW_REPLACE);
    EXPECT_EQ(rw_matrix_invert(m, m), nullptr);
    EXPECT_EQ(rw_error_take(), RW_ERR_BAD_VALUE);
    // The last column stays 0, 0, 0, 1.
    rw_matrix_set_element(m, 0, 3, 9);
    EXPECT_EQ(rw_matrix_get_element(m, 0, 3), 0.0f);
    // Destroying null counts as success and returns 1.
    EXPECT_EQ(rw_matrix_destroy(nullptr), 1);
    rw_matrix_destroy(m);
}

TEST_F(KitCore, SineAndCosineAreTheKitsOwn) {
    double s, c;
    kit_sincos_deg(90, &s, &c);
    // Compared exactly, not within a tolerance. Going through radians would give a cosine of about
    // 6e-17 at 90 degrees, because pi / 2 has no exact floating-point value.
    EXPECT_EQ(s, 1.0);
    EXPECT_EQ(c, 0.0);
    kit_sincos_deg(-180, &s, &c);
    EXPECT_EQ(c, -1.0);
    // Covers two full turns each way, in steps that mostly miss the quarter turns. The small
    // tolerance allows for rounding in the library reference too, whose argument reaches about
    // 12.6 radians.
    for (double d = -720; d <= 720; d += 7.3) {
        kit_sincos_deg(d, &s, &c);
        EXPECT_NEAR(s, std::sin(d * M_PI / 180), 2e-15) << d;
        EXPECT_NEAR(c, std::cos(d * M_PI / 180), 2e-15) << d;
    }
}

TEST_F(KitCore, ModellingStack) {
    // The starting depth is remembered rather than assumed, so the balance check below holds
    // whatever the stack held before.
    const int base = rw_modelling_depth();
    EXPECT_EQ(rw_modelling_push(), 1);
    rw_modelling_translate(1, 2, 3, RW_REPLACE);
    rw_modelling_push();
    rw_modelling_rotate(0, 0, 1, 90, RW_PRECONCAT);
    // The pushed entry starts as a copy of the translation. The turn acts first, (1, 0, 0) to (0,
    // 1, 0), and the translation by (1, 2, 3) then gives (1, 3, 3).
    expect_near(apply(rw_modelling_matrix(), {1, 0, 0}), {1, 3, 3});
    rw_modelling_pop();
    // The pop brings back the plain translation, untouched by the rotation made above it: (1, 0,
    // 0) becomes (2, 2, 3).
    expect_near(apply(rw_modelling_matrix(), {1, 0, 0}), {2, 2, 3});
    rw_modelling_pop();
    EXPECT_EQ(rw_modelling_depth(), base);
    while (rw_modelling_depth() > 1) rw_modelling_pop();
    // Only the bottom entry is left here. Popping it is refused with 0 and a stack error.
    EXPECT_EQ(rw_modelling_pop(), 0);
    EXPECT_EQ(rw_error_take(), RW_ERR_STACK);
}

TEST_F(KitCore, ClumpHierarchyAndMatrices) {
    Clump* root = rw_clump_create(0, 0);
    Clump* arm = rw_clump_create(1, 0);
    Clump* hand = rw_clump_create(1, 0);
    rw_clump_add_vertex(hand, 1, 0, 0);
    // Adding returns the child on success, which lets later tests create and attach in one
    // expression.
    ASSERT_EQ(rw_clump_add_child(root, arm), arm);
    ASSERT_EQ(rw_clump_add_child(arm, hand), hand);
    // A clump cannot become its own descendant's child.
    EXPECT_EQ(rw_clump_add_child(hand, root), nullptr);
    EXPECT_EQ(rw_error_take(), RW_ERR_BAD_STATE);
    Matrix* m = rw_matrix_create();
    // One matrix is refilled for all three transforms. The expected world position holds only if
    // each clump keeps its own values and not a reference to m.
    rw_matrix_translate(m, 10, 0, 0, RW_REPLACE);
    rw_clump_transform(root, m, RW_REPLACE);
    rw_matrix_translate(m, 0, 5, 0, RW_REPLACE);
    rw_clump_transform(arm, m, RW_REPLACE);
    // The joint turns the hand about its own origin before it is placed.
    rw_matrix_rotate(m, 0, 0, 1, 90, RW_REPLACE);
    rw_clump_joint_transform(hand, m, RW_REPLACE);
    Matrix* w = rw_matrix_create();
    rw_clump_get_world_matrix(hand, w);
    // From the hand outwards: the joint turns (1, 0, 0) to (0, 1, 0), the arm adds 5 on y for (0,
    // 6, 0), and the root adds 10 on x for (10, 6, 0).
    expect_near(apply(w, {1, 0, 0}), {10, 6, 0});
    RwV3 a, b;
    // The box is in world space. With a single vertex both of its corners coincide, so checking
    // one is enough.
    rw_clump_get_bbox(hand, &a, &b);
    expect_near(a, {10, 6, 0});
    // The root has no vertices of its own: its box covers its descendants.
    rw_clump_get_bbox(root, &a, &b);
    expect_near(a, {10, 6, 0});
    rw_clump_set_tag(arm, 7);
    rw_clump_set_tag(hand, 9);
    // The search goes below direct children, since the hand is a grandchild of the root. An
    // unknown tag gives null without recording an error; otherwise the hints check further down
    // would take that older code.
    EXPECT_EQ(rw_clump_find_by_tag(root, 9), hand);
    EXPECT_EQ(rw_clump_find_by_tag(root, 3), nullptr);
    EXPECT_EQ(rw_clump_get_first_child(root), arm);
    EXPECT_EQ(rw_clump_child_count(arm), 1);
    int data = 5;
    // The pointer is handed back as given. It points at a local variable, so the clump must not
    // free it.
    rw_clump_set_user_data(hand, &data);
    EXPECT_EQ(rw_clump_get_user_data(hand), &data);
    EXPECT_EQ(rw_clump_set_hints(root, 8), nullptr);
    EXPECT_EQ(rw_error_take(), RW_ERR_BAD_HINTS);
    rw_clump_set_hints(root, RW_HINT_CONTAINER | RW_HINT_EDITABLE);
    rw_clump_remove_hints(root, RW_HINT_CONTAINER);
    EXPECT_EQ(rw_clump_get_hints(root), RW_HINT_EDITABLE);
    EXPECT_EQ(rw_clump_destroy(root), 1);  // children go with it
    EXPECT_EQ(rw_clump_destroy(nullptr), 1);
    rw_matrix_destroy(m);
    rw_matrix_destroy(w);
}

TEST_F(KitCore, PolygonIndicesAreChecked) {
    Clump* c = rw_clump_create(4, 2);
    // The low bit of i gives x and the next bit gives y: (0, 0), (1, 0), (0, 1), (1, 1). Polygons
    // refer to these vertices as 1 to 4.
    for (int i = 0; i < 4; ++i) rw_clump_add_vertex(c, static_cast<float>(i & 1), static_cast<float>(i >> 1), 0);
    // One index list with the error code expected for it, 0 for none, and the number of vertices
    // the polygon has once repeats are collapsed.
    struct Case {
        std::vector<int> idx;
        int error;
        int kept;
    };
    // In the second case 1, 1, 2, 4, 4, 1 shrinks to 1, 2, 4, 1 and then to 1, 2, 4. Index 0 and
    // negative ones are refused for a clump, and 5 is one past its last vertex.
    const Case cases[] = {
        {{1, 2, 4}, 0, 3},
        {{1, 1, 2, 4, 4, 1}, 0, 3},  // neighbours collapsed, the last onto the first too
        {{0, 1, 2}, RW_ERR_BAD_INDEX, 0},
        {{1, 2, 5}, RW_ERR_BAD_INDEX, 0},
        {{-3, 1, 2}, RW_ERR_BAD_INDEX, 0},
        {{}, RW_ERR_BAD_VALUE, 0},
    };
    for (const Case& k : cases) {
        // An empty list is passed as a null pointer with a count of 0.
        Polygon* p = rw_clump_add_polygon(c, static_cast<int>(k.idx.size()), k.idx.empty() ? nullptr : k.idx.data());
        // For the empty list the null pointer is what gets reported, so the code from the table is
        // replaced by RW_ERR_NULL. Taking the error on each pass also keeps one case from leaking
        // into the next.
        EXPECT_EQ(rw_error_take(), k.error == RW_ERR_BAD_VALUE && k.idx.empty() ? RW_ERR_NULL : k.error);
        if (k.error) {
            EXPECT_EQ(p, nullptr);
        } else {
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(rw_polygon_get_vertices(p, nullptr, 0), k.kept);
        }
    }
    // Only the two accepted lists added a polygon; a refused one leaves the clump's count alone.
    EXPECT_EQ(rw_clump_polygon_count(c), 2);
    // Vertex arrays also address the eight corner slots, -7..0.
    VertexArray* va = rw_vertex_array_create(2);
    rw_vertex_array_add(va, 0, 0, 0);
    rw_vertex_array_add(va, 1, 0, 0);
    // Touches both ends of the corner range, -7 and 0, and the last real vertex, 2. The list after
    // it starts one below the range.
    const int corner[3] = {-7, 0, 2};
    const int below[3] = {-8, 1, 2};
    Polygon* ok = rw_polygon_create(va, 3, corner);
    EXPECT_NE(ok, nullptr);
    EXPECT_EQ(rw_polygon_create(va, 3, below), nullptr);
    EXPECT_EQ(rw_error_take(), RW_ERR_BAD_INDEX);
    Clump* shape = rw_clump_create_from_vertices(va, 1);
    ASSERT_NE(shape, nullptr);
    // This polygon was made before the array was turned into a clump, and it can still be attached
    // afterwards.
    EXPECT_EQ(rw_clump_attach_polygon(shape, ok), ok);
    EXPECT_EQ(rw_clump_vertex_count(shape), 2);
    // The array now belongs to the clump: destroying it does nothing, and
    // polygons made over it still index the clump's vertices.
    EXPECT_EQ(rw_vertex_array_destroy(va), 1);
    EXPECT_EQ(rw_vertex_array_count(va), 2);
    Polygon* late = rw_polygon_create(va, 3, corner);
    ASSERT_NE(late, nullptr);
    EXPECT_EQ(rw_clump_attach_polygon(shape, late), late);
    EXPECT_EQ(rw_vertex_array_add(va, 1, 1, 1), 0);
    EXPECT_EQ(rw_error_take(), RW_ERR_BAD_STATE);
    EXPECT_NE(rw_clump_finish(shape), nullptr);
    EXPECT_EQ(rw_clump_set_vertex_uv(shape, 1, 33, 0), nullptr);
    EXPECT_EQ(rw_error_take(), RW_ERR_BAD_VALUE);
    rw_clump_destroy(shape);
    rw_clump_destroy(c);
}

namespace {

// Passed through each visit as its untyped data pointer. It counts the callbacks made and can name
// one clump to be destroyed on the way.
struct Visit {
    int seen = 0;
    Clump* victim = nullptr;
};

Clump* destroy_self(Clump* c, void* data) {
    auto* v = static_cast<Visit*>(data);
    ++v->seen;
    rw_clump_destroy(c);
    return c;  // dangling, but the visit only compares it with null
}

// Clears the victim after destroying it, so the callbacks that follow don't destroy the same clump
// again.
Clump* destroy_victim(Clump* c, void* data) {
    auto* v = static_cast<Visit*>(data);
    ++v->seen;
    if (v->victim) {
        rw_clump_destroy(v->victim);
        v->victim = nullptr;
    }
    return c;
}

// Destroys the whole clump, and the visited polygon with it, from inside the visit over that
// clump's polygons. The pointer returned is dangling and must not be followed.
Polygon* destroy_owner(Polygon* p, void* data) {
    ++static_cast<Visit*>(data)->seen;
    rw_clump_destroy(rw_polygon_get_clump(p));
    return p;
}

// Returns a non-null clump on purpose, so that the pending error alone can be what stops the
// visit.
Clump* raise_error(Clump* c, void* data) {
    ++static_cast<Visit*>(data)->seen;
    rw_error_set(42);
    return c;
}

Clump* count(Clump* c, void* data) {
    ++static_cast<Visit*>(data)->seen;
    return c;
}

}  // namespace

TEST_F(KitCore, VisitsSurviveDestroyingWhatTheyVisit) {
    Clump* root = rw_clump_create(0, 0);
    Clump* kids[4];
    for (Clump*& k : kids) k = rw_clump_add_child(root, rw_clump_create(0, 0));
    // Each child destroys itself: all four are seen, the root survives.
    Visit v;
    EXPECT_EQ(rw_clump_for_all_children(root, destroy_self, &v), root);
    // The visit has to find the next child without reading the one just destroyed, or it would not
    // reach all four.
    EXPECT_EQ(v.seen, 4);
    EXPECT_EQ(rw_clump_child_count(root), 0);
    // A child destroyed by the callback before its turn is skipped.
    for (Clump*& k : kids) k = rw_clump_add_child(root, rw_clump_create(0, 0));
    v = Visit{0, kids[2]};
    EXPECT_EQ(rw_clump_for_all_children(root, destroy_victim, &v), root);
    // The first callback destroys the third child, which leaves the first, second and fourth to be
    // seen.
    EXPECT_EQ(v.seen, 3);
    // The whole hierarchy, children first: destroying each as it comes, the
    // root last, ends the visit with null.
    v = Visit{};
    // Three children are left from the visit before, and the root makes the fourth call. The root
    // is gone afterwards, so the test does not destroy it again.
    EXPECT_EQ(rw_clump_for_all_clumps_data(root, destroy_self, &v), nullptr);
    EXPECT_EQ(v.seen, 4);
    EXPECT_EQ(rw_error_get(), 0);
    // Polygons: destroying their clump stops the visit.
    Clump* c = quad(0, 0, 1, 1, 1);
    // A second polygon gives the visit something left to do, so a count of 1 shows that it really
    // stopped. The temporary vector lives until the call has returned.
    rw_clump_add_polygon(c, 3, std::vector<int>{1, 2, 3}.data());
    v = Visit{};
    EXPECT_EQ(rw_clump_for_all_polygons_data(c, destroy_owner, &v), nullptr);
    EXPECT_EQ(v.seen, 1);
}

TEST_F(KitCore, VisitsStopWhenAnErrorIsRaised) {
    Clump* root = rw_clump_create(0, 0);
    for (int i = 0; i < 3; ++i) rw_clump_add_child(root, rw_clump_create(0, 0));
    Visit v;
    EXPECT_EQ(rw_clump_for_all_children(root, raise_error, &v), nullptr);
    EXPECT_EQ(v.seen, 1);
    // Reads the code without clearing it. It must stay pending for the next visit.
    EXPECT_EQ(rw_error_get(), 42);
    // An error pending before a visit neither stops it nor is lost.
    v = Visit{};
    EXPECT_EQ(rw_clump_for_all_children(root, count, &v), root);
    EXPECT_EQ(v.seen, 3);
    EXPECT_EQ(rw_error_take(), 42);
    rw_clump_destroy(root);
}

TEST_F(KitCore, SceneLightsDestroyedByTheirVisit) {
    Scene* s = rw_scene_create();
    for (int i = 0; i < 3; ++i) rw_scene_add_light(s, rw_light_create(RW_LIGHT_POINT, 0, 0, 0, 0.5f));
    Light* spare = rw_light_create(RW_LIGHT_DIRECTIONAL, 0, -1, 0, 2.0f);
    // The 2.0 asked for is brought down to 1.
    EXPECT_EQ(rw_light_get_brightness(spare), 1.0f);  // clamped
    EXPECT_EQ(rw_light_get_scene(spare), rw_scene_default());
    // The spare light went to the default scene at creation, so it is not counted here.
    EXPECT_EQ(rw_scene_light_count(s), 3);
    // The destroy function itself serves as the callback, so each light vanishes during its own
    // turn.
    EXPECT_EQ(rw_scene_for_all_lights(s, rw_light_destroy), s);
    EXPECT_EQ(rw_scene_light_count(s), 0);
    Light* copy = rw_light_duplicate(spare);
    RwV3 d;
    rw_light_get_direction(copy, &d);
    // For a directional light the three numbers at creation are its direction, and the duplicate
    // carries them over.
    expect_near(d, {0, -1, 0});
    // This destroys the spare light as well, since it lives in the default scene. Its pointer must
    // not be used after this.
    EXPECT_EQ(rw_scene_for_all_lights(rw_scene_default(), rw_light_destroy), rw_scene_default());
    EXPECT_EQ(rw_scene_light_count(rw_scene_default()), 0);
    EXPECT_EQ(rw_light_destroy(nullptr), 1);
    EXPECT_EQ(rw_light_create(4, 0, 0, 0, 1), nullptr);
    EXPECT_EQ(rw_error_take(), RW_ERR_BAD_MODE);
    rw_scene_destroy(s);
}

TEST_F(KitCore, ErrorStateKeepsTheFirst) {
    EXPECT_EQ(rw_error_get(), 0);
    rw_error_set_details(5, 12, "vertexx");
    rw_error_set(3);
    // The later code 3 is dropped because 5 is still pending. The number and text set along with 5
    // stay too.
    EXPECT_EQ(rw_error_get(), 5);
    EXPECT_EQ(rw_error_number(), 12);
    EXPECT_STREQ(rw_error_text(), "vertexx");
    // Taking returns the code and clears the whole state, so a second take gives 0 and the text is
    // empty.
    EXPECT_EQ(rw_error_take(), 5);
    EXPECT_EQ(rw_error_take(), 0);
    EXPECT_STREQ(rw_error_text(), "");
    EXPECT_STREQ(rw_error_message(RW_ERR_NO_MEMORY), "out of memory");
    // Failing calls return null or 0 and record their code.
    EXPECT_EQ(rw_clump_set_tag(nullptr, 1), nullptr);
    EXPECT_EQ(rw_error_take(), RW_ERR_NULL);
    uint8_t data[6] = {1, 2, 3, 4, 5, 6};
    EXPECT_EQ(rw_swap_bytes(data, 6, 3), 0);
    EXPECT_EQ(rw_error_take(), RW_ERR_ELEMENT_SIZE);
    // Swapping in pairs turns 1 2 3 4 5 6 into 2 1 4 3 6 5.
    EXPECT_EQ(rw_swap_bytes(data, 6, 2), 1);
    EXPECT_EQ(data[0], 2);
    EXPECT_EQ(data[5], 5);
    // Works on the result of the pair swap and reverses only its first four bytes: 2 1 4 3 becomes
    // 3 4 1 2.
    EXPECT_EQ(rw_swap_bytes(data, 4, 4), 1);
    EXPECT_EQ(data[0], 3);
    EXPECT_EQ(data[3], 2);
}

TEST_F(KitCore, MaterialsCopyOnWrite) {
    const int base = rw_material_depth();
    rw_material_push();
    // A material has to be made private before it is changed, since polygons and other stack
    // entries may share the current one.
    Material* red = rw_material_make_private();
    rw_material_set_color(red, 1, 0, 0);
    Clump* c = rw_clump_create(3, 3);
    // The points (0, 0), (1, 1) and (2, 4) do not lie on one line, so the triangle has an area.
    for (int i = 0; i < 3; ++i) rw_clump_add_vertex(c, static_cast<float>(i), static_cast<float>(i * i), 0);
    const int tri[3] = {1, 2, 3};
    Polygon* a = rw_clump_add_polygon(c, 3, tri);
    // A change after the polygon was made leaves the polygon's colour alone.
    Material* blue = rw_material_make_private();
    // The first polygon still holds the red material, so making the current one private has to
    // yield a different material.
    EXPECT_NE(blue, red);
    rw_material_set_color(blue, 0, 0, 1);
    Polygon* b = rw_clump_add_polygon(c, 3, tri);
    RwReal rgb[3];
    rw_polygon_get_color(a, rgb);
    EXPECT_EQ(rgb[0], 1.0f);
    rw_polygon_get_color(b, rgb);
    EXPECT_EQ(rgb[2], 1.0f);
    // An entry pushed shares the material below until it is changed.
    rw_material_push();
    EXPECT_EQ(rw_material_current(), blue);
    // The new entry still shares blue with the one below. Setting the opacity on blue directly
    // would change both entries and the second polygon.
    rw_material_set_opacity(rw_material_make_private(), 0.5f);
    EXPECT_EQ(rw_material_get_opacity(blue), 1.0f);
    rw_material_pop();
    EXPECT_EQ(rw_material_current(), blue);
    // Changing one polygon of two that share a material copies it first.
    Polygon* b2 = rw_clump_add_polygon(c, 3, tri);
    EXPECT_EQ(rw_polygon_get_material(b2), rw_polygon_get_material(b));
    // The setter separates the material by itself, so no private copy is asked for here. The other
    // polygon keeps its ambient of 0.
    rw_polygon_set_ambient(b2, 0.7f);
    EXPECT_NE(rw_polygon_get_material(b2), rw_polygon_get_material(b));
    EXPECT_EQ(rw_polygon_get_ambient(b), 0.0f);
    EXPECT_EQ(rw_polygon_get_ambient(b2), 0.7f);
    // Reset gives the defaults; the bottom of the stack never pops.
    Material* fresh = rw_material_reset();
    EXPECT_EQ(rw_material_get_light_sampling(fresh), RW_FACET);
    EXPECT_EQ(rw_material_get_geometry_sampling(fresh), RW_SOLID);
    EXPECT_EQ(rw_material_get_texture_modes(fresh), RW_TEX_LIT);
    EXPECT_EQ(rw_material_set_texture_modes(fresh, 8), nullptr);
    EXPECT_EQ(rw_error_take(), RW_ERR_TEXTURE_MODES);
    while (rw_material_depth() > base) rw_material_pop();
    // Pops more often than the starting depth needs, to show that the last entry stays and the
    // depth ends at 1.
    for (int i = 0; i < 3; ++i) rw_material_pop();
    EXPECT_EQ(rw_material_depth(), 1);
    rw_clump_destroy(c);
}

TEST_F(KitCore, FinishMergeAndDuplicate) {
    Clump* c = quad(0, 0, 2, 2, 0);
    RwV3 n;
    rw_clump_get_vertex_normal(c, 1, &n);
    expect_near(n, {0, 0, -1});
    // A normal given by the caller stays.
    rw_clump_set_vertex_normal(c, 2, 1, 0, 0);
    rw_clump_finish(c);
    rw_clump_get_vertex_normal(c, 2, &n);
    expect_near(n, {1, 0, 0});
    // The corner slots hold the box.
    RwV3 corner;
    rw_clump_get_vertex(c, 0, &corner);
    // Slot 0 is the corner with the largest x and y. The quad is flat, so z is 0 at both ends of
    // the box.
    expect_near(corner, {2, 2, 0});
    // Created with sizes of 0, yet it takes in four vertices and a polygon below, so these sizes
    // are not a limit.
    Clump* dst = rw_clump_create(0, 0);
    Matrix* m = rw_matrix_create();
    rw_matrix_translate(m, 0, 0, 5, RW_REPLACE);
    rw_clump_transform(c, m, RW_REPLACE);
    // Merging applies the source's own transform to what it copies: vertex 3 at (2, 2, 0) arrives
    // as (2, 2, 5).
    ASSERT_EQ(rw_clump_merge_geometry(dst, c, nullptr), dst);
    EXPECT_EQ(rw_clump_vertex_count(dst), 4);
    EXPECT_EQ(rw_clump_polygon_count(dst), 1);
    RwV3 p;
    rw_clump_get_vertex(dst, 3, &p);
    expect_near(p, {2, 2, 5});
    Clump* copy = rw_clump_duplicate(c);
    rw_clump_set_vertex(copy, 1, 9, 9, 9);
    // The source still reads (0, 0, 0). The duplicate has vertices of its own, and vertices are
    // read in local space, without the translation set above.
    rw_clump_get_vertex(c, 1, &p);
    expect_near(p, {0, 0, 0});
    // Unlike the vertices, the material is shared between the original and the duplicate.
    EXPECT_EQ(rw_polygon_get_material(rw_clump_get_polygon(copy, 0)), rw_polygon_get_material(rw_clump_get_polygon(c, 0)));
    rw_clump_destroy(copy);
    rw_clump_destroy(dst);
    rw_clump_destroy(c);
    rw_matrix_destroy(m);
}

TEST_F(KitCore, CameraTurnsInItsOwnFrame) {
    Camera* cam = rw_camera_create(64, 48, nullptr);
    RwV3 at, up;
    rw_camera_pan(cam, 90);  // turns right
    rw_camera_get_look_at(cam, &at);
    expect_near(at, {1, 0, 0});
    // The tilt follows the pan. About the world's x axis it would leave a view along (1, 0, 0)
    // unchanged; about the camera's own right axis it ends at (0, -1, 0).
    rw_camera_tilt(cam, 90);  // looks down
    rw_camera_get_look_at(cam, &at);
    expect_near(at, {0, -1, 0});
    // Drops the pan and tilt, so that the roll starts from the initial frame.
    rw_camera_reset(cam);
    rw_camera_roll(cam, 90);
    rw_camera_get_look_up(cam, &up);
    expect_near(up, {-1, 0, 0});
    rw_camera_reset(cam);
    rw_camera_set_look_at(cam, 0, 0, -1);
    // The up vector given is not perpendicular to the view along -z. Its z part is removed,
    // leaving (0, 1, 0), so the view direction has to be set first.
    rw_camera_set_look_up(cam, 0, 1, 1);
    rw_camera_get_look_up(cam, &up);
    expect_near(up, {0, 1, 0});
    rw_camera_move(cam, 1, 2, 3);  // right is now -x, at -z
    RwV3 pos;
    rw_camera_get_position(cam, &pos);
    // One step right is -1 on x, two up is +2 on y, and three ahead is -3 on z.
    expect_near(pos, {-1, 2, -3});
    // A view window with no width is refused.
    EXPECT_EQ(rw_camera_set_viewwindow(cam, 0, 1), nullptr);
    EXPECT_EQ(rw_error_take(), RW_ERR_BAD_VALUE);
    EXPECT_EQ(rw_camera_destroy(nullptr), 1);
    rw_camera_destroy(cam);
}
