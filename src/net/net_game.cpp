// The network game record, the link to the network driver and the queries of
// the player slots.
#include "net/net_game.h"

#include "3d_world/player.h"
#include "3d_world/team.h"
#include "core/err.h"
#include "core/game.h"
#include "core/mem.h"
#include "devices/clock.h"
#include "net/net_lockstep.h"
#include "net/net_setup.h"
#include "platform/pc/dpmi.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <string>

namespace {

// Connects the game to a network driver through an interrupt and holds the state of one network
// game. net_attach leads the start: it attaches the driver, constructs and sets up a NetGame, and
// puts it in place of the current one. Packets pass from the link through the shared NetComm to
// net_driver_call, which raises the interrupt directly or, in block mode, translates the request
// into the driver's block. The other functions look up and change players, who sit either in the
// nine team slots or in the no_team list.
NetGame* g_net = nullptr;
// Points into the PC's memory in shared-record mode, but to a block from mem_get in block mode.
// g_block_mode tells the two apart when it is time to free.
NetComm* g_comm = nullptr;
int g_vector = 0;
NetDriverBlock* g_block = nullptr;
bool g_block_mode = false;  // also: the game allocated the NetComm itself
PcRealRegs g_regs;          // every register stays zero
NetAttachRequest g_last;

// Computer players take ids from here up, clear of every driver node number,
// so that no human and no computer player ever share an id.
constexpr int kFirstBotId = 16;

void refuse(const std::string& why) { err_log("Network", why.c_str()); }

// The PC memory at a pseudo-address, or null. A driver places its record and
// its block on a paragraph: an address out of line with their fields is none
// of a driver's.
uint8_t* memory_at(long long address, uint32_t size) {
    if (address < 0 || address > 0xFFFFFFFFll || (address & 3) != 0) return nullptr;
    return pc_mem(static_cast<uint32_t>(address), size);
}

bool vector_answers(int vector) {
    return vector >= 0 && vector <= 255 && pc_get_real_int_handler(static_cast<uint8_t>(vector)) != nullptr;
}

void raise_interrupt() {
    // Clearing the registers before each call keeps anything left in them by an earlier one from
    // reaching the driver.
    g_regs = PcRealRegs{};
    pc_dpmi_real_int(static_cast<uint8_t>(g_vector), &g_regs);
}

// Makes a record for the no_team list. The list then owns it, and net_game_destroy frees what is
// still there.
NetPlayerSlot* new_record(const char* name, int16_t id, uint8_t kind, uint8_t state) {
    auto* r = static_cast<NetPlayerSlot*>(mem_get(sizeof(NetPlayerSlot)));
    net_copy_name(r->name, name);
    r->last_frame = -1;
    r->last_time = 0.0;
    r->id = id;
    r->kind = kind;
    r->state = state;
    return r;
}


NetPlayerSlot* record_at(NetGame* net, int i) { return static_cast<NetPlayerSlot*>(net->no_team.items[i]); }

}  // namespace

// The clock runs at 90 ticks a second, so 270 ticks are 3.0 seconds.
double net_now() { return clock_now() / 90.0; }

// The length is counted before the field is zeroed, and at most 15 characters are read, so a full
// 16-byte source without a terminator works too. The zeroed field supplies the terminator. name
// must not overlap field, since the memset would wipe it before the copy.
void net_copy_name(char* field, const char* name) {
    size_t n = 0;
    while (name && n < NET_NAME_CHARS && name[n]) ++n;
    std::memset(field, 0, 16);
    if (n) std::memcpy(field, name, n);
}

// ---- the link --------------------------------------------------------------

NetLink::~NetLink() = default;

DriverLink::~DriverLink() = default;

// Returns 0 when the driver was called, 1 for a length outside 0..255 or a failed call, and 2 when
// no driver is attached. A 0 does not mean that the packet arrived anywhere.
uint8_t DriverLink::send(const uint8_t* packet, int16_t length) {
    if (!g_comm) return 2;
    if (length < 0 || length > NET_PACKET_MAX) return 1;
    std::memcpy(g_comm->data, packet, static_cast<size_t>(length));
    g_comm->length = length;
    g_comm->command = 0;
    return net_driver_call() ? 0 : 1;
}

