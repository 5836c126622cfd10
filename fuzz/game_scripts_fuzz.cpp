// Fuzzes the game's own script handlers through their real command tables:
// the first byte chooses the script (game, game teams, team, cycle, anim,
// world, sphere map), the rest is its text. A folder of its own holds a small
// model that graphics, world, goal and faceoff lines may name ("m"); whatever
// a script makes is freed after it, good or bad.
#include "3d_world/magnet.h"
#include "3d_world/maths.h"
#include "3d_world/object.h"
#include "3d_world/player.h"
#include "3d_world/sphere.h"
#include "3d_world/team.h"
#include "3d_world/world.h"
#include "core/game.h"
#include "core/level.h"
#include "core/mem.h"
#include "core/res.h"
#include "core/script.h"
#include "fuzz_folder.h"
#include "model/model.h"
#include "platform/kit3d/rw.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

void set_up() {
    static FuzzFolder folder("game-scripts-fuzz");
    FuzzFolder::write("models/m.rwx", "modelbegin\nclumpbegin\ncolor 1 0 0\nsphere 1 2\nclumpend\nmodelend\n");
    setenv("VARNO_HOST", "headless", 0);
    int error = 0;
    if (!rw_open("DOSMOUSE", &error, 0, nullptr) || !model_open()) std::abort();
    model_set_shape_path(".", MODEL_PATH_PREPEND);
    std::strcpy(g_game.model_path, "models\\");
    math_tables_init();
    script_init();
    res_init(300, 1 << 20);  // no RES file: every resource a script names is missing
}

uint8_t run(const std::string& text, void* user, const ScriptCommand* table, int count) {
    return script_run_text(text.data(), static_cast<int>(text.size()), user, table, count);
}

void game_script(const std::string& text, bool teams) {
    Game game;
    if (teams)
        run(text, &game, game_team_script_commands, GAME_TEAM_SCRIPT_COMMANDS);
    else
        run(text, &game, game_script_commands, GAME_SCRIPT_COMMANDS);
    if (!teams && game.level_count > static_cast<uint32_t>(game.levels.count)) std::abort();
    game_free_levels(&game);
}

void team_script(const std::string& text) {
    auto* team = static_cast<Team*>(mem_get(sizeof(Team)));
    run(text, team, team_commands, TEAM_COMMAND_COUNT);
    // Every name it keeps fits its field.
    if (!std::memchr(team->name, '\0', sizeof team->name) ||
        !std::memchr(team->cycle_script, '\0', sizeof team->cycle_script) ||
        !std::memchr(team->ai_script_net, '\0', sizeof team->ai_script_net))
        std::abort();
    mem_free(team);
}

void cycle_script(const std::string& text) {
    auto* p = static_cast<Player*>(mem_get(sizeof(Player)));
    obj_init(&p->obj);
    p->magnet = magnet_new();
    run(text, p, cycle_commands, CYCLE_COMMAND_COUNT);
    player_free(p);
}

void anim_script(const std::string& text) {
    WorldObject obj;
    obj_init(&obj);
    run(text, &obj, obj_anim_commands, OBJ_ANIM_COMMAND_COUNT);
    if (obj.mass < 0.0) std::abort();  // collisions divide by it
    rw_clump_destroy(obj.clump);
    obj_free_maploc(&obj);
}

World3D* new_world() {
    auto* world = static_cast<World3D*>(mem_get(sizeof(World3D)));
    world_defaults(world);
    return world;
}

void world_script(const std::string& text) {
    World3D* world = new_world();
    world_parse_text(world, text.data(), static_cast<int>(text.size()));
    if (world->light_count > WORLD_MAX_LIGHTS || world->team_count > WORLD_MAX_TEAMS) std::abort();
    world_free(world);
}

void map_script(const std::string& text) {
    World3D* world = new_world();
    world->shape = SHAPE_SPHERE;
    sphere_install(world);
    if (sphere_load_map_text(world, text.data(), static_cast<int>(text.size())) == 0 && !(world->deg_per_unit > 0.0))
        std::abort();
    world_free(world);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = (set_up(), true);
    (void)ready;
    if (size == 0) return 0;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 7) {
    case 0: game_script(text, false); break;
    case 1: game_script(text, true); break;
    case 2: team_script(text); break;
    case 3: cycle_script(text); break;
    case 4: anim_script(text); break;
    case 5: world_script(text); break;
    default: map_script(text); break;
    }
    rw_error_take();
    FuzzFolder::trim_log();
    return 0;
}
