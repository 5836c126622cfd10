// The resource manager: RES files with a directory at the end, found by name
// through a hash of buckets, loaded on first use through the loader of their
// type, held by use counts, evicted when nobody holds them.
#pragma once

#include "core/mem.h"

#include <cstdint>
#include <cstdio>

// File index in the high 16 bits, entry index in the low 16 bits; -1 is none.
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

struct ResEntry {
    char* name = nullptr;
    uint16_t name_length = 0;
    uint32_t position = 0;
    uint32_t size = 0;
    void* data = nullptr;  // the loaded form, owned by the type's loader
    uint16_t type = 0;
    uint8_t flags = 0;     // bit 7 loaded, bits 0..6 use count
};

// The loaded image of TGA resources; fonts and cursors hold such records.
struct ResImage {
    uint16_t width = 0;
    uint16_t height = 0;
    uint32_t byte_count = 0;
    uint8_t* pixels = nullptr;
    uint8_t flag = 0;
    uint8_t spare[3] = {0, 0, 0};
};

struct ResCursor {
    uint16_t hot_x = 0;
    uint16_t hot_y = 0;
    ResImage image;
};

struct ResFont {
    uint16_t glyph_width = 0;
    uint16_t glyph_height = 0;
    ResImage glyphs[256];
};

// Data of a resource stays valid while the caller holds a use (res_open);
// data reached through res_get (no use counted) lives only until the next
// load, which may evict it.
int res_init(int16_t bucket_count, int64_t budget);
int res_add_file(const char* path);
int res_close_file(const char* name);
int res_shutdown();
int64_t res_set_budget(int64_t bytes);
int res_unload_all();
void* res_get(const char* name, ResEntry** entry);
void* res_get_handle(ResHandle handle, ResEntry** entry);
void* res_open(const char* name, ResEntry** entry);
void* res_open_handle(ResHandle handle, ResEntry** entry);
int res_release(const char* name);
int res_release_handle(ResHandle handle);
int res_release_entry(ResEntry* entry);
void* res_set_use_count_handle(ResHandle handle, int count);
void* res_set_use_count(const char* name, int count);
int res_evict_unused();
ResHandle res_find(const char* name);
const char* res_name_of(ResHandle handle);
int res_section_index(const char* section, const char* name);
int res_section_count(const char* section);
int res_section_preload(const char* section);
int res_is_up();
