// Levels and their worlds: the game scripts, the completeness check, the
// builders the network set-up shares, and level mode.
#include "core/level.h"

#include "3d_world/player.h"
#include "3d_world/score.h"
#include "3d_world/team.h"
#include "core/err.h"
#include "core/game.h"
#include "3d_world/weapon.h"
#include "3d_world/world.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Numbers of the game scripts: whole numbers in the int range (anything else
// fails the statement).
long long decimal(const char* text) { return script_arg_int(text); }

// An index as the scripts give it, compared without sign: a negative index is
// as bad as one past the end.
bool index_below(long long value, uint32_t count) { return value >= 0 && value < static_cast<long long>(count); }

// Copies a name into a field of LEVEL_NAME_CHARS characters; a longer name is
// refused, since a cut name would name another resource.
bool copy_name(char* field, const char* name, const char* caption, const char* what) {
    const size_t n = std::strlen(name ? name : "");
    if (n > static_cast<size_t>(LEVEL_NAME_CHARS)) {
        err_log(caption, (std::string(what) + " name longer than 50 characters: " + std::string(name).substr(0, 60)).c_str());
        return false;
    }
    // The copy includes the closing zero, so a field needs room for LEVEL_NAME_CHARS + 1 bytes.
    std::memcpy(field, name, n + 1);
    return true;
}

// The cast holds because game_run_script and game_load_teams pass the Game as the script's user
// pointer; running these commands with any other pointer would break them.
Game* game_of(ScriptState* state) { return static_cast<Game*>(state->user); }

void free_level_array(Game* game) {
    // A slot may still be empty when the script never described that level; level_free accepts
    // null.
    for (int i = 0; i < game->levels.count; ++i) level_free(array_ptr_at<Level>(&game->levels, i));
    array_ptr_free(&game->levels);
}

// game (level count)
int cmd_game(ScriptState* state, int16_t argc, char** argv) {
    Game* game = game_of(state);
    if (argc < 1) {
        err_log("Game Script", "Not enough args in game command");
        return 0;
    }
    const long long count = decimal(argv[0]);
    // A number that could not be read is known only from this flag, so it is tested before the
    // value is used.
    if (state->bad_number) return 0;
    if (count < 1) {
        err_log("Game Script", "Too few levels");
        return 0;
    }
    // Refused before anything changes, so the game keeps the levels it had.
    if (count > ARRAY_MAX_COUNT) {
        err_log("Game Script", "Too many levels");
        return 0;
    }
    // The new array is built aside, so running out of memory here also leaves the game with its
    // old levels.
    PtrArray levels;
    array_ptr_init(&levels);
    if (!array_ptr_resize(&levels, static_cast<int>(count))) {
        err_log("Game", "Could not malloc space for game levels");
        return 0;
    }
    free_level_array(game);
    // The game takes over the array's storage, so the local copy must not be freed. The slots wait
    // for the level lines, which therefore have to follow the game line.
    game->levels = levels;
    game->level_count = static_cast<uint32_t>(count);
    game->current_level = 0;
    stats_clear_teams(game);
    return 1;
}

