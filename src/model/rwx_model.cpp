// The RWX modelling operations.
#include "model/rwx_model.h"

#include "core/mem.h"
#include "model/model_error.h"
#include "model/rwx_read.h"
#include "platform/kit3d/rw.h"

#include <cstdint>
#include <cstring>

namespace {

// Builds clumps from modelling calls, using the kit's modelling and material stacks, the joint
// stack and a chain of creation contexts held by the parse context. rwx_clump_begin opens a
// context whose slot 0 receives vertices and polygons, while inserted clumps take the later slots.
// rwx_clump_build merges the slots into one clump and passes it to the enclosing clump, the
// prototype or the caller. Begins and ends must nest, and the stack depths saved at a begin let
// its end, or a failure, unwind whatever was pushed since.
constexpr int kFirstSlots = 8;
// Room asked for when slot 0 is created; merge_slots asks for the exact totals instead.
constexpr int kSlotVertexRoom = 256;
constexpr int kSlotPolygonRoom = 8;

// Records the error itself, so callers just return their failure value on null.
RwxParseContext* context() {
    RwxParseContext* ctx = rwx_parse_context_current();
    if (!ctx) model_error(RW_ERR_NOT_OPEN);
    return ctx;
}

// The clump being built, or null with error 38.
Clump* building() {
    // rwx_clump_current gives null both without a parse context and without a clump, so the first
    // case is told apart here.
    if (!rwx_parse_context_current()) {
        model_error(RW_ERR_NOT_OPEN);
        return nullptr;
    }
    Clump* c = rwx_clump_current();
    if (!c) model_error(MODEL_ERR_NO_CLUMP);
    return c;
}

// cc must be the last in the chain: its next pointer is not looked at.
void unlink_innermost(RwxParseContext* ctx, RwxCreationContext* cc) {
    if (cc->previous)
        cc->previous->next = nullptr;
    else
        ctx->first_creation = nullptr;
    ctx->last_creation = cc->previous;
    cc->previous = nullptr;
}

// Pops the innermost creation context of any parse context.
bool pop_creation(RwxParseContext* ctx) {
    // A null ctx is reported as an unmatched end too.
    RwxCreationContext* cc = ctx ? ctx->last_creation : nullptr;
    if (!cc) {
        model_error(MODEL_ERR_UNMATCHED_END);
        return false;
    }
    // The context leaves the chain before it is freed, so the chain never points at freed memory.
    unlink_innermost(ctx, cc);
    // Depths still at -1 were not saved, and the unwinding skips those stacks. That lets a
    // half-finished rwx_clump_begin be undone here as well.
    rwx_unwind_stacks(cc->saved_modelling_depth, cc->saved_joint_depth, cc->saved_material_depth);
    rwx_creation_context_destroy(cc);
    return true;
}

// Written as "not greater than zero" so that an axis holding a NaN is refused along with (0, 0,
// 0).
bool zero_axis(float ax, float ay, float az) { return !(ax * ax + ay * ay + az * az > 0.0f); }

// Adapts the kit's setter to the polygon callback, with the material carried as the untyped data.
Polygon* set_material_on_polygon(Polygon* p, void* material) {
    return rw_polygon_set_material(p, static_cast<Material*>(material)) ? p : nullptr;
}

}  // namespace

// ---- stacks -------------------------------------------------------------------------------

void rwx_unwind_stacks(int modelling_depth, int joint_depth, int material_depth) {
    // A negative depth means leave this stack alone. From depth 5 with 2 saved, three entries are
    // popped; a stack already at or below the saved depth is not touched. The loop also stops when
    // a pop fails or the depth does not drop, so it cannot run for ever.
    if (modelling_depth >= 0) {
        for (int d = rw_modelling_depth(); d > modelling_depth; d = rw_modelling_depth())
            if (!rw_modelling_pop() || rw_modelling_depth() >= d) break;
    }
    // The joint stack may be missing, and is then skipped while the other two are still unwound.
    MatrixStack* joints = rwx_joint_stack();
    if (joint_depth >= 0 && joints) {
        for (int d = rw_matrix_stack_depth(joints); d > joint_depth; d = rw_matrix_stack_depth(joints))
            if (!rw_matrix_stack_pop(joints) || rw_matrix_stack_depth(joints) >= d) break;
    }
    if (material_depth >= 0) {
        for (int d = rw_material_depth(); d > material_depth; d = rw_material_depth())
            if (!rw_material_pop() || rw_material_depth() >= d) break;
    }
}

