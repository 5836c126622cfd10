// The network set-up screen ("2dw_NetGameScreen"): the handlers of its
// controls (entries of the menus' control table) and the operations that
// show the shared set-up on it while it is open. Every change goes to the
// other machines as a packet, so that every screen shows the same set-up.
#include "net/net_setup.h"

#include "2d_world/ui_draw.h"
#include "2d_world/ui_mode.h"
#include "2d_world/ui_screen.h"
#include "2d_world/wgt.h"
#include "core/game.h"
#include "core/level.h"
#include "devices/kbd.h"
#include "net/net_chat.h"
#include "net/net_game.h"
#include "net/net_packet.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Shows the shared network set-up and turns clicks, keys and scrolls on its widgets into changes.
// Handlers receive messages by code; most changes are stored or sent as packets, and the show
// operations then copy the shared state into named widgets. The first join button's create message
// stores the open screen in g_screen, without which the show operations do nothing, and a destroy
// message clears it. The start button's timer repeats the own state, polls the network and starts
// the match once the humans are ready.
Screen* g_screen = nullptr;  // the open set-up screen
// Set when the customise button leaves this screen; the next attach clears it and queries the
// other machines.
bool g_customising = false;
// The last hover state handled, so that repeated mouse moves do not redraw the chat box.
bool g_chat_hover = false;
// Ticks of PlayerBox's timer left before the own player is made ready.
int16_t g_auto_ready = 0;
// The choice whose pictures each TeamList is running through; -1 makes the next tick start from
// picture 0.
int16_t g_shown_choice[3] = {-1, -1, -1};
int16_t g_picture[3] = {0, 0, 0};

constexpr double kStartSeconds = 0.3;
constexpr double kReadySeconds = 1.0;
// Thirty pictures at this period make one full turn in about two seconds.
constexpr double kPictureSeconds = 0.067;
constexpr double kChatSeconds = 0.4;


std::string indexed(const char* name, int i) { return std::string(name) + std::to_string(i); }

// With `local` 0 the caller must already have applied the change here; with 1, handling the packet
// applies it.
void send_small(NetGame* net, const uint8_t* packet, int local) { net_send(net, packet, NET_SMALL_BYTES, local, 1); }

// Team and slot -1 move the player out of the teams. Byte 25 is cleared after the maker has run,
// because the maker fills bytes 2 to 25 and would overwrite it.
void send_own_switch(NetGame* net, const NetPlayerSlot* own, int team, int slot, int local) {
    uint8_t p[NET_PLAYER_SWITCH_BYTES];
    net_packet_begin(p, sizeof p, NET_PLAYER_SWITCH, net->own_id);
    net_make_player_switch(p, own, team, slot);
    p[25] = 0;  // a human: every machine decides the kind for itself
    net_send(net, p, sizeof p, local, 1);
}

// One line of text into a label.
void set_text(const std::string& widget, const char* text) {
    const char* lines[1] = {text};
    ui_send_by_name(g_screen, widget.c_str(), UI_MSG_SET_TEXT, 1, lines);
}

// Text and colours are matched by position, so both vectors need the same length and order. The
// line pointers borrow the strings in `names`, which must stay unchanged until the messages are
// sent. An empty list goes out as count 0 with a null pointer.
void set_lines(const std::string& widget, const std::vector<std::string>& names, std::vector<int16_t>& colours) {
    std::vector<const char*> lines;
    for (const std::string& n : names) lines.push_back(n.c_str());
    ui_send_by_name(g_screen, widget.c_str(), UI_MSG_SET_TEXT, static_cast<int32_t>(lines.size()),
                    lines.empty() ? nullptr : lines.data());
    ui_send_by_name(g_screen, widget.c_str(), UI_MSG_SET_COLORS, static_cast<int32_t>(colours.size()),
                    colours.empty() ? nullptr : colours.data());
}

void redraw(const std::string& name) {
    if (Widget* w = ui_find_by_name(g_screen, name.c_str())) ui_invalidate(g_screen, w);
}

// A team choice is taken by another side, or the game has no team of it.
bool choice_unusable(NetGame* net, int team, int choice) {
    for (int t = 0; t < 3; ++t)
        if (t != team && net->teams[t].choice == choice) return true;
    // A team count of 0 rules nothing out, so choices stay usable without loaded records. With a
    // count of 8, choices 8 to 11 are refused.
    const Game* game = net->game ? net->game : &g_game;
    return game->team_count > 0 && choice >= static_cast<int>(game->team_count);
}

}  // namespace

