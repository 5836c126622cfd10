// Lockstep frames: the start of a match, the send and step of every tick,
// the application of Position packets, the stored packets that serve resend
// requests, early packets, the end of a match and the local input actions.
#include "net/net_lockstep.h"

#include "3d_world/camera.h"
#include "3d_world/magnet.h"
#include "3d_world/maths.h"
#include "3d_world/player.h"
#include "3d_world/render.h"
#include "3d_world/team.h"
#include "3d_world/weapon.h"
#include "3d_world/world.h"
#include "3d_world/world_mode.h"
#include "ai/ai.h"
#include "core/err.h"
#include "core/game.h"
#include "core/input.h"
#include "core/level.h"
#include "core/res.h"
#include "devices/clock.h"
#include "net/net_chat.h"
#include "net/net_game.h"
#include "net/net_packet.h"
#include "platform/kit3d/rw.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

int32_t net_fire = 0;
int32_t net_magnet = 0;
int32_t net_req_eliminate = 0;
int32_t net_req_power = 0;

namespace {

// A held world re-sends its own Position this often; a presence or a missing
// frame is waited for at most this long in one tick.
constexpr double kResendSeconds = 2 * NET_FRAME_SECONDS;

template <class Fn>
void for_each_slot(NetGame* net, Fn fn) {
    for (NetTeam& team : net->teams)
        for (NetPlayerSlot& s : team.slots) fn(s);
}

template <class Fn>
void for_each_world_player(World3D* world, Fn fn) {
    for (uint32_t t = 0; world->teams && t < world->team_count; ++t) {
        Team* team = world->teams[t];
        for (uint32_t j = 0; team && j < team->player_count; ++j)
            if (Player* p = team_player(team, j)) fn(p);
    }
}

void request_frame(NetGame* net, int32_t frame) {
    uint8_t p[NET_REQUEST_BYTES];
    net_packet_begin(p, sizeof p, NET_REQUEST_STORED, net->own_id);
    net_request_set_frame(p, frame);
    net_send(net, p, sizeof p, 0, 1);
}

// The newest own frame stored, or -1 when none is.
int32_t newest_stored(const NetGame* net) {
    int32_t newest = -1;
    for (const NetStoredPacket& s : net->stored)
        if (s.frame > newest) newest = s.frame;
    return newest;
}

void draw(World3D* world) {
    if (world) render_frame(world);
}

// The frame a machine waits for is asked for again at most twice a frame:
// early packets arrive at every poll while a frame is missing.
constexpr double kRequestSeconds = NET_FRAME_SECONDS / 2;

void ask_for(NetGame* net, int32_t frame) {
    const double now = net_now();
    if (frame == net->request_frame && now - net->request_time < kRequestSeconds && now >= net->request_time) return;
    net->request_frame = frame;
    net->request_time = now;
    request_frame(net, frame);
}

int slot_in_team(const Player* p) {
    for (uint32_t j = 0; p->team && j < p->team->player_count; ++j)
        if (team_player(p->team, j) == p) return static_cast<int>(j);
    return -1;
}

// An early packet of that sender for that frame is in the queue already.
bool waiting_for(const NetGame* net, int sender, int32_t frame) {
    for (int i = 0; i < net->future_count; ++i)
        if (net->future_length[i] == NET_POSITION_BYTES && net_packet_kind(net->future[i]) == NET_POSITION &&
            net_packet_sender(net->future[i]) == sender && net_position_frame(net->future[i]) == frame)
            return true;
    return false;
}

// The sender of a packet is the host (the highest human id of the slots).
bool from_host(NetGame* net, int sender) { return sender == net_host_id(net); }

}  // namespace

World3D* net_world(NetGame* net) { return net && net->game ? world_current(net->game) : nullptr; }

// ---- the start of a match --------------------------------------------------

