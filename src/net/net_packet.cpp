// Packets: layouts, codecs, sending, polling and the handlers of the kinds
// that manage players, the set-up and small settings.
#include "net/net_packet.h"

#include "2d_world/ui_mode.h"
#include "3d_world/player.h"
#include "3d_world/weapon.h"
#include "3d_world/world.h"
#include "3d_world/world_mode.h"
#include "core/err.h"
#include "core/game.h"
#include "core/mem.h"
#include "devices/clock.h"
#include "devices/kbd.h"
#include "net/net_chat.h"
#include "net/net_game.h"
#include "net/net_lockstep.h"
#include "net/net_setup.h"

#include <cmath>
#include <cstring>
#include <string>

// The kind read from a packet is used directly as the index into this table, so the rows must
// stand in the order of the kind values. The size is the exact length a packet of that kind must
// have, both on arrival and when it is handled locally.
const NetPacketKind net_packet_table[NET_KIND_COUNT] = {
    {NET_PLAYER_SWITCH, NET_PLAYER_SWITCH_BYTES, net_handle_player_switch, "PlayerSwitch"},
    {NET_PLAYER_STATE, NET_PLAYER_STATE_BYTES, net_handle_player_state, "PlayerState"},
    {NET_GAME_SETUP, NET_GAME_SETUP_BYTES, net_handle_game_setup, "GameSetup"},
    {NET_POSITION, NET_POSITION_BYTES, net_handle_position, "Position"},
    {NET_REQUEST_STORED, NET_REQUEST_BYTES, net_handle_request, "RequestStoredPacket"},
    {NET_SMALL, NET_SMALL_BYTES, net_handle_small, "SmallPacket"},
};

namespace {

// Counts what refuse() drops and also the removals that allowed() drops without a log line.
int g_refused = 0;
constexpr int kLoggedRefusals = 20;  // a flood of bad packets does not fill the error log

// Drops a received packet that failed a check; the first few are logged.
int refuse(const char* kind, const std::string& why) {
    // The count goes up before the test, so refusals 1 to 20 are logged and from 21 on they are
    // only counted. The 0 returned lets a handler or allowed() end with "return refuse(...)".
    if (++g_refused <= kLoggedRefusals) err_log("Network", (std::string(kind) + " dropped: " + why).c_str());
    return 0;
}

// trunc(x) as an integer, keeping the low bits; a value that is not a number
// (or beyond any field) gives 0.
int32_t trunc_bits(double x) {
    // The test is written as a negated "less than" because every comparison with NaN is false: NaN
    // therefore ends here too. Casting such a value, or one too large for the type, would be
    // undefined.
    if (!(std::fabs(x) < 2147483647.0)) return 0;
    return static_cast<int32_t>(x);
}

// The name field of a packet as a terminated string of at most 15 characters.
std::string field_name(const uint8_t* p) {
    char name[16];
    net_copy_name(name, reinterpret_cast<const char*>(p));
    return name;
}


// A move of the record to (team, slot) announced to the others and handled here.
void send_switch(NetGame* net, const NetPlayerSlot* record, int team, int slot, int local, int transmit) {
    // net_packet_begin has to come first: it clears the buffer and sets kind and sender, while
    // net_make_player_switch fills only bytes 1 to 25.
    uint8_t p[NET_PLAYER_SWITCH_BYTES];
    net_packet_begin(p, sizeof p, NET_PLAYER_SWITCH, net->own_id);
    net_make_player_switch(p, record, team, slot);
    net_send(net, p, sizeof p, local, transmit);
}

// Checks that a packet from the network may do what it asks: the sender
// speaks for itself, the host alone starts a match or removes another player.
bool allowed(NetGame* net, const uint8_t* p, int16_t length) {
    const uint8_t kind = net_packet_kind(p);
    const int sender = net_packet_sender(p);
    // -1 stands for "no node to compare with": there is no link, or replay_future is handing out a
    // stored packet. The comparison below is then skipped, and the checks on the content still
    // run.
    const int16_t source = net->link ? net->link->last_source : -1;
    // The sender is compared with the low four bits of the node number: a packet from node 18
    // (0x12) must name sender 2.
    if (source >= 0 && sender != (source & 0x0F))
        return refuse(net_packet_table[kind].name, "sender " + std::to_string(sender) + " from node " +
                                                       std::to_string(source));
    // The length is tested before the code and id are read, so the fields are known to be inside
    // the packet.
    if (kind == NET_PLAYER_STATE && length == NET_PLAYER_STATE_BYTES) {
        const int16_t code = net_get16(p + 1);
        const int16_t id = net_get16(p + 3);
        if (id == sender) return true;
        if (code == NET_REMOVE) {
            if (sender == net_host_id(net)) return true;
            // Every machine announces the drops its own driver sees, so a
            // removal from another than the host is ordinary traffic: dropped
            // (each machine acts on its own driver or the host), not logged.
            ++g_refused;
            return false;
        }
        return refuse("PlayerState", "player " + std::to_string(sender) + " spoke for player " + std::to_string(id));
    }
    // The start is the one phase bound to the host here; queries and answers pass this check from
    // any sender.
    if (kind == NET_GAME_SETUP && length == NET_GAME_SETUP_BYTES && p[1] == NET_SETUP_START &&
        sender != net_host_id(net))
        return refuse("GameSetup", "a start from player " + std::to_string(sender) + ", who is not the host");
    return true;
}

}  // namespace

