#include "platform/pc/uart.h"

#include "platform/host/host.h"
#include "platform/pc/dpmi.h"
#include "platform/pc/pc.h"
#include "support/tracker_peers.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include <termios.h>
#include <unistd.h>

namespace {

constexpr uint16_t kCom1 = 0x3F8;

int g_interrupts = 0;
std::string g_taken;  // what the test's handler read

// A handler that takes every received byte and ends the interrupt.
void take_all() {
    ++g_interrupts;
    while ((pc_inb(kCom1 + 2) & 1) == 0) {
        const uint8_t id = pc_inb(kCom1 + 2) & 7;
        if (id == 4)
            while (pc_inb(kCom1 + 5) & 1) g_taken.push_back(static_cast<char>(pc_inb(kCom1)));
        if (id != 4) break;
    }
    pc_outb(0x20, 0x20);
}

// A handler that forgets the end of interrupt.
void no_eoi() { ++g_interrupts; }

class PcUart : public ::testing::Test {
protected:
    void SetUp() override {
        host_open();
        pc_pic_reset();
        auto l = std::make_unique<PcMemoryLine>();
        line = l.get();
        line->on_send = [this](uint8_t b) { sent.push_back(static_cast<char>(b)); };
        pc_uart_connect(0, std::move(l));
        g_interrupts = 0;
        g_taken.clear();
    }
    void TearDown() override {
        pc_set_vector(0x0C, nullptr);
        pc_uart_reset();
        pc_pic_reset();
    }
    static void set_divisor(uint16_t divisor, uint8_t lcr = 0x03) {
        pc_outb(kCom1 + 3, 0x80);
        pc_outb(kCom1, static_cast<uint8_t>(divisor & 0xFF));
        pc_outb(kCom1 + 1, static_cast<uint8_t>(divisor >> 8));
        pc_outb(kCom1 + 3, lcr);
    }
    PcMemoryLine* line = nullptr;
    std::string sent;
};

TEST_F(PcUart, LineControlAndDivisorSetTheLine) {
    struct Case {
        uint16_t divisor;
        uint8_t lcr;
        PcLineSettings want;
    };
    const Case cases[] = {
        {12, 0x03, {9600, 8, 1, 'N'}},
        {16, 0x03, {7200, 8, 1, 'N'}},
        {6, 0x07, {19200, 8, 2, 'N'}},
        {384, 0x1A, {300, 7, 1, 'E'}},
        {1, 0x0B, {115200, 8, 1, 'O'}},
    };
    for (const Case& c : cases) {
        set_divisor(c.divisor, c.lcr);
        EXPECT_EQ(line->settings, c.want) << c.divisor;
    }
    // The divisor reads back while DLAB is set.
    pc_outb(kCom1 + 3, 0x80);
    EXPECT_EQ(pc_inb(kCom1), 1);
    EXPECT_EQ(pc_inb(kCom1 + 1), 0);
    pc_outb(kCom1 + 3, 0x03);
}

TEST_F(PcUart, BytesLeaveAtTheLineRate) {
    set_divisor(12);  // 9600 baud: about a millisecond a character
    EXPECT_EQ(pc_inb(kCom1 + 5) & 0x60, 0x60);
    pc_outb(kCom1, 'a');  // straight into the shift register
    EXPECT_EQ(sent, "a");
    EXPECT_EQ(pc_inb(kCom1 + 5) & 0x60, 0x20);  // holding register free, still sending
    pc_outb(kCom1, 'b');
    EXPECT_EQ(pc_inb(kCom1 + 5) & 0x20, 0);
    pc_outb(kCom1, 'c');  // no FIFO: overwrites the waiting byte
    host_advance_us(1100);
    EXPECT_EQ(sent, "ac");
    host_advance_us(1100);
    EXPECT_EQ(pc_inb(kCom1 + 5) & 0x60, 0x60);

    // With the FIFO: 16 bytes wait, a 17th is lost.
    sent.clear();
    pc_outb(kCom1 + 2, 0xC1);
    EXPECT_EQ(pc_inb(kCom1 + 2) & 0xF8, 0xC0);
    for (int i = 0; i < 18; ++i) pc_outb(kCom1, static_cast<uint8_t>('A' + i));
    host_advance_us(30000);
    EXPECT_EQ(sent, "ABCDEFGHIJKLMNOPQ");
}

TEST_F(PcUart, ReceivedBytesAndTheirInterrupt) {
    pc_set_vector(0x0C, take_all);
    line->deliver("hello");
    // Nothing is raised until the UART, OUT2 and the controller allow it.
    pc_outb(kCom1 + 1, 0x01);
    host_advance_us(1000);
    EXPECT_EQ(g_interrupts, 0);
    pc_outb(kCom1 + 4, 0x08);
    host_advance_us(1000);
    EXPECT_EQ(g_interrupts, 0);  // IRQ 4 masked at the controller
    pc_outb(0x21, static_cast<uint8_t>(pc_inb(0x21) & ~0x10));
    EXPECT_EQ(g_taken, "hello");
    EXPECT_EQ(g_interrupts, 1);

    // With interrupts disabled it waits, and comes when they are enabled.
    pc_disable_interrupts();
    line->deliver("!");
    host_advance_us(1000);
    EXPECT_EQ(g_taken, "hello");
    pc_enable_interrupts();
    EXPECT_EQ(g_taken, "hello!");

    // A handler that does not end its interrupt gets no other.
    pc_set_vector(0x0C, no_eoi);
    g_interrupts = 0;
    line->deliver("xy");
    host_advance_us(1000);
    host_advance_us(1000);
    EXPECT_EQ(g_interrupts, 1);
    EXPECT_EQ(pc_pic_in_service(), 0x10);
    pc_outb(0x20, 0x20);
    EXPECT_EQ(g_interrupts, 2);
}

TEST_F(PcUart, TheBiosListsThePortsThatHaveADevice) {
    const uint8_t* table = pc_mem(PC_BIOS_COM_TABLE, 8);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table[0] | (table[1] << 8), 0x3F8);
    pc_uart_connect(1, std::make_unique<PcMemoryLine>());
    EXPECT_EQ(table[2] | (table[3] << 8), 0x2F8);
    pc_uart_connect(1, nullptr);
    EXPECT_EQ(table[2] | (table[3] << 8), 0);

