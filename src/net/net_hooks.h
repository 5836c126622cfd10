// The network hooks the rest of the game calls, network game or not.
#pragma once

#include <cstdint>

struct Player;
struct World3D;
struct KeyName;
struct InputAction;

int net_load_profile();
int net_shutdown();
int net_level_end();
// Whether a network driver supplies the match's set-up (the menus then hand
// over to it): 0 without a network game.
int net_driver_has_setup();
// One menu frame of a driver-supplied set-up: 1 with the runner code in
// *code; 0 without one, and the menus run as usual.
int net_driver_setup_step(uint8_t* code);
// 2 without a network game: the caller goes on.
int net_cycle_out(Player* player);

// The world frame in a network game: this frame's packet, then the lockstep
// step (which steps and draws the world when every frame is in). 6 without one.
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
// The text overlay's height in pixels: two lines of its font.
int net_overlay_height();
// The text overlay's width in characters.
int net_overlay_columns();
// The chat lines into the text overlay; 0 without a network game.
int net_draw_chat();
// A debug trace of the world; discarded. 1.
int net_debug_print(const char* text);
// A goal scored by the cycle of network id scorer_id is counted for its team's
// players; 0 without a network game.
int net_credit_goal(int16_t scorer_id);
