#include "net/net_lockstep.h"

#include "3d_world/magnet.h"
#include "net/net_fixture.h"

#include <gtest/gtest.h>

namespace {

using NetLockstep = NetWorld;

int requests_for(const FakeLink* link, int32_t frame) {
    int n = 0;
    for (const Bytes& p : link->sent_of(NET_REQUEST_STORED))
        if (net_request_frame(p.data()) == frame) ++n;
    return n;
}

TEST_F(NetLockstep, PositionsOfPastFramesAndRepeatsAreIgnored) {
    NetPlayerSlot& remote = slot(1, 0);
    EXPECT_EQ(net_apply_position(&remote, net, position(2, 4, 30.0).data()), 0);
    EXPECT_EQ(remote.last_frame, -1);
    EXPECT_EQ(net_apply_position(&remote, net, position(2, 5, 30.0, 12.0).data()), 1);
    EXPECT_EQ(remote.last_frame, 5);
    // Every machine applies the same quantised values.
    EXPECT_EQ(players[1].obj.speed, net_decode_speed(net_encode_speed(30.0)));
    EXPECT_EQ(players[1].obj.turn, net_decode_turn(net_encode_turn(12.0)));
    EXPECT_EQ(net_apply_position(&remote, net, position(2, 5, -50.0).data()), 0);
    EXPECT_EQ(players[1].obj.speed, net_decode_speed(net_encode_speed(30.0)));
}

TEST_F(NetLockstep, AnEarlyPositionIsQueuedOnceAndTheMissingFrameAskedFor) {
    slot(0, 0).last_frame = 5;  // this machine sent frame 5; player 2 has not
    put(1, 1, 3, NET_KIND_REMOTE);
    const Bytes ahead = position(3, 7, 10.0);
    EXPECT_EQ(net_apply_position(&slot(1, 1), net, ahead.data()), 1);
    EXPECT_EQ(net_apply_position(&slot(1, 1), net, ahead.data()), 1);
    EXPECT_EQ(net->future_count, 1);
    EXPECT_EQ(requests_for(link, 5), 1);  // asked once, not at every arrival
    EXPECT_EQ(slot(1, 1).last_frame, -1);
    // The early packet is handed out again, and queued again, while it is ahead.
    poll();
    EXPECT_EQ(net->future_count, 1);
}

TEST_F(NetLockstep, ABadChecksumAsksForTheFrameAgain) {
    Bytes p = position(2, 5, 20.0);
    p[11] ^= 1;
    EXPECT_EQ(net_apply_position(&slot(1, 0), net, p.data()), 0);
    EXPECT_EQ(slot(1, 0).last_frame, -1);
    EXPECT_EQ(requests_for(link, 5), 1);
}

TEST_F(NetLockstep, ComputerPlayersAreNotWaitedFor) {
    put(1, 1, 20, NET_KIND_BOT);
    put(1, 2, 21, NET_KIND_BOT);
    slot(0, 0).last_frame = 5;
    EXPECT_EQ(net_all_frames_in(net), 0);
    slot(1, 0).last_frame = 5;
    EXPECT_EQ(net_all_frames_in(net), 1);
    slot(1, 0).last_frame = 4;
    slot(1, 0).state = NET_STATE_OUT;  // a human out of the arena is not waited for either
    EXPECT_EQ(net_all_frames_in(net), 1);
}

TEST_F(NetLockstep, TheThirtiethHeldActionIsRefusedAndTheRestReplayNewestFirst) {
    for (int i = 0; i < 29; ++i)
        EXPECT_EQ(net_queue_action(net, world, &players[0], ACT_ACCEL_DISPLACE, DEV_KEYBOARD, static_cast<float>(i),
                                   nullptr),
                  1);
    EXPECT_EQ(net_queue_action(net, world, &players[0], ACT_ACCEL_DISPLACE, DEV_KEYBOARD, 29.0f, nullptr), 0);
    EXPECT_EQ(net_queue_action(net, world, &players[0], ACT_PAUSE, DEV_KEYBOARD, 1.0f, nullptr), 0);
    EXPECT_EQ(net->action_count, 29);
    uint8_t code = RUN_GO_ON;
    EXPECT_EQ(net_replay_action(net, &code), 0);  // only while a frame is open
    net->frame_open = 1;
    ASSERT_EQ(net_replay_action(net, &code), 1);
    EXPECT_EQ(net->action_count, 28);
    EXPECT_EQ(net->actions[27].amount, 27.0f);
}

TEST_F(NetLockstep, TheFilterHoldsDropsOrTakesEachAction) {
    struct Case {
        uint8_t action;
        int open;
        int held;
        int performed;
        int queued;
    };
    const Case cases[] = {
        {ACT_TILT_DISPLACE, 0, 0, 0, 0},      {ACT_TILT_DISPLACE, 1, 1, 1, 0},
        {ACT_SIZE_VIEWPORT, 0, 0, 1, 0},      {ACT_HORZ_DISPLACE, 0, 0, 0, 1},
        {ACT_HORZ_DISPLACE, 1, 1, 0, 0},      {ACT_HORZ_DISPLACE, 1, 0, 1, 0},
        {ACT_JUMP, 0, 1, 0, 1},               {ACT_PAUSE, 1, 0, 0, 0},
        {ACT_WEAPON_START_FIRE, 1, 0, 0, 0},  {ACT_TOGGLE_MAGNET, 0, 0, 0, 1},
        {ACT_EXIT_ARENA, 0, 0, 0, 0},         {ACT_EXIT_GAME, 1, 1, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.action));
        net->frame_open = c.open;
        world->net_hold = c.held;
        net->action_count = 0;
        int perform = 1;
        net_filter_action(net, world, &players[0], c.action, DEV_KEYBOARD, 1.0f, nullptr, &perform);
        EXPECT_EQ(perform, c.performed);
        EXPECT_EQ(net->action_count, c.queued);
    }
    // Fire and the magnet of the own cycle wait for the next Position.
    net->frame_open = 1;
    world->net_hold = 0;
    int perform = 1;
    net_filter_action(net, world, &players[0], ACT_WEAPON_START_FIRE, DEV_KEYBOARD, 1.0f, nullptr, &perform);
    EXPECT_EQ(net_fire, 1);
    net_filter_action(net, world, &players[0], ACT_TOGGLE_MAGNET, DEV_KEYBOARD, 1.0f, nullptr, &perform);
    EXPECT_EQ(net_magnet, 1);
    perform = 1;
    net_filter_action(net, world, &players[1], ACT_TOGGLE_MAGNET, DEV_NOTHING, 0.0f, nullptr, &perform);
    EXPECT_EQ(perform, 1);  // another cycle's toggle is performed
    // A key while the own chat line is being typed does nothing.
    NetChatLine* line = nullptr;
    net_chat_open(net->chat, net, 1, &line);
    perform = 1;
    net_filter_action(net, world, &players[0], ACT_HORZ_DISPLACE, DEV_KEYBOARD, 1.0f, nullptr, &perform);
    EXPECT_EQ(perform, 0);
}

