// Rasters (8-bit pixels with guard bands), textures with their own colours
// and shade tables, masks and sprites.
#include <cmath>
#include <cstring>
#include <new>
#include <strings.h>

#include "platform/kit3d/kit_internal.h"

namespace {

// Turns image files, images in memory and rasters into 8-bit rasters and textures. An image is
// read, gamma corrected if that is on, and mapped to the kit palette under the settings in force
// at that moment. A texture keeps texels and alpha at the original size; resample derives
// power-of-two copies from them and must run again after either changes, while texture_shade
// rebuilds the light table on request once the palette has changed. Rasters are deleted on
// request, textures when their last reference goes.
KitList<Raster> g_rasters;
KitList<Texture> g_textures;

template <class T>
T* fail(int code) {
    rw_error_set(code);
    return nullptr;
}

// Ordered-dither thresholds: each value 0..15 occurs once, so after subtracting 8 the offsets run
// from -8 to 7 over every 4 x 4 block.
const int kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

// Cuts after the last slash, backslash or colon, then drops the last extension:
// "C:\art\wall.v2.bmp" gives "wall.v2". A dot in first place is kept, so ".ras" stays ".ras" and
// does not become empty. Reading and finding both use this, so their names agree.
std::string base_name(const std::string& path) {
    size_t start = path.find_last_of("\\/:");
    start = start == std::string::npos ? 0 : start + 1;
    std::string b = path.substr(start);
    const size_t dot = b.find_last_of('.');
    if (dot != std::string::npos && dot > 0) b.resize(dot);
    return b;
}

// Indexed images are corrected through their palette, so the indices stay valid. The exponent
// 1/1.4 leaves 0 and 255 alone and lifts the middle: 128 becomes 156.
void gamma_correct(Image* img) {
    if (rw_texture_get_gamma_correction() != RW_GAMMA_ON) return;
    uint8_t table[256];
    for (int i = 0; i < 256; ++i)
        table[i] = static_cast<uint8_t>(std::lround(255.0 * std::pow(i / 255.0, 1.0 / 1.4)));
    for (uint8_t& v : img->rgb) v = table[v];
    for (auto& e : img->pal)
        for (uint8_t& v : e) v = table[v];
}

// Palette indices for every pixel of an image.
void map_to_palette(const Image& img, uint8_t* out) {
    const size_t n = static_cast<size_t>(img.width) * static_cast<size_t>(img.height);
    if (img.indexed) {
        if (rw_texture_get_index_mode() == RW_INDEX_DIRECT) {
            std::memcpy(out, img.index.data(), n);
            return;
        }
        uint8_t map[256];
        for (int i = 0; i < 256; ++i) map[i] = palette_nearest_exact(img.pal[i][0], img.pal[i][1], img.pal[i][2]);
        for (size_t i = 0; i < n; ++i) out[i] = map[img.index[i]];
        return;
    }
    const int mode = rw_texture_get_dithering();
    const bool dither = mode == RW_DITHER_ON || mode == RW_DITHER_AUTO;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            const size_t at = static_cast<size_t>(y) * static_cast<size_t>(img.width) + static_cast<size_t>(x);
            const uint8_t* c = &img.rgb[at * 3];
            // The sums passed on can leave the byte range, from 0 - 8 = -8 up to 255 + 7 = 262, so
            // palette_lookup must accept such values.
            const int e = dither ? (kBayer[y & 3][x & 3] - 8) : 0;  // about half a table step
            out[at] = palette_lookup(c[0] + e, c[1] + e, c[2] + e);
        }
}

Raster* raster_from_image(const Image& img) {
    Raster* r = raster_new(img.width, img.height);
    if (!r) return nullptr;
    try {
        // The source colours stay with the raster so that dark() can judge a mask by them and not
        // by the nearest palette entries.
        r->rgb = img.rgb;
    } catch (...) {
        // raster_new has already listed the raster, so a plain delete would leave a dangling entry
        // in g_rasters.
        rw_raster_destroy(r);
        return fail<Raster>(RW_ERR_NO_MEMORY);
    }
    map_to_palette(img, r->pixels);
    return r;
}

