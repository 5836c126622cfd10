// The resource manager and the loaders of the resource types the core owns.
#include "core/res.h"

#include "core/err.h"
#include "core/reslink.h"
#include "platform/host/host.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// ---- reading -----------------------------------------------------------------

// Little-endian fields from a run of bytes; every read is checked against the
// end, and a failed read leaves the reader failed.
struct ByteReader {
    // A view of the caller's memory. res_mgr_load_entry frees that memory after the load, so
    // loaders must copy whatever they keep.
    std::span<const uint8_t> bytes;
    size_t pos = 0;
    bool ok = true;

    // pos moves only after this test has passed, so it never exceeds the size and the subtraction
    // cannot wrap. Testing pos + n instead could overflow for a huge n.
    bool has(size_t n) const { return ok && n <= bytes.size() - pos; }
    size_t left() const { return bytes.size() - pos; }
    uint8_t u8() {
        if (!has(1)) return fail();
        return bytes[pos++];
    }
    uint16_t u16() {
        if (!has(2)) return fail();
        uint16_t v = static_cast<uint16_t>(bytes[pos] | bytes[pos + 1] << 8);
        pos += 2;
        return v;
    }
    uint32_t u32() {
        if (!has(4)) return fail();
        // Each byte is widened before it is shifted; as a plain int, a top byte of 0x80 or more
        // would be shifted into the sign bit.
        uint32_t v = static_cast<uint32_t>(bytes[pos]) | static_cast<uint32_t>(bytes[pos + 1]) << 8 |
                     static_cast<uint32_t>(bytes[pos + 2]) << 16 | static_cast<uint32_t>(bytes[pos + 3]) << 24;
        pos += 4;
        return v;
    }
    const uint8_t* take(size_t n) {
        if (!has(n)) {
            fail();
            return nullptr;
        }
        const uint8_t* p = bytes.data() + pos;
        pos += n;
        return p;
    }
    // The failure sticks because has() tests ok, so a loader can read several fields and check
    // once at the end. The 0 returned here becomes the value of the failed u8, u16 or u32.
    uint8_t fail() {
        ok = false;
        return 0;
    }
};

void res_log(const std::string& text) { err_log("Res", text.c_str()); }

// An entry's name as a log line quotes it: a damaged directory's names can be
// long and hold any bytes.
std::string shown(const ResEntry* e) {
    return e->name ? err_printable(std::string(e->name, e->name_length)) : std::string("?");
}

// "NAME: reason" for a resource that cannot be loaded.
int refuse(const ResEntry* e, const std::string& why) {
    res_log(shown(e) + ": " + why);
    // The 0 serves as the loaders' failure result and, in read_image, as false.
    return 0;
}

std::string num(uint64_t v) { return std::to_string(v); }

// ---- loaders -------------------------------------------------------------------

// Raw bytes, with one zero byte more, so a text without its terminator still
// ends. The minimum is what readers of the type take from it.
int copy_bytes(ResEntry* e, std::span<const uint8_t> bytes, size_t minimum, const char* what) {
    if (bytes.size() < minimum)
        return refuse(e, std::string(what) + " of " + num(bytes.size()) + " bytes is shorter than " + num(minimum));
    // The extra byte is not written here, so the terminator relies on mem_try_get handing out
    // cleared memory. The size fits an int because res_mgr_load_entry refuses extents above
    // kMaxEntryBytes.
    auto* block = static_cast<uint8_t*>(mem_try_get(static_cast<int>(bytes.size()) + 1));
    if (!block) return refuse(e, "no memory for " + num(bytes.size()) + " bytes");
    if (!bytes.empty()) std::memcpy(block, bytes.data(), bytes.size());
    e->data = block;
    return 1;
}

int res_copy_load(ResEntry* e, std::span<const uint8_t> bytes) {
    // The types with a minimum are those whose readers expect a fixed header or table. Text and
    // plain copies may be empty.
    switch (e->type) {
    case RES_TGA_PALETTE: return copy_bytes(e, bytes, RES_PALETTE_BYTES, "a palette");
    case RES_PALETTE_MAP: return copy_bytes(e, bytes, RES_PALETTE_MAP_BYTES, "a colour map");
    case RES_DIGI_SOUND: return copy_bytes(e, bytes, RES_DIGI_HEADER_BYTES, "a digital sound");
    case RES_MIDI: return copy_bytes(e, bytes, RES_MIDI_HEADER_BYTES, "a song");
    default: return copy_bytes(e, bytes, 0, "the data");
    }
}

int res_copy_unload(ResEntry* e) {
    mem_free(e->data);
    e->data = nullptr;
    return 1;
}

// Section: u16 count, then count times {u16 length, the name's bytes}; loaded
// as a PtrArray of terminated names.
void free_names(PtrArray* names) {
    for (int i = 0; i < names->count; ++i) mem_free(array_ptr_get(names, i));
    array_ptr_free(names);
    mem_free(names);
}

