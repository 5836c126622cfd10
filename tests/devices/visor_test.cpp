/*
 * Runs the visor head tracker code against a simulated headset that answers interrupt 33h. A
 * typical test installs a device description, starts the visor through the fixture's init, which
 * captures what it prints, then moves the headset and compares angles, log text or the bytes
 * handed to the driver. A spy handler sits in front of the simulated driver and records each
 * function number before passing the call on. The handler, the DOS memory and the error log are
 * process-wide, so the fixture resets them around each test.
 */
#include "devices/visor.h"

#include "core/err.h"
#include "core/startup.h"
#include "platform/headset/headset.h"
#include "platform/host/host.h"
#include "platform/pc/dpmi.h"
#include "support/exit_hook.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

std::vector<uint16_t> g_calls;  // the functions asked of interrupt 33h
// The handler that headset_install put on interrupt 33h. install saves it here before covering it
// with spy, which would otherwise swallow the call.
PcRealIntHandler g_driver = nullptr;

// Notes AX before forwarding, because the driver may put its answer in the same registers.
void spy(PcRealRegs& r) {
    g_calls.push_back(pc_lo16(r.eax));
    if (g_driver) g_driver(r);
}

class Visor : public ::testing::Test {
protected:
    void SetUp() override {
        host_open();
        pc_dos_reset();
        ::unsetenv("VISORPORT");
        g_calls.clear();
    }
    // The visor is closed first, while the headset, the interrupt handler and the DOS memory it
    // works with still exist.
    void TearDown() override {
        visor_close();
        headset_remove();
        pc_set_real_int_handler(0x33, nullptr);
        pc_dos_reset();
        err_log_close();
    }
    // The order matters: the handler can be saved only after headset_install has set it, and
    // before spy replaces it. Repeated installs rely on headset_install setting the vector anew;
    // if spy were still there, it would be saved as g_driver and call itself for ever.
    static void install(const HeadsetDevice& d) {
        headset_install(d);
        g_driver = pc_get_real_int_handler(0x33);
        pc_set_real_int_handler(0x33, spy);
    }
    // visor_init with what it printed.
    static int init(std::string* printed) {
        testing::internal::CaptureStdout();
        const int r = visor_init();
        *printed = testing::internal::GetCapturedStdout();
        return r;
    }
    // Closes the log first so that what was written is in the file. A test may call this more than
    // once, as later errors can still be logged afterwards.
    std::string log() {
        err_log_close();
        return dir.read("Disp_Err.err");
    }
    // Also the current folder, so files written through it are opened by bare name.
    TempDir dir;
};

TEST_F(Visor, FindsTheDriverAndReadsItsPackets) {
    const HeadsetDevice device;
    install(device);
    std::string printed;
    ASSERT_EQ(init(&printed), 0);
    // Taken from the same device description, so the expected text follows the simulated packets
    // instead of a fixed number.
    const size_t count = headset_config_packets(device).size();
    EXPECT_EQ(printed, "VISORPORT Environment string not setup, using default.\n"
                       "Visor devices installed on function 6400\n"
                       "Configuration packet sizes " + std::to_string(count) + "\n"
                       "Visor Head tracker device installed\n");
    const VisorInfo info = visor_info();
    EXPECT_EQ(info.base, 0x6400u);
    EXPECT_EQ(info.port, 0x300u);
    EXPECT_EQ(info.trackers, 1);
    EXPECT_EQ(info.puck, 0);
    double roll = 0, pitch = 0, yaw = 0;
    EXPECT_EQ(visor_read(&roll, &pitch, &yaw), 0);
    // Probes from 60h up to the answer on 64h, then configuration, enable, report.
    EXPECT_EQ(g_calls, (std::vector<uint16_t>{0x607F, 0x617F, 0x627F, 0x637F, 0x647F, 0x6403, 0x6404, 0x6405}));
    EXPECT_EQ(headset_enabled_config().size(), 256u);
}

