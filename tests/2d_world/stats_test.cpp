// The statistics screens of the sample game: elapsed times, the triad's
// games shown once played, the totals, and wells with nothing to read.
#include "menu_fixture.h"

#include "2d_world/stats.h"
#include "3d_world/player.h"
#include "core/level.h"

#include <cmath>

namespace {

// Seconds are cut, not rounded: 65.7 gives 1:05 and 59.9 stays 0:59. Negative times and NaN read
// as 0:00. Infinity is capped at 1,000,000,000 seconds, which is 16666666 minutes and 40 seconds.
TEST(StatsElapsed, MinutesAndSeconds) {
    struct Case {
        double seconds;
        const char* text;
    } cases[] = {
        {65.7, "1:05"}, {59.9, "0:59"}, {600.0, "10:00"}, {0.0, "0:00"},  {9.99, "0:09"},
        {70.0, "1:10"}, {3599.5, "59:59"}, {-3.0, "0:00"}, {NAN, "0:00"}, {INFINITY, "16666666:40"},
    };
    for (const Case& c : cases) {
        char text[32];
        stats_elapsed_text(c.seconds, text, sizeof text);
        EXPECT_STREQ(text, c.text) << c.seconds;
    }
}

// The tests write figures straight into the running game, then show a screen and read its labels.
// Figures must be set before show, since the labels are filled as the screen comes up.
class Stats : public MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        // follow is called only if the base SetUp left dir set.
        if (dir) follow();  // the roster first, which sets the game up
    }
    // The slot is a place in the triad, 0 to 2, and triad_levels turns it into a level number. The
    // result is a reference, so assigning to it changes the game's own record.
    ScoreRecord& score(int slot) { return game_level(&g_game, g_game.triad_levels[slot])->score; }
    // This reads local_player without a check, so the tests assert it first.
    int team() const { return local_player->team_index; }
};

TEST_F(Stats, OnlyTheTriadsPlayedGamesShowFigures) {
    ASSERT_NE(local_player, nullptr);
    score(0).goals_scored[team()] = 3;
    score(0).goals_against[team()] = 1;
    score(0).elapsed = 65.7;
    score(0).winner = team();
    // Game 1 has a score, but triad_index is 1 and only games below it count as played, so this 2
    // must stay hidden.
    score(1).goals_scored[team()] = 2;
    g_game.triad_index = 1;
    g_game.game_totals.wins = 4;
    g_game.game_totals.losses = 2;
    g_game.game_totals.sweeps = 1;
    g_game.game_totals.shutouts = 3;
    show("2dw_StatsScreen");
    using Lines = std::vector<std::string>;
    EXPECT_EQ(label_lines(99), Lines{"Demo"});
    EXPECT_EQ(label_lines(100), Lines{"0"});
    EXPECT_EQ(label_lines(120), Lines{"Ember Wolves"});
    EXPECT_EQ(label_lines(104), Lines{"3"});
    EXPECT_EQ(label_lines(107), Lines{"1"});
    EXPECT_EQ(label_lines(110), Lines{"1:05"});
    EXPECT_EQ(label_lines(113), Lines{"Won"});
    // The wells run in threes, one for each game: 104 to 106 goals scored, 107 to 109 goals
    // against, 110 to 112 times and 113 to 115 results. Those of games 1 and 2 show a dash.
    for (uint8_t id : {105, 106, 108, 109, 111, 112, 114, 115}) EXPECT_EQ(label_lines(id), Lines{"-"}) << int{id};
    // The four totals were given different values so that swapped wells would show up.
    EXPECT_EQ(label_lines(116), Lines{"1"});
    EXPECT_EQ(label_lines(117), Lines{"4"});
    EXPECT_EQ(label_lines(118), Lines{"2"});
    EXPECT_EQ(label_lines(119), Lines{"3"});
    // Level n's pictures are picture n.
    for (uint8_t id : {101, 102, 103}) EXPECT_EQ(data<WgtBitmapList>(id)->current, 0) << int{id};
}

TEST_F(Stats, AWholeTriadThenGoOnMovesToTheNext) {
    ASSERT_NE(local_player, nullptr);
    // A winner of -1 is not the player's team, so it reads as Lost, just like a win by another
    // team.
    score(1).winner = -1;  // undecided
    score(2).elapsed = 600.0;
    score(2).winner = team() + 1;
    g_game.triad_index = 3;
    show("2dw_StatsScreen");
    using Lines = std::vector<std::string>;
    EXPECT_EQ(label_lines(114), Lines{"Lost"});
    EXPECT_EQ(label_lines(115), Lines{"Lost"});
    EXPECT_EQ(label_lines(112), Lines{"10:00"});
    // A played game without goals shows 0; the dash is kept for games not played.
    EXPECT_EQ(label_lines(106), Lines{"0"});
    // Going on after the third game sets triad_index from 3 back to 0.
    click_id(97);
    EXPECT_EQ(g_game.triad_index, 0u);
    EXPECT_EQ(pending(), "2dw_OptionsScreen");
}

TEST_F(Stats, WellsWithNothingToReadKeepTheirText) {
    show("2dw_ExpStatScreen");
    const auto shown = label_lines(201);
    ASSERT_EQ(shown, (std::vector<std::string>{"0"}));
    // No level at the current index, then no local player: the kinds'
    // texts stay, the totals still show.
    g_game.current_level = 99;
    // Another screen is shown in between so that the expert screen is entered afresh and its wells
    // are filled again.
    show("2dw_StatsScreen");
    show("2dw_ExpStatScreen");
    for (uint8_t id : {201, 202, 203, 204}) EXPECT_EQ(label_lines(id), std::vector<std::string>{"-"}) << int{id};
    g_game.current_level = 0;
    // local_player is a global, so it is kept here and put back at the end. The checks in between
    // are EXPECTs, which do not leave the test early.
    Player* player = local_player;
    local_player = nullptr;
    show("2dw_StatsScreen");
    EXPECT_EQ(label_lines(104), (std::vector<std::string>{"-"}));
    EXPECT_TRUE(label_lines(120).empty());
    show("2dw_ExpStatScreen");
    EXPECT_EQ(label_lines(201), std::vector<std::string>{"-"});
    // This total does not depend on the local player.
    EXPECT_EQ(label_lines(205), (std::vector<std::string>{"0"}));
    local_player = player;
}

}  // namespace
