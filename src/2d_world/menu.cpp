// The menu screens' handlers: the message box, the player and roster screen,
// the world (triad) screen and its pop-up.
#include "2d_world/menu.h"

#include "2d_world/save.h"
#include "2d_world/ui_draw.h"
#include "2d_world/ui_mode.h"
#include "2d_world/wgt.h"
#include "3d_world/maths.h"
#include "3d_world/player.h"
#include "3d_world/team.h"
#include "core/game.h"
#include "core/mem.h"
#include "core/options.h"
#include "core/res.h"
#include "core/script.h"
#include "devices/kbd.h"
#include "net/net_game.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

// Handles the messages of the menu controls and moves the game between player profiles, the
// roster, the triad and its screens. Each handler sees a message before the widget's own kind
// does; where the kind must act first, the handler calls it through kind and sets run_default to 0
// so that it does not run twice. The handlers share g_menu, which holds the entered name, the
// roster, the pop-up mode and the animation, while the active player is the name in g_options.
// Profile calls take no name, so a change of player goes in a fixed order: store, set the name,
// load.
int16_t menu_expert_teams[3] = {0, 1, 2};

namespace {

constexpr int kFrames = 30;        // cycle animation frames per team
// Thirty frames at this pace make one turn of about two seconds.
constexpr double kFrameSeconds = 0.067;
constexpr double kLampSeconds = 0.5;
constexpr double kRepeatSeconds = 0.1;
constexpr int kBoxChars = 200;     // the message box text holds at most 199
constexpr int kFarAway = 1000;     // the box waits off the 640-pixel screen

struct MessageBox {
    void (*close)(Screen*) = nullptr;
    char text[kBoxChars] = "";
};

// The open flags belong to the frames of the team in shown. Releasing a frame rebuilds its name
// from shown, so the two must change together.
struct TeamAnimation {
    int shown = -1;  // the team whose frames are open
    int frame = 0;
    bool first_time = true;
    bool open[kFrames] = {};
};

// Lives for the whole run and outlasts the screens. The roster entries are owned here, so they
// must be freed before the record is overwritten.
struct MenuState {
    char entered[UI_TEXT_CHARS] = "";
    MessageBox box;
    // Tells menu_roster_popup which question to ask and menu_popup_button what the answer means.
    int mode = ROSTER_NONE;
    char* roster[MENU_ROSTER_NAMES] = {};
    // The screen holding the name well, or null while there is none; a report of a bad file needs
    // it to show its pop-up.
    Screen* lid_screen = nullptr;
    bool first_name = true;
    MenuRepeat arrows[2];  // UP_ARROW, DOWN_ARROW
    TeamAnimation teams[3];
    int16_t anim_timer = -1;
    int16_t chooser[3] = {0, 1, 2};
    // The last accepted set of teams, to which a bad or doubled entry in the chooser goes back.
    int16_t chooser_previous[3] = {0, 1, 2};
    bool lamp = false;
    // One buffer serves each single line sent, so a new line overwrites the one before.
    char line[UI_TEXT_CHARS] = "";
    int16_t remembered_selected = 0;
    int16_t remembered_highlighted = 0;
    int16_t remembered_level = 0;
};
MenuState g_menu;

const char* player_name() { return g_options.player_name; }

// Player names hold at most 10 characters, whatever is offered.
void set_player_name(const char* name) {
    // Copied twice because there are two limits: the first copy cuts the name to WGT_NAME_MAX
    // characters, the second fits it to the options field, whatever its size.
    char cut[WGT_NAME_MAX + 1];
    wgt_copy_text(cut, sizeof cut, name);
    wgt_copy_text(g_options.player_name, sizeof g_options.player_name, cut);
}

void load_profile() {
    if (save_load_profile(&g_game) < 0) ui_show_error_text("Error setting up game.");
}
void store_profile() { save_store_profile(&g_game); }

World2D* world() { return ui_world(); }
void go_to(const char* screen) { ui_goto_screen(world(), screen); }

void send_text(Screen* screen, uint8_t id, const char* text) {
    ui_send(screen, id, UI_MSG_SET_TEXT, 0, const_cast<char*>(text));
}

void send_line(Screen* screen, uint8_t id, const char* text) { menu_send_line(screen, id, text); }
void line_to_self(Screen* screen, Widget* widget, const char* text) { menu_line_to_self(screen, widget, text); }

void clear_info(Screen* screen) { ui_send(screen, CTL_INFO_WELL, UI_MSG_SET_TEXT, 0, nullptr); }

uint8_t kind(Screen* screen, Widget* widget, uint8_t code, int32_t a, void* p) {
    return menu_kind(screen, widget, code, a, p);
}

// The index passes 2 once the triad is over; the last slot then stands in, which keeps it usable
// as an array index.
int current_slot() { return g_game.triad_index < 3 ? static_cast<int>(g_game.triad_index) : 2; }

// An empty slot answers with its own number, so the choosers still start with three different
// teams.
int team_number(int slot) {
    const Team* t = g_game.triad_teams[slot];
    return t ? t->game_index : slot;
}

const char* team_name(int slot) {
    const Team* t = slot >= 0 && slot < 3 ? g_game.triad_teams[slot] : nullptr;
    return t ? t->name : "";
}

int name_digit(const Widget* widget) { return menu_name_digit(widget); }

// ---- the roster's names ----------------------------------------------------------------

int roster_find(const char* name) {
    // The roster is kept without gaps, so the first null ends the search.
    for (int i = 0; i < MENU_ROSTER_NAMES && g_menu.roster[i]; ++i)
        if (std::strcmp(g_menu.roster[i], name) == 0) return i;
    return -1;
}

void roster_add(const char* name) {
    // Blank names and names already present are left out, which lets callers add the player
    // without checking. When each place is taken the name is dropped silently.
    if (!save_name_not_blank(name) || roster_find(name) >= 0) return;
    for (char*& slot : g_menu.roster)
        if (!slot) {
            slot = static_cast<char*>(mem_get(UI_TEXT_CHARS));
            wgt_copy_text(slot, UI_TEXT_CHARS, name);
            return;
        }
}

// The 1-based place the name had, 0 when it was not on the roster.
int roster_remove(const char* name) {
    const int i = roster_find(name);
    if (i < 0) return 0;
    mem_free(g_menu.roster[i]);
    // The later names move down to close the gap. The last place is then cleared, as it would
    // otherwise hold the same pointer as the one before it. Removing the second of three names
    // leaves two and returns 2.
    for (int j = i; j + 1 < MENU_ROSTER_NAMES; ++j) g_menu.roster[j] = g_menu.roster[j + 1];
    g_menu.roster[MENU_ROSTER_NAMES - 1] = nullptr;
    return i + 1;
}

// NAME_LIST shows the roster.
void roster_show(Screen* screen) {
    const char* names[MENU_ROSTER_NAMES];
    const int n = menu_roster_count();
    for (int i = 0; i < n; ++i) names[i] = g_menu.roster[i];
    ui_send(screen, CTL_NAME_LIST, UI_MSG_SET_TEXT, n, names);
}

}  // namespace

