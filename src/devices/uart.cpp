// The serial-port driver. The port's interrupt is serviced by a protected-mode
// handler of the program; the rings live in DOS memory, as the real-mode
// handler of a DOS machine would need them. This PC runs no real-mode code, so
// the handler's block holds only its data block and no real-mode vector is
// hooked.
#include "devices/uart.h"

#include "devices/clock.h"
#include "platform/host/host.h"
#include "platform/pc/dpmi.h"

#include <cstring>

namespace {

// Register offsets from the port's base. Two of them change meaning: while bit 7 of the line
// control register is set, kData and kIntEnable reach the low and high byte of the baud divisor,
// and a write to kIntId goes to the FIFO control register.
enum : uint16_t { kData, kIntEnable, kIntId, kLineControl, kModemControl, kLineStatus, kModemStatus };
constexpr uint16_t kPicMask = 0x21;
constexpr uint32_t kBiosComTable = 0x400;
// The rate at divisor 1; a divisor of 12 gives 9600 baud.
constexpr uint32_t kClock = 115200;
constexpr uint64_t kWaitLimitUs = 1000000;  // the longest a wait for the transmitter lasts
constexpr int kServiceRounds = 64;          // bounds a UART that never stops reporting

// The four slots, one per index: which port owns it.
UartPort* g_slots[4] = {};

// Ring header fields.
enum : uint32_t { kRead = 0, kWrite = 2, kCount = 4, kSize = 6, kSegment = 8 };

// Reads a little-endian word; an address that pc_mem cannot map reads as 0, which makes a ring
// look empty.
uint16_t peek16(uint32_t linear) {
    const uint8_t* p = pc_mem(linear, 2);
    return p ? static_cast<uint16_t>(p[0] | (p[1] << 8)) : 0;
}

void poke16(uint32_t linear, uint16_t v) {
    if (uint8_t* p = pc_mem(linear, 2)) {
        p[0] = static_cast<uint8_t>(v & 0xFF);
        p[1] = static_cast<uint8_t>(v >> 8);
    }
}

uint8_t inp(const UartPort* port, uint16_t reg) { return pc_inb(static_cast<uint16_t>(port->base + reg)); }
void outp(const UartPort* port, uint16_t reg, uint8_t v) { pc_outb(static_cast<uint16_t>(port->base + reg), v); }

uint16_t flags_of(const UartPort* port) { return peek16(port->handler + UART_DATA_FLAGS); }
void set_flags(const UartPort* port, uint16_t f) { poke16(port->handler + UART_DATA_FLAGS, f); }
// Bits are set first and cleared second, so a bit named in both arguments ends up clear.
void change_flags(const UartPort* port, uint16_t set, uint16_t clear) {
    set_flags(port, static_cast<uint16_t>((flags_of(port) | set) & ~clear));
}

uint16_t ring_get(const UartRing& r, uint32_t field) { return peek16(r.header + field); }
void ring_set(const UartRing& r, uint32_t field, uint16_t v) { poke16(r.header + field, v); }

void ring_empty(const UartRing& r) {
    ring_set(r, kRead, 0);
    ring_set(r, kWrite, 0);
    ring_set(r, kCount, 0);
}

// Appends a byte; false when the ring is full.
bool ring_push(const UartRing& r, uint8_t byte) {
    const uint16_t size = ring_get(r, kSize), count = ring_get(r, kCount), at = ring_get(r, kWrite);
    // The count, not the two positions, tells a full ring from an empty one, since read and write
    // positions are equal in both cases. The test also rejects a zero size before the modulo
    // below.
    if (count >= size || at >= size) return false;
    uint8_t* p = pc_mem(r.bytes + at, 1);
    if (!p) return false;
    *p = byte;
    // The position wraps at the ring's size: in a ring of 4, a write at 3 moves on to 0.
    ring_set(r, kWrite, static_cast<uint16_t>((at + 1) % size));
    ring_set(r, kCount, static_cast<uint16_t>(count + 1));
    return true;
}

// Takes the oldest byte, or -1 when the ring is empty.
int ring_pop(const UartRing& r) {
    // The header is read, changed and written back in separate steps, so uart_put and uart_get
    // turn interrupts off around ring calls; otherwise uart_service could change the count in
    // between.
    const uint16_t size = ring_get(r, kSize), count = ring_get(r, kCount), at = ring_get(r, kRead);
    if (count == 0 || at >= size) return -1;
    const uint8_t* p = pc_mem(r.bytes + at, 1);
    if (!p) return -1;
    ring_set(r, kRead, static_cast<uint16_t>((at + 1) % size));
    ring_set(r, kCount, static_cast<uint16_t>(count - 1));
    return *p;
}

// A DOS block of `bytes` bytes: its linear address, or 0.
uint32_t dos_block(uint32_t bytes, uint16_t* segment, uint16_t* selector) {
    uint16_t largest = 0;
    // DOS memory is handed out in 16-byte paragraphs, so sizes round up: 17 bytes take 2
    // paragraphs. The count must fit in 16 bits.
    const uint32_t paragraphs = (bytes + 15) / 16;
    if (paragraphs == 0 || paragraphs > 0xFFFF) return 0;
    if (!pc_dpmi_dos_alloc(static_cast<uint16_t>(paragraphs), segment, selector, &largest)) return 0;
    return uint32_t{*segment} * 16;
}

// The header lies in the handler's data block and the bytes in a DOS block of their own. On
// failure nothing is undone here; uart_open calls uart_close, which frees whatever was obtained.
bool make_ring(UartRing* r, uint32_t header, uint16_t size) {
    if (size == 0) return false;
    uint16_t segment = 0;
    r->header = header;
    r->bytes = dos_block(size, &segment, &r->selector);
    if (!r->bytes) return false;
    ring_set(*r, kRead, 0);
    ring_set(*r, kWrite, 0);
    ring_set(*r, kCount, 0);
    ring_set(*r, kSize, size);
    ring_set(*r, kSegment, segment);
    return true;
}

// Starts the transmitter when it is idle: up to 16 bytes with a FIFO, else 1.
void transmit(UartPort* port) {
    if (!port->base) return;
    // With flow control on, a low CTS (bit 4) marks the port held and leaves the bytes in the
    // ring. uart_service calls back here when CTS rises, and the mark is then removed.
    if (port->cts_flow) {
        if (inp(port, kModemStatus) & 0x10) {
            change_flags(port, 0, UART_FLAG_HELD);
        } else {
            change_flags(port, UART_FLAG_HELD, 0);
            return;
        }
    }
    // Bit 5 says the transmitter can take data. Because a FIFO reports it only when empty, 16
    // bytes can follow without another check.
    if (!(inp(port, kLineStatus) & 0x20)) return;
    for (int n = port->fifo ? 16 : 1; n > 0; --n) {
        const int byte = ring_pop(port->tx);
        if (byte < 0) break;
        outp(port, kData, static_cast<uint8_t>(byte));
    }
}

// An interrupt handler receives no arguments, so each slot gets its own instance, which finds its
// port through g_slots.
template <int Slot>
void slot_handler() {
    uart_service(g_slots[Slot]);
}
constexpr PcIsr kSlotHandlers[4] = {slot_handler<0>, slot_handler<1>, slot_handler<2>, slot_handler<3>};

// Waits, a turn at a time, until done() or the port closes; false after a second.
template <typename Done>
bool wait_for(UartPort* port, Done done) {
    const uint64_t start = host_time_us();
    while (port->base && !done()) {
        if (host_time_us() - start >= kWaitLimitUs) return false;
        clock_idle();
    }
    // The port may have been closed during an idle turn, which counts as failure even though the
    // loop ended.
    return port->base != 0;
}

void free_block(uint16_t* selector) {
    if (*selector) pc_dpmi_dos_free(*selector);
    *selector = 0;
}

}  // namespace

