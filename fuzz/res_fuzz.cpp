// Fuzzes the RES reader: the input is a RES file that is added, looked up,
// loaded entry by entry (every loaded form is read to its end) and closed.
#include "core/err.h"
#include "core/res.h"
#include "fuzz_folder.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {


volatile unsigned g_sink;

void touch(const uint8_t* p, size_t n) {
    unsigned sum = 0;
    for (size_t i = 0; i < n; ++i) sum += p[i];
    g_sink = sum;
}

void touch_image(const ResImage& image, size_t pixels) { touch(image.pixels, pixels); }

void read_loaded(const ResEntry* e, const void* data) {
    switch (e->type) {
    case RES_SECTION: {
        const auto* names = static_cast<const PtrArray*>(data);
        for (int i = 0; i < names->count; ++i)
            g_sink = static_cast<unsigned>(std::strlen(array_ptr_at<char>(names, i)));
        break;
    }
    case RES_TGA: {
        const auto* image = static_cast<const ResImage*>(data);
        touch_image(*image, image->byte_count);
        break;
    }
    case RES_CURSOR: {
        const auto* cursor = static_cast<const ResCursor*>(data);
        touch_image(cursor->image, cursor->image.byte_count);
        break;
    }
    case RES_WIN_FONT: {
        const auto* font = static_cast<const ResFont*>(data);
        for (const ResImage& g : font->glyphs) touch_image(g, static_cast<size_t>(g.width) * g.height);
        break;
    }
    default: touch(static_cast<const uint8_t*>(data), e->size + 1); break;  // with its added terminator
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static FuzzFolder folder("res-fuzz");
    FuzzFolder::write("fuzz.res", std::string(reinterpret_cast<const char*>(data), size));

    res_init(300, 1 << 20);
    if (res_add_file("fuzz.res")) {
        const char* first = nullptr;
        for (ResHandle h = 0;; ++h) {
            const char* name = res_name_of(h);
            if (!name) break;
            if (!first) first = name;
            ResEntry* e = nullptr;
            if (const void* loaded = res_open_handle(h, &e)) {
                read_loaded(e, loaded);
                res_release_entry(e);
                // Every name without a NUL in it finds an entry (itself or a later one).
                if (std::strlen(name) == e->name_length && res_find(name) == RES_NONE) std::abort();
            }
            res_section_count(name);
        }
        if (first) {
            const ResHandle h = res_find(first);
            res_section_preload(first);
            res_close_file(res_name_of(h));
        }
    }
    res_shutdown();
    FuzzFolder::trim_log();
    return 0;
}
