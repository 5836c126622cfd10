// Teams and team scripts: loading a team, making and freeing its players,
// eliminating it from a match.
#include "3d_world/team.h"

#include "3d_world/player.h"
#include "3d_world/weapon.h"
#include "3d_world/world.h"
#include "core/game.h"
#include "core/err.h"
#include "core/mem.h"
#include "net/net_game.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Builds teams from their scripts and takes them out of play or frees them. team_load sets
// defaults and runs the script, whose commands fill in the Team's names and colours;
// team_create_players then uses those names to make the cycles, so it must come second.
// Elimination leaves players allocated, and releasing them is left to the freeing functions.
constexpr const char* kCaption = "team script file";

// The script's user pointer is the Team that team_load passed in, which is how the commands find
// what to fill.
Team* team_of(ScriptState* state) { return static_cast<Team*>(state->user); }

// A name field of `chars` characters; a longer name is refused (a cut name
// would name another script).
bool copy_name(char* field, int chars, const char* name) {
    // The field must hold chars + 1 bytes: a name of exactly chars characters is accepted and its
    // terminator is copied too. On refusal the field keeps its old text.
    const size_t n = std::strlen(name);
    if (n > static_cast<size_t>(chars)) {
        err_log(kCaption, ("name longer than " + std::to_string(chars) + " characters: " +
                           std::string(name).substr(0, 60)).c_str());
        return false;
    }
    std::memcpy(field, name, n + 1);
    return true;
}

float real(const char* text) { return static_cast<float>(script_arg_real(text)); }

// team (name, r, g, b, r, g, b [, ambient, diffuse, specular])
int cmd_team(ScriptState* state, int16_t argc, char** argv) {
    Team* team = team_of(state);
    // A name and two colours of three numbers make 7 arguments. The first colour goes to the HUD,
    // the second to the team itself.
    if (argc < 7) {
        err_log(kCaption, "not enough args in team command");
        return 0;
    }
    if (!copy_name(team->name, TEAM_NAME_CHARS, argv[0])) return 0;
    for (int i = 0; i < 3; ++i) {
        team->hud_colour[i] = real(argv[1 + i]);
        team->colour[i] = real(argv[4 + i]);
    }
    // Lighting is taken as a full set of three. With 8 or 9 arguments the extra ones are ignored
    // and the -1 values from team_load stay.
    if (argc >= 10)
        for (int i = 0; i < 3; ++i) team->lighting[i] = real(argv[7 + i]);
    return 1;
}

// player (cycle script)
int cmd_player(ScriptState* state, int16_t argc, char** argv) {
    if (argc < 1) {
        err_log(kCaption, "not enough args in player command");
        return 0;
    }
    return copy_name(team_of(state)->cycle_script, TEAM_SCRIPT_CHARS, argv[0]) ? 1 : 0;
}

// aiscript (team-mates, lead, others, network): all four are needed, since a
// missing one would leave cycles without a driver.
int cmd_aiscript(ScriptState* state, int16_t argc, char** argv) {
    Team* team = team_of(state);
    if (argc < 4) {
        err_log(kCaption, "not enough args in aiscript command");
        return 0;
    }
    // The order here is the order of the script's arguments. Names are copied one by one, so a
    // refused name leaves the earlier ones in place.
    char* fields[4] = {team->ai_script_mates, team->ai_script_lead, team->ai_script_others, team->ai_script_net};
    for (int i = 0; i < 4; ++i)
        if (!copy_name(fields[i], TEAM_SCRIPT_CHARS, argv[i])) return 0;
    return 1;
}

}  // namespace

const ScriptCommand team_commands[TEAM_COMMAND_COUNT] = {
    {cmd_team, "team"},
    {cmd_player, "player"},
    {cmd_aiscript, "aiscript"},
};

// Gives null for a missing team, a missing array, a slot out of range or a slot not yet filled, so
// loops can test the result alone.
Player* team_player(const Team* team, uint32_t slot) {
    if (!team || !team->players || slot >= team->player_count) return nullptr;
    return team->players[slot];
}

void team_script_name(int index, char* out, int size) {
    // Pads to two digits: 3 gives team03 and 12 gives team12.
    std::snprintf(out, static_cast<size_t>(size), index <= 9 ? "team0%i" : "team%i", index);
}

