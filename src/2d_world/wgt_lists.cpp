// Widget kinds III: the lists, the picture list and the label, laid out in an
// area given by fractions of the widget.
#include "2d_world/ui_draw.h"
#include "2d_world/wgt.h"
#include "2d_world/wgt_args.h"
#include "devices/kbd.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// Builds and runs four kinds of script-made widget: a double-click list, a list with a separate
// highlight and keyboard control, a one-at-a-time picture viewer and a block of label lines. For
// each kind a build function reads the script arguments into kind_data, and a message procedure
// then works on that data. UI_MSG_CREATE turns the stored fractions into a pixel area, and for the
// text kinds into a row count that drawing, clicking and scrolling rely on. Item numbers start at
// 1, and 0 or -1 means no item. State changes usually end in ui_invalidate, and the drawing itself
// happens on UI_MSG_DRAW.
constexpr const char* kTooSmall = "Window Too Small!";

// Clamps in int before narrowing, so a large message argument is limited and cannot wrap around in
// 16 bits.
int16_t clamp16(int v, int lo, int hi) { return static_cast<int16_t>(std::clamp(v, lo, hi)); }

// A float passed by pointer, 0 when there is none or it is not finite.
double fraction_at(const void* p) {
    // The bound of a million keeps later products small enough for a cast to int: 49 steps times
    // 1e6 still fits.
    const float f = p ? *static_cast<const float*>(p) : 0.0f;
    return std::isfinite(f) ? std::clamp(static_cast<double>(f), -1e6, 1e6) : 0.0;
}

// Distance from the top of one row to the top of the next. The extra space is a fraction of the
// glyph height, cut to whole pixels: height 10 with spacing 0.25 gives 10 + 2 = 12. Drawing and
// hit testing both use it, so rows are hit where they are drawn.
int pitch_of(int gh, float spacing) { return gh + static_cast<int>(gh * static_cast<double>(spacing)); }

// Copies the strings of a message 12 into fixed items: at most 50, each cut
// to 255 characters; a null entry is an empty item.
int16_t copy_items(char (*items)[UI_TEXT_CHARS], int32_t count, void* p) {
    // The count comes from the sender: a negative one becomes 0 and a larger one stops at the
    // capacity, so entries past it are not read. A null array empties the list.
    const int n = p ? std::clamp(count, 0, WGT_MAX_ITEMS) : 0;
    const char* const* texts = static_cast<const char* const*>(p);
    for (int i = 0; i < n; ++i) wgt_copy_text(items[i], UI_TEXT_CHARS, texts[i]);
    return static_cast<int16_t>(n);
}

// Sorts whole fixed-size slots in place by byte value, so capitals come before small letters.
// Selections are kept as numbers, so after a sort the same number can stand for another string.
void sort_items(char (*items)[UI_TEXT_CHARS], int count) {
    std::qsort(items, static_cast<size_t>(count), UI_TEXT_CHARS,
               [](const void* a, const void* b) { return std::strcmp(static_cast<const char*>(a), static_cast<const char*>(b)); });
}

// The top row that shows item k while the last page stays full.
int16_t first_for(int k, int count, int visible) {
    // No item, or a list shorter than a page, starts at the top.
    if (k == 0 || k == -1 || count < visible) return 1;
    // Too few items follow k to fill the page, so the last full page is shown. With 10 items and 4
    // visible rows, k = 9 leaves 2 items and gives 10 - 4 + 1 = 7, while k = 3 leaves 8 and gives
    // 3 itself.
    if (count - k + 1 < visible) return static_cast<int16_t>(std::max(1, count - visible + 1));
    return static_cast<int16_t>(std::max(1, k));
}

// The number of the item the string belongs at (message 26).
int16_t find_item(const char (*items)[UI_TEXT_CHARS], int count, const char* text) {
    // Scans for the first item that does not sort before the text, which is a meaningful place
    // only when the items are in sorted order. In apple, pear, plum the text peach gives 2.
    if (count <= 0) return 0;
    const char* s = text ? text : "";
    for (int i = 0; i < count; ++i) {
        if (std::strcmp(s, items[i]) > 0) continue;
        // When the text occurs twice in a row, the second of the pair is the answer.
        if (i + 1 < count && std::strcmp(items[i + 1], s) == 0) return static_cast<int16_t>(i + 2);
        return static_cast<int16_t>(i + 1);
    }
    // The text sorts after all items, so the last one is taken.
    return static_cast<int16_t>(count);
}

