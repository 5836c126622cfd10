/*
 * Tests the store of named resources: RES files are built in memory, written to a temporary folder
 * and added with res_add_file, then their entries are found, loaded, counted, evicted and
 * unloaded. Such a file has a 6-byte header with the entry count and the directory's offset, the
 * data, and a directory of names, types, sizes and positions. The res_open calls load an entry and
 * add a use that must be released, while res_get loads it without one. Uses guard an entry against
 * eviction under the byte budget and its file against closing. The damaged-input tests assemble
 * bytes by hand and look for the reason in the log.
 */
#include "core/res.h"

#include "core/err.h"
#include "core/script.h"
#include "support/exit_hook.h"
#include "support/res_builder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

void put16(std::string* s, uint32_t v) { ResBuilder::put16(s, v); }
void put32(std::string* s, uint32_t v) { ResBuilder::put32(s, v); }

// Builds a 16-byte header (width and height in 2 bytes each, the pixel count in 4, four zero
// bytes, the flag and three more zeros) and then w x h pixels, each holding its own index. claimed
// replaces the count in the header to make one that lies: image_bytes(4, 4, 0, 15) carries 16
// pixels but says 15. The default of -1 writes the true count.
std::string image_bytes(int w, int h, uint8_t flag, int claimed = -1) {
    std::string s;
    put16(&s, w);
    put16(&s, h);
    put32(&s, claimed < 0 ? w * h : claimed);
    put32(&s, 0);
    s += static_cast<char>(flag);
    s += std::string(3, '\0');
    for (int i = 0; i < w * h; ++i) s += static_cast<char>(i);
    return s;
}

// A 2-byte count, then for each name a 2-byte length and its characters without a terminator.
// {"a", "b", "c"} takes 2 + 3 x (2 + 1) = 11 bytes.
std::string section_bytes(const std::vector<std::string>& names) {
    std::string s;
    put16(&s, static_cast<uint32_t>(names.size()));
    for (const std::string& n : names) {
        put16(&s, static_cast<uint32_t>(n.size()));
        s += n;
    }
    return s;
}

// Fills each glyph with its own character code, so one pixel tells which glyph was read. Fewer
// than 256 glyphs make a font that is too short.
std::string font_bytes(int w, int h, int glyphs = 256) {
    std::string s;
    s += static_cast<char>(w);
    s += static_cast<char>(h);
    for (int g = 0; g < glyphs; ++g) s += std::string(static_cast<size_t>(w * h), static_cast<char>(g));
    return s;
}

// Starts the script code and an empty resource store for each test, and shuts them down in the
// opposite order.
class ResTest : public ::testing::Test {
protected:
    TempDir dir;
    void SetUp() override {
        script_init();
        ASSERT_EQ(res_init(300, 1 << 24), 1);
    }
    void TearDown() override {
        res_shutdown();
        script_shutdown();
    }
    // Closes the log so that the file is complete when read. Lines from earlier in the test are
    // still in it unless the test deleted the file.
    std::string log() {
        err_log_close();
        return dir.read("Disp_Err.err");
    }
    // Each call adds one more file to the search, and the order of the calls decides which file
    // wins a name. A failed ASSERT leaves only this helper; the test itself goes on.
    void add(const std::string& file, const ResBuilder& b) {
        dir.write(file, b.build());
        ASSERT_EQ(res_add_file(file.c_str()), 1) << log();
    }
};

// Copies by the entry's size, since the data need not end in a NUL, and gives its use back, so
// that a look at the text never keeps a file from closing.
std::string text_of(const char* name) {
    ResEntry* e = nullptr;
    auto* data = static_cast<const char*>(res_open(name, &e));
    if (!data) return "<none>";
    std::string s(data, e->size);
    res_release_entry(e);
    return s;
}