// Returns 0 on success, -1 for a bad index, an absent port or a slot in use, and -2 when DOS
// memory runs out. The port must hold valid or zeroed fields on entry because it is closed first.
// The line speed is left as found until uart_set_baud is called.
int uart_open(UartPort* port, int index, int options, uint16_t tx_size, uint16_t rx_size) {
    uart_close(port);
    if (index < 0 || index > 3) return -1;
    // The BIOS keeps one base address word per serial port here: index 2 is read from 0x404, and 0
    // means no such port.
    const uint16_t base = peek16(kBiosComTable + 2 * static_cast<uint32_t>(index));
    if (base == 0 || g_slots[index]) return -1;
    port->index = static_cast<int16_t>(index);
    // Odd indexes use IRQ 3 (vector 0x0B, mask bit 3), even ones IRQ 4 (vector 0x0C, mask bit 4).
    port->vector = (index & 1) ? 0x0B : 0x0C;
    port->mask = (index & 1) ? 0x08 : 0x10;
    g_slots[index] = port;

    uint16_t segment = 0;
    port->handler = dos_block(UART_HANDLER_BYTES, &segment, &port->handler_selector);
    if (!port->handler) {
        uart_close(port);
        return -2;
    }
    port->base = base;
    poke16(port->handler + UART_DATA_BASE, base);
    set_flags(port, 0);
    if (!make_ring(&port->tx, port->handler + UART_DATA_TX_RING, tx_size) ||
        !make_ring(&port->rx, port->handler + UART_DATA_RX_RING, rx_size)) {
        uart_close(port);
        return -2;
    }

    pc_disable_interrupts();
    port->saved_line_control = inp(port, kLineControl);
    // Setting bit 7 exposes the divisor so that the present speed can be saved. It must be cleared
    // again before the interrupt enable register is read below.
    outp(port, kLineControl, static_cast<uint8_t>(port->saved_line_control | 0x80));
    const uint16_t divisor = static_cast<uint16_t>((inp(port, kIntEnable) << 8) | inp(port, kData));
    port->saved_baud = divisor ? kClock / divisor : 1200;
    outp(port, kLineControl, static_cast<uint8_t>(port->saved_line_control & 0x7F));
    port->saved_modem_control = inp(port, kModemControl);
    port->saved_pic_mask = pc_inb(kPicMask);
    port->saved_int_enable = inp(port, kIntEnable);
    port->saved_int_id = inp(port, kIntId);
    // Set only once every value is saved, so that uart_close after an earlier failure does not
    // write unsaved values to the hardware.
    port->registers_saved = 1;
    // The IRQ stays masked while the UART is silenced and the vector replaced; it is unmasked only
    // after the new handler and the FIFO are set up.
    pc_outb(kPicMask, static_cast<uint8_t>(pc_inb(kPicMask) | port->mask));
    outp(port, kModemControl, 0);
    outp(port, kIntEnable, 0);
    outp(port, kIntId, 0);

    port->saved_vector = pc_get_vector(port->vector);
    pc_set_vector(port->vector, kSlotHandlers[index]);
    port->vector_installed = 1;

    if (options & 1) {
        outp(port, kIntId, 0xC1);
        // Both top bits read back set only when a working FIFO was enabled. In that case 0x41
        // keeps it on with a receive trigger of 4 bytes.
        if ((inp(port, kIntId) & 0xF8) == 0xC0) {
            port->fifo = 1;
            change_flags(port, UART_FLAG_FIFO, 0);
            outp(port, kIntId, 0x41);
        } else {
            outp(port, kIntId, 0);
        }
    }

    // Enables the receive, transmitter-empty and modem status interrupts, but not line status.
    outp(port, kIntEnable, 0x0B);
    // Raises DTR, RTS and OUT2; on a PC, OUT2 connects the UART's interrupt output to the
    // interrupt controller.
    outp(port, kModemControl, 0x0B);
    pc_outb(kPicMask, static_cast<uint8_t>(pc_inb(kPicMask) & ~port->mask));
    // These reads clear conditions left pending from before the open.
    inp(port, kIntId);
    inp(port, kData);
    inp(port, kLineStatus);
    inp(port, kModemStatus);
    pc_enable_interrupts();
    uart_set_rts(port, 1);
    uart_set_dtr(port, 1);
    return 0;
}

