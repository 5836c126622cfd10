// Network hooks over the current network game.
#include "net/net_hooks.h"

#include "2d_world/save.h"
#include "3d_world/player.h"
#include "3d_world/team.h"
#include "3d_world/world.h"
#include "3d_world/world_mode.h"
#include "core/game.h"
#include "core/options.h"
#include "core/res.h"
#include "devices/kbd.h"
#include "net/net_chat.h"
#include "net/net_game.h"
#include "net/net_lockstep.h"
#include "net/net_packet.h"

#include <cstring>

namespace {

// Nothing in these hooks clears this again, so the driver's set-up gets one match per run of the
// program.
bool g_setup_started = false;  // the driver's set-up has started its match
bool g_draw_once = true;       // the first frame after start-up is always drawn

// Both the load and the store of the profile run with this name in g_options. strncpy writes no
// terminator when the source fills the count, hence the explicit one.
void profile_name() {
    std::strncpy(g_options.player_name, "*NetPlayer", sizeof g_options.player_name - 1);
    g_options.player_name[sizeof g_options.player_name - 1] = '\0';
}

}  // namespace

int net_frame_count() { return net_game() ? net_game()->frame : -1; }

int net_load_profile() {
    if (!net_game()) return 1;
    opt_set_defaults();
    // Comes after the defaults, so that no default name replaces it.
    profile_name();
    save_load_profile(&g_game);
    return 1;
}

int net_shutdown() {
    if (NetGame* net = net_game()) {
        profile_name();
        save_store_profile(&g_game);
        // Sent while the game still exists, and three times, so that one lost copy does not
        // matter.
        for (int i = 0; i < 3; ++i) net_send_own_state(net, NET_REMOVE, nullptr, 1, 0, 1);
        net_game_destroy(net);
        mem_free(net);
        net_set_current(nullptr);
    }
    // The driver is detached even when no network game was running.
    net_driver_detach();
    net_forget_attach();
    return 1;
}

int net_driver_has_setup() {
    const NetComm* comm = net_comm();
    return net_game() && comm && comm->driver_setup == 1 ? 1 : 0;
}

// When the answer is 0, *code is left as it was.
int net_driver_setup_step(uint8_t* code) {
    NetGame* net = net_game();
    if (!net || !net_driver_has_setup()) return 0;
    if (!g_setup_started) {
        g_setup_started = true;
        net_start_match(net, &g_game);
        *code = RUN_NEXT;
    } else {
        *code = RUN_QUIT;
    }
    return 1;
}

// The two halves of a tick: sending closes the open frame, and the step opens the next one once
// every human in the arena has delivered the current frame.
int net_tick_send() { return net_game() ? net_send_step(net_game()) : 0; }
uint8_t net_tick_step() { return net_game() ? net_step(net_game()) : RUN_GO_ON; }

// Only a world held after frame 0 can go undrawn. With g_draw_once still set, a hold at frame 12
// is drawn once and then refused; a call without a network game uses up that one drawing too.
int net_may_draw(World3D* world) {
    NetGame* net = net_game();
    if (!net || !world || !world->net_hold || net->frame <= 0) {
        if (!net) g_draw_once = false;
        return 1;
    }
    if (!g_draw_once) return 0;
    g_draw_once = false;
    return 1;
}

// The newest held action comes out first. *code is written only if the world and the cycle are
// found, so the caller gives it a value beforehand.
int net_next_action(uint8_t* code) { return net_game() ? net_replay_action(net_game(), code) : 0; }

void net_filter_action(World3D* world, Player* player, uint8_t action, uint8_t device, float amount,
                       InputAction* binding, int* perform) {
    net_filter_action(net_game(), world, player, action, device, amount, binding, perform);
}

int net_key_input(const KeyName* row) {
    NetGame* net = net_game();
    if (!net || !row) return 0;
    if (kbd_is_down(NET_CHORD_MODIFIER)) {
        const NetPlayerSlot* own = net_own_record(net);
        if (!own) return 0;
        if (own->state == NET_STATE_ARENA) {
            // Only a request: the next new Position packet carries it and clears it, so that the
            // machines apply it at the same lockstep frame.
            if (row->index == NET_CHORD_ELIMINATE) net_req_eliminate = 1;
            if (row->index == NET_CHORD_POWER) net_req_power = 1;
        }
    }
    net_chat_key(net->chat, net, net->own_id, row->index, kbd_is_shifted_row(row) ? 1 : 0, 1);
    return 1;
}

int net_automap_allowed() {
    const NetPlayerSlot* own = net_own_record(net_game());
    return own && own->state == NET_STATE_OUT ? 0 : 1;
}

