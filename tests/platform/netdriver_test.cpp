/*
 * Exercises the network driver from its command line up to the interrupt a game calls. The option
 * tests parse word lists and look at the filled config or the refusal. The others use a fixture
 * that runs two drivers in one process over loopback. A datagram goes out through send_to or the
 * game's interrupt 61h, and pump must run on the receiving driver before receive or the interrupt
 * can hand it over. Negative checks therefore pump first too, so that an empty receive means
 * refused or dropped, not merely late.
 */
#include "platform/netdriver/netdriver.h"

#include "platform/pc/dpmi.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// The pointers lead into the strings of w, so w must outlive the result and stay unchanged. No
// null pointer ends the list; the parser is bounded by the count it is given.
std::vector<char*> words(std::vector<std::string>& w) {
    std::vector<char*> out;
    for (std::string& s : w) out.push_back(s.data());
    return out;
}

TEST(NetDriverOptions, ReadsTheLaunchersCommandLine) {
    std::vector<std::string> w = {"varno-netrun", "--node", "2", "--peers", "10.0.0.1:4000,10.0.0.2:4000,10.0.0.3:4000",
                                  "--name", "Ann Lee", "--setup", "1,bot/2,3/-", "--teams", "3,4,5", "--arena", "2",
                                  "--time-limit", "1", "--fault", "drop=0.1,seed=9", "--", "-extra", "word"};
    auto argv = words(w);
    NetDriverConfig c;
    std::vector<std::string> game;
    std::string error;
    ASSERT_TRUE(netdriver_parse_options(static_cast<int>(argv.size()), argv.data(), &c, &game, &error)) << error;
    EXPECT_EQ(c.node, 2);
    EXPECT_EQ(c.peers.size(), 3u);
    EXPECT_EQ(c.name, "Ann Lee");
    EXPECT_TRUE(c.setup);
    // Nine seats, three to a team, with a slash between teams; -1 is a bot and -2 an empty seat.
    // So "1,bot" gives 1, -1, -2, then "2,3" gives 2, 3, -2, and "-" leaves its whole team at -2.
    const int16_t ids[9] = {1, -1, -2, 2, 3, -2, -2, -2, -2};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(c.setup_ids[i], ids[i]) << i;
    EXPECT_EQ(c.setup_choices[2], 5);
    EXPECT_EQ(c.setup_arena, 2);
    EXPECT_EQ(c.setup_time_limit, 1);
    EXPECT_DOUBLE_EQ(c.faults.drop, 0.1);
    EXPECT_EQ(c.faults.seed, 9u);
    // Words after "--" belong to the game and come through as they are, even one that starts with
    // a dash.
    EXPECT_EQ(game, (std::vector<std::string>{"-extra", "word"}));
}

TEST(NetDriverOptions, RefusesWhatCannotWork) {
    const std::vector<std::vector<std::string>> bad = {
        {"x", "--node", "3", "--peers", "a:1,b:2"},                  // no third peer
        {"x", "--node", "1", "--peers", "a:1", "--setup", "1,9"},    // node 9 does not play
        {"x", "--node", "1", "--peers", "a:1", "--block", "--setup", "1"},
        {"x", "--node", "1", "--peers", "a:1", "--fault", "loss=1"},
        {"x", "--node", "1", "--peers", "a:1", "--fault", "drop=2"},
        {"x", "--node", "1", "--peers", "a:1", "--arena", "12"},
        {"x", "--node", "1", "--peers", "a:1", "--frobnicate", "1"},
        {"x", "--node"},
    };
    // Taken by value because words needs strings it can hand out as writable char pointers.
    for (std::vector<std::string> w : bad) {
        auto argv = words(w);
        NetDriverConfig c;
        std::vector<std::string> game;
        std::string error;
        EXPECT_FALSE(netdriver_parse_options(static_cast<int>(argv.size()), argv.data(), &c, &game, &error))
            << w.back();
        EXPECT_FALSE(error.empty());
    }
}

