// Teams and team scripts.
#include "3d_world/team.h"

Player* team_player(const Team* team, uint32_t slot) {
    if (!team || !team->players || slot >= team->player_count) return nullptr;
    return team->players[slot];
}
