// Scores and statistics: the simple operations on the two records.
#include "3d_world/score.h"

#include "3d_world/ball.h"
#include "3d_world/player.h"
#include "3d_world/team.h"
#include "3d_world/world.h"
#include "core/game.h"

#include <cstdio>

void score_reset(int n, ScoreRecord* score) {
    if (!score) return;
    // Only three teams have a score: a level of more teams clears those three.
    const int count = n < SCORE_MAX_TEAMS ? n : SCORE_MAX_TEAMS;
    for (int i = 0; i < count; ++i) score->goals_against[i] = score->goals_scored[i] = 0;
    score->winner = -1;
    score->elapsed = 0.0;
}

void score_reset2(int n, ScoreRecord* score) { score_reset(n, score); }

void score_nothing(void*) {}

void stats_clear(StatsRecord* stats) {
    if (stats) *stats = StatsRecord{};
}

void stats_clear_teams(Game* game) {
    if (!game) return;
    for (uint32_t i = 0; i < game->team_count; ++i)
        if (Team* team = game_team(game, i)) stats_clear(&team->stats);
}

void score_print(Game* game, const ScoreRecord* score) {
    if (!game || !score) return;
    for (uint32_t i = 0; i < game->team_count && i < SCORE_MAX_TEAMS; ++i) {
        const Team* team = game_team(game, i);
        if (!team) continue;
        std::printf("Team %s had %i goals scored against them.\n", team->name, score->goals_against[i]);
        std::printf("Team %s scored %i goals.\n", team->name, score->goals_scored[i]);
    }
}

// ---- The end rules --------------------------------------------------------------------

namespace {

int local_team(const World3D*) { return local_player ? local_player->team_index : -1; }

Team* scored_team(World3D* world, int i) {
    return i < SCORE_MAX_TEAMS ? world_team(world, i) : nullptr;
}

uint8_t check_goal_game(World3D* world) {
    ScoreRecord* score = world->score;
    const int limit = world->goal_limit;
    const int mine = local_team(world);
    for (uint32_t i = 0; i < world->team_count && i < SCORE_MAX_TEAMS; ++i) {
        Team* team = scored_team(world, static_cast<int>(i));
        if (!team || !team->active || score->goals_against[i] < limit) continue;
        team_eliminate(world, team);
        if (world->active_teams == 2) ball_eject_pending = 1;
        if (world->active_teams == 1 && static_cast<int>(i) != mine) {
            score->winner = mine;
            return 1;
        }
    }
    if (local_player && local_player->active) return 6;
    for (int i = static_cast<int>(world->team_count < SCORE_MAX_TEAMS ? world->team_count : SCORE_MAX_TEAMS) - 1;
         i >= 0; --i)
        if (score->goals_against[i] < limit && (score->winner < 0 ||
                                                score->goals_against[i] < score->goals_against[score->winner]))
            score->winner = i;
    return 2;
}

uint8_t check_time_game(World3D* world) {
    ScoreRecord* score = world->score;
    const int mine = local_team(world);
    if (world->time_limit < 1.0 || score->elapsed < world->time_limit) return 6;
    int best = 0;
    for (uint32_t i = 1; i < world->team_count && i < SCORE_MAX_TEAMS; ++i)
        if (score->goals_against[i] < score->goals_against[best]) best = static_cast<int>(i);
    score->winner = best;
    if (best == mine) return 1;
    if (Team* team = scored_team(world, mine); team && team->active) team_eliminate(world, team);
    return 2;
}

}  // namespace

// The goal and time rules without their sounds; the scores' own piece adds
// those and the statistics of each goal.
uint8_t score_check_end(World3D* world) {
    if (!world || !world->score) return 6;
    return world->goal_limit ? check_goal_game(world) : check_time_game(world);
}

void score_record_career(World3D* world) {
    Game* game = world->game ? world->game : &g_game;
    if (game->practice || !world->score || !local_player) return;
    const bool won = world->score->winner == local_team(world);
    for (StatsRecord* stats : {&game->game_totals, &game->triad_totals}) {
        if (won) {
            ++stats->wins;
            if (world->score->goals_against[local_team(world)] == 0) ++stats->shutouts;
        } else {
            ++stats->losses;
        }
        stats->goals_against += local_player->stats.goals_against;
        stats->goals_scored += local_player->stats.goals_scored;
    }
}

void score_goal_into(World3D* world, int team, Player* scorer) {
    if (!world || !world->score || team < 0 || team >= SCORE_MAX_TEAMS) return;
    ++world->score->goals_against[team];
    if (scorer && scorer->team_index >= 0 && scorer->team_index < SCORE_MAX_TEAMS)
        ++world->score->goals_scored[scorer->team_index];
}
