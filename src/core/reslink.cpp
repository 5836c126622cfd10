// The resource linker: linker scripts into RES files.
#include "core/reslink.h"

#include "platform/host/host.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace {

// ---- small helpers ---------------------------------------------------------------

int link_error(const ResEntry* e, const std::string& why) {
    // Returns 0, so a caller can report and fail in one statement, and begin_data hands the same
    // value on as false. An entry without a name prints as "?".
    std::fprintf(stderr, "reslink: %s: %s\n", e && e->name ? e->name : "?", why.c_str());
    return 0;
}

// The low byte goes first whatever the byte order of the host, and bits above the sixteenth are
// dropped: 320 is written as 40 01 in hex. The result of fwrite is not looked at here or in put32;
// a failed write stays marked on the stream, where end_data and TempOutput::commit look for it.
void put16(FILE* f, uint32_t v) {
    const uint8_t b[2] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
    std::fwrite(b, 1, 2, f);
}

void put32(FILE* f, uint32_t v) {
    const uint8_t b[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
                          static_cast<uint8_t>(v >> 24)};
    std::fwrite(b, 1, 4, f);
}

// Marks where an entry's data begins; false past the 4 GB a directory can name.
bool begin_data(ResEntry* e, FILE* out) {
    // The position counts from the start of the RES file, so this must run before the entry's
    // first byte is written; end_data subtracts it to get the size.
    const long pos = std::ftell(out);
    if (pos < 0 || static_cast<unsigned long>(pos) > UINT32_MAX) return link_error(e, "the RES file is too large");
    e->position = static_cast<uint32_t>(pos);
    return true;
}

// Records the true size of what was written since begin_data.
int end_data(ResEntry* e, FILE* out) {
    const long pos = std::ftell(out);
    // The stream's error mark stays set once a write has failed, so this one test covers the
    // unchecked writes made since begin_data.
    if (pos < 0 || std::ferror(out) || static_cast<unsigned long>(pos) > UINT32_MAX)
        return link_error(e, "the RES file cannot be written");
    // With position 6 and the file now at 774, the size is 768. The entry's bytes must therefore
    // be written in one run, with nothing else between begin_data and here.
    e->size = static_cast<uint32_t>(pos - e->position);
    return 1;
}

// Reads from the start wherever the file stands, and replaces what the vector held. An empty file
// succeeds with an empty vector, so callers that need a minimum length test for it themselves.
bool read_all(FILE* in, std::vector<uint8_t>* bytes) {
    const long size = reslink_file_size(in);
    if (size < 0 || std::fseek(in, 0, SEEK_SET) != 0) return false;
    bytes->resize(static_cast<size_t>(size));
    return std::fread(bytes->data(), 1, bytes->size(), in) == bytes->size();
}

// A whole decimal number, white space around it allowed (script arguments
// keep their trailing blanks), within [low, high].
bool parse_int(const char* text, long long low, long long high, long long* out) {
    // On each failure *out keeps its old value, so callers only read it after a true result.
    if (!text) return false;
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(text, &end, 10);
    // No digits at all leaves end at text, and a number too big for long long sets errno, which is
    // why errno is cleared before the call.
    if (end == text || errno != 0) return false;
    while (std::isspace(static_cast<unsigned char>(*end))) ++end;
    // Anything but white space after the digits refuses the whole argument: "12 " gives 12, while
    // "12x" and "1.5" fail.
    if (*end != '\0' || v < low || v > high) return false;
    *out = v;
    return true;
}

bool parse_number(const char* text, double low, double high, double* out) {
    if (!text) return false;
    char* end = nullptr;
    const double v = std::strtod(text, &end);
    if (end == text) return false;
    while (std::isspace(static_cast<unsigned char>(*end))) ++end;
    // The range test is written as a negated "inside" so that a NaN, which strtod accepts as text
    // and which fails both comparisons, is refused too.
    if (*end != '\0' || !(v >= low && v <= high)) return false;
    *out = v;
    return true;
}

// The input is null when the script gave NO_FILE in place of a file name, so link functions that
// read a file ask here first.
int need_input(const ResEntry* e, FILE* input) { return input ? 1 : link_error(e, "needs an input file"); }

int read_image_input(ResEntry* e, FILE* input, LinkImage* image) {
    if (!need_input(e, input)) return 0;
    std::string why;
    if (!reslink_read_tga(input, image, &why)) return link_error(e, why);
    return 1;
}

