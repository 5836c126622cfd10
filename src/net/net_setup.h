// The network set-up: joining sides, computer players in empty slots, the
// arena, the teams and the limits, ready and start. The screen itself
// ("2dw_NetGameScreen") is a screen of the menus; every operation that draws
// does nothing while it is not open.
#pragma once

#include <cstdint>

struct NetGame;
struct NetPlayerSlot;
struct KeyName;
struct Game;
struct Screen;
struct Widget;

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

// The screen.
int net_screen_attach(Screen* screen);
int net_screen_detach(Screen* screen);
// The digit that ends a widget's name (0 for another character), -1 above 2:
// widgets of one control tell their side apart by it.
int net_control_index(const char* name);
uint8_t net_player_colour(Screen* screen, const NetPlayerSlot* record);
int net_draw_join_button(Screen* screen, Widget* widget, int team);

// The control handlers (entries of the menus' control table).
#define NET_CONTROL(name) \
    uint8_t name(Screen* screen, Widget* widget, uint8_t code, int32_t a, void* p, int32_t* run_default)
NET_CONTROL(NetGameStartButton);
NET_CONTROL(JoinTeamButton);
NET_CONTROL(ArenaBox);
NET_CONTROL(PlayerBox);
NET_CONTROL(NetTeamUpArrow);
NET_CONTROL(NetTeamDownArrow);
NET_CONTROL(NetArenaScroll);
NET_CONTROL(ChatBoxBackground);
NET_CONTROL(NoTeamListScroll);
NET_CONTROL(GoalLimitScroller);
NET_CONTROL(TimeLimitScroller);
NET_CONTROL(TeamList);
NET_CONTROL(NetCustomizeButton);
// For screens that want them: a handler that does nothing, and two that hand
// every message to the widget's own kind alone.
NET_CONTROL(net_noop_control);
NET_CONTROL(net_forward_control);
NET_CONTROL(net_forward_control2);
#undef NET_CONTROL