// Runs the widget's own kind directly. Handlers use it to have the kind's work done in the middle
// of their own, for example to read a value that the kind has just changed.
uint8_t menu_kind(Screen* screen, Widget* widget, uint8_t code, int32_t a, void* p) {
    return widget->proc ? widget->proc(screen, widget, code, a, p) : UI_GO_ON;
}

// Sends the text as a list of one line, the form used by controls that take a count and an array
// of strings. menu_line_to_self does the same for a widget already at hand, without going through
// its id.
void menu_send_line(Screen* screen, uint8_t id, const char* text) {
    wgt_copy_text(g_menu.line, sizeof g_menu.line, text);
    const char* lines[1] = {g_menu.line};
    ui_send(screen, id, UI_MSG_SET_TEXT, 1, lines);
}

void menu_line_to_self(Screen* screen, Widget* widget, const char* text) {
    wgt_copy_text(g_menu.line, sizeof g_menu.line, text);
    const char* lines[1] = {g_menu.line};
    ui_dispatch(screen, widget, UI_MSG_SET_TEXT, 1, lines);
}

// Reads the last character of the widget's name, so a name ending in 2 gives 2. An empty name or
// another last character gives -1, which callers must rule out before using it as an index.
int menu_name_digit(const Widget* widget) {
    const size_t n = std::strlen(widget->name);
    if (!n || widget->name[n - 1] < '0' || widget->name[n - 1] > '9') return -1;
    return widget->name[n - 1] - '0';
}

int menu_roster_count() {
    int n = 0;
    while (n < MENU_ROSTER_NAMES && g_menu.roster[n]) ++n;
    return n;
}

const char* menu_roster_name(int index) {
    return index >= 0 && index < menu_roster_count() ? g_menu.roster[index] : nullptr;
}

int menu_roster_mode() { return g_menu.mode; }
const char* menu_entered_name() { return g_menu.entered; }

void menu_free_names() {
    // The places are set to null as well, so the roster counts as empty and the next creation of
    // the name list fills it afresh.
    for (char*& name : g_menu.roster) {
        mem_free(name);
        name = nullptr;
    }
}

void menu_reset() {
    // Both calls need the old record, one for the name pointers and one for the open frames, so
    // they come before it is replaced.
    menu_free_names();
    menu_free_cycle_frames();
    g_menu = MenuState{};
}

// ---- the message box ---------------------------------------------------------------------

void menu_draw_error_box(Screen* screen, Widget* widget) {
    // The box is cleared first, so it stays blank when the font cannot be opened.
    ui_fill_widget(screen, widget, 0);
    const ResFont* font = ui_open_font("VARNO_ERROR_FONT");
    if (!font) return;
    int y = 10;
    for (const char* line = g_menu.box.text;;) {
        const int n = ui_line_length(line);
        const std::string text(line, static_cast<size_t>(n));
        // Centred by glyph width: 20 characters of 8 pixels on a 640-pixel screen start at 320 -
        // 80 = 240.
        const int x = screen->width / 2 - n * font->glyph_width / 2;
        ui_draw_text(screen, widget, font, text.c_str(), x, y);
        y += font->glyph_height + 2;
        // The length stops before a line break. For "one\ntwo" it is 3, the break is found there
        // and the next line starts at 4; any other character there means that the text is
        // finished.
        if (line[n] != '\n') break;
        line += n + 1;
    }
    res_release("VARNO_ERROR_FONT");
    ui_invalidate(screen, widget);
}

uint8_t menu_error_box(Screen* screen, Widget* widget, uint8_t code, int32_t, void* p, int32_t* run_default) {
    switch (code) {
    case UI_MSG_SHOW_BOX: {
        // Stale presses are dropped as the box comes and as it goes.
        kbd_clear_buffer();
        // A message without a request still opens the box, with no text and no callback.
        const auto* request = static_cast<const UiBoxRequest*>(p);
        g_menu.box.close = request ? request->close : nullptr;
        wgt_copy_text(g_menu.box.text, kBoxChars, request ? request->text : "");
        // While the box is up it takes the mouse and the keys, so the controls below cannot be
        // used until it is closed.
        ui_capture(screen, widget);
        ui_set_focus(screen, widget);
        widget->x = 20;
        menu_draw_error_box(screen, widget);
        break;
    }
    case UI_MSG_DRAW: menu_draw_error_box(screen, widget); break;
    case UI_MSG_MOUSE_DOWN:
    case UI_MSG_KEY: {
        // A parked box is still a widget and can get messages; without this test a stray key would
        // close it again and redraw the screen.
        if (widget->x == kFarAway) break;
        kbd_clear_buffer();
        widget->x = kFarAway;
        ui_release(screen, widget);
        ui_set_focus(screen, nullptr);
        ui_redraw_screen(screen);
        void (*close)(Screen*) = g_menu.box.close;
        // The callback is taken out before it is called, and called last. One that opens another
        // box therefore finds this one fully closed, and its own callback is not wiped afterwards.
        g_menu.box.close = nullptr;
        if (close) close(screen);
        break;
    }
    case UI_MSG_MOUSE_MOVE:
    case UI_MSG_MOUSE_UP: *run_default = 0; break;
    default: break;
    }
    return UI_GO_ON;
}

// ---- the player and roster screen ----------------------------------------------------

void menu_get_entered_name(Screen* screen, char* buffer) {
    // Emptied first, so the caller reads a valid blank name even if no control answers. The buffer
    // needs room for UI_TEXT_CHARS characters.
    buffer[0] = '\0';
    ui_send(screen, CTL_LID_WELL, UI_MSG_GET_TEXT, 0, buffer);
}

// Copies the well's text to g_menu.entered and compares it: -1 for a blank name, 1 for the active
// player, 0 for somebody else. Callers go on to use the copied name.
int menu_check_entered_name(Screen* screen) {
    menu_get_entered_name(screen, g_menu.entered);
    if (!save_name_not_blank(g_menu.entered)) return -1;
    return std::strcmp(g_menu.entered, player_name()) == 0 ? 1 : 0;
}

namespace {

// Whether the player of that name has a save slot, asked with the name made
// the player for the moment.
bool has_slot(const char* name) {
    char kept[sizeof g_options.player_name];
    // The whole field is kept and put back, so the active player is unchanged on return. No
    // profile is loaded or stored in between.
    std::memcpy(kept, g_options.player_name, sizeof kept);
    wgt_copy_text(g_options.player_name, sizeof g_options.player_name, name);
    char file[256];
    const bool has = save_slot_file(file, sizeof file, 0) != 0;
    std::memcpy(g_options.player_name, kept, sizeof kept);
    return has;
}

}  // namespace

bool menu_player_has_game(Screen*, const char* name) {
    // A player of this run is on the roster even without a save file.
    return roster_find(name) >= 0 || has_slot(name);
}