int net_screen_is_open() { return g_screen ? 1 : 0; }
int net_customising() { return g_customising ? 1 : 0; }

// Only the last character counts, so a name ending in 12 gives 2, while a null or empty name gives
// 0. Callers that index a team array with the result must reject -1 first.
int net_control_index(const char* name) {
    const size_t n = name ? std::strlen(name) : 0;
    const char last = n ? name[n - 1] : '\0';
    const int value = last >= '0' && last <= '9' ? last - '0' : 0;
    return value <= 2 ? value : -1;
}

// ---- the screen --------------------------------------------------------------------------

int net_ensure_team_records(Game* game) {
    // Records already present are kept, so repeated calls load nothing more. A negative result
    // from the loader becomes 0 here.
    if (game->team_count > 0 && game->teams.count > 0) return 1;
    return game_load_teams(game, 1) < 0 ? 0 : 1;
}

// The team records are loaded and g_screen is set before the choices are applied, because
// net_set_team_choice writes a name only with a screen open and a record found. Without a NetGame
// nothing is attached, yet the result is still 1.
int net_screen_attach(Screen* screen) {
    NetGame* net = net_game();
    if (!net) return 1;
    net_chat_clear(net->chat);
    net_ensure_team_records(&g_game);
    g_screen = screen;
    for (int t = 0; t < 3; ++t) net_set_team_choice(t, net->teams[t].choice, 0);
    net_show_team_buttons();
    // Back from the ordinary set-up screen: ask the other machines for the current set-up. The
    // query is not handled here, and clearing the flag first makes it go out once per return.
    if (g_customising) {
        g_customising = false;
        uint8_t p[NET_GAME_SETUP_BYTES];
        net_packet_begin(p, sizeof p, NET_GAME_SETUP, net->own_id);
        p[1] = NET_SETUP_QUERY;
        net_make_game_setup(p, net);
        net_send(net, p, sizeof p, 0, 1);
    }
    return 1;
}

int net_screen_detach(Screen*) {
    // From here on the show operations return early, so packets that arrive later cannot reach
    // widgets of the closed screen.
    g_screen = nullptr;
    if (NetGame* net = net_game()) net_chat_clear(net->chat);
    return 1;
}

// Stores the choice even while no screen is open. It does not test whether another side has the
// same team; step_team does that before calling. An index or choice out of range changes nothing
// and returns 0.
int net_set_team_choice(int team, int choice, int send) {
    NetGame* net = net_game();
    if (!net || team < 0 || team > 2 || choice < 0 || choice >= NET_TEAM_CHOICES) return 0;
    net->teams[team].choice = static_cast<int16_t>(choice);
    if (send) {
        uint8_t p[NET_SMALL_BYTES];
        net_small_make_team(p, net->own_id, team, choice);
        // Not handled locally, as the choice was stored above.
        send_small(net, p, 0);
    }
    // All three labels are rewritten, not just the changed one. A choice without a team record
    // leaves its label as it was.
    if (g_screen)
        for (int t = 0; t < 3; ++t) {
            const int c = net->teams[t].choice;
            if (c >= 0 && c < NET_TEAM_CHOICES && game_team(&g_game, static_cast<uint32_t>(c)))
                set_text(indexed("TeamName", t), net_team_names[c]);
        }
    return 1;
}

// The index is stored with or without an open screen; only the picture depends on one.
int net_set_arena(int index, int send) {
    NetGame* net = net_game();
    if (!net || index < 0 || index >= NET_ARENAS) return 0;
    if (g_screen)
        if (Widget* w = ui_find_by_name(g_screen, "ArenaList")) wgt_bitmap_set(g_screen, w, net_arena_pictures[index]);
    net->arena = static_cast<int16_t>(index);
    if (send) {
        uint8_t p[NET_SMALL_BYTES];
        net_small_make_arena(p, net->own_id, index);
        send_small(net, p, 0);
    }
    return 1;
}

// Stores the limit as well as showing it, both only while the screen is open. There is no range
// check here: step_limit clamps its values before sending. A limit of 0 reads "none".
int net_show_goal_limit(int limit) {
    NetGame* net = net_game();
    if (!net || !g_screen) return 0;
    net->goal_limit = static_cast<int16_t>(limit);
    set_text("GoalLimitBox", limit ? std::to_string(limit).c_str() : "none");
    return 1;
}