// level (index, world count, team count, song, sample bank)
int cmd_level(ScriptState* state, int16_t argc, char** argv) {
    Game* game = game_of(state);
    if (argc < 5) {
        err_log("Game Script", "Not enough args in level command");
        return 0;
    }
    const long long index = decimal(argv[0]);
    const long long worlds = decimal(argv[1]);
    const long long teams = decimal(argv[2]);
    if (state->bad_number) return 0;
    // The index must lie within the count the game line gave: with 4 levels, 0 to 3 pass.
    if (!index_below(index, game->level_count) || index >= game->levels.count) {
        err_log("Level", "Bad level index specified in script");
        return 0;
    }
    auto* level = static_cast<Level*>(mem_try_get(sizeof(Level)));
    if (!level) {
        err_log("Level", "Could not malloc space for game level");
        return 0;
    }
    level->goal_limit = 3;
    level->time_limit = 0.0;
    level->current_world = 0;
    level->world_clumps[0] = level->world_clumps[1] = nullptr;
    // Both arrays are initialized before anything can fail, so level_free can take a half-built
    // level on every error path below.
    array_ptr_init(&level->worlds);
    array_ptr_init(&level->teams);
    // The checks run as one chain and the first failure skips the rest, which leaves a single
    // place to free the level.
    bool ok = true;
    if (worlds < 1) {
        err_log("Game Script", "Too few worlds in level");
        ok = false;
    } else if (worlds > ARRAY_MAX_COUNT || !array_ptr_resize(&level->worlds, static_cast<int>(worlds))) {
        err_log("Level", "Could not malloc space for game worlds");
        ok = false;
    } else if (teams < 1 || teams > static_cast<long long>(LEVEL_MAX_TEAMS)) {
        err_log("Game Script", "Bad number of teams in level");
        ok = false;
    } else if (!array_ptr_resize(&level->teams, static_cast<int>(teams))) {
        err_log("Game", "Could not malloc space for level teams");
        ok = false;
    } else {
        // The second name is copied only if the first one fitted, so at most one error is logged.
        ok = copy_name(level->song, argv[3], "Game Script", "Song") &&
             copy_name(level->sample_bank, argv[4], "Game Script", "Sample bank");
    }
    if (!ok) {
        level_free(level);
        return 0;
    }
    // The counts are set only now that the arrays have been given the same sizes.
    level->world_count = static_cast<uint32_t>(worlds);
    level->team_count = static_cast<uint32_t>(teams);
    score_reset(static_cast<int>(teams), &level->score);
    // A second line for the same index replaces the level it described.
    level_free(array_ptr_at<Level>(&game->levels, static_cast<int>(index)));
    // From here the game owns the level, and free_level_array releases it.
    array_ptr_set(&game->levels, static_cast<int>(index), level);
    return 1;
}

// world (level, index, THREED or VIDEO, script [, gadget count, gadget script])
int cmd_world(ScriptState* state, int16_t argc, char** argv) {
    Game* game = game_of(state);
    if (argc < 4) {
        err_log("Game Script", "Not enough args in world command");
        return 0;
    }
    const long long level_index = decimal(argv[0]);
    const long long index = decimal(argv[1]);
    if (state->bad_number) return 0;
    if (!index_below(level_index, game->level_count) || level_index >= game->levels.count) {
        err_log("World", "Bad level index specified in script");
        return 0;
    }
    Level* level = array_ptr_at<Level>(&game->levels, static_cast<int>(level_index));
    // A world line has to come after the level line of its level; until then the slot is empty.
    if (!level) {
        err_log("Game Script", "Level in world command not initialized");
        return 0;
    }
    if (!index_below(index, level->world_count) || index >= level->worlds.count) {
        err_log("World", "Bad world index specified in script");
        return 0;
    }
    uint8_t type;
    // The type must be written in capitals exactly as here; anything else is logged and refused.
    if (std::strcmp(argv[2], "THREED") == 0) {
        type = WORLD_THREED;
    } else if (std::strcmp(argv[2], "VIDEO") == 0) {
        type = WORLD_VIDEO;
    } else {
        err_log_unrecognized("Game", argv[2]);
        return 0;
    }
    auto* entry = static_cast<WorldEntry*>(mem_try_get(sizeof(WorldEntry)));
    if (!entry) {
        err_log("Level", "Could not malloc space for game world");
        return 0;
    }
    // The entry starts without a world and without gadgets, which is also how a video world or a
    // line of four arguments leaves it.
    entry->type = type;
    entry->world = nullptr;
    entry->gadget_count = 0;
    entry->gadget_script[0] = '\0';
    bool ok = copy_name(entry->script, argv[3], "Game Script", "World script");
    // The gadget count and script are taken only as a pair and only for a 3D world; a line with
    // the count alone is accepted, and the count is ignored.
    if (ok && type == WORLD_THREED && argc >= 6) {
        const long long gadgets = decimal(argv[4]);
        // A negative count is taken as none, so -4 gives 0, and the upper bound keeps the cast to
        // int in range.
        entry->gadget_count = gadgets < 0 ? 0 : (gadgets > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(gadgets));
        ok = copy_name(entry->gadget_script, argv[5], "Game Script", "Gadget script");
    }
    if (!ok) {
        mem_free(entry);
        return 0;
    }
    // A second line for the same world replaces the entry it described.
    mem_free(array_ptr_get(&level->worlds, static_cast<int>(index)));
    // The level owns the entry from here, and level_free releases it.
    array_ptr_set(&level->worlds, static_cast<int>(index), entry);
    return 1;
}

