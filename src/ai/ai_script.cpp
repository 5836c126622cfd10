// Computer-player scripts: every statement bids for one kind of plan, and the
// highest score of a run wins; the target choosers; resetting plans.
#include "ai/ai.h"

#include "3d_world/ball.h"
#include "3d_world/goal.h"
#include "3d_world/magnet.h"
#include "3d_world/player.h"
#include "3d_world/power.h"
#include "3d_world/team.h"
#include "3d_world/world.h"
#include "core/err.h"
#include "core/res.h"

#include <cmath>
#include <string>
#include <vector>

double ai_best_score = 0.0;
uint8_t ai_best_action = AI_KEEP;

namespace {

constexpr const char* kCaption = "AI Logic";

// Scripts whose runs have failed: each failure is logged once.
std::vector<std::string> g_failed;
// Why the statement of the run in progress failed, for that one log line.
std::string g_fault;

AiState* state_of(ScriptState* s) { return static_cast<AiState*>(s->user); }

bool fault(const std::string& why) {
    if (g_fault.empty()) g_fault = why;
    return false;
}

// A statement's arguments: numbers as decimal reals, step counts as whole
// numbers; a text that is neither fails the statement.
struct Args {
    const char* command;
    int16_t argc;
    char** argv;

    bool enough(int needed) const {
        return argc >= needed ||
               fault(std::string(command) + " needs at least " + std::to_string(needed) + " arguments");
    }
    bool real(int i, double* out) const {
        return script_parse_real(argv[i], out) ||
               fault("argument " + std::to_string(i + 1) + " of " + command + " is not a number: '" +
                     err_printable(argv[i]) + "'");
    }
    // An optional real, the default when it is absent.
    bool real_or(int i, double fallback, double* out) const {
        if (i >= argc) {
            *out = fallback;
            return true;
        }
        return real(i, out);
    }
    bool steps_or(int i, int32_t fallback, int32_t* out) const {
        long long v = fallback;
        if (i < argc && !script_parse_int(argv[i], INT32_MIN + 1, INT32_MAX, &v))
            return fault("argument " + std::to_string(i + 1) + " of " + command + " is not a step count: '" +
                         err_printable(argv[i]) + "'");
        *out = static_cast<int32_t>(v);
        return true;
    }
};

// The upper-case first letter of a code; 0 for an empty one.
char letter(const char* code) {
    const char c = code ? code[0] : '\0';
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

void win(double score, uint8_t action) {
    ai_best_score = score;
    ai_best_action = action;
}

// ---- Statements of a random score, gated by their first or second number ----------------

// A statement of two numbers and a step count scored math_random(other,
// gate): DoNothing and RandomMove are gated by their first number, the others
// by their second. 2 when it won.
int random_bid(ScriptState* s, Args a, int gate_index, uint8_t action, int32_t default_steps) {
    if (!a.enough(2)) return 0;
    double gate, other;
    if (!a.real(gate_index, &gate)) return 0;
    if (!(gate > ai_best_score)) return 1;
    int32_t steps;
    if (!a.real(1 - gate_index, &other) || !a.steps_or(2, default_steps, &steps)) return 0;
    const double score = math_random(__FILE__, __LINE__, other, gate);
    if (!(score > ai_best_score)) return 1;
    win(score, action);
    state_of(s)->steps = steps;
    return 2;
}

int cmd_do_nothing(ScriptState* s, int16_t argc, char** argv) {
    return random_bid(s, {"DoNothing", argc, argv}, 0, AI_KEEP, 1) ? 1 : 0;
}

int cmd_random_move(ScriptState* s, int16_t argc, char** argv) {
    return random_bid(s, {"RandomMove", argc, argv}, 0, AI_WANDER, 4) ? 1 : 0;
}

// straight, left and right: full speed with no turn or a full turn.
int steer_bid(ScriptState* s, Args a, double turn_sign) {
    const int r = random_bid(s, a, 1, AI_STEER, 4);
    if (r == 2) {
        AiState* st = state_of(s);
        st->speed = st->player->obj.max_speed;
        st->turn = turn_sign * st->player->obj.max_tilt;
    }
    return r ? 1 : 0;
}

int cmd_straight(ScriptState* s, int16_t argc, char** argv) { return steer_bid(s, {"straight", argc, argv}, 0.0); }
int cmd_left(ScriptState* s, int16_t argc, char** argv) { return steer_bid(s, {"left", argc, argv}, -1.0); }
int cmd_right(ScriptState* s, int16_t argc, char** argv) { return steer_bid(s, {"right", argc, argv}, 1.0); }

int cmd_attract(ScriptState* s, int16_t argc, char** argv) {
    return random_bid(s, {"attract", argc, argv}, 1, AI_ATTRACT, 4) ? 1 : 0;
}
int cmd_repel(ScriptState* s, int16_t argc, char** argv) {
    return random_bid(s, {"repel", argc, argv}, 1, AI_REPEL, 4) ? 1 : 0;
}
int cmd_shoot(ScriptState* s, int16_t argc, char** argv) {
    return random_bid(s, {"shoot", argc, argv}, 1, AI_FIRE, 4) ? 1 : 0;
}
int cmd_jump(ScriptState* s, int16_t argc, char** argv) {
    return random_bid(s, {"jump", argc, argv}, 1, AI_JUMP, 4) ? 1 : 0;
}

// ---- The magnet statements ------------------------------------------------------------------

// AttractBall scores B while the magnet is on, else A; RepelBall the reverse.
int magnet_bid(ScriptState* s, Args a, uint8_t action) {
    if (!a.enough(2)) return 0;
    double first, second;
    if (!a.real(0, &first)) return 0;
    if (!(first > ai_best_score)) return 1;
    if (!a.real(1, &second)) return 0;
    int32_t steps;
    if (!a.steps_or(2, 1, &steps)) return 0;
    AiState* st = state_of(s);
    const bool on = st->player->magnet && st->player->magnet->on;
    const double score = (action == AI_ATTRACT) == on ? second : first;
    if (!(score > ai_best_score)) return 1;
    win(score, action);
    st->steps = steps;
    return 1;
}

int cmd_attract_ball(ScriptState* s, int16_t argc, char** argv) {
    return magnet_bid(s, {"AttractBall", argc, argv}, AI_ATTRACT);
}
int cmd_repel_ball(ScriptState* s, int16_t argc, char** argv) {
    return magnet_bid(s, {"RepelBall", argc, argv}, AI_REPEL);
}

// ---- Power ------------------------------------------------------------------------------------

// PowerCycle (A, B, x [, steps]) gated by A and powerup (A, B [, steps])
// gated by B score from the other number at full power to the gate at none.
// Either heads for the nearest connected beam, and wins only when there is one.
int power_bid(ScriptState* s, Args a, int gate_index) {
    const int needed = gate_index == 0 ? 3 : 2;
    if (!a.enough(needed)) return 0;
    double gate, other;
    if (!a.real(gate_index, &gate)) return 0;
    if (!(gate > ai_best_score)) return 1;
    int32_t steps;
    if (!a.real(1 - gate_index, &other) || !a.steps_or(needed, 16, &steps)) return 0;
    AiState* st = state_of(s);
    const double score = other + (1.0 - st->player->obj.power) * (gate - other);
    if (!(score > ai_best_score)) return 1;
    PowerBeam* beam = power_nearest_beam(st->world, &st->player->obj);
    if (!beam) return 1;
    win(score, AI_POWER);
    st->target = &beam->end;
    st->target_loc = beam->end_loc;
    st->speed = st->player->obj.max_speed;
    st->steps = steps;
    return 1;
}

int cmd_power_cycle(ScriptState* s, int16_t argc, char** argv) { return power_bid(s, {"PowerCycle", argc, argv}, 0); }
int cmd_powerup(ScriptState* s, int16_t argc, char** argv) { return power_bid(s, {"powerup", argc, argv}, 1); }

// ---- The seek statements ----------------------------------------------------------------------

enum class Seek { Ball, Goal, Cycle };

// What a chooser found: the point to head for and its map location.
struct Found {
    const Vec3* position = nullptr;
    MapLoc* loc = nullptr;
};

Found choose(Seek kind, World3D* world, Player* p, double range, const char* codes[3], double* d, double* b) {
    Found f;
    if (kind == Seek::Ball) {
        if (Ball* ball = ai_target_ball(world, p, range, codes, d, b)) f = {&ball->obj.position, ball->obj.loc};
    } else if (kind == Seek::Goal) {
        if (Goal* goal = ai_target_goal(world, p, range, codes, d, b)) f = {&goal->position, goal->loc};
    } else if (Player* cycle = ai_target_cycle(world, p, range, codes, d, b)) {
        f = {&cycle->obj.position, cycle->obj.loc};
    }
    return f;
}

// GetBall, ShootGoal and AttackCycle (A, B, fallback, range, codes..., [reach
// [, aim [, steps]]]): a target within range scores from A near to B at the
// range (the mean of both with range 0); none within range falls back to the
// fallback score and the chosen target at any distance.
int seek_bid(ScriptState* s, Args a, Seek kind) {
    const int needed = kind == Seek::Goal ? 6 : 7;
    if (!a.enough(needed)) return 0;
    double top, bottom, fallback, range;
    if (!a.real(0, &top)) return 0;
    if (!(top > ai_best_score)) return 1;
    AiState* st = state_of(s);
    Player* p = st->player;
    if ((kind == Seek::Ball && p->held_ball) || (kind == Seek::Goal && !p->held_ball)) return 1;
    if (!a.real(1, &bottom) || !a.real(2, &fallback) || !a.real(3, &range)) return 0;
    const double default_reach = kind == Seek::Goal ? 100.0 : 200.0;
    const double default_aim = kind == Seek::Ball ? 30.0 : 15.0;
    double reach, aim;
    int32_t steps;
    if (!a.real_or(needed, default_reach, &reach) || !a.real_or(needed + 1, default_aim, &aim) ||
        !a.steps_or(needed + 2, kind == Seek::Cycle ? 8 : 16, &steps))
        return 0;
    // Codes: team, holder, pick (ShootGoal: team, pick).
    const char* codes[3] = {a.argv[4], a.argv[5], kind == Seek::Goal ? nullptr : a.argv[6]};

    double d = 0.0, b = 0.0;
    Found found = choose(kind, st->world, p, range, codes, &d, &b);
    double score;
    if (found.position) {
        score = range > 0.0 ? top - (top - bottom) * d / range : (top + bottom) * 0.5;
        if (!(score > ai_best_score)) return 1;
    } else {
        score = fallback;
        if (!(fallback > ai_best_score)) return 1;
        found = choose(kind, st->world, p, 0.0, codes, &d, &b);
        if (!found.position) return 1;
    }

    win(score, AI_SEEK);
    st->target = found.position;
    st->target_loc = found.loc;
    st->speed = p->obj.max_speed;
    st->reach = reach;
    st->aim = aim;
    if (kind != Seek::Cycle && reach * 2.0 > d) st->speed *= 0.5;
    if (kind == Seek::Goal && d < st->speed) st->speed = d * 0.5;
    if (d < reach && std::fabs(b) < aim) {
        ai_best_action = kind == Seek::Ball ? AI_ATTRACT : kind == Seek::Goal ? AI_REPEL : AI_FIRE;
        st->turn = b;
    }
    st->steps = steps;
    return 1;
}

int cmd_get_ball(ScriptState* s, int16_t argc, char** argv) { return seek_bid(s, {"GetBall", argc, argv}, Seek::Ball); }
int cmd_shoot_goal(ScriptState* s, int16_t argc, char** argv) {
    return seek_bid(s, {"ShootGoal", argc, argv}, Seek::Goal);
}
int cmd_attack_cycle(ScriptState* s, int16_t argc, char** argv) {
    return seek_bid(s, {"AttackCycle", argc, argv}, Seek::Cycle);
}

// ---- The choosers -----------------------------------------------------------------------------

struct Candidate {
    void* object;
    double distance;
    double bearing;
};

// Lists kept between runs, as large as a world's balls, goals and cycles.
Candidate g_ball_list[WORLD_MAX_BALLS];
Candidate g_goal_list[WORLD_MAX_GOALS];
Candidate g_cycle_list[WORLD_MAX_TEAMS * TEAM_MAX_PLAYERS];

// Adds a candidate with its distance and bearing from the chooser, unless
// the shape rejects its location or it lies beyond a range.
void consider(World3D* world, Player* chooser, double range, void* object, const Vec3* position, const MapLoc* loc,
              Candidate* list, int* n) {
    Candidate& c = list[*n];
    c.object = object;
    if (world->shape_ops.distance_bearing(world, &chooser->obj, position, loc, &c.bearing, &c.distance) < 0) return;
    if (range == 0.0 || !(c.distance > range)) ++*n;
}

// The pick code's choice among n candidates: the farthest or the nearest
// (the earliest of equals), one at random, or the first.
void* pick(const Candidate* list, int n, const char* code, double* distance, double* bearing) {
    if (n <= 0) return nullptr;
    int chosen = 0;
    const char c = letter(code);
    if (n > 1) {
        if (c == 'F' || c == 'N') {
            for (int i = 1; i < n; ++i)
                if (c == 'F' ? list[i].distance > list[chosen].distance : list[i].distance < list[chosen].distance)
                    chosen = i;
        } else if (c == 'R') {
            chosen = math_rand() % n;
        }
    }
    *distance = list[chosen].distance;
    *bearing = list[chosen].bearing;
    return list[chosen].object;
}

// Whether a holder code keeps a candidate that holds (or is) a ball or not.
bool holder_passes(const char* code, bool held) {
    const char c = letter(code);
    return c == 'F' ? !held : c == 'H' ? held : true;
}

}  // namespace

const ScriptCommand ai_commands[AI_COMMAND_COUNT] = {
    {cmd_do_nothing, "DoNothing"},   {cmd_random_move, "RandomMove"},   {cmd_get_ball, "GetBall"},
    {cmd_shoot_goal, "ShootGoal"},   {cmd_attack_cycle, "AttackCycle"}, {cmd_power_cycle, "PowerCycle"},
    {cmd_attract_ball, "AttractBall"}, {cmd_repel_ball, "RepelBall"},   {cmd_straight, "straight"},
    {cmd_left, "left"},              {cmd_right, "right"},              {cmd_attract, "attract"},
    {cmd_repel, "repel"},            {cmd_shoot, "shoot"},              {cmd_powerup, "powerup"},
    {cmd_jump, "jump"},
};

uint8_t ai_run_script(AiState* state) {
    ai_best_score = 0.0;
    ai_best_action = AI_KEEP;
    state->steps = 1;
    state->speed = 0.0;
    state->turn = 0.0;
    const std::string name = state->player->ai_script;
    bool failed_before = false;
    for (const std::string& f : g_failed) failed_before = failed_before || f == name;
    // A script that is not there runs no statement: after its first failure
    // nothing needs to look for it again.
    if (failed_before && res_find(name.c_str()) == RES_NONE) return AI_KEEP;
    g_fault.clear();
    ScriptError error;
    if (script_run_resource(name.c_str(), state, ai_commands, AI_COMMAND_COUNT, &error) == SCRIPT_OK)
        return ai_best_action;
    if (!failed_before) {
        g_failed.push_back(name);
        err_log(kCaption, "AI script failure.");
        err_log(name.c_str(), (script_error_line(error) + (g_fault.empty() ? "" : ": " + g_fault)).c_str());
    }
    return AI_KEEP;
}

void ai_forget_failures() { g_failed.clear(); }

int ai_team_filter(const Player* chooser, int team_index, const char* code) {
    const char c = letter(code);
    if (c == 'O') return team_index != chooser->team_index ? 1 : 0;
    if (c == 'T') return team_index == chooser->team_index ? 1 : 0;
    return 1;
}

Ball* ai_target_ball(World3D* world, Player* chooser, double range, const char* codes[3], double* distance,
                     double* bearing) {
    int n = 0;
    for (uint32_t i = 0; world->balls && i < world->ball_count && n < static_cast<int>(WORLD_MAX_BALLS); ++i) {
        Ball* ball = world->balls[i];
        if (!ball || !ball->in_play) continue;
        if (ball->holder && !ai_team_filter(chooser, ball->holder->team_index, codes[0])) continue;
        if (!holder_passes(codes[1], ball->holder != nullptr)) continue;
        consider(world, chooser, range, ball, &ball->obj.position, ball->obj.loc, g_ball_list, &n);
    }
    return static_cast<Ball*>(pick(g_ball_list, n, codes[2], distance, bearing));
}

Player* ai_target_cycle(World3D* world, Player* chooser, double range, const char* codes[3], double* distance,
                        double* bearing) {
    constexpr int kRoom = static_cast<int>(sizeof g_cycle_list / sizeof g_cycle_list[0]);
    int n = 0;
    for (uint32_t t = 0; world->teams && t < world->team_count; ++t) {
        const Team* team = world->teams[t];
        if (!team || !team->active) continue;
        for (uint32_t j = 0; j < team->player_count && n < kRoom; ++j) {
            Player* p = team_player(team, j);
            if (!player_is_active(p) || p->world != chooser->world) continue;
            if (!ai_team_filter(chooser, p->team_index, codes[0])) continue;
            if (!holder_passes(codes[1], p->held_ball != nullptr)) continue;
            consider(world, chooser, range, p, &p->obj.position, p->obj.loc, g_cycle_list, &n);
        }
    }
    return static_cast<Player*>(pick(g_cycle_list, n, codes[2], distance, bearing));
}

Goal* ai_target_goal(World3D* world, Player* chooser, double range, const char* codes[2], double* distance,
                     double* bearing) {
    int n = 0;
    for (uint32_t j = 0; world->goals && j < world->team_count && j < world->goal_count &&
                         n < static_cast<int>(WORLD_MAX_GOALS);
         ++j) {
        Goal* goal = world->goals[j];
        const Team* team = world_team(world, static_cast<int>(j));
        if (!goal || !team || !team->active || !ai_team_filter(chooser, goal->index, codes[0])) continue;
        consider(world, chooser, range, goal, &goal->position, goal->loc, g_goal_list, &n);
    }
    return static_cast<Goal*>(pick(g_goal_list, n, codes[1], distance, bearing));
}

int ai_target_distance(AiState* state, double* distance, double* bearing) {
    World3D* world = state->world;
    return world->shape_ops.distance_bearing(world, &state->player->obj, state->target, state->target_loc, bearing,
                                             distance);
}

void ai_reset(Player* player) {
    if (!player) return;
    auto* plan = static_cast<AiPlan*>(player->obj.ai_state);
    if (!plan) return;
    plan->action = AI_STEER;
    plan->steps = 0;
    plan->speed = 0.0;
    plan->turn = 0.0;
}

void ai_reset_all(World3D* world) {
    if (!world || !world->teams) return;
    for (uint32_t t = 0; t < world->team_count; ++t) {
        Team* team = world->teams[t];
        if (!team || !team->active) continue;
        for (uint32_t j = 0; j < team->player_count; ++j) {
            Player* p = team_player(team, j);
            if (p && p->control == CONTROL_COMPUTER) ai_reset(p);
        }
    }
}
