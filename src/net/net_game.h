// The network game: the record shared with the network driver, the packet
// link over it, and the one object that holds a network game's state. A null
// current NetGame means a game that is not a network game.
#pragma once

#include "net/net_array.h"
#include "net/net_chat.h"

#include <cstddef>
#include <cstdint>

struct Game;
struct Player;
struct InputAction;

constexpr int NET_PACKET_MAX = 255;     // bytes of one packet
constexpr int NET_MAX_NODES = 8;        // machines of one network game
constexpr int NET_COMM_PLAYERS = 9;     // player fields of the shared record
constexpr int NET_NAME_CHARS = 15;      // player names keep at most this many characters
constexpr int NET_MAX_BOT_ID = 31999;   // computer players take ids 0..31,999

// The 516-byte record shared with the driver; its layout is the driver's
// interface (little-endian), checked below.
struct NetComm {
    int16_t player_count;
    int16_t player_ids[NET_COMM_PLAYERS];
    char player_names[NET_COMM_PLAYERS][16];
    int16_t goals[NET_COMM_PLAYERS];
    uint8_t drop_flags[NET_COMM_PLAYERS];
    uint8_t reserved1;
    int16_t own_id;
    int16_t command;  // 0 send, 1 receive
    int16_t length;
    uint8_t data[NET_PACKET_MAX];
    uint8_t reserved2;
    int16_t received;  // after a receive: 1 a packet was delivered
    int16_t driver_setup;
    int16_t setup_ids[9];  // team t slot s at 3t + s; -1 a computer player, -2 empty
    int16_t setup_choices[3];
    int16_t setup_arena;
    int16_t setup_goal_limit;
    int16_t setup_time_limit;
    int16_t auto_ready;
    uint8_t reserved3[2];
    int32_t sent;
    int32_t resent;
    int32_t received_count;
    int32_t size_errors;
    uint8_t reserved4[8];
};
constexpr int NET_COMM_BYTES = 516;
static_assert(sizeof(NetComm) == NET_COMM_BYTES);
static_assert(offsetof(NetComm, player_names) == 20 && offsetof(NetComm, goals) == 164);
static_assert(offsetof(NetComm, drop_flags) == 182 && offsetof(NetComm, own_id) == 192);
static_assert(offsetof(NetComm, command) == 194 && offsetof(NetComm, length) == 196);
static_assert(offsetof(NetComm, data) == 198 && offsetof(NetComm, received) == 454);
static_assert(offsetof(NetComm, driver_setup) == 456 && offsetof(NetComm, setup_ids) == 458);
static_assert(offsetof(NetComm, setup_choices) == 476 && offsetof(NetComm, setup_arena) == 482);
static_assert(offsetof(NetComm, auto_ready) == 488 && offsetof(NetComm, sent) == 492);
static_assert(offsetof(NetComm, size_errors) == 504);

// The driver's command block in block mode.
struct NetDriverBlock {
    int16_t vector;
    int16_t command;  // 1 send, 2 receive
    int16_t node;     // send: destination; receive: source, -1 when nothing arrived
    int16_t length;
    int16_t own_node;
    int16_t node_count;
    uint8_t reserved[4];
    uint8_t data[NET_PACKET_MAX];
};
constexpr int NET_BLOCK_BYTES = 271;
static_assert(offsetof(NetDriverBlock, data) == 16 && offsetof(NetDriverBlock, data) + NET_PACKET_MAX == NET_BLOCK_BYTES);

enum : uint8_t { NET_KIND_LOCAL = 0, NET_KIND_REMOTE = 1, NET_KIND_BOT = 2, NET_KIND_EMPTY = 3 };
enum : uint8_t { NET_STATE_SETUP = 0, NET_STATE_READY = 1, NET_STATE_ARENA = 2, NET_STATE_OUT = 3 };

struct NetPlayerSlot {
    char name[16];
    int32_t last_frame;  // last Position applied; -1 before the first
    double last_time;
    int16_t id;          // 1..8 a human's node, 0..31,999 a computer player, -1 none
    uint8_t kind;
    uint8_t state;
};

// A human player's slot: the local human or one on another machine.
inline bool net_is_human(const NetPlayerSlot& s) { return s.kind == NET_KIND_LOCAL || s.kind == NET_KIND_REMOTE; }

struct NetTeam {
    int16_t choice;  // the game's team playing this side, 0..11
    NetPlayerSlot slots[3];
};

// An input action held back until the next frame opens.
struct NetAction {
    int16_t player_id;
    uint8_t action;
    uint8_t device;
    float amount;
    InputAction* binding;
};

// One of the last own Position packets, kept for resending.
struct NetStoredPacket {
    uint8_t data[256];
    int16_t length;
    int32_t frame;  // -1 when empty
};

