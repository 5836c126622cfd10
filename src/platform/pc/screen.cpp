// The PC's display memory and DAC.
#include "platform/pc/screen.h"

#include "platform/host/host.h"

namespace {

uint8_t g_pixels[PC_SCREEN_MEMORY];
static_assert(PC_SCREEN_MEMORY >= PC_SCREEN_MAX_W * PC_SCREEN_MAX_H);
uint8_t g_dac[768];
int g_width = 320;
int g_height = 200;
bool g_touched = false;
uint64_t g_last_present_us = 0;

constexpr uint64_t kRefreshUs = 1000000 / 60;

}  // namespace

uint8_t* pc_screen_pixels() { return g_pixels; }
int pc_screen_width() { return g_width; }
int pc_screen_height() { return g_height; }
int pc_screen_pitch() { return g_width; }

void pc_screen_set_size(int width, int height) {
    // A size out of range is ignored and the earlier one stays, so the visible part lies inside
    // g_pixels, as the assertion above counts on.
    if (width <= 0 || height <= 0 || width > PC_SCREEN_MAX_W || height > PC_SCREEN_MAX_H) return;
    g_width = width;
    g_height = height;
    g_touched = true;
}

uint8_t* pc_screen_dac() { return g_dac; }

void pc_screen_present() {
    host_present(HostScreen{g_pixels, g_width, g_height, g_width, g_dac});
    g_touched = false;
    g_last_present_us = host_time_us();
}

void pc_screen_touch() { g_touched = true; }

void pc_screen_refresh() {
    if (!g_touched || host_is_headless()) return;
    // Within 16666 us of the last present, whether made here or for a finished frame, nothing is
    // shown. The touched flag stays set, so a later turn shows the change.
    if (host_time_us() - g_last_present_us < kRefreshUs) return;
    pc_screen_present();
}
