// The VESA module.
#include "devices/vesa.h"

#include "platform/pc/pc.h"
#include "platform/pc/screen.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// Finds out through the video BIOS which modes the card offers, selects one and draws 8-bit pixels
// on it. vesa_detect fills vesa_modes, vesa_find_mode or vesa_select_mode copies one entry into
// vesa_current, and vesa_set_mode then switches the card, so they have to run in that order.
// Drawing follows vesa_current: a linear mode is addressed directly, while a banked mode goes
// through the 64 KB window at A0000h, moved by bank_write. The bank last asked for is kept per
// window, so asking for it again costs no call.
constexpr VesaMode kModeTable[VESA_MODE_COUNT] = {
    {320, 200, 0, 0x13, 0, 0, 0, 64, 0},     {640, 480, 0, 0x101, 0, 0, 0, 64, 0},
    {800, 600, 0, 0x103, 0, 0, 0, 64, 0},    {1024, 768, 0, 0x105, 0, 0, 0, 64, 0},
    {1280, 1024, 0, 0x107, 0, 0, 0, 64, 0},
};

constexpr const char* kCardNames[3] = {"None", "Vanilla VGA", "VESA Extensions"};

// AL = 4Fh says the function exists and AH = 0 that it worked, so one compare of AX tests both.
constexpr uint16_t kVbeOk = 0x004F;
constexpr uint32_t kWindowStart = 0xA0000;
constexpr uint32_t kWindowEnd = 0xB0000;
constexpr uint32_t kBankBytes = 65536;
constexpr int kMaxListedModes = 256;  // a mode list longer than this is broken

// The protected-mode window function (VBE 2.0), 0 when there is none.
uint32_t g_pm_window_fn = 0;

// The linear frame buffer: the physical address last mapped and its linear
// address, so that each physical address is mapped once.
uint32_t g_mapped_physical = 0;
uint32_t g_mapped_linear = 0;
bool g_linear_in_use = false;

// The DOS blocks the module holds: {real-mode segment, selector}.
struct HeldBlock {
    uint16_t segment;
    uint16_t selector;
};
// When all places are taken, vesa_dos_alloc gives the new block back and reports failure.
constexpr int kMaxHeld = 4;
HeldBlock g_held[kMaxHeld];
uint8_t g_held_count = 0;

uint16_t get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t get32(const uint8_t* p) { return get16(p) | (uint32_t{get16(p + 2)} << 16); }

PcRealRegs bios_call(uint32_t eax, uint32_t ebx = 0, uint32_t ecx = 0, uint32_t edx = 0) {
    PcRealRegs r;
    r.eax = eax;
    r.ebx = ebx;
    r.ecx = ecx;
    r.edx = edx;
    vesa_real_int(0x10, &r);
    return r;
}

void switch_bank(uint16_t bank, uint16_t* current, int16_t window, bool pm) {
    // After vesa_forget_bank *current holds VESA_NO_BANK, so even a request for bank 0 gets
    // through to the card.
    if (bank == *current) return;
    *current = bank;
    PcRealRegs r;
    // The same registers serve both ways in: the BIOS interrupt and the direct call of the card's
    // protected-mode function.
    r.eax = 0x4F05;
    r.ebx = static_cast<uint16_t>(window);  // BH = 0: set the window
    r.edx = bank;
    if (pm) {
        pc_call_code(g_pm_window_fn, r);
    } else {
        vesa_real_int(0x10, &r);
    }
}

// Copies n bytes to the screen memory at a linear address.
void put(uint32_t dest, const uint8_t* src, uint32_t n) {
    if (n == 0) return;
    if (uint8_t* p = pc_mem(dest, n)) std::memcpy(p, src, n);
}

void fill(uint32_t dest, uint8_t colour, uint32_t n) {
    if (n == 0) return;
    if (uint8_t* p = pc_mem(dest, n)) std::memset(p, colour, n);
}

// Clips a blit to the current mode; false when nothing of it is on screen.
bool clip_blit(int* sx, int* sy, int* w, int* h, int* dx, int* dy) {
    // The sums are 64-bit, so a large dx + w cannot overflow. With dx = -10, w = 100 and a
    // 320-pixel mode, left is 10 and right is 90: sx moves on by 10, dx becomes 0 and w becomes
    // 90.
    const int64_t left = std::max(0, -*dx);
    const int64_t top = std::max(0, -*dy);
    const int64_t right = std::min<int64_t>(int64_t{*dx} + *w, vesa_current.width);
    const int64_t bottom = std::min<int64_t>(int64_t{*dy} + *h, vesa_current.height);
    // Tested before anything is written back, so a rejected blit leaves the caller's values as
    // they were.
    if (*w <= 0 || *h <= 0 || right <= int64_t{*dx} + left || bottom <= int64_t{*dy} + top) return false;
    *sx += static_cast<int>(left);
    *sy += static_cast<int>(top);
    *dx += static_cast<int>(left);
    *dy += static_cast<int>(top);
    *w = static_cast<int>(right - *dx);
    *h = static_cast<int>(bottom - *dy);
    return true;
}

