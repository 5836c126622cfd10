// Image files the kit reads: Windows BMP (1, 4 and 8 bits with a palette,
// RLE8, 24 and 32 bits) and Sun raster (1, 8, 24 and 32 bits, standard,
// byte-encoded and RGB types). Every size and offset is checked against the
// bytes at hand before it is used.
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/host/host.h"
#include "platform/kit3d/kit_internal.h"

namespace {

// Turns a named file or a block of bytes into an Image whose rgb is filled whatever the source
// format. image_read_file finds and loads the file, then hands it to image_decode, which picks a
// decoder by the leading bytes. Each decoder checks the header, sizes the Image, reads any palette
// and stores pixels top row first; indexed images get their colours in a last pass through the
// palette. Failures set the kit error and return false, and can leave the Image partly filled.
constexpr long kMaxSide = 8192;
constexpr long kMaxPixels = 16L * 1024 * 1024;
constexpr size_t kMaxFile = 64u * 1024 * 1024;

RwFileFinder g_finder = nullptr;

// The top byte is widened to unsigned before its shift; as an int, a value of 0x80 or more would
// run into the sign bit.
uint32_t le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t be32(const uint8_t* p) { return static_cast<uint32_t>(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3]; }

// Returns false so that a decoder can record the error and leave with one return statement.
bool bad() {
    rw_error_set(RW_ERR_BAD_IMAGE);
    return false;
}

// The sides are tested before the product, so w * h is at most 8192 x 8192 = 67,108,864 and fits
// even a 32-bit long.
bool size_ok(long w, long h) { return w > 0 && h > 0 && w <= kMaxSide && h <= kMaxSide && w * h <= kMaxPixels; }

bool alloc(Image* out, long w, long h, bool indexed) {
    try {
        out->width = static_cast<int>(w);
        out->height = static_cast<int>(h);
        out->indexed = indexed;
        // The zero fill matters: pixels that RLE8 data skips keep index 0.
        out->rgb.assign(static_cast<size_t>(w * h * 3), 0);
        if (indexed) out->index.assign(static_cast<size_t>(w * h), 0);
    } catch (...) {
        rw_error_set(RW_ERR_NO_MEMORY);
        return false;
    }
    return true;
}

// Any index byte is within the 256-entry palette. Entries the file did not supply keep what the
// Image held, black in a fresh one.
void fill_rgb_from_index(Image* out) {
    const size_t n = out->index.size();
    for (size_t i = 0; i < n; ++i) std::memcpy(&out->rgb[i * 3], out->pal[out->index[i]], 3);
}

// RLE8 of a bottom-up or top-down BMP into index rows.
bool bmp_rle8(const uint8_t* p, size_t n, Image* out, bool top_down) {
    const int w = out->width, h = out->height;
    int x = 0, y = 0;
    size_t i = 0;
    // x advances even past the right edge, so surplus pixels are dropped and do not wrap into the
    // next row. Bottom-up files are flipped here: with 4 rows, y 0 is stored in row 3.
    auto put = [&](uint8_t v) {
        if (x < w && y < h) out->index[static_cast<size_t>((top_down ? y : h - 1 - y) * w + x)] = v;
        ++x;
    };
    // Data that ends without an end mark is accepted, and the rows not reached stay at index 0.
    while (i + 1 < n && y < h) {
        const uint8_t a = p[i], b = p[i + 1];
        i += 2;
        if (a > 0) {
            for (int k = 0; k < a; ++k) put(b);
        } else if (b == 0) {
            x = 0;
            ++y;
        } else if (b == 1) {
            return true;
        } else if (b == 2) {
            if (i + 1 >= n) return bad();
            // Moves right and on by whole rows without writing. y may pass the last row, which
            // ends the loop.
            x += p[i];
            y += p[i + 1];
            i += 2;
        } else {
            if (i + b > n) return bad();
            for (int k = 0; k < b; ++k) put(p[i + static_cast<size_t>(k)]);
            // Literal runs are padded to an even length: 3 pixels take up 4 bytes. The check above
            // covers only the pixels, so a missing pad byte at the very end just stops the loop.
            i += b + (b & 1);
        }
    }
    return true;
}

}  // namespace

void rw_set_file_finder(RwFileFinder finder) { g_finder = finder; }

