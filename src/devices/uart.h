// The interrupt-driven serial-port driver of the serial head tracker: COM1 to
// COM4 (index 0..3) with a receive ring and a transmit ring each in DOS
// memory, filled and drained by the port's interrupt handler. The driver keeps
// the registers it changes and puts them back when the port is closed.
#pragma once

#include "platform/pc/pc.h"

#include <cstdint>

// One ring: its 10-byte header {read, write, count, size, segment} inside the
// handler's data block, and its bytes in a DOS block of their own.
struct UartRing {
    uint32_t header;    // linear address of the header
    uint32_t bytes;     // linear address of the bytes
    uint16_t selector;  // of the bytes' block
};

// One open port, owned by the caller. A base of 0 means closed.
struct UartPort {
    UartRing tx;
    UartRing rx;
    int32_t cts_flow;
    int32_t fifo;
    uint16_t base;
    int16_t index;
    uint8_t vector;
    uint8_t mask;
    uint32_t handler;           // linear address of the handler's block (its data block at +2)
    uint16_t handler_selector;  // 0: none
    PcIsr saved_vector;
    int32_t vector_installed;
    int32_t registers_saved;
    uint8_t saved_line_control;
    uint8_t saved_modem_control;
    uint8_t saved_pic_mask;
    uint8_t saved_int_enable;
    uint8_t saved_int_id;
    uint32_t saved_baud;
};

// The handler's data block: its offsets in the handler's block and its flags.
constexpr uint32_t UART_DATA_BASE = 2;
constexpr uint32_t UART_DATA_FLAGS = 4;
constexpr uint32_t UART_DATA_RX_RING = 6;
constexpr uint32_t UART_DATA_TX_RING = 0x10;
constexpr uint32_t UART_HANDLER_BYTES = 308;
constexpr uint16_t UART_FLAG_CTS_FLOW = 0x01;
constexpr uint16_t UART_FLAG_HELD = 0x02;
constexpr uint16_t UART_FLAG_FIFO = 0x08;
constexpr uint16_t UART_FLAG_SERVICED = 0x10;

// 0; -1 for an index other than 0..3, a port the BIOS does not list or an
// index already open; -2 when DOS memory runs out (or a ring of 0 bytes is
// asked for). Options bit 0: use the 16550's FIFO when there is one.
int uart_open(UartPort* port, int index, int options, uint16_t tx_size, uint16_t rx_size);
void uart_close(UartPort* port);
// The rate set (300..115200, as the divisor gives it), or 0 when closed.
uint32_t uart_set_baud(UartPort* port, uint32_t baud);
// 1 queued; 0 when the transmit ring is full or the port is closed.
int uart_put(UartPort* port, uint8_t byte);
// Waits for the transmit ring and the holding register to empty and writes
// the byte straight to the port: 1, or 0 when the port is closed or the
// transmitter stays busy for a second.
int uart_put_wait(UartPort* port, uint8_t byte);
// A received byte 0..255, or -1 when closed or nothing waits.
int uart_get(UartPort* port);
int uart_rx_empty(UartPort* port);
int uart_tx_idle(UartPort* port);
void uart_rx_flush(UartPort* port);
void uart_tx_drain(UartPort* port);
void uart_flush(UartPort* port);
void uart_flow_control(UartPort* port, int on);
void uart_set_dtr(UartPort* port, int on);
void uart_set_rts(UartPort* port, int on);
int uart_dsr(UartPort* port);
int uart_dcd(UartPort* port);
// 0 closed, 1 plain UART, 2 with a FIFO.
int uart_port_kind(UartPort* port);
int uart_is_open(UartPort* port);
// The service routine of the port's interrupt.
void uart_service(UartPort* port);
// The handler's flags word (UART_FLAG_*), 0 when closed.
uint16_t uart_flags(UartPort* port);
