/*
 * Feeds short world scripts to the parser and checks the return code, the log text and the fields
 * left in the World3D record, then does the same for the creation of a whole world around such a
 * script. WorldScript parses text straight into the fixture's world, while WorldCreate stores the
 * text in a global table and lets world_create_with fetch it through a parser function. State
 * builds up in one world from run to run, and a second world, world_counts or map command is
 * refused, so tests that need a clean start free the record and make another. Scripts follow the
 * same order: world first, then the counts that size the teams and objects, then the objects
 * themselves.
 */
#include "3d_world/world.h"

#include "3d_world/ball.h"
#include "3d_world/goal.h"
#include "3d_world/sphere.h"
#include "core/game.h"
#include "core/level.h"
#include "platform/kit3d/rw.h"
#include "world_fixture.h"

#include <cstring>
#include <map>
#include <string>

namespace {

// A valid baseline: two scene layers, world scene 0, both cycle scenes 1 and two lights. Later
// tests rely on these numbers, so scene 2 is out of range for a goal and light 2 is a bad index.
const std::string kWorld = "world (SPHERE, GAME, 500, 0.1, 0.2, 0.3, 2, 0, 1, 1, 2)\n";
// Two teams, no balls, two goals, one faceoff and no power sources. The zeros matter: they make
// index 0 itself a refused index for ball and powersrc.
const std::string kCounts = "world_counts (2, 0, 2, 1, 0)\n";

class WorldScript : public WorldTest {
protected:
    // Passes the length explicitly, so the parser is given the text's bounds as well as its start.
    // The result is 0 on success and -1 on a refusal.
    int run(const std::string& text) { return world_parse_text(world, text.data(), static_cast<int>(text.size())); }
    // Runs a script and returns the log it wrote.
    std::string run_log(const std::string& text, int expected) {
        // Discards what earlier runs logged. Without this a search could match an old message and
        // pass wrongly.
        log();
        // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value; the log is returned either way.
        EXPECT_EQ(run(text), expected) << text;
        return log();
    }
};

// "cmd (1, 1, ...)" with n arguments ("cmd" alone for none).
std::string statement(const char* command, int n) {
    std::string s = command;
    for (int i = 0; i < n; ++i) s += (i == 0 ? " (1" : ", 1");
    // The first argument opened the parenthesis, so it is closed only when there was one: n = 2
    // gives "cmd (1, 1)".
    return n > 0 ? s + ")" : s;
}

TEST_F(WorldScript, EveryCommandBelowItsArgumentCount) {
    struct Case {
        const char* command;
        // The smallest argument count the command accepts. The test sends one fewer, so a command
        // that needs 1 is sent as a bare word.
        int needed;
        const char* message;
    };
    // These scripts have no world command before them, so the count must be complained about even
    // in a world that is still empty. The mapview and world_image rows expect the text of the
    // world command.
    const Case cases[] = {
        {"world", 11, "not enough args in world command"},
        {"home_team", 1, "not enough args in home_team command"},
        {"world_counts", 5, "not enough args in world_counts command"},
        {"mapview", 1, "not enough args in world command"},
        {"world_orientation", 1, "not enough args in world_orientation command"},
        {"contained", 1, "not enough args in contained command"},
        {"world_image", 1, "not enough args in world command"},
        {"world_vertical", 1, "not enough args in world_vertical command"},
        {"light", 6, "not enough args in light command"},
        {"world_physics", 2, "not enough args in world_physics command"},
        {"goal", 14, "not enough args in goal command"},
        {"faceoff", 9, "not enough args in faceoff command"},
        {"ball", 3, "not enough args in ball command"},
        {"powersrc", 6, "not enough args in powersrc command"},
        {"headsup_colors", 12, "not enough args in headsup_colors command"},
        {"goal_magnet", 7, "not enough args in goal_magnet command"},
    };
    // The 16 rows plus map, which is tested apart because it accepts having no argument. Raising
    // WORLD_COMMAND_COUNT without adding a row here fails the test.
    EXPECT_EQ(sizeof cases / sizeof cases[0] + 1, static_cast<size_t>(WORLD_COMMAND_COUNT));
    for (const Case& c : cases) {
        const std::string text = statement(c.command, c.needed - 1);
        EXPECT_NE(run_log(text, -1).find(std::string("Error in world script file: ") + c.message), std::string::npos)
            << text;
    }
    // map without a name does nothing and succeeds.
    EXPECT_EQ(run("map"), 0);
    EXPECT_EQ(world->shape_map, nullptr);
}

TEST_F(WorldScript, TheWorldCommand) {
    // Fatal on failure, since the checks below read through what the command allocates.
    ASSERT_EQ(run(kWorld), 0);
    EXPECT_EQ(world->shape, SHAPE_SPHERE);
    EXPECT_EQ(world->mode, WORLD_MODE_GAME);
    EXPECT_EQ(world->scale, 500.0);
    EXPECT_FLOAT_EQ(world->background[2], 0.3f);
    EXPECT_EQ(world->layers, 2u);
    EXPECT_EQ(world->clump_count, 0u);
    EXPECT_EQ(world->light_count, 2u);
    ASSERT_NE(world->lights, nullptr);
    // The command allocates a slot for each of the two lights but creates none; the light command
    // fills them later.
    EXPECT_EQ(world->lights[1], nullptr);
    EXPECT_EQ(world->shape_ops.move, sphere_move);
    EXPECT_EQ(world->map_look.z, 1.0);
    // A second world command would lose the first's records.
    EXPECT_NE(run_log(kWorld, -1).find("a second world command"), std::string::npos);
}

TEST_F(WorldScript, WorldCommandRefusals) {
    struct Case {
        const char* text;
        const char* message;
    };
    // Nearly every row spoils one argument of an otherwise valid line. Names are case-sensitive,
    // so sphere and Torus are refused. With two layers the world scene may be 0 to 2, but a cycle
    // scene must stay below 2. 1e308 is a finite double and still refused, which shows a range
    // check beyond the test for nan and inf.
    const Case cases[] = {
        {"world (sphere, GAME, 500, 0, 0, 0, 2, 0, 1, 1, 0)", "Error in world script file: didn't recognize sphere"},
        {"world (SPHERE, PLAY, 500, 0, 0, 0, 2, 0, 1, 1, 0)", "Error in world script file: didn't recognize PLAY"},
        {"world (SPHERE, GAME, 0, 0, 0, 0, 2, 0, 1, 1, 0)", "scale must be above 0 in world command"},
        {"world (SPHERE, GAME, 500, 0, 0, 0, 6, 0, 1, 1, 0)", "Error in world script: Too many scene layers"},
        {"world (SPHERE, GAME, 500, 0, 0, 0, 2, 3, 1, 1, 0)", "Bad scene index for world clump"},
        {"world (SPHERE, GAME, 500, 0, 0, 0, 2, 0, 2, 1, 0)", "Bad scene index for cycle clumps"},
        {"world (SPHERE, GAME, 500, 0, 0, 0, 2, 0, 1, -1, 0)", "Bad scene index for my cycle clump"},
        {"world (SPHERE, GAME, 500, 0, 0, 0, 2, 0, 1, 1, 6)", "Bad number of lights"},
        {"world (SPHERE, GAME, 500, 0, 0, 0, 2, 0, 1, 1, 0, A, B, C, D, E, F)", "too many models in world command"},
        {"world (SPHERE, GAME, 500, 0, 0, 0, 2, 0, 1, 1, 0, NULL, arena)", "Internal 3D kit error"},
        {"world (Torus, GAME, 500, 0, 0, 0, 2, 0, 1, 1, 0)", "Error in world script file: didn't recognize Torus"},
        // Numbers that are no numbers never reach the physics, sizes or colours.
        {"world (SPHERE, GAME, nan, 0, 0, 0, 2, 0, 1, 1, 0)", "argument 3 of world is not a finite number in range: 'nan'"},
        {"world (SPHERE, GAME, 1e308, 0, 0, 0, 2, 0, 1, 1, 0)", "argument 3 of world is not a finite number in range"},
        {"world (SPHERE, GAME, 500, inf, 0, 0, 2, 0, 1, 1, 0)", "argument 4 of world is not a finite number in range"},
        {"world (SPHERE, GAME, 500, 0, 0, 0, 2, 0, 1, 1, 1e308)",
         "argument 11 of world is not a whole number in range: '1e308'"},
    };
    for (const Case& c : cases) {
        // Each row gets a new record, so nothing set by the row before can cause or hide the
        // refusal.
        world_free(world);
        world = static_cast<World3D*>(mem_get(sizeof(World3D)));
        world_defaults(world);
        EXPECT_NE(run_log(c.text, -1).find(c.message), std::string::npos) << c.text;
    }
    // An unrecognised shape fills no slot and leaves the world without shape.
    world_free(world);
    world = static_cast<World3D*>(mem_get(sizeof(World3D)));
    world_defaults(world);
    // PLANE2 shows that a name must match whole, not just begin with PLANE. The same world then
    // accepts the valid command below, so a refused shape does not count as a first world command.
    run("world (PLANE2, GAME, 500, 0, 0, 0, 2, 0, 1, 1, 0)");
    EXPECT_EQ(world->shape, SHAPE_NONE);
    EXPECT_EQ(world->shape_ops.move, nullptr);
    // The world scene may equal the layer count; models named NULL are none.
    ASSERT_EQ(run("world (SPHERE, GAME, 500, 0, 0, 0, 2, 2, 1, 1, 0, NULL, NULL)"), 0);
    // Models named NULL still count towards clump_count, so the array can hold null entries that
    // its users must expect.
    EXPECT_EQ(world->clump_count, 2u);
    EXPECT_EQ(world->clumps[0], nullptr);
}

TEST_F(WorldScript, CountsAndTheirLimits) {
    struct Case {
        const char* text;
        const char* message;
    };
    // The arguments count teams, balls, goals, faceoffs and power sources. Teams run from 1 to 24,
    // and zero teams has a message of its own. 1e-320 would become 0 if simply cast to an integer,
    // so its row shows that a fraction is refused and not truncated.
    const Case cases[] = {
        {"world_counts (0, 0, 0, 0, 0)", "Error in world: could not allocate space for world objects"},
        {"world_counts (1, 4, 0, 0, 0)", "too large a count in world_counts"},
        {"world_counts (1, 0, 4, 0, 0)", "too large a count in world_counts"},
        {"world_counts (1, 0, 0, 0, 6)", "too large a count in world_counts"},
        {"world_counts (25, 0, 0, 0, 0)", "too large a count in world_counts"},
        {"world_counts (-1, 0, 0, 0, 0)", "too large a count in world_counts"},
        {"world_counts (1e308, 0, 0, 0, 0)", "argument 1 of world_counts is not a whole number in range: '1e308'"},
        {"world_counts (1, 1e-320, 0, 0, 0)", "argument 2 of world_counts is not a whole number in range: '1e-320'"},
    };
    // All rows share one world. The valid command after the loop succeeds only if none of these
    // refusals left counts behind.
    for (const Case& c : cases) EXPECT_NE(run_log(c.text, -1).find(c.message), std::string::npos) << c.text;
    // The largest accepted value for every count, with the optional sixth argument, which is the
    // goal limit.
    ASSERT_EQ(run("world_counts (24, 3, 3, 3, 5, 7)"), 0);
    EXPECT_EQ(world->team_count, 24u);
    EXPECT_EQ(world->active_teams, 24u);
    world_free(world);
    world = static_cast<World3D*>(mem_get(sizeof(World3D)));
    world_defaults(world);
    ASSERT_EQ(run("world_counts (3, 3, 3, 3, 5, 7)"), 0);
    EXPECT_EQ(world->goal_limit, 7);
    EXPECT_EQ(world->active_teams, 3u);
    ASSERT_NE(world->power_sources, nullptr);
    EXPECT_NE(run_log("world_counts (1, 0, 0, 0, 0)", -1).find("a second world_counts command"), std::string::npos);
}

TEST_F(WorldScript, SettingsAndIndices) {
    // home_team (23) is accepted although the world has two teams: the index is held against the
    // limit of 24, not against the script's own count.
    ASSERT_EQ(run(kWorld + kCounts +
                  "mapview (700, 25)\nworld_orientation (1)\ncontained (true)\nworld_vertical (40)\n"
                  "world_physics (0.02, 3)\nhome_team (23)\n"
                  "headsup_colors (1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 1, 0, 0.5, 0.5, 0.5)\n"
                  "world_image (" + std::string(51, 'i') + ")\n"),
              0);
    EXPECT_EQ(world->map_distance, 700.0);
    EXPECT_EQ(world->map_tilt_limit, 25.0);
    EXPECT_EQ(world->orientation, 1);
    // The word true does not switch this on; the field reads 0.
    EXPECT_EQ(world->contained, 0);
    EXPECT_EQ(world->vertical, 40.0);
    EXPECT_EQ(world->friction, 0.02);
    EXPECT_EQ(world->physics2, 3.0);
    EXPECT_EQ(world->home_team, 23);
    // The fifteenth value. The command needs only twelve, so the last three are optional.
    EXPECT_FLOAT_EQ(world->hud_colors[14], 0.5f);
    // 51 characters is the longest name accepted; the table below shows 52 being refused.
    EXPECT_EQ(std::strlen(world->image), 51u);
    struct Case {
        const char* text;
        const char* message;
    };
    // Every row runs in the world set up above, so its index limits come from kWorld and kCounts.
    // The directional light fails because a direction of (0, 0, 0) points nowhere, and the conical
    // one because it has nine arguments where ten are needed.
    const Case cases[] = {
        {"world_image (", "too long a name in world_image command"},
        {"home_team (-1)", "bad team index in home_team command"},
        {"home_team (24)", "bad team index in home_team command"},
        {"goal (2, 0, 0, 100, 0, 0, 500, 0, NULL, 1, NULL, 20, 100, 0.01)", "bad goal index in goal command"},
        {"goal (-1, 0, 0, 100, 0, 0, 500, 0, NULL, 1, NULL, 20, 100, 0.01)", "bad goal index in goal command"},
        {"goal (0, 0, 0, 100, 0, 0, 500, 2, NULL, 1, NULL, 20, 100, 0.01)", "Bad scene index for goal clump"},
        {"goal (0, 0, 0, 100, 0, 0, 500, 0, NULL, -1, NULL, 20, 100, 0.01)", "Bad scene index for goal score clump"},
        {"faceoff (1, 100, 0, 0, 0, 0, NULL, 50, 0.01)", "bad faceoff index in faceoff command"},
        {"faceoff (0, 100, 0, 0, 0, 5, NULL, 50, 0.01)", "Bad scene index for faceoff clump"},
        {"ball (0, ballscr, 0)", "bad ball index in ball command"},
        {"powersrc (0, 0, 0, 0, 0, power0)", "bad power source index in powersrc command"},
        {"light (2, POINT, 0, 0, 0, 1)", "Error in world light command: Bad light index"},
        {"light (-1, POINT, 0, 0, 0, 1)", "Error in world light command: Bad light index"},
        {"light (0, NEON, 0, 0, 0, 1)", "Didn't recognize light type"},
        {"light (0, CONICAL, 0, 0, 0, 1, 0, 0, 1)", "not enough args for conical light"},
        {"light (0, DIRECTIONAL, 0, 0, 0, 1)", "Error in creating 3D kit light"},
        {"goal_magnet (1, 1, 1, 1, 1, 1)", "not enough args in goal_magnet command"},
    };
    for (const Case& c : cases) {
        std::string text = c.text;
        // The world_image row holds only the start of its command, because the table stores plain
        // literals; the 52-character name is added here.
        if (text == "world_image (") text += std::string(52, 'i') + ")";
        EXPECT_NE(run_log(text, -1).find(c.message), std::string::npos) << text;
    }
}

TEST_F(WorldScript, GoalsFaceoffsLightsAndMagnets) {
    // Goal 1 and light 1 are each given twice to show that a later command for an index replaces
    // the earlier one. goal_magnet follows the goals and takes no index: its one line reaches the
    // magnets of both.
    ASSERT_EQ(run(kWorld + kCounts +
                  "goal (0, 0, 0, 80, 0, 0, 500, 0, NULL, 1, NULL, 20, 100, 0.01)\n"
                  "goal (1, 0, 0, 80, 0, 0, -500, 1, NULL, 1, NULL, 20, 100, 0.01)\n"
                  "goal (1, 0, 0, 90, 0, 0, -500, 1, NULL, 1, NULL, 20, 100, 0.01)\n"
                  "faceoff (0, 100, 500, 0, 0, 0, NULL, 60, 0.02)\n"
                  "goal_magnet (0.1, 0.2, 0.01, 2, 300, 40, 25)\n"
                  "light (0, DIRECTIONAL, 0, -3, 4, 1.5)\nlight (1, CONICAL, 10, 20, 30, 0.5, 0, 0, 1, 30)\n"
                  "light (1, POINT, 10, 20, 30, 0.5)\n"),
              0);
    const Goal* g = world->goals[1];
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->index, 1);
    // 90 comes from the second goal 1 line; the first gave 80.
    EXPECT_EQ(g->sink_depth, 90.0);
    EXPECT_EQ(g->position.z, -500.0);
    // Radii are stored squared: 100 becomes 10000 here, as the magnet's 300 becomes 90000 and the
    // faceoff's 60 becomes 3600.
    EXPECT_EQ(g->zone_radius2, 10000.0);
    EXPECT_EQ(world->goals[0]->magnet->range2, 90000.0);
    EXPECT_EQ(world->goals[0]->magnet->force, 450000.0);
    EXPECT_EQ(g->magnet->launch, 25.0);
    EXPECT_EQ(world->faceoffs[0]->zone_radius2, 3600.0);
    ASSERT_NE(world->lights[0], nullptr);
    EXPECT_EQ(rw_light_get_type(world->lights[0]), RW_LIGHT_DIRECTIONAL);
    // The script asked for 1.5, and the light ends at 1.
    EXPECT_FLOAT_EQ(rw_light_get_brightness(world->lights[0]), 1.0f);
    RwV3 d;
    rw_light_get_direction(world->lights[0], &d);
    // The direction is normalised: (0, -3, 4) has length 5, so z is 4 / 5.
    EXPECT_FLOAT_EQ(d.z, 0.8f);
    EXPECT_EQ(rw_light_get_type(world->lights[1]), RW_LIGHT_POINT);
    RwV3 p;
    rw_light_get_position(world->lights[1], &p);
    // Light positions reach the 3D kit at a tenth of script units, so y = 20 becomes 2.
    EXPECT_FLOAT_EQ(p.y, 2.0f);
}

