// The sample game's one-sphere arena for whole matches: its world, map,
// ball, power source, cycle, weapon and computer-player scripts and models
// as the game packs them, two teams of one or two cycles, player 0 of team 0
// the local one. The other cycles stand idle unless the match is played by
// the computer players, whose scripts are then the sample teams' own.
#pragma once

#include "3d_world/ball.h"
#include "3d_world/cycle.h"
#include "3d_world/goal.h"
#include "3d_world/magnet.h"
#include "3d_world/player.h"
#include "3d_world/power.h"
#include "3d_world/score.h"
#include "3d_world/team.h"
#include "3d_world/world.h"
#include "3d_world/world_mode.h"
#include "ai/ai.h"
#include "core/game.h"
#include "core/level.h"
#include "core/res.h"
#include "core/reslink.h"
#include "core/script.h"
#include "model/model.h"
#include "platform/host/host.h"
#include "platform/kit3d/rw.h"
#include "world_fixture.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

// As the game packs them, and an idle computer player that never moves.
inline const char* const kSampleMatchLinks =
    "DIR (scripts\\)\n"
    "RES (COPY, world00.scr, world00)\n"
    "RES (COPY, map00.scr, map00)\n"
    "RES (COPY, ballanim.scr, ballanim)\n"
    "RES (COPY, power00.scr, power00)\n"
    "DIR (cycles\\)\n"
    "RES (COPY, cycle00.scr, cycle00)\n"
    "RES (COPY, cycle01.scr, cycle01)\n"
    "RES (COPY, weapon00.scr, weapon00)\n"
    "RES (COPY, bullet00.scr, bullet00)\n"
    "RES (COPY, team00.scr, team00)\n"
    "RES (COPY, team01.scr, team01)\n"
    "RES (COPY, ai_lead.scr, ai_lead)\n"
    "RES (COPY, ai_other.scr, ai_other)\n"
    "RES (COPY, ai_mate.scr, ai_mate)\n"
    "DIR (NONE)\n"
    "RES (TEXT, NO_FILE, ai_idle, DoNothing (1, 1))\nENDSCRIPT)\n"
    "ENDSCRIPT\n";

// How a stretch of play ended: the end test's result, the frames played, the
// goals team 1 let in and when the first came.
struct Play {
    uint8_t result = SCORE_GO_ON;
    int frames = 0;
    int goals = 0;
    double first_goal_at = 0.0;
};

constexpr int kSampleMaxPlayers = 2;  // per team, as the game loads its teams

class SampleMatch : public WorldTest {
protected:
    // Cycles per team: one by default. Without computer players every cycle
    // but the local one stands idle; with them, the local team's cycles play
    // "ai_mate", the other team's first "ai_lead" and the rest "ai_other".
    explicit SampleMatch(int players = 1, bool computer = false)
        : players_per_team(players), computer_players(computer) {}

