/*
 * Checks the game's mode runner, its mode transitions and its command line parsing without a
 * running game. The runner tests put a table of fakes behind a game; each fake writes a line to a
 * shared log, so the log shows which hooks a step called and in what order. The transition tests
 * call the real transition functions and look at the game fields they leave behind. The command
 * line tests pass in word lists and read the results back from the stored player name and the last
 * recorded network attach.
 */
#include "core/game.h"

#include "3d_world/player.h"
#include "core/level.h"
#include "core/startup.h"
#include "net/net_game.h"
#include "support/exit_hook.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// A fake mode table that records every call.
std::vector<std::string> g_log;
uint8_t g_update_code = RUN_GO_ON;
uint8_t g_poll_code = RUN_GO_ON;
int g_enter_result = 0;
// When set, the enter and update fakes step this game again from inside the running step, which is
// how nesting is provoked.
Game* g_nest_game = nullptr;

int fake_enter(Game* g) {
    g_log.push_back("enter" + std::to_string(g->mode));
    if (g_nest_game) mode_run_step(g_nest_game);  // nested steps must not re-enter
    return g_enter_result;
}
uint8_t fake_update(Game* g) {
    g_log.push_back("update" + std::to_string(g->mode));
    if (g_nest_game) mode_run_step(g_nest_game);
    return g_update_code;
}
// Leaves the game's mode alone, so a second step stays in the same mode and logs the same digit.
void fake_transition(Game*, uint8_t code, ModeExitFn) { g_log.push_back("transition" + std::to_string(code)); }
uint8_t fake_poll(Game*) {
    g_log.push_back("poll");
    return g_poll_code;
}

class RunnerTest : public ::testing::Test {
protected:
    // The log and the fakes' return values are globals that outlive the fixture, so each test has
    // to start by putting them back.
    void SetUp() override {
        g_log.clear();
        g_update_code = RUN_GO_ON;
        g_poll_code = RUN_GO_ON;
        g_enter_result = 0;
        g_nest_game = nullptr;
        for (WorldMode& m : modes_) m = {fake_enter, fake_update, fake_transition, nullptr, 0};
        game_.modes = modes_;
        game_.mode = MODE_2D;
    }
    WorldMode modes_[5];
    Game game_;
};

// No poll function is set here, so the log holds no "poll" line, and the second step goes straight
// to the update.
TEST_F(RunnerTest, EntersOnceThenPollsAndUpdatesInTheSameStep) {
    mode_run_step(&game_);
    mode_run_step(&game_);
    EXPECT_EQ(g_log, (std::vector<std::string>{"enter1", "update1", "transition6", "update1", "transition6"}));
}

TEST_F(RunnerTest, APollCodeOtherThanGoOnSkipsTheUpdate) {
    game_.poll = fake_poll;
    g_poll_code = RUN_NEXT;
    // Marked as entered already, so the log starts with the poll instead of "enter1".
    game_.entered = 1;
    mode_run_step(&game_);
    EXPECT_EQ(g_log, (std::vector<std::string>{"poll", "transition3"}));
    EXPECT_EQ(game_.poll_busy, 0);
    g_log.clear();
    g_poll_code = RUN_GO_ON;
    mode_run_step(&game_);
    EXPECT_EQ(g_log, (std::vector<std::string>{"poll", "update1", "transition6"}));
}

TEST_F(RunnerTest, BusyFlagsStopNesting) {
    g_nest_game = &game_;
    mode_run_step(&game_);
    // The nested step inside enter finds the entry busy; the one inside update
    // skips the update.
    EXPECT_EQ(g_log, (std::vector<std::string>{"enter1", "update1", "transition6"}));
}

TEST_F(RunnerTest, AFailedEntryShutsDownAndExits) {
    TempDir dir;
    // Turns the process exit into an ExitCalled exception, which lets the test check the code and
    // carry on.
    CatchExit catcher;
    g_enter_result = -1;
    try {
        mode_run_step(&game_);
        FAIL() << "no exit";
    } catch (const ExitCalled& e) {
        EXPECT_EQ(e.code, -1);
    }
    game_shutdown_reset();
}

// The real transition of modes 1 to 3 on a game without levels.
class TransitionTest : public ::testing::Test {
protected:
    void SetUp() override {
        exits_ = 0;
        game_.mode = MODE_2D;
        game_.entered = 1;
        game_.poll = fake_poll;
    }
    static void count_exit(Game*, uint8_t) { ++exits_; }
    // Static because the exit function is a plain function pointer and has no fixture object to
    // count in.
    static inline int exits_ = 0;
    Game game_;
};

TEST_F(TransitionTest, EveryCode) {
    struct Case {
        uint8_t code;
        uint8_t mode_after;
        int exits;
        int sequence_flag;
    };
    // The unknown code 9 acts like RUN_GO_ON and changes nothing. RUN_QUIT and RUN_NO_LEVEL go to
    // the sequences and clear their flag; the other four keep mode and flag but still leave the
    // mode.
    const Case cases[] = {
        {RUN_GO_ON, MODE_2D, 0, 1}, {9, MODE_2D, 0, 1},  {RUN_QUIT, MODE_SEQUENCES, 1, 0},
        {RUN_NO_LEVEL, MODE_SEQUENCES, 1, 0}, {RUN_WON, MODE_2D, 1, 1}, {RUN_LOST, MODE_2D, 1, 1},
        {RUN_LEAVE_LEVEL, MODE_2D, 1, 1}, {RUN_NEXT, MODE_2D, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.code));
        // The framework runs this once per test, not per case; without the call, the exit count
        // and the mode would carry over from the previous case.
        SetUp();
        game_.sequence_flag = 1;
        mode_transition(&game_, c.code, count_exit);
        EXPECT_EQ(game_.mode, c.mode_after);
        EXPECT_EQ(exits_, c.exits);
        EXPECT_EQ(game_.sequence_flag, c.sequence_flag);
        // An exit clears the entered mark, so the next step enters the mode afresh, and it drops
        // the poll function too.
        EXPECT_EQ(game_.entered, c.exits ? 0 : 1);
        EXPECT_EQ(game_.poll == nullptr, c.exits == 1);
    }
}