// Gate for the buttons that leave the player screen. The active player goes straight on; another
// known name is loaded first; a blank or unknown name opens the pop-up and the screen stays. For
// an unknown name the pop-up then asks whether to create the game.
uint8_t menu_start_with_player(Screen* screen, const char* target) {
    const int check = menu_check_entered_name(screen);
    bool went = false;
    if (check < 0) {
        g_menu.mode = ROSTER_NO_PLAYER;
        menu_roster_popup(screen, 1);
    } else if (check == 1) {
        went = true;
    } else {
        // Stored while the old name is still active, since the name decides whose profile is
        // written.
        store_profile();
        if (menu_player_has_game(screen, g_menu.entered)) {
            char name[UI_TEXT_CHARS];
            menu_get_entered_name(screen, name);
            set_player_name(name);
            load_profile();
            went = true;
        } else {
            g_menu.mode = ROSTER_NEW_GAME;
            menu_roster_popup(screen, 1);
        }
    }
    if (went) {
        go_to(target);
        // A finished triad has no slot left to play, so the world screen gets a new game.
        if (std::strcmp(target, "2dw_WorldScreen") == 0 && g_game.triad_index >= 3) game_new(&g_game);
    }
    return UI_GO_ON;
}

void menu_roster_popup(Screen* screen, int show) {
    if (!show) {
        // Hiding walks the ids in one run, so the pop-up's controls must keep consecutive ids from
        // CTL_POPUP_BACK to CTL_POPUP_THREE.
        for (uint8_t id = CTL_POPUP_BACK; id <= CTL_POPUP_THREE; ++id)
            ui_send(screen, id, UI_MSG_DISABLE, 0, nullptr);
        return;
    }
    static const char* const kNoPlayer[] = {"Currently, there is no active", "player.  To set one, enter a",
                                            "name in the 'name' box after", "closing this window."};
    static const char* const kBadFile[] = {"The file for this player is", "corrupt.  It will be removed",
                                           "from the roster."};
    // Room for the longest name plus the question mark and the end of the string.
    char question[UI_TEXT_CHARS + 2];
    const char* lines[4] = {};
    int count = 0;
    bool one_three = false;
    char highlighted[UI_TEXT_CHARS] = "";
    // Done before the switch, because with no name highlighted there is nothing to delete and the
    // mode changes to the notice about a missing player.
    if (g_menu.mode == ROSTER_DELETE) {
        ui_send(screen, CTL_NAME_LIST, UI_MSG_GET_CURRENT, 0, highlighted);
        if (!save_name_not_blank(highlighted)) g_menu.mode = ROSTER_NO_PLAYER;
    }
    switch (g_menu.mode) {
    case ROSTER_NEW_GAME:
        std::snprintf(question, sizeof question, "%s?", g_menu.entered);
        lines[0] = "This player is not currenty on";
        lines[1] = "the Varno roster. Do you want";
        lines[2] = "to create a new game for";
        lines[3] = question;
        count = 4;
        one_three = true;
        break;
    case ROSTER_DELETE:
        std::snprintf(question, sizeof question, "%s?", highlighted);
        lines[0] = "Are you sure you want to";
        lines[1] = "delete the game for";
        lines[2] = question;
        count = 3;
        one_three = true;
        break;
    case ROSTER_BAD_FILE:
        for (const char* l : kBadFile) lines[count++] = l;
        break;
    default:
        for (const char* l : kNoPlayer) lines[count++] = l;
        break;
    }
    ui_send(screen, CTL_POPUP_LABEL, UI_MSG_SET_TEXT, count, lines);
    ui_send(screen, CTL_POPUP_BACK, UI_MSG_ENABLE, 0, nullptr);
    ui_send(screen, CTL_POPUP_LABEL, UI_MSG_ENABLE, 0, nullptr);
    // A question gets buttons one and three, yes and no; a plain notice gets the single button
    // two.
    if (one_three) {
        ui_send(screen, CTL_POPUP_ONE, UI_MSG_ENABLE, 0, nullptr);
        ui_send(screen, CTL_POPUP_THREE, UI_MSG_ENABLE, 0, nullptr);
    } else {
        ui_send(screen, CTL_POPUP_TWO, UI_MSG_ENABLE, 0, nullptr);
    }
}

void menu_report_bad_file() {
    std::fputs("****** REPORTING BAD FILE *******\n\n", stdout);
    // With a name well on the screen the pop-up tells the player, and the name is emptied once it
    // is closed. Without one there is nowhere to show it, so the name is emptied at once.
    if (g_menu.lid_screen) {
        g_menu.mode = ROSTER_BAD_FILE;
        menu_roster_popup(g_menu.lid_screen, 1);
    } else {
        g_options.player_name[0] = '\0';
        g_menu.entered[0] = '\0';
    }
}

uint8_t menu_lid_well(Screen* screen, Widget* widget, uint8_t code, int32_t a, void* p, int32_t* run_default) {
    switch (code) {
    case UI_MSG_CREATE: {
        // Set before the profile is loaded, so that a bad file reported from here on finds a
        // screen for its pop-up.
        g_menu.lid_screen = screen;
        // The first creation of the run starts with the player "Demo"; later ones keep whoever is
        // active.
        if (g_menu.first_name) {
            g_menu.first_name = false;
            set_player_name("Demo");
            load_profile();
        }
        *run_default = 0;
        kind(screen, widget, code, a, p);
        char name[WGT_NAME_MAX + 1];
        wgt_copy_text(name, sizeof name, player_name());
        kind(screen, widget, UI_MSG_SET_TEXT, 0, name);
        break;
    }
    case UI_MSG_DESTROY:
        // Cleared only by the screen it points to, so a late destroy of an old screen cannot drop
        // a newer one.
        if (g_menu.lid_screen == screen) g_menu.lid_screen = nullptr;
        break;
    case UI_MSG_KEY: {
        *run_default = 0;
        const auto* key = static_cast<const KeyName*>(p);
        // The text as it stood before this key; the length tests below depend on that.
        kind(screen, widget, UI_MSG_GET_TEXT, 0, g_menu.entered);
        if (!key) break;
        const int k = key->index;
        const int n = static_cast<int>(std::strlen(g_menu.entered));
        if (k == 28) {
            menu_get_entered_name(screen, g_menu.entered);
            // Code 28 acts as a full click on the Play button, press and release. The answer to
            // the release is returned, so the caller sees what the button decided.
            ui_send(screen, CTL_PLAY_BUTTON, UI_MSG_MOUSE_DOWN, a, p);
            return ui_send(screen, CTL_PLAY_BUTTON, UI_MSG_MOUSE_UP, a, p);
        }
        if (k == 14) {
            // Passed on only while there is text left to shorten.
            if (n > 0) kind(screen, widget, code, a, p);
            break;
        }
        const bool allowed = k == 104 || k == 57 || (k >= 0 && k <= 11) || (k >= 16 && k <= 25) ||
                             (k >= 30 && k <= 38) || (k >= 44 && k <= 50);
        // With the limit of 10, a tenth character is still taken at length 9, and at length 10
        // further ones are swallowed. Keys outside the listed ranges never reach the well.
        if (n < WGT_NAME_MAX && allowed) kind(screen, widget, code, a, p);
        break;
    }
    default: break;
    }
    return UI_GO_ON;
}

