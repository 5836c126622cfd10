#include "net/net_setup.h"

#include "net/net_fixture.h"

#include <gtest/gtest.h>

namespace {

using NetSetup = NetGameTest;

TEST_F(NetSetup, ComputerPlayersMakeTheSidesEqualAndRowsOfThemGo) {
    put(0, 0, 1, NET_KIND_LOCAL);
    put(1, 1, 2, NET_KIND_REMOTE);  // a human in the second slot comes to the front
    put(1, 2, 3, NET_KIND_REMOTE);
    net_fill_bots(net);
    for (int t = 0; t < 3; ++t) EXPECT_EQ(net_team_size(net, t), 2) << t;
    EXPECT_EQ(slot(0, 1).kind, NET_KIND_BOT);
    EXPECT_EQ(slot(1, 0).id, 2);
    EXPECT_EQ(slot(1, 1).id, 3);
    EXPECT_EQ(slot(2, 0).kind, NET_KIND_BOT);
    EXPECT_EQ(slot(2, 1).kind, NET_KIND_BOT);
    EXPECT_NE(slot(2, 0).id, slot(2, 1).id);
    // Team 1's second human leaves: the row of computer players goes.
    net_remove_player(net, 3);
    for (int t = 0; t < 3; ++t) EXPECT_EQ(net_team_size(net, t), 1) << t;
    EXPECT_EQ(slot(0, 0).id, 1);
    EXPECT_EQ(slot(1, 0).id, 2);
}

TEST_F(NetSetup, SettingsWithinTheirRanges) {
    EXPECT_EQ(net_set_team_choice(1, 12, 0), 0);
    EXPECT_EQ(net_set_team_choice(3, 1, 0), 0);
    EXPECT_EQ(net_set_team_choice(1, 11, 1), 1);
    EXPECT_EQ(net->teams[1].choice, 11);
    ASSERT_EQ(link->sent.size(), 1u);
    EXPECT_EQ(link->sent[0], (Bytes{0x15, 2, 11, 1}));
    EXPECT_EQ(net_set_arena(12, 0), 0);
    EXPECT_EQ(net_set_arena(5, 0), 1);
    EXPECT_EQ(net->arena, 5);
    EXPECT_EQ(net_find_free_slot(net, 3, nullptr), 0);
}

TEST_F(NetSetup, AFailedStartPutsEverybodyBackInTheSetUp) {
    put(0, 0, 1, NET_KIND_LOCAL, NET_STATE_READY);
    put(1, 0, 2, NET_KIND_REMOTE, NET_STATE_READY);
    net_cancel_start();
    EXPECT_EQ(slot(0, 0).state, NET_STATE_SETUP);
    EXPECT_EQ(slot(1, 0).state, NET_STATE_SETUP);
    ASSERT_EQ(link->sent.size(), 1u);
    EXPECT_EQ(net_get16(link->sent[0].data() + 1), NET_LEFT);
}

}  // namespace