int net_refused_count() { return g_refused; }

// Sender and subject are both the own id, which is what lets the packet pass allowed() on the
// other machines whatever its code.
void net_send_own_state(NetGame* net, int16_t code, const char* name, int refresh, int local, int transmit) {
    uint8_t p[NET_PLAYER_STATE_BYTES];
    net_make_player_state(p, net->own_id, code, net->own_id, name, refresh);
    net_send(net, p, sizeof p, local, transmit);
}

// Clears the whole packet, so bytes that are not filled in afterwards go out as 0. It must run
// before any field is set, or it would wipe that field.
void net_packet_begin(uint8_t* packet, int size, uint8_t kind, int sender) {
    std::memset(packet, 0, static_cast<size_t>(size));
    net_packet_set_kind(packet, kind);
    net_packet_set_sender(packet, sender);
}

// ---- PlayerSwitch and PlayerState ------------------------------------------

void net_make_player_switch(uint8_t* p, const NetPlayerSlot* r, int team, int slot) {
    // Kind and sender are not set here; the caller does that first with net_packet_begin. Team and
    // slot are where the player goes, not where the record stands now, and -1 for both means out
    // of every team.
    p[1] = 0;
    net_put16(p + 2, r->id);
    net_copy_name(reinterpret_cast<char*>(p + 4), r->name);
    net_put16(p + 20, team);
    net_put16(p + 22, slot);
    p[24] = r->state;
    // This is the kind as the sending machine sees it. The receiver takes over a computer player
    // or an empty slot as it is, but works out local or remote again from the id.
    p[25] = r->kind;
}

// Unlike net_make_player_switch, this one begins the packet itself. A null name goes out as an
// empty one, which tells the receiver to keep the name it has. A refresh other than 0 redraws the
// player lists even if the state does not change.
void net_make_player_state(uint8_t* p, int sender, int16_t code, int id, const char* name, int refresh) {
    net_packet_begin(p, NET_PLAYER_STATE_BYTES, NET_PLAYER_STATE, sender);
    net_put16(p + 1, code);
    net_put16(p + 3, id);
    net_copy_name(reinterpret_cast<char*>(p + 5), name ? name : "");
    p[21] = static_cast<uint8_t>(refresh);
}

// ---- GameSetup -------------------------------------------------------------

void net_make_game_setup(uint8_t* p, NetGame* net) {
    // Nine ids, three for each team, two bytes each from byte 2: team 1, slot 2 lands at 2 + 2 * 5
    // = 12.
    for (int t = 0; t < 3; ++t)
        for (int s = 0; s < 3; ++s) net_put16(p + 2 + 2 * (3 * t + s), net->teams[t].slots[s].id);
    net_put16(p + 20, net->goal_limit);
    net_put16(p + 22, net->time_limit);
    p[24] = static_cast<uint8_t>(net->arena);
    for (int t = 0; t < 3; ++t) p[25 + t] = static_cast<uint8_t>(net->teams[t].choice);
    // The sum is taken last because it covers the fields above. It also covers the phase in byte
    // 1, which the caller must set before calling.
    p[28] = net_game_setup_checksum(p);
}