int res_section_load(ResEntry* e, std::span<const uint8_t> bytes) {
    ByteReader r{bytes};
    const uint16_t count = r.u16();
    if (!r.ok) return refuse(e, "a section shorter than its count");
    if (count > ARRAY_MAX_COUNT) return refuse(e, "a section of " + num(count) + " names");
    // A name takes at least its 2 length bytes, so 1000 names need 2000 bytes or more. A false
    // count is caught here, before the array is sized by it.
    if (static_cast<size_t>(count) * 2 > r.left())
        return refuse(e, "a section of " + num(count) + " names cannot fit in " + num(bytes.size()) + " bytes");
    auto* names = static_cast<PtrArray*>(mem_get(sizeof(PtrArray)));
    array_ptr_init(names);
    array_ptr_resize(names, count);
    for (int i = 0; i < count; ++i) {
        const uint16_t length = r.u16();
        const uint8_t* text = r.take(length);
        if (!r.ok) {
            // The slots from i on are not filled yet, so this relies on array_ptr_resize leaving
            // new slots null and on mem_free accepting null.
            free_names(names);
            return refuse(e, "name " + num(i) + " of the section runs past its end");
        }
        // As in copy_bytes, the last byte is left to the cleared memory and ends the name.
        auto* name = static_cast<char*>(mem_get(length + 1));
        std::memcpy(name, text, length);
        array_ptr_set(names, i, name);
    }
    e->data = names;
    return 1;
}

int res_section_unload(ResEntry* e) {
    if (e->data) free_names(static_cast<PtrArray*>(e->data));
    e->data = nullptr;
    return 1;
}

// The 16-byte image header and its pixels; the pixel count must be width x
// height and lie within the entry.
bool read_image(ResEntry* e, ByteReader* r, ResImage* image) {
    image->width = r->u16();
    image->height = r->u16();
    image->byte_count = r->u32();
    // Four header bytes are skipped. With the 2 + 2 + 4 before them and the 1 + 3 after, the
    // header comes to 16.
    r->take(4);
    image->flag = r->u8();
    const uint8_t* spare = r->take(3);
    // One check covers all the header reads, and it has to come before spare is used, which is
    // null after a failed take.
    if (!r->ok) return refuse(e, "an image shorter than its 16-byte header");
    std::memcpy(image->spare, spare, 3);
    // Multiplied in 64 bits: 65535 x 65535 is 4294836225, more than the int to which two uint16_t
    // factors would be promoted.
    const uint64_t pixels = static_cast<uint64_t>(image->width) * image->height;
    if (image->byte_count != pixels)
        return refuse(e, "an image of " + num(image->width) + " x " + num(image->height) + " says it holds " +
                             num(image->byte_count) + " pixels");
    if (pixels > r->left())
        return refuse(e, "an image of " + num(pixels) + " pixels has only " + num(r->left()) + " bytes");
    const uint8_t* from = r->take(pixels);
    // An image without pixels still gets one byte, so a null pointer can only mean that memory ran
    // out.
    image->pixels = static_cast<uint8_t*>(mem_try_get(static_cast<int>(pixels ? pixels : 1)));
    if (!image->pixels) return refuse(e, "no memory for an image of " + num(pixels) + " pixels");
    if (pixels) std::memcpy(image->pixels, from, pixels);
    return true;
}

int res_tga_load(ResEntry* e, std::span<const uint8_t> bytes) {
    ByteReader r{bytes};
    auto* image = static_cast<ResImage*>(mem_get(sizeof(ResImage)));
    // When read_image fails it leaves no pixel block behind, so only the record itself has to be
    // freed.
    if (!read_image(e, &r, image)) {
        mem_free(image);
        return 0;
    }
    e->data = image;
    return 1;
}

int res_tga_unload(ResEntry* e) {
    if (auto* image = static_cast<ResImage*>(e->data)) mem_free(image->pixels);
    mem_free(e->data);
    e->data = nullptr;
    return 1;
}

int res_cursor_load(ResEntry* e, std::span<const uint8_t> bytes) {
    ByteReader r{bytes};
    auto* cursor = static_cast<ResCursor*>(mem_get(sizeof(ResCursor)));
    // A cursor is a 4-byte hot spot followed by the same header and pixels as an image.
    cursor->hot_x = r.u16();
    cursor->hot_y = r.u16();
    if (!r.ok) {
        mem_free(cursor);
        return refuse(e, "a cursor shorter than its hot spot");
    }
    if (!read_image(e, &r, &cursor->image)) {
        mem_free(cursor);
        return 0;
    }
    e->data = cursor;
    return 1;
}

int res_cursor_unload(ResEntry* e) {
    // The pixels are a block of their own and must go before the record that points to them.
    if (auto* cursor = static_cast<ResCursor*>(e->data)) mem_free(cursor->image.pixels);
    mem_free(e->data);
    e->data = nullptr;
    return 1;
}

