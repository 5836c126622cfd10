// The VGA/VESA video card over the PC screen.
#include "platform/pc/video.h"

#include "platform/host/host.h"

#include <cstring>

namespace {

// Where the BIOS keeps what its calls point at, in the ROM at C000h.
constexpr uint32_t kOemString = PC_BIOS_ROM + 0x100;
constexpr uint32_t kModeList = PC_BIOS_ROM + 0x200;
constexpr uint32_t kPmTable = PC_BIOS_ROM + 0x300;  // 4F0Ah's table
constexpr uint16_t kPmTableSize = 16;
constexpr uint16_t kPmWindowFnOffset = 8;           // the window function, from the table

constexpr uint16_t kVbeOk = 0x004F;
constexpr uint16_t kVbeFailed = 0x014F;
// The one VBE mode that can be set, 640x480 in 256 colours. Other listed modes can be asked about,
// but are reported as not supported.
constexpr uint16_t kSupportedMode = 0x101;

// A display refresh of 60 Hz whose vertical retrace takes its last 1.4 ms.
constexpr uint64_t kFrameUs = 16667;
constexpr uint64_t kRetraceUs = 1400;

struct Card {
    PcVideoCardConfig config;
    uint16_t mode = 3;
    uint16_t bank = 0;  // window A's position, in granularity units
    uint8_t dac_write = 0;
    uint8_t dac_read = 0;
    // Reading and writing share this component counter, though each has its own index. Choosing
    // either index sets it back to 0, so a new access starts at a whole entry.
    uint8_t dac_component = 0;
    bool dac_reading = false;
    std::vector<PcWindowMove> moves;
};
Card g_card;
bool g_installed = false;

uint8_t* vram() { return pc_screen_pixels(); }

uint32_t granularity_bytes() {
    const uint32_t g = g_card.config.granularity_kb ? g_card.config.granularity_kb : 64;
    return g * 1024;
}

bool listed(uint16_t mode) {
    for (uint16_t m : g_card.config.listed) {
        // 0xFFFF ends the list early, so entries after it do not count.
        if (m == 0xFFFF) break;
        if (m == mode) return true;
    }
    return false;
}

void put16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
void put32(uint8_t* p, uint32_t v) {
    put16(p, static_cast<uint16_t>(v));
    put16(p + 2, static_cast<uint16_t>(v >> 16));
}
// A real-mode far pointer, segment in the high word and offset in the low: linear 0xC0100 becomes
// 0xC0100000, that is C010:0000. The address must lie below 1 MB for the segment to fit.
uint32_t far_ptr(uint32_t linear) { return ((linear >> 4) << 16) | (linear & 0xF); }

void write_rom() {
    uint8_t* rom = pc_mem(PC_BIOS_ROM, 0x400);
    std::memset(rom, 0, 0x400);
    rom[0] = 0x55;
    rom[1] = 0xAA;
    std::strcpy(reinterpret_cast<char*>(pc_mem(kOemString, 32)), "Varno PC VGA/VBE 2.0");
    // Nine words: at most eight modes and the end mark.
    uint8_t* list = pc_mem(kModeList, 2 * 9);
    int n = 0;
    for (uint16_t m : g_card.config.listed) {
        if (m == 0xFFFF) break;
        put16(list + 2 * n++, m);
    }
    put16(list + 2 * n, 0xFFFF);
    uint8_t* table = pc_mem(kPmTable, kPmTableSize);
    // The offset is counted from the table's own start, so the function's entry lies 8 bytes in,
    // where put_in attaches pm_window_function. The other words stay 0 from the clearing above.
    put16(table, kPmWindowFnOffset);  // set window; display start, palette and ports: none
}

// Does not check the mode; the callers do that first. The window goes back to bank 0 and the
// recorded moves are forgotten. Mode 3 leaves the screen's size as it was.
void set_mode(uint16_t mode, bool clear) {
    g_card.mode = mode;
    g_card.bank = 0;
    g_card.moves.clear();
    if (mode == 0x13) pc_screen_set_size(320, 200);
    if (mode == kSupportedMode) pc_screen_set_size(640, 480);
    if (clear) std::memset(vram(), 0, PC_VIDEO_MEMORY);
    pc_screen_touch();
}

// Moves window A; false when the bank lies outside video memory.
bool move_window(uint8_t window, uint16_t bank) {
    if (window != 0) return false;  // the card has one window, read and write
    // Counted in 64 bits: with 64 KB granularity and a 64 KB window, bank 0xFFFF would end at
    // exactly 2^32, which wraps to 0 in 32 bits and would pass.
    if (uint64_t{bank} * granularity_bytes() + PC_VGA_WINDOW_SIZE > PC_VIDEO_MEMORY) return false;
    g_card.bank = bank;
    g_card.moves.push_back({window, bank});
    return true;
}

void vbe_controller_info(PcRealRegs& r) {
    uint8_t* p = pc_mem((uint32_t{r.es} << 4) + pc_lo16(r.edi), 256);
    if (!p) return pc_set16(&r.eax, kVbeFailed);
    // Asked for separately, because a buffer near the end of memory may have room for 256 bytes
    // but not for 512; it then gets the short form.
    uint8_t* p512 = pc_mem((uint32_t{r.es} << 4) + pc_lo16(r.edi), 512);
    // A caller that asks for VBE 2.0 information ("VBE2") gets 512 bytes.
    const size_t size = (p512 && std::memcmp(p, "VBE2", 4) == 0) ? 512 : 256;
    // This wipes the caller's "VBE2" mark too, so the size has to be settled before it.
    std::memset(p, 0, size);
    std::memcpy(p, "VESA", 4);
    put16(p + 4, 0x0200);
    put32(p + 6, far_ptr(kOemString));
    put32(p + 0x0A, 0);  // capabilities: a fixed 6-bit DAC
    put32(p + 0x0E, far_ptr(kModeList));
    // Memory is reported in 64 KB blocks: 512 KB would be 8.
    put16(p + 0x12, static_cast<uint16_t>(PC_VIDEO_MEMORY / 0x10000));
    pc_set16(&r.eax, kVbeOk);
}

void vbe_mode_info(PcRealRegs& r) {
    const uint16_t mode = pc_lo16(r.ecx) & 0x1FF;
    uint8_t* p = pc_mem((uint32_t{r.es} << 4) + pc_lo16(r.edi), 256);
    if (!p || !listed(mode)) return pc_set16(&r.eax, kVbeFailed);
    std::memset(p, 0, 256);
    // The size given for any listed mode that is not one of the three below.
    uint16_t w = 640, h = 480;
    if (mode == 0x103) w = 800, h = 600;
    if (mode == 0x105) w = 1024, h = 768;
    if (mode == 0x107) w = 1280, h = 1024;
    const bool supported = mode == kSupportedMode;
    const bool lfb = supported && g_card.config.linear_buffer;
    // Supported, extra information, colour, graphics; bit 7: linear buffer.
    put16(p + 0x00, static_cast<uint16_t>((supported ? 0x1B : 0x1A) | (lfb ? 0x80 : 0)));
    p[0x02] = 0x07;  // window A: relocatable, readable, writeable
    p[0x03] = 0x00;  // no window B
    put16(p + 0x04, static_cast<uint16_t>(granularity_bytes() / 1024));
    put16(p + 0x06, 64);
    put16(p + 0x08, 0xA000);
    put16(p + 0x10, w);  // bytes per scan line
    put16(p + 0x12, w);
    put16(p + 0x14, h);
    p[0x16] = 8;
    p[0x17] = 16;
    p[0x18] = 1;  // planes
    p[0x19] = 8;  // bits per pixel
    p[0x1A] = 1;  // banks
    p[0x1B] = 4;  // packed pixel
    // A mode larger than the memory gives 0 pages, which must not become 255 by subtraction. With
    // 512 KB, 640x480 gives one page and so 0 further ones; 1280x1024 gives none and also reports
    // 0.
    const uint32_t pages = PC_VIDEO_MEMORY / (uint32_t{w} * h);
    p[0x1D] = static_cast<uint8_t>(pages ? pages - 1 : 0);  // image pages beyond the first
    p[0x1E] = 1;
    if (lfb) put32(p + 0x28, PC_LFB_PHYSICAL);
    pc_set16(&r.eax, kVbeOk);
}

void vbe_set_mode(PcRealRegs& r) {
    const uint16_t bx = pc_lo16(r.ebx);
    const uint16_t mode = bx & 0x1FF;
    // The flags share BX with the mode number: 0xC101 asks for mode 0x101 with the linear buffer
    // (bit 14) and with the memory kept (bit 15).
    const bool want_lfb = bx & 0x4000;
    const bool clear = !(bx & 0x8000);
    bool ok = !g_card.config.refuse_vbe_mode_sets;
    if (mode < 0x100) {
        ok = ok && (mode == 3 || (mode == 0x13 && g_card.config.vga)) && !want_lfb;
    } else {
        ok = ok && mode == kSupportedMode && listed(mode) && (!want_lfb || g_card.config.linear_buffer);
    }
    // A refused request changes nothing: mode, bank and picture stay.
    if (ok) set_mode(mode, clear);
    pc_set16(&r.eax, ok ? kVbeOk : kVbeFailed);
}

void vbe_window(PcRealRegs& r) {
    const uint8_t bh = pc_hi8(r.ebx);
    const uint8_t bl = pc_lo8(r.ebx);
    // BH chooses between moving the window (0) and asking for its position (1). A refused move
    // leaves the bank where it was.
    if (bh == 0) return pc_set16(&r.eax, move_window(bl, pc_lo16(r.edx)) ? kVbeOk : kVbeFailed);
    if (bh == 1 && bl == 0) {
        pc_set16(&r.edx, g_card.bank);
        return pc_set16(&r.eax, kVbeOk);
    }
    pc_set16(&r.eax, kVbeFailed);
}

void vbe_pm_interface(PcRealRegs& r) {
    if (!g_card.config.window_function || pc_lo8(r.ebx) != 0) return pc_set16(&r.eax, kVbeFailed);
    // The caller gets the table as a real-mode ES:DI pair, so the linear address is split into
    // segment and offset.
    r.es = static_cast<uint16_t>(kPmTable >> 4);
    pc_set16(&r.edi, static_cast<uint16_t>(kPmTable & 0xF));
    pc_set16(&r.ecx, kPmTableSize);
    pc_set16(&r.eax, kVbeOk);
}

// The protected-mode window function: BX = window, DX = bank, as 4F05h.
void pm_window_function(PcRealRegs& r) {
    pc_set16(&r.eax, move_window(pc_lo8(r.ebx), pc_lo16(r.edx)) ? kVbeOk : kVbeFailed);
}

void vbe(PcRealRegs& r) {
    switch (pc_lo8(r.eax)) {
    case 0x00: return vbe_controller_info(r);
    case 0x01: return vbe_mode_info(r);
    case 0x02: return vbe_set_mode(r);
    case 0x03:
        pc_set16(&r.ebx, g_card.mode);
        return pc_set16(&r.eax, kVbeOk);
    case 0x05: return vbe_window(r);
    case 0x0A: return vbe_pm_interface(r);
    default: return pc_set16(&r.eax, kVbeFailed);
    }
}

void put_in(const PcVideoCardConfig& config) {
    g_installed = true;
    g_card = Card{};
    // Must come before write_rom, which copies the mode list out of the card's configuration.
    g_card.config = config;
    write_rom();
    pc_set_code(kPmTable + kPmWindowFnOffset, config.window_function ? pm_window_function : nullptr);
    pc_set_real_int_handler(0x10, pc_video_bios);
}

// The machine's own card, put in on first use. Its memory and DAC are left as
// they are: whatever drew on the screen before keeps its picture and palette.
void install_default() {
    if (!g_installed) put_in(PcVideoCardConfig{});
}

}  // namespace

