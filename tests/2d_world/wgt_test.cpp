// The widget kinds, each with the cases of its behaviour.
#include "2d_world/menu.h"
#include "ui_fixture.h"

#include <cmath>

namespace {

using Kinds = UiTest;

const KeyName* key(int index) { return &kbd_plain_table[index]; }

template <class T>
T* data(Widget* w) {
    return static_cast<T*>(w->kind_data);
}

// A handler for LISTBOX notices: counts message 37.
int g_told = 0;
uint8_t count_told(Screen*, Widget*, uint8_t code, int32_t, void*, int32_t*) {
    if (code == UI_MSG_LIST_CHANGED) ++g_told;
    return UI_GO_ON;
}

TEST_F(Kinds, ListBoxScrollsWithinItsItemsAndTellsItsHandler) {
    // Items 8 high in an area of 40 (5 rows) with the scroll areas beside it.
    ASSERT_EQ(build("LISTBOX (Nothing, 0, 0, 100, 100, 0, 0, 0, T, TRUE, L, NULL, F8, Img, 0, 20, 80, 60, 82, 20, 100, 30, "
                    "82, 50, 100, 60)"),
              1);
    create();
    Widget* w = widget(0);
    w->handler = count_told;
    auto* b = data<WgtListBox>(w);
    for (int i = 0; i < 10; ++i) wgt_listbox_add(screen, w, &b->items, ("item" + std::to_string(i)).c_str(), i);
    g_told = 0;
    step(91, 55, 2, nullptr, 1.0);  // on the second scroll area: told once
    EXPECT_EQ(g_told, 1);
    for (int t = 0; t < 40; ++t) ui_run_timers(screen, 1.1 + t * 0.1);  // 2 pixels a tick
    EXPECT_EQ(b->offset, 0);  // it moves the items down, and never above 0
    step(91, 55, 0, nullptr, 5.0);
    step(91, 25, 2, nullptr, 5.1);  // the first scroll area moves them up
    for (int t = 0; t < 60; ++t) ui_run_timers(screen, 5.2 + t * 0.1);
    EXPECT_EQ(b->offset, -4 * 8);  // 10 items, 5 rows: down to -4 x fh
    step(91, 25, 0, nullptr, 12.0);
    EXPECT_EQ(screen->timers.count, 0);  // the release removed the timer
    EXPECT_FALSE(screen->capturing);
    g_told = 0;
    clock_set_seconds(13.0);  // the auto-scroll timer starts on the game clock
    step(40, 21, 2, nullptr, 13.0);  // on an item: told for the hit and after the press
    EXPECT_EQ(g_told, 2);
    EXPECT_EQ(b->selected, 4);  // the top row shows item 4 at this offset
    step(40, 21, 0, nullptr, 13.1);
    EXPECT_TRUE(wgt_listbox_remove(screen, w, &b->items, 3));
    EXPECT_FALSE(wgt_listbox_remove(screen, w, &b->items, 3));
}

TEST_F(Kinds, TextBoxCursorKeysAndLength) {
    ASSERT_EQ(build("TEXTBOX (Nothing, 0, 0, 200, 20, 0, 0, 0, T, FALSE, T, NULL, F8, Name, 0, F8, start, 0, FALSE, 0.1, "
                    "Red, Img, Half)"),
              1);
    create();
    Widget* w = widget(0);
    auto* b = data<WgtTextBox>(w);
    EXPECT_STREQ(b->text, "");  // emptied when created
    click(5, 5);
    EXPECT_EQ(screen->focus, w);
    std::vector<int> frames;
    for (int t = 0; t < 9; ++t) {
        frames.push_back(b->frame);
        ui_run_timers(screen, 100.0 + t);
    }
    EXPECT_EQ(frames, (std::vector<int>{0, 0, 1, 2, 2, 1, 0, 0, 1}));  // back and forth
    ui_dispatch(screen, w, UI_MSG_KEY, 0, const_cast<KeyName*>(key(14)));  // backspace on empty
    EXPECT_STREQ(b->text, "");
    ui_dispatch(screen, w, UI_MSG_KEY, 0, const_cast<KeyName*>(key(30)));
    ui_dispatch(screen, w, UI_MSG_KEY, 0, const_cast<KeyName*>(key(59)));  // F1 types nothing
    EXPECT_STREQ(b->text, "a");
    for (int i = 0; i < 300; ++i) ui_dispatch(screen, w, UI_MSG_KEY, 0, const_cast<KeyName*>(key(30)));
    EXPECT_EQ(std::strlen(b->text), 255u);  // a full text takes no more
    ui_set_focus(screen, nullptr);
    EXPECT_EQ(screen->timers.count, 0);
    EXPECT_EQ(b->stopped, 1);
}

TEST_F(Kinds, TextBox2TakesKeysWhileItsTextFits) {
    ASSERT_EQ(build("TEXTBOX2 (Nothing, 0, 0, 100, 20, 0, 0, 0, T, TRUE, W, NULL, Red, Img, F8, 0, 0, 1, 1, 0, 0, 0.2, 2, "
                    "Red, Img)"),
              1);
    create();
    Widget* w = widget(0);
    auto* b = data<WgtTextBox2>(w);
    for (int i = 0; i < 20; ++i) ui_dispatch(screen, w, UI_MSG_KEY, 0, const_cast<KeyName*>(key(30)));
    EXPECT_EQ(std::strlen(b->text), 13u);  // 100 pixels of 8-pixel glyphs: 13 x 8 = 104
    ui_dispatch(screen, w, UI_MSG_KEY, 0, const_cast<KeyName*>(key(104)));  // Delete takes one back
    EXPECT_EQ(std::strlen(b->text), 12u);
    char out[UI_TEXT_CHARS];
    ui_dispatch(screen, w, UI_MSG_SET_TEXT, 0, const_cast<char*>(std::string(400, 'z').c_str()));
    ui_dispatch(screen, w, UI_MSG_GET_TEXT, 0, out);
    EXPECT_EQ(std::strlen(out), 255u);
    // Hovered, or after message 17, it shows its second background.
    ui_dispatch(screen, w, UI_MSG_SET_TEXT, 0, const_cast<char*>(""));
    step(5, 5);
    EXPECT_EQ(b->hover, 1);
    step(300, 300);
    EXPECT_EQ(b->hover, 0);
    ui_dispatch(screen, w, UI_MSG_ALT_IMAGE, 0, nullptr);
    ui_draw_all(screen);
    EXPECT_EQ(back(3, 0), 103);  // "Img" is the second background
    ui_dispatch(screen, w, UI_MSG_MAIN_IMAGE, 0, nullptr);
    ui_draw_all(screen);
    EXPECT_EQ(back(3, 0), 40);
}

TEST_F(Kinds, SliderValuesAtItsEnds) {
    // Track "Img" (10 x 4) in a widget 10 wide, knob "Red" 4 wide, overhang 0.5.
    ASSERT_EQ(build("SLIDER (Nothing, 0, 0, 10, 10, 0, 0, 0, T, TRUE, S, NULL, H, 0.5, 2, 10, 5, Img, Img, Red)"), 1);
    create();
    Widget* w = widget(0);
    auto* s = data<WgtSlider>(w);
    step(0, 5, 2);
    EXPECT_FLOAT_EQ(s->value, 2.0f);
    step(10, 5, 2);  // dragged to the far right
    EXPECT_FLOAT_EQ(s->value, 10.0f);
    step(500, 5, 2);  // the capture holds while dragging off
    EXPECT_FLOAT_EQ(s->value, 10.0f);
    step(500, 5, 0);
    EXPECT_FALSE(screen->capturing);
    float v = 12.0f;
    ui_dispatch(screen, w, UI_MSG_SET_VALUE, 0, &v);
    EXPECT_FLOAT_EQ(s->value, 10.0f);
    v = -1.0f;
    ui_dispatch(screen, w, UI_MSG_SET_VALUE, 0, &v);
    ui_dispatch(screen, w, UI_MSG_GET_VALUE, 0, &v);
    EXPECT_FLOAT_EQ(v, 2.0f);
    // A knob with no room to travel, and a range of nothing, give the minimum
    // and draw without dividing by zero.
    new_screen();
    ASSERT_EQ(build("SLIDER (Nothing, 0, 0, 4, 4, 0, 0, 0, T, TRUE, S, NULL, H, 0.0, 3, 3, 3, Red, Red, Red)"), 1);
    create();
    step(2, 2, 2);
    EXPECT_FLOAT_EQ(data<WgtSlider>(widget(0))->value, 3.0f);
    ui_draw_all(screen);
}

TEST_F(Kinds, ToggleFlipsOnThePress) {
    ASSERT_EQ(build("TOGGLE_BUTTON (Nothing, 0, 0, 40, 20, 0, 0, 0, T, TRUE, T, NULL, Red, Img, Red, Img, F8, on, off, 2, 2)"), 1);
    create();
    auto* t = data<WgtToggle>(widget(0));
    step(5, 5, 2);
    EXPECT_EQ(t->state, 1);
    step(5, 5, 0);
    EXPECT_EQ(t->state, 1);
    EXPECT_TRUE(wgt_toggle_set_up(screen, widget(0), 1));
    EXPECT_EQ(t->state, 0);
    EXPECT_FALSE(wgt_bitmap_set(screen, widget(0), "Red"));  // not a bitmap
}

TEST_F(Kinds, FourStateButton) {
    Recorder& other = rec();
    add_widget(screen, &other, "OTHER", "NULL", 200, 0, 50, 50);
    ASSERT_EQ(build("CLICKBUTTON4 (Nothing, 0, 0, 40, 20, 0, 0, 0, T, TRUE, B, NULL, Red, Img, Half, Red, F8, go, 1, 1)"), 1);
    create();
    Widget* w = named("B");
    auto* b = data<WgtClickButton4>(w);
    step(5, 5);
    EXPECT_EQ(b->state, 1);  // highlighted
    step(5, 5, 2);
    EXPECT_EQ(b->state, 3);
    step(100, 100, 2);
    EXPECT_EQ(b->state, 2);  // pressed, pointer outside
    step(5, 5, 2);
    EXPECT_EQ(b->state, 3);
    step(100, 100, 0);
    EXPECT_EQ(b->state, 0);
    // A release over it after a press elsewhere still clicks it.
    step(220, 5, 2);
    step(5, 5, 0);
    EXPECT_EQ(b->state, 1);
    ui_dispatch(screen, w, UI_MSG_SET_TEXT, 0, const_cast<char*>(std::string(100, 'c').c_str()));
    EXPECT_EQ(std::strlen(b->caption), 39u);
    ui_dispatch(screen, w, UI_MSG_DISABLE, 0, nullptr);
    EXPECT_EQ(b->state, 0);
    EXPECT_EQ(w->enabled, 0);
}

int g_scrolled = 0;
uint8_t count_scroller(Screen*, Widget*, uint8_t code, int32_t, void*, int32_t*) {
    if (code == UI_MSG_SCROLLER) ++g_scrolled;
    return UI_GO_ON;
}

TEST_F(Kinds, TimedScrollerReportsItsPressByName) {
    ASSERT_EQ(build("TIMED_SCROLLER (Nothing, 0, 0, 20, 20, 0, 0, 0, T, TRUE, ARROW, NULL, Red, Img, Half, Red, 0, 0)"), 1);
    create();
    widget(0)->handler = count_scroller;
    g_scrolled = 0;
    step(5, 5, 2);
    EXPECT_EQ(g_scrolled, 1);
    auto* s = data<WgtTimedScroller>(widget(0));
    EXPECT_EQ(s->pressed, 1);
    EXPECT_EQ(s->inside, 1);
    step(50, 50, 0);
    EXPECT_EQ(s->pressed, 0);
    EXPECT_FALSE(screen->capturing);
}

std::string smartlist2(int n, const std::string& items, bool sorted = false) {
    // 8-pixel rows, no spacing, an area of 32 pixels: 4 rows.
    return "SMARTLIST2 (Nothing, 0, 0, 100, 32, 0, 0, 0, T, TRUE, L, NULL, Red, Img, Red, 1, 1, 0, 0, 0, F8, 0, 0.1, 0.5, "
           "TRUE, " +
           std::string(sorted ? "TRUE" : "FALSE") + ", " + std::to_string(n) + ", 0" + items + ")";
}

TEST_F(Kinds, SmartList2SortsFindsAndFollowsTheHighlight) {
    ASSERT_EQ(build(smartlist2(0, "", true)), 1);
    create();
    Widget* w = widget(0);
    auto* l = data<WgtSmartList2>(w);
    const char* three[] = {"b", "a", "c"};
    ui_dispatch(screen, w, UI_MSG_SET_TEXT, 3, three);
    EXPECT_STREQ(l->items[0], "a");
    EXPECT_STREQ(l->items[2], "c");
    struct Find {
        const char* text;
        int item;
    };
    for (const Find& f : {Find{"bb", 3}, Find{"z", 3}, Find{"b", 2}, Find{"", 1}}) {
        ui_dispatch(screen, w, UI_MSG_FIND, 0, const_cast<char*>(f.text));
        EXPECT_EQ(l->selected, f.item) << f.text;
    }
    ui_dispatch(screen, w, UI_MSG_SET_TEXT, 0, nullptr);
    ui_dispatch(screen, w, UI_MSG_FIND, 0, const_cast<char*>("a"));
    EXPECT_EQ(l->selected, 0);

    const char* ten[10] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
    ui_dispatch(screen, w, UI_MSG_SET_TEXT, 10, ten);
    ASSERT_EQ(l->visible, 4);
    ui_dispatch(screen, w, UI_MSG_SET_CURRENT, 8, nullptr);
    ui_dispatch(screen, w, UI_MSG_DOWN, 0, nullptr);  // highlight item 9: the last page stays full
    EXPECT_EQ(l->first, 7);
    ui_dispatch(screen, w, UI_MSG_SET_CURRENT, 3, nullptr);
    ui_dispatch(screen, w, UI_MSG_UP, 0, nullptr);  // item 2 becomes the top row
    EXPECT_EQ(l->first, 2);
    ui_dispatch(screen, w, UI_MSG_SET_CURRENT, 1, nullptr);
    ui_dispatch(screen, w, UI_MSG_UP, 0, nullptr);
    EXPECT_EQ(l->highlighted, 1);
    ui_dispatch(screen, w, UI_MSG_SET_CURRENT, 10, nullptr);
    ui_dispatch(screen, w, UI_MSG_DOWN, 0, nullptr);
    EXPECT_EQ(l->highlighted, 10);
    char out[UI_TEXT_CHARS] = "";
    ui_dispatch(screen, w, UI_MSG_GET_CURRENT, 0, out);
    EXPECT_STREQ(out, "9");
    float end = 1.0f;
    ui_dispatch(screen, w, UI_MSG_SCROLL_TO, 0, &end);
    EXPECT_EQ(l->first, 7);
}

TEST_F(Kinds, SmartList2ClicksHighlightThenSelect) {
    // Four items in four rows: a click leaves the list where it is.
    ASSERT_EQ(build(smartlist2(4, ", a, b, c, d")), 1);
    create();
    auto* l = data<WgtSmartList2>(widget(0));
    auto press = [&](int item, double now) {
        clock_set_seconds(now);
        step(10, (item - 1) * 8 + 3, 2, nullptr, now);
        step(10, (item - 1) * 8 + 3, 0, nullptr, now + 0.01);
    };
    press(3, 10.0);
    EXPECT_EQ(l->highlighted, 3);
    EXPECT_EQ(l->selected, 0);
    ui_run_timers(screen, 10.1);
    press(3, 10.15);  // the same item within the limit: selected
    EXPECT_EQ(l->selected, 3);
    press(3, 20.0);
    ui_run_timers(screen, 20.1);
    press(4, 20.15);  // another item only moves the highlight
    EXPECT_EQ(l->highlighted, 4);
    EXPECT_EQ(l->selected, 3);
    // Keys: Down at the last item does nothing; Up moves the highlight; Enter
    // selects it.
    ui_dispatch(screen, widget(0), UI_MSG_KEY, 0, const_cast<KeyName*>(key(101)));
    EXPECT_EQ(l->highlighted, 4);
    ui_dispatch(screen, widget(0), UI_MSG_KEY, 0, const_cast<KeyName*>(key(96)));
    ui_dispatch(screen, widget(0), UI_MSG_KEY, 0, const_cast<KeyName*>(key(96)));
    ui_dispatch(screen, widget(0), UI_MSG_KEY, 0, const_cast<KeyName*>(key(28)));
    EXPECT_EQ(l->selected, 2);
}

TEST_F(Kinds, SmartList2FocusBelongsToEachScreen) {
    ASSERT_EQ(build(smartlist2(2, ", a, b")), 1);
    create();
    step(10, 3);
    EXPECT_EQ(screen->focus, widget(0));
    // A new screen's list takes the keys when the pointer enters it, though the
    // pointer never left the list of the screen before.
    new_screen();
    ASSERT_EQ(build(smartlist2(2, ", a, b")), 1);
    create();
    step(10, 3);
    EXPECT_EQ(screen->focus, widget(0));
}

TEST_F(Kinds, SmartListDoubleClickSelects) {
    ASSERT_EQ(build("SMARTLIST (Nothing, 0, 0, 100, 32, 0, 0, 0, T, TRUE, L, NULL, Red, Red, 1, 1, 0, 0, 0, F8, 0, 0.1, 0.5, "
                    "TRUE, 3, 0, a, b, c)"),
              1);
    create();
    auto* l = data<WgtSmartList>(widget(0));
    step(10, 11, 2, nullptr, 1.0);
    step(10, 11, 0, nullptr, 1.01);
    EXPECT_EQ(l->selected, 0);
    ui_run_timers(screen, 1.2);
    step(10, 11, 2, nullptr, 1.25);
    EXPECT_EQ(l->selected, 2);
    EXPECT_EQ(l->timer_id, -1);
}

TEST_F(Kinds, BitmapListStepsRound) {
    ASSERT_EQ(build("BITMAPLIST (Nothing, 0, 0, 40, 40, 0, 0, 0, T, TRUE, P, NULL, NULL, 1, 1, 0, 0, 0.5, 0.5, 0.1, 0.4, 3, 3, "
                    "Red, Img, Half)"),
              1);
    create();
    Widget* w = widget(0);
    auto* l = data<WgtBitmapList>(w);
    ui_dispatch(screen, w, UI_MSG_UP, 0, nullptr);  // past the last: the first
    EXPECT_EQ(l->current, 1);
    ui_dispatch(screen, w, UI_MSG_DOWN, 0, nullptr);  // before the first: the last
    EXPECT_EQ(l->current, 3);
    float f = 0.0f;
    ui_dispatch(screen, w, UI_MSG_SET_FRACTION, 0, &f);
    EXPECT_EQ(l->current, 1);
    f = 1.0f;
    ui_dispatch(screen, w, UI_MSG_SET_FRACTION, 0, &f);
    EXPECT_EQ(l->current, 3);
    ui_dispatch(screen, w, UI_MSG_SET_INDEX, 9, nullptr);
    EXPECT_EQ(l->current, 3);
    ui_dispatch(screen, w, UI_MSG_SET_INDEX, 1, nullptr);
    ui_draw_all(screen);
    EXPECT_EQ(back(20, 20), 40);  // "Red" centred in the area
    // An empty list stays at no picture and draws nothing.
    ui_dispatch(screen, w, UI_MSG_SET_TEXT, 0, nullptr);
    ui_dispatch(screen, w, UI_MSG_UP, 0, nullptr);
    ui_dispatch(screen, w, UI_MSG_SET_FRACTION, 0, &f);
    EXPECT_EQ(l->current, 0);
    ui_draw_all(screen);
}

TEST_F(Kinds, LabelColoursAndASmallWindow) {
    ASSERT_EQ(build("LABEL (Nothing, 0, 0, 100, 20, 0, 0, 0, T, TRUE, L, NULL, NULL, 1, 1, 0, 0, F8, 0, 0, 0, 2, one, two)\n"
                    "LABEL (Nothing, 0, 100, 100, 104, 0, 0, 0, T, TRUE, SMALL, NULL, NULL, 1, 1, 0, 0, F8, 0, 0, 0, 1, x)"),
              1);
    create();
    Widget* w = widget(0);
    const int16_t colours[2] = {40, 300};
    ui_dispatch(screen, w, UI_MSG_SET_COLORS, 2, const_cast<int16_t*>(colours));
    ui_draw_all(screen);
    EXPECT_EQ(back(2, 2), 40);   // line one in colour 40
    EXPECT_EQ(back(2, 10), 1);   // line two in the font's own colour
    EXPECT_EQ(data<WgtLabel>(widget(1))->visible, 0);
    EXPECT_EQ(back(2, 101), 1);  // "Window Too Small!" where a line will not fit
    // Message 12 keeps at most 50 lines of at most 255 characters.
    std::vector<std::string> texts(60, std::string(300, 'q'));
    std::vector<const char*> lines;
    for (const std::string& t : texts) lines.push_back(t.c_str());
    ui_dispatch(screen, w, UI_MSG_SET_TEXT, 60, lines.data());
    EXPECT_EQ(data<WgtLabel>(w)->count, WGT_MAX_ITEMS);
    EXPECT_EQ(std::strlen(data<WgtLabel>(w)->lines[49].text), 255u);
}

}  // namespace
