// Scores and statistics: the two records, counting a goal, the two
// end-of-game rules and the career record of a finished game.
#include "3d_world/score.h"

#include "3d_world/ball.h"
#include "3d_world/goal.h"
#include "3d_world/player.h"
#include "3d_world/power.h"
#include "3d_world/team.h"
#include "3d_world/world.h"
#include "ai/ai.h"
#include "core/game.h"
#include "devices/snd.h"
#include "net/net_hooks.h"

#include <cstdio>

namespace {

// The score whose game has gone into the career statistics: a decided game
// is recorded once, however many frames report its result.
const ScoreRecord* g_recorded = nullptr;

// Teams the score rules look at: the world's (a score holds every team a
// world can have).
int scored_teams(const World3D* world) {
    if (!world->teams) return 0;
    return world->team_count < static_cast<uint32_t>(SCORE_MAX_TEAMS) ? static_cast<int>(world->team_count)
                                                                        : SCORE_MAX_TEAMS;
}

// The local player's team's place in the world's team list, or -1.
int local_team(const World3D* world) {
    if (!local_player) return -1;
    for (int i = 0; world->teams && i < static_cast<int>(world->team_count); ++i)
        if (world->teams[i] && world->teams[i] == local_player->team) return i;
    return -1;
}

bool team_active(const World3D* world, int i) {
    const Team* team = world_team(world, i);
    return team && team->active;
}

void count_against(World3D* world, int i) {
    world->score->goals_against[i] += 1;
    Team* team = world_team(world, i);
    if (!team) return;
    team->stats.goals_against += 1;
    for (uint32_t j = 0; j < team->player_count; ++j)
        if (Player* player = team_player(team, j)) player->stats.goals_against += 1;
}

void count_scored(World3D* world, Player* scorer) {
    const int i = scorer->team_index;
    if (i >= 0 && i < scored_teams(world)) world->score->goals_scored[i] += 1;
    scorer->stats.goals_scored += 1;
    if (scorer->team) scorer->team->stats.goals_scored += 1;
}

void add_game(StatsRecord* stats, bool won, bool shutout, const Player* player) {
    if (won) {
        stats->wins += 1;
        if (shutout) stats->shutouts += 1;
    } else {
        stats->losses += 1;
    }
    if (!player) return;
    stats->goals_against += player->stats.goals_against;
    stats->goals_scored += player->stats.goals_scored;
}

// A team index the world's score keeps.
bool scored_index(const World3D* world, int i) { return world->score && i >= 0 && i < scored_teams(world); }

}  // namespace

void score_reset(int n, ScoreRecord* score) {
    if (!score) return;
    const int count = n < SCORE_MAX_TEAMS ? n : SCORE_MAX_TEAMS;
    for (int i = 0; i < count; ++i) score->goals_against[i] = score->goals_scored[i] = 0;
    score->winner = -1;
    score->elapsed = 0.0;
    // A new game: its result goes into the career once more.
    if (score == g_recorded) g_recorded = nullptr;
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
    for (uint32_t i = 0; i < game->team_count && i < 3; ++i) {
        const Team* team = game_team(game, i);
        if (!team) continue;
        std::printf("Team %s had %i goals scored against them.\n", team->name, score->goals_against[i]);
        std::printf("Team %s scored %i goals.\n", team->name, score->goals_scored[i]);
    }
}

void score_goal_against(World3D* world, int i, Ball* ball) {
    if (!scored_index(world, i)) return;
    count_against(world, i);
    if (Player* scorer = ball ? ball->last_holder : nullptr) {
        count_scored(world, scorer);
        power_give(scorer, 1.0);
        net_credit_goal(scorer->net_id);
    }
    ai_reset_all(world);
}

void score_goal_into(World3D* world, int i, Player* scorer) {
    if (!scored_index(world, i)) return;
    count_against(world, i);
    if (scorer) count_scored(world, scorer);
    goal_show_scores(world);
    if (scorer) power_give(scorer, 1.0);
    ai_reset_all(world);
}

int score_top(World3D* world) {
    if (world->goal_limit) return world->goal_limit;
    int top = 1;
    for (int i = 0; world->score && i < scored_teams(world); ++i)
        if (team_active(world, i) && world->score->goals_against[i] > top) top = world->score->goals_against[i];
    return top;
}

uint8_t score_check_end(World3D* world) {
    return world->goal_limit ? score_check_goal_game(world) : score_check_time_game(world);
}

uint8_t score_check_goal_game(World3D* world) {
    ScoreRecord* score = world->score;
    if (!score) return SCORE_GO_ON;
    const int limit = world->goal_limit;
    const int mine = local_team(world);
    for (int i = 0; i < scored_teams(world); ++i) {
        Team* team = world_team(world, i);
        if (!team || !team->active || score->goals_against[i] < limit) continue;
        team_eliminate(world, team);
        if (i == mine) snd_play("ELIMINATE");
        if (world->active_teams == 2) {
            // The other players hear the ejection; the next ball to reach a
            // faceoff leaves the game.
            if (i != mine) snd_play("EJECTING");
            ball_eject_pending = 1;
        }
        if (world->active_teams == 1 && i != mine) {
            snd_play("WIN_GAME");
            score->winner = mine;
            return SCORE_WON;
        }
    }
    if (local_player && local_player->active) return SCORE_GO_ON;
    // The local player is out: the fewest goals against below the limit wins,
    // the later team on a tie.
    int best = limit;
    for (int i = scored_teams(world) - 1; i >= 0; --i) {
        if (!world_team(world, i) || score->goals_against[i] >= best) continue;
        best = score->goals_against[i];
        score->winner = i;
    }
    return SCORE_LOST;
}

uint8_t score_check_time_game(World3D* world) {
    ScoreRecord* score = world->score;
    if (!score) return SCORE_GO_ON;
    const int mine = local_team(world);
    bool any_active = false;
    for (uint32_t i = 0; world->teams && i < world->team_count; ++i)
        if (world->teams[i] && world->teams[i]->active) any_active = true;
    if (!any_active) {
        if (team_active(world, mine)) snd_play("WIN_GAME");
        score->winner = mine;
        return SCORE_WON;
    }
    if (world->time_limit < 1.0 || score->elapsed < world->time_limit) return SCORE_GO_ON;
    // Time is up: the fewest goals against wins, the earlier team on a tie.
    int winner = -1;
    for (int i = 0; i < scored_teams(world); ++i) {
        if (!world_team(world, i)) continue;
        if (winner < 0 || score->goals_against[i] < score->goals_against[winner]) winner = i;
    }
    score->winner = winner;
    if (winner == mine && mine >= 0) {
        if (team_active(world, mine)) snd_play("WIN_GAME");
        return SCORE_WON;
    }
    if (team_active(world, mine)) {
        team_eliminate(world, world_team(world, mine));
        snd_play("ELIMINATE");
    }
    return SCORE_LOST;
}

void score_record_career(World3D* world) {
    const Game* game = world->game ? world->game : &g_game;
    const ScoreRecord* score = world->score;
    if (game->practice || !score || score == g_recorded) return;
    g_recorded = score;
    const int mine = local_team(world);
    const bool won = mine >= 0 && score->winner == mine;
    const bool shutout = won && mine < SCORE_MAX_TEAMS && score->goals_against[mine] == 0;
    Game* record = world->game ? world->game : &g_game;
    add_game(&record->game_totals, won, shutout, local_player);
    add_game(&record->triad_totals, won, shutout, local_player);
}