void pc_video_install(const PcVideoCardConfig& config) {
    put_in(config);
    // Unlike the default card, one installed here starts with a black palette and, through the
    // mode set below, empty memory.
    std::memset(pc_screen_dac(), 0, 768);
    set_mode(3, true);
}

const PcVideoCardConfig& pc_video_config() {
    install_default();
    return g_card.config;
}

void pc_video_bios(PcRealRegs& r) {
    install_default();
    const uint8_t ah = pc_hi8(r.eax);
    const uint8_t al = pc_lo8(r.eax);
    if (ah == 0x00) {  // set mode AL (bit 7: keep the memory)
        const uint8_t mode = al & 0x7F;
        // AL = 0x93 sets mode 0x13 and keeps the memory. A mode the card does not have is ignored
        // and the current one stays.
        if (mode == 3 || (mode == 0x13 && g_card.config.vga)) set_mode(mode, !(al & 0x80));
    } else if (ah == 0x0F) {  // current mode, columns, page
        // AH holds the columns and AL the mode: 0x5003 for mode 3, 0x2813 for mode 0x13. A VBE
        // mode number does not fit in AL, so 0x101 gives 0x50FF.
        pc_set16(&r.eax, static_cast<uint16_t>(((g_card.mode == 0x13 ? 40 : 80) << 8) |
                                               (g_card.mode < 0x100 ? g_card.mode : 0xFF)));
        r.ebx &= 0xFFFF00FFu;
    } else if (ah == 0x1A && al == 0x00) {  // display combination: a VGA with colour display
        // Without a VGA the registers come back unchanged, so AL is still 0 and not the 0x1A that
        // marks the call as supported.
        if (!g_card.config.vga) return;
        pc_set16(&r.eax, 0x001A);
        pc_set16(&r.ebx, 0x0008);
    } else if (ah == 0x4F && g_card.config.vbe) {
        vbe(r);
    }
}