// Two drivers of one game on loopback ports of their own.
class DriverPair : public ::testing::Test {
protected:
    void start(const NetFaults& faults = NetFaults{}) {
        // Ports depend on the process id so that test runs side by side seldom collide. Process
        // 12345 gives 2345 * 4 = 9380, so base 49380 and ports 49381 and 49382. The highest
        // possible port is 59998.
        const int base = 40000 + static_cast<int>(getpid() % 5000) * 4;
        NetDriverConfig c;
        c.peers = {"127.0.0.1:" + std::to_string(base + 1), "127.0.0.1:" + std::to_string(base + 2)};
        c.connect_timeout_ms = 10000;
        c.peer_timeout_ms = 500;
        c.faults = faults;
        c.node = 1;
        c.name = "Ann";
        NetDriverConfig c2 = c;
        c2.node = 2;
        c2.name = "Bo";
        // Only the first driver gets the faults, so what a test sees of them happens in that
        // driver.
        c2.faults = NetFaults{};
        std::string e1, e2;
        bool ok1 = false;
        // Both starts run at once, so either can wait for the other to come up. The join comes
        // before the asserts because ok1 and e1 belong to the thread until then, and leaving with
        // the thread unjoined would end the process.
        std::thread first([&] { ok1 = one.start(c, &e1); });
        const bool ok2 = two.start(c2, &e2);
        first.join();
        ASSERT_TRUE(ok1) << e1;
        ASSERT_TRUE(ok2) << e2;
    }
    // Waits (for real) for a datagram at a driver.
    static bool wait_for(NetDriver& d, int* node, uint8_t* payload, int* length) {
        // Up to 400 rounds, so a lost datagram fails the test instead of hanging it.
        for (int i = 0; i < 400; ++i) {
            if (d.receive(node, payload, length)) return true;
            d.pump(5);
        }
        return false;
    }
    NetDriver one, two;
};

TEST_F(DriverPair, MeetMoveDatagramsAndCheckThem) {
    start();
    EXPECT_EQ(one.peer_name(2), "Bo");
    EXPECT_EQ(two.peer_name(1), "Ann");
    EXPECT_EQ(one.session(), two.session());
    const uint8_t position[12] = {0x13, 5, 0, 0, 10, 0, 127, 0, 0xff, 0x7f, 127, 0};
    one.send_to(2, position, 12);
    int node = 0, length = 0;
    uint8_t got[255] = {};
    ASSERT_TRUE(wait_for(two, &node, got, &length));
    EXPECT_EQ(node, 1);
    ASSERT_EQ(length, 12);
    EXPECT_EQ(std::memcmp(got, position, 12), 0);
    // A packet whose sender field names another node, a wrong session and a
    // length that does not agree are refused on arrival.
    const uint8_t forged[4] = {0x25, 0, 0, 0};
    one.send_to(2, forged, 4);
    uint8_t datagram[NETDRIVER_HEADER_BYTES + 4];
    // The header starts with the session, low byte first, then the sending node in byte 4 and the
    // payload length in byte 5.
    for (int i = 0; i < 4; ++i) datagram[i] = static_cast<uint8_t>(two.session() >> (8 * i));
    datagram[4] = 1;
    datagram[5] = 5;  // says five, brings four
    std::memcpy(datagram + NETDRIVER_HEADER_BYTES, position, 4);
    two.arrive(1, datagram, sizeof datagram);
    datagram[5] = 4;
    datagram[0] ^= 0xFF;
    two.arrive(1, datagram, sizeof datagram);
    // The same XOR again restores the session, so each datagram has just one thing wrong with it.
    datagram[0] ^= 0xFF;
    datagram[4] = 2;  // the header claims another node than the connection's
    two.arrive(1, datagram, sizeof datagram);
    two.pump(50);
    EXPECT_FALSE(two.receive(&node, got, &length));
    // One packet over the wire and three given straight to arrive: length, session and node.
    EXPECT_EQ(two.refused(), 4);
}

