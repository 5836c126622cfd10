// Screen snapshots in Sun raster format.
#include "devices/snap.h"

#include "core/mem.h"
#include "platform/host/host.h"
#include "platform/kit3d/rw.h"

#include <climits>
#include <cstdio>

namespace {

// Saves the screen as a numbered image file. Taking a snapshot finds a free number, reads size,
// palette and pixels from the display into a screen record, works out the file size, encodes into
// a buffer of that size and writes it in one go. The record only borrows its pixels and palette,
// so both must outlive the encoding. The counter lasts between calls, so a later snapshot does not
// try earlier numbers again.
int32_t g_counter = 0;
// Keeps the products in range: 4096 x 4096 x 2 is 33554432 bytes of pixels, well within an int.
constexpr int kMaxSide = 4096;

// The display as the 3D kit's display device gives it back, whatever drew it:
// its size and depth, its palette, and the pixels (in `pixels`, which this
// allocates). False when there is no display to read.
bool read_display(SnapScreen* screen, uint8_t* palette, uint8_t** pixels) {
    int32_t w = 0, h = 0, depth = 0;
    if (!rw_is_open() || !rw_device_query(RW_OPT_WIDTH, &w, sizeof w) || !rw_device_query(RW_OPT_HEIGHT, &h, sizeof h) ||
        !rw_device_query(RW_OPT_DEPTH, &depth, sizeof depth))
        return false;
    if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide) return false;
    const int bytes_per_pixel = depth == 8 ? 1 : 2;
    if (depth == 8 && !rw_device_query(RW_QUERY_PALETTE, palette, SNAP_MAP_BYTES)) return false;
    *pixels = static_cast<uint8_t*>(mem_try_get(w * h * bytes_per_pixel));
    if (!*pixels) return false;
    if (!rw_device_read_screen(0, 0, w, h, *pixels)) {
        mem_free(*pixels);
        *pixels = nullptr;
        return false;
    }
    *screen = SnapScreen{w, h, depth, *pixels, w * bytes_per_pixel, depth == 8 ? palette : nullptr};
    return true;
}

// Writes the high byte first, whatever the machine's own order, and returns the place after the
// four bytes.
uint8_t* put32be(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v >> 24);
    p[1] = static_cast<uint8_t>(v >> 16);
    p[2] = static_cast<uint8_t>(v >> 8);
    p[3] = static_cast<uint8_t>(v);
    return p + 4;
}

}  // namespace

// A 320x200 screen of depth 8 needs 32 + 768 + 64000 = 64800 bytes. Other depths have no colour
// map and take 3 bytes a pixel, so 640x480 needs 921632.
size_t snap_file_size(const SnapScreen& s) {
    if (s.width <= 0 || s.height <= 0 || s.width > kMaxSide || s.height > kMaxSide || !s.pixels) return 0;
    const bool eight = s.depth == 8;
    if (eight && !s.palette) return 0;
    const size_t pixel_bytes = size_t(s.width) * size_t(s.height) * (eight ? 1 : 3);
    return SNAP_HEADER_BYTES + (eight ? SNAP_MAP_BYTES : 0) + pixel_bytes;
}

// The output must hold snap_file_size bytes, and that call must have given more than 0, since
// nothing is checked again here.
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
        // The map is stored by plane, 256 reds, then greens, then blues, while the palette comes
        // as triples. Times 4 widens 6 bits to 8: 63 becomes 252.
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
            // The lowest five bits go out first, so the bytes are in the order blue, green, red:
            // 0xF800 becomes 0, 0, 248.
            const unsigned v = row[2 * x] | (row[2 * x + 1] << 8);
            *p++ = static_cast<uint8_t>((v & 0x1F) * 8);
            *p++ = static_cast<uint8_t>(((v >> 5) & 0x3F) * 4);
            *p++ = static_cast<uint8_t>(((v >> 11) & 0x1F) * 8);
        }
    }
}

int snap_write_ras(const char* name) {
    if (!name) return 1;
    SnapScreen screen{};
    // Lives here because the screen record points into it until the encoding is done.
    uint8_t palette[SNAP_MAP_BYTES];
    uint8_t* pixels = nullptr;
    if (!read_display(&screen, palette, &pixels)) return 1;
    const size_t size = snap_file_size(screen);
    auto* bytes = size && size <= INT_MAX ? static_cast<uint8_t*>(mem_try_get(static_cast<int>(size))) : nullptr;
    bool ok = bytes != nullptr;
    if (ok) {
        snap_encode(screen, bytes);
        ok = host_write_file(name, bytes, size);
    }
    // Both buffers are released whether or not the write worked.
    mem_free(bytes);
    mem_free(pixels);
    return ok ? 0 : 1;
}

int snap_take() {
    // Snapshots of earlier runs are kept: take the next number without a file.
    char name[32];
    do {
        std::snprintf(name, sizeof name, "snap%i.ras", static_cast<int>(g_counter));
        // Moves on before the file test, so a number is used up even when its write fails. At
        // INT32_MAX it stays put, which avoids an overflow and ends the loop.
        if (g_counter < INT32_MAX) ++g_counter;
    } while (host_file_exists(name) && g_counter < INT32_MAX);
    // The loop can also end because the numbers ran out; an existing file is then left as it is.
    if (host_file_exists(name)) return 1;
    return snap_write_ras(name);
}

void snap_set_counter(int32_t counter) { g_counter = counter; }
