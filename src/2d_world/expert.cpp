// The expert and practice screens.
#include "2d_world/expert.h"

#include "2d_world/menu.h"
#include "2d_world/ui_mode.h"
#include "2d_world/wgt.h"
#include "3d_world/player.h"
#include "3d_world/team.h"
#include "core/game.h"
#include "core/level.h"
#include "devices/kbd.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

// Sets up single matches and practice runs from menu controls and turns the choices into game
// state. Messages arrive at the handlers further down, which share g_expert: arrows go through
// repeat to press or practice_press, and these change the state, refresh the control concerned
// and, for a team or an arena, update g_game at once. The goal and time limits wait in g_expert
// until Compete writes them to the current level, so they outlive a visit to the screen. Compete,
// the practice buttons and the held-key chord set the game's mode flags before they leave the
// screen.
const char* const expert_team_names[EXPERT_TEAM_NAMES] = {
    "OKR",         "Knights of the Apocolypse", "Ceramix",      "Keltoi",   "Speed Tribe", "Spine Teasers",
    "Shadows",     "Harriers",                  "Metal Kickers", "Watchers", "Tridents",    "Heavy Elements",
};

namespace {

constexpr double kChordSeconds = 0.1;  // how often the hidden chord is tested

// The hidden chord that turns the chosen teams into an ordinary triad: Left
// Ctrl, Left Alt and T held together.
constexpr int kChordKeys[3] = {29, 56, 20};

struct State {
    // Starts with arena 0, a goal limit of 3, no time limit, both opponents taking part, the first
    // visit still to come, and practice slot 0 with both opponents on.
    ExpertState s{0, 3, 0, 1, 1, 1, 0, 1, 1};
    // The expert screen's up arrows share one record and its down arrows another, so a hold in one
    // direction keeps its own tick count and timer.
    MenuRepeat up, down, practice_up, practice_down;
};
State g_expert;
ExpertState& st() { return g_expert.s; }

// press finds the row of a team arrow by its distance from the first one, so the up arrows must
// stay 182 to 184 and the down arrows 185 to 187, in row order.
enum : uint8_t {
    CTL_TEAM_UP_ONE = 182,
    CTL_TEAM_DN_ONE = 185,
    CTL_ARENA_UP = 188,
    CTL_ARENA_DOWN = 189,
    CTL_EXPERT_ARENA = 190,
    CTL_GOAL_UP = 191,
    CTL_GOAL_DOWN = 192,
    CTL_GOAL_BOX = 193,
    CTL_TIME_UP = 194,
    CTL_TIME_DOWN = 195,
    CTL_TIME_BOX = 196,
    CTL_OPP_ONE = 197,
    CTL_OPP_TWO = 198,
    CTL_PRACTICE_ONE = 90,
    CTL_PRACTICE_TWO = 91,
    CTL_PRACTICE_UP = 92,
    CTL_PRACTICE_DOWN = 93,
    CTL_PRACTICE_ARENA = 94,
    CTL_PRACTICE_GO = 95,
    CTL_AUTO_PLAY = 96,
};
constexpr uint8_t kTeamPictures[3] = {48, 53, 58};
constexpr uint8_t kTeamLabels[3] = {177, 178, 179};

// A limit box's text: the number, or "None" for 0 where that is asked.
void show_limit(Screen* screen, uint8_t box, int value, bool none) {
    char text[UI_TEXT_CHARS];
    if (none && value == 0)
        std::snprintf(text, sizeof text, "None");
    else
        std::snprintf(text, sizeof text, "%d", value);
    menu_send_line(screen, box, text);
}

// A triad team's own number, or -1 for a slot not in use.
int triad_number(int slot) {
    const Team* t = g_game.triad_teams[slot];
    return t ? t->game_index : -1;
}

// Hands the triad's present teams back to the game by number. Without a first team nothing is set
// and the result is -1; a missing second or third team is passed as number 0.
int set_triad_from_slots() {
    const int a = triad_number(0), b = triad_number(1), c = triad_number(2);
    if (a < 0) return -1;
    return game_set_triad_teams(&g_game, static_cast<uint32_t>(a), static_cast<uint32_t>(b < 0 ? 0 : b),
                                static_cast<uint32_t>(c < 0 ? 0 : c));
}

// Points each triad score at the score inside its level, so it has to run again whenever the
// levels of the triad may have changed. A level number past the game's count gives a null pointer.
void refresh_triad_scores() {
    for (int i = 0; i < 3; ++i) {
        Level* level = g_game.triad_levels[i] < g_game.level_count ? game_level(&g_game, g_game.triad_levels[i]) : nullptr;
        g_game.triad_scores[i] = level ? &level->score : nullptr;
    }
}

void set_toggle(Screen* screen, Widget* widget, int takes_part) {
    if (widget->kind != WGT_TOGGLE_BUTTON) return;
    // The button's state runs opposite to the flag: 0 stands for taking part, 1 for sitting out.
    // expert_toggle turns it round again when it reads a press.
    static_cast<WgtToggle*>(widget->kind_data)->state = takes_part ? 0 : 1;
    ui_invalidate(screen, widget);
}

// The row's team takes the next free number; its picture and name follow.
void step_team(Screen* screen, int row, int step) {
    // expert_clamp reads the old numbers of the rows, so the result is stored afterwards. With
    // teams 0, 1, 2 and twelve in the game, a step up in row 0 passes 1 and 2 and gives 3.
    menu_expert_teams[row] = static_cast<int16_t>(expert_clamp(row, step));
    const int result = game_set_triad_teams(&g_game, static_cast<uint32_t>(menu_expert_teams[0]),
                                            static_cast<uint32_t>(menu_expert_teams[1]),
                                            static_cast<uint32_t>(menu_expert_teams[2]));
    ui_send(screen, kTeamPictures[row], UI_MSG_CREATE, 0, nullptr);
    // A team the triad did not take keeps its name; teams past the table
    // keep their own.
    Team* team = g_game.triad_teams[row];
    // The name is written before the label is created again below, so that the label can pick up
    // the new one. The index check keeps the lookup inside the name table when the game has more
    // teams than it holds.
    if (result >= 0 && team && team->game_index == menu_expert_teams[row] && team->game_index >= 0 &&
        team->game_index < EXPERT_TEAM_NAMES)
        std::snprintf(team->name, sizeof team->name, "%s", expert_team_names[team->game_index]);
    ui_send(screen, kTeamLabels[row], UI_MSG_CREATE, 0, nullptr);
}

void step_arena(Screen* screen, int step) {
    const int last = static_cast<int>(g_game.level_count) - 1;
    // Stops at both ends instead of wrapping. With no levels at all, last is -1 and a step up from
    // 0 is refused too.
    if (step > 0 ? st().arena >= last : st().arena <= 0) return;
    st().arena = static_cast<int16_t>(st().arena + step);
    // Arena pictures count from 1, levels from 0: arena 4 is sent as index 5.
    ui_send(screen, CTL_EXPERT_ARENA, UI_MSG_SET_INDEX, st().arena + 1, nullptr);
    g_game.current_level = static_cast<uint32_t>(st().arena);
    refresh_triad_scores();
}

// A time limit leaves no goal limit.
void step_time(Screen* screen, int step) {
    st().time_limit = static_cast<int16_t>(std::clamp(st().time_limit + step, 0, 99));
    if (st().time_limit > 0) {
        st().goal_limit = 0;
        show_limit(screen, CTL_GOAL_BOX, 0, true);
    }
    // A step down may reach 0 and then shows "None"; a step up from 0 already gives 1, so it needs
    // no such text.
    show_limit(screen, CTL_TIME_BOX, st().time_limit, step < 0);
}

void step_goal(Screen* screen, int step) {
    st().goal_limit = static_cast<int16_t>(std::clamp(st().goal_limit + step, 0, 99));
    show_limit(screen, CTL_GOAL_BOX, st().goal_limit, step < 0);
}

void press(Screen* screen, uint8_t id) {
    if (id >= CTL_TEAM_UP_ONE && id < CTL_TEAM_UP_ONE + 3) return step_team(screen, id - CTL_TEAM_UP_ONE, +1);
    if (id >= CTL_TEAM_DN_ONE && id < CTL_TEAM_DN_ONE + 3) return step_team(screen, id - CTL_TEAM_DN_ONE, -1);
    switch (id) {
    case CTL_ARENA_UP: step_arena(screen, +1); break;
    case CTL_ARENA_DOWN: step_arena(screen, -1); break;
    case CTL_GOAL_UP: step_goal(screen, +1); break;
    case CTL_GOAL_DOWN: step_goal(screen, -1); break;
    case CTL_TIME_UP: step_time(screen, +1); break;
    case CTL_TIME_DOWN: step_time(screen, -1); break;
    default: break;
    }
}

int practice_level() { return static_cast<int>(g_game.triad_levels[st().practice_slot]); }

void practice_press(Screen* screen, uint8_t id) {
    // Up moves towards the first level of the triad, down towards the last; past slot 0 or 2 the
    // press is ignored.
    const int step = id == CTL_PRACTICE_UP ? -1 : +1;
    const int slot = st().practice_slot + step;
    if (slot < 0 || slot > 2) return;
    st().practice_slot = static_cast<int16_t>(slot);
    ui_send(screen, CTL_PRACTICE_ARENA, UI_MSG_SET_INDEX, practice_level() + 1, nullptr);
    g_game.current_level = static_cast<uint32_t>(practice_level());
}

// A held arrow repeats by pressing itself again.
uint8_t repeat(MenuRepeat& r, Screen* screen, Widget* widget, uint8_t code, void (*action)(Screen*, uint8_t)) {
    // A repeat does not run the action directly. The mouse-down it sends comes back through the
    // arrow's handler, where menu_repeat_step answers with a press, and that runs the action. The
    // tick count is above 0 by then, so no second timer is started.
    switch (menu_repeat_step(r, screen, widget, code)) {
    case MENU_REPEAT_PRESS: action(screen, widget->control_id); break;
    case MENU_REPEAT_AGAIN: ui_send(screen, widget->control_id, UI_MSG_MOUSE_DOWN, 0, nullptr); break;
    case MENU_REPEAT_NONE: break;
    }
    return UI_GO_ON;
}

// The press of a four-state button let go over it (its kind leaves it
// highlighted then).
bool completed_click(Screen* screen, Widget* widget, uint8_t code, int32_t a, void* p, int32_t* run_default) {
    if (code != UI_MSG_MOUSE_UP) return false;
    *run_default = 0;
    // The kind has to handle the release first, because the state tested next is the one it leaves
    // behind.
    menu_kind(screen, widget, code, a, p);
    return widget->kind == WGT_CLICKBUTTON4 && static_cast<WgtClickButton4*>(widget->kind_data)->state == 1;
}

void set_active(int slot, int active) {
    if (Team* t = g_game.triad_teams[slot]) t->active = active;
}

void chord() {
    for (int key : kChordKeys)
        if (!kbd_is_down(key)) return;
    int numbers[3];
    for (int i = 0; i < 3; ++i) {
        numbers[i] = triad_number(i);
        // The team numbers are about to serve as level numbers, so each must exist as a level too.
        // Nothing has been changed up to here, so a refusal leaves the expert setup as it was.
        if (numbers[i] < 0 || static_cast<uint32_t>(numbers[i]) >= g_game.level_count) return;
    }
    g_game.expert = 0;
    set_triad_from_slots();
    // Teams 4, 7 and 2 thus play in levels 4, 7 and 2, starting with level 4.
    for (int i = 0; i < 3; ++i) g_game.triad_levels[i] = static_cast<uint32_t>(numbers[i]);
    refresh_triad_scores();
    g_game.triad_index = 0;
    g_game.current_level = g_game.triad_levels[0];
    ui_goto_screen(ui_world(), "2dw_WorldScreen");
}

}  // namespace