// Font: byte w, byte h, then 256 glyphs of w x h bytes, each cut into its own
// image record. Glyphs of no width or height are refused: text layout divides
// by them.
int res_font_load(ResEntry* e, std::span<const uint8_t> bytes) {
    ByteReader r{bytes};
    const int w = r.u8();
    const int h = r.u8();
    if (!r.ok) return refuse(e, "a font shorter than its glyph size");
    if (w == 0 || h == 0) return refuse(e, "a font of glyphs " + num(w) + " x " + num(h));
    const size_t glyph_bytes = static_cast<size_t>(w) * h;
    // Glyphs of 8 x 16 take 128 bytes each, so 32768 must follow the two size bytes. This one
    // check covers the 256 take calls below, whose results are copied untested.
    if (r.left() < 256 * glyph_bytes)
        return refuse(e, "a font of 256 glyphs of " + num(w) + " x " + num(h) + " has only " + num(r.left()) +
                             " bytes");
    auto* font = static_cast<ResFont*>(mem_get(sizeof(ResFont)));
    font->glyph_width = static_cast<uint16_t>(w);
    font->glyph_height = static_cast<uint16_t>(h);
    for (ResImage& g : font->glyphs) {
        g.width = static_cast<uint16_t>(w);
        g.height = static_cast<uint16_t>(h);
        // Glyph records leave this at 0 although their pixels hold width x height bytes, so the
        // size of a glyph has to be worked out from its dimensions.
        g.byte_count = 0;
        g.pixels = static_cast<uint8_t*>(mem_get(static_cast<int>(glyph_bytes)));
        std::memcpy(g.pixels, r.take(glyph_bytes), glyph_bytes);
    }
    e->data = font;
    return 1;
}

int res_font_unload(ResEntry* e) {
    if (auto* font = static_cast<ResFont*>(e->data))
        for (ResImage& g : font->glyphs) mem_free(g.pixels);
    mem_free(e->data);
    e->data = nullptr;
    return 1;
}

// Indexed by the type number stored in a file's directory, so the order of the rows is part of the
// file format. read_directory refuses numbers beyond the table, which keeps g_types[e->type] in
// range. The table is not const because res_register_type_loader swaps functions in it.
ResType g_types[RES_TYPE_COUNT] = {
    {res_section_load, res_section_unload, reslink_copy, "NO_LINK_FUNCTION"},
    {res_copy_load, res_copy_unload, reslink_copy, "COPY"},
    {res_copy_load, res_copy_unload, reslink_text, "TEXT"},
    {res_copy_load, res_copy_unload, reslink_tga_palette, "TGA_PALETTE"},
    {res_cursor_load, res_cursor_unload, reslink_cursor, "CURSOR"},
    {res_tga_load, res_tga_unload, reslink_tga, "TGA"},
    {res_font_load, res_font_unload, reslink_win_font, "WIN_FONT"},
    {res_copy_load, res_copy_unload, reslink_palette_map, "PALETTE_MAP"},
    {res_copy_load, res_copy_unload, reslink_digi_sound, "DIGI_SOUND"},
    {res_copy_load, res_copy_unload, reslink_midi, "MIDI"},
};

// ---- the manager -----------------------------------------------------------------

struct ResFile {
    // Stays open as long as the file is registered, because entries are read from it on demand.
    FILE* file;
    char* path;
    uint64_t length;
    uint32_t directory_offset;
    ResEntry* entries;
    int16_t entry_count;
};

// Adding a file reads only its directory and enters the names in the buckets as handles. An
// entry's data is read at its first get or open, then stays in memory until it is unloaded, its
// file is closed, or a load that would reach the budget evicts the entries nobody holds.
struct ResManager {
    int initialised;
    // The sum of the recorded sizes of the loaded entries, not of the memory their loaders took.
    // Loading and unloading must both count e->size, or the total drifts.
    int64_t bytes_loaded;
    int64_t budget;
    PtrArray files;  // ResFile pointers; a closed file leaves its slot null
    // An array of bucket_count lists. They hold handles as plain numbers, not pointers, so they
    // are read with array_get and not array_ptr_get.
    PtrArray* buckets;
    int16_t bucket_count;
};

ResManager g_res;

constexpr uint32_t kMaxEntryBytes = 0x7FFFFFF0;  // loaders size their blocks in int

ResFile* file_at(const ResManager* m, int index) {
    // Null stands both for an index out of range and for the slot of a closed file, so loops over
    // the files have to skip it.
    if (index < 0 || index >= m->files.count) return nullptr;
    return static_cast<ResFile*>(array_ptr_get(&m->files, index));
}

// The file index goes in the upper 16 bits and the entry index in the lower: file 2, entry 5 gives
// 0x00020005. Both are kept within 32767 by the count checks in res_mgr_add_file and
// read_directory.
ResHandle make_handle(int file, int entry) { return static_cast<ResHandle>(file << 16 | entry); }

// Each half is read as a signed 16-bit number, so one with its top bit set turns negative and is
// refused. A handle into a closed file gives null for good, because new files are appended and
// never take over an empty slot.
ResEntry* res_mgr_entry(const ResManager* m, ResHandle handle, ResFile** file_out = nullptr) {
    if (!m->initialised) return nullptr;
    const int16_t file = static_cast<int16_t>(static_cast<uint32_t>(handle) >> 16);
    const int16_t entry = static_cast<int16_t>(handle & 0xFFFF);
    ResFile* f = file_at(m, file);
    if (!f || entry < 0 || entry >= f->entry_count) return nullptr;
    if (file_out) *file_out = f;
    return &f->entries[entry];
}

// Compares by length and bytes because a name from a directory may contain a NUL. Testing the
// length first also keeps memcmp within both names.
bool same_name(const ResEntry* e, const char* name, size_t length) {
    return e->name_length == length && std::memcmp(e->name, name, length) == 0;
}

void res_mgr_clear_hash(ResManager* m) {
    for (int i = 0; i < m->bucket_count; ++i) array_free(&m->buckets[i]);
}

