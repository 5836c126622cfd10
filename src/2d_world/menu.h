// The control table, by which widgets get their behaviour from their control
// names, and the handlers of the message box, the player and roster screen,
// the world (triad) screen and its pop-up.
#pragma once

#include "2d_world/ui_screen.h"

#include <cstdint>

struct Control {
    int32_t id;
    const char* name;
    UiControlHandler handler;  // null: the kind's behaviour only
};

constexpr int UI_CONTROL_COUNT = 193;
extern const Control ui_controls[UI_CONTROL_COUNT];
int ui_control_count();
// The entry of that name (exact), or null.
const Control* ui_control_by_name(const char* name);

// The control ids the handlers address each other by.
enum MenuControlId : uint8_t {
    CTL_DISPLAY_ERR_BOX = 2,
    CTL_LID_WELL = 3,
    CTL_PLAY_BUTTON = 4,
    CTL_NAME_LIST = 8,
    CTL_POPUP_BACK = 14,
    CTL_POPUP_LABEL = 15,
    CTL_POPUP_ONE = 16,
    CTL_POPUP_TWO = 17,
    CTL_POPUP_THREE = 18,
    CTL_ARENA_ONE = 33,
    CTL_ARENA_TWO = 38,
    CTL_ARENA_THREE = 43,
    CTL_WORLD_POPUP_BACK = 78,
    CTL_WORLD_POPUP_TEXT = 79,
    CTL_WORLD_POPUP_ONE = 80,
    CTL_WORLD_POPUP_TWO = 81,
    CTL_WORLD_POPUP_THREE = 82,
    CTL_WORLD_POPUP_LEVEL = 83,
    CTL_WORLD_POPUP_TEAM_ONE = 84,
    CTL_INFO_WELL = 135,
    CTL_STATS_TEAM_NAME = 177,
};

// The roster pop-up's modes.
enum RosterMode : int {
    ROSTER_NONE = -1,
    ROSTER_NEW_GAME = 0,   // the name is not on the roster: offer a new game
    ROSTER_DELETE = 1,
    ROSTER_NO_PLAYER = 2,
    ROSTER_BAD_FILE = 3,
};

void menu_get_entered_name(Screen* screen, char* buffer);
int menu_check_entered_name(Screen* screen);
bool menu_player_has_game(Screen* screen, const char* name);
uint8_t menu_start_with_player(Screen* screen, const char* target);
void menu_roster_popup(Screen* screen, int show);
void menu_report_bad_file();
void menu_free_names();
int menu_opponent_team(int n);
void menu_cycle_bitmap_name(char* buffer, int size, int frame, int team);
void menu_free_cycle_frames();
void menu_draw_error_box(Screen* screen, Widget* widget);
uint8_t menu_hotkey_screen(Screen* screen, Widget* widget, uint8_t code, int32_t a, void* p, int32_t* run_default);
void menu_draw_color_mark(Screen* screen, Widget* widget, int r, int g, int b);

// Shared by the screens' handlers: the widget's own kind procedure (what a
// handler that cleared run default calls to let the kind act), one line of
// text into a LABEL by id or into the widget itself, and the last character
// of a widget's name as a number (-1 when it is no digit).
uint8_t menu_kind(Screen* screen, Widget* widget, uint8_t code, int32_t a, void* p);
void menu_send_line(Screen* screen, uint8_t id, const char* text);
void menu_line_to_self(Screen* screen, Widget* widget, const char* text);
int menu_name_digit(const Widget* widget);

// The repeat of the menus' arrows: a press acts at once, then, held, after
// five ticks of 0.1 s on every tick until it is let go. The step says what
// the message asks of the arrow: nothing, the press, or a repeat.
struct MenuRepeat {
    int16_t ticks = 0;
    bool repeating = false;
    int16_t timer = -1;
};
enum MenuRepeatStep { MENU_REPEAT_NONE, MENU_REPEAT_PRESS, MENU_REPEAT_AGAIN };
MenuRepeatStep menu_repeat_step(MenuRepeat& r, Screen* screen, Widget* widget, uint8_t code);

// The roster's names: the players of this run, in the order they joined.
constexpr int MENU_ROSTER_NAMES = 100;
int menu_roster_count();
const char* menu_roster_name(int index);

// The expert screen's three team numbers (the world screen sets them).
extern int16_t menu_expert_teams[3];
// The roster pop-up's mode and the entered-name buffer (for the tests and the
// screens that follow).
int menu_roster_mode();
const char* menu_entered_name();
// Tests: the handlers' state back to the program's start.
void menu_reset();

// The handlers of the table (one per group of entries that share one).
uint8_t menu_error_box(Screen*, Widget*, uint8_t, int32_t, void*, int32_t*);
uint8_t menu_lid_well(Screen*, Widget*, uint8_t, int32_t, void*, int32_t*);
uint8_t menu_play_button(Screen*, Widget*, uint8_t, int32_t, void*, int32_t*);
uint8_t menu_other_play_button(Screen*, Widget*, uint8_t, int32_t, void*, int32_t*);
uint8_t menu_quit_button(Screen*, Widget*, uint8_t, int32_t, void*, int32_t*);
uint8_t menu_stats_button(Screen*, Widget*, uint8_t, int32_t, void*, int32_t*);
uint8_t menu_solo_customize_button(Screen*, Widget*, uint8_t, int32_t, void*, int32_t*);
uint8_t menu_player_screen_button(Screen*, Widget*, uint8_t, int32_t, void*, int32_t*);
uint8_t menu_save_button(Screen*, Widget*, uint8_t, int32_t, void*, int32_t*);
uint8_t menu_new_button(Screen*, Widget*, uint8_t, int32_t, void*, int32_t*);
uint8_t menu_del_button(Screen*, Widget*, uint8_t, int32_t, void*, int32_t*);
uint8_t menu_arrow(Screen*, Widget*, uint8_t, int32_t, void*, int32_t*);
uint8_t menu_name_list(Screen*, Widget*, uint8_t, int32_t, void*, int32_t*);
uint8_t menu_popup_button(Screen*, Widget*, uint8_t, int32_t, void*, int32_t*);
uint8_t menu_arena(Screen*, Widget*, uint8_t, int32_t, void*, int32_t*);
uint8_t menu_team(Screen*, Widget*, uint8_t, int32_t, void*, int32_t*);
uint8_t menu_gadget(Screen*, Widget*, uint8_t, int32_t, void*, int32_t*);
uint8_t menu_lock(Screen*, Widget*, uint8_t, int32_t, void*, int32_t*);
uint8_t menu_arena_slider(Screen*, Widget*, uint8_t, int32_t, void*, int32_t*);
uint8_t menu_step_button(Screen*, Widget*, uint8_t, int32_t, void*, int32_t*);
uint8_t menu_begin_button(Screen*, Widget*, uint8_t, int32_t, void*, int32_t*);
uint8_t menu_world_back_button(Screen*, Widget*, uint8_t, int32_t, void*, int32_t*);
uint8_t menu_flash_box(Screen*, Widget*, uint8_t, int32_t, void*, int32_t*);
uint8_t menu_stats_name(Screen*, Widget*, uint8_t, int32_t, void*, int32_t*);
uint8_t menu_world_popup_button(Screen*, Widget*, uint8_t, int32_t, void*, int32_t*);
uint8_t menu_world_level_well(Screen*, Widget*, uint8_t, int32_t, void*, int32_t*);
uint8_t menu_world_team_well(Screen*, Widget*, uint8_t, int32_t, void*, int32_t*);