// reslink_main puts its LinkerState in the script's user pointer; this is how the commands share
// the entry list, the open section, the folder prefix and the error count.
LinkerState* linker(ScriptState* s) { return static_cast<LinkerState*>(s->user); }

// The caller owns the copy and gives it back through mem_free. Only the n characters are copied;
// the terminator is the spare last byte, which is relied on to come from mem_get as zero.
char* copy_text(const char* text) {
    const size_t n = std::strlen(text);
    auto* c = static_cast<char*>(mem_get(static_cast<int>(n) + 1));
    std::memcpy(c, text, n);
    return c;
}

// Frees the strings before the array that points to them. These are copies separate from the
// entries' own names, so clearing the list leaves the entries intact.
void clear_section_names(LinkerState* st) {
    for (int i = 0; i < st->section_names.count; ++i) mem_free(array_ptr_get(&st->section_names, i));
    array_ptr_free(&st->section_names);
}

void free_entry(ResEntry* e) {
    if (!e) return;
    mem_free(e->name);
    mem_free(e);
}

// ---- script commands ---------------------------------------------------------------

int cmd_begin_section(ScriptState* s, int16_t argc, char** argv) {
    LinkerState* st = linker(s);
    if (argc < 1) return 0;
    // There is one section name and one list of names in the state, so a nested section would
    // overwrite the open one.
    if (st->in_section) {
        std::printf("Can't begin a section within a section (%s).\n", st->section_name);
        return 0;
    }
    std::snprintf(st->section_name, sizeof st->section_name, "%s", argv[0]);
    // cmd_res adds to the list outside sections as well; dropping those names here makes the
    // section list only what follows its BEGINSECTION.
    clear_section_names(st);
    st->in_section = 1;
    return 1;
}

int cmd_end_section(ScriptState* s, int16_t, char**) {
    LinkerState* st = linker(s);
    if (!st->in_section) {
        std::printf("Can't end a section when you're not in one.\n");
        std::printf("Last section was: %s\n", st->section_name);
        return 0;
    }
    // The section becomes an entry of its own, placed in the directory after the resources linked
    // before this command. The state's list owns it from here on, so the failure returns below
    // must not free it; reslink_free does.
    ResEntry* e = reslink_new_entry(st);
    if (!e) return 0;
    e->name = copy_text(st->section_name);
    e->name_length = static_cast<uint16_t>(std::strlen(e->name));
    e->type = RES_SECTION;
    if (!begin_data(e, st->output)) return 0;
    // The stored form is a u16 count, then a u16 length and the bytes of each name without a
    // terminator. Names "A" and "BC" take 2 + (2 + 1) + (2 + 2) = 9 bytes.
    put16(st->output, static_cast<uint32_t>(st->section_names.count));
    for (int i = 0; i < st->section_names.count; ++i) {
        const char* name = array_ptr_at<char>(&st->section_names, i);
        const size_t n = std::strlen(name);
        put16(st->output, static_cast<uint32_t>(n));
        std::fwrite(name, 1, n, st->output);
    }
    if (!end_data(e, st->output)) return 0;
    clear_section_names(st);
    st->in_section = 0;
    return 1;
}

