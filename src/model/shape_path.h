// The shape search path and the file-name operations of the model reader.
// Names are DOS-style ("models\\arena.rwx"); they reach the real files only
// through the host's path mapping.
#pragma once

#include <cstdio>
#include <string>

constexpr int MODEL_PATH_SIZE = 1024;  // the shape path, terminator included
constexpr int MODEL_NAME_SIZE = 512;   // a joined or found name, terminator included
constexpr char MODEL_PATH_SEPARATOR = ';';
constexpr char MODEL_FOLDER_SEPARATOR = '\\';

// Modes of model_set_shape_path.
constexpr int MODEL_PATH_REPLACE = 1;
constexpr int MODEL_PATH_PREPEND = 2;
constexpr int MODEL_PATH_APPEND = 3;

// Modes of model_file_access.
constexpr int MODEL_ACCESS_READ = 0;
constexpr int MODEL_ACCESS_WRITE = 2;

// Sets the path (replace, prepend or append with ';'); 1, or 0 with the kit's
// error 1 (null), 2 (bad mode), 3 (no memory) or 9 (too long) and the path
// unchanged.
int model_set_shape_path(const char* path, int mode);
// Copies the path into buffer (MODEL_PATH_SIZE characters) and returns it.
char* model_get_shape_path(char* buffer);
// The path from RWSHAPEPATH when that is set (replace), else empty: what the
// kit's start-up does. render_init then prepends ".". A path too long to keep
// is refused (error 9, with the reason in the error's text).
int model_shape_path_from_environment();

// The name to open for a model or image file, or null (not found). Points
// into a buffer that the next search overwrites.
const char* model_find_shape_file(const char* name);
// The image file a texture names: the name as given, then, for a name
// without '.', with ".ras", ".tex", ".env", ".bmp" and ".rle" in this order.
const char* model_find_image_file(const char* name);
// Tries each folder of path in turn; 1 with the full name in out
// (MODEL_NAME_SIZE characters) when a readable file was found, else 0.
int model_search_shape_path(const char* path, const char* name, char* out);

// Why a name that was not found cannot be read, when a file of that name is
// there (as given for an absolute name, else in a folder of the path) but
// unreadable: true with "NAME: reason" in *why. False when there is none.
bool model_explain_unreadable(const char* name, std::string* why);

// 0 when the file may be read (or written, mode 2), else -1.
int model_file_access(const char* name, int mode);
// 1 for "\\name" or "X:name", else 0.
int model_is_absolute_path(const char* name);
// folder + '\\' + name into out of out_size characters; null with error 9
// when it does not fit.
char* model_join_path(char* out, int out_size, const char* folder, const char* name);
// name + ext into out when name holds no ext[0]; else null (and error 9 when
// the joined name does not fit).
char* model_add_extension(const char* name, const char* ext, char* out, int out_size);
// The file name without folders, drive and extension into out; returns the
// terminating zero, or null with error 9 when it does not fit.
char* model_base_name(const char* path, char* out, int out_size);
// 1 when equal ignoring the case of ASCII letters.
int model_name_equal(const char* a, const char* b);
// Clears end-of-file and error and seeks to the start.
void model_rewind(FILE* file);
// n spaces; 0, or -1 as soon as a write fails.
int model_write_spaces(FILE* file, int n);
