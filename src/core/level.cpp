// Levels and level mode.
#include "core/level.h"

#include "core/game.h"

WorldEntry* level_world(Level* level, uint32_t index) {
    if (!level || index >= level->world_count || static_cast<int>(index) >= level->worlds.count) return nullptr;
    return array_ptr_at<WorldEntry>(&level->worlds, static_cast<int>(index));
}

int mode_level_enter(Game* game) {
    Level* level = game_level(game, game->current_level);
    if (!level) return 0;  // the update finds no level and says so
    level->current_world = 0;
    return 0;
}

uint8_t mode_level_update(Game* game) {
    if (game->current_level >= game->level_count) return RUN_NO_LEVEL;
    Level* level = game_level(game, game->current_level);
    if (!level || level->current_world >= level->world_count) return RUN_LEAVE_LEVEL;
    mode_start_world(game, level, level_world(level, level->current_world));
    game->entered = 0;
    return RUN_GO_ON;
}

void mode_level_transition(Game* game, uint8_t code, void (*)(Game*, uint8_t)) {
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
    (void)level;
    if (!entry) return 1;
    game->mode = entry->type == WORLD_VIDEO ? MODE_VIDEO : MODE_3D;
    return 1;
}

void level_free(Level* level) {
    if (!level) return;
    for (int i = 0; i < level->worlds.count; ++i) mem_free(array_ptr_get(&level->worlds, i));
    array_ptr_free(&level->worlds);
    array_ptr_free(&level->teams);
    mem_free(level);
}
