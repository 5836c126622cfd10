// RWX materials over the kit's material stack.
#include "model/rwx_material.h"

#include "model/model_error.h"
#include "model/rwx_read.h"
#include "platform/kit3d/rw.h"

namespace {

// Changes the current material for the RWX reader, between begin and end calls that push and pop
// the kit's material stack. The setters share one pattern: own_current gives the top entry a
// private material, the kit changes it, and a failure of either step returns 0. Texture mode masks
// are checked before that, and textures are found first, so a refused argument leaves the current
// material untouched.
constexpr int kTextureModeLimit = 8;

// The current material, made private to the top entry first.
Material* own_current() { return rw_material_make_private(); }

// True means refused, with the error already recorded. The three mode bits allow 0 to 7, so 5 (lit
// and filter) passes while 8 and negative masks do not.
bool bad_texture_modes(int mask) {
    if (mask >= 0 && mask < kTextureModeLimit) return false;
    model_error(MODEL_ERR_TEXTURE_MODES);
    return true;
}

}  // namespace

int rwx_material_begin() { return rw_material_push() ? 1 : 0; }
// Never below the bottom: the kit's, or the depth the current file began at.
int rwx_material_end() {
    // An end too many counts as success and pops nothing, so it does not fail the file.
    if (rw_material_depth() <= rwx_stack_floor(2)) return 1;
    return rw_material_pop() ? 1 : 0;
}

int rwx_color(float r, float g, float b) {
    Material* m = own_current();
    return m && rw_material_set_color(m, r, g, b) ? 1 : 0;
}

int rwx_ambient(float value) {
    Material* m = own_current();
    return m && rw_material_set_ambient(m, value) ? 1 : 0;
}

int rwx_diffuse(float value) {
    Material* m = own_current();
    return m && rw_material_set_diffuse(m, value) ? 1 : 0;
}

int rwx_specular(float value) {
    Material* m = own_current();
    return m && rw_material_set_specular(m, value) ? 1 : 0;
}

int rwx_surface(float ambient, float diffuse, float specular) {
    Material* m = own_current();
    return m && rw_material_set_surface(m, ambient, diffuse, specular) ? 1 : 0;
}

int rwx_opacity(float value) {
    Material* m = own_current();
    return m && rw_material_set_opacity(m, value) ? 1 : 0;
}

int rwx_geometry_sampling(int sampling) {
    Material* m = own_current();
    return m && rw_material_set_geometry_sampling(m, sampling) ? 1 : 0;
}

int rwx_light_sampling(int sampling) {
    Material* m = own_current();
    return m && rw_material_set_light_sampling(m, sampling) ? 1 : 0;
}

int rwx_texture(const char* name) { return rwx_texture_ext(name, nullptr); }

// A null name sets a null texture and the mask is then ignored.
int rwx_texture_ext(const char* name, const char* mask) {
    Texture* texture = nullptr;
    if (name) {
        texture = rw_texture_find_or_read(name);
        if (!texture) return 0;
    }
    Material* m = own_current();
    if (!m || !rw_material_set_texture(m, texture)) return 0;
    // The mask changes the texture itself, not the material, so it can wait until the texture is
    // in place.
    if (texture && mask) {
        Raster* raster = rw_raster_read(mask);
        if (!raster) return 0;
        const bool applied = rw_texture_apply_mask(texture, raster) != nullptr;
        // The mask raster is needed just for the call above, so it is freed before the result is
        // tested, on success and failure alike.
        rw_raster_destroy(raster);
        if (!applied) return 0;
    }
    return 1;
}

int rwx_texture_modes(int mask) {
    if (bad_texture_modes(mask)) return 0;
    Material* m = own_current();
    return m && rw_material_set_texture_modes(m, mask) ? 1 : 0;
}

int rwx_add_texture_mode(int mask) {
    if (bad_texture_modes(mask)) return 0;
    Material* m = own_current();
    return m && rw_material_add_texture_modes(m, mask) ? 1 : 0;
}

int rwx_remove_texture_mode(int mask) {
    if (bad_texture_modes(mask)) return 0;
    Material* m = own_current();
    return m && rw_material_remove_texture_modes(m, mask) ? 1 : 0;
}