TEST_F(Visor, VisorPortAndNoDriver) {
    install(HeadsetDevice{});
    ::setenv("VISORPORT", "310", 1);
    std::string printed;
    ASSERT_EQ(init(&printed), 0);
    // The variable is read as hexadecimal: "310" gives 0x310, where decimal would give 0x136.
    EXPECT_EQ(visor_info().port, 0x310u);
    EXPECT_EQ(printed.find("VISORPORT"), std::string::npos);
    visor_close();
    headset_remove();
    ::unsetenv("VISORPORT");
    EXPECT_EQ(init(&printed), -1);
    EXPECT_EQ(printed, "VISORPORT Environment string not setup, using default.\nNo Visor devices installed\n");
    EXPECT_EQ(pc_dos_free_paragraphs(), [] {
        pc_dos_reset();
        return pc_dos_free_paragraphs();
    }());  // the DOS buffer was given back
}

TEST_F(Visor, ScalingCentringAndOneLogEntry) {
    install(HeadsetDevice{});
    std::string printed;
    ASSERT_EQ(init(&printed), 0);
    headset_set_pose(90.0, 90.0, 35.0);  // raw 16384, 12750 and 6375
    double roll = 0, pitch = 0, yaw = 0;
    ASSERT_EQ(visor_read(&roll, &pitch, &yaw), 0);
    // Consistent with 180 degrees for 32767 units: 16384 * 180 / 32767 = 90.0027. The tolerance is
    // tight enough to reject a plain 90.
    EXPECT_NEAR(yaw, 90.003, 0.0005);
    // Pitch comes back with its sign reversed: a pose of 90 reads as -90.
    EXPECT_DOUBLE_EQ(pitch, -90.0);
    EXPECT_DOUBLE_EQ(roll, 35.0);
    ASSERT_EQ(visor_centre(), 0);
    headset_set_pose(100.0, 80.0, 30.0);
    ASSERT_EQ(visor_read(&roll, &pitch, &yaw), 0);
    // Readings are now relative to the centred pose: yaw 100 - 90 = 10, pitch -80 - (-90) = 10,
    // roll 30 - 35 = -5.
    EXPECT_NEAR(yaw, 10.0, 0.01);
    EXPECT_NEAR(pitch, 10.0, 0.01);
    EXPECT_NEAR(roll, -5.0, 0.01);
    // Two reads and a centring leave a single entry, holding the first pose. Both lines list
    // pitch, yaw, roll, first in degrees and then as raw values.
    EXPECT_EQ(log(),
              "Error in hmd: -90.000000, 90.002747, 35.000000\n"
              "Error in htd data: 12750, 16384, 6375\n");

    // An unplugged headset: its status is the failure.
    headset_set_silent(true);
    EXPECT_NE(visor_read(&roll, &pitch, &yaw), 0);
    EXPECT_EQ(visor_centre(), -1);
    EXPECT_NE(log().find("during reporting packets"), std::string::npos);
    EXPECT_NE(visor_read(&roll, &pitch, &yaw), 0);  // closed by the failed centring
}

TEST_F(Visor, APuckDeviceMarksItsDescriptors) {
    HeadsetDevice d;
    d.name = "Visor Puck";
    d.pucks = 1;
    install(d);
    std::string printed;
    ASSERT_EQ(init(&printed), 0);
    EXPECT_NE(printed.find("Visor Head tracker device installed\nVisor Puck Pointing device installed\n"),
              std::string::npos);
    const std::vector<uint8_t> mine = headset_config_packets(d);
    const std::vector<uint8_t>& enabled = headset_enabled_config();
    // Find the two descriptors: bit 7 set in their flag bytes, nothing else changed.
    size_t changed = 0;
    // Compares just the device's own packets. The enabled copy is indexed unchecked, so it must be
    // at least as long.
    for (size_t i = 0; i < mine.size(); ++i)
        if (mine[i] != enabled[i]) {
            ++changed;
            EXPECT_EQ(enabled[i], mine[i] | 0x80) << i;
        }
    EXPECT_EQ(changed, 7u);
    EXPECT_EQ(visor_info().puck, 1);
}

