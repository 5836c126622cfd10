// The 3D kit: clumps with children, matrices and the modelling stack,
// materials, polygons, lights, scenes and cameras rendered by our own software
// renderer into 8-bit rasters with the game's palette; textures, masks,
// sprites and backdrops; the display device with its queries and controls;
// and one error state.
//
// Conventions:
// - Handles are opaque and belong to whoever created them until destroyed.
//   Every destroy accepts null. Reals are 32-bit floats.
// - Matrices are 4x4 in row-vector form: a point p becomes p x M, the rows are
//   right, up, at and position. Combine modes: RW_REPLACE, RW_PRECONCAT (the
//   new transform acts first, in the object's own frame: M := T x M),
//   RW_POSTCONCAT (it acts in the parent's frame: M := M x T). Rotations are
//   right-handed about their axis (positive angles turn counter-clockwise seen
//   from the tip of the axis).
// - A camera looks along its at row, up is its up row, right = up x at shows to
//   the right of the screen. Polygons face the side from which their vertices
//   run so that (b - a) x (c - a) points at the viewer; back faces are culled.
// - A failing call records an error code (the first one is kept until
//   rw_error_take) and returns null or 0.
// - Visits call fn(object, data) for each object; a callback returns the
//   object to go on or null to stop. A visit also stops when an error is
//   raised during it, and survives its callback destroying what it visits
//   (the object destroyed, or the clump that holds it).
// - Geometry the simulation reads back (matrices, transformed points, world
//   matrices, vertices, normals, boxes) is computed in plain float, in the
//   order written, so every machine gets the same numbers.
//
// A frame, as the game draws one:
//   rw_open("DOSMOUSE", &err, 3, {{1001, 640}, {1002, 480}, {1003, 8}});
//   cam = rw_camera_create(640, 480, nullptr);   // its own raster
//   rw_camera_set_viewport(cam, x, y, w, h);    // drawn at the raster's top-left,
//   rw_camera_set_viewwindow(cam, 1.0, h / w);  //   shown at (x, y) of the screen
//   each frame: rw_camera_begin_update(cam, 0); rw_camera_clear(cam);
//     rw_scene_render(scene) or rw_clump_render(clump) ...; rw_camera_end_update(cam);
//     draw into rw_raster_lock(rw_camera_get_raster(cam)) (rows of rw_raster_stride);
//     rw_camera_show(cam, 0) copies the view to the PC screen and presents it.
// Colours: rasters hold palette indices. rw_palette_set_entries sets entries
// of the free range (queries 6 and 7) and writes them to the display's DAC;
// lit colours, textures and the background then map to the nearest free
// entries, so a palette of shade ramps lights polygons along its ramps.
// Building a clump by hand: rw_clump_create, rw_clump_add_vertex (1-based
// indices back), rw_clump_add_polygon (takes rw_material_current()), then
// rw_clump_finish; materials change only through rw_material_make_private().
#pragma once

#include <cstddef>
#include <cstdint>

typedef float RwReal;

struct RwV3 {
    RwReal x, y, z;
};
struct RwRect {
    int x, y, w, h;
};
// A palette entry: red, green, blue 0..255 and a byte the kit ignores.
struct RwPaletteEntry {
    uint8_t r, g, b, a;
};
// One option of rw_open: {RW_OPT_WIDTH, 640} and so on.
struct RwOpenOption {
    int code;
    int value;
};

struct Clump;
struct Scene;
struct Camera;
struct Light;
struct Matrix;
struct MatrixStack;
struct Raster;
struct Texture;
struct Material;
struct Polygon;
struct VertexArray;

