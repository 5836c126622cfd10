// The six packet kinds of a network game: their layouts and codecs, the send
// and poll operations and the handlers of the kinds that manage players,
// set-up and small settings. Every multi-byte field is little-endian.
#pragma once

#include <cstdint>

struct NetGame;
struct NetPlayerSlot;
struct Player;
struct Weapon;
class NetLink;

enum : uint8_t {
    NET_PLAYER_SWITCH = 0,
    NET_PLAYER_STATE = 1,
    NET_GAME_SETUP = 2,
    NET_POSITION = 3,
    NET_REQUEST_STORED = 4,
    NET_SMALL = 5,
    NET_KIND_COUNT = 6,
};

constexpr int NET_PLAYER_SWITCH_BYTES = 26;
constexpr int NET_PLAYER_STATE_BYTES = 22;
constexpr int NET_GAME_SETUP_BYTES = 29;
constexpr int NET_POSITION_BYTES = 12;
constexpr int NET_REQUEST_BYTES = 5;
constexpr int NET_SMALL_BYTES = 4;

// PlayerState codes.
enum : int16_t { NET_LEFT = 0, NET_READY = 1, NET_IN_ARENA = 2, NET_OUT_OF_ARENA = 3, NET_REMOVE = 4 };
// GameSetup phases.
enum : uint8_t { NET_SETUP_QUERY = 0, NET_SETUP_ANSWER = 1, NET_SETUP_START = 2 };
// SmallPacket subtypes.
enum : uint8_t { NET_SMALL_PAUSE = 0, NET_SMALL_ARENA = 1, NET_SMALL_TEAM = 2, NET_SMALL_GOALS = 3,
                 NET_SMALL_TIME = 4, NET_SMALL_KEY = 5 };
// Position flags.
enum : uint8_t { NET_FLAG_JUMP = 0x80, NET_FLAG_FIRE = 0x40, NET_FLAG_MAGNET = 0x20, NET_FLAG_ELIMINATE = 0x10,
                 NET_FLAG_POWER = 0x08, NET_FLAG_DIRECT = 0x04 };

using NetPacketHandler = int (*)(NetGame* net, NetLink* link, const uint8_t* packet, int16_t length);

struct NetPacketKind {
    uint16_t kind;
    uint16_t size;
    NetPacketHandler handler;
    const char* name;
};
extern const NetPacketKind net_packet_table[NET_KIND_COUNT];

// The header byte: the kind in the low four bits, the sender's id in the high four.
inline uint8_t net_packet_kind(const uint8_t* p) { return p[0] & 0x0F; }
inline uint8_t net_packet_sender(const uint8_t* p) { return p[0] >> 4; }
inline void net_packet_set_kind(uint8_t* p, uint8_t kind) { p[0] = static_cast<uint8_t>((p[0] & 0xF0) | (kind & 0x0F)); }
inline void net_packet_set_sender(uint8_t* p, int id) { p[0] = static_cast<uint8_t>((p[0] & 0x0F) | ((id & 0x0F) << 4)); }

// Little-endian fields.
inline int16_t net_get16(const uint8_t* p) { return static_cast<int16_t>(p[0] | (p[1] << 8)); }
inline void net_put16(uint8_t* p, int v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
inline int32_t net_get32(const uint8_t* p) {
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                                (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24));
}
inline void net_put32(uint8_t* p, int32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i));
}

// A packet of `kind` with its header, the rest zero.
void net_packet_begin(uint8_t* packet, int size, uint8_t kind, int sender);

// PlayerSwitch: bytes 2..25 from the record; the name keeps at most 15 characters.
void net_make_player_switch(uint8_t* packet, const NetPlayerSlot* record, int team, int slot);
// PlayerState of an id; name null or empty keeps the receiver's copy.
void net_make_player_state(uint8_t* packet, int sender, int16_t code, int id, const char* name, int refresh);
// The own PlayerState, handled here and / or sent to the others.
void net_send_own_state(NetGame* net, int16_t code, const char* name, int refresh, int local, int transmit);

// GameSetup: bytes 2..28 from the NetGame; set the phase first (the checksum covers it).
void net_make_game_setup(uint8_t* packet, NetGame* net);
uint8_t net_game_setup_checksum(const uint8_t* packet);

// Position.
void net_position_set_controls(uint8_t* packet, const Player* cycle, int eliminate, int power, int fire, int magnet);
void net_position_set_frame(uint8_t* packet, int32_t frame);
int32_t net_position_frame(const uint8_t* packet);
void net_position_set_rate(uint8_t* packet, int rate);
int net_position_rate(const uint8_t* packet);
void net_position_set_aim(uint8_t* packet, const Weapon* weapon);
void net_position_apply_aim(const uint8_t* packet, Weapon* weapon);
uint8_t net_position_checksum(const uint8_t* packet);
// The quantised fields, both ways (angles in degrees, the turn rate per 1/15 s).
uint8_t net_encode_tilt(double tilt);
uint8_t net_encode_pan(double pan);
uint16_t net_encode_turn(double turn);
uint8_t net_encode_speed(double speed);
double net_decode_tilt(uint8_t b);
double net_decode_pan(uint8_t b);
double net_decode_turn(uint16_t v);
double net_decode_speed(uint8_t b);

// RequestStoredPacket.
void net_request_set_frame(uint8_t* packet, int32_t frame);
int32_t net_request_frame(const uint8_t* packet);

// SmallPacket makers and readers.
void net_small_make_pause(uint8_t* packet, int sender, int flag);
void net_small_make_arena(uint8_t* packet, int sender, int arena);
void net_small_make_team(uint8_t* packet, int sender, int team, int choice);
void net_small_make_goal_limit(uint8_t* packet, int sender, int limit);
void net_small_make_time_limit(uint8_t* packet, int sender, int minutes);
void net_small_make_key(uint8_t* packet, int sender, int key, int shifted);
int16_t net_small_value(const uint8_t* packet);
uint16_t net_small_word(const uint8_t* packet);
int net_small_arena(const uint8_t* packet);
void net_small_team(const uint8_t* packet, int* team, int* choice);
void net_small_key(const uint8_t* packet, int* key, int* shifted);

int net_send(NetGame* net, const uint8_t* packet, int16_t length, int handle_locally, int transmit);
int net_poll(NetGame* net, float timeout, int16_t* last_kind);
int net_wake(NetGame* net);
// Announces the players whose nodes the driver has flagged as gone.
int net_drop_flagged(NetGame* net);
// The highest human id of the team slots (the host), or -1.
int net_host_id(NetGame* net);
// Packets refused by the identity and range checks since the start.
int net_refused_count();

int net_handle_player_switch(NetGame* net, NetLink* link, const uint8_t* packet, int16_t length);
int net_handle_player_state(NetGame* net, NetLink* link, const uint8_t* packet, int16_t length);
int net_handle_game_setup(NetGame* net, NetLink* link, const uint8_t* packet, int16_t length);
int net_handle_position(NetGame* net, NetLink* link, const uint8_t* packet, int16_t length);
int net_handle_request(NetGame* net, NetLink* link, const uint8_t* packet, int16_t length);
int net_handle_small(NetGame* net, NetLink* link, const uint8_t* packet, int16_t length);
