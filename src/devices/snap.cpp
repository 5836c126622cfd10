// Screen snapshots in Sun raster format.
#include "devices/snap.h"

#include "core/mem.h"
#include "platform/host/host.h"
#include "platform/pc/screen.h"

#include <climits>
#include <cstdio>

namespace {

int32_t g_counter = 0;
constexpr int kMaxSide = 4096;

// The screen the snapshot reads: the PC screen the display shows.
SnapScreen read_display() {
    return SnapScreen{pc_screen_width(), pc_screen_height(), 8, pc_screen_pixels(), pc_screen_pitch(), pc_screen_dac()};
}

uint8_t* put32be(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v >> 24);
    p[1] = static_cast<uint8_t>(v >> 16);
    p[2] = static_cast<uint8_t>(v >> 8);
    p[3] = static_cast<uint8_t>(v);
    return p + 4;
}

}  // namespace

size_t snap_file_size(const SnapScreen& s) {
    if (s.width <= 0 || s.height <= 0 || s.width > kMaxSide || s.height > kMaxSide || !s.pixels) return 0;
    const bool eight = s.depth == 8;
    if (eight && !s.palette) return 0;
    const size_t pixel_bytes = size_t(s.width) * size_t(s.height) * (eight ? 1 : 3);
    return SNAP_HEADER_BYTES + (eight ? SNAP_MAP_BYTES : 0) + pixel_bytes;
}

void snap_encode(const SnapScreen& s, uint8_t* out) {
    const bool eight = s.depth == 8;
    const uint32_t depth = eight ? 8 : 24;
    uint8_t* p = out;
    p = put32be(p, SNAP_RAS_MAGIC);
    p = put32be(p, static_cast<uint32_t>(s.width));
    p = put32be(p, static_cast<uint32_t>(s.height));
    p = put32be(p, depth);
    p = put32be(p, static_cast<uint32_t>(s.width) * static_cast<uint32_t>(s.height) * depth / 8);
    p = put32be(p, 1);  // standard
    p = put32be(p, eight ? 1 : 0);  // equal RGB colour map
    p = put32be(p, eight ? SNAP_MAP_BYTES : 0);
    if (eight) {
        for (int plane = 0; plane < 3; ++plane)
            for (int i = 0; i < 256; ++i) *p++ = static_cast<uint8_t>(s.palette[i * 3 + plane] * 4);
    }
    for (int y = 0; y < s.height; ++y) {
        const uint8_t* row = s.pixels + static_cast<ptrdiff_t>(y) * s.pitch;
        for (int x = 0; x < s.width; ++x) {
            if (eight) {
                *p++ = row[x];
                continue;
            }
            const unsigned v = row[2 * x] | (row[2 * x + 1] << 8);
            *p++ = static_cast<uint8_t>((v & 0x1F) * 8);
            *p++ = static_cast<uint8_t>(((v >> 5) & 0x3F) * 4);
            *p++ = static_cast<uint8_t>(((v >> 11) & 0x1F) * 8);
        }
    }
}

int snap_write_ras(const char* name) {
    const SnapScreen screen = read_display();
    const size_t size = snap_file_size(screen);
    if (!name || size == 0 || size > INT_MAX) return 1;
    auto* bytes = static_cast<uint8_t*>(mem_try_get(static_cast<int>(size)));
    if (!bytes) return 1;
    snap_encode(screen, bytes);
    const bool ok = host_write_file(name, bytes, size);
    mem_free(bytes);
    return ok ? 0 : 1;
}

int snap_take() {
    // Snapshots of earlier runs are kept: take the next number without a file.
    char name[32];
    do {
        std::snprintf(name, sizeof name, "snap%i.ras", static_cast<int>(g_counter));
        if (g_counter < INT32_MAX) ++g_counter;
    } while (host_file_exists(name) && g_counter < INT32_MAX);
    if (host_file_exists(name)) return 1;
    return snap_write_ras(name);
}

void snap_set_counter(int32_t counter) { g_counter = counter; }