TEST_F(ResTest, LaterFilesOverrideAndClosingBringsBack) {
    add("a.res", ResBuilder().add("2dw_MainMenuScreen", RES_COPY, "from a").add("OnlyA", RES_COPY, "a"));
    add("b.res", ResBuilder().add("2dw_MainMenuScreen", RES_COPY, "from b"));
    add("c.res", ResBuilder().add("OnlyC", RES_COPY, "c"));
    EXPECT_EQ(text_of("2dw_MainMenuScreen"), "from b");
    const ResHandle c_before = res_find("OnlyC");
    // The upper 16 bits of a handle are the file's place, counted from 0: c.res was added third,
    // so 2.
    EXPECT_EQ(c_before >> 16, 2);

    // The name picks the file whose entry is visible now, here b.res. With it gone, the entry of
    // a.res shows again.
    ASSERT_EQ(res_close_file("2dw_MainMenuScreen"), 1);
    EXPECT_EQ(text_of("2dw_MainMenuScreen"), "from a");
    // Closing b.res must not move c.res from place 2 to 1, or handles that callers already hold
    // would point at another file.
    EXPECT_EQ(res_find("OnlyC"), c_before);  // the later file's handles stay
    EXPECT_EQ(text_of("OnlyC"), "c");
    EXPECT_EQ(res_close_file("NoSuchName"), 0);

    // Within one file the later entry of a name wins.
    add("d.res", ResBuilder().add("Twice", RES_COPY, "first").add("Twice", RES_COPY, "second"));
    EXPECT_EQ(text_of("Twice"), "second");
}

TEST_F(ResTest, ClosingAFileInUseIsRefused) {
    add("a.res", ResBuilder().add("Held", RES_COPY, "a"));
    add("b.res", ResBuilder().add("Held", RES_COPY, "b").add("Other", RES_COPY, "o"));
    ResEntry* e = nullptr;
    // One use of any entry holds the whole file: Held itself is not open, yet b.res cannot be
    // closed because Other is.
    ASSERT_NE(res_open("Other", &e), nullptr);
    EXPECT_EQ(res_close_file("Held"), 0);
    EXPECT_NE(log().find("Can't close RES file b.res: Other is in use"), std::string::npos);
    EXPECT_EQ(text_of("Held"), "b");
    res_release_entry(e);
    EXPECT_EQ(res_close_file("Held"), 1);
    EXPECT_EQ(text_of("Held"), "a");
    // Other was in b.res alone, so no earlier file brings it back.
    EXPECT_EQ(res_find("Other"), RES_NONE);
}

TEST_F(ResTest, NamesInOneBucketAndHighBytes) {
    // The order of the letters makes no difference: 97 + 98 = 195 both ways. Two names can so
    // share a bucket, and a lookup must compare the names themselves.
    EXPECT_EQ(res_hash_name("ab", 2, 300), res_hash_name("ba", 2, 300));
    // Byte sums past 32,767 and bytes above 127 stay within the buckets.
    const std::string high(200, '\xff');
    const std::string long_name(300, 'z');
    // Bytes count as 0 to 255: 200 x 255 = 51000, and 51000 % 300 = 0. A signed byte or a 16-bit
    // sum could give a negative bucket.
    EXPECT_EQ(res_hash_name(high.c_str(), 200, 300), (200 * 255) % 300);
    add("a.res", ResBuilder()
                     .add("ab", RES_COPY, "AB")
                     .add("ba", RES_COPY, "BA")
                     .add(high, RES_COPY, "high")
                     .add(long_name, RES_COPY, "long"));
    EXPECT_EQ(text_of("ab"), "AB");
    EXPECT_EQ(text_of("ba"), "BA");
    EXPECT_EQ(text_of(high.c_str()), "high");
    EXPECT_EQ(text_of(long_name.c_str()), "long");
    EXPECT_EQ(res_find("Ab"), RES_NONE);  // case matters
}

// Checks the limit on uses, what releasing does and does not do, and that handles which match no
// entry are answered with null.
TEST_F(ResTest, UseCountsAndHandles) {
    add("a.res", ResBuilder().bytes("R", 10));
    ResEntry* e = nullptr;
    for (int i = 0; i < RES_MAX_USES; ++i) ASSERT_NE(res_open("R", &e), nullptr) << i;
    ResEntry* again = nullptr;
    // One use beyond the limit of 126 is refused. It goes through a second pointer, so e still
    // names the entry for the checks below.
    EXPECT_EQ(res_open("R", &again), nullptr);
    EXPECT_EQ(again, nullptr);
    EXPECT_EQ(res_use_count(e), 126);
    EXPECT_TRUE(res_is_loaded(e));
    for (int i = 0; i < RES_MAX_USES; ++i) EXPECT_EQ(res_release("R"), 1);
    // A release too many returns 0 and leaves the count at 0 instead of going below it.
    EXPECT_EQ(res_release("R"), 0);
    EXPECT_EQ(res_use_count(e), 0);
    EXPECT_TRUE(res_is_loaded(e));  // releasing never unloads

    res_set_use_count("R", 200);  // kept in 7 bits
    // 200 & 0x7F is 72: the bit above the seven is dropped, not clamped to the largest count.
    EXPECT_EQ(res_use_count(e), 200 & 0x7F);
    res_set_use_count("R", 0);

    // The file has a single entry, so 5 and 0xFFFF name entries it lacks, while 0x00050000 and
    // 0x7FFF0000 name files that are not open.
    for (ResHandle bad : {RES_NONE, 0x00000005, 0x00050000, static_cast<ResHandle>(0x7FFF0000), 0x0000FFFF}) {
        // Starts out non-null, to show that a failed lookup clears it and leaves no stale entry
        // behind.
        ResEntry* out = e;
        EXPECT_EQ(res_get_handle(bad, &out), nullptr) << bad;
        EXPECT_EQ(out, nullptr);
        EXPECT_EQ(res_name_of(bad), nullptr);
    }
    EXPECT_STREQ(res_name_of(res_find("R")), "R");
}

