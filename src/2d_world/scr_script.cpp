// Screen-description scripts: one command table for the 2D world script and
// the screen scripts.
#include "2d_world/scr_script.h"

#include "2d_world/menu.h"
#include "2d_world/ui_mode.h"
#include "2d_world/wgt.h"
#include "core/err.h"
#include "core/mem.h"
#include "core/res.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

namespace {

// Widget coordinates beyond this lie far off the screen; keeping them within
// it keeps every rectangle sum inside 16 bits.
constexpr int kCoordLimit = 4096;

void log_line(ScriptState* state, const std::string& text) { err_log(script_name(state), text.c_str()); }

// The user record is cast unchecked, so whoever runs scr_commands must pass a World2D, as scr_load
// does.
World2D* world_of(ScriptState* state) { return static_cast<World2D*>(state->user); }

// A screen command needs a world whose current screen is set; without one it gets null here, with
// the reason logged, and fails with 0.
Screen* screen_of(ScriptState* state, const char* command) {
    World2D* world = world_of(state);
    if (world && world->current) return world->current;
    log_line(state, std::string(command) + " outside a screen");
    return nullptr;
}

// Compares without regard to case. The loop stops at the first end of either text, and the last
// comparison holds only if both ended there: for "OK" and "okay" it sets the end of one against
// the 'a' of the other, which gives false.
bool same_name(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b)
        if (std::toupper(static_cast<unsigned char>(*a)) != std::toupper(static_cast<unsigned char>(*b)))
            return false;
    return *a == *b;
}

// Frees count strings and then the array, so count must match the strings actually allocated.
// Resetting both fields lets it run again on a world without names.
void free_names(World2D* world) {
    for (int i = 0; world->names && i < world->count; ++i) mem_free(world->names[i]);
    mem_free(world->names);
    world->names = nullptr;
    world->count = 0;
}

int scr_screens(ScriptState* state, int16_t argc, char** argv) {
    World2D* world = world_of(state);
    if (!world) return 0;
    // Each name is measured before the old list is freed, so a line with a name that is too long
    // fails and leaves the old list whole.
    for (int i = 0; i < argc; ++i)
        if (std::strlen(argv[i]) >= UI_SCREEN_NAME_CHARS) {
            log_line(state, std::string("screen name too long in SCREENS command: ") + argv[i]);
            return 0;
        }
    free_names(world);
    // SCREENS without arguments succeeds and leaves the world with an empty list and a null array.
    if (argc == 0) return 1;
    world->names = static_cast<char**>(mem_get(argc * static_cast<int>(sizeof(char*))));
    for (int i = 0; i < argc; ++i) {
        world->names[i] = static_cast<char*>(mem_get(UI_SCREEN_NAME_CHARS));
        std::strcpy(world->names[i], argv[i]);
    }
    // The count is set after the last string is in place, because free_names trusts it.
    world->count = argc;
    return 1;
}

// CURSOR, SONG and INSTRUMENT: a name into a field of the screen.
using NameField = char (Screen::*)[UI_RES_NAME_CHARS];
// The pointer to member lets one body serve three fields. With exactly_one unset, as for CURSOR,
// arguments after the first are ignored; SONG and INSTRUMENT refuse them.
int set_screen_name(ScriptState* state, int16_t argc, char** argv, const char* command, bool exactly_one,
                    NameField field) {
    if (argc < 1 || (exactly_one && argc != 1)) {
        log_line(state, std::string("wrong number of args in ") + command + " command");
        return 0;
    }
    Screen* screen = screen_of(state, command);
    if (!screen) return 0;
    // A name that does not fit leaves the field with what it held before.
    if (!scr_copy_name(screen->*field, UI_RES_NAME_CHARS, argv[0])) {
        log_line(state, std::string("name too long in ") + command + " command");
        return 0;
    }
    return 1;
}

int scr_cursor(ScriptState* state, int16_t argc, char** argv) {
    return set_screen_name(state, argc, argv, "CURSOR", false, &Screen::cursor);
}
int scr_song(ScriptState* state, int16_t argc, char** argv) {
    return set_screen_name(state, argc, argv, "SONG", true, &Screen::song);
}
int scr_instrument(ScriptState* state, int16_t argc, char** argv) {
    return set_screen_name(state, argc, argv, "INSTRUMENT", true, &Screen::instrument);
}

