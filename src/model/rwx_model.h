// The RWX modelling operations: models, nested clumps, prototypes, the
// modelling and joint matrices, vertices, polygons, tags, hints, axis
// alignment and inserted clumps. They work on the current parse context; the
// power-beam builder calls them directly on the base context.
//
// Every transform pre-multiplies the top of its stack: a transform written
// later acts on the vertices first.
#pragma once

struct Clump;
struct Matrix;
struct RwxParseContext;

// One for each clump being built; the innermost is the last of its parse
// context's list. Slot 0 holds the clump vertices and polygons go into; the
// other slots hold inserted clumps, each already placed.
struct RwxCreationContext {
    Matrix* matrix;  // the modelling matrix the finished clump will carry
    Matrix* joint;   // its joint matrix
    int saved_modelling_depth;  // stack depths before clumpbegin pushed, -1 unset
    int saved_joint_depth;
    int saved_material_depth;
    Clump** slots;
    int capacity;   // slots allocated: 8, then growing by half
    int last_slot;  // -1 when empty
    RwxCreationContext* previous;
    RwxCreationContext* next;
};

// A prototype of the file: a named clump that protoinstance copies.
struct RwxPrototypeNode {
    char* name;    // own copy
    Clump* clump;  // null until protoend
    RwxPrototypeNode* next;
};

// ---- models, clumps, prototypes (1 on success, 0 with the kit's error) ----
int rwx_model_begin();
int rwx_model_end();
int rwx_clump_begin();
// Ends the innermost clump: the finished clump (or null) is returned and
// stored through out (which may be null). At the outermost level of the
// outermost file the whole hierarchy is finished.
Clump* rwx_clump_end(Clump** out);
// Merges the innermost clump's slots into one clump; null on failure.
Clump* rwx_clump_build();
// Releases the clump's build hold and finishes it; the clump, or null.
Clump* rwx_clump_finish_cb(Clump* clump);
int rwx_proto_begin(const char* name);
int rwx_proto_end();
// The clump vertices and polygons go into now, or null.
Clump* rwx_clump_current();
// 1 when a clump is being built in the current context.
int rwx_clump_is_open();

// ---- geometry ----------------------------------------------------------------
// Vertices return their 1-based index, 0 on failure.
int rwx_vertex(float x, float y, float z);
// uv (two reals, 0..32) and normal (three reals) may be null.
int rwx_vertex_ext(float x, float y, float z, const float* uv, const float* normal);
int rwx_add_vertex_to(Clump* clump, float x, float y, float z);
int rwx_polygon(int n, const int* indices);
int rwx_polygon_ext(int n, const int* indices, int tag);
int rwx_triangle(int a, int b, int c);
int rwx_triangle_ext(int a, int b, int c, int tag);
int rwx_quad(int a, int b, int c, int d);
int rwx_quad_ext(int a, int b, int c, int d, int tag);

// ---- inserted clumps -----------------------------------------------------------
// Takes the clump into a new slot of the clump being built, placed by the
// modelling matrix; _geometry first gives all its polygons the current
// material. On failure the clump stays the caller's.
int rwx_add_clump(Clump* clump);
int rwx_add_clump_geometry(Clump* clump);
// The same with a duplicate of the clump.
int rwx_include(const Clump* clump);
int rwx_include_geometry(const Clump* clump);
// A copy of the file's prototype of that name (case-sensitive).
int rwx_proto_instance(const char* name);
int rwx_proto_instance_geometry(const char* name);

// ---- transforms ------------------------------------------------------------------
int rwx_transform_begin();
int rwx_transform_end();
int rwx_translate(float x, float y, float z);
int rwx_scale(float x, float y, float z);
int rwx_rotate(float ax, float ay, float az, float degrees);  // zero axis: error 31
int rwx_identity();
int rwx_transform(const float values[16]);  // rows right, up, at, position
int rwx_joint_transform_begin();
int rwx_joint_transform_end();
int rwx_rotate_joint(float ax, float ay, float az, float degrees);
int rwx_identity_joint();
int rwx_transform_joint(const float values[16]);

// ---- clump properties ---------------------------------------------------------------
int rwx_tag(int tag);
int rwx_hints(int mask);  // container 1, hs 2, editable 4
int rwx_add_hint(int mask);
int rwx_remove_hint(int mask);
int rwx_axis_alignment(int alignment);  // 1 none, 2 z orient x, 3 z orient y, 4 xyz

// ---- creation contexts and prototype lists ----------------------------------------------
RwxCreationContext* rwx_creation_context_create();
void rwx_creation_context_destroy(RwxCreationContext* cc);
// Appends a new innermost context to the current parse context, or null.
RwxCreationContext* rwx_creation_context_push();
// Removes and destroys the innermost context, destroying its slot clumps and
// returning the three stacks to their depths at clumpbegin; 0 with error 33
// when there is none.
int rwx_creation_context_pop();
void rwx_creation_context_free_all(RwxParseContext* context);
// Index of a new last slot, or -1 (error 3).
int rwx_creation_context_add_slot(RwxCreationContext* cc);
void rwx_creation_context_drop_slot(RwxCreationContext* cc);

RwxPrototypeNode* rwx_proto_node_create(const char* name);
void rwx_proto_node_push(RwxParseContext* context, RwxPrototypeNode* node);
RwxPrototypeNode* rwx_proto_node_find(const RwxParseContext* context, const char* name);
void rwx_proto_node_pop(RwxParseContext* context);
void rwx_proto_list_free(RwxParseContext* context);

// Pops the kit's modelling and material stacks and the joint stack back to
// the given depths (a depth of -1 leaves that stack alone).
void rwx_unwind_stacks(int modelling_depth, int joint_depth, int material_depth);
