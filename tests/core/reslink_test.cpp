/*
 * Links small scripts with reslink and checks both what lands in the output and what is reported
 * when a link fails. Input images and palettes are built in memory, written to a temporary
 * directory, and named by a script that goes through reslink_main. The round-trip test then opens
 * out.res through the resource system and compares the loaded bytes with the same in-memory
 * sources, so the builders here define the expected values too. One test skips the command line
 * and calls reslink_build on its own LinkerState, to see the error count and directory that the
 * exit status hides.
 */
#include "core/reslink.h"

#include "core/err.h"
#include "core/res.h"
#include "core/script.h"
#include "support/exit_hook.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Low byte first, as TGA headers store their words; bits above the low 16 are dropped. 256 becomes
// the bytes 0, 1.
void put16(std::string* s, uint32_t v) {
    s->push_back(static_cast<char>(v));
    s->push_back(static_cast<char>(v >> 8));
}

// Little-endian. The top byte is widened to unsigned before the shift, because a set high bit
// shifted by 24 would land in the sign of an int. The bytes E7 FF FF FF give 0xFFFFFFE7, which a
// caller casts to get -25.
uint32_t get32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
// The cast to int16_t restores the sign: the bytes FD FF make 0xFFFD, which reads back as -3.
int16_t get16(const uint8_t* p) { return static_cast<int16_t>(p[0] | p[1] << 8); }

// An 8-bit colour-mapped TGA; the fields other tests spoil have their own
// settings.
struct Tga {
    int width = 4;
    int height = 2;
    std::vector<uint8_t> pixels;  // top row first; empty: pixel (x, y) = x + 16 y
    bool top_first = false;
    uint8_t id_length = 0;
    uint8_t map_type = 1;
    uint8_t image_type = 1;
    uint16_t map_length = 256;
    uint8_t map_bits = 24;
    uint8_t depth = 8;
    size_t cut = 0;  // bytes cut off the end

    // Coordinates count from the top left whatever order bytes() stores the rows in, so tests can
    // compare against this directly. With the default pattern, pixel (0, 1) is 16.
    uint8_t pixel(int x, int y) const {
        return pixels.empty() ? static_cast<uint8_t>(x + 16 * y) : pixels[static_cast<size_t>(y) * width + x];
    }
    // Builds an 18-byte header, the ID, 768 bytes of colour map and one byte per pixel; the
    // default image is 18 + 768 + 8 = 794 bytes. map_length, map_bits and depth change just the
    // header, never the amount of data that follows, so a spoiled field is the sole difference
    // from a good file.
    std::string bytes() const {
        std::string s;
        s += static_cast<char>(id_length);
        s += static_cast<char>(map_type);
        s += static_cast<char>(image_type);
        put16(&s, 0);
        put16(&s, map_length);
        s += static_cast<char>(map_bits);
        put16(&s, 0);
        put16(&s, 0);
        put16(&s, static_cast<uint32_t>(width));
        put16(&s, static_cast<uint32_t>(height));
        s += static_cast<char>(depth);
        // Bit 5 of the descriptor byte marks rows stored from the top down; when clear, the bottom
        // row comes first.
        s += static_cast<char>(top_first ? 0x20 : 0);
        s += std::string(id_length, 'i');
        for (int i = 0; i < 256; ++i) {  // stored blue, green, red
            s += static_cast<char>(i);
            s += static_cast<char>(255 - i);
            s += static_cast<char>(i / 2);
        }
        for (int r = 0; r < height; ++r) {
            // Must agree with the descriptor bit above. With height 2 and top_first false, the
            // first stored row is y = 1.
            const int y = top_first ? r : height - 1 - r;
            for (int x = 0; x < width; ++x) s += static_cast<char>(pixel(x, y));
        }
        return s.substr(0, s.size() - cut);
    }
};

