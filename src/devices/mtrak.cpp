// The Maxtrak head tracker.
#include "devices/mtrak.h"

#include "core/err.h"
#include "devices/clock.h"
#include "platform/host/host.h"
#include "platform/pc/pc.h"

#include <cstring>

namespace {

// Drives a serial head tracker by polling UART registers. Initialising picks the port, sets the
// line, wakes and identifies the device and sends the first request; each read then takes the
// sample already waiting and asks for the next. The port base and the centre are shared state:
// with base 0, sending, receiving and flushing do nothing, and the centre is subtracted from each
// good reading.
constexpr const char* kModule = "Maxtrak tracking device";
constexpr uint16_t kComBase[4] = {0x3F8, 0x2F8, 0x3E8, 0x2E8};
// Offsets from the port base. Offsets 0 and 1 reach the baud divisor while bit 7 of the line
// control register is set.
enum : uint16_t { kData = 0, kDivisorHigh = 1, kFifo = 2, kLineControl = 3, kLineStatus = 5 };
constexpr double kYawFactor = 0.010986328125;     // 360 / 32768
constexpr double kAngleFactor = 0.0054931640625;  // 180 / 32768
// Bounds on waits that a device could otherwise make endless: the transmitter
// that never empties, a device that never stops sending, a clock that stands.
constexpr uint64_t kWaitLimitUs = 1000000;
constexpr int kFlushLimit = 1024;

uint16_t g_base = 0;
double g_centre_yaw = 0.0, g_centre_pitch = 0.0, g_centre_roll = 0.0;

uint8_t in(uint16_t reg) { return pc_inb(static_cast<uint16_t>(g_base + reg)); }
void out(uint16_t reg, uint8_t v) { pc_outb(static_cast<uint16_t>(g_base + reg), v); }
bool data_ready() { return in(kLineStatus) & 0x01; }

// One wake-up and identification: R, the line at 9600, X, and "CTM" back.
bool identify() {
    mtrak_send('X');
    host_delay_ms(100);
    uint8_t reply[3] = {0, 0, 0};
    // Fewer than three bytes fail before the comparison, so a partial answer is never accepted.
    return mtrak_receive(reply, 3, 5) == 3 && std::memcmp(reply, "CTM", 3) == 0;
}

// Asks for one byte more than a sample holds: a surplus byte makes the count 7, and the callers'
// test for exactly 6 then fails. With no delay it takes only what has already arrived.
int sample(uint8_t buffer[MTRAK_SAMPLE_BYTES + 1]) { return mtrak_receive(buffer, MTRAK_SAMPLE_BYTES + 1, 0); }

}  // namespace

uint16_t mtrak_base() { return g_base; }

void mtrak_forget() {
    g_base = 0;
    g_centre_yaw = g_centre_pitch = g_centre_roll = 0.0;
}

// Checks the arguments before touching the port, and the first bad one decides the code. For 9600
// baud, 8 bits and 1 stop bit the divisor is 12 and the control byte 3. mtrak_init must have set
// the base first.
int mtrak_set_line(uint32_t baud, int data_bits, int stop_bits, int parity) {
    int error = 0;
    const char* why = nullptr;
    if (baud == 0) {
        error = 3, why = "0 baud reported";
    } else if (parity != 0) {
        error = 4, why = "Bad parity reported";
    } else if (data_bits < 5 || data_bits > 8) {
        error = 5, why = "Bad number of bits reported";
    } else if (stop_bits != 1 && stop_bits != 2) {
        error = 6, why = "Bad number of stop bits reported";
    }
    if (error) {
        err_log(kModule, why);
        return error;
    }
    const uint8_t control = static_cast<uint8_t>((data_bits - 5) + (stop_bits == 2 ? 4 : 0));
    const uint32_t divisor = 115200 / baud;
    // While bit 7 is set, the data register means the divisor; interrupts stay off so that no
    // handler runs in between.
    pc_disable_interrupts();
    out(kLineControl, static_cast<uint8_t>(control | 0x80));
    out(kData, static_cast<uint8_t>(divisor & 0xFF));
    out(kDivisorHigh, static_cast<uint8_t>((divisor >> 8) & 0xFF));
    out(kLineControl, control);
    pc_enable_interrupts();
    return 0;
}

// The two top bits select the trigger level and bit 0 turns the FIFO on; a level other than 1, 4,
// 8 or 14 turns it off.
int mtrak_set_fifo(int trigger) {
    const uint8_t v = trigger == 1 ? 0x01 : trigger == 4 ? 0x41 : trigger == 8 ? 0x81 : trigger == 14 ? 0xC1 : 0x00;
    out(kFifo, v);
    return trigger;
}

