// The RWX model script reader: parse contexts, the keyword table and the
// statements' handlers.
#include "model/rwx_read.h"

#include "core/mem.h"
#include "model/model.h"
#include "model/model_error.h"
#include "model/rwx_material.h"
#include "model/rwx_model.h"
#include "model/rwx_primitive.h"
#include "model/rwx_token.h"
#include "model/shape_formats.h"
#include "platform/kit3d/rw.h"

#include <cstring>
#include <string>

namespace {

// Passed to rw_matrix_stack_create in rwx_open as the capacity of the joint stack, which all parse
// contexts share.
constexpr int kJointStackCapacity = 8;

// Parse contexts form a doubly linked list from the base context to the file being read now.
// Statements work on the last one, so an included file gets a context of its own after its
// includer's and gives way to it again when popped.
RwxParseContext* g_first = nullptr;
RwxParseContext* g_last = nullptr;  // the current context
// Doubles as the open flag: rwx_open returns at once when it is set, and rwx_read refuses to run
// while it is null.
MatrixStack* g_joints = nullptr;

}  // namespace

// ---- settings -------------------------------------------------------------------------------

void rwx_settings_save(int settings[RWX_SETTING_COUNT]) {
    // The slot numbers are a private agreement with rwx_settings_restore: a setting added or moved
    // here must take the same slot there, or one setting's value would be written into another.
    settings[0] = rw_get_trace();
    settings[1] = rw_texture_get_dithering();
    settings[2] = rw_texture_get_gamma_correction();
    settings[3] = rw_texture_get_index_mode();
    settings[4] = rw_texture_get_index_remapping();
}

void rwx_settings_restore(const int settings[RWX_SETTING_COUNT]) {
    rw_set_trace(settings[0]);
    rw_texture_set_dithering(settings[1]);
    rw_texture_set_gamma_correction(settings[2]);
    rw_texture_set_index_mode(settings[3]);
    rw_texture_set_index_remapping(settings[4]);
}

// ---- parse contexts ---------------------------------------------------------------------------

RwxParseContext* rwx_parse_context_current() { return g_last; }

MatrixStack* rwx_joint_stack() { return g_joints; }

// The lowest depth the current context may count as its own. Stack 0 is modelling, 1 is joint and
// any other number is material. For example, a file whose context was created at modelling depth 3
// has a floor of 4, because rwx_read pushed one entry for it. With no context the answer is 1.
int rwx_stack_floor(int stack) {
    const RwxParseContext* ctx = g_last;
    if (!ctx) return 1;
    const int depth = stack == 0   ? ctx->created_modelling_depth
                      : stack == 1 ? ctx->created_joint_depth
                                   : ctx->created_material_depth;
    return depth + ctx->own_entries;
}

// Counts the base context too, so a count of 1 means that no file is being read.
int rwx_parse_context_count() {
    int n = 0;
    for (RwxParseContext* c = g_first; c; c = c->next) ++n;
    return n;
}

// Appends a context and makes it current. The depths and settings are recorded before the caller
// pushes anything, which lets rwx_parse_context_reset return to the state found here. The links,
// lists and own_entries are not assigned, so this relies on the block arriving zeroed.
RwxParseContext* rwx_parse_context_push() {
    auto* ctx = static_cast<RwxParseContext*>(mem_try_get(sizeof(RwxParseContext)));
    if (!ctx) {
        model_error(MODEL_ERR_NO_MEMORY);
        return nullptr;
    }
    // A depth of -1 means unset; rwx_unwind_stacks leaves a stack alone when given it.
    ctx->saved_modelling_depth = ctx->saved_joint_depth = ctx->saved_material_depth = -1;
    ctx->line = -1;
    rwx_settings_save(ctx->created_settings);
    ctx->created_modelling_depth = rw_modelling_depth();
    // Without a joint stack the depth is -1, so a later reset does not touch that stack.
    ctx->created_joint_depth = g_joints ? rw_matrix_stack_depth(g_joints) : -1;
    ctx->created_material_depth = rw_material_depth();
    ctx->previous = g_last;
    if (g_last)
        g_last->next = ctx;
    else
        g_first = ctx;
    g_last = ctx;
    return ctx;
}

