/*
 * Exercises the interrupt-driven serial driver on simulated COM ports, checking its return values
 * and the registers behind them. Bytes put go to the transmitter or wait in a ring that the
 * transmitter interrupt drains, and end up in sent; bytes delivered on a line come back through
 * the receive ring to uart_get. Traffic moves as host_advance_us lets time pass, so the tests
 * advance it before looking. An open port holds an interrupt vector and DOS memory, which
 * uart_close gives back.
 */
#include "devices/uart.h"

#include "platform/host/host.h"
#include "platform/pc/dpmi.h"
#include "platform/pc/pc.h"
#include "platform/pc/uart.h"

#include <gtest/gtest.h>

namespace {

// Reads the ring's count of waiting bytes from simulated PC memory: 16 bits, low byte first, at
// offset 4 of the header, so 12h 00h is 18.
uint16_t ring_count(const UartRing& r) {
    const uint8_t* p = pc_mem(r.header + 4, 2);
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

class Uart : public ::testing::Test {
protected:
    void SetUp() override {
        host_open();
        pc_pic_reset();
        pc_dos_reset();
        for (int com = 0; com < 4; ++com) {
            auto l = std::make_unique<PcMemoryLine>();
            lines[com] = l.get();
            l->on_send = [this, com](uint8_t b) { sent[com].push_back(static_cast<char>(b)); };
            pc_uart_connect(com, std::move(l));
        }
    }
    void TearDown() override {
        uart_close(&port);
        uart_close(&other);
        pc_uart_reset();
        pc_pic_reset();
        pc_dos_reset();
    }
    // The divisor latch of a port's UART.
    static uint16_t divisor(uint16_t base) {
        // Bit 7 of the line control register swaps the divisor latch in at base and base + 1. The
        // old value must go back, or later data accesses would reach the latch.
        const uint8_t lcr = pc_inb(base + 3);
        pc_outb(base + 3, 0x80);
        const uint16_t d = static_cast<uint16_t>(pc_inb(base) | (pc_inb(base + 1) << 8));
        pc_outb(base + 3, lcr);
        return d;
    }
    UartPort port{};
    UartPort other{};
    PcMemoryLine* lines[4] = {};
    std::string sent[4];
};

TEST_F(Uart, OpensAndClosesPuttingBackWhatItChanged) {
    ASSERT_EQ(uart_open(&port, 1, 0, 64, 64), 0);
    EXPECT_EQ(port.base, 0x2F8);  // from the BIOS word at 402h
    // COM2 uses IRQ 3: vector 08h + 3 = 0Bh, and mask bit 1 << 3 = 08h, which is clear in the PIC
    // while the interrupt is enabled.
    EXPECT_EQ(port.vector, 0x0B);
    EXPECT_EQ(port.mask, 0x08);
    EXPECT_NE(pc_get_vector(0x0B), nullptr);
    EXPECT_EQ(pc_pic_mask() & 0x08, 0);
    EXPECT_EQ(pc_inb(0x2F8 + 1), 0x0B);  // received data, transmitter empty, modem status
    EXPECT_EQ(pc_inb(0x2F8 + 4), 0x0B);  // DTR, RTS, OUT2
    EXPECT_TRUE(lines[1]->dtr && lines[1]->rts);
    EXPECT_EQ(uart_port_kind(&port), 1);
    EXPECT_EQ(uart_is_open(&port), 1);

    uart_close(&port);
    EXPECT_EQ(uart_is_open(&port), 0);
    EXPECT_EQ(pc_get_vector(0x0B), nullptr);
    EXPECT_EQ(pc_pic_mask() & 0x08, 0x08);  // masked before, masked again
    EXPECT_EQ(pc_inb(0x2F8 + 4), 0);
    EXPECT_EQ(pc_inb(0x2F8 + 1), 0);
    EXPECT_EQ(pc_dos_free_paragraphs(), [] {
        pc_dos_reset();
        return pc_dos_free_paragraphs();
    }());
}

// The result tells the failures apart: -1 when the port cannot be had, -2 when there is no memory
// for its rings.
TEST_F(Uart, OpenFailures) {
    EXPECT_EQ(uart_open(&port, 4, 0, 64, 64), -1);
    EXPECT_EQ(uart_open(&port, -1, 0, 64, 64), -1);
    pc_uart_connect(2, nullptr);  // COM3 not listed
    EXPECT_EQ(uart_open(&port, 2, 0, 64, 64), -1);
    ASSERT_EQ(uart_open(&port, 0, 0, 64, 64), 0);
    EXPECT_EQ(uart_open(&other, 0, 0, 64, 64), -1);  // the slot is taken
    EXPECT_EQ(uart_open(&other, 1, 0, 0, 64), -2);   // a ring of no bytes
    EXPECT_EQ(uart_is_open(&other), 0);
    EXPECT_EQ(uart_open(&other, 1, 0, 64, 64), 0);  // the failed opens gave their slot and memory back
    uart_close(&other);
    // No DOS memory left.
    uint16_t seg = 0, sel = 0, largest = 0;
    // FFFFh paragraphs is more than DOS memory has; the call reports the largest free block, and
    // taking that one leaves too little for the rings.
    pc_dpmi_dos_alloc(0xFFFF, &seg, &sel, &largest);
    ASSERT_TRUE(pc_dpmi_dos_alloc(largest, &seg, &sel, &largest));
    EXPECT_EQ(uart_open(&other, 1, 0, 64, 64), -2);
}

TEST_F(Uart, BaudRatesAndDivisors) {
    ASSERT_EQ(uart_open(&port, 0, 0, 64, 64), 0);
    struct Case {
        uint32_t asked, got;
        uint16_t divisor;
    };
    // The divisor is 115200 over the rate. 7000 gives 16.46, used as 16, so the rate really set
    // and returned is 115200 / 16 = 7200; 100 and 200000 are limited to 300 and 115200.
    for (const Case& c : {Case{9600, 9600, 12}, Case{100, 300, 384}, Case{200000, 115200, 1}, Case{7000, 7200, 16}}) {
        EXPECT_EQ(uart_set_baud(&port, c.asked), c.got) << c.asked;
        EXPECT_EQ(divisor(0x3F8), c.divisor) << c.asked;
        EXPECT_EQ(pc_inb(0x3F8 + 3), 0x03);
        EXPECT_EQ(lines[0]->settings.baud, c.got);
    }
    uart_close(&port);
    EXPECT_EQ(uart_set_baud(&port, 9600), 0u);  // closed

    // A divisor of 0 found at opening is put back as 1200 baud.
    pc_outb(0x3F8 + 3, 0x80);
    pc_outb(0x3F8, 0);
    pc_outb(0x3F8 + 1, 0);
    pc_outb(0x3F8 + 3, 0x03);
    ASSERT_EQ(uart_open(&port, 0, 0, 64, 64), 0);
    EXPECT_EQ(port.saved_baud, 1200u);
    uart_set_baud(&port, 9600);
    // Closing restores the saved 1200, not the 9600 just set: 115200 / 1200 = 96.
    uart_close(&port);
    EXPECT_EQ(divisor(0x3F8), 96);
}

TEST_F(Uart, OneTransmitterInterruptSendsWhatTheFifoHolds) {
    struct Case {
        int options;
        int kind;
        uint16_t left;  // in the ring after the first transmitter interrupt
    };
    // With a FIFO one interrupt moves 16 of the 18 waiting bytes and leaves 2; without it a single
    // byte moves and 17 are left.
    for (const Case& c : {Case{1, 2, 2}, Case{0, 1, 17}}) {
        sent[0].clear();
        ASSERT_EQ(uart_open(&port, 0, c.options, 64, 64), 0);
        uart_set_baud(&port, 9600);
        EXPECT_EQ(uart_port_kind(&port), c.kind);
        // Holds the transmitter interrupt off, so the ring fills to a known count and the effect
        // of one interrupt can be measured.
        pc_disable_interrupts();
        for (int i = 0; i < 20; ++i) EXPECT_EQ(uart_put(&port, static_cast<uint8_t>('a' + i)), 1);
        EXPECT_EQ(ring_count(port.tx), 18);  // one byte sending, one in the holding register
        host_advance_us(1100);  // the transmitter empties; the interrupt waits
        pc_enable_interrupts();
        EXPECT_EQ(ring_count(port.tx), c.left) << c.options;
        EXPECT_TRUE(uart_flags(&port) & UART_FLAG_SERVICED);
        for (int i = 0; i < 40; ++i) host_advance_us(1000);
        EXPECT_EQ(sent[0], "abcdefghijklmnopqrst");
        EXPECT_EQ(uart_tx_idle(&port), 1);
        uart_close(&port);
    }
}

TEST_F(Uart, ReceivingAndAFullRing) {
    // The last two arguments are the transmit and receive ring sizes, here 64 and 4.
    ASSERT_EQ(uart_open(&port, 0, 1, 64, 4), 0);
    EXPECT_EQ(uart_rx_empty(&port), 1);
    lines[0]->deliver("abcdef");
    host_advance_us(1000);
    EXPECT_EQ(uart_rx_empty(&port), 0);
    // The ring holds 4; the rest found it full and were dropped.
    std::string got;
    for (int b; (b = uart_get(&port)) >= 0;) got.push_back(static_cast<char>(b));
    EXPECT_EQ(got, "abcd");
    lines[0]->deliver("g");
    host_advance_us(1000);
    EXPECT_EQ(uart_get(&port), 'g');
    // The flushes empty the rings.
    lines[0]->deliver("xyz");
    host_advance_us(1000);
    uart_rx_flush(&port);
    EXPECT_EQ(uart_rx_empty(&port), 1);
    uart_put(&port, '1');
    uart_put(&port, '2');
    // The first two bytes go to the transmitter, so it takes a third to leave something in the
    // ring for the flush to clear.
    uart_put(&port, '3');
    uart_flush(&port);
    EXPECT_EQ(ring_count(port.tx), 0);
}

TEST_F(Uart, AClosedPortDoesNothingAndSaysSo) {
    EXPECT_EQ(uart_put(&port, 'x'), 0);
    EXPECT_EQ(uart_put_wait(&port, 'x'), 0);
    EXPECT_EQ(uart_get(&port), -1);
    EXPECT_EQ(uart_rx_empty(&port), 1);
    EXPECT_EQ(uart_tx_idle(&port), 1);
    EXPECT_EQ(uart_dsr(&port), 0);
    EXPECT_EQ(uart_port_kind(&port), 0);
    EXPECT_TRUE(sent[0].empty());
}

TEST_F(Uart, ClearToSendHoldsTheTransmitter) {
    ASSERT_EQ(uart_open(&port, 0, 0, 64, 64), 0);
    uart_flow_control(&port, 1);
    EXPECT_TRUE(uart_flags(&port) & UART_FLAG_CTS_FLOW);
    lines[0]->modem_inputs = PC_LINE_DSR;  // CTS low
    host_advance_us(1000);
    EXPECT_EQ(uart_dsr(&port), 1);
    EXPECT_EQ(uart_dcd(&port), 0);
    // Accepted although it cannot go out yet: a result of 1 means queued, not sent.
    EXPECT_EQ(uart_put(&port, 'x'), 1);
    host_advance_us(5000);
    EXPECT_TRUE(sent[0].empty());
    EXPECT_TRUE(uart_flags(&port) & UART_FLAG_HELD);
    // CTS comes up: the modem-status interrupt starts the transmitter.
    lines[0]->modem_inputs = PC_LINE_DSR | PC_LINE_CTS;
    host_advance_us(1000);
    EXPECT_EQ(sent[0], "x");
    EXPECT_FALSE(uart_flags(&port) & UART_FLAG_HELD);
    // uart_put_wait writes once the transmitter is free.
    EXPECT_EQ(uart_put_wait(&port, 'y'), 1);
    host_advance_us(2000);
    EXPECT_EQ(sent[0], "xy");
}

}  // namespace
