// The binary shape reader on any bytes.
#include "model/model.h"
#include "model/shape_formats.h"
#include "platform/kit3d/rw.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

// Hands the bytes to model_read_bnsp_file through an in-memory FILE, aborts if the clump it
// returns reports a negative vertex count, then destroys the clump and takes the kit's error so
// that it does not carry into the next input.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        setenv("VARNO_HOST", "headless", 0);
        int error = 0;
        if (!rw_open("DOSMOUSE", &error, 0, nullptr) || !model_open()) std::abort();
        return true;
    }();
    (void)ready;
    std::string bytes(reinterpret_cast<const char*>(data), size);
    FILE* file = fmemopen(bytes.data(), bytes.size(), "rb");
    // fmemopen may refuse a zero length, so an empty input can end here.
    if (!file) return 0;
    Clump* clump = model_read_bnsp_file(file);
    std::fclose(file);
    if (clump && rw_clump_vertex_count(clump) < 0) std::abort();
    rw_clump_destroy(clump);
    rw_error_take();
    return 0;
}