TEST_F(ResTest, BudgetEvictsWhatNobodyHolds) {
    add("a.res", ResBuilder().bytes("Held", 60000).bytes("Loose", 30000).bytes("Small", 20000).bytes("Big", 40000));
    res_set_budget(100000);
    ResEntry *held = nullptr, *loose = nullptr, *small = nullptr;
    ASSERT_NE(res_open("Held", &held), nullptr);
    ASSERT_NE(res_open("Loose", &loose), nullptr);
    // Released but still loaded, so Loose keeps counting: 60000 + 30000 = 90000.
    res_release_entry(loose);
    EXPECT_EQ(res_bytes_loaded(), 90000);

    // 90000 + 20000 would pass the budget of 100000, so Loose, which nobody holds, is evicted:
    // 60000 + 20000 = 80000.
    ASSERT_NE(res_open("Small", &small), nullptr);
    EXPECT_FALSE(res_is_loaded(loose));
    EXPECT_EQ(res_bytes_loaded(), 80000);
    // 80000 + 40000 is too much as well, but now both loaded entries are held. The load fails and
    // neither of them is touched.
    EXPECT_EQ(res_open("Big", nullptr), nullptr);
    EXPECT_TRUE(res_is_loaded(held));
    EXPECT_TRUE(res_is_loaded(small));

    // A budget below what is held becomes what is held.
    EXPECT_EQ(res_set_budget(1000), 80000);
    EXPECT_EQ(res_budget(), 80000);
    // The return value is 0 when the budget can be set as asked; the call before returned the
    // 80000 it had to settle for. 5 << 32 does not fit in 32 bits.
    EXPECT_EQ(res_set_budget(int64_t{5} << 32), 0);  // 64-bit budgets
    EXPECT_EQ(res_budget(), int64_t{5} << 32);
    res_release_entry(held);
    res_release_entry(small);
}

// The loaded bytes must stay below the budget: 1000 of 1000 is refused, 999 goes through.
TEST_F(ResTest, LoadReachingTheBudgetExactlyFails) {
    add("a.res", ResBuilder().bytes("Exact", 1000).bytes("Under", 999));
    res_set_budget(1000);
    EXPECT_EQ(res_get("Exact", nullptr), nullptr);
    EXPECT_NE(res_get("Under", nullptr), nullptr);
}

