// The world record, the world script and world creation and release.
#include "3d_world/world.h"

#include "3d_world/ball.h"
#include "3d_world/camera.h"
#include "3d_world/gadget.h"
#include "3d_world/goal.h"
#include "3d_world/object.h"
#include "3d_world/player.h"
#include "3d_world/power.h"
#include "3d_world/plane.h"
#include "3d_world/sphere.h"
#include "3d_world/team.h"
#include "3d_world/torus.h"
#include "3d_world/tunnel.h"
#include "core/err.h"
#include "core/game.h"
#include "core/level.h"
#include "core/mem.h"
#include "core/script.h"
#include "platform/kit3d/rw.h"

#include <cstring>
#include <string>

namespace {

const char* const kFile = "world script file";
const char* const kScript = "world script";
const char* const kInit = "World initialization";

// The reticle starts at the middle of the 320 x 200 view.
constexpr double kDefaultViewWidth = 320.0;
constexpr double kDefaultViewHeight = 200.0;

// The user pointer is the World3D that world_parse_script or world_parse_text handed to the script
// runner, so these handlers may only run through those two or another runner that passes a
// World3D.
World3D* world_of(ScriptState* state) { return static_cast<World3D*>(state->user); }

// True means the command has too few arguments and the fault is already logged, so a handler just
// returns 0. Handlers return 1 to go on and 0 to fail, and each must call this before it reads
// argv up to the checked count.
bool short_args(int16_t argc, int needed, const char* message) {
    if (argc >= needed) return false;
    err_log(kFile, message);
    return true;
}

RwReal kit(double v) { return static_cast<RwReal>(v); }

bool is_null_name(const char* name) { return std::strcmp(name, "NULL") == 0; }

// No separator is added between the two parts, so the game's model path has to end with its own:
// "models/" and "goal" give "models/goal.rwx". A world without a game falls back to the global
// g_game.
std::string model_file(const World3D* world, const char* name) {
    const Game* game = world->game ? world->game : &g_game;
    return std::string(game->model_path) + name + ".rwx";
}

// Loads a named model unless the name is "NULL"; false when it fails.
bool load_model(const World3D* world, const char* name, Clump** out) {
    // "NULL" counts as success and leaves *out as it was, so a slot may legitimately stay without
    // a model and its users must test for that.
    if (is_null_name(name)) return true;
    Clump* clump = world_load_clump(model_file(world, name).c_str());
    if (!clump) return false;
    // The old clump is given up only once the new one has loaded, so a failed load leaves the slot
    // with a clump that is still valid.
    world_destroy_clump(*out);
    *out = clump;
    return true;
}

// A slot index from a script, with negatives refused: -1 when out of range.
int slot_index(const char* text, uint32_t count) {
    const int index = script_arg_int(text);
    return index >= 0 && static_cast<uint32_t>(index) < count ? index : -1;
}

// Scene indices run from 0 to layers - 1. Until the world command has set layers it is 0 and every
// index is refused, so commands that name a scene must follow the world command.
bool scene_in_range(const World3D* world, int scene) {
    return scene >= 0 && static_cast<uint32_t>(scene) < world->layers;
}

// ---- The world command -----------------------------------------------------------------

struct ShapeWord {
    const char* word;
    uint8_t kind;
    void (*install)(World3D* world);
};

// Each row ties a script word to the shape kind and to the installer for that arena. A new shape
// needs a row here before a world command can name it.
const ShapeWord kShapes[] = {
    {"SPHERE", SHAPE_SPHERE, sphere_install},
    {"TORUS", SHAPE_TORUS, torus_install},
    {"PLANE", SHAPE_PLANE, plane_install},
    {"TUNNEL", SHAPE_TUNNEL, tunnel_install},
};

// Sets the kind before calling the installer. From then on world->shape differs from SHAPE_NONE,
// which is what makes cmd_world refuse a second world command, even if the first one fails further
// on.
bool install_shape(World3D* world, const char* word) {
    for (const ShapeWord& shape : kShapes) {
        if (std::strcmp(word, shape.word) != 0) continue;
        world->shape = shape.kind;
        shape.install(world);
        return true;
    }
    err_log_unrecognized(kFile, word);
    return false;
}

// Takes arguments 6 to 10. The values are stored unsigned, so a negative number turns into a huge
// one and fails the upper bound: -1 becomes 4294967295. A layer count of 0 is refused as well,
// because no cycle scene index can then be below it.
bool read_scenes(World3D* world, char** argv) {
    world->layers = static_cast<uint32_t>(script_arg_int(argv[6]));
    world->world_scene = static_cast<uint32_t>(script_arg_int(argv[7]));
    world->cycle_scene = static_cast<uint32_t>(script_arg_int(argv[8]));
    world->my_cycle_scene = static_cast<uint32_t>(script_arg_int(argv[9]));
    world->light_count = static_cast<uint32_t>(script_arg_int(argv[10]));
    const char* fault = nullptr;
    if (world->layers > WORLD_MAX_LAYERS)
        fault = "Too many scene layers";
    else if (world->world_scene > world->layers)
        fault = "Bad scene index for world clump";
    else if (world->cycle_scene >= world->layers)
        fault = "Bad scene index for cycle clumps";
    else if (world->my_cycle_scene >= world->layers)
        fault = "Bad scene index for my cycle clump";
    else if (world->light_count > WORLD_MAX_LIGHTS)
        fault = "Bad number of lights";
    if (fault) {
        // Nothing may later index the lights by a count that was refused.
        world->light_count = 0;
        err_log(kScript, fault);
        return false;
    }
    return true;
}

// Argument layout: 0 shape, 1 mode, 2 scale, 3 to 5 background colour, 6 to 10 scene and light
// numbers, and from 11 on the model names. What has been built when a step fails stays in the
// world record, where world_free releases it.
int cmd_world(ScriptState* state, int16_t argc, char** argv) {
    World3D* world = world_of(state);
    if (short_args(argc, 11, "not enough args in world command")) return 0;
    if (world->shape != SHAPE_NONE) {
        err_log(kFile, "a second world command");
        return 0;
    }
    // Checked before anything is stored, since the loop at the end writes one entry of
    // world->clumps for each extra argument. With 14 arguments there are 3 models; with exactly 11
    // there are none.
    if (argc - 11 > WORLD_MAX_CLUMPS) {
        err_log(kFile, "too many models in world command");
        return 0;
    }
    if (!install_shape(world, argv[0])) return 0;
    if (std::strcmp(argv[1], "GAME") == 0) {
        world->mode = WORLD_MODE_GAME;
    } else if (std::strcmp(argv[1], "RACE") == 0) {
        world->mode = WORLD_MODE_RACE;
    } else {
        err_log_unrecognized(kFile, argv[1]);
        return 0;
    }
    const double scale = script_arg_real(argv[2]);
    // An unreadable number is caught here, before the scale is judged, so it is not also reported
    // as a scale that is too small.
    if (state->bad_number) return 0;
    // Degrees per unit of the surface divide by the scale.
    if (!(scale > 0.0)) {
        err_log(kFile, "scale must be above 0 in world command");
        return 0;
    }
    world->scale = scale;
    for (int i = 0; i < 3; ++i) world->background[i] = static_cast<float>(script_arg_real(argv[3 + i]));
    // read_scenes must pass before the lights are allocated, because it bounds light_count; the
    // bad_number test also covers the background colours read just above.
    if (!read_scenes(world, argv) || state->bad_number) return 0;
    if (world->light_count > 0) {
        world->lights = static_cast<Light**>(mem_try_get(static_cast<int>(world->light_count * sizeof(Light*))));
        if (!world->lights) {
            // The count goes back to 0 along with the missing array, so the two stay in step for
            // cmd_light and world_free.
            world->light_count = 0;
            err_log(kScript, "Couldn't malloc space for lights.");
            return 0;
        }
    }
    // The count includes models named "NULL", whose entries in world->clumps stay empty.
    world->clump_count = static_cast<uint32_t>(argc - 11);
    for (uint32_t i = 0; i < world->clump_count; ++i)
        if (!load_model(world, argv[11 + i], &world->clumps[i])) return 0;
    return 1;
}

// ---- Counts and simple settings ---------------------------------------------------------

int cmd_home_team(ScriptState* state, int16_t argc, char** argv) {
    // The limit is the game's team maximum and not the world's own team count, so this command may
    // come before world_counts.
    if (short_args(argc, 1, "not enough args in home_team command")) return 0;
    const int index = slot_index(argv[0], GAME_MAX_TEAMS);
    if (index < 0) {
        err_log(kFile, "bad team index in home_team command");
        return 0;
    }
    world_of(state)->home_team = index;
    return 1;
}

// A count of 0 succeeds and leaves the array null, which is why the loops over these arrays test
// the pointer as well as the count. The slots hold pointers only; a null slot means that nothing
// has been described for it yet.
template <class T>
bool allocate_slots(T*** array, uint32_t count) {
    if (count == 0) return true;
    *array = static_cast<T**>(mem_try_get(static_cast<int>(count * sizeof(T*))));
    return *array != nullptr;
}

// Must come before the goal, faceoff, ball and powersrc commands, which fill the slots made here.
// Arguments 0 to 4 are the five counts, and an optional sixth replaces the default goal limit of
// 3.
int cmd_world_counts(ScriptState* state, int16_t argc, char** argv) {
    World3D* world = world_of(state);
    if (short_args(argc, 5, "not enough args in world_counts command")) return 0;
    // The team array doubles as the mark that this command has run. Allocating again would lose
    // the first arrays and whatever they already hold.
    if (world->teams) {
        err_log(kFile, "a second world_counts command");
        return 0;
    }
    // The counts are read into locals and checked together, so a refused command leaves the
    // world's counts untouched. A negative number becomes a huge unsigned one and fails its
    // maximum.
    uint32_t counts[5];
    for (int i = 0; i < 5; ++i) counts[i] = static_cast<uint32_t>(script_arg_int(argv[i]));
    if (state->bad_number) return 0;  // nothing is allocated for a refused count
    if (counts[0] > WORLD_MAX_TEAMS || counts[1] > WORLD_MAX_BALLS || counts[2] > WORLD_MAX_GOALS ||
        counts[3] > WORLD_MAX_FACEOFFS || counts[4] > WORLD_MAX_POWER) {
        err_log(kFile, "too large a count in world_counts");
        return 0;
    }
    world->team_count = counts[0];
    world->ball_count = counts[1];
    world->goal_count = counts[2];
    world->faceoff_count = counts[3];
    world->power_count = counts[4];
    if (argc >= 6) world->goal_limit = script_arg_int(argv[5]);
    // At least one team is required; the other counts may be 0. The chain stops at the first
    // failed allocation, and the arrays made before it stay in the world for world_free to
    // release.
    const bool made = world->team_count > 0 && allocate_slots(&world->teams, world->team_count) &&
                      allocate_slots(&world->balls, world->ball_count) &&
                      allocate_slots(&world->goals, world->goal_count) &&
                      allocate_slots(&world->faceoffs, world->faceoff_count) &&
                      allocate_slots(&world->power_sources, world->power_count);
    if (!made) {
        err_log("world", "could not allocate space for world objects");
        return 0;
    }
    // Every team starts active. world_bind_teams lowers this later if the level brings fewer
    // teams.
    world->active_teams = world->team_count;
    return 1;
}

// The first argument replaces the default distance of 900. Without a second one the tilt limit
// keeps the -1 set by world_defaults.
int cmd_mapview(ScriptState* state, int16_t argc, char** argv) {
    if (short_args(argc, 1, "not enough args in world command")) return 0;
    World3D* world = world_of(state);
    world->map_distance = script_arg_real(argv[0]);
    if (argc >= 2) world->map_tilt_limit = script_arg_real(argv[1]);
    return 1;
}

int cmd_world_orientation(ScriptState* state, int16_t argc, char** argv) {
    if (short_args(argc, 1, "not enough args in world_orientation command")) return 0;
    world_of(state)->orientation = static_cast<int16_t>(script_arg_int(argv[0]));
    return 1;
}

// Only the exact word "TRUE" sets the flag. Any other word is accepted without an error and
// changes nothing.
int cmd_contained(ScriptState* state, int16_t argc, char** argv) {
    if (short_args(argc, 1, "not enough args in contained command")) return 0;
    if (std::strcmp(argv[0], "TRUE") == 0) world_of(state)->contained = 1;
    return 1;
}

int cmd_world_image(ScriptState* state, int16_t argc, char** argv) {
    if (short_args(argc, 1, "not enough args in world command")) return 0;
    // The comparison is >= because strcpy also writes the terminating zero: the longest accepted
    // name has WORLD_IMAGE_CHARS - 1 characters.
    if (std::strlen(argv[0]) >= WORLD_IMAGE_CHARS) {
        err_log(kFile, "too long a name in world_image command");
        return 0;
    }
    std::strcpy(world_of(state)->image, argv[0]);
    return 1;
}

int cmd_world_vertical(ScriptState* state, int16_t argc, char** argv) {
    if (short_args(argc, 1, "not enough args in world_vertical command")) return 0;
    world_of(state)->vertical = script_arg_real(argv[0]);
    return 1;
}

int cmd_world_physics(ScriptState* state, int16_t argc, char** argv) {
    if (short_args(argc, 2, "not enough args in world_physics command")) return 0;
    World3D* world = world_of(state);
    world->friction = script_arg_real(argv[0]);
    world->physics2 = script_arg_real(argv[1]);
    return 1;
}

int cmd_headsup_colors(ScriptState* state, int16_t argc, char** argv) {
    if (short_args(argc, 12, "not enough args in headsup_colors command")) return 0;
    World3D* world = world_of(state);
    // Either 12 or 15 values are used. With 13 or 14 arguments the extra ones are ignored, so the
    // last three entries are set together or keep their zeros from world_defaults.
    const int count = argc >= 15 ? 15 : 12;
    for (int i = 0; i < count; ++i) world->hud_colors[i] = static_cast<float>(script_arg_real(argv[i]));
    return 1;
}

// ---- Lights -------------------------------------------------------------------------------------

int cmd_light(ScriptState* state, int16_t argc, char** argv) {
    const char* const caption = "world light command";
    if (short_args(argc, 6, "not enough args in light command")) return 0;
    World3D* world = world_of(state);
    // The cast makes a negative index very large, so the single upper bound below refuses it too.
    const uint32_t index = static_cast<uint32_t>(script_arg_int(argv[0]));
    if (!world->lights || index >= world->light_count) {
        err_log(caption, "Bad light index");
        return 0;
    }
    double brightness = script_arg_real(argv[5]);
    // Written as a negated test so that a value that is not a number also becomes 0. The result
    // lies between 0 and 1: -0.2 gives 0 and 1.5 gives 1.
    if (!(brightness >= 0.0)) brightness = 0.0;
    if (brightness > 1.0) brightness = 1.0;
    const float b = static_cast<float>(brightness);
    Vec3 p = {script_arg_real(argv[2]), script_arg_real(argv[3]), script_arg_real(argv[4])};
    const char* type = argv[1];
    Light* light = nullptr;
    if (std::strcmp(type, "DIRECTIONAL") == 0) {
        // For a directional light the three coordinates are a direction, so only their ratio
        // matters and the vector is brought to unit length first.
        math_normalize(&p);
        light = rw_light_create(RW_LIGHT_DIRECTIONAL, kit(p.x), kit(p.y), kit(p.z), b);
    } else if (std::strcmp(type, "POINT") == 0) {
        light = rw_light_create(RW_LIGHT_POINT, kit(0.1 * p.x), kit(0.1 * p.y), kit(0.1 * p.z), b);
    } else if (std::strcmp(type, "CONICAL") == 0) {
        if (argc < 10) {
            err_log(caption, "not enough args for conical light");
            return 0;
        }
        light = rw_light_create(RW_LIGHT_SPOT, kit(p.x), kit(p.y), kit(p.z), b);
        // If either the direction or the cone angle is refused, the half-made light is destroyed
        // here and nulled, so the failure takes the common error path below.
        if (light && (!rw_light_set_direction(light, kit(0.1 * script_arg_real(argv[6])), kit(0.1 * script_arg_real(argv[7])),
                                              kit(0.1 * script_arg_real(argv[8]))) ||
                      !rw_light_set_cone_angle(light, kit(script_arg_real(argv[9]))))) {
            rw_light_destroy(light);
            light = nullptr;
        }
    } else {
        err_log(caption, "Didn't recognize light type");
        return 0;
    }
    if (!light) {
        rw_error_take();
        err_log(caption, "Error in creating 3D kit light");
        return 0;
    }
    // The slot changes only after the new light exists. A later command for the same index
    // therefore replaces the earlier light, and a failed one leaves it in place.
    rw_light_destroy(world->lights[index]);
    world->lights[index] = light;
    return 1;
}

// ---- Goals, faceoffs, balls and power sources ------------------------------------------------

int cmd_goal(ScriptState* state, int16_t argc, char** argv) {
    if (short_args(argc, 14, "not enough args in goal command")) return 0;
    World3D* world = world_of(state);
    const int index = slot_index(argv[0], world->goal_count);
    if (index < 0 || !world->goals) {
        err_log(kFile, "bad goal index in goal command");
        return 0;
    }
    Goal* goal = static_cast<Goal*>(mem_try_get(sizeof(Goal)));
    if (!goal) {
        err_log("world", "Out of memory error while initializing goals.");
        return 0;
    }
    // The new record takes over the slot before anything that can fail, so the world owns it from
    // here and goal_free_all reaches it even when a later step returns 0. A second command for the
    // same index frees the first goal.
    goal_free(world, world->goals[index]);
    world->goals[index] = goal;
    goal->index = index;
    if (goal_init(world, goal) < 0) return 0;
    goal->sink_depth = script_arg_real(argv[3]);
    goal->position = {script_arg_real(argv[4]), script_arg_real(argv[5]), script_arg_real(argv[6])};
    goal->scene = script_arg_int(argv[7]);
    if (!scene_in_range(world, goal->scene)) {
        err_log(kScript, "Bad scene index for goal clump");
        return 0;
    }
    if (!load_model(world, argv[8], &goal->clump)) return 0;
    goal->score_scene = script_arg_int(argv[9]);
    if (!scene_in_range(world, goal->score_scene)) {
        err_log(kScript, "Bad scene index for goal score clump");
        return 0;
    }
    if (!load_model(world, argv[10], &goal->score_clump)) return 0;
    // Parts of the score model tagged 1 to 3 are painted in the world's background colour, which
    // the world command must have set by now. The loop does not run when the goal has no score
    // model.
    for (int tag = 1; goal->score_clump && tag <= 3; ++tag)
        clump_paint(rw_clump_find_by_tag(goal->score_clump, tag), world->background[0], world->background[1],
                    world->background[2]);
    goal->score_height = script_arg_real(argv[11]);
    const double radius = script_arg_real(argv[12]);
    // The radius is kept squared, as in cmd_faceoff, so it can be compared with a squared distance
    // without a root: 12 in the script is stored as 144.
    goal->zone_radius2 = radius * radius;
    goal->zone_drain = script_arg_real(argv[13]);
    return 1;
}

int cmd_faceoff(ScriptState* state, int16_t argc, char** argv) {
    if (short_args(argc, 9, "not enough args in faceoff command")) return 0;
    World3D* world = world_of(state);
    const int index = slot_index(argv[0], world->faceoff_count);
    if (index < 0 || !world->faceoffs) {
        err_log(kFile, "bad faceoff index in faceoff command");
        return 0;
    }
    Faceoff* faceoff = static_cast<Faceoff*>(mem_try_get(sizeof(Faceoff)));
    if (!faceoff) {
        err_log("world", "Out of memory error while initializing faceoffs.");
        return 0;
    }
    // As with goals, the world owns the record before the steps that can fail, and a repeated
    // index replaces the earlier faceoff.
    faceoff_free(world, world->faceoffs[index]);
    world->faceoffs[index] = faceoff;
    faceoff->index = index;
    faceoff->depth = script_arg_real(argv[1]);
    faceoff->position = {script_arg_real(argv[2]), script_arg_real(argv[3]), script_arg_real(argv[4])};
    faceoff->scene = script_arg_int(argv[5]);
    if (!scene_in_range(world, faceoff->scene)) {
        err_log(kScript, "Bad scene index for faceoff clump");
        return 0;
    }
    if (!load_model(world, argv[6], &faceoff->clump)) return 0;
    const double radius = script_arg_real(argv[7]);
    faceoff->zone_radius2 = radius * radius;
    faceoff->zone_drain = script_arg_real(argv[8]);
    return 1;
}

int cmd_ball(ScriptState* state, int16_t argc, char** argv) {
    if (short_args(argc, 3, "not enough args in ball command")) return 0;
    World3D* world = world_of(state);
    const int index = slot_index(argv[0], world->ball_count);
    if (index < 0 || !world->balls) {
        err_log(kFile, "bad ball index in ball command");
        return 0;
    }
    Ball* ball = static_cast<Ball*>(mem_try_get(sizeof(Ball)));
    if (!ball) {
        err_log("world", "Out of memory error while initializing balls.");
        return 0;
    }
    // The slot is taken over before obj_init and the anim script run, so a ball whose script fails
    // still belongs to the world and is released with it.
    ball_free(world, world->balls[index]);
    world->balls[index] = ball;
    ball->index = index;
    obj_init(&ball->obj);
    if (obj_parse_anim(world, &ball->obj, argv[1]) < 0) return 0;
    ball->obj.scene = script_arg_int(argv[2]);
    if (!scene_in_range(world, ball->obj.scene)) {
        err_log(kScript, "Bad scene index for ball clump");
        return 0;
    }
    // The model name is optional. If it is given and is not "NULL", the loaded clump replaces any
    // the ball's object already has.
    if (argc >= 4 && !load_model(world, argv[3], &ball->obj.clump)) return 0;
    return 1;
}

int cmd_powersrc(ScriptState* state, int16_t argc, char** argv) {
    if (short_args(argc, 6, "not enough args in powersrc command")) return 0;
    World3D* world = world_of(state);
    const int index = slot_index(argv[0], world->power_count);
    if (index < 0 || !world->power_sources) {
        err_log(kFile, "bad power source index in powersrc command");
        return 0;
    }
    PowerSource* source = static_cast<PowerSource*>(mem_try_get(sizeof(PowerSource)));
    if (!source) {
        err_log("world", "Out of memory error while initializing power sources.");
        return 0;
    }
    // Ownership passes to the world before power_load, so a failed load needs no clean-up here.
    power_free(world, world->power_sources[index]);
    world->power_sources[index] = source;
    source->position = {script_arg_real(argv[1]), script_arg_real(argv[2]), script_arg_real(argv[3])};
    source->scene = script_arg_int(argv[4]);
    return power_load(world, source, argv[5]) < 0 ? 0 : 1;
}

// The settings go to the goals that exist when the command runs, so it belongs after the goal
// commands; a goal described later does not get them. Goals without a magnet are passed over, and
// the first one whose magnet_parse fails ends the command.
int cmd_goal_magnet(ScriptState* state, int16_t argc, char** argv) {
    if (short_args(argc, 7, "not enough args in goal_magnet command")) return 0;
    World3D* world = world_of(state);
    for (uint32_t i = 0; world->goals && i < world->goal_count; ++i) {
        Goal* goal = world->goals[i];
        if (goal && goal->magnet && !magnet_parse(goal->magnet, argc, argv)) return 0;
    }
    return 1;
}

// ---- The map ------------------------------------------------------------------------------------

int cmd_map(ScriptState* state, int16_t argc, char** argv) {
    World3D* world = world_of(state);
    if (argc < 1) return 1;
    // The loader comes from the shape's operations, so the world command must have chosen a shape
    // first.
    if (!world->shape_ops.load_map) {
        err_log(kFile, "map command before world command");
        return 0;
    }
    // One map per world. A non-null shape_map is also what world_create_with looks for to see that
    // a map was loaded.
    if (world->shape_map) {
        err_log(kFile, "a second map command");
        return 0;
    }
    if (world->shape_ops.load_map(world, argv[0]) < 0) {
        err_log(argv[0], "Couldn't parse");
        return 0;
    }
    return 1;
}

// ---- Creation ----------------------------------------------------------------------------------

int create_objects(World3D* world) {
    // For example, 3 teams and 2 goals would leave team 2 looking for a goal 2 that does not
    // exist. Other shapes are not held to this.
    if ((world->shape == SHAPE_TORUS || world->shape == SHAPE_PLANE) && world->team_count > world->goal_count) {
        // Those arenas start team i at goal i.
        err_log(kInit, "more teams than goals to start them at");
        return -1;
    }
    for (uint32_t i = 0; world->goals && i < world->goal_count; ++i) {
        if (!world->goals[i] || goal_setup(world, world->goals[i]) < 0) {
            err_log(kInit, "Error initializing goals");
            return -1;
        }
    }
    for (uint32_t i = 0; world->faceoffs && i < world->faceoff_count; ++i) {
        if (!world->faceoffs[i] || faceoff_init(world, world->faceoffs[i]) < 0) {
            err_log(kInit, "Error initialing faceoffs");
            return -1;
        }
    }
    // Unlike the loops above, the two causes are told apart: an undescribed ball is logged here,
    // while a failing ball_create returns without a further message.
    for (uint32_t i = 0; world->balls && i < world->ball_count; ++i) {
        if (!world->balls[i]) {
            err_log(kInit, "A ball was not described");
            return -1;
        }
        if (ball_create(world, world->balls[i]) < 0) return -1;
    }
    for (uint32_t i = 0; world->power_sources && i < world->power_count; ++i) {
        if (!world->power_sources[i] || power_create_beam_locs(world, world->power_sources[i]) < 0) {
            err_log(kInit, "Error initializing power source");
            return -1;
        }
    }
    for (uint32_t i = 0; world->gadgets && i < world->gadget_count; ++i) {
        if (!world->gadgets[i]) {
            err_log(kInit, "A gadget was not described");
            return -1;
        }
        if (gadget_place(world, world->gadgets[i], static_cast<int>(i)) < 0) return -1;
    }
    return 0;
}

}  // namespace