// The item under a widget-relative point of a selectable list: its number,
// 0 for none, -1 when the list shows no rows.
int item_at(const UiRect& area, int selectable, int visible, int first, int count, int gh, float spacing,
            int32_t a) {
    // The press is tested against the area first, so a point outside it gives 0 even when the list
    // shows no rows.
    const int x = ui_point_x(a), y = ui_point_y(a);
    if (!selectable || !ui_point_in_rect(x, y, &area)) return 0;
    if (visible <= 0) return -1;
    const int pitch = pitch_of(gh, spacing);
    for (int r = 0; r < count; ++r) {
        const int top = area.top + r * pitch;
        const int k = first + r;
        // Both edges of a row count, and with no spacing a shared edge goes to the upper row.
        // Points in the gap between rows hit nothing: with top 10, height 16 and pitch 24 the rows
        // cover 10 to 26 and 34 to 50, so y = 40 gives first + 1 and y = 30 gives 0.
        if (y >= top && y <= top + gh && k >= 1 && k <= count) return k;
    }
    return 0;
}

// The rows of a text list; the bar goes behind item `marked`.
void draw_rows(Screen* screen, Widget* widget, const ResFont* f, const UiRect& area, const char (*items)[UI_TEXT_CHARS],
               int count, int first, int visible, float spacing, float align, int marked, const char* bar,
               bool centre_bar) {
    const int pitch = pitch_of(f->glyph_height, spacing);
    for (int r = 0; r < std::min(count, visible); ++r) {
        const int k = first + r;
        // The page may run past the end of the list: with 10 items and first = 9, two rows are
        // drawn and the third stops the loop.
        if (k < 1 || k > count) break;
        const int y = area.top + r * pitch;
        if (k == marked) {
            // The bar stays at the left edge unless it is to be centred and its image can be
            // opened. The image is opened here for its width alone and is released before the bar
            // is drawn by name.
            int bx = 0;
            if (centre_bar)
                if (const ResImage* b = ui_open_image(bar)) {
                    bx = static_cast<int>((widget->w - b->width) * 0.5);
                    res_release(bar);
                }
            ui_draw_bitmap(screen, widget, bar, bx, y, nullptr, 0);
        }
        const char* text = items[k - 1];
        const int length = static_cast<int>(std::strlen(text));
        // The alignment is the share of the spare width put on the left: 0 is flush left, 1 flush
        // right. In an area 200 wide, 10 characters of width 8 leave 120, and 0.5 moves the text
        // in by 60.
        const int x = area.left + wgt_near((area.right - area.left - length * f->glyph_width) * static_cast<double>(align));
        ui_draw_text(screen, widget, f, text, x, y);
    }
}

}  // namespace

// ---- SMARTLIST -----------------------------------------------------------------------

namespace {

WgtSmartList* list_of(Widget* w) { return static_cast<WgtSmartList*>(w->kind_data); }

// Selects by two presses. The first starts the clock and changes no selection; the second, if it
// comes within the limit, selects the item under it. The item under the first press is not
// remembered, so the two need not match.
void smartlist_click(Screen* screen, Widget* widget, int32_t a) {
    WgtSmartList* l = list_of(widget);
    if (l->first_press) {
        ui_capture(screen, widget);
        l->first_press = 0;
    }
    if (l->state == 0) {
        l->state = 1;
        if (l->timer_id == -1) l->timer_id = ui_timer_add(screen, widget, l->period);
        // UI_MSG_TIMER adds one period per tick to this. With period 0.25 and limit 0.5 a second
        // press is in time after two ticks and too late after three.
        l->elapsed = 0.0f;
    } else if (l->elapsed <= l->limit) {
        const int k = item_at(l->area, l->selectable, l->visible, l->first, l->count, wgt_glyph_height(l->font),
                              l->spacing, a);
        // A press that hits no item keeps the old selection but still ends the pair.
        if (k > 0) l->selected = static_cast<int16_t>(k);
        l->first = first_for(l->selected, l->count, l->visible);
        ui_invalidate(screen, widget);
        // The timer runs only between the two presses; the id -1 lets the next first press start a
        // new one.
        ui_timer_remove(screen, widget, l->timer_id);
        l->state = 0;
        l->timer_id = -1;
    } else {
        l->elapsed = 0.0f;  // too late: this press is a new first click
    }
}

void smartlist_draw(Screen* screen, Widget* widget) {
    WgtSmartList* l = list_of(widget);
    const ResFont* f = ui_open_font(l->font);
    // Without a font there is nothing to release, so the return comes before res_release.
    if (!f) return;
    ui_fill_widget(screen, widget, 0);
    ui_draw_bitmap(screen, widget, l->background, 0, 0, nullptr, 0);
    if (l->visible <= 0)
        ui_draw_text(screen, widget, f, kTooSmall, 0, 0);
    else
        draw_rows(screen, widget, f, l->area, l->items, l->count, l->first, l->visible, l->spacing, l->align,
                  l->selected, l->bar, false);
    res_release(l->font);
}

}  // namespace

