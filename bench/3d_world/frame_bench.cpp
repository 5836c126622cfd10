// A whole frame of play (the world step and the rendering) at 640x480 on the
// sample game's one-sphere arena with nine cycles (three teams of three, all
// but the local one driven by the sample computer players) and three balls,
// run from the assembled game folder.
#include "3d_world/camera.h"
#include "3d_world/cycle.h"
#include "3d_world/world_mode.h"
#include "devices/clock.h"
#include "devices/vid.h"
#include "sample_game.h"

#include <benchmark/benchmark.h>

#include <cstring>

namespace {

// The sample arena with its goals and faceoff, for three teams and three balls.
const char* const kArena =
    "world (SPHERE, GAME, 500, 0.03, 0.036, 0.05, 2, 0, 1, 1, 2, sph_shell)\n"
    "world_counts (3, 3, 2, 1, 0, 3)\n"
    "world_physics (0.02, 0.6)\n"
    "world_vertical (80)\n"
    "light (0, DIRECTIONAL, -0.4, -1, 0.3, 0.7)\n"
    "light (1, POINT, 0, 0, 0, 0.5)\n"
    "goal (0, 0, 0, 100, 0, -500, 0, 0, goal_s, 1, score, 40, 150, 0.01)\n"
    "goal (1, 0, 0, 100, 353.553, 0, -353.553, 0, goal_eq, 1, score, 40, 150, 0.01)\n"
    "goal_magnet (0.05, 0.1, 0.005, 1, 160, 50, 20)\n"
    "faceoff (0, 100, 492.404, 0, -86.824, 0, face_eq, 80, 0.01)\n"
    "ball (0, ballanim, 1)\n"
    "ball (1, ballanim, 1)\n"
    "ball (2, ballanim, 1)\n"
    "map (map00)\n"
    "ENDSCRIPT\n";

int parse_arena(Game*, World3D* world, const char*) {
    return world_parse_text(world, kArena, static_cast<int>(std::strlen(kArena)));
}

struct Match {
    World3D* world = nullptr;
    Level level;
    WorldEntry entry;
    Team teams[3];
    Player* slots[3][3] = {};
    bool ready = false;

    bool open() {
        if (!bench_open_game(VID_MODE_640X480)) return false;
        world = bench_create_world(&entry, &level, parse_arena);
        if (!world) return false;
        world->goal_limit = 1000;  // nobody wins while the bench runs
        for (int t = 0; t < 3; ++t)
            if (!bench_add_team(world, &level, &teams[t], slots[t], t)) return false;
        world->shape_ops.place_players(world);
        local_player = slots[0][0];
        local_player->control = CONTROL_LOCAL;
        for (auto& team : slots)
            for (Player* p : team) {
                player_enter_world(world, p);
                p->obj.speed = 8.0;
                p->obj.turn = 1.5;
            }
        vid_push_palette();
        g_view.follow = 1;
        world_add_lights(world);
        if (world_add_to_scenes(world) < 0) return false;
        world->last_time = clock_now() / 90.0;
        ready = true;
        return true;
    }
};

Match& match() {
    static Match m;
    static const bool opened = m.open();
    (void)opened;
    return m;
}

void BM_WorldFrame(benchmark::State& state) {
    Match& m = match();
    if (!m.ready) {
        state.SkipWithError("the sample game folder could not be played");
        return;
    }
    for (auto _ : state) {
        clock_ticks.fetch_add(WORLD_FRAME_TICKS);
        world_step(m.world);
        render_frame(m.world);
    }
}
BENCHMARK(BM_WorldFrame)->Unit(benchmark::kMillisecond);

void BM_WorldStep(benchmark::State& state) {
    Match& m = match();
    if (!m.ready) {
        state.SkipWithError("the sample game folder could not be played");
        return;
    }
    for (auto _ : state) {
        clock_ticks.fetch_add(WORLD_FRAME_TICKS);
        world_step(m.world);
    }
}
BENCHMARK(BM_WorldStep)->Unit(benchmark::kMicrosecond);

}  // namespace