    void SetUp() override {
        WorldTest::SetUp();
        namespace fs = std::filesystem;
        const fs::path data = fs::path(VARNO_SOURCE_DIR) / "data";
        fs::copy(data / "res" / "worlds", "scripts", fs::copy_options::recursive);
        fs::copy(data / "res" / "scripts", "cycles", fs::copy_options::recursive);
        fs::copy(fs::path(VARNO_GAME_DIR) / "models", "models", fs::copy_options::recursive);
        dir().write("match.lnk", kSampleMatchLinks);
        std::vector<std::string> args = {"reslink", "match.lnk", "match.res"};
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        ASSERT_EQ(reslink_main(static_cast<int>(argv.size()), argv.data()), 0);
        ASSERT_EQ(res_init(300, 1 << 24), 1);
        ASSERT_EQ(res_add_file("match.res"), 1);
        ::unsetenv("RWSHAPEPATH");
        host_open();
        int error = 0;
        const RwOpenOption options[3] = {{RW_OPT_WIDTH, 320}, {RW_OPT_HEIGHT, 200}, {RW_OPT_DEPTH, 8}};
        ASSERT_TRUE(rw_open("DOSMOUSE", &error, 3, options)) << error;
        ASSERT_TRUE(model_open());
        ASSERT_TRUE(model_set_shape_path(".", MODEL_PATH_REPLACE));
        std::strcpy(g_game.model_path, "models\\");
        for (Scene*& scene : scenes) scene = rw_scene_create();
        world_attach_scenes(scenes);
        stats_clear(&g_game.game_totals);
        stats_clear(&g_game.triad_totals);

        std::strcpy(entry.script, "world00");
        std::strcpy(entry.gadget_script, "NULL");
        entry.world = world;
        ASSERT_EQ(world_create(&g_game, &entry, 0), 0) << log();
        array_ptr_init(&level.teams);
        for (int t = 0; t < 2; ++t) {
            Team& team = teams[t];
            char script[16];
            team_script_name(t, script, sizeof script);
            ASSERT_EQ(script_run_resource(script, &team, team_commands, TEAM_COMMAND_COUNT), 1) << log();
            team.active = 1;
            team.slot = team.game_index = t;
            team.player_count = static_cast<uint32_t>(players_per_team);
            team.players = slots[t];
            for (int j = 0; j < players_per_team; ++j) {
                Player* p = static_cast<Player*>(mem_get(sizeof(Player)));
                slots[t][j] = p;
                ASSERT_EQ(player_init_cycle(p, t, j, t == 0 ? "cycle00" : "cycle01"), 0) << log();
                p->team = &team;
                p->level = &level;
                const char* script = !computer_players ? "ai_idle" : t == 0 ? "ai_mate" : j == 0 ? "ai_lead" : "ai_other";
                std::strcpy(p->ai_script, script);
            }
            array_ptr_append(&level.teams, &team);
        }
        level.team_count = 2;
        local_player = slots[0][0];
        ASSERT_EQ(world_bind_teams(&level, world), 0);
        world->score = &level.score;
        score_reset2(2, &level.score);
        world->shape_ops.place_players(world);
        for (int t = 0; t < 2; ++t)
            for (int j = 0; j < players_per_team; ++j) ASSERT_EQ(player_join_world(world, slots[t][j], t, j), 0);
        local_player->control = CONTROL_LOCAL;
        world->dt = 1.0 / 30.0;
    }
    void TearDown() override {
        for (auto& team : slots)
            for (Player*& p : team) {
                player_free(p);
                p = nullptr;
            }
        local_player = nullptr;
        array_ptr_free(&level.teams);
        world_free(world);
        entry.world = world = nullptr;
        world_attach_scenes(nullptr);
        for (Scene*& scene : scenes) {
            rw_scene_destroy(scene);
            scene = nullptr;
        }
        world_decided = 0;
        ball_eject_pending = 0;
        WorldTest::TearDown();
        model_close();
        rw_close();
        rw_error_take();
        res_shutdown();
        g_game.model_path[0] = '\0';
    }

    // One frame of the world step's simulation, then the end test.
    uint8_t frame() {
        power_frame(world);
        EXPECT_EQ(player_frame_all(&level, world), 6);
        ball_step_all(world);
        goal_spin_all(world);
        player_update_matrices(world);
        level.score.elapsed += world->dt;
        return score_check_end(world);
    }

    // The local cycle's play, straight ahead: full throttle, the magnet on
    // while the ball waits at the faceoff or lies in a goal, off (a shot) once
    // it carries the ball within 150 of team 1's goal. Frames until the end
    // test decides, at most two minutes.
    Play drive_and_shoot() {
        Player* me = local_player;
        Ball* ball = world->balls[0];
        const Goal* target = world->goals[1];
        Play play;
        for (; play.frames < 30 * 120 && play.result == SCORE_GO_ON; ++play.frames) {
            player_throttle_absolute(me, 1.0);
            // As the input poll does: an emptied magnet is switched off.
            if (magnet_empty_flag) {
                magnet_empty_flag = 0;
                magnet_toggle(world, me);
            }
            const double to_goal = vec3_length(me->obj.position - target->position);
            if (me->held_ball && to_goal < 150.0) {
                magnet_toggle(world, me);  // off: the ball is shot ahead
            } else if (!me->magnet->on && (ball->at_faceoff || ball->in_goal)) {
                magnet_toggle(world, me);  // on again once the shot ball is in the goal
            }
            play.result = frame();
            if (level.score.goals_against[1] > play.goals) {
                play.goals = level.score.goals_against[1];
                if (play.goals == 1) play.first_goal_at = play.frames / 30.0;
            }
        }
        return play;
    }

    const int players_per_team;
    const bool computer_players;
    Level level;
    WorldEntry entry{};
    Team teams[2];
    Player* slots[2][kSampleMaxPlayers] = {};
    Scene* scenes[WORLD_MAX_LAYERS] = {};
};

