// A menu screen for the tests of the engine, the scripts, the drawing and the
// kinds: the display at 640x480, a RES file of small fonts and images, and a
// World2D whose current screen the test builds from script text.
#pragma once

#include "2d_world/scr_script.h"
#include "2d_world/ui_draw.h"
#include "2d_world/ui_mode.h"
#include "2d_world/ui_screen.h"
#include "2d_world/wgt.h"
#include "core/mem.h"
#include "core/res.h"
#include "core/script.h"
#include "devices/clock.h"
#include "devices/kbd.h"
#include "devices/vid.h"
#include "platform/host/host.h"
#include "platform/pc/dpmi.h"
#include "platform/pc/screen.h"
#include "platform/pc/video.h"
#include "support/exit_hook.h"
#include "support/res_builder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <string>
#include <vector>

// A TGA resource: the 16-byte image header, then the pixels.
inline std::string tga_bytes(int w, int h, const std::vector<uint8_t>& pixels, uint8_t flag = 0) {
    std::string s;
    ResBuilder::put16(&s, static_cast<uint32_t>(w));
    ResBuilder::put16(&s, static_cast<uint32_t>(h));
    ResBuilder::put32(&s, static_cast<uint32_t>(w * h));
    s += std::string(4, '\0');
    s += static_cast<char>(flag);
    s += std::string(3, '\0');
    for (uint8_t p : pixels) s += static_cast<char>(p);
    return s;
}

