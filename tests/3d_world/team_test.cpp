/*
 * Checks how a team is read from its script, filled with players, and eliminated. Script commands
 * are tested by running text straight into a Team, while loading goes through named resources,
 * which have to be added and opened with open_res first. After a load, team_create_players builds
 * the players from the cycle script that the team names. The fixture owns a single team at a time,
 * and each run or load frees the previous one, so pointers taken from it do not outlive the next
 * call.
 */
#include "3d_world/team.h"

#include "3d_world/world.h"
#include "cycle_fixture.h"

namespace {

class TeamTest : public CycleTest {
protected:
    Team* team = nullptr;
    void TearDown() override {
        free_team();
        CycleTest::TearDown();
    }
    // Players go first, then the array that holds them, then the team, since each step reads
    // memory that the next one releases. Clearing the pointer lets run, load and TearDown all call
    // this without freeing twice.
    void free_team() {
        if (!team) return;
        team_free_players(team);
        mem_free(team->players);
        mem_free(team);
        team = nullptr;
    }
    uint8_t run(const std::string& text) {
        free_team();
        team = static_cast<Team*>(mem_get(sizeof(Team)));
        // No test script sets a light to -1, so a value still at -1 afterwards shows that the
        // command left the lighting alone.
        for (float& l : team->lighting) l = -1.0f;
        return script_run_text(text.c_str(), static_cast<int>(text.size()), team, team_commands, TEAM_COMMAND_COUNT);
    }
    int load(int index, int count) {
        free_team();
        // The team is kept even when team_load fails, so that a test can look at what the refusal
        // left behind.
        team = static_cast<Team*>(mem_get(sizeof(Team)));
        return team_load(team, index, count);
    }
};

TEST_F(TeamTest, TeamCommandLighting) {
    // Seven arguments are required: the name, three HUD colour values and three team colour
    // values. Lighting is taken only as a full set of three, so one or two extra values are
    // accepted but change nothing.
    for (const char* args : {"A, 1, 0, 0, 0, 1, 0", "A, 1, 0, 0, 0, 1, 0, 0.5", "A, 1, 0, 0, 0, 1, 0, 0.5, 0.6"}) {
        SCOPED_TRACE(args);
        ASSERT_EQ(run(std::string("team (") + args + ")"), SCRIPT_OK);
        EXPECT_STREQ(team->name, "A");
        EXPECT_EQ(team->hud_colour[0], 1.0f);
        EXPECT_EQ(team->colour[1], 1.0f);
        for (float l : team->lighting) EXPECT_EQ(l, -1.0f);
    }
    ASSERT_EQ(run("team (Blue Comets, 0, 0, 1, 0.1, 0.2, 0.9, 0.5, 0.6, 0.7)"), SCRIPT_OK);
    EXPECT_STREQ(team->name, "Blue Comets");
    EXPECT_EQ(team->colour[2], 0.9f);
    EXPECT_EQ(team->lighting[0], 0.5f);
    EXPECT_EQ(team->lighting[2], 0.7f);
}

TEST_F(TeamTest, ScriptErrors) {
    struct Case {
        const char* script;
        const char* line;
    };
    const Case cases[] = {
        {"team (A, 1, 0, 0, 0, 1)", "Error in team script file: not enough args in team command\n"},
        {"player", "Error in team script file: not enough args in player command\n"},
        {"aiscript (a, b, c)", "Error in team script file: not enough args in aiscript command\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        EXPECT_EQ(run(c.script), SCRIPT_COMPILE_ERROR);
        // The comparison is with the whole log, so each fault must give exactly one line; reading
        // the log also empties it for the next case.
        EXPECT_EQ(log(), c.line);
    }
    // Names that do not fit their fields are refused, not cut.
    EXPECT_EQ(run("team (" + std::string(80, 'n') + ", 1, 0, 0, 0, 1, 0)"), SCRIPT_COMPILE_ERROR);
    // 79 characters is the longest team name accepted, and one more is refused.
    EXPECT_EQ(run("team (" + std::string(79, 'n') + ", 1, 0, 0, 0, 1, 0)"), SCRIPT_OK);
    EXPECT_EQ(run("player (" + std::string(50, 'c') + ")"), SCRIPT_COMPILE_ERROR);
    ASSERT_EQ(run("aiscript (mates, lead, others, net)"), SCRIPT_OK);
    EXPECT_STREQ(team->ai_script_others, "others");
    EXPECT_STREQ(team->ai_script_net, "net");
}

TEST_F(TeamTest, LoadNamesAndCounts) {
    // The resource name is the index padded to two digits: 9 reads team09 and 10 reads team10.
    res.text("team09", "team (Nine, 1, 0, 0, 0, 1, 0)\nplayer (cyc)\nENDSCRIPT")
        .text("team10", "team (Ten, 1, 0, 0, 0, 1, 0)\nplayer (cyc)\nENDSCRIPT");
    open_res();
    ASSERT_EQ(load(9, 3), 0) << log();
    EXPECT_STREQ(team->name, "Nine");
    EXPECT_EQ(team->player_count, 3u);
    EXPECT_EQ(team->active, 1);
    EXPECT_EQ(team->slot, 9);
    EXPECT_EQ(team->game_index, 9);
    ASSERT_EQ(load(10, 2), 0);
    EXPECT_STREQ(team->name, "Ten");
    // Three players were accepted above and four are refused, even though the script itself is
    // good.
    EXPECT_EQ(load(10, 4), -1);
    EXPECT_EQ(team->players, nullptr);  // refused before anything was allocated
    EXPECT_EQ(load(11, 1), -1);         // no "team11"
    const std::string text = log();
    EXPECT_NE(text.find("Error in Team: Too many players!\n"), std::string::npos);
    EXPECT_NE(text.find("Error in Team script: Error reading team script\n"), std::string::npos);
}

TEST_F(TeamTest, CreatingAndFreeingPlayers) {
    res.text("team00", "team (Zero, 1, 0, 0, 0, 1, 0)\nplayer (cyc)\naiscript (m, l, o, n)\nENDSCRIPT")
        .text("cyc", cycle_script());
    open_res();
    ASSERT_EQ(load(0, 3), 0);
    // The aiscript arguments are mates, lead, others and net, so the first player gets "l" and the
    // third gets "o".
    ASSERT_EQ(team_create_players(team), 0) << log();
    Player* first = team->players[0];
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->team, team);
    EXPECT_STREQ(first->ai_script, "l");             // the lead cycle
    EXPECT_STREQ(team->players[2]->ai_script, "o");  // the others
    // All slots filled: nothing changes.
    ASSERT_EQ(team_create_players(team), 0);
    EXPECT_EQ(team->players[0], first);
    team_free_players(team);
    EXPECT_EQ(team->players[1], nullptr);
    EXPECT_NE(team->players, nullptr);  // the array stays
}

TEST_F(TeamTest, ACycleThatCannotBeMadeStopsTheTeam) {
    res.text("team00", "team (Zero, 1, 0, 0, 0, 1, 0)\nplayer (nocycle)\nENDSCRIPT");
    open_res();
    // Loading succeeds because the cycle script is not looked up until the players are created.
    // The first failure ends the loop, so the second slot is never filled.
    ASSERT_EQ(load(0, 2), 0);
    EXPECT_EQ(team_create_players(team), -1);
    EXPECT_NE(team->players[0], nullptr);  // the failed record stays in its slot
    EXPECT_EQ(team->players[1], nullptr);
}

// An empty team script names no cycle script, and a cycle script of random
// bytes is no script: each is said with the script's name and the fault.
TEST_F(TeamTest, EmptyAndGarbledScriptsAreNamed) {
    res.text("team00", "").text("team01", "team (One, 1, 0, 0, 0, 1, 0)\nplayer (cyc)\nENDSCRIPT")
        .text("cyc", std::string("\x8f\x01(\xff junk) 7"));
    open_res();
    // An empty script still loads; the missing player line only shows when players are created.
    // That is noticed before a record is made, so here the slot stays null, unlike after a cycle
    // that fails to build.
    ASSERT_EQ(load(0, 1), 0);
    EXPECT_EQ(team_create_players(team), -1);
    EXPECT_EQ(team->players[0], nullptr);
    ASSERT_EQ(load(1, 1), 0);
    EXPECT_EQ(team_create_players(team), -1);
    const std::string text = log();
    EXPECT_NE(text.find("Error in team script file: team00 names no cycle script (its player line is missing)\n"),
              std::string::npos)
        << text;
    // The literal is split because two question marks followed by a bracket form a trigraph, which
    // some language modes would replace with another character. In the message each unprintable
    // byte appears as one question mark.
    EXPECT_NE(text.find("Error in cycle script file: Couldn't read cyc: Invalid function: ?" "?(?\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("Error in :"), std::string::npos);  // no line without its caption
}

TEST_F(TeamTest, EliminationLowersTheActiveCountByOne) {
    res.text("team00", "team (Zero, 1, 0, 0, 0, 1, 0)\nplayer (cyc)\nENDSCRIPT").text("cyc", cycle_script());
    open_res();
    ASSERT_EQ(load(0, 2), 0);
    ASSERT_EQ(team_create_players(team), 0);
    // A bare world is enough here, as the test uses only its count of active teams.
    auto* world = static_cast<World3D*>(mem_get(sizeof(World3D)));
    world->active_teams = 3;
    team_eliminate(world, team);
    EXPECT_EQ(world->active_teams, 2u);
    EXPECT_EQ(team->active, 0);
    EXPECT_EQ(team->players[0]->active, 0);
    EXPECT_EQ(team->players[1]->active, 0);
    // The count drops once per call, even for a team that is already out, so a caller must
    // eliminate a team just once.
    team_eliminate(world, team);
    EXPECT_EQ(world->active_teams, 1u);
    world->active_teams = 0;
    team_eliminate(world, team);
    EXPECT_EQ(world->active_teams, 0u);  // never below none
    mem_free(world);
}

}  // namespace