int net_show_time_limit(int minutes) {
    NetGame* net = net_game();
    if (!net || !g_screen) return 0;
    net->time_limit = static_cast<int16_t>(minutes);
    set_text("TimeLimitBox", minutes ? (std::to_string(minutes) + " mins.").c_str() : "none");
    return 1;
}

// The bot test comes first, so a bot is light blue whatever its state. Humans are white in set-up,
// red when ready and green in or out of the arena; magenta marks any other state.
uint8_t net_player_colour(Screen* screen, const NetPlayerSlot* r) {
    if (r->kind == NET_KIND_BOT) return ui_nearest_color(screen, 140, 140, 250);
    switch (r->state) {
    case NET_STATE_SETUP: return ui_nearest_color(screen, 255, 255, 255);
    case NET_STATE_READY: return ui_nearest_color(screen, 250, 120, 120);
    case NET_STATE_ARENA:
    case NET_STATE_OUT: return ui_nearest_color(screen, 120, 250, 120);
    default: return ui_nearest_color(screen, 255, 0, 255);
    }
}

int net_show_player_lists() {
    NetGame* net = net_game();
    if (!net || !g_screen) return 0;
    for (int t = 0; t < 3; ++t) {
        std::vector<std::string> names;
        std::vector<int16_t> colours;
        for (const NetPlayerSlot& s : net->teams[t].slots) {
            // Empty slots are skipped, so a line's position in the list is not its slot index.
            if (s.kind == NET_KIND_EMPTY) continue;
            names.emplace_back(s.name);
            colours.push_back(net_player_colour(g_screen, &s));
        }
        set_lines(indexed("TeamPlayers", t), names, colours);
    }
    std::vector<std::string> names;
    std::vector<int16_t> colours;
    for (int i = 0; i < net->no_team.count; ++i) {
        const auto* r = static_cast<const NetPlayerSlot*>(net->no_team.items[i]);
        names.emplace_back(r->name);
        colours.push_back(net_player_colour(g_screen, r));
    }
    set_lines("NoTeamListBox", names, colours);
    return 1;
}

// The button of the player's own team is shown pressed and the others raised. Without an own
// record the widget is left alone and the result is 0.
int net_draw_join_button(Screen* screen, Widget* widget, int team) {
    NetGame* net = net_game();
    int own_team = -1;
    if (!net || !net_find_player(net, net->own_id, &own_team, nullptr, nullptr)) return 0;
    wgt_toggle_set_up(screen, widget, own_team != team);
    return 1;
}

int net_show_team_buttons() {
    NetGame* net = net_game();
    if (!net || !g_screen) return 0;
    for (int t = 0; t < 3; ++t) redraw(indexed("JoinTeamButton", t));
    int own_team = -1;
    // Without an own record the arrows keep their previous state, though the join buttons have
    // already been marked for redraw.
    if (!net_find_player(net, net->own_id, &own_team, nullptr, nullptr)) return 1;
    for (int t = 0; t < 3; ++t) {
        // A side's arrows work for its own members, and for everyone while no human is on that
        // side.
        const int enabled = own_team == t || net_count_humans(net, t) == 0 ? 1 : 0;
        for (const char* arrow : {"NetTeamUpArrow", "NetTeamDownArrow"})
            if (Widget* w = ui_find_by_name(g_screen, indexed(arrow, t).c_str())) {
                w->enabled = enabled;
                ui_invalidate(g_screen, w);
            }
    }
    return 1;
}

int net_redraw_chat_box() {
    if (!g_screen) return 0;
    redraw("ChatBoxBackground");
    return 1;
}

int net_redraw_screen() {
    if (g_screen) ui_redraw_screen(g_screen);
    return 1;
}

int net_key_is_shifted(const KeyName* row) { return row && kbd_is_shifted_row(row) ? 1 : 0; }

// Withdraws the own player's readiness on all machines, then puts every team slot back to set-up
// in the local copy only. The start button is raised again so that it matches.
void net_cancel_start() {
    NetGame* net = net_game();
    if (!net) return;
    net_send_own_state(net, NET_LEFT, nullptr, 0, 1, 1);
    for (NetTeam& team : net->teams)
        for (NetPlayerSlot& s : team.slots) s.state = NET_STATE_SETUP;
    if (g_screen)
        if (Widget* w = ui_find_by_name(g_screen, "NetGameStartButton")) wgt_toggle_set_up(g_screen, w, 1);
    net_redraw_screen();
}