// Returns 0 with a packet, 1 when there is none or its length is unusable, 2 when the call fails
// and 3 without a driver. packet and length are set only on 0.
uint8_t DriverLink::receive(uint8_t** packet, int16_t* length) {
    if (!g_comm) return 3;
    g_comm->command = 1;
    if (!net_driver_call()) return 2;
    if (!g_comm->received) return 1;
    const int16_t n = g_comm->length;
    if (n < 0 || n > NET_PACKET_MAX) {
        // The driver reported a length the record cannot hold.
        g_comm->size_errors += 1;
        return 1;
    }
    // The caller gets a pointer into the link's own buffer, so the packet lasts only until the
    // next successful receive on this link.
    std::memcpy(buffer, g_comm->data, static_cast<size_t>(n));
    last_source = g_block_mode && g_block ? g_block->node : -1;
    *packet = buffer;
    *length = n;
    return 0;
}

NetLink* DriverLink::create() { return new DriverLink; }
bool DriverLink::query() { return false; }

NetLink* net_driver_link_construct() { return new DriverLink; }
uint8_t net_link_send(NetLink* link, const uint8_t* packet, int16_t length) { return link->send(packet, length); }
uint8_t net_link_receive(NetLink* link, uint8_t** packet, int16_t* length) { return link->receive(packet, length); }
NetLink* net_link_create(NetLink* link) { return link->create(); }
bool net_link_query(NetLink* link) { return link->query(); }
int net_link_open(NetLink*) { return 1; }

// ---- the driver ------------------------------------------------------------

int net_driver_attach(int vector, long long address, int block_mode) {
    // The old driver is dropped before the new one is checked, so a refused attachment leaves none
    // attached.
    net_driver_detach();
    if (vector == 0 && block_mode == 1) {
        auto* block = reinterpret_cast<NetDriverBlock*>(memory_at(address, NET_BLOCK_BYTES));
        if (!block) {
            refuse("No network driver block at " + std::to_string(address));
            return 0;
        }
        if (!vector_answers(block->vector)) {
            refuse("No network driver answers on vector " + std::to_string(block->vector));
            return 0;
        }
        // Node numbers become indexes into the player fields below. At most 8 nodes fit the 9
        // fields, which leaves the last one at -1.
        if (block->node_count < 0 || block->node_count > NET_MAX_NODES) {
            refuse("The network driver reports " + std::to_string(block->node_count) + " nodes");
            return 0;
        }
        auto* comm = static_cast<NetComm*>(mem_get(sizeof(NetComm)));
        comm->player_count = block->node_count;
        comm->driver_setup = 0;
        comm->auto_ready = 0;
        // Block mode has no player list, so one is made from the node numbers: with 3 nodes the
        // ids are 1, 2, 3 and then -1.
        for (int i = 0; i < NET_COMM_PLAYERS; ++i) comm->player_ids[i] = static_cast<int16_t>(i < comm->player_count ? i + 1 : -1);
        comm->own_id = block->own_node;
        for (int i = 0; i < NET_COMM_PLAYERS; ++i) {
            if (comm->player_ids[i] == comm->own_id && net_player_name[0]) {
                net_copy_name(comm->player_names[i], net_player_name);
            } else {
                char name[16];
                // The number is the field's index, not the id: the player with id 1 is called
                // "Player 0" unless it is the own player with a name set.
                std::snprintf(name, sizeof name, "Player %d", i);
                net_copy_name(comm->player_names[i], name);
            }
        }
        g_block = block;
        g_vector = block->vector;
        g_comm = comm;
        g_block_mode = true;
        return 1;
    }
    auto* comm = reinterpret_cast<NetComm*>(memory_at(address, NET_COMM_BYTES));
    if (!comm) {
        refuse("No network record at " + std::to_string(address));
        return 0;
    }
    if (!vector_answers(vector)) {
        refuse("No network driver answers on vector " + std::to_string(vector));
        return 0;
    }
    // net_game_setup walks the player fields up to this count, so a count beyond them must be
    // refused here.
    if (comm->player_count < 0 || comm->player_count > NET_MAX_NODES) {
        refuse("The network record holds " + std::to_string(comm->player_count) + " players");
        return 0;
    }
    g_comm = comm;
    g_vector = vector;
    // Marks the record as the driver's memory, which keeps net_driver_detach from freeing it.
    g_block_mode = false;
    return 1;
}

int net_driver_detach() {
    if (g_block_mode) mem_free(g_comm);
    g_comm = nullptr;
    g_block = nullptr;
    g_block_mode = false;
    return 1;
}

// Returns 0 only when nothing is attached. A 1 says that the driver was called, not that it
// delivered a packet; for a receive, the record's received field tells that.
int net_driver_call() {
    if (!g_comm) return 0;
    if (g_block_mode) return net_driver_call_block();
    raise_interrupt();
    return 1;
}