// The bank routine for window table entry `index` (beyond the table: none).
void bank_entry(int index) {
    // Running past the table is normal: blit_banked asks for the next bank as soon as one is full,
    // even when the picture ends there.
    if (index >= 0 && index < VESA_WINDOW_ENTRIES && vesa_current.bank_write)
        vesa_current.bank_write(vesa_current.window_table[index]);
}

// Expects a rectangle already clipped by clip_blit: w must not exceed bytes_per_line, or
// screen_gap would wrap. A row may cross one bank edge at most, as w is far below 64 KB.
void blit_banked(const uint8_t* s, int w, int h, int stride, uint32_t offset) {
    const uint32_t start = vesa_current.screen_start;
    const uint32_t end = vesa_current.screen_end;
    const uint32_t screen_gap = static_cast<uint32_t>(vesa_current.bytes_per_line - w);
    uint32_t d = start + offset % kBankBytes;
    // Always the entry after the one shown, so each bank edge met below just takes the next.
    int next = static_cast<int>(offset / kBankBytes);
    bank_entry(next++);
    for (int row = 0; row < h; ++row) {
        // The row reaches the window's end and is split. With 640-byte lines, row 102 starts at
        // offset 65280: 256 bytes finish bank 0 and 384 go to the start of bank 1. A row ending
        // exactly at the edge leaves 0 bytes for the second put, which skips them.
        if (d + static_cast<uint32_t>(w) >= end) {
            const uint32_t n = end - d;
            put(d, s, n);
            bank_entry(next++);
            d = start;
            put(d, s + n, w - n);
            d += w - n;
        } else {
            put(d, s, w);
            d += w;
        }
        s += stride;
        d += screen_gap;
        // The gap between rows can cross the edge too. Subtracting 64 KB, rather than going back
        // to start, keeps the distance already covered in the next bank.
        if (d >= end) {
            d -= kBankBytes;
            bank_entry(next++);
        }
    }
}

}  // namespace

VesaMode vesa_modes[VESA_MODE_COUNT] = {kModeTable[0], kModeTable[1], kModeTable[2], kModeTable[3], kModeTable[4]};
int32_t vesa_card_type = VESA_CARD_NONE;
VesaCurrentMode vesa_current = {};
uint16_t vesa_write_bank = VESA_NO_BANK;
uint16_t vesa_read_bank = VESA_NO_BANK;
uint8_t vesa_graphics = 0;

// Forgetting the write bank is enough for vesa_blit and vesa_clear, since they switch through
// bank_write alone.
void vesa_forget_bank() { vesa_write_bank = VESA_NO_BANK; }

uint8_t vesa_is_vga() {
    const PcRealRegs r = bios_call(0x1A00);
    const uint8_t bl = pc_lo8(r.ebx);
    // AL = 1Ah shows that the BIOS knows the call at all; only then does BL name the active
    // display, 7 and 8 being a VGA with a monochrome or colour monitor.
    return pc_lo8(r.eax) == 0x1A && (bl == 7 || bl == 8);
}

void vesa_detect(int try_vesa) {
    vesa_card_type = VESA_CARD_NONE;
    g_pm_window_fn = 0;
    // Starting from the constant table drops what an earlier detection found, so a failed query
    // leaves at most the VGA mode.
    for (int i = 0; i < VESA_MODE_COUNT; ++i) {
        vesa_modes[i] = kModeTable[i];
        vesa_modes[i].set_function = 0;
    }
    if (vesa_is_vga()) {
        vesa_modes[0].set_function = 0x13;
        vesa_card_type = VESA_CARD_VGA;
    }
    // Comes last because it raises the card type from VGA to VESA when at least one mode is
    // usable; otherwise the result above stands.
    if (try_vesa) vesa_query_modes();
}

