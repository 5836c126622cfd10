/*
 * Builds small games in memory and checks how a triad, a run of up to three levels and teams, is
 * chosen, won and moved on. Most tests call build, then game_set_triad and player_select_local,
 * and then write wins, winners and the triad index by hand instead of playing the levels. The
 * outcome is read from the game and from the global local_player, which player_select_local sets.
 * The last test drives the same steps through mode_transition.
 */
#include "3d_world/player.h"
#include "3d_world/team.h"
#include "core/err.h"
#include "core/game.h"
#include "core/level.h"
#include "core/script.h"
#include "3d_world/cycle_fixture.h"
#include "support/exit_hook.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A game of n teams whose players already exist (team_create_players leaves
// filled slots alone; a freed team gets new players from the cycle script
// "cyc") and of `levels` levels of one THREED world each.
class TriadTest : public CycleTest {
protected:
    Game game;
    void SetUp() override {
        CycleTest::SetUp();
        // The script has to be added before open_res, so that players made anew for a freed team
        // can find it.
        res.text("cyc", cycle_script());
        open_res();
    }

    void build(uint32_t teams, uint32_t levels) {
        // A test may build twice, so the earlier levels and teams are freed before the arrays are
        // set up again.
        game_free_levels(&game);
        game_free_teams(&game);
        array_ptr_init(&game.teams);
        array_ptr_init(&game.levels);
        array_ptr_resize(&game.teams, static_cast<int>(teams));
        game.team_count = teams;
        for (uint32_t i = 0; i < teams; ++i) {
            auto* t = static_cast<Team*>(mem_get(sizeof(Team)));
            // Both numbers equal the team's place in the array. Players take theirs from slot, and
            // scores name a winner by it.
            t->game_index = t->slot = static_cast<int32_t>(i);
            t->active = 1;
            t->player_count = 2;
            // fill() tests these slots for null before anything is stored in them, so it relies on
            // mem_get handing out zeroed memory.
            t->players = static_cast<Player**>(mem_get(2 * sizeof(Player*)));
            std::snprintf(t->name, sizeof t->name, "T%u", i);
            std::snprintf(t->ai_script_mates, sizeof t->ai_script_mates, "mates");
            std::snprintf(t->cycle_script, sizeof t->cycle_script, "cyc");
            array_ptr_set(&game.teams, static_cast<int>(i), t);
            fill(t);
        }
        array_ptr_resize(&game.levels, static_cast<int>(levels));
        game.level_count = levels;
        for (uint32_t i = 0; i < levels; ++i) {
            WorldEntry* w = game_new_arena_world(static_cast<int>(i), 0, 0);
            // One world and three team slots for each level; a test that needs more worlds adds
            // them itself.
            Level* l = level_new(&w, 1, 3);
            array_ptr_set(&game.levels, static_cast<int>(i), l);
        }
    }
    // Fills the empty slots only. The players start active and driven by the computer until
    // player_select_local picks one.
    static void fill(Team* t) {
        for (uint32_t j = 0; j < t->player_count; ++j) {
            if (t->players[j]) continue;
            auto* p = static_cast<Player*>(mem_get(sizeof(Player)));
            p->team = t;
            p->team_index = t->slot;
            p->active = 1;
            p->control = CONTROL_COMPUTER;
            t->players[j] = p;
        }
    }
    Team* team(uint32_t i) { return game_team(&game, i); }
    void TearDown() override {
        // The game goes first and the base fixture last, the reverse of SetUp.
        game_free_levels(&game);
        game_free_teams(&game);
        CycleTest::TearDown();
    }
};

TEST_F(TriadTest, SetTriadErrors) {
    build(3, 2);
    // Four teams are more than a triad holds. The two calls after it show that a lack of levels
    // and a lack of teams are logged with the same words.
    EXPECT_EQ(game_set_triad(&game, 4), -1);
    EXPECT_EQ(game_set_triad(&game, 3), -1);  // only two levels
    build(2, 3);
    EXPECT_EQ(game_set_triad(&game, 3), -1);  // only two teams
    EXPECT_EQ(log(),
              "Error in Game: Too many teams for triad\n"
              "Error in Game: Not enough full levels for triad\n"
              "Error in Game: Not enough full levels for triad\n");
}

TEST_F(TriadTest, SetTriadGivesTheFirstTeamsAndLevels) {
    build(4, 3);
    // Wins left from an earlier triad, to show that choosing a new one clears them.
    game.triad_totals.wins = 2;
    ASSERT_EQ(game_set_triad(&game, 3), 0);
    EXPECT_EQ(game.triad_totals.wins, 0);
    EXPECT_EQ(game.triad_team_count, 3u);
    for (uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(game.triad_levels[i], i);
        EXPECT_EQ(game.triad_teams[i], team(i));
        // The triad points at the level's own score rather than keeping a copy, so a winner
        // written through triad_scores is the level's winner too.
        EXPECT_EQ(game.triad_scores[i], &game_level(&game, i)->score);
    }
    EXPECT_EQ(game.triad_index, 0u);
}