// ---- codes -------------------------------------------------------------------
enum RwCombine : int { RW_REPLACE = 1, RW_PRECONCAT = 2, RW_POSTCONCAT = 3 };
enum RwLightType : int { RW_LIGHT_DIRECTIONAL = 1, RW_LIGHT_POINT = 2, RW_LIGHT_SPOT = 3 };
enum RwRenderState : int { RW_HIDDEN = 1, RW_SHOWN = 2 };
enum RwGeometrySampling : int { RW_POINTCLOUD = 1, RW_WIREFRAME = 2, RW_SOLID = 3 };
enum RwLightSampling : int { RW_FACET = 1, RW_VERTEX = 2 };
// Texture modes (bits, below 8). Textures are always drawn perspective-correct
// and take the nearest texel; lit shades them with the polygon's light.
enum RwTextureMode : int { RW_TEX_LIT = 1, RW_TEX_FORESHORTEN = 2, RW_TEX_FILTER = 4 };
// Clump hints (bits, below 8).
enum RwHint : int { RW_HINT_CONTAINER = 1, RW_HINT_HS = 2, RW_HINT_EDITABLE = 4 };
// Axis alignment of a clump: none, z axis turned toward the camera about x or
// about y, or the whole clump facing the camera.
enum RwAxisAlignment : int { RW_ALIGN_NONE = 1, RW_ALIGN_ZORIENTX = 2, RW_ALIGN_ZORIENTY = 3, RW_ALIGN_XYZ = 4 };
// Settings: trace 1 off / 2 on; dithering 1 on / 2 off / 3 auto (24-bit images
// only); gamma correction 1 off / 2 on; index mode 1 match colours / 2 use
// 8-bit pixels as palette indices unchanged; index remapping 1 off / 2 on
// (8-bit textures keep their own palette and are remapped when shaded).
enum RwTrace : int { RW_TRACE_OFF = 1, RW_TRACE_ON = 2 };
enum RwDithering : int { RW_DITHER_ON = 1, RW_DITHER_OFF = 2, RW_DITHER_AUTO = 3 };
enum RwGamma : int { RW_GAMMA_OFF = 1, RW_GAMMA_ON = 2 };
enum RwIndexMode : int { RW_INDEX_COLOURS = 1, RW_INDEX_DIRECT = 2 };
enum RwIndexRemap : int { RW_REMAP_OFF = 1, RW_REMAP_ON = 2 };

// Options of rw_open and device queries.
enum RwDeviceCode : int {
    RW_QUERY_PALETTE = 4,      // query: 768 bytes, the display's 6-bit DAC (r, g, b per entry)
    RW_QUERY_FIRST_FREE = 6,   // query: first palette entry the game may set (int32)
    RW_QUERY_LAST_FREE = 7,    // query: last palette entry the game may set (int32)
    RW_OPT_WIDTH = 1001,       // option and query (int32)
    RW_OPT_HEIGHT = 1002,      // option and query (int32)
    RW_OPT_DEPTH = 1003,       // option and query (int32): 8
    RW_OPT_FIRST_FREE = 1004,  // option: first free palette entry (default 0)
    RW_OPT_LAST_FREE = 1005,   // option: last free palette entry (default 255)
};
// Device controls (rw_device_control).
enum RwControlCode : int {
    RW_CTL_POINTER_LIMITS = 1010,  // block of four int32 {x0, y0, x1, y1}; value -1
    RW_CTL_POINTER_IMAGE = 1011,   // block of five int32 (kept: the device draws no pointer)
    RW_CTL_POINTER_SET = 1012,     // block of two int32 {x, y}: moves the pointer
    // Buttons come as the DOS mouse word: 2 left, 8 right, 32 middle.
    RW_CTL_POINTER_READ = 1017,    // block of three int32 {x, y, buttons} out
    RW_CTL_POINTER_MOTION = 1018,  // block of three int32 {dx, dy, buttons} out; the read resets the motion
};

// Error codes the kit records (callers may record others of their own).
enum RwErrorCode : int {
    RW_ERR_NONE = 0,
    RW_ERR_NULL = 1,          // a null argument
    RW_ERR_BAD_MODE = 2,      // a combine mode, type or setting out of range
    RW_ERR_NO_MEMORY = 3,
    RW_ERR_TOO_LONG = 9,      // a name that does not fit
    RW_ERR_READ = 10,         // a read failed or the file ended early
    RW_ERR_BAD_VALUE = 11,    // a size, coordinate, count or value out of range
    RW_ERR_NOT_FOUND = 13,    // no such file
    RW_ERR_CANNOT_OPEN = 14,
    RW_ERR_BAD_INDEX = 24,    // a vertex index outside the vertex array
    RW_ERR_BAD_HINTS = 47,    // a hint mask of 8 or more
    RW_ERR_TEXTURE_MODES = 56,// a texture mode mask of 8 or more
    RW_ERR_ELEMENT_SIZE = 81, // rw_swap_bytes with an element size other than 1, 2, 4
    RW_ERR_BAD_IMAGE = 90,    // an image file of no known or a damaged format
    RW_ERR_MASK_SIZE = 91,    // a mask of another size than its texture
    RW_ERR_NOT_OPEN = 92,     // a device operation before rw_open
    RW_ERR_STACK = 93,        // a stack popped below its bottom
    RW_ERR_BAD_STATE = 94,    // e.g. a clump made its own descendant's child
    RW_ERR_PALETTE_RANGE = 95,// palette entries outside the free range
};