uint8_t vesa_query_modes() {
    // 11h paragraphs are 272 bytes, enough for the 256 read below. The block is used for the
    // controller's answer and then for each mode's, and every way out frees it.
    const uint32_t block = vesa_dos_alloc(0x11);
    if (!block) return 0;
    const uint16_t segment = static_cast<uint16_t>(block >> 4);
    PcRealRegs r;
    r.eax = 0x4F00;
    r.es = segment;
    vesa_real_int(0x10, &r);
    const uint8_t* info = pc_mem(block, 256);
    if (pc_lo16(r.eax) != kVbeOk || !info) {
        vesa_dos_free(block);
        return 0;
    }
    // The controller's mode list, read through the first megabyte.
    uint32_t at = pc_far_to_linear(get32(info + 0x0E));
    // The bound stops the walk when the list has no FFFFh end mark.
    for (int n = 0; n < kMaxListedModes; ++n, at += 2) {
        const uint8_t* p = pc_mem(at, 2);
        if (!p || get16(p) == 0xFFFF) break;
        for (int i = 1; i < VESA_MODE_COUNT; ++i)
            if (get16(p) == vesa_modes[i].mode_number) vesa_modes[i].set_function = 0x4F02;
    }
    uint8_t answered = 0;
    // Being listed is not enough: a mode stays only if the BIOS also describes it and sets
    // attribute bit 0, supported. The others go back to set_function 0, which vesa_find_mode
    // skips.
    for (int i = 1; i < VESA_MODE_COUNT; ++i) {
        VesaMode& m = vesa_modes[i];
        uint8_t* mi = pc_mem(block, 256);
        // The block still holds the previous answer; without clearing, fields this call leaves
        // unwritten would carry over.
        std::memset(mi, 0, 256);
        PcRealRegs q;
        q.eax = 0x4F01;
        q.ecx = static_cast<uint32_t>(m.mode_number);
        q.es = segment;
        vesa_real_int(0x10, &q);
        const uint16_t attributes = get16(mi);
        if (m.set_function != 0 && pc_lo16(q.eax) == kVbeOk && (attributes & 1)) {
            const uint8_t win_a = mi[2];
            // Window A is taken if it exists (bit 0) and can be written (bit 2), else window B.
            // The read window is chosen alike with bit 1.
            m.write_window = (win_a & 0x05) == 0x05 ? 0 : 1;
            m.read_window = (win_a & 0x03) == 0x03 ? 0 : 1;
            m.bytes_per_line = get16(mi + 0x10);
            m.granularity_kb = get16(mi + 0x04);
            // Attribute bit 7 says that the mode has a linear frame buffer; without it the address
            // field is not used.
            m.lfb_physical = (attributes & 0x80) ? get32(mi + 0x28) : 0;
            answered = 1;
        } else {
            m.set_function = 0;
        }
    }
    if (answered) {
        g_pm_window_fn = 0;
        PcRealRegs pm;
        pm.eax = 0x4F0A;
        vesa_real_int(0x10, &pm);
        if (pc_lo16(pm.eax) == kVbeOk) {
            // ES:DI points at a table whose first word is the offset of the window function from
            // the table itself. A table at C1234h whose first word is 8 gives C123Ch.
            const uint32_t table = (uint32_t{pm.es} << 4) + pc_lo16(pm.edi);
            if (const uint8_t* t = pc_mem(table, 2)) g_pm_window_fn = table + get16(t);
        }
        vesa_card_type = VESA_CARD_VESA;
    }
    vesa_dos_free(block);
    return answered;
}

// Height comes before width. The table runs from small to large, so the first fit is the smallest:
// with 640x480 absent, a request for it selects 800x600. This changes vesa_current, but the card
// only at vesa_set_mode; when nothing fits, vesa_current is left alone.
uint8_t vesa_find_mode(int height, int width) {
    for (int i = 0; i < VESA_MODE_COUNT; ++i) {
        const VesaMode& m = vesa_modes[i];
        if (m.set_function != 0 && m.width >= width && m.height >= height) {
            vesa_select_mode(i);
            return 1;
        }
    }
    return 0;
}

