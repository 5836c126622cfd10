// Materials shared by reference, the material stack with copy-on-write
// entries, and each material's shade table through the palette.
#include <algorithm>
#include <cstring>
#include <new>

#include "platform/kit3d/kit_internal.h"

namespace {

// Keeps materials alive by reference count and holds a stack whose top is the current material.
// Pushing only adds a reference to the top, and rw_material_make_private swaps a shared top for
// its own copy before it is edited. The setters don't check for sharing, so a change made through
// a shared pointer shows to every holder. Colour and surface edits zero the shade stamp, and
// material_shade rebuilds its table on the next call when the stamp differs from the palette
// version. The stack's bottom entry and the default material are made on first use.
KitList<Material> g_materials;
std::vector<Material*> g_stack;  // bottom first; each entry holds one reference
Material* g_default = nullptr;

float clamp01(float v) {
    if (!(v > 0.0f)) return 0.0f;  // NaN too
    return v > 1.0f ? 1.0f : v;
}

// Creates the bottom entry on first use. If that allocation fails the vector stays empty, so
// callers test empty() before they touch back().
std::vector<Material*>& stack() {
    if (g_stack.empty()) {
        Material* m = material_new();
        if (m) g_stack.push_back(m);
    }
    return g_stack;
}

Material* fail(int code) {
    rw_error_set(code);
    return nullptr;
}

}  // namespace

Material* material_new() {
    auto* m = new (std::nothrow) Material;
    if (!m) return fail(RW_ERR_NO_MEMORY);
    g_materials.add(m);
    return m;
}

Material* material_ref(Material* m) {
    if (m) ++m->refs;
    return m;
}

// Drops one reference and frees the material at the last one, together with the reference it holds
// on its texture.
void material_unref(Material* m) {
    if (!m || --m->refs > 0) return;
    if (m->texture) texture_unref(m->texture);
    g_materials.remove(m);
    // Without this the next material_default would hand out a deleted object; now it makes a new
    // one.
    if (m == g_default) g_default = nullptr;
    delete m;
}

Material* material_default() {
    if (!g_default) g_default = material_new();
    return g_default;
}

// The palette version skips 0 when it wraps, so a zero stamp never matches and the next
// material_shade call rebuilds. The table depends only on rgb and the palette, which is why
// texture and sampling changes don't come here.
void material_changed(Material* m) { m->shade_stamp = 0; }

// A polygon of the material's colour is lit along that colour's ramp: the
// colour scaled by the light has its place on the ramp, a highlight moves it
// toward white, and the ramp's entry there is drawn. Without ramps in the
// palette, the nearest entry of the lit colour.
const uint8_t* material_shade(Material* m) {
    const uint32_t version = palette_version();
    // One comparison covers both causes of a rebuild: a changed palette and a stamp zeroed by an
    // edit.
    if (m->shade_stamp != version) {
        int c[3];
        // Rounds to the nearest byte: 0.5 gives 127.5 + 0.5, so 128. The ramp is chosen once from
        // the unlit colour, so every light level stays on the same ramp.
        for (int k = 0; k < 3; ++k) c[k] = static_cast<int>(clamp01(m->rgb[k]) * 255.0f + 0.5f);
        const int ramp = palette_ramp_of(c[0], c[1], c[2]);
        for (int i = 0; i < 32; ++i) {
            const float light = static_cast<float>(i) / 31.0f;
            const float place = palette_place(m->rgb[0] * light, m->rgb[1] * light, m->rgb[2] * light);
            for (int s = 0; s < 8; ++s) {
                const float specular_level = static_cast<float>(s) / 7.0f;
                if (ramp >= 0) {
                    // The index is light level times 8 plus highlight level, 0 to 255. For pure
                    // red at full light the place is 1.0, and the strongest highlight makes it
                    // 2.0, the white end. Sums above 2.0 are cut off by palette_ramp_entry.
                    m->shade[i << 3 | s] = palette_ramp_entry(ramp, place + specular_level);
                    continue;
                }
                for (int k = 0; k < 3; ++k)
                    c[k] = static_cast<int>(clamp01(m->rgb[k] * light + specular_level) * 255.0f + 0.5f);
                m->shade[i << 3 | s] = palette_lookup(c[0], c[1], c[2]);
            }
        }
        m->shade_stamp = version;
    }
    return m->shade;
}

