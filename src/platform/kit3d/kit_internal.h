// The 3D kit's records, shared by its source files and by nothing else.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/kit3d/rw.h"

// ---- small maths -----------------------------------------------------------------
struct M4 {
    float m[4][4];
};
M4 m4_identity();
// a x b in row-vector form: a acts first.
M4 m4_mul(const M4& a, const M4& b);
inline RwV3 m4_point(const M4& m, const RwV3& p) {
    return {p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0] + m.m[3][0],
            p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1] + m.m[3][1],
            p.x * m.m[0][2] + p.y * m.m[1][2] + p.z * m.m[2][2] + m.m[3][2]};
}
inline RwV3 m4_vector(const M4& m, const RwV3& v) {
    return {v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0],
            v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1],
            v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2]};
}
// Inverse of an affine matrix; false when singular.
bool m4_invert(const M4& in, M4* out);
M4 m4_rotation(RwV3 axis, float degrees);  // axis of unit length
void m4_combine(M4* target, const M4& t, int combine);
bool combine_ok(int combine);
inline float v3_dot(const RwV3& a, const RwV3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline RwV3 v3_cross(const RwV3& a, const RwV3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline RwV3 v3_sub(const RwV3& a, const RwV3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline float v3_length(const RwV3& a) { return std::sqrt(v3_dot(a, a)); }
// Normalises in place; false (vector unchanged) when of zero length.
inline bool v3_normalize(RwV3* a) {
    const float len = v3_length(*a);
    if (!(len > 0.0f) || !(len < 3.0e38f)) return false;
    a->x = a->x / len;
    a->y = a->y / len;
    a->z = a->z / len;
    return true;
}
// The kit's own sine and cosine of an angle in degrees, the same on every machine.
void kit_sincos_deg(double degrees, double* s, double* c);
const M4& kit_matrix_m4(const Matrix* m);
void kit_matrix_set_m4(Matrix* m, const M4& v);

// ---- object lifetimes ---------------------------------------------------------------
// Objects destroyed while a visit runs are unlinked at once but freed only when
// the outermost visit ends, so the visit can test their dead flag.
struct VisitScope {
    VisitScope();
    ~VisitScope();
    unsigned errors_at_start;
    bool error_raised() const;
};
unsigned kit_error_raises();
bool kit_visiting();
void kit_defer_free_clump(Clump* c);
void kit_defer_free_light(Light* l);

// ---- geometry ----------------------------------------------------------------------------
struct Vertex {
    RwV3 p{0, 0, 0};
    RwV3 n{0, 0, 0};
    float u = 0, v = 0;
    uint8_t has_normal = 0;  // given by the caller: finishing keeps it
    uint32_t extra[3] = {0, 0, 0};
};

struct Material {
    int refs = 1;
    float rgb[3] = {0, 0, 0};
    float ambient = 0, diffuse = 0, specular = 0, opacity = 1;
    int geometry = RW_SOLID;
    int lighting = RW_FACET;
    Texture* texture = nullptr;
    int texture_modes = RW_TEX_LIT;
    // Shade table: entry (I << 3 | S) for 32 light levels and 8 specular levels.
    uint8_t shade[256];
    uint32_t shade_stamp = 0;  // palette version the table was built for; 0 = stale
    Material* list_prev = nullptr;
    Material* list_next = nullptr;
};
Material* material_new();
Material* material_ref(Material* m);
void material_unref(Material* m);
// The kit's fallback material for polygons made without one.
Material* material_default();
void material_changed(Material* m);
const uint8_t* material_shade(Material* m);

struct Polygon {
    Clump* owner = nullptr;
    VertexArray* va = nullptr;  // standalone polygons: the array they index
    std::vector<int> idx;       // 1-based vertex indices (-7..0 the corner slots)
    Material* material = nullptr;
    int tag = 0;
    RwV3 normal{0, 0, 0};
    RwV3 centre{0, 0, 0};
    bool dead = false;
    Polygon* list_prev = nullptr;  // standalone polygons only
    Polygon* list_next = nullptr;
};

struct VertexArray {
    std::vector<Vertex> v;  // v[0..7] are the corner slots; vertex k is v[7 + k]
    Clump* taken_by = nullptr;  // the clump made over it, which now holds the vertices and owns it
    VertexArray* list_prev = nullptr;
    VertexArray* list_next = nullptr;
};

struct Tri {
    uint32_t a, b, c;  // positions in Clump::verts
    uint32_t poly;
};

struct Clump {
    std::vector<Vertex> verts;  // 8 corner slots first
    std::vector<Polygon*> polys;
    Clump* parent = nullptr;
    Clump* first_child = nullptr;
    Clump* last_child = nullptr;
    Clump* next = nullptr;  // siblings
    Clump* prev = nullptr;
    Scene* scene = nullptr;
    int tag = 0;
    void* user_data = nullptr;
    int hints = 0;
    int axis = RW_ALIGN_NONE;
    int render_state = RW_SHOWN;
    M4 matrix;
    M4 joint;
    int hold = 0;
    bool dirty = true;  // render lists, normals and box out of date
    bool dead = false;
    Texture* sprite = nullptr;  // a sprite clump shows this texture
    VertexArray* source = nullptr;  // the vertex array the clump was made over
    std::vector<Tri> tris;
    std::vector<uint32_t> tri_start;  // per polygon, into tris (one more at the end)
    std::vector<uint32_t> flat;       // every polygon's vertex positions in verts, in order
    std::vector<uint32_t> flat_start; // per polygon, into flat (one more at the end)
    RwV3 box_min{0, 0, 0}, box_max{0, 0, 0};
    bool box_valid = false;
    Clump* list_prev = nullptr;  // every live clump
    Clump* list_next = nullptr;
};
// Brings normals, box and render lists up to date when they are stale.
void clump_refresh(Clump* c);
M4 clump_world(const Clump* c);

// ---- rasters and textures --------------------------------------------------------------
struct Raster {
    int width = 0, height = 0, stride = 0;
    std::vector<uint8_t> store;  // guard band, pixels, guard band
    uint8_t* pixels = nullptr;
    std::vector<uint8_t> rgb;  // images read from files: their colours, 3 bytes a pixel
    int locked = 0;
    Raster* list_prev = nullptr;
    Raster* list_next = nullptr;
};
constexpr int KIT_GUARD_BYTES = 64;
constexpr uint8_t KIT_GUARD_VALUE = 0xA5;
Raster* raster_new(int w, int h);
// True when the guard bands around the pixels are untouched (tests).
bool kit_raster_guard_intact(const Raster* r);

struct Texture {
    std::string name;
    int width = 0, height = 0;     // as read
    std::vector<uint8_t> texels;   // width x height indices into pal
    std::vector<uint8_t> alpha;    // width x height, 1 = shown
    uint8_t pal[256][3];           // the colours of the texel indices
    bool masked = false;
    int lw = 0, lh = 0;            // log2 of the power-of-two sizes drawn
    std::vector<uint8_t> p2;       // resampled texels, (1 << lw) x (1 << lh)
    std::vector<uint8_t> p2alpha;
    uint8_t shade[32][256];        // light level x texel -> palette index
    uint32_t shade_stamp = 0;
    int refs = 1;          // the creator's (dictionary's) reference plus users
    bool in_dictionary = false;
    bool destroyed = false;  // its owner let it go; freed when unused
    Texture* list_prev = nullptr;
    Texture* list_next = nullptr;
};
Texture* texture_ref(Texture* t);
void texture_unref(Texture* t);
const uint8_t* texture_shade(Texture* t);  // [32][256]

// ---- lights, scenes, cameras ----------------------------------------------------------
struct Light {
    int type = RW_LIGHT_DIRECTIONAL;
    RwV3 pos{0, 0, 0};
    RwV3 dir{0, 0, 1};
    float brightness = 1;
    float cone = 45;
    Scene* scene = nullptr;
    bool dead = false;
    Light* list_prev = nullptr;
    Light* list_next = nullptr;
};

struct Scene {
    std::vector<Clump*> clumps;
    std::vector<Light*> lights;
    float ambient = 1;
    Scene* list_prev = nullptr;
    Scene* list_next = nullptr;
};
void scene_detach_clump(Clump* c);
void scene_detach_light(Light* l);
Scene* scene_default_make();
void kit_free_scenes();

struct Camera {
    Raster* raster = nullptr;
    bool own_raster = false;
    int vx = 0, vy = 0, vw = 0, vh = 0;
    float wx = 1, wy = 1;
    float bg[3] = {0, 0, 0};
    Raster* backdrop = nullptr;
    int bdx = 0, bdy = 0;
    int bvx = 0, bvy = 0, bvw = -1, bvh = -1;  // -1: the whole view
    float near_clip = 0.05f, far_clip = 10000.f;
    M4 frame;  // rows right, up, at, position
    std::vector<float> depth;  // one 1/z per raster pixel
    bool updating = false;
    Camera* list_prev = nullptr;
    Camera* list_next = nullptr;
};
void camera_forget_raster(Raster* r);
Camera* camera_current();

// ---- palette ------------------------------------------------------------------------------
// Current palette (8-bit components) and its version, raised on every change.
const uint8_t* palette_rgb();  // 768 bytes
uint32_t palette_version();
void palette_load_from_dac();
int palette_first_free();
int palette_last_free();
void palette_set_free_range(int first, int last);
// Nearest free entry of an 8-bit colour, through the lookup table.
uint8_t palette_lookup(int r, int g, int b);
// Exact nearest free entry (no table).
uint8_t palette_nearest_exact(int r, int g, int b);
// Lighting walks the palette's shade ramps (runs of free entries from black
// through one hue toward white): the ramp of a colour's hue, or -1 when the
// palette has no ramps; and the entry of a ramp at a place from 0 (black)
// through 1 (its full brightness, the largest component at its most) to 2
// (white): past 1 the place counts the whiteness a ramp's tints add.
int palette_ramp_of(int r, int g, int b);
uint8_t palette_ramp_entry(int ramp, float place);
// The place of a colour (components 0..1) in those terms.
float palette_place(float r, float g, float b);
// Table of 64K entries: (src << 8 | dst) -> the blend of src over dst at
// opacity level 1..3 (quarters).
const uint8_t* palette_blend_table(int level);

// ---- rendering ---------------------------------------------------------------------------------
void render_clump_tree(Camera* cam, Clump* c, Scene* lights);
void render_flush_translucent(Camera* cam);
void render_release_buffers();

// ---- image files ---------------------------------------------------------------------------------
// A decoded image: width x height, either 8-bit indices with a palette or
// 24-bit colours (rgb only).
struct Image {
    int width = 0, height = 0;
    bool indexed = false;
    std::vector<uint8_t> index;  // indexed images
    uint8_t pal[256][3] = {};
    std::vector<uint8_t> rgb;    // 3 bytes a pixel, always filled
};
// Decodes a Windows BMP or Sun raster image; false with the kit error set.
bool image_decode(const uint8_t* data, size_t size, Image* out);
bool image_decode_bmp(const uint8_t* data, size_t size, Image* out);
bool image_decode_sunras(const uint8_t* data, size_t size, Image* out);
// Reads a named image file through the finder and the extension list.
bool image_read_file(const char* name, Image* out, std::string* found);

// ---- registries -------------------------------------------------------------------------------
template <class T>
struct KitList {
    T* head = nullptr;
    void add(T* o) {
        o->list_prev = nullptr;
        o->list_next = head;
        if (head) head->list_prev = o;
        head = o;
    }
    void remove(T* o) {
        if (o->list_prev) o->list_prev->list_next = o->list_next;
        else if (head == o) head = o->list_next;
        if (o->list_next) o->list_next->list_prev = o->list_prev;
        o->list_prev = o->list_next = nullptr;
    }
};
KitList<Clump>& kit_clumps();
KitList<Light>& kit_lights();
KitList<Scene>& kit_scenes();
KitList<Camera>& kit_cameras();
KitList<Raster>& kit_rasters();
KitList<Texture>& kit_textures();
KitList<Material>& kit_materials();
KitList<VertexArray>& kit_vertex_arrays();
KitList<Polygon>& kit_polygons();
void kit_free_matrices();
void kit_free_materials_state();
