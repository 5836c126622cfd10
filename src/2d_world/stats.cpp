// The statistics screens.
#include "2d_world/stats.h"

#include "2d_world/menu.h"
#include "2d_world/ui_mode.h"
#include "3d_world/player.h"
#include "3d_world/score.h"
#include "3d_world/team.h"
#include "core/game.h"
#include "core/level.h"
#include "core/options.h"

#include <cmath>
#include <cstdio>

namespace {

// The local player's place in the score arrays, or -1 without one.
int team_index() {
    if (!local_player) return -1;
    const int t = local_player->team_index;
    return t >= 0 && t < SCORE_MAX_TEAMS ? t : -1;
}

// Null when the index is not below level_count; game_figure and stats_picture_well then show
// nothing for it.
const Level* current_level() {
    return g_game.current_level < g_game.level_count ? game_level(&g_game, g_game.current_level) : nullptr;
}

// The slot n indexes triad_levels unchecked; what is checked is the level number found there.
// stats_text_well first puts the digit through stats_slot_played.
const Level* triad_level(int n) {
    const uint32_t index = g_game.triad_levels[n];
    return index < g_game.level_count ? game_level(&g_game, index) : nullptr;
}

// The figures of one game: its goals either way, its time and its result.
enum class Figure { Scored, Against, Elapsed, Result };

// Without a level or a local team it returns false and leaves the text untouched, so the caller
// has nothing to send.
bool game_figure(const Level* level, Figure figure, char* text, int size) {
    const int t = team_index();
    if (!level || t < 0) return false;
    const ScoreRecord& s = level->score;
    switch (figure) {
    case Figure::Scored: std::snprintf(text, static_cast<size_t>(size), "%d", s.goals_scored[t]); break;
    case Figure::Against: std::snprintf(text, static_cast<size_t>(size), "%d", s.goals_against[t]); break;
    case Figure::Elapsed: stats_elapsed_text(s.elapsed, text, size); break;
    // Any winner other than the local player's team reads "Lost".
    case Figure::Result: std::snprintf(text, static_cast<size_t>(size), "%s", s.winner == t ? "Won" : "Lost"); break;
    }
    return true;
}

// The constant true lets the cases of figure_text return the call directly.
bool number(int value, char* text, int size) {
    std::snprintf(text, static_cast<size_t>(size), "%d", value);
    return true;
}

// The text of a figure by its control, false when there is none to show.
bool figure_text(const Widget* widget, char* text, int size) {
    const uint8_t id = widget->control_id;
    const StatsRecord& totals = g_game.game_totals;
    // Twelve controls form four rows of three: 104 to 106 goals scored, 107 to 109 goals against,
    // 110 to 112 time, 113 to 115 result. Id 109 gives (109 - 104) / 3 = 1, goals against; the
    // triad slot comes from the digit in the widget's name, not from the id.
    if (id >= 104 && id <= 115) {
        static const Figure kRows[4] = {Figure::Scored, Figure::Against, Figure::Elapsed, Figure::Result};
        return game_figure(triad_level(menu_name_digit(widget)), kRows[(id - 104) / 3], text, size);
    }
    switch (id) {
    case 99: std::snprintf(text, static_cast<size_t>(size), "%s", g_options.player_name); return true;
    case 100: return number(static_cast<int>(g_game.current_level), text, size);
    case 120: {
        const int t = team_index();
        // Without a local team game_team is not called, and the control keeps its text.
        const Team* team = t >= 0 ? game_team(&g_game, static_cast<uint32_t>(t)) : nullptr;
        if (!team) return false;
        std::snprintf(text, static_cast<size_t>(size), "%s", team->name);
        return true;
    }
    case 116: return number(totals.sweeps, text, size);
    case 117: return number(totals.wins, text, size);
    case 118: return number(totals.losses, text, size);
    case 119: return number(totals.shutouts, text, size);
    case 201: return game_figure(current_level(), Figure::Scored, text, size);
    case 202: return game_figure(current_level(), Figure::Against, text, size);
    case 203: return game_figure(current_level(), Figure::Elapsed, text, size);
    case 204: return game_figure(current_level(), Figure::Result, text, size);
    case 205: return number(totals.wins, text, size);
    case 206: return number(totals.losses, text, size);
    case 207: return number(totals.shutouts, text, size);
    default: return false;
    }
}

}  // namespace

