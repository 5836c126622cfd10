// The extender's address space, DOS memory and DPMI services.
#include "platform/pc/dpmi.h"

#include "platform/headset/headset.h"
#include "platform/host/host.h"
#include "platform/pc/uart.h"
#include "platform/pc/video.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

// The first megabyte. The window at A0000h is the card's, not this array's.
alignas(16) uint8_t g_low[PC_FIRST_MB];

// Conventional memory that DOS can hand out: above DOS and the program's
// real-mode part, below the video window.
constexpr uint32_t kDosFirstSegment = 0x1000;
// The end is exclusive. Segments count 16-byte paragraphs, so A000h is linear A0000h and the range
// holds 9000h paragraphs, or 576 KB.
constexpr uint32_t kDosEndSegment = 0xA000;

// One allocated block, its start and length in paragraphs; the selector is the key by which it is
// freed.
struct DosBlock {
    uint16_t segment;
    uint16_t paragraphs;
    uint16_t selector;
};
std::vector<DosBlock> g_blocks;  // in segment order
uint16_t g_next_selector = 0x100;

// The linear address the frame buffer is mapped at (0 until mapped).
constexpr uint32_t kLfbLinear = 0x80000000u;
bool g_lfb_mapped = false;

// Bytes to report as free memory; a negative value means the host's own figure.
int64_t g_free_override = -1;

struct Code {
    uint32_t linear;
    PcRealIntHandler fn;
};
std::vector<Code> g_code;

PcRealIntHandler* real_handlers() {
    static PcRealIntHandler table[256] = {};
    static bool ready = false;
    if (!ready) {
        table[0x10] = pc_video_bios;
        // Set before the driver is loaded: a driver that registers its interrupt through
        // pc_set_real_int_handler comes back into this function, and would otherwise start the
        // set-up again.
        ready = true;
        // Resident drivers the player loaded before the game: the headset's.
        if (const char* path = host_setting("VARNO_HEADSET")) {
            std::string why;
            if (!headset_load(path, &why)) std::fprintf(stderr, "varno: VARNO_HEADSET %s: %s\n", path, why.c_str());
        }
    }
    return table;
}

// Takes 64-bit values so that a range near the top of the 32-bit space cannot wrap around and seem
// to fit.
bool within(uint64_t start, uint64_t size, uint64_t lo, uint64_t hi) {
    return start >= lo && start + size <= hi;
}

// The largest gap of conventional memory, and where the first gap of at
// least `want` paragraphs starts (0 when none).
uint32_t scan_gaps(uint32_t want, uint32_t* found) {
    uint32_t largest = 0;
    uint32_t at = kDosFirstSegment;
    *found = 0;
    auto gap = [&](uint32_t start, uint32_t end) {
        const uint32_t size = end - start;
        largest = std::max(largest, size);
        // 0 can stand for "none" because no gap starts below segment 1000h. The first gap that
        // fits wins, even if a later one fits more tightly.
        if (!*found && size >= want) *found = start;
    };
    // Relies on g_blocks being in segment order: each gap runs from the end of one block to the
    // start of the next. With blocks at 1000h and 1200h, each 100h long, the first real gap is
    // 1100h to 1200h.
    for (const DosBlock& b : g_blocks) {
        gap(at, b.segment);
        at = b.segment + b.paragraphs;
    }
    gap(at, kDosEndSegment);
    return largest;
}

// Hands out 100h, 108h and so on up to FFF0h, then starts again at 100h. After that wrap, a number
// that a live block still holds is passed over.
uint16_t new_selector() {
    for (;;) {
        const uint16_t s = g_next_selector;
        g_next_selector = static_cast<uint16_t>(g_next_selector >= 0xFFF0 ? 0x100 : g_next_selector + 8);
        if (std::none_of(g_blocks.begin(), g_blocks.end(), [s](const DosBlock& b) { return b.selector == s; }))
            return s;
    }
}

// MemAvailable of the host, in bytes; 0 when it cannot be read.
int64_t host_available() {
    FILE* f = std::fopen("/proc/meminfo", "r");
    if (!f) return 0;
    char line[128];
    long long kb = 0;
    while (std::fgets(line, sizeof line, f))
        if (std::sscanf(line, "MemAvailable: %lld kB", &kb) == 1) break;
    std::fclose(f);
    return kb > 0 ? kb * 1024 : 0;
}

}  // namespace