int cmd_res(ScriptState* s, int16_t argc, char** argv) {
    LinkerState* st = linker(s);
    // The arguments are the type, the input file or NO_FILE, the resource's name, then the values
    // for the type's link function. Failures of a single resource further down raise errors and
    // still return 1, and reslink_main refuses to put the output in place when errors is not 0.
    if (argc < 3) return 0;
    const char* type_name = argv[0];
    const char* name = argv[2];
    FILE* input = nullptr;
    if (std::strcmp(argv[1], "NO_FILE") != 0) {
        // The prefix is joined as it stands, with no separator added, so a folder set by DIR has
        // to end in one.
        const std::string path = std::string(st->folder_prefix) + argv[1];
        input = host_fopen(path, "rb");
        if (!input) {
            std::fprintf(stderr, "Couldn't open %s for resource: %s.\n", path.c_str(), name);
            ++st->errors;
            return 1;
        }
    }
    const int type = res_type_by_name(type_name);
    if (type < 0) {
        std::fprintf(stderr, "Error:  No resource type: %s .. not linking %s.\n", type_name, name);
        ++st->errors;
        if (input) std::fclose(input);
        return 1;
    }
    // The entry stays out of the state's list until its link function has succeeded, so a failed
    // resource gets no directory row and no number in the header file. Until then this function
    // must free it.
    auto* e = static_cast<ResEntry*>(mem_get(sizeof(ResEntry)));
    e->name = copy_text(name);
    e->name_length = static_cast<uint16_t>(std::strlen(e->name));
    e->type = static_cast<uint16_t>(type);
    // Taken before the link function writes anything, so that a failure can put the output back
    // where this resource began.
    const long start = std::ftell(st->output);
    // The link function sees only what follows the name: its argv[0] is the script's fourth
    // argument, and its argc is 0 when there is none.
    const int ok = res_type(type)->link(e, input, st->output, static_cast<int16_t>(argc - 3), argv + 3);
    if (input) std::fclose(input);
    if (!ok) {
        // The entry is dropped and its partial data overwritten by what follows.
        std::fprintf(stderr, "Got an error while linking %s.\n", name);
        ++st->errors;
        free_entry(e);
        if (start >= 0) std::fseek(st->output, start, SEEK_SET);
        return 1;
    }
    if (st->entries.count >= ARRAY_MAX_COUNT) {
        link_error(e, "a RES file holds at most 32767 resources");
        ++st->errors;
        free_entry(e);
        return 1;
    }
    array_ptr_append(&st->entries, e);
    // A second copy of the name, because the section list is freed at the next BEGINSECTION or
    // ENDSECTION while the entry keeps its name until reslink_free.
    array_ptr_append(&st->section_names, copy_text(name));
    return 1;
}

int cmd_dir(ScriptState* s, int16_t argc, char** argv) {
    LinkerState* st = linker(s);
    if (argc < 1) return 0;
    // The prefix replaces the one before and holds for later RES commands until the next DIR; NONE
    // goes back to the file names as written.
    if (std::strcmp(argv[0], "NONE") == 0)
        st->folder_prefix[0] = '\0';
    else
        std::snprintf(st->folder_prefix, sizeof st->folder_prefix, "%s", argv[0]);
    return 1;
}


// Writes through a temporary file beside the target, renamed over it only when
// all went well.
struct TempOutput {
    std::string target;
    std::string temp;
    FILE* file = nullptr;

    bool open(const std::string& path, const char* mode) {
        target = path;
        temp = path + ".tmp";
        // The target itself is not touched here, so a run that fails later leaves an earlier RES
        // or header file as it was.
        file = std::fopen(temp.c_str(), mode);
        return file != nullptr;
    }
    bool commit() {
        // Flushing first brings out write errors that were still hidden in the stream's buffer.
        // The close on the next line happens even when this fails, so the file is closed on both
        // paths, and the rename comes only after a clean flush and close.
        const bool ok = file && std::fflush(file) == 0 && !std::ferror(file);
        const bool closed = file && std::fclose(file) == 0;
        file = nullptr;
        if (ok && closed && std::rename(temp.c_str(), target.c_str()) == 0) return true;
        std::remove(temp.c_str());
        return false;
    }
    void discard() {
        // Can be called in any state: before open there is no file and no name, and after a commit
        // the file is already null and the temporary name no longer exists, so the remove finds
        // nothing.
        if (file) std::fclose(file);
        file = nullptr;
        if (!temp.empty()) std::remove(temp.c_str());
    }
};

bool read_script(const char* path, std::string* text) {
    // Binary mode keeps the bytes as stored. An empty script still returns true with empty text;
    // only one that cannot be opened returns false.
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    *text = s.str();
    return true;
}

}  // namespace

// ---- the tool -----------------------------------------------------------------------

const ScriptCommand reslink_commands[RESLINK_COMMAND_COUNT] = {
    {cmd_begin_section, "BEGINSECTION"},
    {cmd_end_section, "ENDSECTION"},
    {cmd_res, "RES"},
    {cmd_dir, "DIR"},
};

ResEntry* reslink_new_entry(LinkerState* state) {
    // The limit fits the handles of the resource manager, whose low 16 bits hold the entry index
    // as a signed number.
    if (state->entries.count >= ARRAY_MAX_COUNT) {
        std::fprintf(stderr, "reslink: a RES file holds at most 32767 resources\n");
        return nullptr;
    }
    auto* e = static_cast<ResEntry*>(mem_get(sizeof(ResEntry)));
    // The entry joins the list before the caller fills it in. The list owns it, so callers set its
    // fields but never free it.
    array_ptr_append(&state->entries, e);
    return e;
}

