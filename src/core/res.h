// The resource manager: RES files with a directory at the end, found by name
// through a hash of buckets, loaded on first use through the loader of their
// type, held by use counts, evicted when nobody holds them.
//
// A RES file (little-endian): u16 entry count, u32 directory offset, the data,
// then at the directory offset one entry after another: u16 name length, the
// name's bytes, u16 type, u32 data size, u32 data position. Every directory is
// checked against its file's length when the file is added, and every loader
// against its entry's size, so a damaged file or entry is refused with a
// logged reason (caption "Res") and nothing is read outside it.
#pragma once

#include "core/mem.h"

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

// File index in the high 16 bits, entry index in the low 16 bits, each read
// as a signed 16-bit number; -1 is none. Closing a file leaves its slot empty,
// so the handles of the other files never change.
using ResHandle = int32_t;
constexpr ResHandle RES_NONE = -1;

// The ten resource types.
enum ResTypeCode : uint16_t {
    RES_SECTION = 0,  // "NO_LINK_FUNCTION"
    RES_COPY = 1,
    RES_TEXT = 2,
    RES_TGA_PALETTE = 3,
    RES_CURSOR = 4,
    RES_TGA = 5,
    RES_WIN_FONT = 6,
    RES_PALETTE_MAP = 7,
    RES_DIGI_SOUND = 8,
    RES_MIDI = 9,
    RES_TYPE_COUNT = 10,
};

constexpr int RES_MAX_USES = 126;           // res_open refuses a 127th use
constexpr int RES_PALETTE_BYTES = 768;      // TGA_PALETTE: 256 RGB triples
constexpr int RES_PALETTE_MAP_BYTES = 256;  // PALETTE_MAP: one index per colour
constexpr int RES_IMAGE_HEADER_BYTES = 16;  // TGA and CURSOR image header
constexpr int RES_DIGI_HEADER_BYTES = 32;   // DIGI_SOUND header before the samples
constexpr int RES_MIDI_HEADER_BYTES = 4;    // MIDI: u32 loop flag before the song

struct ResEntry {
    char* name = nullptr;
    uint16_t name_length = 0;
    uint32_t position = 0;
    uint32_t size = 0;
    void* data = nullptr;  // the loaded form, owned by the type's loader
    uint16_t type = 0;
    uint8_t flags = 0;     // bit 7 loaded, bits 0..6 use count
};

constexpr uint8_t RES_LOADED = 0x80;
constexpr uint8_t RES_USE_MASK = 0x7F;
inline int res_use_count(const ResEntry* e) { return e->flags & RES_USE_MASK; }
inline bool res_is_loaded(const ResEntry* e) { return (e->flags & RES_LOADED) != 0; }

// The loaded image of TGA resources (rows from the top, width bytes a row);
// fonts and cursors hold such records. flag 1 marks colour 0 as transparent.
struct ResImage {
    uint16_t width = 0;
    uint16_t height = 0;
    uint32_t byte_count = 0;  // width x height; 0 in the glyphs of a font
    uint8_t* pixels = nullptr;
    uint8_t flag = 0;
    uint8_t spare[3] = {0, 0, 0};
};

struct ResCursor {
    uint16_t hot_x = 0;
    uint16_t hot_y = 0;
    ResImage image;
};

// Glyph g is character code g; non-zero pixels are ink.
struct ResFont {
    uint16_t glyph_width = 0;
    uint16_t glyph_height = 0;
    ResImage glyphs[256];
};

// A type's loader gets exactly the entry's stored bytes (read and checked
// against the file by the manager) and sets entry->data to the loaded form;
// it returns 1, or 0 (with a logged reason) when the bytes are not a valid
// resource of its type. The unloader frees what the loader made.
using ResLoadFn = int (*)(ResEntry* entry, std::span<const uint8_t> bytes);
using ResUnloadFn = int (*)(ResEntry* entry);
// The resource linker's conversion of an input file into the stored form
// (src/core/reslink.h): writes to output at its position and sets the entry's
// position and size; 1, or 0 when the input or the arguments are unusable.
using ResLinkFn = int (*)(ResEntry* entry, FILE* input, FILE* output, int16_t argc, char** argv);

struct ResType {
    ResLoadFn load;
    ResUnloadFn unload;
    ResLinkFn link;
    const char* name;
};

// The row of a type (0..9), or null.
const ResType* res_type(int type);
// The type whose name is exactly name, or -1.
int res_type_by_name(const char* name);
// The sound code plugs the loaders of DIGI_SOUND and MIDI in here; until then
// (and after a registration of nulls) those types load as their plain bytes.
// 0, logged, for another type or while an entry of the type is loaded.
int res_register_type_loader(uint16_t type, ResLoadFn load, ResUnloadFn unload);

// The bucket of a name: the unsigned sum of its bytes modulo the bucket count.
int res_hash_name(const char* name, int length, int bucket_count);

// Start-up gives 300 buckets and the free memory as the first budget; 0 for
// a bucket count below 1 or when already started.
int res_init(int16_t bucket_count, int64_t budget);
// Adds a RES file (a DOS-style name, opened through the host and kept open);
// its entries override those of the same name in files added before. 0, with a
// logged reason, when the file cannot be opened or its directory is damaged.
int res_add_file(const char* path);
// Closes the RES file that holds the visible entry of that name and brings
// back what it overrode. 0 when no entry has that name, or (logged) when an
// entry of that file is in use.
int res_close_file(const char* name);
// Logs "%s has use count %d.\n" under "Res" for every resource still held,
// then unloads and closes everything; 0 when not started.
int res_shutdown();
// Evicts, then sets the budget: 0 when it holds the bytes loaded; otherwise
// the budget becomes the bytes loaded and that number is returned.
int64_t res_set_budget(int64_t bytes);
int64_t res_budget();
int64_t res_bytes_loaded();
int res_unload_all();

// Finds the visible entry of that name, loads it if needed and returns its
// data, counting no use. The pointer lives only until the next load of any
// resource (which may evict it) or the next eviction: use it at once, or take
// the resource with res_open instead. entry (when given) is set to the entry,
// or to null when there is no data.
void* res_get(const char* name, ResEntry** entry);
void* res_get_handle(ResHandle handle, ResEntry** entry);
// res_get plus one use: the data stays until the use is released. Null, with
// no use counted, when the count is already 126. entry is set only on success.
void* res_open(const char* name, ResEntry** entry);
void* res_open_handle(ResHandle handle, ResEntry** entry);
// res_open that also requires the entry's type; a resource of another type is
// not opened (logged), so its loaded form is never read as the wrong record.
void* res_open_type(const char* name, uint16_t type, ResEntry** entry);
// Drop one use; 1 when a use was dropped. Releasing never unloads.
int res_release(const char* name);
int res_release_handle(ResHandle handle);
int res_release_entry(ResEntry* entry);
// Set the use count (kept in 7 bits) of a loaded entry; nothing otherwise.
void* res_set_use_count_handle(ResHandle handle, int count);
void* res_set_use_count(const char* name, int count);
int res_evict_unused();
// Unloads one entry that nobody holds; 1 when it was unloaded.
int res_unload_entry(ResEntry* entry);
ResHandle res_find(const char* name);
// The number of RES files open.
int res_file_count();
// Why no resource of that name can be opened, in words for a log line: no RES
// file open, none of the open ones holds it, or it is there and cannot be
// loaded.
std::string res_missing_detail(const char* name);
const char* res_name_of(ResHandle handle);
// Sections: type-0 resources holding a list of names.
int res_section_index(const char* section, const char* name);
int res_section_count(const char* section);
int res_section_preload(const char* section);
int res_is_up();
