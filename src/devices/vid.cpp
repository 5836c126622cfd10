// The video-mode layer over the VESA module.
#include "devices/vid.h"

#include "3d_world/render.h"
#include "core/err.h"
#include "core/mem.h"
#include "devices/clock.h"
#include "devices/vesa.h"
#include "platform/pc/pc.h"
#include "platform/pc/screen.h"

#include <cmath>
#include <cstdio>
#include <cstring>

// Turns the game's two screen modes into hardware modes of the VESA module, and handles palettes
// and whole-screen pictures. vid_set_mode detects the card once, has a fitting mode selected and
// set, and stores VideoMode only when the card took it; vid_fill_screen chooses its way of drawing
// by that byte. Palettes have 8-bit components here and 6-bit ones in the card, so they are
// shifted by two bits on the way in and out.
uint8_t VideoMode = VID_MODE_NONE;

namespace {
int32_t g_initialised = 0;
int32_t g_card_detected = 0;

constexpr uint32_t kVgaMemory = 0xA0000;
constexpr uint32_t kVgaBytes = 64000;
}  // namespace

int vid_init(char* error_text, size_t size) {
    if (g_initialised) {
        if (error_text && size) std::snprintf(error_text, size, "%s", "VidMode module already initted.");
        return 0;
    }
    g_initialised = 1;
    return 1;
}

int vid_close() {
    if (!g_initialised) return 0;
    g_initialised = 0;
    return 1;
}

int vid_get_mode(uint8_t* mode) {
    if (mode) *mode = VideoMode;
    return 1;
}

int vid_set_mode(uint8_t mode) {
    // An unknown value, VID_MODE_NONE included, means 320x200.
    if (mode != VID_MODE_320X200 && mode != VID_MODE_640X480) mode = VID_MODE_320X200;
    if (mode == VideoMode) return 1;
    if (!g_card_detected) {
        vesa_detect(1);
        g_card_detected = 1;
    }
    // vesa_find_mode overwrites vesa_current before the card has agreed, so the old state is kept
    // for the way back.
    const VesaCurrentMode before = vesa_current;
    const uint8_t found = mode == VID_MODE_320X200 ? vesa_find_mode(200, 320) : vesa_find_mode(480, 640);
    if (!found) return 0;
    if (!vesa_set_mode()) {
        vesa_current = before;  // the card still shows the old mode
        return 0;
    }
    VideoMode = mode;
    return 1;
}

void vid_set_mode_from(const uint8_t* mode) {
    if (mode) vid_set_mode(*mode);
}

// Scales into a copy and leaves the caller's 768 bytes unchanged.
int vid_set_palette(const uint8_t* palette) {
    uint8_t dac[768];
    for (int i = 0; i < 768; ++i) dac[i] = static_cast<uint8_t>(palette[i] >> 2);
    vesa_set_palette(dac);
    return 1;
}

int vid_get_palette(uint8_t* palette) {
    for (int i = 0; i < 256; ++i) {
        pc_outb(0x3C7, static_cast<uint8_t>(i));
        palette[i * 3] = pc_inb(0x3C9);
        palette[i * 3 + 1] = pc_inb(0x3C9);
        palette[i * 3 + 2] = pc_inb(0x3C9);
    }
    // The two low bits were lost on loading: 255 goes in as 63 and comes back as 252.
    for (int i = 0; i < 768; ++i) palette[i] = static_cast<uint8_t>(palette[i] << 2);
    return 1;
}

int vid_palette_blend(const uint8_t* from, const uint8_t* to, float t) {
    uint8_t out[768];
    for (int i = 0; i < 768; ++i) {
        float v = static_cast<float>(from[i]) + t * static_cast<float>(to[i] - from[i]);
        // The negated test catches NaN, for which every comparison is false; t outside 0..1 can
        // also leave the byte range. From 10 to 20 at t = 0.25 gives 12.5, stored as 12.
        if (!(v >= 0.0f)) v = 0.0f;  // also NaN
        if (v > 255.0f) v = 255.0f;
        out[i] = static_cast<uint8_t>(v);
    }
    return vid_set_palette(out);
}

int vid_palette_hook(const uint8_t*) { return 1; }

int vid_push_palette() {
    // The range is checked first, as palette + palette_first is handed on as a pointer. A failure
    // is only logged.
    const bool fits = palette_first >= 0 && palette_count > 0 && palette_first + palette_count <= PALETTE_ENTRIES;
    if (!fits || !rw_palette_set_entries(palette_first, palette_count, palette + palette_first, 0)) {
        rw_error_take();
        err_log("palette", "Error setting entries");
    }
    return 1;
}

int vid_show_raster(const ResImage* picture, int x, int y) {
    if (!picture || !picture->pixels) return 0;
    const int w = picture->width;
    const int h = picture->height;
    if (picture->byte_count < static_cast<uint32_t>(w) * static_cast<uint32_t>(h)) return 0;
    if (x < 0 || y < 0 || x >= w || y >= h) return 1;  // nothing of the picture from there
    // vesa_blit clips the rectangle to the current mode.
    vesa_blit(picture->pixels, x, y, w - x, h - y, w, 0, 0);
    return 1;
}

int vid_fill_screen(uint8_t colour) {
    if (VideoMode == VID_MODE_320X200) {
        if (uint8_t* p = pc_mem(kVgaMemory, kVgaBytes)) std::memset(p, colour, kVgaBytes);
        pc_screen_touch();
    } else if (VideoMode == VID_MODE_640X480) {
        constexpr int kBytes = 640 * 480;
        // A full picture goes through vesa_blit, which copes with banked and linear modes alike.
        // Without memory for it the screen stays as it is, and the result is still 1.
        auto* buffer = static_cast<uint8_t*>(mem_try_get(kBytes));
        if (!buffer) return 1;
        std::memset(buffer, colour, kBytes);
        vesa_blit(buffer, 0, 0, 640, 480, 640, 0, 0);
        mem_free(buffer);
    }
    return 1;
}

void vid_copy_to_vga(const ResImage* image) {
    if (!image || !image->pixels || image->byte_count < kVgaBytes) return;
    // From the end of the current vertical retrace to the start of the next.
    while (pc_inb(0x3DA) & 0x08) clock_idle();
    while (!(pc_inb(0x3DA) & 0x08)) clock_idle();
    if (uint8_t* p = pc_mem(kVgaMemory, kVgaBytes)) std::memcpy(p, image->pixels, kVgaBytes);
    pc_screen_touch();
}

void vid_forget_card() {
    g_card_detected = 0;
    // Without this, vid_set_mode would return early for the mode already recorded and never reach
    // the detection.
    VideoMode = VID_MODE_NONE;
}
