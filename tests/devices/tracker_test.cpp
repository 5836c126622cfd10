/*
 * Runs the plat_tracker_ calls against simulated hardware: a headset, and serial and Maxtrak peers
 * answering on in-memory COM lines. The fixture points act_data at its own ActData, whose
 * tracker_kind and tracker_param choose the device before init(). The tests watch tracker_kind,
 * which drops to 0 when a device fails to start or stays silent too long. Silence is timed in
 * clock_now ticks, with clock_idle letting time pass, and error text is read back from
 * Disp_Err.err.
 */
#include "devices/tracker.h"

#include "core/err.h"
#include "core/options.h"
#include "devices/clock.h"
#include "devices/mtrak.h"
#include "devices/trk.h"
#include "platform/headset/headset.h"
#include "platform/host/host.h"
#include "platform/pc/dpmi.h"
#include "platform/pc/uart.h"
#include "support/exit_hook.h"
#include "support/tracker_peers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace {

constexpr const char* kNotResponding = "Error in Tracker: Head tracker not responding, turning off tracking.\n";
constexpr const char* kNoStart = "Error in Tracker: Couldn't initialize head tracker. No tracking.\n";

class Tracker : public ::testing::Test {
protected:
    void SetUp() override {
        host_open();
        pc_dos_reset();
        trk_forget();
        mtrak_forget();
        act_data = &data;
        ASSERT_EQ(clock_start(), 1);
    }
    void TearDown() override {
        plat_tracker_close();
        act_data = nullptr;
        headset_remove();
        trk_forget();
        mtrak_forget();
        pc_uart_reset();
        pc_dos_reset();
        clock_stop();
        err_log_close();
    }
    // Starts the configured kind, quietly.
    static void init() {
        testing::internal::CaptureStdout();
        plat_tracker_init();
        testing::internal::GetCapturedStdout();
    }
    // The clock counts 90 ticks a second, so 180 ticks read as 2.0.
    static double seconds() { return clock_now() / 90.0; }
    // Takes a point on the seconds() scale, not a duration; a time already past returns at once.
    static void wait_until(double s) {
        while (seconds() < s) clock_idle();
    }
    std::string log() {
        err_log_close();
        return dir.read("Disp_Err.err");
    }
    // A peer on a memory line of COM port index `com`.
    static void wire(int com, TrackerPeer* peer) {
        // The UART takes over the line but not the peer, so a peer must outlive its connection;
        // peers local to a test need pc_uart_reset before they go.
        auto l = std::make_unique<PcMemoryLine>();
        wire_memory_line(l.get(), peer);
        pc_uart_connect(com, std::move(l));
    }
    TempDir dir;
    ActData data{};
};