// Arguments 0 to 13 are the fixed settings and the items follow from 14. Returns args.ok, so a bad
// argument makes the build fail.
int wgt_build_smartlist(Widget* widget, int16_t argc, char** argv) {
    WgtArgs args{argc, argv};
    WgtSmartList* l = list_of(widget);
    args.name(l->background, UI_RES_NAME_CHARS, 0);
    args.name(l->bar, UI_RES_NAME_CHARS, 1);
    for (int i = 0; i < 4; ++i) l->fractions[i] = args.real(2 + i);
    l->spacing = args.real(6);
    args.name(l->font, UI_RES_NAME_CHARS, 7);
    l->align = args.real(8);
    l->period = args.real(9);
    l->limit = args.real(10);
    l->selectable = script_is_true(args.at(11));
    l->count = static_cast<int16_t>(args.count(12, WGT_MAX_ITEMS, 14));
    // The count must be read first, since it is the upper bound here. Both -1 and 0 stand for no
    // selection.
    l->selected = clamp16(args.integer(13), -1, l->count);
    // Stops at the first argument that cannot be read.
    for (int i = 0; args.ok && i < l->count; ++i) args.name(l->items[i], UI_TEXT_CHARS, 14 + i);
    l->timer_id = -1;
    return args.ok;
}

uint8_t wgt_smartlist_proc(Screen* screen, Widget* widget, uint8_t code, int32_t a, void* p) {
    WgtSmartList* l = list_of(widget);
    switch (code) {
    case UI_MSG_CREATE:
        l->timer_id = -1;
        l->state = 0;
        l->first_press = 1;
        l->first = 1;
        wgt_layout_area(widget, l->fractions, &l->area);
        // Negative spacing would make the rows overlap. It is removed before the visible rows are
        // counted, because the count depends on it.
        l->spacing = std::max(l->spacing, 0.0f);
        l->visible = wgt_visible_rows(widget, &l->area, wgt_glyph_height(l->font), l->spacing);
        // Needs the visible rows found just above, so that a preset selection is on the first page
        // shown.
        l->first = first_for(l->selected, l->count, l->visible);
        ui_invalidate(screen, widget);
        break;
    // With no items left, a later draw or click finds no row to work on.
    case UI_MSG_DESTROY: l->count = 0; break;
    case UI_MSG_DRAW: smartlist_draw(screen, widget); break;
    case UI_MSG_MOUSE_DOWN: smartlist_click(screen, widget, a); break;
    case UI_MSG_MOUSE_UP:
        // The capture is let go only once a press has taken it.
        if (!l->first_press) ui_release(screen, widget);
        break;
    case UI_MSG_TIMER:
        if (l->state == 1) l->elapsed += l->period;
        break;
    case UI_MSG_SET_TEXT:
        // Here the integer argument is the number of strings and the pointer is the array of them.
        l->count = copy_items(l->items, a, p);
        sort_items(l->items, l->count);
        break;
    case UI_MSG_ENABLE:
        widget->enabled = 1;
        // The items or the selection may have changed through messages that do not scroll, so the
        // top row is worked out afresh.
        l->first = first_for(l->selected, l->count, l->visible);
        ui_invalidate(screen, widget);
        break;
    case UI_MSG_DISABLE: wgt_set_enabled(screen, widget, code); break;
    case UI_MSG_SELECT:
        // A number past the end is ignored rather than cut to the last item; anything below -1
        // becomes -1. The list is neither scrolled nor redrawn here.
        if (a <= l->count) l->selected = clamp16(a, -1, l->count);
        break;
    case UI_MSG_FIND:
        l->selected = find_item(l->items, l->count, static_cast<const char*>(p));
        l->first = first_for(l->selected, l->count, l->visible);
        ui_invalidate(screen, widget);
        break;
    case UI_MSG_SCROLL_TO:
        // The fraction runs over the possible top rows and is rounded. With 10 items and 4 visible
        // rows, 0.5 gives 6 * 0.5 + 0.5 = 3.5, cut to 3, so row 4 comes first, and 1.0 gives 7. A
        // list shorter than the page ends at 1.
        l->first = clamp16(static_cast<int>((l->count - l->visible) * fraction_at(p) + 0.5) + 1, 1, 32767);
        ui_invalidate(screen, widget);
        break;
    case UI_MSG_DOWN:
        // Scrolling stops when the last full page shows: 10 items and 4 rows stop at 7. The
        // selection stays where it is.
        if (l->first < l->count - l->visible + 1) {
            ++l->first;
            ui_invalidate(screen, widget);
        }
        break;
    case UI_MSG_UP:
        if (l->first > 1) {
            --l->first;
            ui_invalidate(screen, widget);
        }
        break;
    default: break;
    }
    return UI_GO_ON;
}

