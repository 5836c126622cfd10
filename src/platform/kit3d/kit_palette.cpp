// The current palette and the tables that turn colours into its entries: a
// colour lookup table (nearest free entry of every 15-bit colour), the shade
// ramps that lighting walks along, both rebuilt lazily after each change, and
// blend tables for translucent polygons.
#include <algorithm>
#include <cmath>
#include <cstdlib>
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

// A shade ramp: a run of free entries that rises from black through one hue
// toward white. An entry's place on it is its brightness (largest
// component), and past full brightness its whiteness (smallest component)
// on top: 0 black, 255 the full hue, 510 white. at_place[p] is the entry
// nearest place p, the darker of two as near.
constexpr int kTopPlace = 510;
struct Ramp {
    int first = 0, count = 0;
    uint8_t at_place[kTopPlace + 1];
};
constexpr int kMaxRamps = 64;       // a ramp holds at least 4 entries
constexpr int kMinRampEntries = 4;
constexpr int kDark = 16;           // a ramp starts at an entry no brighter than this
Ramp g_ramps[kMaxRamps];
int g_ramp_count = 0;
int8_t g_ramp_of_entry[256];
uint32_t g_ramps_stamp = 0;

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

int brightest(const uint8_t* c) { return std::max(c[0], std::max(c[1], c[2])); }
int sum(const uint8_t* c) { return c[0] + c[1] + c[2]; }
int place(const uint8_t* c) {
    const int top = brightest(c);
    return top == 255 ? top + std::min(c[0], std::min(c[1], c[2])) : top;
}

void add_ramp(int first, int count) {
    Ramp& r = g_ramps[g_ramp_count];
    r.first = first;
    r.count = count;
    int best = first;
    for (int p = 0; p <= kTopPlace; ++p) {
        // Places rise along the ramp: the nearest entry moves only forward.
        while (best + 1 < first + count &&
               std::abs(place(&g_pal[(best + 1) * 3]) - p) < std::abs(place(&g_pal[best * 3]) - p))
            ++best;
        r.at_place[p] = static_cast<uint8_t>(best);
    }
    for (int i = first; i < first + count; ++i) g_ramp_of_entry[i] = static_cast<int8_t>(g_ramp_count);
    ++g_ramp_count;
}

// Finds the ramps of the free range: each starts at a dark entry and runs
// while every entry is brighter than the one before it.
void build_ramps() {
    ensure();
    g_ramp_count = 0;
    std::memset(g_ramp_of_entry, -1, sizeof g_ramp_of_entry);
    for (int i = g_first; i < g_last && g_ramp_count < kMaxRamps;) {
        const uint8_t* c = &g_pal[i * 3];
        if (brightest(c) > kDark || sum(c + 3) <= sum(c)) {
            ++i;
            continue;
        }
        int end = i + 1;
        while (end < g_last && sum(&g_pal[(end + 1) * 3]) > sum(&g_pal[end * 3])) ++end;
        if (end - i + 1 >= kMinRampEntries) add_ramp(i, end - i + 1);
        i = end + 1;
    }
    g_ramps_stamp = g_version;
}

void ensure_ramps() {
    if (g_ramps_stamp != g_version) build_ramps();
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

int palette_ramp_of(int r, int g, int b) {
    ensure_ramps();
    if (g_ramp_count == 0) return -1;
    // A dark colour is matched at a brightness where its hue shows; black
    // counts as grey.
    int c[3] = {std::clamp(r, 0, 255), std::clamp(g, 0, 255), std::clamp(b, 0, 255)};
    const int top = std::max(c[0], std::max(c[1], c[2]));
    for (int& v : c) v = top == 0 ? 128 : top < 128 ? v * 128 / top : v;
    int best = -1, best_d = 1 << 30;
    for (int k = 0; k < g_ramp_count; ++k) {
        for (int i = g_ramps[k].first + 1; i < g_ramps[k].first + g_ramps[k].count; ++i) {
            const int dr = c[0] - g_pal[i * 3], dg = c[1] - g_pal[i * 3 + 1], db = c[2] - g_pal[i * 3 + 2];
            const int d = 3 * dr * dr + 4 * dg * dg + 2 * db * db;
            if (d < best_d) {
                best_d = d;
                best = k;
            }
        }
    }
    return best;
}

float palette_place(float r, float g, float b) {
    auto unit = [](float v) { return !(v > 0.0f) ? 0.0f : v < 1.0f ? v : 1.0f; };
    const float top = std::max(unit(r), std::max(unit(g), unit(b)));
    return top >= 1.0f ? 1.0f + std::min(unit(r), std::min(unit(g), unit(b))) : top;
}

uint8_t palette_ramp_entry(int ramp, float place) {
    ensure_ramps();
    if (ramp < 0 || ramp >= g_ramp_count) return static_cast<uint8_t>(g_first);
    const float p = !(place > 0.0f) ? 0.0f : place < 2.0f ? place : 2.0f;
    return g_ramps[ramp].at_place[static_cast<int>(p * 255.0f + 0.5f)];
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
