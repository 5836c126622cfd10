// Screens written as images for people to look at: PNG through libpng
// (compressed), or binary PPM.
#include "platform/host/host.h"

#include <png.h>

#include <csetjmp>
#include <vector>

namespace {

// The screen's pixels as 8-bit RGB rows, through its palette of 6-bit values.
std::vector<uint8_t> rgb_rows(const HostScreen& s) {
    std::vector<uint8_t> rows;
    // Three bytes a pixel are reserved up front, so the push_back calls below do not reallocate.
    rows.reserve(static_cast<size_t>(s.height) * static_cast<size_t>(s.width) * 3);
    for (int y = 0; y < s.height; ++y) {
        // Rows are pitch bytes apart, which may be more than width; the bytes past width are
        // skipped.
        const uint8_t* line = s.pixels + static_cast<size_t>(y) * static_cast<size_t>(s.pitch);
        for (int x = 0; x < s.width; ++x) {
            const uint8_t* c = s.dac + line[x] * 3;
            for (int k = 0; k < 3; ++k) {
                const uint8_t v = c[k] & 63;
                // The top two bits are repeated at the bottom so the full range is reached: 63
                // becomes 252 | 3 = 255, 32 becomes 128 | 2 = 130, and 0 stays 0.
                rows.push_back(static_cast<uint8_t>((v << 2) | (v >> 4)));
            }
        }
    }
    return rows;
}

bool write_ppm(FILE* f, const HostScreen& s) {
    const std::vector<uint8_t> rgb = rgb_rows(s);
    const bool head = std::fprintf(f, "P6\n%d %d\n255\n", s.width, s.height) > 0;
    return head && std::fwrite(rgb.data(), 1, rgb.size(), f) == rgb.size();
}

// libpng reports errors by a long jump back here; nothing it holds outlives
// this function.
bool write_png(FILE* f, const HostScreen& s) {
    const std::vector<uint8_t> rgb = rgb_rows(s);
    // Both vectors are built before setjmp, so a jump back skips no constructor and they are freed
    // on either return.
    std::vector<png_bytep> rows(static_cast<size_t>(s.height));
    for (int y = 0; y < s.height; ++y)
        rows[static_cast<size_t>(y)] = const_cast<png_bytep>(rgb.data() + static_cast<size_t>(y) * s.width * 3);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    // setjmp returns 0 when first called and non-zero when libpng jumps back, so this branch also
    // cleans up after a failure in any call below.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, static_cast<png_uint_32>(s.width), static_cast<png_uint_32>(s.height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 6);
    png_write_info(png, info);
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

bool host_write_image(const std::string& path, const HostScreen& s) {
    // Bad screens are refused before fopen, which would empty an existing file.
    if (!s.pixels || !s.dac || s.width <= 0 || s.height <= 0 || s.pitch < s.width) return false;
    // The match is case-sensitive: "a.ppm" gives PPM, while "a.PPM" gives PNG.
    const bool ppm = path.size() >= 4 && path.compare(path.size() - 4, 4, ".ppm") == 0;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = ppm ? write_ppm(f, s) : write_png(f, s);
    // fclose stands first so it runs even after a failed write; it can itself fail while flushing.
    ok = std::fclose(f) == 0 && ok;
    if (!ok) std::remove(path.c_str());
    return ok;
}