// ---- SMARTLIST2 ----------------------------------------------------------------------

namespace {

WgtSmartList2* list2_of(Widget* w) { return static_cast<WgtSmartList2*>(w->kind_data); }

// Run after the highlight, the item count or the visible rows change, so that the highlighted row
// is on the page.
void follow_highlight(WgtSmartList2* l) { l->first = first_for(l->highlighted, l->count, l->visible); }

// Like the first list, but the first press already moves the highlight, and a press in time
// selects only if it hits the highlighted item. Pressing another item moves the highlight there
// and restarts the clock.
void smartlist2_click(Screen* screen, Widget* widget, int32_t a) {
    WgtSmartList2* l = list2_of(widget);
    if (l->first_press) {
        ui_capture(screen, widget);
        l->first_press = 0;
    }
    // Found before anything scrolls, since follow_highlight changes the top row this depends on.
    // It may be 0 or -1, which takes the highlight away.
    const int k = item_at(l->area, l->selectable, l->visible, l->first, l->count, wgt_glyph_height(l->font),
                          l->spacing, a);
    if (l->state == 0) {
        l->state = 1;
        l->highlighted = static_cast<int16_t>(k);
        follow_highlight(l);
        ui_invalidate(screen, widget);
        if (l->timer_id == -1) l->timer_id = ui_timer_add(screen, widget, l->period);
        l->elapsed = 0.0f;
    } else if (l->elapsed > l->limit) {
        l->elapsed = 0.0f;
        l->highlighted = static_cast<int16_t>(k);
        ui_invalidate(screen, widget);
    } else if (k == l->highlighted) {
        l->selected = static_cast<int16_t>(k);
        ui_invalidate(screen, widget);
        ui_timer_remove(screen, widget, l->timer_id);
        l->state = 0;
        l->timer_id = -1;
    } else {
        l->highlighted = static_cast<int16_t>(k);
        l->elapsed = 0.0f;
        ui_invalidate(screen, widget);
    }
}

void smartlist2_draw(Screen* screen, Widget* widget) {
    WgtSmartList2* l = list2_of(widget);
    const ResFont* f = ui_open_font(l->font);
    if (!f) return;
    ui_fill_widget(screen, widget, 0);
    // away is cleared by a pointer move inside the widget and set again when the pointer leaves.
    ui_draw_bitmap(screen, widget, l->away == 0 ? l->background_hover : l->background, 0, 0, nullptr, 0);
    if (l->visible <= 0)
        ui_draw_text(screen, widget, f, kTooSmall, 0, 0);
    else
        draw_rows(screen, widget, f, l->area, l->items, l->count, l->first, l->visible, l->spacing, l->align,
                  l->highlighted, l->bar, true);
    res_release(l->font);
}

// Copies a whole slot, so the receiver must have room for UI_TEXT_CHARS bytes whatever the length
// of the string. With no such item the buffer is left as it was.
void copy_out(void* p, const char (*items)[UI_TEXT_CHARS], int k, int count) {
    if (p && k >= 1 && k <= count) std::memcpy(p, items[k - 1], UI_TEXT_CHARS);
}

}  // namespace

