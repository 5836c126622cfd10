// The simulation state's hash: FNV-1a over the exact bytes of the values, so
// any difference in any bit of the simulation shows.
#include "3d_world/state_hash.h"

#include "3d_world/ball.h"
#include "3d_world/gadget.h"
#include "3d_world/maths.h"
#include "3d_world/player.h"
#include "3d_world/score.h"
#include "3d_world/team.h"
#include "3d_world/weapon.h"
#include "3d_world/world.h"
#include "platform/host/host.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

namespace {

// Reduces a world to one 64-bit number and reports it as a line of text per step. state_hash feeds
// teams, balls, gadgets, scores and the random seed into one running hash, so the order of the
// calls is part of the result. state_hash_write advances the step counter kept here and passes the
// finished line to the host.
uint32_t g_steps = 0;

struct Fnv {
    uint64_t h = 0xcbf29ce484222325ull;
    void bytes(const void* data, size_t n) {
        const auto* p = static_cast<const uint8_t*>(data);
        for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 0x100000001b3ull;
    }
    // Raw bytes are hashed, so 0.0 and -0.0 count as different although they compare equal.
    void num(double v) { bytes(&v, sizeof v); }
    // Integers are cast to this width by the callers; a plain int would be ambiguous between the
    // two overloads.
    void num(int64_t v) { bytes(&v, sizeof v); }
    void vec(const Vec3& v) {
        num(v.x);
        num(v.y);
        num(v.z);
    }
};

void add_cycle(Fnv* f, const Player* p) {
    f->num(static_cast<int64_t>(p->active));
    f->vec(p->obj.position);
    f->vec(p->obj.forward);
    f->vec(p->obj.up);
    f->num(p->obj.speed);
    f->num(p->obj.turn);
    f->num(p->obj.height);
    f->num(p->obj.power);
    if (const Weapon* w = p->weapon) {
        f->num(w->charge);
        for (int i = 0; i < w->bullet_count; ++i) {
            const Bullet* b = weapon_bullet(w, i);
            // Idle bullets are skipped, so leftover positions in their slots do not affect the
            // hash.
            if (!b || !b->in_flight) continue;
            // Joins slot and hit flag in one number: with a flag of 0 or 1, slot 3 gives 6 or 7.
            f->num(static_cast<int64_t>(i * 2 + b->hit));
            f->vec(b->obj.position);
        }
    }
}

// Stands in for the pointer, whose value can differ between runs. Team 2, slot 3 gives 11, and no
// player gives -1; numbers stay distinct while slots are below 4.
int64_t who(const Player* p) { return p ? p->team_index * 4 + p->team_slot : -1; }

void add_gadget(Fnv* f, const Gadget* g) {
    f->num(who(g->holder));
    f->num(g->held_time);
    f->vec(g->obj.position);
}

void add_ball(Fnv* f, const Ball* b) {
    f->num(static_cast<int64_t>(b->in_play));
    f->num(static_cast<int64_t>(b->in_goal));
    f->num(static_cast<int64_t>(b->at_faceoff));
    f->num(who(b->holder));
    f->vec(b->obj.position);
    f->vec(b->obj.forward);
    f->num(b->obj.speed);
    f->num(b->obj.height);
}

}  // namespace

// A null world gives the bare starting value. Null teams, players, balls and gadgets add nothing,
// while inactive players are still hashed.
uint64_t state_hash(const World3D* world) {
    Fnv f;
    if (!world) return f.h;
    for (uint32_t t = 0; world->teams && t < world->team_count; ++t) {
        const Team* team = world->teams[t];
        if (!team) continue;
        f.num(static_cast<int64_t>(team->active));
        for (uint32_t j = 0; j < team->player_count; ++j)
            if (const Player* p = team_player(team, j)) add_cycle(&f, p);
    }
    for (uint32_t i = 0; world->balls && i < world->ball_count; ++i)
        if (const Ball* b = world->balls[i]) add_ball(&f, b);
    for (uint32_t i = 0; world->gadgets && i < world->gadget_count; ++i)
        if (const Gadget* g = world->gadgets[i]) add_gadget(&f, g);
    if (const ScoreRecord* s = world->score) {
        for (int i = 0; i < SCORE_MAX_TEAMS; ++i) {
            f.num(static_cast<int64_t>(s->goals_against[i]));
            f.num(static_cast<int64_t>(s->goals_scored[i]));
        }
        f.num(static_cast<int64_t>(s->winner));
        f.num(s->elapsed);
    }
    // The seed shows a differing number of random draws even before it has moved anything.
    f.num(static_cast<int64_t>(math_random_seed()));
    return f.h;
}

void state_hash_text(const World3D* world, uint32_t step, char* out, int size) {
    // These defaults are printed when there is no world or no score record.
    int against[3] = {0, 0, 0};
    int winner = -1;
    if (const ScoreRecord* s = world ? world->score : nullptr) {
        for (int i = 0; i < 3; ++i) against[i] = s->goals_against[i];
        winner = s->winner;
    }
    std::snprintf(out, static_cast<size_t>(size), "%" PRIu32 " %016" PRIx64 " against %d %d %d winner %d\n", step,
                  state_hash(world), against[0], against[1], against[2], winner);
}

void state_hash_write(const World3D* world) {
    // Counted before the setting is checked, so steps advance with logging off too; the first step
    // is 1.
    ++g_steps;
    if (!host_setting("VARNO_HASH")) return;
    char line[128];
    state_hash_text(world, g_steps, line, sizeof line);
    host_hash_line(line);
}

uint32_t state_hash_steps() { return g_steps; }
void state_hash_reset() { g_steps = 0; }
