// Players: the cycle script, a player's set-up, its entry into a world, its
// departure from play, the reset at a level's end and the local player.
#include "3d_world/player.h"

#include "3d_world/camera.h"
#include "3d_world/collide.h"
#include "3d_world/cycle.h"
#include "3d_world/gadget.h"
#include "3d_world/goal.h"
#include "3d_world/object.h"
#include "3d_world/team.h"
#include "3d_world/weapon.h"
#include "3d_world/world.h"
#include "3d_world/world_mode.h"
#include "ai/ai.h"
#include "core/err.h"
#include "core/game.h"
#include "core/mem.h"
#include "core/options.h"
#include "net/net_game.h"
#include "net/net_hooks.h"
#include "platform/kit3d/rw.h"

#include <cstdlib>
#include <cstring>
#include <string>

// Takes a player from set-up to release. player_init_cycle lays down defaults and runs the cycle
// script, whose handlers reach the player through the script state's user pointer and overwrite
// them. player_join_world then ties the player to a world and team slot and hands over to
// player_enter_world. player_leave_play takes the cycle out of the world but keeps the record,
// which player_free destroys. local_player is shared state: it decides the scene a cycle enters
// and whether its departure can end the game.
Player* local_player = nullptr;

namespace {

constexpr const char* kCaption = "cycle script file";
constexpr int kBodyTag = 1;    // the cycle's body, hidden from its own rider
constexpr int kMagnetTag = 2;  // the magnet, dark while it is off

Player* player_of(ScriptState* state) { return static_cast<Player*>(state->user); }

// argc leaves out the command's name, so argv[0] is the first value. Only a shortage is refused;
// the handlers return 0 for it before touching the player.
bool enough(int16_t argc, int needed, const char* message) {
    if (argc >= needed) return true;
    err_log(kCaption, message);
    return false;
}

// locs (ball ahead, ball up, eye ahead, eye up, six weapon mounts)
int cmd_locs(ScriptState* state, int16_t argc, char** argv) {
    if (!enough(argc, 10, "not enough args in locs command")) return 0;
    Player* p = player_of(state);
    p->ball_offsets[0] = script_arg_real(argv[0]);
    p->ball_offsets[1] = script_arg_real(argv[1]);
    p->eye_offsets[0] = script_arg_real(argv[2]);
    p->eye_offsets[1] = script_arg_real(argv[3]);
    // Mount 0 comes from argv[4] and mount 5 from argv[9], the tenth value, hence the check for
    // 10.
    for (int i = 0; i < 6; ++i) p->weapon_mounts[i] = script_arg_real(argv[4 + i]);
    return 1;
}

// power (minimum, drain, unused, maximum)
int cmd_power(ScriptState* state, int16_t argc, char** argv) {
    if (!enough(argc, 4, "not enough args in power command")) return 0;
    Player* p = player_of(state);
    p->min_power = script_arg_real(argv[0]);
    p->drain_rate = script_arg_real(argv[1]);
    script_arg_real(argv[2]);  // read and not used
    p->obj.max_power = script_arg_real(argv[3]);
    return 1;
}

// sound (engine sound)
int cmd_sound(ScriptState* state, int16_t argc, char** argv) {
    if (!enough(argc, 1, "not enough args in sound command")) return 0;
    // engine_sound holds 50 bytes, so 49 characters fit with the closing zero and 50 are refused
    // before the copy.
    if (std::strlen(argv[0]) > static_cast<size_t>(PLAYER_NAME_CHARS)) {
        err_log(kCaption, "sound name longer than 49 characters");
        return 0;
    }
    std::strcpy(player_of(state)->engine_sound, argv[0]);
    return 1;
}

// weapon (weapon script)
int cmd_weapon(ScriptState* state, int16_t argc, char** argv) {
    if (!enough(argc, 1, "not enough args in weapons command")) return 0;
    return weapon_parse(player_of(state), argv[0]) >= 0 ? 1 : 0;
}

// magnet (seven values of the cycle's magnet)
int cmd_magnet(ScriptState* state, int16_t argc, char** argv) {
    if (!enough(argc, 7, "not enough args in cycle_magnet command")) return 0;
    Player* p = player_of(state);
    // magnet_parse fills an existing magnet, so player_init_cycle must create it before the script
    // runs.
    if (!p->magnet) return 0;
    return magnet_parse(p->magnet, argc, argv) ? 1 : 0;
}

// jump (strength, cost)
int cmd_jump(ScriptState* state, int16_t argc, char** argv) {
    if (!enough(argc, 2, "not enough args in jump command")) return 0;
    Player* p = player_of(state);
    p->jump_strength = script_arg_real(argv[0]);
    p->jump_cost = script_arg_real(argv[1]);
    return 1;
}

// hit_effects (ball loss impact, gadget loss impact, power per impact)
int cmd_hit_effects(ScriptState* state, int16_t argc, char** argv) {
    if (!enough(argc, 3, "not enough args in hit_effects command")) return 0;
    Player* p = player_of(state);
    p->ball_loss_impact = script_arg_real(argv[0]);
    p->gadget_loss_impact = script_arg_real(argv[1]);
    p->impact_power_rate = script_arg_real(argv[2]);
    return 1;
}

// Shows or hides the cycle's body (its model part tagged 1).
void show_body(Player* p, int state) {
    if (!p->obj.clump) return;
    if (Clump* body = rw_clump_find_by_tag(p->obj.clump, kBodyTag)) rw_clump_set_render_state(body, state);
}

Polygon* set_ambient(Polygon* polygon, RwReal value) { return rw_polygon_set_ambient(polygon, value); }

}  // namespace