uint8_t* pc_mem(uint32_t linear, uint32_t size) {
    // The BIOS data area's table of serial ports comes from the host's devices.
    static bool ports_listed = false;
    if (!ports_listed && linear < 0x500) {
        // Set before the call, so that a pc_mem call for the same low memory from within it would
        // not list the ports again.
        ports_listed = true;
        pc_uart_list_ports();
    }
    // A range of 0 bytes is placed like its first byte.
    const uint64_t a = linear;
    const uint64_t n = size ? size : 1;
    if (within(a, n, 0, PC_VGA_WINDOW)) return g_low + linear;
    // The card's window is served by the video code, and so is the frame buffer below. Addresses
    // from B0000h to BFFFFh match no case and give null.
    if (within(a, n, PC_VGA_WINDOW, PC_VGA_WINDOW + PC_VGA_WINDOW_SIZE))
        return pc_video_window_memory(linear - PC_VGA_WINDOW, size);
    if (within(a, n, PC_BIOS_ROM, PC_FIRST_MB)) return g_low + linear;
    if (g_lfb_mapped && within(a, n, kLfbLinear, uint64_t{kLfbLinear} + PC_VIDEO_MEMORY))
        return pc_video_linear_memory(linear - kLfbLinear, size);
    return nullptr;
}

// Takes the first gap that fits and clears it. A request for 0 paragraphs fails, but still reports
// the largest gap, if largest is not null.
bool pc_dpmi_dos_alloc(uint16_t paragraphs, uint16_t* segment, uint16_t* selector, uint16_t* largest) {
    uint32_t at = 0;
    const uint32_t biggest = scan_gaps(paragraphs, &at);
    if (paragraphs == 0 || at == 0) {
        if (largest) *largest = static_cast<uint16_t>(std::min<uint32_t>(biggest, 0xFFFF));
        return false;
    }
    DosBlock b{static_cast<uint16_t>(at), paragraphs, new_selector()};
    // Inserted at its sorted place, since scan_gaps needs the blocks in segment order.
    g_blocks.insert(std::upper_bound(g_blocks.begin(), g_blocks.end(), b,
                                     [](const DosBlock& x, const DosBlock& y) { return x.segment < y.segment; }),
                    b);
    std::fill_n(g_low + uint32_t{b.segment} * 16, uint32_t{paragraphs} * 16, uint8_t{0});
    *segment = b.segment;
    *selector = b.selector;
    return true;
}

// Returns false for a selector that no block has. The bytes stay in place until a later allocation
// clears them.
bool pc_dpmi_dos_free(uint16_t selector) {
    auto it = std::find_if(g_blocks.begin(), g_blocks.end(), [selector](const DosBlock& b) { return b.selector == selector; });
    if (it == g_blocks.end()) return false;
    g_blocks.erase(it);
    return true;
}

bool pc_dpmi_real_int(uint8_t vector, PcRealRegs* regs, uint16_t stack_words) {
    if (!regs || stack_words != 0) return false;  // no real-mode stack to copy to
    // A vector without a handler still counts as success and leaves the registers as they were.
    if (PcRealIntHandler h = real_handlers()[vector]) h(*regs);
    return true;
}

bool pc_dpmi_free_info(PcDpmiFreeInfo* info) {
    if (!info) return false;
    int64_t bytes = g_free_override >= 0 ? g_free_override : host_available();
    // The upper limit is the largest whole number of 4096-byte pages that fits in 32 bits. A host
    // with 8 GB available reports FFFFF000h bytes, which is FFFFFh pages.
    bytes = std::clamp<int64_t>(bytes, 0, 0xFFFFF000);
    const uint32_t pages = static_cast<uint32_t>(bytes / 4096);
    *info = PcDpmiFreeInfo{static_cast<uint32_t>(bytes), pages, pages, pages, pages, pages, pages, pages, 0, {0, 0, 0}};
    return true;
}

