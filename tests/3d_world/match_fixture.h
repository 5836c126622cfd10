// A small ball game for the match tests: a one-sphere arena of scale 500
// with goals, faceoffs and balls described as the world script would, teams
// of cycles set up as the cycle scripts would, and a local player.
#pragma once

#include "3d_world/ball.h"
#include "3d_world/goal.h"
#include "3d_world/magnet.h"
#include "3d_world/player.h"
#include "3d_world/score.h"
#include "3d_world/sphere.h"
#include "3d_world/team.h"
#include "core/res.h"
#include "platform/host/host.h"
#include "platform/kit3d/rw.h"
#include "support/res_builder.h"
#include "world_fixture.h"

#include <array>
#include <cstdio>
#include <deque>
#include <string>
#include <vector>

// The 3D kit open with a scene in each of the world's scene slots, for tests
// whose objects go into scenes and out again.
struct KitScenes {
    KitScenes() {
        host_open();
        int error = 0;
        opened = rw_open("DOSMOUSE", &error, 0, nullptr) == 1;
        for (Scene*& s : scenes) s = rw_scene_create();
        world_attach_scenes(scenes);
    }
    ~KitScenes() {
        world_attach_scenes(nullptr);
        for (Scene* s : scenes) rw_scene_destroy(s);
        rw_close();
        rw_error_take();
    }
    bool opened = false;
    Scene* scenes[WORLD_MAX_LAYERS] = {};
};

// Resources of a test as a RES file of their own in its folder, opened.
inline ::testing::AssertionResult add_res_file(const TempDir& dir, const ResBuilder& res) {
    static int n = 0;
    const std::string name = "r" + std::to_string(n++) + ".res";
    dir.write(name, res.build());
    if (res_add_file(name.c_str()) == 1) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "cannot open " << name;
}

struct MatchLayout {
    int teams = 2;
    int players = 1;         // per team
    int balls = 1;
    std::vector<Vec3> goals = {{0, 0, -500}, {0, 0, 500}};
    std::vector<Vec3> faceoffs = {{500, 0, 0}};
};

class MatchTest : public WorldTest {
protected:
    void TearDown() override {
        for (Player& p : players_) {
            rw_clump_destroy(p.obj.clump);
            rw_matrix_destroy(p.obj.matrix);
            mem_free(p.magnet);
            obj_free_maploc(&p.obj);
        }
        players_.clear();
        teams_.clear();
        player_slots_.clear();
        local_player = nullptr;
        ball_eject_pending = 0;
        magnet_empty_flag = 0;
        WorldTest::TearDown();
    }

    // Describes the world, loads its map, places balls at their faceoffs and
    // the players at their teams' start; player 0 of team 0 is the local one.
    void build(const MatchLayout& layout = {}) {
        world->mode = WORLD_MODE_GAME;
        world->dt = 0.1;
        world->goal_limit = 3;
        world->physics2 = 1.0;
        world->vertical = 40.0;
        world->score = &score;
        score_reset(SCORE_MAX_TEAMS, &score);
        world->team_count = world->active_teams = static_cast<uint32_t>(layout.teams);
        world->teams = slots<Team>(layout.teams);
        world->goal_count = static_cast<uint32_t>(layout.goals.size());
        world->goals = slots<Goal>(static_cast<int>(layout.goals.size()));
        for (uint32_t i = 0; i < world->goal_count; ++i) {
            Goal* goal = static_cast<Goal*>(mem_get(sizeof(Goal)));
            goal->index = static_cast<int>(i);
            goal_init(world, goal);
            goal->position = layout.goals[i];
            world->goals[i] = goal;
        }
        world->faceoff_count = static_cast<uint32_t>(layout.faceoffs.size());
        world->faceoffs = slots<Faceoff>(static_cast<int>(layout.faceoffs.size()));
        for (uint32_t i = 0; i < world->faceoff_count; ++i) {
            Faceoff* faceoff = static_cast<Faceoff*>(mem_get(sizeof(Faceoff)));
            faceoff->index = static_cast<int>(i);
            faceoff->position = layout.faceoffs[i];
            faceoff_init(world, faceoff);
            world->faceoffs[i] = faceoff;
        }
        world->ball_count = static_cast<uint32_t>(layout.balls);
        world->balls = slots<Ball>(layout.balls);
        for (int i = 0; i < layout.balls; ++i) {
            Ball* ball = static_cast<Ball*>(mem_get(sizeof(Ball)));
            obj_init(&ball->obj);
            ball->index = i;
            world->balls[i] = ball;
        }
        sphere_world(500.0);
        for (int i = 0; i < layout.balls; ++i) ASSERT_EQ(ball_create(world, world->balls[i]), 0);
        for (int t = 0; t < layout.teams; ++t) {
            Team& team = teams_.emplace_back();
            std::snprintf(team.name, sizeof team.name, "team%d", t);
            team.slot = team.game_index = t;
            team.active = 1;
            team.hud_colour[0] = 0.25f * static_cast<float>(t + 1);
            team.lighting[0] = 0.5f;
            team.player_count = static_cast<uint32_t>(layout.players);
            team.players = player_slots_.emplace_back().data();
            for (int j = 0; j < layout.players; ++j) team.players[j] = make_player(&team, t, j);
            world->teams[t] = &team;
        }
        world->shape_ops.place_players(world);
        local_player = cycle(0);
        local_player->control = CONTROL_LOCAL;
        for (Player& p : players_) player_enter_frame(&p);
    }