// Adds the phase, the low byte of each of the nine ids, the arena and the three team choices, and
// keeps the low eight bits. The sender's byte 0 is left out, so a packet can be passed on under
// another sender with its sum still right. The limits are left out as well; the handler checks
// their range.
uint8_t net_game_setup_checksum(const uint8_t* p) {
    unsigned sum = p[1];
    for (int i = 0; i < 9; ++i) sum += p[2 + 2 * i];
    for (int i = 24; i <= 27; ++i) sum += p[i];
    return static_cast<uint8_t>(sum);
}

// ---- Position --------------------------------------------------------------

uint8_t net_encode_tilt(double tilt) { return static_cast<uint8_t>(trunc_bits((tilt + 90.0) * 255.0 / 180.0)); }
// The fraction is cut off, not rounded: a pan of 90 gives 63.75, is sent as 63 and comes back as
// about 88.9. A step is about 1.4 degrees.
uint8_t net_encode_pan(double pan) { return static_cast<uint8_t>(trunc_bits(pan * 255.0 / 360.0)); }
// With 65534 steps, -180 gives 0, 180 gives 65534 and a turn of 0 falls exactly on 32767, which
// decodes to exactly 0 again.
uint16_t net_encode_turn(double turn) { return static_cast<uint16_t>(trunc_bits((turn + 180.0) * 65534.0 / 360.0)); }
// -100 gives 0 and 100 gives 255. A speed of 0 gives 127.5, is sent as 127 and decodes to about
// -0.39, so do not test a decoded speed for being exactly 0.
uint8_t net_encode_speed(double speed) { return static_cast<uint8_t>(trunc_bits((speed + 100.0) * 255.0 / 200.0)); }
// Byte 0 is -90 and byte 255 is 90. A level tilt is sent as 127 and comes back as about -0.35.
double net_decode_tilt(uint8_t b) { return b * 180.0 / 255.0 - 90.0; }
double net_decode_pan(uint8_t b) { return b * 360.0 / 255.0; }
double net_decode_turn(uint16_t v) { return v * 360.0 / 65534.0 - 180.0; }
double net_decode_speed(uint8_t b) { return b * 200.0 / 255.0 - 100.0; }

// Fire and magnet are passed in by the caller, while jump, direct steering, turn and speed are
// read from the cycle. Frame, rate and aim have their own setters and are left alone here.
void net_position_set_controls(uint8_t* p, const Player* cycle, int eliminate, int power, int fire, int magnet) {
    uint8_t flags = 0;
    if (cycle->jump_request) flags |= NET_FLAG_JUMP;
    if (fire) flags |= NET_FLAG_FIRE;
    if (magnet) flags |= NET_FLAG_MAGNET;
    if (eliminate) flags |= NET_FLAG_ELIMINATE;
    if (power) flags |= NET_FLAG_POWER;
    if (cycle->direct_steer) flags |= NET_FLAG_DIRECT;
    // The byte is replaced as a whole, so flags from an earlier call on the same buffer do not
    // linger.
    p[5] = flags;
    net_put16(p + 8, net_encode_turn(cycle->obj.turn));
    p[10] = net_encode_speed(cycle->obj.speed);
}

// Three bytes, lowest first: frame 70000 (0x011170) is stored as 112, 17, 1. Bits above the 24th
// are lost, which leaves room for 16777216 frames, or more than 19 days at ten frames a second.
void net_position_set_frame(uint8_t* p, int32_t frame) {
    p[1] = static_cast<uint8_t>(frame);
    p[2] = static_cast<uint8_t>(frame >> 8);
    p[3] = static_cast<uint8_t>(frame >> 16);
}

// Nothing extends a sign here, so the result lies between 0 and 16777215; a frame of -1 would come
// back as 16777215.
int32_t net_position_frame(const uint8_t* p) { return p[1] | (p[2] << 8) | (p[3] << 16); }
void net_position_set_rate(uint8_t* p, int rate) { p[4] = static_cast<uint8_t>(rate); }
// The byte is read back as signed, so a negative rate survives: -1 travels as 255 and returns as
// -1.
int net_position_rate(const uint8_t* p) { return static_cast<int8_t>(p[4]); }

// Without a weapon the bytes still get a level aim straight ahead, tilt 127 and pan 0, so they
// never depend on what the buffer held before.
void net_position_set_aim(uint8_t* p, const Weapon* weapon) {
    p[6] = weapon ? net_encode_tilt(weapon->aim_tilt) : net_encode_tilt(0.0);
    p[7] = weapon ? net_encode_pan(weapon->aim_pan) : 0;
}