// ---- library and device --------------------------------------------------------
// Opens the display device "DOSMOUSE" with options (width and height up to
// 640x480, depth 8); 1, or 0 with *error set (1: the mode cannot be set).
// Makes the default scene; sets the PC screen's size. Safe to call again
// after rw_close.
int rw_open(const char* device, int* error, int option_count, const RwOpenOption* options);
// Closes the device and frees every kit object still alive.
int rw_close();
int rw_is_open();
// Device queries: out receives an int32 (codes 1001..1003, 6, 7) or 768 bytes
// (code 4); size is the room in out. 1 or 0.
int rw_device_query(int code, void* out, int size);
// Device controls, the pointer read from the host mouse (RwControlCode). 1 or 0.
int rw_device_control(int code, int value, void* block, int size);
// Copies a rectangle of the display (palette indices) into out, rows of w bytes.
int rw_device_read_screen(int x, int y, int w, int h, void* out);
// Sets palette entries first..first+count-1 from entries[0..count-1]; only
// the free range may be set (else error 95). Writes the display's DAC and
// rebuilds the kit's colour tables. flags: 0.
int rw_palette_set_entries(int first, int count, const RwPaletteEntry* entries, int flags);
// The kit's current palette entries.
int rw_palette_get_entries(int first, int count, RwPaletteEntry* out);
// Index of the palette entry nearest to a colour (components 0..1), searched
// over the free range.
int rw_palette_nearest(RwReal r, RwReal g, RwReal b);

// Where image files named by textures and rasters are found: the finder gets
// a name and returns the name to open (host path rules), or null. The model
// reader installs its shape-path search here; null restores the default (the
// name as given).
typedef const char* (*RwFileFinder)(const char* name);
void rw_set_file_finder(RwFileFinder finder);

// ---- errors ------------------------------------------------------------------------
// Records code when no error is pending; always returns 0.
int rw_error_set(int code);
// The same with details (a number such as a statement line, and a text such
// as a word or file name; text may be null).
int rw_error_set_details(int code, int number, const char* text);
// The pending code without taking it (0 when none).
int rw_error_get();
// Returns the pending code and clears it with its details.
int rw_error_take();
// Details of the pending error (0 and "" when none).
int rw_error_number();
const char* rw_error_text();
// A short description of a code ("out of memory"...).
const char* rw_error_message(int code);

// ---- settings ------------------------------------------------------------------------
int rw_set_trace(int trace);  // RwTrace; returns 1, 0 with error 2
int rw_get_trace();
// While set, clumps defer per-polygon bookkeeping to rw_clump_finish.
void rw_set_deferred_build(int on);
int rw_get_deferred_build();
int rw_texture_set_dithering(int mode);  // RwDithering, for images read afterwards
int rw_texture_get_dithering();
int rw_texture_set_gamma_correction(int mode);  // RwGamma
int rw_texture_get_gamma_correction();
int rw_texture_set_index_mode(int mode);  // RwIndexMode
int rw_texture_get_index_mode();
int rw_texture_set_index_remapping(int mode);  // RwIndexRemap
int rw_texture_get_index_remapping();

// Reverses the byte order of each element (size 1, 2 or 4; else error 81) of
// a block of byte_count bytes. 1 or 0.
int rw_swap_bytes(void* data, int byte_count, int element_size);

// ---- matrices ------------------------------------------------------------------------
Matrix* rw_matrix_create();  // identity
int rw_matrix_destroy(Matrix* m);
Matrix* rw_matrix_duplicate(const Matrix* m);
Matrix* rw_matrix_copy(Matrix* dst, const Matrix* src);
Matrix* rw_matrix_identity(Matrix* m);
Matrix* rw_matrix_scale(Matrix* m, RwReal x, RwReal y, RwReal z, int combine);
// Rotation about the axis (normalised; a zero axis is error 11) by degrees.
Matrix* rw_matrix_rotate(Matrix* m, RwReal ax, RwReal ay, RwReal az, RwReal degrees, int combine);
Matrix* rw_matrix_translate(Matrix* m, RwReal x, RwReal y, RwReal z, int combine);
// Combines m with t.
Matrix* rw_matrix_transform(Matrix* m, const Matrix* t, int combine);
// out := a x b (out may be a or b).
Matrix* rw_matrix_multiply(Matrix* out, const Matrix* a, const Matrix* b);
// out := the inverse of the affine matrix in (error 11 when singular).
Matrix* rw_matrix_invert(Matrix* out, const Matrix* in);
// Element (row 0..3, column 0..3); the last column is kept 0, 0, 0, 1.
Matrix* rw_matrix_set_element(Matrix* m, int row, int column, RwReal value);
RwReal rw_matrix_get_element(const Matrix* m, int row, int column);
// Sixteen values row by row (rows right, up, at, position).
Matrix* rw_matrix_set_elements(Matrix* m, const RwReal values[16]);
const Matrix* rw_matrix_get_elements(const Matrix* m, RwReal values[16]);
// p x M (with the position row).
const Matrix* rw_matrix_transform_point(const Matrix* m, const RwV3* in, RwV3* out);
// v x M without the position row.
const Matrix* rw_matrix_transform_vector(const Matrix* m, const RwV3* in, RwV3* out);
// A normal through M (its inverse transpose), normalised; zero stays zero.
const Matrix* rw_matrix_transform_normal(const Matrix* m, const RwV3* in, RwV3* out);

