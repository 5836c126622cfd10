// The shape search path and the file-name operations of the model reader.
#include "model/shape_path.h"

#include "model/model_error.h"
#include "platform/host/host.h"

#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Whatever is stored here is at most 1022 characters long; model_set_shape_path enforces that in
// all of its modes.
char g_path[MODEL_PATH_SIZE];    // folders separated by ';', empty at start
// Written only when a search succeeds, so a failed search leaves the previous name in place.
char g_found[MODEL_NAME_SIZE];   // the name of the last file found

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Copies text into out (size characters with its terminator); false when it
// does not fit.
bool copy_bounded(char* out, int size, const char* text) {
    // A text of exactly size characters is refused too, because its terminator would not fit.
    const size_t len = std::strlen(text);
    if (size <= 0 || len >= static_cast<size_t>(size)) return false;
    std::memcpy(out, text, len + 1);
    return true;
}

// Writes a, the separator (when not 0) and b into out; the caller has checked
// that they fit.
void join(char* out, const char* a, char separator, const char* b) {
    const size_t la = std::strlen(a);
    const size_t lb = std::strlen(b);
    // Both lengths are taken before anything is written, and memmove allows a to be the start of
    // out itself, so a name can be extended in its own buffer.
    std::memmove(out, a, la);
    size_t at = la;
    if (separator) out[at++] = separator;
    std::memmove(out + at, b, lb + 1);
}

}  // namespace

int model_set_shape_path(const char* path, int mode) {
    if (!path) return model_error(MODEL_ERR_NULL_ARG);
    // Joining to an empty path would leave a stray separator: appending "b" would give ";b", whose
    // empty first entry ends a search at once.
    if (g_path[0] == '\0') mode = MODEL_PATH_REPLACE;
    const size_t len = std::strlen(path);
    const size_t old_len = std::strlen(g_path);
    switch (mode) {
    case MODEL_PATH_REPLACE:
        if (len >= MODEL_PATH_SIZE - 1) return model_error(MODEL_ERR_TOO_LONG);
        std::memcpy(g_path, path, len + 1);
        return 1;
    case MODEL_PATH_PREPEND:
    case MODEL_PATH_APPEND: {
        // The joined path obeys the same limit as a replaced one. With 1000 characters already
        // there, 21 more give 1022 and are accepted, while 22 are refused.
        if (len + 1 + old_len + 1 >= MODEL_PATH_SIZE) return model_error(MODEL_ERR_TOO_LONG);
        // g_path is both a source and the target of the join. When prepending, the new text would
        // overwrite the old before it was moved, hence the copy.
        char old[MODEL_PATH_SIZE];
        std::memcpy(old, g_path, old_len + 1);
        const char* first = mode == MODEL_PATH_PREPEND ? path : old;
        const char* second = mode == MODEL_PATH_PREPEND ? old : path;
        join(g_path, first, MODEL_PATH_SEPARATOR, second);
        return 1;
    }
    default:
        return model_error(MODEL_ERR_BAD_MODE);
    }
}

char* model_get_shape_path(char* buffer) {
    if (!buffer) {
        model_error(MODEL_ERR_NULL_ARG);
        return nullptr;
    }
    std::memcpy(buffer, g_path, std::strlen(g_path) + 1);
    return buffer;
}

int model_shape_path_from_environment() {
    // Cleared first, so a missing, empty or overlong setting leaves an empty path and not the
    // earlier one.
    g_path[0] = '\0';
    const char* env = host_setting("RWSHAPEPATH");
    if (!env || !*env) return 1;
    const size_t len = std::strlen(env);
    // The same limit as in model_set_shape_path, tested here first so that the error can state the
    // actual length and the permitted one.
    if (len >= MODEL_PATH_SIZE - 1) {
        const std::string why = "RWSHAPEPATH holds " + std::to_string(len) + " characters; at most " +
                                std::to_string(MODEL_PATH_SIZE - 2) + " fit";
        return model_error_at(MODEL_ERR_TOO_LONG, 0, why.c_str());
    }
    return model_set_shape_path(env, MODEL_PATH_REPLACE);
}