void net_position_apply_aim(const uint8_t* p, Weapon* weapon) {
    if (weapon) weapon_set_aim(weapon, net_decode_tilt(p[6]), net_decode_pan(p[7]));
}

// Covers the low byte of the frame, the flags, both aim bytes, the low byte of the turn and the
// speed. Take it after those fields are set; changing one of them later needs a new sum.
uint8_t net_position_checksum(const uint8_t* p) {
    return static_cast<uint8_t>(p[1] + p[5] + p[6] + p[7] + p[8] + p[10]);
}

// ---- RequestStoredPacket and SmallPacket -----------------------------------

void net_request_set_frame(uint8_t* p, int32_t frame) { net_put32(p + 1, frame); }
// A request carries the frame in four bytes, not the three of a Position, so a negative number
// also comes through unchanged.
int32_t net_request_frame(const uint8_t* p) { return net_get32(p + 1); }

namespace {
// Begins the packet itself, so the makers below can be given an uncleared buffer of
// NET_SMALL_BYTES. The value travels as 16 bits, low byte first.
void small(uint8_t* p, int sender, uint8_t subtype, int value) {
    net_packet_begin(p, NET_SMALL_BYTES, NET_SMALL, sender);
    p[1] = subtype;
    net_put16(p + 2, value);
}
}  // namespace

void net_small_make_pause(uint8_t* p, int sender, int flag) { small(p, sender, NET_SMALL_PAUSE, flag); }
void net_small_make_arena(uint8_t* p, int sender, int arena) { small(p, sender, NET_SMALL_ARENA, arena & 0xFF); }
// Team in the high byte, choice in the low one: team 2 with choice 5 is 0x0205, so byte 2 holds 5
// and byte 3 holds 2, which is where net_small_team reads them.
void net_small_make_team(uint8_t* p, int sender, int team, int choice) {
    small(p, sender, NET_SMALL_TEAM, ((team & 0xFF) << 8) | (choice & 0xFF));
}
void net_small_make_goal_limit(uint8_t* p, int sender, int limit) { small(p, sender, NET_SMALL_GOALS, limit); }
void net_small_make_time_limit(uint8_t* p, int sender, int minutes) { small(p, sender, NET_SMALL_TIME, minutes); }
// The key sits above the two lowest bits and shift is bit 0: key 30 with shift is 30 * 4 + 1 =
// 121.
void net_small_make_key(uint8_t* p, int sender, int key, int shifted) {
    small(p, sender, NET_SMALL_KEY, key * 4 + (shifted ? 1 : 0));
}
int16_t net_small_value(const uint8_t* p) { return net_get16(p + 2); }
// Reads the same two bytes as net_small_value but without a sign, so the shift in net_small_key
// cannot drag sign bits into a large key.
uint16_t net_small_word(const uint8_t* p) { return static_cast<uint16_t>(net_get16(p + 2)); }
int net_small_arena(const uint8_t* p) { return p[2]; }
void net_small_team(const uint8_t* p, int* team, int* choice) {
    *team = p[3];
    *choice = p[2];
}
// Undoes net_small_make_key: 121 gives key 121 >> 2 = 30 and shift 1. The key is at most 16383 and
// cannot be negative, so the handler needs only an upper check.
void net_small_key(const uint8_t* p, int* key, int* shifted) {
    const uint16_t v = net_small_word(p);
    *key = v >> 2;
    *shifted = v & 1;
}

// ---- sending and polling ---------------------------------------------------

int net_host_id(NetGame* net) {
    // The host is the human in the teams with the highest id. No message elects it: machines with
    // the same line-up reach the same answer, and it passes to the next highest when the host
    // goes. Players without a team are not looked at, and -1 means there is no human in any team.
    int best = -1;
    for (const NetTeam& team : net->teams)
        for (const NetPlayerSlot& s : team.slots)
            if (net_is_human(s) && s.id > best) best = s.id;
    return best;
}

