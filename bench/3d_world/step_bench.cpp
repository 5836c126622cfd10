// The simulation of the world step: nine cycles of three teams driving and
// using their magnets, on each arena shape: the one-sphere arena, a ring of
// eight sections and a bowl, each with three balls, three goals and three
// faceoffs, and a tunnel race of ten sections (the cycles' frame with its
// physics sub-steps and collisions, the balls, the goals' spin and the
// models' matrices); and the whole world step of 24 cycles of eight teams
// driven by the sample game's computer players, with three balls and two
// power sources beaming, run from the assembled game folder.
#include "3d_world/ball.h"
#include "3d_world/cycle.h"
#include "3d_world/goal.h"
#include "3d_world/magnet.h"
#include "3d_world/plane.h"
#include "3d_world/player.h"
#include "3d_world/score.h"
#include "3d_world/sphere.h"
#include "3d_world/team.h"
#include "3d_world/torus.h"
#include "3d_world/tunnel.h"
#include "3d_world/world.h"
#include "3d_world/power.h"
#include "3d_world/world_mode.h"
#include "core/level.h"
#include "core/mem.h"
#include "core/script.h"
#include "devices/clock.h"
#include "devices/vid.h"
#include "platform/kit3d/rw.h"
#include "sample_game.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr int kTeams = 3;
constexpr int kCycles = 3;
constexpr int kBalls = 3;

struct Match {
    World3D* world = nullptr;
    Level level;
    ScoreRecord score;
    Team teams[kTeams];
    Player players[kTeams][kCycles];
    Player* slots[kTeams][kCycles];

    explicit Match(uint8_t shape) {
        script_init();
        math_tables_init();
        math_seed_random(MATH_NET_SEED);
        world = static_cast<World3D*>(mem_get(sizeof(World3D)));
        world_defaults(world);
        world->shape = shape;
        install[shape](world);
        world->scale = 500.0;
        world->mode = shape == SHAPE_TUNNEL ? WORLD_MODE_RACE : WORLD_MODE_GAME;
        world->dt = 1.0 / 30.0;
        world->friction = 0.02;
        world->physics2 = 0.6;
        world->vertical = 80.0;
        world->score = &score;
        world->team_count = world->active_teams = kTeams;
        world->teams = static_cast<Team**>(mem_get(kTeams * sizeof(Team*)));
        if (shape != SHAPE_TUNNEL) add_goals_and_balls();
        if (load_map(shape) != 0) std::abort();
        for (int i = 0; world->balls && i < kBalls; ++i) ball_create(world, world->balls[i]);
        array_ptr_init(&level.teams);
        for (int t = 0; t < kTeams; ++t) {
            Team& team = teams[t];
            team.slot = team.game_index = t;
            team.active = 1;
            team.player_count = kCycles;
            team.players = slots[t];
            for (int j = 0; j < kCycles; ++j) slots[t][j] = make_cycle(&players[t][j], &team, t, j);
            world->teams[t] = &team;
            array_ptr_append(&level.teams, &team);
        }
        level.team_count = kTeams;
        world->shape_ops.place_players(world);
        local_player = &players[0][0];
        local_player->control = CONTROL_LOCAL;
        // Spread the cycles of each team a little so they do not start in
        // one another.
        for (int t = 0; t < kTeams; ++t)
            for (int j = 0; j < kCycles; ++j) {
                players[t][j].obj.turn = 20.0 * (j - 1);
                players[t][j].magnet->on = (j != 1);
            }
    }

    static constexpr void (*install[4])(World3D*) = {sphere_install, torus_install, tunnel_install, plane_install};

    // Goals and faceoffs at three places of the sphere (the bowl puts them
    // on its surface; the ring's map gives them their own), and the balls.
    void add_goals_and_balls() {
        const Vec3 places[3] = {{0, -500, 0}, {433, 250, 0}, {-433, 250, 0}};
        world->goal_count = world->faceoff_count = 3;
        world->goals = static_cast<Goal**>(mem_get(3 * sizeof(Goal*)));
        world->faceoffs = static_cast<Faceoff**>(mem_get(3 * sizeof(Faceoff*)));
        for (int i = 0; i < 3; ++i) {
            Goal* goal = static_cast<Goal*>(mem_get(sizeof(Goal)));
            goal->index = i;
            goal_init(world, goal);
            goal->position = places[i];
            goal->zone_radius2 = 150.0 * 150.0;
            goal->zone_drain = 0.01;
            world->goals[i] = goal;
            Faceoff* faceoff = static_cast<Faceoff*>(mem_get(sizeof(Faceoff)));
            faceoff->index = i;
            faceoff->position = {places[i].x * -1.0, places[i].y * -1.0, 0};
            faceoff_init(world, faceoff);
            world->faceoffs[i] = faceoff;
        }
        world->ball_count = kBalls;
        world->balls = static_cast<Ball**>(mem_get(kBalls * sizeof(Ball*)));
        for (int i = 0; i < kBalls; ++i) {
            Ball* ball = static_cast<Ball*>(mem_get(sizeof(Ball)));
            obj_init(&ball->obj);
            ball->index = i;
            world->balls[i] = ball;
        }
    }