// Exponent of the smallest power of two not below v, stopped at 10: 200 gives 8 (256), 1 gives 0
// and 5000 gives 10 (1024).
int log2_up(int v) {
    int l = 0;
    while ((1 << l) < v && l < 10) ++l;
    return l;
}

void resample(Texture* t) {
    t->lw = log2_up(t->width);
    t->lh = log2_up(t->height);
    const int w2 = 1 << t->lw, h2 = 1 << t->lh;
    t->p2.assign(static_cast<size_t>(w2 * h2), 0);
    t->p2alpha.assign(static_cast<size_t>(w2 * h2), 1);
    for (int y = 0; y < h2; ++y) {
        const int sy = static_cast<int>(static_cast<long>(y) * t->height / h2);
        for (int x = 0; x < w2; ++x) {
            // Picks the source texel by proportion: a width of 100 is stretched to 128, where x =
            // 127 takes 127 * 100 / 128 = 99, the last column. A side over 1024 is thinned to 1024
            // instead.
            const int sx = static_cast<int>(static_cast<long>(x) * t->width / w2);
            const size_t s = static_cast<size_t>(sy * t->width + sx);
            t->p2[static_cast<size_t>(y * w2 + x)] = t->texels[s];
            t->p2alpha[static_cast<size_t>(y * w2 + x)] = t->alpha[s];
        }
    }
    t->shade_stamp = 0;
}

Texture* new_texture(int w, int h) {
    auto* t = new (std::nothrow) Texture;
    if (!t) return fail<Texture>(RW_ERR_NO_MEMORY);
    try {
        t->width = w;
        t->height = h;
        t->texels.assign(static_cast<size_t>(w * h), 0);
        t->alpha.assign(static_cast<size_t>(w * h), 1);
    } catch (...) {
        delete t;
        return fail<Texture>(RW_ERR_NO_MEMORY);
    }
    std::memset(t->pal, 0, sizeof t->pal);
    // Listed only when complete. From here on a caller that fails must use texture_unref, which
    // also takes the texture off the list.
    g_textures.add(t);
    return t;
}

Texture* texture_from_image(const Image& img) {
    Texture* t = new_texture(img.width, img.height);
    if (!t) return nullptr;
    if (img.indexed && rw_texture_get_index_remapping() == RW_REMAP_ON && rw_texture_get_index_mode() != RW_INDEX_DIRECT) {
        // The texture keeps its own colours; shading maps them to the palette.
        t->texels = img.index;
        std::memcpy(t->pal, img.pal, sizeof t->pal);
    } else {
        map_to_palette(img, t->texels.data());
        // These texels are kit palette indices, so the colours they stand for now are saved with
        // them; after a palette change texture_shade can still match those colours to the new
        // entries.
        std::memcpy(t->pal, palette_rgb(), sizeof t->pal);
    }
    try {
        resample(t);
    } catch (...) {
        texture_unref(t);
        return fail<Texture>(RW_ERR_NO_MEMORY);
    }
    return t;
}

bool dark(const Raster* r, size_t at) {
    const uint8_t* c = r->rgb.empty() ? palette_rgb() + r->pixels[at] * 3 : &r->rgb[at * 3];
    // The weights add up to 1000, so the limit is a brightness of 128: pure red gives 76245 and is
    // dark, pure green gives 149685 and is not.
    return 299 * c[0] + 587 * c[1] + 114 * c[2] < 128 * 1000;
}

}  // namespace

KitList<Raster>& kit_rasters() { return g_rasters; }
KitList<Texture>& kit_textures() { return g_textures; }

// ---- rasters ---------------------------------------------------------------------------------