// Can put the packet on the link, hand it to this machine's own handler, or both. The local path
// does not go through allowed(), since the packet was made here.
int net_send(NetGame* net, const uint8_t* packet, int16_t length, int handle_locally, int transmit) {
    if (transmit && net->link) {
        // The packet goes out before it is handled here, so packets the handler sends in turn
        // follow it on the link and do not overtake it.
        net_link_send(net->link, packet, length);
        if (NetComm* comm = net_comm()) comm->sent += 1;
    }
    if (handle_locally && length > 0) {
        const uint8_t kind = net_packet_kind(packet);
        // A local packet of unknown kind or wrong length is skipped silently; the function still
        // returns 1.
        if (kind < NET_KIND_COUNT && length == net_packet_table[kind].size)
            net_packet_table[kind].handler(net, net->link, packet, length);
    }
    // Announcing a drop calls net_send again. That ends because net_drop_flagged clears an entry
    // before it sends.
    net_drop_flagged(net);
    return 1;
}

// Ends a running net_poll on its next pass, before another packet is read. The flag stays set
// until a poll uses it up, so one set between polls ends the next one.
int net_wake(NetGame* net) {
    net->wake = 1;
    return 1;
}

namespace {

// One received packet to its handler: sizes and identity checked first.
void dispatch(NetGame* net, const uint8_t* packet, int16_t length, int16_t* last_kind) {
    // Even the kind needs one byte, so the length is checked before the packet is looked at.
    if (length < 1) {
        if (NetComm* comm = net_comm()) comm->size_errors += 1;
        return;
    }
    const uint8_t kind = net_packet_kind(packet);
    if (kind >= NET_KIND_COUNT) return;  // skipped without counting
    const NetPacketKind& row = net_packet_table[kind];
    if (row.size != 0 && row.size != length) {
        if (NetComm* comm = net_comm()) comm->size_errors += 1;
        return;
    }
    // A refused packet counts neither as a sign of life in last_receive nor as the last kind
    // reported to the caller.
    if (!allowed(net, packet, length)) return;
    row.handler(net, net->link, packet, length);
    // Set whatever the handler returned: a packet the handler turned down still shows that the
    // link delivers.
    net->link->last_receive = net_now();
    if (last_kind) *last_kind = kind;
}

// The early packets get their turn once in a poll, newest first: those still
// ahead queue themselves again, and that alone does not end the poll (handed
// out one at a time, a packet queued again on top would hide the older ones
// beneath it for ever).
void replay_future(NetGame* net, int16_t* last_kind) {
    const int n = net->future_count;
    uint8_t packets[NET_FUTURE_PACKETS][NET_PACKET_MAX];
    int16_t lengths[NET_FUTURE_PACKETS];
    // The queue is copied out and emptied before anything is handed over, because a handler may
    // put a packet back into the same arrays while this loop runs.
    std::memcpy(packets, net->future, sizeof packets);
    std::memcpy(lengths, net->future_length, sizeof lengths);
    net->future_count = 0;
    const int32_t wake = net->wake;
    net->link->last_source = -1;  // checked when they first came
    for (int i = n - 1; i >= 0; --i) dispatch(net, packets[i], lengths[i], last_kind);
    // The same count as before means that the queue is as full as it was, so the poll goes on. The
    // old value is put back, not 0, so that a wake asked for earlier is kept.
    if (net->future_count == n) net->wake = wake;
}

}  // namespace

// With a timeout of 0 it handles what is waiting and returns; otherwise it keeps going until the
// time is up or net_wake is called. It returns 0 without a link or when the clock runs backwards,
// else 1. last_kind, if given, receives the kind of the last packet that reached a handler.
int net_poll(NetGame* net, float timeout, int16_t* last_kind) {
    if (!net->link) return 0;
    // A handler that polls again finds this poll running: nothing more happens.
    if (net->in_poll) return 1;
    net->in_poll = 1;
    // Without a running clock no time passes: a timed poll would never end.
    if (!clock_is_started()) timeout = 0.0f;
    const double start = net_now();
    int result = 1;
    bool replayed = false;
    for (;;) {
        if (timeout != 0.0f) {
            clock_idle();
            const double now = net_now();
            if (now - start > timeout) break;
            // A clock that now reads less than at the start would make the timeout useless, so the
            // poll gives up and reports 0.
            if (now < start) {
                result = 0;
                break;
            }
        }
        // Checked before the next receive, so packets still waiting in the link stay there for the
        // next poll.
        if (net->wake) {
            net->wake = 0;
            break;
        }
        uint8_t* got = nullptr;
        int16_t length = 0;
        bool found = false;
        if (net_link_receive(net->link, &got, &length) == 0) {
            found = true;
            if (NetComm* comm = net_comm()) comm->received_count += 1;
            // The handler gets its own copy: sending or polling again from
            // inside it reuses the link's buffer.
            uint8_t packet[256];
            std::memcpy(packet, got, static_cast<size_t>(length));
            dispatch(net, packet, length, last_kind);
        } else if (!replayed && net->future_count > 0) {
            // The early packets have their turn only when the link is empty, and once per poll.
            // Setting found gives an untimed poll one more round, which picks up what arrived
            // meanwhile.
            found = replayed = true;
            replay_future(net, last_kind);
        }
        if (timeout == 0.0f && !found) break;
    }
    // Released before the drops are announced: a handler that polls from there gets a real poll
    // and not the early return above.
    net->in_poll = 0;
    net_drop_flagged(net);
    return result;
}