// Several commands rely on earlier ones, so a script has to keep an order: world before light, map
// and anything naming a scene; world_counts before goal, faceoff, ball and powersrc; goal before
// goal_magnet. WORLD_COMMAND_COUNT must match the number of rows, as it is the length given to the
// script runner.
const ScriptCommand world_commands[WORLD_COMMAND_COUNT] = {
    {cmd_world, "world"},
    {cmd_home_team, "home_team"},
    {cmd_world_counts, "world_counts"},
    {cmd_mapview, "mapview"},
    {cmd_world_orientation, "world_orientation"},
    {cmd_contained, "contained"},
    {cmd_world_image, "world_image"},
    {cmd_world_vertical, "world_vertical"},
    {cmd_light, "light"},
    {cmd_world_physics, "world_physics"},
    {cmd_goal, "goal"},
    {cmd_faceoff, "faceoff"},
    {cmd_ball, "ball"},
    {cmd_powersrc, "powersrc"},
    {cmd_map, "map"},
    {cmd_headsup_colors, "headsup_colors"},
    {cmd_goal_magnet, "goal_magnet"},
};

// Reads the script from a named resource and logs the failing line. The game argument is unused;
// it is there so that the function fits the parse parameter of world_create_with.
int world_parse_script(Game*, World3D* world, const char* name) {
    ScriptError error;
    if (script_run_resource(name, world, world_commands, WORLD_COMMAND_COUNT, &error) == SCRIPT_OK) return 0;
    err_log(name, script_error_line(error).c_str());
    return -1;
}

