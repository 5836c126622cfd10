/*
 * Exercises the set-up phase of a network match: filling the sides, changing settings, and
 * starting or calling off a game. The fixture cases seat players with put(), call a net function
 * or a widget handler directly, then check two results: the shared `net` state and the messages
 * collected in `link->sent`. Handlers get a hand-made widget whose name carries the index they act
 * on, so no screen has to be open. The final test leaves the network aside and reads the sample
 * game's resources.
 */
#include "net/net_setup.h"

#include "net/net_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

using NetSetup = NetGameTest;

// The humans stand at 1, 2 and 0 on the three sides. Filling brings each side up to the largest,
// 2, so side 0 gains one computer player and side 2 gains two. When player 3 leaves, the largest
// human count is 1 and each side shrinks to that.
TEST_F(NetSetup, ComputerPlayersMakeTheSidesEqualAndRowsOfThemGo) {
    put(0, 0, 1, NET_KIND_LOCAL);
    put(1, 1, 2, NET_KIND_REMOTE);  // a human in the second slot comes to the front
    put(1, 2, 3, NET_KIND_REMOTE);
    net_fill_bots(net);
    for (int t = 0; t < 3; ++t) EXPECT_EQ(net_team_size(net, t), 2) << t;
    EXPECT_EQ(slot(0, 1).kind, NET_KIND_BOT);
    EXPECT_EQ(slot(1, 0).id, 2);
    EXPECT_EQ(slot(1, 1).id, 3);
    EXPECT_EQ(slot(2, 0).kind, NET_KIND_BOT);
    EXPECT_EQ(slot(2, 1).kind, NET_KIND_BOT);
    // Two computer players on one side still need different ids, because players are removed by
    // id.
    EXPECT_NE(slot(2, 0).id, slot(2, 1).id);
    // Team 1's second human leaves: the row of computer players goes.
    net_remove_player(net, 3);
    for (int t = 0; t < 3; ++t) EXPECT_EQ(net_team_size(net, t), 1) << t;
    EXPECT_EQ(slot(0, 0).id, 1);
    EXPECT_EQ(slot(1, 0).id, 2);
}

TEST_F(NetSetup, SettingsWithinTheirRanges) {
    EXPECT_EQ(net_set_team_choice(1, 12, 0), 0);
    EXPECT_EQ(net_set_team_choice(3, 1, 0), 0);
    EXPECT_EQ(net_set_team_choice(1, 11, 1), 1);
    EXPECT_EQ(net->teams[1].choice, 11);
    // Checked before the arena calls: the two refused choices sent nothing and the accepted one
    // sent a single message.
    ASSERT_EQ(link->sent.size(), 1u);
    EXPECT_EQ(link->sent[0], (Bytes{0x15, 2, 11, 1}));
    EXPECT_EQ(net_set_arena(12, 0), 0);
    EXPECT_EQ(net_set_arena(5, 0), 1);
    EXPECT_EQ(net->arena, 5);
    // Side 3 lies just past the last one, so the search answers 0.
    EXPECT_EQ(net_find_free_slot(net, 3, nullptr), 0);
}

TEST_F(NetSetup, AFailedStartPutsEverybodyBackInTheSetUp) {
    put(0, 0, 1, NET_KIND_LOCAL, NET_STATE_READY);
    put(1, 0, 2, NET_KIND_REMOTE, NET_STATE_READY);
    net_cancel_start();
    EXPECT_EQ(slot(0, 0).state, NET_STATE_SETUP);
    EXPECT_EQ(slot(1, 0).state, NET_STATE_SETUP);
    ASSERT_EQ(link->sent.size(), 1u);
    // The 16-bit value is read from offset 1, behind the message's first byte.
    EXPECT_EQ(net_get16(link->sent[0].data() + 1), NET_LEFT);
}

}  // namespace

#include "2d_world/ui_screen.h"