// An image of one colour, or of a colour per column (x + base).
inline std::string tga_solid(int w, int h, uint8_t colour) {
    return tga_bytes(w, h, std::vector<uint8_t>(static_cast<size_t>(w * h), colour));
}
inline std::string tga_columns(int w, int h, uint8_t base) {
    std::vector<uint8_t> p(static_cast<size_t>(w * h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) p[static_cast<size_t>(y * w + x)] = static_cast<uint8_t>(base + x);
    return tga_bytes(w, h, p);
}

// A widget made in code for the engine's tests, with a kind procedure and a
// control handler that record what they receive.
struct Recorder {
    std::vector<std::pair<uint8_t, int32_t>> kind;     // (code, a)
    std::vector<std::pair<uint8_t, int32_t>> handler;
    uint8_t handler_result = UI_GO_ON;
    bool clear_default = false;
};

class UiTest : public ::testing::Test {
protected:
    TempDir dir;
    // Recorders live as long as the fixture, past the screens that use them.
    std::deque<Recorder> recorders;
    Recorder& rec() { return recorders.emplace_back(); }
    World2D world{};
    Screen* screen = nullptr;

    // Resources every test may draw with: "F8" (and "VARNO_ERROR_FONT"), an
    // 8 x 8 font whose glyphs other than the space are full blocks of colour
    // 1; "Img" (10 x 4, colour per column from 100), "Red" (a 4 x 4 block of
    // colour 40), "Wall" (the whole screen in colour 50), "Half" (4 x 4, its
    // left half colour 0), the cursor "Cur" (3 x 3 of colour 9, hot spot
    // 1, 1, its last pixel clear) and "Pal" (entry i is grey i).
    virtual void add_resources(ResBuilder& res) { (void)res; }

    void SetUp() override {
        pc_dos_reset();
        pc_video_install(PcVideoCardConfig{});
        vid_forget_card();
        script_init();
        res_init(300, 1 << 26);
        ResBuilder res;
        res.add("F8", RES_WIN_FONT, res_font_bytes(8, 8, [](int g, int, int) { return g != ' '; }))
            .add("VARNO_ERROR_FONT", RES_WIN_FONT, res_font_bytes(8, 8, [](int g, int, int) { return g != ' '; }))
            .add("Img", RES_TGA, tga_columns(10, 4, 100))
            .add("Red", RES_TGA, tga_solid(4, 4, 40))
            .add("Wall", RES_TGA, tga_solid(UI_WIDTH, UI_HEIGHT, 50))
            .add("Half", RES_TGA, tga_bytes(4, 4, {0, 0, 7, 7, 0, 0, 7, 7, 0, 0, 7, 7, 0, 0, 7, 7}));
        std::string cursor;
        ResBuilder::put16(&cursor, 1);
        ResBuilder::put16(&cursor, 1);
        cursor += tga_bytes(3, 3, {9, 9, 9, 9, 9, 9, 9, 9, 0});
        res.add("Cur", RES_CURSOR, cursor);
        std::string palette;
        for (int i = 0; i < 256; ++i)
            for (int c = 0; c < 3; ++c) palette += static_cast<char>(i);
        res.add("Pal", RES_TGA_PALETTE, palette);
        add_resources(res);
        dir.write("t.res", res.build());
        ASSERT_EQ(res_add_file("t.res"), 1);
        kbd_install();
        kbd_clear_buffer();
        ASSERT_EQ(vid_set_mode(VID_MODE_640X480), 1);
        clock_start();  // fades and timers wait on the game clock
        ui_mode_reset();
        new_screen();
    }

    void TearDown() override {
        free_screen();
        clock_stop();
        kbd_clear_buffer();
        kbd_remove();
        res_shutdown();
        script_shutdown();
        vid_forget_card();
        pc_video_install(PcVideoCardConfig{});
        ui_mode_reset();
    }

    void new_screen() {
        free_screen();
        screen = static_cast<Screen*>(mem_get(sizeof(Screen)));
        world.current = screen;
        screen->owner = &world;
        ui_surface_alloc(screen);
    }
    void free_screen() {
        if (!screen) return;
        ui_screen_free(screen);
        mem_free(screen);
        screen = nullptr;
        world.current = nullptr;
    }

    // Runs screen-script text against the current screen; the script result.
    uint8_t build(const std::string& text) {
        return script_run_text(text.c_str(), static_cast<int>(text.size()), &world, scr_commands, SCR_COMMAND_COUNT);
    }
    Widget* widget(int i) { return ui_widget_at(screen, i); }
    Widget* named(const char* name) { return ui_find_by_name(screen, name); }

    // Message 0 to every widget, as the switch does.
    void create() {
        for (int i = 0; i < screen->widgets.count; ++i) ui_dispatch(screen, widget(i), UI_MSG_CREATE, 0, nullptr);
        screen->created = 1;
    }

    // One screen step with the pointer at (x, y); time in seconds.
    uint8_t step(int x, int y, int buttons = 0, const KeyName* key = nullptr, double now = -1.0) {
        UiInput in;
        in.x = static_cast<int16_t>(x);
        in.y = static_cast<int16_t>(y);
        in.buttons = buttons;
        in.key = key;
        in.now = static_cast<float>(now >= 0.0 ? now : clock_now() / 90.0);
        return ui_screen_step(screen, &in);
    }
    // Press and release at a point (two steps).
    void click(int x, int y) {
        step(x, y, 2);
        step(x, y, 0);
    }

    uint8_t back(int x, int y) const { return screen->pixels[y * UI_WIDTH + x]; }
    uint8_t shown(int x, int y) const { return pc_screen_pixels()[y * pc_screen_pitch() + x]; }
};

inline Recorder* recorder_of(Widget* w) { return *static_cast<Recorder**>(w->kind_data); }

inline uint8_t record_kind(Screen*, Widget* widget, uint8_t code, int32_t a, void*) {
    recorder_of(widget)->kind.emplace_back(code, a);
    return UI_GO_ON;
}

inline uint8_t record_handler(Screen*, Widget* widget, uint8_t code, int32_t a, void*, int32_t* run_default) {
    Recorder* r = recorder_of(widget);
    r->handler.emplace_back(code, a);
    if (r->clear_default) *run_default = 0;
    return r->handler_result;
}

// A widget appended to the screen, recording into rec (which the caller
// keeps alive); the kind data holds only the pointer, so freeing it is safe.
inline Widget* add_widget(Screen* screen, Recorder* rec, const char* name, const char* parent, int x, int y, int w,
                          int h, int enabled = 1, bool with_handler = false) {
    auto* widget = static_cast<Widget*>(mem_get(sizeof(Widget)));
    widget->kind_data = mem_get(sizeof(Recorder*));
    *static_cast<Recorder**>(widget->kind_data) = rec;
    widget->proc = record_kind;
    widget->handler = with_handler ? record_handler : nullptr;
    std::strcpy(widget->name, name);
    std::strcpy(widget->parent, parent);
    widget->x = static_cast<int16_t>(x);
    widget->y = static_cast<int16_t>(y);
    widget->w = static_cast<int16_t>(w);
    widget->h = static_cast<int16_t>(h);
    widget->enabled = enabled;
    array_ptr_append(&screen->widgets, widget);
    return widget;
}

// The codes a recorder saw, in order, leaving out creation, drawing and
// destruction (which every step or paint pass may bring).
inline std::vector<uint8_t> codes(const std::vector<std::pair<uint8_t, int32_t>>& seen) {
    std::vector<uint8_t> out;
    for (const auto& [code, a] : seen)
        if (code != UI_MSG_CREATE && code != UI_MSG_DRAW && code != UI_MSG_DESTROY) out.push_back(code);
    return out;
}
