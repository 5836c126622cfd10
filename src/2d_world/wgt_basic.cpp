// Widget kinds I: the click button, the bitmap, the list box and the text
// box; and what all the kinds share.
#include "2d_world/ui_draw.h"
#include "2d_world/wgt.h"
#include "2d_world/wgt_args.h"
#include "core/mem.h"
#include "devices/kbd.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// ---- shared --------------------------------------------------------------------------

void wgt_copy_text(char* field, int size, const char* text) {
    // With no room even for the terminator nothing is written; otherwise the field ends up
    // terminated.
    if (size <= 0) return;
    // Null counts as an empty text. The length is cut to size - 1: a field of 8 keeps 7 characters
    // of a 10-character text, and the terminator lands in field[7].
    const size_t n = text ? std::min(std::strlen(text), static_cast<size_t>(size - 1)) : 0;
    // The source may overlap the field, as when a widget's own text is handed back to its setter,
    // so this is a memmove and not a memcpy.
    if (n) std::memmove(field, text, n);
    field[n] = '\0';
}

// Centres the caption by its character cells: 4 characters of 8 pixels in a widget 100 wide start
// at 50 - 16 = 34, then the offset shifts them. Without the font nothing is drawn, not even the
// fill.
void wgt_draw_captioned(Screen* screen, Widget* widget, const char* image, const char* font,
                        const char* caption, int offset_x, int offset_y) {
    const ResFont* f = ui_open_font(font);
    if (!f) return;
    ui_fill_widget(screen, widget, 0);
    ui_draw_bitmap(screen, widget, image, 0, 0, nullptr, 1);
    const int length = static_cast<int>(std::strlen(caption));
    const int x = widget->w / 2 + offset_x - (length * f->glyph_width) / 2;
    const int y = widget->h / 2 + offset_y - f->glyph_height / 2;
    ui_draw_text(screen, widget, f, caption, x, y);
    // Pairs with the ui_open_font above; the early return needs no release, as nothing was opened
    // there.
    res_release(font);
}

// Any code but UI_MSG_ENABLE disables, so the procs route just the enable and disable messages
// here.
void wgt_set_enabled(Screen* screen, Widget* widget, uint8_t code) {
    widget->enabled = code == UI_MSG_ENABLE;
    ui_invalidate(screen, widget);
}

// The far edges are outside: a widget 10 wide takes x from 0 to 9. The point must be relative to
// the widget's own corner.
bool wgt_inside(const Widget* w, int32_t a) {
    const int x = ui_point_x(a), y = ui_point_y(a);
    return x >= 0 && y >= 0 && x < w->w && y < w->h;
}

// Opens the font just to read its height and gives it back at once. A result of 0 means the font
// could not be opened; the list box code and wgt_visible_rows take that as no rows.
int wgt_glyph_height(const char* font) {
    const ResFont* f = ui_open_font(font);
    if (!f) return 0;
    const int gh = f->glyph_height;
    res_release(font);
    return gh;
}

// The fractions are width, height, then the share of the leftover space put to the left and above.
// In a widget 200 wide, 0.5 and 0.5 give a = 100 and left = 50, so the area runs from 50 to 150.
void wgt_layout_area(const Widget* widget, const float fractions[4], UiRect* area) {
    const int a = wgt_near(widget->w * static_cast<double>(fractions[0]));
    const int left = wgt_near((widget->w - a) * static_cast<double>(fractions[2]));
    const int b = wgt_near(widget->h * static_cast<double>(fractions[1]));
    const int top = wgt_near((widget->h - b) * static_cast<double>(fractions[3]));
    // Clamped before narrowing, so a huge layout ends at the limit of int16_t and does not wrap to
    // the other side.
    auto i16 = [](int v) { return static_cast<int16_t>(std::clamp(v, -32768, 32767)); };
    *area = UiRect{i16(left), i16(top), i16(left + a), i16(top + b)};
}

// The first row takes gh, and each further one gh plus its spacing. An area 100 high with gh 10
// and spacing 0.5 gives 90 / 15 = 6, plus the first, so 7 rows, the last ending at exactly 100.
int16_t wgt_visible_rows(const Widget* widget, const UiRect* area, int gh, float spacing) {
    if (gh <= 0 || widget->h < gh) return 0;
    const double rows = (area->bottom - area->top - gh) / ((1.0 + spacing) * gh);
    return static_cast<int16_t>(std::clamp(static_cast<int>(rows) + 1, 0, 32767));
}