// Stacks of matrices (the model reader's joint stack). A new stack holds one
// identity matrix (depth 1).
MatrixStack* rw_matrix_stack_create(int capacity);
int rw_matrix_stack_destroy(MatrixStack* s);
int rw_matrix_stack_push(MatrixStack* s);  // the new top is a copy of the old
int rw_matrix_stack_pop(MatrixStack* s);   // never below depth 1 (error 93)
Matrix* rw_matrix_stack_top(MatrixStack* s);
int rw_matrix_stack_depth(const MatrixStack* s);

// The global modelling stack (depth 1 at start, identity).
int rw_modelling_push();
int rw_modelling_pop();
int rw_modelling_depth();
Matrix* rw_modelling_matrix();  // the top, changed by the rw_matrix_ operations
int rw_modelling_identity();
int rw_modelling_translate(RwReal x, RwReal y, RwReal z, int combine);
int rw_modelling_scale(RwReal x, RwReal y, RwReal z, int combine);
int rw_modelling_rotate(RwReal ax, RwReal ay, RwReal az, RwReal degrees, int combine);
int rw_modelling_transform(const Matrix* t, int combine);

// ---- vertex arrays (the shape readers) -----------------------------------------------
// Every vertex array, a clump's too, has 8 bounding-box corner slots in front
// of its vertices, addressed by the indices -7..0; vertex k (k >= 1) follows.
constexpr int RW_CORNER_SLOTS = 8;
// Room for n vertices (16 when n <= 0).
VertexArray* rw_vertex_array_create(int n);
int rw_vertex_array_destroy(VertexArray* va);
// Appends a vertex; its 1-based index, or 0.
int rw_vertex_array_add(VertexArray* va, RwReal x, RwReal y, RwReal z);
// Sets slot index (-7..count).
VertexArray* rw_vertex_array_set(VertexArray* va, int index, RwReal x, RwReal y, RwReal z);
// Three more words kept with a vertex (old binary shapes carry them).
VertexArray* rw_vertex_array_set_extra(VertexArray* va, int index, uint32_t w0, uint32_t w1, uint32_t w2);
int rw_vertex_array_count(const VertexArray* va);

// ---- clumps ---------------------------------------------------------------------------
// A clump with room for vertices and polygons (rooms grow as needed); the
// current material is not used until polygons are given one.
Clump* rw_clump_create(int vertex_room, int polygon_room);
// A clump over a vertex array, which it takes on success: the array then
// belongs to the clump (destroying it does nothing; it goes with the clump),
// and polygons made over it index the clump's vertices.
Clump* rw_clump_create_from_vertices(VertexArray* va, int polygon_room);
// Destroys the clump with its children (taking it out of its parent or scene).
int rw_clump_destroy(Clump* c);
// A copy of the whole hierarchy (materials shared, copied when changed
// through a polygon), in no scene and with no parent.
Clump* rw_clump_duplicate(const Clump* c);

// Vertices are 1-based. Adding returns the new index or 0.
int rw_clump_add_vertex(Clump* c, RwReal x, RwReal y, RwReal z);
Clump* rw_clump_set_vertex(Clump* c, int index, RwReal x, RwReal y, RwReal z);
const Clump* rw_clump_get_vertex(const Clump* c, int index, RwV3* out);
// A normal given here is kept by rw_clump_finish; others are computed.
Clump* rw_clump_set_vertex_normal(Clump* c, int index, RwReal x, RwReal y, RwReal z);
const Clump* rw_clump_get_vertex_normal(const Clump* c, int index, RwV3* out);
// Texture coordinates, each 0..32 (else error 11).
Clump* rw_clump_set_vertex_uv(Clump* c, int index, RwReal u, RwReal v);
const Clump* rw_clump_get_vertex_uv(const Clump* c, int index, RwReal* u, RwReal* v);
int rw_clump_vertex_count(const Clump* c);
int rw_clump_polygon_count(const Clump* c);

// A polygon over 1-based vertex indices (repeated neighbouring indices,
// the last and first included, are collapsed; an index outside the vertex
// array is error 24; fewer than 1 index error 11). It takes the current
// material. Returns the polygon or null.
Polygon* rw_clump_add_polygon(Clump* c, int n, const int* indices);
// Adds a polygon made by rw_polygon_create over this clump's vertex array
// (the clump takes it).
Polygon* rw_clump_attach_polygon(Clump* c, Polygon* p);
Polygon* rw_clump_get_polygon(Clump* c, int i);  // 0-based, in order added