// Empties the context but leaves it linked in the list. The stacks are unwound before the
// prototypes and the result are destroyed, and the kit settings found at creation come back last,
// so trace, dithering and gamma changes made by a file end with it.
void rwx_parse_context_reset(RwxParseContext* ctx) {
    if (!ctx) return;
    rwx_creation_context_free_all(ctx);  // innermost first, each unwinding its stacks
    // What the file pushed outside any clump or model goes too.
    rwx_unwind_stacks(ctx->created_modelling_depth, ctx->created_joint_depth, ctx->created_material_depth);
    rwx_proto_list_free(ctx);
    // Whoever wants to keep the result must take it out and null this field first, as rwx_read
    // does.
    rw_clump_destroy(ctx->result);
    ctx->result = nullptr;
    ctx->model_open = 0;
    ctx->prototype_open = 0;
    ctx->saved_modelling_depth = ctx->saved_joint_depth = ctx->saved_material_depth = -1;
    std::memset(ctx->model_settings, 0, sizeof ctx->model_settings);
    rwx_settings_restore(ctx->created_settings);
}

// Resets the context, then unlinks it from any position in the list, moving g_first or g_last when
// it stood at an end.
void rwx_parse_context_destroy(RwxParseContext* ctx) {
    if (!ctx) return;
    rwx_parse_context_reset(ctx);
    if (ctx->previous)
        ctx->previous->next = ctx->next;
    else if (g_first == ctx)
        g_first = ctx->next;
    if (ctx->next)
        ctx->next->previous = ctx->previous;
    else if (g_last == ctx)
        g_last = ctx->previous;
    mem_free(ctx);
}

// Ends the current context, whichever it is, so each push must be matched by one pop in reverse
// order. An empty list gives an error and 0.
int rwx_parse_context_pop() {
    if (!g_last) return model_error(MODEL_ERR_UNMATCHED_END);
    rwx_parse_context_destroy(g_last);
    return 1;
}

void rwx_parse_context_free_all() {
    while (g_last) rwx_parse_context_destroy(g_last);
}

// Starts afresh with a single base context, on which code outside any file can build. The push may
// fail, and this reports nothing; rwx_open finds out by looking at g_last.
void rwx_parse_context_init() {
    rwx_parse_context_free_all();
    rw_set_deferred_build(0);
    rwx_parse_context_push();
}

// Opening twice does no harm: the second call returns 1 and keeps the existing contexts.
int rwx_open() {
    if (g_joints) return 1;
    // The joint stack must exist before the base context is made, because rwx_parse_context_push
    // records its depth.
    g_joints = rw_matrix_stack_create(kJointStackCapacity);
    if (!g_joints) return 0;
    rwx_parse_context_init();
    if (!g_last) {
        // No context was created, so nothing refers to the joint stack; clearing the pointer lets
        // a later rwx_open try again.
        rw_matrix_stack_destroy(g_joints);
        g_joints = nullptr;
        return 0;
    }
    return 1;
}

namespace {

// After rw_close every kit object is gone already (the joint stack, the
// matrices and clumps the contexts held): only the reader's own records are
// left to free.
void forget_contexts() {
    // Works from the innermost context outwards and makes no kit calls, since resetting a context
    // would pop stacks and destroy clumps that no longer exist.
    while (RwxParseContext* ctx = g_last) {
        while (RwxCreationContext* cc = ctx->last_creation) {
            ctx->last_creation = cc->previous;
            // Frees the array of clump pointers, not the clumps in it, which went with the kit.
            mem_free(cc->slots);
            mem_free(cc);
        }
        while (RwxPrototypeNode* node = ctx->prototypes) {
            ctx->prototypes = node->next;
            mem_free(node->name);
            mem_free(node);
        }
        g_last = ctx->previous;
        mem_free(ctx);
    }
    // The loop moves g_last alone, so the head of the list has to be cleared separately.
    g_first = nullptr;
}

}  // namespace

// Takes one of two ways, depending on whether the kit is still open. If it is, the contexts go
// before the joint stack, because resetting them unwinds that stack.
int rwx_close() {
    if (!rw_is_open()) {
        forget_contexts();
    } else {
        rwx_parse_context_free_all();
        rw_matrix_stack_destroy(g_joints);
    }
    g_joints = nullptr;
    return 1;
}

// ---- statement helpers ---------------------------------------------------------------------------

