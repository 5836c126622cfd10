// The numeric text shape reader on any bytes, chosen as model_read_shape
// chooses it: two integers first.
#include "model/model.h"
#include "model/shape_formats.h"
#include "platform/kit3d/rw.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

// Scans two integers from an in-memory FILE and, if both are there, lets model_read_numeric go on
// from that position with them as its counts; the clump and the kit's error are then cleared for
// the next input.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        setenv("VARNO_HOST", "headless", 0);
        int error = 0;
        if (!rw_open("DOSMOUSE", &error, 0, nullptr) || !model_open()) std::abort();
        return true;
    }();
    (void)ready;
    std::string text(reinterpret_cast<const char*>(data), size);
    FILE* file = fmemopen(text.data(), text.size(), "r");
    if (!file) return 0;
    int vertices = -1;
    int polygons = -1;
    Clump* clump = nullptr;
    // A count written as -1 is refused like a missing one, and clump then stays null.
    if (model_scan(file, "dd", &vertices, &polygons) == 2 && vertices != -1 && polygons != -1)
        clump = model_read_numeric(file, vertices, polygons);
    std::fclose(file);
    rw_clump_destroy(clump);
    rw_error_take();
    return 0;
}