// Completes the clump: polygon normals, vertex normals not given, the
// bounding-box corner slots, render lists. Clump or null.
Clump* rw_clump_finish(Clump* c);
// The build hold the model reader keeps on clumps it is building (kept for
// it; finishing works either way, and a clump changed after finishing is
// brought up to date again when it is next drawn or its normals are read).
Clump* rw_clump_set_build_hold(Clump* c, int hold);
int rw_clump_get_build_hold(const Clump* c);

// Appends src's vertices (through `through`, or src's world matrix when null,
// with their normals and uv) and polygons (keeping materials and tags) to dst.
Clump* rw_clump_merge_geometry(Clump* dst, const Clump* src, const Matrix* through);

// Hierarchy. Adding a child takes it out of its old parent or scene.
Clump* rw_clump_add_child(Clump* parent, Clump* child);
Clump* rw_clump_remove_child(Clump* child);  // the child becomes a top-level clump
Clump* rw_clump_get_parent(const Clump* c);
Clump* rw_clump_get_first_child(const Clump* c);
Clump* rw_clump_get_next_sibling(const Clump* c);
int rw_clump_child_count(const Clump* c);
// The first descendant (depth first, in order) with the tag, or null.
Clump* rw_clump_find_by_tag(Clump* c, int tag);

// Visits. They return the clump, or null when stopped (by a callback, an
// error, or the clump being destroyed). The _clumps visits walk the clump and
// all its descendants, children before parents; _children only the direct
// children; _polygons the clump's own polygons.
typedef Clump* (*RwClumpFn)(Clump* c);
typedef Clump* (*RwClumpDataFn)(Clump* c, void* data);
typedef Clump* (*RwClumpRealFn)(Clump* c, RwReal value);
typedef Polygon* (*RwPolygonFn)(Polygon* p);
typedef Polygon* (*RwPolygonDataFn)(Polygon* p, void* data);
typedef Polygon* (*RwPolygonRealFn)(Polygon* p, RwReal value);
Clump* rw_clump_for_all_children(Clump* c, RwClumpDataFn fn, void* data);
Clump* rw_clump_for_all_clumps(Clump* c, RwClumpFn fn);
Clump* rw_clump_for_all_clumps_data(Clump* c, RwClumpDataFn fn, void* data);
Clump* rw_clump_for_all_clumps_real(Clump* c, RwClumpRealFn fn, RwReal value);
Clump* rw_clump_for_all_polygons(Clump* c, RwPolygonFn fn);
Clump* rw_clump_for_all_polygons_data(Clump* c, RwPolygonDataFn fn, void* data);
Clump* rw_clump_for_all_polygons_real(Clump* c, RwPolygonRealFn fn, RwReal value);

Clump* rw_clump_set_tag(Clump* c, int tag);
int rw_clump_get_tag(const Clump* c);
Clump* rw_clump_set_user_data(Clump* c, void* data);
void* rw_clump_get_user_data(const Clump* c);
// Hints (RwHint bits; 8 or more is error 47).
Clump* rw_clump_set_hints(Clump* c, int mask);
Clump* rw_clump_add_hints(Clump* c, int mask);
Clump* rw_clump_remove_hints(Clump* c, int mask);
int rw_clump_get_hints(const Clump* c);
Clump* rw_clump_set_axis_alignment(Clump* c, int alignment);  // RwAxisAlignment
int rw_clump_get_axis_alignment(const Clump* c);

// The modelling matrix (relative to the parent) and the joint matrix (acting
// first, in the clump's own frame). World matrix = joint x modelling x the
// parent's world matrix.
Clump* rw_clump_transform(Clump* c, const Matrix* m, int combine);
Clump* rw_clump_joint_transform(Clump* c, const Matrix* m, int combine);
const Clump* rw_clump_get_matrix(const Clump* c, Matrix* out);
const Clump* rw_clump_get_joint_matrix(const Clump* c, Matrix* out);
const Clump* rw_clump_get_world_matrix(const Clump* c, Matrix* out);
// The bounding box of the clump's own vertices (of its descendants when it
// has none): the local minimum and maximum corners through the world matrix,
// so a and b need not be ordered on every axis.
const Clump* rw_clump_get_bbox(const Clump* c, RwV3* a, RwV3* b);
const Clump* rw_clump_get_local_bbox(const Clump* c, RwV3* min, RwV3* max);

