// The control table and the handlers of the roster, the world screen and its
// pop-ups, on the sample game's own screens.
#include "3d_world/team.h"
#include "menu_fixture.h"

#include <algorithm>
#include <set>

namespace {

TEST(ControlTable, EntriesAndIds) {
    ASSERT_EQ(ui_control_count(), 193);
    std::set<int> ids;
    for (const Control& c : ui_controls) ids.insert(c.id);
    EXPECT_EQ(ids.size(), 193u);
    std::vector<int> free_ids;
    for (int i = 0; i <= 212; ++i)
        if (!ids.count(i)) free_ids.push_back(i);
    EXPECT_EQ(free_ids, (std::vector<int>{20, 29, 30, 31, 32, 34, 49, 51, 54, 56, 59, 61, 64, 66, 69, 71, 74, 76, 159, 181}));
    EXPECT_STREQ(ui_controls[0].name, "Nothing");
    EXPECT_STREQ(ui_controls[192].name, "AutoPlayButton");
    EXPECT_EQ(ui_control_by_name("WorldPopUpBUttonThree")->id, 82);
    EXPECT_EQ(ui_control_by_name("CustomizeButton")->id, 23);
    EXPECT_EQ(ui_control_by_name("Background")->handler, nullptr);
    EXPECT_NE(ui_control_by_name("LIDWell")->handler, nullptr);
    char name[16];
    menu_cycle_bitmap_name(name, sizeof name, 7, 3);
    EXPECT_STREQ(name, "cyc0307");
}

using Menus = MenuTest;

TEST_F(Menus, EveryScreenAHandlerAsksForIsListedAndLoads) {
    const char* const asked[] = {"2dw_MainMenuScreen", "2dw_OptionsScreen", "2dw_WorldScreen",   "2dw_SetupScreen",
                                 "2dw_PracticeScreen", "2dw_ExpertScreen",  "2dw_InfoScreen",    "2dw_StatsScreen",
                                 "2dw_ExpStatScreen",  "2dw_ExpStatsScreen", "2dw_TriadEndScreen", "2dw_NetGameScreen"};
    for (const char* name : asked) {
        EXPECT_GE(ui_screen_index(world, name), 0) << name;
        show(name);
        EXPECT_STREQ(world->names[ui_current_index()], name);
        EXPECT_GE(screen()->widgets.count, 1) << name;  // the end of a triad is one picture
    }
    err_log_close();
    EXPECT_EQ(dir->read("Disp_Err.err"), "");  // nothing went wrong
}

TEST_F(Menus, TheFirstScreenIsTheRosterThenTheWorld) {
    EXPECT_EQ(follow(), "2dw_OptionsScreen");
    EXPECT_STREQ(g_options.player_name, "Demo");  // the first player of the run
    EXPECT_EQ(well_text(CTL_LID_WELL), "Demo");
    ui_mode_exit(&g_game, RUN_QUIT);
    ASSERT_EQ(ui_mode_enter(&g_game), 0);
    world = g_game.world2d;
    EXPECT_EQ(pending(), "2dw_WorldScreen");  // later stays go by the triad
}

TEST_F(Menus, NameWellHoldsTenCharactersAndEnterPlays) {
    follow();
    click_id(CTL_LID_WELL);
    EXPECT_EQ(screen()->focus, by_id(CTL_LID_WELL));
    for (int i = 0; i < 8; ++i) key(48);  // b
    EXPECT_EQ(well_text(CTL_LID_WELL), "Demobbbbbb");
    for (int i = 0; i < 12; ++i) key(14);  // Backspace, also on an empty well
    EXPECT_EQ(well_text(CTL_LID_WELL), "");
    key(59);  // F1 is no letter
    EXPECT_EQ(well_text(CTL_LID_WELL), "");
    for (int k : {30, 49, 49}) key(k);
    key(28);  // Enter clicks Play: a name without a game asks
    EXPECT_EQ(menu_roster_mode(), ROSTER_NEW_GAME);
    EXPECT_EQ(label_lines(CTL_POPUP_LABEL), (std::vector<std::string>{"This player is not currenty on",
                                                                        "the Varno roster. Do you want",
                                                                        "to create a new game for", "ann?"}));
    EXPECT_EQ(by_id(CTL_POPUP_ONE)->enabled, 1);
    EXPECT_EQ(by_id(CTL_POPUP_TWO)->enabled, 0);
    EXPECT_EQ(by_id(CTL_POPUP_THREE)->enabled, 1);
    EXPECT_EQ(pending(), "");
    // Yes: the new player joins the roster and is the player.
    click_id(CTL_POPUP_ONE);
    EXPECT_STREQ(g_options.player_name, "ann");
    EXPECT_EQ(by_id(CTL_POPUP_BACK)->enabled, 0);
    ASSERT_EQ(menu_roster_count(), 2);
    EXPECT_STREQ(menu_roster_name(1), "ann");
    EXPECT_EQ(data<WgtSmartList2>(CTL_NAME_LIST)->selected, 2);
    click_id(CTL_PLAY_BUTTON);
    EXPECT_EQ(pending(), "2dw_WorldScreen");
}

TEST_F(Menus, DeletingThePlayerTakesTheNextOnTheRoster) {
    follow();
    const char* name = "ann";
    ui_send(screen(), CTL_LID_WELL, UI_MSG_SET_TEXT, 0, const_cast<char*>(name));
    click_id(CTL_PLAY_BUTTON);
    click_id(CTL_POPUP_ONE);  // ann joins the roster and plays
    ASSERT_EQ(menu_roster_count(), 2);
    ASSERT_STREQ(g_options.player_name, "ann");
    click_id(9);  // DEL_BUTTON, with ann highlighted
    EXPECT_EQ(menu_roster_mode(), ROSTER_DELETE);
    EXPECT_EQ(label_lines(CTL_POPUP_LABEL),
              (std::vector<std::string>{"Are you sure you want to", "delete the game for", "ann?"}));
    click_id(CTL_POPUP_ONE);
    EXPECT_EQ(menu_roster_mode(), ROSTER_NONE);
    ASSERT_EQ(menu_roster_count(), 1);
    EXPECT_STREQ(menu_roster_name(0), "Demo");
    EXPECT_STREQ(g_options.player_name, "Demo");
    EXPECT_EQ(well_text(CTL_LID_WELL), "Demo");
    EXPECT_EQ(by_id(CTL_POPUP_BACK)->enabled, 0);
}

TEST_F(Menus, PlayWithoutANameSaysThereIsNoPlayer) {
    follow();
    click_id(CTL_LID_WELL);
    for (int i = 0; i < 5; ++i) key(14);
    click_id(CTL_PLAY_BUTTON);
    EXPECT_EQ(menu_roster_mode(), ROSTER_NO_PLAYER);
    EXPECT_EQ(label_lines(CTL_POPUP_LABEL),
              (std::vector<std::string>{"Currently, there is no active", "player.  To set one, enter a",
                                        "name in the 'name' box after", "closing this window."}));
    EXPECT_EQ(by_id(CTL_POPUP_ONE)->enabled, 0);
    EXPECT_EQ(by_id(CTL_POPUP_TWO)->enabled, 1);
    click_id(CTL_POPUP_TWO);
    EXPECT_EQ(by_id(CTL_POPUP_LABEL)->enabled, 0);
    EXPECT_EQ(pending(), "");
}

TEST_F(Menus, RosterArrowRepeatsAfterHalfASecond) {
    follow();
    std::vector<std::string> names;
    for (int i = 0; i < 20; ++i) names.push_back("name" + std::to_string(i));
    std::vector<const char*> items;
    for (const std::string& n : names) items.push_back(n.c_str());
    ui_send(screen(), CTL_NAME_LIST, UI_MSG_SET_TEXT, static_cast<int32_t>(items.size()), items.data());
    auto* list = data<WgtSmartList2>(CTL_NAME_LIST);
    ASSERT_LT(list->visible, 20);
    const auto [x, y] = centre(11);  // DOWN_ARROW
    step(x, y, 2);
    EXPECT_EQ(list->first, 2);  // one line at once
    wait(0.45, x, y, 2);
    EXPECT_EQ(list->first, 2);  // then nothing for half a second
    wait(0.32, x, y, 2);
    EXPECT_GE(list->first, 4);  // then a line every 0.1 s
    EXPECT_LE(list->first, 5);
    step(x, y, 0);
    const int16_t held = list->first;
    wait(0.5, x, y, 0);
    EXPECT_EQ(list->first, held);  // the release stops it
}

TEST_F(Menus, ArenaArrowsMoveTheSliderAndThePicture) {
    show("2dw_WorldScreen");
    auto* slider = data<WgtSlider>(39);
    auto* arena = data<WgtBitmapList>(CTL_ARENA_TWO);
    ASSERT_NE(slider, nullptr);
    EXPECT_FLOAT_EQ(slider->value, 1.0f);
    EXPECT_EQ(arena->current, 2);  // triad level 1 + 1
    click_id(40);  // ArenaTwoUp
    EXPECT_FLOAT_EQ(slider->value, 0.0f);
    EXPECT_EQ(arena->current, 1);
    click_id(40);  // held at the slider's end
    EXPECT_FLOAT_EQ(slider->value, 0.0f);
    click_id(41);  // ArenaTwoDown
    click_id(41);
    EXPECT_FLOAT_EQ(slider->value, 2.0f);
    EXPECT_EQ(arena->current, 3);
    EXPECT_EQ(g_game.current_level, 0u);  // the first game is played now: its level stays
}

TEST_F(Menus, TheCurrentGamesLampBlinks) {
    show("2dw_WorldScreen");
    auto image = [&](uint8_t id) { return std::string(data<WgtBitmap>(id)->image); };
    EXPECT_EQ(image(173), "GreyLight");
    EXPECT_EQ(image(174), "RedLight");
    std::vector<std::string> seen;
    for (int i = 0; i < 4; ++i) {
        wait(0.5);
        seen.push_back(image(173));
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"GreenLight", "GreyLight", "GreenLight", "GreyLight"}));
    EXPECT_EQ(image(175), "RedLight");
}

