/*
 * Exercises the semicolon-separated list of folders in which shape files are looked up, along with
 * the name, error and file helpers around it. Typically a test sets the list, asks
 * model_find_shape_file or model_read_shape for a name, then compares the result and the pending
 * error. The list and the error outlive a single call, so the order of setting, searching and
 * taking matters. A name found along the list comes back as folder, backslash and the requested
 * spelling, whatever the case of the file on disk.
 */
#include "model/shape_path.h"

#include "model/model_error.h"

#include "model_fixture.h"

#include <filesystem>
#include <sys/stat.h>

namespace {

std::string path_now() {
    char buffer[MODEL_PATH_SIZE];
    // The std::string return type copies the characters before the local buffer goes out of scope.
    return model_get_shape_path(buffer);
}

using ShapePath = ModelTest;

TEST_F(ShapePath, EnvironmentThenCurrentFolderFirst) {
    // What start-up does: RWSHAPEPATH (when set), then render_init's ".".
    ::unsetenv("RWSHAPEPATH");
    // An unset variable still counts as success and leaves the list empty, so the "." put in front
    // gets no separator after it.
    ASSERT_TRUE(model_shape_path_from_environment());
    ASSERT_TRUE(model_set_shape_path(".", MODEL_PATH_PREPEND));
    EXPECT_EQ(path_now(), ".");

    ::setenv("RWSHAPEPATH", "A;B", 1);
    // Loading the variable replaces the list: the "." from the first half is gone, otherwise the
    // result would be ".;A;B;.".
    ASSERT_TRUE(model_shape_path_from_environment());
    ASSERT_TRUE(model_set_shape_path(".", MODEL_PATH_PREPEND));
    ::unsetenv("RWSHAPEPATH");
    EXPECT_EQ(path_now(), ".;A;B");

    // Too long to keep: refused, and the error says what and why.
    ::setenv("RWSHAPEPATH", std::string(5000, 'p').c_str(), 1);
    EXPECT_FALSE(model_shape_path_from_environment());
    ::unsetenv("RWSHAPEPATH");
    int code = 0;
    EXPECT_EQ(model_error_take_text(&code), "name too long (RWSHAPEPATH holds 5000 characters; at most 1022 fit)");
    EXPECT_EQ(code, MODEL_ERR_TOO_LONG);
}

// A model file that is there but cannot be read is not "not found": the error
// names the file and why, and nothing waits on a FIFO or a device.
TEST_F(ShapePath, AnUnreadableFileIsToldFromAMissingOne) {
    // A link to itself can never be resolved, so the name exists in the folder but opening it
    // fails.
    std::filesystem::create_symlink("loop.rwx", "loop.rwx");
    // Nobody writes to this FIFO, so an ordinary blocking open for reading would hang the test
    // instead of failing it.
    ASSERT_EQ(::mkfifo("fifo.rwx", 0644), 0);
    // /dev/zero never reaches an end of file; a loader that read until the end would not return.
    std::filesystem::create_symlink("/dev/zero", "zero.rwx");
    struct Case {
        const char* name;
        int code;
        const char* text;
    };
    // A missing file is reported by its bare name, while one that was found but refused carries
    // the folder it was found in.
    const Case cases[] = {
        {"missing.rwx", MODEL_ERR_NOT_FOUND, "file not found (missing.rwx)"},
        {"loop.rwx", MODEL_ERR_CANNOT_OPEN, "file cannot be opened (.\\loop.rwx: Too many levels of symbolic links)"},
        {"fifo.rwx", MODEL_ERR_CANNOT_OPEN, "file cannot be opened (.\\fifo.rwx: it is a FIFO)"},
        {"zero.rwx", MODEL_ERR_CANNOT_OPEN, "file cannot be opened (.\\zero.rwx: it is a device)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(model_read_shape(c.name), nullptr);
        int code = 0;
        EXPECT_EQ(model_error_take_text(&code), c.text);
        EXPECT_EQ(code, c.code);
    }
}

TEST_F(ShapePath, ModesAndLimits) {
    struct Case {
        const char* what;
        std::string start;
        std::string text;
        int mode;
        int ok;
        int error;
        std::string after;
    };
    const std::string p1022(1022, 'a');
    const std::string p1023(1023, 'a');
    // The separator counts towards the 1022 characters: 1020 + 1 + 1 just fits, while 1021 + 1 + 1
    // and 2 + 1 + 1020 both make 1023 and are refused. Mode 7 is refused only when there is an old
    // path to combine with. Every refusal leaves the old path in place.
    const std::vector<Case> cases = {
        {"replace", "x", "models", MODEL_PATH_REPLACE, 1, 0, "models"},
        {"prepend", "x", "models", MODEL_PATH_PREPEND, 1, 0, "models;x"},
        {"append", "x", "models", MODEL_PATH_APPEND, 1, 0, "x;models"},
        {"prepend to an empty path", "", "models", MODEL_PATH_PREPEND, 1, 0, "models"},
        {"any mode on an empty path replaces", "", "models", 7, 1, 0, "models"},
        {"bad mode", "x", "models", 7, 0, 2, "x"},
        {"1022 characters", "x", p1022, MODEL_PATH_REPLACE, 1, 0, p1022},
        {"1023 characters", "x", p1023, MODEL_PATH_REPLACE, 0, 9, "x"},
        {"prepend just fitting", "x", std::string(1020, 'a'), MODEL_PATH_PREPEND, 1, 0, std::string(1020, 'a') + ";x"},
        {"prepend too long", "x", std::string(1021, 'a'), MODEL_PATH_PREPEND, 0, 9, "x"},
        {"append too long", "xy", std::string(1020, 'a'), MODEL_PATH_APPEND, 0, 9, "xy"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        model_set_shape_path("", MODEL_PATH_REPLACE);
        if (!c.start.empty()) model_set_shape_path(c.start.c_str(), MODEL_PATH_REPLACE);
        // Drops whatever the two set-up calls left behind, so the error checked below belongs to
        // the call under test.
        rw_error_take();
        EXPECT_EQ(model_set_shape_path(c.text.c_str(), c.mode), c.ok);
        EXPECT_EQ(rw_error_take(), c.error);
        EXPECT_EQ(path_now(), c.after);
    }
    EXPECT_EQ(model_set_shape_path(nullptr, MODEL_PATH_REPLACE), 0);
    EXPECT_EQ(rw_error_take(), 1);
    EXPECT_EQ(model_get_shape_path(nullptr), nullptr);
    EXPECT_EQ(rw_error_take(), 1);
}

TEST_F(ShapePath, SearchTakesTheFirstFolderInOrder) {
    dir.write("b/Ball.rwx", "b");
    dir.write("c/ball.rwx", "c");
    dir.write("c/only.rwx", "c");
    // Folder a does not exist and is passed over without an error; b and c both hold the ball, and
    // b wins by coming first.
    ASSERT_TRUE(model_set_shape_path("a;b;c", MODEL_PATH_REPLACE));
    const char* found = model_find_shape_file("ball.rwx");
    ASSERT_NE(found, nullptr);
    EXPECT_STREQ(found, "b\\ball.rwx");  // the mapping matches case later
    EXPECT_STREQ(model_find_shape_file("ONLY.RWX"), "c\\ONLY.RWX");
    EXPECT_EQ(model_find_shape_file("none.rwx"), nullptr);
    // A folder is not a file.
    std::filesystem::create_directory("b/dir.rwx");
    dir.write("c/dir.rwx", "c");
    EXPECT_STREQ(model_find_shape_file("dir.rwx"), "c\\dir.rwx");
}

TEST_F(ShapePath, AnEmptyEntryEndsTheSearch) {
    dir.write("b/ball.rwx", "b");
    // In "a;;b" and ";b" the folder that holds the file comes after the empty entry, so it is
    // never reached.
    for (const char* path : {"a;;b", ";b", "a;"}) {
        SCOPED_TRACE(path);
        ASSERT_TRUE(model_set_shape_path(path, MODEL_PATH_REPLACE));
        EXPECT_EQ(model_find_shape_file("ball.rwx"), nullptr);
    }
    // A trailing semicolon does no harm here, because b is tried before the empty entry.
    ASSERT_TRUE(model_set_shape_path("a;b;", MODEL_PATH_REPLACE));
    EXPECT_STREQ(model_find_shape_file("ball.rwx"), "b\\ball.rwx");
}

TEST_F(ShapePath, RelativeNamesAreOnlyLookedForAlongThePath) {
    dir.write("ball.rwx", "x");
    // The current folder is not searched implicitly: the file there stays unfound until "." joins
    // the list.
    ASSERT_TRUE(model_set_shape_path("models", MODEL_PATH_REPLACE));
    EXPECT_EQ(model_find_shape_file("ball.rwx"), nullptr);
    ASSERT_TRUE(model_set_shape_path(".", MODEL_PATH_APPEND));
    EXPECT_STREQ(model_find_shape_file("ball.rwx"), ".\\ball.rwx");
}

TEST_F(ShapePath, AbsoluteNamesAreOpenedOnlyAsGiven) {
    dir.write("ball.rwx", "x");
    ASSERT_TRUE(model_set_shape_path("models", MODEL_PATH_REPLACE));
    // Mixes a backslash and another letter case into the real name, and must still reach ball.rwx.
    const std::string absolute = dir.path() + "\\BALL.rwx";
    EXPECT_EQ(model_is_absolute_path(absolute.c_str()), 1);
    EXPECT_STREQ(model_find_shape_file(absolute.c_str()), absolute.c_str());  // returned as it is
    // Drive letters mean nothing here, and an absolute name that is not
    // there is never searched for along the path either.
    dir.write("models/ball.rwx", "x");
    // models/ball.rwx now exists and models is on the path, so falling back to a search would
    // wrongly find a file for these names.
    for (const char* name : {"C:ball.rwx", "c:\\ball.rwx", "\\ball.rwx", "/ball.rwx"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(model_is_absolute_path(name), 1);
        EXPECT_EQ(model_find_shape_file(name), nullptr);
    }
    EXPECT_EQ(model_is_absolute_path("models\\ball.rwx"), 0);
    // Only a letter before the colon makes a name absolute; a digit does not.
    EXPECT_EQ(model_is_absolute_path("1:ball"), 0);
    EXPECT_EQ(model_read_shape("C:ball.rwx"), nullptr);
    EXPECT_EQ(rw_error_take(), 13);
}

// Folders on the path and names may climb to parent folders.
TEST_F(ShapePath, ParentFoldersAreFollowed) {
    dir.write("ball.rwx", "x");
    dir.write("sub/other.rwx", "x");
    ASSERT_TRUE(model_set_shape_path("sub", MODEL_PATH_REPLACE));
    EXPECT_NE(model_find_shape_file("other.rwx"), nullptr);
    // The parts are joined as text and ".." is kept, not folded away.
    EXPECT_STREQ(model_find_shape_file("..\\ball.rwx"), "sub\\..\\ball.rwx");
    ASSERT_TRUE(model_set_shape_path("sub\\..", MODEL_PATH_REPLACE));
    EXPECT_STREQ(model_find_shape_file("ball.rwx"), "sub\\..\\ball.rwx");
    // An RWSHAPEPATH folder named from the root.
    const std::string absolute = dir.path() + "/SUB";
    // The folder was created as sub, so its case is matched loosely too, yet the result keeps SUB.
    ASSERT_TRUE(model_set_shape_path(absolute.c_str(), MODEL_PATH_REPLACE));
    EXPECT_EQ(model_find_shape_file("other.rwx"), absolute + "\\other.rwx");
}

TEST_F(ShapePath, JoinedNamesThatDoNotFitAreRefused) {
    // Folder + '\\' + name must fit in 512 characters with the terminator.
    const std::string folder(300, 'f');
    ASSERT_TRUE(model_set_shape_path(folder.c_str(), MODEL_PATH_REPLACE));
    EXPECT_EQ(model_find_shape_file(std::string(210, 'n').c_str()), nullptr);
    EXPECT_EQ(rw_error_take(), 0);  // 511 characters: searched, not found
    // 300 + 1 + 211 is 512 characters, which leaves no place for the terminator.
    EXPECT_EQ(model_find_shape_file(std::string(211, 'n').c_str()), nullptr);
    EXPECT_EQ(rw_error_take(), 9);

    // A long entry of RWSHAPEPATH is measured, never copied past a buffer.
    ::setenv("RWSHAPEPATH", (std::string(1000, 'e') + ";.").c_str(), 1);
    // The whole list is 1002 characters and is accepted, although its first entry alone is too
    // long for any joined name.
    ASSERT_TRUE(model_shape_path_from_environment());
    ::unsetenv("RWSHAPEPATH");
    // The entry that does not fit decides the error: 9 is left, not the 13 of a missing file, even
    // though "." follows it.
    EXPECT_EQ(model_read_shape("x.rwx"), nullptr);
    EXPECT_EQ(rw_error_take(), 9);
}

TEST(ShapeNames, Helpers) {
    char out[MODEL_NAME_SIZE];
    EXPECT_STREQ(model_join_path(out, sizeof out, "models", "ball.rwx"), "models\\ball.rwx");
    // Eight bytes hold "abc\def" with its terminator exactly; "abc\defg" needs nine.
    char small[8];
    EXPECT_EQ(model_join_path(small, sizeof small, "abc", "defg"), nullptr);
    EXPECT_EQ(rw_error_take(), 9);
    EXPECT_STREQ(model_join_path(small, sizeof small, "abc", "def"), "abc\\def");

    EXPECT_STREQ(model_add_extension("wood", ".bmp", out, sizeof out), "wood.bmp");
    // Null without an error means the name already has an extension; null with error 9 means the
    // result did not fit.
    EXPECT_EQ(model_add_extension("wood.ras", ".bmp", out, sizeof out), nullptr);
    EXPECT_EQ(rw_error_take(), 0);
    EXPECT_EQ(model_add_extension("woodwork", ".bmp", small, sizeof small), nullptr);
    EXPECT_EQ(rw_error_take(), 9);

    struct Base {
        const char* path;
        const char* name;
    };
    // The name starts after the last slash, backslash or colon and ends at its last dot, so
    // "d.e.f" gives "d.e". A dot in a folder name does not count, and ".hidden" leaves nothing
    // before its dot.
    for (const Base& b : {Base{"models\\arena.rwx", "arena"}, Base{"C:\\x\\y.tex", "y"}, Base{"d:wood", "wood"},
                          Base{"models.v2\\arena", "arena"}, Base{"a/b.c/d.e.f", "d.e"}, Base{"plain", "plain"},
                          Base{".hidden", ""}}) {
        SCOPED_TRACE(b.path);
        char* end = model_base_name(b.path, out, sizeof out);
        ASSERT_NE(end, nullptr);
        EXPECT_STREQ(out, b.name);
        // The returned pointer is the terminator inside out, where a caller can go on appending.
        EXPECT_EQ(*end, '\0');
        EXPECT_EQ(end, out + std::strlen(b.name));
    }
    EXPECT_EQ(model_base_name("models\\averylongname.rwx", small, sizeof small), nullptr);
    EXPECT_EQ(rw_error_take(), 9);

    EXPECT_EQ(model_name_equal("Wood", "wOOD"), 1);
    EXPECT_EQ(model_name_equal("Wood", "Woods"), 0);
    // A null pointer must not compare equal to the text "null".
    EXPECT_EQ(model_name_equal("null", nullptr), 0);
}

TEST(ModelErrors, EveryCodeHasAMessage) {
    // The codes have gaps, 6 and 8 among them, so they are listed one by one instead of counted
    // through.
    for (int code : {1, 2, 3, 4, 5, 7, 9, 10, 11, 12, 13, 14, 24, 27, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40,
                     41, 42, 47, 52, 53, 54, 56, 57, 58, 59, 67, 68, 75, 80, 81, 91, 93}) {
        EXPECT_STRNE(model_error_message(code), "error") << code;
    }
}

TEST(ShapeFiles, RewindAndSpaces) {
    TempDir dir;
    FILE* f = std::fopen("spaces.txt", "w+");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(model_write_spaces(f, 5), 0);
    EXPECT_EQ(model_write_spaces(f, 0), 0);
    std::fgetc(f);  // at the end: sets end-of-file
    EXPECT_TRUE(std::feof(f));
    model_rewind(f);
    EXPECT_FALSE(std::feof(f));
    // The zero fill terminates the five bytes read, which fread does not do itself.
    char line[16] = {};
    EXPECT_EQ(std::fread(line, 1, sizeof line, f), 5u);
    EXPECT_STREQ(line, "     ");
    std::fclose(f);
    FILE* ro = std::fopen("spaces.txt", "r");
    // The stream is open for reading only, so the write fails and is reported as -1.
    EXPECT_EQ(model_write_spaces(ro, 3), -1);
    std::fclose(ro);
    EXPECT_EQ(model_file_access("spaces.txt", MODEL_ACCESS_READ), 0);
    EXPECT_EQ(model_file_access("SPACES.TXT", MODEL_ACCESS_WRITE), 0);
    EXPECT_EQ(model_file_access("nothing.txt", MODEL_ACCESS_READ), -1);
}

}  // namespace
