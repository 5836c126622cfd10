// The binary and numeric text shape formats.
#include "model/shape_formats.h"

#include "model/model_error.h"
#include "platform/host/host.h"
#include "platform/kit3d/rw.h"

#include <cerrno>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// ---- byte order ------------------------------------------------------------------

int model_read_binary(FILE* file, void* buffer, int bytes, int element_size) {
    // The result of model_error is returned directly, so a bad argument and an unreadable file
    // look alike to the caller: a value that is not positive.
    if (!file || !buffer || bytes <= 0) return model_error(MODEL_ERR_READ);
    const int got = static_cast<int>(std::fread(buffer, 1, static_cast<size_t>(bytes), file));
    if (got <= 0) return model_error(MODEL_ERR_READ);
    // Only the bytes that arrived are swapped, so the tail of a short read is left as it was. A
    // short read is still returned as a positive count, and callers that need the full amount go
    // through read_exact.
    if (!rw_swap_bytes(buffer, got, element_size)) return 0;
    return got;
}

int model_write_binary(FILE* file, void* buffer, int bytes, int element_size) {
    if (!file || !buffer || bytes <= 0) return model_error(MODEL_ERR_WRITE);
    // The swap is done in place, so between here and the second swap the caller's buffer holds
    // file order, not native order.
    if (!rw_swap_bytes(buffer, bytes, element_size)) return 0;
    const int put = static_cast<int>(std::fwrite(buffer, 1, static_cast<size_t>(bytes), file));
    // Swapping the same elements twice restores them. This comes before the test of put so that
    // the buffer is native again even when the write failed.
    rw_swap_bytes(buffer, bytes, element_size);
    if (put <= 0) return model_error(MODEL_ERR_WRITE);
    return put;
}

long model_file_size(FILE* file) {
    if (!file) return -1;
    // The position is noted before seeking to the end and restored afterwards, because the readers
    // call this in the middle of a file and go on reading from where they were.
    const long here = std::ftell(file);
    if (here < 0 || std::fseek(file, 0, SEEK_END) != 0) return -1;
    const long size = std::ftell(file);
    std::fseek(file, here, SEEK_SET);
    return size;
}

// ---- the numeric format's scanner ----------------------------------------------