// ---- creation contexts ----------------------------------------------------------------

RwxCreationContext* rwx_creation_context_create() {
    auto* cc = static_cast<RwxCreationContext*>(mem_try_get(sizeof(RwxCreationContext)));
    if (!cc) {
        model_error(MODEL_ERR_NO_MEMORY);
        return nullptr;
    }
    // The allocations are tested together further down, after every field is set, because
    // rwx_creation_context_destroy reads them when it cleans up a partial context.
    cc->slots = static_cast<Clump**>(mem_try_get(kFirstSlots * static_cast<int>(sizeof(Clump*))));
    cc->capacity = kFirstSlots;
    // -1 means no slots in use, so the destroy loop does not touch the array even when its
    // allocation failed.
    cc->last_slot = -1;
    cc->matrix = rw_matrix_create();
    cc->joint = rw_matrix_create();
    cc->saved_modelling_depth = -1;
    cc->saved_joint_depth = -1;
    cc->saved_material_depth = -1;
    cc->previous = nullptr;
    cc->next = nullptr;
    if (!cc->slots || !cc->matrix || !cc->joint) {
        model_error(MODEL_ERR_NO_MEMORY);
        rwx_creation_context_destroy(cc);
        return nullptr;
    }
    return cc;
}

// Destroys the clumps still in the slots too, last slot first. It does not unlink cc, so a context
// in the chain must be unlinked beforehand, as pop_creation does.
void rwx_creation_context_destroy(RwxCreationContext* cc) {
    if (!cc) return;
    while (cc->last_slot >= 0) rwx_creation_context_drop_slot(cc);
    mem_free(cc->slots);
    rw_matrix_destroy(cc->matrix);
    rw_matrix_destroy(cc->joint);
    mem_free(cc);
}

// Appends at the end of the chain: first_creation is the outermost clump and last_creation the
// innermost.
RwxCreationContext* rwx_creation_context_push() {
    RwxParseContext* ctx = context();
    if (!ctx) return nullptr;
    RwxCreationContext* cc = rwx_creation_context_create();
    if (!cc) return nullptr;
    cc->previous = ctx->last_creation;
    if (ctx->last_creation)
        ctx->last_creation->next = cc;
    else
        ctx->first_creation = cc;
    ctx->last_creation = cc;
    return cc;
}

int rwx_creation_context_pop() {
    RwxParseContext* ctx = context();
    return ctx && pop_creation(ctx) ? 1 : 0;
}

// Goes from the innermost outwards, so the saved stack depths are unwound in falling order.
void rwx_creation_context_free_all(RwxParseContext* ctx) {
    while (ctx && ctx->last_creation) pop_creation(ctx);
}

// Returns the new slot's index, or -1 on failure with the existing slots unchanged.
int rwx_creation_context_add_slot(RwxCreationContext* cc) {
    if (!cc) return -1;
    if (cc->last_slot + 1 >= cc->capacity) {
        // Grows by half: 8 slots become 12, then 18.
        const int capacity = cc->capacity + cc->capacity / 2;
        auto* slots = static_cast<Clump**>(mem_try_get(capacity * static_cast<int>(sizeof(Clump*))));
        if (!slots) {
            model_error(MODEL_ERR_NO_MEMORY);
            return -1;
        }
        // The array is full at this point, so the whole old capacity holds used slots.
        std::memcpy(slots, cc->slots, sizeof(Clump*) * static_cast<size_t>(cc->capacity));
        mem_free(cc->slots);
        cc->slots = slots;
        cc->capacity = capacity;
    }
    // The slot starts null so that dropping it before a clump is stored destroys no clump.
    cc->slots[++cc->last_slot] = nullptr;
    return cc->last_slot;
}

// Destroys the slot's clump as well, so a clump that must outlive the slot has to be kept out of
// it.
void rwx_creation_context_drop_slot(RwxCreationContext* cc) {
    if (!cc || cc->last_slot < 0) return;
    rw_clump_destroy(cc->slots[cc->last_slot]);
    cc->slots[cc->last_slot--] = nullptr;
}

