// Builds the bytes of a RES file in a test: header, data, directory.
#pragma once

#include "core/res.h"

#include <cstdint>
#include <string>
#include <vector>

struct ResBuilder {
    struct Item {
        std::string name;
        uint16_t type;
        std::string data;
        int64_t size;  // recorded in the directory; -1 for the data's own
    };
    std::vector<Item> items;

    ResBuilder& add(const std::string& name, uint16_t type, const std::string& data, int64_t size = -1) {
        items.push_back({name, type, data, size});
        return *this;
    }
    ResBuilder& text(const std::string& name, const std::string& script) { return add(name, RES_TEXT, script); }
    ResBuilder& bytes(const std::string& name, size_t size, char fill = 'x') {
        return add(name, RES_COPY, std::string(size, fill));
    }

    static void put16(std::string* s, uint32_t v) {
        s->push_back(static_cast<char>(v));
        s->push_back(static_cast<char>(v >> 8));
    }
    static void put32(std::string* s, uint32_t v) {
        put16(s, v & 0xFFFF);
        put16(s, v >> 16);
    }
    std::string build() const {
        std::string data, dir;
        uint32_t pos = 6;
        for (const Item& it : items) {
            put16(&dir, static_cast<uint32_t>(it.name.size()));
            dir += it.name;
            put16(&dir, it.type);
            put32(&dir, static_cast<uint32_t>(it.size < 0 ? static_cast<int64_t>(it.data.size()) : it.size));
            put32(&dir, pos);
            data += it.data;
            pos += static_cast<uint32_t>(it.data.size());
        }
        std::string out;
        put16(&out, static_cast<uint32_t>(items.size()));
        put32(&out, pos);
        return out + data + dir;
    }
};

// A WIN_FONT resource: glyph width and height, then 256 glyphs of w x h bytes;
// ink(g, x, y) says which pixels of glyph g are set.
template <class Ink>
std::string res_font_bytes(int w, int h, Ink ink) {
    std::string s;
    s += static_cast<char>(w);
    s += static_cast<char>(h);
    for (int g = 0; g < 256; ++g)
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) s += static_cast<char>(ink(g, x, y) ? 1 : 0);
    return s;
}