// ---- the control handlers ----------------------------------------------------------------

uint8_t NetGameStartButton(Screen* screen, Widget* widget, uint8_t code, int32_t, void*, int32_t*) {
    // This handler also drives the network while the screen is open: its timer tick is where
    // packets are polled and where the match start is decided.
    NetGame* net = net_game();
    if (!net) return UI_GO_ON;
    NetPlayerSlot* own = net_own_record(net);
    switch (code) {
    case UI_MSG_CREATE:
        ui_timer_add(screen, widget, kStartSeconds);
        // The own record is looked up again after the humans are taken out of their slots, because
        // `own` was read before that step.
        net_unslot_humans(net);
        if (net_own_record(net))
            for (int i = 0; i < 2; ++i) net_send_own_state(net, NET_LEFT, nullptr, 1, 1, 1);
        break;
    case UI_MSG_MOUSE_DOWN:
        // The button is a toggle: from set-up it announces ready, and from any other state it
        // withdraws.
        if (own) net_send_own_state(net, own->state == NET_STATE_SETUP ? NET_READY : NET_LEFT, nullptr, 0, 1, 1);
        break;
    case UI_MSG_TIMER: {
        // State and place are repeated on each tick, so a machine that missed an earlier packet
        // can catch up with a later one. The record's state is passed directly as the packet's
        // code, so the NET_STATE values must agree with the PlayerState codes.
        if (own) {
            int team = -1, slot = -1;
            net_find_player(net, net->own_id, &team, &slot, nullptr);
            net_send_own_state(net, own->state, nullptr, 0, 1, 1);
            // Handling the state packet locally may change the records, so the pointer is fetched
            // again before use.
            if ((own = net_own_record(net))) send_own_switch(net, own, team, slot, 0);
        }
        net_poll(net, 0.0f, nullptr);
        if (!net_game() || g_screen != screen) break;  // the match started inside the poll
        // Bots are left out of the count. A human in any state but ready, including one still in
        // the arena, holds up the start.
        int ready = 0;
        bool waiting = false;
        for (const NetTeam& t : net->teams)
            for (const NetPlayerSlot& s : t.slots) {
                if (!net_is_human(s)) continue;
                if (s.state == NET_STATE_READY) ++ready;
                else waiting = true;
            }
        // Two ready humans with bots elsewhere can start; one ready human cannot, nor can any
        // number while someone is without a team.
        if (net->no_team.count == 0 && !waiting && ready >= 2) {
            net_chat_add(net->chat, net, "Entering game, please wait...", net->own_id, 1, 0);
            net_chat_draw(net->chat, net);
            // Each machine can reach this point, but only the host sends the start packet. It is
            // handled here as well, so the match may begin inside this call, and nothing after it
            // in this tick uses `net`.
            if (net_is_host(net, -1)) {
                uint8_t p[NET_GAME_SETUP_BYTES];
                net_packet_begin(p, sizeof p, NET_GAME_SETUP, net->own_id);
                p[1] = NET_SETUP_START;
                net_make_game_setup(p, net);
                net_send(net, p, sizeof p, 1, 1);
            }
        }
        break;
    }
    default: break;
    }
    return UI_GO_ON;
}

uint8_t JoinTeamButton(Screen* screen, Widget* widget, uint8_t code, int32_t, void*, int32_t*) {
    NetGame* net = net_game();
    if (!net) return UI_GO_ON;
    const int team = net_control_index(widget->name);
    switch (code) {
    case UI_MSG_CREATE:
        // The three join buttons share this handler, so only the first one opens the set-up.
        if (team != 0) break;
        // Attaching comes first, because the show calls below need g_screen.
        net_screen_attach(screen);
        net_show_team_buttons();
        net_show_goal_limit(net->goal_limit);
        net_show_time_limit(net->time_limit);
        net_set_arena(0, 0);
        ui_timer_add(screen, widget, kStartSeconds);
        break;
    // Each join button gets here when destroyed; a repeated detach only clears the pointer and the
    // chat again.
    case UI_MSG_DESTROY: net_screen_detach(screen); break;
    case UI_MSG_DRAW: net_draw_join_button(screen, widget, team); break;
    case UI_MSG_MOUSE_DOWN: {
        const NetPlayerSlot* own = net_own_record(net);
        // Teams can be changed only while net_all_in_setup agrees, so nobody moves once that
        // condition is lost.
        if (!own || team < 0 || !net_all_in_setup(net)) break;
        int own_team = -1, slot = -1;
        net_find_player(net, net->own_id, &own_team, nullptr, nullptr);
        // Pressing the own team's button leaves the team. Any other button takes that side's first
        // bot or empty slot; if three humans fill the side, the click does nothing.
        NetPlayerSlot copy = *own;
        if (own_team == team)
            send_own_switch(net, &copy, -1, -1, 1);
        else if (net_find_free_slot(net, team, &slot))
            send_own_switch(net, &copy, team, slot, 1);
        break;
    }
    default: break;
    }
    return UI_GO_ON;
}