// The same 256 colours as the map in Tga::bytes(), but stored red, green, blue. The file is 100 +
// 768 = 868 bytes, so a reader that took the palette from the start instead of the end would get
// the filler.
std::string palette_file() {
    std::string s(100, 'j');  // whatever precedes the palette
    for (int i = 0; i < 256; ++i) {
        s += static_cast<char>(i / 2);
        s += static_cast<char>(255 - i);
        s += static_cast<char>(i);
    }
    return s;
}

class ResLinkTest : public ::testing::Test {
protected:
    TempDir dir;
    // Returns the exit status of reslink_main, 0 on success. The names are relative, so they
    // depend on the temporary directory being the current one.
    int link(const std::string& script, bool with_header = false) {
        dir.write("test.lnk", script);
        std::vector<std::string> args = {"reslink", "test.lnk", "out.res"};
        if (with_header) args.push_back("out.h");
        // Filled after args is complete: another push_back on args could move the strings and
        // leave these pointers dangling. There is no null entry at the end, so the count alone
        // bounds the array.
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        return reslink_main(static_cast<int>(argv.size()), argv.data());
    }
    // Call after link() has succeeded. A failed ASSERT here returns from this helper and marks the
    // test failed, but the calling test goes on running.
    void open_output() {
        script_init();
        ASSERT_EQ(res_init(300, 1 << 24), 1);
        ASSERT_EQ(res_add_file("out.res"), 1);
    }
    // Also runs after tests that never called open_output, so both shutdowns have to accept a
    // system that was not started. It comes before the destructor of dir, so the resource system
    // is shut down while the directory still exists.
    void TearDown() override {
        res_shutdown();
        script_shutdown();
    }
};

ResEntry* entry_of(const char* name) {
    ResEntry* e = nullptr;
    res_get(name, &e);
    return e;
}

