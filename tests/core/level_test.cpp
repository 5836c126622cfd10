/*
 * Runs game, level, world and team scripts against a Game, then checks the records they build or
 * the text they leave in the error log. One fixture hands script text straight to the interpreter
 * with a command table. The other packs scripts into a RES file and lets game_load_teams look them
 * up by name. The builder tests use no script and call the level functions directly. Each test
 * that reads the log works in a TempDir and closes the log first, since the text is read back from
 * Disp_Err.err.
 */
#include "core/level.h"

#include "3d_world/team.h"
#include "core/err.h"
#include "core/game.h"
#include "core/res.h"
#include "core/script.h"
#include "support/exit_hook.h"
#include "support/res_builder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The Game lives as long as one test, so several run() calls in a test add to the same game. Some
// tests depend on that to see what a later script does to earlier levels.
class GameScriptTest : public ::testing::Test {
protected:
    TempDir dir;
    Game game;
    void SetUp() override {
        script_init();
        array_ptr_init(&game.levels);
        array_ptr_init(&game.teams);
    }
    // Frees whatever levels a test left in the game, so the tests need no clean-up of their own
    // even when a script stops halfway.
    void TearDown() override {
        game_free_levels(&game);
        script_shutdown();
    }
    // The game goes in as the context pointer, which is how the commands reach the record they
    // fill. Nothing is reset between calls.
    uint8_t run(const std::string& text) {
        return script_run_text(text.c_str(), static_cast<int>(text.size()), &game, game_script_commands,
                               GAME_SCRIPT_COMMANDS);
    }
    // Closes the log before reading it, so call this only once the step being checked has
    // finished.
    std::string log() {
        err_log_close();
        return dir.read("Disp_Err.err");
    }
};

