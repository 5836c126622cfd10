// The network hooks: what the rest of the game calls, network game or not.
// Without a network game each does nothing or answers a neutral value.
#pragma once

#include <cstdint>

struct Player;
struct World3D;
struct KeyName;
struct InputAction;

int net_frame_count();
int net_load_profile();
int net_shutdown();
int net_driver_has_setup();
// The 2D world's frame with a set-up the driver supplied: the first call
// starts the match (code 3), every later one ends the program (code 0).
int net_driver_setup_step(uint8_t* code);
int net_tick_send();
uint8_t net_tick_step();
// Whether the frame may be drawn: 1 without a network game.
int net_may_draw(World3D* world);
// A replayed action's runner code; 0 when none is held.
int net_next_action(uint8_t* code);
// Sees an action before it is performed; *perform becomes 0 when the network
// takes it. Without a network game nothing changes.
void net_filter_action(World3D* world, Player* player, uint8_t action, uint8_t device, float amount,
                       InputAction* binding, int* perform);
// A key press of the poll for the chat line; 0 when not taken.
int net_key_input(const KeyName* row);
// Whether the map view may give way to the follow view: 1 without a network game.
int net_automap_allowed();
int net_send_pause(int flag);
// The local player gives up the level in a network game: it leaves the match
// (the others see it leave the action). 0 without a network game.
int net_give_up();
int net_level_end();
// 2 without a network game: the caller goes on.
int net_cycle_out(Player* player);
// A goal scored by the cycle of network id scorer_id is counted for its team's
// players; 0 without a network game.
int net_credit_goal(int16_t scorer_id);
int net_draw_chat();
// The text overlay's height in pixels: two lines of its font.
int net_overlay_height();
int net_overlay_columns();
int net_goal_target(World3D* world);
int net_quit_now();
int net_poll_briefly();
int net_debug_print(const char* text);
int net_log_collision(int id_a, int id_b, double a, double b, double c);
// The hidden chord of the network's requests: held Left Alt with E takes the
// computer players out of play, with P fills the own power.
constexpr int NET_CHORD_MODIFIER = 56;
constexpr int NET_CHORD_ELIMINATE = 18;
constexpr int NET_CHORD_POWER = 25;
