// The widget and screen engine: the records of a menu screen and its widgets,
// the messages by which the engine, the control handlers and the widget kinds
// talk, and the screen step that runs once a frame.
#pragma once

#include "core/mem.h"

#include <cstdint>

struct KeyName;
struct Screen;
struct Widget;
struct World2D;

// {left, top, right, bottom}. Fills and copies cover left..right-1 and
// top..bottom-1; the pointer tests count both edges as inside.
struct UiRect {
    int16_t left = 0;
    int16_t top = 0;
    int16_t right = 0;
    int16_t bottom = 0;
};

// The messages. a is a 32-bit value, p a pointer; the comments give both.
enum UiMsg : uint8_t {
    UI_MSG_CREATE = 0,           // once, before the screen is first drawn
    UI_MSG_DESTROY = 1,          // when the screen is freed
    UI_MSG_DRAW = 2,             // p: widget-relative UiRect clip
    UI_MSG_MOUSE_DOWN = 3,       // a: packed point
    UI_MSG_MOUSE_MOVE = 4,       // a: packed point
    UI_MSG_MOUSE_UP = 5,         // a: packed point
    UI_MSG_MOUSE_LEAVE = 6,
    UI_MSG_KEY = 7,              // p: KeyName row
    UI_MSG_FOCUS_LOST = 8,
    UI_MSG_TIMER = 9,
    UI_MSG_SET_TEXT = 12,        // p: string; lists and labels: a count, p array of strings
    UI_MSG_GET_TEXT = 13,        // p: buffer of at least 256 bytes
    UI_MSG_SET_COLORS = 14,      // a count, p array of i16
    UI_MSG_ENABLE = 15,
    UI_MSG_DISABLE = 16,
    UI_MSG_ALT_IMAGE = 17,
    UI_MSG_MAIN_IMAGE = 18,
    UI_MSG_GET_VALUE = 19,       // p: float out
    UI_MSG_SET_VALUE = 20,       // p: float in
    UI_MSG_SELECT = 22,          // a: item
    UI_MSG_GET_SELECTED = 23,    // p: buffer of at least 256 bytes
    UI_MSG_GET_CURRENT = 24,     // p: buffer of at least 256 bytes
    UI_MSG_GET_COUNT = 25,       // p: i16 out
    UI_MSG_FIND = 26,            // p: string
    UI_MSG_SCROLL_TO = 27,       // p: float fraction
    UI_MSG_DOWN = 28,
    UI_MSG_UP = 29,
    UI_MSG_SET_FRACTION = 31,    // p: float fraction
    UI_MSG_SET_INDEX = 32,       // a: index
    UI_MSG_SET_CURRENT = 33,     // a: index
    UI_MSG_SELECT_CURRENT = 34,
    UI_MSG_ACTIVATE = 35,        // a: packed point; a button was clicked
    UI_MSG_LIST_CHANGED = 37,    // a: selected item (LISTBOX to its handler)
    UI_MSG_HOTKEY = 38,          // a: screen index (menu_hotkey_screen)
    UI_MSG_SHOW_BOX = 42,        // p: UiBoxRequest
    UI_MSG_SCROLLER = 43,        // TIMED_SCROLLER to the first widget of its name
};

// Results of procedures: 2 carry on, 0 leave the menus for the game, 1 quit.
constexpr uint8_t UI_GO_ON = 2;
constexpr uint8_t UI_PLAY = 0;
constexpr uint8_t UI_QUIT = 1;
// Results of the screen step beyond those: the display was updated.
constexpr uint8_t UI_FRAME_DONE = 4;

// The kind codes (4 to 6 are not given out).
enum WidgetKind : uint8_t {
    WGT_CLICK_BUTTON = 0,
    WGT_BITMAP = 1,
    WGT_TEXTBOX = 2,
    WGT_LISTBOX = 3,
    WGT_SLIDER = 7,
    WGT_TOGGLE_BUTTON = 8,
    WGT_TEXTBOX2 = 9,
    WGT_SMARTLIST = 10,
    WGT_SMARTLIST2 = 11,
    WGT_BITMAPLIST = 12,
    WGT_LABEL = 13,
    WGT_TIMED_SCROLLER = 14,
    WGT_CLICKBUTTON4 = 15,
};

using UiKindProc = uint8_t (*)(Screen* screen, Widget* widget, uint8_t code, int32_t a, void* p);
using UiControlHandler = uint8_t (*)(Screen* screen, Widget* widget, uint8_t code, int32_t a, void* p,
                                     int32_t* run_default);

constexpr int UI_DIRTY_MAX = 14;
constexpr int UI_NAME_CHARS = 30;       // widget names hold at most 29 characters
constexpr int UI_RES_NAME_CHARS = 50;   // resource names hold at most 49
constexpr int UI_TEXT_CHARS = 256;      // texts and list items hold at most 255
constexpr int UI_WIDTH = 640;
constexpr int UI_HEIGHT = 480;

struct Widget {
    void* kind_data;
    uint8_t kind;
    UiKindProc proc;
    UiControlHandler handler;  // from the control table, or null
    uint8_t control_id;        // 0 when no control matched
    int32_t hover;
    int16_t numbers[3];        // kept from the script, not used by the engine
    uint8_t opaque;            // 1 opaque, 0 transparent
    int16_t dirty_count;
    UiRect dirty[UI_DIRTY_MAX];
    int16_t x, y, w, h;
    int32_t enabled;           // nonzero drawn; exactly 1 also hit by the pointer
    char name[UI_NAME_CHARS];
    char parent[UI_NAME_CHARS];  // "NULL" for a top-level widget
};