TEST_F(Menus, WorldScreenNamesAndTheTeamChooser) {
    show("2dw_WorldScreen");
    EXPECT_EQ(label_lines(176), (std::vector<std::string>{"Demo"}));
    EXPECT_EQ(label_lines(177), (std::vector<std::string>{"Ember Wolves"}));
    EXPECT_EQ(label_lines(178), (std::vector<std::string>{"Moss Herons"}));
    EXPECT_EQ(label_lines(179), (std::vector<std::string>{"Tide Runners"}));
    // The team's cycle turns through its 30 frames.
    const std::string before = data<WgtBitmapList>(48)->background;
    EXPECT_EQ(before.substr(0, 5), "cyc00");
    wait(0.2);
    EXPECT_NE(std::string(data<WgtBitmapList>(48)->background), before);
    // A team clicked opens the chooser. A number another slot holds, or one
    // past the teams, goes back when the pointer leaves the well.
    click_id(53);
    EXPECT_EQ(by_id(CTL_WORLD_POPUP_BACK)->enabled, 1);
    EXPECT_EQ(by_id(CTL_WORLD_POPUP_TWO), nullptr);
    EXPECT_EQ(well_text(84), "0");
    const auto [x, y] = centre(84);
    click(x, y);
    key(14);
    key(3);  // "2": slot 3's team
    EXPECT_EQ(well_text(84), "2");
    step(0, 0);
    EXPECT_EQ(well_text(84), "0");
    EXPECT_EQ(well_text(86), "2");
    click(x, y);
    key(8);  // "07"
    step(0, 0);
    EXPECT_EQ(well_text(84), "0");
    click_id(CTL_WORLD_POPUP_ONE);
    EXPECT_EQ(by_id(CTL_WORLD_POPUP_BACK)->enabled, 0);
    EXPECT_EQ(label_lines(177), (std::vector<std::string>{"Ember Wolves"}));
    EXPECT_EQ(g_game.triad_teams[2]->game_index, 2);
    // The fourth team, which sits out the first triad, can be taken for the
    // player's own: its name and its own cycle's frames come with it.
    click_id(48);
    click(x, y);
    key(14);
    key(4);  // "3"
    step(0, 0);
    EXPECT_EQ(well_text(84), "3");
    click_id(CTL_WORLD_POPUP_ONE);
    EXPECT_EQ(g_game.triad_teams[0]->game_index, 3);
    EXPECT_EQ(label_lines(177), (std::vector<std::string>{"Gold Hornets"}));
    wait(0.1);
    EXPECT_EQ(std::string(data<WgtBitmapList>(48)->background).substr(0, 5), "cyc03");
}