// Runs the same commands on text in memory. The world should have been through world_defaults
// first, because cmd_world and cmd_world_counts take a shape or team array that is already set as
// a repeat. Nothing is logged here on failure; only -1 comes back.
int world_parse_text(World3D* world, const char* text, int size) {
    return script_run_text(text, size, world, world_commands, WORLD_COMMAND_COUNT) == SCRIPT_OK ? 0 : -1;
}

// Clears the record without freeing anything, so it is meant for a world that owns nothing yet.
// Only the game pointer is carried over, and the caller must therefore set it, or make it null,
// beforehand.
int world_defaults(World3D* world) {
    Game* game = world->game;
    std::memset(static_cast<void*>(world), 0, sizeof *world);
    world->game = game;
    std::strcpy(world->image, "NULL");
    world->map_look = {-1, 0, 0};
    world->map_up = {0, 1, 0};
    world->map_distance = 900.0;
    world->map_tilt_limit = -1.0;
    world->shape = SHAPE_NONE;
    world->mode = WORLD_MODE_GAME;
    // Whole numbers: 160 and 100.
    world->reticle_pos[0] = static_cast<int>(kDefaultViewWidth) / 2;
    world->reticle_pos[1] = static_cast<int>(kDefaultViewHeight) / 2;
    world->orientation = -1;
    world->scale = 500.0;
    world->goal_limit = 3;
    return 0;
}

