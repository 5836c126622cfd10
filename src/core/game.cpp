// The game record, the mode table and the mode runner.
#include "core/game.h"

#include "2d_world/clip_mode.h"
#include "2d_world/ui_mode.h"
#include "3d_world/player.h"
#include "3d_world/team.h"
#include "3d_world/world_mode.h"
#include "core/err.h"
#include "core/level.h"
#include "core/startup.h"
#include "core/video_world.h"
#include "devices/clock.h"
#include "devices/kbd.h"
#include "net/net_game.h"
#include "platform/host/host.h"

#include <cstring>

Game g_game;

namespace {

Game* g_current = nullptr;

// The frame counter of game_count_frame.
struct FrameCount {
    int32_t start_tick = -1;
    int32_t last_tick = 0;
    int32_t frames = 0;
};
FrameCount g_frames;

}  // namespace

void game_set_current(Game* game) { g_current = game; }
Game* game_current() { return g_current; }

Level* game_level(Game* game, uint32_t index) {
    if (!game || index >= game->level_count || static_cast<int>(index) >= game->levels.count) return nullptr;
    return array_ptr_at<Level>(&game->levels, static_cast<int>(index));
}

Team* game_team(Game* game, uint32_t index) {
    if (!game || index >= game->team_count || static_cast<int>(index) >= game->teams.count) return nullptr;
    return array_ptr_at<Team>(&game->teams, static_cast<int>(index));
}

int game_init(Game* game) {
    game->practice = game->expert = 0;
    game->level_count = 0;
    game->team_count = 0;
    game->current_level = 0;
    array_ptr_init(&game->levels);
    array_ptr_init(&game->teams);
    game->modes = nullptr;
    for (int i = 0; i < 3; ++i) {
        game->triad_levels[i] = static_cast<uint32_t>(i);
        game->triad_teams[i] = nullptr;
        game->triad_scores[i] = nullptr;
    }
    game->triad_index = 0;
    game->won_flag = 0;
    game->sequence_flag = 1;
    game->palette_a = static_cast<uint8_t*>(mem_try_get(768));
    game->palette_b = static_cast<uint8_t*>(mem_try_get(768));
    if (!game->palette_a || !game->palette_b) {
        err_log("Game", "Out of memory!");
        return -1;
    }
    game->game_totals = StatsRecord{};
    game->triad_totals = StatsRecord{};
    return 0;
}

int mode_build_table(Game* game) {
    auto* modes = static_cast<WorldMode*>(mem_try_get(5 * sizeof(WorldMode)));
    if (!modes) {
        err_log("Game play initialization", "Out of memory");
        return -1;
    }
    modes[MODE_LEVEL] = {mode_level_enter, mode_level_update, mode_level_transition, nullptr, 0};
    modes[MODE_2D] = {ui_mode_enter, ui_mode_frame, mode_transition, ui_mode_exit, 0};
    modes[MODE_3D] = {world_mode_enter, world_mode_frame, mode_transition, world_mode_exit, 0};
    modes[MODE_VIDEO] = {mode_video_enter, mode_video_update, mode_transition, mode_video_exit, 0};
    modes[MODE_SEQUENCES] = {clip_mode_enter, clip_mode_frame, clip_mode_transition, clip_mode_exit, 0};
    game->modes = modes;
    game->poll_busy = 0;
    game->poll = nullptr;
    game->mode = MODE_SEQUENCES;
    game->entered = 0;
    std::strcpy(game->world2d_name, "2dw1");
    game_set_current(game);
    return 0;
}

void mode_run_step(Game* game) {
    if (!game || !game->modes || game->mode > MODE_SEQUENCES) return;
    WorldMode* e = &game->modes[game->mode];
    if (!game->entered) {
        if (e->busy) return;
        e->busy = 1;
        if (e->enter && e->enter(game) < 0) {
            game_shutdown();
            plat_exit(-1);
        }
        game->entered = 1;
        e->busy = 0;
    }
    if (!game->poll_busy && game->poll) {
        game->poll_busy = 1;
        uint8_t code = game->poll(game);
        if (code != RUN_GO_ON && e->transition) {
            e->transition(game, code, e->exit);
            game->poll_busy = 0;
            return;
        }
        game->poll_busy = 0;
    }
    if (e->busy) return;
    e->busy = 1;
    uint8_t code = e->update ? e->update(game) : RUN_GO_ON;
    if (e->transition) e->transition(game, code, e->exit);
    e->busy = 0;
}

