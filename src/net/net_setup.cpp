// The network set-up's rules: computer players in empty slots and the
// removal of a player. The screen is net_setup_screen.cpp.
#include "net/net_setup.h"

#include "core/game.h"
#include "core/level.h"
#include "core/mem.h"
#include "net/net_game.h"
#include "net/net_packet.h"

#include <algorithm>
#include <utility>

// Two picture tables for the choices of the set-up, then the rules that keep its nine team slots
// filled. A departing player either leaves the list of those without a team or frees a team slot,
// and freeing a slot runs the bot filling again. Bots count as free places, so a joining human can
// take one.
const char* const net_team_names[NET_TEAM_CHOICES] = {
    "OKR",          "Knights",   "Team Ceramix", "Team Keltoi",  "Speed Tribe", "Spine Teasers",
    "The Shadows",  "Harriers",  "Metal Kickers", "The Watchers", "The Tridents", "The Elements",
};

const char* const net_arena_pictures[NET_ARENAS] = {
    "SphereArena", "CapsuleArena", "torusArena", "Parabola", "BarBell",        "tlesssph",
    "OneHump",     "DblHemis",     "Halftor",    "HyperbolaArena", "ThreeHmp", "tritube",
};

namespace {

bool bot_or_nobody(const NetPlayerSlot& s) { return s.kind == NET_KIND_BOT || s.kind == NET_KIND_EMPTY; }

}  // namespace


// One forward pass swaps a human with the bot or empty slot just before it, so empty, human, human
// becomes human, human, empty. The largest size is taken once, before bots are added, so filling
// stops at that size.
int net_fill_bots(NetGame* net) {
    for (NetTeam& team : net->teams)
        for (int s = 0; s < 2; ++s)
            if (bot_or_nobody(team.slots[s]) && net_is_human(team.slots[s + 1])) std::swap(team.slots[s], team.slots[s + 1]);
    int largest = 0;
    for (int t = 0; t < 3; ++t) largest = std::max(largest, net_team_size(net, t));
    for (int t = 0; t < 3; ++t) {
        for (NetPlayerSlot& s : net->teams[t].slots) {
            if (net_team_size(net, t) >= largest) break;
            if (s.kind != NET_KIND_EMPTY) continue;
            net_copy_name(s.name, "--Bot--");
            s.kind = NET_KIND_BOT;
            s.id = static_cast<int16_t>(net_free_player_id(net));
            s.state = NET_STATE_SETUP;
            s.last_frame = -1;
        }
    }
    // A slot index held by bots on all three teams is cleared on all three, which takes one from
    // each side alike.
    for (int s = 0; s < 3; ++s) {
        bool all_bots = true;
        for (const NetTeam& team : net->teams) all_bots = all_bots && team.slots[s].kind == NET_KIND_BOT;
        if (all_bots)
            for (NetTeam& team : net->teams) net_slot_clear(net, &team.slots[s]);
    }
    return 1;
}

int net_remove_player(NetGame* net, int id) {
    int team = -1, slot = -1, index = -1;
    NetPlayerSlot* r = net_find_player(net, id, &team, &slot, &index);
    if (!r) return 1;
    if (NetComm* comm = net_comm())
        for (int i = 0; i < NET_COMM_PLAYERS; ++i)
            if (comm->player_ids[i] == id) comm->drop_flags[i] = 1;
    // Only records without a team are freed, since team slots are stored inside their team.
    // Pointers to either kind must not be kept across this call.
    if (index >= 0) {
        mem_free(r);
        net_array_remove(&net->no_team, index);
    } else {
        net_slot_clear(net, r);
        net_fill_bots(net);
    }
    return 1;
}

// Writes `slot` only on success.
int net_find_free_slot(NetGame* net, int team, int* slot) {
    if (team < 0 || team > 2) return 0;
    for (int s = 0; s < 3; ++s)
        if (bot_or_nobody(net->teams[team].slots[s])) {
            *slot = s;
            return 1;
        }
    return 0;
}

