// Golden frames of the sample game's first level as a player sees them, the
// heads-up display drawn over the arena: the game started in a copy of the
// sample game and played by keys, its 3D view compared at a few frames by a
// hash of its pixels and written as golden/hud_*.png for a person to look
// at. Every frame the raster's guard band must be intact.
#include "3d_world/camera.h"
#include "core/game.h"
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

// The game in a copy of the sample game, played by the input file's keys
// until the last shot's frame, then quit; each shot's frame is hashed, kept as
// a PNG and compared with its golden hash, and the error log must stay empty.
void play(const char* route, const std::vector<Shot>& shots, const std::map<std::string, uint64_t>& golden) {
    const std::filesystem::path game = VARNO_GAME_DIR;
    if (!std::filesystem::exists(game / "varno.res")) GTEST_SKIP() << "no sample game at " << game;
    TempDir dir;
    std::filesystem::copy(game, dir.path(),
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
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
    {"hud_start", 0x4db8329cc5630d5full},    {"hud_target", 0xdb8293157d0ad5ecull},
    {"hud_shot", 0x09a3109b3bb3acedull},     {"hud_hit", 0xae82b4deaf4f0292ull},
    {"hud_carrying", 0x492e483e2b432e68ull}, {"hud_goal", 0xbdd0a295df60a992ull},
    {"hud_map", 0xb4bf28096e59aaf2ull},
};

// A turn to the left brings team 1's cycles into the reticle's cone: it
// glides onto one, settles, and a shot flies straight at it and hits.
TEST(HudFrames, TheReticleFindsACycleAndAShotHitsIt) {
    play("f1  key Up down\n"
         "f1  key Left down\n"
         "f5  key Left up\n"
         "f11 key LCtrl down\n"
         "f12 key LCtrl up\n",
         {{3, "hud_start"},     // the reticle gliding, the arrow to the ball, full power
          {11, "hud_target"},   // the reticle on the cycle ahead
          {14, "hud_shot"},     // the bullet nearing it
          {16, "hud_hit"}},     // the bullet gone in the hit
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
