// Screen-description scripts: the widget header, each kind's argument
// counts, the screen's own commands and the screen list.
#include "2d_world/menu.h"
#include "ui_fixture.h"

namespace {

using Scripts = UiTest;

constexpr const char* kHeader = "0, 0, 0, T, TRUE, W, NULL";  // after the box

TEST_F(Scripts, HeaderFieldsAndTheirEdgeCases) {
    ASSERT_EQ(build("BITMAP (playbutton, 50, 60, 10, 20, 1, 2, 3, o, FALSE, first, null, Img)\n"
                    "TEXTBOX (Zzz, 0, 0, 200, 30, 0, 0, 0, X, FALSE, second, FIRST, F8, Name:, 0, F8, , 0, TRUE, 0.2)\n"
                    "SLIDER (Nothing, 0, 0, 100, 20, 0, 0, 0, O, TRUE, third, NULL, VERTICAL, 0.5, 0, 1, 0, Img, Img, Red)\n"),
              1);
    ASSERT_EQ(screen->widgets.count, 3);
    Widget* a = widget(0);
    // The control name matches the table without regard to case.
    EXPECT_EQ(a->control_id, CTL_PLAY_BUTTON);
    EXPECT_NE(a->handler, nullptr);
    // x2 and y2 below x1 and y1 give a size of 100.
    EXPECT_EQ(a->x, 50);
    EXPECT_EQ(a->w, 100);
    EXPECT_EQ(a->h, 100);
    EXPECT_EQ(a->numbers[2], 3);
    EXPECT_EQ(a->opaque, 1);       // "o" as "O"
    EXPECT_EQ(a->enabled, 1);      // a BITMAP is always enabled
    EXPECT_STREQ(a->name, "FIRST");
    EXPECT_STREQ(a->parent, "NULL");
    EXPECT_EQ(a->dirty_count, 1);  // painted whole at the first frame
    Widget* b = widget(1);
    EXPECT_EQ(b->control_id, 0);   // no such control: id 0, no handler
    EXPECT_EQ(b->handler, nullptr);
    EXPECT_EQ(b->opaque, 0);       // "X" leaves it transparent
    EXPECT_EQ(b->enabled, 1);      // a TEXTBOX too, whatever the header says
    EXPECT_EQ(b->kind, WGT_TEXTBOX);
    EXPECT_EQ(ui_find_parent(screen, b), a);
    Widget* c = widget(2);
    EXPECT_EQ(c->enabled, 1);
    EXPECT_EQ(static_cast<WgtSlider*>(c->kind_data)->horizontal, 0);
}

TEST_F(Scripts, EveryKindRefusesAShortLine) {
    // Each kind's line with its last fixed argument missing fails the script.
    const char* const lines[] = {
        "BITMAP (Nothing, 0, 0, 9, 9, %s)",
        "TEXTBOX (Nothing, 0, 0, 9, 9, %s, F8, x, 0, F8, y, 0, TRUE)",
        "LISTBOX (Nothing, 0, 0, 9, 9, %s, F8, Img, 0, 0, 9, 9, 0, 0, 1, 1, 0, 8, 1)",
        "SLIDER (Nothing, 0, 0, 9, 9, %s, H, 0.5, 0, 1, 0, Img, Img)",
        "TOGGLE_BUTTON (Nothing, 0, 0, 9, 9, %s, Img, Img, Img, Img, F8, up, down, 0)",
        "CLICK_BUTTON (Nothing, 0, 0, 9, 9, %s, Img, Img, F8, go, 0)",
        "TEXTBOX2 (Nothing, 0, 0, 9, 9, %s, Img, Img, F8, 0, 0, 1, 1, 0, 0, 0.3)",
        "SMARTLIST (Nothing, 0, 0, 9, 9, %s, Img, Img, 1, 1, 0, 0, 0, F8, 0, 0.1, 0.4, TRUE, 0)",
        "SMARTLIST2 (Nothing, 0, 0, 9, 9, %s, Img, Img, Img, 1, 1, 0, 0, 0, F8, 0, 0.1, 0.4, TRUE, FALSE, 0)",
        "BITMAPLIST (Nothing, 0, 0, 9, 9, %s, Img, 1, 1, 0, 0, 0.5, 0.5, 0.1, 0.4, 0)",
        "LABEL (Nothing, 0, 0, 9, 9, %s, Img, 1, 1, 0, 0, F8, 0, 0, 0)",
        "CLICKBUTTON4 (Nothing, 0, 0, 9, 9, %s, Img, Img, Img, Img, F8, go, 0)",
        "TIMED_SCROLLER (Nothing, 0, 0, 9, 9, %s, Img, Img, Img, Img, 0)",
        "BITMAP (Nothing, 0, 0, 9, 9, 0, 0, 0, T, TRUE, W)",  // a header short of its parent
    };
    for (const char* line : lines) {
        char text[512];
        std::snprintf(text, sizeof text, line, kHeader);
        new_screen();
        EXPECT_EQ(build(text), SCRIPT_COMPILE_ERROR) << text;
        EXPECT_EQ(screen->widgets.count, 0) << text;
        // With the missing argument the same line builds.
        std::string whole(text);
        whole.insert(whole.size() - 1, ", 0");
        new_screen();
        if (std::strstr(line, "%s")) {
            EXPECT_EQ(build(whole), 1) << whole;
        }
    }
}

TEST_F(Scripts, CountedNamesAreCheckedAndClamped) {
    auto names = [](int n) {
        std::string s;
        for (int i = 0; i < n; ++i) s += ", item" + std::to_string(i);
        return s;
    };
    const std::string list = std::string("SMARTLIST2 (Nothing, 0, 0, 200, 200, ") + kHeader +
                             ", Img, Img, Img, 1, 1, 0, 0, 0, F8, 0, 0.1, 0.4, TRUE, FALSE, ";
    // A count beyond the names given fails; beyond 50 it is cut to 50.
    EXPECT_EQ(build(list + "3, 1" + names(2) + ")"), SCRIPT_COMPILE_ERROR);
    ASSERT_EQ(build(list + "60, 1" + names(60) + ")"), 1);
    EXPECT_EQ(static_cast<WgtSmartList2*>(widget(0)->kind_data)->count, WGT_MAX_ITEMS);
    // A negative count is none; a TEXTBOX2 holds at most 20 cursor frames.
    new_screen();
    ASSERT_EQ(build(list + "-4, 1)"), 1);
    EXPECT_EQ(static_cast<WgtSmartList2*>(widget(0)->kind_data)->count, 0);
    new_screen();
    ASSERT_EQ(build(std::string("TEXTBOX2 (Nothing, 0, 0, 9, 9, ") + kHeader + ", Img, Img, F8, 0, 0, 1, 1, 0, 0, 0.3, 25" +
                    names(25) + ")"),
              1);
    EXPECT_EQ(static_cast<WgtTextBox2*>(widget(0)->kind_data)->frame_count, WGT_MAX_FRAMES);
}

TEST_F(Scripts, NamesLongerThanTheirFieldsFailTheLine) {
    const std::string long_name(30, 'N');
    EXPECT_EQ(build("BITMAP (Nothing, 0, 0, 9, 9, 0, 0, 0, T, TRUE, " + long_name + ", NULL, Img)"),
              SCRIPT_COMPILE_ERROR);
    EXPECT_EQ(build(std::string("BITMAP (Nothing, 0, 0, 9, 9, ") + kHeader + ", " + std::string(50, 'i') + ")"),
              SCRIPT_COMPILE_ERROR);
    EXPECT_EQ(build(std::string("CLICK_BUTTON (Nothing, 0, 0, 9, 9, ") + kHeader + ", Img, Img, F8, " +
                    std::string(40, 'c') + ", 0, 0)"),
              SCRIPT_COMPILE_ERROR);
    EXPECT_EQ(build(std::string("BITMAP (Nothing, 0, 0, 9, 9, 0, 0, 0, T, TRUE, ") + std::string(29, 'N') +
                    ", NULL, " + std::string(49, 'i') + ")"),
              1);
    EXPECT_EQ(screen->widgets.count, 1);
}

TEST_F(Scripts, ScreenCommands) {
    EXPECT_EQ(build("CURSOR"), SCRIPT_COMPILE_ERROR);
    EXPECT_EQ(build("SONG (a, b)"), SCRIPT_COMPILE_ERROR);
    EXPECT_EQ(build("INSTRUMENT"), SCRIPT_COMPILE_ERROR);
    EXPECT_EQ(build("PALETTE"), SCRIPT_COMPILE_ERROR);
    EXPECT_EQ(build("PALETTE (Missing)"), SCRIPT_COMPILE_ERROR);
    EXPECT_EQ(build("PALETTE (Img)"), SCRIPT_COMPILE_ERROR);  // an image is no list of colours
    ASSERT_EQ(build("CURSOR (Cur, ignored)\nSONG (Tune)\nINSTRUMENT (Bank)\nPALETTE (Pal)"), 1);
    EXPECT_STREQ(screen->cursor, "Cur");
    EXPECT_STREQ(screen->song, "Tune");
    EXPECT_STREQ(screen->instrument, "Bank");
    EXPECT_EQ(screen->palette[3 * 200], 200);
    // Widget lines need a screen to go into.
    world.current = nullptr;
    EXPECT_EQ(build(std::string("BITMAP (Nothing, 0, 0, 9, 9, ") + kHeader + ", Img)"), SCRIPT_COMPILE_ERROR);
    world.current = screen;
}

TEST_F(Scripts, ScreenListAndRequests) {
    ASSERT_EQ(build("SCREENS (one, two, three)"), 1);
    ASSERT_EQ(world.count, 3);
    EXPECT_TRUE(ui_goto_screen(&world, "two"));
    EXPECT_TRUE(ui_goto_screen(&world, "three"));  // the later request wins
    EXPECT_EQ(ui_pending_index(), 2);
    EXPECT_FALSE(ui_goto_screen(&world, "Two"));  // names compare exactly
    EXPECT_EQ(build("SCREENS (" + std::string(50, 's') + ")"), SCRIPT_COMPILE_ERROR);
    // Without an argument list the list is empty and no request succeeds.
    ASSERT_EQ(build("SCREENS"), 1);
    EXPECT_EQ(world.count, 0);
    EXPECT_FALSE(ui_goto_screen(&world, "one"));
}

TEST_F(Scripts, OneControlOnSeveralWidgets) {
    ASSERT_EQ(build(std::string("LABEL (InfoWell, 0, 0, 100, 20, 0, 0, 0, T, TRUE, A, NULL, NULL, 1, 1, 0, 0, F8, 0, 0, 0, 1, a)\n") +
                    "LABEL (InfoWell, 0, 30, 100, 50, 0, 0, 0, T, TRUE, B, NULL, NULL, 1, 1, 0, 0, F8, 0, 0, 0, 1, b)"),
              1);
    create();
    EXPECT_EQ(widget(0)->control_id, widget(1)->control_id);
    const char* lines[1] = {"new"};
    ui_send(screen, CTL_INFO_WELL, UI_MSG_SET_TEXT, 1, lines);
    EXPECT_STREQ(static_cast<WgtLabel*>(widget(0)->kind_data)->lines[0].text, "new");
    EXPECT_STREQ(static_cast<WgtLabel*>(widget(1)->kind_data)->lines[0].text, "b");
}

}  // namespace