// Rendering: state RW_HIDDEN hides the clump with its descendants.
Clump* rw_clump_set_render_state(Clump* c, int state);
int rw_clump_get_render_state(const Clump* c);
// Renders one clump (with its descendants) into the current camera, lit by
// the lights of its scene, or of the default scene when it is in none.
Clump* rw_clump_render(Clump* c);
// The rectangle (raster pixels of the current camera, x right, y down) that
// the clump's box covers on the view; 1 when it is visible there, else 0.
int rw_clump_screen_rect(const Clump* c, RwRect* out);
Scene* rw_clump_get_scene(const Clump* c);

// ---- polygons -------------------------------------------------------------------------
// A polygon over a vertex array (indices -7..count, collapsed as above; error
// 24 outside), not in any clump until attached. It takes the current material.
Polygon* rw_polygon_create(VertexArray* va, int n, const int* indices);
// Destroys a polygon not yet attached (attached ones go with their clump).
int rw_polygon_destroy(Polygon* p);
// Number of vertices; their indices into out (up to max; out may be null).
int rw_polygon_get_vertices(const Polygon* p, int* out, int max);
Clump* rw_polygon_get_clump(const Polygon* p);
const Polygon* rw_polygon_get_normal(const Polygon* p, RwV3* out);
Polygon* rw_polygon_set_material(Polygon* p, Material* m);
Material* rw_polygon_get_material(const Polygon* p);
// These change the polygon's own material (copied first when shared).
Polygon* rw_polygon_set_color(Polygon* p, RwReal r, RwReal g, RwReal b);
Polygon* rw_polygon_set_color_v(Polygon* p, void* rgb);  // rgb: three RwReal
Polygon* rw_polygon_set_ambient(Polygon* p, RwReal v);
Polygon* rw_polygon_set_diffuse(Polygon* p, RwReal v);
Polygon* rw_polygon_set_specular(Polygon* p, RwReal v);
Polygon* rw_polygon_set_surface(Polygon* p, RwReal ambient, RwReal diffuse, RwReal specular);
Polygon* rw_polygon_set_opacity(Polygon* p, RwReal v);
Polygon* rw_polygon_set_texture(Polygon* p, Texture* t);
const Polygon* rw_polygon_get_color(const Polygon* p, RwReal rgb[3]);
RwReal rw_polygon_get_ambient(const Polygon* p);
RwReal rw_polygon_get_diffuse(const Polygon* p);
RwReal rw_polygon_get_specular(const Polygon* p);
RwReal rw_polygon_get_opacity(const Polygon* p);
Polygon* rw_polygon_set_tag(Polygon* p, int tag);
int rw_polygon_get_tag(const Polygon* p);

// ---- materials --------------------------------------------------------------------------
// Materials are shared by reference. Defaults (also rw_material_reset):
// solid, facet, no texture, texture mode lit, surface 0 0 0, opacity 1, black.
Material* rw_material_create();        // one reference for the caller
int rw_material_destroy(Material* m);  // drops the caller's reference
Material* rw_material_duplicate(const Material* m);
// The material stack: the current material is its top. A pushed entry shares
// the material below until made private.
int rw_material_push();
int rw_material_pop();  // never below the bottom (then it does nothing)
int rw_material_depth();
Material* rw_material_current();
// Gives the top entry its own copy when the material is shared (with lower
// entries or with polygons); returns it. Change the current material only
// through the pointer this returns.
Material* rw_material_make_private();
// The top entry gets a new material with the defaults; returns it.
Material* rw_material_reset();
// Colour components and reflectances are clamped to 0..1.
Material* rw_material_set_color(Material* m, RwReal r, RwReal g, RwReal b);
Material* rw_material_set_ambient(Material* m, RwReal v);
Material* rw_material_set_diffuse(Material* m, RwReal v);
Material* rw_material_set_specular(Material* m, RwReal v);
Material* rw_material_set_surface(Material* m, RwReal ambient, RwReal diffuse, RwReal specular);
Material* rw_material_set_opacity(Material* m, RwReal v);
Material* rw_material_set_geometry_sampling(Material* m, int sampling);  // RwGeometrySampling
Material* rw_material_set_light_sampling(Material* m, int sampling);     // RwLightSampling
Material* rw_material_set_texture(Material* m, Texture* t);              // null: none
Material* rw_material_set_texture_modes(Material* m, int modes);         // below 8, else error 56
Material* rw_material_add_texture_modes(Material* m, int modes);
Material* rw_material_remove_texture_modes(Material* m, int modes);
const Material* rw_material_get_color(const Material* m, RwReal rgb[3]);
RwReal rw_material_get_ambient(const Material* m);
RwReal rw_material_get_diffuse(const Material* m);
RwReal rw_material_get_specular(const Material* m);
RwReal rw_material_get_opacity(const Material* m);
int rw_material_get_geometry_sampling(const Material* m);
int rw_material_get_light_sampling(const Material* m);
Texture* rw_material_get_texture(const Material* m);
int rw_material_get_texture_modes(const Material* m);