// game_teams (team count)
int cmd_game_teams(ScriptState* state, int16_t argc, char** argv) {
    Game* game = game_of(state);
    if (argc < 1) {
        err_log("Game Script", "Not enough args in game command");
        return 0;
    }
    const long long count = decimal(argv[0]);
    if (state->bad_number) return 0;
    if (count < 1 || count > static_cast<long long>(LEVEL_MAX_TEAMS)) {
        // Refused: the count the game had stays.
        err_log("Game Script", "Bad number of teams");
        return 0;
    }
    // Only the number is stored; game_load_teams makes the teams after the script has run.
    game->team_count = static_cast<uint32_t>(count);
    return 1;
}

}  // namespace

const ScriptCommand game_script_commands[GAME_SCRIPT_COMMANDS] = {
    {cmd_game, "game"},
    {cmd_level, "level"},
    {cmd_world, "world"},
};

const ScriptCommand game_team_script_commands[GAME_TEAM_SCRIPT_COMMANDS] = {
    {cmd_game_teams, "game_teams"},
};

WorldEntry* level_world(Level* level, uint32_t index) {
    // Null for a missing level, an index out of range or a slot not yet described, so callers can
    // walk a level and test one pointer.
    if (!level || index >= level->world_count || static_cast<int>(index) >= level->worlds.count) return nullptr;
    return array_ptr_at<WorldEntry>(&level->worlds, static_cast<int>(index));
}

World3D* level_world3d(const WorldEntry* entry) {
    // Null also for a video world and for a 3D world that has not been created, which lets the
    // loops below skip both with one test.
    return entry && entry->type == WORLD_THREED ? static_cast<World3D*>(entry->world) : nullptr;
}

Team* level_team(Level* level, uint32_t index) {
    // team_count may be smaller than the array, because level_setup_teams can cut it; the slots
    // beyond it are then out of reach through this function.
    if (!level || index >= level->team_count || static_cast<int>(index) >= level->teams.count) return nullptr;
    return array_ptr_at<Team>(&level->teams, static_cast<int>(index));
}

int game_run_script(Game* game) {
    ScriptError error;
    // The commands write straight into the game as they run, so a script that fails midway leaves
    // behind what its earlier lines set.
    if (script_run_resource("gamescr", game, game_script_commands, GAME_SCRIPT_COMMANDS, &error) != SCRIPT_OK) {
        err_log("gamescr", "Couldn't parse script");
        err_log("gamescr", script_error_line(error).c_str());
        return -1;
    }
    return 0;
}

int game_load_teams(Game* game, int players_per_team) {
    // The old teams go before the script runs, since the script replaces the count that belongs to
    // them.
    if (game->team_count > 0 || game->teams.count > 0) game_free_teams(game);
    ScriptError error;
    if (script_run_resource("gteamscr", game, game_team_script_commands, GAME_TEAM_SCRIPT_COMMANDS, &error) !=
        SCRIPT_OK) {
        err_log("gteamscr", "Couldn't parse script");
        err_log("gteamscr", script_error_line(error).c_str());
        return -1;
    }
    array_ptr_init(&game->teams);
    if (!array_ptr_resize(&game->teams, static_cast<int>(game->team_count))) {
        err_log("Game", "Could not malloc space for game teams");
        return -1;
    }
    for (uint32_t i = 0; i < game->team_count; ++i) {
        auto* team = static_cast<Team*>(mem_try_get(sizeof(Team)));
        if (!team) {
            err_log("Teams", "Out of memory error while initializing teams.");
            return -1;
        }
        // Stored before it is loaded, so a team whose load fails can still be reached through the
        // game and is not lost.
        array_ptr_set(&game->teams, static_cast<int>(i), team);
        if (team_load(team, static_cast<int>(i), players_per_team) < 0) return -1;
    }
    return 0;
}