int net_load_arena_levels(NetGame* net, Game*, Level** list) {
    char name[32];
    std::snprintf(name, sizeof name, "ArenaMapping%d", net->arena);
    const auto* text = static_cast<const char*>(res_open(name, nullptr));
    if (!text) {
        err_message_screen(6, nullptr, -1);
        return 0;
    }
    // The world number; after it the mapping may name the level's song and
    // sample bank, so that a network match has its music as the game's own
    // levels do.
    char* rest = nullptr;
    const long number = std::strtol(text, &rest, 10);
    char song[LEVEL_NAME_CHARS + 1] = "", bank[LEVEL_NAME_CHARS + 1] = "";
    std::sscanf(rest, "%50s %50s", song, bank);
    res_release(name);
    WorldEntry* entry = number >= 0 && number < 100 ? game_new_arena_world(static_cast<int>(number), 0, 0) : nullptr;
    if (!entry) {
        err_message_screen(7, nullptr, -1);
        return 0;
    }
    Level* level = level_new(&entry, 1, 3);
    if (!level) {
        mem_free(entry);
        err_message_screen(8, nullptr, -1);
        return 0;
    }
    std::strcpy(level->song, song);
    std::strcpy(level->sample_bank, bank);
    list[0] = level;
    list[1] = list[2] = nullptr;
    return 1;
}

int net_free_team_list(NetGame*, Game*, Team** list) {
    for (int t = 0; t < 3; ++t) list[t] = nullptr;
    return 1;
}

int net_build_teams(NetGame* net, Game* game, Team** list) {
    if (game_load_teams(game, net_team_size(net, 0)) < 0) {
        err_message_screen(9, nullptr, -1);
        return 0;
    }
    for (int t = 0; t < 3; ++t) {
        const int choice = net->teams[t].choice;
        // Two sides cannot be played by one team.
        bool twice = false;
        for (int u = 0; u < t; ++u) twice = twice || net->teams[u].choice == choice;
        Team* team = choice >= 0 && !twice ? game_team(game, static_cast<uint32_t>(choice)) : nullptr;
        if (!team) {
            err_message_screen(9, nullptr, -1);
            return net_free_team_list(net, game, list) * 0;
        }
        if (team_create_players(team) < 0) {
            err_message_screen(10, nullptr, -1);
            return net_free_team_list(net, game, list) * 0;
        }
        uint32_t j = 0;
        for (const NetPlayerSlot& s : net->teams[t].slots) {
            if (s.kind == NET_KIND_EMPTY) continue;
            Player* p = team_player(team, j++);
            if (!p) break;
            p->net_id = s.id;
            p->control = s.kind == NET_KIND_LOCAL ? CONTROL_LOCAL : s.kind == NET_KIND_REMOTE ? CONTROL_REMOTE
                                                                                            : CONTROL_COMPUTER;
        }
        list[t] = team;
    }
    return 1;
}

int net_start_match(NetGame* net, Game* game) {
    math_seed_random(6);
    if (game->levels.count > 0 || game->level_count > 0) game_free_levels(game);
    Level* levels[3] = {nullptr, nullptr, nullptr};
    Team* teams[3] = {nullptr, nullptr, nullptr};
    auto fail = [&] {
        for (Level* level : levels) level_free(level);
        game_free_levels(game);
        return 0;
    };
    if (!net_load_arena_levels(net, game, levels)) return 0;
    if (!net_build_teams(net, game, teams)) return fail();
    Level** copy = static_cast<Level**>(mem_get(3 * sizeof(Level*)));
    std::memcpy(copy, levels, sizeof levels);
    const int set = game_set_levels(game, 2, copy, 3);
    mem_free(copy);
    if (set < 0) {
        err_message_screen(5, nullptr, -1);
        return fail();
    }
    for (Level*& level : levels) level = nullptr;  // the game owns them now
    if (game_set_triad(game, 3) < 0 ||
        game_set_triad_teams(game, static_cast<uint32_t>(net->teams[0].choice),
                             static_cast<uint32_t>(net->teams[1].choice),
                             static_cast<uint32_t>(net->teams[2].choice)) < 0) {
        err_message_screen(5, nullptr, -1);
        game_free_levels(game);
        return 0;
    }
    net->game = game;
    Player* own = net_find_cycle(net, net->own_id);
    if (!own || !own->team || player_select_local(game, own->team->game_index, slot_in_team(own)) < 0) {
        net->game = nullptr;
        game_free_levels(game);
        return 0;
    }
    const double now = net_now();
    for_each_slot(net, [&](NetPlayerSlot& s) {
        s.last_frame = -1;
        s.last_time = now;
        if (s.id == net->own_id && s.id >= 0) s.state = NET_STATE_ARENA;
        if (s.kind == NET_KIND_REMOTE)
            if (Player* p = net_find_cycle(net, s.id)) p->control = CONTROL_REMOTE;
    });
    for (NetStoredPacket& s : net->stored) s.frame = -1;
    net->rate = 10;
    net->rate_time = now;
    net->action_count = 0;
    net->frame = 0;
    net->match_start = now;
    net_hold_world(net);
    net->frame_open = 0;
    net->first_sync_done = 0;
    net->open_time = now;
    net->ready_time = -1e9;
    net->future_count = 0;
    net->request_frame = -1;
    net_fire = net_magnet = net_req_eliminate = net_req_power = 0;
    net_chat_clear(net->chat);
    return 1;
}

