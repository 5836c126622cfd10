/*
 * Checks how RWX text is split into words and how those words become numbers and option masks. The
 * texts are read from memory streams, and a statement ends at its line end. A reader that finds no
 * word there reports an empty token, and the caller has to call rwx_skip_line to reach the next
 * statement. The number and list readers take their words from the same stream, so a word that
 * fails to convert is used up all the same.
 */
#include "model/rwx_token.h"

#include "model_fixture.h"

#include <cstdio>

namespace {

struct Tokens {
    std::vector<std::string> words;  // "|" marks an empty token, "$" the end of the file
    // One flag for each token before the end of the file, empty ones included. The closing "$" has
    // none.
    std::vector<int> cut;
};

// Reads tokens until the end of the file, stepping over line ends as the
// reader does between statements.
Tokens tokens_of(const std::string& text, int size = 64) {
    Tokens t;
    FILE* f = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
    std::vector<char> buf(static_cast<size_t>(size));
    // Bounds the loop, so a token reader that stopped advancing would fail the comparison instead
    // of hanging the test.
    for (int guard = 0; guard < 100; ++guard) {
        int too_long = 0;
        const int r = rwx_read_token(f, buf.data(), size, &too_long);
        // Below zero is the end of the file, zero an empty token and above zero a word.
        if (r < 0) {
            t.words.push_back("$");
            break;
        }
        t.words.push_back(r ? std::string(buf.data()) : "|");
        t.cut.push_back(too_long);
        // An empty quoted token also returns 0 and is treated like a line end. That is why the
        // text "" a gives no a: the rest of its line is skipped.
        if (r == 0) rwx_skip_line(f);
    }
    std::fclose(f);
    return t;
}

TEST(RwxToken, Words) {
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::string> words;
    };
    const std::vector<Case> cases = {
        {"spaces, tabs, carriage returns", " \tvertex\r 1 \v2\r\n", {"vertex", "1", "2", "|", "$"}},
        {"newline ends a statement", "a\nb", {"a", "|", "b", "$"}},
        {"form feed separates but is not skipped", "a\fb\n", {"a", "|", "$"}},
        {"quoted with spaces", "\"my file.rwx\" x\n", {"my file.rwx", "x", "|", "$"}},
        {"escaped quote", R"("say \"hi\"" z)", {R"(say "hi")", "z", "$"}},
        {"backslashes dropped in quotes", R"("models\\ball" models\ball)", {R"(models\ball)", R"(models\ball)", "$"}},
        {"open quote ends at the line", "\"abc\ndef", {"abc", "|", "def", "$"}},
        {"empty quoted token", "\"\" a\n", {"|", "$"}},
        {"comment is a token", "#x y\n", {"#x", "y", "|", "$"}},
        {"end of file", "", {"$"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(tokens_of(c.text).words, c.words);
    }
}

TEST(RwxToken, LongTokensAreCutAndTold) {
    // A buffer of 6 holds five characters and the terminator. The rest of a long word is dropped,
    // so abc follows abcde and not fghij. The last 0 belongs to the line end.
    const Tokens t = tokens_of("abcdefghij abc \"quoted token\"\n", 6);
    EXPECT_EQ(t.words, (std::vector<std::string>{"abcde", "abc", "quote", "|", "$"}));
    EXPECT_EQ(t.cut, (std::vector<int>{1, 0, 1, 0}));
}

TEST(RwxToken, Numbers) {
    // One word for each read below, in the same order. A read that left its failed word behind
    // would shift the ones after it, and the final 7 would not be found.
    const std::string text = "12 -3x 2.5 1e999 nan #c 99999999999 " + std::string(200, '1') + " 7\n";
    FILE* f = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
    int i = 0;
    float r = 0;
    EXPECT_EQ(rwx_read_int(f, &i), 1);
    EXPECT_EQ(i, 12);
    EXPECT_EQ(rwx_read_int(f, &i), 1);  // a numeric beginning is enough
    EXPECT_EQ(i, -3);
    EXPECT_EQ(rwx_read_real(f, &r), 1);
    EXPECT_EQ(r, 2.5f);
    EXPECT_EQ(rwx_read_real(f, &r), 0);  // too large for a 32-bit real
    EXPECT_EQ(rwx_read_real(f, &r), 0);  // not finite
    EXPECT_EQ(rwx_read_real(f, &r), 0);  // a comment counts as missing
    EXPECT_EQ(rwx_read_int(f, &i), 0);   // past an int
    EXPECT_EQ(rwx_read_int(f, &i), 0);   // cut short: never a different number
    EXPECT_EQ(rwx_scan(f, "d", &i), 1);
    EXPECT_EQ(i, 7);
    EXPECT_EQ(rwx_scan(f, "f", &r), 0);  // the statement has ended
    std::fclose(f);

    const std::string more = "1 2.5 word 3\n";
    f = fmemopen(const_cast<char*>(more.data()), more.size(), "r");
    char word[RWX_SCAN_WORD_SIZE];
    // Capital format letters are accepted like small ones, and the result counts the values
    // stored. r is passed twice, so it ends as 3.
    EXPECT_EQ(rwx_scan(f, "DFSf", &i, &r, word, &r), 4);
    EXPECT_STREQ(word, "word");
    EXPECT_EQ(rwx_scan(f, "x"), 0);
    EXPECT_EQ(rw_error_take(), 80);
    std::fclose(f);
}

TEST(RwxToken, OptionLists) {
    struct Case {
        std::string text;
        bool hints;
        int ok;
        int mask;
        int error;
    };
    // Words combine as bits: the first row's two words make 5 and HS is 2. A null gives an empty
    // mask but must stand alone, while a line without words is an error.
    const std::vector<Case> cases = {
        {"container editable\n", true, 1, 5, 0},
        {"HS # a comment\n", true, 1, 2, 0},
        {"null\n", true, 1, 0, 0},
        {"null hs\n", true, 0, 0, 53},
        {"hs null\n", true, 0, 0, 53},
        {"hs other\n", true, 0, 0, 53},
        {"\n", true, 0, 0, 58},
        {"#none\n", true, 0, 0, 58},
        {"lit filter\n", false, 1, 5, 0},
        {"Foreshorten\n", false, 1, 2, 0},
        {"NULL\n", false, 1, 0, 0},
        {"lit shiny\n", false, 0, 0, 57},
        {"\n", false, 0, 0, 59},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        FILE* f = fmemopen(const_cast<char*>(c.text.data()), c.text.size(), "r");
        // Starts at -1 so that a mask of 0 proves the reader stored it.
        int mask = -1;
        EXPECT_EQ(c.hints ? rwx_read_hints(f, &mask) : rwx_read_texture_modes(f, &mask), c.ok);
        if (c.ok) {
            EXPECT_EQ(mask, c.mask);
        }
        EXPECT_EQ(rw_error_take(), c.error);
        std::fclose(f);
    }
}

}  // namespace
