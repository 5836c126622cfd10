// Interrupt vectors, ports and the interrupt flag of the simulated PC.
#include "platform/pc/pc.h"

#include "platform/host/host.h"
#include "platform/pc/gameport.h"
#include "platform/pc/uart.h"
#include "platform/pc/video.h"

#include <deque>

namespace {

PcIsr g_vectors[256] = {};
uint8_t g_port60 = 0;
uint32_t g_eoi = 0;
// The interrupt controller: IRQ 0 (timer), 1 (keyboard) and 2 (cascade)
// enabled at start, as the BIOS leaves it.
constexpr uint8_t kPicMaskAtStart = 0xF8;
uint8_t g_pic_mask = kPicMaskAtStart;
uint8_t g_in_service = 0;
int g_disable_depth = 0;
std::deque<uint8_t> g_pending_keys;  // bytes that arrived while interrupts were off
bool g_delivering = false;

void deliver_key(uint8_t byte) {
    g_port60 = byte;
    if (PcIsr isr = g_vectors[PC_VECTOR_KEYBOARD]) isr();
}

void drain_pending() {
    if (g_delivering) return;
    g_delivering = true;
    while (g_disable_depth == 0 && !g_pending_keys.empty()) {
        uint8_t b = g_pending_keys.front();
        g_pending_keys.pop_front();
        deliver_key(b);
    }
    g_delivering = false;
}

}  // namespace

PcIsr pc_get_vector(int vector) { return (vector >= 0 && vector < 256) ? g_vectors[vector] : nullptr; }

void pc_set_vector(int vector, PcIsr isr) {
    if (vector >= 0 && vector < 256) g_vectors[vector] = isr;
}

uint8_t pc_inb(uint16_t port) {
    if (port == 0x60) return g_port60;
    if (port == 0x21) return g_pic_mask;
    uint8_t v = 0xFF;  // a port nothing answers
    if (pc_gameport_in(port, &v) || pc_uart_in(port, &v) || pc_video_in(port, &v)) return v;
    return 0xFF;
}

void pc_outb(uint16_t port, uint8_t value) {
    if (port == 0x20 && value == 0x20) {
        ++g_eoi;
        g_in_service &= static_cast<uint8_t>(g_in_service - 1);  // the highest-ranked IRQ in service ends
        pc_uart_deliver();
        return;
    }
    if (port == 0x21) {
        g_pic_mask = value;
        pc_uart_deliver();
        return;
    }
    if (pc_gameport_out(port, value) || pc_uart_out(port, value)) return;
    pc_video_out(port, value);
}

void pc_disable_interrupts() { ++g_disable_depth; }

void pc_enable_interrupts() {
    if (g_disable_depth > 0) --g_disable_depth;
    if (g_disable_depth == 0) {
        drain_pending();
        pc_uart_deliver();
    }
}

bool pc_irq_deliverable(int irq) {
    if (irq < 0 || irq > 7 || g_disable_depth != 0) return false;
    const uint8_t bit = static_cast<uint8_t>(1u << irq);
    return !(g_pic_mask & bit) && !(g_in_service & bit);
}

void pc_irq_deliver(int irq) {
    if (!pc_irq_deliverable(irq)) return;
    g_in_service |= static_cast<uint8_t>(1u << irq);
    ++g_disable_depth;  // the processor clears the interrupt flag on entry
    if (PcIsr isr = g_vectors[8 + irq]) {
        isr();
    } else {
        g_in_service &= static_cast<uint8_t>(~(1u << irq));  // nothing there: as a bare IRET with EOI
    }
    --g_disable_depth;  // IRET restores it
}

uint8_t pc_pic_mask() { return g_pic_mask; }
uint8_t pc_pic_in_service() { return g_in_service; }
void pc_pic_reset() {
    g_pic_mask = kPicMaskAtStart;
    g_in_service = 0;
}

bool pc_interrupts_enabled() { return g_disable_depth == 0; }

void pc_keyboard_byte(uint8_t byte) {
    g_pending_keys.push_back(byte);
    if (g_disable_depth == 0) drain_pending();
}

void pc_keyboard_attach() { host_set_key_sink(pc_keyboard_byte); }

uint32_t pc_eoi_count() { return g_eoi; }
