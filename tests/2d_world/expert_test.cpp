// The expert and practice screens of the sample game: the team rows, the
// arena and limit arrows with their repeat, the opponents' switches, the
// compete and practice buttons and the hidden chord.
#include "menu_fixture.h"

#include "3d_world/player.h"
#include "3d_world/team.h"
#include "core/level.h"

namespace {

constexpr uint8_t kTeamUpOne = 182, kTeamDnOne = 185, kArenaUp = 188, kArenaDown = 189, kArena = 190;
constexpr uint8_t kGoalUp = 191, kGoalDown = 192, kGoalBox = 193, kTimeUp = 194, kTimeDown = 195, kTimeBox = 196;
constexpr uint8_t kOppTwo = 198, kCompete = 199;

using Expert = MenuTest;

TEST_F(Expert, ClampTakesTheNextFreeNumberAndWraps) {
    const uint32_t teams = g_game.team_count;
    struct Case {
        uint32_t team_count;
        int16_t numbers[3];
        int row, step, expected;
    } cases[] = {
        {12, {3, 4, 5}, 0, +1, 6},   // 4 and 5 taken
        {12, {11, 0, 1}, 0, +1, 2},  // past 11 to 0, then past 0 and 1
        {12, {0, 1, 2}, 0, -1, 11},  // below 0 to the last
        {12, {5, 6, 7}, 2, -1, 4},
        {4, {0, 1, 2}, 0, +1, 3},    // the sample game's fourth team
        {4, {3, 1, 2}, 0, +1, 0},
        {3, {0, 1, 2}, 1, +1, 1},    // every number taken: the row keeps its own
        {2, {0, 1, 0}, 0, +1, 0},    // fewer than three teams ends too
        {0, {0, 1, 2}, 0, +1, 0},
    };
    for (const Case& c : cases) {
        g_game.team_count = c.team_count;
        std::memcpy(menu_expert_teams, c.numbers, sizeof c.numbers);
        EXPECT_EQ(expert_clamp(c.row, c.step), c.expected)
            << c.team_count << " teams, " << c.numbers[0] << " " << c.numbers[1] << " " << c.numbers[2] << ", row "
            << c.row << " step " << c.step;
    }
    g_game.team_count = teams;
}

TEST_F(Expert, TeamRowsArenaAndLimits) {
    show("2dw_ExpertScreen");
    EXPECT_EQ(label_lines(kGoalBox), (std::vector<std::string>{"3"}));
    EXPECT_EQ(label_lines(kTimeBox), (std::vector<std::string>{"None"}));
    EXPECT_EQ(label_lines(177), (std::vector<std::string>{"Ember Wolves"}));

    // Row 0 takes the free fourth team, named from the expert table.
    click_id(kTeamUpOne);
    EXPECT_EQ(menu_expert_teams[0], 3);
    ASSERT_NE(g_game.triad_teams[0], nullptr);
    EXPECT_EQ(g_game.triad_teams[0]->game_index, 3);
    EXPECT_STREQ(g_game.triad_teams[0]->name, "Keltoi");
    EXPECT_EQ(label_lines(177), (std::vector<std::string>{"Keltoi"}));
    click_id(kTeamDnOne);  // past 2 and 1, which the rivals hold
    EXPECT_EQ(g_game.triad_teams[0]->game_index, 0);
    EXPECT_STREQ(g_game.triad_teams[0]->name, "OKR");

    // The arena stops at both ends.
    click_id(kArenaDown);
    EXPECT_EQ(g_game.current_level, 0u);
    EXPECT_EQ(data<WgtBitmapList>(kArena)->current, 1);
    for (int i = 0; i < 5; ++i) click_id(kArenaUp);
    EXPECT_EQ(g_game.current_level, g_game.level_count - 1);
    EXPECT_EQ(expert_state()->arena, static_cast<int16_t>(g_game.level_count - 1));
    EXPECT_EQ(data<WgtBitmapList>(kArena)->current, static_cast<int16_t>(g_game.level_count));

    // A time limit clears the goal limit; back at 0 it shows "None".
    click_id(kTimeUp);
    EXPECT_EQ(label_lines(kTimeBox), (std::vector<std::string>{"1"}));
    EXPECT_EQ(label_lines(kGoalBox), (std::vector<std::string>{"None"}));
    click_id(kTimeDown);
    EXPECT_EQ(label_lines(kTimeBox), (std::vector<std::string>{"None"}));
    EXPECT_EQ(expert_state()->goal_limit, 0);
    click_id(kTimeDown);
    EXPECT_EQ(expert_state()->time_limit, 0);
    click_id(kGoalDown);
    EXPECT_EQ(expert_state()->goal_limit, 0);
    EXPECT_EQ(label_lines(kGoalBox), (std::vector<std::string>{"None"}));
}

TEST_F(Expert, ATeamTheTriadCannotTakeKeepsTheNames) {
    show("2dw_ExpertScreen");
    click_id(kTeamUpOne);
    ASSERT_STREQ(g_game.triad_teams[0]->name, "Keltoi");
    // A number past the game's teams: the triad stays, and so does the
    // name of the team it holds.
    const uint32_t teams = g_game.team_count;
    g_game.team_count = teams + 1;
    click_id(kTeamUpOne);
    g_game.team_count = teams;
    EXPECT_EQ(g_game.triad_teams[0]->game_index, 3);
    EXPECT_EQ(menu_expert_teams[0], 3);  // the row shows the triad's team again
    EXPECT_STREQ(g_game.triad_teams[0]->name, "Keltoi");
}

TEST_F(Expert, AHeldArrowRepeatsAfterFiveTicksAndStopsAt99) {
    show("2dw_ExpertScreen");
    const auto [x, y] = centre(kGoalUp);
    step(x, y);
    step(x, y, 2);
    EXPECT_EQ(expert_state()->goal_limit, 4);  // at the press
    wait(0.55, x, y, 2);
    EXPECT_EQ(expert_state()->goal_limit, 4);  // five ticks of waiting
    wait(0.5, x, y, 2);
    EXPECT_EQ(expert_state()->goal_limit, 9);  // then one a tick
    step(x, y, 0);
    wait(0.5, x, y);
    EXPECT_EQ(expert_state()->goal_limit, 9);  // let go: no more
    step(x, y, 2);
    wait(12.0, x, y, 2);
    step(x, y, 0);
    EXPECT_EQ(expert_state()->goal_limit, 99);
    EXPECT_EQ(label_lines(kGoalBox), (std::vector<std::string>{"99"}));
}

TEST_F(Expert, CompeteStartsTheMatchAsSetUp) {
    show("2dw_ExpertScreen");
    click_id(kOppTwo);
    EXPECT_EQ(expert_state()->opponent_two, 0);
    EXPECT_EQ(data<WgtToggle>(kOppTwo)->state, 1);
    click_id(kTimeUp);
    click_id(kTimeUp);

    // Let go away from the button: nothing starts.
    const auto [x, y] = centre(kCompete);
    step(x, y, 2);
    step(10, 10, 0);
    EXPECT_NE(ui_mode_frame(&g_game), RUN_NEXT);
    EXPECT_EQ(g_game.expert, 0);

    click_id(kCompete);
    EXPECT_EQ(ui_mode_frame(&g_game), RUN_NEXT);
    EXPECT_EQ(g_game.expert, 1);
    const Level* level = game_level(&g_game, g_game.current_level);
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->goal_limit, 0);
    EXPECT_DOUBLE_EQ(level->time_limit, 120.0);
    EXPECT_EQ(g_game.triad_teams[1]->active, 1);
    EXPECT_EQ(g_game.triad_teams[2]->active, 0);
}