Material* rw_material_create() { return material_new(); }

int rw_material_destroy(Material* m) {
    material_unref(m);
    return 1;
}

// Gives a separate material with its own reference on the same texture. The reference count is not
// copied, since the holders of the source don't hold the copy.
Material* rw_material_duplicate(const Material* m) {
    if (!m) return fail(RW_ERR_NULL);
    Material* d = material_new();
    if (!d) return nullptr;
    Material* prev = d->list_prev;
    Material* next = d->list_next;
    std::memcpy(d->rgb, m->rgb, sizeof d->rgb);
    d->ambient = m->ambient;
    d->diffuse = m->diffuse;
    d->specular = m->specular;
    d->opacity = m->opacity;
    d->geometry = m->geometry;
    d->lighting = m->lighting;
    d->texture = texture_ref(m->texture);
    d->texture_modes = m->texture_modes;
    // The shade table is not copied, so the copy must build its own on first use.
    d->shade_stamp = 0;
    d->list_prev = prev;
    d->list_next = next;
    return d;
}

// The new entry is the same material with one more reference, so pushing copies no data.
int rw_material_push() {
    auto& s = stack();
    if (s.empty()) return rw_error_set(RW_ERR_NO_MEMORY);
    s.push_back(material_ref(s.back()));
    return 1;
}

// Popping at the bottom succeeds without doing anything, so the current material survives
// unbalanced pops.
int rw_material_pop() {
    auto& s = stack();
    if (s.size() <= 1) return 1;  // the bottom stays
    material_unref(s.back());
    s.pop_back();
    return 1;
}

// Creates the bottom entry if needed, so the result is at least 1 unless memory ran out, when it
// is 0.
int rw_material_depth() { return static_cast<int>(stack().size()); }

Material* rw_material_current() {
    auto& s = stack();
    return s.empty() ? fail(RW_ERR_NO_MEMORY) : s.back();
}

// Call this before editing the current material if other holders must not see the change. After
// one push the top has two references: the copy takes over the top entry and the original keeps
// one for the entry below. Pointers fetched earlier still refer to the original, so use the
// returned one.
Material* rw_material_make_private() {
    auto& s = stack();
    if (s.empty()) return fail(RW_ERR_NO_MEMORY);
    Material* top = s.back();
    if (top->refs > 1) {
        Material* copy = rw_material_duplicate(top);
        if (!copy) return nullptr;
        material_unref(top);
        s.back() = copy;
    }
    return s.back();
}

Material* rw_material_reset() {
    auto& s = stack();
    if (s.empty()) return fail(RW_ERR_NO_MEMORY);
    // Allocated before the old top is released, so a failure leaves the stack as it was. Only the
    // top entry is replaced; lower entries that shared the old material keep it.
    Material* fresh = material_new();
    if (!fresh) return nullptr;
    material_unref(s.back());
    s.back() = fresh;
    return fresh;
}

// Each generated setter clamps to 0..1, with NaN becoming 0, and returns the material, or null
// with an error set when given null.
#define MAT_SETTER(name, field)                          \
    Material* name(Material* m, RwReal v) {              \
        if (!m) return fail(RW_ERR_NULL);                \
        m->field = clamp01(v);                           \
        material_changed(m);                             \
        return m;                                        \
    }
MAT_SETTER(rw_material_set_ambient, ambient)
MAT_SETTER(rw_material_set_diffuse, diffuse)
MAT_SETTER(rw_material_set_specular, specular)
MAT_SETTER(rw_material_set_opacity, opacity)
#undef MAT_SETTER