int game_check_complete(Game* game) {
    // The first team is tested before player_select_first is called; the remaining teams are
    // checked at the end.
    if (!game_team(game, 0) || game->levels.count == 0 || !game->levels.items) {
        err_log("Game", "Game wasn't fully described.");
        return -1;
    }
    if (player_select_first(game) < 0) return -1;
    for (uint32_t i = 0; i < game->level_count; ++i) {
        Level* level = game_level(game, i);
        if (!level || level->teams.count == 0 || level->worlds.count == 0) {
            err_log("Game", "A level wasn't fully described.");
            return -1;
        }
        for (uint32_t w = 0; w < level->world_count; ++w) {
            // Catches a world slot that the level line reserved but no world line filled.
            if (!level_world(level, w)) {
                err_log("Game", "A world wasn't fully described.");
                return -1;
            }
        }
    }
    for (uint32_t i = 0; i < game->team_count; ++i) {
        if (!game_team(game, i)) {
            err_log("Game", "A team wasn't fully described.");
            return -1;
        }
    }
    return 0;
}

// Returns 1 on success, where the other set-up functions here return 0, so a caller should test
// for a negative result. The arguments are checked before the old levels are freed, so a refusal
// changes nothing.
int game_set_levels(Game* game, uint8_t kind, Level** levels, int count) {
    if (!levels || count < 1 || count > ARRAY_MAX_COUNT) {
        err_log("Game", "Game wasn't fully described.");
        return -1;
    }
    if (game->levels.count > 0) game_free_levels(game);
    PtrArray array;
    array_ptr_init(&array);
    array_ptr_resize(&array, count);
    // The pointers are stored, not copies of the levels, so the game takes the levels over and the
    // caller keeps only its own list.
    for (int i = 0; i < count; ++i) array_ptr_set(&array, i, levels[i]);
    game->kind = kind;
    game->level_count = static_cast<uint32_t>(count);
    game->levels = array;
    return 1;
}

Level* level_new(WorldEntry** worlds, int world_count, uint32_t team_count) {
    auto* level = static_cast<Level*>(mem_try_get(sizeof(Level)));
    if (!level) {
        err_log("Level", "Out of memory!");
        return nullptr;
    }
    // Done before the first check that can fail, as level_free walks these arrays.
    array_ptr_init(&level->worlds);
    array_ptr_init(&level->teams);
    level->goal_limit = 3;
    level->time_limit = 0.0;
    level->current_world = 0;
    // Reset for the largest number of teams, whatever team_count is; mode_level_enter resets the
    // score again for the teams that really play.
    score_reset(SCORE_MAX_TEAMS, &level->score);
    if (team_count < 1 || team_count > LEVEL_MAX_TEAMS) {
        err_log("Level", "Bad number of teams in level");
        level_free(level);
        return nullptr;
    }
    if (!array_ptr_resize(&level->teams, static_cast<int>(team_count))) {
        err_log("Level", "Could not malloc space for level teams");
        level_free(level);
        return nullptr;
    }
    level->team_count = team_count;
    if (worlds && world_count > 0 && array_ptr_resize(&level->worlds, world_count)) {
        // The level takes over the entries: level_free releases them, so the caller must not.
        for (int i = 0; i < world_count; ++i) array_ptr_set(&level->worlds, i, worlds[i]);
        level->world_count = static_cast<uint32_t>(world_count);
    }
    return level;
}

WorldEntry* game_new_arena_world(int arena, int gadget_set, int gadget_count) {
    auto* entry = static_cast<WorldEntry*>(mem_try_get(sizeof(WorldEntry)));
    if (!entry) {
        err_log("World", "Out of memory!");
        return nullptr;
    }
    // Two digits at least: "world08", then "world9"... as the content names them.
    std::snprintf(entry->script, sizeof entry->script, arena <= 8 ? "world0%i" : "world%i", arena);
    // Numbered like the world: set 3 gives "gadget03", set 9 gives "gadget9" and set 12 gives
    // "gadget12".
    std::snprintf(entry->gadget_script, sizeof entry->gadget_script, gadget_set <= 8 ? "gadget0%i" : "gadget%i",
                  gadget_set);
    entry->gadget_count = gadget_count;
    entry->type = WORLD_THREED;
    // Filled in by game_create_world when the level is entered.
    entry->world = nullptr;
    return entry;
}

