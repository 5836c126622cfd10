/*
 * Tests attaching to a network driver, the driver link's sends and receives, and the queries over
 * the player slots. BlockDriver stands in for a driver that moves raw blocks for one node at a
 * time; FakeDriver stands in for one that shares a complete NetComm record. net_driver_attach sets
 * up the record alone, while net_attach goes on to build the NetGame whose slots the later tests
 * read. Drivers, game and attach history are global, so a test must end its driver or shut the
 * game down before the next one starts.
 */
#include "net/net_game.h"

#include "core/game.h"
#include "net/net_fixture.h"
#include "net/net_hooks.h"
#include "platform/netdriver/netdriver.h"
#include "platform/pc/dpmi.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

namespace {

// The driver side finds the fields by byte offset, so the struct has to agree with the netcomm and
// netblock constants. A field added or resized in the middle shifts everything behind it and fails
// here.
TEST(NetComm, TheRecordIsTheDriversLayout) {
    EXPECT_EQ(sizeof(NetComm), static_cast<size_t>(netcomm::kBytes));
    EXPECT_EQ(offsetof(NetComm, player_ids), static_cast<size_t>(netcomm::kPlayerIds));
    EXPECT_EQ(offsetof(NetComm, player_names), static_cast<size_t>(netcomm::kPlayerNames));
    EXPECT_EQ(offsetof(NetComm, goals), static_cast<size_t>(netcomm::kGoals));
    EXPECT_EQ(offsetof(NetComm, drop_flags), static_cast<size_t>(netcomm::kDropFlags));
    EXPECT_EQ(offsetof(NetComm, own_id), static_cast<size_t>(netcomm::kOwnId));
    EXPECT_EQ(offsetof(NetComm, command), static_cast<size_t>(netcomm::kCommand));
    EXPECT_EQ(offsetof(NetComm, length), static_cast<size_t>(netcomm::kLength));
    EXPECT_EQ(offsetof(NetComm, data), static_cast<size_t>(netcomm::kData));
    EXPECT_EQ(offsetof(NetComm, received), static_cast<size_t>(netcomm::kReceived));
    EXPECT_EQ(offsetof(NetComm, driver_setup), static_cast<size_t>(netcomm::kDriverSetup));
    EXPECT_EQ(offsetof(NetComm, setup_ids), static_cast<size_t>(netcomm::kSetupIds));
    EXPECT_EQ(offsetof(NetComm, setup_choices), static_cast<size_t>(netcomm::kSetupChoices));
    EXPECT_EQ(offsetof(NetComm, setup_arena), static_cast<size_t>(netcomm::kSetupArena));
    EXPECT_EQ(offsetof(NetComm, setup_goal_limit), static_cast<size_t>(netcomm::kSetupGoalLimit));
    EXPECT_EQ(offsetof(NetComm, setup_time_limit), static_cast<size_t>(netcomm::kSetupTimeLimit));
    EXPECT_EQ(offsetof(NetComm, auto_ready), static_cast<size_t>(netcomm::kAutoReady));
    // These four counters are pinned by plain numbers, four bytes apart from 492 to 504.
    EXPECT_EQ(offsetof(NetComm, sent), 492u);
    EXPECT_EQ(offsetof(NetComm, resent), 496u);
    EXPECT_EQ(offsetof(NetComm, received_count), 500u);
    EXPECT_EQ(offsetof(NetComm, size_errors), 504u);
    // The raw block has a layout of its own, checked the same way.
    EXPECT_EQ(offsetof(NetDriverBlock, node), static_cast<size_t>(netblock::kNode));
    EXPECT_EQ(offsetof(NetDriverBlock, own_node), static_cast<size_t>(netblock::kOwnNode));
    EXPECT_EQ(offsetof(NetDriverBlock, node_count), static_cast<size_t>(netblock::kNodeCount));
    EXPECT_EQ(offsetof(NetDriverBlock, data), static_cast<size_t>(netblock::kData));
}

// A driver of block mode: it records the destination of every send.
class BlockDriver {
public:
    static constexpr int kVector = 0x63;
    // The object's address and the contents of its block must be ready before a test attaches,
    // because attaching reads the node count and the own node from them.
    BlockDriver(int count, int own) {
        uint16_t segment = 0, largest = 0;
        // DOS memory is counted in paragraphs of 16 bytes, so 17 of them give 272 bytes, which
        // must cover NET_BLOCK_BYTES. The selector is kept because freeing needs it, not the
        // segment.
        EXPECT_TRUE(pc_dpmi_dos_alloc(17, &segment, &selector_, &largest));
        // A real-mode segment counts in steps of 16 bytes: segment 0x1234 starts at linear address
        // 0x12340.
        address = static_cast<uint32_t>(segment) << 4;
        NetDriverBlock* b = block();
        b->vector = kVector;
        b->node_count = static_cast<int16_t>(count);
        b->own_node = static_cast<int16_t>(own);
        // The log and the arrival are static and outlive the object, so each new driver starts by
        // resetting them.
        destinations().clear();
        arrival() = -1;
        me() = this;
        pc_set_real_int_handler(kVector, serve);
    }
    // The memory goes last, because serve() works in the block and the attach was given its
    // address.
    ~BlockDriver() {
        pc_set_real_int_handler(kVector, nullptr);
        net_driver_detach();
        pc_dpmi_dos_free(selector_);
    }
    NetDriverBlock* block() const { return reinterpret_cast<NetDriverBlock*>(pc_mem(address, NET_BLOCK_BYTES)); }
    // Static, so that serve(), which has no object of its own, can write to it and tests can read
    // it through the class name.
    static std::vector<int>& destinations() {
        static std::vector<int> d;
        return d;
    }
    static int& arrival() {  // the source node of the next receive, -1 for none
        static int a = -1;
        return a;
    }
    uint32_t address = 0;

private:
    // The interrupt handler receives nothing but registers, so it finds its object here. The
    // driver built last wins, hence one BlockDriver at a time.
    static BlockDriver*& me() {
        static BlockDriver* d = nullptr;
        return d;
    }
    // Command 1 is a send and is logged by its destination node. Any other command counts as a
    // receive, which answers with the source node, or with -1 and an untouched length and data
    // when nothing waits.
    static void serve(PcRealRegs&) {
        NetDriverBlock* b = me()->block();
        if (b->command == 1) {
            destinations().push_back(b->node);
        } else {
            b->node = static_cast<int16_t>(arrival());
            if (arrival() >= 0) {
                b->length = 4;
                // The low four bits are the packet kind, 5, and the high four the sender, so an
                // arrival from node 2 starts with 0x25. The arrival is not cleared, so a further
                // receive would deliver it again.
                const uint8_t small[4] = {static_cast<uint8_t>(0x05 | (arrival() << 4)), 9, 0, 0};
                std::memcpy(b->data, small, 4);
            }
        }
    }
    uint16_t selector_ = 0;
};

// Nodes count from 1 and the arrays from 0, so own node 2 owns entry 1. The command line's name
// replaces that entry alone; without a name it gets the same numbered default as the others.
TEST(NetDriverLink, BlockModeNamesIdsAndTheCommandLinesName) {
    for (const char* given : {"Ann Lee", ""}) {
        // The name must be in place before the attach, which copies it into the record.
        std::strcpy(net_player_name, given);
        BlockDriver driver(3, 2);
        ASSERT_EQ(net_driver_attach(0, driver.address, 1), 1);
        NetComm* comm = net_comm();
        ASSERT_NE(comm, nullptr);
        EXPECT_EQ(comm->player_count, 3);
        EXPECT_EQ(comm->own_id, 2);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(comm->player_ids[i], i + 1);
        EXPECT_STREQ(comm->player_names[0], "Player 0");
        EXPECT_STREQ(comm->player_names[1], *given ? "Ann Lee" : "Player 1");
        EXPECT_STREQ(comm->player_names[2], "Player 2");
        EXPECT_EQ(comm->driver_setup, 0);
    }
    net_player_name[0] = '\0';
}

// A block names one destination, so one link send becomes a driver call per other node. Node 3 of
// 4 gives 1, 2, 4 and skips itself.
TEST(NetDriverLink, BlockSendsGoToEveryOtherNodeInOrder) {
    BlockDriver driver(4, 3);
    ASSERT_EQ(net_driver_attach(0, driver.address, 1), 1);
    DriverLink link;
    const uint8_t p[4] = {0x35, 9, 0, 0};
    EXPECT_EQ(net_link_send(&link, p, 4), 0);
    EXPECT_EQ(BlockDriver::destinations(), (std::vector<int>{1, 2, 4}));
    EXPECT_EQ(driver.block()->length, 4);
}

TEST(NetDriverLink, AnEmptyBlockReceiveLeavesTheRecordAlone) {
    BlockDriver driver(2, 1);
    ASSERT_EQ(net_driver_attach(0, driver.address, 1), 1);
    NetComm* comm = net_comm();
    // Marker values: a receive that copied length or data before looking at the source node would
    // overwrite them.
    comm->length = 7;
    comm->data[0] = 0xAB;
    comm->received = 1;
    DriverLink link;
    uint8_t* got = nullptr;
    int16_t length = 0;
    EXPECT_EQ(net_link_receive(&link, &got, &length), 1);
    EXPECT_EQ(comm->received, 0);
    EXPECT_EQ(comm->length, 7);
    EXPECT_EQ(comm->data[0], 0xAB);
    // The same call with a packet waiting returns 0, takes the length from the block and remembers
    // the source node.
    BlockDriver::arrival() = 2;
    EXPECT_EQ(net_link_receive(&link, &got, &length), 0);
    EXPECT_EQ(length, 4);
    EXPECT_EQ(link.last_source, 2);
}

// Each refusal has one cause, and the last call shows that the same record is accepted once
// vector, address and player count are right.
TEST(NetDriverLink, AttachFailsOnABadRecordOrNoDriver) {
    {
        FakeDriver driver(9, 1);  // nine players: more than eight machines
        EXPECT_EQ(net_driver_attach(FakeDriver::kVector, driver.address, 0), 0);
        // With the count back in range, the next two refusals can come only from the vector and
        // the address.
        driver.comm()->player_count = 3;
        EXPECT_EQ(net_driver_attach(FakeDriver::kVector + 1, driver.address, 0), 0);  // nobody answers there
        EXPECT_EQ(net_driver_attach(FakeDriver::kVector, 0x7FFFFFFF, 0), 0);          // no memory there
        EXPECT_EQ(net_driver_attach(FakeDriver::kVector, driver.address, 0), 1);
    }
    // The driver went out of scope above and took the record with it. Without a record a send
    // returns 2 and a receive 3, distinct from the 1 of a receive that finds nothing.
    EXPECT_EQ(net_comm(), nullptr);
    DriverLink link;
    const uint8_t p[4] = {0x15, 0, 0, 0};
    uint8_t* got = nullptr;
    int16_t length = 0;
    EXPECT_EQ(net_link_send(&link, p, 4), 2);
    EXPECT_EQ(net_link_receive(&link, &got, &length), 3);
}

TEST(NetDriverLink, TheDriversSetUpFillsTheSlots) {
    FakeDriver driver(3, 2);
    NetComm* c = driver.comm();
    c->driver_setup = 1;
    // Three entries per team, in order: -1 asks for a computer player and -2 leaves the slot
    // empty. Team 0 gets players 1 and 2, team 1 gets player 3 and a computer player, team 2
    // nobody known.
    const int16_t ids[9] = {1, 2, -2, 3, -1, -2, -2, 7, -2};  // 7 is no player of the record
    for (int i = 0; i < 9; ++i) c->setup_ids[i] = ids[i];
    c->setup_choices[0] = 2, c->setup_choices[1] = 0, c->setup_choices[2] = 1;
    c->setup_arena = 4, c->setup_goal_limit = 3, c->setup_time_limit = 5;
    ASSERT_EQ(net_attach(FakeDriver::kVector, driver.address, 0), 1);
    NetGame* net = net_game();
    ASSERT_NE(net, nullptr);
    EXPECT_EQ(net->own_id, 2);
    EXPECT_EQ(net->arena, 4);
    EXPECT_EQ(net->goal_limit, 3);
    EXPECT_EQ(net->time_limit, 5);
    EXPECT_EQ(net->teams[0].choice, 2);
    EXPECT_EQ(net->teams[0].slots[0].kind, NET_KIND_REMOTE);
    EXPECT_STREQ(net->teams[0].slots[0].name, "Node 1");
    EXPECT_EQ(net->teams[0].slots[1].kind, NET_KIND_LOCAL);
    EXPECT_EQ(net->teams[1].slots[1].kind, NET_KIND_BOT);
    EXPECT_STREQ(net->teams[1].slots[1].name, "--Bot--");
    EXPECT_GE(net->teams[1].slots[1].id, 16);  // clear of every node number
    // The unknown id leaves its slot empty; computer players make the sides equal.
    EXPECT_EQ(net->teams[2].slots[0].kind, NET_KIND_BOT);
    // The largest side has two players, so team 2, left empty by the set-up, is filled up to two
    // as well.
    for (int t = 0; t < 3; ++t) EXPECT_EQ(net_team_size(net, t), 2) << t;
    EXPECT_EQ(net->no_team.count, 0);
    net_shutdown();
    EXPECT_EQ(net_game(), nullptr);
}

TEST(NetDriverLink, WithoutASetUpEveryPlayerWaitsOutsideTheTeams) {
    FakeDriver driver(3, 3);
    ASSERT_EQ(net_attach(FakeDriver::kVector, driver.address, 0), 1);
    NetGame* net = net_game();
    ASSERT_EQ(net->no_team.count, 3);
    // The waiting list follows the order of the record, so own id 3 is item 2.
    const auto* own = static_cast<NetPlayerSlot*>(net->no_team.items[2]);
    EXPECT_EQ(own->kind, NET_KIND_LOCAL);
    EXPECT_EQ(own->state, NET_STATE_ARENA);
    EXPECT_EQ(net_team_size(net, 0), 0);
    net_shutdown();
    // The game said it was leaving, three times and once more on the way out.
    int removals = 0;
    // The state code is read at offset 1 only after the kind is known, since other kinds keep
    // other data there.
    for (const Bytes& p : FakeDriver::sent())
        if (net_packet_kind(p.data()) == NET_PLAYER_STATE && net_get16(p.data() + 1) == NET_REMOVE) ++removals;
    EXPECT_EQ(removals, 4);
}

class NetSlots : public NetGameTest {};

// Three humans, 5, 1 and 3, and one computer player, 20, seen from machine 1. The host is the
// human with the highest id.
TEST_F(NetSlots, Queries) {
    put(0, 0, 5, NET_KIND_REMOTE, NET_STATE_READY);
    put(0, 1, 1, NET_KIND_LOCAL, NET_STATE_SETUP);
    put(1, 0, 3, NET_KIND_REMOTE, NET_STATE_ARENA);
    put(2, 0, 20, NET_KIND_BOT, NET_STATE_SETUP);
    // The outputs start at -2, a value no lookup gives, so a -1 afterwards proves that it was
    // written.
    int t = -2, s = -2, list = -2;
    EXPECT_EQ(net_find_player(net, 3, &t, &s, &list), &slot(1, 0));
    EXPECT_EQ(t, 1);
    EXPECT_EQ(s, 0);
    EXPECT_EQ(list, -1);
    EXPECT_EQ(net_find_player(net, -1, &t, nullptr, nullptr), nullptr);  // -1 names nobody
    EXPECT_EQ(t, -1);
    EXPECT_EQ(net_team_size(net, 0), 2);
    EXPECT_EQ(net_team_size(net, 3), 0);
    EXPECT_EQ(net_count_humans(net, -1), 3);
    EXPECT_EQ(net_count_humans(net, 2), 0);
    EXPECT_EQ(net_is_host(net, -1), 0);  // 5 is the highest id
    // The second argument leaves one player out of the reckoning. Without 5 the host would be 3,
    // still not this machine.
    EXPECT_EQ(net_is_host(net, 5), 0);   // then 3
    net->own_id = 5;
    EXPECT_EQ(net_is_host(net, -1), 1);
    net->own_id = 1;
    EXPECT_EQ(net_in_arena(net), 0);
    EXPECT_EQ(net_all_in_setup(net), 0);  // player 3 is in the arena
    // Ready counts as being in the set-up, so nobody is left in the arena to hold the answer back.
    net_set_player_state(net, 3, NET_STATE_READY);
    EXPECT_EQ(net_all_in_setup(net), 1);
    // The search starts at 16, above the node numbers, and takes the lowest free id: 20 being in
    // use does not matter, and once 16 is taken the answer is 17.
    EXPECT_EQ(net_free_player_id(net), 16);
    put(2, 1, 16, NET_KIND_BOT, NET_STATE_SETUP);
    EXPECT_EQ(net_free_player_id(net), 17);
    // The humans go to the waiting list and the computer players vanish, which empties all three
    // sides.
    net_unslot_humans(net);
    EXPECT_EQ(net->no_team.count, 3);
    EXPECT_EQ(net_team_size(net, 0) + net_team_size(net, 1) + net_team_size(net, 2), 0);
    EXPECT_STREQ(slot(2, 0).name, "NO_CYCLE");
    int index = -1;
    EXPECT_NE(net_find_player(net, 1, nullptr, nullptr, &index), nullptr);
    // The humans were collected team by team and slot by slot, as 5, 1, 3, so player 1 sits at
    // index 1.
    EXPECT_EQ(index, 1);
}

TEST(NetCommandLine, AnAttachWithoutADriverLeavesAnOrdinaryGame) {
    // The attach history outlasts a test, so it is cleared first to make the count of 1 mean this
    // command line, and again at the end for whoever follows.
    net_forget_attach();
    // Arrays rather than literals, because argv takes pointers to writable characters. Vector 100
    // has no driver behind it, so the attach is tried once and no game appears.
    char program[] = "varno", vect[] = "-netvect", v[] = "100", sa[] = "-structaddr", a[] = "4096";
    char* argv[] = {program, vect, v, sa, a};
    game_parse_command_line(5, argv);
    EXPECT_EQ(net_last_attach().count, 1);
    EXPECT_EQ(net_game(), nullptr);
    net_forget_attach();
}

}  // namespace
