#include "core/script.h"

#include "support/exit_hook.h"

#include <gtest/gtest.h>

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

const ScriptCommand kTable[] = {
    {h_world, "world"}, {h_foo, "FOO"}, {h_fail, "FAIL"}, {h_peek, "PEEK"},
};

uint8_t run(const std::string& text) {
    g_calls.clear();
    return script_run_text(text.data(), static_cast<int>(text.size()), nullptr, kTable, 4);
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

TEST_F(ScriptTest, SlotsPastTheCountAreEmpty) {
    EXPECT_EQ(run("FOO (one, two, three)\nPEEK (x)\nENDSCRIPT"), SCRIPT_OK);
    ASSERT_EQ(g_calls.size(), 2u);
    EXPECT_EQ(g_calls[1].args, (std::vector<std::string>{"x", ""}));
}

TEST_F(ScriptTest, Results) {
    TempDir dir;
    EXPECT_EQ(script_run_file("missing.scr", nullptr, kTable, 4), SCRIPT_NO_FILE);
    EXPECT_EQ(script_run_resource("nothing", nullptr, kTable, 4), SCRIPT_NO_RESOURCE);
    EXPECT_NE(dir.read("Disp_Err.err").find("Error in nothing: Couldn't open resource for Script."),
              std::string::npos);
    dir.write("Start.SCR", "FOO (from file)\nENDSCRIPT");
    g_calls.clear();
    EXPECT_EQ(script_run_file("start.scr", nullptr, kTable, 4), SCRIPT_OK);  // found without regard to case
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