// ---- CLICK_BUTTON --------------------------------------------------------------------

namespace {

// The cast is unchecked: it holds just for a widget whose kind_data is this record, as with the
// like helpers of the other kinds.
WgtClickButton* button_of(Widget* w) { return static_cast<WgtClickButton*>(w->kind_data); }

}  // namespace

// Reading goes on after a bad argument, since a missing one reads as an empty text; the one flag
// returned at the end covers the whole line.
int wgt_build_click_button(Widget* widget, int16_t argc, char** argv) {
    WgtArgs args{argc, argv};
    WgtClickButton* b = button_of(widget);
    args.name(b->up, UI_RES_NAME_CHARS, 0);
    args.name(b->down, UI_RES_NAME_CHARS, 1);
    args.name(b->font, UI_RES_NAME_CHARS, 2);
    args.name(b->caption, WGT_CAPTION_CHARS, 3);
    b->caption_x = args.i16(4);
    b->caption_y = args.i16(5);
    return args.ok;
}

// A click is a press and a release on the same widget. state is 1 between the two and picks the
// image.
uint8_t wgt_click_button_proc(Screen* screen, Widget* widget, uint8_t code, int32_t a, void* p) {
    WgtClickButton* b = button_of(widget);
    switch (code) {
    case UI_MSG_CREATE:
        b->state = 0;
        ui_fill_widget(screen, widget, 0);
        ui_invalidate(screen, widget);
        break;
    case UI_MSG_DRAW: wgt_draw_captioned(screen, widget, b->state == 1 ? b->down : b->up, b->font, b->caption, 0, 0); break;
    case UI_MSG_MOUSE_DOWN:
        // The release branch acts only while this widget holds the capture, so the press must take
        // it.
        ui_capture(screen, widget);
        ui_invalidate(screen, widget);
        b->state = 1;
        break;
    case UI_MSG_MOUSE_UP:
        // Drops a release whose press was not made here, or one that comes after the capture was
        // lost.
        if (!ui_has_capture(screen, widget) || b->state != 1) break;
        // State and capture are put back before the dispatch, so the handler finds the button at
        // rest, and nothing here touches the widget after the handler has run.
        b->state = 0;
        ui_release(screen, widget);
        ui_invalidate(screen, widget);
        // The click goes to this widget's own handler (an unbound widget's id
        // of 0 would name some other widget).
        if (wgt_inside(widget, a)) return ui_dispatch(screen, widget, UI_MSG_ACTIVATE, a, p);
        // A release outside the widget ends the press without activating it.
        break;
    case UI_MSG_ENABLE:
    case UI_MSG_DISABLE: wgt_set_enabled(screen, widget, code); break;
    default: break;
    }
    return UI_GO_ON;
}

// ---- BITMAP --------------------------------------------------------------------------

int wgt_build_bitmap(Widget* widget, int16_t argc, char** argv) {
    WgtArgs args{argc, argv};
    args.name(static_cast<WgtBitmap*>(widget->kind_data)->image, UI_RES_NAME_CHARS, 0);
    return args.ok;
}

uint8_t wgt_bitmap_proc(Screen* screen, Widget* widget, uint8_t code, int32_t, void* p) {
    auto* b = static_cast<WgtBitmap*>(widget->kind_data);
    switch (code) {
    case UI_MSG_CREATE: ui_invalidate(screen, widget); break;
    // Here the p of the draw message is read as a rectangle and handed on to the bitmap draw; the
    // captioned buttons pass null in its place.
    case UI_MSG_DRAW: ui_draw_bitmap(screen, widget, b->image, 0, 0, static_cast<const UiRect*>(p), 0); break;
    case UI_MSG_ENABLE:
    case UI_MSG_DISABLE: wgt_set_enabled(screen, widget, code); break;
    default: break;
    }
    return UI_GO_ON;
}

// The kind is checked before the cast, as another kind's record would be misread. True means the
// bitmap holds the image, whether or not it had to change.
bool wgt_bitmap_set(Screen* screen, Widget* widget, const char* image) {
    if (!widget || widget->kind != WGT_BITMAP) return false;
    auto* b = static_cast<WgtBitmap*>(widget->kind_data);
    // An unchanged name returns early and saves a redraw. Null is compared as the empty name,
    // which is also what wgt_copy_text would store for it.
    if (std::strncmp(b->image, image ? image : "", UI_RES_NAME_CHARS) == 0) return true;
    wgt_copy_text(b->image, UI_RES_NAME_CHARS, image);
    ui_invalidate(screen, widget);
    return true;
}