void stats_elapsed_text(double seconds, char* out, int size) {
    // Written as a negated comparison so that a value that is not a number becomes 0 too.
    if (!(seconds >= 0.0)) seconds = 0.0;
    // The cap keeps the conversions to whole numbers in range, even for an infinite time.
    if (seconds > 1e9) seconds = 1e9;
    const long long s = static_cast<long long>(seconds);
    // 65.4 seconds give m = 1 and r = 5, and the added zero makes "1:05". Minutes are not split
    // into hours, so 3600 seconds show as "60:00".
    const long long m = static_cast<long long>(std::floor(seconds / 60.0));
    const long long r = s % 60;
    std::snprintf(out, static_cast<size_t>(size), r >= 10 ? "%lld:%lld" : "%lld:0%lld", m, r);
}

// A negative n is refused before the casts, which would turn it into a huge number. With
// triad_index 1, slot 0 is the one slot that can count as played.
bool stats_slot_played(int n) {
    return n >= 0 && static_cast<uint32_t>(n) < g_game.level_count && static_cast<uint32_t>(n) < g_game.triad_index;
}

uint8_t stats_text_well(Screen* screen, Widget* widget, uint8_t code, int32_t a, void* p, int32_t* run_default) {
    const uint8_t id = widget->control_id;
    // The games of the triad not yet played keep the text their kind gave them.
    if (id >= 104 && id <= 115 && !stats_slot_played(menu_name_digit(widget))) return UI_GO_ON;
    if (code != UI_MSG_CREATE) return UI_GO_ON;
    *run_default = 0;
    // menu_kind gets the create message before the figure is sent, so the figure replaces the text
    // set at creation. When figure_text has none, that first text stays.
    menu_kind(screen, widget, code, a, p);
    char text[UI_TEXT_CHARS];
    if (figure_text(widget, text, sizeof text)) menu_line_to_self(screen, widget, text);
    return UI_GO_ON;
}

uint8_t stats_picture_well(Screen* screen, Widget* widget, uint8_t code, int32_t a, void* p, int32_t* run_default) {
    if (code != UI_MSG_CREATE) return UI_GO_ON;
    *run_default = 0;
    menu_kind(screen, widget, code, a, p);
    // Picture n for level n: the well's background stands for level 0.
    if (current_level())
        ui_dispatch(screen, widget, UI_MSG_SET_INDEX, static_cast<int32_t>(g_game.current_level), nullptr);
    return UI_GO_ON;
}

// Acts when the button is activated, while the back button acts as soon as the mouse goes down.
uint8_t stats_main_button(Screen* screen, Widget* widget, uint8_t code, int32_t a, void* p, int32_t* run_default) {
    if (code != UI_MSG_ACTIVATE) return UI_GO_ON;
    // After three games of a triad the game moves on to the next one before the options screen
    // opens; with fewer played the triad stays as it is.
    if (g_game.triad_index >= 3) game_advance_triad(&g_game);
    *run_default = 0;
    menu_kind(screen, widget, code, a, p);
    ui_goto_screen(ui_world(), "2dw_OptionsScreen");
    return UI_GO_ON;
}

uint8_t stats_back_button(Screen* screen, Widget* widget, uint8_t code, int32_t a, void* p, int32_t* run_default) {
    if (code != UI_MSG_MOUSE_DOWN) return UI_GO_ON;
    *run_default = 0;
    menu_kind(screen, widget, code, a, p);
    ui_goto_screen(ui_world(), "2dw_MainMenuScreen");
    return UI_GO_ON;
}

uint8_t stats_play_solo(Screen*, Widget*, uint8_t code, int32_t, void*, int32_t*) {
    if (code != UI_MSG_MOUSE_DOWN) return UI_GO_ON;
    // The level is set back to 0 before the levels are loaded. Leaving the screen is asked for by
    // the return value UI_PLAY, not by ui_goto_screen.
    g_game.current_level = 0;
    game_load_levels(&g_game);
    return UI_PLAY;
}
