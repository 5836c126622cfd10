// Golden images: a camera's view compared by a hash of its pixels, and
// written as a PNG under the build folder's golden/ for a person to look at.
#pragma once

#include "platform/host/host.h"
#include "platform/kit3d/rw.h"
#include "platform/pc/screen.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

inline uint64_t fnv(const uint8_t* p, size_t n, uint64_t h = 1469598103934665603ull) {
    for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
    return h;
}

// The hash of the camera's view: the rows of its viewport in its raster.
inline uint64_t golden_hash_view(Camera* cam) {
    int x, y, w, h;
    rw_camera_get_viewport(cam, &x, &y, &w, &h);
    Raster* r = rw_camera_get_raster(cam);
    const uint8_t* px = rw_raster_lock(r);
    uint64_t hv = 1469598103934665603ull;
    for (int j = 0; j < h; ++j) hv = fnv(px + j * rw_raster_stride(r), static_cast<size_t>(w), hv);
    return hv;
}

// The camera's view as BUILD/golden/NAME.png in the display's palette.
inline void golden_save_png(Camera* cam, const std::string& name) {
    Raster* r = rw_camera_get_raster(cam);
    int x, y, w, h;
    rw_camera_get_viewport(cam, &x, &y, &w, &h);
    const std::string dir = std::string(VARNO_BINARY_DIR) + "/golden";
    const std::string cmd = "mkdir -p '" + dir + "'";
    if (std::system(cmd.c_str()) != 0) return;
    HostScreen s{rw_raster_lock(r), w, h, rw_raster_stride(r), pc_screen_dac()};
    host_write_image(dir + "/" + name + ".png", s);
}

// A hash against its golden value, recorded after the image was looked at.
inline void expect_golden(const std::map<std::string, uint64_t>& golden, const std::string& name, uint64_t h) {
    char now[32];
    std::snprintf(now, sizeof now, "0x%016llxull", static_cast<unsigned long long>(h));
    auto it = golden.find(name);
    if (it == golden.end()) {
        ADD_FAILURE() << "no golden hash for " << name << " (now " << now << ")";
        return;
    }
    EXPECT_EQ(h, it->second) << name << " changed to " << now << ": look at golden/" << name << ".png";
}
