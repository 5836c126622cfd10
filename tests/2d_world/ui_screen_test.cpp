// The widget and screen engine: delivery, hit order, capture, dirty areas,
// the display queue, the walk, timers and the message box.
#include "2d_world/menu.h"
#include "ui_fixture.h"

namespace {

using Engine = UiTest;

TEST_F(Engine, DispatchByHandlerResult) {
    struct Case {
        uint8_t handler_result;
        bool clear_default;
        uint8_t result;
        bool kind_sees;
    };
    const Case cases[] = {
        {UI_GO_ON, false, UI_GO_ON, true},   // the kind acts after the handler
        {UI_GO_ON, true, UI_GO_ON, false},   // the handler keeps the message
        {5, false, 5, false},                // any other result ends delivery
        {UI_PLAY, false, UI_PLAY, false},
    };
    for (const Case& c : cases) {
        Recorder& r = rec();
        r.handler_result = c.handler_result;
        r.clear_default = c.clear_default;
        new_screen();
        Widget* w = add_widget(screen, &r, "A", "NULL", 0, 0, 10, 10, 1, true);
        EXPECT_EQ(ui_dispatch(screen, w, UI_MSG_MOUSE_DOWN, 7, nullptr), c.result);
        EXPECT_EQ(r.handler.size(), 1u);
        EXPECT_EQ(r.kind.size(), c.kind_sees ? 1u : 0u) << int(c.handler_result) << " " << c.clear_default;
    }
    // Sends to an id or a name no widget has do nothing.
    EXPECT_EQ(ui_send(screen, 99, UI_MSG_ENABLE, 0, nullptr), UI_GO_ON);
    EXPECT_EQ(ui_send_by_name(screen, "nobody", UI_MSG_ENABLE, 0, nullptr), UI_GO_ON);
    // A handler's 5 stops its kind, and the step goes on past it.
    Recorder& five = rec();
    five.handler_result = 5;
    new_screen();
    add_widget(screen, &five, "A", "NULL", 0, 0, 100, 100, 1, true);
    EXPECT_EQ(step(5, 5), UI_FRAME_DONE);
    EXPECT_TRUE(codes(five.kind).empty());
}

TEST_F(Engine, LaterWidgetsAndChildrenWinTheHit) {
    Recorder &parent = rec(), &sibling = rec(), &child = rec(), &shown_only = rec();
    add_widget(screen, &parent, "PARENT", "NULL", 0, 0, 200, 200);
    add_widget(screen, &child, "CHILD", "PARENT", 40, 40, 40, 40);
    add_widget(screen, &sibling, "SIBLING", "NULL", 30, 30, 100, 100);
    add_widget(screen, &shown_only, "GLASS", "NULL", 0, 0, 640, 480, 2);
    step(50, 50);  // over all four: the child, walked after every top-level widget
    EXPECT_FALSE(codes(child.kind).empty());
    EXPECT_TRUE(codes(sibling.kind).empty());
    EXPECT_TRUE(codes(parent.kind).empty());
    step(100, 100);  // the sibling is later than the parent
    EXPECT_EQ(codes(child.kind).back(), UI_MSG_MOUSE_LEAVE);
    EXPECT_EQ(codes(sibling.kind), (std::vector<uint8_t>{UI_MSG_MOUSE_MOVE}));
    step(150, 150);  // both edges count: x + w = 130 is inside, 150 is not
    EXPECT_EQ(codes(parent.kind), (std::vector<uint8_t>{UI_MSG_MOUSE_MOVE}));
    step(300, 300);  // enabled 2: drawn, never hit
    EXPECT_TRUE(codes(shown_only.kind).empty());
    EXPECT_EQ(screen->hover, nullptr);
}

TEST_F(Engine, RestingPointerMovesEveryFrameAndLeavesOnce) {
    Recorder& a = rec();
    add_widget(screen, &a, "A", "NULL", 0, 0, 50, 50);
    for (int i = 0; i < 3; ++i) step(10, 10);
    step(100, 100);
    step(100, 100);
    EXPECT_EQ(codes(a.kind), (std::vector<uint8_t>{UI_MSG_MOUSE_MOVE, UI_MSG_MOUSE_MOVE, UI_MSG_MOUSE_MOVE,
                                                  UI_MSG_MOUSE_LEAVE}));
    // Packed points are widget-relative: x high, y low.
    new_screen();
    Recorder& b = rec();
    add_widget(screen, &b, "B", "NULL", 100, 200, 50, 50);
    step(103, 198, 2);  // a press outside the box hits nothing
    step(110, 205, 2);
    step(110, 205, 0);
    ASSERT_EQ(codes(b.kind), (std::vector<uint8_t>{UI_MSG_MOUSE_MOVE, UI_MSG_MOUSE_UP}));
    EXPECT_EQ(ui_point_x(b.kind.back().second), 10);
    EXPECT_EQ(ui_point_y(b.kind.back().second), 5);
}

TEST_F(Engine, ButtonDraggedOffKeepsTheCaptureAndDoesNotClick) {
    Recorder& target = rec();
    add_widget(screen, &target, "TARGET", "NULL", 300, 0, 50, 50);
    ASSERT_EQ(build("CLICK_BUTTON (Nothing, 0, 0, 100, 40, 0, 0, 0, T, TRUE, BUTTON, NULL, Img, Red, F8, Go, 0, 0)"), 1);
    create();
    Widget* button = named("BUTTON");
    auto* b = static_cast<WgtClickButton*>(button->kind_data);
    step(10, 10, 2);
    EXPECT_EQ(b->state, 1);
    EXPECT_TRUE(ui_has_capture(screen, button));
    step(320, 20, 2);  // over the other widget: the button keeps every message
    EXPECT_TRUE(codes(target.kind).empty());
    EXPECT_EQ(b->state, 1);  // the down picture shows until the release
    step(320, 20, 0);
    EXPECT_EQ(b->state, 0);
    EXPECT_FALSE(screen->capturing);
    // The unbound button's click went to itself, never to the other widget of
    // control id 0 (nor did the release outside click at all).
    for (const auto& [code, a] : target.kind) EXPECT_NE(code, UI_MSG_ACTIVATE);
    click(10, 10);
    for (const auto& [code, a] : target.kind) EXPECT_NE(code, UI_MSG_ACTIVATE);
}

TEST_F(Engine, FifteenthDirtyRectangleMarksTheWholeWidget) {
    Recorder& a = rec();
    Widget* w = add_widget(screen, &a, "A", "NULL", 10, 10, 100, 50);
    for (int i = 0; i < 14; ++i) {
        const UiRect r{static_cast<int16_t>(i), 0, static_cast<int16_t>(i + 1), 1};
        ui_invalidate_rect(screen, w, &r);
    }
    EXPECT_EQ(w->dirty_count, 14);
    const UiRect r{50, 20, 60, 30};
    ui_invalidate_rect(screen, w, &r);
    ASSERT_EQ(w->dirty_count, 1);
    EXPECT_EQ(w->dirty[0].right, 100);
    EXPECT_EQ(w->dirty[0].bottom, 50);
    // Ignored during a paint pass.
    w->dirty_count = 0;
    screen->painting = 1;
    ui_invalidate(screen, w);
    screen->painting = 0;
    EXPECT_EQ(w->dirty_count, 0);
}

TEST_F(Engine, ThirtySixthQueuedRectangleIsRefusedAndTheWholeScreenGoes) {
    std::memset(screen->pixels, 33, static_cast<size_t>(UI_WIDTH * UI_HEIGHT));
    ui_dirty_reset(screen);
    for (int i = 0; i < UI_DIRTY_QUEUE; ++i) EXPECT_TRUE(ui_dirty_add(screen, i, 0, i + 1, 1));
    EXPECT_FALSE(ui_dirty_add(screen, 600, 400, 610, 410));
    EXPECT_EQ(ui_dirty_count(), UI_DIRTY_QUEUE);
    ui_dirty_flush(screen);
    EXPECT_EQ(ui_dirty_count(), 0);
    // The refused area reached the display with everything else.
    EXPECT_EQ(shown(605, 405), 33);
    EXPECT_EQ(shown(639, 479), 33);
    // Without an overflow only the queued rectangles are copied.
    std::memset(screen->pixels, 44, static_cast<size_t>(UI_WIDTH * UI_HEIGHT));
    ui_dirty_add(screen, 0, 0, 10, 10);
    ui_dirty_flush(screen);
    EXPECT_EQ(shown(5, 5), 44);
    EXPECT_EQ(shown(605, 405), 33);
}

TEST_F(Engine, WalkOrderWithOrphansAndDuplicateNames) {
    Recorder* r[8];
    for (Recorder*& p : r) p = &rec();
    add_widget(screen, r[0], "A", "NULL", 0, 0, 1, 1);
    add_widget(screen, r[1], "B", "A", 0, 0, 1, 1);
    add_widget(screen, r[2], "C", "NULL", 0, 0, 1, 1);
    add_widget(screen, r[3], "D", "B", 0, 0, 1, 1);
    add_widget(screen, r[4], "ORPHAN", "NOBODY", 0, 0, 1, 1);
    add_widget(screen, r[5], "X", "NULL", 0, 0, 1, 1);
    add_widget(screen, r[6], "X", "NULL", 0, 0, 1, 1);  // a twin right after its sibling
    add_widget(screen, r[7], "E", "A", 0, 0, 1, 1);
    std::vector<Widget*> order;
    WidgetWalk walk;
    ui_walk_begin(&walk, screen, nullptr);
    while (ui_walk_next(&walk, screen)) order.push_back(walk.current);
    const std::vector<Widget*> expected = {widget(0), widget(2), widget(5), widget(1), widget(7), widget(3)};
    EXPECT_EQ(order, expected);
}

TEST_F(Engine, NamesThatLoopEndTheWalk) {
    Recorder &a = rec(), &b = rec();
    add_widget(screen, &a, "A", "NULL", 0, 0, 1, 1);
    add_widget(screen, &b, "A", "A", 0, 0, 1, 1);  // its own child, by name
    int n = 0;
    WidgetWalk walk;
    ui_walk_begin(&walk, screen, nullptr);
    while (ui_walk_next(&walk, screen)) ++n;
    EXPECT_LE(n, 4 * 2 + 1);
    EXPECT_GE(n, 2);
}

TEST_F(Engine, TimersHaveTheirOwnIdsAndRestartAfterFiring) {
    Recorder &a = rec(), &b = rec();
    Widget* wa = add_widget(screen, &a, "A", "NULL", 0, 0, 1, 1, 1, true);
    Widget* wb = add_widget(screen, &b, "B", "NULL", 0, 0, 1, 1);
    clock_set_seconds(0.0);
    const int16_t t1 = ui_timer_add(screen, wa, 0.1);
    const int16_t t2 = ui_timer_add(screen, wa, 0.5);
    EXPECT_NE(t1, t2);
    EXPECT_TRUE(ui_timer_remove(screen, wa, t1));
    EXPECT_EQ(screen->timers.count, 1);  // the other timer of the widget stays
    EXPECT_FALSE(ui_timer_remove(screen, wa, t1));
    ui_timer_remove_all(screen, wa);
    EXPECT_EQ(screen->timers.count, 0);

    // A handler that answers 5 ends the pass; its timer starts again, so the
    // timers after it fire at the next step instead of starving.
    a.handler_result = 5;
    ui_timer_add(screen, wa, 0.1);
    ui_timer_add(screen, wb, 0.1);
    EXPECT_EQ(ui_run_timers(screen, 0.2), 5);
    EXPECT_TRUE(codes(b.kind).empty());
    EXPECT_EQ(ui_run_timers(screen, 0.21), UI_GO_ON);
    EXPECT_EQ(codes(b.kind), (std::vector<uint8_t>{UI_MSG_TIMER}));
    EXPECT_EQ(a.handler.size(), 1u);  // not again until its period has passed
    EXPECT_EQ(ui_run_timers(screen, 0.31), 5);
    EXPECT_EQ(a.handler.size(), 2u);
}

int g_closed = 0;
void count_close(Screen*) { ++g_closed; }

TEST_F(Engine, MessageBoxShowsDrawsAndIsDismissedByAKey) {
    ASSERT_EQ(build("BITMAP (DisplayErrBox, 1000, 100, 1600, 180, 0, 0, 0, O, TRUE, BOX, NULL, NULL)"), 1);
    create();
    Widget* box = named("BOX");
    ASSERT_EQ(box->control_id, CTL_DISPLAY_ERR_BOX);
    g_closed = 0;
    const UiBoxRequest request{count_close, "one\nlonger two"};
    EXPECT_FALSE(ui_error_box(screen, &request));  // sent: the box shows
    EXPECT_EQ(box->x, 20);
    EXPECT_TRUE(ui_has_capture(screen, box));
    EXPECT_EQ(screen->focus, box);
    // Two centred lines, the second 8 + 2 rows lower. A paint pass leaves a
    // waiting key alone.
    kbd_buffer_push(&kbd_plain_table[30]);
    ui_draw_all(screen);
    EXPECT_EQ(kbd_buffer_has(30), 1);
    EXPECT_EQ(back(20 + 320 - 12, 110), 1);   // "one": 3 x 8 wide about x 320
    EXPECT_EQ(back(20 + 320 - 13, 110), 0);
    EXPECT_EQ(back(20 + 320 - 40, 120), 1);   // "longer two": 10 x 8
    EXPECT_EQ(back(20 + 320 - 41, 120), 0);
    EXPECT_EQ(back(20 + 320, 119), 0);        // 2 rows between the lines
    step(5, 5, 0, kbd_buffer_pop());
    EXPECT_EQ(box->x, 1000);
    EXPECT_EQ(g_closed, 1);
    EXPECT_FALSE(screen->capturing);
    EXPECT_EQ(screen->focus, nullptr);
    // The box keeps at most 199 characters of a text: of 150 spaces and 100
    // x's, 49 x's are left, centred with the spaces so far right that none
    // shows (the whole text would show x's from widget column 520 on).
    const std::string long_text = std::string(150, ' ') + std::string(100, 'x');
    const UiBoxRequest big{nullptr, long_text.c_str()};
    ui_error_box(screen, &big);
    ui_draw_all(screen);
    EXPECT_EQ(back(20 + 560, 110), 0);
    // Without a back buffer nothing is shown.
    ui_surface_free(screen);
    EXPECT_TRUE(ui_error_box(screen, &request));
}

TEST_F(Engine, StepWithoutBackBufferIsNotAFrame) {
    EXPECT_EQ(step(0, 0), UI_FRAME_DONE);
    ui_surface_free(screen);
    EXPECT_EQ(step(0, 0), UI_GO_ON);
}

TEST_F(Engine, PointerImageIsDrawnWithItsHotSpotAndColourZeroClear) {
    ASSERT_EQ(build("CURSOR (Cur)\nBITMAP (Nothing, 0, 0, 640, 480, 0, 0, 0, O, TRUE, BACK, NULL, Wall)"), 1);
    create();
    step(100, 100);
    // The 3 x 3 pointer at (100, 100) minus the hot spot (1, 1); its last
    // pixel is clear and shows what lies under it.
    EXPECT_EQ(back(99, 99), 9);
    EXPECT_EQ(back(101, 100), 9);
    EXPECT_EQ(back(101, 101), 50);
    EXPECT_EQ(shown(99, 99), 9);
    step(200, 200);  // the old box is painted again
    EXPECT_EQ(back(99, 99), 50);
    EXPECT_EQ(back(199, 199), 9);
    EXPECT_EQ(shown(99, 99), 50);
}

}  // namespace