void mode_transition(Game* game, uint8_t code, ModeExitFn exit) {
    if (code == RUN_GO_ON || code > RUN_NO_LEVEL) return;
    if (exit) exit(game, code);
    game->poll = nullptr;
    game->entered = 0;
    const bool in_world = game->level_count > 0 && (game->mode == MODE_3D || game->mode == MODE_VIDEO);
    Level* level = game_level(game, game->current_level);
    switch (code) {
    case RUN_QUIT:
    case RUN_NO_LEVEL:
        if (in_world) level_end(game, level);
        game->mode = MODE_SEQUENCES;
        game->won_flag = 0;
        game->sequence_flag = 0;
        break;
    case RUN_WON:
    case RUN_LOST:
    case RUN_LEAVE_LEVEL:
        kbd_clear_buffer();
        err_clear_screen();
        if (in_world) level_end(game, level);
        break;
    case RUN_NEXT:
        kbd_clear_buffer();
        if (in_world && level) {
            if (player_is_active(local_player)) {
                level->current_world += 1;
                if (level->current_world < level->world_count) {
                    mode_start_world(game, level, level_world(level, level->current_world));
                    return;
                }
            } else if (!game->practice && !game->expert && !net_game()) {
                game->triad_index += 1;
                if (game->triad_index < 3) game->current_level = game->triad_levels[game->triad_index];
            }
            level_end(game, level);
        }
        break;
    case RUN_FATAL:
        if (in_world) level_end(game, level);
        game_shutdown();
        plat_exit(-1);
    default: break;
    }
}

void level_end(Game* game, Level* level) {
    if (level) {
        for (uint32_t t = 0; t < level->team_count; ++t) {
            auto* team = static_cast<Team*>(array_ptr_get(&level->teams, static_cast<int>(t)));
            if (!team) continue;
            team->active = 1;
            for (uint32_t j = 0; j < team->player_count; ++j)
                if (Player* p = team_player(team, j)) p->active = 1;
        }
    }
    const uint8_t decided = (!game->expert && !game->practice && !net_game()) ? game_check_won(game) : RUN_GO_ON;
    if (decided == RUN_WON) {
        game->mode = MODE_SEQUENCES;
        game->won_flag = 1;
        game->sequence_flag = 0;
    } else {
        game->mode = MODE_2D;
    }
    game->entered = 0;
    if (game->practice && game->triad_index < 3) game->current_level = game->triad_levels[game->triad_index];
}

uint8_t game_check_won(Game* game) {
    if (game->triad_index < 3 || !local_player || !local_player->team) return RUN_GO_ON;
    const Team* mine = local_player->team;
    if (game->team_count == 0 || static_cast<uint32_t>(mine->game_index) < game->team_count - 1) return RUN_GO_ON;
    if (game->triad_totals.wins < 2 || game->expert || game->practice) return RUN_GO_ON;
    for (int i = 0; i < 3; ++i) {
        const ScoreRecord* score = game->triad_scores[i];
        if (score && score->winner == local_player->team_index &&
            game->triad_levels[i] == static_cast<uint32_t>(mine->game_index))
            return RUN_WON;
    }
    return RUN_GO_ON;
}

int game_enter_level_mode(Game* game) {
    if (!game) return -1;
    game->mode = MODE_LEVEL;
    return 0;
}

void game_free_modes(Game* game) {
    mem_free(game->modes);
    game->modes = nullptr;
}

// ---- timing over the game clock ----------------------------------------------

int game_ticks_to_bios() { return static_cast<int>(clock_now() * 0.20222223); }

int game_ticks_to_ms() { return static_cast<int>(clock_now() * 11.111111); }

void game_count_frame() {
    const int32_t now = clock_now();
    if (g_frames.start_tick < 0) {
        g_frames.start_tick = now;
    } else {
        ++g_frames.frames;
    }
    g_frames.last_tick = now;
}

int game_wait_seconds(double seconds) {
    if (!clock_is_started()) return 0;
    const int32_t until = clock_now() + static_cast<int32_t>(seconds * 90.0);
    while (clock_now() <= until) clock_idle();
    return 1;
}