// Slot 0 is the clump under construction; the slots after it hold inserted clumps and are not
// returned here.
Clump* rwx_clump_current() {
    RwxParseContext* ctx = rwx_parse_context_current();
    RwxCreationContext* cc = ctx ? ctx->last_creation : nullptr;
    return cc && cc->last_slot >= 0 ? cc->slots[0] : nullptr;
}

int rwx_clump_is_open() { return rwx_clump_current() ? 1 : 0; }

// ---- prototype lists ------------------------------------------------------------------

RwxPrototypeNode* rwx_proto_node_create(const char* name) {
    if (!name) {
        model_error(MODEL_ERR_NULL_ARG);
        return nullptr;
    }
    auto* node = static_cast<RwxPrototypeNode*>(mem_try_get(sizeof(RwxPrototypeNode)));
    const int len = static_cast<int>(std::strlen(name));
    // When the node could not be had the copy is not tried, so one null test covers both failures.
    char* copy = node ? static_cast<char*>(mem_try_get(len + 1)) : nullptr;
    if (!copy) {
        mem_free(node);
        model_error(MODEL_ERR_NO_MEMORY);
        return nullptr;
    }
    std::memcpy(copy, name, static_cast<size_t>(len) + 1);
    node->name = copy;
    node->clump = nullptr;
    node->next = nullptr;
    return node;
}

// Adds at the front, so a prototype defined again under the same name hides the earlier one from
// rwx_proto_node_find.
void rwx_proto_node_push(RwxParseContext* ctx, RwxPrototypeNode* node) {
    if (!ctx || !node) return;
    node->next = ctx->prototypes;
    ctx->prototypes = node;
}

// The comparison is exact, upper and lower case included.
RwxPrototypeNode* rwx_proto_node_find(const RwxParseContext* ctx, const char* name) {
    if (!ctx || !name) return nullptr;
    for (RwxPrototypeNode* n = ctx->prototypes; n; n = n->next)
        if (std::strcmp(n->name, name) == 0) return n;
    return nullptr;
}

// The node owns its name and its clump. The clump is still null when the prototype failed before
// rwx_proto_end stored one.
void rwx_proto_node_pop(RwxParseContext* ctx) {
    RwxPrototypeNode* node = ctx ? ctx->prototypes : nullptr;
    if (!node) return;
    ctx->prototypes = node->next;
    mem_free(node->name);
    rw_clump_destroy(node->clump);
    mem_free(node);
}

void rwx_proto_list_free(RwxParseContext* ctx) {
    while (ctx && ctx->prototypes) rwx_proto_node_pop(ctx);
}

// ---- models ---------------------------------------------------------------------------------

int rwx_model_begin() {
    RwxParseContext* ctx = context();
    if (!ctx) return 0;
    // A model may not begin inside a clump of the same parse context either, even one begun
    // outside a model.
    if (ctx->model_open || ctx->last_creation) return model_error(MODEL_ERR_MODEL_NESTED);
    MatrixStack* joints = rwx_joint_stack();
    // Taken before the pushes, so a failure partway through them unwinds just what was added.
    ctx->saved_modelling_depth = rw_modelling_depth();
    ctx->saved_joint_depth = rw_matrix_stack_depth(joints);
    ctx->saved_material_depth = rw_material_depth();
    // The model starts from identity matrices and a reset material on new stack entries, which
    // leaves the caller's entries as they were.
    const bool ok = rw_modelling_push() && rw_modelling_identity() && rw_matrix_stack_push(joints) &&
                    rw_matrix_identity(rw_matrix_stack_top(joints)) && rw_material_push() && rw_material_reset();
    if (!ok) {
        rwx_unwind_stacks(ctx->saved_modelling_depth, ctx->saved_joint_depth, ctx->saved_material_depth);
        ctx->saved_modelling_depth = ctx->saved_joint_depth = ctx->saved_material_depth = -1;
        return 0;
    }
    // Settings and prototypes are touched only once the stacks are ready, so a failed begin leaves
    // both alone.
    rwx_settings_save(ctx->model_settings);
    rwx_proto_list_free(ctx);
    ctx->model_open = 1;
    return 1;
}

