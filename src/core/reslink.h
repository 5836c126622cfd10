// The resource linker, reslink: runs a linker script whose commands each add
// one resource to a RES file, converting its input (TGA images, palettes,
// glyph sheets, sounds, songs, texts) into the form the game's loader of that
// type reads; optionally writes a header file of #define lines numbering the
// resources. The script language and the types are described in
// docs/reslink.md.
#pragma once

#include "core/mem.h"
#include "core/res.h"
#include "core/script.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// The linker's state, the user record of its script.
struct LinkerState {
    PtrArray section_names;    // names (own copies) added since the last BEGINSECTION
    char section_name[256];    // the open (or last) section
    int in_section;
    char folder_prefix[256];   // set by DIR, put in front of every input name
    uint32_t directory_offset;
    PtrArray entries;          // ResEntry pointers, in directory order
    FILE* output;
    int errors;                // failed links, missing inputs, unknown types
};

// The linker script's commands: BEGINSECTION, ENDSECTION, RES, DIR.
constexpr int RESLINK_COMMAND_COUNT = 4;
extern const ScriptCommand reslink_commands[RESLINK_COMMAND_COUNT];

// The tool: reslink SCRIPT OUTPUT [HEADER]. 0 when every resource was linked;
// otherwise non-zero, and neither the output nor the header file is written
// (both are built beside their targets and renamed into place on success).
int reslink_main(int argc, char** argv);
// Writes the placeholder header, runs the script and, when it ran to its end,
// writes the real header and the directory. The script's result.
uint8_t reslink_build(ScriptState* state, std::string* error_name, std::string* error_text);
int reslink_write_directory(FILE* file, LinkerState* state);
int reslink_write_header_file(FILE* file, LinkerState* state);
void reslink_free(LinkerState* state);

// A header-file name for a resource name: every character other than a
// letter, digit or '_' becomes '_', and a name that is empty or starts with a
// digit gets "R_" in front. A name already used (by a repeated resource or one
// that turns into the same identifier) gets "_2", "_3", ... after it.
std::string reslink_identifier(const char* name, std::vector<std::string>* used);

// An 8-bit colour-mapped TGA as the linker reads it.
struct LinkImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;  // width x height, top row first
    uint8_t colour_map[768] = {};  // 256 entries as stored: blue, green, red
};

// Reads an uncompressed colour-mapped TGA (image type 1) with no image ID, a
// 256-entry 24-bit colour map from index 0 and 8-bit pixels, stored bottom row
// first or (origin bit set) top row first. 0 with the reason in *why.
int reslink_read_tga(FILE* file, LinkImage* image, std::string* why);
// The 16-byte image header (width, height, pixel count, 4 zero bytes, flag,
// 3 zero bytes) and the pixels top-down.
int reslink_write_image(ResEntry* entry, const LinkImage& image, uint8_t flag, FILE* file);
ResEntry* reslink_new_entry(LinkerState* state);
// The file's length, its position kept; -1 when it cannot be found.
long reslink_file_size(FILE* file);

// The link functions, the link column of the resource type table. argc and
// argv are the RES command's arguments after the resource name.
int reslink_copy(ResEntry* entry, FILE* input, FILE* output, int16_t argc, char** argv);
int reslink_text(ResEntry* entry, FILE* input, FILE* output, int16_t argc, char** argv);
int reslink_tga_palette(ResEntry* entry, FILE* input, FILE* output, int16_t argc, char** argv);
int reslink_tga(ResEntry* entry, FILE* input, FILE* output, int16_t argc, char** argv);
int reslink_win_font(ResEntry* entry, FILE* input, FILE* output, int16_t argc, char** argv);
int reslink_cursor(ResEntry* entry, FILE* input, FILE* output, int16_t argc, char** argv);
int reslink_palette_map(ResEntry* entry, FILE* input, FILE* output, int16_t argc, char** argv);
int reslink_digi_sound(ResEntry* entry, FILE* input, FILE* output, int16_t argc, char** argv);
int reslink_midi(ResEntry* entry, FILE* input, FILE* output, int16_t argc, char** argv);
