// The network set-up: the rules of joining, computer players in empty slots,
// the settings every machine shares, and the operations that show them on
// the set-up screen while it is open.
#include "net/net_setup.h"

#include "core/game.h"
#include "core/level.h"
#include "core/mem.h"
#include "devices/kbd.h"
#include "net/net_game.h"
#include "net/net_packet.h"

#include <algorithm>
#include <utility>

const char* const net_team_names[NET_TEAM_CHOICES] = {
    "OKR",          "Knights",   "Team Ceramix", "Team Keltoi",  "Speed Tribe", "Spine Teasers",
    "The Shadows",  "Harriers",  "Metal Kickers", "The Watchers", "The Tridents", "The Elements",
};

const char* const net_arena_pictures[NET_ARENAS] = {
    "SphereArena", "CapsuleArena", "torusArena", "Parabola", "BarBell",        "tlesssph",
    "OneHump",     "DblHemis",     "Halftor",    "HyperbolaArena", "ThreeHmp", "tritube",
};

namespace {

bool g_customising = false;

bool is_human(const NetPlayerSlot& s) { return s.kind == NET_KIND_LOCAL || s.kind == NET_KIND_REMOTE; }
bool bot_or_nobody(const NetPlayerSlot& s) { return s.kind == NET_KIND_BOT || s.kind == NET_KIND_EMPTY; }

void send_small(NetGame* net, const uint8_t* packet, int local) { net_send(net, packet, NET_SMALL_BYTES, local, 1); }

}  // namespace

int net_screen_is_open() { return 0; }
int net_customising() { return g_customising ? 1 : 0; }

int net_fill_bots(NetGame* net) {
    for (NetTeam& team : net->teams)
        for (int s = 0; s < 2; ++s)
            if (bot_or_nobody(team.slots[s]) && is_human(team.slots[s + 1])) std::swap(team.slots[s], team.slots[s + 1]);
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
    if (index >= 0) {
        mem_free(r);
        net_array_remove(&net->no_team, index);
    } else {
        net_slot_clear(net, r);
        net_fill_bots(net);
    }
    return 1;
}

int net_find_free_slot(NetGame* net, int team, int* slot) {
    if (team < 0 || team > 2) return 0;
    for (int s = 0; s < 3; ++s)
        if (bot_or_nobody(net->teams[team].slots[s])) {
            *slot = s;
            return 1;
        }
    return 0;
}

int net_set_team_choice(int team, int choice, int send) {
    NetGame* net = net_game();
    if (!net || team < 0 || team > 2 || choice < 0 || choice >= NET_TEAM_CHOICES) return 0;
    net->teams[team].choice = static_cast<int16_t>(choice);
    if (send) {
        uint8_t p[NET_SMALL_BYTES];
        net_small_make_team(p, net->own_id, team, choice);
        send_small(net, p, 0);
    }
    return 1;
}

int net_set_arena(int index, int send) {
    NetGame* net = net_game();
    if (!net || index < 0 || index >= NET_ARENAS) return 0;
    net->arena = static_cast<int16_t>(index);
    if (send) {
        uint8_t p[NET_SMALL_BYTES];
        net_small_make_arena(p, net->own_id, index);
        send_small(net, p, 0);
    }
    return 1;
}

int net_show_goal_limit(int limit) {
    NetGame* net = net_game();
    if (!net || !net_screen_is_open()) return 0;
    net->goal_limit = static_cast<int16_t>(limit);
    return 1;
}

int net_show_time_limit(int minutes) {
    NetGame* net = net_game();
    if (!net || !net_screen_is_open()) return 0;
    net->time_limit = static_cast<int16_t>(minutes);
    return 1;
}

int net_show_player_lists() { return net_screen_is_open(); }
int net_show_team_buttons() { return net_screen_is_open(); }
int net_redraw_chat_box() { return net_screen_is_open(); }
int net_redraw_screen() { return 1; }

int net_key_is_shifted(const KeyName* row) { return row && kbd_is_shifted_row(row) ? 1 : 0; }

void net_cancel_start() {
    NetGame* net = net_game();
    if (!net) return;
    uint8_t p[NET_PLAYER_STATE_BYTES];
    net_make_player_state(p, net->own_id, NET_LEFT, net->own_id, nullptr, 0);
    net_send(net, p, sizeof p, 1, 1);
    for (NetTeam& team : net->teams)
        for (NetPlayerSlot& s : team.slots) s.state = NET_STATE_SETUP;
    net_redraw_screen();
}

int net_ensure_team_records(Game* game) {
    if (game->team_count > 0 && game->teams.count > 0) return 1;
    return game_load_teams(game, 1) < 0 ? 0 : 1;
}
