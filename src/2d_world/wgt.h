// The widget kinds: each kind's record (made by its builder from the screen
// script) and its message procedure, which the engine calls after the
// widget's control handler.
#pragma once

#include "2d_world/ui_screen.h"
#include "core/res.h"

#include <cstdint>

constexpr int WGT_CAPTION_CHARS = 40;  // captions hold at most 39 characters
constexpr int WGT_MAX_ITEMS = 50;      // items of lists, pictures, label lines
constexpr int WGT_MAX_FRAMES = 20;     // cursor frames of a TEXTBOX2
constexpr int WGT_NAME_MAX = 10;       // a player name typed into a well

// ---- kinds I -------------------------------------------------------------------------

struct WgtClickButton {
    uint8_t state;  // 0 up, 1 pressed
    char caption[WGT_CAPTION_CHARS];
    char up[UI_RES_NAME_CHARS];
    char down[UI_RES_NAME_CHARS];
    int16_t caption_x, caption_y;  // kept from the script; the caption is centred
    char font[UI_RES_NAME_CHARS];
};

struct WgtBitmap {
    char image[UI_RES_NAME_CHARS];
};

struct WgtListItem {
    int32_t value;
    char text[UI_TEXT_CHARS];
};

struct WgtListBox {
    PtrArray items;  // WgtListItem pointers
    char font[UI_RES_NAME_CHARS];
    char background[UI_RES_NAME_CHARS];
    UiRect item_area;
    UiRect scroll_up;    // holding the button here moves the items up
    UiRect scroll_down;  // and here down
    int16_t offset;      // scroll offset in pixels, never above 0
    int16_t selected;    // 0-based, -1 none
    uint8_t highlight;
    int16_t step;
    int16_t timer_id;
    int16_t last_x, last_y;
    uint8_t state;  // 1 pressed, 2 at rest
};

struct WgtTextBox {
    int16_t stopped;
    int16_t timer_id;
    ResHandle* frames;
    double period;
    int16_t frame_count;
    int16_t frame;
    int32_t loop;       // 1 the frames cycle, 0 back and forth
    int32_t direction;  // back and forth: 1 forward, 0 backward
    char text_font[UI_RES_NAME_CHARS];
    char text[UI_TEXT_CHARS];
    int16_t text_y;
    char label_font[UI_RES_NAME_CHARS];
    char label[UI_TEXT_CHARS];
    int16_t label_y;
};

uint8_t wgt_click_button_proc(Screen* screen, Widget* widget, uint8_t code, int32_t a, void* p);
uint8_t wgt_bitmap_proc(Screen* screen, Widget* widget, uint8_t code, int32_t a, void* p);
uint8_t wgt_listbox_proc(Screen* screen, Widget* widget, uint8_t code, int32_t a, void* p);
uint8_t wgt_textbox_proc(Screen* screen, Widget* widget, uint8_t code, int32_t a, void* p);

bool wgt_bitmap_set(Screen* screen, Widget* widget, const char* image);
int wgt_listbox_add(Screen* screen, Widget* widget, PtrArray* items, const char* text, int32_t value);
int wgt_listbox_remove_at(Screen* screen, Widget* widget, PtrArray* items, int index);
bool wgt_listbox_remove(Screen* screen, Widget* widget, PtrArray* items, int32_t value);
int wgt_listbox_clear(Screen* screen, Widget* widget, PtrArray* items);
int wgt_textbox_set(Screen* screen, Widget* widget, const char* text);
const char* wgt_textbox_text(const WgtTextBox* box);

// ---- kinds II ------------------------------------------------------------------------

struct WgtTextBox2 {
    uint8_t stopped;
    uint8_t main_image;  // 1 the background, 0 the second background
    int16_t timer_id;
    char background[UI_RES_NAME_CHARS];
    char background2[UI_RES_NAME_CHARS];
    int32_t hover;
    char font[UI_RES_NAME_CHARS];
    char text[UI_TEXT_CHARS];
    float align_x, align_y;
    int16_t text_x, text_y, box_width;  // worked out by each draw
    float box_w, box_h, box_x, box_y;   // fractions of the widget
    float period;
    int16_t frame_count;
    int16_t frame;
    char frames[WGT_MAX_FRAMES][UI_RES_NAME_CHARS];
};

