// The save-slot directory, the names' text operations and the SaveFile class.
#include "2d_world/save.h"

#include "core/err.h"
#include "core/game.h"
#include "core/options.h"
#include "support/exit_hook.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

// Every test starts from an empty slot directory in a scratch folder of its own. The tests reach
// the same files through dir and through plain relative paths, so dir has to be the working
// directory before SetUp makes the save folder; as a member it is built before SetUp runs.
class Save : public ::testing::Test {
protected:
    TempDir dir;
    // The slot directory and g_options are shared by the whole process, so both are reset before
    // and after each test; otherwise names and file numbers would carry over into the next one.
    void SetUp() override {
        std::filesystem::create_directory("save");
        save_reset();
        opt_set_defaults();
    }
    void TearDown() override {
        save_reset();
        opt_set_defaults();
    }
    // A slot made for a player; the file name it was given.
    static std::string make_slot(const std::string& player) {
        // save_slot_file takes the player from g_options, so the name must be set first. It stays
        // the current player after the call.
        set_player(player);
        // The "?" is there to be overwritten: an empty result then means that the call itself
        // wrote an empty name.
        char path[SAVE_NAME_CHARS] = "?";
        EXPECT_EQ(save_slot_file(path, sizeof path, 1), 0);
        return path;
    }
    static std::string slot_name(int i) { return save_slot(i)->name; }
    static void set_player(const std::string& name) {
        // Longer names are cut to leave room for the terminator, which string::copy does not write
        // itself.
        const size_t n = std::min(name.size(), sizeof g_options.player_name - 1);
        name.copy(g_options.player_name, n);
        g_options.player_name[n] = '\0';
    }
};

TEST_F(Save, FileNamesAndNumbers) {
    const struct {
        int n;
        const char* name;
    } names[] = {{7, "game07.sav"}, {0, "game00.sav"}, {98, "game98.sav"}, {99, "game99.sav"},
                 {100, "game99.sav"}, {-1, "game99.sav"}};
    // Numbers outside 0 to 99 all end up at game99.sav, so a failed allocation of -1 turned into a
    // name would point at a real player's file.
    for (const auto& c : names) EXPECT_STREQ(save_slot_file_name(c.n), c.name) << c.n;
    EXPECT_EQ(save_alloc_number(), 0);
    EXPECT_EQ(save_alloc_number(), 1);
    EXPECT_EQ(save_alloc_number(), 2);
    // Numbers are handed out lowest first, and -1 says that none is left.
    for (int n = 3; n < SAVE_SLOT_COUNT; ++n) EXPECT_EQ(save_alloc_number(), n);
    EXPECT_EQ(save_alloc_number(), -1);
}

TEST_F(Save, SlotsStartEmptyAndNewPlayersTakeTheFirstFree) {
    for (int i = 0; i < SAVE_SLOT_COUNT; ++i) {
        EXPECT_STREQ(save_slot(i)->name, "~EMPTY!");
        EXPECT_STREQ(save_slot(i)->file, "~EMPTY!");
    }
    EXPECT_EQ(make_slot("ann"), "game00.sav");
    EXPECT_EQ(make_slot("bob"), "game01.sav");
    EXPECT_EQ(make_slot("ann"), "game00.sav");  // a player keeps its slot
    EXPECT_EQ(slot_name(0), "ann");
    EXPECT_EQ(slot_name(1), "bob");
    EXPECT_EQ(slot_name(2), "~EMPTY!");
}

TEST_F(Save, RemovingASlotMovesTheLaterOnesUpAndFreesItsNumber) {
    const char* players[] = {"p0", "p1", "p2", "p3", "p4", "p5"};
    for (const char* p : players) make_slot(p);
    // The return value is the index the slot had. Entries move but their files do not: p4 goes
    // from index 4 to 3 and still owns game04.sav, so an index must not be taken for a file
    // number.
    EXPECT_EQ(save_slot_remove("p3"), 3);
    EXPECT_EQ(slot_name(3), "p4");
    EXPECT_STREQ(save_slot(3)->file, "game04.sav");
    EXPECT_EQ(slot_name(4), "p5");
    EXPECT_EQ(slot_name(5), "~EMPTY!");
    EXPECT_STREQ(save_slot(99)->name, "~EMPTY!");
    EXPECT_EQ(save_slot_remove("p3"), -1);  // gone
    // The new player goes into index 5, the first free slot, but takes number 3, the lowest free
    // one.
    EXPECT_EQ(make_slot("new"), "game03.sav");  // number 3 is free again
    // A freed slot names no file number: removing it frees none (read as a
    // number, "~EMPTY!" would free number 0, which p0 holds).
    EXPECT_EQ(save_slot_remove("~EMPTY!"), 6);
    EXPECT_EQ(make_slot("next"), "game06.sav");
    EXPECT_STREQ(save_slot(0)->file, "game00.sav");
}