TEST_F(TriadTest, NextOpponent) {
    build(24, 3);
    struct Case {
        uint32_t team;
        int wins;
        uint32_t next;
    };
    // Up to one win keeps the number, two wins add 1 and three add 2, but never past the last
    // team. With 24 teams the last is 23, so team 22 with three wins gets 23, not 24.
    const Case cases[] = {{5, 0, 5}, {5, 1, 5}, {5, 2, 6}, {5, 3, 7}, {22, 3, 23}, {22, 2, 23}, {23, 3, 23}};
    for (const Case& c : cases) {
        ASSERT_EQ(player_select_local(&game, static_cast<int>(c.team), 0), 0);
        game.triad_totals.wins = c.wins;
        EXPECT_EQ(game_next_opponent(&game), c.next) << c.team << " with " << c.wins << " wins";
    }
}

TEST_F(TriadTest, CheckWon) {
    build(3, 3);
    ASSERT_EQ(game_set_triad(&game, 3), 0);
    ASSERT_EQ(player_select_local(&game, 2, 0), 0);  // the top of the ladder
    game.triad_totals.wins = 3;
    // Slot 0 now names the top level, and its score names the local player's team as the winner.
    game.triad_levels[0] = 2;
    game.triad_scores[0]->winner = local_player->team_index;
    for (uint32_t i = 0; i < 3; ++i) {
        game.triad_index = i;
        EXPECT_EQ(game_check_won(&game), RUN_GO_ON);  // whatever the scores
    }
    // Index 3 means that all three levels are behind. From here one condition at a time is broken:
    // too few wins, practice, and a team below the top.
    game.triad_index = 3;
    EXPECT_EQ(game_check_won(&game), RUN_WON);
    game.triad_totals.wins = 1;
    EXPECT_EQ(game_check_won(&game), RUN_GO_ON);
    game.triad_totals.wins = 2;
    game.practice = 1;
    EXPECT_EQ(game_check_won(&game), RUN_GO_ON);
    game.practice = 0;
    ASSERT_EQ(player_select_local(&game, 1, 0), 0);  // not at the top
    EXPECT_EQ(game_check_won(&game), RUN_GO_ON);
}

TEST_F(TriadTest, SelectLocal) {
    build(3, 3);
    ASSERT_EQ(player_select_local(&game, 1, 1), 0);
    Player* first = local_player;
    EXPECT_EQ(first->control, CONTROL_LOCAL);
    // The local player's teammate gets the team's script for mates.
    EXPECT_STREQ(team(1)->players[0]->ai_script, "mates");
    // A slot equal to the team's player count is refused; the old local
    // player stays named, now driven by the computer.
    EXPECT_EQ(player_select_local(&game, 1, 2), -1);
    EXPECT_EQ(local_player, first);
    EXPECT_EQ(first->control, CONTROL_COMPUTER);
    // With three teams the valid numbers are 0 to 2, so both 3 and -1 are refused.
    EXPECT_EQ(player_select_local(&game, 3, 0), -1);
    EXPECT_EQ(player_select_local(&game, -1, 0), -1);
    EXPECT_NE(log().find("Error in Player: Bad player indices assigned to my player\n"), std::string::npos);
}

TEST_F(TriadTest, SetTriadTeamsFreesTheTeamsThatLeave) {
    build(5, 3);
    ASSERT_EQ(game_set_triad(&game, 3), 0);
    // Teams 0 and 2 leave, team 1 stays, and 3 and 4 come in. The first team named becomes the
    // local player's.
    ASSERT_EQ(game_set_triad_teams(&game, 3, 1, 4), 0);
    EXPECT_EQ(game.triad_teams[0], team(3));
    EXPECT_EQ(game.triad_teams[1], team(1));
    EXPECT_EQ(game.triad_teams[2], team(4));
    EXPECT_EQ(team(0)->players[0], nullptr);  // left the triad: its players are freed
    EXPECT_EQ(team(2)->players[1], nullptr);
    EXPECT_NE(team(1)->players[0], nullptr);
    EXPECT_EQ(local_player, team(3)->players[0]);
    // There are only five teams, so 7 is out of range.
    EXPECT_EQ(game_set_triad_teams(&game, 7, 1, 4), -1);
}

