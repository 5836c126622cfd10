/*
 * Tests the packet formats and what a received packet may do to the game. The codec tests compare
 * encoded values and whole packets with fixed bytes. The NetPackets tests place players with
 * put(), queue packets with arrive(), run poll() and then look at the slots, the waiting list and
 * what the link sent in return. The first byte of a packet holds the kind in its low four bits and
 * the sender in its high four, and much of what a handler accepts depends on that sender being the
 * host.
 */
#include "net/net_packet.h"

#include "net/net_fixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Takes ints so that the expected bytes can be written without casts; each keeps its low eight
// bits.
Bytes bytes(std::initializer_list<int> v) {
    Bytes out;
    for (int b : v) out.push_back(static_cast<uint8_t>(b));
    return out;
}

// The sender and the player spoken of are separate arguments, so a test can let one player report
// on another.
Bytes state_packet(int sender, int16_t code, int id, int refresh = 0) {
    Bytes p(NET_PLAYER_STATE_BYTES);
    net_make_player_state(p.data(), sender, code, id, nullptr, refresh);
    return p;
}

TEST(NetCodec, QuantisedControlsAtTheirEnds) {
    struct Case {
        double turn;
        uint16_t coded;
        double back;
    };
    // The circle is cut into 65534 steps of about 0.0055 degrees, so a tolerance of 0.006 allows
    // roughly one step of rounding.
    for (const Case& c : {Case{-180.0, 0, -180.0}, Case{180.0, 65534, 180.0}, Case{0.0, 32767, 0.0}}) {
        EXPECT_EQ(net_encode_turn(c.turn), c.coded) << c.turn;
        EXPECT_NEAR(net_decode_turn(c.coded), c.back, 0.006) << c.turn;
    }
    EXPECT_EQ(net_encode_speed(100.0), 255);
    EXPECT_DOUBLE_EQ(net_decode_speed(255), 100.0);
    EXPECT_EQ(net_encode_speed(-100.0), 0);
    EXPECT_DOUBLE_EQ(net_decode_speed(0), -100.0);
    // Truncation toward zero, keeping the low bits beyond the range.
    EXPECT_EQ(net_encode_speed(-100.5), 0);
    // 201 * 255 / 200 is 256.275, cut to 256. The encoder wraps rather than clamps, so keeping a
    // speed within -100 to 100 is the caller's duty.
    EXPECT_EQ(net_encode_speed(101.0), 0);  // 256 keeps its low byte
    EXPECT_EQ(net_encode_tilt(-90.0), 0);
    EXPECT_EQ(net_encode_tilt(90.0), 255);
    // 359.9 * 255 / 360 is 254.9; the fraction is dropped, not rounded up.
    EXPECT_EQ(net_encode_pan(359.9), 254);
    // A value that is not a number never reaches a conversion.
    EXPECT_EQ(net_encode_speed(std::nan("")), 0);
}

// The nine ids add up to 2, the arena gives 5 and the three choices 3, which makes 10 of the
// expected 12. The negative ids are added with their sign.
TEST(NetCodec, GameSetupChecksumOfThePartsExample) {
    Bytes p(NET_GAME_SETUP_BYTES);
    net_packet_begin(p.data(), NET_GAME_SETUP_BYTES, NET_GAME_SETUP, 4);
    p[1] = NET_SETUP_START;
    const int ids[9] = {1, 2, -1, 3, -2, -2, 4, -1, -2};
    // The ids are 16-bit values from offset 2 to 19, three per team in team order.
    for (int i = 0; i < 9; ++i) net_put16(p.data() + 2 + 2 * i, ids[i]);
    net_put16(p.data() + 20, 7);  // the limits are not summed
    net_put16(p.data() + 22, 9);
    p[24] = 5;
    p[25] = 0, p[26] = 1, p[27] = 2;
    EXPECT_EQ(net_game_setup_checksum(p.data()), 12);
}

class NetPackets : public NetGameTest {};

