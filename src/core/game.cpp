// The game record, the mode table and the mode runner.
#include "core/game.h"

#include "2d_world/clip_mode.h"
#include "2d_world/ui_mode.h"
#include "3d_world/player.h"
#include "3d_world/team.h"
#include "3d_world/world.h"
#include "3d_world/world_mode.h"
#include "core/err.h"
#include "core/level.h"
#include "core/startup.h"
#include "core/video_world.h"
#include "devices/clock.h"
#include "devices/kbd.h"
#include "net/net_game.h"
#include "net/net_hooks.h"
#include "platform/host/host.h"
#include "platform/kit3d/rw.h"

#include <cstring>

// Drives the game as a state machine over a table of five modes and keeps the teams, levels and
// three-level triad that the modes play through. mode_run_step enters the current mode if needed,
// runs the poll hook and the mode's update, and hands the resulting code to the mode's transition.
// Transitions change game->mode and clear entered, so the next step enters whatever mode is then
// set. level_end closes a level, and game_check_won and game_advance_triad decide how the ladder
// goes on. game_init and mode_build_table must have filled the record before stepping starts.
Game g_game;

namespace {

Game* g_current = nullptr;

// The frame counter of game_count_frame.
struct FrameCount {
    // Negative until the first call of game_count_frame, which takes the start time instead of
    // counting a frame.
    int32_t start_tick = -1;
    int32_t last_tick = 0;
    int32_t frames = 0;
};
FrameCount g_frames;

}  // namespace

void game_set_current(Game* game) { g_current = game; }
Game* game_current() { return g_current; }

// The index must lie below both the record's count and the array's own count; otherwise the result
// is null, so callers may pass an unchecked index if they test the pointer.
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
    // game_load_levels reads levels.count to decide whether older levels must be freed, so the
    // arrays are initialised before any loading.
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
    std::memset(game->palette_a, 0, 768);
    std::memset(game->palette_b, 0, 768);
    game->game_totals = StatsRecord{};
    game->triad_totals = StatsRecord{};
    // A network game's set-up supplies the teams and levels later.
    if (net_game()) return 0;
    // Teams come before levels, because game_load_levels ends by setting up a triad from the first
    // three teams and fails with fewer.
    if (game_load_teams(game, 2) < 0) return -1;
    return game_load_levels(game);
}