int wgt_build_smartlist2(Widget* widget, int16_t argc, char** argv) {
    WgtArgs args{argc, argv};
    WgtSmartList2* l = list2_of(widget);
    args.name(l->background, UI_RES_NAME_CHARS, 0);
    args.name(l->background_hover, UI_RES_NAME_CHARS, 1);
    args.name(l->bar, UI_RES_NAME_CHARS, 2);
    for (int i = 0; i < 4; ++i) l->fractions[i] = args.real(3 + i);
    l->spacing = args.real(7);
    args.name(l->font, UI_RES_NAME_CHARS, 8);
    l->align = args.real(9);
    l->period = args.real(10);
    l->limit = args.real(11);
    l->selectable = script_is_true(args.at(12));
    l->sorted = script_is_true(args.at(13));
    l->count = static_cast<int16_t>(args.count(14, WGT_MAX_ITEMS, 16));
    // Highlight and selection start on the same item; 0 means neither is set.
    l->selected = l->highlighted = clamp16(args.integer(15), 0, l->count);
    for (int i = 0; args.ok && i < l->count; ++i) args.name(l->items[i], UI_TEXT_CHARS, 16 + i);
    l->timer_id = -1;
    return args.ok;
}

uint8_t wgt_smartlist2_proc(Screen* screen, Widget* widget, uint8_t code, int32_t a, void* p) {
    WgtSmartList2* l = list2_of(widget);
    switch (code) {
    case UI_MSG_CREATE:
        wgt_layout_area(widget, l->fractions, &l->area);
        l->away = 1;
        l->timer_id = -1;
        l->state = 0;
        l->first_press = 1;
        l->first = 1;
        l->spacing = std::max(l->spacing, 0.0f);
        // A glyph height of 0 gives no rows to count, so the page is not laid out and no redraw is
        // asked for.
        if (const int gh = wgt_glyph_height(l->font)) {
            l->visible = wgt_visible_rows(widget, &l->area, gh, l->spacing);
            follow_highlight(l);
            ui_invalidate(screen, widget);
        }
        break;
    case UI_MSG_DESTROY: l->count = 0; break;
    case UI_MSG_DRAW: smartlist2_draw(screen, widget); break;
    case UI_MSG_MOUSE_DOWN: smartlist2_click(screen, widget, a); break;
    case UI_MSG_MOUSE_MOVE:
        // The first list the pointer enters on a screen takes the keys.
        if (!screen->list_focus_taken) {
            ui_set_focus(screen, widget);
            screen->list_focus_taken = 1;
        }
        // Testing away as well means one redraw on entry and not one for each move.
        if (ui_point_in(ui_point_x(a), ui_point_y(a), 0, 0, widget->w, widget->h) && l->away == 1) {
            l->away = 0;
            ui_invalidate(screen, widget);
        }
        break;
    case UI_MSG_MOUSE_UP:
        if (!l->first_press) ui_release(screen, widget);
        break;
    case UI_MSG_MOUSE_LEAVE:
        l->away = 1;
        ui_set_focus(screen, nullptr);
        screen->list_focus_taken = 0;
        ui_invalidate(screen, widget);
        break;
    case UI_MSG_KEY: {
        const auto* key = static_cast<const KeyName*>(p);
        // Keys act relative to the highlight, so they do nothing until an item has one.
        if (!key || l->highlighted < 1) break;
        if (key->index == 28) {
            // Keys are turned into messages sent to the widget itself, so they go the same way as
            // messages from elsewhere. The selection key ignores the reply; the two moving keys
            // hand it back.
            ui_dispatch(screen, widget, UI_MSG_SELECT, l->highlighted, nullptr);
            ui_invalidate(screen, widget);
        } else if (key->index == 96) {
            return ui_dispatch(screen, widget, UI_MSG_UP, 0, nullptr);
        } else if (key->index == 101) {
            return ui_dispatch(screen, widget, UI_MSG_DOWN, 0, nullptr);
        }
        break;
    }
    case UI_MSG_TIMER:
        if (l->state == 1) l->elapsed += l->period;
        break;
    case UI_MSG_SET_TEXT:
        l->count = copy_items(l->items, a, p);
        // Both numbers are cut to the new length: selection 8 becomes 5 when 5 items arrive, and
        // -1 stays.
        l->selected = std::min(l->selected, l->count);
        l->highlighted = std::min(l->highlighted, l->count);
        if (l->sorted) sort_items(l->items, l->count);
        ui_invalidate(screen, widget);
        break;
    case UI_MSG_ENABLE:
        widget->enabled = 1;
        follow_highlight(l);
        ui_invalidate(screen, widget);
        break;
    case UI_MSG_DISABLE: wgt_set_enabled(screen, widget, code); break;
    case UI_MSG_SELECT:
        // Changes the selection only; the highlight and its bar stay where they are.
        if (a <= l->count) l->selected = clamp16(a, -1, l->count);
        break;
    case UI_MSG_SET_CURRENT:
        if (a <= l->count) l->highlighted = clamp16(a, -1, l->count);
        break;
    case UI_MSG_GET_SELECTED: copy_out(p, l->items, l->selected, l->count); break;
    case UI_MSG_GET_CURRENT: copy_out(p, l->items, l->highlighted, l->count); break;
    case UI_MSG_GET_COUNT:
        if (p) *static_cast<int16_t*>(p) = l->count;
        break;
    case UI_MSG_FIND:
        l->selected = find_item(l->items, l->count, static_cast<const char*>(p));
        follow_highlight(l);
        ui_invalidate(screen, widget);
        break;
    case UI_MSG_SCROLL_TO:
        // For a short list the upper bound below would fall under 1, and std::clamp needs its
        // bounds in order: 3 items and 5 rows would give -1.
        if (l->count < l->visible)
            l->first = 1;
        else
            l->first = clamp16(static_cast<int>((l->count - l->visible) * fraction_at(p) + 0.5) + 1, 1,
                               l->count - l->visible + 1);
        ui_invalidate(screen, widget);
        break;
    case UI_MSG_DOWN:
        // Moves the highlight, not just the page. From 0 this reaches item 1, and on an empty list
        // it does nothing.
        if (l->highlighted + 1 <= l->count) {
            ++l->highlighted;
            follow_highlight(l);
            ui_invalidate(screen, widget);
        }
        break;
    case UI_MSG_UP:
        if (l->highlighted >= 2) {
            --l->highlighted;
            follow_highlight(l);
            ui_invalidate(screen, widget);
        }
        break;
    case UI_MSG_SELECT_CURRENT:
        // Takes over the highlight as it is, so with nothing highlighted the selection becomes
        // empty too.
        if (l->highlighted <= l->count) {
            l->selected = l->highlighted;
            follow_highlight(l);
            ui_invalidate(screen, widget);
        }
        break;
    default: break;
    }
    return UI_GO_ON;
}