// Turns the record's request into the block's: command 0 becomes 1 for a send, and 1 becomes 2 for
// a receive. Data is copied at full packet size whatever the length, and DriverLink::receive
// checks the length afterwards.
int net_driver_call_block() {
    if (!g_block_mode || !g_block) return 0;
    if (g_comm->command == 0) {
        g_block->command = 1;
        g_block->length = g_comm->length;
        std::memcpy(g_block->data, g_comm->data, NET_PACKET_MAX);
        // The count lies in the driver's memory and may have changed since it was checked at
        // attaching, so it is limited again.
        const int count = g_block->node_count < NET_MAX_NODES ? g_block->node_count : NET_MAX_NODES;
        for (int node = 1; node <= count; ++node) {
            // A send reaches one node per interrupt, so a packet for everyone takes one call for
            // each other node. With 3 nodes and own node 2, the driver is called for nodes 1 and
            // 3.
            if (node == g_block->own_node) continue;
            g_block->node = static_cast<int16_t>(node);
            raise_interrupt();
        }
    } else {
        g_block->command = 2;
        raise_interrupt();
        if (g_block->node == -1) {
            g_comm->received = 0;
        } else {
            g_comm->received = 1;
            g_comm->length = g_block->length;
            std::memcpy(g_comm->data, g_block->data, NET_PACKET_MAX);
        }
    }
    return 1;
}

const NetDriverBlock* net_driver_block() { return g_block_mode ? g_block : nullptr; }

NetComm* net_comm() { return g_comm; }
NetGame* net_game() { return g_net; }
void net_set_current(NetGame* net) { g_net = net; }

const NetAttachRequest& net_last_attach() { return g_last; }
void net_forget_attach() { g_last = NetAttachRequest{}; }

int net_attach(int vector, long long address, int block_mode) {
    // Recorded before the attempt, so a refused request counts as well.
    g_last = NetAttachRequest{g_last.count + 1, vector, address, block_mode};
    if (!net_driver_attach(vector, address, block_mode)) {
        err_log("Network", "The network driver could not be reached; the game runs as a game that is not a network game.");
        return 0;
    }
    auto* net = new (mem_get(sizeof(NetGame))) NetGame;
    net_game_construct(net);
    net_game_setup(net);
    if (g_net) {
        net_game_destroy(g_net);
        mem_free(g_net);
    }
    g_net = net;
    return 1;
}

// ---- the NetGame -----------------------------------------------------------

NetGame* net_game_construct(NetGame* net) {
    net_array_init(&net->no_team);
    net_chat_init(net->chat);
    net->own_id = -1;
    net->link = nullptr;
    net->game = nullptr;
    net->arena = net->goal_limit = net->time_limit = 0;
    net->action_count = 0;
    for (int t = 0; t < 3; ++t) {
        net->teams[t].choice = static_cast<int16_t>(t);
        for (NetPlayerSlot& s : net->teams[t].slots) {
            net_slot_clear(net, &s);
            // net_slot_clear sets only kind, id and name, so the remaining fields get their first
            // values here.
            s.last_frame = -1;
            s.last_time = 0.0;
            s.state = NET_STATE_SETUP;
        }
    }
    for (NetStoredPacket& p : net->stored) p.frame = -1;
    net->future_count = 0;
    net->wake = 0;
    net->in_poll = 0;
    net->frame = 0;
    net->frame_open = net->first_sync_done = 0;
    net->rate = 10;
    net->request_frame = -1;
    // A time so far in the past makes a wait measured from it count as long over.
    net->request_time = -1e9;
    net->ready_time = -1e9;
    return net;
}