// The script runner gets the count separately from the table, so keep the two equal: missing
// entries would become null handlers and names that still count.
const ScriptCommand cycle_commands[CYCLE_COMMAND_COUNT] = {
    {obj_cmd_graphics, "graphics"}, {obj_cmd_dynamics, "dynamics"}, {obj_cmd_dimensions, "dimensions"},
    {obj_cmd_physics, "physics"},   {cmd_locs, "locs"},              {cmd_power, "power"},
    {cmd_sound, "sound"},           {cmd_weapon, "weapon"},          {cmd_magnet, "magnet"},
    {cmd_jump, "jump"},             {cmd_hit_effects, "hit_effects"},
};

// Returns -1 on failure and releases nothing: whatever was already allocated stays attached to the
// player. The slot is stored later, by player_join_world.
int player_init_cycle(Player* p, int team_index, int, const char* cycle_script) {
    obj_init(&p->obj);
    p->vertical_speed = 0.0;
    p->active = 1;
    p->weapon = nullptr;
    p->control = CONTROL_COMPUTER;
    p->direct_steer = 0;
    p->team_index = team_index;
    p->magnet = magnet_new();
    if (!p->magnet) return -1;
    // These values hold only where the script has no command for them; a script without power
    // keeps a maximum of 1.0 and a minimum of 0.2.
    p->obj.max_power = 1.0;
    p->drain_rate = 0.01;
    p->min_power = 0.2;
    p->jump_cost = 0.05;
    p->target_range = 200.0;
    p->target_bearing = 15.0;
    p->jump_request = 0;
    p->jump_dz = 0.0;
    p->obj.speed = p->obj.turn = p->obj.tilt = p->obj.pitch = 0.0;
    std::strcpy(p->engine_sound, "nosound");
    p->obj.power = p->obj.max_power;
    ScriptError error;
    if (script_run_resource(cycle_script, p, cycle_commands, CYCLE_COMMAND_COUNT, &error) != SCRIPT_OK) {
        err_log(kCaption, (std::string("Couldn't read ") + cycle_script + ": " + script_error_line(error)).c_str());
        return -1;
    }
    // Filled again because the power command may have changed the maximum: with a scripted 2.5 the
    // player would otherwise start at 1.0.
    p->obj.power = p->obj.max_power;
    p->held_ball = nullptr;
    collide_box_inertia(&p->obj);
    p->obj.ai_state = mem_try_get(sizeof(AiPlan));
    if (!p->obj.ai_state) return -1;
    p->obj.ai_ready = 0;
    // A script can succeed without loading a model, so this is checked apart from the script's
    // result.
    if (!p->obj.clump) {
        err_log("cycle", "cycle clump not loaded");
        return -1;
    }
    p->obj.matrix = rw_matrix_create();
    if (!p->obj.matrix) return -1;
    const Vec3& at = p->obj.position;
    // Model space is a tenth of world scale, so x = 50 becomes 5.0. The translation replaces the
    // matrix, so the half turn must come after it or be lost.
    rw_matrix_translate(p->obj.matrix, static_cast<RwReal>(at.x * 0.1), static_cast<RwReal>(at.y * 0.1),
                        static_cast<RwReal>(at.z * 0.1), RW_REPLACE);
    rw_matrix_rotate(p->obj.matrix, 0.0f, 0.0f, 1.0f, 180.0f, RW_PRECONCAT);
    rw_clump_transform(p->obj.clump, p->obj.matrix, RW_REPLACE);
    return 0;
}