// Returns 0 on success and -1 on a bad count, lack of memory or a script error. A count of 0 is
// valid and leaves the players array null.
int team_load(Team* team, int index, int count) {
    if (count > TEAM_MAX_PLAYERS || count < 0) {
        err_log("Team", "Too many players!");
        return -1;
    }
    team->player_count = static_cast<uint32_t>(count);
    team->players = nullptr;
    if (count > 0) {
        team->players = static_cast<Player**>(mem_try_get(static_cast<int>(count * sizeof(Player*))));
        if (!team->players) {
            // The count goes back to 0 so that loops over the players do not index a null array.
            team->player_count = 0;
            err_log("Team", "Out of memory!");
            return -1;
        }
    }
    team->active = 1;
    // Must come before the script runs, or it would wipe the lighting the script sets.
    for (float& l : team->lighting) l = -1.0f;
    team->slot = team->game_index = index;
    char name[16];
    team_script_name(index, name, sizeof name);
    ScriptError error;
    if (script_run_resource(name, team, team_commands, TEAM_COMMAND_COUNT, &error) != SCRIPT_OK) {
        err_log("Team script", "Error reading team script");
        err_log(name, script_error_line(error).c_str());
        return -1;
    }
    return 0;
}

int team_create_players(Team* team) {
    for (uint32_t j = 0; j < team->player_count; ++j) {
        // Slots already filled are kept, so a repeated call makes just the missing players. An
        // unfilled slot therefore has to be null.
        if (team->players[j]) continue;
        // Checked inside the loop, so a team without players to make needs no cycle script.
        if (!team->cycle_script[0]) {
            char name[16];
            team_script_name(team->slot, name, sizeof name);
            err_log(kCaption, (std::string(name) + " names no cycle script (its player line is missing)").c_str());
            return -1;
        }
        auto* p = static_cast<Player*>(mem_try_get(sizeof(Player)));
        if (!p) {
            err_log("team", "Out of memory error while initializing player.");
            return 0;
        }
        // Stored before initialisation, so that a player whose setup fails can still be reached by
        // team_free_players.
        team->players[j] = p;
        if (player_init_cycle(p, team->slot, static_cast<int>(j), team->cycle_script) < 0) return -1;
        p->team = team;
        // A network game uses one script for all slots; otherwise slot 0 gets the lead script and
        // the rest the script for others.
        const char* script = net_game() ? team->ai_script_net : (j == 0 ? team->ai_script_lead : team->ai_script_others);
        std::strcpy(p->ai_script, script);
        stats_clear(&p->stats);
    }
    return 0;
}

void team_free_players(Team* team) {
    if (!team || !team->players) return;
    for (uint32_t j = 0; j < team->player_count; ++j) {
        player_free(team->players[j]);
        // Cleared so that the slot reads as empty and team_create_players can fill it again. The
        // array itself stays allocated.
        team->players[j] = nullptr;
    }
}

// Every team's players with everything they hold, the arrays and the records.
// The weapons go first, every player's whether it was in play or not.
void team_free_all(Game* game) {
    weapon_free_all(game);
    for (int i = 0; i < game->teams.count; ++i) {
        auto* team = array_ptr_at<Team>(&game->teams, i);
        if (!team) continue;
        // The players are reached through the array and the array through the record, so they are
        // freed in that order.
        team_free_players(team);
        mem_free(team->players);
        mem_free(team);
        array_ptr_set(&game->teams, i, nullptr);
    }
}

// Call once per team: a call lowers active_teams by one while it is above 0. Without a world the
// team is still marked inactive and its players leave play.
void team_eliminate(World3D* world, Team* team) {
    team->active = 0;
    if (world && world->active_teams > 0) world->active_teams -= 1;
    for (uint32_t j = 0; j < team->player_count; ++j)
        if (Player* p = team_player(team, j)) player_leave_play(world, p);
    if (world) world_blacken_team(world, team);
}

// Ends the bullets of eliminated teams as well, since the active flag is not consulted. Players
// without a weapon are passed over.
void team_weapons_off(World3D* world) {
    if (!world || !world->teams) return;
    for (uint32_t t = 0; t < world->team_count; ++t) {
        Team* team = world->teams[t];
        if (!team) continue;
        for (uint32_t j = 0; j < team->player_count; ++j) {
            Player* p = team_player(team, j);
            if (p && p->weapon) weapon_end_bullets(world, p->weapon);
        }
    }
}