int net_game_setup(NetGame* net) {
    NetComm* comm = g_comm;
    net->own_id = comm ? comm->own_id : -1;
    net->link = net_driver_link_construct();
    net_link_open(net->link);
    // Without a driver the own id stays -1 and no human is entered; only the bots are filled in.
    if (!comm) return net_fill_bots(net);
    comm->sent = comm->resent = comm->received_count = comm->size_errors = 0;
    for (int i = 0; i < NET_COMM_PLAYERS; ++i) {
        comm->goals[i] = 0;
        comm->drop_flags[i] = 0;
    }
    const int count = comm->player_count;
    // With a value of 1 the driver has already chosen arena, limits and teams, and players go
    // straight into their slots. Otherwise the slots are emptied and the humans wait in no_team.
    if (comm->driver_setup == 1) {
        net->arena = comm->setup_arena;
        net->goal_limit = comm->setup_goal_limit;
        net->time_limit = comm->setup_time_limit;
        for (int t = 0; t < 3; ++t) net->teams[t].choice = comm->setup_choices[t];
        for (int t = 0; t < 3; ++t) {
            for (int s = 0; s < 3; ++s) {
                NetPlayerSlot& slot = net->teams[t].slots[s];
                // The ids lie team by team: team 1, slot 2 is entry 3 * 1 + 2 = 5.
                const int16_t id = comm->setup_ids[3 * t + s];
                if (id == -1) {
                    net_copy_name(slot.name, "--Bot--");
                    slot.kind = NET_KIND_BOT;
                    // The slots filled so far already hold their ids, so successive bots get
                    // different ones: 16, then 17.
                    slot.id = static_cast<int16_t>(net_free_player_id(net));
                } else if (id == -2) {
                    slot.kind = NET_KIND_EMPTY;
                    slot.id = -1;
                } else {
                    for (int i = 0; i < count; ++i) {
                        // An id that matches no listed player leaves the slot empty, as
                        // net_game_construct made it.
                        if (comm->player_ids[i] != id || id < 0) continue;
                        slot.id = id;
                        net_copy_name(slot.name, comm->player_names[i]);
                        slot.kind = id == net->own_id ? NET_KIND_LOCAL : NET_KIND_REMOTE;
                        break;
                    }
                }
            }
        }
    } else {
        for (NetTeam& team : net->teams)
            for (NetPlayerSlot& s : team.slots) {
                s.kind = NET_KIND_EMPTY;
                s.id = -1;
            }
        for (int i = 0; i < count; ++i) {
            const int16_t id = comm->player_ids[i];
            // The record's 16-byte name may fill its field without a terminator; the 17th byte
            // supplies one.
            char name[17] = {};
            std::memcpy(name, comm->player_names[i], 16);
            net_array_append(&net->no_team, new_record(name, id, id == net->own_id ? NET_KIND_LOCAL : NET_KIND_REMOTE,
                                                       NET_STATE_ARENA));
        }
    }
    return net_fill_bots(net);
}

// Frees what the game holds but not net itself, which is left to the caller, as net_attach does.
void net_game_destroy(NetGame* net) {
    if (!net) return;
    // net_quit needs the link, so it comes before the delete. A game that was constructed but
    // never set up has no link and skips it.
    if (net->link) net_quit(net);
    delete net->link;
    net->link = nullptr;
    for (int i = 0; i < net->no_team.count; ++i) mem_free(net->no_team.items[i]);
    net_array_free(&net->no_team);
    net_chat_destroy(net->chat);
}

// ---- player slots ----------------------------------------------------------

NetPlayerSlot* net_find_player(NetGame* net, int id, int* team, int* slot, int* list_index) {
    if (team) *team = -1;
    if (slot) *slot = -1;
    if (list_index) *list_index = -1;
    if (!net || id < 0) return nullptr;  // -1 names nobody (every empty slot holds it)
    for (int t = 0; t < 3; ++t)
        for (int s = 0; s < 3; ++s)
            if (net->teams[t].slots[s].id == id) {
                if (team) *team = t;
                if (slot) *slot = s;
                return &net->teams[t].slots[s];
            }
    for (int i = 0; i < net->no_team.count; ++i)
        if (record_at(net, i)->id == id) {
            if (list_index) *list_index = i;
            return record_at(net, i);
        }
    return nullptr;
}

NetPlayerSlot* net_own_record(NetGame* net) { return net ? net_find_player(net, net->own_id, nullptr, nullptr, nullptr) : nullptr; }

// Finds the player object in the running game, not the slot record. It returns null until
// net->game is set and has its teams.
Player* net_find_cycle(NetGame* net, int id) {
    if (!net || !net->game || !net->game->teams.items || id < 0) return nullptr;
    for (uint32_t t = 0; t < net->game->team_count; ++t) {
        Team* team = game_team(net->game, t);
        for (uint32_t j = 0; team && j < team->player_count; ++j)
            if (Player* p = team_player(team, j); p && p->net_id == id) return p;
    }
    return nullptr;
}

int net_team_size(NetGame* net, int team) {
    if (team < 0 || team > 2) return 0;
    int n = 0;
    for (const NetPlayerSlot& s : net->teams[team].slots)
        if (s.kind != NET_KIND_EMPTY) ++n;
    return n;
}

// A team of -1 counts all three teams. Humans in no_team are not counted.
int net_count_humans(NetGame* net, int team) {
    int n = 0;
    for (int t = 0; t < 3; ++t) {
        if (team != -1 && team != t) continue;
        for (const NetPlayerSlot& s : net->teams[t].slots)
            if (net_is_human(s)) ++n;
    }
    return n;
}