namespace {

// A widget of the set-up screen by its name alone (no screen is open).
Widget named(const char* name) {
    // Value initialisation zeroes the other fields, and snprintf cuts a name that is too long
    // while keeping its terminator.
    Widget w{};
    std::snprintf(w.name, sizeof w.name, "%s", name);
    return w;
}

TEST(NetControls, TheIndexIsTheNamesLastDigit) {
    EXPECT_EQ(net_control_index("JOINTEAMBUTTON2"), 2);
    EXPECT_EQ(net_control_index("TeamList0"), 0);
    EXPECT_EQ(net_control_index("ARENALIST"), 0);  // no digit reads as 0
    // A digit out of range gives -1, which keeps it apart from index 0, the answer for a name with
    // no digit.
    EXPECT_EQ(net_control_index("TEAMPLAYERS7"), -1);
    EXPECT_EQ(net_control_index(""), 0);
}

// Choices run from 0 to 11 and wrap. Up from 10 passes 11 (taken), wraps to 0 (taken) and lands on
// 1; down from 1 takes the same way back to 10.
TEST_F(NetSetup, TheArrowsSkipTheOtherSidesTeams) {
    net->teams[0].choice = 10;
    net->teams[1].choice = 11;
    net->teams[2].choice = 0;
    Widget up = named("NETTEAMUPARROW0");
    int32_t run = 1;
    NetTeamUpArrow(nullptr, &up, UI_MSG_MOUSE_DOWN, 0, nullptr, &run);
    EXPECT_EQ(net->teams[0].choice, 1);
    ASSERT_EQ(link->sent.size(), 1u);  // and the others are told
    Widget down = named("NETTEAMDOWNARROW0");
    NetTeamDownArrow(nullptr, &down, UI_MSG_MOUSE_DOWN, 0, nullptr, &run);
    EXPECT_EQ(net->teams[0].choice, 10);
    // Nothing moves while somebody is in the arena.
    put(1, 0, 2, NET_KIND_REMOTE, NET_STATE_ARENA);
    // The same click moved 10 to 1 above, so an unchanged 10 shows that it was refused.
    NetTeamUpArrow(nullptr, &up, UI_MSG_MOUSE_DOWN, 0, nullptr, &run);
    EXPECT_EQ(net->teams[0].choice, 10);
}

TEST_F(NetSetup, TheLimitsStayWithinZeroAndNinetyNine) {
    net->goal_limit = 99;
    net->time_limit = 0;
    Widget more = named("GOALLIMITSCROLLER0");
    Widget less = named("TIMELIMITSCROLLER1");
    int32_t run = 1;
    GoalLimitScroller(nullptr, &more, UI_MSG_SCROLLER, 0, nullptr, &run);
    TimeLimitScroller(nullptr, &less, UI_MSG_SCROLLER, 0, nullptr, &run);
    // Both limits already stand at their edge, yet each click still sends a message, carrying the
    // clamped value 99 or 0 instead of 100 or -1.
    ASSERT_EQ(link->sent.size(), 2u);
    EXPECT_EQ(link->sent[0], (Bytes{0x15, NET_SMALL_GOALS, 99, 0}));
    EXPECT_EQ(link->sent[1], (Bytes{0x15, NET_SMALL_TIME, 0, 0}));
}

TEST_F(NetSetup, AMatchStartsOnlyWithEverySlottedHumanReadyAndNobodyOutside) {
    put(0, 0, 1, NET_KIND_LOCAL, NET_STATE_READY);
    put(1, 0, 2, NET_KIND_REMOTE, NET_STATE_READY);
    // The test allocates this player itself and so frees it itself below.
    NetPlayerSlot* outside = static_cast<NetPlayerSlot*>(mem_get(sizeof(NetPlayerSlot)));
    outside->id = 3;
    outside->kind = NET_KIND_REMOTE;
    net_array_append(&net->no_team, outside);
    Widget start = named("NETGAMESTARTBUTTON");
    int32_t run = 1;
    net->own_id = 2;  // the host
    NetGameStartButton(nullptr, &start, UI_MSG_TIMER, 0, nullptr, &run);
    EXPECT_TRUE(link->sent_of(NET_GAME_SETUP).empty());
    mem_free(outside);
    net_array_remove(&net->no_team, 0);
    // The call is repeated unchanged; the outside player's absence is what lets the start go out.
    NetGameStartButton(nullptr, &start, UI_MSG_TIMER, 0, nullptr, &run);
    const auto starts = link->sent_of(NET_GAME_SETUP);
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0][1], NET_SETUP_START);
    EXPECT_STREQ(net->chat[0].text, "Entering game, please wait...");
}

}  // namespace

#include "core/res.h"

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

namespace {

// The sample game: every arena of the set-up screen has its picture and
// plays a world of a match (not the race), and those worlds are the five
// the game has for a match.
TEST(NetArenas, TheSampleGamesArenasAreMatchWorldsWithPictures) {
    const std::filesystem::path game = VARNO_GAME_DIR;
    if (!std::filesystem::exists(game / "varno.res")) GTEST_SKIP() << "no sample game at " << game;
    ASSERT_EQ(res_init(300, 1 << 24), 1);
    ASSERT_EQ(res_add_file((game / "varno.res").c_str()), 1);
    ASSERT_EQ(res_add_file((game / "menus.res").c_str()), 1);
    std::set<long> worlds;
    for (int arena = 0; arena < NET_ARENAS; ++arena) {
        SCOPED_TRACE(arena);
        EXPECT_NE(res_find(net_arena_pictures[arena]), RES_NONE);
        char name[32];
        std::snprintf(name, sizeof name, "ArenaMapping%d", arena);
        const auto* text = static_cast<const char*>(res_open(name, nullptr));
        ASSERT_NE(text, nullptr);
        const long number = std::strtol(text, nullptr, 10);
        res_release(name);
        // Arenas may share a world; the set counts it once.
        worlds.insert(number);
        // The number is padded to two digits: 3 becomes "world03".
        std::snprintf(name, sizeof name, "world%02ld", number);
        ResEntry* entry = nullptr;
        const auto* script = static_cast<const char*>(res_open(name, &entry));
        ASSERT_NE(script, nullptr) << name;
        // Copied by the entry's size, so the text needs no terminator and outlives the release on
        // the next line.
        const std::string body(script, entry->size);
        res_release(name);
        const size_t line = body.find("\nworld (");
        ASSERT_NE(line, std::string::npos) << name;
        // Takes the six characters after the line's first comma. Including the comma that follows
        // makes the whole word match, so a longer mode beginning with GAME would fail.
        const std::string mode = body.substr(body.find(',', line) + 1, 6);
        EXPECT_EQ(mode, " GAME,") << name;
    }
    EXPECT_EQ(worlds, (std::set<long>{0, 1, 3, 4, 5}));
    res_shutdown();
}

}  // namespace