void uart_close(UartPort* port) {
    // Comparing the pointer as well as the index keeps a port from releasing a slot that another
    // port owns.
    const bool slot_held = port->index >= 0 && port->index < 4 && g_slots[port->index] == port;
    // A half-finished open may hold only the slot or the handler block, so any one of the three is
    // enough to need the full cleanup.
    if (!port->base && !slot_held && !port->handler_selector) {
        *port = UartPort{};
        return;
    }
    pc_disable_interrupts();
    if (port->vector_installed) pc_set_vector(port->vector, port->saved_vector);
    if (port->registers_saved) {
        outp(port, kIntEnable, port->saved_int_enable);
        if (port->saved_pic_mask & port->mask) pc_outb(kPicMask, static_cast<uint8_t>(pc_inb(kPicMask) | port->mask));
        outp(port, kModemControl, port->saved_modem_control);
        if (port->fifo) outp(port, kIntId, 0);
        // uart_set_baud leaves its own line format behind, so the saved line control must be
        // written after it.
        uart_set_baud(port, port->saved_baud);
        outp(port, kLineControl, port->saved_line_control);
    }
    pc_enable_interrupts();
    // The rings go only after the old vector is back, since the handler writes into them.
    free_block(&port->tx.selector);
    free_block(&port->rx.selector);
    free_block(&port->handler_selector);
    if (slot_held) g_slots[port->index] = nullptr;
    *port = UartPort{};
}