// ---- BITMAPLIST ----------------------------------------------------------------------

namespace {

WgtBitmapList* pictures_of(Widget* w) { return static_cast<WgtBitmapList*>(w->kind_data); }

void bitmaplist_draw(Screen* screen, Widget* widget) {
    WgtBitmapList* l = pictures_of(widget);
    if (res_find(l->background) != RES_NONE) ui_draw_bitmap(screen, widget, l->background, 0, 0, nullptr, 0);
    // Number 0, as in an empty list, shows no picture.
    if (l->current < 1 || l->current > l->count) return;
    ui_fill_widget(screen, widget, 0);
    const char* name = l->names[l->current - 1];
    const ResImage* picture = ui_open_image(name);
    if (!picture) return;
    const UiRect& r = l->area;
    // The spare space is shared out as for text: a picture 100 wide in an area of 300 with
    // alignment 0.5 starts 100 in. A picture larger than the area gives a negative offset and
    // overhangs it.
    const int x = r.left + wgt_near((r.right - r.left - picture->width) * static_cast<double>(l->align_x));
    const int y = r.top + wgt_near((r.bottom - r.top - picture->height) * static_cast<double>(l->align_y));
    ui_draw_image(screen, widget, picture, x, y, nullptr, 0);
    res_release(name);
}

}  // namespace