uint8_t menu_play_button(Screen* screen, Widget*, uint8_t code, int32_t, void*, int32_t*) {
    if (code != UI_MSG_ACTIVATE) return UI_GO_ON;
    // A net game has its own screen and asks for no player name here.
    if (net_game()) {
        go_to("2dw_NetGameScreen");
        return UI_GO_ON;
    }
    return menu_start_with_player(screen, g_game.expert ? "2dw_ExpertScreen" : "2dw_WorldScreen");
}

uint8_t menu_other_play_button(Screen*, Widget*, uint8_t code, int32_t, void*, int32_t*) {
    if (code != UI_MSG_ACTIVATE) return UI_GO_ON;
    if (net_game())
        go_to("2dw_NetGameScreen");
    else if (g_game.expert || game_check_won(&g_game) == RUN_WON)
        go_to("2dw_ExpertScreen");
    else
        go_to("2dw_WorldScreen");
    if (g_game.triad_index >= 3) game_new(&g_game);
    return UI_GO_ON;
}

uint8_t menu_quit_button(Screen*, Widget*, uint8_t code, int32_t, void*, int32_t*) {
    if (code != UI_MSG_ACTIVATE) return UI_GO_ON;
    // A finished triad is replaced before the profile is stored, so the player does not come back
    // to one with no slot left.
    if (g_game.triad_index >= 3) game_new(&g_game);
    // Net games and nameless players leave the saved profiles alone.
    if (!net_game() && save_name_not_blank(player_name())) {
        store_profile();
        save_roster_sync();
    }
    menu_free_names();
    return UI_QUIT;
}

uint8_t menu_stats_button(Screen* screen, Widget* widget, uint8_t code, int32_t, void*, int32_t*) {
    if (code == UI_MSG_CREATE && net_game()) widget->enabled = 0;
    if (code == UI_MSG_ACTIVATE) go_to(g_game.expert ? "2dw_ExpStatScreen" : "2dw_StatsScreen");
    (void)screen;
    return UI_GO_ON;
}

uint8_t menu_solo_customize_button(Screen*, Widget*, uint8_t code, int32_t, void*, int32_t*) {
    if (code == UI_MSG_ACTIVATE) go_to("2dw_SetupScreen");
    return UI_GO_ON;
}

// One handler for several buttons, told apart by the name that the control table gives for the
// widget's id. An id not in the table is ignored, and a name not tested for leads to the info
// screen. Each goes through menu_start_with_player, so a blank or unknown name opens the pop-up
// instead.
uint8_t menu_player_screen_button(Screen* screen, Widget* widget, uint8_t code, int32_t, void*, int32_t*) {
    const char* name = nullptr;
    for (const Control& c : ui_controls)
        if (c.id == widget->control_id) name = c.name;
    if (!name) return UI_GO_ON;
    const bool practice = std::strcmp(name, "PracticeButton") == 0;
    if (code == UI_MSG_CREATE && practice && g_game.expert) {
        widget->enabled = 0;
        ui_invalidate(screen, widget);
    }
    if (code != UI_MSG_ACTIVATE) return UI_GO_ON;
    const char* target = nullptr;
    if (std::strcmp(name, "PGStatsButton") == 0)
        target = g_game.expert ? "2dw_ExpStatScreen" : "2dw_StatsScreen";
    else if (std::strcmp(name, "CustomizeButton") == 0)
        target = "2dw_SetupScreen";
    else if (practice)
        target = "2dw_PracticeScreen";
    else
        target = "2dw_InfoScreen";
    return menu_start_with_player(screen, target);
}

uint8_t menu_save_button(Screen* screen, Widget*, uint8_t code, int32_t, void*, int32_t*) {
    if (code != UI_MSG_ACTIVATE) return UI_GO_ON;
    // The list's handler may switch the player on this message, so the selection is read back
    // afterwards and copied to the well.
    ui_send(screen, CTL_NAME_LIST, UI_MSG_SELECT_CURRENT, 0, nullptr);
    g_menu.entered[0] = '\0';
    ui_send(screen, CTL_NAME_LIST, UI_MSG_GET_SELECTED, 0, g_menu.entered);
    send_text(screen, CTL_LID_WELL, g_menu.entered);
    ui_send(screen, CTL_LID_WELL, UI_MSG_DRAW, 0, nullptr);
    return UI_GO_ON;
}

uint8_t menu_new_button(Screen* screen, Widget*, uint8_t code, int32_t, void*, int32_t*) {
    if (code != UI_MSG_ACTIVATE) return UI_GO_ON;
    g_menu.entered[0] = '\0';
    send_text(screen, CTL_LID_WELL, "");
    ui_send(screen, CTL_LID_WELL, UI_MSG_DRAW, 0, nullptr);
    ui_send(screen, CTL_LID_WELL, UI_MSG_MOUSE_DOWN, 0, nullptr);
    // Index 0 means no row. The list's handler answers it by emptying the player name and loading
    // the profile for that state.
    ui_send(screen, CTL_NAME_LIST, UI_MSG_SELECT, 0, nullptr);
    ui_send(screen, CTL_NAME_LIST, UI_MSG_SET_CURRENT, 0, nullptr);
    ui_send(screen, CTL_NAME_LIST, UI_MSG_DRAW, 0, nullptr);
    return UI_GO_ON;
}

uint8_t menu_del_button(Screen* screen, Widget*, uint8_t code, int32_t, void*, int32_t*) {
    if (code != UI_MSG_ACTIVATE) return UI_GO_ON;
    g_menu.mode = ROSTER_DELETE;
    menu_roster_popup(screen, 1);
    return UI_GO_ON;
}

MenuRepeatStep menu_repeat_step(MenuRepeat& r, Screen* screen, Widget* widget, uint8_t code) {
    switch (code) {
    case UI_MSG_CREATE: r.repeating = false; break;
    case UI_MSG_MOUSE_DOWN:
        // Callers may answer a repeat by sending another mouse-down; the count is above 0 then, so
        // the running timer is kept and no second one is added.
        if (r.ticks == 0) r.timer = ui_timer_add(screen, widget, kRepeatSeconds);
        return MENU_REPEAT_PRESS;
    case UI_MSG_TIMER:
        ++r.ticks;
        if (r.repeating) return MENU_REPEAT_AGAIN;
        if (r.ticks >= 5) r.repeating = true;
        break;
    case UI_MSG_MOUSE_UP:
        r.ticks = 0;
        r.repeating = false;
        ui_timer_remove(screen, widget, r.timer);
        r.timer = -1;
        break;
    default: break;
    }
    return MENU_REPEAT_NONE;
}