// ---- one tick --------------------------------------------------------------

void net_hold_world(NetGame* net) {
    World3D* world = net_world(net);
    if (world && !world->net_hold) {
        world->net_hold = 1;
        net->hold_time = net_now();
    }
}

void net_release_world(NetGame* net) {
    if (World3D* world = net_world(net)) world->net_hold = 0;
}

int net_world_held(NetGame* net) {
    World3D* world = net_world(net);
    return world ? world->net_hold : 0;
}

int net_all_frames_in(NetGame* net) {
    for (const NetTeam& team : net->teams)
        for (const NetPlayerSlot& s : team.slots)
            if (net_is_human(s) && s.state == NET_STATE_ARENA && s.last_frame < net->frame) return 0;
    return 1;
}

int net_all_present(NetGame* net) {
    if (net->frame > 0 || net->first_sync_done) return 1;
    World3D* world = net_world(net);
    for (const NetTeam& team : net->teams)
        for (const NetPlayerSlot& s : team.slots) {
            if (s.kind != NET_KIND_REMOTE || s.state == NET_STATE_ARENA || s.state == NET_STATE_OUT) continue;
            const Player* p = net_find_cycle(net, s.id);
            if (!p || p->world != world) continue;
            NetLog* log = net_log_number(net_log_text(net_log_main(), "Waiting for "), s.id);
            net_log_text(net_log_text(net_log_text(log, ", alias "), s.name), ".\n");
            return 0;
        }
    return 1;
}

void net_signal_ready(NetGame* net) {
    World3D* world = net_world(net);
    // Announced at the game's pace rather than on every turn of the loop.
    const double now = net_now();
    if (now - net->ready_time < NET_FRAME_SECONDS && now >= net->ready_time) return;
    net->ready_time = now;
    if (world) {
        bool lower_in = true, higher_in = false;
        for (const NetTeam& team : net->teams)
            for (const NetPlayerSlot& s : team.slots) {
                if (s.kind != NET_KIND_REMOTE) continue;
                if (s.id < net->own_id && s.state != NET_STATE_ARENA) lower_in = false;
                if (s.id > net->own_id && s.state == NET_STATE_ARENA) higher_in = true;
            }
        if (lower_in && !higher_in) {
            net_send_own_state(net, NET_IN_ARENA, nullptr, 0, 0, 1);
            net_send_own_state(net, NET_IN_ARENA, nullptr, 0, 0, 1);
        }
    }
    draw(world);
}

void net_end_first_sync(NetGame* net) {
    net_chat_clear(net->chat);
    for_each_slot(net, [&](NetPlayerSlot& s) {
        Player* p = net_find_cycle(net, s.id);
        if (!p) return;
        if (s.kind == NET_KIND_REMOTE) s.state = NET_STATE_ARENA;
        p->obj.speed = p->obj.turn = 0.0;
        if (auto* plan = static_cast<AiPlan*>(p->obj.ai_state)) plan->speed = plan->turn = 0.0;
    });
    draw(net_world(net));
    net_log_text(net_log_main(), "End of first frame sync.\n");
}