// Each script must fail and leave exactly the given log text. The whole file is compared, so a
// second message, or the same one said twice, also fails the case.
TEST_F(GameScriptTest, ErrorTexts) {
    struct Case {
        const char* script;
        const char* line;
    };
    // In the longer scripts the lines before the last are valid and only set the scene. After
    // "game (2)" the valid level indices are 0 and 1, so "level (2, ...)" and "level (-1, ...)"
    // fall just outside on either side.
    const Case cases[] = {
        {"game", "Error in Game Script: Not enough args in game command\n"},
        {"game (0)", "Error in Game Script: Too few levels\n"},
        {"game (-3)", "Error in Game Script: Too few levels\n"},
        {"game (40000)", "Error in Game Script: Too many levels\n"},
        // What is not a whole number in range fails the statement, said once.
        {"game ()", "Error in script: argument 1 of game is not a whole number in range: ''\n"},
        {"game (99999999999)", "Error in script: argument 1 of game is not a whole number in range: '99999999999'\n"},
        {"game (1e308)", "Error in script: argument 1 of game is not a whole number in range: '1e308'\n"},
        {"game (2)\nlevel (0, 1e-320, 3, s, b)",
         "Error in script: argument 2 of level is not a whole number in range: '1e-320'\n"},
        {"game (2)\nlevel (0, 1, 3, song)", "Error in Game Script: Not enough args in level command\n"},
        {"game (2)\nlevel (2, 1, 3, song, bank)", "Error in Level: Bad level index specified in script\n"},
        {"game (2)\nlevel (-1, 1, 3, song, bank)", "Error in Level: Bad level index specified in script\n"},
        {"game (2)\nlevel (0, 0, 3, song, bank)", "Error in Game Script: Too few worlds in level\n"},
        {"game (2)\nlevel (0, 1, 25, song, bank)", "Error in Game Script: Bad number of teams in level\n"},
        {"game (2)\nlevel (0, 1, 0, song, bank)", "Error in Game Script: Bad number of teams in level\n"},
        {"game (2)\nworld (0, 0, THREED)", "Error in Game Script: Not enough args in world command\n"},
        {"game (2)\nworld (5, 0, THREED, w)", "Error in World: Bad level index specified in script\n"},
        {"game (2)\nworld (1, 0, THREED, w)", "Error in Game Script: Level in world command not initialized\n"},
        {"game (2)\nlevel (0, 1, 3, s, b)\nworld (0, 1, THREED, w)",
         "Error in World: Bad world index specified in script\n"},
        {"game (2)\nlevel (0, 1, 3, s, b)\nworld (0, 0, TREED, w)", "Error in Game: didn't recognize TREED"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        // The log is closed and deleted before each case, so the comparison below sees only this
        // script's messages.
        err_log_close();
        std::remove("Disp_Err.err");
        EXPECT_EQ(run(c.script), SCRIPT_COMPILE_ERROR);
        EXPECT_EQ(log(), c.line);
        // Dropped here because the fixture's game is shared by all the cases; the next script must
        // not find this one's levels.
        game_free_levels(&game);
    }
}

TEST_F(GameScriptTest, LevelsAndWorlds) {
    ASSERT_EQ(run("game (2)\n"
                  "level (0, 3, 24, song0, bank0)\n"
                  "world (0, 0, THREED, world03)\n"
                  "world (0, 1, THREED, world03, 5, gadget02)\n"
                  "world (0, 2, VIDEO, intro, 5, x)\n"
                  "level (1, 1, 3, song1, bank1)\n"
                  "world (1, 0, THREED, world01)\n"),
              SCRIPT_OK)
        << log();
    ASSERT_EQ(game.level_count, 2u);
    Level* level = game_level(&game, 0);
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->team_count, 24u);  // 24 is accepted
    EXPECT_EQ(level->goal_limit, 3);
    // The level line has no argument for a time limit, so it stays at 0.
    EXPECT_EQ(level->time_limit, 0.0);
    EXPECT_STREQ(level->song, "song0");
    EXPECT_STREQ(level->sample_bank, "bank0");
    EXPECT_EQ(level->score.winner, -1);
    const WorldEntry* a = level_world(level, 0);
    const WorldEntry* b = level_world(level, 1);
    const WorldEntry* v = level_world(level, 2);
    // Stops the test here if a world is missing, before the pointers are followed.
    ASSERT_TRUE(a && b && v);
    EXPECT_EQ(a->gadget_count, 0);
    EXPECT_STREQ(a->gadget_script, "");
    EXPECT_EQ(b->gadget_count, 5);
    EXPECT_STREQ(b->gadget_script, "gadget02");
    EXPECT_EQ(v->type, WORLD_VIDEO);
    EXPECT_EQ(v->gadget_count, 0);  // a video world ignores the gadget arguments
    EXPECT_STREQ(v->gadget_script, "");
}

// A refused 'game' line keeps the levels the game had.
TEST_F(GameScriptTest, ARefusedCountKeepsTheOldLevels) {
    ASSERT_EQ(run("game (2)\nlevel (0, 1, 3, s, b)\n"), SCRIPT_OK);
    // Keeping the pointer lets the test tell an untouched level from one that was freed and built
    // again with the same values.
    Level* before = game_level(&game, 0);
    EXPECT_EQ(run("game (99999999999)"), SCRIPT_COMPILE_ERROR);
    EXPECT_EQ(game.level_count, 2u);
    EXPECT_EQ(game_level(&game, 0), before);
}

// A second line for the same index replaces the record; the old one is freed
// (the sanitizer build finds a leak otherwise).
TEST_F(GameScriptTest, RepeatedLinesReplaceTheirRecords) {
    // The second level line asks for two worlds and starts with an empty list, so the world set
    // under the old level is gone. World 0 is then given twice and keeps "second", while world 1
    // never gets a line and stays null.
    ASSERT_EQ(run("game (1)\n"
                  "level (0, 1, 3, old, old)\n"
                  "world (0, 0, THREED, first)\n"
                  "level (0, 2, 2, new, new)\n"
                  "world (0, 0, THREED, first)\n"
                  "world (0, 0, THREED, second)\n"),
              SCRIPT_OK);
    Level* level = game_level(&game, 0);
    EXPECT_STREQ(level->song, "new");
    EXPECT_EQ(level->world_count, 2u);
    EXPECT_STREQ(level_world(level, 0)->script, "second");
    EXPECT_EQ(level_world(level, 1), nullptr);
}

