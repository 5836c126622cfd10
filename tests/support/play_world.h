// A match in progress for the tests of input, the world mode, the camera and
// rendering: the 3D kit started as the game starts it (320x200), a one-sphere
// world as the current world of a one-level game in mode 2, one or two
// teams of one cycle each with the first cycle as the local player, and the
// keyboard handler with a way to press keys.
#pragma once

#include "3d_world/camera.h"
#include "3d_world/object.h"
#include "3d_world/player.h"
#include "3d_world/render.h"
#include "3d_world/sphere.h"
#include "3d_world/team.h"
#include "3d_world/world.h"
#include "3d_world/world_mode.h"
#include "core/err.h"
#include "core/game.h"
#include "core/input.h"
#include "core/level.h"
#include "core/mem.h"
#include "core/options.h"
#include "core/script.h"
#include "devices/clock.h"
#include "devices/kbd.h"
#include "devices/vid.h"
#include "platform/host/host.h"
#include "platform/kit3d/rw.h"
#include "platform/pc/pc.h"
#include "support/exit_hook.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

class PlayWorld : public ::testing::Test {
protected:
    void SetUp() override {
        host_open();
        script_init();
        math_tables_init();
        kbd_install();
        kbd_clear_buffer();
        play_video_mode = VID_MODE_320X200;
        ASSERT_EQ(render_init(), 0);
        g_options.control_kind = OPT_CONTROL_MOUSE;
        act_data = static_cast<ActData*>(mem_get(sizeof(ActData)));

        world = static_cast<World3D*>(mem_get(sizeof(World3D)));
        world_defaults(world);
        world->game = &g_game;
        world->shape = SHAPE_SPHERE;
        sphere_install(world);
        ASSERT_EQ(sphere_load_map(world, "NULL"), 0);
        world->team_count = world->active_teams = 2;
        world->teams = static_cast<Team**>(mem_get(2 * sizeof(Team*)));
        world->score = &level.score;
        world->layers = 1;

        entry.type = WORLD_THREED;
        entry.world = world;
        array_ptr_append(&level.worlds, &entry);
        level.world_count = 1;
        array_ptr_append(&g_game.levels, &level);
        g_game.level_count = 1;
        g_game.current_level = 0;
        g_game.mode = MODE_3D;
        g_game.palette_a = static_cast<uint8_t*>(mem_get(768));
        g_game.palette_b = static_cast<uint8_t*>(mem_get(768));

        for (int t = 0; t < 2; ++t) {
            Team& team = teams[t];
            team.active = 1;
            team.slot = team.game_index = t;
            team.player_count = 1;
            team.players = &slots[t];
            slots[t] = &players[t];
            world->teams[t] = &team;
            Player& p = players[t];
            obj_init(&p.obj);
            p.active = 1;
            p.world = world;
            p.level = &level;
            p.team = &team;
            p.team_index = t;
            p.control = t == 0 ? CONTROL_LOCAL : CONTROL_COMPUTER;
            p.obj.max_speed = 30.0;
            p.obj.min_speed = -10.0;
            p.obj.accel = 2.0;
            p.obj.max_tilt = 30.0;
            p.obj.turn_accel = 3.0;
        }
        world->shape_ops.place_players(world);
        local_player = &players[0];
        world_decided = world_quit = world_paused = 0;
        g_view.follow = 1;
        set_time(10.0);
        world->last_time = 10.0;
    }

    void TearDown() override {
        for (int k = 0; k < 256; ++k)
            if (kbd_is_down(k)) pc_keyboard_byte(static_cast<uint8_t>(k | 0x80));
        kbd_clear_buffer();
        kbd_remove();
        input_free_actions();
        mem_free(act_data);
        act_data = nullptr;
        for (Player& p : players) obj_free_maploc(&p.obj);
        if (world) {
            world->score = nullptr;
            world_free(world);  // the teams array with it; the teams are the fixture's
        }
        g_game.poll = nullptr;
        array_ptr_free(&level.worlds);
        array_ptr_free(&g_game.levels);
        g_game.level_count = 0;
        g_game.mode = MODE_SEQUENCES;
        mem_free(g_game.palette_a);
        mem_free(g_game.palette_b);
        g_game.palette_a = g_game.palette_b = nullptr;
        local_player = nullptr;
        render_shutdown();
        script_shutdown();
        err_log_close();
    }

    // The game clock at a number of seconds.
    static void set_time(double seconds) { clock_ticks.store(static_cast<uint32_t>(seconds * 90.0 + 0.5)); }
    // A key by its set-1 code (keys without the E0 prefix).
    static void press(int key) { pc_keyboard_byte(static_cast<uint8_t>(key)); }
    static void release(int key) { pc_keyboard_byte(static_cast<uint8_t>(key | 0x80)); }
    // The sample game's own bindings.
    static void bind_sample_bindings() {
        std::ifstream file(std::string(VARNO_SOURCE_DIR) + "/data/res/scripts/definput.scr");
        const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        ASSERT_FALSE(text.empty());
        ASSERT_EQ(script_run_text(text.c_str(), static_cast<int>(text.size()), nullptr, input_commands,
                                  INPUT_COMMAND_COUNT),
                  SCRIPT_OK);
    }
    // Bindings from script text.
    static void bind(const std::string& lines) {
        const std::string text = lines + "ENDSCRIPT";
        ASSERT_EQ(script_run_text(text.c_str(), static_cast<int>(text.size()), nullptr, input_commands,
                                  INPUT_COMMAND_COUNT),
                  SCRIPT_OK);
    }
    uint8_t poll() { return input_world_poll(&g_game); }

    TempDir dir;
    World3D* world = nullptr;
    Level level;
    WorldEntry entry;
    Team teams[2];
    Player* slots[2] = {};
    Player players[2];
};
