#include "devices/trk.h"

#include "platform/host/host.h"
#include "platform/pc/dpmi.h"
#include "platform/pc/pc.h"
#include "platform/pc/uart.h"
#include "support/tracker_peers.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(TrkMaths, FixedPointValues) {
    EXPECT_EQ(fixmul(25735, 938734), 1474507);  // 89.997 degrees x 16384
    EXPECT_EQ(fixmul(-3, 8192), -1);            // rounded, with an arithmetic shift
    EXPECT_EQ(trk_sine_entries()[0], 0);
    EXPECT_EQ(trk_sine_entries()[256], 1 << 28);
    EXPECT_EQ(trk_atan_entries()[256], 210828714);

    struct Atan {
        int32_t y, x, angle;
    };
    for (const Atan& c : {Atan{0, 0, 0}, Atan{1, 0, 25735}, Atan{0, 1, 0}, Atan{0, -1, 51471}, Atan{1, 1, 12868},
                          Atan{-1, -1, -38602}, Atan{-1, 1, -12868}, Atan{1, -1, 38602}})
        EXPECT_EQ(trk_atan2(c.y, c.x), c.angle) << c.y << ", " << c.x;

    struct Sin {
        int32_t a, sine;
    };
    for (const Sin& c : {Sin{25735, 16384}, Sin{-25735, -16384}, Sin{51471, 0}, Sin{8579, 8191}, Sin{0, 0},
                         Sin{102943 + 25735, 16384}, Sin{77207, -16384}})
        EXPECT_EQ(trk_sin(c.a), c.sine) << c.a;
    int32_t sc[2];
    trk_sincos(sc, 0);
    EXPECT_EQ(sc[0], 0);
    EXPECT_EQ(sc[1], 16384);

    struct Root {
        int32_t x, root;
    };
    for (const Root& c : {Root{0, 0}, Root{1, 1}, Root{2, 1}, Root{3, 1}, Root{4, 2}, Root{8, 2}, Root{15, 3},
                          Root{16, 4}, Root{99, 9}, Root{2147395600, 46340}, Root{2147483647, 46340}, Root{-5, 0}})
        EXPECT_EQ(trk_isqrt(c.x), c.root) << c.x;

    // The smoother keeps weight / 65536 of the old value.
    TrkSmooth s{1000, 0, 32768};
    EXPECT_EQ(trk_smooth(&s, 0), 500);
    EXPECT_EQ(trk_smooth(&s, 0), 250);
    TrkSmooth none{1000, 0, 0};
    EXPECT_EQ(trk_smooth(&none, 7), 7);
}

TEST(TrkMaths, FiltersStartFullOf16384) {
    TrkFilter f{};
    ASSERT_EQ(trk_filter_create(&f, 6), 1);
    EXPECT_EQ(trk_filter_push(&f, 100), (100 + 5 * 16384) / 6);
    for (int i = 0; i < 5; ++i) trk_filter_push(&f, 100);
    EXPECT_EQ(trk_filter_push(&f, 100), 100);  // the cursor went round
    trk_filter_reset(&f);
    EXPECT_EQ(trk_filter_push(&f, -16384 * 6), (-16384 * 6 + 5 * 16384) / 6);  // truncated toward zero
    trk_filter_free(&f);
    EXPECT_EQ(f.samples, nullptr);

    // The first packet's angles still carry the filters' start: a level
    // head reads (0 + 5 x 1.0 rad) / 6 as its pitch angle.
    trk_forget();
    int32_t heading = 0, pitch = 0, roll = 0;
    trk_orientation(8192, 0, 0, 0, 0, &heading, &pitch, &roll);
    EXPECT_EQ(pitch, fixmul(5 * 16384 / 6, TRK_DEGREES));
    EXPECT_EQ(roll, pitch);
    for (int i = 0; i < 6; ++i) trk_orientation(8192, 0, 0, 0, 0, &heading, &pitch, &roll);
    EXPECT_EQ(pitch, 0);
    EXPECT_EQ(roll, 0);
    EXPECT_EQ(heading, 0);
    trk_forget();
}

TEST(TrkPackets, SumsAndSignedValues) {
    TrackerState st{};
    trk_forget();
    // Bytes 0 to 10 adding up to 1FEh carry FEh.
    uint8_t p[TRK_PACKET_BYTES] = {0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFE};
    EXPECT_EQ(trk_decode_packet(&st, p), TRK_OK);
    EXPECT_EQ(st.a, -256);
    p[11] = 0xFD;
    st.a = 7;
    EXPECT_EQ(trk_decode_packet(&st, p), TRK_BAD_DATA);
    EXPECT_EQ(st.a, 7);  // a bad packet changes nothing
    // The high byte of D at 80h: a negative D.
    const std::string q = SerialTrackerPeer::packet(1, 2, 3, static_cast<int16_t>(0x8001), -5);
    EXPECT_EQ(trk_decode_packet(&st, reinterpret_cast<const uint8_t*>(q.data())), TRK_OK);
    EXPECT_EQ(st.b, 2);
    EXPECT_EQ(st.d, -32767);
    EXPECT_EQ(st.e, -5);
    trk_forget();

    EXPECT_STREQ(trk_status_text(0), "Tracker initialized ok");
    EXPECT_STREQ(trk_status_text(3), "Tracker is not responding");
    EXPECT_STREQ(trk_status_text(10), "Tracker version string is invalid");
    EXPECT_STREQ(trk_status_text(11), "Undefined");
}