uint8_t ArenaBox(Screen*, Widget*, uint8_t, int32_t, void*, int32_t*) { return UI_GO_ON; }

uint8_t PlayerBox(Screen* screen, Widget* widget, uint8_t code, int32_t, void*, int32_t*) {
    NetGame* net = net_game();
    if (!net || net_control_index(widget->name) != 0) return UI_GO_ON;
    const NetComm* comm = net_comm();
    // The delay is counted in timer ticks of one second; 0 turns automatic readiness off.
    const int16_t delay = comm ? comm->auto_ready : 0;
    if (code == UI_MSG_CREATE) {
        net_show_player_lists();
        // The name is sent here because later state packets pass null, which keeps the receiver's
        // copy.
        if (const NetPlayerSlot* own = net_own_record(net)) net_send_own_state(net, NET_LEFT, own->name, 0, 1, 1);
        if (delay != 0) {
            g_auto_ready = delay;
            ui_timer_add(screen, widget, kReadySeconds);
        }
    } else if (code == UI_MSG_TIMER) {
        // With a delay of 5, the fifth tick on which all are in set-up sends ready. The test is
        // for exactly 0, so counting on below it does not send again.
        if (net_all_in_setup(net)) {
            g_auto_ready = static_cast<int16_t>(g_auto_ready - 1);
            if (g_auto_ready == 0) net_send_own_state(net, NET_READY, nullptr, 0, 1, 1);
        }
        bool in_arena = false;
        for (const NetTeam& t : net->teams)
            for (const NetPlayerSlot& s : t.slots)
                if (net_is_human(s) && (s.state == NET_STATE_ARENA || s.state == NET_STATE_OUT)) in_arena = true;
        // While a human is in or out of the arena the counter is refilled, so the next countdown
        // starts from the full delay.
        if (in_arena) g_auto_ready = delay;
    }
    return UI_GO_ON;
}

namespace {

// Moves a side to the next team that no other side holds and the game has a record for, skipping
// unusable ones in the direction of `step`.
uint8_t step_team(Widget* widget, uint8_t code, int step) {
    NetGame* net = net_game();
    const int team = net_control_index(widget->name);
    if (!net || code != UI_MSG_MOUSE_DOWN || team < 0 || !net_all_in_setup(net)) return UI_GO_ON;
    int choice = net->teams[team].choice;
    // Twelve tries go once round the list, the last landing on the starting choice, so the loop
    // ends even if no team is usable.
    for (int tries = 0; tries < NET_TEAM_CHOICES; ++tries) {
        // Adding the count keeps the remainder from going negative: choice 0 with step -1 gives 11
        // % 12, which is 11.
        choice = (choice + step + NET_TEAM_CHOICES) % NET_TEAM_CHOICES;
        if (!choice_unusable(net, team, choice)) break;
    }
    net_set_team_choice(team, choice, 1);
    return UI_GO_ON;
}

uint8_t step_limit(Widget* widget, uint8_t code, bool goals) {
    NetGame* net = net_game();
    if (!net || code != UI_MSG_SCROLLER) return UI_GO_ON;
    // A widget whose name ends in 0, or in no digit, counts up; the others count down.
    const int step = net_control_index(widget->name) == 0 ? 1 : -1;
    int value = (goals ? net->goal_limit : net->time_limit) + step;
    // The range is 0 to 99 without wrapping: 99 plus 1 stays 99, and 0 minus 1 stays 0, which is
    // shown as "none".
    if (value <= 0) value = 0;
    if (value >= 100) value = NET_LIMIT_MAX;
    uint8_t p[NET_SMALL_BYTES];
    if (goals)
        net_small_make_goal_limit(p, net->own_id, value);
    else
        net_small_make_time_limit(p, net->own_id, value);
    // The new value is not stored here. The packet is handled locally too, so this machine applies
    // it by the same route as the others.
    send_small(net, p, 1);
    return UI_GO_ON;
}

}  // namespace