// ---- LISTBOX -------------------------------------------------------------------------

namespace {

WgtListBox* listbox_of(Widget* w) { return static_cast<WgtListBox*>(w->kind_data); }

// offset is 0 or negative and moves all rows together: row 3 of height 10 with offset -20 in an
// area that starts at 5 has its top at 30 - 20 + 5 = 15.
int item_top(const WgtListBox* b, int i, int fh) { return i * fh + b->offset + b->item_area.top; }

// A row that just touches an edge of the area counts as visible. With a height of 0, from a
// missing font, no row does, so nothing can be hit.
bool item_visible(const WgtListBox* b, int i, int fh) {
    const int y1 = item_top(b, i, fh);
    return fh > 0 && y1 <= b->item_area.bottom && y1 + fh >= b->item_area.top;
}

int items_top(const WgtListBox* b) { return b->items.count ? b->item_area.top : 0; }

// The lower end of the rows on show: the area's bottom, or the last row's when the list is
// shorter. Together with items_top it tells the tick whether the pointer is beyond the rows; an
// empty list gives 0 for both.
int items_bottom(const WgtListBox* b, int fh) {
    if (!b->items.count) return 0;
    return std::min<int>(b->item_area.bottom, item_top(b, b->items.count - 1, fh) + fh);
}

// Moves the rows by d pixels, down for a positive d, and keeps the offset in range: an area 50
// high with rows of 10 and 8 items gives v = 5 and lowest = -20, so the offset stays between -20
// and 0.
void listbox_scroll(WgtListBox* b, int d, int fh) {
    // The row height is a divisor below.
    if (fh <= 0) return;
    const int v = (b->item_area.bottom - b->item_area.top) / fh;
    const int n = b->items.count;
    const int lowest = n >= v ? fh * (v - n + 1) : 0;
    // With exactly v items lowest comes out as +fh, and std::clamp needs its lower bound no
    // greater than its upper one, so the bound is first brought down to 0.
    b->offset = static_cast<int16_t>(std::clamp(b->offset + d, std::min(lowest, 0), 0));
}

// The first visible item whose row holds the point becomes the selection.
bool listbox_hit(WgtListBox* b, int x, int y, int fh) {
    for (int i = 0; i < b->items.count; ++i) {
        if (!item_visible(b, i, fh)) continue;
        const int y1 = item_top(b, i, fh);
        if (ui_point_in(x, y, b->item_area.left, y1, b->item_area.right, y1 + fh)) {
            b->selected = static_cast<int16_t>(i);
            return true;
        }
    }
    // A miss leaves the selection as it was.
    return false;
}

// The handler hears of the selection directly, with a run-default flag of its
// own; what it answers does not matter.
void tell_handler(Screen* screen, Widget* widget) {
    if (!widget->handler) return;
    int32_t run_default = 1;
    widget->handler(screen, widget, UI_MSG_LIST_CHANGED, listbox_of(widget)->selected, nullptr, &run_default);
}

// Starts a hold: the timer set here drives listbox_tick until the release, and the place of the
// press decides whether the ticks scroll.
void listbox_press(Screen* screen, Widget* widget, int x, int y) {
    WgtListBox* b = listbox_of(widget);
    b->timer_id = ui_timer_add(screen, widget, 0.08);
    ui_capture(screen, widget);
    // The ticks work from the last known point, and a press without a move brings no other, so it
    // is stored here.
    b->last_x = static_cast<int16_t>(x);
    b->last_y = static_cast<int16_t>(y);
    b->state = 1;
    if (ui_point_in_rect(x, y, &b->scroll_up)) {
        // step is the number of pixels added to the offset on each tick: -2 moves the rows up, 2
        // moves them down.
        b->step = -2;
        return;
    }
    if (ui_point_in_rect(x, y, &b->scroll_down)) {
        b->step = 2;
        return;
    }
    // Clears the step of an earlier hold, which would otherwise go on scrolling.
    b->step = 0;
    if (listbox_hit(b, x, y, wgt_glyph_height(b->font))) {
        ui_invalidate(screen, widget);
        tell_handler(screen, widget);
    }
}

// Repeats while the button is held. A pointer above or below the rows scrolls one row and moves
// the selection by one; a pointer on a row selects that row, which is how dragging works.
void listbox_tick(Screen* screen, Widget* widget) {
    WgtListBox* b = listbox_of(widget);
    const int fh = wgt_glyph_height(b->font);
    // state is 1 during a hold and 2 at rest, so a tick outside a hold does nothing.
    if (fh <= 0 || b->state != 1) return;
    const int16_t before = b->offset;
    listbox_scroll(b, b->step, fh);
    if (b->last_y < items_top(b)) {
        listbox_scroll(b, fh, fh);
        // Stops at the first item; -1, no selection, stays as it is too.
        if (b->selected > 0) {
            --b->selected;
            tell_handler(screen, widget);
        }
        ui_invalidate(screen, widget);
    } else if (b->last_y > items_bottom(b, fh)) {
        listbox_scroll(b, -fh, fh);
        // Stops at the last item. In an empty list the limit is -1, so the selection does not
        // move.
        if (b->selected < b->items.count - 1) {
            ++b->selected;
            tell_handler(screen, widget);
        }
        ui_invalidate(screen, widget);
    } else if (listbox_hit(b, b->last_x, b->last_y, fh)) {
        // Told on each tick that finds a row under the pointer, even when the selection is the
        // same as before.
        tell_handler(screen, widget);
        ui_invalidate(screen, widget);
    }
    // A scroll from the scroll areas must show as well.
    if (b->offset != before) ui_invalidate(screen, widget);
}

void listbox_draw(Screen* screen, Widget* widget) {
    WgtListBox* b = listbox_of(widget);
    // Cleared before the font is opened, so a missing font leaves an empty box and not old pixels.
    ui_fill_widget(screen, widget, 0);
    const ResFont* f = ui_open_font(b->font);
    if (!f) return;
    ui_draw_bitmap(screen, widget, b->background, 0, 0, nullptr, 1);
    const int fh = f->glyph_height;
    for (int i = 0; i < b->items.count; ++i) {
        if (!item_visible(b, i, fh)) continue;
        const int y1 = item_top(b, i, fh);
        // Filled before the text is drawn, which would otherwise be covered. A selection of -1
        // matches no row.
        if (i == b->selected) {
            const UiRect row{b->item_area.left, static_cast<int16_t>(y1), b->item_area.right,
                             static_cast<int16_t>(y1 + fh)};
            ui_fill_rect(screen, widget, b->highlight, &row, &b->item_area);
        }
        ui_draw_text(screen, widget, f, array_ptr_at<WgtListItem>(&b->items, i)->text, b->item_area.left, y1);
    }
    res_release(b->font);
}

}  // namespace