TEST_F(WorldScript, TheMapCommand) {
    EXPECT_NE(run_log("map (NULL)", -1).find("map command before world command"), std::string::npos);
    ASSERT_EQ(run(kWorld + "map (NULL)\n"), 0);
    EXPECT_NE(world->shape_map, nullptr);
    // Degrees of arc per unit along a sphere of radius 500. The comparison allows only a few units
    // in the last place, so the shortened constant has to be the one the code uses; a
    // full-precision 180 / pi would fail.
    EXPECT_DOUBLE_EQ(world->deg_per_unit, 57.29577951 / 500.0);
    EXPECT_NE(run_log("map (NULL)", -1).find("a second map command"), std::string::npos);
}

TEST_F(WorldScript, ShapesInstalledBeforeTheScaleIsRead) {
    struct Case {
        const char* shape;
        uint8_t kind;
        Vec3 look;
    };
    const Case cases[] = {
        {"TORUS", SHAPE_TORUS, {-1, 0, 0}},
        {"TUNNEL", SHAPE_TUNNEL, {-1, 0, 0}},
        {"PLANE", SHAPE_PLANE, {0, -1, 0}},
    };
    for (const Case& c : cases) {
        world_free(world);
        world = static_cast<World3D*>(mem_get(sizeof(World3D)));
        world_defaults(world);
        ASSERT_EQ(run(std::string("world (") + c.shape + ", GAME, 250, 0, 0, 0, 2, 0, 1, 1, 0)\n"), 0) << c.shape;
        EXPECT_EQ(world->shape, c.kind);
        EXPECT_EQ(world->scale, 250.0);
        // Taken from the default scale, whatever the script gives.
        EXPECT_NEAR(world->deg_per_unit, 0.11459155902, 1e-11) << c.shape;
        EXPECT_TRUE(near3(world->map_look, c.look, 0)) << c.shape;
        // The tunnel is the one shape in this table without an enter_from_tunnel operation, so
        // callers must check it for null.
        EXPECT_EQ(world->shape_ops.enter_from_tunnel == nullptr, c.kind == SHAPE_TUNNEL) << c.shape;
    }
}