uint8_t NetTeamUpArrow(Screen*, Widget* widget, uint8_t code, int32_t, void*, int32_t*) {
    return step_team(widget, code, 1);
}

uint8_t NetTeamDownArrow(Screen*, Widget* widget, uint8_t code, int32_t, void*, int32_t*) {
    return step_team(widget, code, -1);
}

uint8_t NetArenaScroll(Screen*, Widget* widget, uint8_t code, int32_t, void*, int32_t*) {
    NetGame* net = net_game();
    if (!net || code != UI_MSG_MOUSE_DOWN || !net_all_in_setup(net)) return UI_GO_ON;
    // Wraps at both ends, unlike the limits: 11 plus 1 gives 0, and 0 minus 1 gives 11.
    int arena = net->arena + (net_control_index(widget->name) == 0 ? 1 : -1);
    if (arena < 0) arena = NET_ARENAS - 1;
    if (arena >= NET_ARENAS) arena = 0;
    net_set_arena(arena, 1);
    return UI_GO_ON;
}

uint8_t ChatBoxBackground(Screen* screen, Widget* widget, uint8_t code, int32_t, void* p, int32_t*) {
    NetGame* net = net_game();
    if (!net) return UI_GO_ON;
    switch (code) {
    case UI_MSG_CREATE:
        // The chat box takes the keyboard focus at once, and its timer takes it back every 0.4
        // seconds, so typing returns to the chat after another widget has had the focus.
        ui_set_focus(screen, widget);
        ui_timer_add(screen, widget, kChatSeconds);
        break;
    case UI_MSG_DRAW: {
        // Both arrays hold two entries, so net->chat must not supply more than two usable lines; a
        // longer chat needs larger arrays here.
        char texts[2][NET_CHAT_COLUMNS + 16];
        const char* lines[2];
        int n = 0;
        for (const NetChatLine& line : net->chat) {
            // Unused lines and lines of players who are gone are skipped, and the rest move up
            // without gaps.
            if (line.player_id == -1 || !net_find_player(net, line.player_id, nullptr, nullptr, nullptr)) continue;
            net_chat_line_text(net, &line, texts[n], sizeof texts[n]);
            lines[n] = texts[n];
            ++n;
        }
        WgtLabel* label = widget->kind == WGT_LABEL ? static_cast<WgtLabel*>(widget->kind_data) : nullptr;
        if (label) {  // straight into the label: a message would ask for another draw
            for (int i = 0; i < n; ++i) wgt_copy_text(label->lines[i].text, UI_TEXT_CHARS, lines[i]);
            label->count = static_cast<int16_t>(n);
        }
        break;
    }
    case UI_MSG_MOUSE_DOWN: {
        NetChatLine* line = nullptr;
        // A click opens a line only if the player has none yet, so clicking again does not disturb
        // one being typed.
        if (!net_chat_find(net->chat, net, net->own_id, 0, &line))
            net_chat_key(net->chat, net, net->own_id, NET_KEY_OPEN_CHAT, 0, 1);
        break;
    }
    case UI_MSG_MOUSE_MOVE:
    case UI_MSG_MOUSE_LEAVE: {
        // Move and leave share this branch. Only a change of hover state goes further, so the
        // background is replaced once on entry and once on leaving.
        const bool enter = code == UI_MSG_MOUSE_MOVE;
        if (enter == g_chat_hover) break;
        g_chat_hover = enter;
        if (widget->kind == WGT_LABEL) {
            wgt_copy_text(static_cast<WgtLabel*>(widget->kind_data)->background, UI_RES_NAME_CHARS,
                          enter ? "NetChatBoxL" : "asdf");
            ui_invalidate(screen, widget);
        }
        break;
    }
    case UI_MSG_KEY: {
        const auto* row = static_cast<const KeyName*>(p);
        // Keys that are not printable are ignored, except Enter.
        if (!row || (!row->printable && row->index != NET_KEY_ENTER)) break;
        NetChatLine* line = nullptr;
        // Without an open line Enter does nothing, while a printable key opens one first and is
        // then passed on below, so the first character is not lost.
        if (!net_chat_find(net->chat, net, net->own_id, 1, &line)) {
            if (row->index == NET_KEY_ENTER) break;
            net_chat_key(net->chat, net, net->own_id, NET_KEY_OPEN_CHAT, 0, 1);
        }
        net_chat_key(net->chat, net, net->own_id, row->index, net_key_is_shifted(row), 1);
        ui_invalidate(screen, widget);
        break;
    }
    case UI_MSG_TIMER: ui_set_focus(screen, widget); break;
    default: break;
    }
    return UI_GO_ON;
}

