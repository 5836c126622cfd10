// Scores and statistics: the simple operations on the two records.
#include "3d_world/score.h"

#include "3d_world/team.h"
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