TEST_F(GameScriptTest, OverLongNamesAreRefused) {
    // One character over the limit: 51 is refused both as a song and as a world script, and 50 is
    // accepted below.
    const std::string name(51, 'n');
    EXPECT_EQ(run("game (1)\nlevel (0, 1, 3, " + name + ", b)"), SCRIPT_COMPILE_ERROR);
    EXPECT_EQ(run("game (1)\nlevel (0, 1, 3, s, b)\nworld (0, 0, THREED, " + name + ")"), SCRIPT_COMPILE_ERROR);
    EXPECT_EQ(run("game (1)\nlevel (0, 1, 3, s, b)\nworld (0, 0, THREED, " + std::string(50, 'n') + ")"), SCRIPT_OK);
}

TEST_F(GameScriptTest, TeamCount) {
    // Same game, but with the command table that knows game_teams instead of the one run() uses.
    auto teams = [&](const std::string& text) {
        return script_run_text(text.c_str(), static_cast<int>(text.size()), &game, game_team_script_commands,
                               GAME_TEAM_SCRIPT_COMMANDS);
    };
    EXPECT_EQ(teams("game_teams (24)"), SCRIPT_OK);
    EXPECT_EQ(game.team_count, 24u);
    EXPECT_EQ(teams("game_teams (25)"), SCRIPT_COMPILE_ERROR);
    EXPECT_EQ(game.team_count, 24u);  // refused: the count stays
    EXPECT_EQ(teams("game_teams (0)"), SCRIPT_COMPILE_ERROR);
    EXPECT_EQ(teams("game_teams"), SCRIPT_COMPILE_ERROR);
    EXPECT_EQ(game.team_count, 24u);
    // Three refusals give three lines in order: 25, 0, then the missing argument. The accepted
    // count of 24 logs nothing.
    EXPECT_EQ(log(),
              "Error in Game Script: Bad number of teams\n"
              "Error in Game Script: Bad number of teams\n"
              "Error in Game Script: Not enough args in game command\n");
    // The script set a count but no team was loaded behind it, and TearDown frees only levels, so
    // the count is cleared by hand.
    game.team_count = 0;
}

TEST(LevelBuilders, ArenaWorldNames) {
    struct Case {
        int arena, set;
        const char* script;
        const char* gadgets;
    };
    // Numbers up to 8 are padded to two digits and 9 is not: 8 gives "world08", 9 gives "world9".
    // The last case uses different numbers to show that the gadget script is named after the set,
    // not the arena.
    const Case cases[] = {{0, 0, "world00", "gadget00"}, {8, 8, "world08", "gadget08"},
                          {9, 9, "world9", "gadget9"},   {10, 12, "world10", "gadget12"}};
    for (const Case& c : cases) {
        WorldEntry* e = game_new_arena_world(c.arena, c.set, 7);
        ASSERT_NE(e, nullptr);
        EXPECT_STREQ(e->script, c.script);
        EXPECT_STREQ(e->gadget_script, c.gadgets);
        EXPECT_EQ(e->gadget_count, 7);
        EXPECT_EQ(e->type, WORLD_THREED);
        // The entry belongs to the caller until a level takes it over.
        mem_free(e);
    }
}

