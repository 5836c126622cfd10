// Platform services: free memory, the random seed, the configuration folder
// hook, the byte-order hook of the resource reader, the mouse and joystick
// readings of the input poll, and the DOS memory and real-mode interrupt calls
// the head trackers need.
#pragma once

#include "platform/pc/dpmi.h"

#include <cstddef>
#include <cstdint>

// Free memory, capped so the budget arithmetic stays within what the game's
// 32-bit counts can hold.
int64_t plat_free_memory();
constexpr int64_t PLAT_FREE_MEMORY_CAP = 256ll * 1024 * 1024;
// Tests: report this much free memory instead (negative: the real figure).
void plat_set_free_memory(int64_t bytes);
// The largest free block the extender reports (DPMI 0500h), in bytes.
int64_t plat_dos_largest_free();

int plat_config_dir(char* folder, size_t size);
void plat_swap_bytes(void* data, int size);
void plat_poll_idle();

// The seed plat_seed_random takes from the time of day (minute + second +
// hundredths): the game's own random generator starts from it.
extern uint32_t plat_random_seed;
void plat_seed_random();

// The mouse centre: half the screen's width and height, set when the 3D kit
// starts (320x200 until then). A still mouse reads as the centre.
void plat_set_mouse_centre(int32_t x, int32_t y);
int32_t plat_mouse_centre_x();
int32_t plat_mouse_centre_y();
// The centre moved by the motion since the last read, and the buttons (2 the
// left button, 8 the right one); 0.
int plat_mouse_read(int32_t* x, int32_t* y, int32_t* buttons);
// A request of the 3D kit's display device (pointer limits, position,
// motion, image); 0 and nothing asked while the kit has no display open.
int plat_display_control(int code, int value, void* block, int size);
// Sets the image the display draws as the mouse pointer (five values of the
// kit's pointer request).
void plat_mouse_pointer(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e);
// The calibrated joystick; 0.
int plat_joystick_read(int32_t* x, int32_t* y, int32_t* buttons);

// Real-mode interrupts 10h and 33h with a DPMI register block, which comes
// back with the interrupt's results.
void visor_real_int10(PcRealRegs* regs);
void visor_real_int33(PcRealRegs* regs);
// A DOS memory block of at least `bytes` bytes: its linear address (segment x
// 16) with its real-mode segment and selector, or 0 with both 0.
uint32_t visor_dos_alloc(uint32_t bytes, uint16_t* segment, uint16_t* selector);
void visor_dos_free(uint16_t selector);