int net_send_step(NetGame* net) {
    World3D* world = net_world(net);
    if (!world || world->transition) return 0;
    if (!net_all_present(net)) {
        net_signal_ready(net);
        return 1;
    }
    NetPlayerSlot* own = net_own_record(net);
    const bool sent = own && own->last_frame >= net->frame;
    if (world->net_hold && sent && net_now() - net->hold_time < kResendSeconds) return 0;
    // A paused machine opens no new frame, so every machine stops at the same one.
    if (world_paused && !sent) return 0;
    net->hold_time = net_now();
    if (own) net_send_position(own, net);
    // The presence of the first frame is announced again with its resends:
    // one lost announcement must not leave a machine waiting for ever.
    if (sent && net->frame == 0) net_send_own_state(net, NET_IN_ARENA, nullptr, 0, 0, 1);
    if (!sent) draw(world);
    net->frame_open = 0;
    return 1;
}

namespace {

// Frames open on a beat of one frame's time, so that a match runs at the
// game's speed however fast the machines are: a frame waits for its beat; a
// frame that missed it by a whole frame or more starts the beat anew.
void pace(NetGame* net) {
    const double beat = net->open_time + NET_FRAME_SECONDS;
    while (clock_is_started() && net_now() < beat && net_now() >= net->open_time) clock_idle();
    net->open_time = net_now() - beat < NET_FRAME_SECONDS ? beat : net_now();
}

void advance(NetGame* net, World3D* world) {
    NetPlayerSlot* own = net_own_record(net);
    if (own && own->last_frame < net->frame) net_send_position(own, net);
    for_each_world_player(world, [&](Player* p) { p->frame_time[0] = p->frame_time[1] = p->frame_time[2] = world->dt; });
    if (net->frame == 0)
        for_each_slot(net, [&](NetPlayerSlot& s) {
            if (Player* p = net_find_cycle(net, s.id)) p->obj.speed = p->obj.turn = 0.0;
        });
    pace(net);
    net_log_ai(net);
    net->frame += 1;
    net_release_world(net);
    net->frame_open = 1;
    world->dt = NET_FRAME_SECONDS;
    net_update_rate(net);
}

}  // namespace

uint8_t net_step(NetGame* net) {
    World3D* world = net_world(net);
    if (!world) return RUN_GO_ON;
    if (world->transition) return world_step(world);
    net_poll(net, 0.0f, nullptr);
    world->contained = 0;
    if (!net_all_present(net)) {
        net_hold_world(net);
        net_poll(net, static_cast<float>(NET_FRAME_SECONDS), nullptr);
        return net_check_match_end(net);
    }
    if (!net->first_sync_done) {
        net->ready_time = -1e9;  // this announcement is never held back
        net_signal_ready(net);
        net->first_sync_done = 1;
        net_end_first_sync(net);
        net_release_world(net);
    }
    // The frame advances once every human in the arena has reached it; until
    // then the machine waits for the missing packets, at most until its own
    // Position is due again, looking at the early packets (and asking for
    // what they show missing) twice a frame.
    for (;;) {
        if (net_all_frames_in(net)) {
            advance(net, world);
            break;
        }
        net_hold_world(net);
        const NetPlayerSlot* own = net_own_record(net);
        if (own && own->state == NET_STATE_ARENA && own->last_frame < net->frame) break;
        const double now = net_now();
        const double left = net->hold_time + kResendSeconds - now;
        if (!clock_is_started() || left <= 0.0 || now < net->hold_time) break;
        net_poll(net, static_cast<float>(std::min(left, kRequestSeconds)), nullptr);
    }
    uint8_t code = net_check_match_end(net);
    if (code == RUN_GO_ON) code = world_step(world);
    return code;
}

// ---- Position packets ------------------------------------------------------