int model_search_shape_path(const char* path, const char* name, char* out) {
    if (!path || !name || !out) return model_error(MODEL_ERR_NULL_ARG);
    const size_t name_len = std::strlen(name);
    const char* entry = path;
    for (;;) {
        const char* end = std::strchr(entry, MODEL_PATH_SEPARATOR);
        const size_t entry_len = end ? static_cast<size_t>(end - entry) : std::strlen(entry);
        // In "a;;b" the folder b is never tried, and a path that is empty altogether finds
        // nothing.
        if (entry_len == 0) return 0;  // an empty entry ends the search
        // An entry that makes the name too long stops the whole search with an error; later
        // folders are not tried. A 500-character folder leaves room for a name of 10 characters,
        // not 11.
        if (entry_len + 1 + name_len >= MODEL_NAME_SIZE) return model_error(MODEL_ERR_TOO_LONG);
        char joined[MODEL_NAME_SIZE];
        std::memcpy(joined, entry, entry_len);
        joined[entry_len] = MODEL_FOLDER_SEPARATOR;
        std::memcpy(joined + entry_len + 1, name, name_len + 1);
        if (model_file_access(joined, MODEL_ACCESS_READ) == 0) {
            // out is written only on success, which is what lets model_find_shape_file pass
            // g_found directly.
            std::memcpy(out, joined, entry_len + 1 + name_len + 1);
            return 1;
        }
        if (!end) return 0;
        entry = end + 1;
    }
}

const char* model_find_shape_file(const char* name) {
    if (!name) {
        model_error(MODEL_ERR_NULL_ARG);
        return nullptr;
    }
    // An absolute name bypasses the path. Any other name is looked for only in the path's folders,
    // so the current folder counts only when the path lists it.
    if (model_is_absolute_path(name)) {
        if (model_file_access(name, MODEL_ACCESS_READ) != 0) return nullptr;
        if (!copy_bounded(g_found, sizeof g_found, name)) {
            model_error(MODEL_ERR_TOO_LONG);
            return nullptr;
        }
        return g_found;
    }
    return model_search_shape_path(g_path, name, g_found) ? g_found : nullptr;
}

namespace {

bool unreadable(const char* name, std::string* why) {
    HostRead status = HostRead::Ok;
    std::string reason;
    FILE* f = host_open_read(name, &status, &reason);
    if (f) std::fclose(f);
    // Only a file that is there but cannot be read counts. A missing file gives false and leaves
    // *why alone, so the caller can go on to the next folder.
    if (status != HostRead::Unreadable) return false;
    *why = std::string(name) + ": " + reason;
    return true;
}

}  // namespace

bool model_explain_unreadable(const char* name, std::string* why) {
    if (!name || !why) return false;
    if (model_is_absolute_path(name)) return unreadable(name, why);
    const size_t name_len = std::strlen(name);
    // Walks the folders in the order of model_search_shape_path and stops at the same empty or
    // overlong entries, so it does not blame a file that the search would not have reached.
    for (const char* entry = g_path; *entry;) {
        const char* end = std::strchr(entry, MODEL_PATH_SEPARATOR);
        const size_t entry_len = end ? static_cast<size_t>(end - entry) : std::strlen(entry);
        if (entry_len == 0 || entry_len + 1 + name_len >= MODEL_NAME_SIZE) return false;
        const std::string joined = std::string(entry, entry_len) + MODEL_FOLDER_SEPARATOR + name;
        if (unreadable(joined.c_str(), why)) return true;
        if (!end) return false;
        entry = end + 1;
    }
    return false;
}

const char* model_find_image_file(const char* name) {
    const char* found = model_find_shape_file(name);
    // A dot anywhere in the name counts, folders included, so "..\\wood" is tried only as given.
    if (found || !name || std::strchr(name, '.')) return found;
    static constexpr const char* kExtensions[] = {".ras", ".tex", ".env", ".bmp", ".rle"};
    // Each extension goes through the whole path before the next one is tried: "wood.ras" in the
    // last folder wins over "wood.tex" in the first.
    for (const char* ext : kExtensions) {
        char with_ext[MODEL_NAME_SIZE];
        if (!model_add_extension(name, ext, with_ext, sizeof with_ext)) return nullptr;
        found = model_find_shape_file(with_ext);
        if (found) return found;
    }
    return nullptr;
}