    // The arena's map; 0 when it loaded.
    int load_map(uint8_t shape) {
        std::string map;
        switch (shape) {
        case SHAPE_SPHERE: return sphere_load_map(world, "NULL");
        case SHAPE_TORUS:
            map = "map (8, 0, 0, 0, 0, 0, 1, 1, 0, 0)\n";
            for (int i = 0; i < 8; ++i) map += "section (" + std::to_string(i) + ", NULL, 1178.0971, 0, FALSE, 45)\n";
            for (int i = 0; i < 3; ++i)
                map += "map_loc (GOAL, " + std::to_string(i) + ", " + std::to_string(i * 3) + ", 0, 0, 0)\n" +
                       "map_loc (FACEOFF, " + std::to_string(i) + ", " + std::to_string(i * 3 + 1) + ", 0, 30, 0)\n";
            return torus_load_map_text(world, map.data(), static_cast<int>(map.size()));
        case SHAPE_TUNNEL:
            map = "map (10)\n";
            for (int i = 0; i < 10; ++i)
                map += "section (" + std::to_string(i) + ", NULL, 0, 0, 0, 0, 0, 1, 1, 0, 0, 2000, " +
                       (i % 2 ? "30" : "0") + ")\n";
            return tunnel_load_map_text(world, map.data(), static_cast<int>(map.size()));
        default:
            map = "map (0)\nfunction (X, X, MULT, 0.0006, MULT)\nderiv (X, 0.0012, MULT)\n";
            return plane_load_map_text(world, map.data(), static_cast<int>(map.size()));
        }
    }

    Player* make_cycle(Player* p, Team* team, int t, int j) {
        obj_init(&p->obj);
        p->obj.max_speed = 30.0;
        p->obj.min_speed = -10.0;
        p->obj.max_tilt = 30.0;
        p->obj.min_tilt = -30.0;
        p->obj.accel = 2.0;
        p->obj.reverse_accel = 1.0;
        p->obj.turn_accel = 3.0;
        p->obj.length = 20.0;
        p->obj.width = 8.0;
        p->obj.height_dim = 6.0;
        p->obj.radius = 10.0;
        p->active = 1;
        p->world = world;
        p->team = team;
        p->team_index = t;
        p->team_slot = j;
        p->ball_offsets[0] = 12.0;
        p->ball_offsets[1] = 4.0;
        p->jump_strength = 10.0;
        p->ball_loss_impact = 8.0;
        p->gadget_loss_impact = 12.0;
        p->impact_power_rate = 0.02;
        p->magnet = magnet_new();
        p->obj.clump = rw_clump_create(4, 1);
        Clump* part = rw_clump_create(4, 1);
        for (int k = 0; k < 3; ++k)
            rw_clump_add_vertex(part, static_cast<RwReal>(k), static_cast<RwReal>(k == 1), 0.0f);
        const int face[3] = {1, 2, 3};
        rw_clump_add_polygon(part, 3, face);
        rw_clump_set_tag(part, 2);
        rw_clump_add_child(p->obj.clump, part);
        p->obj.matrix = rw_matrix_create();
        return p;
    }

    // The controls of frame n: full throttle, steering that sweeps, a jump and
    // a magnet switch now and then (a carried ball is shot), and power topped
    // up so the match keeps moving.
    void drive(long n) {
        for (int t = 0; t < kTeams; ++t)
            for (int j = 0; j < kCycles; ++j) {
                Player* p = &players[t][j];
                player_throttle_absolute(p, 1.0);
                player_steer_absolute(p, std::sin(0.01 * static_cast<double>(n) + t + 2.0 * j));
                if ((n + 7 * t + 3 * j) % 90 == 0) p->jump_request = 1;
                if ((n + 37 * t + 11 * j) % 150 == 0) magnet_toggle(world, p);
                if (p->obj.power < 0.5) p->obj.power = 1.0;
            }
    }

    void step(long n) {
        // Racers back at the start before they reach the finish.
        if (world->shape == SHAPE_TUNNEL && n % 1000 == 999) world->shape_ops.place_players(world);
        player_frame_all(&level, world);
        ball_step_all(world);
        goal_spin_all(world);
        player_update_matrices(world);
    }

    ~Match() {
        for (auto& team : players)
            for (Player& p : team) {
                rw_clump_destroy(p.obj.clump);
                rw_matrix_destroy(p.obj.matrix);
                mem_free(p.magnet);
                obj_free_maploc(&p.obj);
            }
        local_player = nullptr;
        array_ptr_free(&level.teams);
        world_free(world);
        script_shutdown();
    }
};

void BM_WorldStepNineCycles(benchmark::State& state, uint8_t shape) {
    Match match(shape);
    long n = 0;
    for (auto _ : state) {
        match.drive(n);
        match.step(n++);
    }
    benchmark::DoNotOptimize(match.players[0][0].obj.position);
    state.SetItemsProcessed(state.iterations());
}