Material* rw_material_set_color(Material* m, RwReal r, RwReal g, RwReal b) {
    if (!m) return fail(RW_ERR_NULL);
    m->rgb[0] = clamp01(r);
    m->rgb[1] = clamp01(g);
    m->rgb[2] = clamp01(b);
    material_changed(m);
    return m;
}

Material* rw_material_set_surface(Material* m, RwReal a, RwReal d, RwReal s) {
    if (!m) return fail(RW_ERR_NULL);
    m->ambient = clamp01(a);
    m->diffuse = clamp01(d);
    m->specular = clamp01(s);
    material_changed(m);
    return m;
}

Material* rw_material_set_geometry_sampling(Material* m, int sampling) {
    if (!m) return fail(RW_ERR_NULL);
    // Checked before the store, so a refused value leaves the old mode in place.
    if (sampling < RW_POINTCLOUD || sampling > RW_SOLID) return fail(RW_ERR_BAD_MODE);
    m->geometry = sampling;
    return m;
}

Material* rw_material_set_light_sampling(Material* m, int sampling) {
    if (!m) return fail(RW_ERR_NULL);
    if (sampling != RW_FACET && sampling != RW_VERTEX) return fail(RW_ERR_BAD_MODE);
    m->lighting = sampling;
    return m;
}

Material* rw_material_set_texture(Material* m, Texture* t) {
    if (!m) return fail(RW_ERR_NULL);
    if (t == m->texture) return m;
    // The new reference is taken before the old one is released, so the material never points at a
    // texture it holds no reference on.
    texture_ref(t);
    texture_unref(m->texture);
    m->texture = t;
    return m;
}

Material* rw_material_set_texture_modes(Material* m, int modes) {
    if (!m) return fail(RW_ERR_NULL);
    // Modes form a three-bit mask, 0 to 7. The add and remove calls apply the same check, so the
    // stored value stays within those bits.
    if (modes < 0 || modes >= 8) return fail(RW_ERR_TEXTURE_MODES);
    m->texture_modes = modes;
    return m;
}

Material* rw_material_add_texture_modes(Material* m, int modes) {
    if (!m) return fail(RW_ERR_NULL);
    if (modes < 0 || modes >= 8) return fail(RW_ERR_TEXTURE_MODES);
    m->texture_modes |= modes;
    return m;
}

Material* rw_material_remove_texture_modes(Material* m, int modes) {
    if (!m) return fail(RW_ERR_NULL);
    if (modes < 0 || modes >= 8) return fail(RW_ERR_TEXTURE_MODES);
    // Clears only the given bits: removing 4 from 5 leaves 1, and removing a bit that isn't set
    // changes nothing.
    m->texture_modes &= ~modes;
    return m;
}

const Material* rw_material_get_color(const Material* m, RwReal rgb[3]) {
    if (!m || !rgb) return fail(RW_ERR_NULL);
    std::memcpy(rgb, m->rgb, sizeof m->rgb);
    return m;
}
// Unlike rw_material_get_color, these getters answer null with zero or null and set no error.
RwReal rw_material_get_ambient(const Material* m) { return m ? m->ambient : 0.0f; }
RwReal rw_material_get_diffuse(const Material* m) { return m ? m->diffuse : 0.0f; }
RwReal rw_material_get_specular(const Material* m) { return m ? m->specular : 0.0f; }
RwReal rw_material_get_opacity(const Material* m) { return m ? m->opacity : 0.0f; }
int rw_material_get_geometry_sampling(const Material* m) { return m ? m->geometry : 0; }
int rw_material_get_light_sampling(const Material* m) { return m ? m->lighting : 0; }
Texture* rw_material_get_texture(const Material* m) { return m ? m->texture : nullptr; }
int rw_material_get_texture_modes(const Material* m) { return m ? m->texture_modes : 0; }

KitList<Material>& kit_materials() { return g_materials; }

// Releases one reference per stack entry, so a material pushed twice loses two. Materials that
// callers still hold stay alive and listed in g_materials.
void kit_free_materials_state() {
    for (Material* m : g_stack) material_unref(m);
    g_stack.clear();
    material_unref(g_default);
    g_default = nullptr;
}