uint8_t menu_arrow(Screen* screen, Widget* widget, uint8_t code, int32_t, void*, int32_t*) {
    const bool down = widget->control_id == 11;
    // A first press and a repeat both move the list by one row, so they need not be told apart
    // here.
    if (menu_repeat_step(g_menu.arrows[down ? 1 : 0], screen, widget, code) != MENU_REPEAT_NONE)
        ui_send(screen, CTL_NAME_LIST, down ? UI_MSG_DOWN : UI_MSG_UP, 0, nullptr);
    return UI_GO_ON;
}

namespace {

void make_player(Screen* screen, const char* name) {
    // The old player's profile is stored under the old name before the name changes.
    store_profile();
    set_player_name(name);
    load_profile();
    send_text(screen, CTL_LID_WELL, player_name());
}

}  // namespace

uint8_t menu_name_list(Screen* screen, Widget* widget, uint8_t code, int32_t a, void* p, int32_t* run_default) {
    // The cases below read the list's own fields, so a widget of another kind is left alone.
    auto* l = widget->kind == WGT_SMARTLIST2 ? static_cast<WgtSmartList2*>(widget->kind_data) : nullptr;
    if (!l) return UI_GO_ON;
    switch (code) {
    case UI_MSG_CREATE: {
        // The roster starts from the list's own names and the player.
        if (menu_roster_count() == 0)
            for (int i = 0; i < l->count; ++i) roster_add(l->items[i]);
        // Added on each creation, as the player may have changed since the roster was filled; a
        // name already there is skipped.
        roster_add(player_name());
        *run_default = 0;
        kind(screen, widget, code, a, p);
        roster_show(screen);
        for (int i = 0; i < l->count; ++i)
            if (std::strcmp(l->items[i], player_name()) == 0) {
                l->selected = l->highlighted = static_cast<int16_t>(i + 1);
                // Rows count from 1 and the scroll position is a share of the list: the third of
                // four names gives 0.75.
                float fraction = static_cast<float>(i + 1) / static_cast<float>(l->count);
                ui_dispatch(screen, widget, UI_MSG_SCROLL_TO, 0, &fraction);
                break;
            }
        send_text(screen, CTL_LID_WELL, player_name());
        g_menu.remembered_selected = l->selected;
        g_menu.remembered_highlighted = l->highlighted;
        break;
    }
    case UI_MSG_SELECT_CURRENT: {
        *run_default = 0;
        kind(screen, widget, code, a, p);
        const int k = l->highlighted;
        // The switch is made only for another name and only while a player is active. The delete
        // code relies on the second test: it empties the name first, so nothing is stored here.
        if (k >= 1 && k <= l->count && std::strcmp(l->items[k - 1], player_name()) != 0 &&
            save_name_not_blank(player_name())) {
            store_profile();
            set_player_name(l->items[k - 1]);
            load_profile();
            g_menu.remembered_selected = l->selected;
            g_menu.remembered_highlighted = l->highlighted;
        }
        break;
    }
    case UI_MSG_SELECT:
        // Does not store the old profile, so a sender that wants it kept must store it first. An
        // index past the list changes no player. The kind still runs afterwards, because
        // run_default is left as it is.
        if (a < 1) {
            g_options.player_name[0] = '\0';
            load_profile();
            send_text(screen, CTL_LID_WELL, player_name());
        } else if (a <= l->count) {
            set_player_name(l->items[a - 1]);
            send_text(screen, CTL_LID_WELL, player_name());
            load_profile();
        }
        break;
    case UI_MSG_MOUSE_DOWN:
        *run_default = 0;
        kind(screen, widget, code, a, p);
        // A click below the last name can leave a row the list does not have; the remembered one
        // is put back, so the lookup below stays within the items.
        if (l->selected > l->count || l->highlighted > l->count) {
            l->selected = g_menu.remembered_selected;
            l->highlighted = g_menu.remembered_highlighted;
        } else {
            g_menu.remembered_selected = l->selected;
            g_menu.remembered_highlighted = l->highlighted;
        }
        if (l->selected >= 1 && l->selected <= l->count && std::strcmp(l->items[l->selected - 1], player_name()) != 0)
            make_player(screen, l->items[l->selected - 1]);
        break;
    default: break;
    }
    return UI_GO_ON;
}

uint8_t menu_popup_button(Screen* screen, Widget* widget, uint8_t code, int32_t, void*, int32_t*) {
    if (code != UI_MSG_ACTIVATE) return UI_GO_ON;
    auto empty_player = [&]() {
        g_options.player_name[0] = '\0';
        g_menu.entered[0] = '\0';
        send_text(screen, CTL_LID_WELL, "");
        ui_send(screen, CTL_NAME_LIST, UI_MSG_SET_CURRENT, 0, nullptr);
        ui_send(screen, CTL_NAME_LIST, UI_MSG_SELECT, 0, nullptr);
    };
    switch (widget->control_id) {
    case CTL_POPUP_ONE:
        if (g_menu.mode == ROSTER_NEW_GAME) {
            // The old player is stored first, since the name and the profile are replaced next.
            if (save_name_not_blank(player_name())) store_profile();
            char name[UI_TEXT_CHARS];
            menu_get_entered_name(screen, name);
            set_player_name(name);
            // A new player starts from the default options and keys.
            if (save_new_profile(&g_game) < 0) ui_show_error_text("Error setting up game.");
            store_profile();
            roster_add(player_name());
            roster_show(screen);
            float end = 1.0f;
            ui_send(screen, CTL_NAME_LIST, UI_MSG_SCROLL_TO, 0, &end);
            // The new name was put at the end of the roster, so the count is also its row, counted
            // from 1.
            int16_t count = 0;
            ui_send(screen, CTL_NAME_LIST, UI_MSG_GET_COUNT, 0, &count);
            ui_send(screen, CTL_NAME_LIST, UI_MSG_SELECT, count, nullptr);
            ui_send(screen, CTL_NAME_LIST, UI_MSG_SET_CURRENT, count, nullptr);
            menu_roster_popup(screen, 0);
        } else if (g_menu.mode == ROSTER_DELETE) {
            char name[UI_TEXT_CHARS] = "";
            ui_send(screen, CTL_NAME_LIST, UI_MSG_GET_CURRENT, 0, name);
            // Asked before anything is removed, because the answer decides how the name is deleted
            // and which place is used afterwards.
            const bool had_slot = has_slot(name);
            const int place = roster_remove(name);
            if (had_slot || place > 0) {
                const int k = had_slot ? save_delete_player(name) : place;
                roster_show(screen);
                const int n = menu_roster_count();
                if (n == 0) {
                    ui_send(screen, CTL_NAME_LIST, UI_MSG_SELECT, 0, nullptr);
                    float top = 0.0f;
                    ui_send(screen, CTL_NAME_LIST, UI_MSG_SCROLL_TO, 0, &top);
                    g_menu.entered[0] = '\0';
                    g_options.player_name[0] = '\0';
                    send_text(screen, CTL_LID_WELL, "");
                } else {
                    // The highlight stays at the same place, or moves to the new last name.
                    // Deleting the first of three gives row 1 of 2 and a scroll of 0.5; deleting
                    // the third gives row 2 and 1.0.
                    const int at = k < n ? k : n;
                    ui_send(screen, CTL_NAME_LIST, UI_MSG_SET_CURRENT, at, nullptr);
                    float fraction = static_cast<float>(at) / static_cast<float>(n);
                    ui_send(screen, CTL_NAME_LIST, UI_MSG_SCROLL_TO, 0, &fraction);
                    if (std::strcmp(name, player_name()) == 0) {
                        // Emptied before the selection changes. The list's handler would otherwise
                        // store the profile under the name just deleted and so bring that player
                        // back.
                        g_options.player_name[0] = '\0';
                        ui_send(screen, CTL_NAME_LIST, UI_MSG_SELECT_CURRENT, 0, nullptr);
                        g_menu.entered[0] = '\0';
                        ui_send(screen, CTL_NAME_LIST, UI_MSG_GET_SELECTED, 0, g_menu.entered);
                        send_text(screen, CTL_LID_WELL, g_menu.entered);
                        set_player_name(g_menu.entered);
                        load_profile();
                    }
                }
            }
            g_menu.mode = ROSTER_NONE;
            menu_roster_popup(screen, 0);
        }
        break;
    case CTL_POPUP_TWO:
        menu_roster_popup(screen, 0);
        if (g_menu.mode == ROSTER_BAD_FILE) empty_player();
        break;
    case CTL_POPUP_THREE:
        // Declining a new game leaves the typed name without a game, so no player stays active.
        // Declining a deletion changes nothing.
        if (g_menu.mode == ROSTER_NEW_GAME) empty_player();
        g_menu.mode = ROSTER_NONE;
        menu_roster_popup(screen, 0);
        break;
    default: break;
    }
    return UI_GO_ON;
}