// The host is the human with the highest id in the team slots, so machines with equal slots agree
// without asking each other. Among ids 1, 3 and 4, excluding 4 makes 3 the host. With no human
// left nobody is host, since -32000 matches no own id.
int net_is_host(NetGame* net, int excluded_id) {
    int best = -32000;
    for (const NetTeam& team : net->teams)
        for (const NetPlayerSlot& s : team.slots)
            if (net_is_human(s) && s.id != excluded_id && s.id > best) best = s.id;
    return net->own_id == best ? 1 : 0;
}

// A player in the OUT state still counts as in the arena; one without a record does not.
int net_in_arena(NetGame* net) {
    const NetPlayerSlot* own = net_own_record(net);
    return own && (own->state == NET_STATE_ARENA || own->state == NET_STATE_OUT) ? 1 : 0;
}

// Humans in no_team count here too, and bots are ignored. With no humans at all the answer is 1.
int net_all_in_setup(NetGame* net) {
    auto in_setup = [](const NetPlayerSlot& s) { return s.state == NET_STATE_SETUP || s.state == NET_STATE_READY; };
    for (const NetTeam& team : net->teams)
        for (const NetPlayerSlot& s : team.slots)
            if (net_is_human(s) && !in_setup(s)) return 0;
    for (int i = 0; i < net->no_team.count; ++i)
        if (net_is_human(*record_at(net, i)) && !in_setup(*record_at(net, i))) return 0;
    return 1;
}

int net_set_player_state(NetGame* net, int id, uint8_t state) {
    NetPlayerSlot* r = net_find_player(net, id, nullptr, nullptr, nullptr);
    if (!r) return 0;
    r->state = state;
    return 1;
}

int net_get_player_state(NetGame* net, int id, uint8_t* state) {
    const NetPlayerSlot* r = net_find_player(net, id, nullptr, nullptr, nullptr);
    // An unknown id leaves state unwritten, so the caller must check the result first.
    if (!r) return 0;
    *state = r->state;
    return 1;
}

// The state and the last frame and time stay as they were; a caller that reuses the slot must set
// them itself.
int net_slot_clear(NetGame*, NetPlayerSlot* slot) {
    slot->kind = NET_KIND_EMPTY;
    slot->id = -1;
    net_copy_name(slot->name, "NO_CYCLE");
    return 1;
}

// Only the kind changes. Ids and names stay, so net_find_player still finds these slots by id.
int net_clear_slots(NetGame* net) {
    for (NetTeam& team : net->teams)
        for (NetPlayerSlot& s : team.slots) s.kind = NET_KIND_EMPTY;
    return 1;
}

// Moves the humans to no_team and empties all nine slots, which drops the bots.
int net_unslot_humans(NetGame* net) {
    for (NetTeam& team : net->teams)
        for (NetPlayerSlot& s : team.slots) {
            if (net_is_human(s)) {
                // The copy must be made before net_slot_clear wipes the name and id. new_record
                // starts the frame and time afresh, so both are carried over by hand.
                NetPlayerSlot* r = new_record(s.name, s.id, s.kind, s.state);
                r->last_frame = s.last_frame;
                r->last_time = s.last_time;
                net_array_append(&net->no_team, r);
            }
            net_slot_clear(net, &s);
        }
    return 1;
}

// Returns the lowest id from 16 up that no slot or no_team record holds: with 16 and 17 taken it
// gives 18. The id is not reserved, so the caller must store it before asking for another. The
// result is -1 when the range is used up.
int net_free_player_id(NetGame* net) {
    for (int id = kFirstBotId; id <= NET_MAX_BOT_ID; ++id) {
        bool taken = false;
        for (int t = 0; t < 3; ++t)
            for (int s = 0; s < 3; ++s) {
                const NetPlayerSlot& slot = net->teams[t].slots[s];
                if (slot.kind == NET_KIND_EMPTY && slot.id != -1) {
                    char text[80];
                    std::snprintf(text, sizeof text, "There's an unused cycle (%d,%d) with a valid cycle ID.", t, s);
                    err_log("", text);
                }
                // The id counts as taken even in an empty slot, so a leftover id is not handed out
                // twice.
                if (slot.id == id) taken = true;
            }
        for (int i = 0; i < net->no_team.count && !taken; ++i)
            if (record_at(net, i)->id == id) taken = true;
        if (!taken) return id;
    }
    return -1;
}
