// Scores of a running game, statistics of teams, players and the game, and
// the end-of-game rules: a goal limit, or a time limit when no goal limit is
// set.
#pragma once

#include <cstdint>

struct Game;
struct World3D;
struct Ball;
struct Player;

// The score of one level's game: indexed by the team's place in the world's
// team list, with room for every team a world can hold (races and network
// games of eight machines play more than three).
constexpr int SCORE_MAX_TEAMS = 24;

struct ScoreRecord {
    int goals_against[SCORE_MAX_TEAMS] = {};
    int goals_scored[SCORE_MAX_TEAMS] = {};
    int winner = -1;
    double elapsed = 0.0;
};

struct StatsRecord {
    int goals_against = 0;
    int goals_scored = 0;
    int losses = 0;
    int wins = 0;
    int sweeps = 0;
    int shutouts = 0;
};

// Results of the end tests.
constexpr uint8_t SCORE_WON = 1;
constexpr uint8_t SCORE_LOST = 2;
constexpr uint8_t SCORE_GO_ON = 6;

// Goals of the first n teams to 0, no winner, no time played.
void score_reset(int n, ScoreRecord* score);
// The same, at the start of a level.
void score_reset2(int n, ScoreRecord* score);
// A level set-up hook that does nothing.
void score_nothing(void* unused);
void stats_clear(StatsRecord* stats);
// Clears the statistics of every team of the game.
void stats_clear_teams(Game* game);
// Prints the goals of the game's first three teams to the standard output.
void score_print(Game* game, const ScoreRecord* score);

// A ball went into team's goal; the ball's last holder is credited.
void score_goal_against(World3D* world, int team, Ball* ball);
// A goal into team's goal credited directly to a scorer.
void score_goal_into(World3D* world, int team, Player* scorer);
// The goal limit when set; else the most goals against an active team, at
// least 1.
int score_top(World3D* world);
// The end test of every frame: 1 the local player's team has won, 2 it has
// lost, 6 go on.
uint8_t score_check_end(World3D* world);
uint8_t score_check_goal_game(World3D* world);
uint8_t score_check_time_game(World3D* world);
// Adds a decided game to the game record's statistics, once per game.
void score_record_career(World3D* world);