int rwx_model_end() {
    RwxParseContext* ctx = context();
    if (!ctx) return 0;
    if (!ctx->model_open) return model_error(MODEL_ERR_UNMATCHED_END);
    // prototype_open is tested too because it can stay set with no creation context: a clump end
    // that closes the prototype's own clump fails but leaves the flag.
    if (ctx->last_creation || ctx->prototype_open) {
        // The reset unwinds the model's stacks too, so it runs while the model
        // is still marked open.
        rwx_parse_context_reset(ctx);
        return model_error(MODEL_ERR_CLUMP_OPEN);
    }
    ctx->model_open = 0;
    rwx_unwind_stacks(ctx->saved_modelling_depth, ctx->saved_joint_depth, ctx->saved_material_depth);
    ctx->saved_modelling_depth = ctx->saved_joint_depth = ctx->saved_material_depth = -1;
    // A zero first element stands for nothing saved. The array is cleared afterwards so that old
    // settings are not restored a second time.
    if (ctx->model_settings[0] != 0) rwx_settings_restore(ctx->model_settings);
    std::memset(ctx->model_settings, 0, sizeof ctx->model_settings);
    rwx_proto_list_free(ctx);
    return 1;
}

// ---- clumps ---------------------------------------------------------------------------------

int rwx_clump_begin() {
    RwxParseContext* ctx = context();
    if (!ctx) return 0;
    // A top clump stands outside any model or other clump. It starts from a reset material and
    // takes no placement from the current matrices.
    const bool top = !ctx->model_open && !ctx->last_creation;
    // Stays on through nested clumps, until rwx_clump_end finishes the outermost one.
    rw_set_deferred_build(1);
    RwxCreationContext* cc = rwx_creation_context_push();
    if (!cc) return 0;
    MatrixStack* joints = rwx_joint_stack();
    bool ok = true;
    // Each depth is saved just before its own push, so after a failure pop_creation unwinds the
    // stacks reached so far and skips the rest.
    cc->saved_material_depth = rw_material_depth();
    ok = rw_material_push() && (!top || rw_material_reset());
    if (ok) {
        cc->saved_modelling_depth = rw_modelling_depth();
        // The current matrix is where this clump sits in its surroundings; merge_slots applies it
        // at the end. It is copied before the identity is set, so vertices given inside are in the
        // clump's own space.
        ok = (top || rw_matrix_copy(cc->matrix, rw_modelling_matrix())) && rw_modelling_push() &&
             rw_modelling_identity();
    }
    if (ok) {
        cc->saved_joint_depth = rw_matrix_stack_depth(joints);
        ok = (top || rw_matrix_copy(cc->joint, rw_matrix_stack_top(joints))) && rw_matrix_stack_push(joints) &&
             rw_matrix_identity(rw_matrix_stack_top(joints));
    }
    // The slot must be number 0, since rwx_clump_current and merge_slots look for the main clump
    // there.
    if (ok) ok = rwx_creation_context_add_slot(cc) == 0;
    if (ok) {
        // The build hold stays on until rwx_clump_finish_cb lifts it.
        cc->slots[0] = rw_clump_create(kSlotVertexRoom, kSlotPolygonRoom);
        ok = cc->slots[0] && rw_clump_set_build_hold(cc->slots[0], 1);
    }
    if (!ok) {
        pop_creation(ctx);
        return 0;
    }
    return 1;
}