long reslink_file_size(FILE* file) {
    // The read position is put back afterwards, so a caller can ask for the size in the middle of
    // reading. A file that cannot seek gives -1.
    const long pos = std::ftell(file);
    if (pos < 0 || std::fseek(file, 0, SEEK_END) != 0) return -1;
    const long size = std::ftell(file);
    std::fseek(file, pos, SEEK_SET);
    return size;
}

void reslink_free(LinkerState* state) {
    // Frees each entry with its name, then the lists. The output stream is not closed here: it
    // belongs to the TempOutput in reslink_main.
    for (int i = 0; i < state->entries.count; ++i) free_entry(array_ptr_at<ResEntry>(&state->entries, i));
    array_ptr_free(&state->entries);
    clear_section_names(state);
}

int reslink_write_directory(FILE* file, LinkerState* state) {
    // The rows follow the order of the list, so the place of a row is the entry index that the
    // header file prints. Names go out without a terminator, so "LOGO" makes a row of 2 + 4 + 2 +
    // 4 + 4 = 16 bytes.
    for (int i = 0; i < state->entries.count; ++i) {
        const ResEntry* e = array_ptr_at<ResEntry>(&state->entries, i);
        put16(file, e->name_length);
        std::fwrite(e->name, 1, e->name_length, file);
        put16(file, e->type);
        put32(file, e->size);
        put32(file, e->position);
    }
    return 1;
}

std::string reslink_identifier(const char* name, std::vector<std::string>* used) {
    std::string id = name ? name : "";
    for (char& c : id)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') c = '_';
    // An identifier may not be empty or start with a digit: "3d.tga" becomes "3d_tga" and then
    // "R_3d_tga", and an empty name becomes "R_".
    if (id.empty() || std::isdigit(static_cast<unsigned char>(id[0]))) id = "R_" + id;
    auto taken = [used](const std::string& s) {
        for (const std::string& u : *used)
            if (u == s) return true;
        return false;
    };
    std::string unique = id;
    // Different names can end up alike: "a.b" and "a-b" both become "a_b", so the second is given
    // as "a_b_2" and a third as "a_b_3". The result is added to used, so one list must serve the
    // whole header file.
    for (int n = 2; taken(unique); ++n) unique = id + "_" + std::to_string(n);
    used->push_back(unique);
    return unique;
}

int reslink_write_header_file(FILE* file, LinkerState* state) {
    std::fprintf(file, "// ResLink-generated header file.");
    std::fprintf(file, "\n///////////////////////////////////////////////\n\n");
    std::vector<std::string> used;
    for (int i = 0; i < state->entries.count; ++i) {
        const ResEntry* e = array_ptr_at<ResEntry>(&state->entries, i);
        // The number defined is the entry's index in the directory, so adding, removing or
        // reordering resources in the script changes the numbers, and code built with the header
        // needs the matching RES file.
        std::fprintf(file, "#define %s\t%d\t\t// Pos: %d, Size: %d\n", reslink_identifier(e->name, &used).c_str(), i,
                     static_cast<int>(e->position), static_cast<int>(e->size));
    }
    std::fprintf(file, "\n\n\n\n");
    return 1;
}

uint8_t reslink_build(ScriptState* s, std::string* error_name, std::string* error_text) {
    LinkerState* st = linker(s);
    st->folder_prefix[0] = '\0';
    // Six bytes are held for the count and the directory offset, which are unknown until the
    // script has run. The first resource therefore begins at position 6.
    put16(st->output, 0);
    put32(st->output, 0);
    const uint8_t result = script_run(s, error_name, error_text);
    // A script that stops early leaves the six zero bytes and no directory; reslink_main sees the
    // result and discards the file.
    if (result != SCRIPT_OK) return result;
    // This raises errors but leaves the result at SCRIPT_OK, so a caller has to test both before
    // using the file.
    if (st->in_section) {
        std::fprintf(stderr, "reslink: section %s is never ended.\n", st->section_name);
        ++st->errors;
    }
    const long pos = std::ftell(st->output);
    if (pos < 0 || static_cast<unsigned long>(pos) > UINT32_MAX) {
        std::fprintf(stderr, "reslink: the RES file is too large\n");
        ++st->errors;
        return result;
    }
    st->directory_offset = static_cast<uint32_t>(pos);
    // Goes back to fill in the six bytes, then returns to the end of the data. Without the second
    // seek the directory would be written over the first resource at position 6.
    std::fseek(st->output, 0, SEEK_SET);
    put16(st->output, static_cast<uint32_t>(st->entries.count));
    put32(st->output, st->directory_offset);
    std::fseek(st->output, static_cast<long>(st->directory_offset), SEEK_SET);
    reslink_write_directory(st->output, st);
    return result;
}