// Steps from the row's present number, wraps at either end and passes over the numbers of the
// other two rows. With twelve teams, a step down from 0 becomes -1, wraps to 11 and is returned if
// no other row has it.
int expert_clamp(int row, int step) {
    const int prev = row == 0 ? 2 : row - 1;
    const int next = row == 2 ? 0 : row + 1;
    const int count = static_cast<int>(g_game.team_count);
    const int16_t* t = menu_expert_teams;
    int v = t[row] + step;
    // Every number is tried at most once, so a game of fewer than three teams
    // ends the search with the row's own.
    for (int tries = 0; count > 0 && tries <= count; ++tries) {
        if (v > count - 1) v = 0;
        if (v < 0) v = count - 1;
        if (v != t[prev] && v != t[next]) return v;
        v += step;
    }
    return t[row];
}

int expert_level_goal_limit() {
    const Level* level = g_game.current_level < g_game.level_count ? game_level(&g_game, g_game.current_level) : nullptr;
    return level ? static_cast<int16_t>(level->goal_limit) : 0;
}

int expert_level_time_limit() {
    const Level* level = g_game.current_level < g_game.level_count ? game_level(&g_game, g_game.current_level) : nullptr;
    // Converting a double that an int cannot hold is undefined, so infinite, not-a-number and huge
    // limits count as 0. Others lose their fraction: 90.5 gives 90.
    if (!level || !std::isfinite(level->time_limit) || std::fabs(level->time_limit) > 1e9) return 0;
    return static_cast<int>(level->time_limit);
}

