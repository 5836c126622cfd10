// The VESA module: finds a VGA and the VESA BIOS Extensions, keeps the table of
// five modes, sets a mode, and writes the screen flat whether the card offers a
// linear frame buffer or only a 64 KB window moved from bank to bank; loads the
// palette and copies rectangles to the screen.
#pragma once

#include "platform/pc/dpmi.h"

#include <cstddef>
#include <cstdint>

using VesaBankRoutine = void (*)(uint16_t bank);

// One entry of the mode table.
struct VesaMode {
    int32_t width;
    int32_t height;
    int32_t set_function;    // 0 absent, 13h the VGA mode, 4F02h a VBE mode the card offers
    int32_t mode_number;
    int16_t write_window;    // 0 window A, 1 window B
    int16_t read_window;
    int32_t bytes_per_line;  // 0: the width
    int32_t granularity_kb;
    uint32_t lfb_physical;   // physical address of the linear frame buffer, 0 none
};

constexpr int VESA_MODE_COUNT = 5;
// 320x200 (13h), 640x480 (101h), 800x600 (103h), 1024x768 (105h),
// 1280x1024 (107h): the search order of vesa_find_mode.
extern VesaMode vesa_modes[VESA_MODE_COUNT];

constexpr int32_t VESA_CARD_NONE = 0;
constexpr int32_t VESA_CARD_VGA = 1;
constexpr int32_t VESA_CARD_VESA = 2;
extern int32_t vesa_card_type;

constexpr int VESA_WINDOW_ENTRIES = 24;

// The mode in use, copied from the selected entry.
struct VesaCurrentMode {
    int32_t set_function;
    int32_t mode_number;  // with 4000h when the linear frame buffer is used
    int16_t write_window;
    int16_t read_window;
    int32_t width;
    int32_t height;
    int32_t bytes_per_line;
    uint32_t screen_start;  // linear addresses
    uint32_t screen_end;
    uint32_t window_size;
    uint8_t banked;
    uint16_t window_table[VESA_WINDOW_ENTRIES];  // entry k: the bank that shows bytes k x 64 KB on
    VesaBankRoutine bank_write;
    VesaBankRoutine bank_read;
};
extern VesaCurrentMode vesa_current;

// The banks the windows show; VESA_NO_BANK forces the next switch.
constexpr uint16_t VESA_NO_BANK = 0xFFFF;
extern uint16_t vesa_write_bank;
extern uint16_t vesa_read_bank;
// Code that lets another party (the 3D kit's display) move the window calls
// this before its next vesa_blit.
void vesa_forget_bank();

extern uint8_t vesa_graphics;  // 1 after vesa_set_mode, 0 after vesa_text_mode

void vesa_detect(int try_vesa);
uint8_t vesa_query_modes();
uint8_t vesa_find_mode(int height, int width);
void vesa_select_mode(int index);
// Sets the current mode through the video BIOS; 1 when the BIOS set it.
int vesa_set_mode();
void vesa_text_mode();
uint8_t vesa_is_vga();

// What the clip kit needs to write frames straight to the screen: the window
// table of a banked mode, else the screen's memory itself (the linear frame
// buffer, or the VGA's at A0000h); the bank routine (null when no banking is
// needed) and the line length.
const void* vesa_window_table();
VesaBankRoutine vesa_bank_routine();
int32_t vesa_bytes_per_line();

// Copies a w x h rectangle of 8-bit pixels from (sx, sy) of a source with
// rows of `stride` bytes to (dx, dy) of the screen, clipped to the mode.
void vesa_blit(const uint8_t* src, int sx, int sy, int w, int h, int stride, int dx, int dy);
void vesa_clear(uint8_t colour);
// The screen holds a finished frame (the menus call it once a frame): the
// window shows it now; the headless host counts it and writes it out.
void vesa_show_frame();
// Loads 256 entries of 6-bit red, green, blue.
void vesa_set_palette(const uint8_t* palette);
// The card's name, and how the current mode reaches the screen.
char* vesa_describe(char* text, size_t size);
void vesa_set_granularity(int kb);

void vesa_bank_a_int10(uint16_t bank);
void vesa_bank_b_int10(uint16_t bank);
void vesa_bank_a_pm(uint16_t bank);
void vesa_bank_b_pm(uint16_t bank);

// DOS memory and real-mode calls.
uint32_t vesa_dos_alloc(uint16_t paragraphs);
void vesa_dos_free(uint32_t linear);
int vesa_real_int(uint8_t vector, PcRealRegs* regs);
uint32_t vesa_dos_largest();