TEST_F(Expert, TheHiddenChordMakesTheTeamsAnOrdinaryTriad) {
    g_game.expert = 1;
    show("2dw_ExpertScreen");
    click_id(kTeamUpOne);  // team 3 for the player
    for (int key : {29, 56, 20}) host_feed_key(key, true);  // Left Ctrl, Left Alt, T
    for (int i = 0; i < 20 && pending().empty(); ++i) ui_mode_frame(&g_game);
    for (int key : {29, 56, 20}) host_feed_key(key, false);
    EXPECT_EQ(g_game.expert, 0);
    EXPECT_EQ(g_game.triad_index, 0u);
    EXPECT_EQ(g_game.triad_levels[0], 3u);
    EXPECT_EQ(g_game.current_level, 3u);
    EXPECT_EQ(g_game.triad_scores[0], &game_level(&g_game, 3)->score);
    EXPECT_EQ(pending(), "2dw_WorldScreen");
}

using Practice = MenuTest;

TEST_F(Practice, ArrowsStayWithinTheTriadAndButtonsStartPlay) {
    show("2dw_PracticeScreen");
    const uint32_t* levels = g_game.triad_levels;
    EXPECT_EQ(expert_state()->practice_slot, 0);
    EXPECT_EQ(data<WgtBitmapList>(94)->current, static_cast<int16_t>(levels[0] + 1));
    click_id(92);  // earlier, at the first: nothing
    EXPECT_EQ(expert_state()->practice_slot, 0);
    click_id(93);
    EXPECT_EQ(expert_state()->practice_slot, 1);
    EXPECT_EQ(g_game.current_level, levels[1]);
    EXPECT_EQ(data<WgtBitmapList>(94)->current, static_cast<int16_t>(levels[1] + 1));
    click_id(93);
    click_id(93);  // later, at the last: nothing
    EXPECT_EQ(expert_state()->practice_slot, 2);
    EXPECT_EQ(g_game.current_level, levels[2]);

    click_id(90);  // the first rival sits out
    EXPECT_EQ(expert_state()->practice_one, 0);
    click_id(95);
    EXPECT_EQ(ui_mode_frame(&g_game), RUN_NEXT);
    EXPECT_EQ(g_game.practice, 1);
    EXPECT_EQ(g_game.triad_teams[1]->active, 0);
    EXPECT_EQ(g_game.triad_teams[2]->active, 1);
}

TEST_F(Practice, WatchLetsTheComputerRideThePlayersCycle) {
    show("2dw_PracticeScreen");
    ASSERT_NE(local_player, nullptr);
    EXPECT_EQ(local_player->control, CONTROL_LOCAL);
    click_id(96);
    EXPECT_EQ(ui_mode_frame(&g_game), RUN_NEXT);
    EXPECT_EQ(g_game.practice, 1);
    ASSERT_NE(local_player, nullptr);
    EXPECT_EQ(local_player->control, CONTROL_COMPUTER);
    // One match only: after it the triad's games count again and the player
    // rides its own cycle.
    level_end(&g_game, game_level(&g_game, g_game.current_level));
    EXPECT_EQ(g_game.practice, 0);
    EXPECT_EQ(local_player->control, CONTROL_LOCAL);
}

}  // namespace