int wgt_build_listbox(Widget* widget, int16_t argc, char** argv) {
    WgtArgs args{argc, argv};
    WgtListBox* b = listbox_of(widget);
    args.name(b->font, UI_RES_NAME_CHARS, 0);
    args.name(b->background, UI_RES_NAME_CHARS, 1);
    UiRect* rects[3] = {&b->item_area, &b->scroll_up, &b->scroll_down};
    // Arguments 2 to 13 are three groups of left, top, right and bottom; the second group, r = 1,
    // takes 6 to 9.
    for (int r = 0; r < 3; ++r)
        *rects[r] = UiRect{args.i16(2 + r * 4), args.i16(3 + r * 4), args.i16(4 + r * 4), args.i16(5 + r * 4)};
    b->highlight = 120;
    b->selected = -1;
    b->state = 2;
    return args.ok;
}

uint8_t wgt_listbox_proc(Screen* screen, Widget* widget, uint8_t code, int32_t a, void*) {
    WgtListBox* b = listbox_of(widget);
    switch (code) {
    case UI_MSG_CREATE:
        b->state = 2;
        b->selected = -1;
        // The clear walks the existing items, so the array must be in a valid state before the
        // create message comes.
        wgt_listbox_clear(screen, widget, &b->items);
        ui_invalidate(screen, widget);
        break;
    case UI_MSG_DESTROY:
        // The array holds pointers to items the list owns, so the items go first; freeing the
        // array would lose the pointers.
        for (int i = 0; i < b->items.count; ++i) mem_free(array_ptr_get(&b->items, i));
        array_ptr_free(&b->items);
        break;
    case UI_MSG_DRAW: listbox_draw(screen, widget); break;
    case UI_MSG_MOUSE_DOWN:
        listbox_press(screen, widget, ui_point_x(a), ui_point_y(a));
        // Also reached by a press on a scroll area or on no item, where the selection has not
        // changed.
        tell_handler(screen, widget);
        break;
    case UI_MSG_MOUSE_MOVE:
        // A move just records the point; the next tick turns it into a selection or a scroll.
        b->last_x = ui_point_x(a);
        b->last_y = ui_point_y(a);
        break;
    case UI_MSG_MOUSE_UP:
        // Only a press sets state to 1, and it has then stored timer_id too, so past this check
        // the id is that of the running timer.
        if (b->state != 1) break;
        b->state = 2;
        ui_release(screen, widget);
        ui_timer_remove(screen, widget, b->timer_id);
        break;
    case UI_MSG_TIMER: listbox_tick(screen, widget); break;
    default: break;
    }
    return UI_GO_ON;
}

