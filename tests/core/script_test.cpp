#include "core/script.h"

#include "support/exit_hook.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// Every statement a script ran: its word and arguments.
struct Call {
    std::string word;
    std::vector<std::string> args;
};
std::vector<Call> g_calls;

int record(const char* word, int16_t argc, char** argv) {
    Call c{word, {}};
    for (int i = 0; i < argc; ++i) c.args.push_back(argv[i]);
    g_calls.push_back(c);
    return 1;
}

int h_world(ScriptState*, int16_t argc, char** argv) { return record("world", argc, argv); }
int h_foo(ScriptState*, int16_t argc, char** argv) { return record("FOO", argc, argv); }
int h_fail(ScriptState*, int16_t argc, char** argv) { return record("FAIL", argc, argv) && 0; }
int h_peek(ScriptState*, int16_t argc, char** argv) {
    // Reads one slot past its count: must find it empty.
    record("PEEK", argc, argv);
    g_calls.back().args.push_back(argv[argc]);
    return 1;
}

// Reads its arguments as an integer and a real, recorded as text.
int h_num(ScriptState*, int16_t argc, char** argv) {
    Call c{"NUM", {}};
    if (argc >= 1) c.args.push_back(std::to_string(script_arg_int(argv[0])));
    if (argc >= 2) c.args.push_back(std::to_string(script_arg_real(argv[1])));
    g_calls.push_back(c);
    return 1;
}

const ScriptCommand kTable[] = {
    {h_world, "world"}, {h_foo, "FOO"}, {h_fail, "FAIL"}, {h_peek, "PEEK"}, {h_num, "NUM"},
};

uint8_t run(const std::string& text) {
    g_calls.clear();
    return script_run_text(text.data(), static_cast<int>(text.size()), nullptr, kTable, 5);
}

class ScriptTest : public ::testing::Test {
protected:
    void SetUp() override { script_init(); }
    void TearDown() override { script_shutdown(); }
};

struct GrammarCase {
    const char* text;
    uint8_t result;
    std::vector<std::vector<std::string>> args;  // one list per handler call
};

TEST_F(ScriptTest, Grammar) {
    const std::vector<GrammarCase> cases = {
        {"world (1, 2, THREED,  arena one )\nENDSCRIPT", SCRIPT_OK, {{"1", "2", "THREED", "arena one "}}},
        {"FOO (f(x)))\nENDSCRIPT", SCRIPT_OK, {{"f(x)"}}},
        {"FOO (a,,b)\nENDSCRIPT", SCRIPT_OK, {{"a,b"}}},
        {"FOO\nENDSCRIPT", SCRIPT_OK, {{}}},
        {"FOO ()\nENDSCRIPT", SCRIPT_OK, {{""}}},
        {"FOO (a,)\nENDSCRIPT", SCRIPT_OK, {{"a"}}},
        {"FOO (a, )\nENDSCRIPT", SCRIPT_OK, {{"a", ""}}},
        {"world(1)\nENDSCRIPT", SCRIPT_INVALID_FUNCTION, {}},
        {"; a comment\nFOO (a;b)\n;another\nENDSCRIPT", SCRIPT_OK, {{"a;b"}}},
        {"FOO (1)\nendscript", SCRIPT_INVALID_FUNCTION, {{"1"}}},
        // A final ')' at the very end of the text is kept.
        {"FOO (last)", SCRIPT_OK, {{"last"}}},
        {"FOO (a)\nENDSCRIPT", SCRIPT_OK, {{"a"}}},
        {"FOO (a) ENDSCRIPT", SCRIPT_OK, {{"a"}}},
        // No ENDSCRIPT: the run ends after the last statement.
        {"FOO (a)\nFOO (b)\n", SCRIPT_OK, {{"a"}, {"b"}}},
        {"FOO (a)\nFAIL (x)\nFOO (never)\nENDSCRIPT", SCRIPT_COMPILE_ERROR, {{"a"}, {"x"}}},
        {"ENDSCRIPT\nFOO (not run)", SCRIPT_OK, {}},
        {"FOO (tab\tinside,\r\n  next line)\r\nENDSCRIPT", SCRIPT_OK, {{"tab\tinside", "next line"}}},
        // A statement cut short never runs as if it were whole.
        {"FOO (unclosed", SCRIPT_COMPILE_ERROR, {}},
        {"FOO (a)\nFOO (b, c", SCRIPT_COMPILE_ERROR, {{"a"}}},
    };
    for (const GrammarCase& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(run(c.text), c.result);
        ASSERT_EQ(g_calls.size(), c.args.size());
        for (size_t i = 0; i < c.args.size(); ++i) EXPECT_EQ(g_calls[i].args, c.args[i]);
    }
}