TEST_F(ResTest, ShutDownReportsResourcesInUse) {
    add("a.res", ResBuilder().bytes("Twice", 4).bytes("Free", 4));
    res_open("Twice", nullptr);
    res_open("Twice", nullptr);
    res_release("Twice");
    res_open("Free", nullptr);
    res_release("Free");
    // Twice was opened two times and released once, so one use is left to report. The second call
    // returns 0, as the store is already shut down.
    EXPECT_EQ(res_shutdown(), 1);
    EXPECT_EQ(res_shutdown(), 0);
    const std::string text = log();
    EXPECT_NE(text.find("Error in Res: Twice has use count 1.\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("Free has use count"), std::string::npos);
    // Starts the store again, so that TearDown finds one to shut down as after any other test.
    ASSERT_EQ(res_init(300, 1 << 24), 1);
}

TEST_F(ResTest, LoadersOfTheCoreTypes) {
    // The cursor begins with its hot spot, two 16-bit numbers with the low byte first (2 and 1),
    // and an ordinary image follows. The section names an entry, Missing, that is not in the file.
    add("a.res", ResBuilder()
                     .add("Img", RES_TGA, image_bytes(3, 2, 1))
                     .add("Cur", RES_CURSOR, std::string("\x02\x00\x01\x00", 4) + image_bytes(4, 4, 1))
                     .add("Font", RES_WIN_FONT, font_bytes(2, 3))
                     .add("Sect", RES_SECTION, section_bytes({"Img", "Cur", "Missing"}))
                     .add("Pal", RES_TGA_PALETTE, std::string(768, '\x07'))
                     .add("Map", RES_PALETTE_MAP, std::string(256, '\x03'))
                     .add("Sound", RES_DIGI_SOUND, std::string(40, '\x01'))
                     .add("Song", RES_MIDI, std::string(8, '\x01')));
    auto* img = static_cast<ResImage*>(res_get("Img", nullptr));
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(img->width, 3);
    EXPECT_EQ(img->height, 2);
    EXPECT_EQ(img->byte_count, 6u);
    EXPECT_EQ(img->flag, 1);
    EXPECT_EQ(img->pixels[5], 5);

    auto* cur = static_cast<ResCursor*>(res_get("Cur", nullptr));
    ASSERT_NE(cur, nullptr);
    EXPECT_EQ(cur->hot_x, 2);
    EXPECT_EQ(cur->hot_y, 1);
    EXPECT_EQ(cur->image.width, 4);

    auto* font = static_cast<ResFont*>(res_get("Font", nullptr));
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->glyph_width, 2);
    EXPECT_EQ(font->glyph_height, 3);
    EXPECT_EQ(font->glyphs[65].width, 2);
    // Glyphs of a font carry no pixel count of their own. Their size must be taken from width and
    // height, not from byte_count.
    EXPECT_EQ(font->glyphs[65].byte_count, 0u);
    EXPECT_EQ(font->glyphs[65].pixels[5], 65);

    EXPECT_EQ(res_section_count("Sect"), 3);
    EXPECT_EQ(res_section_index("Sect", "Cur"), 1);
    EXPECT_EQ(res_section_index("Sect", "Nope"), -1);
    EXPECT_EQ(res_section_count("Img"), -1);  // not a section: never read as one
    EXPECT_EQ(res_section_count("Nothing"), -1);
    // Unloads everything without a use, so that the preload has to load the entries again.
    res_evict_unused();
    // Succeeds although the section lists Missing, which does not exist.
    EXPECT_EQ(res_section_preload("Sect"), 1);
    ResEntry* e = nullptr;
    ASSERT_NE(res_get("Cur", &e), nullptr);
    // A preload takes no uses: Cur is loaded but may be evicted at any time.
    EXPECT_EQ(res_use_count(e), 0);
    // Asking for the wrong type yields null, which keeps a caller from casting cursor data to an
    // image.
    EXPECT_EQ(res_open_type("Cur", RES_TGA, nullptr), nullptr);
    EXPECT_NE(res_open_type("Cur", RES_CURSOR, &e), nullptr);
    res_release_entry(e);

    EXPECT_NE(res_get("Pal", nullptr), nullptr);
    EXPECT_NE(res_get("Map", nullptr), nullptr);
    EXPECT_NE(res_get("Sound", nullptr), nullptr);  // plain bytes until sound plugs in
    EXPECT_NE(res_get("Song", nullptr), nullptr);
}

std::string header(uint16_t count, uint32_t dir) {
    std::string s;
    put16(&s, count);
    put32(&s, dir);
    return s;
}

// Takes 12 bytes besides the name: its length, the type, the size and the position. pos counts
// from the start of the file.
std::string dir_entry(const std::string& name, uint16_t type, uint32_t size, uint32_t pos) {
    std::string s;
    put16(&s, static_cast<uint32_t>(name.size()));
    s += name;
    put16(&s, type);
    put32(&s, size);
    put32(&s, pos);
    return s;
}

// The linker records a section as 4 x its name count and a cursor without its
// hot-spot bytes; both load, from data longer or shorter than the record, and
// never past the file's end.
TEST_F(ResTest, SizesAsTheLinkerRecordsThem) {
    const std::string cursor = std::string("\x03\x00\x02\x00", 4) + image_bytes(4, 4, 1);
    const std::string short_names = section_bytes({"a", "b", "c"});  // 11 bytes, recorded 12
    const std::string long_names = section_bytes({"Cursor_Arrow", "Img"});  // 21 bytes, recorded 8
    // The extra argument is the size put in the directory in place of the true one. The cursor has
    // 4 + 16 + 16 = 36 bytes and is recorded as 32; Long has 21 and is recorded as 8, so reading
    // only the recorded size would cut both off.
    add("a.res", ResBuilder()
                     .add("Cur", RES_CURSOR, cursor, 16 + 16)
                     .add("Short", RES_SECTION, short_names, 12)
                     .add("Long", RES_SECTION, long_names, 8)
                     .add("CurTrue", RES_CURSOR, cursor));
    ResEntry* e = nullptr;
    auto* cur = static_cast<ResCursor*>(res_get("Cur", &e));
    ASSERT_NE(cur, nullptr) << log();
    EXPECT_EQ(cur->hot_x, 3);
    EXPECT_EQ(cur->hot_y, 2);
    EXPECT_EQ(cur->image.pixels[15], 15);
    EXPECT_EQ(e->size, 32u);  // the budget counts what the directory says
    EXPECT_NE(res_get("CurTrue", nullptr), nullptr);
    EXPECT_EQ(res_section_count("Short"), 3);
    // Finding the last name shows that the section was read to its end, whatever size was
    // recorded.
    EXPECT_EQ(res_section_index("Short", "c"), 2);
    EXPECT_EQ(res_section_count("Long"), 2);
    EXPECT_EQ(res_section_index("Long", "Img"), 1);

}

// Cursors and sections are measured by their own counts, so a damaged one is
// read up to the file's end and no further: each case is the last thing in
// its file, after the directory.
TEST_F(ResTest, DamagedCursorsAndSectionsAreRefused) {
    struct Case {
        const char* name;
        uint16_t type;
        std::string data;
        uint32_t recorded;
        const char* reason;
    };
    // Without its last byte the second name says it has two characters and has one. Names count
    // from 0, so the log calls it name 1.
    std::string section_short = section_bytes({"abc", "de"});
    section_short.resize(section_short.size() - 1);
    // CurImage holds the hot spot, a full 16-byte header and 2 of its 4 pixels. SectCount claims 9
    // names, recorded as 4 x 9 = 36, but holds one. The recorded sizes follow the linker's way of
    // counting, so it is the contents that give the damage away.
    const std::vector<Case> cases = {
        {"CurShort", RES_CURSOR, std::string("\x01", 1), 0, "shorter than its hot spot"},
        {"CurImage", RES_CURSOR, std::string(4, '\0') + image_bytes(2, 2, 1).substr(0, 18), 18, "has only 2 bytes"},
        {"SectCount", RES_SECTION, section_bytes({"a"}).replace(0, 2, std::string("\x09\x00", 2)), 36,
         "cannot fit in"},
        {"SectName", RES_SECTION, section_short, 8, "name 1 of the section runs past its end"},
        {"SectNone", RES_SECTION, "", 0, "shorter than its count"},
    };
    for (const Case& c : cases) {
        // Built once with position 0 just to measure it. The position has a fixed width, so the
        // final entry is as long: for CurShort 8 + 12 = 20 bytes, which puts the data at 6 + 20 =
        // 26.
        const std::string entry = dir_entry(c.name, c.type, c.recorded, 0);
        const uint32_t data_at = static_cast<uint32_t>(6 + entry.size());
        const std::string file = std::string(c.name) + ".res";
        dir.write(file, header(1, 6) + dir_entry(c.name, c.type, c.recorded, data_at) + c.data);
        ASSERT_EQ(res_add_file(file.c_str()), 1) << c.name << ": " << log();
        EXPECT_EQ(res_open(c.name, nullptr), nullptr) << c.name;
        const std::string text = log();
        // The log is not cleared between the cases, so the entry's name is looked for as well as
        // the reason.
        EXPECT_NE(text.find(std::string(c.name) + ": "), std::string::npos) << c.name << ": " << text;
        EXPECT_NE(text.find(c.reason), std::string::npos) << c.name << ": " << text;
    }
    // A load that is refused must leave nothing counted against the budget.
    EXPECT_EQ(res_bytes_loaded(), 0);
}

// The sound code's loaders plug into the type table.
int g_sound_loads = 0;
// Copies the bytes into a vector that e->data owns until sound_unload deletes it. The two must
// stay a pair, because only sound_unload knows the type behind the pointer.
int sound_load(ResEntry* e, std::span<const uint8_t> bytes) {
    ++g_sound_loads;
    e->data = new std::vector<uint8_t>(bytes.begin(), bytes.end());
    return 1;
}
int sound_unload(ResEntry* e) {
    delete static_cast<std::vector<uint8_t>*>(e->data);
    return 1;
}

TEST_F(ResTest, SoundLoadersRegister) {
    add("a.res", ResBuilder().add("Sound", RES_DIGI_SOUND, std::string(33, 's')));
    // The image type does not accept a replacement loader, while the sound type in the next line
    // does.
    EXPECT_EQ(res_register_type_loader(RES_TGA, sound_load, sound_unload), 0);
    ASSERT_EQ(res_register_type_loader(RES_DIGI_SOUND, sound_load, sound_unload), 1);
    g_sound_loads = 0;
    auto* v = static_cast<std::vector<uint8_t>*>(res_get("Sound", nullptr));
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->size(), 33u);
    EXPECT_EQ(g_sound_loads, 1);
    // Refused while Sound is loaded: its vector has to be freed by sound_unload, which another
    // unloader would not do. After res_unload_all the change is allowed.
    EXPECT_EQ(res_register_type_loader(RES_DIGI_SOUND, nullptr, nullptr), 0);  // one is loaded
    res_unload_all();
    EXPECT_EQ(res_register_type_loader(RES_DIGI_SOUND, nullptr, nullptr), 1);
    EXPECT_NE(res_get("Sound", nullptr), nullptr);
    // Still 1: with the null pair registered, the resource was loaded without sound_load.
    EXPECT_EQ(g_sound_loads, 1);
    EXPECT_STREQ(res_type(RES_MIDI)->name, "MIDI");
    EXPECT_EQ(res_type_by_name("WIN_FONT"), RES_WIN_FONT);
    EXPECT_EQ(res_type_by_name("win_font"), -1);
}