// ---- rasters and textures -------------------------------------------------------------
// An 8-bit raster of palette indices (depth 8 only).
Raster* rw_raster_create(int width, int height, int depth);
int rw_raster_destroy(Raster* r);  // also takes it off any camera using it
int rw_raster_width(const Raster* r);
int rw_raster_height(const Raster* r);
int rw_raster_depth(const Raster* r);
int rw_raster_stride(const Raster* r);  // bytes from one row to the next
// The pixels (row 0 at the top); the lock only marks the raster.
uint8_t* rw_raster_lock(Raster* r);
Raster* rw_raster_unlock(Raster* r);
// Reads an image file (8- or 24-bit BMP, Sun raster), found through the file
// finder: the name as given, then, for a name without '.', with ".ras",
// ".tex", ".env", ".bmp" and ".rle" in this order. Pixels are mapped to the
// current palette. flags: 0.
Raster* rw_raster_read(const char* name);
Raster* rw_raster_read_flags(const char* name, int flags);
// The same from bytes in memory.
Raster* rw_raster_read_memory(const void* data, size_t size, int flags);
// A sprite: a clump that shows the texture facing the camera, centred on
// the clump's position, 2 units across its larger side at scale 1.
Clump* rw_raster_make_sprite(Texture* t);

// Textures: named images used on polygons. rw_texture_read reads a new
// texture (its name is the file name without folders and extension) into the
// kit's texture dictionary; find looks one up by name (ignoring case);
// find_or_read does either. The texture stays until rw_texture_destroy (and
// until no material or sprite uses it).
Texture* rw_texture_read(const char* name);
Texture* rw_texture_find(const char* name);
Texture* rw_texture_find_or_read(const char* name);
// A texture from a raster's pixels (palette indices), not in the dictionary.
Texture* rw_texture_create(const Raster* r);
int rw_texture_destroy(Texture* t);
// Texels where the mask (a raster of the same size) is dark become
// transparent. Texture or null (error 91 for another size).
Texture* rw_texture_apply_mask(Texture* t, const Raster* mask);
int rw_texture_width(const Texture* t);
int rw_texture_height(const Texture* t);
const char* rw_texture_name(const Texture* t);

// ---- lights ---------------------------------------------------------------------------------
// A light (RwLightType) in the default scene: (x, y, z) is the direction
// the light shines in for a directional light, its position otherwise.
// Brightness 0..1. A spot light shines along its direction (default (0, 0, 1))
// within its cone angle (half-angle in degrees, default 45).
Light* rw_light_create(int type, RwReal x, RwReal y, RwReal z, RwReal brightness);
int rw_light_destroy(Light* l);
Light* rw_light_duplicate(const Light* l);  // in the default scene
Light* rw_light_set_brightness(Light* l, RwReal brightness);
RwReal rw_light_get_brightness(const Light* l);
Light* rw_light_set_direction(Light* l, RwReal x, RwReal y, RwReal z);
const Light* rw_light_get_direction(const Light* l, RwV3* out);
Light* rw_light_set_position(Light* l, RwReal x, RwReal y, RwReal z);
const Light* rw_light_get_position(const Light* l, RwV3* out);
Light* rw_light_set_cone_angle(Light* l, RwReal degrees);
RwReal rw_light_get_cone_angle(const Light* l);
int rw_light_get_type(const Light* l);
Scene* rw_light_get_scene(const Light* l);

// ---- scenes ---------------------------------------------------------------------------------
Scene* rw_scene_create();
// Takes the clumps out (they are not destroyed) and moves the lights to the
// default scene. The default scene cannot be destroyed.
int rw_scene_destroy(Scene* s);
Scene* rw_scene_default();  // null before the first kit call that needs it
// A top-level clump goes into the scene (out of any other). Clump or null.
Clump* rw_scene_add_clump(Scene* s, Clump* c);
Clump* rw_scene_remove_clump(Clump* c);
// Moves the light into the scene.
Light* rw_scene_add_light(Scene* s, Light* l);
Light* rw_scene_remove_light(Light* l);  // back to the default scene
// Ambient light of the scene, 0..1 (default 1): scales the ambient reflectance.
Scene* rw_scene_set_ambient(Scene* s, RwReal ambient);
RwReal rw_scene_get_ambient(const Scene* s);
int rw_scene_clump_count(const Scene* s);
int rw_scene_light_count(const Scene* s);
// Renders every clump of the scene into the current camera.
Scene* rw_scene_render(Scene* s);
typedef Light* (*RwLightFn)(Light* l);
typedef Light* (*RwLightDataFn)(Light* l, void* data);
typedef int (*RwLightDestroyFn)(Light* l);  // e.g. rw_light_destroy: nonzero goes on
Scene* rw_scene_for_all_lights(Scene* s, RwLightFn fn);
Scene* rw_scene_for_all_lights(Scene* s, RwLightDestroyFn fn);
Scene* rw_scene_for_all_lights_data(Scene* s, RwLightDataFn fn, void* data);
Scene* rw_scene_for_all_clumps(Scene* s, RwClumpDataFn fn, void* data);