void level_free(Level* level) {
    if (!level) return;
    // Frees the entries but not the 3D worlds they point to, so those must have been freed
    // already.
    for (int i = 0; i < level->worlds.count; ++i) mem_free(array_ptr_get(&level->worlds, i));
    array_ptr_free(&level->worlds);
    // Only the array goes: the teams in it are the ones level_setup_teams borrowed from the game's
    // triad.
    array_ptr_free(&level->teams);
    mem_free(level);
}

int level_setup_teams(Game* game, Level* level) {
    if (!level || level->teams.count == 0 || !level->teams.items) {
        err_log("Level", "Teams not initialized for level");
        return -1;
    }
    for (uint32_t i = 0; i < level->team_count; ++i) {
        // With 4 slots and 2 teams in the triad, slots 0 and 1 are filled and the count becomes 2
        // when i reaches 2. Every later loop over the teams uses this smaller count.
        if (i >= game->triad_team_count) {
            level->team_count = i;  // a level of more slots plays with the triad's teams
            break;
        }
        if (i >= 3 || !game->triad_teams[i]) {
            err_log("Level", ("Game team " + std::to_string(i) + " wasn't initialized").c_str());
            return -1;
        }
        array_ptr_set(&level->teams, static_cast<int>(i), game->triad_teams[i]);
    }
    World3D* first = nullptr;
    for (uint32_t w = 0; w < level->world_count; ++w) {
        World3D* world = level_world3d(level_world(level, w));
        if (!world) continue;
        // Needs the team slots filled above, and comes before the players join below.
        world_bind_teams(level, world);
        // Only the first 3D world places the players, and it is the one they all join; the later
        // ones are just bound to the teams.
        if (!first) {
            first = world;
            if (world->shape_ops.place_players) world->shape_ops.place_players(world);
        }
    }
    for (uint32_t k = 0; k < level->team_count; ++k) {
        Team* team = level_team(level, k);
        if (!team) continue;
        team->slot = static_cast<int32_t>(k);
        for (uint32_t j = 0; j < team->player_count; ++j) {
            Player* p = team_player(team, j);
            if (!p) continue;
            p->level = level;
            p->world_index = static_cast<int32_t>(level->current_world);
            if (player_join_world(first, p, static_cast<int>(k), static_cast<int>(j)) < 0) {
                err_log("level", "Error initializing players");
                return -1;
            }
            // Set after the join, so that joining cannot put back into play a player of an
            // inactive team.
            if (!team->active) p->active = 0;
        }
        // Raised only after all of the team's players have read it: an inactive team sits out this
        // level and is marked active again for the next set-up.
        team->active = 1;
    }
    return 0;
}

int level_take_world_clumps(Level* level, World3D* world) {
    if (!level || !world) return 0;
    // A place with no clump becomes null, so a level entered again keeps nothing from its earlier
    // world: a world with one clump gives that clump and null.
    level->world_clumps[0] = world->clump_count > 0 ? world->clumps[0] : nullptr;
    level->world_clumps[1] = world->clump_count > 1 ? world->clumps[1] : nullptr;
    return 0;
}

int game_create_world(Game* game, WorldEntry* entry) {
    switch (entry->type) {
    case WORLD_THREED: {
        auto* world = static_cast<World3D*>(mem_try_get(sizeof(World3D)));
        if (!world) {
            err_log("World", "Could not malloc space for game world");
            return -1;
        }
        // world_create is handed the entry, not the world, so the pointer has to be in place
        // before the call.
        entry->world = world;
        if (world_create(game, entry, 0) < 0) {
            // The world is freed here unless its creation freed it already.
            world_free(level_world3d(entry));
            entry->world = nullptr;
            return -1;
        }
        return 0;
    }
    // A video world has nothing to build, so its entry keeps a null world.
    case WORLD_VIDEO: return 0;
    default: err_log("World", "World type not initialized"); return -1;
    }
}

namespace {

// Frees the 3D worlds of the level's entries from `last` back to the first.
void free_worlds_back(Level* level, uint32_t last) {
    // The index is unsigned, so it is tested before it is lowered: with last = 2 the loop visits
    // 2, 1 and 0 and then stops.
    for (uint32_t w = last + 1; w-- > 0;) {
        WorldEntry* entry = level_world(level, w);
        if (World3D* world = level_world3d(entry)) {
            world_free(world);
            // Cleared so that a later pass over the entries does not free or use the world again.
            entry->world = nullptr;
        }
    }
}

}  // namespace