TEST(LevelBuilders, NewLevelsAndSetLevels) {
    TempDir dir;
    WorldEntry* worlds[2] = {game_new_arena_world(1, 1, 0), game_new_arena_world(2, 2, 0)};
    // Team counts of 0 and 25 lie just outside the accepted 1 to 24. A refusal leaves the world
    // entries with the caller, so the same array serves for the call that succeeds.
    EXPECT_EQ(level_new(worlds, 2, 0), nullptr);
    EXPECT_EQ(level_new(worlds, 2, 25), nullptr);
    Level* level = level_new(worlds, 2, 3);
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->world_count, 2u);
    EXPECT_EQ(level->team_count, 3u);
    EXPECT_EQ(level->current_world, 0u);

    Game game;
    // Neither a null list nor a count of 0 is accepted. The level is still the test's own after
    // both refusals and is handed over by the third call.
    EXPECT_EQ(game_set_levels(&game, 2, nullptr, 1), -1);
    EXPECT_EQ(game_set_levels(&game, 2, &level, 0), -1);
    ASSERT_EQ(game_set_levels(&game, 2, &level, 1), 1);
    EXPECT_EQ(game.kind, 2);
    EXPECT_EQ(game_level(&game, 0), level);
    game_free_levels(&game);  // frees the level and its entries
    EXPECT_EQ(game.level_count, 0u);
    err_log_close();
    EXPECT_EQ(dir.read("Disp_Err.err"),
              "Error in Level: Bad number of teams in level\n"
              "Error in Level: Bad number of teams in level\n"
              "Error in Game: Game wasn't fully described.\n"
              "Error in Game: Game wasn't fully described.\n");
}

// Team scripts come from the RES files: "team00".."team09", then "team10".
class TeamLoadTest : public ::testing::Test {
protected:
    TempDir dir;
    Game game;
    void SetUp() override {
        script_init();
        res_init(300, 1 << 24);
        array_ptr_init(&game.teams);
        array_ptr_init(&game.levels);
    }
    void TearDown() override {
        game_free_teams(&game);
        res_shutdown();
        script_shutdown();
    }
    // A failed ASSERT in here leaves only this helper, not the test that called it.
    void add(const ResBuilder& b) {
        dir.write("t.res", b.build());
        ASSERT_EQ(res_add_file("t.res"), 1);
    }
    std::string log() {
        err_log_close();
        return dir.read("Disp_Err.err");
    }
};

TEST_F(TeamLoadTest, LoadsEveryTeamOfTheCount) {
    ResBuilder b;
    b.text("gteamscr", "game_teams (11)\nENDSCRIPT");
    // Eleven teams, 0 to 10, take the script names across the step from "team09" to "team10".
    for (int i = 0; i <= 10; ++i) {
        char name[16];
        team_script_name(i, name, sizeof name);
        b.text(name, "team (T" + std::to_string(i) + ", 1, 0, 0, 0, 1, 0)\nplayer (cyc)\nENDSCRIPT");
    }
    add(b);
    ASSERT_EQ(game_load_teams(&game, 2), 0) << log();
    ASSERT_EQ(game.team_count, 11u);
    EXPECT_STREQ(game_team(&game, 9)->name, "T9");    // from "team09"
    EXPECT_STREQ(game_team(&game, 10)->name, "T10");  // from "team10"
    EXPECT_EQ(game_team(&game, 10)->game_index, 10);
    // Each script has a single player line; the count of 2 matches the number passed to
    // game_load_teams.
    EXPECT_EQ(game_team(&game, 10)->player_count, 2u);
}

TEST_F(TeamLoadTest, FailuresAreLogged) {
    // The count promises two teams but only "team00" is in the file, so the load fails at the
    // second.
    add(ResBuilder().text("gteamscr", "game_teams (2)").text("team00", "team (A, 1, 1, 1, 1, 1, 1)"));
    EXPECT_EQ(game_load_teams(&game, 2), -1);  // no "team01"
    EXPECT_NE(log().find("Error in Team script: Error reading team script\n"), std::string::npos);
}

TEST_F(TeamLoadTest, MissingTeamCountScript) {
    // No RES file was added, so the script holding the team count cannot be found and the load
    // stops there.
    EXPECT_EQ(game_load_teams(&game, 2), -1);
    EXPECT_NE(log().find("Error in gteamscr: Couldn't parse script\n"), std::string::npos);
}

TEST(GameComplete, WhatIsMissingIsNamed) {
    TempDir dir;
    Game game;
    EXPECT_EQ(game_check_complete(&game), -1);
    err_log_close();
    EXPECT_EQ(dir.read("Disp_Err.err"), "Error in Game: Game wasn't fully described.\n");
}

}  // namespace