Raster* raster_new(int w, int h) {
    if (w <= 0 || h <= 0 || w > 8192 || h > 8192) return fail<Raster>(RW_ERR_BAD_VALUE);
    auto* r = new (std::nothrow) Raster;
    if (!r) return fail<Raster>(RW_ERR_NO_MEMORY);
    try {
        r->store.assign(static_cast<size_t>(w) * static_cast<size_t>(h) + 2 * KIT_GUARD_BYTES, KIT_GUARD_VALUE);
    } catch (...) {
        delete r;
        return fail<Raster>(RW_ERR_NO_MEMORY);
    }
    r->width = w;
    r->height = h;
    r->stride = w;
    // Points into store, between the two guard bands, so store must not be resized while the
    // raster lives.
    r->pixels = r->store.data() + KIT_GUARD_BYTES;
    std::memset(r->pixels, 0, static_cast<size_t>(w) * static_cast<size_t>(h));
    g_rasters.add(r);
    return r;
}

// Walks both bands inward from the outer ends of store; a changed byte means that something wrote
// outside the pixels.
bool kit_raster_guard_intact(const Raster* r) {
    const size_t n = r->store.size();
    for (size_t i = 0; i < KIT_GUARD_BYTES; ++i)
        if (r->store[i] != KIT_GUARD_VALUE || r->store[n - 1 - i] != KIT_GUARD_VALUE) return false;
    return true;
}

Raster* rw_raster_create(int width, int height, int depth) {
    if (depth != 8) return fail<Raster>(RW_ERR_BAD_VALUE);
    return raster_new(width, height);
}

int rw_raster_destroy(Raster* r) {
    if (!r) return 1;
    // Must come before the delete, or a camera using the raster would keep a pointer to freed
    // memory.
    camera_forget_raster(r);
    g_rasters.remove(r);
    delete r;
    return 1;
}

int rw_raster_width(const Raster* r) { return r ? r->width : 0; }
int rw_raster_height(const Raster* r) { return r ? r->height : 0; }
int rw_raster_depth(const Raster* r) { return r ? 8 : 0; }
int rw_raster_stride(const Raster* r) { return r ? r->stride : 0; }

uint8_t* rw_raster_lock(Raster* r) {
    if (!r) return fail<uint8_t>(RW_ERR_NULL);
    r->locked = 1;
    return r->pixels;
}

Raster* rw_raster_unlock(Raster* r) {
    if (!r) return fail<Raster>(RW_ERR_NULL);
    r->locked = 0;
    return r;
}

Raster* rw_raster_read(const char* name) { return rw_raster_read_flags(name, 0); }

Raster* rw_raster_read_flags(const char* name, int /*flags*/) {
    Image img;
    if (!image_read_file(name, &img, nullptr)) return nullptr;
    gamma_correct(&img);
    return raster_from_image(img);
}

Raster* rw_raster_read_memory(const void* data, size_t size, int /*flags*/) {
    Image img;
    if (!image_decode(static_cast<const uint8_t*>(data), size, &img)) return nullptr;
    gamma_correct(&img);
    return raster_from_image(img);
}

Clump* rw_raster_make_sprite(Texture* t) {
    if (!t) return fail<Clump>(RW_ERR_NULL);
    Clump* c = rw_clump_create(0, 0);
    if (!c) return nullptr;
    c->sprite = texture_ref(t);
    const float big = static_cast<float>(t->width > t->height ? t->width : t->height);
    const float sx = static_cast<float>(t->width) / big, sy = static_cast<float>(t->height) / big;
    // The sprite has no vertices to take a box from, so it is set by hand in the texture's
    // proportions: 64 x 32 gives sx = 1 and sy = 0.5, a box 2 units wide and 1 high.
    c->box_min = {-sx, -sy, 0};
    c->box_max = {sx, sy, 0};
    c->box_valid = true;
    c->dirty = false;
    return c;
}

// ---- textures ---------------------------------------------------------------------------------

Texture* texture_ref(Texture* t) {
    if (t) ++t->refs;
    return t;
}

void texture_unref(Texture* t) {
    if (!t || --t->refs > 0) return;
    g_textures.remove(t);
    delete t;
}