bool image_decode_bmp(const uint8_t* d, size_t n, Image* out) {
    // 26 bytes cover every fixed field of the 12-byte header form, whose last read is at 24 and
    // 25. The longer form asks for 54 below.
    if (n < 26 || d[0] != 'B' || d[1] != 'M') return bad();
    const uint32_t offset = le32(d + 10);
    const uint32_t hsize = le32(d + 14);
    long w, h;
    int bpp, entry = 4;
    uint32_t compression = 0, colours = 0;
    if (hsize == 12) {
        w = le16(d + 18);
        h = static_cast<int16_t>(le16(d + 20));
        bpp = le16(d + 24);
        entry = 3;
    } else if (hsize >= 40 && n >= 14 + 40) {
        w = static_cast<int32_t>(le32(d + 18));
        h = static_cast<int32_t>(le32(d + 22));
        bpp = le16(d + 28);
        compression = le32(d + 30);
        colours = le32(d + 46);
    } else {
        return bad();
    }
    // A negative height marks rows stored top first; the sign is removed before the size check,
    // which wants positive sides.
    const bool top_down = h < 0;
    if (top_down) h = -h;
    if (!size_ok(w, h)) return bad();
    const bool indexed = bpp == 1 || bpp == 4 || bpp == 8;
    if (!indexed && bpp != 24 && bpp != 32) return bad();
    if (compression != 0 && !(compression == 1 && bpp == 8)) return bad();
    if (!alloc(out, w, h, indexed)) return false;
    if (indexed) {
        const uint32_t max_colours = 1u << bpp;
        // Zero means a full table, and larger counts are cut to it: 16 entries at 4 bits.
        if (colours == 0 || colours > max_colours) colours = max_colours;
        const size_t pal_at = 14 + static_cast<size_t>(hsize);
        // pal_at is compared first because n - pal_at would wrap if it lay past the end. Dividing
        // the remaining bytes gives the number of whole entries present.
        if (pal_at > n || (n - pal_at) / static_cast<size_t>(entry) < colours) return bad();
        for (uint32_t i = 0; i < colours; ++i) {
            const uint8_t* e = d + pal_at + i * static_cast<size_t>(entry);
            out->pal[i][0] = e[2];
            out->pal[i][1] = e[1];
            out->pal[i][2] = e[0];
        }
    }
    if (offset >= n) return bad();
    const uint8_t* px = d + offset;
    const size_t avail = n - offset;
    if (compression == 1) {
        if (!bmp_rle8(px, avail, out, top_down)) return false;
        fill_rgb_from_index(out);
        return true;
    }
    // Rows are padded to 4 bytes: 5 pixels at 24 bits are 120 bits, (120 + 31) / 32 = 3 words
    // remain too few only when bits spill over, and here 4 words give 16 bytes.
    const size_t row = static_cast<size_t>((w * bpp + 31) / 32 * 4);
    if (avail / row < static_cast<size_t>(h)) return bad();
    for (long y = 0; y < h; ++y) {
        const uint8_t* r = px + static_cast<size_t>(top_down ? y : h - 1 - y) * row;
        for (long x = 0; x < w; ++x) {
            const size_t at = static_cast<size_t>(y * w + x);
            if (indexed) {
                // The leftmost pixel sits in the highest bits. For x 5, 4-bit data takes the low
                // half of byte 2, and 1-bit data shifts byte 0 right by 2.
                uint8_t v;
                if (bpp == 8) v = r[x];
                else if (bpp == 4) v = (r[x / 2] >> ((x & 1) ? 0 : 4)) & 15;
                else v = (r[x / 8] >> (7 - (x & 7))) & 1;
                out->index[at] = v;
            } else {
                // Stored blue, green, red; at 32 bits the fourth byte is stepped over unused.
                const uint8_t* q = r + x * (bpp / 8);
                out->rgb[at * 3] = q[2];
                out->rgb[at * 3 + 1] = q[1];
                out->rgb[at * 3 + 2] = q[0];
            }
        }
    }
    if (indexed) fill_rgb_from_index(out);
    return true;
}