TEST_F(NetLockstep, ALocalJumpTravelsAsItsRequestAlone) {
    net->frame_open = 1;
    world->net_hold = 0;
    players[0].jump_dz = 0.0;
    input_perform_action(world, &players[0], ACT_JUMP, DEV_KEYBOARD, 1.0, nullptr);
    EXPECT_EQ(players[0].jump_request, 1);
    EXPECT_EQ(players[0].jump_dz, 0.0);  // the others could not add it
    ASSERT_EQ(net_send_position(&slot(0, 0), net), 1);
    const auto sent = link->sent_of(NET_POSITION);
    ASSERT_EQ(sent.size(), 2u);  // a new frame goes out twice
    EXPECT_EQ(sent[0], sent[1]);
    EXPECT_TRUE(sent[0][5] & NET_FLAG_JUMP);
}

TEST_F(NetLockstep, ARequestForAFrameNoLongerKeptMakesThisMachineLeave) {
    for (int32_t f = 0; f <= 5; ++f) {
        net->frame = f;
        slot(0, 0).last_frame = f - 1;
        net_send_position(&slot(0, 0), net);
    }
    net->frame = 6;
    slot(0, 0).last_frame = 5;
    net_send_position(&slot(0, 0), net);  // frames 1..6 are kept
    slot(1, 0).last_frame = -1;           // player 2 has sent nothing yet
    link->sent.clear();
    Bytes ask(NET_REQUEST_BYTES);
    net_packet_begin(ask.data(), NET_REQUEST_BYTES, NET_REQUEST_STORED, 2);
    net_request_set_frame(ask.data(), 3);
    arrive(ask);
    poll();
    ASSERT_EQ(link->sent_of(NET_POSITION).size(), 1u);  // a kept frame goes again, once
    EXPECT_EQ(net_position_frame(link->sent_of(NET_POSITION)[0].data()), 3);
    // Frame 7 is not sent yet: it goes when this machine gets there.
    net_request_set_frame(ask.data(), 7);
    arrive(ask);
    poll();
    EXPECT_EQ(world->transition, 0);
    // Frame 0 is six frames back: this machine cannot serve it and leaves.
    net_request_set_frame(ask.data(), 0);
    arrive(ask);
    poll();
    EXPECT_EQ(world->transition, 1);  // the match ends here
    EXPECT_STREQ(net->chat[0].text, "Network sync error, exiting game.");
    const auto states = link->sent_of(NET_PLAYER_STATE);
    ASSERT_EQ(states.size(), 1u);
    EXPECT_EQ(net_get16(states[0].data() + 1), NET_LEFT);
}