// Files are walked in the order they were added, and a name met again replaces the earlier handle.
// If files 0 and 1 both hold "A", lookups find the one in file 1; once file 1 is closed, the
// rebuild brings back the one in file 0.
void res_mgr_rebuild_hash(ResManager* m) {
    res_mgr_clear_hash(m);
    for (int fi = 0; fi < m->files.count; ++fi) {
        ResFile* f = file_at(m, fi);
        if (!f) continue;
        for (int ei = 0; ei < f->entry_count; ++ei) {
            const ResEntry* e = &f->entries[ei];
            PtrArray* bucket = &m->buckets[res_hash_name(e->name, e->name_length, m->bucket_count)];
            const ResHandle handle = make_handle(fi, ei);
            int i = 0;
            // The entry cannot be null here: the buckets were emptied first, so each handle in
            // them was made in this pass from an open file.
            while (i < bucket->count && !same_name(res_mgr_entry(m, array_get(bucket, i)), e->name, e->name_length))
                ++i;
            if (i < bucket->count)
                array_set(bucket, i, handle);
            else
                array_append(bucket, handle);
        }
    }
}

ResHandle res_mgr_lookup(const ResManager* m, const char* name) {
    if (!m->initialised || !name) return RES_NONE;
    const size_t length = std::strlen(name);
    // Directory names have 16-bit lengths, so a longer name cannot match anything.
    if (length > 0xFFFF) return RES_NONE;
    const PtrArray* bucket = &m->buckets[res_hash_name(name, static_cast<int>(length), m->bucket_count)];
    for (int i = 0; i < bucket->count; ++i) {
        const ResHandle h = array_get(bucket, i);
        const ResEntry* e = res_mgr_entry(m, h);
        if (e && same_name(e, name, length)) return h;
    }
    return RES_NONE;
}

void res_mgr_unload_entry(ResManager* m, ResEntry* e) {
    if (!res_is_loaded(e)) return;
    // The loaded bit goes but the use count stays. Eviction only comes here with a count of 0, and
    // res_mgr_unload_all clears the count itself.
    e->flags &= RES_USE_MASK;
    m->bytes_loaded -= e->size;
    g_types[e->type].unload(e);
    e->data = nullptr;
}

// Frees everything loaded that has no holder, not just enough for one load. A pointer from
// res_mgr_get_handle, which takes no hold, is therefore good only until the next eviction.
int res_mgr_evict_unused(ResManager* m) {
    for (int fi = 0; fi < m->files.count; ++fi) {
        ResFile* f = file_at(m, fi);
        if (!f) continue;
        for (int ei = 0; ei < f->entry_count; ++ei)
            if (res_is_loaded(&f->entries[ei]) && res_use_count(&f->entries[ei]) == 0)
                res_mgr_unload_entry(m, &f->entries[ei]);
    }
    return 1;
}

// Takes no notice of use counts: held entries are freed too and their counts reset, so pointers
// kept by holders are dead afterwards and a later release returns 0.
int res_mgr_unload_all(ResManager* m) {
    for (int fi = 0; fi < m->files.count; ++fi) {
        ResFile* f = file_at(m, fi);
        if (!f) continue;
        for (int ei = 0; ei < f->entry_count; ++ei) {
            res_mgr_unload_entry(m, &f->entries[ei]);
            f->entries[ei].flags = 0;
        }
    }
    return 1;
}

// Little-endian fields read straight from the file at a position; false past
// the file's end.
bool file_u16(const ResFile* f, uint64_t at, uint16_t* v) {
    uint8_t b[2];
    if (at + 2 > f->length || fseeko(f->file, static_cast<off_t>(at), SEEK_SET) != 0 ||
        std::fread(b, 1, 2, f->file) != 2)
        return false;
    *v = static_cast<uint16_t>(b[0] | b[1] << 8);
    return true;
}

// How many bytes of the file the entry's loader takes. The linker records a
// section as 4 x its name count and a cursor without its 4 hot-spot bytes,
// so those two are measured by their own counts; the loader still checks
// what it is given, and nothing is read past the file's end.
uint64_t data_extent(const ResFile* f, const ResEntry* e) {
    const uint64_t at = e->position;
    // Guards the subtraction, which would wrap if the position lay past the end.
    const uint64_t left = f->length > at ? f->length - at : 0;
    uint64_t need = e->size;
    if (e->type == RES_SECTION) {
        uint16_t count = 0, length = 0;
        // Starts with the count's own 2 bytes and adds 2 plus the length for each name. Names of 3
        // and 5 bytes give 2, then 7, then 14. The walk stops early where the file ends, and the
        // loader reports the missing part.
        need = 2;
        if (file_u16(f, at, &count))
            for (int i = 0; i < count && file_u16(f, at + need, &length); ++i) need += 2 + length;
    } else if (e->type == RES_CURSOR) {
        uint16_t w = 0, h = 0;
        // The hot spot fills bytes 0 to 3, so the width is at 4 and the height at 6. With a
        // 16-byte header, a 32 x 32 cursor needs 4 + 16 + 1024 = 1044 bytes. A larger recorded
        // size still wins.
        if (file_u16(f, at + 4, &w) && file_u16(f, at + 6, &h))
            need = std::max<uint64_t>(need, 4 + RES_IMAGE_HEADER_BYTES + static_cast<uint64_t>(w) * h);
    }
    return std::min(need, left);
}

