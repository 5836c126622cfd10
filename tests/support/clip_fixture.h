// A game with what the clip player needs: the video card, resources, the
// keyboard, the 3D kit's display (for the mouse), the game clock and the
// clip player, in a temporary folder with a "video" folder for clips.
#pragma once

#include "2d_world/clip_player.h"
#include "core/err.h"
#include "core/game.h"
#include "core/options.h"
#include "core/res.h"
#include "core/script.h"
#include "devices/clock.h"
#include "devices/kbd.h"
#include "devices/vid.h"
#include "platform/host/host.h"
#include "platform/host/host_internal.h"
#include "platform/kit3d/rw.h"
#include "platform/pc/dpmi.h"
#include "platform/pc/screen.h"
#include "platform/pc/video.h"
#include "support/clips.h"
#include "support/exit_hook.h"
#include "support/res_builder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

class ClipFixture : public testing::Test {
protected:
    TempDir dir;
    CatchExit catcher;
    Game game;
    std::vector<int> timers;

    void SetUp() override {
        ASSERT_TRUE(host_open());
        pc_dos_reset();
        pc_video_install(PcVideoCardConfig{});
        vid_forget_card();
        opt_set_defaults();
        script_init();
        res_init(300, 1 << 26);
        kbd_install();
        kbd_clear_buffer();
        int error = 0;
        ASSERT_TRUE(rw_open("DOSMOUSE", &error, 0, nullptr)) << error;
        clock_start();
        ASSERT_EQ(clip_init(), 1);
        std::strcpy(game.video_path, "video\\");
        game_set_current(&game);
    }
    void TearDown() override {
        for (int id : timers) host_timer_remove(id);
        for (int key : {1, 42, 54}) host_feed_key(key, false);
        host_mouse_set_button(1, false);
        clip_set_skipped(0);
        clip_close();
        clock_stop();
        rw_close();
        kbd_remove();
        res_shutdown();
        script_shutdown();
        vid_forget_card();
        game_set_current(nullptr);
    }

    void write_clip(const std::string& name, const TestClip& clip) { dir.write("video/" + name, clip.bytes()); }
    // Adds a RES file of these resources.
    void add_res(const ResBuilder& res) {
        static int n = 0;
        const std::string name = "r" + std::to_string(n++) + ".res";
        dir.write(name, res.build());
        ASSERT_EQ(res_add_file(name.c_str()), 1);
    }
    // The error log so far.
    std::string log() const {
        err_log_close();
        std::ifstream f(dir.path() + "/Disp_Err.err");
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }
    double seconds() const { return static_cast<double>(host_time_us()) / 1e6; }
    // Calls fn once `at` seconds of virtual time from now have passed.
    void at(double from_now, HostTimerFn fn) { timers.push_back(host_timer_add(1.0 / from_now, fn, nullptr)); }
    // The DAC the screen shows now, and one built as the player loads a
    // palette of 8-bit components scaled by t.
    std::vector<uint8_t> dac() const { return std::vector<uint8_t>(pc_screen_dac(), pc_screen_dac() + 768); }
    static std::vector<uint8_t> dac_of(const std::vector<uint8_t>& palette8, float t) {
        std::vector<uint8_t> out(768);
        for (int i = 0; i < 768; ++i)
            out[static_cast<size_t>(i)] = static_cast<uint8_t>(
                static_cast<uint8_t>(t * static_cast<float>(palette8[static_cast<size_t>(i)])) >> 2);
        return out;
    }
    static std::vector<uint8_t> to8(const std::vector<uint8_t>& palette6) {
        std::vector<uint8_t> out(palette6);
        for (uint8_t& v : out) v = static_cast<uint8_t>(v * 4);
        return out;
    }
    static void press(int key) {
        host_feed_key(key, true);
        host_feed_key(key, false);
    }
};

// A TGA resource of w x h: top row first, colour (x + y) % 200 + 1.
inline std::string tga_bytes(int w, int h) {
    std::string s;
    ResBuilder::put16(&s, static_cast<uint32_t>(w));
    ResBuilder::put16(&s, static_cast<uint32_t>(h));
    ResBuilder::put32(&s, static_cast<uint32_t>(w * h));
    s += std::string(8, '\0');
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) s += static_cast<char>((x + y) % 200 + 1);
    return s;
}
// A palette resource: entry i is (i, 255 - i, 128).
inline std::string palette_bytes() {
    std::string s;
    for (int i = 0; i < 256; ++i) s += {static_cast<char>(i), static_cast<char>(255 - i), static_cast<char>(128)};
    return s;
}