TEST_F(ResTest, DamagedFilesAreRefused) {
    const std::string good = ResBuilder().bytes("A", 8).build();  // data at 6..14, directory at 14
    struct Case {
        const char* what;
        std::string bytes;
        std::string reason;
    };
    // Counts and offsets are checked before they are used. 0x8001 must be read as 32769 and not as
    // a negative number, and a directory offset below 6 would lie in the header. In the position
    // case, 0xFFFFFFFF + 1 wraps to 0 in 32 bits, so a plain sum would seem to end inside the
    // file.
    const std::vector<Case> cases = {
        {"empty", "", "shorter than its 6-byte header"},
        {"short header", std::string("\x01\x00\x06", 3), "shorter than its 6-byte header"},
        {"count read as signed", header(0x8001, 6), "claims 32769 entries"},
        {"directory beyond the end", header(1, 5000), "directory offset 5000"},
        {"directory inside the header", header(1, 2) + dir_entry("A", 1, 0, 6), "directory offset 2"},
        {"more entries than fit", header(3, 6) + dir_entry("A", 1, 0, 6), "directory of 3 entries"},
        {"truncated directory", good.substr(0, good.size() - 1), "(A) runs past the end"},
        {"name beyond the end", header(1, 6) + std::string("\xff\x00", 2) + std::string(10, 'n'),
         "name of entry 0 runs past the end"},
        {"unknown type", header(1, 6) + dir_entry("A", 10, 0, 6), "unknown type 10"},
        {"data beyond the end", header(1, 6) + dir_entry("A", 1, 100, 6), "lies outside the file"},
        {"position beyond the end", header(1, 6) + dir_entry("A", 1, 1, 0xFFFFFFFF), "lies outside the file"},
        // A damaged name is quoted cut, with its unprintable bytes shown as '?'.
        {"a long name of any bytes", header(1, 6) + dir_entry(std::string(16934, '\n'), 12, 0, 6),
         "entry 0 (" + std::string(64, '?') + "...) is of unknown type 12"},
    };
    for (const Case& c : cases) {
        dir.write("bad.res", c.bytes);
        EXPECT_EQ(res_add_file("bad.res"), 0) << c.what;
        const std::string text = log();
        EXPECT_NE(text.find(c.reason), std::string::npos) << c.what << ": " << text;
        // The bound keeps a damaged name, here of 16934 bytes, from flooding the log.
        EXPECT_LT(text.size(), 300u) << c.what;
        // A refused file must add none of its entries, not even those read before the fault was
        // found.
        EXPECT_EQ(res_find("A"), RES_NONE) << c.what;
        // Removed so that the next case cannot find its reason in the lines of this one.
        std::filesystem::remove(dir.path() + "/Disp_Err.err");
    }
    EXPECT_EQ(res_add_file("missing.res"), 0);
    EXPECT_NE(log().find("Couldn't open RES file missing.res"), std::string::npos);
    std::filesystem::create_directory("folder.res");
    EXPECT_EQ(res_add_file("folder.res"), 0);
    EXPECT_NE(log().find("Error in Res: Couldn't open RES file folder.res: it is a folder\n"), std::string::npos);
    // An empty directory is a file with nothing in it.
    dir.write("empty.res", header(0, 0));
    EXPECT_EQ(res_add_file("empty.res"), 1);
}