TEST_F(WorldScript, AMissingMapScriptCannotBeParsed) {
    ASSERT_EQ(run(kWorld), 0);
    // The message names the map script, not the world script that asked for it.
    EXPECT_NE(run_log("map (nosuchmap)", -1).find("Error in nosuchmap: Couldn't parse"), std::string::npos);
}

// ---- Creation ---------------------------------------------------------------------------------

std::map<std::string, std::string> g_scripts;

// Replaces the script loader in world_create_with, so creation runs without script files. An
// unknown name returns -1, like a script that cannot be parsed. The table is global so that this
// plain function can reach it.
int parse_from_table(Game*, World3D* world, const char* name) {
    const auto it = g_scripts.find(name);
    if (it == g_scripts.end()) return -1;
    return world_parse_text(world, it->second.data(), static_cast<int>(it->second.size()));
}

class WorldCreate : public WorldTest {
protected:
    WorldEntry entry{};
    // Lends the fixture's world to the entry, runs creation and takes the pointer back.
    int create(const std::string& script) {
        g_scripts["worldtest"] = script;
        std::strcpy(entry.script, "worldtest");
        std::strcpy(entry.gadget_script, "NULL");
        entry.world = world;
        const int result = world_create_with(&g_game, &entry, parse_from_table);
        // Creation may free the world and clear entry.world. Without this copy the fixture would
        // keep a pointer to freed memory.
        world = static_cast<World3D*>(entry.world);
        return result;
    }
};