TEST_F(ScriptTest, LimitsFailTheStatementWithoutOverrunning) {
    TempDir dir;
    std::string arg199(199, 'a');
    EXPECT_EQ(run("FOO (" + arg199 + ")"), SCRIPT_OK);
    EXPECT_EQ(g_calls.at(0).args.at(0), arg199);

    EXPECT_EQ(run("FOO (" + std::string(200, 'b') + ")"), SCRIPT_COMPILE_ERROR);
    EXPECT_TRUE(g_calls.empty());

    std::string many = "FOO (";
    for (int i = 0; i < 150; ++i) many += "x,";
    EXPECT_EQ(run(many + "y)"), SCRIPT_COMPILE_ERROR);
    many = "FOO (";
    for (int i = 0; i < 149; ++i) many += "x,";
    EXPECT_EQ(run(many + "y)"), SCRIPT_OK);
    EXPECT_EQ(g_calls.at(0).args.size(), 150u);

    EXPECT_EQ(run(std::string(256, 'W') + " (a)"), SCRIPT_COMPILE_ERROR);
    EXPECT_EQ(run(std::string(255, 'W') + " (a)"), SCRIPT_INVALID_FUNCTION);
    EXPECT_NE(dir.read("Disp_Err.err").find("longer than 199"), std::string::npos);
}

// A NUL byte is an error at its line: the statements before it run, the one
// it cuts and those after it do not. A resource's terminator is no NUL of its
// text (ResTest.ScriptsRunFromTextResources).
TEST_F(ScriptTest, ANulByteIsAnErrorAtItsLine) {
    struct Case {
        std::string text;
        uint8_t result;
        size_t calls;
        const char* logged;
    };
    using namespace std::string_literals;
    const Case cases[] = {
        {"FOO (a)\nFOO (b\0c)\nFOO (never)\nENDSCRIPT"s, SCRIPT_COMPILE_ERROR, 1, "a NUL byte at line 2"},
        {"FOO (a)\n; a comment \0 here\nFOO (never)\nENDSCRIPT"s, SCRIPT_COMPILE_ERROR, 1, "a NUL byte at line 2"},
        {"\0FOO (never)"s, SCRIPT_COMPILE_ERROR, 0, "a NUL byte at line 1"},
        {"FOO (a)\n\nFO\0O (never)"s, SCRIPT_COMPILE_ERROR, 1, "a NUL byte at line 3"},
        {"FOO (a)\nFOO\0"s, SCRIPT_COMPILE_ERROR, 1, "a NUL byte at line 2"},
        // Past the end of the script nothing is read.
        {"FOO (a)\nENDSCRIPT\0"s, SCRIPT_OK, 1, ""},
        {"FOO (a)\nENDSCRIPT\n\0\0"s, SCRIPT_OK, 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        TempDir dir;
        EXPECT_EQ(run(c.text), c.result);
        EXPECT_EQ(g_calls.size(), c.calls);
        const std::string log = dir.read("Disp_Err.err");
        if (*c.logged)
            EXPECT_NE(log.find(std::string("Error in script: ") + c.logged), std::string::npos) << log;
        else
            EXPECT_EQ(log, "");
    }
}

// Numbers of the arguments: whole numbers in the int range, and finite reals
// within a billion; anything else fails the statement (after its handler)
// with a line naming the argument, and the statements after it never run.
TEST_F(ScriptTest, NumbersAreCheckedAndABadOneFailsItsStatement) {
    struct Case {
        const char* integer;
        const char* real;
        bool ok;
    };
    const Case cases[] = {
        {"3", "2.5", true},
        {"-7 ", "-1e9", true},
        {"+12", "1e-320", true},  // too small to be told from 0, but a number
        {"2147483647", "0", true},
        {"1e308", "1", false},
        {"1e-320", "1", false},
        {"3.0", "1", false},
        {"12abc", "1", false},
        {"", "1", false},
        {"2147483648", "1", false},
        {"1", "nan", false},
        {"1", "inf", false},
        {"1", "1e308", false},
        {"1", "1.5e9", false},
        {"1", "2.5x", false},
        {"1", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.integer) + " / " + c.real);
        TempDir dir;
        EXPECT_EQ(run(std::string("NUM (") + c.integer + ", " + c.real + ")\nFOO (after)"),
                  c.ok ? SCRIPT_OK : SCRIPT_COMPILE_ERROR);
        EXPECT_EQ(g_calls.size(), c.ok ? 2u : 1u);
        const std::string log = dir.read("Disp_Err.err");
        if (c.ok) {
            EXPECT_EQ(log, "");
        } else {
            const bool first = std::string(c.real) == "1";
            EXPECT_NE(log.find(first ? "argument 1 of NUM is not a whole number in range: '" + std::string(c.integer)
                                     : "argument 2 of NUM is not a finite number in range: '" + std::string(c.real)),
                      std::string::npos)
                << log;
        }
    }
    long long v = 0;
    EXPECT_TRUE(script_parse_int(" 65535 ", -32768, 65535, &v));
    EXPECT_EQ(v, 65535);
    EXPECT_FALSE(script_parse_int("65536", -32768, 65535, &v));
    // Outside a running handler a bad number is only 0.
    EXPECT_EQ(script_arg_int("nonsense"), 0);
}