TEST_F(ResTest, DamagedEntriesAreRefused) {
    struct Case {
        const char* name;
        uint16_t type;
        std::string data;
        const char* reason;
    };
    // ImgShort keeps 20 bytes: the header and 4 of 16 pixels. ImgHuge claims 65535 x 65535 =
    // 4294836225 pixels, and its count field agrees, so only the comparison with the data at hand
    // can refuse it; the product no longer fits a signed 32-bit int. FontShort lacks exactly one
    // glyph of the 256.
    const std::vector<Case> cases = {
        {"ImgCount", RES_TGA, image_bytes(4, 4, 0, 15), "says it holds 15 pixels"},
        {"ImgShort", RES_TGA, image_bytes(4, 4, 0).substr(0, 20), "has only 4 bytes"},
        {"ImgHeader", RES_TGA, std::string(10, '\0'), "shorter than its 16-byte header"},
        {"ImgHuge", RES_TGA, image_bytes(0, 0, 0, 0).replace(0, 8, std::string("\xff\xff\xff\xff\x01\x00\xfe\xff", 8)),
         "4294836225 pixels has only 0 bytes"},
        {"FontShort", RES_WIN_FONT, font_bytes(8, 8, 255), "a font of 256 glyphs of 8 x 8"},
        {"FontEmpty", RES_WIN_FONT, font_bytes(0, 8), "a font of glyphs 0 x 8"},
        {"FontNone", RES_WIN_FONT, "", "shorter than its glyph size"},
        {"PalShort", RES_TGA_PALETTE, std::string(767, '\0'), "shorter than 768"},
        {"MapShort", RES_PALETTE_MAP, std::string(255, '\0'), "shorter than 256"},
        {"DigiShort", RES_DIGI_SOUND, std::string(31, '\0'), "shorter than 32"},
        {"MidiShort", RES_MIDI, std::string(3, '\0'), "shorter than 4"},
    };
    ResBuilder b;
    // All the cases go into one file that opens without complaint, since its directory is in
    // order. The damage shows only when an entry is loaded, and Fine must still load beside them.
    for (const Case& c : cases) b.add(c.name, c.type, c.data);
    b.add("Fine", RES_TGA, image_bytes(2, 2, 0));
    add("a.res", b);
    for (const Case& c : cases) {
        EXPECT_EQ(res_open(c.name, nullptr), nullptr) << c.name;
        const std::string text = log();
        EXPECT_NE(text.find(std::string(c.name) + ": "), std::string::npos) << c.name << ": " << text;
        EXPECT_NE(text.find(c.reason), std::string::npos) << c.name << ": " << text;
    }
    EXPECT_EQ(res_bytes_loaded(), 0);
    EXPECT_NE(res_get("Fine", nullptr), nullptr);
}