TEST_F(Tracker, EachKindTurnsTheViewFromItsPeerAndIsSwitchedOffWhenSilent) {
    struct Case {
        const char* what;
        int kind, param;
    };
    // The COM parameter counts from 0 for the serial tracker and from 1 for the Maxtrak: 1 is
    // index 1 for kind 2, while 3 is index 2 for kind 3.
    for (const Case& c : {Case{"the headset", 1, 0}, Case{"the serial head tracker", 2, 1}, Case{"the Maxtrak", 3, 3}}) {
        SCOPED_TRACE(c.what);
        SerialTrackerPeer serial;
        MaxtrakPeer maxtrak;
        TrackerPeer* peer = c.kind == 2 ? static_cast<TrackerPeer*>(&serial) : &maxtrak;
        const PeerPose start = c.kind == 3 ? PeerPose{-10.0, 90.0, 90.0} : PeerPose{};
        // The reads must show the difference from start: -40 - -10 = -30 degrees of yaw for the
        // Maxtrak, 30 - 0 = 30 for the others.
        const PeerPose moved = c.kind == 3 ? PeerPose{-40.0, 100.0, 85.0} : PeerPose{30.0, 10.0, -5.0};
        if (c.kind == 1) {
            headset_install(HeadsetDevice{});
            // The headset's pitch has the opposite sign to the one plat_tracker_read reports.
            headset_set_pose(start.yaw, -start.pitch, start.roll);
        } else {
            peer->set_pose(start);
            wire(c.kind == 2 ? c.param : c.param - 1, peer);
        }
        data.tracker_kind = c.kind;
        data.tracker_param = c.param;
        init();
        ASSERT_EQ(data.tracker_kind, c.kind);
        double roll = 0, pitch = 0, yaw = 0;
        // Settled, then centred as play starts.
        for (int i = 0; i < 8; ++i) {
            clock_idle();
            plat_tracker_read(&roll, &pitch, &yaw);
        }
        clock_idle();
        ASSERT_EQ(plat_tracker_centre(), 0);
        plat_tracker_play_start();
        if (c.kind == 1) headset_set_pose(moved.yaw, -moved.pitch, moved.roll);
        peer->set_pose(moved);
        for (int i = 0; i < 8; ++i) {
            for (int k = 0; k < 20; ++k) clock_idle();
            plat_tracker_read(&roll, &pitch, &yaw);
        }
        EXPECT_NEAR(yaw, moved.yaw - start.yaw, 0.1);
        EXPECT_NEAR(pitch, moved.pitch - start.pitch, 0.1);
        EXPECT_NEAR(roll, moved.roll - start.roll, 0.1);

        // Silent: the last angles stay; switched off only after more than 2 s
        // without a good reading (the one asked for before is still good).
        peer->silent = true;
        headset_set_silent(true);
        double r2 = 0, p2 = 0, y2 = 0;
        plat_tracker_read(&r2, &p2, &y2);
        const double last_good = seconds();
        // A silent serial read takes about 1.1 s by itself, so two of them reach about 2.2 s,
        // inside the 2.0 to 2.3 s checked below; the other kinds need the clock moved.
        if (c.kind == 2) {
            plat_tracker_read(&r2, &p2, &y2);  // 1.1 s: the packet, then the reset, time out
            EXPECT_EQ(data.tracker_kind, 2);
        } else {
            wait_until(last_good + 1.9);
            plat_tracker_read(&r2, &p2, &y2);
            EXPECT_EQ(data.tracker_kind, c.kind);
            wait_until(last_good + 2.1);
        }
        EXPECT_NEAR(y2, yaw, 0.1);
        plat_tracker_read(&r2, &p2, &y2);
        EXPECT_EQ(data.tracker_kind, 0);
        EXPECT_GT(seconds() - last_good, 2.0);
        EXPECT_LT(seconds() - last_good, 2.3);
        const std::string logged = log();
        // Compares just the end of the log. The min keeps the start at 0 when the log is shorter
        // than the message; the unsigned subtraction would otherwise wrap and substr would throw.
        EXPECT_EQ(logged.substr(logged.size() - std::min(logged.size(), std::strlen(kNotResponding))), kNotResponding);
        dir.write("Disp_Err.err", "");
        headset_remove();
        pc_uart_reset();
    }
}

TEST_F(Tracker, TrackersThatCannotStart) {
    struct Case {
        const char* what;
        int kind, param;
        const char* log;
    };
    const Case cases[] = {
        {"no headset driver", 1, 0, kNoStart},
        {"a serial port that is not there", 2, 2, kNoStart},
        {"a COM number out of range", 3, 9,
         "Error in Maxtrak tracking device: Bad com port reported\n"
         "Error in Tracker: Couldn't initialize head tracker. No tracking.\n"},
        {"no tracker", 0, 0, ""},
        {"a kind that is not one", 7, 0, ""},
    };
    pc_uart_connect(2, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        data.tracker_kind = c.kind;
        data.tracker_param = c.param;
        init();
        // A failed start clears the kind to 0, but an unknown kind such as 7 stays as it was, with
        // nothing logged.
        EXPECT_EQ(data.tracker_kind, c.kind == 7 ? 7 : 0);
        EXPECT_EQ(log(), c.log);
        dir.write("Disp_Err.err", "");
        double roll = 1, pitch = 2, yaw = 3;
        EXPECT_EQ(plat_tracker_read(&roll, &pitch, &yaw), 0);
        EXPECT_EQ(plat_tracker_centre(), 0);
    }
}

TEST_F(Tracker, TheSilenceCountsFromTheStartOfPlay) {
    headset_install(HeadsetDevice{});
    data.tracker_kind = 1;
    init();
    // Ten seconds of menus, then a first read that misses.
    wait_until(seconds() + 10.0);
    // Restarts the silence count. Counted from init, the ten seconds already gone would exceed the
    // two-second limit and the first miss would switch the tracker off.
    plat_tracker_play_start();
    headset_set_silent(true);
    double roll = 0, pitch = 0, yaw = 0;
    plat_tracker_read(&roll, &pitch, &yaw);
    EXPECT_EQ(data.tracker_kind, 1);
    EXPECT_EQ(yaw, 0.0);  // outputs set, from no good reading yet
    EXPECT_EQ(log(), "");
}

}  // namespace
