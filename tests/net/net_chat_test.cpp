#include "net/net_chat.h"

#include "devices/kbd.h"
#include "net/net_fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class NetChat : public NetGameTest {
protected:
    void SetUp() override {
        NetGameTest::SetUp();
        put(0, 0, 1, NET_KIND_LOCAL, NET_STATE_SETUP, "Ann");
        put(1, 0, 2, NET_KIND_REMOTE, NET_STATE_SETUP, "Bo");
        clock_ticks.store(900);
    }
    // A key of player id, typed on this machine or arriving from it.
    void key(int id, char c, int transmit = 0) {
        const KeyName* row = kbd_key_for_char(c);
        ASSERT_NE(row, nullptr);
        net_chat_key(net->chat, net, id, row->index, kbd_is_shifted_row(row) ? 1 : 0, transmit);
    }
    static void at(double seconds) { clock_ticks.store(static_cast<uint32_t>(seconds * 90.0)); }
};

TEST_F(NetChat, AThreeLetterNameLeavesRoomForFortyEightCharacters) {
    net_chat_key(net->chat, net, 1, NET_KEY_OPEN_CHAT, 0, 0);
    for (int i = 0; i < 60; ++i) key(1, 'x');
    EXPECT_EQ(std::string(net->chat[0].text).size(), 48u);
    // With "Ann: " in front the line is 53 characters: the overlay's 52 columns show all but the last.
    char whole[80];
    EXPECT_EQ(net_chat_line_text(net, &net->chat[0], whole, sizeof whole), 53);
    char drawn[NET_CHAT_COLUMNS + 1];
    net_chat_line_text(net, &net->chat[0], drawn, sizeof drawn);
    EXPECT_EQ(std::string(drawn).size(), 52u);
}

TEST_F(NetChat, KeysBuildTheSameLineOnEveryMachine) {
    key(1, 'h', 1);  // no line yet: only the chat key opens one
    EXPECT_TRUE(link->sent.empty());
    net_chat_key(net->chat, net, 1, NET_KEY_OPEN_CHAT, 0, 1);
    ASSERT_EQ(link->sent.size(), 1u);
    EXPECT_EQ(net->chat[0].player_id, 1);  // handled here as well
    key(1, 'H', 1);
    key(1, 'i', 1);
    net_chat_key(net->chat, net, 1, NET_KEY_BACKSPACE, 0, 1);
    key(1, 't', 1);  // the chat key is an ordinary key in an open line
    net_chat_key(net->chat, net, 1, NET_KEY_ENTER, 0, 1);
    EXPECT_STREQ(net->chat[0].text, "Ht");
    EXPECT_EQ(net->chat[0].finished, 1);
    // Another machine replays the keys it received.
    NetChatLine other[2];
    net_chat_init(other);
    for (const Bytes& p : link->sent) {
        int k = 0, shifted = 0;
        net_small_key(p.data(), &k, &shifted);
        net_chat_key(other, net, net_packet_sender(p.data()), k, shifted, 0);
    }
    EXPECT_STREQ(other[0].text, "Ht");
}

TEST_F(NetChat, BackspaceOnAnEmptyLineChangesNothing) {
    net_chat_key(net->chat, net, 2, NET_KEY_OPEN_CHAT, 0, 0);
    const double opened = net->chat[0].time;
    at(12.0);
    net_chat_key(net->chat, net, 2, NET_KEY_BACKSPACE, 0, 0);
    EXPECT_EQ(net->chat[0].time, opened);
}

TEST_F(NetChat, GameMessagesWithoutDuplicatesAndWithoutRoom) {
    EXPECT_EQ(net_chat_add(net->chat, net, "Entering game, please wait...", 1, 1, 0), 1);
    EXPECT_EQ(net_chat_add(net->chat, net, "Entering game, please wait...", 1, 1, 0), 0);
    EXPECT_EQ(net->chat[1].player_id, -1);
    net_chat_add(net->chat, net, "one", 2, 0, 1);
    EXPECT_EQ(net_chat_add(net->chat, net, "two", 2, 0, 1), 1);  // both lines busy: dropped
    EXPECT_STREQ(net->chat[1].text, "one");
}

TEST_F(NetChat, LinesExpire) {
    net_chat_add(net->chat, net, "done", 1, 0, 1);
    net_chat_key(net->chat, net, 2, NET_KEY_OPEN_CHAT, 0, 0);
    at(13.0);
    net_chat_expire(net->chat, net);
    EXPECT_EQ(net->chat[0].player_id, 1);  // 3 s exactly: not yet
    at(13.1);
    net_chat_expire(net->chat, net);
    EXPECT_EQ(net->chat[0].player_id, -1);
    EXPECT_EQ(net->chat[1].player_id, 2);  // an unfinished line lasts 20 s
    at(30.2);
    net_chat_expire(net->chat, net);
    EXPECT_EQ(net->chat[1].player_id, -1);
    // A line whose owner has gone goes with it.
    net_chat_add(net->chat, net, "bye", 2, 0, 1);
    net_slot_clear(net, &slot(1, 0));
    net_chat_expire(net->chat, net);
    EXPECT_EQ(net->chat[0].player_id, -1);
}

TEST_F(NetChat, KeysWithoutARowOrWithoutPrintIgnored) {
    EXPECT_EQ(net_chat_key(net->chat, net, 1, KBD_TABLE_ROWS, 0, 0), 0);
    EXPECT_EQ(net_chat_key(net->chat, net, 1, -3, 0, 0), 0);
    EXPECT_EQ(net_chat_key(net->chat, net, 1, 1, 0, 0), 0);  // Escape prints nothing
}

}  // namespace