// Turns the drop flags into NET_REMOVE packets, handled here and sent to the others. net_send and
// net_poll both end with it, so a flagged player goes soon after the flag is set.
int net_drop_flagged(NetGame* net) {
    NetComm* comm = net_comm();
    if (!comm) return 1;
    const int count = comm->player_count < NET_COMM_PLAYERS ? comm->player_count : NET_COMM_PLAYERS;
    for (int i = 0; i < count; ++i) {
        if (!comm->drop_flags[i]) continue;
        const int16_t id = comm->player_ids[i];
        // An id with no record is passed over with its flag still set, so it is looked at again on
        // the next call.
        if (!net_find_player(net, id, nullptr, nullptr, nullptr)) continue;
        uint8_t p[NET_PLAYER_STATE_BYTES];
        net_make_player_state(p, net->own_id, NET_REMOVE, id, nullptr, 0);
        // The entry is used up before the send, because net_send runs this function again and
        // could otherwise announce the same player twice.
        comm->player_ids[i] = -1;
        comm->drop_flags[i] = 0;
        net_send(net, p, sizeof p, 1, 1);
    }
    return 1;
}

// ---- handlers --------------------------------------------------------------

int net_handle_player_switch(NetGame* net, NetLink*, const uint8_t* p, int16_t) {
    // A move takes the player out of the old place, frees the new one, writes the record there
    // from the packet and then fills up with computer players. All fields are checked first, so a
    // bad packet leaves the old record untouched.
    const int16_t id = net_get16(p + 2);
    const int16_t team = net_get16(p + 20);
    const int16_t slot = net_get16(p + 22);
    if (team < -1 || team > 2 || slot < -1 || slot > 2) return 0;
    if (team >= 0 && slot < 0) return refuse("PlayerSwitch", "a team without a slot");
    if (id < 0 || p[24] > NET_STATE_OUT) return refuse("PlayerSwitch", "a bad id or state");
    int was_team = -1, was_slot = -1, index = -1;
    NetPlayerSlot* found = net_find_player(net, id, &was_team, &was_slot, &index);
    // An index of 0 or more means the record is in the no_team list. Those records are allocated
    // one by one and must be freed as well as removed from the list; a slot inside a team is part
    // of the team and is only cleared.
    if (found && index >= 0) {
        mem_free(found);
        net_array_remove(&net->no_team, index);
    } else if (found) {
        net_slot_clear(net, found);
    }
    NetPlayerSlot* target;
    if (team == -1) {
        target = static_cast<NetPlayerSlot*>(mem_get(sizeof(NetPlayerSlot)));
        target->last_frame = -1;
        net_array_append(&net->no_team, target);
    } else {
        // The human who holds the slot moves out of every team first. The
        // computer players' shuffle that follows can bring the next human of
        // the side into the slot: that one moves out too, so nobody is lost.
        target = &net->teams[team].slots[slot];
        for (int guard = 0; net_is_human(*target) && guard < 3; ++guard) {
            NetPlayerSlot moved = *target;
            // Comes back into this handler with team -1, a branch that moves nobody else out, so
            // the nesting stops there. It is also sent, so the others make the same move.
            send_switch(net, &moved, -1, -1, 1, 1);
            target = &net->teams[team].slots[slot];
        }
    }
    // The same packet makes the player local on the machine that owns the id and remote on the
    // rest, which is why a human's kind is not copied from the packet.
    const uint8_t kind = p[25];
    if (kind == NET_KIND_BOT || kind == NET_KIND_EMPTY)
        target->kind = kind;
    else
        target->kind = id == net->own_id ? NET_KIND_LOCAL : NET_KIND_REMOTE;
    net_copy_name(target->name, field_name(p + 4).c_str());
    target->id = id;
    target->state = p[24];
    // Runs once the record is complete, so that the newcomer is already in place when the gaps are
    // filled.
    net_fill_bots(net);
    if (team != was_team || slot != was_slot) {
        net_show_team_buttons();
        net_show_player_lists();
    }
    return 1;
}

