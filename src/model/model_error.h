// The error codes the model reader records in the 3D kit's error state (the
// first code is kept until taken), and the one place that records them.
#pragma once

#include <string>

enum ModelErrorCode : int {
    MODEL_ERR_NULL_ARG = 1,
    MODEL_ERR_BAD_MODE = 2,
    MODEL_ERR_NO_MEMORY = 3,
    MODEL_ERR_UNRECOGNISED = 4,  // keyword or option word
    MODEL_ERR_MISSING = 5,       // missing or unreadable argument, early end of file
    MODEL_ERR_EMPTY_CLUMP = 7,
    MODEL_ERR_TOO_LONG = 9,      // a path or name that does not fit
    MODEL_ERR_READ = 10,
    MODEL_ERR_BAD_VALUE = 11,    // sizes, radii, sides, densities, texture coordinates
    MODEL_ERR_WRITE = 12,
    MODEL_ERR_NOT_FOUND = 13,
    MODEL_ERR_CANNOT_OPEN = 14,
    MODEL_ERR_BAD_INDEX = 24,
    MODEL_ERR_GEOMETRY_SAMPLING = 27,
    MODEL_ERR_LIGHT_SAMPLING = 29,
    MODEL_ERR_NO_PROTOTYPE = 30,
    MODEL_ERR_ZERO_AXIS = 31,
    MODEL_ERR_MODEL_NESTED = 32,
    MODEL_ERR_UNMATCHED_END = 33,
    MODEL_ERR_CLUMP_OPEN = 34,
    MODEL_ERR_PROTO_IN_CLUMP = 35,
    MODEL_ERR_PROTO_OUTSIDE_MODEL = 36,
    MODEL_ERR_PROTO_NO_CLUMP = 37,
    MODEL_ERR_NO_CLUMP = 38,
    MODEL_ERR_NO_RESULT = 39,
    MODEL_ERR_POLYGON_SMALL = 40,
    MODEL_ERR_POLYGON_LARGE = 41,
    MODEL_ERR_INCLUDE_DEPTH = 42,  // model files included more than 16 levels deep
    MODEL_ERR_BAD_HINTS = 47,
    MODEL_ERR_TRACE_WORD = 52,
    MODEL_ERR_HINT_WORD = 53,
    MODEL_ERR_AXIS_WORD = 54,
    MODEL_ERR_TEXTURE_MODES = 56,
    MODEL_ERR_TEXTURE_MODE_WORD = 57,
    MODEL_ERR_HINTS_EMPTY = 58,
    MODEL_ERR_TEXTURE_MODES_EMPTY = 59,
    MODEL_ERR_DITHER_WORD = 67,
    MODEL_ERR_GAMMA_WORD = 68,
    MODEL_ERR_BINARY_VERSION = 75,
    MODEL_ERR_SCAN_LETTER = 80,
    MODEL_ERR_ELEMENT_SIZE = 81,
};

// Records code (kept only when no error is pending). Always returns 0, so a
// failing operation can end with `return model_error(code);`.
int model_error(int code);
// The same with the details world_load_clump logs: the statement number and,
// when not null, the word concerned.
int model_error_at(int code, int line, const char* text);
// The code pending in the kit's error state, 0 when none (not taken).
int model_error_pending();
// What a code means, for the game's log (the kit's own codes included).
const char* model_error_message(int code);
// Takes the pending error and says it in words for a log line: its meaning,
// the line and the details ("file cannot be opened (models\\a.rwx: it is a
// FIFO)"); *code (when given) gets its code, 0 when none was pending.
std::string model_error_take_text(int* code = nullptr);
