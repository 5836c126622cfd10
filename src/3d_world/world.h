// The 3D world of one level world: its record, the world script that fills
// it, its creation and its release.
#pragma once

#include "3d_world/maths.h"
#include "3d_world/score.h"
#include "3d_world/shape.h"
#include "core/script.h"

#include <cstdint>

struct Game;
struct WorldEntry;
struct Level;
struct Clump;
struct Light;
struct Scene;
struct Team;
struct Ball;
struct Goal;
struct Faceoff;
struct Gadget;
struct PowerSource;

enum : uint8_t { WORLD_MODE_GAME = 0, WORLD_MODE_RACE = 1 };

constexpr int WORLD_MAX_CLUMPS = 5;
constexpr int WORLD_IMAGE_CHARS = 52;  // at most 51 characters and the end
constexpr uint32_t WORLD_MAX_LAYERS = 5;
constexpr uint32_t WORLD_MAX_LIGHTS = 5;
constexpr uint32_t WORLD_MAX_TEAMS = 24;
constexpr uint32_t WORLD_MAX_BALLS = 3;
constexpr uint32_t WORLD_MAX_GOALS = 3;
constexpr uint32_t WORLD_MAX_FACEOFFS = 3;
constexpr uint32_t WORLD_MAX_POWER = 5;
static_assert(sizeof(ScoreRecord::goals_against) / sizeof(int) >= WORLD_MAX_TEAMS, "a score holds every team");

struct World3D {
    Game* game;
    char image[WORLD_IMAGE_CHARS];    // backdrop image file; "NULL" for none
    Clump* clumps[WORLD_MAX_CLUMPS];  // world models
    int contained;                    // the arena encloses the camera
    uint32_t clump_count;
    uint32_t layers;                  // scene layers rendered, 0..5
    uint32_t world_scene;
    uint32_t cycle_scene;
    uint32_t my_cycle_scene;
    uint32_t light_count;
    int home_team;
    Light** lights;
    float background[3];
    Vec3 map_look;
    Vec3 map_up;
    double map_distance;
    double map_tilt_limit;            // negative: no limit
    uint8_t shape;                    // SHAPE_*; SHAPE_NONE until the world command ran
    uint8_t mode;                     // WORLD_MODE_*
    int transition;
    int net_hold;
    double reticle_pos[2];
    double reticle_size[2];
    void* shape_map;                  // the shape's own map record
    int16_t orientation;              // side of the surface objects ride on
    double scale;
    double vertical;                  // the cycles' jump ceiling per unit of power
    double deg_per_unit;
    ScoreRecord* score;
    int goal_limit;
    double time_limit;
    double dt;
    double last_time;
    uint32_t gadget_count;
    uint32_t ball_count;
    uint32_t goal_count;
    uint32_t faceoff_count;
    uint32_t power_count;
    uint32_t team_count;
    uint32_t active_teams;
    Gadget** gadgets;
    Team** teams;
    Ball** balls;
    Goal** goals;
    Faceoff** faceoffs;
    PowerSource** power_sources;
    double friction;
    double physics2;                  // gravity of the cycles' jumps
    float hud_colors[15];
    ShapeOps shape_ops;
};

// The world script's seventeen commands (user record: the World3D).
constexpr int WORLD_COMMAND_COUNT = 17;
extern const ScriptCommand world_commands[WORLD_COMMAND_COUNT];

int world_parse_script(Game* game, World3D* world, const char* name);
// Runs a world script held in memory (tests and worlds built at run time).
int world_parse_text(World3D* world, const char* text, int size);
// Reads a model: the clump at the shared 0.1 scale, out of every scene; null
// with "Internal 3D kit error" logged when the model cannot be read.
Clump* world_load_clump(const char* file_name);
// Destroys a clump the world loaded (null does nothing).
void world_destroy_clump(Clump* clump);
int world_defaults(World3D* world);

// Scenes. The view's five scene slots are attached by whoever makes them;
// clumps loaded through world_load_clump carry a mark, in or out of a scene,
// in their user-data word.
void world_attach_scenes(Scene* const scenes[WORLD_MAX_LAYERS]);
Scene* world_scene_slot(int slot);
Clump* world_scene_add_clump(int slot, Clump* clump);
Clump* world_scene_remove_clump(Clump* clump);
int world_add_lights(World3D* world);
int world_remove_lights(World3D* world);
int world_add_to_scenes(World3D* world);
int world_remove_from_scenes(World3D* world);
int world_destroy_clumps(World3D* world);
void world_free_matrices(World3D* world);
// Team colours onto the polygons of the world models; an eliminated team's
// parts turn black; one colour on every polygon of a clump.
void world_paint_team_colors(World3D* world);
// One shade ramp of the world's palette: its entry count, first entry and
// full-value colour.
struct ColorRamp {
    int count;
    int first;
    float rgb[3];
};
// The background's ramp, one for each team, the home team, the ball, power
// and gadgets, the grey and the green ramp.
constexpr int WORLD_MAX_RAMPS = static_cast<int>(WORLD_MAX_TEAMS) + 7;
// The ramps world_setup_colors built, ended by a record of count 0.
extern ColorRamp world_color_ramps[WORLD_MAX_RAMPS + 1];
// The palette ramps of the world's teams, balls, power and gadgets in the
// free range after render start-up's black and white, then the heads-up
// display's team colours (the ramps are skipped on a display deeper than 8
// bits). The palette reaches the kit when the world is entered. 1.
int world_setup_colors(World3D* world);
void world_blacken_team(World3D* world, Team* team);
Clump* clump_paint(Clump* clump, float r, float g, float b);
int world_create(Game* game, WorldEntry* entry, int unused);
// world_create with another reader of the world script (tests).
int world_create_with(Game* game, WorldEntry* entry, int (*parse)(Game* game, World3D* world, const char* name));
int world_bind_teams(Level* level, World3D* world);
void world_free(World3D* world);
World3D* world_current(Game* game);

// Shared lookups with their index checks.
Team* world_team(const World3D* world, int index);