// The new item belongs to the list until a remove, a clear or the destroy message frees it. A
// longer text is cut to the field, and the result is 1 on every return.
int wgt_listbox_add(Screen* screen, Widget* widget, PtrArray* items, const char* text, int32_t value) {
    auto* item = static_cast<WgtListItem*>(mem_get(sizeof(WgtListItem)));
    item->value = value;
    wgt_copy_text(item->text, UI_TEXT_CHARS, text);
    array_ptr_append(items, item);
    ui_invalidate(screen, widget);
    return 1;
}

// An index out of range removes nothing, but still asks for a redraw and returns 1.
int wgt_listbox_remove_at(Screen* screen, Widget* widget, PtrArray* items, int index) {
    if (index >= 0 && index < items->count) {
        // Freed while the array still holds the pointer; after the removal this index names the
        // next item or none.
        mem_free(array_ptr_get(items, index));
        array_ptr_remove(items, index);
    }
    ui_invalidate(screen, widget);
    return 1;
}

bool wgt_listbox_remove(Screen* screen, Widget* widget, PtrArray* items, int32_t value) {
    for (int i = 0; i < items->count; ++i)
        if (array_ptr_at<WgtListItem>(items, i)->value == value) {
            // Removes the first match and leaves at once, so later items with the same value stay
            // and the loop does not run on over shifted indexes.
            wgt_listbox_remove_at(screen, widget, items, i);
            return true;
        }
    return false;
}

int wgt_listbox_clear(Screen* screen, Widget* widget, PtrArray* items) {
    for (int i = 0; i < items->count; ++i) mem_free(array_ptr_get(items, i));
    array_ptr_free(items);
    ui_invalidate(screen, widget);
    return 1;
}

// ---- TEXTBOX -------------------------------------------------------------------------

namespace {

WgtTextBox* textbox_of(Widget* w) { return static_cast<WgtTextBox*>(w->kind_data); }

// Looping wraps to frame 0. Otherwise the frames run back and forth, and an end frame stays for
// one more tick while the direction turns: 3 frames show as 0, 1, 2, 2, 1, 0, 0, 1.
void textbox_advance(WgtTextBox* b) {
    // The count is the divisor of the wrap below.
    if (b->frame_count <= 0) return;
    if (b->loop) {
        b->frame = static_cast<int16_t>((b->frame + 1) % b->frame_count);
        return;
    }
    const int next = b->frame + (b->direction ? 1 : -1);
    if (next < 0 || next >= b->frame_count)
        b->direction = !b->direction;
    else
        b->frame = static_cast<int16_t>(next);
}

// Lays out label, text and frame from left to right: a label of 5 characters of 8 pixels puts the
// text at 40, and a text of 3 such characters puts the frame at 64.
void textbox_draw(Screen* screen, Widget* widget) {
    WgtTextBox* b = textbox_of(widget);
    ui_fill_widget(screen, widget, 0);
    const ResFont* label_font = ui_open_font(b->label_font);
    if (!label_font) return;
    ui_draw_text(screen, widget, label_font, b->label, 0, b->label_y);
    const int label_x = static_cast<int>(std::strlen(b->label)) * label_font->glyph_width;
    res_release(b->label_font);
    ui_draw_text_named(screen, widget, b->text_font, b->text, label_x, b->text_y);
    for (int x = 0; x < widget->w; ++x) {
        ui_put_pixel(screen, widget, x, 0, 35);
        ui_put_pixel(screen, widget, x, widget->h - 1, 35);
    }
    const ResFont* text_font = ui_open_font(b->text_font);
    // Both fonts must be open to go on. If the second fails, the first is given back before the
    // return, so opens and releases stay paired.
    if (!text_font || !ui_open_font(b->label_font)) {
        if (text_font) res_release(b->text_font);
        return;
    }
    // Keeps the index within the handles; after the destroy message the count is 0 and no frame is
    // touched.
    if (b->frame_count > 0 && b->frame < b->frame_count) {
        const int x = static_cast<int>(std::strlen(b->text)) * text_font->glyph_width + label_x;
        ui_draw_image_handle(screen, widget, b->frames[b->frame], x, b->text_y, nullptr, 0);
    }
    res_release(b->text_font);
    res_release(b->label_font);
}

}  // namespace