int net_send_position(NetPlayerSlot* slot, NetGame* net) {
    if (slot->kind != NET_KIND_LOCAL && slot->kind != NET_KIND_BOT) return 1;
    World3D* world = net_world(net);
    Player* cycle = net_find_cycle(net, slot->id);
    if (!world || !cycle) return 0;
    // A frame already sent goes again exactly as it went: whoever missed it
    // must apply the same controls as everybody else.
    const uint8_t* stored = nullptr;
    int16_t length = 0;
    if (net_find_stored(net, &stored, &length, net->frame)) {
        net_send(net, stored, length, 0, 1);
        return 1;
    }
    // The frame before goes again ahead of this one: whoever lost it has it
    // a frame later without asking for it (everybody else ignores it).
    if (net_find_stored(net, &stored, &length, net->frame - 1)) net_send(net, stored, length, 0, 1);
    uint8_t p[NET_POSITION_BYTES];
    net_packet_begin(p, sizeof p, NET_POSITION, slot->id);
    net_position_set_controls(p, cycle, net_req_eliminate, net_req_power, net_fire, net_magnet);
    net_position_set_frame(p, net->frame);
    net_position_set_rate(p, net->rate);
    net_position_set_aim(p, cycle->weapon);
    // The fire control holds for one frame, asserted again by every start of
    // fire performed (each press, or each poll while a held binding fires):
    // the bindings need no end of fire, and a flag that stayed up would fire
    // every frame, or one shot for the whole match.
    net_req_eliminate = net_req_power = net_fire = 0;
    p[11] = net_position_checksum(p);
    // Twice, as the presence is announced: one copy lost alone costs nobody a
    // wait, and every machine ignores the second.
    net_send(net, p, sizeof p, 0, 1);
    net_send(net, p, sizeof p, 0, 1);
    net_apply_position(slot, net, p);
    net_store_sent(net, p, sizeof p, net->frame);
    net_log_text(net_log_number(net_log_text(net_log_main(), "s"), net->frame), ".\n");
    return 1;
}

int net_apply_position(NetPlayerSlot* slot, NetGame* net, const uint8_t* p) {
    const int32_t f = net_position_frame(p);
    if (f < net->frame || f <= slot->last_frame) return 0;
    if (f > net->frame) {
        net_queue_future(net, p, NET_POSITION_BYTES);
        if (net_all_frames_in(net)) {
            net_wake(net);
            return 1;
        }
        // A later frame of a player whose frame this machine still lacks
        // shows that frame lost on the way: it is asked for at once. Any
        // other machine a frame ahead is no sign of a loss until the frame
        // has been waited for a while: the missing packets may be on their way.
        const bool skipped = slot->last_frame < net->frame && !waiting_for(net, net_packet_sender(p), net->frame);
        if (skipped || net_now() - net->open_time >= kRequestSeconds || net_now() < net->open_time)
            ask_for(net, net->frame);
        NetLog* log = net_log_number(net_log_text(net_log_main(), "REQUEST: GOT A BIGGER FRAME: "), f);
        net_log_text(net_log_number(net_log_text(log, " .. m_n3dFrames = "), net->frame), ".\n");
        return 1;
    }
    World3D* world = net_world(net);
    if (!world) return 0;
    if (net_position_checksum(p) != p[11]) {
        net_log_text(net_log_main(), "Checksum error!!!!!!!  Requesting resend.\n");
        ask_for(net, net->frame);
        return 0;
    }
    Player* cycle = net_find_cycle(net, net_packet_sender(p));
    if (!cycle) return 0;
    slot->last_frame = f;
    slot->last_time = net_now();
    net_position_apply_controls(p, world, cycle, net);
    net_position_apply_aim(p, cycle->weapon);
    if (net_position_rate(p) > net->rate) net->rate = static_cast<uint8_t>(net_position_rate(p));
    if (net_all_frames_in(net)) net_wake(net);
    return 1;
}

void net_position_apply_controls(const uint8_t* p, World3D* world, Player* cycle, NetGame* net) {
    const uint8_t flags = p[5];
    cycle->direct_steer = (flags & NET_FLAG_DIRECT) ? 1 : 0;
    cycle->jump_request = (flags & NET_FLAG_JUMP) ? 1 : 0;
    cycle->obj.turn = net_decode_turn(static_cast<uint16_t>(net_get16(p + 8)));
    cycle->obj.speed = net_decode_speed(p[10]);
    const int sender = net_packet_sender(p);
    // Taking the computer players out of play is the host's to ask; a cycle's
    // own power is its own.
    if ((flags & NET_FLAG_ELIMINATE) && from_host(net, sender)) net_eliminate_bots(net, sender);
    if (flags & NET_FLAG_POWER) net_max_power(net, sender);
    if (Weapon* w = cycle->weapon) {
        if ((flags & NET_FLAG_FIRE) && w->released && w->fire) w->fire(world, w, nullptr);
        if (!(flags & NET_FLAG_FIRE) && !w->released && w->deactivate) w->deactivate(world, w, nullptr);
    }
    if (Magnet* m = cycle->magnet) {
        if ((flags & NET_FLAG_MAGNET) && !m->on) magnet_on(cycle, 1);
        if (!(flags & NET_FLAG_MAGNET) && m->on) magnet_off(cycle, 1);
    }
}