struct WgtSlider {
    uint8_t horizontal;
    uint8_t dragging;
    char track_hover[UI_RES_NAME_CHARS];
    char track[UI_RES_NAME_CHARS];
    char knob[UI_RES_NAME_CHARS];
    float overhang, minimum, maximum, value;
    int32_t hover;
};

struct WgtToggle {
    uint8_t state;  // 0 up, 1 down
    char up_caption[WGT_CAPTION_CHARS];
    char down_caption[WGT_CAPTION_CHARS];
    char up[UI_RES_NAME_CHARS];
    char up_hover[UI_RES_NAME_CHARS];
    char down[UI_RES_NAME_CHARS];
    char down_hover[UI_RES_NAME_CHARS];
    int16_t down_x, down_y;
    char font[UI_RES_NAME_CHARS];
    int32_t hover;
};

struct WgtClickButton4 {
    uint8_t state;  // 0 normal, 1 highlighted, 2 pressed outside, 3 pressed inside
    char caption[WGT_CAPTION_CHARS];
    char normal[UI_RES_NAME_CHARS];
    char highlighted[UI_RES_NAME_CHARS];
    char pressed_out[UI_RES_NAME_CHARS];
    char pressed_in[UI_RES_NAME_CHARS];
    int16_t pressed_x, pressed_y;
    char font[UI_RES_NAME_CHARS];
};

struct WgtTimedScroller {
    int32_t inside;
    int32_t pressed;
    char rest[UI_RES_NAME_CHARS];
    char inside_image[UI_RES_NAME_CHARS];
    char pressed_out[UI_RES_NAME_CHARS];
    char pressed_in[UI_RES_NAME_CHARS];
    int32_t held;
    double value_a, value_b;  // kept from the script
};

uint8_t wgt_textbox2_proc(Screen* screen, Widget* widget, uint8_t code, int32_t a, void* p);
uint8_t wgt_slider_proc(Screen* screen, Widget* widget, uint8_t code, int32_t a, void* p);
uint8_t wgt_toggle_proc(Screen* screen, Widget* widget, uint8_t code, int32_t a, void* p);
uint8_t wgt_clickbutton4_proc(Screen* screen, Widget* widget, uint8_t code, int32_t a, void* p);
uint8_t wgt_timed_scroller_proc(Screen* screen, Widget* widget, uint8_t code, int32_t a, void* p);

bool wgt_toggle_set_up(Screen* screen, Widget* widget, int up);
// The slider's value at a widget-relative point (0 without its images; the
// minimum when the knob has no room to travel).
float wgt_slider_value_at(const WgtSlider* slider, const Widget* widget, int x, int y);

// ---- kinds III -----------------------------------------------------------------------

struct WgtSmartList {
    char background[UI_RES_NAME_CHARS];
    char bar[UI_RES_NAME_CHARS];
    float fractions[4];
    UiRect area;
    float spacing;
    char font[UI_RES_NAME_CHARS];
    float align;
    int32_t selectable;
    int16_t first;
    int16_t selected;
    int16_t count;
    int16_t visible;
    char items[WGT_MAX_ITEMS][UI_TEXT_CHARS];
    uint8_t state;  // 0 idle, 1 waiting for a second click
    uint8_t first_press;
    int16_t timer_id;
    float period, limit, elapsed;
};

struct WgtSmartList2 {
    char background[UI_RES_NAME_CHARS];
    char background_hover[UI_RES_NAME_CHARS];
    char bar[UI_RES_NAME_CHARS];
    float fractions[4];
    UiRect area;
    float spacing;
    char font[UI_RES_NAME_CHARS];
    float align;
    int32_t selectable;
    int32_t sorted;
    int16_t first;
    int16_t selected;
    int16_t highlighted;
    int16_t count;
    int16_t visible;
    char items[WGT_MAX_ITEMS][UI_TEXT_CHARS];
    uint8_t away;
    uint8_t state;
    uint8_t first_press;
    int16_t timer_id;
    float period, limit, elapsed;
};