int mode_build_table(Game* game) {
    // The block is raw memory: each entry is assigned whole below, which also clears its busy
    // flag. An entry's position must match its MODE_ constant, since game->mode indexes the table
    // directly.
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

// The entry is fetched once, so a transition that changes game->mode does not affect the rest of
// the step. If the 3D update returns RUN_QUIT, the mode becomes MODE_SEQUENCES, yet busy is
// cleared on the 3D entry, and the sequences are entered on the next step.
void mode_run_step(Game* game) {
    if (!game || !game->modes || game->mode > MODE_SEQUENCES) return;
    WorldMode* e = &game->modes[game->mode];
    if (!game->entered) {
        // A nested call made from inside enter arrives here with busy set and returns, so a mode
        // is not entered twice.
        if (e->busy) return;
        e->busy = 1;
        if (e->enter && e->enter(game) < 0) {
            game_shutdown();
            plat_exit(-1);
        }
        game->entered = 1;
        e->busy = 0;
    }
    // The poll hook runs ahead of the update, and any code but RUN_GO_ON ends the step without an
    // update. It is tested before busy, so a nested step during an update can still poll;
    // poll_busy stops the hook from re-entering itself.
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
    // A mode without an update counts as RUN_GO_ON. The transition receives that code too, so it
    // has to ignore it, as mode_transition does. busy stays set until the transition has returned.
    uint8_t code = e->update ? e->update(game) : RUN_GO_ON;
    if (e->transition) e->transition(game, code, e->exit);
    e->busy = 0;
}

// Shared by the 2D, 3D and video modes. RUN_GO_ON and codes above RUN_NO_LEVEL change nothing; any
// other code runs exit, drops the poll hook and makes the next step enter a mode afresh, even if
// game->mode stays the same.
void mode_transition(Game* game, uint8_t code, ModeExitFn exit) {
    if (code == RUN_GO_ON || code > RUN_NO_LEVEL) return;
    // exit runs while the level's worlds still exist; level_end frees the 3D ones afterwards.
    if (exit) exit(game, code);
    game->poll = nullptr;
    game->entered = 0;
    // Worked out before the switch, because level_end overwrites game->mode. Without levels, or
    // from the 2D mode, no level is ended.
    const bool in_world = game->level_count > 0 && (game->mode == MODE_3D || game->mode == MODE_VIDEO);
    Level* level = game_level(game, game->current_level);
    switch (code) {
    case RUN_QUIT:
    case RUN_NO_LEVEL:
        if (in_world) level_end(game, level);
        // These settings must follow level_end, which picks a mode itself and may set won_flag.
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
            // A local player who is no longer active skips the level's remaining worlds.
            // Otherwise, with world_count 3, current_world goes 0, 1, 2 and each starts a world;
            // reaching 3 falls through to the end of the level.
            if (player_is_active(local_player)) {
                level->current_world += 1;
                if (level->current_world < level->world_count) {
                    mode_start_world(game, level, level_world(level, level->current_world));
                    return;
                }
            }
            // The level is played out (or the local player left it): the
            // triad moves on.
            if (!game->practice && !game->expert && !net_game()) {
                // Counted before level_end, whose call of game_check_won needs triad_index to be 3
                // after the last level. Going from 2 to 3 leaves current_level alone, as there is
                // no fourth entry. The level to end was looked up earlier, so changing
                // current_level does not redirect level_end.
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

// Accepts a null level: the per-level clean-up is skipped, but the next mode is still chosen and
// the lights and practice state are still handled.
void level_end(Game* game, Level* level) {
    // The network's end announcement needs the world: it goes first.
    net_level_end();
    if (level) {
        for (uint32_t w = 0; w < level->world_count; ++w) {
            WorldEntry* entry = level_world(level, w);
            if (!entry || entry->type != WORLD_THREED || !entry->world) continue;
            world_free(static_cast<World3D*>(entry->world));
            // Cleared so that a second pass over this level skips the freed world.
            entry->world = nullptr;
        }
        for (uint32_t t = 0; t < level->team_count; ++t) {
            Team* team = level_team(level, t);
            if (!team) continue;
            // Teams and players that dropped out during the level are made active again for the
            // next one.
            team->active = 1;
            for (uint32_t j = 0; j < team->player_count; ++j) {
                if (Player* p = team_player(team, j)) {
                    player_reset(p);
                    p->active = 1;
                }
            }
        }
    }
    // Expert, practice and network games cannot win the ladder here and go back to the 2D mode.
    const uint8_t decided = (!game->expert && !game->practice && !net_game()) ? game_check_won(game) : RUN_GO_ON;
    if (decided == RUN_WON) {
        game->mode = MODE_SEQUENCES;
        game->won_flag = 1;
        game->sequence_flag = 0;
    } else {
        game->mode = MODE_2D;
    }
    game->entered = 0;
    if (Scene* scene = rw_scene_default()) rw_scene_for_all_lights(scene, rw_light_destroy);
    // The practice flag must still be set at this point: current_level returns to the triad's
    // pending level before the flag is cleared below.
    if (game->practice && game->triad_index < 3) game->current_level = game->triad_levels[game->triad_index];
    // A practice match is one match: the next game of the triad counts again,
    // and the player drives its own cycle again after the computer drove it.
    if (game->practice) {
        game->practice = 0;
        if (local_player) local_player->control = CONTROL_LOCAL;
    }
}

namespace {

// The local player's team and its place on the ladder, or -1.
int local_team_index() {
    return (local_player && local_player->team) ? local_player->team->game_index : -1;
}

// The triad level's score names the local player's team as winner.
bool local_team_won(const Game* game, int i) {
    // The winner is compared with the player's team_index, not with the ladder place that
    // local_team_index returns.
    const ScoreRecord* score = game->triad_scores[i];
    return score && local_player && score->winner == local_player->team_index;
}

// Points into the level itself, so the result is valid only as long as that level;
// game_free_levels clears triad_scores for this reason.
ScoreRecord* level_score(Game* game, uint32_t index) {
    Level* level = game_level(game, index);
    return level ? &level->score : nullptr;
}

// Gives a team its players; false when one cannot be made.
bool give_players(Team* team) { return team && team_create_players(team) == 0; }

}  // namespace

// Won needs all of these: three levels played, the local team last in the ladder array, at least
// two wins, and one of them on the level with the team's own index. With 8 teams, that means team
// 7 winning on level 7.
uint8_t game_check_won(Game* game) {
    const int mine = local_team_index();
    if (game->triad_index < 3 || mine < 0 || game->team_count == 0) return RUN_GO_ON;
    if (static_cast<uint32_t>(mine) < game->team_count - 1) return RUN_GO_ON;
    if (game->triad_totals.wins < 2 || game->expert || game->practice) return RUN_GO_ON;
    for (int i = 0; i < 3; ++i)
        if (local_team_won(game, i) && game->triad_levels[i] == static_cast<uint32_t>(mine)) return RUN_WON;
    return RUN_GO_ON;
}

// Starts the triad on levels 0, 1 and 2. Fewer than three teams may be asked for, leaving the
// other slots null, but three levels are needed in any case.
int game_set_triad(Game* game, uint32_t team_count) {
    game->triad_totals = StatsRecord{};
    if (team_count > 3) {
        err_log("Game", "Too many teams for triad");
        return -1;
    }
    if (team_count > game->team_count || game->level_count < 3) {
        err_log("Game", "Not enough full levels for triad");
        return -1;
    }
    for (uint32_t i = 0; i < 3; ++i) {
        game->triad_levels[i] = i;
        game->triad_teams[i] = nullptr;
    }
    game->triad_team_count = team_count;
    for (uint32_t i = 0; i < team_count; ++i) {
        game->triad_teams[i] = game_team(game, i);
        if (!give_players(game->triad_teams[i])) return -1;
    }
    for (uint32_t i = 0; i < 3; ++i) game->triad_scores[i] = level_score(game, i);
    game->triad_index = 0;
    game->current_level = 0;
    return 0;
}

// Replaces the triad's teams but not its levels. Only the first triad_team_count choices count,
// clamped to 1..3, so with a count of 2 the third is ignored. The new teams get their players
// before triad_teams changes, so a failure there leaves the old line-up in place.
int game_set_triad_teams(Game* game, uint32_t a, uint32_t b, uint32_t c) {
    const uint32_t chosen[3] = {a, b, c};
    Team* teams[3] = {nullptr, nullptr, nullptr};
    const uint32_t used = game->triad_team_count < 1 ? 1 : (game->triad_team_count > 3 ? 3 : game->triad_team_count);
    for (uint32_t i = 0; i < used; ++i) {
        teams[i] = game_team(game, chosen[i]);
        if (!teams[i] || !give_players(teams[i])) return -1;
    }
    for (uint32_t i = 0; i < used; ++i) {
        Team* old = game->triad_teams[i];
        // A team chosen again keeps its players; only teams that leave the triad lose them.
        if (!old || old == teams[0] || old == teams[1] || old == teams[2]) continue;
        // local_player would dangle once its team's players are freed; player_select_local sets it
        // again at the end.
        if (local_player && local_player->team == old) local_player = nullptr;
        team_free_players(old);
    }
    for (uint32_t i = 0; i < 3; ++i) game->triad_teams[i] = teams[i];
    return player_select_local(game, static_cast<int>(a), 0);
}

// Gives the ladder place that game_advance_triad hands to the local player. From place 4, fewer
// than two wins give 4, two give 5 and three give 6; with 6 teams the last place is 5, so three
// wins also give 5.
uint32_t game_next_opponent(Game* game) {
    const int mine = local_team_index();
    if (mine < 0) return 0;
    const uint32_t t = static_cast<uint32_t>(mine);
    const int wins = game->triad_totals.wins;
    if (wins < 2) return t;
    const uint32_t next = t + (wins == 2 ? 1 : 2);
    const uint32_t top = game->team_count > 0 ? game->team_count - 1 : 0;
    return next < top ? next : top;
}

uint8_t game_advance_triad(Game* game) {
    // Taken first, since it reads local_player, which is cleared further down.
    const uint32_t next = game_next_opponent(game);
    const int wins = game->triad_totals.wins;
    if (wins == 3) {
        game->triad_totals.sweeps += 1;
        game->game_totals.sweeps += 1;
    }
    const int mine = local_team_index();
    const uint32_t local = mine < 0 ? 0 : static_cast<uint32_t>(mine);
    uint32_t top = local;
    bool home = false;
    for (int i = 0; i < 3; ++i) {
        if (local_team_won(game, i) && game->triad_levels[i] == local) home = true;
        if (game->triad_levels[i] > top) top = game->triad_levels[i];
    }
    if (game->team_count > 0 && local >= game->team_count - 1 && wins > 1 && home) return RUN_WON;
    // Levels already won are swapped for higher ones, except the level of the next team. From
    // place 0 with levels 0, 1, 2 and wins on 0 and 1, next is 1: level 0 becomes 3 and the triad
    // is 3, 1, 2. The win test must precede the score update, which repoints triad_scores[i].
    for (int i = 0; i < 3; ++i) {
        if (wins > 1 && local_team_won(game, i) && game->triad_levels[i] != next && top + 1 < game->team_count &&
            top + 1 < game->level_count) {
            top += 1;
            game->triad_levels[i] = top;
        }
        game->triad_scores[i] = level_score(game, game->triad_levels[i]);
    }
    // The next team's own level has to be in the triad, so it displaces the highest one if absent:
    // 3, 4, 5 with next 2 becomes 3, 4, 2.
    if (game->triad_levels[0] != next && game->triad_levels[1] != next && game->triad_levels[2] != next) {
        int largest = 0;
        for (int i = 1; i < 3; ++i)
            if (game->triad_levels[i] > game->triad_levels[largest]) largest = i;
        game->triad_levels[largest] = next;
        game->triad_scores[largest] = level_score(game, next);
    }
    for (Team* team : game->triad_teams)
        if (team) team_free_players(team);
    // A level's index doubles as the ladder index of a team, so each level brings in the team of
    // the same number.
    for (uint32_t level : game->triad_levels)
        if (Team* team = game_team(game, level))
            if (!give_players(team)) return RUN_FATAL;
    local_player = nullptr;
    if (player_select_local(game, static_cast<int>(next), 0) < 0) return RUN_FATAL;
    game->triad_teams[0] = local_player->team;
    // The local team holds slot 0 and the others follow in level order: levels 3, 1, 2 with next 1
    // give teams 1, 3, 2 when the triad has three teams.
    uint32_t k = 1;
    for (int i = 0; i < 3 && k < game->triad_team_count && k < 3; ++i) {
        if (game->triad_levels[i] == next) continue;
        Team* team = game_team(game, game->triad_levels[i]);
        if (!give_players(team)) return RUN_FATAL;
        game->triad_teams[k++] = team;
    }
    game->triad_index = 0;
    game->current_level = game->triad_levels[0];
    return RUN_GO_ON;
}

// Expects the teams to be loaded already. The script has to run before game_set_triad, which
// checks level_count and takes pointers to the scores inside the new levels.
int game_load_levels(Game* game) {
    if (game->levels.count > 0 || game->level_count > 0) game_free_levels(game);
    game->kind = 1;
    game->game_totals = StatsRecord{};
    game->triad_totals = StatsRecord{};
    if (game_run_script(game) < 0) return -1;
    if (game_set_triad(game, 3) < 0) return -1;
    player_select_local(game, 0, 0);
    game->current_level = 0;
    return game_check_complete(game);
}

// Starting over means reloading the levels, which also zeroes both totals and returns to level 0.
// Practice, expert and network games are left untouched.
void game_new(Game* game) {
    if (game->practice || game->expert || net_game()) return;
    game_load_levels(game);
}

void game_free_teams(Game* game) {
    if (game->teams.items || game->teams.count > 0) {
        team_free_all(game);
        array_ptr_free(&game->teams);
    }
    game->team_count = 0;
    for (Team*& t : game->triad_teams) t = nullptr;  // they were the game's teams
    local_player = nullptr;
}

void game_free_levels(Game* game) {
    for (int i = 0; i < game->levels.count; ++i) {
        level_free(array_ptr_at<Level>(&game->levels, i));
        array_ptr_set(&game->levels, i, nullptr);
    }
    // With the count at 0, game_level returns null for every index.
    game->level_count = 0;
    game->current_level = 0;
    array_ptr_free(&game->levels);
    for (ScoreRecord*& s : game->triad_scores) s = nullptr;  // they lay inside the levels
    local_player = nullptr;
}

// Leaves entered as it is, so mode_level_enter runs only once that flag is clear, as it is after
// mode_transition.
int game_enter_level_mode(Game* game) {
    if (!game) return -1;
    game->mode = MODE_LEVEL;
    return 0;
}

void game_free_modes(Game* game) {
    mem_free(game->modes);
    // A null table makes mode_run_step return at once.
    game->modes = nullptr;
}

// ---- timing over the game clock ----------------------------------------------

int game_ticks_to_bios() { return static_cast<int>(clock_now() * 0.20222223); }

// One tick is a ninetieth of a second, about 11.1 ms. The result is cut, not rounded: 90 ticks
// give 999.
int game_ticks_to_ms() { return static_cast<int>(clock_now() * 11.111111); }

// Ten calls give 9 frames, matching the nine intervals between start_tick and last_tick.
void game_count_frame() {
    const int32_t now = clock_now();
    if (g_frames.start_tick < 0) {
        g_frames.start_tick = now;
    } else {
        ++g_frames.frames;
    }
    g_frames.last_tick = now;
}

// Blocks the caller and idles the clock meanwhile. At 90 ticks a second, 2.0 seconds sets the
// limit 180 ticks ahead, and the loop ends once the clock has passed it. Returns 0 without waiting
// when the clock has not been started.
int game_wait_seconds(double seconds) {
    if (!clock_is_started()) return 0;
    const int32_t until = clock_now() + static_cast<int32_t>(seconds * 90.0);
    while (clock_now() <= until) clock_idle();
    return 1;
}