int net_eliminate_bots(NetGame* net, int sender) {
    World3D* world = net_world(net);
    if (!world) return 1;
    net_chat_add(net->chat, net, "I cheated and eliminated AI players!", sender, 1, 1);
    for_each_slot(net, [&](NetPlayerSlot& s) {
        if (s.kind != NET_KIND_BOT) return;
        if (Player* p = net_find_cycle(net, s.id)) player_leave_play(world, p);
    });
    return 1;
}

int net_max_power(NetGame* net, int sender) {
    if (Player* p = net_find_cycle(net, sender)) p->obj.power = p->obj.max_power;
    net_chat_add(net->chat, net, "I cheated on power!", sender, 1, 1);
    return 1;
}

// ---- stored and early packets ----------------------------------------------

int net_store_sent(NetGame* net, const uint8_t* packet, int16_t length, int32_t frame) {
    for (const NetStoredPacket& s : net->stored)
        if (s.frame == frame) return 1;
    int pick = 0;
    int32_t smallest = 8388608;
    for (int i = 0; i < NET_STORED_PACKETS; ++i)
        if (net->stored[i].frame < smallest) {
            smallest = net->stored[i].frame;
            pick = i;
        }
    NetStoredPacket& s = net->stored[pick];
    const int16_t n = length < 0 ? 0 : (length > 256 ? 256 : length);
    std::memcpy(s.data, packet, static_cast<size_t>(n));
    s.length = n;
    s.frame = frame;
    return 1;
}

int net_find_stored(NetGame* net, const uint8_t** packet, int16_t* length, int32_t frame) {
    for (const NetStoredPacket& s : net->stored)
        if (s.frame == frame && s.length == NET_POSITION_BYTES) {
            *packet = s.data;
            *length = s.length;
            return 1;
        }
    return 0;
}

int net_serve_request(NetGame* net, const uint8_t* p) {
    // Only a machine that plays in the arena sends Positions to serve.
    const NetPlayerSlot* own = net_own_record(net);
    if (!net_in_arena(net) || !own || own->state != NET_STATE_ARENA) return 0;
    const int32_t f = net_request_frame(p);
    const uint8_t* stored = nullptr;
    int16_t length = 0;
    if (net_find_stored(net, &stored, &length, f)) {
        if (NetComm* comm = net_comm()) comm->resent += 1;
        net_send(net, stored, length, 0, 1);
        return 1;
    }
    // A frame this machine has not reached yet is sent when it gets there.
    if (f > newest_stored(net)) return 0;
    // Only a player this machine waits for, still short of that frame, can
    // need it: a request delayed in the network, or one from a player out of
    // the arena (whom nobody waits for), asks for a frame long past.
    const NetPlayerSlot* asker = net_find_player(net, net_packet_sender(p), nullptr, nullptr, nullptr);
    if (!asker || !net_is_human(*asker) || asker->state != NET_STATE_ARENA || asker->last_frame > f) return 0;
    NetLog* log = net_log_number(net_log_text(net_log_main(), "\n\n** KICKING "), net->own_id);
    log = net_log_text(log, " out of the game. **\n");
    log = net_log_number(net_log_text(net_log_number(log, f), " was requested by "), net_packet_sender(p));
    log = net_log_text(net_log_number(net_log_text(log, ", I'm on frame "), net->frame), ".\n");
    log = net_log_text(log, "I have frames ");
    for (const NetStoredPacket& s : net->stored) log = net_log_text(net_log_number(log, s.frame), "  ");
    net_log_text(log, "\n\n");
    net_chat_add(net->chat, net, "Network sync error, exiting game.", net->own_id, 1, 0);
    net_send_own_state(net, NET_LEFT, nullptr, 0, 1, 1);
    return 0;
}