int player_join_world(World3D* world, Player* p, int team_index, int slot) {
    // A level starts with the view looking straight ahead.
    g_view.view_tilt = g_view.view_pan = g_view.view_revolve = 0.0f;
    if (p->weapon) weapon_center_aim(p->weapon);
    p->active = 1;
    p->world = world;
    p->team_index = team_index;
    p->team_slot = slot;
    ai_reset(p);
    // Without a world, or with a team index outside its teams, the player keeps the new fields but
    // does not enter, and the result is still 0. With two teams, only 0 and 1 enter.
    if (world && team_index >= 0 && static_cast<uint32_t>(team_index) < world->team_count) player_enter_world(world, p);
    return 0;
}

int player_enter_world(World3D* world, Player* p) {
    // The comparison is made once, on entry, so the local player must be chosen beforehand to get
    // its own scene.
    p->obj.scene = static_cast<int>(p == local_player ? world->my_cycle_scene : world->cycle_scene);
    if (p->obj.clump)
        if (Clump* magnet = rw_clump_find_by_tag(p->obj.clump, kMagnetTag))
            rw_clump_for_all_polygons_real(magnet, set_ambient, 0.0f);
    // The weapon copies the cycle's scene, so this must follow the choice above.
    if (p->weapon) {
        p->weapon->scene = p->obj.scene;
        weapon_muzzles(world, p->weapon, p->weapon_mounts);
    }
    p->obj.exit_request = 0;
    p->held_ball = nullptr;
    if (p->magnet) p->magnet->on = 0;
    obj_update_forward(p, &p->obj);
    player_update_ends(world, p);
    return 0;
}

void player_leave_play(World3D* world, Player* p) {
    const int out = net_cycle_out(p);
    if (out == 0) return;  // the network game keeps the cycle
    // The flag makes the clean-up run once. A repeated call skips it but can still end the game
    // below. The model leaves the scene without being destroyed.
    if (p->active) {
        p->active = 0;
        if (p->weapon) weapon_end_bullets(world, p->weapon);
        if (p->magnet && p->magnet->on) magnet_off(p, 1);
        if (p->gadget) gadget_drop(world, p->gadget);
        if (p->obj.clump) world_scene_remove_clump(p->obj.clump);
    }
    if (p == local_player && out == 2) world_end_game(world);
}

// Keeps the scripted limits, weapon and model. The active flag is restored by player_join_world,
// and the held ball and magnet are cleared by player_enter_world.
void player_reset(Player* p) {
    p->vertical_speed = 0.0;
    p->obj.pitch = p->obj.tilt = 0.0;
    p->obj.position = {0, 0, 0};
    p->obj.ahead = {0, 0, 0};
    p->obj.height = 0.0;
    p->obj.speed = p->obj.turn = 0.0;
    p->obj.ai_ready = 0;
    p->obj.power = p->obj.max_power;
    if (p->weapon) p->weapon->released = 1;
    obj_free_maploc(&p->obj);
}

int player_select_local(Game* game, int team_index, int slot) {
    // The former local player goes back to the computer first. If the same player is chosen again,
    // the lines below simply hide the body and take control once more.
    if (local_player) {
        show_body(local_player, RW_SHOWN);
        local_player->control = CONTROL_COMPUTER;
    }
    // Negative indices are stopped before the casts, since -1 would turn into 4294967295.
    Team* team = team_index >= 0 ? game_team(game, static_cast<uint32_t>(team_index)) : nullptr;
    Player* p = (team && slot >= 0) ? team_player(team, static_cast<uint32_t>(slot)) : nullptr;
    if (!p) {
        err_log("Player", "Bad player indices assigned to my player");
        return -1;
    }
    local_player = p;
    p->control = CONTROL_LOCAL;
    show_body(p, RW_HIDDEN);
    // The local team plays the team-mates' script, unless every machine of a
    // network game must run the same script for each cycle.
    if (!net_game())
        for (uint32_t j = 0; j < team->player_count; ++j)
            if (Player* mate = team_player(team, j)) std::strcpy(mate->ai_script, team->ai_script_mates);
    if (g_options.direct_steering) p->direct_steer = 1;
    return 0;
}

int player_select_first(Game* game) { return player_select_local(game, 0, 0); }

int player_is_active(const Player* player) { return player ? player->active : 0; }

void player_free(Player* p) {
    if (!p) return;
    // Cleared so that the global never points at freed memory. The record itself goes last,
    // because its members are read until then.
    if (p == local_player) local_player = nullptr;
    weapon_free(p->weapon);
    p->weapon = nullptr;
    rw_clump_destroy(p->obj.clump);
    rw_matrix_destroy(p->obj.matrix);
    obj_free_maploc(&p->obj);
    mem_free(p->obj.ai_state);
    mem_free(p->magnet);
    mem_free(p);
}