// Returns the speed really set, or 0 when closed. The divisor is a whole number, so a request for
// 50000 gives divisor 2 and 57600 baud. The lower clamp also prevents a division by zero.
uint32_t uart_set_baud(UartPort* port, uint32_t baud) {
    if (!port->base) return 0;
    if (baud < 300) baud = 300;
    if (baud > kClock) baud = kClock;
    const uint32_t divisor = kClock / baud;
    pc_disable_interrupts();
    outp(port, kLineControl, 0x83);
    outp(port, kIntEnable, static_cast<uint8_t>(divisor >> 8));
    outp(port, kData, static_cast<uint8_t>(divisor & 0xFF));
    // Clears bit 7 to bring back the data and interrupt enable registers, and selects 8 data bits,
    // no parity and 1 stop bit.
    outp(port, kLineControl, 0x03);
    pc_enable_interrupts();
    return kClock / divisor;
}

int uart_put(UartPort* port, uint8_t byte) {
    if (!port->base) return 0;  // nothing was sent: say so
    pc_disable_interrupts();
    const bool queued = ring_push(port->tx, byte);
    // The transmitter-empty interrupt comes when the transmitter runs dry, so an idle one must be
    // started here; uart_service then sends the rest. A result of 1 means queued, not yet sent.
    if (queued) transmit(port);
    pc_enable_interrupts();
    return queued ? 1 : 0;
}

int uart_put_wait(UartPort* port, uint8_t byte) {
    if (!port->base) return 0;
    // The byte bypasses the ring, so the ring must be empty first to keep the order of sending.
    // Returns 0 if that takes a second or the port closes.
    if (!wait_for(port, [&] { return ring_get(port->tx, kCount) == 0 && (inp(port, kLineStatus) & 0x20); }))
        return 0;
    outp(port, kData, byte);
    return 1;
}

int uart_get(UartPort* port) {
    if (!port->base) return -1;
    pc_disable_interrupts();
    const int byte = ring_pop(port->rx);
    pc_enable_interrupts();
    return byte;
}

int uart_rx_empty(UartPort* port) { return !port->base || ring_get(port->rx, kCount) == 0 ? 1 : 0; }

int uart_tx_idle(UartPort* port) {
    if (!port->base) return 1;
    if (ring_get(port->tx, kCount)) return 0;
    // Bit 6 is set only when the last byte has left the shift register as well, unlike bit 5,
    // which says only that new data can be accepted.
    return (inp(port, kLineStatus) & 0x40) ? 1 : 0;
}