// Works out how the mode will be reached, without switching the card: mode 13h directly, a VBE
// mode through its linear frame buffer if that can be mapped, else through the banked window. An
// index outside the table changes nothing.
void vesa_select_mode(int index) {
    if (index < 0 || index >= VESA_MODE_COUNT) return;
    const VesaMode& m = vesa_modes[index];
    VesaCurrentMode& c = vesa_current;
    c.banked = 0;
    c.set_function = m.set_function;
    c.mode_number = m.mode_number;
    c.write_window = m.write_window;
    c.read_window = m.read_window;
    c.width = m.width;
    c.height = m.height;
    c.bytes_per_line = m.bytes_per_line;
    c.screen_start = kWindowStart;
    c.screen_end = kWindowEnd;
    c.bank_write = c.bank_read = nullptr;
    g_linear_in_use = false;
    const int32_t line = m.bytes_per_line ? m.bytes_per_line : m.width;
    bool linear = index == 0;  // mode 13h needs no banking
    if (!linear && vesa_card_type == VESA_CARD_VESA && m.lfb_physical) {
        const uint32_t size = static_cast<uint32_t>(line) * static_cast<uint32_t>(m.height);
        if (m.lfb_physical != g_mapped_physical || !g_mapped_linear) {
            uint32_t lin = 0;
            if (pc_dpmi_map_physical(m.lfb_physical, size, &lin) && lin) {
                g_mapped_physical = m.lfb_physical;
                g_mapped_linear = lin;
            } else {
                // A failed mapping is forgotten, so this mode falls back to banking and a later
                // selection tries again.
                g_mapped_physical = g_mapped_linear = 0;
            }
        }
        if (g_mapped_linear) {
            // Bit 14 of the mode number asks the VBE for the linear frame buffer: 101h becomes
            // 4101h.
            c.mode_number |= 0x4000;
            c.screen_start = g_mapped_linear;
            c.screen_end = g_mapped_linear + size;
            g_linear_in_use = true;
            linear = true;
        }
    }
    if (!linear) {
        c.banked = 1;
        const bool pm = g_pm_window_fn != 0;
        c.bank_write = pm ? vesa_bank_a_pm : vesa_bank_a_int10;
        // With one window for both uses, reading shares the write routine and so its remembered
        // bank. Two separate records for one window would go stale as soon as the other moved it.
        c.bank_read = c.write_window == c.read_window ? c.bank_write : (pm ? vesa_bank_b_pm : vesa_bank_b_int10);
    }
    c.window_size = c.screen_end - c.screen_start;
    if (c.bytes_per_line == 0) c.bytes_per_line = c.width;
    if (c.banked) {
        // Window positions count in granules, and an unknown granularity is taken as 64 KB. With
        // 16 KB granules step is 4, so entry 2 holds 8, and 8 x 16 KB is 128 KB, the start of the
        // third bank.
        const int gran = m.granularity_kb ? m.granularity_kb : 64;
        const int step = 64 / gran;
        for (int k = 0; k < VESA_WINDOW_ENTRIES; ++k) c.window_table[k] = static_cast<uint16_t>(k * step);
    }
}

int vesa_set_mode() {
    vesa_graphics = 1;
    const PcRealRegs r = bios_call(static_cast<uint32_t>(vesa_current.set_function),
                                   static_cast<uint32_t>(vesa_current.mode_number));
    // A mode set moves the windows, so the remembered banks no longer hold.
    vesa_write_bank = vesa_read_bank = VESA_NO_BANK;
    if (vesa_current.set_function == 0x4F02) return pc_lo16(r.eax) == kVbeOk;
    // The VGA's mode set answers nothing: ask which mode is now current.
    const PcRealRegs now = bios_call(0x0F00);
    return vesa_current.set_function != 0 && pc_lo8(now.eax) == (vesa_current.set_function & 0xFF);
}

void vesa_text_mode() {
    vesa_graphics = 0;
    bios_call(0x0003);
}

// The result is of two kinds, told apart by vesa_bank_routine: null means screen memory, otherwise
// it is the table inside vesa_current, which the next vesa_select_mode overwrites.
const void* vesa_window_table() {
    if (!vesa_current.banked) return pc_mem(vesa_current.screen_start, vesa_current.window_size);
    return vesa_current.window_table;
}

VesaBankRoutine vesa_bank_routine() { return vesa_current.banked ? vesa_current.bank_write : nullptr; }

int32_t vesa_bytes_per_line() { return vesa_current.bytes_per_line; }

void vesa_blit(const uint8_t* src, int sx, int sy, int w, int h, int stride, int dx, int dy) {
    if (!src || !clip_blit(&sx, &sy, &w, &h, &dx, &dy)) return;
    const uint8_t* s = src + static_cast<ptrdiff_t>(sy) * stride + sx;
    const uint32_t offset = static_cast<uint32_t>(dy) * static_cast<uint32_t>(vesa_current.bytes_per_line) +
                            static_cast<uint32_t>(dx);
    if (vesa_current.banked) {
        blit_banked(s, w, h, stride, offset);
    } else {
        uint32_t d = vesa_current.screen_start + offset;
        for (int row = 0; row < h; ++row, s += stride, d += static_cast<uint32_t>(vesa_current.bytes_per_line))
            put(d, s, static_cast<uint32_t>(w));
    }
    pc_screen_touch();
}