// ---- the world (triad) screen ----------------------------------------------------------

uint8_t menu_arena(Screen* screen, Widget* widget, uint8_t code, int32_t a, void* p, int32_t* run_default) {
    const int slot = widget->control_id == CTL_ARENA_ONE ? 0 : widget->control_id == CTL_ARENA_TWO ? 1 : 2;
    if (code == UI_MSG_CREATE) {
        *run_default = 0;
        kind(screen, widget, code, a, p);
        // Index 1 shows level 0.
        ui_dispatch(screen, widget, UI_MSG_SET_INDEX, static_cast<int32_t>(g_game.triad_levels[slot]) + 1, nullptr);
    } else if (code == UI_MSG_MOUSE_MOVE) {
        *run_default = 0;
        kind(screen, widget, code, a, p);
    }
    return UI_GO_ON;
}

void menu_cycle_bitmap_name(char* buffer, int size, int frame, int team) {
    // Two digits for the team, then two for the frame: team 7, frame 12 gives "cyc0712". Higher
    // digits are dropped, so the name always has seven characters.
    std::snprintf(buffer, static_cast<size_t>(size), "cyc%1hd%1hd%1hd%1hd", static_cast<short>(team / 10 % 10),
                  static_cast<short>(team % 10), static_cast<short>(frame / 10 % 10), static_cast<short>(frame % 10));
}

void menu_free_cycle_frames() {
    char name[16];
    for (TeamAnimation& t : g_menu.teams) {
        for (int f = 0; f < kFrames; ++f) {
            if (!t.open[f]) continue;
            menu_cycle_bitmap_name(name, sizeof name, f, t.shown);
            res_release(name);
            t.open[f] = false;
        }
        // Reset after the loop, which needs the old number to build the names. The value -1 makes
        // the next creation open its frames again.
        t.shown = -1;
    }
}

namespace {

int team_slot(const Widget* widget) { return widget->control_id == 48 ? 0 : widget->control_id == 53 ? 1 : 2; }

void open_team_frames(TeamAnimation& t, int team) {
    char name[16];
    for (int f = 0; f < kFrames; ++f) {
        // The old frame is released under the old team's number, which is why shown changes only
        // after the loop. A frame that failed to open is not marked, so it is never released.
        if (t.open[f]) {
            menu_cycle_bitmap_name(name, sizeof name, f, t.shown);
            res_release(name);
        }
        menu_cycle_bitmap_name(name, sizeof name, f, team);
        t.open[f] = ui_open_image(name) != nullptr;
    }
    t.shown = team;
}

void set_team_frame(Widget* widget, int frame, int team) {
    if (widget->kind != WGT_BITMAPLIST) return;
    auto* l = static_cast<WgtBitmapList*>(widget->kind_data);
    menu_cycle_bitmap_name(l->background, UI_RES_NAME_CHARS, frame, team);
}

void world_popup(Screen* screen, int show);

}  // namespace

uint8_t menu_team(Screen* screen, Widget* widget, uint8_t code, int32_t, void*, int32_t* run_default) {
    const int slot = team_slot(widget);
    TeamAnimation& t = g_menu.teams[slot];
    switch (code) {
    case UI_MSG_CREATE: {
        // Creating any one of the team pictures sets the choosers back to the triad's teams,
        // dropping choices not yet taken over.
        for (int i = 0; i < 3; ++i) {
            const int16_t n = static_cast<int16_t>(team_number(i));
            menu_expert_teams[i] = g_menu.chooser[i] = g_menu.chooser_previous[i] = n;
        }
        ui_dispatch(screen, widget, UI_MSG_SET_INDEX, 1, nullptr);
        const int team = team_number(slot);
        if (team != t.shown) {
            open_team_frames(t, team);
            // The first start is random, so the cycles need not turn in step; later creations go
            // on from the frame reached.
            if (t.first_time) t.frame = math_rand() % kFrames;
            t.first_time = false;
        }
        set_team_frame(widget, t.frame, team);
        ui_send(screen, static_cast<uint8_t>(CTL_STATS_TEAM_NAME + slot), UI_MSG_CREATE, 0, nullptr);
        if (widget->kind == WGT_BITMAPLIST) {
            auto* l = static_cast<WgtBitmapList*>(widget->kind_data);
            if (l->count >= 1) std::strcpy(l->names[0], "Nothing");
        }
        // The animation shows at the next frame's paint (a transparent list
        // needs what lies under it painted first).
        ui_invalidate(screen, widget);
        if (g_menu.anim_timer != -1) ui_timer_remove(screen, widget, g_menu.anim_timer);
        g_menu.anim_timer = ui_timer_add(screen, widget, kFrameSeconds);
        break;
    }
    case UI_MSG_TIMER:
        t.frame = (t.frame + 1) % kFrames;
        set_team_frame(widget, t.frame, g_menu.chooser[slot]);
        ui_invalidate(screen, widget);
        break;
    case UI_MSG_MOUSE_DOWN:
        *run_default = 0;
        // Pressing a team opens the chooser of the triad's teams.
        world_popup(screen, 1);
        break;
    case UI_MSG_MOUSE_MOVE: *run_default = 0; break;
    default: break;
    }
    return UI_GO_ON;
}