TEST_F(WorldCreate, ASphereWorldWithGoalsAndAFaceoff) {
    ASSERT_EQ(create(kWorld + kCounts +
                     "goal (0, 0, 0, 80, 0, 0, 500, 0, NULL, 1, NULL, 20, 100, 0.01)\n"
                     "goal (1, 0, 0, 80, 0, 0, -500, 1, NULL, 1, NULL, 20, 100, 0.01)\n"
                     "faceoff (0, 100, 500, 0, 0, 0, NULL, 60, 0.02)\nmap (NULL)\n"),
              0);
    EXPECT_EQ(world->game, &g_game);
    EXPECT_EQ(world->faceoffs[0]->depth, 100.0);
    EXPECT_EQ(world->faceoffs[0]->rise, 10.0);
    // The goal at z = -500 lies at azimuth -90, so creation has turned the script's position into
    // a map location.
    EXPECT_NEAR(sphere_loc(world->goals[1]->loc)->azimuth, -90.0, 1e-6);
    // This point is already on the sphere of radius 500, so placing the goal leaves it where the
    // script put it, within rounding.
    EXPECT_TRUE(near3(world->goals[0]->position, {0, 0, 500}, 1e-3));
}

TEST_F(WorldCreate, FailuresAndWhatTheyLeave) {
    // The script itself parses, but without a map command creation refuses the world. The record
    // survives this kind of failure, so the test has to free it.
    EXPECT_EQ(create(kWorld + kCounts), -1);
    EXPECT_NE(log().find("Error in worldtest: Map function not called"), std::string::npos);
    world_free(world);
    world = static_cast<World3D*>(mem_get(sizeof(World3D)));

    // The counts promise two goals and the script defines neither, so parsing succeeds and goal
    // initialization fails. Here too the world is left to the caller.
    EXPECT_EQ(create(kWorld + kCounts + "map (NULL)\n"), -1);
    EXPECT_NE(log().find("Error in World initialization: Error initializing goals"), std::string::npos);
    world_free(world);
    world = static_cast<World3D*>(mem_get(sizeof(World3D)));

    // A script that fails part-way frees the world and forgets it.
    EXPECT_EQ(create(kWorld + kCounts + "goal (0, 0, 0, 80, 0, 0, 500, 0, NULL, 1, NULL, 20, 100, 0.01)\n"
                                        "light (0, DIRECTIONAL, 1, 0, 0, 1)\nfaceoff (3)\n"),
              -1);
    EXPECT_NE(log().find("Error in worldtest: Couldn't parse"), std::string::npos);
    EXPECT_EQ(entry.world, nullptr);
    EXPECT_EQ(world, nullptr);
    // A failure before the world command leaves nothing to free either.
    world = static_cast<World3D*>(mem_get(sizeof(World3D)));
    // Team 99 is beyond the limit of 24, so parsing stops before any shape or array exists, and
    // the cleanup must cope with an empty record.
    EXPECT_EQ(create("home_team (99)\n"), -1);
    EXPECT_EQ(world, nullptr);
}

TEST_F(WorldCreate, BallsNeedTheirAnimScriptAndAFaceoff) {
    EXPECT_EQ(create(kWorld + "world_counts (1, 1, 0, 0, 0)\nball (0, noanim, 0)\nmap (NULL)\n"), -1);
    // The world is gone, as after a script that fails part-way, and not kept as after the failures
    // that follow a successful parse.
    EXPECT_EQ(world, nullptr);
}

TEST_F(WorldCreate, WorldCurrentOnlyInTheThreeDMode) {
    EXPECT_EQ(world_current(nullptr), nullptr);
    Game game{};
    game.mode = MODE_3D;
    // A zeroed game in 3D mode has no world to offer, so callers must expect null even in the
    // right mode.
    EXPECT_EQ(world_current(&game), nullptr);
}

}  // namespace