    // COM3 named by its setting.
    SerialTrackerPeer peer;
    PtyPeer pty(&peer);
    ASSERT_TRUE(pty.ok());
    ::setenv("VARNO_COM3", pty.path().c_str(), 1);
    ::setenv("VARNO_COM4", "/nonexistent/tty", 1);
    pc_uart_reset();
    EXPECT_EQ(pc_com_device_path(2), pty.path());
    EXPECT_EQ(table[4] | (table[5] << 8), 0x3E8);
    EXPECT_EQ(table[6] | (table[7] << 8), 0);
    ::unsetenv("VARNO_COM3");
    ::unsetenv("VARNO_COM4");
    EXPECT_EQ(pc_com_device_path(3), "/dev/ttyS3");
}

TEST(PcSerialDevice, APseudoTerminalCarriesBytesBothWays) {
    SerialTrackerPeer peer;
    PtyPeer pty(&peer);
    ASSERT_TRUE(pty.ok());
    std::string why;
    auto device = pc_serial_open_device(pty.path(), &why);
    ASSERT_NE(device, nullptr) << why;
    device->configure({9600, 8, 1, 'N'});
    for (const char c : std::string("!\r")) device->send(static_cast<uint8_t>(c));
    std::string got;
    for (int i = 0; i < 200 && got.empty(); ++i) {
        uint8_t buf[16];
        const size_t n = device->receive(buf, sizeof buf, 10000);
        got.append(reinterpret_cast<char*>(buf), n);
    }
    EXPECT_EQ(got, "O");
    EXPECT_EQ(peer.received(), "!\r");
    // A pseudo-terminal has no modem lines: it reads as ready.
    EXPECT_EQ(device->inputs(), PC_LINE_CTS | PC_LINE_DSR | PC_LINE_DCD);

    // Only character devices are lines.
    const std::string file = ::testing::TempDir() + "not_a_tty";
    std::ofstream(file) << "x";
    EXPECT_EQ(pc_serial_open_device(file, &why), nullptr);
    EXPECT_EQ(why, "not a character device");
    EXPECT_EQ(pc_serial_open_device("/nonexistent/tty", &why), nullptr);
    std::remove(file.c_str());
}

}  // namespace