void uart_rx_flush(UartPort* port) {
    if (!port->base) return;
    pc_disable_interrupts();
    ring_empty(port->rx);
    inp(port, kData);
    pc_enable_interrupts();
}

// Discards the bytes still queued in the ring, then waits up to a second for those already in the
// UART to go out.
void uart_tx_drain(UartPort* port) {
    if (!port->base) return;
    pc_disable_interrupts();
    ring_empty(port->tx);
    change_flags(port, 0, UART_FLAG_HELD);
    pc_enable_interrupts();
    wait_for(port, [&] { return (inp(port, kLineStatus) & 0x40) != 0; });
}

// Empties both rings and clears pending UART conditions without waiting for the transmitter.
void uart_flush(UartPort* port) {
    if (!port->base) return;
    pc_disable_interrupts();
    ring_empty(port->rx);
    ring_empty(port->tx);
    change_flags(port, 0, UART_FLAG_HELD);
    inp(port, kLineStatus);
    inp(port, kModemStatus);
    inp(port, kIntId);
    inp(port, kData);
    pc_enable_interrupts();
}

void uart_flow_control(UartPort* port, int on) {
    if (!port->base) return;
    // transmit and uart_service act on this field; the flag bit shows the same choice through
    // uart_flags.
    port->cts_flow = on ? 1 : 0;
    change_flags(port, on ? UART_FLAG_CTS_FLOW : 0, on ? 0 : UART_FLAG_CTS_FLOW);
}

void uart_set_dtr(UartPort* port, int on) {
    if (!port->base) return;
    const uint8_t m = inp(port, kModemControl);
    outp(port, kModemControl, static_cast<uint8_t>(on ? (m | 1) : (m & ~1)));
}

void uart_set_rts(UartPort* port, int on) {
    if (!port->base) return;
    const uint8_t m = inp(port, kModemControl);
    outp(port, kModemControl, static_cast<uint8_t>(on ? (m | 2) : (m & ~2)));
}

int uart_dsr(UartPort* port) { return port->base && (inp(port, kModemStatus) & 0x20) ? 1 : 0; }
int uart_dcd(UartPort* port) { return port->base && (inp(port, kModemStatus) & 0x80) ? 1 : 0; }

// 0 when closed, 1 without a FIFO, 2 with one.
int uart_port_kind(UartPort* port) { return !port->base ? 0 : port->fifo ? 2 : 1; }
int uart_is_open(UartPort* port) { return port->base ? 1 : 0; }

uint16_t uart_flags(UartPort* port) { return port->base ? flags_of(port) : 0; }

void uart_service(UartPort* port) {
    if (port && port->base) {
        change_flags(port, UART_FLAG_SERVICED, 0);
        for (int round = 0; round < kServiceRounds; ++round) {
            // Bit 0 set means nothing is pending. Masking to three bits lets the FIFO's receive
            // timeout (0x0C) read as 4, so a few bytes below the trigger level are still
            // collected.
            const uint8_t id = inp(port, kIntId) & 7;
            if (id & 1) break;
            if (id == 0) {
                // Reading the register also clears the modem status interrupt.
                const uint8_t status = inp(port, kModemStatus);
                if (port->cts_flow) {
                    if (!(status & 0x10))
                        change_flags(port, UART_FLAG_HELD, 0);
                    else if (flags_of(port) & UART_FLAG_HELD)
                        transmit(port);
                }
            } else if (id == 2) {
                transmit(port);
            } else if (id == 4) {
                // A byte that finds the ring full is dropped.
                for (int n = 0; n < 4096 && (inp(port, kLineStatus) & 1); ++n) ring_push(port->rx, inp(port, kData));
            } else {
                // Reading the line status clears the remaining cause, a receive error or break.
                inp(port, kLineStatus);
            }
        }
    }
    // Ends the interrupt at the controller, even when the slot has no port; without it, further
    // interrupts of this and lower priority would stay blocked.
    pc_outb(0x20, 0x20);
}