TEST(TrkTime, HundredTicksASecond) {
    host_open();
    EXPECT_EQ(trk_seconds(2), 200);
    EXPECT_EQ(trk_tenths(1), 10);
    EXPECT_EQ(trk_hundredths(7), 7);
    const int64_t start = trk_now();
    host_advance_us(1000000);
    EXPECT_EQ(trk_now() - start, 100);
    EXPECT_TRUE(trk_expired(start, 100));
    EXPECT_FALSE(trk_expired(start, 101));
    trk_wait(25);
    EXPECT_EQ(trk_now() - start, 125);
    EXPECT_FLOAT_EQ(trk_rate(500, 0, 250), 250.0f);  // whole seconds only
    EXPECT_FLOAT_EQ(trk_rate(5, 0, 50), 0.0f);
}

// The serial head tracker on COM1, its far end played by a peer.
class TrkPeer : public ::testing::Test {
protected:
    void SetUp() override {
        host_open();
        pc_pic_reset();
        pc_dos_reset();
        trk_forget();
        auto l = std::make_unique<PcMemoryLine>();
        line = l.get();
        wire_memory_line(line, &peer);
        pc_uart_connect(0, std::move(l));
    }
    void TearDown() override {
        trk_close(&trk_state);
        trk_forget();
        pc_uart_reset();
        pc_dos_reset();
    }
    // Reads until the filters have settled on the peer's pose.
    static void settle(double* roll, double* pitch, double* yaw) {
        for (int i = 0; i < 8; ++i) ASSERT_EQ(trk_read_angles(roll, pitch, yaw), 1);
    }
    SerialTrackerPeer peer;
    PcMemoryLine* line = nullptr;
};

TEST_F(TrkPeer, OpensCentresAndReads) {
    ASSERT_EQ(trk_open_tracker(0), 0);
    host_advance_us(2000);
    EXPECT_EQ(peer.received(), "!\r!M1,P,B\rS");  // reset, mode, the first request
    EXPECT_EQ(uart_port_kind(trk_state.port), 2);

    peer.set_pose({20.0, 10.0, -5.0});
    double roll = 0, pitch = 0, yaw = 0;
    settle(&roll, &pitch, &yaw);
    EXPECT_NEAR(yaw, 20.0, 0.1);
    EXPECT_NEAR(pitch, 10.0, 0.1);
    EXPECT_NEAR(roll, -5.0, 0.1);

    // The present position becomes the zero.
    ASSERT_EQ(trk_centre(), 1);
    peer.set_pose({50.0, -20.0, 15.0});
    settle(&roll, &pitch, &yaw);
    EXPECT_NEAR(yaw, 30.0, 0.1);
    EXPECT_NEAR(pitch, -30.0, 0.1);
    EXPECT_NEAR(roll, 20.0, 0.1);
    // One request outstanding all along: each read asked for the next.
    host_advance_us(2000);
    EXPECT_EQ(peer.requests, 1 + 8 + 1 + 8);

    // The version, once the outstanding packet is in.
    EXPECT_EQ(trk_read_packet(&trk_state, trk_tenths(1)), TRK_OK);
    long v[4] = {};
    EXPECT_EQ(trk_version_numbers(&trk_state, &v[0], &v[1], &v[2], &v[3], trk_seconds(1)), TRK_OK);
    EXPECT_EQ(v[0], 2);
    EXPECT_EQ(v[1], 13);
    EXPECT_EQ(v[3], 7);
}

TEST_F(TrkPeer, TheFirstCentringWaitsForTheFilters) {
    peer.set_pose({15.0, -10.0, 5.0});
    ASSERT_EQ(trk_open_tracker(0), 0);
    ASSERT_EQ(trk_centre(), 1);
    host_advance_us(2000);
    EXPECT_EQ(peer.requests, 1 + 6);  // six packets fill the longest filter
    double roll = 9, pitch = 9, yaw = 9;
    ASSERT_EQ(trk_read_angles(&roll, &pitch, &yaw), 1);
    EXPECT_NEAR(yaw, 0.0, 0.1);
    EXPECT_NEAR(pitch, 0.0, 0.1);
    EXPECT_NEAR(roll, 0.0, 0.1);
    // Later centrings read one packet.
    ASSERT_EQ(trk_centre(), 1);
    host_advance_us(2000);
    EXPECT_EQ(peer.requests, 1 + 6 + 1 + 1);
}