// ---- level mode ---------------------------------------------------------------

int mode_level_enter(Game* game) {
    Level* level = game_level(game, game->current_level);
    if (!level) return 0;  // the update finds no level and says so
    level->current_world = 0;
    // The totals run through the whole triad, so only its first level clears them.
    if (game->triad_index == 0) game->triad_totals = StatsRecord{};
    stats_clear_teams(game);
    // All worlds are created before the teams are set up, because level_setup_teams binds the
    // teams to them and puts the players into the first.
    for (uint32_t w = 0; w < level->world_count; ++w) {
        WorldEntry* entry = level_world(level, w);
        if (!entry) {
            err_log("Level", "Worlds not initialized");
            return -1;
        }
        if (game_create_world(game, entry) < 0) return -1;
    }
    if (level_setup_teams(game, level) < 0) return -1;
    if (local_player && local_player->weapon) weapon_center_aim(local_player->weapon);
    World3D* last = nullptr;
    bool first = true;
    for (uint32_t w = 0; w < level->world_count; ++w) {
        World3D* world = level_world3d(level_world(level, w));
        if (!world) continue;
        // All the level's worlds share one score, which belongs to the level and so must outlive
        // them.
        world->score = &level->score;
        if (first) level_take_world_clumps(level, world);
        first = false;
        if (world_bind_teams(level, world) < 0) {
            // Frees this world and the ones before it.
            free_worlds_back(level, w);
            return -1;
        }
        world_paint_team_colors(world);
        last = world;
    }
    // Called once, for the last 3D world, after every world's team colours have been painted.
    if (last) world_setup_colors(last);
    // Uses the team count as level_setup_teams left it, so it has to come after that call.
    score_reset2(static_cast<int>(level->team_count), &level->score);
    err_clear_screen();
    return 0;
}

uint8_t mode_level_update(Game* game) {
    // The two codes lead to different places in mode_level_transition: past the last level the
    // game goes to the sequences, while a level that is missing or has run out of worlds goes to
    // level_end.
    if (game->current_level >= game->level_count) return RUN_NO_LEVEL;
    Level* level = game_level(game, game->current_level);
    if (!level || level->current_world >= level->world_count) return RUN_LEAVE_LEVEL;
    mode_start_world(game, level, level_world(level, level->current_world));
    game->entered = 0;
    return RUN_GO_ON;
}

void mode_level_transition(Game* game, uint8_t code, void (*)(Game*, uint8_t)) {
    // Any other code leaves the game's state as it is. The third parameter has no name because it
    // is not used.
    if (code != RUN_LEAVE_LEVEL && code != RUN_NO_LEVEL) return;
    game->poll = nullptr;
    game->entered = 0;
    if (code == RUN_LEAVE_LEVEL) {
        level_end(game, game_level(game, game->current_level));
    } else {
        game->mode = MODE_SEQUENCES;
        game->won_flag = 0;
        game->sequence_flag = 0;
    }
}

int mode_start_world(Game* game, Level* level, WorldEntry* entry) {
    // Done before the video branch, which adds 1 to every player's index: with current_world = 0
    // the local player goes to 0 here and to 1 there.
    if (local_player) local_player->world_index = static_cast<int32_t>(level ? level->current_world : 0);
    // Without an entry the mode stays as it was. Past this test level must not be null, because
    // the video branch reads it directly.
    if (!entry) return 1;
    if (entry->type == WORLD_VIDEO) {
        // Video worlds pass the players on to the next world of the level.
        const uint32_t next = level->current_world + 1;
        // Null when the next world is a video or there is none; the players' index then still
        // moves on, but their world pointer stays.
        World3D* next_world = level_world3d(level_world(level, next));
        for (uint32_t t = 0; t < level->team_count; ++t) {
            Team* team = level_team(level, t);
            if (!team) continue;
            for (uint32_t j = 0; j < team->player_count; ++j) {
                Player* p = team_player(team, j);
                if (!p) continue;
                p->world_index += 1;
                if (next_world) p->world = next_world;
            }
        }
        game->mode = MODE_VIDEO;
    } else {
        game->mode = MODE_3D;
    }
    return 1;
}
