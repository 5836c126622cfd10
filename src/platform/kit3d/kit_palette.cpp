// The current palette and the tables that turn colours into its entries: a
// colour lookup table (nearest free entry of every 15-bit colour), rebuilt
// lazily after each change, and blend tables for translucent polygons.
#include <cmath>
#include <cstring>

#include "platform/kit3d/kit_internal.h"
#include "platform/pc/screen.h"

namespace {

uint8_t g_pal[768];
bool g_pal_ready = false;
uint32_t g_version = 1;
int g_first = 0, g_last = 255;

uint8_t g_lut[32768];
uint32_t g_lut_stamp = 0;

std::vector<uint8_t> g_blend[3];
uint32_t g_blend_stamp[3] = {0, 0, 0};

void default_palette() {
    // A colour cube with a grey ramp: what the kit shows before it is told.
    for (int i = 0; i < 216; ++i) {
        g_pal[i * 3 + 0] = static_cast<uint8_t>((i / 36) * 51);
        g_pal[i * 3 + 1] = static_cast<uint8_t>((i / 6 % 6) * 51);
        g_pal[i * 3 + 2] = static_cast<uint8_t>((i % 6) * 51);
    }
    for (int i = 216; i < 256; ++i) {
        const auto v = static_cast<uint8_t>((i - 216) * 255 / 39);
        g_pal[i * 3 + 0] = g_pal[i * 3 + 1] = g_pal[i * 3 + 2] = v;
    }
    g_pal_ready = true;
}

void ensure() {
    if (!g_pal_ready) default_palette();
}

void changed() {
    if (++g_version == 0) g_version = 1;
}

void build_lut() {
    ensure();
    for (int r = 0; r < 32; ++r)
        for (int g = 0; g < 32; ++g)
            for (int b = 0; b < 32; ++b)
                g_lut[r << 10 | g << 5 | b] = palette_nearest_exact(r * 255 / 31, g * 255 / 31, b * 255 / 31);
    g_lut_stamp = g_version;
}

}  // namespace

const uint8_t* palette_rgb() {
    ensure();
    return g_pal;
}

uint32_t palette_version() { return g_version; }

void palette_load_from_dac() {
    const uint8_t* dac = pc_screen_dac();
    for (int i = 0; i < 768; ++i) {
        const uint8_t v = dac[i] & 63;
        g_pal[i] = static_cast<uint8_t>(v << 2 | v >> 4);
    }
    g_pal_ready = true;
    changed();
}

int palette_first_free() { return g_first; }
int palette_last_free() { return g_last; }
void palette_set_free_range(int first, int last) {
    g_first = first;
    g_last = last;
    changed();
}

uint8_t palette_nearest_exact(int r, int g, int b) {
    ensure();
    int best = g_first, best_d = 1 << 30;
    for (int i = g_first; i <= g_last; ++i) {
        const int dr = r - g_pal[i * 3], dg = g - g_pal[i * 3 + 1], db = b - g_pal[i * 3 + 2];
        // Weighted as the eye weighs differences: green most, blue least.
        const int d = 3 * dr * dr + 4 * dg * dg + 2 * db * db;
        if (d < best_d) {
            best_d = d;
            best = i;
            if (d == 0) break;
        }
    }
    return static_cast<uint8_t>(best);
}

uint8_t palette_lookup(int r, int g, int b) {
    if (g_lut_stamp != g_version) build_lut();
    r = r < 0 ? 0 : r > 255 ? 255 : r;
    g = g < 0 ? 0 : g > 255 ? 255 : g;
    b = b < 0 ? 0 : b > 255 ? 255 : b;
    return g_lut[(r * 31 + 127) / 255 << 10 | (g * 31 + 127) / 255 << 5 | (b * 31 + 127) / 255];
}

const uint8_t* palette_blend_table(int level) {
    const int k = level < 1 ? 0 : level > 3 ? 2 : level - 1;
    if (g_blend_stamp[k] != g_version || g_blend[k].empty()) {
        ensure();
        try {
            g_blend[k].resize(65536);
        } catch (...) {
            return nullptr;
        }
        const int a = k + 1;  // quarters of the source
        for (int s = 0; s < 256; ++s)
            for (int d = 0; d < 256; ++d) {
                int c[3];
                for (int j = 0; j < 3; ++j) c[j] = (g_pal[s * 3 + j] * a + g_pal[d * 3 + j] * (4 - a)) / 4;
                g_blend[k][static_cast<size_t>(s << 8 | d)] = palette_lookup(c[0], c[1], c[2]);
            }
        g_blend_stamp[k] = g_version;
    }
    return g_blend[k].data();
}

int rw_palette_set_entries(int first, int count, const RwPaletteEntry* entries, int /*flags*/) {
    if (!entries && count > 0) return rw_error_set(RW_ERR_NULL);
    if (count < 0 || first < g_first || first + count - 1 > g_last) return rw_error_set(RW_ERR_PALETTE_RANGE);
    ensure();
    uint8_t* dac = pc_screen_dac();
    for (int i = 0; i < count; ++i) {
        const RwPaletteEntry& e = entries[i];
        const int at = first + i;
        g_pal[at * 3] = e.r;
        g_pal[at * 3 + 1] = e.g;
        g_pal[at * 3 + 2] = e.b;
        dac[at * 3] = e.r >> 2;
        dac[at * 3 + 1] = e.g >> 2;
        dac[at * 3 + 2] = e.b >> 2;
    }
    if (count > 0) {
        changed();
        pc_screen_touch();
    }
    return 1;
}

int rw_palette_get_entries(int first, int count, RwPaletteEntry* out) {
    if (!out) return rw_error_set(RW_ERR_NULL);
    if (first < 0 || count < 0 || first + count > 256) return rw_error_set(RW_ERR_BAD_VALUE);
    ensure();
    for (int i = 0; i < count; ++i) {
        const int at = first + i;
        out[i] = {g_pal[at * 3], g_pal[at * 3 + 1], g_pal[at * 3 + 2], 0};
    }
    return 1;
}

int rw_palette_nearest(RwReal r, RwReal g, RwReal b) {
    auto byte = [](RwReal v) { return !(v > 0.0f) ? 0 : v >= 1.0f ? 255 : static_cast<int>(v * 255.0f + 0.5f); };
    return palette_nearest_exact(byte(r), byte(g), byte(b));
}