namespace {

// A fixed set, independent of the locale. EOF is not in it, so loops that skip or collect
// characters must test for EOF themselves.
bool is_space(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// Consumes the newline too, so the next read starts on the following line. The character is held
// as an int, since a char could not tell EOF from a byte of 255.
void skip_to_line_end(FILE* file) {
    int c;
    while ((c = std::getc(file)) != EOF && c != '\n') {
    }
}

// "%d": an optional sign and digits at the start of the word.
bool word_to_int(const char* word, int* out) {
    // strtol reports overflow through errno but never clears it, so a stale ERANGE from an earlier
    // call would reject a good number. The INT_MIN and INT_MAX tests matter where long is wider
    // than int.
    errno = 0;
    char* end = nullptr;
    const long v = std::strtol(word, &end, 10);
    if (end == word || errno == ERANGE || v < INT_MIN || v > INT_MAX) return false;
    *out = static_cast<int>(v);
    return true;
}

// "%lf" stored as a 32-bit real: a numeric beginning is enough. 1 for a
// finite number, 0 for a word that is no number, -1 for one that overflows or
// is not finite.
int word_to_real(const char* word, float* out) {
    char* end = nullptr;
    const double v = std::strtod(word, &end);
    if (end == word) return 0;
    // The range is tested on the double, before narrowing: "1e39" is finite as a double but above
    // FLT_MAX and gives -1. strtod also accepts "inf" and "nan", so a word such as "info" gives -1
    // here, not 0.
    if (!std::isfinite(v) || std::fabs(v) > FLT_MAX) return -1;
    *out = static_cast<float>(v);
    return 1;
}

}  // namespace

int model_scan_word(FILE* file, char* word) {
    if (!file || !word) return 0;
    for (;;) {
        int c;
        while ((c = std::getc(file)) != EOF && is_space(c)) {
        }
        if (c == EOF) return 0;
        // '#' counts only as the first character of a word. "12#x" is therefore one word, while
        // "12 #x" is the word 12 followed by a comment.
        if (c == '#') {  // a comment: the word and the rest of its line
            skip_to_line_end(file);
            continue;
        }
        int len = 0;
        bool too_long = false;
        // At most 250 characters are stored, leaving room for the terminator, but the loop runs on
        // to the end of a longer word so that the next scan does not start in its middle.
        while (c != EOF && !is_space(c)) {
            if (len < MODEL_WORD_SIZE - 1)
                word[len++] = static_cast<char>(c);
            else
                too_long = true;
            c = std::getc(file);
        }
        // Without this, a polygon line whose last index is followed directly by a newline would
        // lose that newline, and model_read_line would swallow the next polygon's line.
        if (c != EOF) std::ungetc(c, file);  // the line end stays for model_read_line
        word[len] = '\0';
        if (too_long) {
            word[0] = '\0';
            return 0;
        }
        return 1;
    }
}

int model_scan_int(FILE* file, int* out) {
    char word[MODEL_WORD_SIZE];
    // Unlike model_scan_real, a word that is no number is a failure here, not something to skip.
    // It has been consumed by then.
    if (!out || !model_scan_word(file, word)) return 0;
    return word_to_int(word, out) ? 1 : 0;
}

int model_scan_real(FILE* file, float* out) {
    char word[MODEL_WORD_SIZE];
    if (!out) return 0;
    while (model_scan_word(file, word)) {
        const int r = word_to_real(word, out);
        // Only a result of 0, no number at all, continues the loop. An overflowing or non-finite
        // number ends the scan with failure, so a damaged coordinate is not silently replaced by
        // the next one.
        if (r != 0) return r > 0 ? 1 : 0;
    }
    return 0;
}

int model_scan(FILE* file, const char* letters, ...) {
    if (!file || !letters) return model_error(MODEL_ERR_NULL_ARG);
    va_list args;
    va_start(args, letters);
    int n = 0;
    // Each letter takes one pointer from the argument list, so letters and arguments must agree in
    // order and type. With "fff" and only "1 2" left in the file the result is 2 and the third
    // target is not set. Running out of values records no error here; the callers do that.
    for (const char* l = letters; *l; ++l) {
        int ok = 0;
        if (*l == 'd' || *l == 'D') {
            ok = model_scan_int(file, va_arg(args, int*));
        } else if (*l == 'f' || *l == 'F') {
            ok = model_scan_real(file, va_arg(args, float*));
        } else if (*l == 's' || *l == 'S') {
            ok = model_scan_word(file, va_arg(args, char*));
        } else {
            model_error(MODEL_ERR_SCAN_LETTER);
            break;
        }
        if (!ok) break;
        ++n;
    }
    va_end(args);
    return n;
}

char* model_read_line(char* buffer, int size, FILE* file) {
    if (!buffer || size <= 0 || !file) return nullptr;
    int len = 0;
    int c;
    // Tells a line of which nothing could be kept from the end of the file: with size 1 the buffer
    // is empty in both cases, but only the second returns null. A last line without a newline is
    // still returned.
    bool any = false;
    while ((c = std::getc(file)) != EOF) {
        any = true;
        // Characters that no longer fit are read but not stored, so the file always ends up after
        // the newline or at its end, whatever the buffer size.
        if (len < size - 1) buffer[len++] = static_cast<char>(c);
        if (c == '\n') break;
    }
    buffer[len] = '\0';
    return any ? buffer : nullptr;
}

// ---- binary shapes -------------------------------------------------------------------

namespace {

// The 2-byte index count plus six 4-byte reals. Each index adds 2 bytes, so a four-cornered
// polygon takes 34. The minimum is used only to bound the polygon count by the file size.
constexpr long kBinaryPolygonMin = 2 + 24;  // a record of no indices

// Reads exactly `bytes` big-endian bytes; anything short is error 10.
bool read_exact(FILE* file, void* buffer, int bytes, int element_size) {
    const int got = model_read_binary(file, buffer, bytes, element_size);
    if (got == bytes) return true;
    // model_read_binary has already recorded an error when nothing was read; a short but positive
    // count is the case it lets through.
    if (got > 0) model_error(MODEL_ERR_READ);
    return false;
}

// Big-endian reals; a NaN or an infinity is a damaged record (error 10).
bool read_reals(FILE* file, float* out, int count) {
    // The words are read as integers and copied bit by bit into the floats, so the byte swap never
    // works on a float value. The array's six places set the limit on count; the callers ask for 3
    // or 6.
    uint32_t words[6];
    if (count > 6 || !read_exact(file, words, 4 * count, 4)) return false;
    for (int i = 0; i < count; ++i) {
        std::memcpy(&out[i], &words[i], 4);
        if (!std::isfinite(out[i])) {
            model_error(MODEL_ERR_READ);
            return false;
        }
    }
    return true;
}

// Version -1 stands for a file without a version tag: three reals and three further words for each
// vertex. Versions 0 and 1 store just the three reals. The result 0 also serves as the test for an
// unknown version.
int binary_record_size(int version) {
    if (version == -1) return 24;
    if (version == 0 || version == 1) return 12;
    return 0;
}

// Polygons made over a vertex array before the clump that takes them exists
// (the clump takes the array's vertices; corner indices stay valid). The
// ones never attached are destroyed with the list.
struct PolygonList {
    std::vector<Polygon*> items;
    ~PolygonList() {
        for (Polygon* p : items)
            if (p && !rw_polygon_get_clump(p)) rw_polygon_destroy(p);
    }
    // Takes the polygon over in every case. When the list cannot grow, the polygon is not in it
    // and the destructor would never see it, so it is destroyed here and the caller has nothing to
    // release.
    bool add(Polygon* p) {
        try {
            items.push_back(p);
            return true;
        } catch (...) {
            rw_polygon_destroy(p);
            model_error(MODEL_ERR_NO_MEMORY);
            return false;
        }
    }
};

// The clump over the vertex array with every polygon of the list, held
// while they are added; null (the array and the polygons destroyed) on failure.
Clump* clump_of(VertexArray* va, PolygonList* polygons) {
    Clump* clump = rw_clump_create_from_vertices(va, static_cast<int>(polygons->items.size()));
    if (!clump) {
        rw_vertex_array_destroy(va);
        return nullptr;
    }
    rw_clump_set_build_hold(clump, 1);
    for (Polygon* p : polygons->items) {
        if (!rw_clump_attach_polygon(clump, p)) {
            rw_clump_destroy(clump);
            return nullptr;
        }
    }
    rw_clump_set_build_hold(clump, 0);
    return clump;
}

}  // namespace

VertexArray* rw_shape_read_binary_vertices(FILE* file, uint32_t n, int version) {
    const int record = binary_record_size(version);
    if (!record) {
        model_error(MODEL_ERR_BINARY_VERSION);
        return nullptr;
    }
    // The count comes from an unsigned field but is used as an int below, where a larger value
    // would turn negative.
    if (n > static_cast<uint32_t>(INT32_MAX)) {
        model_error(MODEL_ERR_READ);
        return nullptr;
    }
    const int count = static_cast<int>(n);
    // n includes the corner slots, which are not ordinary vertices. With n = 12 and 8 slots, room
    // for 4 is asked for; k = 0 to 7 fill indices -7 to 0, and k = 8 to 11 become vertices 1 to 4.
    VertexArray* va = rw_vertex_array_create(count - RW_CORNER_SLOTS);
    if (!va) return nullptr;
    for (int k = 0; k < count; ++k) {
        float xyz[3];
        uint32_t extra[3];
        // The extra words directly follow the coordinates, so they must be consumed before the
        // next vertex. In 12-byte records they are absent, and reading them would eat into that
        // vertex.
        bool ok = read_reals(file, xyz, 3) && (record != 24 || read_exact(file, extra, 12, 4));
        if (ok) {
            const int index = k - (RW_CORNER_SLOTS - 1);  // the corner slots first, -7..0
            if (index <= 0)
                ok = rw_vertex_array_set(va, index, xyz[0], xyz[1], xyz[2]) != nullptr;
            else
                ok = rw_vertex_array_add(va, xyz[0], xyz[1], xyz[2]) == index;
            if (ok && record == 24) ok = rw_vertex_array_set_extra(va, index, extra[0], extra[1], extra[2]) != nullptr;
        }
        if (!ok) {
            rw_vertex_array_destroy(va);
            return nullptr;
        }
    }
    return va;
}

// The record is a 16-bit count, that many signed 16-bit indices, then six reals. The vertices must
// have been read first, since the indices are checked against the array. On failure the array is
// left to the caller.
Polygon* rw_shape_read_binary_polygon(FILE* file, VertexArray* va) {
    uint16_t n = 0;
    if (!read_exact(file, &n, 2, 2)) return nullptr;
    if (n > MODEL_POLYGON_MAX) {  // the reader holds no more
        model_error(MODEL_ERR_POLYGON_LARGE);
        return nullptr;
    }
    int16_t raw[MODEL_POLYGON_MAX];
    if (n > 0 && !read_exact(file, raw, 2 * n, 2)) return nullptr;
    const int highest = rw_vertex_array_count(va);
    int indices[MODEL_POLYGON_MAX];
    for (int i = 0; i < n; ++i) {
        // With 8 corner slots the accepted range is -7 to the vertex count, so a polygon may use
        // the corner slots as well as the ordinary vertices.
        if (raw[i] < 1 - RW_CORNER_SLOTS || raw[i] > highest) {
            model_error(MODEL_ERR_BAD_INDEX);
            return nullptr;
        }
        indices[i] = raw[i];
    }
    float values[6];  // ambient, diffuse, specular, red, green, blue
    if (!read_reals(file, values, 6)) return nullptr;
    Polygon* p = rw_polygon_create(va, n, indices);
    if (!p) return nullptr;
    if (!rw_polygon_set_surface(p, values[0], values[1], values[2]) ||
        !rw_polygon_set_color(p, values[3], values[4], values[5])) {
        rw_polygon_destroy(p);
        return nullptr;
    }
    return p;
}

Clump* rw_shape_read_binary_polygons(FILE* file, VertexArray* va, uint32_t p, int version) {
    // The version does not change how polygons are read; it is only checked. Even this early exit
    // destroys the array, because the caller has already given it up.
    if (!binary_record_size(version)) {
        model_error(MODEL_ERR_BINARY_VERSION);
        rw_vertex_array_destroy(va);
        return nullptr;
    }
    PolygonList polygons;
    for (uint32_t i = 0; i < p; ++i) {
        Polygon* poly = rw_shape_read_binary_polygon(file, va);
        if (!poly || !polygons.add(poly)) {
            rw_vertex_array_destroy(va);
            return nullptr;
        }
    }
    Clump* clump = clump_of(va, &polygons);
    // clump_of has already cleaned up when it returns null, so only a clump that exists but could
    // not be finished is destroyed here.
    if (clump && !rw_clump_finish(clump)) {
        rw_clump_destroy(clump);
        return nullptr;
    }
    return clump;
}

Clump* model_read_bnsp(const char* name) {
    if (!name) {
        model_error(MODEL_ERR_NULL_ARG);
        return nullptr;
    }
    std::string why;
    FILE* file = host_open_read(name, nullptr, &why);
    if (!file) {
        model_error_at(MODEL_ERR_CANNOT_OPEN, 0, (std::string(name) + ": " + why).c_str());
        return nullptr;
    }
    Clump* clump = model_read_bnsp_file(file);
    // The file is closed whether or not the shape could be read; model_read_bnsp_file leaves an
    // open file to its caller.
    std::fclose(file);
    return clump;
}

Clump* model_read_bnsp_file(FILE* file) {
    if (!file) {
        model_error(MODEL_ERR_NULL_ARG);
        return nullptr;
    }
    const long size = model_file_size(file);
    uint8_t raw[16];
    if (size < 16 || std::fread(raw, 1, 16, file) != 16) {
        model_error(MODEL_ERR_READ);
        return nullptr;
    }
    // Each byte is widened to uint32_t before shifting, since a byte of 0x80 or more shifted by 24
    // would overflow an int. The bytes 00 00 01 2C give 300.
    auto be32 = [&](int at) {
        return static_cast<uint32_t>(raw[at]) << 24 | static_cast<uint32_t>(raw[at + 1]) << 16 |
               static_cast<uint32_t>(raw[at + 2]) << 8 | raw[at + 3];
    };
    const uint32_t n = be32(4);
    const uint32_t p = be32(8);
    int version = -1;
    long header = 12;
    // The tag "10NV" gives 10 * 0 + 1 = version 1. Without a tag, bytes 12 to 15 already belong to
    // the first vertex, so the header is 12 bytes long and the seek below goes back to them.
    if (raw[14] == 'N' && raw[15] == 'V') {  // the version tag: units digit, then tens
        version = 10 * (raw[13] - '0') + (raw[12] - '0');
        header = 16;
    }
    const int record = binary_record_size(version);
    if (!record) {
        model_error(MODEL_ERR_BINARY_VERSION);
        return nullptr;
    }
    // Both counts must fit in what the file holds before anything is allocated.
    const long long need = static_cast<long long>(n) * record + static_cast<long long>(p) * kBinaryPolygonMin;
    // Worked in 64 bits, where two full 32-bit counts cannot overflow. For version 1 with n = 12
    // and p = 2 the need is 144 + 52 = 196 bytes, so the file must hold at least 212 with its
    // header.
    if (need > size - header || std::fseek(file, header, SEEK_SET) != 0) {
        model_error(MODEL_ERR_READ);
        return nullptr;
    }
    VertexArray* va = rw_shape_read_binary_vertices(file, n, version);
    return va ? rw_shape_read_binary_polygons(file, va, p, version) : nullptr;
}

// ---- numeric shapes ----------------------------------------------------------------

namespace {

// Fewest bytes that `words` numbers take: one character and one separator
// each, the last separator optional.
long long least_bytes(long long words) { return words > 0 ? 2 * words - 1 : 0; }

// The six reals at the start of text: ambient, diffuse, specular, red, green, blue.
bool six_reals(const char* text, float v[6]) {
    // strtod skips the white space before each number and text moves on to where it stopped. With
    // fewer than six numbers the result is false and v is partly filled, so it must not be used
    // then.
    for (int got = 0; got < 6; ++got) {
        char* end = nullptr;
        const double d = std::strtod(text, &end);
        if (end == text || !std::isfinite(d) || std::fabs(d) > FLT_MAX) return false;
        v[got] = static_cast<float>(d);
        text = end;
    }
    return true;
}

}  // namespace

VertexArray* rw_shape_read_numeric_vertices(FILE* file, int v) {
    VertexArray* va = rw_vertex_array_create(v);
    if (!va) return nullptr;
    for (int i = 0; i < v; ++i) {
        float x, y, z;
        // model_scan_real passes over words that are not numbers, so labels between the
        // coordinates do no harm.
        if (model_scan(file, "fff", &x, &y, &z) != 3) {
            model_error(MODEL_ERR_READ);
            rw_vertex_array_destroy(va);
            return nullptr;
        }
        if (!rw_vertex_array_add(va, x, y, z)) {
            rw_vertex_array_destroy(va);
            return nullptr;
        }
    }
    return va;
}

Polygon* rw_shape_read_numeric_polygon(FILE* file, VertexArray* va) {
    int n = 0;
    if (!model_scan_int(file, &n)) {
        model_error(MODEL_ERR_READ);
        return nullptr;
    }
    // The limits also protect the fixed array of indices below. The upper one is the same as in
    // the binary reader.
    if (n < 3 || n > MODEL_POLYGON_MAX) {
        model_error(n < 3 ? MODEL_ERR_POLYGON_SMALL : MODEL_ERR_POLYGON_LARGE);
        return nullptr;
    }
    const int highest = rw_vertex_array_count(va);
    int indices[MODEL_POLYGON_MAX];
    for (int i = 0; i < n; ++i) {
        if (!model_scan_int(file, &indices[i])) {
            model_error(MODEL_ERR_READ);
            return nullptr;
        }
        // Numeric files number vertices from 1 and cannot name the corner slots, unlike binary
        // ones.
        if (indices[i] < 1 || indices[i] > highest) {
            model_error(MODEL_ERR_BAD_INDEX);
            return nullptr;
        }
    }
    Polygon* p = rw_polygon_create(va, n, indices);
    if (!p) return nullptr;
    // The rest of the line is always consumed; six reals on it set the surface.
    char line[MODEL_LINE_SIZE];
    float v[6];
    // A blank rest of line, a comment or fewer than six numbers is no error: the polygon then
    // keeps the surface and colour it was created with.
    if (model_read_line(line, sizeof line, file) && six_reals(line, v)) {
        if (!rw_polygon_set_surface(p, v[0], v[1], v[2]) || !rw_polygon_set_color(p, v[3], v[4], v[5])) {
            rw_polygon_destroy(p);
            return nullptr;
        }
    }
    return p;
}

Clump* rw_shape_read_numeric_polygons(FILE* file, VertexArray* va, int p) {
    PolygonList polygons;
    for (int i = 0; i < p; ++i) {
        Polygon* poly = rw_shape_read_numeric_polygon(file, va);
        if (!poly || !polygons.add(poly)) {
            rw_vertex_array_destroy(va);
            return nullptr;
        }
    }
    // The setting is shared by the whole kit, so its old value is kept and put back on both
    // success and failure. The returns above happen before it is changed.
    const int deferred = rw_get_deferred_build();
    rw_set_deferred_build(1);
    Clump* clump = clump_of(va, &polygons);
    if (clump && !rw_clump_finish(clump)) {
        rw_clump_destroy(clump);
        clump = nullptr;
    }
    rw_set_deferred_build(deferred);
    return clump;
}

Clump* model_read_numeric(FILE* file, int v, int p) {
    if (!file) {
        model_error(MODEL_ERR_NULL_ARG);
        return nullptr;
    }
    // Negative counts, and counts the rest of the file cannot hold, are refused
    // before anything is allocated.
    const long size = model_file_size(file);
    const long here = std::ftell(file);
    const long long words = 3LL * v + 4LL * p;
    if (v < 0 || p < 0 || size < 0 || here < 0 || least_bytes(words) > size - here) {
        model_error(MODEL_ERR_READ);
        return nullptr;
    }
    VertexArray* va = rw_shape_read_numeric_vertices(file, v);
    if (!va) return nullptr;
    // The array is handed over here, so nothing is released when this returns null.
    return rw_shape_read_numeric_polygons(file, va, p);
}