// Links every resource type in one script, since positions, indexes and section contents depend on
// the entries that came before.
TEST_F(ResLinkTest, EveryTypeRoundTrips) {
    Tga wide;
    wide.width = 64;
    wide.height = 32;
    wide.pixels.resize(64 * 32);
    // The pattern shows up a flipped image: row 0 starts with 0, while row 31 starts with 1984 *
    // 7, which is 64 modulo 256.
    for (size_t i = 0; i < wide.pixels.size(); ++i) wide.pixels[i] = static_cast<uint8_t>(i * 7);
    Tga top;
    top.top_first = true;
    Tga sheet;  // 16 x 16 cells of 2 x 3, every pixel of glyph g is g
    sheet.width = 32;
    sheet.height = 48;
    sheet.pixels.resize(32 * 48);
    // Cells are numbered left to right, then down. Pixel (2, 3) gives 3 / 3 * 16 + 2 / 2 = 17, the
    // second cell of the second row.
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 32; ++x)
            sheet.pixels[static_cast<size_t>(y) * 32 + x] = static_cast<uint8_t>(y / 3 * 16 + x / 2);
    dir.write("Art/Wide.tga", wide.bytes());
    dir.write("Art/top.tga", top.bytes());
    dir.write("Art/sheet.tga", sheet.bytes());
    dir.write("Art/game.pal", palette_file());
    dir.write("Art/sound.raw", "0123456789");
    dir.write("Art/song.mid", "MThd!");
    dir.write("Art/blob.bin", std::string("a\0b", 3));

    ASSERT_EQ(link("; every type\n"
                   "DIR (art\\)\n"
                   "RES (TGA, wide.tga, Wide)\n"
                   "RES (TGA, TOP.TGA, Top, TRANSPARENT)\n"
                   "RES (TGA_PALETTE, top.tga, Pal)\n"
                   "RES (CURSOR, wide.tga, Cur, 3, 2)\n"
                   "RES (WIN_FONT, sheet.tga, Font, 2, 3)\n"
                   "BEGINSECTION (Sect_Three)\n"
                   "RES (PALETTE_MAP, game.pal, MapSame, 0, 0, 0, 0)\n"
                   "RES (PALETTE_MAP, game.pal, MapBlack, 0, 0, 0, 100)\n"
                   "RES (DIGI_SOUND, sound.raw, Boom, 7, TRUE, FALSE, -3, 80, -25, 3)\n"
                   "ENDSECTION\n"
                   "DIR (NONE)\n"
                   "RES (MIDI, art\\song.mid, Song, TRUE)\n"
                   "RES (COPY, art\\blob.bin, Blob)\n"
                   "RES (TEXT, NO_FILE, Greeting, Hello)\n"
                   "ENDSCRIPT\n",
                   true),
              0);
    EXPECT_FALSE(std::filesystem::exists(dir.path() + "/out.res.tmp"));
    open_output();

    auto* w = static_cast<ResImage*>(res_get("Wide", nullptr));
    ASSERT_NE(w, nullptr);
    // 16 bytes ahead of the pixels plus 64 * 32 = 2048 pixels.
    EXPECT_EQ(entry_of("Wide")->size, 2064u);
    EXPECT_EQ(w->width, 64);
    EXPECT_EQ(w->flag, 0);
    EXPECT_EQ(0, std::memcmp(w->pixels, wide.pixels.data(), wide.pixels.size()));  // top row first

    auto* t = static_cast<ResImage*>(res_get("Top", nullptr));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->flag, 1);
    // Index 4 is the start of the second row of a 4-wide image, so 16 is expected; an image
    // wrongly turned over would have 0 there.
    EXPECT_EQ(t->pixels[4], top.pixel(0, 1));

    auto* pal = static_cast<const uint8_t*>(res_get("Pal", nullptr));
    ASSERT_NE(pal, nullptr);
    EXPECT_EQ(entry_of("Pal")->size, 768u);
    // The TGA stores blue first and the resource red first, so entry 10 must come out swapped: 10
    // / 2, 255 - 10, 10.
    EXPECT_EQ(pal[10 * 3], 5);        // red
    EXPECT_EQ(pal[10 * 3 + 1], 245);  // green
    EXPECT_EQ(pal[10 * 3 + 2], 10);   // blue

    auto* c = static_cast<ResCursor*>(res_get("Cur", nullptr));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(entry_of("Cur")->size, 4u + 16 + 2048);  // its true size
    EXPECT_EQ(c->hot_x, 3);
    EXPECT_EQ(c->hot_y, 2);
    EXPECT_EQ(c->image.flag, 1);
    EXPECT_EQ(c->image.pixels[65], wide.pixels[65]);

    auto* f = static_cast<ResFont*>(res_get("Font", nullptr));
    ASSERT_NE(f, nullptr);
    // 2 * 3 = 6 pixel bytes for each of the 256 glyphs, plus 2 more bytes for the whole font.
    EXPECT_EQ(entry_of("Font")->size, 256u * 6 + 2);
    for (int g : {0, 17, 65, 255}) {
        EXPECT_EQ(f->glyphs[g].width, 2);
        EXPECT_EQ(f->glyphs[g].height, 3);
        for (int i = 0; i < 6; ++i) EXPECT_EQ(f->glyphs[g].pixels[i], g) << g;
    }

    auto* same = static_cast<const uint8_t*>(res_get("MapSame", nullptr));
    ASSERT_NE(same, nullptr);
    // At 0 percent nothing is blended, so each colour must find itself. The blue value equals the
    // index, so no two entries are alike and the match is unambiguous.
    for (int i = 0; i < 256; ++i) EXPECT_EQ(same[i], i);
    auto* black = static_cast<const uint8_t*>(res_get("MapBlack", nullptr));
    ASSERT_NE(black, nullptr);
    for (int i = 0; i < 256; ++i) EXPECT_EQ(black[i], 0);  // entry 0 is the darkest

    auto* boom = static_cast<const uint8_t*>(res_get("Boom", nullptr));
    ASSERT_NE(boom, nullptr);
    // The samples start at byte 32, and there are 10 of them. The fields are not in script order:
    // the fourth value, -3, comes first as 16 bits, then the first value, 7; the two flags and the
    // last three values follow as 32-bit words.
    EXPECT_EQ(entry_of("Boom")->size, 42u);
    EXPECT_EQ(get16(boom), -3);
    EXPECT_EQ(get16(boom + 2), 7);
    EXPECT_EQ(get32(boom + 4), 1u);
    EXPECT_EQ(get32(boom + 8), 0u);
    EXPECT_EQ(get32(boom + 12), 80u);
    EXPECT_EQ(static_cast<int32_t>(get32(boom + 16)), -25);
    EXPECT_EQ(get32(boom + 20), 3u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(boom) + 32, 10), "0123456789");

    EXPECT_EQ(res_section_count("Sect_Three"), 3);
    EXPECT_EQ(res_section_index("Sect_Three", "Boom"), 2);
    // A 2-byte start, then each member's name length plus 2: MapSame 7 + 2, MapBlack 8 + 2, Boom 4
    // + 2.
    EXPECT_EQ(entry_of("Sect_Three")->size, 2u + 9 + 10 + 6);

    auto* song = static_cast<const uint8_t*>(res_get("Song", nullptr));
    ASSERT_NE(song, nullptr);
    // The loop flag takes the first 4 bytes, and the MIDI data follows unchanged.
    EXPECT_EQ(get32(song), 1u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(song) + 4, 5), "MThd!");

    auto* blob = static_cast<const char*>(res_get("Blob", nullptr));
    ASSERT_NE(blob, nullptr);
    // Built with an explicit length, because the NUL in the middle would end a C string early.
    EXPECT_EQ(std::string(blob, entry_of("Blob")->size), std::string("a\0b", 3));

    auto* hello = static_cast<const char*>(res_get("Greeting", nullptr));
    ASSERT_NE(hello, nullptr);
    // Five letters and the terminator, which is stored with the text.
    EXPECT_EQ(entry_of("Greeting")->size, 6u);
    EXPECT_EQ(std::string(hello, 6), std::string("Hello\0", 6));

    const std::string h = dir.read("out.h");
    EXPECT_EQ(h.rfind("// ResLink-generated header file.\n///////////////////////////////////////////////\n\n", 0), 0u);
    EXPECT_NE(h.find("#define Wide\t0\t\t// Pos: 6, Size: 2064\n"), std::string::npos) << h;
    // Eleven entries come before it: ten resources and Sect_Three, which takes index 8, after its
    // members and before Song.
    EXPECT_NE(h.find("#define Greeting\t11\t\t// Pos: "), std::string::npos) << h;
    EXPECT_EQ(h.substr(h.size() - 6), "6\n\n\n\n\n");
}