TEST_F(ScriptTest, SlotsPastTheCountAreEmpty) {
    EXPECT_EQ(run("FOO (one, two, three)\nPEEK (x)\nENDSCRIPT"), SCRIPT_OK);
    ASSERT_EQ(g_calls.size(), 2u);
    EXPECT_EQ(g_calls[1].args, (std::vector<std::string>{"x", ""}));
}

TEST_F(ScriptTest, Results) {
    TempDir dir;
    ScriptError error;
    EXPECT_EQ(script_run_file("missing.scr", nullptr, kTable, 5, &error), SCRIPT_NO_FILE);
    EXPECT_FALSE(error.unreadable);
    EXPECT_EQ(script_error_line(error), "Couldn't open file: missing.scr");
    // There but not a file to read: told apart from a missing one, and why.
    std::filesystem::create_directory("folder.scr");
    EXPECT_EQ(script_run_file("folder.scr", nullptr, kTable, 5, &error), SCRIPT_NO_FILE);
    EXPECT_TRUE(error.unreadable);
    EXPECT_EQ(script_error_line(error), "Couldn't open file: folder.scr (it is a folder)");
    EXPECT_EQ(script_run_resource("nothing", nullptr, kTable, 5), SCRIPT_NO_RESOURCE);
    EXPECT_NE(dir.read("Disp_Err.err").find("Error in nothing: Couldn't open resource for Script."),
              std::string::npos);
    dir.write("Start.SCR", "FOO (from file)\nENDSCRIPT");
    g_calls.clear();
    EXPECT_EQ(script_run_file("start.scr", nullptr, kTable, 5), SCRIPT_OK);  // found without regard to case
    EXPECT_EQ(g_calls.at(0).args.at(0), "from file");
    script_shutdown();
    EXPECT_EQ(run("FOO"), SCRIPT_NOT_STARTED);
    EXPECT_EQ(script_shutdown(), 0);
    EXPECT_EQ(script_init(), 1);
    EXPECT_EQ(script_init(), 0);
}

int g_depth = 0;
int h_nest(ScriptState*, int16_t argc, char** argv) {
    std::string before = argc ? argv[0] : "";
    if (g_depth++ < 3) {
        const std::string inner = "NEST (inner" + std::to_string(g_depth) + ")\nENDSCRIPT";
        static const ScriptCommand nest_table[] = {{h_nest, "NEST"}};
        if (script_run_text(inner.data(), static_cast<int>(inner.size()), nullptr, nest_table, 1) != SCRIPT_OK)
            return 0;
    }
    return before == argv[0];  // the outer arguments survive the inner run
}

TEST_F(ScriptTest, NestedRunsKeepTheOuterArguments) {
    static const ScriptCommand nest_table[] = {{h_nest, "NEST"}};
    const std::string text = "NEST (outer)\nNEST (again)\nENDSCRIPT";
    g_depth = 0;
    EXPECT_EQ(script_run_text(text.data(), static_cast<int>(text.size()), nullptr, nest_table, 1), SCRIPT_OK);
}

TEST(ScriptIsTrue, OnlyUpperCaseTrue) {
    EXPECT_EQ(script_is_true("TRUE"), 1);
    EXPECT_EQ(script_is_true("True"), 0);
    EXPECT_EQ(script_is_true("TRUE "), 0);
    EXPECT_EQ(script_is_true(nullptr), 0);
}

}  // namespace