struct WgtBitmapList {
    char background[UI_RES_NAME_CHARS];
    float fractions[4];
    UiRect area;
    float align_x, align_y;
    int16_t current;  // 1-based, 0 none
    int16_t count;
    char names[WGT_MAX_ITEMS][UI_TEXT_CHARS];
    uint8_t state;
    uint8_t first_press;
    int16_t timer_id;
    float period, limit, elapsed;
};

struct WgtLabelLine {
    char text[UI_TEXT_CHARS];
    int32_t has_colour;
    uint8_t colour;
};

struct WgtLabel {
    char background[UI_RES_NAME_CHARS];
    float fractions[4];
    UiRect area;
    char font[UI_RES_NAME_CHARS];
    float align_x, align_y, spacing;
    int16_t visible;
    int16_t count;
    WgtLabelLine lines[WGT_MAX_ITEMS];
};

uint8_t wgt_smartlist_proc(Screen* screen, Widget* widget, uint8_t code, int32_t a, void* p);
uint8_t wgt_smartlist2_proc(Screen* screen, Widget* widget, uint8_t code, int32_t a, void* p);
uint8_t wgt_bitmaplist_proc(Screen* screen, Widget* widget, uint8_t code, int32_t a, void* p);
uint8_t wgt_label_proc(Screen* screen, Widget* widget, uint8_t code, int32_t a, void* p);

// ---- shared by the kinds -------------------------------------------------------------

// v + 0.5 truncated toward zero.
inline int wgt_near(double v) { return static_cast<int>(v + 0.5); }
// Copies at most size - 1 characters and ends the copy (null counts as empty).
void wgt_copy_text(char* field, int size, const char* text);
// Draws an image by name at (0, 0) then a caption centred (plus an offset)
// with its font; nothing without the font. The button kinds share it.
void wgt_draw_captioned(Screen* screen, Widget* widget, const char* image, const char* font,
                        const char* caption, int offset_x, int offset_y);
// Messages 15 and 16: enabled := 1 or 0, and the widget is repainted.
void wgt_set_enabled(Screen* screen, Widget* widget, uint8_t code);
// A packed point inside the widget: 0 <= x < w and 0 <= y < h.
bool wgt_inside(const Widget* widget, int32_t a);
// A font's glyph height, 0 without the font.
int wgt_glyph_height(const char* font);
// The layout area of the list and label kinds from their four fractions.
void wgt_layout_area(const Widget* widget, const float fractions[4], UiRect* area);
// Visible rows of a text area for a font height and a spacing fraction.
int16_t wgt_visible_rows(const Widget* widget, const UiRect* area, int glyph_height, float spacing);

// The kinds' builders: fill the kind record from the arguments after the
// header (argv[0] is the first kind argument). 0 when the line is short, a
// count is out of range or a name too long: the command then fails.
using WgtBuildFn = int (*)(Widget* widget, int16_t argc, char** argv);
int wgt_build_bitmap(Widget* widget, int16_t argc, char** argv);
int wgt_build_textbox(Widget* widget, int16_t argc, char** argv);
int wgt_build_listbox(Widget* widget, int16_t argc, char** argv);
int wgt_build_slider(Widget* widget, int16_t argc, char** argv);
int wgt_build_toggle(Widget* widget, int16_t argc, char** argv);
int wgt_build_click_button(Widget* widget, int16_t argc, char** argv);
int wgt_build_textbox2(Widget* widget, int16_t argc, char** argv);
int wgt_build_smartlist(Widget* widget, int16_t argc, char** argv);
int wgt_build_smartlist2(Widget* widget, int16_t argc, char** argv);
int wgt_build_bitmaplist(Widget* widget, int16_t argc, char** argv);
int wgt_build_label(Widget* widget, int16_t argc, char** argv);
int wgt_build_clickbutton4(Widget* widget, int16_t argc, char** argv);
int wgt_build_timed_scroller(Widget* widget, int16_t argc, char** argv);