int net_send_pause(int flag) {
    NetGame* net = net_game();
    if (!net) return 0;
    uint8_t p[NET_SMALL_BYTES];
    net_small_make_pause(p, net->own_id, flag);
    net_send(net, p, sizeof p, 0, 1);
    // From here net_send_step opens no new frame, though a frame already sent may still be resent
    // to whoever lacks it.
    world_paused = flag;
    return 1;
}

int net_give_up() {
    NetGame* net = net_game();
    if (!net) return 0;
    net_send_own_state(net, NET_LEFT, nullptr, 0, 1, 1);
    return 1;
}

int net_level_end() {
    if (!net_game()) return 0;
    net_end_match(net_game());
    return 1;
}

// For the own cycle the first call marks it out and gives 1; a further call, when it is already
// out, announces that it left and gives 2.
int net_cycle_out(Player* player) {
    if (!net_game() || !player) return 2;
    return net_player_out(net_game(), player->net_id);
}

int net_credit_goal(int16_t scorer_id) {
    NetGame* net = net_game();
    NetComm* comm = net_comm();
    if (!net || !comm) return 0;
    const Player* scorer = net_find_cycle(net, scorer_id);
    // An unknown scorer changes no count, yet the goal is taken as handled.
    if (!scorer) return 1;
    for (int i = 0; i < NET_COMM_PLAYERS; ++i) {
        const Player* p = net_find_cycle(net, comm->player_ids[i]);
        // goals runs parallel to player_ids. With players on teams 0, 0 and 1, a goal by the first
        // adds one to the first two entries.
        if (p && p->team_index == scorer->team_index) comm->goals[i] += 1;
    }
    return 1;
}

int net_draw_chat() {
    if (!net_game()) return 0;
    net_chat_draw(net_game()->chat, net_game());
    return 1;
}

int net_overlay_height() {
    const auto* font = static_cast<const ResFont*>(res_open_type("GothicSmaller", RES_WIN_FONT, nullptr));
    if (!font) return 0;
    // Read before the release, as the font is not held afterwards.
    const int height = 2 * font->glyph_height;
    res_release("GothicSmaller");
    return height;
}

int net_overlay_columns() { return NET_CHAT_COLUMNS; }

int net_goal_target(World3D* world) {
    NetGame* net = net_game();
    if (!net) return world ? world->goal_limit : 0;
    if (net->goal_limit != 0) return net->goal_limit;
    // With no limit set, the highest goals_against serves as target, but never less than 1: 2, 5,
    // 3 gives 5, while -1, -4, -2 gives 1.
    int top = -500;
    for (int i = 0; world && world->score && i < static_cast<int>(world->team_count) && i < 3; ++i)
        if (world->score->goals_against[i] > top) top = world->score->goals_against[i];
    return top < 1 ? 1 : top;
}

// The NetGame itself stays allocated; net_shutdown frees it.
int net_quit_now() {
    if (!net_game()) return 0;
    net_quit(net_game());
    return 1;
}

int net_poll_briefly() {
    if (net_game()) net_poll(net_game(), 0.05f, nullptr);
    return 1;
}

int net_debug_print(const char*) { return 1; }

int net_log_collision(int id_a, int id_b, double a, double b, double c) {
    NetGame* net = net_game();
    NetComm* comm = net_comm();
    if (!net || !comm || comm->player_count < 1) return 1;
    const int first = comm->player_ids[0];
    // Only collisions that involve the first listed player are logged.
    if (id_a != first && id_b != first) return 1;
    NetLog* log = net_log_text(net_log_main(), "\n\n---- Collision ");
    log = net_log_text(net_log_number(net_log_text(net_log_number(log, id_a), " "), id_b), " ");
    log = net_log_text(net_log_number(net_log_text(net_log_number(net_log_text(net_log_number(log, a), " "), b), " "), c), "\n");
    const Player* pa = net_find_cycle(net, id_a);
    const Player* pb = net_find_cycle(net, id_b);
    // One number stands for the whole position, so differing places can look alike: (1, 2, 3) and
    // (3, 2, 1) both give 6. A missing cycle gives 0.
    const double sa = pa ? pa->obj.position.x + pa->obj.position.y + pa->obj.position.z : 0.0;
    const double sb = pb ? pb->obj.position.x + pb->obj.position.y + pb->obj.position.z : 0.0;
    net_log_text(net_log_number(net_log_text(net_log_number(net_log_text(log, "My loc[0] = "), sa), ", loc[1] = "), sb), "\n");
    return 1;
}
