// The model reader's failures go to the 3D kit's error state.
#include "model/model_error.h"

#include "platform/kit3d/rw.h"

// Records the model reader's failures in the kit's error state and turns the pending one into a
// log text. model_error and model_error_at pass straight through to the kit, so the reader keeps
// no error state of its own. model_error_take_text collects the details and the line, takes the
// code, then joins them to the words of model_error_message, which leaves codes it has no words
// for to the kit.
int model_error(int code) { return rw_error_set(code); }

int model_error_at(int code, int line, const char* text) { return rw_error_set_details(code, line, text); }

int model_error_pending() { return rw_error_get(); }

std::string model_error_take_text(int* code) {
    const std::string detail = rw_error_text();
    const int line = rw_error_number();
    const int taken = rw_error_take();
    if (code) *code = taken;
    std::string text = model_error_message(taken);
    if (line > 0) text += " at line " + std::to_string(line);
    if (!detail.empty()) {
        // Details can quote a file's bytes: only printable ones, and not too many.
        std::string shown;
        // Bytes outside 32 to 126 become '?', including those above 127 whether char is signed or
        // not.
        for (size_t i = 0; i < detail.size() && shown.size() < 200; ++i)
            shown += detail[i] >= 32 && detail[i] < 127 ? detail[i] : '?';
        // The dots show that something was cut: 200 bytes of detail end in a plain bracket, 201
        // end in "...)".
        text += " (" + shown + (detail.size() > 200 ? "...)" : ")");
    }
    return text;
}

const char* model_error_message(int code) {
    switch (code) {
    case MODEL_ERR_UNRECOGNISED: return "unrecognised keyword or option word";
    case MODEL_ERR_MISSING: return "missing or unreadable argument, or unexpected end of file";
    case MODEL_ERR_EMPTY_CLUMP: return "empty clump";
    case MODEL_ERR_WRITE: return "write failed";
    case MODEL_ERR_GEOMETRY_SAMPLING: return "bad geometry sampling";
    case MODEL_ERR_LIGHT_SAMPLING: return "bad light sampling";
    case MODEL_ERR_NO_PROTOTYPE: return "no prototype of that name";
    case MODEL_ERR_ZERO_AXIS: return "zero rotation axis";
    case MODEL_ERR_MODEL_NESTED: return "model begun inside a model or clump";
    case MODEL_ERR_UNMATCHED_END: return "end without a matching begin";
    case MODEL_ERR_CLUMP_OPEN: return "model or prototype ended with a clump still open";
    case MODEL_ERR_PROTO_IN_CLUMP: return "prototype begun inside a clump";
    case MODEL_ERR_PROTO_OUTSIDE_MODEL: return "prototype outside a model";
    case MODEL_ERR_PROTO_NO_CLUMP: return "prototype without a clump";
    case MODEL_ERR_NO_CLUMP: return "no clump being built";
    case MODEL_ERR_NO_RESULT: return "no clump produced";
    case MODEL_ERR_POLYGON_SMALL: return "polygon of fewer than 3 vertices";
    case MODEL_ERR_POLYGON_LARGE: return "polygon of more than 256 vertices";
    case MODEL_ERR_INCLUDE_DEPTH: return "model files included more than 16 levels deep";
    case MODEL_ERR_TRACE_WORD: return "bad trace word";
    case MODEL_ERR_HINT_WORD: return "unrecognised hint";
    case MODEL_ERR_AXIS_WORD: return "bad axis alignment";
    case MODEL_ERR_TEXTURE_MODE_WORD: return "unrecognised texture mode";
    case MODEL_ERR_HINTS_EMPTY: return "no hints given";
    case MODEL_ERR_TEXTURE_MODES_EMPTY: return "no texture modes given";
    case MODEL_ERR_DITHER_WORD: return "bad texture dithering word";
    case MODEL_ERR_GAMMA_WORD: return "bad texture gamma correction word";
    case MODEL_ERR_BINARY_VERSION: return "unsupported binary shape version";
    case MODEL_ERR_SCAN_LETTER: return "bad scan letter";
    // Codes with no case above, such as 13 and 14, get the kit's own wording.
    default: return rw_error_message(code);
    }
}
