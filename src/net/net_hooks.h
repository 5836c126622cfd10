// The network hooks the rest of the game calls, network game or not.
#pragma once

struct Player;

int net_load_profile();
int net_shutdown();
int net_level_end();
// 2 without a network game: the caller goes on.
int net_cycle_out(Player* player);