const ExpertState* expert_state() { return &g_expert.s; }
void expert_reset() { g_expert = State{}; }

// ---- the expert screen -----------------------------------------------------------------

uint8_t expert_stats_button(Screen*, Widget*, uint8_t code, int32_t, void*, int32_t*) {
    if (code == UI_MSG_ACTIVATE) ui_goto_screen(ui_world(), "2dw_ExpStatsScreen");
    return UI_GO_ON;
}

uint8_t expert_arena(Screen* screen, Widget* widget, uint8_t code, int32_t a, void* p, int32_t* run_default) {
    if (code != UI_MSG_CREATE) return UI_GO_ON;
    *run_default = 0;
    // The kind creates the widget before the index is set on it; run_default is 0 so that the kind
    // is not run a second time.
    menu_kind(screen, widget, code, a, p);
    st().arena = static_cast<int16_t>(g_game.current_level);
    ui_dispatch(screen, widget, UI_MSG_SET_INDEX, st().arena + 1, nullptr);
    return UI_GO_ON;
}

uint8_t expert_limit_box(Screen* screen, Widget* widget, uint8_t code, int32_t, void*, int32_t*) {
    const bool time = widget->control_id == CTL_TIME_BOX;
    if (code == UI_MSG_CREATE) {
        // The time box also carries the timer that polls the chord, so the chord works while this
        // box is on the screen.
        if (time) ui_timer_add(screen, widget, kChordSeconds);
        show_limit(screen, widget->control_id, time ? st().time_limit : st().goal_limit, true);
    } else if (code == UI_MSG_TIMER && time) {
        chord();
    }
    return UI_GO_ON;
}

