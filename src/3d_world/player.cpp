// Players: one cycle with its rider.
#include "3d_world/player.h"

Player* local_player = nullptr;

int player_is_active(const Player* player) { return player ? player->active : 0; }