// Scripts stored as resources: with the terminator among their bytes, without
// it, with a NUL inside (an error where it stands), and a resource of another
// type, which is never read as text.
int g_shown = 0;
// Counts only calls with the single argument "hi", so a command run with other text would not
// raise g_shown. The test sets the counter to 0 before its first script.
int show(ScriptState*, int16_t argc, char** argv) {
    g_shown += argc == 1 && std::strcmp(argv[0], "hi") == 0;
    return 1;
}
const ScriptCommand kShow[] = {{show, "SHOW"}};

TEST_F(ResTest, ScriptsRunFromTextResources) {
    add("a.res", ResBuilder()
                     .add("WithNul", RES_TEXT, std::string("SHOW (hi)\nENDSCRIPT\0", 20))
                     .add("NoNul", RES_TEXT, "SHOW (hi)\nSHOW (hi)")
                     .add("Copy", RES_COPY, std::string("SHOW (hi)\0SHOW (never)", 22))
                     .add("Image", RES_TGA, image_bytes(2, 2, 0)));
    g_shown = 0;
    // The length of 20 takes in the NUL after ENDSCRIPT, which must not count as an error there.
    EXPECT_EQ(script_run_resource("WithNul", nullptr, kShow, 1), SCRIPT_OK);
    EXPECT_EQ(g_shown, 1);
    EXPECT_EQ(script_run_resource("NoNul", nullptr, kShow, 1), SCRIPT_OK);
    EXPECT_EQ(g_shown, 3);
    // The command before the NUL has already run when the error comes up, so g_shown goes from 3
    // to 4. What follows the NUL is not run.
    EXPECT_EQ(script_run_resource("Copy", nullptr, kShow, 1), SCRIPT_COMPILE_ERROR);
    EXPECT_EQ(g_shown, 4);
    EXPECT_EQ(script_run_resource("Image", nullptr, kShow, 1), SCRIPT_NO_RESOURCE);
    EXPECT_EQ(script_run_resource("Nothing", nullptr, kShow, 1), SCRIPT_NO_RESOURCE);
    // Said with why: which RES files were looked in.
    EXPECT_NE(log().find("Error in Nothing: Couldn't open resource for Script.\n"
                         "Error in Nothing: none of the open RES files holds it (a.res)\n"),
              std::string::npos)
        << log();
    ResEntry* e = nullptr;
    // res_get adds no use of its own, so the count seen is what the script run left behind.
    res_get("WithNul", &e);
    EXPECT_EQ(res_use_count(e), 0);  // the run released its use
}