uint8_t expert_toggle(Screen* screen, Widget* widget, uint8_t code, int32_t a, void* p, int32_t* run_default) {
    int* takes_part = widget->control_id == CTL_OPP_ONE        ? &st().opponent_one
                      : widget->control_id == CTL_OPP_TWO      ? &st().opponent_two
                      : widget->control_id == CTL_PRACTICE_ONE ? &st().practice_one
                                                               : &st().practice_two;
    if (code == UI_MSG_CREATE) {
        // The first opponent's toggle doubles as the place for the screen's once-only setup.
        // first_creation stays 0 afterwards, so later visits show the limits chosen before.
        if (widget->control_id == CTL_OPP_ONE) {
            if (st().first_creation) {
                // The first visit puts the level back to its defaults.
                if (Level* level = g_game.current_level < g_game.level_count
                                       ? game_level(&g_game, g_game.current_level)
                                       : nullptr) {
                    level->goal_limit = 3;
                    level->time_limit = 0.0;
                }
                st().first_creation = 0;
            } else {
                show_limit(screen, CTL_GOAL_BOX, st().goal_limit, false);
                show_limit(screen, CTL_TIME_BOX, st().time_limit, false);
            }
        }
        *run_default = 0;
        set_toggle(screen, widget, *takes_part);
    } else if (code == UI_MSG_MOUSE_DOWN && widget->kind == WGT_TOGGLE_BUTTON) {
        *run_default = 0;
        // The kind flips the button first; the flag is then read from the new state.
        menu_kind(screen, widget, code, a, p);
        *takes_part = static_cast<WgtToggle*>(widget->kind_data)->state == 0 ? 1 : 0;
    }
    return UI_GO_ON;
}