uint8_t menu_gadget(Screen* screen, Widget* widget, uint8_t code, int32_t a, void* p, int32_t* run_default) {
    if (code != UI_MSG_MOUSE_MOVE) return UI_GO_ON;
    *run_default = 0;
    kind(screen, widget, code, a, p);
    static const char* const kTexts[3] = {"There's no gadget in this arena.",
                                          "Gravity Well: pulls your cycle in and around.",
                                          "Afterblast: drive over it for a blast of speed."};
    const int slot = widget->control_id == 63 ? 0 : widget->control_id == 68 ? 1 : 2;
    send_line(screen, CTL_INFO_WELL, kTexts[slot]);
    return UI_GO_ON;
}

uint8_t menu_lock(Screen* screen, Widget*, uint8_t code, int32_t, void*, int32_t*) {
    if (code == UI_MSG_MOUSE_DOWN) clear_info(screen);
    return UI_GO_ON;
}

uint8_t menu_arena_slider(Screen* screen, Widget* widget, uint8_t code, int32_t a, void* p, int32_t* run_default) {
    if (code == UI_MSG_MOUSE_DOWN) clear_info(screen);
    if (code != UI_MSG_MOUSE_MOVE && code != UI_MSG_SET_VALUE) return UI_GO_ON;
    *run_default = 0;
    kind(screen, widget, code, a, p);
    float value = 0.0f;
    // Read after the kind has handled the message, so this is the new value. Its fraction is cut
    // off to give the level number.
    kind(screen, widget, UI_MSG_GET_VALUE, 0, &value);
    const int v = static_cast<int>(value);
    // Sliders exist for the second and third arenas. Moving one changes its picture, but the level
    // to be played only if that slot's turn has come.
    const uint32_t slot = widget->control_id == 39 ? 1 : 2;
    // Only a level the game has can be played.
    if (g_game.triad_index == slot && v >= 0 && static_cast<uint32_t>(v) < g_game.level_count)
        g_game.current_level = static_cast<uint32_t>(v);
    ui_send(screen, slot == 1 ? CTL_ARENA_TWO : CTL_ARENA_THREE, UI_MSG_SET_INDEX, v + 1, nullptr);
    return UI_GO_ON;
}

uint8_t menu_step_button(Screen* screen, Widget* widget, uint8_t code, int32_t, void*, int32_t*) {
    if (code != UI_MSG_MOUSE_DOWN) return UI_GO_ON;
    clear_info(screen);
    const uint8_t id = widget->control_id;
    const bool down = id == 36 || id == 41 || id == 46;
    // Finds the slider from the button's id: up is the id after it, down the second after it.
    // Buttons 40 and 41 both lead to slider 39; 41 adds 1 and 40 takes 1 away.
    const uint8_t target = static_cast<uint8_t>(down ? id - 2 : id - 1);
    float value = 0.0f;
    ui_send(screen, target, UI_MSG_GET_VALUE, 0, &value);
    value += down ? 1.0f : -1.0f;
    ui_send(screen, target, UI_MSG_SET_VALUE, 0, &value);
    return UI_GO_ON;
}

uint8_t menu_begin_button(Screen* screen, Widget*, uint8_t code, int32_t, void*, int32_t*) {
    switch (code) {
    case UI_MSG_CREATE:
        if (g_game.triad_index < 3) g_game.current_level = g_game.triad_levels[g_game.triad_index];
        break;
    case UI_MSG_MOUSE_DOWN: clear_info(screen); break;
    case UI_MSG_ACTIVATE: ui_leave(); break;
    default: break;
    }
    return UI_GO_ON;
}

uint8_t menu_world_back_button(Screen* screen, Widget*, uint8_t code, int32_t, void*, int32_t*) {
    if (code != UI_MSG_ACTIVATE) return UI_GO_ON;
    clear_info(screen);
    go_to("2dw_OptionsScreen");
    return UI_GO_ON;
}

uint8_t menu_flash_box(Screen* screen, Widget* widget, uint8_t code, int32_t, void*, int32_t*) {
    const int slot = name_digit(widget);
    if (slot < 0 || slot > 2) return UI_GO_ON;
    if (code == UI_MSG_CREATE) {
        // Only the lamp of the slot in play gets a timer. It starts grey and changes every half
        // second between green and grey; the others stay red.
        if (slot == current_slot()) {
            wgt_bitmap_set(screen, widget, "GreyLight");
            ui_timer_add(screen, widget, kLampSeconds);
        } else {
            wgt_bitmap_set(screen, widget, "RedLight");
        }
    } else if (code == UI_MSG_TIMER) {
        g_menu.lamp = !g_menu.lamp;
        wgt_bitmap_set(screen, widget, g_menu.lamp ? "GreenLight" : "GreyLight");
    }
    return UI_GO_ON;
}

uint8_t menu_stats_name(Screen* screen, Widget* widget, uint8_t code, int32_t, void*, int32_t*) {
    if (code != UI_MSG_CREATE) return UI_GO_ON;
    switch (widget->control_id) {
    case 176: line_to_self(screen, widget, player_name()); break;
    case 177: line_to_self(screen, widget, team_name(0)); break;
    default: {
        // The remaining labels are told apart by the digit ending their name: 1 shows the team of
        // slot 1 and 2 that of slot 2. Other endings show nothing.
        const int slot = name_digit(widget) - 1;
        if (slot == 0 || slot == 1) line_to_self(screen, widget, team_name(1 + slot));
        break;
    }
    }
    return UI_GO_ON;
}

// ---- the world pop-up ------------------------------------------------------------------

namespace {

void show_team_wells(Screen* screen) {
    char text[16];
    for (int i = 0; i < 3; ++i) {
        std::snprintf(text, sizeof text, "%hd", g_menu.chooser[i]);
        send_text(screen, static_cast<uint8_t>(CTL_WORLD_POPUP_TEAM_ONE + i), text);
    }
}

void world_popup(Screen* screen, int show) {
    static const uint8_t kAlways[] = {CTL_WORLD_POPUP_BACK, CTL_WORLD_POPUP_TEXT, CTL_WORLD_POPUP_ONE,
                                      CTL_WORLD_POPUP_THREE, CTL_WORLD_POPUP_LEVEL};
    if (!show) {
        for (uint8_t id : kAlways) ui_send(screen, id, UI_MSG_DISABLE, 0, nullptr);
        for (int i = 0; i < 3; ++i)
            ui_send(screen, static_cast<uint8_t>(CTL_WORLD_POPUP_TEAM_ONE + i), UI_MSG_DISABLE, 0, nullptr);
        return;
    }
    // The wells and the level are filled in before they are enabled, so they appear with current
    // values.
    show_team_wells(screen);
    char text[16];
    std::snprintf(text, sizeof text, "%d", static_cast<int>(g_game.current_level));
    send_text(screen, CTL_WORLD_POPUP_LEVEL, text);
    for (uint8_t id : kAlways) ui_send(screen, id, UI_MSG_ENABLE, 0, nullptr);
    // A game with two teams gets two wells; hiding disables all three regardless.
    for (uint32_t i = 0; i < 3 && i < g_game.team_count; ++i)
        ui_send(screen, static_cast<uint8_t>(CTL_WORLD_POPUP_TEAM_ONE + i), UI_MSG_ENABLE, 0, nullptr);
}

int well_number(Screen* screen, Widget* widget) {
    char text[UI_TEXT_CHARS] = "";
    kind(screen, widget, UI_MSG_GET_TEXT, 0, text);
    long long v = -1;
    // The upper bound matches the 16-bit choosers that take the result.
    return script_parse_int(text, -1, 32767, &v) ? static_cast<int>(v) : -1;  // no number: none
}

}  // namespace