int wgt_build_textbox(Widget* widget, int16_t argc, char** argv) {
    WgtArgs args{argc, argv};
    WgtTextBox* b = textbox_of(widget);
    args.name(b->label_font, UI_RES_NAME_CHARS, 0);
    args.name(b->label, UI_TEXT_CHARS, 1);
    b->label_y = args.i16(2);
    args.name(b->text_font, UI_RES_NAME_CHARS, 3);
    args.name(b->text, UI_TEXT_CHARS, 4);
    b->text_y = args.i16(5);
    b->loop = script_is_true(args.at(6));
    b->period = args.real(7);
    // Leaves before the allocation, so a bad line leaves no frame array behind.
    if (!args.ok) return 0;
    // The frames are all the arguments that remain, found now by handle.
    b->frame_count = static_cast<int16_t>(std::max(0, argc - 8));
    if (b->frame_count > 0) {
        // The widget owns this array; the destroy message frees it.
        b->frames = static_cast<ResHandle*>(mem_get(b->frame_count * static_cast<int>(sizeof(ResHandle))));
        for (int i = 0; i < b->frame_count; ++i) b->frames[i] = res_find(argv[8 + i]);
    }
    b->timer_id = -1;
    return 1;
}

uint8_t wgt_textbox_proc(Screen* screen, Widget* widget, uint8_t code, int32_t, void* p) {
    WgtTextBox* b = textbox_of(widget);
    switch (code) {
    case UI_MSG_CREATE:
        b->stopped = 1;
        b->text[0] = '\0';
        ui_invalidate(screen, widget);
        break;
    case UI_MSG_DESTROY:
        mem_free(b->frames);
        // Cleared along with the count, so nothing can reach the freed handles.
        b->frames = nullptr;
        b->frame_count = 0;
        break;
    case UI_MSG_DRAW: textbox_draw(screen, widget); break;
    case UI_MSG_MOUSE_DOWN:
        ui_set_focus(screen, widget);
        // The press starts the frames; the timer's id is kept for the loss of focus, which stops
        // them.
        b->stopped = 0;
        b->timer_id = ui_timer_add(screen, widget, b->period);
        ui_invalidate(screen, widget);
        break;
    case UI_MSG_KEY: {
        const auto* key = static_cast<const KeyName*>(p);
        if (!key || !key->printable || !key->name) break;
        const size_t n = std::strlen(b->text);
        // Backspace is tested before the length, so a full text can still be shortened; on an
        // empty text it does nothing.
        if (key->name[0] == '\x08') {
            if (n) b->text[n - 1] = '\0';
        } else if (n + 1 < sizeof b->text) {  // a full text takes no more keys
            b->text[n] = key->name[0];
            b->text[n + 1] = '\0';
        }
        ui_invalidate(screen, widget);
        break;
    }
    case UI_MSG_FOCUS_LOST:
        ui_timer_remove(screen, widget, b->timer_id);
        b->stopped = 1;
        ui_invalidate(screen, widget);
        break;
    case UI_MSG_TIMER:
        // A tick that comes while the box is stopped must not move the frame.
        if (b->stopped) break;
        textbox_advance(b);
        ui_invalidate(screen, widget);
        break;
    default: break;
    }
    return UI_GO_ON;
}

// Returns 0 for null or for a widget of another kind, whose record must not be read as a text box;
// a null text empties the box.
int wgt_textbox_set(Screen* screen, Widget* widget, const char* text) {
    if (!widget || widget->kind != WGT_TEXTBOX) return 0;
    wgt_copy_text(textbox_of(widget)->text, UI_TEXT_CHARS, text);
    ui_invalidate(screen, widget);
    return 1;
}

// Points into the widget's own record, so the text changes with later keys and sets; copy it to
// keep it.
const char* wgt_textbox_text(const WgtTextBox* box) { return box->text; }
