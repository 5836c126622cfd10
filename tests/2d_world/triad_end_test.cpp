// The end-of-triad picture and the information pages of the sample game.
#include "menu_fixture.h"

#include "2d_world/triad_end.h"
#include "3d_world/player.h"

namespace {

constexpr uint8_t kTriadEnd = 208, kPage = 210, kAhead = 211, kBack = 212;

// Following the first request leads through the roster, which sets up the game these tests read
// and change.
class TriadEnd : public MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        if (dir) follow();
    }
};

TEST_F(TriadEnd, TwoWinsOrMoreShowTheWinningPicture) {
    for (int wins : {0, 1, 2, 3}) {
        g_game.triad_totals.wins = wins;
        // Leaving for another screen makes the end screen choose its picture anew for each count
        // of wins.
        show("2dw_OptionsScreen");
        show("2dw_TriadEndScreen");
        EXPECT_STREQ(data<WgtBitmap>(kTriadEnd)->image, wins >= 2 ? "DemoWinBitmap" : "DemoLoseBitmap") << wins;
    }
}

TEST_F(TriadEnd, AKeyOrAClickLeadsToTheStatistics) {
    show("2dw_TriadEndScreen");
    step(10, 10);
    key(57);  // space
    EXPECT_EQ(pending(), "2dw_StatsScreen");
    // The first request is cleared; otherwise the second check would pass even if the click did
    // nothing.
    ui_request_screen(-1);
    click(600, 20);
    EXPECT_EQ(pending(), "2dw_StatsScreen");
}

TEST_F(TriadEnd, InformationPagesForwardAndBack) {
    show("2dw_InfoScreen");
    EXPECT_EQ(info_page(), 1);
    EXPECT_EQ(data<WgtBitmapList>(kPage)->current, 1);
    EXPECT_EQ(by_id(kBack)->enabled, 0);
    EXPECT_EQ(by_id(kAhead)->enabled, 1);
    // Four steps lead from page 1 to page 5, the last, where the forward button switches itself
    // off.
    for (int i = 0; i < 4; ++i) click_id(kAhead);
    EXPECT_EQ(info_page(), 5);
    EXPECT_EQ(data<WgtBitmapList>(kPage)->current, 5);
    EXPECT_EQ(by_id(kAhead)->enabled, 0);
    EXPECT_EQ(by_id(kBack)->enabled, 1);
    click_id(kAhead);  // disabled: nothing
    EXPECT_EQ(info_page(), 5);
    click_id(kBack);
    EXPECT_EQ(info_page(), 4);
    EXPECT_EQ(data<WgtBitmapList>(kPage)->current, 4);
    EXPECT_EQ(by_id(kAhead)->enabled, 1);
    // From page 4 three clicks reach page 1; the other two meet a disabled button and change
    // nothing.
    for (int i = 0; i < 5; ++i) click_id(kBack);
    EXPECT_EQ(info_page(), 1);
    EXPECT_EQ(by_id(kBack)->enabled, 0);
    // Each visit starts at the first page.
    click_id(kAhead);
    show("2dw_OptionsScreen");
    show("2dw_InfoScreen");
    EXPECT_EQ(info_page(), 1);
}

TEST_F(TriadEnd, EndPictureNamesTheNextOpponent) {
    ASSERT_NE(local_player, nullptr);
    // The argument is kept as the prefix whatever the wins. The number is 00 below two wins and
    // otherwise one less than the wins: 2 gives 01 and 3 gives 02.
    g_game.triad_totals.wins = 0;
    EXPECT_STREQ(end_picture_name("Win"), "Win00");  // fewer than two wins: the same team
    g_game.triad_totals.wins = 2;
    EXPECT_STREQ(end_picture_name("Lose"), "Lose01");
    g_game.triad_totals.wins = 3;
    EXPECT_STREQ(end_picture_name("Win"), "Win02");
}

}  // namespace