namespace {

// Moves every child of a slot under the result, keeping where it is.
bool adopt_children(Clump* result, Clump* slot, Matrix* scratch) {
    // A child's matrix is relative to its slot, so the slot's matrix is added after it: a child at
    // x = 1 in a slot moved by 5 ends at x = 6 under the result.
    if (!rw_clump_get_world_matrix(slot, scratch)) return false;
    // Asks for the first child again each time, relying on rw_clump_add_child to take the child
    // off the slot.
    while (Clump* child = rw_clump_get_first_child(slot)) {
        if (!rw_clump_transform(child, scratch, RW_POSTCONCAT) || !rw_clump_add_child(result, child)) return false;
    }
    return true;
}

// Returns a new clump or null, and leaves the slots to cc, which the caller pops in both cases.
Clump* merge_slots(RwxCreationContext* cc) {
    int vertices = 0;
    int polygons = 0;
    // Counting first lets the result be created with room for the geometry of all slots.
    for (int i = 0; i <= cc->last_slot; ++i) {
        vertices += rw_clump_vertex_count(cc->slots[i]);
        polygons += rw_clump_polygon_count(cc->slots[i]);
    }
    Clump* result = rw_clump_create(vertices, polygons);
    if (!result) return nullptr;
    Clump* first = cc->slots[0];
    bool ok = rw_clump_set_build_hold(result, 1) != nullptr;
    for (int i = 0; ok && i <= cc->last_slot; ++i) ok = rw_clump_merge_geometry(result, cc->slots[i], nullptr);
    // The placement saved at rwx_clump_begin becomes the result's own. Tag, user data, hints and
    // alignment come from slot 0, where the property calls put them; those of inserted clumps are
    // not carried over.
    ok = ok && rw_clump_transform(result, cc->matrix, RW_REPLACE) &&
         rw_clump_joint_transform(result, cc->joint, RW_REPLACE) &&
         rw_clump_set_tag(result, rw_clump_get_tag(first)) &&
         rw_clump_set_user_data(result, rw_clump_get_user_data(first)) &&
         rw_clump_set_hints(result, rw_clump_get_hints(first)) &&
         rw_clump_set_axis_alignment(result, rw_clump_get_axis_alignment(first));
    Matrix* scratch = ok ? rw_matrix_create() : nullptr;
    ok = ok && scratch;
    for (int i = 0; ok && i <= cc->last_slot; ++i) ok = adopt_children(result, cc->slots[i], scratch);
    rw_matrix_destroy(scratch);
    if (!ok) {
        rw_clump_destroy(result);
        return nullptr;
    }
    return result;
}

}  // namespace

// Closes the innermost clump. Once a creation context is found it is popped on every path, so a
// failed build does not leave the clump open.
Clump* rwx_clump_build() {
    RwxParseContext* ctx = context();
    RwxCreationContext* cc = ctx ? ctx->last_creation : nullptr;
    if (!cc) {
        if (ctx) model_error(MODEL_ERR_UNMATCHED_END);
        return nullptr;
    }
    Clump* first = cc->slots[0];
    // An inserted clump takes a second slot, so a clump made of nothing else is not counted as
    // empty.
    if (cc->last_slot == 0 && rw_clump_vertex_count(first) == 0 && rw_clump_polygon_count(first) == 0 &&
        rw_clump_child_count(first) == 0) {
        pop_creation(ctx);
        model_error(MODEL_ERR_EMPTY_CLUMP);
        return nullptr;
    }
    Clump* result = merge_slots(cc);
    // The slot clumps go; their geometry and children now belong to the result.
    pop_creation(ctx);
    if (!result) return nullptr;
    // After the pop, last_creation is the enclosing clump. The result becomes its child and is
    // still returned, but now belongs to that parent.
    if (ctx->last_creation) {
        if (!rw_clump_add_child(ctx->last_creation->slots[0], result)) {
            rw_clump_destroy(result);
            return nullptr;
        }
    } else if (ctx->prototype_open) {
        rw_clump_destroy(result);  // a prototype's clump ends with protoend
        model_error(MODEL_ERR_CLUMP_OPEN);
        return nullptr;
    }
    return result;
}

// The hold is lifted before the clump is finished; run over the hierarchy by rwx_clump_end.
Clump* rwx_clump_finish_cb(Clump* clump) {
    if (!rw_clump_set_build_hold(clump, 0)) return nullptr;
    return rw_clump_finish(clump);
}

// A nested clump, or one from an included file, comes back unfinished, with building still
// deferred. On failure both the return value and *out are null.
Clump* rwx_clump_end(Clump** out) {
    Clump* c = rwx_clump_build();
    RwxParseContext* ctx = rwx_parse_context_current();
    // Only the outermost clump of the outermost file finishes the hierarchy.
    if (c && ctx && !ctx->last_creation && rwx_parse_context_count() <= 2) {
        // Turned off before the walk, so that the clumps are finished with building no longer
        // deferred.
        rw_set_deferred_build(0);
        if (!rw_clump_for_all_clumps(c, rwx_clump_finish_cb)) {
            rw_clump_destroy(c);
            c = nullptr;
        }
    }
    if (out) *out = c;
    return c;
}