bool pc_dpmi_map_physical(uint32_t physical, uint32_t size, uint32_t* linear) {
    if (!linear || size == 0 || !within(physical, size, PC_LFB_PHYSICAL, uint64_t{PC_LFB_PHYSICAL} + PC_VIDEO_MEMORY))
        return false;
    // One successful call opens the whole frame buffer to pc_mem, not just the range asked for.
    // The offset is kept: 1000h into the physical buffer becomes linear 80001000h.
    g_lfb_mapped = true;
    *linear = kLfbLinear + (physical - PC_LFB_PHYSICAL);
    return true;
}

// Going through real_handlers() sets up the default entries first, so they cannot later overwrite
// a handler set here.
void pc_set_real_int_handler(uint8_t vector, PcRealIntHandler handler) { real_handlers()[vector] = handler; }
PcRealIntHandler pc_get_real_int_handler(uint8_t vector) { return real_handlers()[vector]; }

// Removes the old entry first, so an address has at most one function; a null function just
// removes it.
void pc_set_code(uint32_t linear, PcRealIntHandler code) {
    g_code.erase(std::remove_if(g_code.begin(), g_code.end(), [linear](const Code& c) { return c.linear == linear; }),
                 g_code.end());
    if (code) g_code.push_back({linear, code});
}

// Matches only the exact address given to pc_set_code. It returns right after the call, so code
// that changes g_code while it runs does not upset the loop.
bool pc_call_code(uint32_t linear, PcRealRegs& regs) {
    for (const Code& c : g_code)
        if (c.linear == linear) {
            c.fn(regs);
            return true;
        }
    return false;
}

namespace {

constexpr uint64_t kDayHundredths = 24ull * 60 * 60 * 100;
uint64_t g_clock_offset = 0;  // hundredths added to the host's time of day

// Hundredths of a second since midnight by the host.
uint64_t host_hundredths() {
    uint64_t cs;
    if (host_is_headless()) {
        cs = host_time_us() / 10000;
    } else {
        timespec ts{};
        std::timespec_get(&ts, TIME_UTC);
        std::tm local{};
        const std::time_t t = ts.tv_sec;
        localtime_r(&t, &local);
        cs = ((uint64_t(local.tm_hour) * 60 + uint64_t(local.tm_min)) * 60 + uint64_t(local.tm_sec)) * 100 +
             uint64_t(ts.tv_nsec / 10000000);
    }
    // Keeps the result within one day, also when the headless host's virtual time has run past
    // midnight.
    return cs % kDayHundredths;
}

// Makes any number usable as a clock field: a negative one becomes 0 and a large one wraps, so
// hour 25 is 1.
uint64_t field(int v, int range) { return static_cast<uint64_t>(v < 0 ? 0 : v % range); }

}  // namespace

void pc_dos_time_of_day(int* hour, int* minute, int* second, int* hundredths) {
    // The offset can carry past midnight, hence the second wrap. A count of 4529678 splits into
    // 12:34:56.78.
    const uint64_t cs = (host_hundredths() + g_clock_offset) % kDayHundredths;
    *hundredths = static_cast<int>(cs % 100);
    *second = static_cast<int>(cs / 100 % 60);
    *minute = static_cast<int>(cs / 6000 % 60);
    *hour = static_cast<int>(cs / 360000);
}

void pc_dos_set_time_of_day(int hour, int minute, int second, int hundredths) {
    const uint64_t want =
        ((field(hour, 24) * 60 + field(minute, 60)) * 60 + field(second, 60)) * 100 + field(hundredths, 100);
    // A day is added before the subtraction so the unsigned value cannot go below zero. Setting
    // 00:00:10 when the host says 23:59:50 gives 1000 + 8640000 - 8639000 = 2000, an offset of 20
    // seconds.
    g_clock_offset = (want + kDayHundredths - host_hundredths()) % kDayHundredths;
}

void pc_dos_reset() { g_blocks.clear(); }

// The sum of all gaps, which can exceed the largest single block when memory is fragmented.
uint32_t pc_dos_free_paragraphs() {
    uint32_t total = kDosEndSegment - kDosFirstSegment;
    for (const DosBlock& b : g_blocks) total -= b.paragraphs;
    return total;
}

void pc_dpmi_set_free_bytes(int64_t bytes) { g_free_override = bytes; }
