// Screen snapshots: the screen, read back from the 3D kit's display device
// whatever drew it, saved as a Sun raster image "snapN.ras" in the current
// folder, N counting up from 0 and skipping files that exist.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr uint32_t SNAP_RAS_MAGIC = 0x59A66A95;
constexpr int SNAP_HEADER_BYTES = 32;
constexpr int SNAP_MAP_BYTES = 768;

// A screen as the snapshot reads it: 8-bit palette indexes, or at any other
// depth 16-bit 5:6:5 pixels (little-endian); rows of `pitch` bytes.
struct SnapScreen {
    int width;
    int height;
    int depth;
    const uint8_t* pixels;
    int pitch;
    const uint8_t* palette;  // 768 6-bit components, depth 8 only
};

// Writes the next free "snapN.ras"; 0 on success, 1 on failure.
int snap_take();
// Writes the screen to the file; 0 on success, 1 on failure (no display open,
// or the file could not be written whole: nothing is left behind then).
int snap_write_ras(const char* name);
// The file's size for a screen, 0 for a size it cannot hold; and its bytes.
size_t snap_file_size(const SnapScreen& screen);
void snap_encode(const SnapScreen& screen, uint8_t* out);
// Tests: the number the next snapshot tries first.
void snap_set_counter(int32_t counter);