TEST_F(TrkPeer, AFailedPacketResetsAndKeepsTheLastAngles) {
    ASSERT_EQ(trk_open_tracker(0), 0);
    peer.set_pose({20.0, 0.0, 0.0});
    double roll = 0, pitch = 0, yaw = 0;
    settle(&roll, &pitch, &yaw);
    const double last = yaw;
    peer.set_pose({40.0, 0.0, 0.0});
    peer.corrupt_next = true;
    const int resets = peer.resets;
    EXPECT_EQ(trk_read_angles(&roll, &pitch, &yaw), 1);
    EXPECT_EQ(yaw, last);
    EXPECT_EQ(peer.resets, resets + 1);
    EXPECT_EQ(trk_last_status(), TRK_OK);
    // A silent tracker: the packet and then the reset time out.
    peer.silent = true;
    const int64_t start = trk_now();
    EXPECT_EQ(trk_read_angles(&roll, &pitch, &yaw), -1);
    EXPECT_EQ(trk_last_status(), TRK_NOT_RESPONDING);
    EXPECT_GE(trk_now() - start, 110);  // 1 s for the packet, 0.1 s for the reset
    EXPECT_LT(trk_now() - start, 130);
    EXPECT_EQ(trk_centre(), -1);
}

TEST_F(TrkPeer, OpeningFailures) {
    // No answer: the reset resends "!\r" every 0.1 s for 2 s.
    peer.silent = true;
    testing::internal::CaptureStdout();
    EXPECT_EQ(trk_open_tracker(0), -1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");  // a failed open prints nothing
    EXPECT_EQ(trk_last_status(), TRK_NOT_RESPONDING);
    const std::string sent = peer.received();
    size_t resets = 0;
    for (size_t at = 0; (at = sent.find("!\r", at)) != std::string::npos; at += 2) ++resets;
    EXPECT_GE(resets, 19u);
    EXPECT_LE(resets, 21u);
    EXPECT_EQ(trk_state.port, nullptr);

    // A port the BIOS does not list.
    pc_uart_connect(0, nullptr);
    EXPECT_EQ(trk_open_tracker(0), -1);
    EXPECT_EQ(trk_last_status(), TRK_NO_PORT);
    TrackerState st{};
    EXPECT_EQ(trk_open(&st, 5, 9600, 10), TRK_NO_PORT);
}

TEST_F(TrkPeer, ARefusedModePrintsItsStatus) {
    // A tracker that resets but refuses the mode command.
    class Refusing final : public TrackerPeer {
        std::string answer(uint8_t byte) override { return byte == '\r' ? (received_.size() <= 2 ? "O" : "E") : ""; }
    } refusing;
    auto l = std::make_unique<PcMemoryLine>();
    wire_memory_line(l.get(), &refusing);
    pc_uart_connect(0, std::move(l));
    testing::internal::CaptureStdout();
    EXPECT_EQ(trk_open_tracker(0), -1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Tracker command returned an error.\n");
    EXPECT_EQ(trk_state.port, nullptr);
}

TEST_F(TrkPeer, ShortPackets) {
    ASSERT_EQ(trk_open(&trk_state, 0, 9600, trk_seconds(1)), TRK_OK);
    peer.silent = true;  // what follows comes by hand
    const uint8_t p[8] = {0x10, 0x00, 0x02, 0xFF, 0xFF, 0x00, 0x01, 0x11};
    line->deliver(p, 8);
    EXPECT_EQ(trk_read_short_packet(&trk_state, trk_seconds(1)), TRK_OK);
    EXPECT_EQ(trk_state.heading, 2 * 180);
    EXPECT_EQ(trk_state.pitch, -180);
    EXPECT_EQ(trk_state.roll, 180);
    EXPECT_EQ(trk_read_short_packet(&trk_state, trk_tenths(1)), TRK_NOT_RESPONDING);
}

// The same tracker as a device: the far end of a pseudo-terminal.
TEST(TrkPty, AScriptedPeerOverAPseudoTerminal) {
    host_open();
    pc_pic_reset();
    pc_dos_reset();
    trk_forget();
    SerialTrackerPeer peer;
    PtyPeer pty(&peer);
    ASSERT_TRUE(pty.ok());
    std::string why;
    ASSERT_TRUE(pty.plug_into(1, &why)) << why;
    ASSERT_EQ(trk_open_tracker(1), 0);
    peer.set_pose({-35.0, 12.0, 8.0});
    double roll = 0, pitch = 0, yaw = 0;
    for (int i = 0; i < 8; ++i) ASSERT_EQ(trk_read_angles(&roll, &pitch, &yaw), 1) << i;
    EXPECT_NEAR(yaw, -35.0, 0.1);
    EXPECT_NEAR(pitch, 12.0, 0.1);
    EXPECT_NEAR(roll, 8.0, 0.1);
    trk_close(&trk_state);
    trk_forget();
    pc_uart_reset();
}

}  // namespace
