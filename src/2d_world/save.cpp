// Player profiles. Profiles are not kept in files: loading one starts a fresh
// game for the player.
#include "2d_world/save.h"

#include "core/game.h"
#include "core/options.h"
#include "net/net_game.h"

#include <cstring>

void save_new_profile(Game* game) {
    char name[OPT_NAME_CHARS + 1];
    std::memcpy(name, g_options.player_name, sizeof name);
    game->current_level = 0;
    game->triad_index = 0;
    for (ScoreRecord*& s : game->triad_scores) s = nullptr;
    game->expert = 0;
    game->game_totals = StatsRecord{};
    // A network game's levels and teams come from its set-up, not from the
    // game script.
    if (!net_game()) game_load_levels(game);
    std::memcpy(g_options.player_name, name, sizeof name);
}

int save_load_profile(Game* game) {
    save_new_profile(game);
    return 0;
}

int save_store_profile(Game*) { return 0; }

void save_roster_sync() {}