int reslink_main(int argc, char** argv) {
    // script_shutdown is called at the end only when this call to script_init returned non-zero.
    const bool started = script_init() != 0;
    LinkerState st{};
    // The exit status is 0 when the files are in place, 2 for too few arguments and 1 for every
    // other failure, which is why it starts at 1.
    int status = 1;
    TempOutput out, header;
    if (argc < 3) {
        std::printf("RESLINK -- Usage:  <script file>  <output file> [header file]\n\n");
        status = 2;
    } else if (!out.open(argv[2], "wb")) {
        std::printf("Can't open output file: %s.\n\n", argv[2]);
    } else {
        std::printf("\nBuilding resource directory in %s from script in %s...\n", argv[2], argv[1]);
        std::string text;
        // Preset so that a script that cannot be read reaches the SCRIPT_NO_FILE message below,
        // with error_name already holding its path.
        uint8_t result = SCRIPT_NO_FILE;
        std::string error_name = argv[1], error_text;
        if (read_script(argv[1], &text)) {
            ScriptState s;
            s.source = 0;
            s.file_name = argv[1];
            s.text = text.c_str();
            // The script ends at its first zero byte, if it has one, even when the file goes on.
            // The text must stay alive while the script runs, since the state only points into it.
            s.size = static_cast<int>(strnlen(text.c_str(), text.size()));
            s.user = &st;
            s.table = reslink_commands;
            s.count = RESLINK_COMMAND_COUNT;
            st.output = out.file;
            result = reslink_build(&s, &error_name, &error_text);
        }
        switch (result) {
        case SCRIPT_OK: break;
        case SCRIPT_NO_FILE: std::fprintf(stderr, "\nError opening script file: %s.\n", error_name.c_str()); break;
        case SCRIPT_INVALID_FUNCTION:
            std::fprintf(stderr, "\nMissing script function: %s.\n", error_name.c_str());
            break;
        default: std::fprintf(stderr, "\nError executing script command: %s.\n", error_name.c_str()); break;
        }
        // Both tests are needed: cmd_res returns 1 for a resource it could not link, so a script
        // can end with SCRIPT_OK and still have errors counted.
        bool ok = result == SCRIPT_OK && st.errors == 0;
        if (ok && argc > 3) {
            std::printf("\nBuilding header file %s...\n", argv[3]);
            if (!header.open(argv[3], "w")) {
                std::fprintf(stderr, "Error opening %s for header file.\n", argv[3]);
                ok = false;
            } else {
                reslink_write_header_file(header.file, &st);
            }
        }
        // The header goes first, and the && chain stops there if it fails, so the RES file is not
        // replaced without its header. Without a third argument the header step is skipped.
        if (ok && (argc <= 3 || header.commit()) && out.commit()) {
            std::printf("\nDone!\n\n");
            status = 0;
        } else {
            std::fprintf(stderr, "\nreslink: %d error(s); %s was not written.\n", st.errors, argv[2]);
        }
    }
    // Reached by success and failure alike; it removes whatever temporary file was not committed.
    out.discard();
    header.discard();
    reslink_free(&st);
    if (started) script_shutdown();
    return status;
}

// ---- reading TGA images -----------------------------------------------------------------