// ---- prototypes -----------------------------------------------------------------------------

int rwx_proto_begin(const char* name) {
    RwxParseContext* ctx = context();
    if (!ctx) return 0;
    // The checks come before anything is allocated or pushed, so a refused begin changes nothing.
    if (!ctx->model_open) return model_error(MODEL_ERR_PROTO_OUTSIDE_MODEL);
    if (ctx->last_creation) return model_error(MODEL_ERR_PROTO_IN_CLUMP);
    if (!name) return model_error(MODEL_ERR_NULL_ARG);
    RwxPrototypeNode* node = rwx_proto_node_create(name);
    if (!node) return 0;
    // Pushed before the clump begins, so the node stays at the head of the list for rwx_proto_end:
    // no other prototype can begin while this clump is open.
    rwx_proto_node_push(ctx, node);
    if (!rwx_clump_begin()) {
        rwx_proto_node_pop(ctx);
        return 0;
    }
    ctx->prototype_open = 1;
    return 1;
}

int rwx_proto_end() {
    RwxParseContext* ctx = context();
    if (!ctx) return 0;
    if (!ctx->model_open) return model_error(MODEL_ERR_PROTO_OUTSIDE_MODEL);
    if (!ctx->prototype_open || !ctx->last_creation) return model_error(MODEL_ERR_UNMATCHED_END);
    // A clump begun inside the prototype must end first.
    if (ctx->last_creation != ctx->first_creation) return model_error(MODEL_ERR_CLUMP_OPEN);
    // Cleared first because rwx_clump_build refuses an outermost clump while a prototype is open.
    ctx->prototype_open = 0;
    Clump* c = rwx_clump_build();
    if (!c) {
        // Without a clump the name is dropped too, and later instances report no prototype of that
        // name.
        rwx_proto_node_pop(ctx);
        return 0;
    }
    // The prototype owns the clump from here until its node is popped.
    ctx->prototypes->clump = c;
    return 1;
}

// ---- geometry -------------------------------------------------------------------------------

int rwx_add_vertex_to(Clump* clump, float x, float y, float z) {
    // The modelling matrix is applied now, so later transforms do not move the vertex. The return
    // value is its index, with 0 kept for failure.
    if (!clump) return model_error(MODEL_ERR_NULL_ARG);
    const RwV3 in{x, y, z};
    RwV3 out{};
    if (!rw_matrix_transform_point(rw_modelling_matrix(), &in, &out)) return 0;
    return rw_clump_add_vertex(clump, out.x, out.y, out.z);
}

int rwx_vertex(float x, float y, float z) { return rwx_vertex_ext(x, y, z, nullptr, nullptr); }

int rwx_vertex_ext(float x, float y, float z, const float* uv, const float* normal) {
    Clump* clump = building();
    if (!clump) return 0;
    const int index = rwx_add_vertex_to(clump, x, y, z);
    if (!index) return 0;
    if (uv && !rw_clump_set_vertex_uv(clump, index, uv[0], uv[1])) return 0;
    if (normal) {
        // Normals have their own transform, because a translation must not change a direction.
        const RwV3 in{normal[0], normal[1], normal[2]};
        RwV3 out{};
        if (!rw_matrix_transform_normal(rw_modelling_matrix(), &in, &out) ||
            !rw_clump_set_vertex_normal(clump, index, out.x, out.y, out.z))
            return 0;
    }
    return index;
}

namespace {

// The polygon takes the material current at this moment.
Polygon* add_polygon(int n, const int* indices) {
    Clump* clump = building();
    if (!clump) return nullptr;
    Polygon* p = rw_clump_add_polygon(clump, n, indices);
    if (!p || !rw_polygon_set_material(p, rw_material_current())) return nullptr;
    return p;
}

}  // namespace

int rwx_polygon(int n, const int* indices) { return add_polygon(n, indices) ? 1 : 0; }