uint8_t menu_world_popup_button(Screen* screen, Widget* widget, uint8_t code, int32_t, void*, int32_t*) {
    if (code != UI_MSG_ACTIVATE) return UI_GO_ON;
    // Button one takes the chosen teams into the game; the other button only closes the pop-up.
    if (widget->control_id == CTL_WORLD_POPUP_ONE) {
        game_set_triad_teams(&g_game, static_cast<uint32_t>(g_menu.chooser[0]), static_cast<uint32_t>(g_menu.chooser[1]),
                             static_cast<uint32_t>(g_menu.chooser[2]));
        // The names under the cycles follow the new teams.
        for (int i = 0; i < 3; ++i)
            ui_send(screen, static_cast<uint8_t>(CTL_STATS_TEAM_NAME + i), UI_MSG_CREATE, 0, nullptr);
    }
    world_popup(screen, 0);
    return UI_GO_ON;
}

uint8_t menu_world_level_well(Screen* screen, Widget* widget, uint8_t code, int32_t, void*, int32_t* run_default) {
    char text[16];
    const int slot = current_slot();
    const uint8_t arena = slot == 0 ? CTL_ARENA_ONE : slot == 1 ? CTL_ARENA_TWO : CTL_ARENA_THREE;
    if (code == UI_MSG_CREATE) {
        g_menu.remembered_level = static_cast<int16_t>(g_game.current_level);
        std::snprintf(text, sizeof text, "%hd", g_menu.remembered_level);
        // The kind's creation empties the text, so it comes first.
        *run_default = 0;
        kind(screen, widget, UI_MSG_CREATE, 0, nullptr);
        kind(screen, widget, UI_MSG_SET_TEXT, 0, text);
        return UI_GO_ON;
    }
    // The number typed is taken over when the mouse leaves the well, so half-typed numbers have no
    // effect.
    if (code != UI_MSG_MOUSE_LEAVE) return UI_GO_ON;
    const int v = well_number(screen, widget);
    if (v >= 0 && static_cast<uint32_t>(v) < g_game.level_count) {
        g_game.current_level = static_cast<uint32_t>(v);
        g_menu.remembered_level = static_cast<int16_t>(v);
        // A finished triad has no entry at its index, so only the current level changes then.
        if (g_game.triad_index < 3) g_game.triad_levels[g_game.triad_index] = static_cast<uint32_t>(v);
        ui_send(screen, arena, UI_MSG_SET_INDEX, static_cast<int32_t>(g_game.triad_levels[slot]) + 1, nullptr);
    } else {
        // A number outside the game's levels puts back the last good one, in the well as well as
        // in the picture.
        std::snprintf(text, sizeof text, "%hd", g_menu.remembered_level);
        kind(screen, widget, UI_MSG_SET_TEXT, 0, text);
        ui_send(screen, arena, UI_MSG_SET_INDEX, g_menu.remembered_level + 1, nullptr);
    }
    return UI_GO_ON;
}

uint8_t menu_world_team_well(Screen* screen, Widget* widget, uint8_t code, int32_t a, void* p, int32_t* run_default) {
    const int slot = widget->control_id - CTL_WORLD_POPUP_TEAM_ONE;
    if (slot < 0 || slot > 2) return UI_GO_ON;
    if (code == UI_MSG_KEY) {
        *run_default = 0;
        // The kind adds the key to the text first; the number read next includes it. Text that is
        // no number gives -1, which is replaced when the mouse leaves.
        kind(screen, widget, code, a, p);
        g_menu.chooser[slot] = static_cast<int16_t>(std::clamp(well_number(screen, widget), -1, 32767));
    } else if (code == UI_MSG_MOUSE_LEAVE) {
        int16_t* c = g_menu.chooser;
        const int16_t* previous = g_menu.chooser_previous;
        if (c[slot] < 0 || static_cast<uint32_t>(c[slot]) >= g_game.level_count) c[slot] = previous[slot];
        for (int i = 0; i < 3; ++i)
            for (int j = i + 1; j < 3; ++j)
                if (c[i] == c[j]) {
                    // Of two equal numbers, the one that was there before stays and the newly
                    // typed one goes back. With 0, 1, 2 before, typing 1 in the first well gives
                    // 1, 1, 2: the second is unchanged, so the first returns to 0.
                    if (c[j] == previous[j])
                        c[i] = previous[i];
                    else
                        c[j] = previous[j];
                }
        // Saved after the repairs, so the next fallback is to a set that has passed them.
        std::memcpy(g_menu.chooser_previous, g_menu.chooser, sizeof g_menu.chooser);
        show_team_wells(screen);
    }
    return UI_GO_ON;
}

// ---- companions ------------------------------------------------------------------------

int menu_opponent_team(int n) {
    const Team* mine = local_player ? local_player->team : nullptr;
    for (int s = 0, seen = 0; s < 3; ++s) {
        const Team* t = g_game.triad_teams[s];
        if (!t || t == mine) continue;
        if (seen++ == n) return s;
    }
    return 0;
}

uint8_t menu_hotkey_screen(Screen*, Widget*, uint8_t code, int32_t a, void*, int32_t*) {
    if (code == UI_MSG_HOTKEY) ui_request_screen(static_cast<int16_t>(a));
    return UI_GO_ON;
}

void menu_draw_color_mark(Screen* screen, Widget* widget, int r, int g, int b) {
    // Draws a one-pixel frame in the nearest colour the screen has. It runs from 1 to the width or
    // height less 1: a widget of 20 by 10 is marked in columns 1 and 19 and rows 1 and 9, so row 0
    // and column 0 stay untouched.
    const uint8_t colour = ui_nearest_color(screen, r, g, b);
    for (int x = 1; x < widget->w; ++x) {
        ui_put_pixel(screen, widget, x, 1, colour);
        ui_put_pixel(screen, widget, x, widget->h - 1, colour);
    }
    for (int y = 1; y < widget->h; ++y) {
        ui_put_pixel(screen, widget, 1, y, colour);
        ui_put_pixel(screen, widget, widget->w - 1, y, colour);
    }
}