void BM_WorldStepNineCyclesThreeBalls(benchmark::State& state) { BM_WorldStepNineCycles(state, SHAPE_SPHERE); }
BENCHMARK(BM_WorldStepNineCyclesThreeBalls);
BENCHMARK_CAPTURE(BM_WorldStepNineCycles, Torus, SHAPE_TORUS);
BENCHMARK_CAPTURE(BM_WorldStepNineCycles, Plane, SHAPE_PLANE);
BENCHMARK_CAPTURE(BM_WorldStepNineCycles, TunnelRace, SHAPE_TUNNEL);

// ---- Computer players -------------------------------------------------------------------

constexpr int kAiTeams = 8;

// The one-sphere arena with three goals, three faceoffs, three balls and two
// power sources (the sample game's power script and crystal), for eight teams.
const char* const kAiArena =
    "world (SPHERE, GAME, 500, 0.02, 0.02, 0.08, 2, 0, 1, 1, 2, sph_shell)\n"
    "world_counts (8, 3, 3, 3, 2, 1000)\n"
    "contained (TRUE)\n"
    "world_physics (0.02, 0.6)\n"
    "world_vertical (80)\n"
    "goal (0, 0, 0, 100, 0, -500, 0, 0, goal_s, 1, score, 40, 150, 0.01)\n"
    "goal (1, 0, 0, 100, 0, 500, 0, 0, goal_n, 1, score, 40, 150, 0.01)\n"
    "goal (2, 0, 0, 100, 353.553, 0, -353.553, 0, goal_eq, 1, score, 40, 150, 0.01)\n"
    "goal_magnet (0.05, 0.1, 0.005, 1, 160, 50, 20)\n"
    "faceoff (0, 100, 492.404, 0, -86.824, 0, face_eq, 80, 0.01)\n"
    "faceoff (1, 100, -492.404, 0, 86.824, 0, face_eq, 80, 0.01)\n"
    "faceoff (2, 100, 86.824, 0, 492.404, 0, face_eq, 80, 0.01)\n"
    "ball (0, ballanim, 1)\n"
    "ball (1, ballanim, 1)\n"
    "ball (2, ballanim, 1)\n"
    "powersrc (0, 0, 0, 0, 1, power00)\n"
    "powersrc (1, 0, 150, 0, 1, power00)\n"
    "map (map00)\n"
    "ENDSCRIPT\n";

int parse_ai_arena(Game*, World3D* world, const char*) {
    return world_parse_text(world, kAiArena, static_cast<int>(std::strlen(kAiArena)));
}

struct ComputerMatch {
    World3D* world = nullptr;
    Level level;
    WorldEntry entry;
    Team teams[kAiTeams];
    Player* slots[kAiTeams][kCycles] = {};

    bool open() {
        math_seed_random(MATH_NET_SEED);
        // The kit and its scenes, which the beams go into.
        if (!bench_open_game(VID_MODE_320X200)) return false;
        world = bench_create_world(&entry, &level, parse_ai_arena);
        if (!world) return false;
        for (int t = 0; t < kAiTeams; ++t)
            if (!bench_add_team(world, &level, &teams[t], slots[t], t)) return false;
        world->shape_ops.place_players(world);
        // Spread over the sphere, three rows of eight.
        for (int t = 0; t < kAiTeams; ++t)
            for (int j = 0; j < kCycles; ++j) {
                Player* p = slots[t][j];
                SphereLoc* loc = sphere_loc(p->obj.loc);
                loc->region = SPHERE_SPH0;
                loc->azimuth = 45.0 * t;
                loc->elevation = 30.0 * (j - 1);
                loc->heading = 0.0;
                world->shape_ops.loc_to_frame(world, &p->obj.position, &p->obj.forward, &p->obj.up, &p->obj.centre,
                                              p->obj.loc);
                p->obj.ahead = p->obj.position + p->obj.forward;
                player_join_world(world, p, t, j);
            }
        // The level's own cycle is driven by the computer as well.
        local_player = slots[0][0];
        world->last_time = clock_now() / 90.0;
        return true;
    }
};

void BM_WorldStepComputerPlayers(benchmark::State& state) {
    static ComputerMatch m;
    static const bool opened = m.open();
    if (!opened) {
        state.SkipWithError("the sample game folder could not be played");
        return;
    }
    // A minute of play first, so the beams and the chases are under way.
    for (int i = 0; i < 30 * 60; ++i) {
        clock_ticks.fetch_add(WORLD_FRAME_TICKS);
        world_step(m.world);
    }
    for (auto _ : state) {
        clock_ticks.fetch_add(WORLD_FRAME_TICKS);
        world_step(m.world);
    }
    int beams = 0;
    for (uint32_t s = 0; s < m.world->power_count; ++s) beams += m.world->power_sources[s]->live_beams;
    int goals = 0;
    for (int t = 0; t < kAiTeams; ++t) goals += m.level.score.goals_against[t];
    state.counters["live_beams"] = beams;
    state.counters["goals"] = goals;
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_WorldStepComputerPlayers)->Unit(benchmark::kMicrosecond);

}  // namespace
