// The PC services the devices call: interrupt vectors, I/O ports and the
// interrupt flag, over the host. The keyboard controller delivers the host's
// scan-code bytes on port 60h and raises IRQ1 (vector 9), as on a PC; the game
// port (gameport.h), the serial ports (uart.h) and the video card's ports
// (video.h) answer theirs.
#pragma once

#include <cstdint>

using PcIsr = void (*)();

constexpr int PC_VECTOR_TIMER = 8;     // IRQ0
constexpr int PC_VECTOR_KEYBOARD = 9;  // IRQ1

PcIsr pc_get_vector(int vector);
void pc_set_vector(int vector, PcIsr isr);

uint8_t pc_inb(uint16_t port);
void pc_outb(uint16_t port, uint8_t value);

// The interrupt flag: while interrupts are disabled, hardware interrupts wait
// and are delivered, in order, when they are enabled again.
void pc_disable_interrupts();
void pc_enable_interrupts();
bool pc_interrupts_enabled();

// Connects the keyboard controller to the host's key bytes (idempotent).
void pc_keyboard_attach();
// The keyboard controller receives one byte: latched on port 60h, IRQ1 raised.
void pc_keyboard_byte(uint8_t byte);
// End-of-interrupt commands written to the interrupt controller (port 20h).
uint32_t pc_eoi_count();

// The interrupt controller's side for the devices behind it (the serial
// ports): port 21h is its mask register (bit n masks IRQ n), and an IRQ that
// was delivered stays in service until an end of interrupt. Whether IRQ n can
// be delivered now (unmasked, not in service, interrupts enabled); delivering
// it runs the handler of vector 8 + n with interrupts disabled.
bool pc_irq_deliverable(int irq);
void pc_irq_deliver(int irq);
// Tests: the mask register and the IRQs in service.
uint8_t pc_pic_mask();
uint8_t pc_pic_in_service();
void pc_pic_reset();
