// Clumps: vertices, polygons, the hierarchy, matrices, visits, finishing
// (normals, boxes, render lists), merging and duplicating.
#include <cmath>
#include <cstring>
#include <new>

#include "platform/kit3d/kit_internal.h"

namespace {

// Builds and owns trees of polygon meshes: callers add vertices and polygons, link clumps into a
// hierarchy, and read back normals, boxes and triangle lists. Geometry edits only set a dirty
// flag, and finish() later recomputes the derived data when a reader goes through clump_refresh()
// or asks for it outright. Each vertex list starts with RW_CORNER_SLOTS reserved entries for the
// box corners, so public vertex indices start at 1 after them. Destruction goes through
// destroy_tree(), which holds back the freeing of clumps while a visit runs. Failures set an error
// code and mostly return null.
KitList<Clump> g_clumps;
KitList<VertexArray> g_arrays;
// Holds only polygons without an owner: rw_polygon_create adds them, and attaching or destroying
// them takes them out.
KitList<Polygon> g_loose_polygons;

// Lets a pointer-returning function record its error and leave in one statement.
template <class T>
T* fail(int code) {
    rw_error_set(code);
    return nullptr;
}

// Maps a public index to its entry, or null when out of range. Index 1 lands at position
// RW_CORNER_SLOTS, the first real vertex; index 0 is the last box corner and 1 - RW_CORNER_SLOTS
// is the first, at position 0.
Vertex* slot(std::vector<Vertex>& v, int index) {
    const long at = static_cast<long>(index) + (RW_CORNER_SLOTS - 1);
    if (at < 0 || at >= static_cast<long>(v.size())) return nullptr;
    return &v[static_cast<size_t>(at)];
}

const Vertex* slot(const std::vector<Vertex>& v, int index) {
    return slot(const_cast<std::vector<Vertex>&>(v), index);
}

int vertex_count(const std::vector<Vertex>& v) { return static_cast<int>(v.size()) - RW_CORNER_SLOTS; }

// Sets up an empty list: the corner slots must exist before any vertex is appended, or the index
// mapping in slot() would be off. Sets no error code itself; the callers do that on false.
bool grow_vertices(std::vector<Vertex>& v, int room) {
    try {
        v.reserve(static_cast<size_t>(RW_CORNER_SLOTS + (room > 0 ? room : 16)));
        v.resize(RW_CORNER_SLOTS);
        return true;
    } catch (...) {
        return false;
    }
}

// The count after the push is also the 1-based index of the new vertex, so the return value can be
// used directly in a polygon.
int append_vertex(std::vector<Vertex>& v, RwReal x, RwReal y, RwReal z) {
    try {
        Vertex nv;
        nv.p = {x, y, z};
        v.push_back(nv);
    } catch (...) {
        return rw_error_set(RW_ERR_NO_MEMORY);
    }
    return vertex_count(v);
}

// Checks indices against [lo, hi] and collapses repeated neighbours.
bool make_indices(int n, const int* in, int lo, int hi, std::vector<int>* out) {
    // With input 1, 1, 2, 3, 1 the second 1 is dropped as a repeat and the last 1 as equal to the
    // first, leaving 1, 2, 3. At least one index always remains, so finish() never divides by zero
    // corners. Results of one or two indices are accepted; they simply produce no triangles.
    if (!in) return rw_error_set(RW_ERR_NULL), false;
    if (n < 1) return rw_error_set(RW_ERR_BAD_VALUE), false;
    // The whole input is checked before out is touched, so later code can dereference slot()
    // without testing for null.
    for (int i = 0; i < n; ++i)
        if (in[i] < lo || in[i] > hi) return rw_error_set(RW_ERR_BAD_INDEX), false;
    try {
        out->clear();
        out->reserve(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i)
            if (out->empty() || out->back() != in[i]) out->push_back(in[i]);
        while (out->size() > 1 && out->back() == out->front()) out->pop_back();
    } catch (...) {
        return rw_error_set(RW_ERR_NO_MEMORY), false;
    }
    return true;
}

// Takes its own reference on the current material, or on the default one when that yields null, so
// p->material can be read without a check. The caller still has to set the indices and the owner
// or vertex array.
Polygon* new_polygon() {
    auto* p = new (std::nothrow) Polygon;
    if (!p) return fail<Polygon>(RW_ERR_NO_MEMORY);
    p->material = material_ref(rw_material_current());
    if (!p->material) p->material = material_ref(material_default());
    return p;
}

// Drops the material reference and the memory only; the caller must already have taken the polygon
// out of any list that holds it.
void free_polygon(Polygon* p) {
    material_unref(p->material);
    delete p;
}

// Each neighbour pointer is patched, or the parent's first or last pointer when there is no
// neighbour on that side. A clump without a parent is left as it is.
void unlink_from_parent(Clump* c) {
    Clump* p = c->parent;
    if (!p) return;
    if (c->prev) c->prev->next = c->next;
    else p->first_child = c->next;
    if (c->next) c->next->prev = c->prev;
    else p->last_child = c->prev;
    c->parent = c->next = c->prev = nullptr;
}

// Appends at the end, so siblings keep the order in which they were added. The child must be
// unlinked already, since its old links are overwritten here without patching its former
// neighbours.
void link_child(Clump* parent, Clump* child) {
    child->parent = parent;
    child->prev = parent->last_child;
    child->next = nullptr;
    if (parent->last_child) parent->last_child->next = child;
    else parent->first_child = child;
    parent->last_child = child;
}

// Tears down the clump with everything below it. It does not unlink c from its own parent, so
// callers do that first.
void destroy_tree(Clump* c) {
    while (c->first_child) {
        Clump* k = c->first_child;
        // Unlinking advances c->first_child, which is what makes this loop end.
        unlink_from_parent(k);
        destroy_tree(k);
    }
    if (c->scene) scene_detach_clump(c);
    for (Polygon* p : c->polys) free_polygon(p);
    c->polys.clear();
    texture_unref(c->sprite);
    c->sprite = nullptr;
    // A vertex array whose vertices were taken over lives exactly as long as its clump.
    if (c->source) {
        g_arrays.remove(c->source);
        delete c->source;
        c->source = nullptr;
    }
    g_clumps.remove(c);
    // During a visit, snapshots may still hold this pointer, so the memory stays until later and
    // the flag tells the visitors to skip it. Polygons are not deferred: they are already gone at
    // this point.
    c->dead = true;
    if (kit_visiting()) kit_defer_free_clump(c);
    else delete c;
}

// Newell's normal of a polygon (unit length, or zero when degenerate).
RwV3 polygon_normal(const std::vector<Vertex>& v, const Polygon* p) {
    RwV3 n{0, 0, 0};
    const size_t k = p->idx.size();
    // Sums over every edge, including the closing one, so corners need not be exactly coplanar.
    // For the square (0,0,0), (1,0,0), (1,1,0), (0,1,0) only the third edge contributes, n.z = (1
    // - 0) * (1 + 1) = 2, which normalizes to (0,0,1). Counter-clockwise corners thus face the
    // viewer.
    for (size_t i = 0; i < k; ++i) {
        const RwV3& a = slot(v, p->idx[i])->p;
        const RwV3& b = slot(v, p->idx[(i + 1) % k])->p;
        n.x += (a.y - b.y) * (a.z + b.z);
        n.y += (a.z - b.z) * (a.x + b.x);
        n.z += (a.x - b.x) * (a.y + b.y);
    }
    if (!v3_normalize(&n)) n = {0, 0, 0};
    return n;
}

// Triangles of a polygon: a fan when convex, else ears clipped in the plane
// of its normal.
void triangulate(Clump* c, uint32_t pi, const Polygon* p) {
    // Appends to c->tris and relies on p->normal being up to date. Triangles store positions in
    // c->verts, corner slots included, rather than public indices, together with the polygon's
    // number pi.
    const size_t k = p->idx.size();
    if (k < 3) return;
    auto at = [&](size_t i) { return static_cast<uint32_t>(p->idx[i] + (RW_CORNER_SLOTS - 1)); };
    // 2D projection dropping the normal's largest axis.
    const RwV3 n = p->normal;
    const float ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
    // The axis pairs are cyclic (x,y), (y,z), (z,x), so the projection keeps the winding and only
    // the sign of the dropped component can reverse it. A zero normal ends up in the (y,z) case
    // with sign 0, which counts as positive.
    int u = 0, w = 1;
    float sign = n.z;
    if (ax >= ay && ax >= az) u = 1, w = 2, sign = n.x;
    else if (ay >= az) u = 2, w = 0, sign = n.y;
    auto coord = [&](size_t i, int axis) {
        const RwV3& q = c->verts[at(i)].p;
        return axis == 0 ? q.x : axis == 1 ? q.y : q.z;
    };
    // Twice the signed area of a, b, d in the projection, positive when the corner turns the same
    // way as the polygon as a whole.
    auto cross = [&](size_t a, size_t b, size_t d) {
        const float x1 = coord(b, u) - coord(a, u), y1 = coord(b, w) - coord(a, w);
        const float x2 = coord(d, u) - coord(a, u), y2 = coord(d, w) - coord(a, w);
        return (x1 * y2 - y1 * x2) * (sign < 0 ? -1.0f : 1.0f);
    };
    bool convex = true;
    // Only a strictly negative turn makes the polygon concave, so corners lying on a straight edge
    // still allow the fan.
    for (size_t i = 0; i < k && convex; ++i)
        if (cross(i, (i + 1) % k, (i + 2) % k) < 0) convex = false;
    if (convex || k == 3) {
        // A quad gives (0,1,2) and (0,2,3).
        for (size_t i = 1; i + 1 < k; ++i) c->tris.push_back({at(0), at(i), at(i + 1), pi});
        return;
    }
    // Ears are cut from a ring of corner numbers. Take (0,0), (4,0), (1,1), (0,4), with a reflex
    // corner 2: the ear at corner 0 is refused because corner 2 lies inside it, the ear at corner
    // 1 gives triangle (0,1,2), and the remaining ring 0, 2, 3 is emitted after the loop.
    std::vector<size_t> ring(k);
    for (size_t i = 0; i < k; ++i) ring[i] = i;
    size_t guard = 0;
    while (ring.size() > 3 && guard++ < k * k) {
        bool clipped = false;
        for (size_t i = 0; i < ring.size(); ++i) {
            const size_t a = ring[(i + ring.size() - 1) % ring.size()], b = ring[i], d = ring[(i + 1) % ring.size()];
            // Reflex and flat corners cannot be ears.
            if (cross(a, b, d) <= 0) continue;
            bool inside = false;
            for (size_t q : ring) {
                if (q == a || q == b || q == d) continue;
                // Points on the border count as inside, so an ear that merely touches another
                // corner is refused as well.
                if (cross(a, b, q) >= 0 && cross(b, d, q) >= 0 && cross(d, a, q) >= 0) {
                    inside = true;
                    break;
                }
            }
            if (inside) continue;
            c->tris.push_back({at(a), at(b), at(d), pi});
            ring.erase(ring.begin() + static_cast<long>(i));
            clipped = true;
            break;
        }
        // With no ear left, as can happen for degenerate outlines, the rest of the ring is emitted
        // as a plain fan below.
        if (!clipped) break;
    }
    for (size_t i = 1; i + 1 < ring.size(); ++i) c->tris.push_back({at(ring[0]), at(ring[i]), at(ring[i + 1]), pi});
}

// Recomputes all derived data. The order matters: polygon normals come first, because both the
// vertex normals and triangulate() read them.
void finish(Clump* c) {
    std::vector<Vertex>& v = c->verts;
    for (Polygon* p : c->polys) {
        p->normal = polygon_normal(v, p);
        RwV3 s{0, 0, 0};
        for (int i : p->idx) {
            const RwV3& q = slot(v, i)->p;
            s.x += q.x;
            s.y += q.y;
            s.z += q.z;
        }
        // The centre is the average of the corners, not the centroid of the area.
        const float k = static_cast<float>(p->idx.size());
        p->centre = {s.x / k, s.y / k, s.z / k};
    }
    // Vertex normals not given: the mean of the normals of the polygons around.
    for (Vertex& q : v)
        if (!q.has_normal) q.n = {0, 0, 0};
    // Each polygon adds its unit normal once per corner, so large and small polygons weigh the
    // same. Normals set by the caller are skipped here and kept.
    for (Polygon* p : c->polys)
        for (int i : p->idx) {
            Vertex* q = slot(v, i);
            if (q->has_normal) continue;
            q->n.x += p->normal.x;
            q->n.y += p->normal.y;
            q->n.z += p->normal.z;
        }
    // A vertex used by no polygon, or whose polygon normals cancel out, keeps a zero normal.
    for (Vertex& q : v)
        if (!q.has_normal && !v3_normalize(&q.n)) q.n = {0, 0, 0};
    // Box of the vertices.
    c->box_valid = v.size() > RW_CORNER_SLOTS;
    if (c->box_valid) {
        // Starts from the first real vertex, so the corner slots never widen the box they are
        // derived from.
        RwV3 lo = v[RW_CORNER_SLOTS].p, hi = lo;
        for (size_t i = RW_CORNER_SLOTS; i < v.size(); ++i) {
            const RwV3& q = v[i].p;
            lo = {std::fmin(lo.x, q.x), std::fmin(lo.y, q.y), std::fmin(lo.z, q.z)};
            hi = {std::fmax(hi.x, q.x), std::fmax(hi.y, q.y), std::fmax(hi.z, q.z)};
        }
        c->box_min = lo;
        c->box_max = hi;
        // The bits of the slot number pick the side: bit 0 for x, bit 1 for y, bit 2 for z. Slot 5
        // therefore gets the high x, low y and high z.
        for (int i = 0; i < RW_CORNER_SLOTS; ++i)
            v[static_cast<size_t>(i)].p = {(i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z};
    }
    try {
        c->tris.clear();
        // One extra entry closes the last range, so polygon i owns the triangles from tri_start[i]
        // up to tri_start[i + 1]. A convex quad followed by a triangle gives 0, 2, 3; flat_start
        // works alike over corners and gives 0, 4, 7.
        c->tri_start.assign(c->polys.size() + 1, 0);
        for (size_t i = 0; i < c->polys.size(); ++i) {
            c->tri_start[i] = static_cast<uint32_t>(c->tris.size());
            triangulate(c, static_cast<uint32_t>(i), c->polys[i]);
        }
        c->tri_start[c->polys.size()] = static_cast<uint32_t>(c->tris.size());
        c->flat.clear();
        c->flat_start.assign(c->polys.size() + 1, 0);
        for (size_t i = 0; i < c->polys.size(); ++i) {
            c->flat_start[i] = static_cast<uint32_t>(c->flat.size());
            for (int k : c->polys[i]->idx) c->flat.push_back(static_cast<uint32_t>(k + RW_CORNER_SLOTS - 1));
        }
        c->flat_start[c->polys.size()] = static_cast<uint32_t>(c->flat.size());
    } catch (...) {
        // Half-built lists would leave ranges pointing past the end, so everything is reset to
        // empty ranges, one per polygon.
        c->tris.clear();
        c->tri_start.assign(c->polys.size() + 1, 0);
        c->flat.clear();
        c->flat_start.assign(c->polys.size() + 1, 0);
    }
    c->dirty = false;
}

// The clump is registered at once, so from here on it must be released through rw_clump_destroy,
// not by a plain delete.
Clump* new_clump() {
    auto* c = new (std::nothrow) Clump;
    if (!c) return fail<Clump>(RW_ERR_NO_MEMORY);
    c->matrix = m4_identity();
    c->joint = m4_identity();
    g_clumps.add(c);
    return c;
}

// Calls fn for the root and all its descendants. The full order is collected before the first
// call, so fn may relink or destroy clumps without upsetting the walk. A root with children A and
// B, where A has child A1, is visited as A1, A, B, root.
template <class Fn>
Clump* visit_tree(Clump* root, Fn fn) {
    if (!root) return fail<Clump>(RW_ERR_NULL);
    VisitScope scope;
    std::vector<Clump*> order;
    // Children before parents: a post-order walk.
    struct Frame {
        Clump* c;
        Clump* next_child;
    };
    std::vector<Frame> st{{root, root->first_child}};
    while (!st.empty()) {
        Frame& f = st.back();
        if (f.next_child) {
            Clump* k = f.next_child;
            // Must come before the push: push_back may move the stack's storage and leave f
            // dangling.
            f.next_child = k->next;
            st.push_back({k, k->first_child});
        } else {
            order.push_back(f.c);
            st.pop_back();
        }
    }
    for (Clump* c : order) {
        // Destroyed by an earlier callback; the memory is still readable because destroy_tree()
        // defers the free during visits.
        if (c->dead) continue;
        // Stops early with null when the callback says so, when an error was raised meanwhile, or
        // when the root itself was destroyed.
        if (!fn(c) || scope.error_raised() || root->dead) return nullptr;
    }
    return root;
}

template <class Fn>
Clump* visit_polygons(Clump* c, Fn fn) {
    if (!c) return fail<Clump>(RW_ERR_NULL);
    VisitScope scope;
    // The count is fixed up front, so polygons added by the callback are not visited. The second
    // bound in the loop covers a list that has become shorter.
    const size_t n = c->polys.size();
    for (size_t i = 0; i < n && i < c->polys.size(); ++i) {
        if (!fn(c->polys[i]) || scope.error_raised() || c->dead) return nullptr;
    }
    return c;
}

// Widens lo..hi by the boxes of all descendants of c, but not of c itself. to_world must be the
// world matrix of c.
void collect_box(const Clump* c, const M4& to_world, bool* any, RwV3* lo, RwV3* hi) {
    for (const Clump* k = c->first_child; k; k = k->next) {
        clump_refresh(const_cast<Clump*>(k));
        // The left factor applies first: joint, then the clump's own matrix, then the parent's
        // world matrix, the same order as in clump_world().
        const M4 w = m4_mul(m4_mul(k->joint, k->matrix), to_world);
        if (k->box_valid) {
            // All the corners are transformed, because after a rotation the extremes may come from
            // any of them.
            for (int i = 0; i < 8; ++i) {
                RwV3 q{(i & 1) ? k->box_max.x : k->box_min.x, (i & 2) ? k->box_max.y : k->box_min.y,
                       (i & 4) ? k->box_max.z : k->box_min.z};
                q = m4_point(w, q);
                // The first point starts the box; otherwise the zeros passed in would always be
                // part of it.
                if (!*any) *lo = *hi = q, *any = true;
                *lo = {std::fmin(lo->x, q.x), std::fmin(lo->y, q.y), std::fmin(lo->z, q.z)};
                *hi = {std::fmax(hi->x, q.x), std::fmax(hi->y, q.y), std::fmax(hi->z, q.z)};
            }
        }
        // Done even when k has no vertices, since its children may have some.
        collect_box(k, w, any, lo, hi);
    }
}

// Copy on write: a material with more than one reference is duplicated before a change, so other
// polygons that use it keep their look. If copying fails, the polygon keeps the old material and
// null is returned.
Polygon* mutable_material(Polygon* p) {
    if (!p) return fail<Polygon>(RW_ERR_NULL);
    if (p->material->refs > 1) {
        Material* copy = rw_material_duplicate(p->material);
        if (!copy) return nullptr;
        material_unref(p->material);
        p->material = copy;
    }
    return p;
}

}  // namespace

KitList<Clump>& kit_clumps() { return g_clumps; }
KitList<VertexArray>& kit_vertex_arrays() { return g_arrays; }
KitList<Polygon>& kit_polygons() { return g_loose_polygons; }

void clump_refresh(Clump* c) {
    if (c->dirty) finish(c);
}

// Walks from the clump up to its root, multiplying each parent on the right so that the innermost
// transform applies first. Nothing is cached, so the cost grows with depth.
M4 clump_world(const Clump* c) {
    M4 w = m4_mul(c->joint, c->matrix);
    for (const Clump* p = c->parent; p; p = p->parent) w = m4_mul(w, m4_mul(p->joint, p->matrix));
    return w;
}

// ---- vertex arrays ---------------------------------------------------------------------

VertexArray* rw_vertex_array_create(int n) {
    auto* va = new (std::nothrow) VertexArray;
    // A non-positive n is fine here; it only selects the default reservation.
    if (!va || !grow_vertices(va->v, n)) {
        delete va;
        return fail<VertexArray>(RW_ERR_NO_MEMORY);
    }
    g_arrays.add(va);
    return va;
}

int rw_vertex_array_destroy(VertexArray* va) {
    if (!va || va->taken_by) return 1;  // a clump's goes with the clump
    g_arrays.remove(va);
    delete va;
    return 1;
}

int rw_vertex_array_add(VertexArray* va, RwReal x, RwReal y, RwReal z) {
    if (!va) return rw_error_set(RW_ERR_NULL);
    // Once a clump has taken the vertices, edits must go through the clump, which tracks its dirty
    // state.
    if (va->taken_by) return rw_error_set(RW_ERR_BAD_STATE);
    return append_vertex(va->v, x, y, z);
}

VertexArray* rw_vertex_array_set(VertexArray* va, int index, RwReal x, RwReal y, RwReal z) {
    if (!va) return fail<VertexArray>(RW_ERR_NULL);
    if (va->taken_by) return fail<VertexArray>(RW_ERR_BAD_STATE);
    // Unlike rw_clump_set_vertex, this also accepts the corner slots, that is indices from 1 -
    // RW_CORNER_SLOTS up to 0.
    Vertex* q = slot(va->v, index);
    if (!q) return fail<VertexArray>(RW_ERR_BAD_INDEX);
    q->p = {x, y, z};
    return va;
}

VertexArray* rw_vertex_array_set_extra(VertexArray* va, int index, uint32_t w0, uint32_t w1, uint32_t w2) {
    if (!va) return fail<VertexArray>(RW_ERR_NULL);
    if (va->taken_by) return fail<VertexArray>(RW_ERR_BAD_STATE);
    Vertex* q = slot(va->v, index);
    if (!q) return fail<VertexArray>(RW_ERR_BAD_INDEX);
    q->extra[0] = w0;
    q->extra[1] = w1;
    q->extra[2] = w2;
    return va;
}

int rw_vertex_array_count(const VertexArray* va) {
    if (!va) return 0;
    // After a takeover the array's own list is empty, so the count comes from the clump.
    return vertex_count(va->taken_by ? va->taken_by->verts : va->v);
}

// ---- clumps ------------------------------------------------------------------------------

Clump* rw_clump_create(int vertex_room, int polygon_room) {
    Clump* c = new_clump();
    if (!c) return nullptr;
    if (!grow_vertices(c->verts, vertex_room)) {
        // Destroying first and setting the error afterwards makes sure the memory error is the
        // last one recorded.
        rw_clump_destroy(c);
        return fail<Clump>(RW_ERR_NO_MEMORY);
    }
    try {
        c->polys.reserve(static_cast<size_t>(polygon_room > 0 ? polygon_room : 8));
    } catch (...) {
        rw_clump_destroy(c);
        return fail<Clump>(RW_ERR_NO_MEMORY);
    }
    return c;
}

Clump* rw_clump_create_from_vertices(VertexArray* va, int polygon_room) {
    if (!va) return fail<Clump>(RW_ERR_NULL);
    if (va->taken_by) return fail<Clump>(RW_ERR_BAD_STATE);
    Clump* c = rw_clump_create(0, polygon_room);
    if (!c) return nullptr;
    // Moves the vertices without copying. The array's list brings its own corner slots along, so
    // indices of polygons made against the array stay valid in the clump.
    c->verts.swap(va->v);
    va->v.clear();
    // The two now point at each other: taken_by blocks further edits and a separate destroy of the
    // array, and source lets destroy_tree() delete it with the clump.
    va->taken_by = c;
    c->source = va;
    return c;
}

// Null, or a clump already destroyed but not yet freed during a visit, is accepted and ignored.
// Always returns 1.
int rw_clump_destroy(Clump* c) {
    if (!c || c->dead) return 1;
    unlink_from_parent(c);
    destroy_tree(c);
    return 1;
}

// Copies the clump and its children recursively. Vertices and polygons are duplicated, while
// materials and the sprite are shared by reference. The copy starts with no parent, scene or
// source array.
static Clump* duplicate_tree(const Clump* c) {
    Clump* d = new_clump();
    if (!d) return nullptr;
    try {
        d->verts = c->verts;
        d->polys.reserve(c->polys.size());
        for (const Polygon* p : c->polys) {
            auto* q = new Polygon;
            q->owner = d;
            q->idx = p->idx;
            q->material = material_ref(p->material);
            q->tag = p->tag;
            q->normal = p->normal;
            q->centre = p->centre;
            d->polys.push_back(q);
        }
        // The render lists hold positions and polygon numbers, not pointers, so they can be copied
        // as they are; dirty is copied too, so a stale original yields a stale copy that is
        // rebuilt on demand.
        d->tris = c->tris;
        d->tri_start = c->tri_start;
        d->flat = c->flat;
        d->flat_start = c->flat_start;
    } catch (...) {
        rw_clump_destroy(d);
        return fail<Clump>(RW_ERR_NO_MEMORY);
    }
    d->tag = c->tag;
    // Only the pointer is copied, so both clumps refer to the same user data.
    d->user_data = c->user_data;
    d->hints = c->hints;
    d->axis = c->axis;
    d->render_state = c->render_state;
    d->matrix = c->matrix;
    d->joint = c->joint;
    d->dirty = c->dirty;
    d->sprite = texture_ref(c->sprite);
    d->box_min = c->box_min;
    d->box_max = c->box_max;
    d->box_valid = c->box_valid;
    for (const Clump* k = c->first_child; k; k = k->next) {
        Clump* dk = duplicate_tree(k);
        if (!dk) {
            // Also releases the children that have already been linked to d.
            rw_clump_destroy(d);
            return nullptr;
        }
        link_child(d, dk);
    }
    return d;
}

Clump* rw_clump_duplicate(const Clump* c) {
    if (!c) return fail<Clump>(RW_ERR_NULL);
    return duplicate_tree(c);
}

// Returns the 1-based index of the new vertex.
int rw_clump_add_vertex(Clump* c, RwReal x, RwReal y, RwReal z) {
    if (!c) return rw_error_set(RW_ERR_NULL);
    c->dirty = true;
    return append_vertex(c->verts, x, y, z);
}

Clump* rw_clump_set_vertex(Clump* c, int index, RwReal x, RwReal y, RwReal z) {
    if (!c) return fail<Clump>(RW_ERR_NULL);
    // Indices below 1 are refused because finish() overwrites the corner slots.
    Vertex* q = index >= 1 ? slot(c->verts, index) : nullptr;
    if (!q) return fail<Clump>(RW_ERR_BAD_INDEX);
    q->p = {x, y, z};
    c->dirty = true;
    return c;
}

const Clump* rw_clump_get_vertex(const Clump* c, int index, RwV3* out) {
    if (!c || !out) return fail<const Clump>(RW_ERR_NULL);
    // Indices from 0 down to 1 - RW_CORNER_SLOTS read the box corners as the last finish() wrote
    // them.
    const Vertex* q = slot(c->verts, index);
    if (!q) return fail<const Clump>(RW_ERR_BAD_INDEX);
    *out = q->p;
    return c;
}

Clump* rw_clump_set_vertex_normal(Clump* c, int index, RwReal x, RwReal y, RwReal z) {
    if (!c) return fail<Clump>(RW_ERR_NULL);
    Vertex* q = index >= 1 ? slot(c->verts, index) : nullptr;
    if (!q) return fail<Clump>(RW_ERR_BAD_INDEX);
    q->n = {x, y, z};
    // Makes finish() keep this normal instead of deriving one. The value is stored as given,
    // without normalizing.
    q->has_normal = 1;
    c->dirty = true;
    return c;
}

const Clump* rw_clump_get_vertex_normal(const Clump* c, int index, RwV3* out) {
    if (!c || !out) return fail<const Clump>(RW_ERR_NULL);
    // Derived normals exist only after finish(), so a pending change is worked in first. The cast
    // is needed because the refresh writes into the clump.
    clump_refresh(const_cast<Clump*>(c));
    const Vertex* q = slot(c->verts, index);
    if (!q) return fail<const Clump>(RW_ERR_BAD_INDEX);
    *out = q->n;
    return c;
}

Clump* rw_clump_set_vertex_uv(Clump* c, int index, RwReal u, RwReal v) {
    if (!c) return fail<Clump>(RW_ERR_NULL);
    Vertex* q = index >= 1 ? slot(c->verts, index) : nullptr;
    if (!q) return fail<Clump>(RW_ERR_BAD_INDEX);
    // Written as a negated range test so that NaN, which fails every comparison, is rejected too.
    if (!(u >= 0.0f && u <= 32.0f && v >= 0.0f && v <= 32.0f)) return fail<Clump>(RW_ERR_BAD_VALUE);
    q->u = u;
    q->v = v;
    // The clump is not marked dirty, because finish() derives nothing from texture coordinates.
    return c;
}

const Clump* rw_clump_get_vertex_uv(const Clump* c, int index, RwReal* u, RwReal* v) {
    if (!c || !u || !v) return fail<const Clump>(RW_ERR_NULL);
    const Vertex* q = slot(c->verts, index);
    if (!q) return fail<const Clump>(RW_ERR_BAD_INDEX);
    *u = q->u;
    *v = q->v;
    return c;
}

int rw_clump_vertex_count(const Clump* c) { return c ? vertex_count(c->verts) : 0; }
int rw_clump_polygon_count(const Clump* c) { return c ? static_cast<int>(c->polys.size()) : 0; }

Polygon* rw_clump_add_polygon(Clump* c, int n, const int* indices) {
    if (!c) return fail<Polygon>(RW_ERR_NULL);
    std::vector<int> idx;
    // The lower bound of 1 keeps box corners out of polygons made this way; only rw_polygon_create
    // allows them.
    if (!make_indices(n, indices, 1, vertex_count(c->verts), &idx)) return nullptr;
    Polygon* p = new_polygon();
    if (!p) return nullptr;
    p->idx.swap(idx);
    p->owner = c;
    try {
        c->polys.push_back(p);
    } catch (...) {
        free_polygon(p);
        return fail<Polygon>(RW_ERR_NO_MEMORY);
    }
    c->dirty = true;
    return p;
}

// Moves a loose polygon into the clump, which owns it from then on. Its indices are checked again,
// since the clump may have fewer vertices than the array it was made against.
Polygon* rw_clump_attach_polygon(Clump* c, Polygon* p) {
    if (!c || !p) return fail<Polygon>(RW_ERR_NULL);
    if (p->owner) return fail<Polygon>(RW_ERR_BAD_STATE);
    for (int i : p->idx)
        if (!slot(c->verts, i)) return fail<Polygon>(RW_ERR_BAD_INDEX);
    try {
        // Pushed before the loose list is touched, so running out of memory leaves the polygon
        // loose and unchanged.
        c->polys.push_back(p);
    } catch (...) {
        return fail<Polygon>(RW_ERR_NO_MEMORY);
    }
    g_loose_polygons.remove(p);
    p->owner = c;
    p->va = nullptr;
    c->dirty = true;
    return p;
}

Polygon* rw_clump_get_polygon(Clump* c, int i) {
    if (!c) return fail<Polygon>(RW_ERR_NULL);
    // Polygon numbers start at 0, unlike vertex indices.
    if (i < 0 || static_cast<size_t>(i) >= c->polys.size()) return fail<Polygon>(RW_ERR_BAD_INDEX);
    return c->polys[static_cast<size_t>(i)];
}

Clump* rw_clump_finish(Clump* c) {
    if (!c) return fail<Clump>(RW_ERR_NULL);
    // Runs even when the clump is not dirty, whereas clump_refresh() would skip it.
    finish(c);
    return c;
}

Clump* rw_clump_set_build_hold(Clump* c, int hold) {
    if (!c) return fail<Clump>(RW_ERR_NULL);
    c->hold = hold ? 1 : 0;
    return c;
}

int rw_clump_get_build_hold(const Clump* c) { return c ? c->hold : 0; }

// Appends transformed copies of the vertices and polygons of src to dst; src is unchanged. Without
// a matrix, the world matrix of src is used, and the results are stored directly as local
// coordinates of dst.
Clump* rw_clump_merge_geometry(Clump* dst, const Clump* src, const Matrix* through) {
    if (!dst || !src) return fail<Clump>(RW_ERR_NULL);
    // Merging into itself would raise the bound of the vertex loop with every append and could
    // move the vertex being read.
    if (dst == src) return fail<Clump>(RW_ERR_BAD_STATE);
    const M4 t = through ? kit_matrix_m4(through) : clump_world(src);
    M4 inv;
    const bool has_inv = m4_invert(t, &inv);
    // Zero can mean unmapped because indices in dst start at 1.
    std::vector<int> map(src->verts.size(), 0);  // src position -> dst index, 0 unmapped
    try {
        auto map_vertex = [&](int index) {
            const size_t at = static_cast<size_t>(index + RW_CORNER_SLOTS - 1);
            if (map[at] == 0) {
                const Vertex& q = src->verts[at];
                Vertex nv = q;
                nv.p = m4_point(t, q.p);
                if (q.has_normal) {
                    // Normals use the transposed inverse so they stay perpendicular under uneven
                    // scaling. With x scaled by 2, inv.m[0][0] is 0.5 and a normal along (1,1,0)
                    // turns towards (0.5,1,0). A matrix without an inverse falls back to
                    // transforming the normal as a direction.
                    RwV3 n = has_inv ? RwV3{v3_dot(q.n, {inv.m[0][0], inv.m[0][1], inv.m[0][2]}),
                                            v3_dot(q.n, {inv.m[1][0], inv.m[1][1], inv.m[1][2]}),
                                            v3_dot(q.n, {inv.m[2][0], inv.m[2][1], inv.m[2][2]})}
                                     : m4_vector(t, q.n);
                    if (!v3_normalize(&n)) n = {0, 0, 0};
                    nv.n = n;
                }
                dst->verts.push_back(nv);
                map[at] = vertex_count(dst->verts);
            }
            return map[at];
        };
        // Maps the real vertices first, so they land in order: with 4 vertices in dst, source
        // indices 1 to 3 become 5 to 7. Box corners are copied only when a polygon below uses
        // them, and become ordinary vertices.
        for (int i = 1; i <= vertex_count(src->verts); ++i) map_vertex(i);
        dst->polys.reserve(dst->polys.size() + src->polys.size());
        for (const Polygon* p : src->polys) {
            auto* q = new Polygon;
            q->owner = dst;
            q->idx.reserve(p->idx.size());
            for (int i : p->idx) q->idx.push_back(map_vertex(i));
            q->material = material_ref(p->material);
            q->tag = p->tag;
            dst->polys.push_back(q);
        }
    } catch (...) {
        return fail<Clump>(RW_ERR_NO_MEMORY);
    }
    dst->dirty = true;
    return dst;
}

// ---- hierarchy -----------------------------------------------------------------------------

Clump* rw_clump_add_child(Clump* parent, Clump* child) {
    if (!parent || !child) return fail<Clump>(RW_ERR_NULL);
    // Walks up from the new parent; meeting the child there, or parent and child being the same,
    // would close a loop and make the tree walks endless.
    for (const Clump* p = parent; p; p = p->parent)
        if (p == child) return fail<Clump>(RW_ERR_BAD_STATE);
    // A clump directly in a scene leaves it on gaining a parent. Together with the unlink below,
    // this makes the call a move from wherever the child was.
    if (child->scene) scene_detach_clump(child);
    unlink_from_parent(child);
    link_child(parent, child);
    return child;
}

// The child is kept alive with its subtree but joins nothing else, so the caller has to attach or
// destroy it. A clump without a parent is returned unchanged.
Clump* rw_clump_remove_child(Clump* child) {
    if (!child) return fail<Clump>(RW_ERR_NULL);
    unlink_from_parent(child);
    return child;
}

Clump* rw_clump_get_parent(const Clump* c) { return c ? c->parent : nullptr; }
Clump* rw_clump_get_first_child(const Clump* c) { return c ? c->first_child : nullptr; }
Clump* rw_clump_get_next_sibling(const Clump* c) { return c ? c->next : nullptr; }
int rw_clump_child_count(const Clump* c) {
    int n = 0;
    for (const Clump* k = c ? c->first_child : nullptr; k; k = k->next) ++n;
    return n;
}

// Searches depth first, testing each clump before its descendants, and never tests c itself.
// Finding nothing returns null without setting an error.
Clump* rw_clump_find_by_tag(Clump* c, int tag) {
    if (!c) return fail<Clump>(RW_ERR_NULL);
    for (Clump* k = c->first_child; k; k = k->next) {
        if (k->tag == tag) return k;
        if (Clump* f = rw_clump_find_by_tag(k, tag)) return f;
    }
    return nullptr;
}

// Visits direct children only, from a snapshot, so the callback may unlink or destroy them. A null
// from the callback ends the visit, and this function then returns null too.
Clump* rw_clump_for_all_children(Clump* c, RwClumpDataFn fn, void* data) {
    if (!c || !fn) return fail<Clump>(RW_ERR_NULL);
    VisitScope scope;
    std::vector<Clump*> kids;
    for (Clump* k = c->first_child; k; k = k->next) kids.push_back(k);
    for (Clump* k : kids) {
        if (k->dead) continue;
        if (!fn(k, data) || scope.error_raised() || c->dead) return nullptr;
    }
    return c;
}

// The callback's null return is the signal to stop; visit_tree() checks c and sets the order.
Clump* rw_clump_for_all_clumps(Clump* c, RwClumpFn fn) {
    if (!fn) return fail<Clump>(RW_ERR_NULL);
    return visit_tree(c, [&](Clump* k) { return fn(k) != nullptr; });
}
Clump* rw_clump_for_all_clumps_data(Clump* c, RwClumpDataFn fn, void* data) {
    if (!fn) return fail<Clump>(RW_ERR_NULL);
    return visit_tree(c, [&](Clump* k) { return fn(k, data) != nullptr; });
}
Clump* rw_clump_for_all_clumps_real(Clump* c, RwClumpRealFn fn, RwReal value) {
    if (!fn) return fail<Clump>(RW_ERR_NULL);
    return visit_tree(c, [&](Clump* k) { return fn(k, value) != nullptr; });
}
Clump* rw_clump_for_all_polygons(Clump* c, RwPolygonFn fn) {
    if (!fn) return fail<Clump>(RW_ERR_NULL);
    return visit_polygons(c, [&](Polygon* p) { return fn(p) != nullptr; });
}
Clump* rw_clump_for_all_polygons_data(Clump* c, RwPolygonDataFn fn, void* data) {
    if (!fn) return fail<Clump>(RW_ERR_NULL);
    return visit_polygons(c, [&](Polygon* p) { return fn(p, data) != nullptr; });
}
Clump* rw_clump_for_all_polygons_real(Clump* c, RwPolygonRealFn fn, RwReal value) {
    if (!fn) return fail<Clump>(RW_ERR_NULL);
    return visit_polygons(c, [&](Polygon* p) { return fn(p, value) != nullptr; });
}

// ---- properties ------------------------------------------------------------------------------

Clump* rw_clump_set_tag(Clump* c, int tag) {
    if (!c) return fail<Clump>(RW_ERR_NULL);
    c->tag = tag;
    return c;
}
int rw_clump_get_tag(const Clump* c) { return c ? c->tag : 0; }
Clump* rw_clump_set_user_data(Clump* c, void* data) {
    if (!c) return fail<Clump>(RW_ERR_NULL);
    c->user_data = data;
    return c;
}
void* rw_clump_get_user_data(const Clump* c) { return c ? c->user_data : nullptr; }

static Clump* set_hints(Clump* c, int mask, int how) {
    if (!c) return fail<Clump>(RW_ERR_NULL);
    // Only the three lowest bits are valid, so the mask must be 0 to 7.
    if (mask < 0 || mask >= 8) return fail<Clump>(RW_ERR_BAD_HINTS);
    // Mode 0 replaces, 1 adds and anything else removes. From hints 5, adding 2 gives 7, and
    // removing 1 from that gives 6.
    c->hints = how == 0 ? mask : how == 1 ? (c->hints | mask) : (c->hints & ~mask);
    return c;
}
Clump* rw_clump_set_hints(Clump* c, int mask) { return set_hints(c, mask, 0); }
Clump* rw_clump_add_hints(Clump* c, int mask) { return set_hints(c, mask, 1); }
Clump* rw_clump_remove_hints(Clump* c, int mask) { return set_hints(c, mask, 2); }
int rw_clump_get_hints(const Clump* c) { return c ? c->hints : 0; }

Clump* rw_clump_set_axis_alignment(Clump* c, int alignment) {
    if (!c) return fail<Clump>(RW_ERR_NULL);
    if (alignment < RW_ALIGN_NONE || alignment > RW_ALIGN_XYZ) return fail<Clump>(RW_ERR_BAD_MODE);
    c->axis = alignment;
    return c;
}
int rw_clump_get_axis_alignment(const Clump* c) { return c ? c->axis : 0; }

Clump* rw_clump_transform(Clump* c, const Matrix* m, int combine) {
    if (!c || !m) return fail<Clump>(RW_ERR_NULL);
    if (!combine_ok(combine)) return fail<Clump>(RW_ERR_BAD_MODE);
    // No dirty mark is needed: normals, boxes and lists are kept in local space and do not depend
    // on the matrices.
    m4_combine(&c->matrix, kit_matrix_m4(m), combine);
    return c;
}

// Same as rw_clump_transform, but on the joint matrix, which clump_world() applies before the
// clump's own matrix.
Clump* rw_clump_joint_transform(Clump* c, const Matrix* m, int combine) {
    if (!c || !m) return fail<Clump>(RW_ERR_NULL);
    if (!combine_ok(combine)) return fail<Clump>(RW_ERR_BAD_MODE);
    m4_combine(&c->joint, kit_matrix_m4(m), combine);
    return c;
}

const Clump* rw_clump_get_matrix(const Clump* c, Matrix* out) {
    if (!c || !out) return fail<const Clump>(RW_ERR_NULL);
    kit_matrix_set_m4(out, c->matrix);
    return c;
}

const Clump* rw_clump_get_joint_matrix(const Clump* c, Matrix* out) {
    if (!c || !out) return fail<const Clump>(RW_ERR_NULL);
    kit_matrix_set_m4(out, c->joint);
    return c;
}

const Clump* rw_clump_get_world_matrix(const Clump* c, Matrix* out) {
    if (!c || !out) return fail<const Clump>(RW_ERR_NULL);
    kit_matrix_set_m4(out, clump_world(c));
    return c;
}

const Clump* rw_clump_get_local_bbox(const Clump* c, RwV3* min, RwV3* max) {
    if (!c || !min || !max) return fail<const Clump>(RW_ERR_NULL);
    clump_refresh(const_cast<Clump*>(c));
    *min = c->box_min;
    *max = c->box_max;
    return c;
}

// For a clump with vertices, a and b are the transformed low and high corners of its own box.
// After a rotation they need not be the smallest and largest per axis: a quarter turn about z can
// send (1,2,0) to (-2,1,0). Children count only when the clump has no vertices itself.
const Clump* rw_clump_get_bbox(const Clump* c, RwV3* a, RwV3* b) {
    if (!c || !a || !b) return fail<const Clump>(RW_ERR_NULL);
    clump_refresh(const_cast<Clump*>(c));
    const M4 w = clump_world(c);
    if (c->box_valid) {
        *a = m4_point(w, c->box_min);
        *b = m4_point(w, c->box_max);
        return c;
    }
    bool any = false;
    RwV3 lo{0, 0, 0}, hi{0, 0, 0};
    collect_box(c, w, &any, &lo, &hi);
    // Nothing below has vertices either, so the box shrinks to the clump's origin in world space.
    if (!any) lo = hi = m4_point(w, {0, 0, 0});
    *a = lo;
    *b = hi;
    return c;
}

Clump* rw_clump_set_render_state(Clump* c, int state) {
    if (!c) return fail<Clump>(RW_ERR_NULL);
    if (state != RW_HIDDEN && state != RW_SHOWN) return fail<Clump>(RW_ERR_BAD_MODE);
    c->render_state = state;
    return c;
}
int rw_clump_get_render_state(const Clump* c) { return c ? c->render_state : 0; }
Scene* rw_clump_get_scene(const Clump* c) { return c ? c->scene : nullptr; }

// ---- polygons -------------------------------------------------------------------------------

Polygon* rw_polygon_create(VertexArray* va, int n, const int* indices) {
    if (!va) return fail<Polygon>(RW_ERR_NULL);
    std::vector<int> idx;
    const int count = vertex_count(va->taken_by ? va->taken_by->verts : va->v);
    // Box corners are allowed here, through indices from 1 - RW_CORNER_SLOTS up to 0. The polygon
    // stays loose until rw_clump_attach_polygon takes it.
    if (!make_indices(n, indices, 1 - RW_CORNER_SLOTS, count, &idx)) return nullptr;
    Polygon* p = new_polygon();
    if (!p) return nullptr;
    p->idx.swap(idx);
    p->va = va;
    g_loose_polygons.add(p);
    return p;
}

int rw_polygon_destroy(Polygon* p) {
    // A polygon owned by a clump is left alone and is freed with that clump.
    if (!p || p->owner) return 1;
    g_loose_polygons.remove(p);
    free_polygon(p);
    return 1;
}

int rw_polygon_get_vertices(const Polygon* p, int* out, int max) {
    if (!p) return rw_error_set(RW_ERR_NULL);
    const int n = static_cast<int>(p->idx.size());
    // Copies at most max indices but always returns the full count, so passing a null out asks for
    // the size. Five corners with max 3 write three entries and return 5.
    for (int i = 0; out && i < n && i < max; ++i) out[i] = p->idx[static_cast<size_t>(i)];
    return n;
}

Clump* rw_polygon_get_clump(const Polygon* p) { return p ? p->owner : nullptr; }

const Polygon* rw_polygon_get_normal(const Polygon* p, RwV3* out) {
    if (!p || !out) return fail<const Polygon>(RW_ERR_NULL);
    // Only an owned polygon can be refreshed; finish() works on a clump's polygons, so a loose one
    // has no normal computed yet.
    if (p->owner) clump_refresh(p->owner);
    *out = p->normal;
    return p;
}

Polygon* rw_polygon_set_material(Polygon* p, Material* m) {
    if (!p || !m) return fail<Polygon>(RW_ERR_NULL);
    // The new reference is taken before the old one is dropped, so setting the material the
    // polygon already has cannot free it in between.
    material_ref(m);
    material_unref(p->material);
    p->material = m;
    return p;
}

// Adds no reference; the caller must take one to keep the material beyond the polygon's use of it.
Material* rw_polygon_get_material(const Polygon* p) { return p ? p->material : nullptr; }

Polygon* rw_polygon_set_color(Polygon* p, RwReal r, RwReal g, RwReal b) {
    // Also handles a null p, so no separate check is needed before p->material is used.
    if (!mutable_material(p)) return nullptr;
    rw_material_set_color(p->material, r, g, b);
    return p;
}

Polygon* rw_polygon_set_color_v(Polygon* p, void* rgb) {
    if (!rgb) return fail<Polygon>(RW_ERR_NULL);
    // rgb must point to three consecutive RwReal values.
    const auto* c = static_cast<const RwReal*>(rgb);
    return rw_polygon_set_color(p, c[0], c[1], c[2]);
}

// Generates setters for single material values; each first makes the material private to the
// polygon through mutable_material().
#define POLY_SETTER(name, mat_setter)                 \
    Polygon* name(Polygon* p, RwReal v) {             \
        if (!mutable_material(p)) return nullptr;     \
        mat_setter(p->material, v);                   \
        return p;                                     \
    }
POLY_SETTER(rw_polygon_set_ambient, rw_material_set_ambient)
POLY_SETTER(rw_polygon_set_diffuse, rw_material_set_diffuse)
POLY_SETTER(rw_polygon_set_specular, rw_material_set_specular)
POLY_SETTER(rw_polygon_set_opacity, rw_material_set_opacity)
#undef POLY_SETTER

Polygon* rw_polygon_set_surface(Polygon* p, RwReal a, RwReal d, RwReal s) {
    if (!mutable_material(p)) return nullptr;
    rw_material_set_surface(p->material, a, d, s);
    return p;
}

Polygon* rw_polygon_set_texture(Polygon* p, Texture* t) {
    // The texture belongs to the material, so a shared material is split here as well, and other
    // polygons keep their texture.
    if (!mutable_material(p)) return nullptr;
    rw_material_set_texture(p->material, t);
    return p;
}

const Polygon* rw_polygon_get_color(const Polygon* p, RwReal rgb[3]) {
    if (!p || !rgb) return fail<const Polygon>(RW_ERR_NULL);
    std::memcpy(rgb, p->material->rgb, sizeof p->material->rgb);
    return p;
}
// Like the getters below, a null polygon gives 0 without setting an error.
RwReal rw_polygon_get_ambient(const Polygon* p) { return p ? p->material->ambient : 0.0f; }
RwReal rw_polygon_get_diffuse(const Polygon* p) { return p ? p->material->diffuse : 0.0f; }
RwReal rw_polygon_get_specular(const Polygon* p) { return p ? p->material->specular : 0.0f; }
RwReal rw_polygon_get_opacity(const Polygon* p) { return p ? p->material->opacity : 0.0f; }
Polygon* rw_polygon_set_tag(Polygon* p, int tag) {
    if (!p) return fail<Polygon>(RW_ERR_NULL);
    p->tag = tag;
    return p;
}
int rw_polygon_get_tag(const Polygon* p) { return p ? p->tag : 0; }
