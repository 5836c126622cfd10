// Platform services.
#include "devices/plat.h"

#include "devices/joy.h"
#include "platform/kit3d/rw.h"

#include <algorithm>

uint32_t plat_random_seed = 0;

namespace {

int64_t g_free_override = -1;
int32_t g_mouse_centre_x = 160;
int32_t g_mouse_centre_y = 100;

}  // namespace

void plat_set_free_memory(int64_t bytes) { g_free_override = bytes; }

int64_t plat_dos_largest_free() {
    PcDpmiFreeInfo info{};
    return pc_dpmi_free_info(&info) ? int64_t{info.largest_free} : 0;
}

int64_t plat_free_memory() {
    if (g_free_override >= 0) return g_free_override;
    // The C heap draws on the memory the extender reports; it has no figure
    // of its own to compare.
    int64_t bytes = plat_dos_largest_free();
    if (bytes <= 0) bytes = PLAT_FREE_MEMORY_CAP;  // unknown: assume the cap
    return std::min(bytes, PLAT_FREE_MEMORY_CAP);
}

int plat_config_dir(char*, size_t) { return 0; }

void plat_swap_bytes(void*, int) {}  // resource data is little-endian like the machine

void plat_poll_idle() {}

void plat_seed_random() {
    int hour = 0, minute = 0, second = 0, hundredths = 0;
    pc_dos_time_of_day(&hour, &minute, &second, &hundredths);
    plat_random_seed = static_cast<uint32_t>(minute + second + hundredths);  // the hour is not used
}

// Before the kit opens its display there is no device to ask: the mouse
// reads as still.
int plat_display_control(int code, int value, void* block, int size) {
    return rw_is_open() ? rw_device_control(code, value, block, size) : 0;
}

void plat_set_mouse_centre(int32_t x, int32_t y) {
    g_mouse_centre_x = x;
    g_mouse_centre_y = y;
}
int32_t plat_mouse_centre_x() { return g_mouse_centre_x; }
int32_t plat_mouse_centre_y() { return g_mouse_centre_y; }

int plat_mouse_read(int32_t* x, int32_t* y, int32_t* buttons) {
    int32_t block[3] = {0, 0, 0};  // dx, dy, buttons; the read resets the motion
    plat_display_control(RW_CTL_POINTER_MOTION, 0, block, sizeof block);
    *x = g_mouse_centre_x + block[0];
    *y = g_mouse_centre_y + block[1];
    *buttons = block[2];
    return 0;
}

void plat_mouse_pointer(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e) {
    int32_t block[5] = {a, b, c, d, e};
    plat_display_control(RW_CTL_POINTER_IMAGE, 0, block, sizeof block);
}

int plat_joystick_read(int32_t* x, int32_t* y, int32_t* buttons) {
    joy_read(buttons, x, y);
    return 0;
}

void visor_real_int10(PcRealRegs* regs) { pc_dpmi_real_int(0x10, regs, 0); }
void visor_real_int33(PcRealRegs* regs) { pc_dpmi_real_int(0x33, regs, 0); }

uint32_t visor_dos_alloc(uint32_t bytes, uint16_t* segment, uint16_t* selector) {
    *segment = 0;
    *selector = 0;
    const uint32_t paragraphs = static_cast<uint32_t>((uint64_t{bytes} + 15) / 16);
    if (paragraphs > 0xFFFF) return 0;  // more than DOS can hand out in one block
    uint16_t seg = 0, sel = 0, largest = 0;
    if (!pc_dpmi_dos_alloc(static_cast<uint16_t>(paragraphs), &seg, &sel, &largest)) return 0;
    *segment = seg;
    *selector = sel;
    return uint32_t{seg} * 16;
}

void visor_dos_free(uint16_t selector) { pc_dpmi_dos_free(selector); }