TEST_F(NetLockstep, StaleRequestsAndRequestsToOrFromSpectatorsKickNobody) {
    for (int32_t f = 0; f <= 9; ++f) {
        net->frame = f;
        slot(0, 0).last_frame = f - 1;
        net_send_position(&slot(0, 0), net);
    }
    Bytes ask(NET_REQUEST_BYTES);
    net_packet_begin(ask.data(), NET_REQUEST_BYTES, NET_REQUEST_STORED, 2);
    net_request_set_frame(ask.data(), 1);
    // Player 2 has moved past frame 1 long ago: the request was held up on the way.
    slot(1, 0).last_frame = 8;
    arrive(ask);
    poll();
    // Player 2 is out of the arena: nobody waits for it, it may lag far behind.
    slot(1, 0).last_frame = 0;
    slot(1, 0).state = NET_STATE_OUT;
    arrive(ask);
    poll();
    // This machine is itself out of the arena.
    slot(1, 0).state = NET_STATE_ARENA;
    slot(0, 0).state = NET_STATE_OUT;
    arrive(ask);
    poll();
    EXPECT_EQ(world->transition, 0);
    EXPECT_EQ(net->chat[0].player_id, -1);
}

TEST_F(NetLockstep, StoredPacketsReplaceTheOldestFrame) {
    uint8_t p[NET_POSITION_BYTES] = {};
    for (int32_t f = 10; f < 16; ++f) net_store_sent(net, p, NET_POSITION_BYTES, f);
    net_store_sent(net, p, NET_POSITION_BYTES, 13);  // already kept: nothing changes
    net_store_sent(net, p, NET_POSITION_BYTES, 16);
    const uint8_t* got = nullptr;
    int16_t length = 0;
    EXPECT_EQ(net_find_stored(net, &got, &length, 10), 0);
    EXPECT_EQ(net_find_stored(net, &got, &length, 16), 1);
    EXPECT_EQ(net_find_stored(net, &got, &length, 11), 1);
}

TEST_F(NetLockstep, TheTimeLimitCountsFramesNotClocks) {
    net->time_limit = 5;
    net->frame = 3000;  // exactly five minutes of frames
    set_time(100000.0);  // this machine's clock says otherwise
    net_check_match_end(net);
    EXPECT_EQ(world->transition, 0);
    EXPECT_EQ(world->time_limit, 0.0);
    net->frame = 3001;
    net_check_match_end(net);
    EXPECT_EQ(world->transition, 1);
}

TEST_F(NetLockstep, NobodyPlayingEndsTheMatch) {
    slot(1, 0).state = NET_STATE_OUT;
    slot(0, 0).state = NET_STATE_OUT;
    net_check_match_end(net);
    EXPECT_EQ(world->transition, 1);
}

TEST_F(NetLockstep, TheRateOfTenFramesInNoTimeIsTheTop) {
    net->frame = 20;
    net->rate_time = net_now();
    net_update_rate(net);
    EXPECT_EQ(net->rate, 255);
    net->frame = 30;
    set_time(10.0 + 5.0);
    net->rate_time = 10.0;
    net_update_rate(net);
    EXPECT_EQ(net->rate, 6);  // two a second, raised to six
}

TEST_F(NetLockstep, ATickSendsHoldsAndAdvancesWhenEveryFrameIsIn) {
    EXPECT_EQ(net_send_step(net), 1);
    ASSERT_EQ(link->sent_of(NET_POSITION).size(), 2u);
    EXPECT_EQ(slot(0, 0).last_frame, 5);
    EXPECT_EQ(net_step(net), RUN_GO_ON);
    EXPECT_EQ(world->net_hold, 1);
    EXPECT_EQ(net->frame, 5);
    // Held, the own frame is not sent again at once.
    EXPECT_EQ(net_send_step(net), 0);
    set_time(10.3);
    EXPECT_EQ(net_send_step(net), 1);  // but again after its resend time, as it went
    ASSERT_EQ(link->sent_of(NET_POSITION).size(), 3u);
    EXPECT_EQ(link->sent_of(NET_POSITION)[0], link->sent_of(NET_POSITION)[2]);
    arrive(position(2, 5, 40.0));
    EXPECT_EQ(net_step(net), RUN_GO_ON);
    EXPECT_EQ(net->frame, 6);
    EXPECT_EQ(net->frame_open, 1);
    EXPECT_EQ(world->net_hold, 0);
    EXPECT_DOUBLE_EQ(world->dt, NET_FRAME_SECONDS);
}