int reslink_read_tga(FILE* file, LinkImage* image, std::string* why) {
    auto fail = [why](const std::string& text) {
        if (why) *why = text;
        return 0;
    };
    std::vector<uint8_t> bytes;
    if (!read_all(file, &bytes)) return fail("the image cannot be read");
    // The 18-byte header and the 768-byte colour map must both be there: the fixed offsets below
    // rely on it, and so does the later subtraction from the unsigned size, which would otherwise
    // wrap.
    if (bytes.size() < 18 + 768) return fail("the image is too short for a TGA with a 256-colour map");
    const uint8_t* h = bytes.data();
    auto u16 = [h](int at) { return h[at] | h[at + 1] << 8; };
    // An image ID would sit between the header and the colour map and shift both the map and the
    // pixels away from the offsets used below.
    if (h[0] != 0) return fail("the TGA has an image ID; none is read");
    if (h[1] != 1 || h[2] != 1)
        return fail("the TGA is not an uncompressed colour-mapped image (map type " + std::to_string(h[1]) +
                    ", image type " + std::to_string(h[2]) + ")");
    if (u16(3) != 0 || u16(5) != 256 || h[7] != 24)
        return fail("the TGA's colour map is not 256 entries of 24 bits from index 0");
    if (h[16] != 8) return fail("the TGA's pixels are " + std::to_string(h[16]) + " bits, not 8");
    // The mask takes bits 6 and 7 (interleaving) and bit 4 (rows from right to left). Bit 5, rows
    // from the top, is allowed and handled in the copy below.
    if ((h[17] & 0xD0) != 0)
        return fail("the TGA's pixel order is not supported (descriptor " + std::to_string(h[17]) + ")");
    // The signed 16-bit cast turns sizes above 32767 negative, so 40000 becomes -25536 and is
    // refused together with 0.
    const int16_t width = static_cast<int16_t>(u16(12));
    const int16_t height = static_cast<int16_t>(u16(14));
    if (width <= 0 || height <= 0)
        return fail("the TGA is " + std::to_string(width) + " x " + std::to_string(height));
    const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
    // Bytes beyond the pixels are accepted and ignored, so a file with a footer still loads.
    if (bytes.size() - (18 + 768) < pixels)
        return fail("the TGA of " + std::to_string(width) + " x " + std::to_string(height) + " is cut short");
    image->width = width;
    image->height = height;
    std::memcpy(image->colour_map, h + 18, 768);
    image->pixels.resize(pixels);
    const bool top_first = (h[17] & 0x20) != 0;
    const uint8_t* from = h + 18 + 768;
    for (int y = 0; y < height; ++y) {
        // The result has its top row first in both cases. In a file stored from the bottom with
        // height 3, rows 0, 1 and 2 are taken from file rows 2, 1 and 0.
        const int row = top_first ? y : height - 1 - y;
        std::memcpy(image->pixels.data() + static_cast<size_t>(y) * width, from + static_cast<size_t>(row) * width,
                    static_cast<size_t>(width));
    }
    return 1;
}

int reslink_write_image(ResEntry*, const LinkImage& image, uint8_t flag, FILE* file) {
    // The header takes 2 + 2 + 4 + 4 + 4 = 16 bytes, the RES_IMAGE_HEADER_BYTES of the manager,
    // and the pixels follow at once. The caller brackets this with begin_data and end_data, which
    // also find any write error.
    put16(file, static_cast<uint32_t>(image.width));
    put16(file, static_cast<uint32_t>(image.height));
    put32(file, static_cast<uint32_t>(image.pixels.size()));
    put32(file, 0);
    const uint8_t tail[4] = {flag, 0, 0, 0};
    std::fwrite(tail, 1, 4, file);
    std::fwrite(image.pixels.data(), 1, image.pixels.size(), file);
    return 1;
}

// ---- link functions -------------------------------------------------------------------

int reslink_copy(ResEntry* e, FILE* input, FILE* output, int16_t, char**) {
    std::vector<uint8_t> bytes;
    if (!need_input(e, input)) return 0;
    // The input is read in full before begin_data, so a file that cannot be read adds nothing to
    // the output. An empty file gives a resource of size 0.
    if (!read_all(input, &bytes)) return link_error(e, "the input cannot be read");
    if (!begin_data(e, output)) return 0;
    std::fwrite(bytes.data(), 1, bytes.size(), output);
    return end_data(e, output);
}

int reslink_text(ResEntry* e, FILE*, FILE* output, int16_t argc, char** argv) {
    if (argc < 1) return link_error(e, "TEXT needs the text as its fourth argument");
    if (!begin_data(e, output)) return 0;
    // The terminating zero is stored as well, so "HI" takes 3 bytes and even an empty text takes
    // 1. The input is not used, so NO_FILE will do.
    std::fwrite(argv[0], 1, std::strlen(argv[0]) + 1, output);
    return end_data(e, output);
}

int reslink_tga_palette(ResEntry* e, FILE* input, FILE* output, int16_t, char**) {
    LinkImage image;
    if (!read_image_input(e, input, &image)) return 0;
    uint8_t rgb[768];
    for (int i = 0; i < 256; ++i) {
        // A TGA colour map stores blue, green, red; the resource holds red, green, blue, so the
        // outer two bytes of each entry change places.
        rgb[i * 3] = image.colour_map[i * 3 + 2];
        rgb[i * 3 + 1] = image.colour_map[i * 3 + 1];
        rgb[i * 3 + 2] = image.colour_map[i * 3];
    }
    if (!begin_data(e, output)) return 0;
    std::fwrite(rgb, 1, sizeof rgb, output);
    return end_data(e, output);
}