int net_queue_future(NetGame* net, const uint8_t* packet, int16_t length) {
    for (int i = 0; i < net->future_count; ++i)
        if (length >= 0 && std::memcmp(net->future[i], packet, static_cast<size_t>(length)) == 0) return 0;
    return net_queue_push(net, packet, length);
}

int net_queue_push(NetGame* net, const uint8_t* packet, int16_t length) {
    if (net->future_count >= NET_FUTURE_PACKETS || length >= NET_PACKET_MAX || length < 0) return 0;
    std::memcpy(net->future[net->future_count], packet, static_cast<size_t>(length));
    net->future_length[net->future_count] = length;
    net->future_count += 1;
    net_wake(net);
    return 1;
}

// ---- the end of a match ----------------------------------------------------

uint8_t net_check_match_end(NetGame* net) {
    World3D* world = net_world(net);
    if (!world) return RUN_GO_ON;
    bool playing = false;
    for (const NetTeam& team : net->teams)
        for (const NetPlayerSlot& s : team.slots)
            if (net_is_human(s) && s.state == NET_STATE_ARENA) playing = true;
    const NetPlayerSlot* own = net_own_record(net);
    if (own && own->state != NET_STATE_ARENA && own->state != NET_STATE_OUT) playing = false;
    world->goal_limit = net->goal_limit;
    world->time_limit = 0.0;
    // The time limit counts lockstep frames, so every machine ends the match
    // at the same frame whatever its clock says.
    const bool time_up = net->time_limit > 0 && net->frame * NET_FRAME_SECONDS / 60.0 > net->time_limit;
    if ((time_up || !playing) && !world->transition) {
        world->last_time = net_now();
        world_end_game(world);
    }
    return RUN_GO_ON;
}

int net_update_rate(NetGame* net) {
    if (net->frame % 10 != 0 || net->frame == 0) return 1;
    const double now = net_now();
    const double elapsed = now - net->rate_time;
    if (elapsed > 0.0) {
        const double r = 10.0 / elapsed;
        const int v = r < 255.0 ? static_cast<int>(r) & 0xFF : 255;
        net->rate = static_cast<uint8_t>(v < 6 ? 6 : v);
    } else {
        net->rate = 255;  // ten frames in no measurable time
    }
    net->rate_time = now;
    return 1;
}

int net_end_match(NetGame* net) {
    // Called as the level ends, when its current world may have moved on.
    World3D* world = net_world(net);
    if (!world && net->game)
        if (Level* level = game_level(net->game, net->game->current_level))
            for (uint32_t w = 0; w < level->world_count && !world; ++w) world = level_world3d(level_world(level, w));
    if (!world) return 1;
    for_each_world_player(world, [](Player* p) { p->net_id = -1; });
    net_send_own_state(net, NET_LEFT, nullptr, 0, 0, 1);
    return 1;
}

int net_quit(NetGame* net) {
    net_send_own_state(net, NET_REMOVE, nullptr, 0, 0, 1);
    net_clear_slots(net);
    return 1;
}

int net_player_out(NetGame* net, int id) {
    NetPlayerSlot* r = net_find_player(net, id, nullptr, nullptr, nullptr);
    if (!r) return 1;
    if (id != net->own_id) {
        r->state = NET_STATE_OUT;
        return 1;
    }
    if (r->state == NET_STATE_ARENA) {
        net_send_own_state(net, NET_OUT_OF_ARENA, nullptr, 0, 0, 1);
        net_send_own_state(net, NET_OUT_OF_ARENA, nullptr, 0, 0, 1);
        r->state = NET_STATE_OUT;
        // The player watches from above from now on.
        if (g_view.follow) {
            g_view.follow = 0;
            if (g_view.camera) rw_camera_set_background(g_view.camera, 0.0f, 0.0f, 0.0f);
        }
        return 1;
    }
    if (r->state == NET_STATE_OUT) {
        net_send_own_state(net, NET_LEFT, nullptr, 0, 0, 1);
        net_send_own_state(net, NET_LEFT, nullptr, 0, 1, 1);
        net_poll(net, 0.0f, nullptr);
        return 2;
    }
    return 1;
}

