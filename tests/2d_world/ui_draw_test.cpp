// The drawing surface: fills, images and text clipped to their widget and
// the paint area, the nearest colour, fades and the run-length scheme.
#include "ui_fixture.h"

#include <cstdio>

namespace {

using Drawing = UiTest;

Widget* plain(Screen* screen, int x, int y, int w, int h, int opaque) {
    auto* widget = static_cast<Widget*>(mem_get(sizeof(Widget)));
    widget->x = static_cast<int16_t>(x);
    widget->y = static_cast<int16_t>(y);
    widget->w = static_cast<int16_t>(w);
    widget->h = static_cast<int16_t>(h);
    widget->opaque = static_cast<uint8_t>(opaque);
    widget->enabled = 1;
    std::strcpy(widget->name, "W");
    std::strcpy(widget->parent, "NULL");
    array_ptr_append(&screen->widgets, widget);
    return widget;
}

TEST_F(Drawing, FillsOnTransparentAndOpaqueWidgets) {
    Widget* t = plain(screen, 10, 10, 20, 20, 0);
    Widget* o = plain(screen, 100, 10, 20, 20, 1);
    std::memset(screen->pixels, 9, static_cast<size_t>(UI_WIDTH * UI_HEIGHT));
    EXPECT_EQ(ui_fill_widget(screen, t, 0), 0);  // colour 0 on a T widget draws nothing
    EXPECT_EQ(back(15, 15), 9);
    EXPECT_EQ(ui_fill_widget(screen, t, 5), 1);
    EXPECT_EQ(back(15, 15), 5);
    EXPECT_EQ(back(30, 15), 9);  // right edge excluded
    EXPECT_EQ(ui_fill_widget(screen, o, 0), 1);
    EXPECT_EQ(back(110, 15), 0);
    // A clip and the paint area cut the fill.
    const UiRect all{0, 0, 20, 20}, clip{0, 0, 5, 5};
    ui_fill_rect(screen, t, 6, &all, &clip);
    EXPECT_EQ(back(14, 14), 6);
    EXPECT_EQ(back(15, 15), 5);
    screen->painting = 1;
    screen->paint_clip = UiRect{20, 20, 25, 25};
    ui_fill_rect(screen, t, 7, &all, nullptr);
    screen->painting = 0;
    EXPECT_EQ(back(22, 22), 7);
    EXPECT_EQ(back(19, 19), 5);
    // Without pixels nothing is drawn.
    ui_surface_free(screen);
    EXPECT_EQ(ui_fill_widget(screen, o, 3), 0);
}

TEST_F(Drawing, ImagesClipToTheirWidget) {
    Widget* w = plain(screen, 50, 50, 6, 4, 1);
    const auto* img = ui_open_image("Img");  // 10 x 4, column x has colour 100 + x
    ASSERT_NE(img, nullptr);
    EXPECT_TRUE(ui_draw_image(screen, w, img, -3, 0, nullptr, 0));
    EXPECT_EQ(back(50, 50), 103);  // from its fourth column at the widget's left edge
    EXPECT_EQ(back(55, 53), 108);
    EXPECT_EQ(back(56, 50), 0);    // nothing past the widget
    EXPECT_FALSE(ui_draw_image(screen, w, img, -10, 0, nullptr, 0));  // nothing left
    res_release("Img");
    // Colour 0 of the source is skipped on a transparent widget or when asked.
    Widget* t = plain(screen, 200, 50, 4, 4, 0);
    std::memset(screen->pixels + 50 * UI_WIDTH + 200, 3, 4);
    ui_draw_bitmap(screen, t, "Half", 0, 0, nullptr, 0);
    EXPECT_EQ(back(200, 50), 3);
    EXPECT_EQ(back(202, 50), 7);
    w->opaque = 1;
    ui_draw_bitmap(screen, w, "Half", 0, 0, nullptr, 0);
    EXPECT_EQ(back(50, 50), 0);
    EXPECT_FALSE(ui_draw_bitmap(screen, w, "Missing", 0, 0, nullptr, 0));
    EXPECT_FALSE(ui_draw_bitmap(screen, w, "F8", 0, 0, nullptr, 0));  // a font is no image
}

TEST_F(Drawing, TextIsCutAtTheWidgetEdge) {
    Widget* w = plain(screen, 0, 0, 20, 8, 0);
    const ResFont* f = ui_open_font("F8");
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(ui_draw_text(screen, w, f, "abc", 0, 0));
    EXPECT_EQ(back(0, 0), 1);
    EXPECT_EQ(back(15, 7), 1);   // the second glyph whole
    EXPECT_EQ(back(19, 0), 1);   // half of the third
    EXPECT_EQ(back(20, 0), 0);
    ui_draw_text_color(screen, w, f, "a", 0, 0, 77);
    EXPECT_EQ(back(3, 3), 77);
    ui_draw_text(screen, w, f, "a", 0, 0);  // the colour lasts one call
    EXPECT_EQ(back(3, 3), 1);
    EXPECT_FALSE(ui_draw_text(screen, w, nullptr, "a", 0, 0));
    res_release("F8");
    EXPECT_FALSE(ui_draw_text_named(screen, w, "NoFont", "a", 0, 0));
}

TEST_F(Drawing, NearestColourStaysWithinTenTo245) {
    for (int i = 0; i < 256; ++i) screen->palette[i * 3] = screen->palette[i * 3 + 1] = screen->palette[i * 3 + 2] = 0;
    EXPECT_EQ(ui_nearest_color(screen, 0, 0, 0), 10);  // entry 0 is black too, but never chosen
    screen->palette[255 * 3] = 255;
    screen->palette[100 * 3] = 200;
    EXPECT_EQ(ui_nearest_color(screen, 255, 0, 0), 100);
    for (int i = 0; i < 768; ++i) screen->palette[i] = 255;
    EXPECT_EQ(ui_nearest_color(screen, 0, 0, 0), 10);
}

TEST_F(Drawing, BlitClipsAgainstScreenAndSource) {
    const uint8_t block[4] = {1, 2, 3, 4};  // 2 x 2
    EXPECT_TRUE(ui_blit(screen, block, 0, 0, 2, 2, -1, -1, 2, 2, 0));
    EXPECT_EQ(back(0, 0), 4);
    EXPECT_TRUE(ui_blit(screen, block, 0, 0, 2, 2, 639, 479, 2, 2, 0));
    EXPECT_EQ(back(639, 479), 1);
    EXPECT_FALSE(ui_blit(screen, block, 0, 0, 2, 2, 640, 0, 2, 2, 0));
    EXPECT_FALSE(ui_blit(screen, block, 2, 0, 2, 2, 0, 0, 2, 2, 0));
}

TEST_F(Drawing, FadesEndOnTheEndPalette) {
    for (int i = 0; i < 768; ++i) screen->palette[i] = 200;
    uint8_t dac[768];
    // A fade of no length loads the end palette at once, without dividing.
    ui_fade(screen, 0, 0, 0, 0.0);
    std::memcpy(dac, pc_screen_dac(), sizeof dac);
    EXPECT_EQ(dac[0], 0);    // entry 0 is black
    EXPECT_EQ(dac[3], 50);   // 200 >> 2
    const int32_t before = clock_now();
    ui_fade(screen, 1, 0, 0, 0.3);
    EXPECT_GE(clock_now() - before, 27);  // it waited out the 0.3 s
    EXPECT_EQ(pc_screen_dac()[3], 0);
    // A clock that goes back ends the fade at once with the end palette.
    clock_set_seconds(100.0);
    static int calls;
    calls = 0;
    const int timer = host_timer_add(1000.0, [](void*) {
        if (++calls == 50) clock_set_seconds(0.0);
    }, nullptr);
    ui_fade(screen, 0, 0, 0, 30.0);
    host_timer_remove(timer);
    EXPECT_LT(clock_now(), 90);
    EXPECT_EQ(pc_screen_dac()[3], 50);
}

TEST_F(Drawing, RunLengthScheme) {
    struct Case {
        std::vector<uint8_t> line;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {{5, 5, 5, 200}, {0xC3, 0x05, 0xC1, 0xC8}},
        {std::vector<uint8_t>(64, 7), {0xFF, 0x07, 0x07}},
        {{0xC0}, {0xC1, 0xC0}},
        {{1, 2}, {1, 2}},
        {{}, {}},
    };
    for (const Case& c : cases) {
        FILE* f = std::tmpfile();
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(ui_pcx_encode_line(c.line.data(), static_cast<int>(c.line.size()), f),
                  static_cast<int>(c.bytes.size()));
        std::rewind(f);
        std::vector<uint8_t> got;
        for (int ch; (ch = std::fgetc(f)) != EOF;) got.push_back(static_cast<uint8_t>(ch));
        EXPECT_EQ(got, c.bytes);
        std::fclose(f);
    }
    EXPECT_EQ(ui_pcx_put_run(9, 0, nullptr), 0);
}

TEST_F(Drawing, RectanglesAndLines) {
    UiRect out;
    const UiRect a{0, 0, 10, 10}, b{5, 5, 20, 20}, c{10, 0, 20, 10};
    EXPECT_TRUE(ui_rect_intersect(&a, &b, &out));
    EXPECT_EQ(out.left, 5);
    EXPECT_EQ(out.right, 10);
    EXPECT_FALSE(ui_rect_intersect(&a, &c, &out));  // touching edges do not overlap
    EXPECT_TRUE(ui_point_in_rect(10, 10, &a));       // but points on them are inside
    int16_t box[4] = {-5, 470, 20, 20};
    EXPECT_TRUE(ui_clip_to(screen, box, nullptr));
    EXPECT_EQ(box[0], 0);
    EXPECT_EQ(box[2], 15);
    EXPECT_EQ(box[3], 10);
    EXPECT_EQ(ui_line_length("ab\ncd"), 2);
    EXPECT_EQ(ui_line_length(""), 0);
}

}  // namespace