void mtrak_send(uint8_t byte) {
    if (!g_base) return;
    // The holding register must be free, or the byte before would be lost.
    const uint64_t start = host_time_us();
    while (!(in(kLineStatus) & 0x20) && host_time_us() - start < kWaitLimitUs) clock_idle();
    out(kData, byte);
}

// Stops at the first byte that is not there and returns how many came. The delay precedes each
// byte, giving it time to arrive.
int mtrak_receive(uint8_t* buffer, int count, int delay_ms) {
    int n = 0;
    if (!g_base) return 0;
    for (; n < count; ++n) {
        if (delay_ms > 0) host_delay_ms(static_cast<uint32_t>(delay_ms));
        if (!data_ready()) break;
        buffer[n] = in(kData);
    }
    return n;
}

int mtrak_flush() {
    int n = 0;
    if (!g_base) return 0;
    while (n < kFlushLimit && data_ready()) {
        in(kData);
        ++n;
        // Gives a byte still on the line time to arrive, so the loop does not end in the middle of
        // a transmission.
        host_delay_ms(5);
    }
    return n;
}

// The outputs are left alone on false. Bytes 0x20 0x00 are 8192, a yaw of -90; for pitch, 0x40
// 0x00 is 16384 - 32768 = -16384, which gives 90.
bool mtrak_sample_angles(const uint8_t s[MTRAK_SAMPLE_BYTES], double* yaw, double* pitch, double* roll) {
    if ((s[0] | s[2] | s[4]) & 0x80) return false;
    const int yaw_raw = (s[0] << 8) | s[1];
    const int pitch_raw = ((s[2] << 8) | s[3]) - 32768;
    const int roll_raw = ((s[4] << 8) | s[5]) - 32768;
    *yaw = yaw_raw * kYawFactor * -1.0;
    *pitch = pitch_raw * kAngleFactor * -1.0;
    *roll = roll_raw * kAngleFactor * -1.0;
    return true;
}

int mtrak_init(int com) {
    if (com < 1 || com > 4) {
        err_log(kModule, "Bad com port reported");
        return 1;
    }
    g_base = kComBase[com - 1];
    mtrak_set_line(19200, 8, 1, 0);
    mtrak_set_fifo(14);
    mtrak_send('R');
    mtrak_set_line(9600, 8, 1, 0);
    host_delay_ms(100);
    mtrak_flush();
    // The second attempt sends the reset at 9600 instead of 19200, for a device already listening
    // at that speed.
    if (!identify()) {
        mtrak_set_line(9600, 8, 1, 0);
        mtrak_set_fifo(14);
        mtrak_send('R');
        host_delay_ms(100);
        mtrak_flush();
        if (!identify()) return 2;
    }
    for (const char c : {'F', 'G', 'P', 'N'}) mtrak_send(static_cast<uint8_t>(c));
    host_delay_ms(100);
    mtrak_flush();
    mtrak_send('S');
    return 0;
}

// Does not wait: a sample that is not complete yet gives 7. The outputs are written on success
// only, and each path ends by asking for another sample.
int mtrak_read(double* yaw, double* pitch, double* roll) {
    uint8_t s[MTRAK_SAMPLE_BYTES + 1];
    if (sample(s) != MTRAK_SAMPLE_BYTES) {
        mtrak_send('S');
        return 7;
    }
    double y = 0, p = 0, r = 0;
    if (!mtrak_sample_angles(s, &y, &p, &r)) {
        // Out of step: what came before is dropped, so the next sample starts on a boundary.
        mtrak_flush();
        mtrak_send('S');
        return 8;
    }
    *yaw = y - g_centre_yaw;
    *pitch = p - g_centre_pitch;
    *roll = r - g_centre_roll;
    mtrak_send('S');
    return 0;
}

int mtrak_centre() {
    uint8_t s[MTRAK_SAMPLE_BYTES + 1];
    int n = sample(s);
    if (n != MTRAK_SAMPLE_BYTES) {
        // Gives the requested sample up to 10 clock ticks to arrive. Host time also bounds the
        // wait, since the tick count may stand still.
        const int32_t start = clock_now();
        const uint64_t started = host_time_us();
        while (clock_now() - start < 10 && host_time_us() - started < kWaitLimitUs) clock_idle();
        n = sample(s);
    }
    if (n != MTRAK_SAMPLE_BYTES) {
        mtrak_send('S');
        return 7;
    }
    double y = 0, p = 0, r = 0;
    if (!mtrak_sample_angles(s, &y, &p, &r)) {
        err_log("centering", "bad data");
        mtrak_send('S');
        return 8;
    }
    // Stored only after a good sample, so a failed call keeps the earlier centre.
    g_centre_yaw = y;
    g_centre_pitch = p;
    g_centre_roll = r;
    mtrak_send('S');
    return 0;
}

void mtrak_close() {
    // Lets the sample still on request arrive, so that the flush removes it.
    host_delay_ms(100);
    mtrak_flush();
}