// Characters not allowed in an identifier become underscores, and a leading digit gets the prefix
// R_. A name already taken gets a number: a.b claims a_b first, so the real a_b turns into a_b_2.
// The index still follows script order.
TEST_F(ResLinkTest, HeaderNamesAreIdentifiers) {
    ASSERT_EQ(link("RES (TEXT, NO_FILE, 2dw-Main Menu, a)\n"
                   "RES (TEXT, NO_FILE, a.b, a)\n"
                   "RES (TEXT, NO_FILE, a_b, a)\n"
                   "RES (TEXT, NO_FILE, Twice, a)\n"
                   "RES (TEXT, NO_FILE, Twice, b)\n"
                   "ENDSCRIPT",
                   true),
              0);
    const std::string h = dir.read("out.h");
    for (const char* line : {"#define R_2dw_Main_Menu\t0\t", "#define a_b\t1\t", "#define a_b_2\t2\t",
                             "#define Twice\t3\t", "#define Twice_2\t4\t"})
        EXPECT_NE(h.find(line), std::string::npos) << line << "\n" << h;
}

TEST_F(ResLinkTest, FailuresAreErrorsAndLeaveNoOutput) {
    Tga good;
    Tga rgb = good;
    rgb.image_type = 2;
    Tga rle = good;
    rle.image_type = 9;
    Tga small_map = good;
    small_map.map_length = 16;
    Tga with_id = good;
    with_id.id_length = 3;
    Tga cut = good;
    cut.cut = 1;
    Tga deep = good;
    deep.depth = 16;
    dir.write("good.tga", good.bytes());
    dir.write("rgb.tga", rgb.bytes());
    dir.write("rle.tga", rle.bytes());
    dir.write("map.tga", small_map.bytes());
    dir.write("id.tga", with_id.bytes());
    dir.write("cut.tga", cut.bytes());
    dir.write("deep.tga", deep.bytes());
    dir.write("tiny.pal", std::string(700, 'p'));
    struct Case {
        const char* script;
        const char* message;
    };
    // Each script fails for one reason; the message text proves it was that one. The cursor case
    // sits just past the edge: a 4-wide image has columns 0 to 3. The 99999 is the sound value
    // that is stored in 16 bits.
    const std::vector<Case> cases = {
        {"RES (COPY, nothing.bin, X)", "Couldn't open nothing.bin for resource: X."},
        {"RES (PICTURE, good.tga, X)", "No resource type: PICTURE .. not linking X."},
        {"RES (TGA, rgb.tga, X)", "not an uncompressed colour-mapped image"},
        {"RES (TGA, rle.tga, X)", "image type 9"},
        {"RES (TGA, map.tga, X)", "colour map is not 256 entries"},
        {"RES (TGA, id.tga, X)", "has an image ID"},
        {"RES (TGA, cut.tga, X)", "is cut short"},
        {"RES (TGA_PALETTE, deep.tga, X)", "pixels are 16 bits"},
        {"RES (WIN_FONT, good.tga, X, 2, 3)", "not 16 x 16 cells of 2 x 3"},
        {"RES (WIN_FONT, good.tga, X)", "needs the glyph width and height"},
        {"RES (WIN_FONT, good.tga, X, 0, 3)", "each 1 to 255"},
        {"RES (CURSOR, good.tga, X, 4, 0)", "is not inside the 4 x 2 image"},
        {"RES (CURSOR, good.tga, X, 1)", "needs the hot spot"},
        {"RES (PALETTE_MAP, tiny.pal, X, 0, 0, 0, 50)", "does not end in a 768-byte palette"},
        {"RES (PALETTE_MAP, good.tga, X, 0, 0, 0, 150)", "percentage 150 is not 0 to 100"},
        {"RES (PALETTE_MAP, good.tga, X, 0, red, 0, 50)", "colour value red"},
        {"RES (DIGI_SOUND, good.tga, X, 1, TRUE, TRUE, 1, 1, 1)", "needs seven values"},
        {"RES (DIGI_SOUND, good.tga, X, 1, TRUE, TRUE, 99999, 1, 1, 1)", "not a number of its range"},
        {"RES (MIDI, good.tga, X)", "needs its loop flag"},
        {"RES (TEXT, NO_FILE, X)", "needs the text"},
        {"RES (COPY, NO_FILE, X)", "needs an input file"},
        {"BEGINSECTION (A)\nBEGINSECTION (B)", "Can't begin a section within a section (A)."},
        {"ENDSECTION", "Can't end a section when you're not in one."},
        {"BEGINSECTION (Open)\nRES (TEXT, NO_FILE, X, x)", "section Open is never ended"},
        {"LINK (a)", "Missing script function: LINK."},
        {"RES (TEXT, NO_FILE)", "Error executing script command: RES."},
    };
    for (const Case& c : cases) {
        // Renewed for each case, so a failed link that touched the output is caught in the case
        // that did it.
        dir.write("out.res", "old");
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        // A good resource goes first, so the failure arrives when there is already something
        // linked, and the output must still not replace the old file.
        const int status = link(std::string("RES (TEXT, NO_FILE, Before, b)\n") + c.script + "\nENDSCRIPT\n", true);
        const std::string printed = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
        EXPECT_NE(status, 0) << c.script;
        EXPECT_NE(printed.find(c.message), std::string::npos) << c.script << ":\n" << printed;
        EXPECT_EQ(dir.read("out.res"), "old") << c.script;  // the last good output stays
        EXPECT_FALSE(std::filesystem::exists(dir.path() + "/out.res.tmp")) << c.script;
        EXPECT_FALSE(std::filesystem::exists(dir.path() + "/out.h")) << c.script;
    }
    std::filesystem::remove(dir.path() + "/test.lnk");
    std::vector<std::string> args = {"reslink", "test.lnk", "out.res"};
    std::vector<char*> argv = {args[0].data(), args[1].data(), args[2].data()};
    testing::internal::CaptureStderr();
    EXPECT_NE(reslink_main(3, argv.data()), 0);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Error opening script file: test.lnk."), std::string::npos);
    EXPECT_NE(reslink_main(2, argv.data()), 0);  // usage
}

