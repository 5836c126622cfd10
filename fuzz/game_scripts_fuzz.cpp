// Fuzzes the game's own script handlers through their real command tables:
// the first byte chooses the script (game, game teams, team, cycle, anim,
// world, sphere map, power, computer player, gadget, weapon, bullet), the
// rest is its text. A folder of its own holds a small model that graphics,
// world, goal, faceoff and power lines may name ("m", its part tagged 1 an
// emitter) and a bullet image with its mask ("b.bmp", "k.bmp"); whatever a
// script makes is freed after it, good or bad. A computer player's script
// bids in a small match (two cycles, a ball, a goal, a connected power beam),
// and its plan is then driven for a few frames.
#include "3d_world/ball.h"
#include "3d_world/gadget.h"
#include "3d_world/goal.h"
#include "3d_world/magnet.h"
#include "3d_world/maths.h"
#include "3d_world/object.h"
#include "3d_world/player.h"
#include "3d_world/power.h"
#include "3d_world/sphere.h"
#include "3d_world/team.h"
#include "3d_world/weapon.h"
#include "3d_world/world.h"
#include "ai/ai.h"
#include "core/game.h"
#include "core/level.h"
#include "core/mem.h"
#include "core/res.h"
#include "core/script.h"
#include "fuzz_folder.h"
#include "model/model.h"
#include "platform/kit3d/rw.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// A 2 x 2 bitmap of 24-bit white pixels.
std::string bitmap() {
    std::string s = "BM";
    auto u32 = [&](uint32_t v) {
        // Lowest byte first, as BMP headers store numbers: 70 becomes 46 00 00 00 in hex.
        for (int i = 0; i < 4; ++i) s += static_cast<char>(v >> (8 * i));
    };
    // The file size: 54 bytes of headers and two rows of 8 bytes make 70.
    u32(70);
    u32(0);
    u32(54);
    u32(40);
    u32(2);
    u32(2);
    // One plane and 24 bits a pixel, two bytes each. The explicit length of 4 is needed because
    // the literal holds NULs, at which a plain conversion would stop.
    s += std::string("\1\0\x18\0", 4);
    for (int i = 0; i < 6; ++i) u32(0);
    // BMP rows are padded to a multiple of four bytes, so the 6 bytes of two pixels are followed
    // by 2 zeros.
    for (int row = 0; row < 2; ++row) s += std::string(6, '\xff') + std::string(2, '\0');
    return s;
}

// Takes the array by reference so that sizeof gives its 50 bytes and not a pointer's size; the
// search never leaves the field even when no NUL is in it.
bool terminated(const char (&name)[50]) { return std::memchr(name, '\0', sizeof name) != nullptr; }

// Runs once, before the first script. The folder comes first because its constructor changes the
// current folder, and the model files below are written by relative names.
void set_up() {
    static FuzzFolder folder("game-scripts-fuzz");
    FuzzFolder::write("models/m.rwx",
                      "modelbegin\nclumpbegin\ncolor 1 0 0\nsphere 1 2\n"
                      "clumpbegin\ntag 1\nvertex 1 0 0\nvertex 1 1 0\nvertex 1 0 1\ntriangle 1 2 3\nclumpend\n"
                      "clumpend\nmodelend\n");
    FuzzFolder::write("models/b.bmp", bitmap());
    FuzzFolder::write("models/k.bmp", bitmap());
    // The 0 leaves a VARNO_HOST that is already set as it is.
    setenv("VARNO_HOST", "headless", 0);
    int error = 0;
    if (!rw_open("DOSMOUSE", &error, 0, nullptr) || !model_open()) std::abort();
    model_set_shape_path(".", MODEL_PATH_PREPEND);
    std::strcpy(g_game.model_path, "models\\");
    math_tables_init();
    script_init();
    res_init(300, 1 << 20);  // no RES file: every resource a script names is missing
}

// The length is passed along, so a NUL inside the input does not shorten the text. The callers
// here ignore the result: a script that fails halfway must still leave an object that passes their
// checks and can be freed.
uint8_t run(const std::string& text, void* user, const ScriptCommand* table, int count) {
    return script_run_text(text.data(), static_cast<int>(text.size()), user, table, count);
}