uint8_t NoTeamListScroll(Screen*, Widget*, uint8_t, int32_t, void*, int32_t*) { return UI_GO_ON; }

uint8_t GoalLimitScroller(Screen*, Widget* widget, uint8_t code, int32_t, void*, int32_t*) {
    return step_limit(widget, code, true);
}

uint8_t TimeLimitScroller(Screen*, Widget* widget, uint8_t code, int32_t, void*, int32_t*) {
    return step_limit(widget, code, false);
}

uint8_t TeamList(Screen* screen, Widget* widget, uint8_t code, int32_t, void*, int32_t*) {
    NetGame* net = net_game();
    const int team = net_control_index(widget->name);
    if (!net || team < 0) return UI_GO_ON;
    if (code == UI_MSG_CREATE) {
        ui_timer_add(screen, widget, kPictureSeconds);
        ui_fill_widget(screen, widget, ui_nearest_color(screen, 0, 0, 0));
        // No valid choice equals -1, so the first tick after creation starts the animation from
        // picture 0.
        g_shown_choice[team] = -1;
    } else if (code == UI_MSG_TIMER) {
        const int choice = net->teams[team].choice;
        // A new choice restarts the turn, so a different team does not begin in the middle of its
        // pictures.
        if (choice != g_shown_choice[team]) {
            g_shown_choice[team] = static_cast<int16_t>(choice);
            g_picture[team] = 0;
        }
        // The team's cycle turning: its pictures "cyc" + the team's two digits
        // + the frame's two.
        char name[16];
        // Choice 7 at picture 4 gives "cyc0704", and choice 11 at picture 29 gives "cyc1129".
        std::snprintf(name, sizeof name, "cyc%d%d%d%d", choice / 10 % 10, choice % 10, g_picture[team] / 10,
                      g_picture[team] % 10);
        // Advanced after the name is built, so picture 0 is shown first; 29 is followed by 0.
        g_picture[team] = static_cast<int16_t>((g_picture[team] + 1) % 30);
        wgt_bitmap_set(screen, widget, name);
    }
    return UI_GO_ON;
}

uint8_t NetCustomizeButton(Screen*, Widget*, uint8_t code, int32_t, void*, int32_t*) {
    NetGame* net = net_game();
    if (!net || code != UI_MSG_ACTIVATE) return UI_GO_ON;
    // The flag and the team are touched only if the other screen really opened.
    if (!ui_goto_screen(ui_world(), "2dw_SetupScreen")) return UI_GO_ON;
    g_customising = true;
    // Leaving the team puts the player among those without one, and the start test needs that list
    // empty, so the match cannot start while the player is away.
    if (const NetPlayerSlot* own = net_own_record(net)) {
        NetPlayerSlot copy = *own;
        send_own_switch(net, &copy, -1, -1, 1);
    }
    return UI_GO_ON;
}

uint8_t net_noop_control(Screen*, Widget*, uint8_t, int32_t, void*, int32_t*) { return UI_GO_ON; }

uint8_t net_forward_control(Screen* screen, Widget* widget, uint8_t code, int32_t a, void* p, int32_t* run_default) {
    *run_default = 0;
    // The widget's own procedure is called here, and run_default has been set to 0 so that the
    // caller does not run it a second time. A widget without a procedure ignores the message.
    if (widget->proc) widget->proc(screen, widget, code, a, p);
    return UI_GO_ON;
}

uint8_t net_forward_control2(Screen* screen, Widget* widget, uint8_t code, int32_t a, void* p,
                             int32_t* run_default) {
    return net_forward_control(screen, widget, code, a, p, run_default);
}
