// The sample game's menus for the tests of the handlers and the screens: the
// whole game started in a copy of its folder, the menus entered, and a way to
// show a screen and step it with a pointer and keys of the test's choosing.
#pragma once

#include "2d_world/expert.h"
#include "2d_world/menu.h"
#include "2d_world/opts.h"
#include "2d_world/save.h"
#include "2d_world/ui_draw.h"
#include "2d_world/ui_mode.h"
#include "2d_world/wgt.h"
#include "3d_world/maths.h"
#include "core/err.h"
#include "core/game.h"
#include "core/options.h"
#include "core/startup.h"
#include "devices/clock.h"
#include "devices/kbd.h"
#include "devices/plat.h"
#include "devices/vid.h"
#include "platform/host/host.h"
#include "platform/pc/dpmi.h"
#include "platform/pc/video.h"
#include "support/exit_hook.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

class MenuTest : public ::testing::Test {
protected:
    std::unique_ptr<TempDir> dir;
    CatchExit catcher;
    World2D* world = nullptr;

    void SetUp() override {
        const std::filesystem::path game = VARNO_GAME_DIR;
        if (!std::filesystem::exists(game / "menus.res")) GTEST_SKIP() << "no sample game at " << game;
        dir = std::make_unique<TempDir>();
        std::filesystem::copy(game, dir->path(), std::filesystem::copy_options::recursive |
                                                     std::filesystem::copy_options::overwrite_existing);
        std::filesystem::remove(std::filesystem::path(dir->path()) / "varno");
        std::strcpy(g_game.model_path, "models\\");
        std::strcpy(g_game.config_path, ".\\");
        plat_set_free_memory(64000000);
        pc_dos_reset();
        pc_video_install(PcVideoCardConfig{});
        vid_forget_card();
        game_shutdown_reset();
        ui_mode_reset();
        menu_reset();
        opts_reset();
        expert_reset();
        save_reset();
        testing::internal::CaptureStdout();
        ASSERT_EQ(game_startup(), 0);
        testing::internal::GetCapturedStdout();
        math_seed_random(1);  // the cycle animations start at a known frame
        ASSERT_EQ(ui_mode_enter(&g_game), 0);
        world = g_game.world2d;
        ASSERT_NE(world, nullptr);
    }

    void TearDown() override {
        if (!dir) return;
        if (g_game.world2d) ui_mode_exit(&g_game, RUN_QUIT);
        game_shutdown();
        game_shutdown_reset();
        plat_set_free_memory(-1);
        vid_forget_card();
        pc_video_install(PcVideoCardConfig{});
        ui_mode_reset();
        menu_reset();
        opts_reset();
        expert_reset();
        save_reset();
    }

    Screen* screen() const { return world->current; }

    // Carries out a pending request, as the frame does; the screen shown.
    std::string follow() {
        if (ui_pending_index() >= 0) {
            EXPECT_TRUE(ui_switch_screen(world, ui_pending_index()));
            ui_request_screen(-1);  // done: nothing pending
        }
        return ui_current_index() >= 0 ? world->names[ui_current_index()] : "";
    }
    // Shows a screen now (after the first one the menus asked for).
    void show(const char* name) {
        follow();
        ASSERT_TRUE(ui_switch_screen_by_name(world, name)) << name;
    }
    std::string pending() const { return ui_pending_index() >= 0 ? world->names[ui_pending_index()] : ""; }

    uint8_t step(int x, int y, int buttons = 0, const KeyName* key = nullptr) {
        last_x = x;
        last_y = y;
        UiInput in;
        in.x = static_cast<int16_t>(x);
        in.y = static_cast<int16_t>(y);
        in.buttons = buttons;
        in.key = key;
        in.now = static_cast<float>(clock_now() / 90.0);
        return ui_screen_step(screen(), &in);
    }
    uint8_t click(int x, int y) {
        step(x, y, 2);
        return step(x, y, 0);
    }
    // Steps with the pointer held still until `seconds` of game time pass.
    void wait(double seconds, int x = 0, int y = 0, int buttons = 0) {
        const int32_t until = clock_now() + static_cast<int32_t>(seconds * 90.0);
        while (clock_now() < until) {
            clock_idle();
            step(x, y, buttons);
        }
    }
    // A key to the focus widget, the pointer staying where it was.
    uint8_t key(int index) { return step(last_x, last_y, 0, &kbd_plain_table[index]); }
    int last_x = 0, last_y = 0;

    Widget* by_id(uint8_t id) { return ui_find(screen(), id); }
    template <class T>
    T* data(uint8_t id) {
        Widget* w = by_id(id);
        return w ? static_cast<T*>(w->kind_data) : nullptr;
    }
    std::string well_text(uint8_t id) {
        char text[UI_TEXT_CHARS] = "";
        ui_send(screen(), id, UI_MSG_GET_TEXT, 0, text);
        return text;
    }
    // A widget's box centre.
    std::pair<int, int> centre(uint8_t id) {
        const Widget* w = by_id(id);
        return {w->x + w->w / 2, w->y + w->h / 2};
    }
    uint8_t click_id(uint8_t id) {
        const auto [x, y] = centre(id);
        return click(x, y);
    }
    std::vector<std::string> label_lines(uint8_t id) {
        std::vector<std::string> out;
        const auto* l = data<WgtLabel>(id);
        for (int i = 0; l && i < l->count; ++i) out.emplace_back(l->lines[i].text);
        return out;
    }
};