    Player* cycle(int team, int slot = 0) { return world->teams[team]->players[slot]; }
    Ball* ball(int i = 0) { return world->balls[i]; }
    Goal* goal(int i) { return world->goals[i]; }

    // An object on the sphere at (azimuth, elevation) heading north-relative,
    // on the surface.
    void put(WorldObject* obj, double azimuth, double elevation, double heading = 0.0) {
        sphere_put(world, obj, azimuth, elevation, heading);
    }
    void put(Player* p, double azimuth, double elevation, double heading = 0.0) {
        put(&p->obj, azimuth, elevation, heading);
        player_enter_frame(p);
    }
    // A free ball at a point, still.
    void free_ball(Ball* b, const Vec3& at) {
        b->at_faceoff = 0;
        b->obj.position = at;
        b->obj.speed = 0.0;
        b->obj.height = 0.0;
    }

    ScoreRecord score;

private:
    template <class T>
    static T** slots(int n) {
        return n > 0 ? static_cast<T**>(mem_get(n * static_cast<int>(sizeof(T*)))) : nullptr;
    }

    // The front and rear ends the magnet and the camera use.
    static void player_enter_frame(Player* p) {
        const double half = p->obj.length * 0.5;
        const Vec3 front = p->obj.position + p->obj.forward * half;
        const Vec3 rear = p->obj.position - p->obj.forward * half;
        p->front_end[0] = front.x, p->front_end[1] = front.y, p->front_end[2] = front.z;
        p->rear_end[0] = rear.x, p->rear_end[1] = rear.y, p->rear_end[2] = rear.z;
    }

    // A cycle as the sample cycle script describes it, with a model whose
    // part tagged 2 is its magnet.
    Player* make_player(Team* team, int t, int j) {
        Player& p = players_.emplace_back();
        obj_init(&p.obj);
        p.obj.max_speed = 30.0;
        p.obj.min_speed = -10.0;
        p.obj.max_tilt = 30.0;
        p.obj.min_tilt = -30.0;
        p.obj.accel = 2.0;
        p.obj.reverse_accel = 1.0;
        p.obj.turn_accel = 3.0;
        p.obj.length = 20.0;
        p.obj.width = 8.0;
        p.obj.height_dim = 6.0;
        p.obj.radius = 10.0;
        p.active = 1;
        p.control = CONTROL_COMPUTER;
        p.world = world;
        p.team = team;
        p.team_index = t;
        p.team_slot = j;
        p.ball_offsets[0] = 12.0;
        p.ball_offsets[1] = 4.0;
        p.jump_strength = 10.0;
        p.ball_loss_impact = 8.0;
        p.gadget_loss_impact = 12.0;
        p.impact_power_rate = 0.02;
        for (double& f : p.frame_time) f = world->dt;
        p.magnet = magnet_new();
        p.obj.clump = rw_clump_create(4, 1);
        Clump* part = rw_clump_create(4, 1);
        for (int k = 0; k < 3; ++k) rw_clump_add_vertex(part, static_cast<RwReal>(k), static_cast<RwReal>(k == 1), 0.0f);
        const int face[3] = {1, 2, 3};
        rw_clump_add_polygon(part, 3, face);
        rw_clump_set_tag(part, 2);
        rw_clump_add_child(p.obj.clump, part);
        p.obj.matrix = rw_matrix_create();
        return &p;
    }

    std::deque<Team> teams_;
    std::deque<Player> players_;
    std::deque<std::array<Player*, 3>> player_slots_;
};

// The ambient reflectance of the magnet part of a cycle's model.
inline float magnet_glow_of(Player* p) {
    Clump* part = rw_clump_find_by_tag(p->obj.clump, 2);
    return part ? rw_polygon_get_ambient(rw_clump_get_polygon(part, 0)) : -1.0f;
}
