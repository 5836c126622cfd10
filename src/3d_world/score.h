// Scores of a running game and statistics of teams, players and the game.
#pragma once

struct ScoreRecord {
    int goals_against[3] = {0, 0, 0};
    int goals_scored[3] = {0, 0, 0};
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