// Failed resources are counted and skipped while the script carries on. B fails because its file
// is missing, C because a 4 x 2 image cannot hold 16 x 16 cells, and D must still link after them.
TEST_F(ResLinkTest, AFailedLinkIsDroppedFromTheDirectoryAndItsSection) {
    dir.write("good.tga", Tga().bytes());
    const std::string text =
        "BEGINSECTION (S)\nRES (TGA, good.tga, A)\nRES (TGA, missing.tga, B)\n"
        "RES (WIN_FONT, good.tga, C, 1, 1)\nRES (TGA, good.tga, D)\nENDSECTION\nENDSCRIPT";
    script_init();
    LinkerState st{};
    st.output = std::tmpfile();
    ASSERT_NE(st.output, nullptr);
    ScriptState s;
    s.file_name = "test.lnk";
    s.text = text.c_str();
    s.size = static_cast<int>(text.size());
    // This is how the commands in the table reach the LinkerState, so st has to outlive the build.
    // The script text is likewise held by pointer.
    s.user = &st;
    s.table = reslink_commands;
    s.count = RESLINK_COMMAND_COUNT;
    std::string error_name, error_text;
    testing::internal::CaptureStderr();
    // The result speaks for the script alone: it ran to its end, so it is SCRIPT_OK even with two
    // failed links. A caller has to look at st.errors as well.
    EXPECT_EQ(reslink_build(&s, &error_name, &error_text), SCRIPT_OK);
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_NE(printed.find("Got an error while linking C."), std::string::npos) << printed;
    EXPECT_EQ(st.errors, 2);
    ASSERT_EQ(st.entries.count, 3);
    const char* names[] = {"A", "D", "S"};
    // The section comes last because its entry is added when it ends, once its members are known.
    for (int i = 0; i < 3; ++i) EXPECT_STREQ(array_ptr_at<ResEntry>(&st.entries, i)->name, names[i]);
    const ResEntry* a = array_ptr_at<ResEntry>(&st.entries, 0);
    const ResEntry* d = array_ptr_at<ResEntry>(&st.entries, 1);
    const ResEntry* sect = array_ptr_at<ResEntry>(&st.entries, 2);
    EXPECT_EQ(d->position, a->position + a->size);  // no hole where C failed
    // The 2-byte start and two one-letter names at 1 + 2 bytes each: 8 in all. B or C left in the
    // list would add 3 more.
    EXPECT_EQ(sect->size, 2u + 3 + 3);              // lists A and D only
    std::fclose(st.output);
    reslink_free(&st);
}

}  // namespace