struct ScreenTimer {
    double start;
    double period;
    Widget* widget;
    int16_t id;
};

struct Screen {
    World2D* owner;
    PtrArray widgets;  // Widget pointers in script order
    int32_t created;
    int32_t painting;
    UiRect paint_clip;  // screen coordinates, during a paint pass
    int16_t pointer_x, pointer_y;
    char cursor[UI_RES_NAME_CHARS];
    char song[UI_RES_NAME_CHARS];
    char instrument[UI_RES_NAME_CHARS];
    uint8_t capturing;
    Widget* capture;
    Widget* hover;
    Widget* focus;
    PtrArray timers;  // ScreenTimer pointers in order of creation
    int16_t previous_x, previous_y;
    int32_t previous_buttons;
    uint8_t palette[768];
    // The drawing surface.
    int32_t ready;
    int32_t rows_top_down;
    uint8_t* pixels;
    int32_t width, height, stride;
    // Set while a SMARTLIST2 holds the keyboard focus it took on entry; per
    // screen, so a new screen's lists start free to take it.
    int32_t list_focus_taken;
};

// The pointer and keys of one frame.
struct UiInput {
    int16_t x = 0;
    int16_t y = 0;
    int32_t buttons = 0;             // nonzero: a button is held
    const KeyName* key = nullptr;    // the key event popped this frame
    float now = 0.0f;                // seconds: tick counter / 90
};

// A request to the message box: {close callback, text}.
struct UiBoxRequest {
    void (*close)(Screen* screen);
    const char* text;
};

// A walk over the widget tree by parent names.
constexpr int UI_WALK_DEPTH = 100;
struct WidgetWalk {
    Widget* current;
    Widget* parent;
    Widget* saved_parents[UI_WALK_DEPTH];
    Widget* saved_widgets[UI_WALK_DEPTH];
    int16_t depth;
    int32_t descend;
    int32_t yields;  // widgets returned so far: names that loop end the walk
};

// Packed points: widget-relative x in the high, y in the low 16 bits.
inline int32_t ui_pack_point(int x, int y) {
    return static_cast<int32_t>((static_cast<uint32_t>(static_cast<uint16_t>(x)) << 16) |
                                static_cast<uint16_t>(y));
}
inline int16_t ui_point_x(int32_t a) { return static_cast<int16_t>(static_cast<uint32_t>(a) >> 16); }
inline int16_t ui_point_y(int32_t a) { return static_cast<int16_t>(a & 0xFFFF); }

Widget* ui_widget_at(const Screen* screen, int index);
int ui_widget_count(const Screen* screen);

uint8_t ui_dispatch(Screen* screen, Widget* widget, uint8_t code, int32_t a, void* p);
uint8_t ui_send(Screen* screen, uint8_t control_id, uint8_t code, int32_t a, void* p);
uint8_t ui_send_by_name(Screen* screen, const char* name, uint8_t code, int32_t a, void* p);
Widget* ui_find(Screen* screen, uint8_t control_id);
Widget* ui_find_by_name(Screen* screen, const char* name);
Widget* ui_find_parent(Screen* screen, const Widget* widget);
void ui_widget_rect(const Widget* widget, UiRect* out);

int ui_set_focus(Screen* screen, Widget* widget);
int ui_capture(Screen* screen, Widget* widget);
bool ui_release(Screen* screen, Widget* widget);
bool ui_has_capture(const Screen* screen, const Widget* widget);

// Timer ids are one more than the largest id in use, so every running timer
// has an id of its own (from 1).
int16_t ui_timer_add(Screen* screen, Widget* widget, double seconds);
bool ui_timer_remove(Screen* screen, Widget* widget, int16_t id);
int ui_timer_remove_all(Screen* screen, Widget* widget);
// Fires the timers due at now; a result other than 2 ends the pass and is
// returned. A timer that fired starts again from now, whatever it returned.
uint8_t ui_run_timers(Screen* screen, double now);

int ui_invalidate(Screen* screen, Widget* widget);
int ui_invalidate_rect(Screen* screen, Widget* widget, const UiRect* rect);
// Paints a screen rectangle: every enabled widget in walk order draws into
// the back buffer, clipped to it; the rectangle is queued for the display.
void ui_paint_rect(Screen* screen, const UiRect* rect);
int ui_draw_all(Screen* screen);
int ui_redraw_screen(Screen* screen);
int ui_disable_all(Screen* screen, int redraw);
int ui_enable_id(Screen* screen, uint8_t control_id, int redraw);
bool ui_error_box(Screen* screen, const UiBoxRequest* box);

bool ui_screen_load(World2D* world, Screen* screen, const char* script, void* user, int palette_flag);
int ui_screen_free(Screen* screen);
uint8_t ui_screen_step(Screen* screen, const UiInput* input);

int ui_walk_begin(WidgetWalk* walk, Screen* screen, Widget* parent);
bool ui_walk_next(WidgetWalk* walk, Screen* screen);
Widget* ui_next_child(Screen* screen, const Widget* parent, const Widget* after);