TEST_F(TransitionTest, FatalCodeExitsWithMinusOne) {
    TempDir dir;
    CatchExit catcher;
    try {
        mode_transition(&game_, RUN_FATAL, count_exit);
        FAIL() << "no exit";
    } catch (const ExitCalled& e) {
        EXPECT_EQ(e.code, -1);
    }
    game_shutdown_reset();
}

TEST(LevelMode, NoLevelAndNoWorldCodesAreActedOn) {
    Game game;
    WorldMode modes[5];
    game.modes = modes;
    game.mode = MODE_LEVEL;
    EXPECT_EQ(mode_level_update(&game), RUN_NO_LEVEL);
    mode_level_transition(&game, RUN_NO_LEVEL, nullptr);
    EXPECT_EQ(game.mode, MODE_SEQUENCES);
    EXPECT_EQ(game.sequence_flag, 0);

    // A level whose world index is past its worlds ends the level (menus).
    Level level;
    level.world_count = 1;
    // With one world only index 0 is valid, so 1 is the first index past the end.
    level.current_world = 1;
    array_ptr_init(&game.levels);
    array_ptr_append(&game.levels, &level);
    game.level_count = 1;
    // The transition above moved the game to the sequences, so the mode is set back.
    game.mode = MODE_LEVEL;
    EXPECT_EQ(mode_level_update(&game), RUN_LEAVE_LEVEL);
    mode_level_transition(&game, RUN_LEAVE_LEVEL, nullptr);
    EXPECT_EQ(game.mode, MODE_2D);
    // The level is a local of this test, so the array may release only its own storage, not what
    // its entries point to.
    array_ptr_free(&game.levels);
}

TEST(CommandLine, FindOption) {
    char prog[] = "varno", a[] = "-playername", b[] = "Bob~Smith", c[] = "-PlayerName";
    char value[51] = "unchanged";
    char* argv1[] = {prog, a, b};
    EXPECT_EQ(game_find_option(3, argv1, "-PlayerName", value, sizeof value), 1);
    EXPECT_STREQ(value, "Bob~Smith");
    // The option is the last word and has no value after it: the result is 0 and the buffer stays
    // untouched.
    char* argv2[] = {prog, c};
    std::strcpy(value, "unchanged");
    EXPECT_EQ(game_find_option(2, argv2, "-PlayerName", value, sizeof value), 0);
    EXPECT_STREQ(value, "unchanged");
}

struct CommandLineCase {
    std::vector<std::string> words;
    std::string name;
    int attaches;
    int vector;
    long long address;
    int block_mode;
};

TEST(CommandLine, Parse) {
    // A "~" in the name becomes a space, and 60 letters are cut to 50. "-net 1234" wins over the
    // other pair, giving address 1234, vector 0 and block mode 1. "-netvect" alone attaches
    // nothing, while "x12" reads as 0 and still attaches.
    const std::vector<CommandLineCase> cases = {
        {{"varno", "-PLAYERNAME", "Bob~Smith"}, "Bob Smith", 0, 0, 0, 0},
        {{"varno", "-PlayerName", "lower case"}, "lower case", 0, 0, 0, 0},
        {{"varno", "-PlayerName"}, "", 0, 0, 0, 0},
        {{"varno", "-PlayerName", std::string(60, 'n')}, std::string(50, 'n'), 0, 0, 0, 0},
        {{"varno", "-net", "1234", "-netvect", "5", "-structaddr", "6"}, "", 1, 0, 1234, 1},
        {{"varno", "-netvect", "5"}, "", 0, 0, 0, 0},
        {{"varno", "-netvect", "5", "-structaddr", "6"}, "", 1, 5, 6, 0},
        {{"-net", "77"}, "", 1, 0, 77, 1},  // the program's own name is compared too
        {{"varno", "-net", "x12"}, "", 1, 0, 0, 1},
    };
    TempDir dir;
    for (const CommandLineCase& c : cases) {
        SCOPED_TRACE(c.words.size() > 1 ? c.words[1] : c.words[0]);
        // Name and attach record are global, so a case without the option would otherwise see the
        // previous case's values.
        net_player_name[0] = '\0';
        net_forget_attach();
        // The parser takes writable strings, so each case gets its own copies; they must stay
        // unchanged while argv points into them.
        std::vector<std::string> copies = c.words;
        std::vector<char*> argv;
        for (std::string& w : copies) argv.push_back(w.data());
        game_parse_command_line(static_cast<int>(argv.size()), argv.data());
        EXPECT_EQ(std::string(net_player_name), c.name);
        EXPECT_EQ(net_last_attach().count, c.attaches);
        if (c.attaches) {
            EXPECT_EQ(net_last_attach().vector, c.vector);
            EXPECT_EQ(net_last_attach().address, c.address);
            EXPECT_EQ(net_last_attach().block_mode, c.block_mode);
        }
    }
}

}  // namespace