TEST_F(DriverPair, TheFaultStageDropsAndDuplicates) {
    NetFaults drop_all;
    drop_all.drop = 1.0;
    start(drop_all);
    const uint8_t p[4] = {0x25, 0, 0, 0};
    two.send_to(1, p, 4);
    int node = 0, length = 0;
    uint8_t got[255];
    for (int i = 0; i < 20; ++i) one.pump(5);
    EXPECT_FALSE(one.receive(&node, got, &length));
    // Straight into the stage: a duplicate of every datagram.
    NetFaults dup;
    dup.duplicate = 1.0;
    dup.delay_ms = 1.0;
    // Both must stop first, since start uses the same two ports again within one process.
    one.stop();
    two.stop();
    start(dup);
    two.send_to(1, p, 4);
    ASSERT_TRUE(wait_for(one, &node, got, &length));
    ASSERT_TRUE(wait_for(one, &node, got, &length));
    // Exactly two copies come out: the duplicate is not itself duplicated.
    EXPECT_FALSE(one.receive(&node, got, &length));
}

TEST_F(DriverPair, TheRecordIsServedAndAGonePeerIsFlagged) {
    start();
    const uint32_t address = two.install();
    ASSERT_NE(address, 0u);
    uint8_t* record = pc_mem(address, netcomm::kBytes);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record[netcomm::kPlayerCount], 2);
    EXPECT_EQ(record[netcomm::kOwnId], 2);
    // Names lie 16 bytes apart in node order, so node 1 comes first even in the record of node 2.
    EXPECT_STREQ(reinterpret_cast<char*>(record + netcomm::kPlayerNames), "Ann");
    EXPECT_STREQ(reinterpret_cast<char*>(record + netcomm::kPlayerNames + 16), "Bo");
    // The game's send: command 0 with the packet in the record.
    const uint8_t p[4] = {0x25, 1, 0, 0};
    record[netcomm::kCommand] = 0;
    record[netcomm::kLength] = 4;
    std::memcpy(record + netcomm::kData, p, 4);
    PcRealRegs regs;
    // The registers carry nothing; the command, length and data are all taken from the record.
    pc_dpmi_real_int(0x61, &regs);
    int node = 0, length = 0;
    uint8_t got[255];
    ASSERT_TRUE(wait_for(one, &node, got, &length));
    EXPECT_EQ(node, 2);
    // The game's receive: command 1; nothing came.
    record[netcomm::kCommand] = 1;
    pc_dpmi_real_int(0x61, &regs);
    EXPECT_EQ(record[netcomm::kReceived], 0);
    const uint8_t q[5] = {0x14, 7, 0, 0, 0};
    one.send_to(2, q, 5);
    // The command is still 1, so each interrupt asks for a packet. The loop ends as soon as one is
    // there, before another call could replace the answer.
    for (int i = 0; i < 200 && !record[netcomm::kReceived]; ++i) {
        two.pump(5);
        pc_dpmi_real_int(0x61, &regs);
    }
    EXPECT_EQ(record[netcomm::kReceived], 1);
    EXPECT_EQ(record[netcomm::kLength], 5);
    EXPECT_EQ(std::memcmp(record + netcomm::kData, q, 5), 0);
    // Node 1 leaves: its drop flag goes up.
    one.stop();
    // Pumping goes on for many rounds because the loss may show only after the fixture's 500 ms
    // peer timeout.
    for (int i = 0; i < 200 && !record[netcomm::kDropFlags]; ++i) two.pump(10);
    // One flag byte for each node, at its number less one; node 2's own flag stays down.
    EXPECT_EQ(record[netcomm::kDropFlags], 1);
    EXPECT_EQ(record[netcomm::kDropFlags + 1], 0);
}

}  // namespace
