// The game record and the mode runner: the body of the main loop.
#pragma once

#include "3d_world/score.h"
#include "core/mem.h"

#include <cstdint>

struct Game;
struct Level;
struct Team;
struct World2D;

// Runner codes, as the modes return them.
constexpr uint8_t RUN_QUIT = 0;         // the menus ask to quit: closing sequence
constexpr uint8_t RUN_WON = 1;          // the end-of-game test: won
constexpr uint8_t RUN_LOST = 2;         // the end-of-game test: lost
constexpr uint8_t RUN_NEXT = 3;         // world or menus finished: next world, or the level ends
constexpr uint8_t RUN_LEAVE_LEVEL = 4;  // the level is given up, or level mode finds no world
constexpr uint8_t RUN_FATAL = 5;        // fatal error: shut down, exit with -1
constexpr uint8_t RUN_GO_ON = 6;
constexpr uint8_t RUN_NO_LEVEL = 7;     // level mode finds no level: closing sequence

// The five modes.
constexpr uint8_t MODE_LEVEL = 0;
constexpr uint8_t MODE_2D = 1;
constexpr uint8_t MODE_3D = 2;
constexpr uint8_t MODE_VIDEO = 3;
constexpr uint8_t MODE_SEQUENCES = 4;

using ModeExitFn = void (*)(Game* game, uint8_t code);

struct WorldMode {
    int (*enter)(Game* game) = nullptr;
    uint8_t (*update)(Game* game) = nullptr;
    void (*transition)(Game* game, uint8_t code, ModeExitFn exit) = nullptr;
    ModeExitFn exit = nullptr;
    int busy = 0;
};

constexpr int GAME_PATH_CHARS = 80;  // folder paths hold at most 79 characters

struct Game {
    uint8_t kind = 0;  // 0 none, 1 from the game script, 2 network game
    PtrArray levels;   // Level pointers
    uint32_t triad_levels[3] = {0, 0, 0};
    Team* triad_teams[3] = {nullptr, nullptr, nullptr};
    uint32_t triad_team_count = 0;
    ScoreRecord* triad_scores[3] = {nullptr, nullptr, nullptr};
    uint32_t triad_index = 0;
    int sequence_flag = 1;  // 1 opening sequence, 0 closing sequence
    int won_flag = 0;
    uint32_t level_count = 0;
    uint32_t current_level = 0;
    PtrArray teams;  // Team pointers; the index is the team's place on the ladder
    uint32_t team_count = 0;
    uint8_t mode = MODE_SEQUENCES;
    int entered = 0;
    WorldMode* modes = nullptr;
    int poll_busy = 0;
    uint8_t (*poll)(Game* game) = nullptr;
    StatsRecord game_totals;
    StatsRecord triad_totals;
    World2D* world2d = nullptr;
    char world2d_name[52] = "";
    uint8_t* palette_a = nullptr;  // 768 bytes each
    uint8_t* palette_b = nullptr;
    char model_path[GAME_PATH_CHARS] = "";
    char video_path[GAME_PATH_CHARS] = "";
    char config_path[GAME_PATH_CHARS] = "";
    char driver_path[GAME_PATH_CHARS] = "";
    int practice = 0;
    int expert = 0;
};

// The one game record.
extern Game g_game;

// Entry and command line.
void game_main(int argc, char** argv);
void game_parse_command_line(int argc, char** argv);
int game_find_option(int argc, char** argv, const char* option, char* value, int value_size);
void* game_begin_world_hook(int);
void game_end_world_hook(void* handle);
int game_always_true();
// The name -PlayerName gave (at most 50 characters, '~' read as a space).
extern char net_player_name[51];

// Game record and runner.
int game_init(Game* game);
int mode_build_table(Game* game);
void mode_run_step(Game* game);
void mode_transition(Game* game, uint8_t code, ModeExitFn exit);
int game_enter_level_mode(Game* game);
void level_end(Game* game, Level* level);
uint8_t game_check_won(Game* game);
int game_load_levels(Game* game);
void game_new(Game* game);
int game_set_triad(Game* game, uint32_t team_count);
int game_set_triad_teams(Game* game, uint32_t a, uint32_t b, uint32_t c);
uint32_t game_next_opponent(Game* game);
uint8_t game_advance_triad(Game* game);
void game_free_modes(Game* game);
void game_free_teams(Game* game);
void game_free_levels(Game* game);
void game_set_current(Game* game);
Game* game_current();
Level* game_level(Game* game, uint32_t index);
Team* game_team(Game* game, uint32_t index);

// Timing over the game clock.
int game_ticks_to_bios();
int game_ticks_to_ms();
void game_count_frame();
int game_wait_seconds(double seconds);