bool image_decode_sunras(const uint8_t* d, size_t n, Image* out) {
    if (n < 32 || be32(d) != 0x59A66A95u) return bad();
    // A side of 2^31 or more turns out negative or huge, depending on the width of long, and
    // size_ok refuses both.
    const long w = static_cast<long>(be32(d + 4)), h = static_cast<long>(be32(d + 8));
    const uint32_t depth = be32(d + 12), type = be32(d + 20), maptype = be32(d + 24), maplen = be32(d + 28);
    if (!size_ok(w, h)) return bad();
    if (depth != 1 && depth != 8 && depth != 24 && depth != 32) return bad();
    if (type > 3) return bad();
    // n is at least 32 here, so the subtraction cannot wrap.
    if (maplen > n - 32) return bad();
    const bool indexed = depth <= 8;
    if (!alloc(out, w, h, indexed)) return false;
    const uint8_t* map = d + 32;
    if (indexed) {
        if (maptype == 1 && maplen >= 3) {
            // The map holds all reds, then all greens, then all blues. Only 256 entries are kept,
            // but the step between planes stays maplen / 3: with 768 bytes, entry 5 has its green
            // at 261.
            const uint32_t k = maplen / 3 > 256 ? 256 : maplen / 3;
            for (uint32_t i = 0; i < k; ++i)
                for (int c = 0; c < 3; ++c) out->pal[i][c] = map[c * (maplen / 3) + i];
        } else if (depth == 1) {
            std::memset(out->pal[0], 255, 3);  // 0 white, 1 black
        } else {
            for (int i = 0; i < 256; ++i) out->pal[i][0] = out->pal[i][1] = out->pal[i][2] = static_cast<uint8_t>(i);
        }
    } else if (maptype != 0 && maplen != 0 && maptype != 1) {
        // True-colour images may carry a type 1 map, which is skipped when src is set; other
        // non-empty types are refused.
        return bad();
    }
    const uint8_t* src = d + 32 + maplen;
    size_t avail = n - 32 - maplen;
    // Rows here are padded to 2 bytes: 5 pixels at 8 bits take 6.
    const size_t line = static_cast<size_t>((w * depth + 15) / 16 * 2);
    const size_t need = line * static_cast<size_t>(h);
    std::vector<uint8_t> raw;
    if (type == 2) {
        try {
            raw.reserve(need);
        } catch (...) {
            rw_error_set(RW_ERR_NO_MEMORY);
            return false;
        }
        size_t i = 0;
        while (raw.size() < need && i < avail) {
            const uint8_t b = src[i++];
            // Other bytes stand for themselves. 0x80 followed by 0 is a single 0x80, and 0x80, 3,
            // 7 gives four 7s, since the loop runs through count itself.
            if (b != 0x80) {
                raw.push_back(b);
                continue;
            }
            if (i >= avail) return bad();
            const uint8_t count = src[i++];
            if (count == 0) {
                raw.push_back(0x80);
                continue;
            }
            if (i >= avail) return bad();
            const uint8_t v = src[i++];
            // Stopping at need cuts off a run that overshoots the image, so raw stays within its
            // reserved size.
            for (int k = 0; k <= count && raw.size() < need; ++k) raw.push_back(v);
        }
        if (raw.size() < need) return bad();
        // From here the expanded bytes are read like a plain file. raw is declared outside this
        // block so that src stays valid in the pixel loop.
        src = raw.data();
        avail = raw.size();
    }
    if (avail / line < static_cast<size_t>(h)) return bad();
    const bool rgb_order = type == 3;
    for (long y = 0; y < h; ++y) {
        const uint8_t* r = src + static_cast<size_t>(y) * line;
        for (long x = 0; x < w; ++x) {
            const size_t at = static_cast<size_t>(y * w + x);
            if (depth == 8) {
                out->index[at] = r[x];
            } else if (depth == 1) {
                out->index[at] = (r[x / 8] >> (7 - (x & 7))) & 1;
            } else {
                // At 32 bits the unused byte comes first, so q starts one byte in.
                const uint8_t* q = r + x * static_cast<long>(depth / 8) + (depth == 32 ? 1 : 0);
                out->rgb[at * 3] = rgb_order ? q[0] : q[2];
                out->rgb[at * 3 + 1] = q[1];
                out->rgb[at * 3 + 2] = rgb_order ? q[2] : q[0];
            }
        }
    }
    if (indexed) fill_rgb_from_index(out);
    return true;
}

bool image_decode(const uint8_t* data, size_t size, Image* out) {
    // Null with size 0 passes here and ends in bad(), as both format tests check the size before
    // touching data.
    if (!data && size > 0) return rw_error_set(RW_ERR_NULL), false;
    if (size >= 2 && data[0] == 'B' && data[1] == 'M') return image_decode_bmp(data, size, out);
    if (size >= 4 && be32(data) == 0x59A66A95u) return image_decode_sunras(data, size, out);
    return bad();
}

bool image_read_file(const char* name, Image* out, std::string* found) {
    if (!name) return rw_error_set(RW_ERR_NULL), false;
    static const char* const kExt[] = {"", ".ras", ".tex", ".env", ".bmp", ".rle"};
    const bool has_dot = std::strchr(name, '.') != nullptr;
    std::string path;
    for (const char* ext : kExt) {
        // A dot anywhere in the name, even in a directory part, means only the name as given is
        // tried. Otherwise "wall" is followed by "wall.ras" and so on, and the first hit wins.
        if (*ext && has_dot) break;
        const std::string candidate = std::string(name) + ext;
        // An installed finder replaces the host lookup entirely; its null answer moves on to the
        // next extension.
        if (g_finder) {
            if (const char* f = g_finder(candidate.c_str())) {
                path = f;
                break;
            }
        } else if (host_file_exists(candidate)) {
            path = candidate;
            break;
        }
    }
    if (path.empty()) return rw_error_set_details(RW_ERR_NOT_FOUND, 0, name), false;
    std::string why;
    FILE* f = host_open_read(path, nullptr, &why);
    if (!f) return rw_error_set_details(RW_ERR_CANNOT_OPEN, 0, (path + ": " + why).c_str()), false;
    std::vector<uint8_t> bytes;
    bool ok = true;
    try {
        uint8_t buf[65536];
        size_t got;
        while ((got = std::fread(buf, 1, sizeof buf, f)) > 0) {
            // Tested before appending, so bytes never grows past kMaxFile; a larger file is
            // reported as a read failure.
            if (bytes.size() + got > kMaxFile) {
                ok = false;
                break;
            }
            bytes.insert(bytes.end(), buf, buf + got);
        }
        if (std::ferror(f)) ok = false;
    } catch (...) {
        // Exceptions stop here so that the fclose below is reached on every path.
        ok = false;
    }
    std::fclose(f);
    if (!ok) return rw_error_set_details(RW_ERR_READ, 0, path.c_str()), false;
    // Set before decoding, so the caller learns the path even when the image proves unreadable.
    if (found) *found = path;
    return image_decode(bytes.data(), bytes.size(), out);
}