void vesa_clear(uint8_t colour) {
    // Covers whole lines, padding included. At 640x480 with 640-byte lines that is 307200 bytes:
    // four full banks and 45056 bytes of a fifth. The linear case is capped at the mapped size.
    uint32_t left = static_cast<uint32_t>(vesa_current.bytes_per_line) * static_cast<uint32_t>(vesa_current.height);
    if (!vesa_current.banked) {
        fill(vesa_current.screen_start, colour, std::min(left, vesa_current.window_size));
    } else {
        for (int k = 0; left > 0 && k < VESA_WINDOW_ENTRIES; ++k) {
            bank_entry(k);
            const uint32_t n = std::min(left, vesa_current.window_size);
            fill(vesa_current.screen_start, colour, n);
            left -= n;
        }
    }
    pc_screen_touch();
}

void vesa_show_frame() { pc_screen_present(); }

void vesa_set_palette(const uint8_t* palette) {
    // No interrupt may come between an index and its three components.
    pc_disable_interrupts();
    for (int i = 0; i < 256; ++i) {
        pc_outb(0x3C8, static_cast<uint8_t>(i));
        pc_outb(0x3C9, palette[i * 3]);
        pc_outb(0x3C9, palette[i * 3 + 1]);
        pc_outb(0x3C9, palette[i * 3 + 2]);
    }
    pc_enable_interrupts();
}

char* vesa_describe(char* text, size_t size) {
    if (!text || size == 0) return text;
    const int type = vesa_card_type >= 0 && vesa_card_type <= 2 ? vesa_card_type : 0;
    const char* how = "";
    if (type == VESA_CARD_VESA) {
        if (!vesa_bank_routine()) {
            how = " using 32 bit linear buffering.";
        } else if (g_pm_window_fn) {
            how = " with 32 bit banking.";
        }
    }
    std::snprintf(text, size, "%s%s", kCardNames[type], how);
    return text;
}

// Takes effect at the next vesa_select_mode, which builds the window table, and lasts until
// vesa_detect fills the modes again.
void vesa_set_granularity(int kb) {
    for (VesaMode& m : vesa_modes) m.granularity_kb = kb;
}

void vesa_bank_a_int10(uint16_t bank) { switch_bank(bank, &vesa_write_bank, vesa_current.write_window, false); }
void vesa_bank_b_int10(uint16_t bank) { switch_bank(bank, &vesa_read_bank, vesa_current.read_window, false); }
void vesa_bank_a_pm(uint16_t bank) { switch_bank(bank, &vesa_write_bank, vesa_current.write_window, true); }
void vesa_bank_b_pm(uint16_t bank) { switch_bank(bank, &vesa_read_bank, vesa_current.read_window, true); }

uint32_t vesa_dos_alloc(uint16_t paragraphs) {
    uint16_t segment = 0, selector = 0, largest = 0;
    if (!pc_dpmi_dos_alloc(paragraphs, &segment, &selector, &largest)) return 0;
    // Low segments are refused, and so is a block that g_held has no place for, since
    // vesa_dos_free could not find its selector later.
    if (segment <= 0x40 || g_held_count >= kMaxHeld) {
        pc_dpmi_dos_free(selector);
        return 0;
    }
    g_held[g_held_count++] = {segment, selector};
    return uint32_t{segment} * 16;
}

// Takes the linear address vesa_dos_alloc gave and finds the selector DPMI needs by its segment.
// An address not held is ignored.
void vesa_dos_free(uint32_t linear) {
    for (int i = 0; i < g_held_count; ++i) {
        if (g_held[i].segment != linear / 16) continue;
        pc_dpmi_dos_free(g_held[i].selector);
        // The last entry fills the gap; the order of the list has no meaning.
        g_held[i] = g_held[--g_held_count];
        return;
    }
}

int vesa_real_int(uint8_t vector, PcRealRegs* regs) {
    regs->ss = regs->sp = 0;  // the host supplies the stack
    return pc_dpmi_real_int(vector, regs, 0) ? 1 : 0;
}

uint32_t vesa_dos_largest() {
    PcDpmiFreeInfo info{};
    if (!pc_dpmi_free_info(&info)) return 0;
    const uint64_t pages = 4096;
    uint64_t least = info.largest_free;
    // The smallest of the limits counts. The product is 64-bit because 100000h pages x 4096 would
    // wrap to 0 in 32 bits and look like no memory.
    for (uint32_t p : {info.max_locked_pages, info.unlocked_pages, info.free_pages, info.free_linear_pages})
        least = std::min<uint64_t>(least, p * pages);
    return static_cast<uint32_t>(least);
}