bool pc_video_in(uint16_t port, uint8_t* value) {
    install_default();
    switch (port) {
    case 0x3C6: *value = 0xFF; return true;  // pixel mask
    case 0x3C7: *value = g_card.dac_reading ? 3 : 0; return true;
    case 0x3C8: *value = g_card.dac_write; return true;
    case 0x3C9: {
        *value = pc_screen_dac()[g_card.dac_read * 3 + g_card.dac_component];
        // Three reads make one entry, then the index steps on, so a caller can read a run of
        // colours after setting the index once. The 8-bit index wraps from 255 to 0, which keeps
        // the access within the 768 bytes.
        if (++g_card.dac_component == 3) {
            g_card.dac_component = 0;
            ++g_card.dac_read;
        }
        return true;
    }
    case 0x3DA: {
        // Taken from the host's clock alone: the last 1400 us of each 16667, from 15267 on, count
        // as retrace. A loop waiting for the bit to change therefore ends as time passes.
        const bool retrace = host_time_us() % kFrameUs >= kFrameUs - kRetraceUs;
        *value = retrace ? 0x09 : 0x00;
        return true;
    }
    default: return false;
    }
}

bool pc_video_out(uint16_t port, uint8_t value) {
    install_default();
    switch (port) {
    case 0x3C7:
        g_card.dac_read = value;
        g_card.dac_component = 0;
        g_card.dac_reading = true;
        return true;
    case 0x3C8:
        g_card.dac_write = value;
        g_card.dac_component = 0;
        g_card.dac_reading = false;
        return true;
    case 0x3C9:
        // Entry 5, third component, is byte 17. The mask keeps the table within 0..63, so a value
        // of 0x7F is stored as 0x3F.
        pc_screen_dac()[g_card.dac_write * 3 + g_card.dac_component] = value & 0x3F;  // a 6-bit DAC
        if (++g_card.dac_component == 3) {
            g_card.dac_component = 0;
            ++g_card.dac_write;
        }
        pc_screen_touch();
        return true;
    case 0x3C6: return true;
    default: return false;
    }
}

uint8_t* pc_video_window_memory(uint32_t offset, uint32_t size) {
    install_default();
    // Bank 2 with 64 KB granularity and offset 0x10 gives 0x20010. The pointer holds for the
    // current bank only and must be fetched again after a window move or mode set.
    const uint64_t at = uint64_t{g_card.bank} * granularity_bytes() + offset;
    // The whole range must fit in the window as well as in video memory; one that runs over either
    // end gives null, not a shortened piece.
    if (uint64_t{offset} + size > PC_VGA_WINDOW_SIZE || at + size > PC_VIDEO_MEMORY) return nullptr;
    return vram() + at;
}

// Counts from the start of video memory, whatever the bank, and does not ask whether the card's
// configuration offers a linear buffer.
uint8_t* pc_video_linear_memory(uint32_t offset, uint32_t size) {
    if (uint64_t{offset} + size > PC_VIDEO_MEMORY) return nullptr;
    return vram() + offset;
}

uint16_t pc_video_mode() {
    install_default();
    return g_card.mode;
}

// The accepted moves since the last mode set, oldest first. This is the card's own list, so later
// moves and mode sets change what the caller sees.
const std::vector<PcWindowMove>& pc_video_window_moves() { return g_card.moves; }