// Reads the entry's bytes and hands them to its type's loader, within the
// budget: a load that would reach it first evicts what nobody holds.
void* res_mgr_load_entry(ResManager* m, ResFile* f, ResEntry* e) {
    if (res_is_loaded(e)) return e->data;
    // Reaching the budget exactly already counts as too much: with a budget of 1000 and 900
    // loaded, an entry of 100 triggers eviction. If there is still no room afterwards, the load
    // fails without a log line.
    if (static_cast<int64_t>(e->size) + m->bytes_loaded >= m->budget) {
        res_mgr_evict_unused(m);
        if (static_cast<int64_t>(e->size) + m->bytes_loaded >= m->budget) return nullptr;
    }
    const uint64_t extent = data_extent(f, e);
    if (extent > kMaxEntryBytes) {
        refuse(e, "data of " + num(extent) + " bytes");
        return nullptr;
    }
    // Asks for at least one byte, so that null means no memory even for an empty entry.
    auto* bytes = static_cast<uint8_t*>(mem_try_get(extent ? static_cast<int>(extent) : 1));
    if (!bytes) {
        refuse(e, "no memory to read " + num(extent) + " bytes");
        return nullptr;
    }
    // data_extent may have moved the file position while measuring, so the seek has to come after
    // it.
    const bool read = fseeko(f->file, static_cast<off_t>(e->position), SEEK_SET) == 0 &&
                      std::fread(bytes, 1, extent, f->file) == extent;
    int ok = 0;
    if (!read)
        refuse(e, std::string("short read from ") + f->path);
    else
        ok = g_types[e->type].load(e, std::span<const uint8_t>(bytes, extent));
    mem_free(bytes);
    // The data is tested as well as the result, because a registered loader could report success
    // without setting it. Clearing the pointer leaves the entry looking unloaded.
    if (!ok || !e->data) {
        e->data = nullptr;
        return nullptr;
    }
    // Marked and counted only once the data is in place, so a failed load leaves the flags and the
    // total as they were.
    e->flags |= RES_LOADED;
    m->bytes_loaded += e->size;
    return e->data;
}

// Loads without taking a hold. It clears *entry_out on failure, whereas res_mgr_open_handle leaves
// it as it was.
void* res_mgr_get_handle(ResManager* m, ResHandle handle, ResEntry** entry_out) {
    if (entry_out) *entry_out = nullptr;
    ResFile* f = nullptr;
    ResEntry* e = res_mgr_entry(m, handle, &f);
    if (!e) return nullptr;
    void* data = res_mgr_load_entry(m, f, e);
    if (data && entry_out) *entry_out = e;
    return data;
}

void* res_mgr_open_handle(ResManager* m, ResHandle handle, ResEntry** entry_out) {
    ResFile* f = nullptr;
    ResEntry* e = res_mgr_entry(m, handle, &f);
    // The use count shares the flags byte with the loaded bit. Refusing at the maximum keeps the
    // increment below from carrying into that bit.
    if (!e || res_use_count(e) >= RES_MAX_USES) return nullptr;
    void* data = res_mgr_load_entry(m, f, e);
    if (!data) return nullptr;
    ++e->flags;
    if (entry_out) *entry_out = e;
    return data;
}

int res_mgr_drop_use(ResEntry* e) {
    // The zero test keeps the decrement from borrowing from the loaded bit. An entry whose count
    // falls to 0 stays in memory until something evicts or unloads it.
    if (!e || res_use_count(e) == 0) return 0;
    --e->flags;
    return 1;
}

// Also called for a file whose directory was only partly read, so names not reached yet must be
// null. It does not free loaded data; callers unload the entries first.
void free_file(ResFile* f) {
    if (!f) return;
    if (f->entries)
        for (int i = 0; i < f->entry_count; ++i) mem_free(f->entries[i].name);
    mem_free(f->entries);
    if (f->file) std::fclose(f->file);
    mem_free(f->path);
    mem_free(f);
}

// Reads a file's header and directory, checking every count, offset and size
// against the file's length; null (logged, file closed) when it is damaged.
struct FileReader {
    FILE* file;
    // Mirrors the position of the FILE, so any seek made outside read() must set it too.
    uint64_t pos;
    uint64_t end;
    bool read(void* out, size_t n) {
        if (n > end - pos || std::fread(out, 1, n, file) != n) return false;
        pos += n;
        return true;
    }
    bool u16(uint16_t* v) {
        uint8_t b[2];
        if (!read(b, 2)) return false;
        *v = static_cast<uint16_t>(b[0] | b[1] << 8);
        return true;
    }
    bool u32(uint32_t* v) {
        uint8_t b[4];
        if (!read(b, 4)) return false;
        *v = static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 | static_cast<uint32_t>(b[2]) << 16 |
             static_cast<uint32_t>(b[3]) << 24;
        return true;
    }
};

constexpr uint64_t kMinDirectoryEntry = 12;   // name length, type, size, position

// Takes over f and closes its file. The message has to be logged first because it uses the path
// that free_file releases.
ResFile* damaged(ResFile* f, const std::string& why) {
    res_log(std::string("RES file ") + f->path + " is damaged: " + why);
    free_file(f);
    return nullptr;
}