uint8_t expert_up_arrow(Screen* screen, Widget* widget, uint8_t code, int32_t, void*, int32_t*) {
    return repeat(g_expert.up, screen, widget, code, press);
}

uint8_t expert_down_arrow(Screen* screen, Widget* widget, uint8_t code, int32_t, void*, int32_t*) {
    return repeat(g_expert.down, screen, widget, code, press);
}

uint8_t expert_compete_button(Screen* screen, Widget* widget, uint8_t code, int32_t a, void* p, int32_t* run_default) {
    if (!completed_click(screen, widget, code, a, p, run_default)) return UI_GO_ON;
    // Only the opponents' slots are switched; slot 0 keeps its setting.
    set_active(1, st().opponent_one);
    set_active(2, st().opponent_two);
    if (Level* level = g_game.current_level < g_game.level_count ? game_level(&g_game, g_game.current_level) : nullptr) {
        level->goal_limit = st().goal_limit;
        // The box counts minutes and the level seconds: 5 becomes 300.0. Both limits are written
        // even when 0, so an old limit of the level cannot linger.
        level->time_limit = st().time_limit * 60.0;
    }
    set_triad_from_slots();
    // An expert match is no game of the triad.
    g_game.expert = 1;
    ui_leave();
    return UI_GO_ON;
}

// ---- the practice screen ---------------------------------------------------------------

uint8_t practice_arena(Screen* screen, Widget* widget, uint8_t code, int32_t a, void* p, int32_t* run_default) {
    if (code != UI_MSG_CREATE) return UI_GO_ON;
    *run_default = 0;
    menu_kind(screen, widget, code, a, p);
    // A finished triad has an index of 3 or more, which would read past the three levels, so it
    // falls back to the last slot.
    st().practice_slot = static_cast<int16_t>(g_game.triad_index < 3 ? g_game.triad_index : 2);
    ui_dispatch(screen, widget, UI_MSG_SET_INDEX, practice_level() + 1, nullptr);
    return UI_GO_ON;
}

uint8_t practice_arrow(Screen* screen, Widget* widget, uint8_t code, int32_t, void*, int32_t*) {
    MenuRepeat& r = widget->control_id == CTL_PRACTICE_UP ? g_expert.practice_up : g_expert.practice_down;
    return repeat(r, screen, widget, code, practice_press);
}

uint8_t practice_button(Screen* screen, Widget* widget, uint8_t code, int32_t a, void* p, int32_t* run_default) {
    if (!completed_click(screen, widget, code, a, p, run_default)) return UI_GO_ON;
    if (widget->control_id == CTL_PRACTICE_GO) {
        // Go plays with the chosen opponents. The other button leaves the opponents' flags alone
        // and hands the local player, if there is one, to the computer.
        set_active(1, st().practice_one);
        set_active(2, st().practice_two);
    } else {
        set_triad_from_slots();
        if (local_player) local_player->control = CONTROL_COMPUTER;
    }
    g_game.practice = 1;
    ui_leave();
    return UI_GO_ON;
}
