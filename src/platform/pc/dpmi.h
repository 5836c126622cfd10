// The DOS extender's side of the PC: one 32-bit linear address space and the
// DPMI services (interrupt 31h) the devices use. The first megabyte is mapped
// one to one: conventional memory with its DOS blocks, the video card's 64 KB
// window at A0000h and the video BIOS ROM at C0000h. Physical memory above it
// (the card's linear frame buffer) is reached only once mapped.
#pragma once

#include <cstdint>

// The real-mode register block of DPMI function 0300h, in its order.
struct PcRealRegs {
    uint32_t edi = 0, esi = 0, ebp = 0, reserved = 0, ebx = 0, edx = 0, ecx = 0, eax = 0;
    uint16_t flags = 0, es = 0, ds = 0, fs = 0, gs = 0, ip = 0, cs = 0, sp = 0, ss = 0;
};

// The low and high 16 bits and bytes of a 32-bit register.
inline uint16_t pc_lo16(uint32_t r) { return static_cast<uint16_t>(r & 0xFFFF); }
inline uint8_t pc_lo8(uint32_t r) { return static_cast<uint8_t>(r & 0xFF); }
inline uint8_t pc_hi8(uint32_t r) { return static_cast<uint8_t>((r >> 8) & 0xFF); }
inline void pc_set16(uint32_t* r, uint16_t v) { *r = (*r & 0xFFFF0000u) | v; }

constexpr uint32_t PC_FIRST_MB = 0x100000;
constexpr uint32_t PC_VGA_WINDOW = 0xA0000;  // the card's 64 KB window
constexpr uint32_t PC_VGA_WINDOW_SIZE = 0x10000;
constexpr uint32_t PC_BIOS_ROM = 0xC0000;     // the video BIOS's tables

// The memory at a linear address: a host pointer to size bytes, or null when
// any of them is unmapped (or the range crosses into another kind of memory).
uint8_t* pc_mem(uint32_t linear, uint32_t size);
// A real-mode far pointer (segment:offset) as a linear address.
inline uint32_t pc_far_to_linear(uint32_t far) { return ((far >> 16) << 4) + (far & 0xFFFF); }

// ---- DPMI -------------------------------------------------------------------
// Each returns true with the carry flag clear, false when the host refuses.

// 0100h: a DOS memory block of `paragraphs` 16-byte units. On failure
// *largest gets the largest block that could be had (in paragraphs).
bool pc_dpmi_dos_alloc(uint16_t paragraphs, uint16_t* segment, uint16_t* selector, uint16_t* largest);
// 0101h: frees the block of that selector.
bool pc_dpmi_dos_free(uint16_t selector);
// 0300h: simulates a real-mode interrupt with the register block, which comes
// back with the interrupt's results. `stack_words` are copied (none here).
bool pc_dpmi_real_int(uint8_t vector, PcRealRegs* regs, uint16_t stack_words = 0);
// 0500h: free memory information, 48 bytes in the host's layout.
struct PcDpmiFreeInfo {
    uint32_t largest_free;       // bytes
    uint32_t max_unlocked_pages;
    uint32_t max_locked_pages;
    uint32_t linear_pages;
    uint32_t unlocked_pages;
    uint32_t free_pages;
    uint32_t physical_pages;
    uint32_t free_linear_pages;
    uint32_t paging_file_pages;
    uint32_t reserved[3];
};
bool pc_dpmi_free_info(PcDpmiFreeInfo* info);
// 0800h: maps physical memory (the linear frame buffer) to a linear address.
bool pc_dpmi_map_physical(uint32_t physical, uint32_t size, uint32_t* linear);

// ---- real-mode interrupts and code ----------------------------------------
// What answers a real-mode interrupt: the video BIOS on 10h; a driver that is
// loaded later registers itself (a vector without a handler returns at once,
// changing no register, as an interrupt that points at an IRET).
using PcRealIntHandler = void (*)(PcRealRegs& regs);
void pc_set_real_int_handler(uint8_t vector, PcRealIntHandler handler);
PcRealIntHandler pc_get_real_int_handler(uint8_t vector);
// Code that lives at a linear address (the video BIOS's protected-mode window
// function): a far call runs it with the registers. False: no code there.
void pc_set_code(uint32_t linear, PcRealIntHandler code);
bool pc_call_code(uint32_t linear, PcRealRegs& regs);

// ---- DOS ------------------------------------------------------------------
// The DOS time of day (interrupt 21h, function 2Ch): the host's local time; on
// the headless host the virtual time since midnight, so a run is repeatable.
void pc_dos_time_of_day(int* hour, int* minute, int* second, int* hundredths);
// Sets the DOS clock (function 2Dh); it runs on from there.
void pc_dos_set_time_of_day(int hour, int minute, int second, int hundredths);

// Tests: free every DOS block; report the free paragraphs; set the figure the
// free-memory information reports (negative: the host's own figure).
void pc_dos_reset();
uint32_t pc_dos_free_paragraphs();
void pc_dpmi_set_free_bytes(int64_t bytes);