// ---- cameras --------------------------------------------------------------------------------
// A camera drawing into its own w x h raster when raster is null, else into
// the given one (kept by the caller). Viewport: the whole raster at (0, 0);
// viewwindow 1 x 1 (half-extents at distance 1: 90 degrees across); near clip
// 0.05, far clip 10000; black background; position 0, looking along +z.
Camera* rw_camera_create(int width, int height, Raster* raster);
int rw_camera_destroy(Camera* c);
// The view: w x h pixels drawn at the raster's top-left corner and shown at
// (x, y) of the display. Clamped to the raster.
Camera* rw_camera_set_viewport(Camera* c, int x, int y, int w, int h);
const Camera* rw_camera_get_viewport(const Camera* c, int* x, int* y, int* w, int* h);
// Half-width and half-height of the view at distance 1 (both above 0).
Camera* rw_camera_set_viewwindow(Camera* c, RwReal w, RwReal h);
const Camera* rw_camera_get_viewwindow(const Camera* c, RwReal* w, RwReal* h);
Camera* rw_camera_set_background(Camera* c, RwReal r, RwReal g, RwReal b);
// The backdrop: drawn by rw_camera_clear into its viewport (raster pixels,
// default the whole view), starting at (x, y) of the backdrop, which repeats
// across. The raster stays its owner's.
Camera* rw_camera_set_backdrop(Camera* c, Raster* r);
Raster* rw_camera_get_backdrop(const Camera* c);
Camera* rw_camera_set_backdrop_offset(Camera* c, int x, int y);
Camera* rw_camera_set_backdrop_viewport(Camera* c, int x, int y, int w, int h);
Camera* rw_camera_set_near_clip(Camera* c, RwReal distance);
RwReal rw_camera_get_near_clip(const Camera* c);
Camera* rw_camera_set_far_clip(Camera* c, RwReal distance);
// Position 0, right (1, 0, 0), up (0, 1, 0), at (0, 0, 1).
Camera* rw_camera_reset(Camera* c);
Camera* rw_camera_set_position(Camera* c, RwReal x, RwReal y, RwReal z);
const Camera* rw_camera_get_position(const Camera* c, RwV3* out);
// Looks along a direction, keeping up as near as it can.
Camera* rw_camera_set_look_at(Camera* c, RwReal x, RwReal y, RwReal z);
const Camera* rw_camera_get_look_at(const Camera* c, RwV3* out);
// Turns the camera about its at direction so that up is as near as it can.
Camera* rw_camera_set_look_up(Camera* c, RwReal x, RwReal y, RwReal z);
const Camera* rw_camera_get_look_up(const Camera* c, RwV3* out);
const Camera* rw_camera_get_look_right(const Camera* c, RwV3* out);
// Looks at a point.
Camera* rw_camera_point_at(Camera* c, RwReal x, RwReal y, RwReal z);
// Turns in the camera's own frame: pan about up (positive turns right), tilt
// about right (positive looks down), roll about at (positive turns the
// picture clockwise); degrees.
Camera* rw_camera_pan(Camera* c, RwReal degrees);
Camera* rw_camera_tilt(Camera* c, RwReal degrees);
Camera* rw_camera_roll(Camera* c, RwReal degrees);
// Moves by (x right, y up, z along at) in the camera's own frame.
Camera* rw_camera_move(Camera* c, RwReal x, RwReal y, RwReal z);
const Camera* rw_camera_get_matrix(const Camera* c, Matrix* out);
Raster* rw_camera_get_raster(const Camera* c);
// A frame: begin (the camera becomes current, its depth buffer is reset),
// clear (background, then backdrop), render scenes and clumps, end, show
// (the view is copied to the display at the viewport's position and shown).
Camera* rw_camera_begin_update(Camera* c, int flags);
Camera* rw_camera_clear(Camera* c);
Camera* rw_camera_end_update(Camera* c);
Camera* rw_camera_show(Camera* c, int flags);
// The camera of the last begin_update (until it is destroyed).
Camera* rw_camera_current();