// Builds the world in the record the entry already holds: defaults, script, gadgets, then objects.
// The parser is a parameter so that another source can supply the same settings; it reports
// failure with a negative value.
int world_create_with(Game* game, WorldEntry* entry, int (*parse)(Game*, World3D*, const char*)) {
    World3D* world = entry ? static_cast<World3D*>(entry->world) : nullptr;
    if (!world) {
        err_log("World", "World type not initialized");
        return -1;
    }
    // Set before world_defaults, which keeps just this field, and before parsing, where model_file
    // takes the model path from it.
    world->game = game;
    world_defaults(world);
    if (parse(game, world, entry->script) < 0) {
        err_log(entry->script, "Couldn't parse");
        // After a failed parse the record is gone and the entry's pointer is cleared, so nobody
        // can reach freed memory through it. The later failures return -1 with the world still
        // held by the entry.
        world_free(world);
        entry->world = nullptr;
        return -1;
    }
    if (entry->gadget_count > 0 && std::strcmp(entry->gadget_script, "NULL") != 0) {
        world->gadget_count = static_cast<uint32_t>(entry->gadget_count);
        if (!allocate_slots(&world->gadgets, world->gadget_count)) {
            world->gadget_count = 0;
            err_log("Gadgets", "Out of memory!");
            return -1;
        }
        // Needs the parsed script, since the cycle scene comes from the world command.
        // create_objects then places the gadgets made here.
        if (gadget_create_all(world, entry->gadget_script, static_cast<int>(world->cycle_scene)) < 0) return -1;
    }
    if (!world->shape_map) {
        err_log(entry->script, "Map function not called");
        return -1;
    }
    return create_objects(world);
}