TEST_F(Menus, GadgetsExplainThemselvesAndBeginLeaves) {
    show("2dw_WorldScreen");
    const auto [x, y] = centre(68);  // GadgetTwo
    step(x, y);
    EXPECT_EQ(label_lines(CTL_INFO_WELL), (std::vector<std::string>{"Gravity Well: pulls your cycle in and around."}));
    click_id(37);  // the lock clears it
    EXPECT_TRUE(label_lines(CTL_INFO_WELL).empty());
    click_id(87);  // BeginButton
    EXPECT_EQ(ui_mode_frame(&g_game), RUN_NEXT);
}

TEST_F(Menus, ARequestAndLeavingInOneFrame) {
    follow();
    EXPECT_FALSE(ui_goto_screen(world, "2dw_OptionsScreen"));  // the current screen: nothing to do
    ASSERT_TRUE(ui_goto_screen(world, "2dw_WorldScreen"));
    ui_leave();
    EXPECT_EQ(ui_mode_frame(&g_game), RUN_NEXT);  // the switch first, then the leave
    EXPECT_STREQ(world->names[ui_current_index()], "2dw_WorldScreen");
}

TEST_F(Menus, HiddenChordAdvancesTheTriadOncePerPress) {
    follow();
    const uint32_t before = g_game.triad_index;
    for (int key : {29, 56, 49}) host_feed_key(key, true);  // Left Ctrl, Left Alt, N
    for (int i = 0; i < 2; ++i) ui_mode_frame(&g_game);  // held over two frames
    EXPECT_EQ(g_game.triad_index, before + 1);
    EXPECT_EQ(g_game.current_level, g_game.triad_levels[before + 1]);
    host_feed_key(49, false);
    ui_mode_frame(&g_game);
    host_feed_key(49, true);
    ui_mode_frame(&g_game);
    EXPECT_EQ(g_game.triad_index, before + 2);
    for (int key : {29, 56, 49}) host_feed_key(key, false);
}

TEST_F(Menus, PlayerNamesAreCutToTenCharacters) {
    follow();
    const char* names[] = {"Demo", "Bartholomew Longname"};
    ui_send(screen(), CTL_NAME_LIST, UI_MSG_SET_TEXT, 2, names);
    ui_send(screen(), CTL_NAME_LIST, UI_MSG_SELECT, 2, nullptr);
    EXPECT_STREQ(g_options.player_name, "Bartholome");
    EXPECT_EQ(well_text(CTL_LID_WELL), "Bartholome");
}

TEST_F(Menus, QuitLeavesTheMenusForTheEnd) {
    follow();
    EXPECT_EQ(click_id(6), UI_QUIT);
}

}  // namespace