int rwx_polygon_ext(int n, const int* indices, int tag) {
    Polygon* p = add_polygon(n, indices);
    // Polygon tags are cut to 16 bits: 70000 would be stored as 4464.
    return p && rw_polygon_set_tag(p, static_cast<int16_t>(tag)) ? 1 : 0;
}

int rwx_triangle(int a, int b, int c) {
    const int v[3] = {a, b, c};
    return rwx_polygon(3, v);
}

int rwx_triangle_ext(int a, int b, int c, int tag) {
    const int v[3] = {a, b, c};
    return rwx_polygon_ext(3, v, tag);
}

int rwx_quad(int a, int b, int c, int d) {
    const int v[4] = {a, b, c, d};
    return rwx_polygon(4, v);
}

int rwx_quad_ext(int a, int b, int c, int d, int tag) {
    const int v[4] = {a, b, c, d};
    return rwx_polygon_ext(4, v, tag);
}

// ---- inserted clumps ------------------------------------------------------------------------

int rwx_add_clump(Clump* clump) {
    if (!building()) return 0;
    if (!clump) return model_error(MODEL_ERR_NULL_ARG);
    // Needs no null tests, as building() has just found a clump in this very context.
    RwxCreationContext* cc = rwx_parse_context_current()->last_creation;
    const int slot = rwx_creation_context_add_slot(cc);
    if (slot < 0) return 0;
    // The clump is placed by the current matrix before it enters the slot. On failure the caller
    // therefore still owns it; on success the creation context does, and the clump goes when its
    // geometry has been merged.
    if (!rw_clump_transform(clump, rw_modelling_matrix(), RW_PRECONCAT)) {
        rwx_creation_context_drop_slot(cc);  // the slot is still empty
        return 0;
    }
    cc->slots[slot] = clump;
    return 1;
}

namespace {

// Joins the two walks: the caller goes over the clumps, this over the polygons of one clump.
Clump* set_material_cb(Clump* clump, void* material) {
    return rw_clump_for_all_polygons_data(clump, set_material_on_polygon, material);
}

}  // namespace

int rwx_add_clump_geometry(Clump* clump) {
    if (!building()) return 0;
    if (!clump) return model_error(MODEL_ERR_NULL_ARG);
    // Gives the inserted clump and those below it the current material in place of their own,
    // before ownership passes on.
    if (!rw_clump_for_all_clumps_data(clump, set_material_cb, rw_material_current())) return 0;
    return rwx_add_clump(clump);
}

namespace {

int include_copy(const Clump* clump, bool geometry) {
    if (!building()) return 0;
    if (!clump) return model_error(MODEL_ERR_NULL_ARG);
    // Works on a copy, so the source keeps its material and place and one prototype can be
    // instanced many times.
    Clump* copy = rw_clump_duplicate(clump);
    if (!copy) return 0;
    // Both calls leave the copy with us when they fail, so it is freed here.
    if (!(geometry ? rwx_add_clump_geometry(copy) : rwx_add_clump(copy))) {
        rw_clump_destroy(copy);
        return 0;
    }
    return 1;
}

int instance(const char* name, bool geometry) {
    RwxParseContext* ctx = context();
    if (!ctx) return 0;
    if (!name) return model_error(MODEL_ERR_NULL_ARG);
    const RwxPrototypeNode* node = rwx_proto_node_find(ctx, name);
    if (!node) return model_error(MODEL_ERR_NO_PROTOTYPE);
    // The name is listed from rwx_proto_begin but the clump arrives at rwx_proto_end, so a
    // prototype instanced inside its own body ends here.
    if (!node->clump) return model_error(MODEL_ERR_PROTO_NO_CLUMP);
    return include_copy(node->clump, geometry);
}

}  // namespace

int rwx_include(const Clump* clump) { return include_copy(clump, false); }
int rwx_include_geometry(const Clump* clump) { return include_copy(clump, true); }
int rwx_proto_instance(const char* name) { return instance(name, false); }
int rwx_proto_instance_geometry(const char* name) { return instance(name, true); }

// ---- transforms -----------------------------------------------------------------------------

int rwx_transform_begin() { return rw_modelling_push() ? 1 : 0; }

