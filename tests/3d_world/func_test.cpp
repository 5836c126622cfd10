// The function language: words compiled into programs and evaluated.
#include "3d_world/func.h"

#include "3d_world/maths.h"
#include "world_fixture.h"

#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Splits a line of postfix words into the array of C strings that func_compile takes. A null
// result means the words didn't compile; otherwise the test frees the program with func_free.
class Func : public WorldTest {
protected:
    // Compiles a list of words written with spaces between them.
    FuncProgram* compile(const std::string& text) {
        std::istringstream in(text);
        words_.clear();
        for (std::string w; in >> w;) words_.push_back(w);
        std::vector<const char*> p;
        // Pointers are taken only once words_ is complete: a push_back that reallocates would move
        // the strings and leave earlier c_str() pointers dangling.
        for (const std::string& w : words_) p.push_back(w.c_str());
        return func_compile(p.data(), static_cast<int>(p.size()));
    }

private:
    // A member rather than a local of compile(), so the characters behind the pointers stay valid
    // until the next compile() call.
    std::vector<std::string> words_;
};

TEST_F(Func, WordListsEvaluate) {
    struct Case {
        const char* words;
        double x;
        double value;
    };
    // Operands come before their operator: with X = 200 the first row pushes 200 twice, MULT
    // leaves 40000, and adding 3 gives 40003. Angles are in degrees.
    const Case cases[] = {
        {"X X MULT 3 ADD", 200.0, 40003.0},
        {"10 2 SUB", 0.0, 8.0},  // the earlier word is the left operand
        {"7 2 DIV", 0.0, 3.5},
        {"X SQR", -3.0, 9.0},
        {"X SQRT", 16.0, 4.0},
        {"2 X POW", 10.0, 1024.0},
        {"X SIN", 90.0, 1.0},
        {"X COS", 180.0, -1.0},
        {"X TAN", 45.0, std::tan(45.0 * 0.01745329)},
        {".5 -1.5 ADD", 0.0, -1.0},
        {"X", 12.5, 12.5},
        // Values left under the top stay unused.
        {"1 2 3", 0.0, 3.0},
        // No number comes out as 0: a division by zero, a root of a negative.
        {"1 X DIV", 0.0, 0.0},
        {"X SQRT", -4.0, 0.0},
        {"1e400", 0.0, 0.0},
    };
    for (const Case& c : cases) {
        FuncProgram* program = compile(c.words);
        ASSERT_NE(program, nullptr) << c.words;
        EXPECT_NEAR(func_eval(program, c.x), c.value, 1e-12) << c.words;
        // The stack is empty again for the next point.
        EXPECT_EQ(program->top, -1) << c.words;
        func_free(program);
    }
    // Checked once for the whole table, so even the rows that come out as 0 must report nothing.
    EXPECT_EQ(log(), "");
}

TEST_F(Func, BadWordsAndShortStacksFailToCompile) {
    struct Case {
        const char* words;
        const char* message;
    };
    // Words are case-sensitive, and operands are counted while compiling. In X SIN 3 POW ADD, POW
    // leaves a single value, so ADD lacks its second.
    const Case cases[] = {
        {"x", "Error in Function: didn't recognize x"},
        {"X add", "Error in Function: didn't recognize add"},
        {"X X MULTIPLY", "Error in Function: didn't recognize MULTIPLY"},
        {"ADD", "Error in Function creation: Not enough values for ADD\n"},
        {"X SIN 3 POW ADD", "Error in Function creation: Not enough values for ADD\n"},
        {"SQRT", "Error in Function creation: Not enough values for SQRT\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(compile(c.words), nullptr) << c.words;
        EXPECT_EQ(log(), c.message) << c.words;
    }
    // No words, no program.
    EXPECT_EQ(func_compile(nullptr, 0), nullptr);
}

TEST_F(Func, StackOperationsReportTheirFaults) {
    // Two constants give a stack with room for two values, so the third push below fails.
    FuncProgram* program = compile("1 2");
    ASSERT_NE(program, nullptr);
    double v = 0.0;
    EXPECT_EQ(func_pop(program, &v), -1);
    EXPECT_EQ(log(), "Error in Function: Bad index in stack\n");
    EXPECT_EQ(func_push(program, 1.0), 0);
    EXPECT_EQ(func_push(program, 2.0), 0);
    EXPECT_EQ(func_push(program, 3.0), -1);
    EXPECT_EQ(log(), "Error in Function: Out of memory\n");
    EXPECT_EQ(func_apply(program, 10), -1);
    EXPECT_EQ(log(), "Error in Function: Unknown element\n");
    // The failed push and the unknown operation left 1 and 2 in place, so SUB gives 1 - 2 = -1.
    EXPECT_EQ(func_apply(program, FUNC_SUB), 0);
    EXPECT_EQ(func_pop(program, &v), 0);
    EXPECT_EQ(v, -1.0);
    func_reset(program);
    EXPECT_EQ(program->top, -1);
    func_free(program);
}

}  // namespace
