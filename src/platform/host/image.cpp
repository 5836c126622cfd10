// Screens written as images for people to look at: PNG (stored, uncompressed
// deflate, so no library is needed) or binary PPM.
#include "platform/host/host.h"

#include <array>
#include <cstring>
#include <vector>

namespace {

const std::array<uint32_t, 256>& crc_table() {
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    return table;
}

uint32_t crc32(const uint8_t* p, size_t n, uint32_t crc = 0) {
    crc = ~crc;
    for (size_t i = 0; i < n; ++i) crc = crc_table()[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

void put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<uint8_t>(v >> s));
}

void chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
    put32(out, static_cast<uint32_t>(data.size()));
    size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    put32(out, crc32(out.data() + start, out.size() - start));
}

std::vector<uint8_t> rgb_rows(const HostScreen& s, bool png_filter) {
    std::vector<uint8_t> rows;
    rows.reserve(static_cast<size_t>(s.height) * (s.width * 3 + 1));
    for (int y = 0; y < s.height; ++y) {
        if (png_filter) rows.push_back(0);
        const uint8_t* line = s.pixels + static_cast<size_t>(y) * s.pitch;
        for (int x = 0; x < s.width; ++x) {
            const uint8_t* c = s.dac + line[x] * 3;
            for (int k = 0; k < 3; ++k) {
                uint8_t v = c[k] & 63;
                rows.push_back(static_cast<uint8_t>((v << 2) | (v >> 4)));
            }
        }
    }
    return rows;
}

std::vector<uint8_t> encode_png(const HostScreen& s) {
    std::vector<uint8_t> raw = rgb_rows(s, true);
    std::vector<uint8_t> z = {0x78, 0x01};
    size_t pos = 0;
    do {
        size_t n = std::min<size_t>(65535, raw.size() - pos);
        bool final_block = pos + n == raw.size();
        z.push_back(final_block ? 1 : 0);
        z.push_back(static_cast<uint8_t>(n));
        z.push_back(static_cast<uint8_t>(n >> 8));
        z.push_back(static_cast<uint8_t>(~n));
        z.push_back(static_cast<uint8_t>(~n >> 8));
        z.insert(z.end(), raw.begin() + pos, raw.begin() + pos + n);
        pos += n;
    } while (pos < raw.size());
    uint32_t a = 1, b = 0;
    for (uint8_t c : raw) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    put32(z, (b << 16) | a);

    std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> ihdr;
    put32(ihdr, static_cast<uint32_t>(s.width));
    put32(ihdr, static_cast<uint32_t>(s.height));
    ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});  // 8-bit RGB
    chunk(out, "IHDR", ihdr);
    chunk(out, "IDAT", z);
    chunk(out, "IEND", {});
    return out;
}

}  // namespace

bool host_write_image(const std::string& path, const HostScreen& s) {
    if (!s.pixels || !s.dac || s.width <= 0 || s.height <= 0 || s.pitch < s.width) return false;
    std::vector<uint8_t> bytes;
    const bool ppm = path.size() >= 4 && path.compare(path.size() - 4, 4, ".ppm") == 0;
    if (ppm) {
        std::string head = "P6\n" + std::to_string(s.width) + " " + std::to_string(s.height) + "\n255\n";
        bytes.assign(head.begin(), head.end());
        std::vector<uint8_t> rgb = rgb_rows(s, false);
        bytes.insert(bytes.end(), rgb.begin(), rgb.end());
    } else {
        bytes = encode_png(s);
    }
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    ok = std::fclose(f) == 0 && ok;
    return ok;
}