ResFile* read_directory(FILE* file, const char* path) {
    auto* f = static_cast<ResFile*>(mem_get(sizeof(ResFile)));
    // From here on f owns the FILE, so the failures below go through damaged() and the caller must
    // not close it again.
    f->file = file;
    f->path = static_cast<char*>(mem_get(static_cast<int>(std::strlen(path)) + 1));
    std::strcpy(f->path, path);
    off_t length = -1;
    if (fseeko(file, 0, SEEK_END) == 0) length = ftello(file);
    if (length < 0 || fseeko(file, 0, SEEK_SET) != 0) return damaged(f, "its length cannot be read");
    f->length = static_cast<uint64_t>(length);
    FileReader r{file, 0, f->length};
    uint16_t count = 0;
    if (!r.u16(&count) || !r.u32(&f->directory_offset))
        return damaged(f, "it is shorter than its 6-byte header (" + num(f->length) + " bytes)");
    if (count > ARRAY_MAX_COUNT) return damaged(f, "it claims " + num(count) + " entries (at most 32767)");
    // A file without entries is accepted, and its directory offset is not checked.
    if (count == 0) return f;
    if (f->directory_offset < 6 || f->directory_offset > f->length)
        return damaged(f, "its directory offset " + num(f->directory_offset) + " lies outside its " +
                              num(f->length) + " bytes");
    // An entry takes at least 2 + 2 + 4 + 4 bytes, so 100 entries need 1200. Checking this first
    // keeps a false count from sizing the allocation below.
    if (count * kMinDirectoryEntry > f->length - f->directory_offset)
        return damaged(f, "a directory of " + num(count) + " entries cannot fit after offset " +
                              num(f->directory_offset));
    if (fseeko(file, static_cast<off_t>(f->directory_offset), SEEK_SET) != 0)
        return damaged(f, "its directory cannot be reached");
    // The seek went past the reader. Without this, the bounds in read() would still count from the
    // header.
    r.pos = f->directory_offset;
    f->entries = static_cast<ResEntry*>(mem_get(static_cast<int>(count * sizeof(ResEntry))));
    // Set before any name is read, so that free_file releases the names read so far if the
    // directory proves damaged halfway.
    f->entry_count = static_cast<int16_t>(count);
    for (int i = 0; i < count; ++i) {
        ResEntry* e = &f->entries[i];
        const std::string which = "entry " + num(i);
        // The length is checked against what is left of the file before a block of that size is
        // allocated.
        if (!r.u16(&e->name_length) || e->name_length > r.end - r.pos)
            return damaged(f, "the name of " + which + " runs past the end");
        e->name = static_cast<char*>(mem_get(e->name_length + 1));
        if (!r.read(e->name, e->name_length)) return damaged(f, "the name of " + which + " cannot be read");
        if (!r.u16(&e->type) || !r.u32(&e->size) || !r.u32(&e->position))
            return damaged(f, which + " (" + shown(e) + ") runs past the end");
        // The type indexes g_types without a further check wherever the entry is loaded or
        // unloaded.
        if (e->type >= RES_TYPE_COUNT)
            return damaged(f, which + " (" + shown(e) + ") is of unknown type " + num(e->type));
        // A section's recorded size counts its names, not its bytes: only its
        // start must lie in the file.
        const uint64_t span = e->type == RES_SECTION ? 0 : e->size;
        // Added in 64 bits, since a position and a size near the 32-bit limit would wrap round and
        // seem to fit.
        if (e->size > kMaxEntryBytes || static_cast<uint64_t>(e->position) + span > f->length)
            return damaged(f, which + " (" + shown(e) + ") of " + num(e->size) + " bytes at " + num(e->position) +
                                  " lies outside the file's " + num(f->length) + " bytes");
    }
    return f;
}

int res_mgr_add_file(ResManager* m, const char* path) {
    if (!m->initialised || !path) return 0;
    // Closed files keep their slots and count here too, so the limit is on files added since the
    // manager was started, not on files open now.
    if (m->files.count >= ARRAY_MAX_COUNT) {
        res_log(std::string("Too many RES files to add ") + path);
        return 0;
    }
    std::string why;
    FILE* file = host_open_read(path, nullptr, &why);
    if (!file) {
        res_log(std::string("Couldn't open RES file ") + path + ": " + why);
        return 0;
    }
    ResFile* f = read_directory(file, path);
    if (!f) return 0;
    array_ptr_append(&m->files, f);
    // Runs after the append because it walks the list of files; the new file's names take
    // precedence over equal names added earlier.
    res_mgr_rebuild_hash(m);
    return 1;
}

// The name is that of a resource, not a path: the file closed is the one in which a lookup finds
// that resource.
int res_mgr_close_file(ResManager* m, const char* name) {
    const ResHandle h = res_mgr_lookup(m, name);
    if (h == RES_NONE) return 0;
    const int index = static_cast<int16_t>(static_cast<uint32_t>(h) >> 16);
    ResFile* f = file_at(m, index);
    // All the entries are checked before any is unloaded, so a refusal leaves the file just as it
    // was.
    for (int i = 0; i < f->entry_count; ++i) {
        if (res_use_count(&f->entries[i]) > 0) {
            res_log(std::string("Can't close RES file ") + f->path + ": " + shown(&f->entries[i]) + " is in use");
            return 0;
        }
    }
    for (int i = 0; i < f->entry_count; ++i) res_mgr_unload_entry(m, &f->entries[i]);
    free_file(f);
    // The slot is emptied and not removed, because the handles of later files contain their index
    // in this list.
    array_ptr_set(&m->files, index, nullptr);
    // Drops the handles into the closed file and uncovers equal names in files added before it.
    res_mgr_rebuild_hash(m);
    return 1;
}