TEST_F(Visor, BadConfigurationsEndTheWalkSafely) {
    std::vector<uint8_t> zero_length = headset_config_packets(HeadsetDevice{});
    zero_length[0] = 0;  // the header: a length of 0 would loop for ever
    std::vector<uint8_t> too_long = headset_config_packets(HeadsetDevice{});
    too_long[8] = 250;  // the device packet runs past the end
    struct Case {
        const char* what;
        std::vector<uint8_t> config;
        int count;
        int trackers;
    };
    // Each case pairs a configuration and a reported count with the trackers that should be found.
    // The two broken walks stop at the bad packet and find none.
    const Case cases[] = {
        {"a count beyond the buffer", std::vector<uint8_t>(256, 0x06), 400, 6},
        {"a packet of length 0", zero_length, -1, 0},
        {"a packet past the end", too_long, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HeadsetDevice d;
        d.config = c.config;
        d.config_count = c.count;
        install(d);
        std::string printed;
        // A malformed configuration does not make initialisation fail; it just yields fewer
        // devices.
        EXPECT_EQ(init(&printed), 0);
        EXPECT_EQ(visor_info().trackers, c.trackers);
        // The reported 400 must be cut to the 256-byte buffer, or the walk would read beyond it.
        EXPECT_LE(visor_info().config_count, 256);
        visor_close();
    }
    // A puck without a head tracker gives no angles.
    HeadsetDevice puck_only;
    puck_only.name = "Visor Puck";
    puck_only.trackers = 0;
    puck_only.pucks = 1;
    install(puck_only);
    std::string printed;
    ASSERT_EQ(init(&printed), 0);
    // Distinct starting values show whether a failed read writes to its outputs; yaw must still be
    // 3.
    double roll = 1, pitch = 2, yaw = 3;
    EXPECT_NE(visor_read(&roll, &pitch, &yaw), 0);
    EXPECT_EQ(yaw, 3);
    EXPECT_EQ(visor_centre(), -1);
}

TEST_F(Visor, NoDosMemoryEndsTheGameWithAFailure) {
    install(HeadsetDevice{});
    uint16_t seg = 0, sel = 0, largest = 0;
    // Asking for 0xFFFF paragraphs, nearly 1 MB, is more than DOS has, so this call serves to
    // learn the largest free block. The next one takes exactly that block and leaves too little
    // for visor_init.
    pc_dpmi_dos_alloc(0xFFFF, &seg, &sel, &largest);
    ASSERT_TRUE(pc_dpmi_dos_alloc(largest, &seg, &sel, &largest));
    CatchExit exits;
    testing::internal::CaptureStdout();
    // With CatchExit in place the exit arrives as an exception, so the line after visor_init is
    // reached only if it wrongly returns.
    try {
        visor_init();
        ADD_FAILURE() << "visor_init returned";
    } catch (const ExitCalled& e) {
        EXPECT_EQ(e.code, -1);
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error getting DOS memory!\n");
    game_shutdown_reset();
}

TEST_F(Visor, TheHeadsetFile) {
    // Times of the host, which ran on through the tests before.
    const uint64_t ms = host_time_us() / 1000;
    // Turns an offset into an absolute host time: with the host at 5000 ms, at(2000) gives "7000".
    auto at = [ms](uint64_t later) { return std::to_string(ms + later); };
    dir.write("head.txt", "# a session\n"
                          "device Visor Headset\n" +
                              at(0) + " pose 30 0 0\n" + at(2000) + " pose -20 10 5\n" + at(3000) + " silent\n" +
                              at(4000) + " answer\n");
    std::string why;
    ASSERT_TRUE(headset_load("head.txt", &why)) << why;
    EXPECT_TRUE(headset_installed());
    std::string printed;
    ASSERT_EQ(init(&printed), 0);
    double roll = 0, pitch = 0, yaw = 0;
    ASSERT_EQ(visor_read(&roll, &pitch, &yaw), 0);
    EXPECT_NEAR(yaw, 30.0, 0.01);
    // Reaches the second pose exactly; the two later steps of one second reach "silent" and then
    // "answer".
    host_advance_us(2000000);
    ASSERT_EQ(visor_read(&roll, &pitch, &yaw), 0);
    EXPECT_NEAR(yaw, -20.0, 0.01);
    EXPECT_NEAR(pitch, -10.0, 0.01);
    host_advance_us(1000000);
    EXPECT_NE(visor_read(&roll, &pitch, &yaw), 0);
    host_advance_us(1000000);
    // A failed read leaves the visor open, unlike a failed centring, so reading works again once
    // the headset answers.
    EXPECT_EQ(visor_read(&roll, &pitch, &yaw), 0);

    dir.write("bad.txt", "1s pose 1 2\n");
    EXPECT_FALSE(headset_load("bad.txt", &why));
    // Lines are counted from 1 in the message.
    EXPECT_EQ(why, "line 1: unknown event");
    EXPECT_FALSE(headset_load("missing.txt", &why));
}

}  // namespace