namespace {

// The line of the innermost file, so an error inside an included file carries that file's own
// number and not its includer's.
int line_now() { return g_last ? g_last->line : 0; }

// Error 5 (a missing or unreadable argument) at this statement; 0 and false.
int missing() { return model_error_at(MODEL_ERR_MISSING, line_now(), nullptr); }
// The error helpers return 0; the comparison turns that into false for the readers that return
// bool.
bool fail_missing() { return missing() != 0; }

int bad_word(int code, const char* word) { return model_error_at(code, line_now(), word); }
bool fail_word(int code, const char* word) { return bad_word(code, word) != 0; }

// Stops at the first value that cannot be read, with the error set; the values before it are
// already in the output, so callers drop the array on false.
bool reals(FILE* f, float* out, int count) {
    for (int i = 0; i < count; ++i)
        if (!rwx_read_real(f, &out[i])) return fail_missing();
    return true;
}

bool ints(FILE* f, int* out, int count) {
    for (int i = 0; i < count; ++i)
        if (!rwx_read_int(f, &out[i])) return fail_missing();
    return true;
}

// A name (prototype, file, texture): present, else error 5. A longer name
// is cut to what its buffer holds, as every token is.
bool read_name(FILE* f, char* name, int size) {
    const int r = rwx_read_token(f, name, size);
    if (rwx_token_ends_statement(r, name)) return fail_missing();
    return true;
}

// A word compared in small letters; error 5 when there is none.
bool read_word(FILE* f, char* word, int size) {
    const int r = rwx_read_token(f, word, size);
    if (rwx_token_ends_statement(r, word)) return fail_missing();
    rwx_lowercase(word);
    return true;
}

// A word from a table of {word, value}; `code` when it is none of them.
struct WordValue {
    // Must be written in small letters, because read_choice lowers the script's word before
    // comparing: "ZOrientX" is looked up as "zorientx".
    const char* word;
    int value;
};

// The table's length is deduced from the array, so a handler can add a word without passing a
// count. The value is written only on a match.
template <size_t N>
bool read_choice(FILE* f, const WordValue (&choices)[N], int code, int* value) {
    char word[RWX_OPTION_SIZE];
    if (!read_word(f, word, sizeof word)) return false;
    for (const WordValue& c : choices) {
        if (std::strcmp(word, c.word) == 0) {
            *value = c.value;
            return true;
        }
    }
    // The error carries the word as lowered by read_word, not as the script spelled it.
    return fail_word(code, word);
}

// The optional "tag t" of triangles, quads and polygons.
bool read_tag_option(FILE* f, int* tag) {
    char word[RWX_OPTION_SIZE];
    // Loops until the statement ends. With no option the tag keeps the caller's value, which is
    // why callers start it at 0; with "tag 5 tag 7" the last one, 7, stands.
    for (;;) {
        const int r = rwx_read_token(f, word, sizeof word);
        if (rwx_token_ends_statement(r, word)) return true;
        rwx_lowercase(word);
        if (std::strcmp(word, "tag") != 0) return fail_word(MODEL_ERR_UNRECOGNISED, word);
        if (!ints(f, tag, 1)) return false;
    }
}

// Reduces any success to 1. This matters for vertices: rwx_vertex_ext returns the new index, and
// the second vertex's index 2, passed on as it is, would tell read_statements that the file has
// ended.
int result_of(int ok) { return ok ? 1 : 0; }

// ---- handlers: 1 go on, 0 the file fails, 2 the file ends ----------------------------------------

int h_model_begin(FILE*) { return result_of(rwx_model_begin()); }
// Handlers without arguments still take the file, because the keyword table holds one function
// type. Words after the keyword are skipped by read_statements.
int h_clump_begin(FILE*) { return result_of(rwx_clump_begin()); }

int h_proto_begin(FILE* f) {
    char name[RWX_NAME_SIZE];
    return read_name(f, name, sizeof name) ? result_of(rwx_proto_begin(name)) : 0;
}

int h_vertex(FILE* f) {
    // uv and normal stay unset until their option is read, so the two flags decide whether the
    // arrays are passed or null. "vertex 1 2 3 normal 0 1 0" passes a null uv and the normal (0,
    // 1, 0). The options may come in either order, and a repeated one overwrites the earlier
    // values.
    float xyz[3];
    float uv[2];
    float normal[3];
    bool has_uv = false;
    bool has_normal = false;
    if (!reals(f, xyz, 3)) return 0;
    char word[RWX_OPTION_SIZE];
    for (;;) {
        const int r = rwx_read_token(f, word, sizeof word);
        if (rwx_token_ends_statement(r, word)) break;
        rwx_lowercase(word);
        if (std::strcmp(word, "uv") == 0) {
            if (!reals(f, uv, 2)) return 0;
            has_uv = true;
        } else if (std::strcmp(word, "normal") == 0) {
            if (!reals(f, normal, 3)) return 0;
            has_normal = true;
        } else {
            return bad_word(MODEL_ERR_UNRECOGNISED, word);
        }
    }
    return result_of(rwx_vertex_ext(xyz[0], xyz[1], xyz[2], has_uv ? uv : nullptr, has_normal ? normal : nullptr));
}

int h_triangle(FILE* f) {
    int v[3];
    int tag = 0;
    if (!ints(f, v, 3) || !read_tag_option(f, &tag)) return 0;
    return result_of(rwx_triangle_ext(v[0], v[1], v[2], tag));
}

int h_quad(FILE* f) {
    int v[4];
    int tag = 0;
    if (!ints(f, v, 4) || !read_tag_option(f, &tag)) return 0;
    return result_of(rwx_quad_ext(v[0], v[1], v[2], v[3], tag));
}

int h_polygon(FILE* f) {
    int n = 0;
    if (!ints(f, &n, 1)) return 0;
    // A polygon of a bad size is skipped; the file goes on.
    if (n < 3 || n > MODEL_POLYGON_MAX) {
        // For "polygon 2 1 2" the count is 2, so the error is recorded and 1 returned; the indices
        // are left unread and go when the rest of the line is skipped.
        model_error_at(n < 3 ? MODEL_ERR_POLYGON_SMALL : MODEL_ERR_POLYGON_LARGE, line_now(), nullptr);
        return 1;
    }
    // The fixed array is large enough because n was checked against MODEL_POLYGON_MAX above; that
    // check has to stay before this read.
    int indices[MODEL_POLYGON_MAX];
    int tag = 0;
    if (!ints(f, indices, n) || !read_tag_option(f, &tag)) return 0;
    return result_of(rwx_polygon_ext(n, indices, tag));
}

int h_block(FILE* f) {
    float v[3];
    return reals(f, v, 3) ? result_of(rwx_block(v[0], v[1], v[2])) : 0;
}

int include_file(FILE* f, bool geometry) {
    char name[RWX_FILE_NAME_SIZE];
    if (!read_name(f, name, sizeof name)) return 0;
    // Checked before the shape is read, so no file is loaded when there is no clump to take it.
    if (!rwx_clump_is_open()) return model_error_at(MODEL_ERR_NO_CLUMP, line_now(), name);
    Clump* clump = model_read_shape(name);
    if (!clump) return 0;
    if (!(geometry ? rwx_add_clump_geometry(clump) : rwx_add_clump(clump))) {
        // A failed insertion leaves the clump with its caller, so it must be destroyed here; after
        // a success it belongs to the clump being built.
        rw_clump_destroy(clump);
        return 0;
    }
    return 1;
}

int h_include(FILE* f) { return include_file(f, false); }
int h_include_geometry(FILE* f) { return include_file(f, true); }

int h_proto_instance(FILE* f) {
    char name[RWX_NAME_SIZE];
    return read_name(f, name, sizeof name) ? result_of(rwx_proto_instance(name)) : 0;
}

int h_proto_instance_geometry(FILE* f) {
    char name[RWX_NAME_SIZE];
    return read_name(f, name, sizeof name) ? result_of(rwx_proto_instance_geometry(name)) : 0;
}

int h_cylinder(FILE* f) {
    float v[3];
    int sides = 0;
    // The reads run left to right and must match the script's order. "cylinder 2 1 0.5 8" means
    // height 2, bottom radius 1, top radius 0.5 and 8 sides, giving 16 vertices and 8
    // quadrilaterals.
    return reals(f, v, 3) && ints(f, &sides, 1) ? result_of(rwx_cylinder(v[0], v[1], v[2], sides)) : 0;
}

int h_cone(FILE* f) {
    float v[2];
    int sides = 0;
    return reals(f, v, 2) && ints(f, &sides, 1) ? result_of(rwx_cone(v[0], v[1], sides)) : 0;
}

int h_disc(FILE* f) {
    float v[2];
    int sides = 0;
    // The first number is the height at which the disc lies, not a size: "disc 3 1 6" is a flat
    // fan of 6 triangles at y = 3.
    return reals(f, v, 2) && ints(f, &sides, 1) ? result_of(rwx_disc(v[0], v[1], sides)) : 0;
}

int h_sphere(FILE* f) {
    float r = 0;
    int density = 0;
    // Density 0 is accepted and gives a block whose sides are as long as the radius. Density 4
    // gives 4 * 16 + 2 = 66 points and 8 * 16 = 128 triangles.
    return reals(f, &r, 1) && ints(f, &density, 1) ? result_of(rwx_sphere(r, density)) : 0;
}

int h_hemisphere(FILE* f) {
    float r = 0;
    int density = 0;
    // Unlike the sphere, density 0 is refused by rwx_hemisphere. Density 2 gives 2 * 4 + 2 * 2 + 1
    // = 13 points and 4 * 4 = 16 triangles.
    return reals(f, &r, 1) && ints(f, &density, 1) ? result_of(rwx_hemisphere(r, density)) : 0;
}

int h_tag(FILE* f) {
    int tag = 0;
    return ints(f, &tag, 1) ? result_of(rwx_tag(tag)) : 0;
}

int h_trace(FILE* f) {
    static constexpr WordValue kWords[] = {{"on", RW_TRACE_ON}, {"off", RW_TRACE_OFF}};
    int v = 0;
    // Sets the kit's own trace setting, not one of the clump; it is put back from created_settings
    // when the context is reset.
    return read_choice(f, kWords, MODEL_ERR_TRACE_WORD, &v) ? result_of(rw_set_trace(v)) : 0;
}

int h_hints(FILE* f) {
    int mask = 0;
    return rwx_read_hints(f, &mask) ? result_of(rwx_hints(mask)) : 0;
}

int h_add_hint(FILE* f) {
    int mask = 0;
    return rwx_read_hints(f, &mask) ? result_of(rwx_add_hint(mask)) : 0;
}

int h_remove_hint(FILE* f) {
    int mask = 0;
    return rwx_read_hints(f, &mask) ? result_of(rwx_remove_hint(mask)) : 0;
}

int h_axis_alignment(FILE* f) {
    static constexpr WordValue kWords[] = {{"none", RW_ALIGN_NONE},
                                           {"null", RW_ALIGN_NONE},
                                           {"zorientx", RW_ALIGN_ZORIENTX},
                                           {"zorienty", RW_ALIGN_ZORIENTY},
                                           {"xyz", RW_ALIGN_XYZ}};
    int v = 0;
    return read_choice(f, kWords, MODEL_ERR_AXIS_WORD, &v) ? result_of(rwx_axis_alignment(v)) : 0;
}

int h_material_begin(FILE*) { return result_of(rwx_material_begin()); }
int h_material_end(FILE*) { return result_of(rwx_material_end()); }

int h_color(FILE* f) {
    float v[3];
    return reals(f, v, 3) ? result_of(rwx_color(v[0], v[1], v[2])) : 0;
}

int h_ambient(FILE* f) {
    float v = 0;
    return reals(f, &v, 1) ? result_of(rwx_ambient(v)) : 0;
}

int h_diffuse(FILE* f) {
    float v = 0;
    return reals(f, &v, 1) ? result_of(rwx_diffuse(v)) : 0;
}

int h_specular(FILE* f) {
    float v = 0;
    return reals(f, &v, 1) ? result_of(rwx_specular(v)) : 0;
}

int h_opacity(FILE* f) {
    float v = 0;
    return reals(f, &v, 1) ? result_of(rwx_opacity(v)) : 0;
}

// "Intrinsic" (exactly so) leaves the material as it is; otherwise three reals.
int h_surface(FILE* f) {
    // The first word is read as "%s" reads it: past line ends, if need be.
    char first[RWX_SURFACE_WORD_SIZE];
    int too_long = 0;
    if (!rwx_read_word(f, first, sizeof first, &too_long)) return missing();
    if (too_long) return bad_word(MODEL_ERR_TOO_LONG, nullptr);
    // Compared without lowering the word first, so "intrinsic" falls through to the number
    // conversion.
    if (std::strcmp(first, "Intrinsic") == 0) return 1;
    float v[3];
    // The word already taken from the file is the first real, so two more are read behind it:
    // "surface 0.5 0.3 0.1" takes 0.5 from the word and 0.3 and 0.1 from the reals.
    if (!rwx_token_to_real(first, &v[0])) return missing();
    return reals(f, v + 1, 2) ? result_of(rwx_surface(v[0], v[1], v[2])) : 0;
}

int h_geometry_sampling(FILE* f) {
    static constexpr WordValue kWords[] = {
        {"pointcloud", RW_POINTCLOUD}, {"wireframe", RW_WIREFRAME}, {"solid", RW_SOLID}};
    int v = 0;
    return read_choice(f, kWords, MODEL_ERR_GEOMETRY_SAMPLING, &v) ? result_of(rwx_geometry_sampling(v)) : 0;
}

// "notlit" is refused like any other word.
int h_light_sampling(FILE* f) {
    static constexpr WordValue kWords[] = {{"facet", RW_FACET}, {"vertex", RW_VERTEX}};
    int v = 0;
    return read_choice(f, kWords, MODEL_ERR_LIGHT_SAMPLING, &v) ? result_of(rwx_light_sampling(v)) : 0;
}

int h_texture(FILE* f) {
    char name[RWX_TEXTURE_NAME_SIZE];
    char mask[RWX_TEXTURE_NAME_SIZE];
    bool has_mask = false;
    if (!read_name(f, name, sizeof name)) return 0;
    // A texture called "null" is passed on as a null name. The mask's name gets no such treatment,
    // and a mask may still follow.
    const bool none = model_name_equal(name, "null");
    char word[RWX_OPTION_SIZE];
    for (;;) {
        const int r = rwx_read_token(f, word, sizeof word);
        if (rwx_token_ends_statement(r, word)) break;
        rwx_lowercase(word);
        if (std::strcmp(word, "mask") != 0) return bad_word(MODEL_ERR_UNRECOGNISED, word);
        if (!read_name(f, mask, sizeof mask)) return 0;
        has_mask = true;
    }
    return result_of(rwx_texture_ext(none ? nullptr : name, has_mask ? mask : nullptr));
}

int h_texture_modes(FILE* f) {
    int mask = 0;
    return rwx_read_texture_modes(f, &mask) ? result_of(rwx_texture_modes(mask)) : 0;
}

int h_add_texture_mode(FILE* f) {
    int mask = 0;
    return rwx_read_texture_modes(f, &mask) ? result_of(rwx_add_texture_mode(mask)) : 0;
}

int h_remove_texture_mode(FILE* f) {
    int mask = 0;
    return rwx_read_texture_modes(f, &mask) ? result_of(rwx_remove_texture_mode(mask)) : 0;
}

int h_texture_dithering(FILE* f) {
    static constexpr WordValue kWords[] = {{"on", RW_DITHER_ON}, {"off", RW_DITHER_OFF}, {"auto", RW_DITHER_AUTO}};
    int v = 0;
    return read_choice(f, kWords, MODEL_ERR_DITHER_WORD, &v) ? result_of(rw_texture_set_dithering(v)) : 0;
}

int h_texture_gamma(FILE* f) {
    static constexpr WordValue kWords[] = {{"on", RW_GAMMA_ON}, {"off", RW_GAMMA_OFF}};
    int v = 0;
    return read_choice(f, kWords, MODEL_ERR_GAMMA_WORD, &v) ? result_of(rw_texture_set_gamma_correction(v)) : 0;
}

int h_transform_begin(FILE*) { return result_of(rwx_transform_begin()); }
int h_transform_end(FILE*) { return result_of(rwx_transform_end()); }

int h_translate(FILE* f) {
    float v[3];
    return reals(f, v, 3) ? result_of(rwx_translate(v[0], v[1], v[2])) : 0;
}

int h_scale(FILE* f) {
    float v[3];
    return reals(f, v, 3) ? result_of(rwx_scale(v[0], v[1], v[2])) : 0;
}

int h_rotate(FILE* f) {
    float v[4];
    // Three axis components, then the angle in degrees: "rotate 0 1 0 90" is a quarter turn about
    // the y axis.
    return reals(f, v, 4) ? result_of(rwx_rotate(v[0], v[1], v[2], v[3])) : 0;
}

int h_identity(FILE*) { return result_of(rwx_identity()); }

int h_transform(FILE* f) {
    float v[16];
    // Sixteen reals, row by row, so the position is in v[12] to v[14].
    return reals(f, v, 16) ? result_of(rwx_transform(v)) : 0;
}

int h_joint_transform_begin(FILE*) { return result_of(rwx_joint_transform_begin()); }
int h_joint_transform_end(FILE*) { return result_of(rwx_joint_transform_end()); }

int h_rotate_joint(FILE* f) {
    float v[4];
    return reals(f, v, 4) ? result_of(rwx_rotate_joint(v[0], v[1], v[2], v[3])) : 0;
}

int h_identity_joint(FILE*) { return result_of(rwx_identity_joint()); }

int h_transform_joint(FILE* f) {
    float v[16];
    return reals(f, v, 16) ? result_of(rwx_transform_joint(v)) : 0;
}

int h_proto_end(FILE*) { return result_of(rwx_proto_end()); }

// A top-level clumpend replaces the context's result; outside a model it
// also ends the file.
int h_clump_end(FILE*) {
    Clump* clump = nullptr;
    if (!rwx_clump_end(&clump)) return 0;
    RwxParseContext* ctx = g_last;
    // An enclosing clump is still being built, so the one just ended is part of it and is not this
    // file's result.
    if (ctx->last_creation) return 1;
    // Within a model several top-level clumps may end one after another; the last one is kept and
    // the one before it destroyed.
    rw_clump_destroy(ctx->result);
    ctx->result = clump;
    return ctx->model_open ? 1 : 2;
}

// Ends the file even if no clump was finished in the model; rwx_read then finds no result and
// reports MODEL_ERR_NO_RESULT.
int h_model_end(FILE*) { return rwx_model_end() ? 2 : 0; }

struct RwxKeyword {
    const char* keyword;
    // Called with the file placed just after the keyword. It returns 1 to go on, 0 after setting
    // an error, or 2 to end the file.
    int (*handler)(FILE* file);
};

// Searched in this order; the first keyword that matches wins.
constexpr RwxKeyword kKeywords[] = {
    {"modelbegin", h_model_begin},
    {"clumpbegin", h_clump_begin},
    {"protobegin", h_proto_begin},
    {"vertex", h_vertex},
    {"vertexext", h_vertex},
    {"triangle", h_triangle},
    {"triangleext", h_triangle},
    {"quad", h_quad},
    {"quadext", h_quad},
    {"polygon", h_polygon},
    {"polygonext", h_polygon},
    {"block", h_block},
    {"include", h_include},
    {"includegeometry", h_include_geometry},
    {"protoinstance", h_proto_instance},
    {"protoinstancegeometry", h_proto_instance_geometry},
    {"cylinder", h_cylinder},
    {"cone", h_cone},
    {"disc", h_disc},
    {"sphere", h_sphere},
    {"hemisphere", h_hemisphere},
    {"tag", h_tag},
    {"trace", h_trace},
    {"hints", h_hints},
    {"addhint", h_add_hint},
    {"removehint", h_remove_hint},
    {"axisalignment", h_axis_alignment},
    {"materialbegin", h_material_begin},
    {"color", h_color},
    {"ambient", h_ambient},
    {"diffuse", h_diffuse},
    {"specular", h_specular},
    {"surface", h_surface},
    {"geometrysampling", h_geometry_sampling},
    {"lightsampling", h_light_sampling},
    {"texture", h_texture},
    {"textureext", h_texture},
    {"texturemode", h_texture_modes},
    {"texturemodes", h_texture_modes},
    {"addtexturemode", h_add_texture_mode},
    {"removetexturemode", h_remove_texture_mode},
    {"opacity", h_opacity},
    {"texturedithering", h_texture_dithering},
    {"texturegammacorrection", h_texture_gamma},
    {"materialend", h_material_end},
    {"transformbegin", h_transform_begin},
    {"translate", h_translate},
    {"scale", h_scale},
    {"rotate", h_rotate},
    {"identity", h_identity},
    {"transform", h_transform},
    {"transformend", h_transform_end},
    {"jointtransformbegin", h_joint_transform_begin},
    {"rotatejoint", h_rotate_joint},
    {"identityjoint", h_identity_joint},
    {"transformjoint", h_transform_joint},
    {"jointtransformend", h_joint_transform_end},
    {"protoend", h_proto_end},
    {"clumpend", h_clump_end},
    {"modelend", h_model_end},
};
// Adding or removing a keyword means changing this number as well; a row lost by accident stops
// the build instead of showing up as an unrecognised keyword.
static_assert(sizeof kKeywords / sizeof kKeywords[0] == 60, "the RWX reader knows 60 keywords");

// Compares whole words, so "vertexext" does not stop at "vertex". The caller has to lower the word
// first, as the table holds small letters.
const RwxKeyword* find_keyword(const char* word) {
    for (const RwxKeyword& k : kKeywords)
        if (std::strcmp(k.keyword, word) == 0) return &k;
    return nullptr;
}

// A failed statement whose error carries no statement number gets this one
// (and the keyword), so the game's log can say where the file went wrong.
void note_line(int pending_before, int line, const char* keyword) {
    // Leaves the error alone if one was already pending before the statement, if none is set, or
    // if it already has a number, such as one given through model_error_at.
    if (pending_before || !rw_error_get() || rw_error_number() != 0) return;
    // The text is copied before the error is taken, so it does not depend on the kit's error
    // record; an empty text gives way to the keyword.
    const std::string text = rw_error_text() && *rw_error_text() ? rw_error_text() : keyword;
    const int code = rw_error_take();
    rw_error_set_details(code, line, text.c_str());
}

// Statements until one fails (0) or ends the file (2).
int read_statements(FILE* file, RwxParseContext* ctx) {
    int result = 1;
    char keyword[RWX_KEYWORD_SIZE];
    while (result == 1) {
        // Goes up once for each pass, blank and comment lines included, starting from the 0 set in
        // rwx_read; the first is therefore 1.
        ++ctx->line;
        const int r = rwx_read_token(file, keyword, sizeof keyword);
        if (r < 0) {
            // Running out of input is a failure even when every statement so far succeeded: a file
            // has to end through a clumpend or modelend that returns 2.
            model_error_at(MODEL_ERR_MISSING, ctx->line, nullptr);  // the file ended too soon
            return 0;
        }
        if (r > 0 && keyword[0] != '#') {
            rwx_lowercase(keyword);
            const RwxKeyword* k = find_keyword(keyword);
            if (!k) {
                model_error_at(MODEL_ERR_UNRECOGNISED, ctx->line, keyword);
                return 0;
            }
            // Noted before the handler runs, so that note_line can tell an older error from one
            // this statement caused.
            const int pending = rw_error_get();
            result = k->handler(file);
            if (result == 0) note_line(pending, ctx->line, keyword);
        }
        // Not done after a 2, so whatever follows the closing statement is left unread.
        if (result == 1) rwx_skip_line(file);  // words after the arguments are ignored
    }
    return result;
}

}  // namespace

