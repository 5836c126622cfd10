// Golden frames of the sample game's first level as a player sees them, the
// heads-up display drawn over the arena: the game started in a copy of the
// sample game and played by keys, its 3D view compared at a few frames by a
// hash of its pixels and written as golden/hud_*.png for a person to look
// at. Every frame the raster's guard band must be intact.
#include "3d_world/camera.h"
#include "core/game.h"
#include "core/reslink.h"
#include "core/startup.h"
#include "devices/clock.h"
#include "devices/plat.h"
#include "platform/host/host.h"
#include "platform/kit3d/kit_internal.h"
#include "support/exit_hook.h"
#include "support/golden.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

struct Shot {
    uint32_t frame;  // frames shown, as the input file's fN counts them
    const char* name;
};

// The game in a copy of the sample game, its computer players idle, played
// by the input file's keys until the last shot's frame, then quit; each
// shot's frame is hashed, kept as a PNG and compared with its golden hash,
// and the error log must stay empty.
void play(const char* route, const std::vector<Shot>& shots, const std::map<std::string, uint64_t>& golden) {
    const std::filesystem::path game = VARNO_GAME_DIR;
    if (!std::filesystem::exists(game / "varno.res")) GTEST_SKIP() << "no sample game at " << game;
    TempDir dir;
    std::filesystem::copy(game, dir.path(),
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
    // The computer players stand where they start and the power sources send
    // no beams: replacements in a RES file the start script opens after the
    // game's own, so the keys alone decide.
    dir.write("idle_ai.scr", "DoNothing (1, 1)\nENDSCRIPT\n");
    dir.write("idle_power.scr", "power (3, -1, 0, 0.1, 1, 470, 0.96, 0.5, 0.5, power)\nENDSCRIPT\n");
    dir.write("idle.lnk",
              "RES (COPY, idle_ai.scr, ai_lead)\nRES (COPY, idle_ai.scr, ai_other)\n"
              "RES (COPY, idle_ai.scr, ai_mate)\nRES (COPY, idle_ai.scr, ai_net)\n"
              "RES (COPY, idle_power.scr, power00)\nENDSCRIPT\n");
    std::vector<std::string> args = {"reslink", "idle.lnk", "idle.res"};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    ASSERT_EQ(reslink_main(static_cast<int>(argv.size()), argv.data()), 0);
    // The bindings the routes were recorded with.
    std::filesystem::copy_file(std::string(VARNO_SOURCE_DIR) + "/tests/support/route_keys.scr", dir.path() + "/input.scr",
                               std::filesystem::copy_options::overwrite_existing);
    std::string start = dir.read("varno.scr");
    start.insert(start.rfind("ENDSCRIPT"), "ADDRESFILE (idle.res)\n");
    dir.write("varno.scr", start);
    // After the last shot Q quits, and the game ends through its own exit.
    const uint32_t quit = shots.back().frame + 1;
    const std::string keys = std::string(route) + "f" + std::to_string(quit) + " key Q down\nf" +
                             std::to_string(quit + 1) + " key Q up\n";
    dir.write("route.txt", keys);
    ::setenv("VARNO_INPUT", (dir.path() + "/route.txt").c_str(), 1);
    ::setenv("VARNO_START", "level", 1);
    host_close();  // the host reads the input file as it opens
    ASSERT_TRUE(host_open());
    CatchExit catcher;
    // The folders game_main gives the game before its start-up.
    std::strcpy(g_game.model_path, "models\\");
    std::strcpy(g_game.video_path, "video\\");
    std::strcpy(g_game.config_path, ".\\");
    std::strcpy(g_game.driver_path, "drivers/");
    plat_set_free_memory(8000000);
    game_shutdown_reset();
    clock_ticks.store(0);  // as in a fresh process: the bindings time their repeats by it
    ASSERT_EQ(game_startup(), 0) << dir.read("Disp_Err.err");

    std::map<std::string, uint64_t> seen;
    bool guarded = true;
    int exit_code = -1000;
    try {
        uint32_t shown = host_frames_shown();
        for (int step = 0; step < 20000; ++step) {
            mode_run_step(&g_game);
            if (host_frames_shown() == shown) continue;
            shown = host_frames_shown();
            if (g_game.mode != MODE_3D || !g_view.camera) continue;
            guarded = guarded && kit_raster_guard_intact(rw_camera_get_raster(g_view.camera));
            for (const Shot& s : shots)
                if (s.frame == shown) {
                    golden_save_png(g_view.camera, s.name);
                    seen[s.name] = golden_hash_view(g_view.camera);
                }
        }
    } catch (const ExitCalled& e) {
        exit_code = e.code;
    }
    EXPECT_EQ(exit_code, 0);
    EXPECT_TRUE(guarded);
    game_shutdown_reset();
    plat_set_free_memory(-1);
    ::unsetenv("VARNO_INPUT");
    ::unsetenv("VARNO_START");
    host_close();
    std::string log;
    try {
        log = dir.read("Disp_Err.err");
    } catch (...) {
    }
    EXPECT_EQ(log, "");
    for (const Shot& s : shots) {
        ASSERT_TRUE(seen.count(s.name)) << s.name << " (frame " << s.frame << ") was not shown";
        expect_golden(golden, s.name, seen[s.name]);
    }
}

// Recorded after the images were looked at.
const std::map<std::string, uint64_t> kGolden = {
    {"hud_start", 0x583310133474b8dfull},    {"hud_shot", 0x037f28b697210ba5ull},
    {"hud_hit", 0x0f46d05d830a32eeull},      {"hud_target", 0xf16ae1c6f319555dull},
    {"hud_carrying", 0xf06a796954d12652ull}, {"hud_goal", 0xdfdae8fb32276335ull},
    {"hud_map", 0xe70dcf225219d8f2ull},
};

// A turn to the left and back brings the cycle toward one of team 1's: a
// shot flies straight at it and hits, and the reticle glides onto it as it
// comes near and settles there.
TEST(HudFrames, AShotHitsACycleAndTheReticleSettlesOnIt) {
    play("f1  key Up down\n"
         "f1  key Left down\n"
         "f6  key Left up\n"
         "f10 key Right down\n"
         "f14 key Right up\n"
         "f16 key LCtrl down\n"
         "f17 key LCtrl up\n",
         {{3, "hud_start"},    // the reticle gliding, the arrow to the ball, full power
          {18, "hud_shot"},    // the bullet on its way to the cycle ahead
          {20, "hud_hit"},     // the bullet gone in the hit; the reticle gliding onto the cycle
          {30, "hud_target"}}, // the reticle settled on it
         kGolden);
}

// Straight to the faceoff: the ball caught and carried to team 1's goal and
// shot in, then the map view.
TEST(HudFrames, ABallCarriedAndScoredThenTheMap) {
    play("f1  key Up down\n"
         "f12 key Return down\n"
         "f14 key Return up\n"
         "f34 key Return down\n"
         "f36 key Return up\n"
         "f50 key Tab down\n"
         "f51 key Tab up\n",
         {{30, "hud_carrying"},  // the ball held: the arrow to the goal, the magnet icon
          {38, "hud_goal"},      // team 1's bar after the goal, the arrow back to the ball
          {55, "hud_map"}},      // the map view with the box round the local cycle
         kGolden);
}

}  // namespace
