// Lockstep: every machine runs the whole match and advances the world by one
// fixed frame only once it holds every human player's controls of that
// frame. The start of a match, the per-tick send and step, the six stored
// packets that serve resend requests, the queue of early packets, the end of
// the match and the filter of local input actions.
#pragma once

#include <cstdint>

struct NetGame;
struct NetPlayerSlot;
struct Game;
struct Level;
struct Player;
struct Team;
struct World3D;
struct InputAction;

// One lockstep frame of play.
constexpr double NET_FRAME_SECONDS = 0.1;

// The local controls that reach the cycle only through the next Position:
// fire for the one Position after a start of fire, the magnet until toggled.
extern int32_t net_fire;
extern int32_t net_magnet;
// One-shot requests of the hidden chord, cleared after each Position sent.
extern int32_t net_req_eliminate;
extern int32_t net_req_power;

// The world of the match, or null.
World3D* net_world(NetGame* net);

int net_start_match(NetGame* net, Game* game);
int net_send_step(NetGame* net);
uint8_t net_step(NetGame* net);
int net_send_position(NetPlayerSlot* slot, NetGame* net);
int net_apply_position(NetPlayerSlot* slot, NetGame* net, const uint8_t* packet);
void net_position_apply_controls(const uint8_t* packet, World3D* world, Player* cycle, NetGame* net);
int net_store_sent(NetGame* net, const uint8_t* packet, int16_t length, int32_t frame);
int net_find_stored(NetGame* net, const uint8_t** packet, int16_t* length, int32_t frame);
int net_queue_future(NetGame* net, const uint8_t* packet, int16_t length);
int net_queue_push(NetGame* net, const uint8_t* packet, int16_t length);
uint8_t net_check_match_end(NetGame* net);
int net_all_frames_in(NetGame* net);
int net_update_rate(NetGame* net);
int net_all_present(NetGame* net);
void net_signal_ready(NetGame* net);
void net_end_first_sync(NetGame* net);
void net_hold_world(NetGame* net);
void net_release_world(NetGame* net);
int net_world_held(NetGame* net);
int net_end_match(NetGame* net);
int net_quit(NetGame* net);
int net_player_out(NetGame* net, int id);
int net_queue_action(NetGame* net, World3D* world, Player* cycle, uint8_t action, uint8_t device, float amount,
                     InputAction* binding);
int net_replay_action(NetGame* net, uint8_t* code);
void net_filter_action(NetGame* net, World3D* world, Player* cycle, uint8_t action, uint8_t device, float amount,
                       InputAction* binding, int* perform);
int net_eliminate_bots(NetGame* net, int sender);
int net_max_power(NetGame* net, int sender);
int net_load_arena_levels(NetGame* net, Game* game, Level** list);
int net_build_teams(NetGame* net, Game* game, Team** list);
int net_free_team_list(NetGame* net, Game* game, Team** list);
void net_log_ai(NetGame* net);
// The RequestStoredPacket handler.
int net_serve_request(NetGame* net, const uint8_t* packet);