// The fixed settings are arguments 0 to 10 and the picture names start at 11. Names are stored in
// text slots, which lets copy_items replace them later.
int wgt_build_bitmaplist(Widget* widget, int16_t argc, char** argv) {
    WgtArgs args{argc, argv};
    WgtBitmapList* l = pictures_of(widget);
    args.name(l->background, UI_RES_NAME_CHARS, 0);
    for (int i = 0; i < 4; ++i) l->fractions[i] = args.real(1 + i);
    l->align_x = args.real(5);
    l->align_y = args.real(6);
    l->period = args.real(7);
    l->limit = args.real(8);
    l->count = static_cast<int16_t>(args.count(9, WGT_MAX_ITEMS, 11));
    l->current = clamp16(args.integer(10), 0, l->count);
    for (int i = 0; args.ok && i < l->count; ++i) args.name(l->names[i], UI_TEXT_CHARS, 11 + i);
    l->first_press = 1;
    l->timer_id = -1;
    return args.ok;
}

uint8_t wgt_bitmaplist_proc(Screen* screen, Widget* widget, uint8_t code, int32_t a, void* p) {
    WgtBitmapList* l = pictures_of(widget);
    switch (code) {
    case UI_MSG_CREATE:
        wgt_layout_area(widget, l->fractions, &l->area);
        ui_invalidate(screen, widget);
        break;
    case UI_MSG_DESTROY: l->count = 0; break;
    case UI_MSG_DRAW: bitmaplist_draw(screen, widget); break;
    case UI_MSG_MOUSE_DOWN:
        if (l->first_press) {
            ui_capture(screen, widget);
            l->first_press = 0;
        }
        if (l->state == 0) {
            l->state = 1;
            if (l->timer_id == -1) l->timer_id = ui_timer_add(screen, widget, l->period);
            l->elapsed = 0.0f;
        } else if (l->elapsed <= l->limit) {
            ui_timer_remove(screen, widget, l->timer_id);
            l->timer_id = -1;
        } else {
            l->elapsed = 0.0f;
        }
        break;
    case UI_MSG_MOUSE_UP:
        if (!l->first_press) ui_release(screen, widget);
        break;
    case UI_MSG_TIMER:
        if (l->state == 1) l->elapsed += l->period;
        break;
    case UI_MSG_SET_TEXT:
        l->count = copy_items(l->names, a, p);
        l->current = std::min(l->current, l->count);
        break;
    case UI_MSG_ENABLE:
        widget->enabled = 1;
        // Enabling jumps to the last picture, or to 0 when there are none.
        l->current = l->count;
        ui_invalidate(screen, widget);
        break;
    case UI_MSG_DISABLE: wgt_set_enabled(screen, widget, code); break;
    case UI_MSG_DOWN:
        // Steps back and wraps round: from 1 of 5 it goes to 5. An empty list stays at 0.
        l->current = static_cast<int16_t>(l->current - 1 < 1 ? l->count : l->current - 1);
        ui_invalidate(screen, widget);
        break;
    case UI_MSG_UP:
        // Steps forward and wraps from the last picture to 1, or to 0 when the list is empty.
        l->current = static_cast<int16_t>(l->current + 1 > l->count ? (l->count ? 1 : 0) : l->current + 1);
        ui_invalidate(screen, widget);
        break;
    case UI_MSG_SET_FRACTION:
        // Spreads 0 to 1 over the pictures with rounding: of 5, the fraction 0.5 gives 4 * 0.5 +
        // 0.5 = 2.5, cut to 2, so picture 3. The clamp holds fractions outside that range to the
        // list.
        l->current = clamp16(static_cast<int>((l->count - 1) * fraction_at(p) + 0.5) + 1, 0, l->count);
        ui_invalidate(screen, widget);
        break;
    case UI_MSG_SET_INDEX:
        l->current = clamp16(a, 0, l->count);
        ui_invalidate(screen, widget);
        break;
    default: break;
    }
    return UI_GO_ON;
}

// ---- LABEL ---------------------------------------------------------------------------