// TGA: any extra argument marks colour 0 as transparent (flag 1).
int reslink_tga(ResEntry* e, FILE* input, FILE* output, int16_t argc, char**) {
    LinkImage image;
    if (!read_image_input(e, input, &image)) return 0;
    if (!begin_data(e, output)) return 0;
    reslink_write_image(e, image, argc > 0 ? 1 : 0, output);
    return end_data(e, output);
}

// CURSOR (hot x, hot y): the hot spot, then the image, transparent.
int reslink_cursor(ResEntry* e, FILE* input, FILE* output, int16_t argc, char** argv) {
    if (argc < 2) return link_error(e, "CURSOR needs the hot spot x and y");
    LinkImage image;
    if (!read_image_input(e, input, &image)) return 0;
    long long x = 0, y = 0;
    // The image has to be read first, since its size sets the limits: in a 32 pixel wide image x
    // may be 0 to 31, and 32 is refused.
    if (!parse_int(argv[0], 0, image.width - 1, &x) || !parse_int(argv[1], 0, image.height - 1, &y))
        return link_error(e, std::string("the hot spot (") + argv[0] + ", " + argv[1] + ") is not inside the " +
                                 std::to_string(image.width) + " x " + std::to_string(image.height) + " image");
    if (!begin_data(e, output)) return 0;
    put16(output, static_cast<uint32_t>(x));
    put16(output, static_cast<uint32_t>(y));
    reslink_write_image(e, image, 1, output);
    return end_data(e, output);
}

// WIN_FONT (w, h): 256 glyphs cut from a sheet of 16 x 16 cells of w x h.
int reslink_win_font(ResEntry* e, FILE* input, FILE* output, int16_t argc, char** argv) {
    if (argc < 2) return link_error(e, "WIN_FONT needs the glyph width and height");
    long long w = 0, h = 0;
    if (!parse_int(argv[0], 1, 255, &w) || !parse_int(argv[1], 1, 255, &h))
        return link_error(e, std::string("glyphs of ") + argv[0] + " x " + argv[1] + " (each 1 to 255)");
    LinkImage sheet;
    if (!read_image_input(e, input, &sheet)) return 0;
    if (sheet.width != 16 * w || sheet.height != 16 * h)
        return link_error(e, "the glyph sheet is " + std::to_string(sheet.width) + " x " +
                                 std::to_string(sheet.height) + ", not 16 x 16 cells of " + std::to_string(w) +
                                 " x " + std::to_string(h));
    if (!begin_data(e, output)) return 0;
    // Width and height are stored in one byte each, hence the limit of 255 above. With the glyph
    // pixels after them, a font of 8 x 8 glyphs takes 2 + 256 x 64 = 16386 bytes.
    const uint8_t size[2] = {static_cast<uint8_t>(w), static_cast<uint8_t>(h)};
    std::fwrite(size, 1, 2, output);
    for (int g = 0; g < 256; ++g) {
        // The character code picks the cell row by row. With 8 x 8 glyphs, code 65 is in row 4,
        // column 1, so top is 32 and left is 8, and its first pixel is at 32 x 128 + 8 = 4104 in
        // the sheet.
        const size_t top = static_cast<size_t>(g / 16) * h;
        const size_t left = static_cast<size_t>(g % 16) * w;
        for (long long row = 0; row < h; ++row)
            std::fwrite(sheet.pixels.data() + (top + row) * sheet.width + left, 1, static_cast<size_t>(w), output);
    }
    return end_data(e, output);
}