int net_handle_player_state(NetGame* net, NetLink*, const uint8_t* p, int16_t) {
    const int16_t code = net_get16(p + 1);
    const int16_t id = net_get16(p + 3);
    NetPlayerSlot* r = net_find_player(net, id, nullptr, nullptr, nullptr);
    Player* cycle = net_find_cycle(net, id);
    if (!r) return 0;
    const std::string name = field_name(p + 5);
    // An empty name means "unchanged"; most state packets need not carry one.
    if (!name.empty()) net_copy_name(r->name, name.c_str());
    const uint8_t before = r->state;
    bool removed = false;
    bool changed = false;
    World3D* world = net_world(net);
    switch (code) {
    case NET_READY: r->state = NET_STATE_READY; break;
    case NET_IN_ARENA:
        // The clump is added only on the change into the arena. A repeated packet finds the state
        // already set and does not add it to the scene a second time.
        if (r->state != NET_STATE_ARENA && cycle && cycle->obj.clump && cycle->active)
            world_scene_add_clump(cycle->obj.scene, cycle->obj.clump);
        r->state = NET_STATE_ARENA;
        break;
    case NET_OUT_OF_ARENA:
        // Counts only for a player still in the arena, so a second report does not take the cycle
        // out of play again.
        if (r->state == NET_STATE_ARENA && world && cycle) {
            r->state = NET_STATE_OUT;
            player_leave_play(world, cycle);
        }
        break;
    case NET_LEFT:
        // Leaving from the set-up has no match to end and nothing to announce; the state is then
        // simply set again.
        if (r->state == NET_STATE_ARENA || r->state == NET_STATE_OUT) {
            if (id == net->own_id) {
                // The own departure ends the match on this machine. Another player's departure
                // only brings a chat line, and not even that if this machine is itself back in the
                // set-up.
                if (world) world_end_game(world);
            } else if (const NetPlayerSlot* own = net_own_record(net); own && own->state != NET_STATE_SETUP) {
                const std::string text = std::string(r->name) + " has left the action!";
                net_chat_add(net->chat, net, text.c_str(), id, 1, 0);
            }
        }
        r->state = NET_STATE_SETUP;
        break;
    case NET_REMOVE: {
        // Logged before the removal, while the name can still be read.
        net_log_text(net_log_text(net_log_text(net_log_main(), "Kicking "), r->name), " out of the game!!!\n");
        net_remove_player(net, id);  // the record may be gone after this
        removed = true;
        break;
    }
    default: break;
    }
    // After a removal the record must not be touched, so the states are compared only when it is
    // still there.
    if (!removed) changed = r->state != before;
    if (removed || changed || p[21]) {
        net_show_team_buttons();
        net_show_player_lists();
    }
    return 1;
}