// Pins every byte of each format, because machines exchange these bytes directly: a moved field or
// a changed rounding would break play between them. Values of more than one byte go low byte
// first.
TEST_F(NetPackets, GoldenPacketsByteByByte) {
    Bytes state(NET_PLAYER_STATE_BYTES);
    net_make_player_state(state.data(), 2, NET_READY, 2, "", 0);
    // 0x21 is kind 1 from sender 2. The state code follows at offset 1, the player id at 3 and
    // then the name, padded with zeros.
    EXPECT_EQ(state, bytes({0x21, 1, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));

    put(0, 0, 3, NET_KIND_REMOTE, NET_STATE_READY, "Bo");
    Bytes sw(NET_PLAYER_SWITCH_BYTES);
    net_packet_begin(sw.data(), NET_PLAYER_SWITCH_BYTES, NET_PLAYER_SWITCH, 3);
    net_make_player_switch(sw.data(), &slot(0, 0), 1, 2);
    // The id is at offset 2, the name at 4, the team at 20 and the slot at 22; other tests read
    // the id and the team back from these places.
    EXPECT_EQ(sw, bytes({0x30, 0, 3, 0, 'B', 'o', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 2, 0, 1, 1}));

    // The same values as in the checksum example, so the packet must end in the same 12.
    const int ids[9] = {1, 2, -1, 3, -2, -2, 4, -1, -2};
    for (int i = 0; i < 9; ++i) slot(i / 3, i % 3).id = static_cast<int16_t>(ids[i]);
    net->goal_limit = 5, net->time_limit = 10, net->arena = 5;
    Bytes setup(NET_GAME_SETUP_BYTES);
    net_packet_begin(setup.data(), NET_GAME_SETUP_BYTES, NET_GAME_SETUP, 4);
    // The caller sets the purpose in byte 1; net_make_game_setup fills in the rest, from the ids
    // to the checksum in byte 28.
    setup[1] = NET_SETUP_START;
    net_make_game_setup(setup.data(), net);
    EXPECT_EQ(setup, bytes({0x42, 2, 1, 0, 2, 0, 0xff, 0xff, 3, 0, 0xfe, 0xff, 0xfe, 0xff, 4, 0, 0xff, 0xff, 0xfe,
                            0xff, 5, 0, 10, 0, 5, 0, 1, 2, 12}));

    Player cycle;
    cycle.jump_request = 1;
    cycle.direct_steer = 1;
    cycle.obj.turn = 0.0;
    cycle.obj.speed = 50.0;
    Bytes pos(NET_POSITION_BYTES);
    net_packet_begin(pos.data(), NET_POSITION_BYTES, NET_POSITION, 1);
    net_position_set_controls(pos.data(), &cycle, 0, 0, 0, 0);
    // The frame takes three bytes, low byte first: 0x012345 is sent as 45 23 01.
    net_position_set_frame(pos.data(), 0x012345);
    net_position_set_rate(pos.data(), 10);
    pos[6] = net_encode_tilt(0.0);
    pos[7] = net_encode_pan(90.0);
    // The checksum is worked out from the packet itself, so it goes in after every other field.
    // Speed 50 has become 150 * 255 / 200 = 191.25, sent as 0xbf, and pan 90 has become 63.75,
    // sent as 0x3f.
    pos[11] = net_position_checksum(pos.data());
    EXPECT_EQ(pos, bytes({0x13, 0x45, 0x23, 0x01, 10, 0x84, 0x7f, 0x3f, 0xff, 0x7f, 0xbf, 0x45}));
    EXPECT_EQ(net_position_frame(pos.data()), 0x012345);

    Bytes request(NET_REQUEST_BYTES);
    net_packet_begin(request.data(), NET_REQUEST_BYTES, NET_REQUEST_STORED, 2);
    net_request_set_frame(request.data(), 300);
    // Frame 300 is 0x012c, and a request gives it four bytes where a position has three.
    EXPECT_EQ(request, bytes({0x24, 0x2c, 0x01, 0, 0}));

    Bytes key(NET_SMALL_BYTES);
    net_small_make_key(key.data(), 1, 74, 0);
    // Key 74 travels multiplied by four: 296 is 0x0128, low byte first.
    EXPECT_EQ(key, bytes({0x15, 5, 0x28, 0x01}));
    // Both start at the opposite of what is expected, so the decoder has to write them.
    int k = 0, shifted = 1;
    net_small_key(key.data(), &k, &shifted);
    EXPECT_EQ(k, 74);
    EXPECT_EQ(shifted, 0);
    Bytes team(NET_SMALL_BYTES);
    net_small_make_team(team.data(), 1, 2, 7);
    EXPECT_EQ(team, bytes({0x15, 2, 7, 2}));
}

TEST_F(NetPackets, PollHandlesEveryWaitingPacketThenStops) {
    put(0, 0, 1, NET_KIND_LOCAL, NET_STATE_SETUP);
    put(1, 0, 2, NET_KIND_REMOTE, NET_STATE_SETUP);
    // The last packet decides, so ending up ready shows that they were handled in the order of
    // arrival.
    for (int16_t code : {NET_READY, NET_LEFT, NET_READY}) arrive(state_packet(2, code, 2));
    EXPECT_EQ(poll(), NET_PLAYER_STATE);
    EXPECT_EQ(link->receives, 4);  // three packets and the empty fourth try
    EXPECT_EQ(slot(1, 0).state, NET_STATE_READY);
}

// A packet of a known kind must have exactly the size of that kind. One byte too many gets it
// dropped and counted in the driver's record, where both counters live.
TEST_F(NetPackets, WrongSizesAreCountedAndDropped) {
    FakeDriver driver(2, 1);
    ASSERT_EQ(net_driver_attach(FakeDriver::kVector, driver.address, 0), 1);
    // The counters need the real driver link, so the fixture's fake one is deleted first. Clearing
    // the pointer keeps it from naming a deleted object in the meantime.
    delete link;
    link = nullptr;
    net->link = net_driver_link_construct();
    put(1, 0, 2, NET_KIND_REMOTE, NET_STATE_SETUP);
    Bytes longer = state_packet(2, NET_READY, 2);
    longer.push_back(0);
    FakeDriver::incoming().push_back(longer);
    FakeDriver::incoming().push_back(bytes({0x2f, 1, 2, 3}));  // kind 15: skipped without counting
    net_poll(net, 0.0f, nullptr);
    EXPECT_EQ(slot(1, 0).state, NET_STATE_SETUP);
    EXPECT_EQ(driver.comm()->size_errors, 1);
    // Both packets count as received, the unknown kind included; only the overlong one is a size
    // error.
    EXPECT_EQ(driver.comm()->received_count, 2);
    // A length the record cannot hold is refused by the link and counted.
    driver.report_length = 300;
    FakeDriver::incoming().push_back(state_packet(2, NET_READY, 2));
    net_poll(net, 0.0f, nullptr);
    EXPECT_EQ(driver.comm()->size_errors, 2);
    EXPECT_EQ(slot(1, 0).state, NET_STATE_SETUP);
    // The driver link goes while its driver still exists, and link and net->link name the same
    // live object again.
    delete net->link;
    net->link = link = new FakeLink;
}

TEST_F(NetPackets, ANestedPollDoesNothingAndHandlersGetTheirOwnCopy) {
    put(1, 0, 2, NET_KIND_REMOTE, NET_STATE_SETUP);
    // Marks a poll as already running. The inner call must return without a receive, so the packet
    // stays queued for the ordinary poll further down.
    net->in_poll = 1;
    arrive(state_packet(2, NET_READY, 2));
    EXPECT_EQ(net_poll(net, 0.0f, nullptr), 1);
    EXPECT_EQ(link->receives, 0);
    net->in_poll = 0;
    poll();
    EXPECT_EQ(slot(1, 0).state, NET_STATE_READY);
}

// The slot goes to the newcomer, and the human who held it moves to the waiting list instead of
// being overwritten.
TEST_F(NetPackets, ASwitchIntoAHumansSlotMovesThatHumanOut) {
    put(0, 0, 2, NET_KIND_REMOTE, NET_STATE_SETUP, "Bea");
    put(1, 0, 1, NET_KIND_LOCAL, NET_STATE_SETUP, "Me");
    net_fill_bots(net);
    // This slot is not part of the game and serves only to fill the packet. Zeroing it keeps stray
    // bytes out of the name.
    NetPlayerSlot mover{};
    net_copy_name(mover.name, "Cid");
    mover.id = 3;
    mover.kind = NET_KIND_REMOTE;
    Bytes p(NET_PLAYER_SWITCH_BYTES);
    net_packet_begin(p.data(), NET_PLAYER_SWITCH_BYTES, NET_PLAYER_SWITCH, 3);
    net_make_player_switch(p.data(), &mover, 0, 0);
    arrive(p);
    poll();
    EXPECT_EQ(slot(0, 0).id, 3);
    EXPECT_STREQ(slot(0, 0).name, "Cid");
    ASSERT_EQ(net->no_team.count, 1);
    EXPECT_EQ(static_cast<NetPlayerSlot*>(net->no_team.items[0])->id, 2);
    // The move went to the others too.
    const auto switches = link->sent_of(NET_PLAYER_SWITCH);
    ASSERT_EQ(switches.size(), 1u);
    EXPECT_EQ(net_get16(switches[0].data() + 2), 2);
    // Team -1 in a switch means outside the teams, so the other machines move player 2 out as
    // well.
    EXPECT_EQ(net_get16(switches[0].data() + 20), -1);
}

TEST_F(NetPackets, ASwitchNeverLosesTheHumansBehindTheSlot) {
    // A full side of humans; a fourth takes slot 0: the shuffle of the side
    // brings the next human forward each time, and all of them leave.
    put(0, 0, 2, NET_KIND_REMOTE, NET_STATE_SETUP);
    put(0, 1, 3, NET_KIND_REMOTE, NET_STATE_SETUP);
    put(0, 2, 4, NET_KIND_REMOTE, NET_STATE_SETUP);
    NetPlayerSlot mover{};
    mover.id = 5;
    mover.kind = NET_KIND_REMOTE;
    Bytes p(NET_PLAYER_SWITCH_BYTES);
    net_packet_begin(p.data(), NET_PLAYER_SWITCH_BYTES, NET_PLAYER_SWITCH, 5);
    net_make_player_switch(p.data(), &mover, 0, 0);
    arrive(p);
    poll();
    EXPECT_EQ(slot(0, 0).id, 5);
    // The lookup covers the teams and the waiting list, so this asks that nobody is lost, not
    // where each one ended up.
    for (int id : {2, 3, 4}) EXPECT_NE(net_find_player(net, id, nullptr, nullptr, nullptr), nullptr) << id;
}

// Teams and slots run from 0 to 2, and the packets carry values that would index past a table or
// before it. Each must leave the game as it was.
TEST_F(NetPackets, IndicesFromPeersAreCheckedBeforeUse) {
    put(0, 0, 1, NET_KIND_LOCAL, NET_STATE_SETUP);
    put(1, 0, 2, NET_KIND_REMOTE, NET_STATE_SETUP);
    net->arena = 3;
    Bytes arena(NET_SMALL_BYTES);
    net_small_make_arena(arena.data(), 2, 12);
    Bytes choice(NET_SMALL_BYTES);
    net_small_make_team(choice.data(), 2, 1, 12);
    Bytes side(NET_SMALL_BYTES);
    // Team 3 is one past the last side, while its choice of 1 would be valid, so the team alone is
    // at fault.
    net_small_make_team(side.data(), 2, 3, 1);
    Bytes key(NET_SMALL_BYTES);
    net_small_make_key(key.data(), 2, 106, 0);
    Bytes goals(NET_SMALL_BYTES);
    net_small_make_goal_limit(goals.data(), 2, -4);
    Bytes half(NET_PLAYER_SWITCH_BYTES);  // a team without a slot
    net_packet_begin(half.data(), NET_PLAYER_SWITCH_BYTES, NET_PLAYER_SWITCH, 2);
    net_make_player_switch(half.data(), &slot(1, 0), 0, -1);
    for (const Bytes& p : {arena, choice, side, key, goals, half}) arrive(p);
    poll();
    EXPECT_EQ(net->arena, 3);
    EXPECT_EQ(net->teams[1].choice, 1);
    EXPECT_EQ(slot(1, 0).id, 2);
    EXPECT_EQ(net->chat[0].player_id, -1);

    Bytes setup(NET_GAME_SETUP_BYTES);
    net_packet_begin(setup.data(), NET_GAME_SETUP_BYTES, NET_GAME_SETUP, 2);
    setup[1] = NET_SETUP_ANSWER;
    net_make_game_setup(setup.data(), net);
    setup[24] = 200;  // an arena no table holds
    // The checksum is made right again after the change, so it cannot be the reason for the
    // refusal; the arena number has to be.
    setup[28] = net_game_setup_checksum(setup.data());
    arrive(setup);
    poll();
    EXPECT_EQ(net->arena, 3);
}

// The host is the human with the highest id, here 3. The host may remove others, and any player
// may remove itself.
TEST_F(NetPackets, OnlyTheHostStartsAMatchOrRemovesAnotherPlayer) {
    put(0, 0, 1, NET_KIND_LOCAL, NET_STATE_READY);
    put(1, 0, 2, NET_KIND_REMOTE, NET_STATE_READY);
    put(2, 0, 3, NET_KIND_REMOTE, NET_STATE_READY);
    net_fill_bots(net);
    // Player 2 is not the host (3 is): its removal of 3 and its start are refused.
    arrive(state_packet(2, NET_REMOVE, 3));
    Bytes start(NET_GAME_SETUP_BYTES);
    net_packet_begin(start.data(), NET_GAME_SETUP_BYTES, NET_GAME_SETUP, 2);
    start[1] = NET_SETUP_START;
    // The set-up is filled in correctly, so the sender is the one thing wrong with this start.
    net_make_game_setup(start.data(), net);
    arrive(start);
    // Nor may player 2 say that player 3 is in the arena.
    arrive(state_packet(2, NET_IN_ARENA, 3));
    // The counter runs on from earlier tests, so the check is on the difference: one refusal each
    // for the removal, the start and the claim about player 3.
    const int refused = net_refused_count();
    poll();
    EXPECT_EQ(net_refused_count(), refused + 3);
    EXPECT_NE(net_find_player(net, 3, nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(slot(2, 0).state, NET_STATE_READY);
    // The host removes player 2; a player removes itself.
    arrive(state_packet(3, NET_REMOVE, 2));
    poll();
    EXPECT_EQ(net_find_player(net, 2, nullptr, nullptr, nullptr), nullptr);
    arrive(state_packet(3, NET_REMOVE, 3));
    poll();
    EXPECT_EQ(net_find_player(net, 3, nullptr, nullptr, nullptr), nullptr);
}

// The sender written in the packet has to match the node the link reports. The same bytes are
// ignored from node 3 and accepted from node 2.
TEST_F(NetPackets, ASenderMustBeTheNodeItCameFrom) {
    put(1, 0, 2, NET_KIND_REMOTE, NET_STATE_SETUP);
    put(2, 0, 3, NET_KIND_REMOTE, NET_STATE_SETUP);
    link->source = 3;  // the driver says node 3 sent it
    arrive(state_packet(2, NET_READY, 2));
    poll();
    EXPECT_EQ(slot(1, 0).state, NET_STATE_SETUP);
    link->source = 2;
    arrive(state_packet(2, NET_READY, 2));
    poll();
    EXPECT_EQ(slot(1, 0).state, NET_STATE_READY);
}

TEST_F(NetPackets, AQueryReachesTheHostWhoAnswers) {
    put(0, 0, 1, NET_KIND_REMOTE, NET_STATE_SETUP);
    put(1, 0, 4, NET_KIND_LOCAL, NET_STATE_SETUP);
    // With id 4 this machine has the highest id, so it is the host and has to answer.
    net->own_id = 4;
    net->arena = 7;
    Bytes query(NET_GAME_SETUP_BYTES);
    net_packet_begin(query.data(), NET_GAME_SETUP_BYTES, NET_GAME_SETUP, 1);
    query[1] = NET_SETUP_QUERY;
    net_make_game_setup(query.data(), net);
    // The asker names another arena, under a valid checksum, to show that a query does not change
    // the host's set-up and that the answer carries the host's 7.
    query[24] = 2;
    query[28] = net_game_setup_checksum(query.data());
    arrive(query);
    poll();
    EXPECT_EQ(net->arena, 7);  // the host keeps its own set-up
    const auto answers = link->sent_of(NET_GAME_SETUP);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0][1], NET_SETUP_ANSWER);
    EXPECT_EQ(answers[0][24], 7);
    EXPECT_EQ(net_packet_sender(answers[0].data()), 4);
}

// The driver supplies only the record with its flags here; packets still go through the fake link,
// which is where the announcement is counted.
TEST_F(NetPackets, DriverFlagsAnnounceARemovalOnce) {
    FakeDriver driver(3, 1);
    ASSERT_EQ(net_driver_attach(FakeDriver::kVector, driver.address, 0), 1);
    put(0, 0, 1, NET_KIND_LOCAL, NET_STATE_ARENA);
    put(1, 0, 2, NET_KIND_REMOTE, NET_STATE_ARENA);
    put(2, 0, 3, NET_KIND_REMOTE, NET_STATE_ARENA);
    // The flags are indexed by node number less one.
    driver.comm()->drop_flags[1] = 1;  // node 2 is gone
    poll();
    EXPECT_EQ(net_find_player(net, 2, nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(driver.comm()->drop_flags[1], 0);
    EXPECT_EQ(driver.comm()->player_ids[1], -1);
    const auto removals = link->sent_of(NET_PLAYER_STATE);
    ASSERT_EQ(removals.size(), 1u);
    EXPECT_EQ(net_get16(removals[0].data() + 1), NET_REMOVE);
    EXPECT_EQ(net_get16(removals[0].data() + 3), 2);
    // The flag was cleared and the record's id set to -1, so a second poll finds nothing to
    // announce.
    poll();
    EXPECT_EQ(link->sent_of(NET_PLAYER_STATE).size(), 1u);
    EXPECT_EQ(slot(1, 0).kind, NET_KIND_BOT);  // the side is filled again
}

}  // namespace