namespace {

WgtLabel* label_of(Widget* w) { return static_cast<WgtLabel*>(w->kind_data); }

void label_draw(Screen* screen, Widget* widget) {
    WgtLabel* l = label_of(widget);
    const ResFont* f = ui_open_font(l->font);
    if (!f) return;
    ui_fill_widget(screen, widget, 0);
    ui_draw_bitmap(screen, widget, l->background, 0, 0, nullptr, 0);
    const int gh = f->glyph_height, gw = f->glyph_width;
    const UiRect& r = l->area;
    // Lines beyond the visible rows are dropped, since a label does not scroll.
    const int n = std::min(l->count, l->visible);
    // Height of the lines and the gaps between them: 3 lines of height 16 with spacing 0.5 take 48
    // + 16 = 64.
    const int block = n * gh + static_cast<int>((n - 1) * static_cast<double>(l->spacing) * gh + 0.5);
    // In an area 100 high that block leaves 36, and alignment 0.5 starts it 18 down. A block
    // taller than the area starts at its top.
    const int first_y = std::max<int>(r.top, r.top + static_cast<int>((r.bottom - r.top - block) * static_cast<double>(l->align_y)));
    if (l->visible <= 0) ui_draw_text(screen, widget, f, kTooSmall, 0, 0);
    const int pitch = pitch_of(gh, l->spacing);
    for (int i = 0; i < n; ++i) {
        const int y = first_y + i * pitch;
        // A line that would cross the bottom edge is left out whole.
        if (y + gh > r.bottom) continue;
        const WgtLabelLine& line = l->lines[i];
        const int length = static_cast<int>(std::strlen(line.text));
        const int x = r.left + wgt_near((r.right - r.left - length * gw) * static_cast<double>(l->align_x));
        if (line.has_colour)
            ui_draw_text_color(screen, widget, f, line.text, x, y, line.colour);
        else
            ui_draw_text(screen, widget, f, line.text, x, y);
    }
    res_release(l->font);
}

}  // namespace

int wgt_build_label(Widget* widget, int16_t argc, char** argv) {
    WgtArgs args{argc, argv};
    WgtLabel* l = label_of(widget);
    args.name(l->background, UI_RES_NAME_CHARS, 0);
    for (int i = 0; i < 4; ++i) l->fractions[i] = args.real(1 + i);
    args.name(l->font, UI_RES_NAME_CHARS, 5);
    l->align_x = args.real(6);
    l->align_y = args.real(7);
    l->spacing = args.real(8);
    l->count = static_cast<int16_t>(args.count(9, WGT_MAX_ITEMS, 10));
    for (int i = 0; args.ok && i < l->count; ++i) args.name(l->lines[i].text, UI_TEXT_CHARS, 10 + i);
    return args.ok;
}

uint8_t wgt_label_proc(Screen* screen, Widget* widget, uint8_t code, int32_t a, void* p) {
    WgtLabel* l = label_of(widget);
    switch (code) {
    case UI_MSG_CREATE:
        wgt_layout_area(widget, l->fractions, &l->area);
        l->spacing = std::max(l->spacing, 0.0f);
        if (const int gh = wgt_glyph_height(l->font)) {
            l->visible = wgt_visible_rows(widget, &l->area, gh, l->spacing);
            ui_invalidate(screen, widget);
        } else {
            // With 0 visible rows label_draw places no lines.
            l->visible = 0;
        }
        break;
    case UI_MSG_DESTROY: l->count = 0; break;
    case UI_MSG_DRAW: label_draw(screen, widget); break;
    case UI_MSG_SET_TEXT: {
        // The same limits as in copy_items, which cannot be used here because each text sits in a
        // struct beside its colour.
        const int n = p ? std::clamp(a, 0, WGT_MAX_ITEMS) : 0;
        const char* const* texts = static_cast<const char* const*>(p);
        for (int i = 0; i < n; ++i) {
            wgt_copy_text(l->lines[i].text, UI_TEXT_CHARS, texts[i]);
            // New text drops the old colour, so colours have to be sent after the text they belong
            // to.
            l->lines[i].has_colour = 0;
        }
        l->count = static_cast<int16_t>(n);
        ui_invalidate(screen, widget);
        break;
    }
    case UI_MSG_SET_COLORS: {
        const auto* colours = static_cast<const int16_t*>(p);
        // Covers only lines that have text. A null array changes no line.
        for (int i = 0; colours && i < std::min<int>(a, l->count); ++i) {
            // A value outside 0 to 255, such as -1, takes the line's own colour away, and it is
            // drawn in the plain way again.
            const bool valid = colours[i] >= 0 && colours[i] <= 255;
            l->lines[i].has_colour = valid;
            l->lines[i].colour = valid ? static_cast<uint8_t>(colours[i]) : 0;
        }
        ui_invalidate(screen, widget);
        break;
    }
    case UI_MSG_ENABLE:
    case UI_MSG_DISABLE: wgt_set_enabled(screen, widget, code); break;
    default: break;
    }
    return UI_GO_ON;
}
