// The network game without a driver: a link that hands out queued packets
// and keeps what is sent, a NetGame on it, and (NetWorld) the match of the
// play fixture with its two cycles as network players 1 (this machine) and 2.
#pragma once

#include "net/net_chat.h"
#include "net/net_game.h"
#include "net/net_lockstep.h"
#include "net/net_packet.h"
#include "net/net_setup.h"
#include "platform/pc/dpmi.h"
#include "support/play_world.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <new>
#include <vector>

using Bytes = std::vector<uint8_t>;

class FakeLink final : public NetLink {
public:
    uint8_t send(const uint8_t* packet, int16_t length) override {
        sent.emplace_back(packet, packet + length);
        return 0;
    }
    uint8_t receive(uint8_t** packet, int16_t* length) override {
        ++receives;
        if (incoming.empty()) return 1;
        const Bytes p = incoming.front();
        incoming.pop_front();
        std::memcpy(buffer, p.data(), p.size());
        *packet = buffer;
        *length = static_cast<int16_t>(p.size());
        last_source = source;
        return 0;
    }
    NetLink* create() override { return new FakeLink; }
    bool query() override { return false; }

    // Packets of one kind sent so far.
    std::vector<Bytes> sent_of(uint8_t kind) const {
        std::vector<Bytes> out;
        for (const Bytes& p : sent)
            if (!p.empty() && net_packet_kind(p.data()) == kind) out.push_back(p);
        return out;
    }

    std::deque<Bytes> incoming;
    std::vector<Bytes> sent;
    int16_t source = -1;  // the node the driver names for each packet (block mode), or -1
    int receives = 0;
};

// A driver on an interrupt vector with the shared record in DOS memory: it
// keeps what the game sends and delivers what the test queues.
class FakeDriver {
public:
    static constexpr int kVector = 0x62;
    FakeDriver(int count, int own) {
        uint16_t segment = 0, largest = 0;
        EXPECT_TRUE(pc_dpmi_dos_alloc((NET_COMM_BYTES + 15) / 16, &segment, &selector_, &largest));
        address = static_cast<uint32_t>(segment) << 4;
        NetComm* c = comm();
        c->player_count = static_cast<int16_t>(count);
        for (int i = 0; i < NET_COMM_PLAYERS; ++i) {
            c->player_ids[i] = static_cast<int16_t>(i < count ? i + 1 : -1);
            std::snprintf(c->player_names[i], 16, "Node %d", i + 1);
        }
        c->own_id = static_cast<int16_t>(own);
        incoming().clear();
        sent().clear();
        pc_set_real_int_handler(kVector, serve);
        current() = this;
    }
    ~FakeDriver() {
        pc_set_real_int_handler(kVector, nullptr);
        net_driver_detach();
        pc_dpmi_dos_free(selector_);
        current() = nullptr;
    }
    NetComm* comm() const { return reinterpret_cast<NetComm*>(pc_mem(address, NET_COMM_BYTES)); }
    static std::deque<Bytes>& incoming() {
        static std::deque<Bytes> q;
        return q;
    }
    static std::vector<Bytes>& sent() {
        static std::vector<Bytes> s;
        return s;
    }
    int16_t report_length = -1;  // a length the driver reports instead of the packet's
    uint32_t address = 0;

private:
    static FakeDriver*& current() {
        static FakeDriver* d = nullptr;
        return d;
    }
    static void serve(PcRealRegs&) {
        FakeDriver* d = current();
        NetComm* c = d->comm();
        if (c->command == 0) {
            sent().emplace_back(c->data, c->data + c->length);
        } else if (incoming().empty()) {
            c->received = 0;
        } else {
            const Bytes p = incoming().front();
            incoming().pop_front();
            std::memcpy(c->data, p.data(), p.size());
            c->length = d->report_length >= 0 ? d->report_length : static_cast<int16_t>(p.size());
            c->received = 1;
        }
    }
    uint16_t selector_ = 0;
};

// A NetGame on a FakeLink, current while it lives: player 1 is this machine.
struct NetOwner {
    NetOwner() {
        net = new (mem_get(sizeof(NetGame))) NetGame;
        net_game_construct(net);
        net->own_id = 1;
        link = new FakeLink;
        net->link = link;
        net_set_current(net);
    }
    ~NetOwner() {
        net_set_current(nullptr);
        for (int i = 0; i < net->no_team.count; ++i) mem_free(net->no_team.items[i]);
        net_array_free(&net->no_team);
        delete link;
        mem_free(net);
    }
    NetPlayerSlot& slot(int t, int s) { return net->teams[t].slots[s]; }
    void put(int t, int s, int id, uint8_t kind, uint8_t state = NET_STATE_ARENA, const char* name = "Ann") {
        NetPlayerSlot& r = slot(t, s);
        r.id = static_cast<int16_t>(id);
        r.kind = kind;
        r.state = state;
        r.last_frame = -1;
        net_copy_name(r.name, kind == NET_KIND_BOT ? "--Bot--" : name);
    }
    void arrive(const Bytes& p) { link->incoming.push_back(p); }
    int16_t poll() {
        int16_t kind = -1;
        net_poll(net, 0.0f, &kind);
        return kind;
    }

    NetGame* net = nullptr;
    FakeLink* link = nullptr;
};

class NetGameTest : public ::testing::Test, protected NetOwner {};

// The play fixture's match as a network match: cycle 0 is this machine's
// player 1 (team 0), cycle 1 the remote player 2 (team 1).
class NetWorld : public PlayWorld {
protected:
    void SetUp() override {
        PlayWorld::SetUp();
        owner = std::make_unique<NetOwner>();
        net = owner->net;
        link = owner->link;
        net->game = &g_game;
        array_ptr_init(&g_game.teams);
        for (Team& t : teams) array_ptr_append(&g_game.teams, &t);
        g_game.team_count = 2;
        put(0, 0, 1, NET_KIND_LOCAL);
        put(1, 0, 2, NET_KIND_REMOTE);
        players[0].net_id = 1;
        players[1].net_id = 2;
        players[1].control = CONTROL_REMOTE;
        net->first_sync_done = 1;
        net->frame = 5;
        net->open_time = -100.0;
        net_fire = net_magnet = net_req_eliminate = net_req_power = 0;
    }
    void TearDown() override {
        owner.reset();
        array_ptr_free(&g_game.teams);
        g_game.team_count = 0;
        PlayWorld::TearDown();
    }

    NetPlayerSlot& slot(int t, int s) { return owner->slot(t, s); }
    void put(int t, int s, int id, uint8_t kind, uint8_t state = NET_STATE_ARENA) { owner->put(t, s, id, kind, state); }
    // A Position of player `id` for a frame with the given speed and turn rate.
    static Bytes position(int id, int32_t frame, double speed = 0.0, double turn = 0.0, uint8_t flags = 0) {
        Bytes p(NET_POSITION_BYTES);
        net_packet_begin(p.data(), NET_POSITION_BYTES, NET_POSITION, id);
        net_position_set_frame(p.data(), frame);
        net_position_set_rate(p.data(), 10);
        p[5] = flags;
        p[6] = net_encode_tilt(0.0);
        net_put16(p.data() + 8, net_encode_turn(turn));
        p[10] = net_encode_speed(speed);
        p[11] = net_position_checksum(p.data());
        return p;
    }
    void arrive(const Bytes& p) { owner->arrive(p); }
    void poll() { owner->poll(); }

    std::unique_ptr<NetOwner> owner;
    NetGame* net = nullptr;
    FakeLink* link = nullptr;
};