TEST_F(NetLockstep, APausedMachineOpensNoNewFrame) {
    world_paused = 1;
    EXPECT_EQ(net_send_step(net), 0);
    EXPECT_TRUE(link->sent_of(NET_POSITION).empty());
    world_paused = 0;
    EXPECT_EQ(net_send_step(net), 1);
    EXPECT_EQ(link->sent_of(NET_POSITION).size(), 2u);
}

TEST_F(NetLockstep, OnlyTheHostTakesTheComputerPlayersOut) {
    // Player 3 plays too: player 2 is not the host, and its request to take
    // the computer players out is not honoured; its own power is its own.
    put(2, 0, 3, NET_KIND_REMOTE);
    players[1].obj.power = 0.2;
    net_apply_position(&slot(1, 0), net, position(2, 5, 0.0, 0.0, NET_FLAG_ELIMINATE | NET_FLAG_POWER).data());
    EXPECT_EQ(players[1].obj.power, players[1].obj.max_power);
    EXPECT_STREQ(net->chat[0].text, "I cheated on power!");
    EXPECT_EQ(net->chat[1].player_id, -1);
    // Without player 3, player 2 is the host.
    net_slot_clear(net, &slot(2, 0));
    net_chat_clear(net->chat);
    net->frame = 6;
    net_apply_position(&slot(1, 0), net, position(2, 6, 0.0, 0.0, NET_FLAG_ELIMINATE).data());
    EXPECT_STREQ(net->chat[0].text, "I cheated and eliminated AI players!");
}

TEST_F(NetLockstep, ThePresenceOfTheFirstFrameIsAnnouncedAgainWithItsResends) {
    net->frame = 0;
    net->first_sync_done = 1;
    EXPECT_EQ(net_send_step(net), 1);
    net_hold_world(net);
    set_time(10.5);
    EXPECT_EQ(net_send_step(net), 1);
    int presence = 0;
    for (const Bytes& s : link->sent_of(NET_PLAYER_STATE))
        if (net_get16(s.data() + 1) == NET_IN_ARENA) ++presence;
    EXPECT_EQ(presence, 1);
}

}  // namespace

namespace {

TEST_F(NetLockstep, GivingUpLeavesTheMatchAndKeepsTheCycleInEveryWorld) {
    net->frame_open = 1;
    input_perform_action(world, &players[0], ACT_EXIT_LEVEL, DEV_KEYBOARD, 1.0, nullptr);
    EXPECT_EQ(players[0].active, 1);  // the other machines would lose it at another frame
    EXPECT_EQ(teams[0].active, 1);
    EXPECT_EQ(world->transition, 1);  // this machine leaves the match
    const auto states = link->sent_of(NET_PLAYER_STATE);
    ASSERT_EQ(states.size(), 1u);
    EXPECT_EQ(net_get16(states[0].data() + 1), NET_LEFT);
}

}  // namespace

namespace {

TEST_F(NetLockstep, ANewFrameGoesOutBehindTheOneBefore) {
    slot(0, 0).last_frame = 4;
    net->frame = 4;
    net_send_position(&slot(0, 0), net);
    net->frame = 5;
    link->sent.clear();
    net_send_position(&slot(0, 0), net);
    const auto sent = link->sent_of(NET_POSITION);
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(net_position_frame(sent[0].data()), 4);  // whoever lost frame 4 has it now
    EXPECT_EQ(net_position_frame(sent[1].data()), 5);
    EXPECT_EQ(sent[1], sent[2]);
}

}  // namespace

namespace {

TEST_F(NetLockstep, FireHoldsForTheFrameAfterEachStartOfFire) {
    net->frame_open = 1;
    input_perform_action(world, &players[0], ACT_WEAPON_START_FIRE, DEV_KEYBOARD, 1.0, nullptr);
    net_send_position(&slot(0, 0), net);
    net->frame = 6;
    net_send_position(&slot(0, 0), net);
    const auto sent = link->sent_of(NET_POSITION);
    ASSERT_GE(sent.size(), 3u);
    EXPECT_TRUE(sent[0][5] & NET_FLAG_FIRE);
    EXPECT_FALSE(sent.back()[5] & NET_FLAG_FIRE);  // no start of fire since: the trigger is let go
    EXPECT_EQ(net_position_frame(sent.back().data()), 6);
}

}  // namespace
