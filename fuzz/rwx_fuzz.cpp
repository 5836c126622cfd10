// The RWX reader on any bytes, with a few files beside it to include. Every
// script, good or bad, must leave the kit's stacks and the reader's contexts
// as it found them.
#include "fuzz_folder.h"
#include "model/model.h"
#include "model/rwx_read.h"
#include "platform/kit3d/rw.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

void write_file(const char* name, const std::string& bytes) { FuzzFolder::write(name, bytes); }

// A folder of its own holding files the scripts may include (removed at
// exit), and the kit open.
void set_up() {
    static FuzzFolder folder("rwx-fuzz");
    write_file("part.rwx", "clumpbegin\nblock 1 1 1\nclumpbegin\nvertex 0 0 0\nclumpend\nclumpend\n");
    write_file("proto.rwx", "modelbegin\nprotobegin p\nsphere 1 1\nprotoend\nclumpbegin\nprotoinstance p\nclumpend\nmodelend\n");
    write_file("part.num", "3 1\n0 0 0 1 0 0 0 1 0\n3 1 2 3\n");
    write_file("self.rwx", "clumpbegin\nvertex 0 0 0\ninclude self.rwx\nclumpend\n");
    // A version 1 binary triangle: 8 corner records, 3 vertices, 1 polygon.
    std::string bin = "PSNB";
    auto be = [&bin](uint32_t v, int bytes) {
        for (int shift = 8 * (bytes - 1); shift >= 0; shift -= 8) bin.push_back(static_cast<char>(v >> shift & 0xFF));
    };
    be(11, 4);
    be(1, 4);
    bin += "10NV";
    bin += std::string(8 * 12, '\0');
    for (uint32_t v : {0x3F800000u, 0u, 0u, 0u, 0x3F800000u, 0u, 0u, 0u, 0x3F800000u}) be(v, 4);
    for (uint32_t v : {3u, 1u, 2u, 3u}) be(v, 2);
    bin += std::string(24, '\0');
    write_file("part.bin", bin);
    setenv("VARNO_HOST", "headless", 0);
    int error = 0;
    if (!rw_open("DOSMOUSE", &error, 0, nullptr) || !model_open()) std::abort();
    model_set_shape_path(".", MODEL_PATH_REPLACE);
}

struct KitState {
    int modelling = rw_modelling_depth();
    int joints = rw_matrix_stack_depth(rwx_joint_stack());
    int materials = rw_material_depth();
    int contexts = rwx_parse_context_count();
    bool operator==(const KitState&) const = default;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = (set_up(), true);
    (void)ready;
    std::string text(reinterpret_cast<const char*>(data), size);
    FILE* file = fmemopen(text.data(), text.size(), "r");
    if (!file) return 0;
    const KitState before;
    Clump* clump = rwx_read(file);
    std::fclose(file);
    rw_clump_destroy(clump);
    rw_error_take();
    if (!(before == KitState{}) || rw_get_deferred_build() != 0) std::abort();
    return 0;
}