TEST_F(Save, WhenTheNumbersRunOutANewPlayerGetsNoSlot) {
    for (int i = 0; i < SAVE_SLOT_COUNT; ++i) make_slot("p" + std::to_string(i));
    EXPECT_EQ(slot_name(99), "p99");
    EXPECT_STREQ(save_slot(99)->file, "game99.sav");
    EXPECT_EQ(make_slot("late"), "");  // no file name: game99.sav stays p99's
    EXPECT_EQ(slot_name(99), "p99");
    // No entry may have been overwritten to make room for the late player.
    for (int i = 0; i < SAVE_SLOT_COUNT; ++i) EXPECT_NE(slot_name(i), "late");
}

TEST_F(Save, ASlotWhoseFileIsMissingIsRemovedAsDamaged) {
    make_slot("ann");
    make_slot("bob");
    char path[SAVE_NAME_CHARS] = "";
    set_player("ann");
    // Making a slot writes no file, so ann's is put there by hand. With a last argument of 0 the
    // lookup demands the file and returns 1 when it finds it.
    dir.write("save/game00.sav", "x");
    EXPECT_EQ(save_slot_file(path, sizeof path, 0), 1);
    EXPECT_STREQ(path, "game00.sav");
    // bob's file is not there: the slot goes and the menus are told.
    set_player("bob");
    // The report goes to standard output, so capturing has to begin before the call.
    testing::internal::CaptureStdout();
    EXPECT_EQ(save_slot_file(path, sizeof path, 0), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "****** REPORTING BAD FILE *******\n\n");
    EXPECT_EQ(slot_name(1), "~EMPTY!");
    // Deleting ann takes her file too; she was the first of the roster.
    set_player("keep");
    // The result is ann's index, 0. Another name is current at this point, which shows that
    // deleting goes by the argument and leaves g_options.player_name alone.
    EXPECT_EQ(save_delete_player("ann"), 0);
    EXPECT_FALSE(std::filesystem::exists("save/game00.sav"));
    EXPECT_STREQ(g_options.player_name, "keep");
    EXPECT_EQ(slot_name(0), "~EMPTY!");
}

TEST_F(Save, AProfileWhoseGameCannotBeSetUpSaysSo) {
    // No resources are open here, so there is no game script to run.
    set_player("ann");
    Game game{};
    EXPECT_EQ(save_new_profile(&game), -1);
    EXPECT_EQ(save_load_profile(&game), -1);
    EXPECT_STREQ(g_options.player_name, "ann");
    // The log is closed before it is read back, so that its text is in the file.
    err_log_close();
    EXPECT_NE(dir.read("Disp_Err.err").find("Error in Profile: Couldn't start a game for ann"), std::string::npos);
}

TEST_F(Save, NameTexts) {
    // One character other than a space is enough; empty and null names count as blank.
    EXPECT_EQ(save_name_not_blank("   "), 0);
    EXPECT_EQ(save_name_not_blank(" a"), 1);
    EXPECT_EQ(save_name_not_blank(""), 0);
    EXPECT_EQ(save_name_not_blank(nullptr), 0);
    char name[] = "Ann Lee Ray";
    save_replace_char(name, ' ', '~');
    EXPECT_STREQ(name, "Ann~Lee~Ray");
    // Stripping works in place and closes the gaps: 11 characters become 9.
    save_strip_char(name, '~');
    EXPECT_STREQ(name, "AnnLeeRay");
}