int net_handle_game_setup(NetGame* net, NetLink*, const uint8_t* p, int16_t) {
    // A set-up that arrives during play is ignored, so it cannot change teams or limits under a
    // running match.
    if (net_in_arena(net) || net_game_setup_checksum(p) != p[28]) return 0;
    const int16_t goals = net_get16(p + 20);
    const int16_t minutes = net_get16(p + 22);
    if (p[24] >= NET_ARENAS || p[25] >= NET_TEAM_CHOICES || p[26] >= NET_TEAM_CHOICES || p[27] >= NET_TEAM_CHOICES ||
        goals < 0 || goals > NET_LIMIT_MAX || minutes < 0 || minutes > NET_LIMIT_MAX)
        return refuse("GameSetup", "an arena, team or limit out of range");
    const uint8_t phase = p[1];
    const int asker = net_packet_sender(p);
    // A query from the host is answered and goes no further: nothing of it is applied here. The
    // answer is sent without being handled locally.
    if (phase == NET_SETUP_QUERY && net_is_host(net, asker)) {
        uint8_t out[NET_GAME_SETUP_BYTES];
        if (net_customising()) {
            // While customising, the host's own packet goes back with just the sender changed. The
            // checksum does not cover the sender, so it still fits.
            std::memcpy(out, p, sizeof out);
            net_packet_set_sender(out, net->own_id);
        } else {
            net_packet_begin(out, sizeof out, NET_GAME_SETUP, net->own_id);
            out[1] = NET_SETUP_ANSWER;
            net_make_game_setup(out, net);
        }
        net_send(net, out, sizeof out, 0, 1);
        return 1;
    }
    net->goal_limit = goals;
    net->time_limit = minutes;
    net->arena = p[24];
    for (int t = 0; t < 3; ++t) net->teams[t].choice = p[25 + t];
    for (int t = 0; t < 3; ++t)
        for (int s = 0; s < 3; ++s) {
            // An id without a record, such as that of an empty slot, is passed over.
            NetPlayerSlot* r = net_find_player(net, net_get16(p + 2 + 2 * (3 * t + s)), nullptr, nullptr, nullptr);
            if (!r) continue;
            NetPlayerSlot copy = *r;
            // Handled here and not sent, since each machine that receives the set-up makes these
            // moves itself.
            send_switch(net, &copy, t, s, 1, 0);
        }
    net_fill_bots(net);
    net_redraw_screen();
    if (phase != NET_SETUP_START) return 1;
    // Teams, limits and arena must be in place by now, because the match is built from them. If
    // the start fails, it is called off and a message is shown in place of leaving the menus.
    if (net_start_match(net, &g_game)) {
        net_chat_add(net->chat, net, "Entering game, please wait...", net->own_id, 1, 0);
        net_chat_draw(net->chat, net);
        net_redraw_screen();
        ui_leave();
    } else {
        net_cancel_start();
        err_message_screen(4, nullptr, -1);
    }
    return 1;
}

int net_handle_position(NetGame* net, NetLink*, const uint8_t* p, int16_t) {
    // Positions mean nothing before this machine is in the arena and has a world to apply them to.
    if (!net_in_arena(net) || !net_world(net)) return 0;
    const int sender = net_packet_sender(p);
    // The packet has no separate player field: the sender decides whose cycle is steered.
    NetPlayerSlot* r = net_find_player(net, sender, nullptr, nullptr, nullptr);
    if (!r) {
        NetLog* log = net_log_text(net_log_main(), "\nGot an invalid cycle ID, sent from ");
        net_log_text(net_log_number(net_log_text(net_log_number(log, sender), ", trying to update "), sender), ".\n");
        return 0;
    }
    return net_apply_position(r, net, p);
}

int net_handle_request(NetGame* net, NetLink*, const uint8_t* p, int16_t) { return net_serve_request(net, p); }

int net_handle_small(NetGame* net, NetLink*, const uint8_t* p, int16_t) {
    const int16_t value = net_small_value(p);
    switch (p[1]) {
    case NET_SMALL_PAUSE: world_paused = value; return 1;
    case NET_SMALL_ARENA:
        if (net_small_arena(p) >= NET_ARENAS) return refuse("SmallPacket", "arena out of range");
        return net_set_arena(net_small_arena(p), 0);
    case NET_SMALL_TEAM: {
        int team, choice;
        net_small_team(p, &team, &choice);
        // The team comes from an unsigned byte, so only the upper end needs a check.
        if (team > 2) return 0;
        return net_set_team_choice(team, choice, 0);
    }
    case NET_SMALL_GOALS:
    case NET_SMALL_TIME:
        // Both limits share one range, 0 to NET_LIMIT_MAX; the subtype then picks which of them is
        // set.
        if (value < 0 || value > NET_LIMIT_MAX) return refuse("SmallPacket", "limit out of range");
        return p[1] == NET_SMALL_GOALS ? net_show_goal_limit(value) : net_show_time_limit(value);
    case NET_SMALL_KEY: {
        int key, shifted;
        net_small_key(p, &key, &shifted);
        // Checked here because the key comes from the network and may be as large as 16383, beyond
        // the rows of the keyboard table.
        if (key >= KBD_TABLE_ROWS) return refuse("SmallPacket", "key out of range");
        return net_chat_key(net->chat, net, net_packet_sender(p), key, shifted, 0);
    }
    default: return 1;
    }
}