class NetLink;

constexpr int NET_HELD_ACTIONS = 30;
constexpr int NET_STORED_PACKETS = 6;
constexpr int NET_FUTURE_PACKETS = 15;

struct NetGame {
    NetAction actions[NET_HELD_ACTIONS];
    int16_t action_count;
    NetLink* link;
    int16_t own_id;
    NetStoredPacket stored[NET_STORED_PACKETS];
    int32_t frame_open;
    int32_t first_sync_done;
    NetTeam teams[3];
    int16_t arena;
    int16_t goal_limit;
    int16_t time_limit;
    double match_start;
    NetPtrArray no_team;  // NetPlayerSlot records, owned
    NetChatLine chat[2];
    Game* game;
    int32_t frame;
    double hold_time;
    uint8_t rate;
    double rate_time;
    uint8_t future[NET_FUTURE_PACKETS][NET_PACKET_MAX];
    int16_t future_length[NET_FUTURE_PACKETS];
    int16_t future_count;
    int32_t wake;
    int32_t in_poll;
    // Pacing and the mended handshake: the beat the current frame opened on,
    // and when the own presence was last announced.
    double open_time;
    double ready_time;
    // The frame last asked for again, and when.
    int32_t request_frame;
    double request_time;
};

// The packet link to the driver. Operations in slot order after the
// destructor: send, receive, create, query.
class NetLink {
public:
    virtual ~NetLink();
    virtual uint8_t send(const uint8_t* packet, int16_t length) = 0;
    virtual uint8_t receive(uint8_t** packet, int16_t* length) = 0;
    virtual NetLink* create() = 0;
    virtual bool query() = 0;

    double last_receive = 0.0;
    uint8_t buffer[256] = {};
    // The node the last packet came from when the driver names it (block
    // mode), else -1: the driver of the shared record checks senders itself.
    int16_t last_source = -1;
};

class DriverLink final : public NetLink {
public:
    ~DriverLink() override;
    uint8_t send(const uint8_t* packet, int16_t length) override;
    uint8_t receive(uint8_t** packet, int16_t* length) override;
    NetLink* create() override;
    bool query() override;
};

NetLink* net_driver_link_construct();
uint8_t net_link_send(NetLink* link, const uint8_t* packet, int16_t length);
uint8_t net_link_receive(NetLink* link, uint8_t** packet, int16_t* length);
NetLink* net_link_create(NetLink* link);
bool net_link_query(NetLink* link);
int net_link_open(NetLink* link);

// Attaches to the network driver: through its command block (vector 0, block
// mode 1) or through an interrupt vector and the shared record (block mode
// 0). Addresses are the driver's pseudo-addresses, looked up in the PC's
// memory, never used as pointers.
int net_attach(int vector, long long address, int block_mode);
// The last attachment asked for (the command line's, at start), for tests;
// count is 0 before any.
struct NetAttachRequest {
    int count = 0;
    int vector = 0;
    long long address = 0;
    int block_mode = 0;
};
const NetAttachRequest& net_last_attach();
void net_forget_attach();
NetGame* net_game();
NetComm* net_comm();
int net_driver_attach(int vector, long long address, int block_mode);
int net_driver_detach();
int net_driver_call();
int net_driver_call_block();
// The driver's block in block mode (the source node of the last receive), or null.
const NetDriverBlock* net_driver_block();

NetGame* net_game_construct(NetGame* net);
int net_game_setup(NetGame* net);
void net_game_destroy(NetGame* net);
// Makes net the current network game (tests; net_attach does it itself).
void net_set_current(NetGame* net);

// Player slots. A human slot is one of kind 0 or 1; the nine team slots are
// visited team by team, slot by slot.
NetPlayerSlot* net_find_player(NetGame* net, int id, int* team, int* slot, int* list_index);
Player* net_find_cycle(NetGame* net, int id);
int net_team_size(NetGame* net, int team);
int net_count_humans(NetGame* net, int team);
int net_is_host(NetGame* net, int excluded_id);
int net_in_arena(NetGame* net);
int net_all_in_setup(NetGame* net);
int net_set_player_state(NetGame* net, int id, uint8_t state);
int net_get_player_state(NetGame* net, int id, uint8_t* state);
int net_slot_clear(NetGame* net, NetPlayerSlot* slot);
int net_clear_slots(NetGame* net);
int net_unslot_humans(NetGame* net);
int net_free_player_id(NetGame* net);
// Copies a name of at most 15 characters into a 16-byte field, terminated.
void net_copy_name(char* field, const char* name);
// The own record, or null.
NetPlayerSlot* net_own_record(NetGame* net);
// The game clock in seconds.
double net_now();
