// The kit's error state, its settings, the byte swapper and the bookkeeping
// that lets visits survive callbacks destroying what they visit.
#include <cstring>
#include <string>

#include "platform/kit3d/kit_internal.h"

namespace {

// Holds the first error until it is taken, the kit's mode settings, and the clumps and lights
// whose freeing waits for running visits. Raising an error returns 0, so a failing call can record
// and return in one statement. Later errors do not replace the first but still advance a counter,
// which a VisitScope compares with its value at the start. Scopes nest by depth, and the end of
// the outermost one frees what was queued.
int g_code = 0;
int g_number = 0;
std::string g_text;
unsigned g_raises = 0;  // every error raised, kept or not

int g_trace = RW_TRACE_OFF;
int g_deferred = 0;
int g_dither = RW_DITHER_AUTO;
int g_gamma = RW_GAMMA_OFF;
int g_index_mode = RW_INDEX_COLOURS;
int g_index_remap = RW_REMAP_ON;

int g_visit_depth = 0;
std::vector<Clump*> g_dead_clumps;
std::vector<Light*> g_dead_lights;

// Clump has no destructor of its own, so delete releases its vectors but not the polygons they
// point to; those must be dealt with before the clump is queued.
void free_dead() {
    for (Clump* c : g_dead_clumps) delete c;
    g_dead_clumps.clear();
    for (Light* l : g_dead_lights) delete l;
    g_dead_lights.clear();
}

// Both ends are accepted, as is every value between them, so the constants passed as lo and hi
// must be in rising order. A refused value leaves the setting alone.
int set_choice(int* slot, int value, int lo, int hi) {
    if (value < lo || value > hi) return rw_error_set(RW_ERR_BAD_MODE);
    *slot = value;
    return 1;
}

}  // namespace

int rw_error_set(int code) { return rw_error_set_details(code, 0, nullptr); }

int rw_error_set_details(int code, int number, const char* text) {
    if (code == 0) return 0;
    ++g_raises;
    // First error wins: if a null argument and then a bad mode are raised before a take, the null
    // argument stays, while g_raises has grown by 2.
    if (g_code == 0) {
        g_code = code;
        g_number = number;
        g_text = text ? text : "";
    }
    return 0;
}

int rw_error_get() { return g_code; }

// Clears the number and text along with the code, so read those two first if they are wanted.
int rw_error_take() {
    int code = g_code;
    g_code = 0;
    g_number = 0;
    g_text.clear();
    return code;
}

int rw_error_number() { return g_number; }
// The pointer refers to g_text itself and holds only until the next recorded error or
// rw_error_take; copy the text to keep it longer.
const char* rw_error_text() { return g_text.c_str(); }

const char* rw_error_message(int code) {
    switch (code) {
    case RW_ERR_NONE: return "no error";
    case RW_ERR_NULL: return "null argument";
    case RW_ERR_BAD_MODE: return "bad mode";
    case RW_ERR_NO_MEMORY: return "out of memory";
    case RW_ERR_TOO_LONG: return "name too long";
    case RW_ERR_READ: return "read failed";
    case RW_ERR_BAD_VALUE: return "value out of range";
    case RW_ERR_NOT_FOUND: return "file not found";
    case RW_ERR_CANNOT_OPEN: return "file cannot be opened";
    case RW_ERR_BAD_INDEX: return "vertex index out of range";
    case RW_ERR_BAD_HINTS: return "bad hints";
    case RW_ERR_TEXTURE_MODES: return "bad texture modes";
    case RW_ERR_ELEMENT_SIZE: return "bad element size";
    case RW_ERR_BAD_IMAGE: return "unreadable image";
    case RW_ERR_MASK_SIZE: return "mask size differs from texture";
    case RW_ERR_NOT_OPEN: return "device not open";
    case RW_ERR_STACK: return "stack underflow";
    case RW_ERR_BAD_STATE: return "bad state";
    case RW_ERR_PALETTE_RANGE: return "palette entries outside the free range";
    default: return "error";
    }
}

unsigned kit_error_raises() { return g_raises; }

VisitScope::VisitScope() : errors_at_start(g_raises) { ++g_visit_depth; }
VisitScope::~VisitScope() {
    // A nested scope brings the depth from 2 to 1 and frees nothing, since the outer visit may
    // still test dead flags.
    if (--g_visit_depth == 0) free_dead();
}
// Testing g_code would not do: an error left from before the visit keeps it set, and a new one
// would not change it.
bool VisitScope::error_raised() const { return g_raises != errors_at_start; }
bool kit_visiting() { return g_visit_depth > 0; }
// Queue an object once only, because free_dead deletes each entry. Queued outside a visit, it
// waits for the next outermost visit to end.
void kit_defer_free_clump(Clump* c) { g_dead_clumps.push_back(c); }
void kit_defer_free_light(Light* l) { g_dead_lights.push_back(l); }

int rw_set_trace(int trace) { return set_choice(&g_trace, trace, RW_TRACE_OFF, RW_TRACE_ON); }
int rw_get_trace() { return g_trace; }
void rw_set_deferred_build(int on) { g_deferred = on ? 1 : 0; }
int rw_get_deferred_build() { return g_deferred; }
int rw_texture_set_dithering(int mode) { return set_choice(&g_dither, mode, RW_DITHER_ON, RW_DITHER_AUTO); }
int rw_texture_get_dithering() { return g_dither; }
int rw_texture_set_gamma_correction(int mode) { return set_choice(&g_gamma, mode, RW_GAMMA_OFF, RW_GAMMA_ON); }
int rw_texture_get_gamma_correction() { return g_gamma; }
int rw_texture_set_index_mode(int mode) { return set_choice(&g_index_mode, mode, RW_INDEX_COLOURS, RW_INDEX_DIRECT); }
int rw_texture_get_index_mode() { return g_index_mode; }
int rw_texture_set_index_remapping(int mode) { return set_choice(&g_index_remap, mode, RW_REMAP_OFF, RW_REMAP_ON); }
int rw_texture_get_index_remapping() { return g_index_remap; }

int rw_swap_bytes(void* data, int byte_count, int element_size) {
    if (element_size != 1 && element_size != 2 && element_size != 4) return rw_error_set(RW_ERR_ELEMENT_SIZE);
    if (!data && byte_count > 0) return rw_error_set(RW_ERR_NULL);
    if (byte_count <= 0 || element_size == 1) return 1;
    auto* p = static_cast<uint8_t*>(data);
    // A tail shorter than one element is left as it is: 10 bytes of 4-byte elements swap the first
    // 8.
    const int whole = byte_count - byte_count % element_size;
    for (int i = 0; i < whole; i += element_size) {
        // Swaps inward from both ends; in a 4-byte element byte 0 trades with 3, then 1 with 2.
        for (int a = i, b = i + element_size - 1; a < b; ++a, --b) {
            uint8_t t = p[a];
            p[a] = p[b];
            p[b] = t;
        }
    }
    return 1;
}
