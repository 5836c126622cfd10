/*
 * A scripted tracker is wired to a simulated serial port, and the driver is checked through its
 * return codes, the bytes the tracker received, the UART registers and the error log. The driver
 * works one sample ahead: starting it asks for the first sample, and each read takes the waiting
 * one and asks for the next. Tests must therefore let host time pass between calls, and a change
 * to the tracker shows only one read later. The driver's state is global and has to be forgotten
 * between tests.
 */
#include "devices/mtrak.h"

#include "core/err.h"
#include "devices/clock.h"
#include "platform/host/host.h"
#include "platform/pc/pc.h"
#include "platform/pc/uart.h"
#include "support/exit_hook.h"
#include "support/tracker_peers.h"

#include <gtest/gtest.h>

namespace {

class Mtrak : public ::testing::Test {
protected:
    void SetUp() override {
        host_open();
        mtrak_forget();
        for (int com = 0; com < 4; ++com) {
            auto l = std::make_unique<PcMemoryLine>();
            // Ports count from 0 here but from 1 in mtrak_init, so index 1 is the port opened by
            // mtrak_init(2). The others have a line with nobody on it.
            if (com == 1) {
                line = l.get();
                wire_memory_line(line, &peer);
            }
            // The port takes ownership, so the raw pointer in line is good only until
            // pc_uart_reset.
            pc_uart_connect(com, std::move(l));
        }
    }
    void TearDown() override {
        mtrak_forget();
        pc_uart_reset();
        err_log_close();
    }
    std::string log() {
        // The log is closed first so that everything written is in the file when it is read.
        err_log_close();
        return dir.read("Disp_Err.err");
    }
    static uint16_t divisor() {
        const uint16_t base = mtrak_base();
        const uint8_t lcr = pc_inb(base + 3);
        // Bit 7 of the line control register turns the first two ports into the low and high bytes
        // of the baud divisor. The old value must go back, or later data bytes would land in the
        // divisor.
        pc_outb(base + 3, 0x80);
        const uint16_t d = static_cast<uint16_t>(pc_inb(base) | (pc_inb(base + 1) << 8));
        pc_outb(base + 3, lcr);
        return d;
    }
    TempDir dir;
    MaxtrakPeer peer;
    PcMemoryLine* line = nullptr;
};

TEST_F(Mtrak, ComNumbers) {
    EXPECT_EQ(mtrak_init(0), 1);
    EXPECT_EQ(mtrak_init(5), 1);
    EXPECT_EQ(log(),
              "Error in Maxtrak tracking device: Bad com port reported\n"
              "Error in Maxtrak tracking device: Bad com port reported\n");
    EXPECT_EQ(mtrak_init(2), 0);
    EXPECT_EQ(mtrak_base(), 0x2F8);
    // RX is the opening call, and the rest is sent only once the tracker has answered. The final S
    // asks for the first sample.
    EXPECT_EQ(peer.received(), "RXFGPNS");
}

TEST_F(Mtrak, LineSettings) {
    ASSERT_EQ(mtrak_init(2), 0);
    EXPECT_EQ(mtrak_set_line(9600, 8, 1, 0), 0);
    EXPECT_EQ(pc_inb(0x2F8 + 3), 0x03);
    // The divisor is 115200 / baud: 12 for 9600 and 6 for 19200.
    EXPECT_EQ(divisor(), 12);
    EXPECT_EQ(mtrak_set_line(19200, 8, 2, 0), 0);
    EXPECT_EQ(pc_inb(0x2F8 + 3), 0x07);
    EXPECT_EQ(divisor(), 6);
    EXPECT_EQ(line->settings, (PcLineSettings{19200, 8, 2, 'N'}));

    struct Case {
        uint32_t baud;
        int bits, stop, parity, result;
        const char* text;
    };
    // The fourth row has two bad values, 4 bits and 3 stop bits, and expects the error for the
    // bits, so the bits are checked first.
    const Case cases[] = {
        {0, 8, 1, 1, 3, "0 baud reported"},
        {9600, 8, 1, 2, 4, "Bad parity reported"},
        {9600, 9, 1, 0, 5, "Bad number of bits reported"},
        {9600, 4, 3, 0, 5, "Bad number of bits reported"},
        {9600, 8, 3, 0, 6, "Bad number of stop bits reported"},
    };
    std::string want;
    for (const Case& c : cases) {
        EXPECT_EQ(mtrak_set_line(c.baud, c.bits, c.stop, c.parity), c.result) << c.text;
        want += std::string("Error in Maxtrak tracking device: ") + c.text + "\n";
    }
    EXPECT_EQ(log(), want);
    EXPECT_EQ(divisor(), 6);  // a refused setting changes nothing

    EXPECT_EQ(mtrak_set_fifo(14), 14);
    // Reading this port gives the interrupt identification register, whose top two bits are both
    // set while the FIFOs are on.
    EXPECT_EQ(pc_inb(0x2F8 + 2) & 0xC0, 0xC0);
    EXPECT_EQ(mtrak_set_fifo(3), 3);  // any other trigger: the FIFO off
    EXPECT_EQ(pc_inb(0x2F8 + 2) & 0xC0, 0);
}

TEST_F(Mtrak, SampleAngles) {
    struct Case {
        uint8_t s[6];
        bool good;
        double yaw, pitch, roll;
    };
    // Each angle is a 15-bit number, high byte first. Pitch and roll are 180 - n * 180 / 32768, so
    // 0x4000 gives 90 and 0x7FFF gives 0.0054931640625. Yaw is -n * 360 / 32768, so 0x4000 gives
    // -180. A high byte with its top bit set, such as 0x80 or 0xC0, spoils the whole sample.
    const Case cases[] = {
        {{0x40, 0x00, 0x40, 0x00, 0x40, 0x00}, true, -180.0, 90.0, 90.0},
        {{0x00, 0x00, 0x7F, 0xFF, 0x00, 0x00}, true, 0.0, 0.0054931640625, 180.0},
        {{0x80, 0x00, 0x40, 0x00, 0x40, 0x00}, false, 0, 0, 0},
        {{0x00, 0x00, 0x40, 0x00, 0xC0, 0x00}, false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        double y = 0, p = 0, r = 0;
        ASSERT_EQ(mtrak_sample_angles(c.s, &y, &p, &r), c.good);
        if (!c.good) continue;
        EXPECT_DOUBLE_EQ(y, c.yaw);
        EXPECT_DOUBLE_EQ(p, c.pitch);
        EXPECT_DOUBLE_EQ(r, c.roll);
    }
}

TEST_F(Mtrak, ReadsCentresAndStaysInStep) {
    // The centring near the end measures its wait in game clock ticks, so the clock has to run.
    ASSERT_EQ(clock_start(), 1);
    peer.set_pose({-40.0, 95.0, 85.0});
    ASSERT_EQ(mtrak_init(2), 0);
    host_advance_us(20000);
    double y = 0, p = 0, r = 0;
    EXPECT_EQ(mtrak_read(&y, &p, &r), 0);
    EXPECT_NEAR(y, -40.0, 0.02);
    EXPECT_NEAR(p, 95.0, 0.01);
    EXPECT_NEAR(r, 85.0, 0.01);
    host_advance_us(20000);
    EXPECT_EQ(mtrak_centre(), 0);
    peer.set_pose({-50.0, 100.0, 80.0});
    host_advance_us(20000);
    EXPECT_EQ(mtrak_read(&y, &p, &r), 0);  // the sample asked for before the head moved
    EXPECT_NEAR(y, 0.0, 0.02);
    host_advance_us(20000);
    EXPECT_EQ(mtrak_read(&y, &p, &r), 0);
    // Angles are now relative to the centre taken at (-40, 95, 85): -50 + 40 = -10, 100 - 95 = 5
    // and 80 - 85 = -5.
    EXPECT_NEAR(y, -10.0, 0.02);
    EXPECT_NEAR(p, 5.0, 0.02);
    EXPECT_NEAR(r, -5.0, 0.02);

    // Out of step: dropped, everything received flushed, asked again.
    peer.out_of_step_next = true;
    host_advance_us(20000);
    // This sample was already waiting and is still good. The bad one answers the request this read
    // sends, so the 8 comes a read later.
    EXPECT_EQ(mtrak_read(&y, &p, &r), 0);
    host_advance_us(20000);
    EXPECT_EQ(mtrak_read(&y, &p, &r), 8);
    host_advance_us(20000);
    EXPECT_EQ(mtrak_read(&y, &p, &r), 0);
    EXPECT_NEAR(y, -10.0, 0.02);

    // Nothing came: a short read, and the request sent again.
    peer.silent = true;
    host_advance_us(20000);
    // This uses up the sample that arrived before the tracker fell silent, so its result does not
    // matter.
    mtrak_read(&y, &p, &r);
    const int asked = static_cast<int>(peer.received().size());
    EXPECT_EQ(mtrak_read(&y, &p, &r), 7);
    host_advance_us(20000);
    EXPECT_EQ(peer.received().substr(static_cast<size_t>(asked)), "S");
    // The centring waits 10 ticks of the game clock before it gives up.
    const int32_t before = clock_now();
    EXPECT_EQ(mtrak_centre(), 7);
    EXPECT_GE(clock_now() - before, 10);
    clock_stop();
}

TEST_F(Mtrak, SendsWaitForTheTransmitter) {
    ASSERT_EQ(mtrak_init(2), 0);
    mtrak_set_fifo(0);  // a plain 8250: one holding register
    peer.silent = true;
    const size_t before = peer.received().size();
    // No time is advanced between these calls, so each send must itself wait until the holding
    // register is empty.
    for (const char c : std::string("ABCD")) mtrak_send(static_cast<uint8_t>(c));
    host_advance_us(10000);
    EXPECT_EQ(peer.received().substr(before), "ABCD");  // none overwritten
}

TEST_F(Mtrak, NoAnswer) {
    peer.silent = true;
    // A silent tracker gives its own result, 2, and unlike a bad port number it writes nothing to
    // the log.
    EXPECT_EQ(mtrak_init(2), 2);
    EXPECT_EQ(peer.received(), "RXRX");  // one retry
    EXPECT_EQ(log(), "");
}

TEST(MtrakPty, AScriptedPeerOverAPseudoTerminal) {
    host_open();
    mtrak_forget();
    MaxtrakPeer peer;
    peer.set_pose({-25.0, 70.0, 110.0});
    PtyPeer pty(&peer);
    ASSERT_TRUE(pty.ok());
    std::string why;
    // Index 3 is the port that mtrak_init knows as 4, with its base at 0x2E8.
    ASSERT_TRUE(pty.plug_into(3, &why)) << why;
    ASSERT_EQ(mtrak_init(4), 0);
    EXPECT_EQ(mtrak_base(), 0x2E8);
    double y = 0, p = 0, r = 0;
    int result = 7;
    // Bytes cross a real terminal in their own time, so the test polls up to 50 times, 20 ms
    // apart, instead of expecting a sample after one fixed step.
    for (int i = 0; i < 50 && result != 0; ++i) {
        host_delay_ms(20);
        result = mtrak_read(&y, &p, &r);
    }
    EXPECT_EQ(result, 0);
    EXPECT_NEAR(y, -25.0, 0.02);
    EXPECT_NEAR(p, 70.0, 0.01);
    EXPECT_NEAR(r, 110.0, 0.01);
    mtrak_close();
    mtrak_forget();
    pc_uart_reset();
}

}  // namespace