int scr_palette(ScriptState* state, int16_t argc, char** argv) {
    if (argc < 1) {
        log_line(state, "not enough args in PALETTE command");
        return 0;
    }
    Screen* screen = screen_of(state, "PALETTE");
    if (!screen) return 0;
    ResEntry* entry = nullptr;
    const void* data = res_open(argv[0], &entry);
    if (!data || !entry) {
        log_line(state, std::string("Couldn't open palette ") + argv[0]);
        return 0;
    }
    // Only the raw-byte types hold their bytes as loaded; the others are records.
    const bool raw = entry->type == RES_COPY || entry->type == RES_TEXT || entry->type == RES_TGA_PALETTE ||
                     entry->type == RES_PALETTE_MAP;
    // 768 bytes are 256 colours of three bytes each. Both tests come before the copy, since a
    // smaller resource would be read past its end; a larger one gives its first 768 bytes.
    const bool ok = raw && entry->size >= 768;
    if (ok) std::memcpy(screen->palette, data, 768);
    // The entry is released whether or not the palette was accepted, and after the copy, so the
    // screen keeps its own colours.
    res_release_entry(entry);
    if (!ok) log_line(state, std::string("palette ") + argv[0] + " holds no 768 bytes of colours");
    return ok ? 1 : 0;
}

// Builds one widget of a kind: the header, the kind's record, the list.
int build(ScriptState* state, int16_t argc, char** argv, const char* command, uint8_t kind, UiKindProc proc,
          int kind_size, WgtBuildFn fill) {
    // The screen is looked up before anything is allocated, so a command outside a screen has
    // nothing to free.
    Screen* screen = screen_of(state, command);
    if (!screen) return 0;
    auto* widget = static_cast<Widget*>(mem_get(sizeof(Widget)));
    if (!scr_widget_header(widget, argc, argv)) {
        mem_free(widget);
        log_line(state, std::string("bad widget header in ") + command + " command");
        return 0;
    }
    // The name is copied because the widget is already freed when the failure below is logged.
    const std::string widget_name = widget->name;
    widget->kind_data = mem_get(kind_size);
    // The builder sees its own arguments from index 0: a line of 15 arguments passes it 3,
    // starting at argv[12].
    if (!fill(widget, static_cast<int16_t>(argc - SCR_HEADER_ARGS), argv + SCR_HEADER_ARGS)) {
        // The kind's destroy message frees what its builder may have taken.
        proc(screen, widget, UI_MSG_DESTROY, 0, nullptr);
        mem_free(widget->kind_data);
        mem_free(widget);
        log_line(state, std::string("bad args in ") + command + " command of widget " + widget_name);
        return 0;
    }
    // Kind and proc are filled in after the builder has succeeded, so a builder cannot rely on
    // them in the widget it is given.
    widget->kind = kind;
    widget->proc = proc;
    // These three kinds are enabled whatever the header's enable argument said.
    if (kind == WGT_BITMAP || kind == WGT_TEXTBOX || kind == WGT_LISTBOX) widget->enabled = 1;
    // The screen's list now holds the pointer, in the order of the script's lines; up to here a
    // failure frees the widget itself.
    array_ptr_append(&screen->widgets, widget);
    return 1;
}

// The command table needs a plain function for each command, so the macro makes one that passes
// its kind, proc, record size and builder on to build. The record must be the type the builder and
// the proc expect in kind_data, as its size is what gets allocated.
#define SCR_BUILDER(fn, command, kind, proc, record, fill)                                          \
    int fn(ScriptState* state, int16_t argc, char** argv) {                                       \
        return build(state, argc, argv, command, kind, proc, static_cast<int>(sizeof(record)), fill); \
    }

SCR_BUILDER(scr_bitmap, "BITMAP", WGT_BITMAP, wgt_bitmap_proc, WgtBitmap, wgt_build_bitmap)
SCR_BUILDER(scr_textbox, "TEXTBOX", WGT_TEXTBOX, wgt_textbox_proc, WgtTextBox, wgt_build_textbox)
SCR_BUILDER(scr_listbox, "LISTBOX", WGT_LISTBOX, wgt_listbox_proc, WgtListBox, wgt_build_listbox)
SCR_BUILDER(scr_slider, "SLIDER", WGT_SLIDER, wgt_slider_proc, WgtSlider, wgt_build_slider)
SCR_BUILDER(scr_toggle, "TOGGLE_BUTTON", WGT_TOGGLE_BUTTON, wgt_toggle_proc, WgtToggle, wgt_build_toggle)
SCR_BUILDER(scr_click_button, "CLICK_BUTTON", WGT_CLICK_BUTTON, wgt_click_button_proc, WgtClickButton,
            wgt_build_click_button)
SCR_BUILDER(scr_textbox2, "TEXTBOX2", WGT_TEXTBOX2, wgt_textbox2_proc, WgtTextBox2, wgt_build_textbox2)
SCR_BUILDER(scr_smartlist, "SMARTLIST", WGT_SMARTLIST, wgt_smartlist_proc, WgtSmartList, wgt_build_smartlist)
SCR_BUILDER(scr_smartlist2, "SMARTLIST2", WGT_SMARTLIST2, wgt_smartlist2_proc, WgtSmartList2,
            wgt_build_smartlist2)
SCR_BUILDER(scr_bitmaplist, "BITMAPLIST", WGT_BITMAPLIST, wgt_bitmaplist_proc, WgtBitmapList,
            wgt_build_bitmaplist)