int res_mgr_shutdown(ResManager* m) {
    if (!m->initialised) return 0;
    for (int fi = 0; fi < m->files.count; ++fi) {
        ResFile* f = file_at(m, fi);
        if (!f) continue;
        for (int ei = 0; ei < f->entry_count; ++ei) {
            const ResEntry* e = &f->entries[ei];
            // Holds left over are only reported; the shutdown goes on and frees those entries too.
            if (res_use_count(e) > 0)
                res_log(shown(e) + " has use count " + num(res_use_count(e)) + ".\n");
        }
    }
    // Has to come before free_file, which releases the entry records that the unload functions
    // need.
    res_mgr_unload_all(m);
    for (int fi = 0; fi < m->files.count; ++fi) free_file(file_at(m, fi));
    array_ptr_free(&m->files);
    res_mgr_clear_hash(m);
    mem_free(m->buckets);
    *m = ResManager{};
    return 1;
}

// A section resource, held; null (logged when it is of another type) when it
// cannot be opened.
PtrArray* open_section(const char* section, ResEntry** entry) {
    return static_cast<PtrArray*>(res_open_type(section, RES_SECTION, entry));
}

}  // namespace

// ---- the operations on the one manager ----------------------------------------------

const ResType* res_type(int type) { return type >= 0 && type < RES_TYPE_COUNT ? &g_types[type] : nullptr; }

int res_type_by_name(const char* name) {
    for (int i = 0; name && i < RES_TYPE_COUNT; ++i)
        if (std::strcmp(g_types[i].name, name) == 0) return i;
    return -1;
}

int res_register_type_loader(uint16_t type, ResLoadFn load, ResUnloadFn unload) {
    if (type != RES_DIGI_SOUND && type != RES_MIDI) {
        res_log("Only the DIGI_SOUND and MIDI loaders can be replaced, not type " + num(type));
        return 0;
    }
    // A block made by the old loader would later be handed to the new unload function, so the
    // exchange has to wait until nothing of the type is loaded.
    for (int fi = 0; fi < g_res.files.count; ++fi) {
        ResFile* f = file_at(&g_res, fi);
        for (int ei = 0; f && ei < f->entry_count; ++ei) {
            if (f->entries[ei].type == type && res_is_loaded(&f->entries[ei])) {
                res_log(std::string("Can't replace the ") + g_types[type].name + " loader while " +
                        f->entries[ei].name + " is loaded");
                return 0;
            }
        }
    }
    // The two functions are replaced as a pair. If either is null, both go back to the plain copy,
    // so a block is never freed by the other kind's function.
    const bool plain = !load || !unload;
    g_types[type].load = plain ? res_copy_load : load;
    g_types[type].unload = plain ? res_copy_unload : unload;
    return 1;
}

// Adds up the bytes without regard to their order, so "AB" and "BA" share a bucket: 65 + 66 = 131,
// which is bucket 3 of 16. The cast to unsigned makes bytes above 127 count the same whether or
// not char is signed.
int res_hash_name(const char* name, int length, int bucket_count) {
    if (!name || bucket_count <= 0) return 0;
    uint32_t sum = 0;
    for (int i = 0; i < length; ++i) sum += static_cast<uint8_t>(name[i]);
    return static_cast<int>(sum % static_cast<uint32_t>(bucket_count));
}

int res_init(int16_t bucket_count, int64_t budget) {
    if (g_res.initialised) {
        res_log("The resource manager is started already");
        return 0;
    }
    // With no bucket at all, res_hash_name would return 0 and index past the array.
    if (bucket_count < 1) {
        res_log("A hash of " + std::to_string(bucket_count) + " buckets");
        return 0;
    }
    g_res = ResManager{};
    g_res.budget = budget;
    g_res.bucket_count = bucket_count;
    // The lists are not initialised one by one, so this relies on mem_get clearing the block and
    // on an all-zero PtrArray being a valid empty one.
    g_res.buckets = static_cast<PtrArray*>(mem_get(static_cast<int>(bucket_count * sizeof(PtrArray))));
    array_ptr_init(&g_res.files);
    g_res.initialised = 1;
    return 1;
}

int res_add_file(const char* path) { return res_mgr_add_file(&g_res, path); }
int res_close_file(const char* name) { return res_mgr_close_file(&g_res, name); }
int res_shutdown() { return res_mgr_shutdown(&g_res); }
int res_is_up() { return g_res.initialised; }
int64_t res_budget() { return g_res.budget; }
int64_t res_bytes_loaded() { return g_res.bytes_loaded; }

// Evicts first, so that only held entries stand in the way. If 300 bytes are held and 200 asked
// for, the budget becomes 300 and 300 is returned; 0 means the request was met in full. In the
// first case nothing more can be loaded until a hold is released.
int64_t res_set_budget(int64_t bytes) {
    res_mgr_evict_unused(&g_res);
    if (bytes >= g_res.bytes_loaded) {
        g_res.budget = bytes;
        return 0;
    }
    g_res.budget = g_res.bytes_loaded;
    return g_res.bytes_loaded;
}