void game_script(const std::string& text, bool teams) {
    Game game;
    if (teams)
        run(text, &game, game_team_script_commands, GAME_TEAM_SCRIPT_COMMANDS);
    else
        run(text, &game, game_script_commands, GAME_SCRIPT_COMMANDS);
    // Fewer levels may be counted than the array holds, but a larger count would let a reader
    // index past its end.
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

// The object defaults and the magnet are in place before the script runs, so its handlers find
// both; player_free then ends the player whatever the script did.
void cycle_script(const std::string& text) {
    auto* p = static_cast<Player*>(mem_get(sizeof(Player)));
    obj_init(&p->obj);
    p->magnet = magnet_new();
    run(text, p, cycle_commands, CYCLE_COMMAND_COUNT);
    player_free(p);
}

// The object lives on the stack, so what the script may have attached to it, the clump and the map
// location, is released piece by piece.
void anim_script(const std::string& text) {
    WorldObject obj;
    obj_init(&obj);
    run(text, &obj, obj_anim_commands, OBJ_ANIM_COMMAND_COUNT);
    if (obj.mass < 0.0) std::abort();  // collisions divide by it
    rw_clump_destroy(obj.clump);
    obj_free_maploc(&obj);
}

// Gives a world with its defaults only; a caller that goes through shape_ops must first set the
// shape and install it, as map_script and AiMatch do.
World3D* new_world() {
    auto* world = static_cast<World3D*>(mem_get(sizeof(World3D)));
    world_defaults(world);
    return world;
}

void world_script(const std::string& text) {
    World3D* world = new_world();
    world_parse_text(world, text.data(), static_cast<int>(text.size()));
    // Checked even when the parse failed, since a rejected script may already have raised the
    // counts.
    if (world->light_count > WORLD_MAX_LIGHTS || world->team_count > WORLD_MAX_TEAMS) std::abort();
    world_free(world);
}

void map_script(const std::string& text) {
    World3D* world = new_world();
    world->shape = SHAPE_SPHERE;
    sphere_install(world);
    // Only a map that loads (result 0) has to give a usable scale. The test is written as "not
    // greater than zero" so that NaN aborts along with zero and negative values.
    if (sphere_load_map_text(world, text.data(), static_cast<int>(text.size())) == 0 && !(world->deg_per_unit > 0.0))
        std::abort();
    world_free(world);
}

void power_script(const std::string& text) {
    auto* source = static_cast<PowerSource*>(mem_get(sizeof(PowerSource)));
    run(text, source, power_commands, POWER_COMMAND_COUNT);
    // The arrays are as long as their counts.
    if ((source->beams && (source->beam_count < 1 || source->beam_count > 5)) ||
        (source->movements && source->movement_count < 1))
        std::abort();
    // The count is looked at only when the array exists, so a count without an array is not
    // followed.
    for (int32_t i = 0; source->movements && i < source->movement_count; ++i)
        if (source->movements[i].kind > POWER_POSITION) std::abort();
    power_free(nullptr, source);
}

// The small match a computer player's script bids in.
struct AiMatch {
    // Member initialisers run before the constructor's body, so the world already has its defaults
    // when the body sets its shape.
    World3D* world = new_world();
    Team teams[2];
    Player players[2];
    // Each team's player list is the address of one slot here, a list of length one, which is why
    // player_count is 1.
    Player* slots[2] = {&players[0], &players[1]};
    Ball ball{};
    Ball* balls[1] = {&ball};
    Goal goal{};
    Goal* goals[1] = {&goal};
    PowerSource* sources[1] = {};
    AiPlan plan{};

    // Order matters: the sphere's operations are installed before the map is loaded, and teams and
    // players are linked into the world before place_players, which is given nothing but the
    // world.
    AiMatch() {
        world->shape = SHAPE_SPHERE;
        sphere_install(world);
        if (sphere_load_map(world, "NULL") < 0) std::abort();
        world->dt = 1.0 / 30.0;
        world->team_count = world->active_teams = 2;
        world->teams = static_cast<Team**>(mem_get(2 * sizeof(Team*)));
        for (int t = 0; t < 2; ++t) {
            teams[t].active = 1;
            teams[t].slot = t;
            teams[t].player_count = 1;
            teams[t].players = &slots[t];
            world->teams[t] = &teams[t];
            Player& p = players[t];
            obj_init(&p.obj);
            p.obj.max_speed = 30.0;
            p.obj.max_tilt = 30.0;
            p.obj.accel = 2.0;
            p.obj.turn_accel = 3.0;
            p.active = 1;
            p.world = world;
            p.team = &teams[t];
            p.team_index = t;
            p.magnet = magnet_new();
        }
        world->shape_ops.place_players(world);
        obj_init(&ball.obj);
        ball.in_play = 1;
        place(&ball.obj, 20, 10);
        world->ball_count = 1;
        world->balls = balls;
        goal.index = 0;
        goal.loc = world->shape_ops.alloc_loc();
        world->goal_count = 1;
        world->goals = goals;
        auto* source = static_cast<PowerSource*>(mem_get(sizeof(PowerSource)));
        source->beam_count = 1;
        source->beams = static_cast<PowerBeam*>(mem_get(sizeof(PowerBeam)));
        // Comes after the beam count and array are set, because the source is all it gets to find
        // the beams by.
        power_create_beam_locs(world, source);
        source->beams[0].live = source->beams[0].connected = 1;
        source->beams[0].end = {0, 0, 500};
        sources[0] = source;
        world->power_count = 1;
        world->power_sources = sources;
        // Only the second player is given a plan; it is the one ai_script bids for and drives.
        players[1].obj.ai_state = &plan;
    }
    // Puts an object at the given angles. locate is called first so that the object has a location
    // to write into; the angles then replace what it found, and loc_to_frame rebuilds position and
    // axes from them so that the two agree.
    void place(WorldObject* obj, double azimuth, double elevation) {
        world->shape_ops.locate(world, obj);
        SphereLoc* loc = sphere_loc(obj->loc);
        loc->azimuth = azimuth;
        loc->elevation = elevation;
        world->shape_ops.loc_to_frame(world, &obj->position, &obj->forward, &obj->up, &obj->centre, obj->loc);
    }
};

// The match is kept from one input to the next, so the player's speed, turn, power, magnet and
// ball are set again before each script; otherwise a result would depend more on the inputs before
// it.
void ai_script(const std::string& text) {
    static AiMatch match;
    Player& p = match.players[1];
    p.obj.speed = p.obj.turn = 0.0;
    p.obj.power = 1.0;
    p.magnet->on = 0;
    // The text's length decides whether the player holds the ball: 7 bytes, yes; 8 bytes, no.
    // Scripts are so tried in both situations.
    p.held_ball = (text.size() % 2) ? &match.ball : nullptr;
    // A fixed seed makes the same input draw the same random numbers, so a failure can be
    // repeated.
    math_seed_random(1);
    AiState state{};
    state.world = match.world;
    state.player = &p;
    // The bidding starts from a score of zero and AI_KEEP, which stays the action if no command in
    // the script outbids it.
    ai_best_score = 0.0;
    ai_best_action = AI_KEEP;
    state.steps = 1;
    run(text, &state, ai_commands, AI_COMMAND_COUNT);
    const uint8_t code = ai_best_action;
    // Codes run up to AI_FINISH with a gap at 5, which no bid may produce.
    if (code > AI_FINISH || code == 5) std::abort();
    // The winning bid is copied out of the local state into the match's plan, which the player
    // reaches through ai_state while it is driven.
    match.plan = {code, state.steps, state.speed, state.turn, state.target, state.target_loc, state.reach, state.aim,
                  0, 0};
    p.obj.ai_ready = 1;
    for (int frame = 0; frame < 3; ++frame) ai_drive_step(match.world, &p);
    // Speed and turn must not have become infinite or NaN after three frames of the plan.
    if (!std::isfinite(p.obj.speed) || !std::isfinite(p.obj.turn)) std::abort();
}

void gadget_script(const std::string& text) {
    auto* g = static_cast<Gadget*>(mem_get(sizeof(Gadget)));
    gadget_init(g);
    run(text, g, gadget_commands, GADGET_COMMAND_COUNT);
    if (g->carried > GADGET_UNDESCRIBED || !terminated(g->ambient_sound) || !terminated(g->pickup_sound)) std::abort();
    // The clump is destroyed first, while the gadget that holds its pointer still exists.
    rw_clump_destroy(g->obj.clump);
    mem_free(g);
}

void weapon_script(const std::string& text) {
    auto* w = static_cast<Weapon*>(mem_get(sizeof(Weapon)));
    weapon_init(nullptr, w);
    run(text, w, weapon_commands, WEAPON_COMMAND_COUNT);
    // A weapon without bullets may lack the array, but a positive count must have one.
    if (w->bullet_count < 0 || w->bullet_count > WEAPON_MAX_BULLETS || (w->bullet_count && !w->bullets)) std::abort();
    // Written so that a NaN interval aborts as zero and negative ones do.
    if (w->auto_fire && !(w->interval > 0.0)) std::abort();  // the automatic fire divides a second by its rate
    if (!terminated(w->fire_sound) || !terminated(w->spare_sound)) std::abort();
    weapon_free(w);
}

void bullet_script(const std::string& text) {
    Weapon w{};
    weapon_init(nullptr, &w);
    auto* b = static_cast<Bullet*>(mem_get(sizeof(Bullet)));
    // The bullet is set up from its weapon, and the script runs only if that succeeds (0); the
    // checks and bullet_free follow either way.
    if (bullet_init(&w, b) == 0) run(text, b, bullet_commands, BULLET_COMMAND_COUNT);
    if (!terminated(b->flight_sound) || !terminated(b->after_sound)) std::abort();
    bullet_free(b);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The comma expression runs set_up and yields true, and a static initialiser runs once, so
    // later inputs skip the setup.
    static const bool ready = (set_up(), true);
    (void)ready;
    if (size == 0) return 0;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    // The remainder gives every byte value a script: 31 leaves 7, a power script.
    switch (data[0] % 12) {
    case 0: game_script(text, false); break;
    case 1: game_script(text, true); break;
    case 2: team_script(text); break;
    case 3: cycle_script(text); break;
    case 4: anim_script(text); break;
    case 5: world_script(text); break;
    case 6: map_script(text); break;
    case 7: power_script(text); break;
    case 8: ai_script(text); break;
    case 9: gadget_script(text); break;
    case 10: weapon_script(text); break;
    default: bullet_script(text); break;
    }
    // Takes any error the script left in the 3D kit, so the next input does not start with it.
    rw_error_take();
    FuzzFolder::trim_log();
    return 0;
}