void net_log_ai(NetGame* net) {
    for_each_slot(net, [&](NetPlayerSlot& s) {
        if (s.kind != NET_KIND_BOT) return;
        const Player* p = net_find_cycle(net, s.id);
        if (!p) return;
        NetLog* log = net_log_text(net_log_number(net_log_text(net_log_ai_stream(), "Frame "), net->frame),
                                   " ------------------------------------\n");
        const Vec3& at = p->obj.position;
        log = net_log_text(net_log_number(net_log_text(log, "AI Player "), s.id), "'s loc[0] = ");
        log = net_log_text(net_log_number(log, at.x + at.y + at.z), ".\n");
        const auto* plan = static_cast<const AiPlan*>(p->obj.ai_state);
        net_log_text(net_log_number(net_log_text(log, "State = "), plan ? plan->action : 0), ".\n\n");
    });
}

// ---- local input actions ---------------------------------------------------

int net_queue_action(NetGame* net, World3D*, Player* cycle, uint8_t action, uint8_t device, float amount,
                     InputAction* binding) {
    if (net->action_count + 1 >= NET_HELD_ACTIONS) return 0;
    if (action < ACT_SIZE_VIEWPORT || action > ACT_EXIT_LEVEL || action == ACT_PAUSE || action == ACT_EXIT_ARENA)
        return 0;
    NetAction& a = net->actions[net->action_count++];
    a = NetAction{cycle ? cycle->net_id : static_cast<int16_t>(-1), action, device, amount, binding};
    return 1;
}

int net_replay_action(NetGame* net, uint8_t* code) {
    if (!net->frame_open || net->action_count <= 0) return 0;
    const NetAction a = net->actions[--net->action_count];
    World3D* world = net_world(net);
    Player* cycle = net_find_cycle(net, a.player_id);
    // The action passed its binding's repeat interval when it was taken;
    // replayed without the binding, that interval does not refuse it again.
    if (world && cycle) *code = input_perform_action(world, cycle, a.action, a.device, a.amount, nullptr);
    return 1;
}

void net_filter_action(NetGame* net, World3D* world, Player* cycle, uint8_t action, uint8_t device, float amount,
                       InputAction* binding, int* perform) {
    if (!net) return;
    NetChatLine* line = nullptr;
    if (device == DEV_KEYBOARD && net_chat_find(net->chat, net, net->own_id, 1, &line)) {
        *perform = 0;
        return;
    }
    const bool open = net->frame_open != 0;
    const bool running = open && !(world && world->net_hold);
    const bool own = cycle && cycle->net_id == net->own_id && net->own_id >= 0;
    auto hold_back = [&] {
        net_queue_action(net, world, cycle, action, device, amount, binding);
        *perform = 0;
    };
    switch (action) {
    case ACT_TILT_ABSOLUTE:
    case ACT_TILT_DISPLACE:
    case ACT_PAN_ABSOLUTE:
    case ACT_PAN_DISPLACE:
    case ACT_REVOLVE_ABSOLUTE:
    case ACT_REVOLVE_DISPLACE:
    case ACT_CENTER_CAMERA:
    case ACT_EXIT_ARENA:
    case ACT_EXIT_GAME:
        if (!open) *perform = 0;
        break;
    case ACT_HORZ_DISPLACE:
    case ACT_HORZ_ABSOLUTE:
    case ACT_ACCEL_DISPLACE:
    case ACT_ACCEL_ABSOLUTE:
    case ACT_JUMP:
        if (!open) hold_back();
        else if (!running) *perform = 0;
        break;
    case ACT_WEAPON_START_FIRE:
    case ACT_WEAPON_END_FIRE:
        if (!open) hold_back();
        else if (!running) *perform = 0;
        else if (own) {
            net_fire = action == ACT_WEAPON_START_FIRE ? 1 : 0;
            *perform = 0;
        }
        break;
    case ACT_TOGGLE_MAGNET:
        if (!open) hold_back();
        else if (!running) *perform = 0;
        else if (own) {
            net_magnet = net_magnet ? 0 : 1;
            *perform = 0;
        }
        break;
    case ACT_PAUSE: *perform = 0; break;
    default: break;  // the view size, the map view, leaving the level and snapshots
    }
}
