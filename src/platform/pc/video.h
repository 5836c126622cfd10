// The video card: a VGA with a VESA BIOS Extensions 2.0 BIOS, whose memory and
// DAC are the PC screen (screen.h). It answers interrupt 10h (mode set, display
// combination, VBE functions 4F00h-4F05h and 4F0Ah), shows one bank of its
// memory in the 64 KB window at A0000h, offers its memory as a linear frame
// buffer at a physical address, and has the DAC ports 3C7h-3C9h and the input
// status port 3DAh. Mode 13h is 320x200 and VBE mode 101h 640x480, both with
// rows of their width; the larger VBE modes are listed but not supported, as
// on a card whose memory or monitor cannot take them.
#pragma once

#include "platform/pc/dpmi.h"
#include "platform/pc/screen.h"

#include <cstdint>
#include <vector>

constexpr uint32_t PC_LFB_PHYSICAL = 0xE0000000;  // where the card's memory lies
constexpr uint32_t PC_VIDEO_MEMORY = PC_SCREEN_MEMORY;  // bytes of video memory

// What kind of card the PC has. Tests build others; the default is the card
// of a machine the game runs well on.
struct PcVideoCardConfig {
    bool vga = true;              // answers the display-combination call as a VGA
    bool vbe = true;              // has the VESA BIOS Extensions
    uint16_t listed[8] = {0x101, 0x103, 0x105, 0x107, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
    bool linear_buffer = true;    // mode 101h offers a linear frame buffer
    uint16_t granularity_kb = 64; // window granularity
    bool window_function = true;  // 4F0Ah gives a protected-mode window function
    bool refuse_vbe_mode_sets = false;  // a broken VBE BIOS: its mode sets fail
};

// Puts in a card of this kind, at power-on state (text mode, memory and DAC
// cleared, no window moves counted).
void pc_video_install(const PcVideoCardConfig& config);
const PcVideoCardConfig& pc_video_config();

// The video BIOS: the handler of real-mode interrupt 10h.
void pc_video_bios(PcRealRegs& regs);

// Ports of the card; false when the port is not the card's.
bool pc_video_in(uint16_t port, uint8_t* value);
bool pc_video_out(uint16_t port, uint8_t value);

// The memory behind the window at A0000h (offset within the window) and
// behind the linear frame buffer (offset within video memory); null outside.
uint8_t* pc_video_window_memory(uint32_t offset, uint32_t size);
uint8_t* pc_video_linear_memory(uint32_t offset, uint32_t size);

// The current BIOS mode (3 text, 13h, or a VBE mode without its flag bits).
uint16_t pc_video_mode();
// Tests: every window move made through the BIOS or the window function
// since the last mode set, as {window, bank}.
struct PcWindowMove {
    uint8_t window;
    uint16_t bank;
};
const std::vector<PcWindowMove>& pc_video_window_moves();