TEST_F(Save, SaveFileWritesWholeFilesAndReadsThemBack) {
    SaveFile f;
    save_file_init(&f);
    // Failure is -1, which lies outside the range of a byte (0 to 255) and of a word (0 to 65535),
    // so it cannot be mistaken for data.
    EXPECT_EQ(save_file_read_byte(&f), -1);  // not open
    EXPECT_EQ(save_file_read_word(&f), -1);
    EXPECT_EQ(save_file_close(&f), 0);
    // Game paths use backslashes and the mode letter may have either case; the file lands in
    // save/Test.sav.
    ASSERT_EQ(save_file_open(&f, "save\\Test.sav", 'W'), 1);
    const std::string long_text(100, 'x');
    save_file_write(&f, long_text.data(), static_cast<int>(long_text.size()));
    ASSERT_EQ(save_file_close(&f), 1);
    // A second write replaces the file whole: a shorter file is not the old
    // one's tail.
    ASSERT_EQ(save_file_open(&f, "save\\Test.sav", 'w'), 1);
    // One byte, two words of two bytes and two characters make the 7 bytes checked below.
    save_file_write_byte(&f, 0xFF);
    save_file_write_word(&f, 0xFFFF);
    save_file_write_word(&f, 0x1234);
    save_file_write(&f, "ab", 2);
    // While the file is open, nothing stands on disk under the temporary name, which ends in the
    // writer's process id.
    EXPECT_FALSE(std::filesystem::exists("save/Test.sav.tmp" + std::to_string(::getpid())));
    ASSERT_EQ(save_file_close(&f), 1);
    struct stat st {};
    ASSERT_EQ(::stat("save/Test.sav", &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    EXPECT_EQ(st.st_size, 7);

    // The name is found although its case differs from the file's.
    ASSERT_EQ(save_file_open(&f, "save\\test.SAV", 'R'), 1);
    EXPECT_EQ(save_file_size(&f), 7);
    EXPECT_EQ(save_file_read_byte(&f), 255);  // data, not a failure
    EXPECT_EQ(save_file_read_word(&f), 65535);
    EXPECT_EQ(save_file_read_word(&f), 0x1234);
    char two[3] = "";
    // Five of the 7 bytes are read by now. Asking for 3 fails as a whole, yet uses up the last
    // two, so the next read is at the end.
    EXPECT_EQ(save_file_read(&f, two, 3), 0);  // only two bytes are left
    EXPECT_EQ(save_file_read_byte(&f), -1);    // the end
    // Destroying an open file also closes it.
    save_file_destroy(&f);
    EXPECT_EQ(f.is_open, 0);
    EXPECT_EQ(save_file_open(&f, "save\\missing.sav", 'r'), 0);
    // Opening for writing does not create a missing folder.
    EXPECT_EQ(save_file_open(&f, "nofolder\\x.sav", 'w'), 0);
}

TEST_F(Save, ASaveFileThatCannotBeWrittenKeepsTheOldOne) {
    dir.write("save/Net.sav", "old");
    // This makes writes fail as on a full disk. It is unset right after the call, because the
    // retry below must succeed.
    setenv("VARNO_WRITE_FAULT", "full", 1);
    EXPECT_EQ(save_write_net(), 0);
    unsetenv("VARNO_WRITE_FAULT");
    EXPECT_EQ(dir.read("save/Net.sav"), "old");
    err_log_close();
    EXPECT_NE(dir.read("Disp_Err.err").find("Error in Save: Couldn't write save\\Net.sav: No space left on device"),
              std::string::npos);
    // The retry replaces the old content with an empty file, and reading an empty file counts as
    // success.
    EXPECT_EQ(save_write_net(), 1);
    EXPECT_EQ(dir.read("save/Net.sav"), "");
    EXPECT_EQ(save_read_net(), 1);
}

TEST_F(Save, StartUpClearsWhatKilledWritersLeft) {
    // The number after .tmp is the writer's process id. This one is above the highest id Linux
    // gives out, so its writer cannot be running.
    dir.write("save/Net.sav.tmp999999999", "half");
    dir.write("save/game07.sav.tmp999999999", "half");
    dir.write("save/game07.sav", "whole");
    save_roster_sync();
    EXPECT_FALSE(std::filesystem::exists("save/Net.sav.tmp999999999"));
    EXPECT_FALSE(std::filesystem::exists("save/game07.sav.tmp999999999"));
    // Only the leftovers go; the finished save beside them is untouched.
    EXPECT_EQ(dir.read("save/game07.sav"), "whole");
}

}  // namespace
