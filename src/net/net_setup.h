// The network set-up: joining sides, computer players in empty slots, the
// arena, the teams and the limits, ready and start. The screen itself
// ("2dw_NetGameScreen") is a screen of the menus; every operation that draws
// does nothing while it is not open.
#pragma once

#include <cstdint>

struct NetGame;
struct KeyName;
struct Game;

constexpr int NET_ARENAS = 12;
constexpr int NET_TEAM_CHOICES = 12;
constexpr int NET_LIMIT_MAX = 99;

extern const char* const net_team_names[NET_TEAM_CHOICES];
extern const char* const net_arena_pictures[NET_ARENAS];

int net_fill_bots(NetGame* net);
int net_remove_player(NetGame* net, int id);
int net_find_free_slot(NetGame* net, int team, int* slot);
int net_set_team_choice(int team, int choice, int send);
int net_set_arena(int index, int send);
int net_show_goal_limit(int limit);
int net_show_time_limit(int minutes);
int net_show_player_lists();
int net_show_team_buttons();
int net_redraw_chat_box();
int net_redraw_screen();
int net_key_is_shifted(const KeyName* row);
void net_cancel_start();
int net_ensure_team_records(Game* game);
// 1 while the set-up screen is open.
int net_screen_is_open();
// 1 after the player went from the set-up screen to the ordinary set-up screen.
int net_customising();
