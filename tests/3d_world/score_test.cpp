/*
 * Puts goal counts, limits and clock readings straight into a match and checks what the scoring
 * functions make of them: whether the game goes on, is won or is lost, which team wins, and what
 * reaches the career totals. A test builds a match, writes the score by hand and then calls the
 * function it examines. The end check also changes the match, taking teams out of play and naming
 * a winner, so later steps in a test build on the state left by earlier ones.
 */
#include "3d_world/score.h"

#include "3d_world/world_mode.h"
#include "core/game.h"
#include "core/level.h"
#include "match_fixture.h"

namespace {

class EndRules : public MatchTest {
protected:
    void SetUp() override {
        MatchTest::SetUp();
        // The tests compare these totals with absolute counts such as one win, so anything carried
        // over from an earlier test would break them.
        stats_clear(&g_game.game_totals);
        stats_clear(&g_game.triad_totals);
        g_game.practice = 0;
    }
    void TearDown() override {
        // A lost game leaves this at 1, so it has to be cleared before the next match is built.
        world_decided = 0;
        MatchTest::TearDown();
    }
    // The goal limit is not set here; the tests rely on the built match having a limit of 3.
    void three_teams() {
        MatchLayout layout;
        layout.teams = 3;
        layout.goals = {{0, 0, -500}, {0, 0, 500}, {-500, 0, 0}};
        build(layout);
    }
    // Overwrites the counts rather than adding to them. Leaving out c puts the third slot back to
    // 0; slots from 3 up are untouched.
    void against(int a, int b, int c = 0) {
        score.goals_against[0] = a;
        score.goals_against[1] = b;
        score.goals_against[2] = c;
    }
};

TEST_F(EndRules, AtTheGoalLimitTeamsAreEliminatedUntilOneIsLeft) {
    three_teams();
    // Two goals each is one short of the limit, so nobody falls yet.
    against(0, 2, 2);
    EXPECT_EQ(score_check_end(world), SCORE_GO_ON);
    EXPECT_EQ(world->active_teams, 3u);
    // The first to concede its third goal is ejected: the next ball to reach
    // a faceoff leaves the game.
    against(0, 3, 2);
    EXPECT_EQ(score_check_end(world), SCORE_GO_ON);
    EXPECT_EQ(world->teams[1]->active, 0);
    EXPECT_EQ(cycle(1)->active, 0);
    EXPECT_EQ(world->active_teams, 2u);
    EXPECT_EQ(ball_eject_pending, 1);
    // Checking again with the same score must not count team 1 out a second time.
    EXPECT_EQ(score_check_end(world), SCORE_GO_ON);
    EXPECT_EQ(world->active_teams, 2u);
    // The last opponent falls: the local team has won.
    against(1, 3, 3);
    EXPECT_EQ(score_check_end(world), SCORE_WON);
    EXPECT_EQ(world->active_teams, 1u);
    EXPECT_EQ(score.winner, 0);
}

// Team 0 is the local team. Its elimination ends the game at once, even with two opponents still
// in play.
TEST_F(EndRules, TheLocalTeamOutLosesAndTheFewestGoalsWinTheLaterTeamOnATie) {
    struct Case {
        int against[3];
        int winner;
    };
    const Case cases[] = {
        {{3, 1, 1}, 2},  // a tie: the later team
        {{3, 0, 1}, 1},
        {{3, 2, 0}, 2},
    };
    for (const Case& c : cases) {
        three_teams();
        against(c.against[0], c.against[1], c.against[2]);
        EXPECT_EQ(score_check_end(world), SCORE_LOST);
        EXPECT_EQ(score.winner, c.winner);
        EXPECT_EQ(local_player->active, 0);
        EXPECT_EQ(world_decided, 1);
        // Each pass needs a fresh match because the loss took the local player out. Ending with
        // SetUp leaves a built fixture for the framework's own TearDown.
        TearDown();
        SetUp();
    }
}

TEST_F(EndRules, AWorldGivenFewerTeamsThanItDescribesPlaysWithThoseItHas) {
    three_teams();
    Level level;
    array_ptr_init(&level.teams);
    array_ptr_append(&level.teams, world->teams[0]);
    array_ptr_append(&level.teams, world->teams[1]);
    level.team_count = 2;
    ASSERT_EQ(world_bind_teams(&level, world), 0);
    EXPECT_EQ(world->team_count, 2u);
    EXPECT_EQ(world->active_teams, 2u);
    EXPECT_EQ(world->teams[1]->slot, 1);
    // The goal limit can decide it: the last opponent's elimination wins.
    against(0, 3);
    // With three teams bound, this score would leave two in play and the game would go on.
    EXPECT_EQ(score_check_end(world), SCORE_WON);
    EXPECT_EQ(score.winner, 0);
    array_ptr_free(&level.teams);
}

TEST_F(EndRules, ATimeGameEndsWhenTheTimeIsUpTheEarlierTeamWinningATie) {
    build();
    // With no goal limit only the clock can end this game.
    world->goal_limit = 0;
    world->time_limit = 0.5;  // below a second: never ends by time
    score.elapsed = 10000.0;
    EXPECT_EQ(score_check_end(world), SCORE_GO_ON);
    world->time_limit = 60.0;
    score.elapsed = 59.9;
    EXPECT_EQ(score_check_end(world), SCORE_GO_ON);
    // Reaching the limit exactly is enough: 59.9 goes on, 60.0 ends.
    score.elapsed = 60.0;
    against(2, 2);
    EXPECT_EQ(score_check_end(world), SCORE_WON);
    EXPECT_EQ(score.winner, 0);
    against(3, 1);
    EXPECT_EQ(score_check_end(world), SCORE_LOST);
    EXPECT_EQ(score.winner, 1);
    EXPECT_EQ(world->teams[0]->active, 0);
    EXPECT_EQ(world->active_teams, 1u);
}

TEST_F(EndRules, ShutoutsCountOnlyForAWinWithNoGoalAgainst) {
    struct Case {
        int winner;
        int against;
        int wins, losses, shutouts;
    };
    // In the last row the local team conceded nothing but lost, so no shutout is counted.
    const Case cases[] = {
        {0, 0, 1, 0, 1},
        {0, 2, 1, 0, 0},
        {1, 0, 0, 1, 0},
    };
    for (const Case& c : cases) {
        build();
        score.winner = c.winner;
        score.goals_against[0] = c.against;
        local_player->stats.goals_against = c.against;
        local_player->stats.goals_scored = 4;
        score_record_career(world);
        for (const StatsRecord* s : {&g_game.game_totals, &g_game.triad_totals}) {
            EXPECT_EQ(s->wins, c.wins);
            EXPECT_EQ(s->losses, c.losses);
            EXPECT_EQ(s->shutouts, c.shutouts);
            EXPECT_EQ(s->goals_against, c.against);
            EXPECT_EQ(s->goals_scored, 4);
        }
        // SetUp clears the totals again; otherwise the win from the first row would still be there
        // when the second expects exactly one.
        TearDown();
        SetUp();
    }
}

TEST_F(EndRules, ADecidedGameGoesIntoTheCareerOnce) {
    build();
    score.winner = 0;
    // Repeated calls stand for frames passing after the decision; only the first may add a win.
    for (int frame = 0; frame < 5; ++frame) score_record_career(world);
    EXPECT_EQ(g_game.game_totals.wins, 1);
    EXPECT_EQ(g_game.triad_totals.wins, 1);
    // The next game on the same score record counts again.
    score_reset2(2, &score);
    score.winner = 1;
    score_record_career(world);
    score_record_career(world);
    EXPECT_EQ(g_game.game_totals.losses, 1);
    // A practice game is never recorded.
    score_reset2(2, &score);
    g_game.practice = 1;
    score_record_career(world);
    EXPECT_EQ(g_game.game_totals.losses, 1);
}

TEST_F(EndRules, TheTopScoreIsTheLimitOrTheMostGoalsAgainstAnActiveTeam) {
    three_teams();
    EXPECT_EQ(score_top(world), 3);
    world->goal_limit = 0;
    // With no limit and no goals the result is 1, not 0.
    EXPECT_EQ(score_top(world), 1);
    against(2, 5, 4);
    EXPECT_EQ(score_top(world), 5);
    world->teams[1]->active = 0;
    // Team 1 and its 5 goals no longer count, so team 2's 4 is the highest left.
    EXPECT_EQ(score_top(world), 4);
}

TEST_F(EndRules, AGoalIntoATeamIsCreditedToItsScorer) {
    build();
    Player* scorer = cycle(0);
    // Starts below full so that the refill to 1.0 by the goal shows.
    scorer->obj.power = 0.25;
    score_goal_into(world, 1, scorer);
    EXPECT_EQ(score.goals_against[1], 1);
    EXPECT_EQ(score.goals_scored[0], 1);
    EXPECT_EQ(scorer->stats.goals_scored, 1);
    EXPECT_EQ(cycle(1)->stats.goals_against, 1);
    EXPECT_EQ(world->teams[1]->stats.goals_against, 1);
    EXPECT_DOUBLE_EQ(scorer->obj.power, 1.0);
    // Indices of no team of the world change nothing.
    score_goal_into(world, 2, scorer);
    score_goal_into(world, -1, scorer);
    EXPECT_EQ(scorer->stats.goals_scored, 1);
    EXPECT_EQ(score.goals_against[2], 0);
}

// Worlds of more than three teams (races, network games of eight machines)
// keep every team's score and play by the same rules.
TEST_F(EndRules, EightTeamsKeepTheirScoresAndPlayByTheGoalRule) {
    MatchLayout layout;
    layout.teams = 8;
    build(layout);
    Player* scorer = cycle(0);
    score_goal_into(world, 7, scorer);
    EXPECT_EQ(score.goals_against[7], 1);
    EXPECT_EQ(world->teams[7]->stats.goals_against, 1);
    EXPECT_EQ(score.goals_scored[0], 1);
    score.goals_against[6] = 3;
    EXPECT_EQ(score_check_end(world), SCORE_GO_ON);
    EXPECT_EQ(world->teams[6]->active, 0);
    EXPECT_EQ(world->active_teams, 7u);
    // Starts at 1 so that the local team stays under the limit and is the one left.
    for (int t = 1; t < 8; ++t) score.goals_against[t] = 3;
    EXPECT_EQ(score_check_end(world), SCORE_WON);
    EXPECT_EQ(world->active_teams, 1u);
    EXPECT_EQ(score.winner, 0);
    // The time rule looks at every team too: the fewest goals against wins.
    world->goal_limit = 0;
    world->time_limit = 10.0;
    score.elapsed = 10.0;
    // The goal rule has just put teams 1 to 7 out; they must be active again to compete under the
    // time rule.
    for (int t = 0; t < 8; ++t) world->teams[t]->active = 1;
    for (int t = 0; t < 8; ++t) score.goals_against[t] = 5;
    // One goal against five each elsewhere makes team 5 the clear winner, with no tie to settle.
    score.goals_against[5] = 1;
    EXPECT_EQ(score_check_end(world), SCORE_LOST);
    EXPECT_EQ(score.winner, 5);
}

}  // namespace