int model_file_access(const char* name, int mode) {
    if (!name) return -1;
    std::string real;
    if (!host_map_path(name, HostPathUse::Read, &real)) return -1;
    struct stat st {};
    // Folders are ruled out explicitly, because access alone would report a readable folder as a
    // usable file.
    if (::stat(real.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return -1;
    return ::access(real.c_str(), mode == MODEL_ACCESS_WRITE ? W_OK : R_OK) == 0 ? 0 : -1;
}

int model_is_absolute_path(const char* name) {
    if (!name) return 0;
    // '/' is a folder separator too once the host maps the name.
    if (name[0] == '\\' || name[0] == '/') return 1;
    const char c = ascii_lower(name[0]);
    // name[1] is looked at only after name[0] proved to be a letter, so an empty name is not read
    // past its end.
    return c >= 'a' && c <= 'z' && name[1] == ':' ? 1 : 0;
}

char* model_join_path(char* out, int out_size, const char* folder, const char* name) {
    if (!out || !folder || !name) {
        model_error(MODEL_ERR_NULL_ARG);
        return nullptr;
    }
    // Counts the separator and the terminator: "models" and "a.rwx" need 6 + 1 + 5 + 1 = 13
    // characters. The separator is added even if folder already ends in one.
    const size_t need = std::strlen(folder) + 1 + std::strlen(name) + 1;
    if (out_size <= 0 || need > static_cast<size_t>(out_size)) {
        model_error(MODEL_ERR_TOO_LONG);
        return nullptr;
    }
    join(out, folder, MODEL_FOLDER_SEPARATOR, name);
    return out;
}

char* model_add_extension(const char* name, const char* ext, char* out, int out_size) {
    if (!name || !ext || !out) {
        model_error(MODEL_ERR_NULL_ARG);
        return nullptr;
    }
    // Null here means that the name already has an extension, and no error is recorded. An empty
    // ext is excluded first, since strchr would find the terminator in any name.
    if (ext[0] != '\0' && std::strchr(name, ext[0])) return nullptr;
    const size_t need = std::strlen(name) + std::strlen(ext) + 1;
    if (out_size <= 0 || need > static_cast<size_t>(out_size)) {
        model_error(MODEL_ERR_TOO_LONG);
        return nullptr;
    }
    join(out, name, '\0', ext);
    return out;
}

char* model_base_name(const char* path, char* out, int out_size) {
    if (!path || !out) {
        model_error(MODEL_ERR_NULL_ARG);
        return nullptr;
    }
    const char* start = path;
    // Leaves start after the last separator or drive colon. From "c:\\models\\arena.rwx" the
    // result is "arena", and the returned pointer is out + 5, where more text can be added.
    for (const char* p = path; *p; ++p)
        if (*p == '\\' || *p == '/' || *p == ':') start = p + 1;
    const char* dot = std::strrchr(start, '.');  // only a dot of the file name itself
    const size_t len = dot ? static_cast<size_t>(dot - start) : std::strlen(start);
    if (out_size <= 0 || len >= static_cast<size_t>(out_size)) {
        model_error(MODEL_ERR_TOO_LONG);
        return nullptr;
    }
    std::memcpy(out, start, len);
    out[len] = '\0';
    return out + len;
}

int model_name_equal(const char* a, const char* b) {
    if (!a || !b) return 0;
    for (;; ++a, ++b) {
        const char ca = ascii_lower(*a);
        if (ca != ascii_lower(*b)) return 0;
        // Reached only when both characters match, so a zero here ends both names. Names of
        // different length already differ where the shorter one ends.
        if (ca == '\0') return 1;
    }
}

void model_rewind(FILE* file) {
    if (!file) return;
    // fseek resets the end-of-file mark but not the error mark, so that one has to be cleared
    // separately.
    std::clearerr(file);
    std::fseek(file, 0, SEEK_SET);
}

int model_write_spaces(FILE* file, int n) {
    if (!file) return -1;
    // A zero or negative n writes nothing and counts as success.
    for (int i = 0; i < n; ++i)
        if (std::fputc(' ', file) == EOF) return -1;
    return 0;
}