int world_create(Game* game, WorldEntry* entry, int) { return world_create_with(game, entry, world_parse_script); }

// Links the level's teams to the world's slots and tells each team and its players their slot
// number. It must follow world_create, which makes the team array. A missing local player gives
// -1, but by then the binding is already done.
int world_bind_teams(Level* level, World3D* world) {
    // A level may bring fewer teams than the world describes: the world plays
    // with those it is given, and its counts say so (the end rules count the
    // active teams down to the winner).
    uint32_t bound = 0;
    for (uint32_t i = 0; world->teams && i < world->team_count; ++i) {
        Team* team = level_team(level, i);
        world->teams[i] = team;
        if (!team) continue;
        // This keeps the last filled slot plus one, not the number of teams. If the world
        // describes 4 and the level fills slots 0 and 2, the count becomes 3 and slot 1 stays
        // null, so readers must still test each pointer.
        bound = i + 1;
        team->slot = static_cast<int32_t>(i);
        for (uint32_t j = 0; j < team->player_count; ++j)
            if (Player* player = team_player(team, j)) player->team_index = static_cast<int32_t>(i);
    }
    if (bound < world->team_count) {
        world->team_count = bound;
        if (world->active_teams > bound) world->active_teams = bound;
    }
    if (!local_player) {
        err_log("world", "user's player not initialized");
        return -1;
    }
    return 0;
}