int res_unload_all() { return res_mgr_unload_all(&g_res); }
int res_evict_unused() { return res_mgr_evict_unused(&g_res); }

// Refuses an entry that is held, unlike res_unload_all, which frees it regardless.
int res_unload_entry(ResEntry* entry) {
    if (!g_res.initialised || !entry || !res_is_loaded(entry) || res_use_count(entry) != 0) return 0;
    res_mgr_unload_entry(&g_res, entry);
    return 1;
}
ResHandle res_find(const char* name) { return res_mgr_lookup(&g_res, name); }

int res_file_count() {
    int n = 0;
    for (int fi = 0; fi < g_res.files.count; ++fi) n += file_at(&g_res, fi) ? 1 : 0;
    return n;
}

std::string res_missing_detail(const char* name) {
    if (!name || !*name) return "no resource name was given";
    // Meant for use after a failed open: an entry that is found failed either at the use limit or
    // in its loading, and one that is not found leads on to the list of open files.
    if (const ResEntry* e = res_mgr_entry(&g_res, res_find(name)))
        return res_use_count(e) >= RES_MAX_USES ? "it is in use too often" : "it is there but cannot be loaded";
    std::string files;
    for (int fi = 0; fi < g_res.files.count; ++fi)
        if (const ResFile* f = file_at(&g_res, fi)) files += (files.empty() ? "" : ", ") + std::string(f->path);
    if (files.empty()) return "no RES file is open (the start script names them with ADDRESFILE)";
    return "none of the open RES files holds it (" + err_printable(files, 200) + ")";
}

// The pointer belongs to the directory entry and dies when its file is closed.
const char* res_name_of(ResHandle handle) {
    const ResEntry* e = res_mgr_entry(&g_res, handle);
    return e ? e->name : nullptr;
}

void* res_get_handle(ResHandle handle, ResEntry** entry) { return res_mgr_get_handle(&g_res, handle, entry); }
void* res_get(const char* name, ResEntry** entry) { return res_get_handle(res_find(name), entry); }
// The open calls take a hold, and each success needs one release; until then the entry is not
// evicted and its file cannot be closed.
void* res_open_handle(ResHandle handle, ResEntry** entry) { return res_mgr_open_handle(&g_res, handle, entry); }
void* res_open(const char* name, ResEntry** entry) { return res_open_handle(res_find(name), entry); }

void* res_open_type(const char* name, uint16_t type, ResEntry** entry) {
    const ResHandle h = res_find(name);
    const ResEntry* e = res_mgr_entry(&g_res, h);
    if (!e) return nullptr;
    // Checked before anything is loaded, so asking for the wrong type costs no file access and
    // takes no hold.
    if (e->type != type) {
        res_log(shown(e) + " is a " + g_types[e->type].name + " resource, not " +
                (type < RES_TYPE_COUNT ? g_types[type].name : "a known type"));
        return nullptr;
    }
    return res_open_handle(h, entry);
}

// An entry or a handle stands for one exact resource, whereas res_release looks the name up again
// and reaches whichever file supplies that name now.
int res_release_entry(ResEntry* entry) { return res_mgr_drop_use(entry); }
int res_release_handle(ResHandle handle) { return res_mgr_drop_use(res_mgr_entry(&g_res, handle)); }
int res_release(const char* name) { return res_release_handle(res_find(name)); }

void* res_set_use_count_handle(ResHandle handle, int count) {
    ResEntry* e = res_mgr_entry(&g_res, handle);
    // Replaces the count instead of adjusting it and sets the loaded bit afresh. An entry that is
    // not loaded is left alone, since the bit would then be false.
    if (e && res_is_loaded(e)) e->flags = static_cast<uint8_t>(RES_LOADED | (count & RES_USE_MASK));
    return nullptr;
}

void* res_set_use_count(const char* name, int count) { return res_set_use_count_handle(res_find(name), count); }

// Returns the lowest index when a name occurs twice, and -1 both for an unknown name and for a
// section that cannot be opened.
int res_section_index(const char* section, const char* name) {
    ResEntry* entry = nullptr;
    const PtrArray* names = open_section(section, &entry);
    if (!names) return -1;
    int found = -1;
    for (int i = 0; name && i < names->count && found < 0; ++i)
        if (std::strcmp(array_ptr_at<char>(names, i), name) == 0) found = i;
    res_release_entry(entry);
    return found;
}

// An empty section gives 0, so -1 is left to mean that it could not be opened.
int res_section_count(const char* section) {
    ResEntry* entry = nullptr;
    const PtrArray* names = open_section(section, &entry);
    if (!names) return -1;
    const int count = names->count;
    res_release_entry(entry);
    return count;
}

// The section stays held while its resources load, so no load evicts the
// list being walked.
int res_section_preload(const char* section) {
    ResEntry* entry = nullptr;
    const PtrArray* names = open_section(section, &entry);
    if (!names) return -1;
    // Results are ignored, so 1 comes back even if some names were not found or did not load. The
    // loads take no hold, and when the budget is tight a later one can evict those before it.
    for (int i = 0; i < names->count; ++i) res_get(array_ptr_at<char>(names, i), nullptr);
    res_release_entry(entry);
    return 1;
}