// PALETTE_MAP (r, g, b, percent): each colour of the palette that ends the
// input, moved percent of the way towards (r, g, b), mapped to its nearest
// palette entry (sum of channel differences; the first of equals wins). The
// moved colour's channels are truncated to whole numbers.
int reslink_palette_map(ResEntry* e, FILE* input, FILE* output, int16_t argc, char** argv) {
    if (argc < 4) return link_error(e, "PALETTE_MAP needs r, g, b and a percentage");
    long long rgb[3];
    double percent = 0;
    for (int c = 0; c < 3; ++c)
        if (!parse_int(argv[c], 0, 255, &rgb[c]))
            return link_error(e, std::string("colour value ") + argv[c] + " is not 0 to 255");
    if (!parse_number(argv[3], 0.0, 100.0, &percent))
        return link_error(e, std::string("percentage ") + argv[3] + " is not 0 to 100");
    if (!need_input(e, input)) return 0;
    std::vector<uint8_t> bytes;
    if (!read_all(input, &bytes) || bytes.size() < 768)
        return link_error(e, "the input does not end in a 768-byte palette");
    // Counted from the end, so a bare 768-byte palette works as well as a longer file that has its
    // palette last.
    const uint8_t* pal = bytes.data() + bytes.size() - 768;
    const double t = percent / 100.0;
    uint8_t map[256];
    for (int i = 0; i < 256; ++i) {
        int target[3];
        // A channel of 100 moved 50 percent towards 255 gives 177.5, kept as 177. At 0 percent the
        // colour stays as it is and maps to the first entry holding the same colour.
        for (int c = 0; c < 3; ++c) target[c] = static_cast<int>(pal[i * 3 + c] * (1.0 - t) + rgb[c] * t);
        // The largest possible distance is 3 x 255 = 765, so entry 0 always replaces the starting
        // value. The strict comparison below then lets the lower index win a tie.
        int best = 0, best_distance = 20000;
        for (int j = 0; j < 256; ++j) {
            const int d = std::abs(pal[j * 3] - target[0]) + std::abs(pal[j * 3 + 1] - target[1]) +
                          std::abs(pal[j * 3 + 2] - target[2]);
            if (d < best_distance) {
                best_distance = d;
                best = j;
            }
        }
        map[i] = static_cast<uint8_t>(best);
    }
    if (!begin_data(e, output)) return 0;
    std::fwrite(map, 1, sizeof map, output);
    return end_data(e, output);
}

// DIGI_SOUND (a0 .. a6): the 32-byte sound header, then the sample file.
int reslink_digi_sound(ResEntry* e, FILE* input, FILE* output, int16_t argc, char** argv) {
    if (argc < 7)
        return link_error(e, "DIGI_SOUND needs seven values: number, loop, variable volume, priority, volume, "
                             "distance bias, kind");
    long long second = 0, priority = 0, volume = 0, bias = 0, kind = 0;
    if (!parse_int(argv[0], INT16_MIN, INT16_MAX, &second) || !parse_int(argv[3], INT16_MIN, INT16_MAX, &priority) ||
        !parse_int(argv[4], 0, UINT32_MAX, &volume) || !parse_int(argv[5], INT32_MIN, INT32_MAX, &bias) ||
        !parse_int(argv[6], 0, UINT32_MAX, &kind))
        return link_error(e, "a DIGI_SOUND value is not a number of its range");
    std::vector<uint8_t> bytes;
    if (!need_input(e, input)) return 0;
    if (!read_all(input, &bytes)) return link_error(e, "the sample file cannot be read");
    if (!begin_data(e, output)) return 0;
    // The stored order differs from the script's: the fourth argument comes first and the first
    // argument second. Two u16 and seven u32 make the 32 bytes of RES_DIGI_HEADER_BYTES, so a
    // field added or dropped here would shift the samples. Negative values are stored in two's
    // complement, -1 as all one bits.
    put16(output, static_cast<uint32_t>(priority));
    put16(output, static_cast<uint32_t>(second));
    put32(output, script_is_true(argv[1]) ? 1 : 0);
    put32(output, script_is_true(argv[2]) ? 1 : 0);
    put32(output, static_cast<uint32_t>(volume));
    put32(output, static_cast<uint32_t>(bias));
    put32(output, static_cast<uint32_t>(kind));
    put32(output, 0);
    put32(output, 0);
    std::fwrite(bytes.data(), 1, bytes.size(), output);
    return end_data(e, output);
}

// MIDI (TRUE or FALSE): the u32 loop flag, then the song file.
int reslink_midi(ResEntry* e, FILE* input, FILE* output, int16_t argc, char** argv) {
    if (argc < 1) return link_error(e, "MIDI needs its loop flag, TRUE or FALSE");
    std::vector<uint8_t> bytes;
    if (!need_input(e, input)) return 0;
    if (!read_all(input, &bytes)) return link_error(e, "the song file cannot be read");
    if (!begin_data(e, output)) return 0;
    // These 4 bytes are the RES_MIDI_HEADER_BYTES of the manager and count towards the entry's
    // size, which is the song's length plus 4.
    put32(output, script_is_true(argv[0]) ? 1 : 0);
    std::fwrite(bytes.data(), 1, bytes.size(), output);
    return end_data(e, output);
}