// At full light a texel shows the palette entry nearest its own colour; less
// light walks it down its colour's ramp, as a polygon's colour is lit.
const uint8_t* texture_shade(Texture* t) {
    if (t->shade_stamp != palette_version()) {
        for (int i = 0; i < 256; ++i) {
            const uint8_t* c = t->pal[i];
            const int ramp = palette_ramp_of(c[0], c[1], c[2]);
            t->shade[31][i] = palette_nearest_exact(c[0], c[1], c[2]);
            // Levels 0..30 scale the colour by l / 31; level 31 was matched exactly above. With a
            // ramp, k also brings bytes down to 0..1, so 255 at level 15 becomes about 0.48.
            // Without one (ramp below 0) the scaled bytes are looked up directly: 200 at level 15
            // gives 96.
            for (int l = 0; l < 31; ++l) {
                const float k = static_cast<float>(l) / (31.0f * 255.0f);
                t->shade[l][i] = ramp >= 0 ? palette_ramp_entry(ramp, palette_place(c[0] * k, c[1] * k, c[2] * k))
                                           : palette_lookup(c[0] * l / 31, c[1] * l / 31, c[2] * l / 31);
            }
        }
        t->shade_stamp = palette_version();
    }
    return &t->shade[0][0];
}

Texture* rw_texture_read(const char* name) {
    Image img;
    std::string found;
    if (!image_read_file(name, &img, &found)) return nullptr;
    gamma_correct(&img);
    Texture* t = texture_from_image(img);
    if (!t) return nullptr;
    t->name = base_name(name);
    t->in_dictionary = true;
    return t;
}

Texture* rw_texture_find(const char* name) {
    if (!name) return fail<Texture>(RW_ERR_NULL);
    const std::string want = base_name(name);
    // Names are compared without folders, extension or case, so "maps/Wall.bmp" finds a texture
    // read as "wall.ras". A miss returns null without recording an error.
    for (Texture* t = g_textures.head; t; t = t->list_next)
        if (t->in_dictionary && !t->destroyed && strcasecmp(t->name.c_str(), want.c_str()) == 0) return t;
    return nullptr;
}

Texture* rw_texture_find_or_read(const char* name) {
    if (Texture* t = rw_texture_find(name)) return t;
    if (!name) return nullptr;
    return rw_texture_read(name);
}

Texture* rw_texture_create(const Raster* r) {
    if (!r) return fail<Texture>(RW_ERR_NULL);
    Texture* t = new_texture(r->width, r->height);
    if (!t) return nullptr;
    // Goes row by row because the raster's rows lie stride bytes apart while texels are packed.
    for (int y = 0; y < r->height; ++y)
        std::memcpy(&t->texels[static_cast<size_t>(y * r->width)], r->pixels + y * r->stride, static_cast<size_t>(r->width));
    std::memcpy(t->pal, palette_rgb(), sizeof t->pal);
    try {
        resample(t);
    } catch (...) {
        texture_unref(t);
        return fail<Texture>(RW_ERR_NO_MEMORY);
    }
    return t;
}

int rw_texture_destroy(Texture* t) {
    if (!t || t->destroyed) return 1;
    // Lets the owner's reference be dropped only once while materials or sprites still hold
    // others. Leaving the dictionary at once keeps rw_texture_find from returning the texture in
    // the meantime.
    t->destroyed = true;
    t->in_dictionary = false;
    texture_unref(t);
    return 1;
}

Texture* rw_texture_apply_mask(Texture* t, const Raster* mask) {
    if (!t || !mask) return fail<Texture>(RW_ERR_NULL);
    if (mask->width != t->width || mask->height != t->height) return fail<Texture>(RW_ERR_MASK_SIZE);
    for (int y = 0; y < t->height; ++y)
        for (int x = 0; x < t->width; ++x) {
            const size_t at = static_cast<size_t>(y * t->width + x);
            // Alpha is cleared here but never set back to 1, so a second mask adds its transparent
            // texels to those of the first.
            if (dark(mask, static_cast<size_t>(y * mask->stride + x))) t->alpha[at] = 0;
        }
    t->masked = true;
    try {
        resample(t);
    } catch (...) {
        return fail<Texture>(RW_ERR_NO_MEMORY);
    }
    return t;
}

int rw_texture_width(const Texture* t) { return t ? t->width : 0; }
int rw_texture_height(const Texture* t) { return t ? t->height : 0; }
const char* rw_texture_name(const Texture* t) { return t ? t->name.c_str() : ""; }