// Unlike rwx_material_end, an end too many is an error here.
int rwx_transform_end() {
    // A file never pops what was pushed before it began.
    if (rw_modelling_depth() <= rwx_stack_floor(0)) return model_error(RW_ERR_STACK);
    return rw_modelling_pop() ? 1 : 0;
}
// RW_PRECONCAT puts the new step ahead of those already there, so the latest call acts first on a
// point: a translation by 1, then a scale by 2, takes x = 1 to 3.
int rwx_translate(float x, float y, float z) { return rw_modelling_translate(x, y, z, RW_PRECONCAT) ? 1 : 0; }
int rwx_scale(float x, float y, float z) { return rw_modelling_scale(x, y, z, RW_PRECONCAT) ? 1 : 0; }

int rwx_rotate(float ax, float ay, float az, float degrees) {
    if (zero_axis(ax, ay, az)) return model_error(MODEL_ERR_ZERO_AXIS);
    return rw_modelling_rotate(ax, ay, az, degrees, RW_PRECONCAT) ? 1 : 0;
}

int rwx_identity() { return rw_modelling_identity() ? 1 : 0; }

// Replaces the current matrix instead of combining with it, so earlier transforms at this level
// are lost.
int rwx_transform(const float values[16]) {
    if (!values) return model_error(MODEL_ERR_NULL_ARG);
    return rw_matrix_set_elements(rw_modelling_matrix(), values) ? 1 : 0;
}

namespace {

// Gives the live top entry, so changes made through it alter the stack itself.
Matrix* joint_top() {
    MatrixStack* joints = rwx_joint_stack();
    if (!joints) {
        model_error(RW_ERR_NOT_OPEN);
        return nullptr;
    }
    return rw_matrix_stack_top(joints);
}

}  // namespace

int rwx_joint_transform_begin() {
    MatrixStack* joints = rwx_joint_stack();
    if (!joints) return model_error(RW_ERR_NOT_OPEN);
    return rw_matrix_stack_push(joints) ? 1 : 0;
}

int rwx_joint_transform_end() {
    MatrixStack* joints = rwx_joint_stack();
    if (!joints) return model_error(RW_ERR_NOT_OPEN);
    // The floors are numbered by stack: 0 modelling, 1 joint, 2 material.
    if (rw_matrix_stack_depth(joints) <= rwx_stack_floor(1)) return model_error(RW_ERR_STACK);
    return rw_matrix_stack_pop(joints) ? 1 : 0;
}

// Joint changes reach a clump through the copy rwx_clump_begin makes, so they affect nested clumps
// begun later, not the one already open.
int rwx_rotate_joint(float ax, float ay, float az, float degrees) {
    if (zero_axis(ax, ay, az)) return model_error(MODEL_ERR_ZERO_AXIS);
    Matrix* top = joint_top();
    return top && rw_matrix_rotate(top, ax, ay, az, degrees, RW_PRECONCAT) ? 1 : 0;
}

int rwx_identity_joint() {
    Matrix* top = joint_top();
    return top && rw_matrix_identity(top) ? 1 : 0;
}

int rwx_transform_joint(const float values[16]) {
    if (!values) return model_error(MODEL_ERR_NULL_ARG);
    Matrix* top = joint_top();
    return top && rw_matrix_set_elements(top, values) ? 1 : 0;
}

// ---- clump properties -----------------------------------------------------------------------

int rwx_tag(int tag) {
    // Sets the tag on slot 0, from where merge_slots copies it to the finished clump; the hint and
    // alignment calls below work the same way.
    Clump* c = building();
    return c && rw_clump_set_tag(c, tag) ? 1 : 0;
}

// Replaces the whole set of hints, where the two calls below add to it or take from it.
int rwx_hints(int mask) {
    Clump* c = building();
    return c && rw_clump_set_hints(c, mask) ? 1 : 0;
}

int rwx_add_hint(int mask) {
    Clump* c = building();
    return c && rw_clump_add_hints(c, mask) ? 1 : 0;
}

int rwx_remove_hint(int mask) {
    Clump* c = building();
    return c && rw_clump_remove_hints(c, mask) ? 1 : 0;
}

int rwx_axis_alignment(int alignment) {
    Clump* c = building();
    return c && rw_clump_set_axis_alignment(c, alignment) ? 1 : 0;
}