TEST_F(TriadTest, AdvanceAfterASweepMovesUpTheLadder) {
    // Six of each leave room to climb: the new triad reaches up to level 4 and team 4.
    build(6, 6);
    ASSERT_EQ(game_set_triad(&game, 3), 0);
    ASSERT_EQ(player_select_local(&game, 0, 0), 0);
    const int slot = local_player->team_index;
    // All three levels are marked as won, and wins and index are set to match, as if the triad had
    // been played to its end.
    for (int i = 0; i < 3; ++i) game.triad_scores[i]->winner = slot;
    game.triad_totals.wins = 3;
    game.triad_index = 3;
    ASSERT_EQ(game_advance_triad(&game), RUN_GO_ON);
    // The sweep is counted for the triad and for the whole game.
    EXPECT_EQ(game.triad_totals.sweeps, 1);
    EXPECT_EQ(game.game_totals.sweeps, 1);
    // Next opponent 2; the won levels other than 2 move above the top (2).
    EXPECT_EQ(game.triad_levels[0], 3u);
    EXPECT_EQ(game.triad_levels[1], 4u);
    EXPECT_EQ(game.triad_levels[2], 2u);
    EXPECT_EQ(local_player->team, team(2));
    EXPECT_EQ(game.triad_teams[0], team(2));
    EXPECT_EQ(game.triad_teams[1], team(3));
    EXPECT_EQ(game.triad_teams[2], team(4));
    EXPECT_EQ(game.current_level, 3u);
    EXPECT_EQ(game.triad_index, 0u);
    // The score pointers follow the new levels; slot 0 now stands for level 3.
    EXPECT_EQ(game.triad_scores[0], &game_level(&game, 3)->score);
}

TEST_F(TriadTest, AdvanceAtTheTopWins) {
    build(3, 3);
    ASSERT_EQ(game_set_triad(&game, 3), 0);
    ASSERT_EQ(player_select_local(&game, 2, 0), 0);
    // The top level is won and two wins are enough, so the game is won without a sweep.
    game.triad_scores[2]->winner = local_player->team_index;
    game.triad_totals.wins = 2;
    EXPECT_EQ(game_advance_triad(&game), RUN_WON);
}

// A level of three team slots entered with a triad of two plays with two.
TEST_F(TriadTest, ALevelPlaysWithTheTriadsTeams) {
    build(3, 3);
    ASSERT_EQ(game_set_triad(&game, 2), 0);
    ASSERT_EQ(player_select_local(&game, 0, 0), 0);
    Level* level = game_level(&game, 0);
    ASSERT_EQ(level->team_count, 3u);
    ASSERT_EQ(level_setup_teams(&game, level), 0) << log();
    EXPECT_EQ(level->team_count, 2u);
    EXPECT_EQ(level_team(level, 1), team(1));
    // The setup writes the slot and the level into the players as well as into the level itself.
    EXPECT_EQ(team(1)->players[1]->team_slot, 1);
    EXPECT_EQ(team(1)->players[0]->level, level);
}

TEST_F(TriadTest, CompleteGame) {
    build(3, 2);
    EXPECT_EQ(game_check_complete(&game), 0) << log();
    // The check itself chose the local player; the test never called player_select_local.
    EXPECT_EQ(local_player, team(0)->players[0]);
    Level* level = game_level(&game, 1);
    // The world is freed before its slot is cleared, since afterwards no pointer leads to it and
    // game_free_levels could not free it.
    mem_free(array_ptr_get(&level->worlds, 0));
    array_ptr_set(&level->worlds, 0, nullptr);
    EXPECT_EQ(game_check_complete(&game), -1);
    EXPECT_NE(log().find("Error in Game: A world wasn't fully described.\n"), std::string::npos);
}

// Code 3 in a level of three worlds with the local player active starts the
// second, then the third world; after the third the triad moves on and the
// level ends. With the local player out, the level ends at once.
TEST_F(TriadTest, NextWorldOrLevelEnd) {
    build(3, 3);
    ASSERT_EQ(game_set_triad(&game, 3), 0);
    ASSERT_EQ(player_select_local(&game, 0, 0), 0);
    Level* level = game_level(&game, 0);
    // The level's own world stays first and two new ones follow. world_count is kept apart from
    // the array's size, so it has to be raised as well.
    WorldEntry* more[3] = {level_world(level, 0), game_new_arena_world(4, 0, 0), game_new_arena_world(5, 0, 0)};
    array_ptr_resize(&level->worlds, 3);
    for (int i = 0; i < 3; ++i) array_ptr_set(&level->worlds, i, more[i]);
    level->world_count = 3;
    level_setup_teams(&game, level);
    game.mode = MODE_3D;
    mode_transition(&game, RUN_NEXT, nullptr);
    EXPECT_EQ(level->current_world, 1u);
    EXPECT_EQ(game.mode, MODE_3D);
    mode_transition(&game, RUN_NEXT, nullptr);
    EXPECT_EQ(level->current_world, 2u);
    // World 2 is the last of three, so this call ends the level and moves the triad from index 0
    // to 1.
    mode_transition(&game, RUN_NEXT, nullptr);
    EXPECT_EQ(game.mode, MODE_2D);  // the level ended: back to the menus
    EXPECT_EQ(game.triad_index, 1u);
    EXPECT_EQ(game.current_level, 1u);

    Level* second = game_level(&game, game.current_level);
    // The teams have to be set up for the level now current before play goes on in it.
    level_setup_teams(&game, second);
    game.mode = MODE_3D;
    local_player->active = 0;
    mode_transition(&game, RUN_NEXT, nullptr);
    EXPECT_EQ(game.mode, MODE_2D);
    EXPECT_EQ(game.triad_index, 2u);
    EXPECT_EQ(game.current_level, 2u);
    EXPECT_EQ(local_player->active, 1);  // the level's end brought everyone back
}

}  // namespace