// Gives the file its own context, runs its statements, takes the result out and pops the context.
// The caller owns the returned clump; null means failure, with the error set. An include may come
// back here while an outer file is still being read.
Clump* rwx_read(FILE* file) {
    if (!file) {
        model_error(MODEL_ERR_NULL_ARG);
        return nullptr;
    }
    if (!g_joints) {
        model_error(RW_ERR_NOT_OPEN);
        return nullptr;
    }
    // The base context and the files being read: includes nest only so deep.
    if (rwx_parse_context_count() - 1 > RWX_INCLUDE_DEPTH_MAX) {
        model_error_at(MODEL_ERR_INCLUDE_DEPTH, 0, "include nested too deeply");
        return nullptr;
    }
    // Must come before the three pushes below: the context records the stack depths as they are
    // now, so the pop removes those entries even if only some of them were made.
    RwxParseContext* ctx = rwx_parse_context_push();
    if (!ctx) return nullptr;
    ctx->result = nullptr;
    ctx->line = 0;
    // The file gets stack entries of its own: what it changes outside its
    // models and clumps never reaches the file that included it, or the game.
    int result = 0;
    if (rw_modelling_push() && rw_matrix_stack_push(g_joints) && rw_material_push()) {
        // Raises the floor given by rwx_stack_floor above the entries just pushed, which belong to
        // the reader and not to the script's own statements.
        ctx->own_entries = 1;
        result = read_statements(file, ctx);
    }
    Clump* clump = nullptr;
    if (result == 2) {
        clump = ctx->result;
        // Cleared so that popping the context does not destroy the clump about to be returned.
        ctx->result = nullptr;
        if (!clump) model_error_at(MODEL_ERR_NO_RESULT, ctx->line, nullptr);
    }
    // Popping resets the context: whatever a failed file built is destroyed.
    if (!rwx_parse_context_pop()) {
        // The clump was already taken out of its context, so nothing else would destroy it.
        rw_clump_destroy(clump);
        clump = nullptr;
    }
    // After the outermost file nothing is being built: builds are no longer deferred.
    if (rwx_parse_context_count() == 1 && !g_first->last_creation) rw_set_deferred_build(0);
    return clump;
}
