// Fuzzes the network poll: the input is a series of datagrams (a length byte,
// then the bytes) handed to net_poll by a link, into a network match of three
// machines with a computer player, its world running. Whatever arrives, the
// poll must end, every index must be checked and nothing may be lost.
#include "fuzz_folder.h"
#include "3d_world/magnet.h"
#include "3d_world/player.h"
#include "3d_world/team.h"
#include "3d_world/world.h"
#include "core/err.h"
#include "core/game.h"
#include "core/level.h"
#include "core/mem.h"
#include "net/net_game.h"
#include "net/net_packet.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

namespace {

// Feeds one input to net_poll as received packets and checks the state the poll leaves behind. The
// first byte sets up the NetGame; Datagrams cuts the rest into packets, which the poll pulls
// through receive until it returns 1. Match builds the world, teams and level and fills the
// globals g_game and local_player, and its destructor takes them down, so each input gets a new
// match. It is built before the NetGame, whose slots repeat its player ids, and outlives it.
class Datagrams final : public NetLink {
public:
    Datagrams(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    uint8_t send(const uint8_t*, int16_t length) override {
        // Outgoing packets are dropped, but their length must lie between 1 and 255.
        if (length < 1 || length > 255) std::abort();
        return 0;
    }
    uint8_t receive(uint8_t** packet, int16_t* length) override {
        if (at_ >= size_) return 1;
        size_t n = data_[at_++];
        // A length byte larger than what is left is cut down: 200 with 3 bytes remaining gives a
        // packet of 3. So at_ never passes size_, and as each call uses up at least the length
        // byte, the input runs out. A length of 0 gives an empty packet.
        if (n > size_ - at_) n = size_ - at_;
        std::memcpy(buffer, data_ + at_, n);
        at_ += n;
        *packet = buffer;
        *length = static_cast<int16_t>(n);
        last_source = source;
        return 0;
    }
    NetLink* create() override { return nullptr; }
    bool query() override { return false; }
    int16_t source = -1;

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

// A match of two teams of two cycles in mode 2: players 1 (this machine) and
// 2 against player 3 and a computer player (id 20).
struct Match {
    World3D* world = nullptr;
    Team* teams[2] = {nullptr, nullptr};

    Match() {
        WorldEntry* entry = game_new_arena_world(0, 0, 0);
        world = static_cast<World3D*>(mem_get(sizeof(World3D)));
        world->game = &g_game;
        world_defaults(world);
        world->team_count = world->active_teams = 2;
        world->teams = static_cast<Team**>(mem_get(2 * sizeof(Team*)));
        entry->world = world;
        Level* levels[1] = {level_new(&entry, 1, 2)};
        game_set_levels(&g_game, 2, levels, 1);
        g_game.current_level = 0;
        g_game.mode = MODE_3D;
        array_ptr_init(&g_game.teams);
        const int ids[2][2] = {{1, 2}, {3, 20}};
        for (int t = 0; t < 2; ++t) {
            Team* team = teams[t] = static_cast<Team*>(mem_get(sizeof(Team)));
            team->active = 1;
            team->player_count = 2;
            team->players = static_cast<Player**>(mem_get(2 * sizeof(Player*)));
            for (int j = 0; j < 2; ++j) {
                // Placement new runs Player's constructor on the memory from mem_get, so its
                // members start with their own initial values.
                Player* p = new (mem_get(sizeof(Player))) Player;
                p->active = 1;
                p->world = world;
                p->team = team;
                p->team_index = t;
                p->net_id = static_cast<int16_t>(ids[t][j]);
                p->magnet = static_cast<Magnet*>(mem_get(sizeof(Magnet)));
                team->players[j] = p;
            }
            world->teams[t] = team;
            array_ptr_append(&g_game.teams, team);
        }
        g_game.team_count = 2;
        // Player 1, the same id that the entry point gives net->own_id.
        local_player = teams[0]->players[0];
    }

    ~Match() {
        for (Team* team : teams) {
            // Players go before the array that lists them, and the array before its team.
            for (uint32_t j = 0; j < team->player_count; ++j) player_free(team->players[j]);
            mem_free(team->players);
            mem_free(team);
        }
        array_ptr_free(&g_game.teams);
        g_game.team_count = 0;
        game_free_levels(&g_game);  // unless a start freed them already
        world_free(world);
        g_game.mode = MODE_SEQUENCES;
        local_player = nullptr;
    }
};

void put(NetGame* net, int t, int s, int id, uint8_t kind) {
    NetPlayerSlot& r = net->teams[t].slots[s];
    r.id = static_cast<int16_t>(id);
    r.kind = kind;
    r.state = NET_STATE_ARENA;
    // The frame set from the first byte is 0 to 15, so -1 comes before any of them.
    r.last_frame = -1;
    net_copy_name(r.name, kind == NET_KIND_BOT ? "--Bot--" : "Player");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static FuzzFolder folder("net-fuzz");
    if (size < 1) return 0;
    Match match;
    auto* net = new (mem_get(sizeof(NetGame))) NetGame;
    net_game_construct(net);
    net->own_id = 1;
    net->game = &g_game;
    // The first byte is shared out: bit 0 is first_sync_done, bit 1 asks for a named source, the
    // upper four bits are the frame, and the top two also pick the source. 0xB3 gives sync done,
    // frame 11 and source 3.
    net->first_sync_done = data[0] & 1;
    net->frame = data[0] >> 4;
    put(net, 0, 0, 1, NET_KIND_LOCAL);
    put(net, 0, 1, 2, NET_KIND_REMOTE);
    put(net, 1, 0, 3, NET_KIND_REMOTE);
    put(net, 1, 1, 20, NET_KIND_BOT);
    auto* link = new Datagrams(data + 1, size - 1);
    // The source is 1 to 4, and 4 belongs to no player of the match, so an unknown sender is tried
    // too. Without bit 1 it stays -1.
    if (data[0] & 2) link->source = static_cast<int16_t>(1 + (data[0] >> 6));  // block mode names the node
    net->link = link;
    net_set_current(net);
    int16_t kind = -1;
    net_poll(net, 0.0f, &kind);
    if (net->future_count < 0 || net->future_count > NET_FUTURE_PACKETS || net->action_count > 29 ||
        net->no_team.count < 0)
        std::abort();
    // The sixteenth byte of a name must still be its NUL, and kind and state must be values of
    // their enumerations whatever the packets said.
    for (const NetTeam& team : net->teams)
        for (const NetPlayerSlot& s : team.slots)
            if (s.name[15] != '\0' || s.kind > NET_KIND_EMPTY || s.state > NET_STATE_OUT) std::abort();
    for (const NetChatLine& line : net->chat)
        if (strnlen(line.text, sizeof line.text) >= sizeof line.text) std::abort();
    // Cleared before the NetGame is freed, so the current game never points at released memory.
    net_set_current(nullptr);
    // The array holds pointers, so each item is freed before the array itself.
    for (int i = 0; i < net->no_team.count; ++i) mem_free(net->no_team.items[i]);
    net_array_free(&net->no_team);
    delete link;
    mem_free(net);
    FuzzFolder::trim_log();
    return 0;
}
