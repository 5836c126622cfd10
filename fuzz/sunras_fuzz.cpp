// Sun raster images of any bytes: decoded into a raster and a texture,
// masked with themselves, without a fault.
#include <cstddef>
#include <cstdint>

#include "platform/kit3d/rw.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4 || data[0] != 0x59 || data[1] != 0xA6 || data[2] != 0x6A || data[3] != 0x95) return 0;
    if (Raster* r = rw_raster_read_memory(data, size, 0)) {
        if (Texture* t = rw_texture_create(r)) {
            rw_texture_apply_mask(t, r);
            rw_texture_destroy(t);
        }
        rw_raster_destroy(r);
    }
    rw_error_take();
    return 0;
}