// Releases everything the world owns and then the record itself; null does nothing. The caller's
// pointer is not cleared, so it must drop it, as world_create_with does.
void world_free(World3D* world) {
    if (!world) return;
    world_free_matrices(world);
    world_destroy_clumps(world);
    // The world's own lights; every other kit light belongs to someone else.
    for (uint32_t i = 0; world->lights && i < world->light_count; ++i) rw_light_destroy(world->lights[i]);
    mem_free(world->lights);
    cam_backdrop_free(&g_view);  // a next world whose image is "NULL" shows none
    // The objects go before the arrays that hold them, because these calls need the arrays to find
    // them. For teams only the array is freed here, as the pointers in it came from the level.
    ball_free_all(world);
    goal_free_all(world);
    faceoff_free_all(world);
    power_free_all(world);
    gadget_free_all(world);
    mem_free(world->gadgets);
    mem_free(world->teams);
    mem_free(world->balls);
    mem_free(world->goals);
    mem_free(world->faceoffs);
    mem_free(world->power_sources);
    // The shape's own release runs while shape_map and the world record still exist; both are
    // freed right after it. A world whose script never chose a shape has nothing to call.
    if (world->shape != SHAPE_NONE && world->shape_ops.free_map) world->shape_ops.free_map(world);
    mem_free(world->shape_map);
    mem_free(world);
}

// Null unless the game is in 3D mode and its current level's current world is a 3D one. The type
// test has to precede the cast, since an entry of another type does not hold a World3D.
World3D* world_current(Game* game) {
    if (!game || game->mode != MODE_3D || !game->levels.items) return nullptr;
    Level* level = game_level(game, game->current_level);
    if (!level || !level->worlds.items) return nullptr;
    WorldEntry* entry = level_world(level, level->current_world);
    if (!entry || entry->type != WORLD_THREED) return nullptr;
    return static_cast<World3D*>(entry->world);
}

// Null for a null world, for an index out of range and for a slot the level left empty. The range
// is the team count as world_bind_teams may have reduced it.
Team* world_team(const World3D* world, int index) {
    if (!world || !world->teams || index < 0 || static_cast<uint32_t>(index) >= world->team_count) return nullptr;
    return world->teams[index];
}