// The RES file of the sample game, as the build made it.
TEST_F(ResTest, TheSampleGameResources) {
    const std::string path = std::string(VARNO_GAME_DIR) + "/varno.res";
    // Without the sample game's file the test is skipped rather than failed.
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "no sample game at " << path;
    // The copy has a lower-case name and is opened as VARNO.RES, so the lookup has to ignore case.
    std::filesystem::copy_file(path, dir.path() + "/varno.res");
    ASSERT_EQ(res_add_file("VARNO.RES"), 1) << log();  // DOS names find it

    ResEntry* e = nullptr;
    auto* palette = static_cast<const uint8_t*>(res_open_type("GamePalette", RES_TGA_PALETTE, &e));
    ASSERT_NE(palette, nullptr);
    EXPECT_EQ(e->size, 768u);
    // The bytes are unsigned, so their sum is 0 only if all three are 0. An entry takes three
    // bytes, which puts entry 15 at 15 * 3.
    EXPECT_EQ(palette[0] + palette[1] + palette[2], 0);  // entry 0 black
    EXPECT_EQ(palette[15 * 3], 255);                    // entry 15 white
    res_release_entry(e);

    auto* font = static_cast<ResFont*>(res_open_type("GothicSmaller", RES_WIN_FONT, &e));
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->glyph_width, 8);
    EXPECT_EQ(font->glyph_height, 8);
    // Counts the inked pixels among the 8 x 8 = 64 of a glyph. A blank space and a letter with
    // more than 10 show that the glyphs sit at their character codes.
    int ink_a = 0, ink_space = 0;
    for (int i = 0; i < 64; ++i) {
        ink_a += font->glyphs['A'].pixels[i] != 0;
        ink_space += font->glyphs[' '].pixels[i] != 0;
    }
    EXPECT_GT(ink_a, 10);
    EXPECT_EQ(ink_space, 0);
    res_release_entry(e);

    auto* cursor = static_cast<ResCursor*>(res_open_type("Cursor_Arrow", RES_CURSOR, &e));
    ASSERT_NE(cursor, nullptr);
    EXPECT_EQ(cursor->hot_x, 0);
    EXPECT_EQ(cursor->image.flag, 1);
    res_release_entry(e);

    EXPECT_EQ(res_section_count("Sect_TestImages"), 2);
    EXPECT_EQ(res_section_index("Sect_TestImages", "Tga_Ring"), 1);
    auto* ring = static_cast<ResImage*>(res_get("Tga_Ring", &e));
    ASSERT_NE(ring, nullptr);
    EXPECT_EQ(ring->flag, 1);
    EXPECT_EQ(e->type, RES_TGA);
    EXPECT_NE(res_get("Map_Dark50", nullptr), nullptr);
    EXPECT_NE(res_get("Tga_TestCard", nullptr), nullptr);

    // A captureless lambda converts to the plain function pointer that the command table needs.
    const ScriptCommand table[] = {{[](ScriptState*, int16_t argc, char**) { return argc == 1 ? 1 : 0; }, "SHOW"}};
    EXPECT_EQ(script_run_resource("Scr_Test", nullptr, table, 1), SCRIPT_OK);
}

}  // namespace