SCR_BUILDER(scr_label, "LABEL", WGT_LABEL, wgt_label_proc, WgtLabel, wgt_build_label)
SCR_BUILDER(scr_clickbutton4, "CLICKBUTTON4", WGT_CLICKBUTTON4, wgt_clickbutton4_proc, WgtClickButton4,
            wgt_build_clickbutton4)
SCR_BUILDER(scr_timed_scroller, "TIMED_SCROLLER", WGT_TIMED_SCROLLER, wgt_timed_scroller_proc,
            WgtTimedScroller, wgt_build_timed_scroller)

#undef SCR_BUILDER

}  // namespace

// A new command needs a row here and a higher SCR_COMMAND_COUNT. A count above the number of rows
// would leave empty entries at the end, which script_run_resource is told to count as commands.
const ScriptCommand scr_commands[SCR_COMMAND_COUNT] = {
    {scr_screens, "SCREENS"},
    {scr_cursor, "CURSOR"},
    {scr_palette, "PALETTE"},
    {scr_song, "SONG"},
    {scr_instrument, "INSTRUMENT"},
    {scr_bitmap, "BITMAP"},
    {scr_textbox, "TEXTBOX"},
    {scr_listbox, "LISTBOX"},
    {scr_slider, "SLIDER"},
    {scr_toggle, "TOGGLE_BUTTON"},
    {scr_click_button, "CLICK_BUTTON"},
    {scr_textbox2, "TEXTBOX2"},
    {scr_smartlist, "SMARTLIST"},
    {scr_smartlist2, "SMARTLIST2"},
    {scr_bitmaplist, "BITMAPLIST"},
    {scr_label, "LABEL"},
    {scr_clickbutton4, "CLICKBUTTON4"},
    {scr_timed_scroller, "TIMED_SCROLLER"},
};

uint8_t scr_load(World2D* world, const char* name) {
    return script_run_resource(name, world, scr_commands, SCR_COMMAND_COUNT);
}

void scr_upcase(char* text) {
    for (; text && *text; ++text) *text = static_cast<char>(std::toupper(static_cast<unsigned char>(*text)));
}

// The size includes the terminator, so a field of 8 bytes takes at most 7 characters. Null text is
// refused as well.
bool scr_copy_name(char* field, int size, const char* text) {
    if (!text || static_cast<int>(std::strlen(text)) >= size) return false;
    std::strcpy(field, text);
    return true;
}

// The arguments are the control's name (0), two corners (1 to 4), three numbers (5 to 7), the
// opaque letter (8), the enabled flag (9), the widget's name (10) and its parent (11). The 12
// returned on success is also what build takes as true. A control name missing from the table is
// no error: the widget keeps its cleared id and handler.
int scr_widget_header(Widget* widget, int16_t argc, char** argv) {
    *widget = Widget{};
    if (argc < SCR_HEADER_ARGS) return 0;
    if (!scr_copy_name(widget->name, UI_NAME_CHARS, argv[10]) ||
        !scr_copy_name(widget->parent, UI_NAME_CHARS, argv[11]))
        return 0;
    scr_upcase(widget->name);
    scr_upcase(widget->parent);
    // The last control of the table with the name counts.
    for (int i = 0; i < ui_control_count(); ++i)
        if (same_name(ui_controls[i].name, argv[0])) {
            widget->control_id = static_cast<uint8_t>(ui_controls[i].id);
            widget->handler = ui_controls[i].handler;
        }
    // With both corners held to 4096 either way, a width is at most 8192 and fits its 16 bits.
    auto coord = [&](int i) { return std::clamp(script_arg_int(argv[i]), -kCoordLimit, kCoordLimit); };
    const int x1 = coord(1), y1 = coord(2), x2 = coord(3), y2 = coord(4);
    widget->x = static_cast<int16_t>(x1);
    widget->y = static_cast<int16_t>(y1);
    // Corners in the wrong order give a size of 100: x1 = 50 and x2 = 30 make w 100, while equal
    // corners make it 0.
    widget->w = static_cast<int16_t>(x2 - x1 < 0 ? 100 : x2 - x1);
    widget->h = static_cast<int16_t>(y2 - y1 < 0 ? 100 : y2 - y1);
    for (int i = 0; i < 3; ++i)
        widget->numbers[i] = static_cast<int16_t>(std::clamp(script_arg_int(argv[5 + i]), -32768, 32767));
    // One letter decides, in either case; an empty argument yields the terminator and so a widget
    // that is not opaque.
    const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(argv[8][0])));
    widget->opaque = letter == 'O' ? 1 : 0;
    widget->enabled = script_is_true(argv[9]) ? 1 : 0;
    // A new widget starts with its whole area marked dirty, in coordinates relative to itself.
    widget->dirty_count = 1;
    widget->dirty[0] = UiRect{0, 0, widget->w, widget->h};
    return SCR_HEADER_ARGS;
}
