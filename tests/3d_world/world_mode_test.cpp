#include "3d_world/world_mode.h"

#include "3d_world/state_hash.h"
#include "support/play_world.h"

#include <gtest/gtest.h>

#include <cstdio>

#include <vector>

namespace {

using WorldMode = PlayWorld;

TEST_F(WorldMode, PausedTimeDoesNotCount) {
    set_time(10.1);
    EXPECT_EQ(world_step(world), RUN_GO_ON);
    EXPECT_NEAR(world->dt, 0.1, 1e-9);
    world_paused = 1;
    set_time(20.0);
    EXPECT_EQ(world_step(world), RUN_GO_ON);
    const double elapsed = world->score->elapsed;
    world_paused = 0;
    set_time(20.1);
    world_step(world);
    EXPECT_NEAR(world->dt, 0.1, 1e-9);  // counted from the end of the pause
    EXPECT_NEAR(world->score->elapsed, elapsed + 0.1, 1e-9);
}

TEST_F(WorldMode, AStallCountsAQuarterSecond) {
    const Vec3 before = players[1].obj.position;
    players[1].obj.speed = 20.0;
    set_time(70.0);  // a minute without a frame
    world_step(world);
    EXPECT_DOUBLE_EQ(world->dt, WORLD_MAX_FRAME_SECONDS);
    // 20 units per 1/15 s for a quarter of a second, not for a minute.
    EXPECT_LT(vec3_length(players[1].obj.position - before), 20.0 * 15.0 * 0.25 + 1.0);
}

TEST_F(WorldMode, TheCountdownLastsAtLeastFiveSeconds) {
    world->mode = WORLD_MODE_RACE;
    world->transition = 1;
    std::vector<double> times = {11.0, 14.9};
    for (double t : times) {
        set_time(t);
        EXPECT_EQ(world_step(world), RUN_GO_ON);
        EXPECT_EQ(world->transition, 1) << t;
    }
    set_time(15.0);  // no countdown sound holds it longer
    EXPECT_EQ(world_step(world), RUN_GO_ON);
    EXPECT_EQ(world->transition, 0);
    EXPECT_EQ(world->dt, 0.0);
    EXPECT_DOUBLE_EQ(world->last_time, 15.0);
}

TEST_F(WorldMode, TheEndFadeGivesCodeThree) {
    for (int i = 0; i < 768; ++i) g_game.palette_b[i] = 200;
    vid_set_palette(g_game.palette_b);
    world_end_game(world);
    EXPECT_EQ(world_decided, 1);
    EXPECT_EQ(world->transition, 1);
    EXPECT_EQ(local_player->control, CONTROL_LOCAL);
    set_time(12.5);  // half way: half way to black
    EXPECT_EQ(world_step(world), RUN_GO_ON);
    uint8_t dac[768];
    vid_get_palette(dac);
    EXPECT_NEAR(dac[300], 100, 4);
    set_time(15.0);
    EXPECT_EQ(world_step(world), RUN_NEXT);
    vid_get_palette(dac);
    EXPECT_EQ(dac[300], 0);
}

TEST_F(WorldMode, AFailedEntryForgetsTheFreedWorld) {
    mem_free(act_data);
    act_data = nullptr;  // the devices cannot be read
    EXPECT_EQ(world_mode_enter(&g_game), -1);
    EXPECT_EQ(entry.world, nullptr);
    world = nullptr;
}

// A second arena after one that faded to black shows the game palette again.
TEST_F(WorldMode, TheNextArenaAfterAFadeIsVisible) {
    World3D* second = static_cast<World3D*>(mem_get(sizeof(World3D)));
    world_defaults(second);
    second->game = &g_game;
    second->shape = SHAPE_SPHERE;
    sphere_install(second);
    ASSERT_EQ(sphere_load_map(second, "NULL"), 0);
    WorldEntry next;
    next.type = WORLD_THREED;
    next.world = second;
    array_ptr_append(&level.worlds, &next);
    level.world_count = 2;

    vid_push_palette();
    world_end_game(world);
    set_time(15.0);
    ASSERT_EQ(world_step(world), RUN_NEXT);
    uint8_t dac[768];
    vid_get_palette(dac);
    ASSERT_EQ(dac[3 * (palette_first + 1)], 0);  // black: white's entry too

    level.current_world = 1;
    ASSERT_EQ(world_mode_enter(&g_game), 0);
    vid_get_palette(dac);
    EXPECT_GT(dac[3 * (palette_first + 1)], 200);  // the game palette is back
    world_remove_from_scenes(second);
    world_remove_lights(second);
    world_free(second);
    level.current_world = 0;
}

TEST_F(WorldMode, TheHashFollowsTheState) {
    const uint64_t first = state_hash(world);
    EXPECT_EQ(state_hash(world), first);
    players[1].obj.speed += 1e-12;  // the last bit counts
    EXPECT_NE(state_hash(world), first);
    players[1].obj.speed -= 1e-12;
    players[1].obj.speed = 0.0;
    EXPECT_EQ(state_hash(world), first);
    level.score.goals_against[1] = 1;
    EXPECT_NE(state_hash(world), first);
    const uint32_t steps = state_hash_steps();
    world_step(world);
    EXPECT_EQ(state_hash_steps(), steps + 1);
    // The file's line: step, hash, the goals each team let in, the winner.
    level.score.winner = 0;
    char line[128];
    state_hash_text(world, 42, line, sizeof line);
    char expected[128];
    std::snprintf(expected, sizeof expected, "42 %016llx against 0 1 0 winner 0\n",
                  static_cast<unsigned long long>(state_hash(world)));
    EXPECT_STREQ(line, expected);
}

}  // namespace

namespace {

// The developers' goal chord (Left Alt, Left Ctrl and a digit) scores into a
// goal the world has, and into none in a world without goals (a race).
TEST_F(WorldMode, TheGoalChordNeedsTheGoal) {
    constexpr int kAlt = 56, kCtrl = 29, kKey2 = 3;
    for (int key : {kAlt, kCtrl, kKey2}) press(key);
    set_time(100.0);
    world_debug_keys(world);
    EXPECT_EQ(world->score->goals_against[1], 0);
    world->goal_count = 2;  // the counts alone: scoring reads no goal record
    set_time(102.0);
    world_debug_keys(world);
    EXPECT_EQ(world->score->goals_against[1], 1);
    world->goal_count = 0;
    for (int key : {kAlt, kCtrl, kKey2}) release(key);
}

}  // namespace
