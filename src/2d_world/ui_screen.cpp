// The widget and screen engine.
#include "2d_world/ui_screen.h"

#include "2d_world/scr_script.h"
#include "2d_world/ui_draw.h"
#include "core/mem.h"
#include "devices/clock.h"

#include <cctype>
#include <cstring>
#include <string>

namespace {

ScreenTimer* timer_at(const Screen* screen, int i) { return array_ptr_at<ScreenTimer>(&screen->timers, i); }

// Gives -1 for a widget not in the list; ui_next_child adds 1 to that and takes the resulting 0 as
// its sign to stop.
int index_of(const Screen* screen, const Widget* widget) {
    for (int i = 0; i < screen->widgets.count; ++i)
        if (ui_widget_at(screen, i) == widget) return i;
    return -1;
}

// Null counts as empty, and the text is cut to limit before it is raised. The unsigned char cast
// is needed because toupper is undefined for negative char values.
std::string upper(const char* s, size_t limit) {
    std::string out(s ? s : "");
    if (out.size() > limit) out.resize(limit);
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// Compares addresses and never reads through t, so ui_run_timers can ask about a timer that a
// handler has already freed.
bool is_timer(const Screen* screen, const ScreenTimer* t) {
    for (int i = 0; i < screen->timers.count; ++i)
        if (timer_at(screen, i) == t) return true;
    return false;
}

}  // namespace

Widget* ui_widget_at(const Screen* screen, int index) { return array_ptr_at<Widget>(&screen->widgets, index); }
int ui_widget_count(const Screen* screen) { return screen ? screen->widgets.count : 0; }

// ---- messages ------------------------------------------------------------------------

uint8_t ui_dispatch(Screen* screen, Widget* widget, uint8_t code, int32_t a, void* p) {
    if (!widget) return UI_GO_ON;
    int32_t run_default = 1;
    // The control handler runs first and can hold back the kind's procedure in two ways: by
    // returning anything but UI_GO_ON, or by clearing run_default, in which case its UI_GO_ON is
    // still what the caller gets.
    if (widget->handler) {
        const uint8_t r = widget->handler(screen, widget, code, a, p, &run_default);
        if (r != UI_GO_ON || !run_default) return r;
    }
    return widget->proc ? widget->proc(screen, widget, code, a, p) : UI_GO_ON;
}

// The first match in script order wins. Id 0 marks widgets without a control, so asking for 0
// yields the first of those.
Widget* ui_find(Screen* screen, uint8_t control_id) {
    for (int i = 0; screen && i < screen->widgets.count; ++i)
        if (Widget* w = ui_widget_at(screen, i); w && w->control_id == control_id) return w;
    return nullptr;
}

Widget* ui_find_by_name(Screen* screen, const char* name) {
    // Only the wanted name is raised to upper case; the stored name is compared as it stands, so
    // widget names must be held in upper case to be found.
    const std::string want = upper(name, 255);
    for (int i = 0; screen && i < screen->widgets.count; ++i)
        if (Widget* w = ui_widget_at(screen, i); w && want == w->name) return w;
    return nullptr;
}

// A top-level widget has the parent text "NULL", which is looked up like any other name and so
// normally finds nothing.
Widget* ui_find_parent(Screen* screen, const Widget* widget) {
    return widget ? ui_find_by_name(screen, widget->parent) : nullptr;
}

uint8_t ui_send(Screen* screen, uint8_t control_id, uint8_t code, int32_t a, void* p) {
    Widget* w = ui_find(screen, control_id);
    return w ? ui_dispatch(screen, w, code, a, p) : UI_GO_ON;
}

uint8_t ui_send_by_name(Screen* screen, const char* name, uint8_t code, int32_t a, void* p) {
    Widget* w = ui_find_by_name(screen, name);
    return w ? ui_dispatch(screen, w, code, a, p) : UI_GO_ON;
}

void ui_widget_rect(const Widget* widget, UiRect* out) {
    *out = UiRect{widget->x, widget->y, static_cast<int16_t>(widget->x + widget->w),
                  static_cast<int16_t>(widget->y + widget->h)};
}

// The old widget hears of the loss while screen->focus still points to it, even when it is being
// given the focus again. The new one gets no message, and null simply clears the focus.
int ui_set_focus(Screen* screen, Widget* widget) {
    if (screen->focus) ui_dispatch(screen, screen->focus, UI_MSG_FOCUS_LOST, 0, nullptr);
    screen->focus = widget;
    return 1;
}

int ui_capture(Screen* screen, Widget* widget) {
    screen->capture = widget;
    screen->capturing = 1;
    return 1;
}

// Only the present holder can let go; a call for any other widget changes nothing and returns
// false.
bool ui_release(Screen* screen, Widget* widget) {
    if (!ui_has_capture(screen, widget)) return false;
    screen->capture = nullptr;
    screen->capturing = 0;
    return true;
}

bool ui_has_capture(const Screen* screen, const Widget* widget) {
    return screen->capturing && screen->capture == widget;
}

// ---- timers --------------------------------------------------------------------------

int16_t ui_timer_add(Screen* screen, Widget* widget, double seconds) {
    int16_t id = 1;
    // Ends one above the largest id: with timers 1 and 3 running, id goes 1, 2, 4. Once timer 3 is
    // removed, the next id is 2.
    for (int i = 0; i < screen->timers.count; ++i)
        if (const ScreenTimer* t = timer_at(screen, i); t && t->id >= id) id = static_cast<int16_t>(t->id + 1);
    auto* t = static_cast<ScreenTimer*>(mem_get(sizeof(ScreenTimer)));
    // Ticks over 90 give seconds, the same scale as UiInput::now, against which ui_run_timers
    // measures the period.
    t->start = clock_now() / 90.0;
    t->period = seconds;
    t->widget = widget;
    t->id = id;
    array_ptr_append(&screen->timers, t);
    return id;
}

bool ui_timer_remove(Screen* screen, Widget* widget, int16_t id) {
    for (int i = 0; i < screen->timers.count; ++i) {
        ScreenTimer* t = timer_at(screen, i);
        if (t && t->widget == widget && t->id == id) {
            array_ptr_remove(&screen->timers, i);
            mem_free(t);
            return true;
        }
    }
    return false;
}

int ui_timer_remove_all(Screen* screen, Widget* widget) {
    // Runs from the end so that a removal does not shift the entries still to be visited.
    for (int i = screen->timers.count - 1; i >= 0; --i) {
        ScreenTimer* t = timer_at(screen, i);
        if (t && t->widget == widget) {
            array_ptr_remove(&screen->timers, i);
            mem_free(t);
        }
    }
    return 0;
}

uint8_t ui_run_timers(Screen* screen, double now) {
    // A handler may add or remove timers: walk a copy and skip those gone.
    const int n = screen->timers.count;
    if (n == 0) return UI_GO_ON;
    ScreenTimer** due = static_cast<ScreenTimer**>(mem_get(n * static_cast<int>(sizeof(ScreenTimer*))));
    for (int i = 0; i < n; ++i) due[i] = timer_at(screen, i);
    uint8_t result = UI_GO_ON;
    for (int i = 0; i < n; ++i) {
        ScreenTimer* t = due[i];
        // The is_timer test must come first, as t may have been freed by an earlier handler in
        // this pass. Timers added during the pass are not in the copy and wait for the next one.
        if (!is_timer(screen, t) || now - t->start < t->period) continue;
        // Set before the dispatch because the handler may free t. Missed periods are not made up:
        // a one-second timer that fires late at 2.7 is next due at 3.7.
        t->start = now;
        const uint8_t r = ui_dispatch(screen, t->widget, UI_MSG_TIMER, 0, nullptr);
        if (r != UI_GO_ON) {
            result = r;
            break;
        }
    }
    mem_free(due);
    return result;
}

// ---- painting ------------------------------------------------------------------------

int ui_invalidate(Screen* screen, Widget* widget) {
    // Requests made while painting are dropped, so a draw procedure cannot queue another repaint
    // of its own widget.
    if (screen->painting || !widget) return 1;
    widget->dirty_count = 1;
    widget->dirty[0] = UiRect{0, 0, widget->w, widget->h};
    return 1;
}

int ui_invalidate_rect(Screen* screen, Widget* widget, const UiRect* rect) {
    if (screen->painting || !widget) return 1;
    // With all 14 slots taken, the next rectangle replaces the list with one that covers the whole
    // widget.
    if (widget->dirty_count >= UI_DIRTY_MAX) return ui_invalidate(screen, widget);
    widget->dirty[widget->dirty_count++] = *rect;
    return 1;
}

void ui_paint_rect(Screen* screen, const UiRect* rect) {
    UiRect area;
    if (!ui_rect_clip_screen(screen, rect, &area)) return;
    screen->painting = 1;
    WidgetWalk walk;
    ui_walk_begin(&walk, screen, nullptr);
    while (ui_walk_next(&walk, screen)) {
        Widget* w = walk.current;
        // Skips this widget alone; the walk still visits its children, which are drawn if they are
        // enabled themselves.
        if (!w->enabled) continue;
        // Shifts the area to the widget's origin: left 100 with the widget at x 80 gives 20.
        // Values go negative where the area starts before the widget.
        UiRect local{static_cast<int16_t>(area.left - w->x), static_cast<int16_t>(area.top - w->y),
                     static_cast<int16_t>(area.right - w->x), static_cast<int16_t>(area.bottom - w->y)};
        screen->paint_clip = area;
        ui_dispatch(screen, w, UI_MSG_DRAW, 0, &local);
    }
    ui_dirty_add(screen, area.left, area.top, area.right, area.bottom);
    screen->painting = 0;
}

int ui_draw_all(Screen* screen) {
    const UiRect all{0, 0, UI_WIDTH, UI_HEIGHT};
    ui_paint_rect(screen, &all);
    ui_dirty_flush(screen);
    return 1;
}

int ui_redraw_screen(Screen* screen) {
    ui_draw_all(screen);
    ui_present_all(screen);
    return 1;
}

// Changes the flags without sending UI_MSG_DISABLE. With redraw 0 a caller can disable all, enable
// some by id and then repaint once.
int ui_disable_all(Screen* screen, int redraw) {
    for (int i = 0; i < screen->widgets.count; ++i) ui_widget_at(screen, i)->enabled = 0;
    if (redraw) ui_redraw_screen(screen);
    return 1;
}

int ui_enable_id(Screen* screen, uint8_t control_id, int redraw) {
    if (Widget* w = ui_find(screen, control_id)) w->enabled = 1;
    if (redraw) ui_redraw_screen(screen);
    return 1;
}

// True means there is no surface to show a box on; false means the request went to control id 2,
// whether or not such a widget exists.
bool ui_error_box(Screen* screen, const UiBoxRequest* box) {
    if (!screen || !screen->pixels) return true;
    ui_send(screen, 2, UI_MSG_SHOW_BOX, 0, const_cast<UiBoxRequest*>(box));
    return false;
}

// ---- loading and freeing -------------------------------------------------------------

bool ui_screen_load(World2D* world, Screen* screen, const char* script, void*, int palette_flag) {
    screen->ready = 0;
    // Makes the first ui_screen_step send UI_MSG_CREATE to the widgets.
    screen->created = 0;
    array_ptr_init(&screen->widgets);
    array_ptr_init(&screen->timers);
    if (scr_load(world, script) != 1) return false;
    screen->previous_buttons = 0;
    screen->owner = world;
    ui_surface_alloc(screen);
    if (palette_flag) ui_set_palette(screen, screen->palette);
    return true;
}

int ui_screen_free(Screen* screen) {
    if (!screen) return 1;
    ui_surface_free(screen);
    // Every widget hears of the end before any is freed, so a handler that
    // speaks to another widget on the way out finds it still there.
    for (int i = 0; i < screen->widgets.count; ++i)
        ui_dispatch(screen, ui_widget_at(screen, i), UI_MSG_DESTROY, 0, nullptr);
    screen->focus = screen->capture = screen->hover = nullptr;
    screen->capturing = 0;
    for (int i = 0; i < screen->widgets.count; ++i) {
        Widget* w = ui_widget_at(screen, i);
        // The record goes as a single block, so whatever it points to has to be released by the
        // widget during UI_MSG_DESTROY.
        mem_free(w->kind_data);
        mem_free(w);
    }
    for (int i = 0; i < screen->timers.count; ++i) mem_free(timer_at(screen, i));
    array_ptr_free(&screen->widgets);
    array_ptr_free(&screen->timers);
    return 1;
}

// ---- the walk ------------------------------------------------------------------------

Widget* ui_next_child(Screen* screen, const Widget* parent, const Widget* after) {
    const char* pname = parent ? parent->name : "NULL";
    const int from = after ? index_of(screen, after) + 1 : 0;
    // The widget to continue from is no longer in the list, so the search ends rather than
    // starting over.
    if (after && from == 0) return nullptr;
    for (int i = from; i < screen->widgets.count; ++i) {
        Widget* w = ui_widget_at(screen, i);
        if (std::strcmp(w->parent, pname) != 0) continue;
        // A later sibling with the same name as the last one is passed over: among A, A, B the
        // search after the first A gives B.
        if (after && std::strcmp(w->name, after->name) == 0) continue;
        return w;
    }
    return nullptr;
}

int ui_walk_begin(WidgetWalk* walk, Screen*, Widget* parent) {
    walk->current = nullptr;
    walk->parent = parent;
    walk->depth = 0;
    walk->descend = 0;
    walk->yields = 0;
    return 1;
}

// Returns a whole row of siblings, then goes through the same row again to enter each one's
// children. With A and B on top and C under A the order is A, B, C, so parents are drawn before
// their children. The walk resumes from walk->current, which callers must leave alone.
bool ui_walk_next(WidgetWalk* walk, Screen* screen) {
    // In a well-formed tree each widget comes once; names that loop back on
    // themselves could make the walk endless, so it stops well past that.
    if (walk->yields > 4 * screen->widgets.count) return false;
    for (;;) {
        Widget* next = ui_next_child(screen, walk->parent, walk->current);
        if (!walk->descend) {
            if (next) {
                walk->current = next;
                ++walk->yields;
                return true;
            }
            walk->descend = 1;  // the siblings are done: now their children
            walk->current = nullptr;
            continue;
        }
        if (next && walk->depth < UI_WALK_DEPTH) {
            // Saves the row's parent and the widget being entered, so the walk can later carry on
            // with that widget's next sibling.
            walk->saved_parents[walk->depth] = walk->parent;
            walk->saved_widgets[walk->depth] = next;
            ++walk->depth;
            walk->parent = next;
            walk->current = nullptr;
            walk->descend = 0;
            continue;
        }
        if (next) {  // too deep: its children stay unwalked
            walk->current = next;
            continue;
        }
        if (walk->depth == 0) return false;
        // Back up one level. descend stays 1, because that row has been returned already and only
        // its children remain.
        --walk->depth;
        walk->parent = walk->saved_parents[walk->depth];
        walk->current = walk->saved_widgets[walk->depth];
    }
}

// ---- one frame -----------------------------------------------------------------------

namespace {

void flush(Screen* screen, const UiInput* input) {
    for (int i = 0; i < screen->widgets.count; ++i) {
        Widget* w = ui_widget_at(screen, i);
        for (int k = 0; k < w->dirty_count && k < UI_DIRTY_MAX; ++k) {
            UiRect r = w->dirty[k];
            ui_rect_to_screen(screen, w, &r);
            ui_paint_rect(screen, &r);
        }
        // Cleared only after the rectangles are painted; nothing new can be added meanwhile, as
        // invalidation is ignored during a paint.
        w->dirty_count = 0;
    }
    screen->pointer_x = input->x;
    screen->pointer_y = input->y;
    // The cursor comes after the dirty widgets so that it ends on top. Repainting the widgets at
    // its previous place wipes it there before it is drawn at the new one.
    if (const ResCursor* cursor = ui_cursor_lock(screen)) {
        const int iw = cursor->image.width, ih = cursor->image.height;
        const int px = screen->previous_x - cursor->hot_x, py = screen->previous_y - cursor->hot_y;
        const UiRect old{static_cast<int16_t>(px), static_cast<int16_t>(py), static_cast<int16_t>(px + iw),
                         static_cast<int16_t>(py + ih)};
        ui_paint_rect(screen, &old);
        // The hot spot, not the image corner, sits on the pointer: pointer x 100 with hot_x 3 puts
        // the image at 97.
        const int nx = input->x - cursor->hot_x, ny = input->y - cursor->hot_y;
        ui_blit(screen, cursor->image.pixels, 0, 0, iw, ih, nx, ny, iw, ih, 1);
        ui_dirty_add(screen, nx, ny, nx + iw, ny + ih);
        ui_cursor_unlock(screen);
    }
    screen->previous_x = input->x;
    screen->previous_y = input->y;
    screen->previous_buttons = input->buttons;
    ui_dirty_flush(screen);
}

}  // namespace

uint8_t ui_screen_step(Screen* screen, const UiInput* input) {
    if (!screen->created) {
        for (int i = 0; i < screen->widgets.count; ++i)
            ui_dispatch(screen, ui_widget_at(screen, i), UI_MSG_CREATE, 0, nullptr);
        screen->created = 1;
    }
    if (input->key && screen->focus)
        ui_dispatch(screen, screen->focus, UI_MSG_KEY, 0, const_cast<KeyName*>(input->key));

    Widget* hit = nullptr;
    WidgetWalk walk;
    ui_walk_begin(&walk, screen, nullptr);
    while (ui_walk_next(&walk, screen)) {
        Widget* w = walk.current;
        // No break: the last widget hit in walk order wins, which is also the one drawn last and
        // so lies on top.
        if (w->enabled == 1 && ui_point_in(input->x, input->y, w->x, w->y, w->x + w->w, w->y + w->h)) hit = w;
    }
    // The capture holder gets the pointer wherever it is, so a drag goes on outside its rectangle.
    // The packed point may then be negative, and ui_point_x and ui_point_y restore the sign.
    if (screen->capturing && screen->capture) hit = screen->capture;
    if (screen->hover && screen->hover != hit) ui_dispatch(screen, screen->hover, UI_MSG_MOUSE_LEAVE, 0, nullptr);
    screen->hover = hit;
    for (int i = 0; i < screen->widgets.count; ++i) ui_widget_at(screen, i)->hover = 0;
    if (hit) {
        hit->hover = 1;
        const int32_t point = ui_pack_point(input->x - hit->x, input->y - hit->y);
        uint8_t code = UI_MSG_MOUSE_MOVE;
        // A press or release is a change since the previous step: 0 to 1 is down, 1 to 0 is up,
        // and a button that stays held gives moves.
        if (input->buttons && !screen->previous_buttons)
            code = UI_MSG_MOUSE_DOWN;
        else if (!input->buttons && screen->previous_buttons)
            code = UI_MSG_MOUSE_UP;
        const uint8_t r = ui_dispatch(screen, hit, code, point, nullptr);
        if (r == UI_PLAY || r == UI_QUIT) {
            // This return skips flush, which normally stores the buttons; without this line the
            // same press would count as new on the next step.
            screen->previous_buttons = input->buttons;
            return r;
        }
    }
    const uint8_t t = ui_run_timers(screen, input->now);
    // Other timer results end only the timer pass, and the frame is still painted.
    if (t == UI_PLAY || t == UI_QUIT) return t;
    if (!screen->pixels) return UI_GO_ON;
    flush(screen, input);
    return UI_FRAME_DONE;
}
