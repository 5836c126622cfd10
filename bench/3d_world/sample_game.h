// What the benchmarks that play the assembled sample game share: its folder
// opened as the game opens it, a world made from a script the benchmark
// holds, and the sample cycles with their computer players.
#pragma once

#include "3d_world/player.h"
#include "3d_world/render.h"
#include "3d_world/team.h"
#include "3d_world/world.h"
#include "core/game.h"
#include "core/level.h"
#include "core/mem.h"
#include "core/options.h"
#include "core/res.h"
#include "core/script.h"
#include "platform/host/host.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>

// The game folder made the current one, headless, with its RES file and the
// 3D kit in the display mode given; false when it cannot be played.
inline bool bench_open_game(uint8_t video_mode) {
    if (chdir(VARNO_GAME_DIR) != 0) return false;
    setenv("VARNO_HOST", "headless", 1);
    host_open();
    script_init();
    math_tables_init();
    if (!res_init(300, 1 << 26) || res_add_file("varno.res") != 1) return false;
    std::strcpy(g_game.model_path, "models\\");
    play_video_mode = video_mode;
    return render_init() >= 0;
}

// The world of a one-world level read by parse, the level made current in
// mode 2; null when it cannot be made.
inline World3D* bench_create_world(WorldEntry* entry, Level* level, int (*parse)(Game*, World3D*, const char*)) {
    World3D* world = static_cast<World3D*>(mem_get(sizeof(World3D)));
    std::strcpy(entry->script, "arena");
    std::strcpy(entry->gadget_script, "NULL");
    entry->world = world;
    if (world_create_with(&g_game, entry, parse) < 0) return nullptr;
    array_ptr_append(&level->worlds, entry);
    level->world_count = 1;
    array_ptr_append(&g_game.levels, level);
    g_game.level_count = 1;
    g_game.mode = MODE_3D;
    world->score = &level->score;
    return world;
}

// A team of three sample cycles in the world's team slot t, the first driven
// by "ai_lead" and the others by "ai_other"; false when a cycle cannot be made.
inline bool bench_add_team(World3D* world, Level* level, Team* team, Player* slots[3], int t) {
    team->active = 1;
    team->slot = team->game_index = t;
    team->player_count = 3;
    team->players = slots;
    world->teams[t] = team;
    array_ptr_append(&level->teams, team);
    level->team_count = static_cast<uint32_t>(t + 1);
    for (int j = 0; j < 3; ++j) {
        Player* p = static_cast<Player*>(mem_get(sizeof(Player)));
        slots[j] = p;
        if (player_init_cycle(p, t, j, "cycle00") < 0) return false;
        std::strcpy(p->ai_script, j == 0 ? "ai_lead" : "ai_other");
        p->team = team;
        p->team_slot = j;
        p->world = world;
        p->level = level;
    }
    return true;
}
