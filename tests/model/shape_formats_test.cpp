/*
 * Checks the binary and numeric shape formats, how a file's format is told from its content, and
 * the scanners beneath them. BinaryShape assembles a binary file in memory, with settings to make
 * its header disagree with its records. The fixture's read writes those bytes or a numeric text to
 * a file and reads it back as a clump. A file that is refused yields no clump and leaves an error,
 * which each case takes before the next one begins. The scanner tests work on plain streams
 * instead and build no clump.
 */
#include "model/shape_formats.h"

#include "model_fixture.h"

#include <cmath>

namespace {

using ShapeFormats = ModelTest;

// A binary shape: header, n vertex records (the first 8 are the corners),
// then polygons.
struct BinaryShape {
    // Written as two digits with the units first, so version 1 becomes 10 and version 10 becomes
    // 01.
    int version = 1;  // -1 writes no tag
    std::vector<RwV3> vertices;  // vertices 1..
    std::vector<std::vector<int>> polygons;
    // Because 0 selects the true count, a test cannot claim zero vertices or zero polygons.
    uint32_t claimed_vertices = 0;  // 0: the true count
    uint32_t claimed_polygons = 0;

    std::string bytes() const {
        Bytes b;
        b.text("PSNB");
        // The header's count includes the eight corner records, so three vertices are written as
        // 11.
        b.u32(claimed_vertices ? claimed_vertices : static_cast<uint32_t>(vertices.size() + 8));
        b.u32(claimed_polygons ? claimed_polygons : static_cast<uint32_t>(polygons.size()));
        if (version >= 0) {
            b.s.push_back(static_cast<char>('0' + version % 10));
            b.s.push_back(static_cast<char>('0' + version / 10));
            b.text("NV");
        }
        auto record = [&](RwV3 v) {
            b.real(v.x).real(v.y).real(v.z);
            // Records in a file without a tag carry three further words after the position. The
            // filler is there to be skipped, and a reader using the shorter record length would
            // take it for coordinates.
            if (version < 0) b.u32(0x11111111).u32(0x22222222).u32(0x33333333);
        };
        for (int i = 0; i < 8; ++i) record({0, 0, 0});
        for (const RwV3& v : vertices) record(v);
        for (const auto& p : polygons) {
            b.u16(static_cast<uint16_t>(p.size()));
            // Indices are signed 16-bit values, so corner index -7 is stored as 0xFFF9.
            for (int i : p) b.u16(static_cast<uint16_t>(static_cast<int16_t>(i)));
            b.real(0.25f).real(0.5f).real(0.75f);  // ambient, diffuse, specular
            b.real(1.0f).real(0.0f).real(0.5f);    // red, green, blue
        }
        return b.s;
    }
};

BinaryShape triangle_shape(int version) {
    BinaryShape s;
    s.version = version;
    s.vertices = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
    s.polygons = {{1, 2, 3}};
    return s;
}

TEST_F(ShapeFormats, BinaryVersionsAndRecords) {
    // The same triangle in three layouts has to give the same clump.
    for (int version : {-1, 0, 1}) {
        SCOPED_TRACE(version);
        Clump* c = read(triangle_shape(version).bytes(), "tri.bin");
        ASSERT_NE(c, nullptr) << rw_error_take();
        EXPECT_EQ(rw_clump_vertex_count(c), 3);
        EXPECT_EQ(rw_clump_polygon_count(c), 1);
        // The last vertex shows that the corners were left out of the numbering and that the
        // record length was right, as an error in either would shift it.
        const RwV3 v = vertex_of(c, 3);
        EXPECT_EQ(v.x, 7);
        EXPECT_EQ(v.z, 9);
        Polygon* p = rw_clump_get_polygon(c, 0);
        RwReal rgb[3];
        rw_polygon_get_color(p, rgb);
        EXPECT_EQ(rgb[0], 1.0f);
        EXPECT_EQ(rgb[2], 0.5f);
        EXPECT_EQ(rw_polygon_get_ambient(p), 0.25f);
        EXPECT_EQ(rw_polygon_get_specular(p), 0.75f);
        rw_clump_destroy(c);
    }
    // Version 10 also tests the order of the digits: a reader that swapped them would take it for
    // version 1 and accept the file.
    for (int version : {2, 10}) {
        SCOPED_TRACE(version);
        EXPECT_EQ(read(triangle_shape(version).bytes(), "tri.bin"), nullptr);
        EXPECT_EQ(rw_error_take(), 75);
    }
}

TEST_F(ShapeFormats, BinaryCornerAndVertexIndices) {
    struct Case {
        std::vector<int> polygon;
        int error;
    };
    // Three vertices: -7..0 are the corner slots, 1..3 the vertices.
    for (const Case& c : {Case{{-7, 0, 3}, 0}, Case{{1, 2, 3}, 0}, Case{{-8, 1, 2}, 24}, Case{{1, 2, 4}, 24},
                          Case{{1, 2, 32767}, 24}, Case{{-32768, 1, 2}, 24}}) {
        SCOPED_TRACE(::testing::PrintToString(c.polygon));
        BinaryShape s = triangle_shape(1);
        s.polygons = {c.polygon};
        Clump* clump = read(s.bytes(), "idx.bin");
        EXPECT_EQ(clump != nullptr, c.error == 0);
        EXPECT_EQ(rw_error_take(), c.error);
        rw_clump_destroy(clump);
    }
}

TEST_F(ShapeFormats, BinaryCountsMustFitTheFile) {
    struct Case {
        const char* what;
        uint32_t vertices;
        uint32_t polygons;
    };
    // The file really holds 11 vertex records and 1 polygon, and each row claims more. For the
    // huge counts, the count times the record length would wrap in 32 bits, so a size check done
    // that way could let them through.
    for (const Case& c : {Case{"vertices past the end", 12, 0}, Case{"huge vertex count", 0xFFFFFFF0u, 1},
                          Case{"huge polygon count", 0, 0x7FFFFFFFu}, Case{"one polygon too many", 0, 2}}) {
        SCOPED_TRACE(c.what);
        BinaryShape s = triangle_shape(1);
        s.claimed_vertices = c.vertices;
        s.claimed_polygons = c.polygons;
        EXPECT_EQ(read(s.bytes(), "count.bin"), nullptr);
        EXPECT_EQ(rw_error_take(), 10);
    }
    // A polygon claiming more vertices than the reader holds.
    BinaryShape big = triangle_shape(1);
    big.polygons = {std::vector<int>(257, 1)};
    EXPECT_EQ(read(big.bytes(), "big.bin"), nullptr);
    EXPECT_EQ(rw_error_take(), 41);
    // 256 is the largest polygon accepted. Indices 2 and 3 replace two of the ones so that its
    // first three corners are distinct points.
    big.polygons = {std::vector<int>(256, 1)};
    big.polygons[0][1] = 2;
    big.polygons[0][2] = 3;
    Clump* ok = read(big.bytes(), "big.bin");
    EXPECT_NE(ok, nullptr) << rw_error_take();
    rw_clump_destroy(ok);
    // Cut inside the last polygon record.
    std::string cut = triangle_shape(1).bytes();
    // The header and the counts stay valid, and just the last colour values are damaged.
    cut.resize(cut.size() - 5);
    EXPECT_EQ(read(cut, "cut.bin"), nullptr);
    EXPECT_EQ(rw_error_take(), 10);
    // A NaN coordinate is a damaged record.
    BinaryShape nan = triangle_shape(0);
    // Version 0 has a tag and so the short records, which puts the NaN straight into a coordinate.
    nan.vertices[1].y = std::nanf("");
    EXPECT_EQ(read(nan.bytes(), "nan.bin"), nullptr);
    EXPECT_EQ(rw_error_take(), 10);
}

TEST_F(ShapeFormats, FormatDetection) {
    struct Case {
        const char* what;
        std::string text;
        int vertices;  // -1: no clump
        int error;
    };
    // Four bytes of PSNB settle the format, so that row fails as a damaged binary file with 10.
    // Texts too short for the tag are read as RWX and fail with 4 as unknown words. A first count
    // of -1 also leads to RWX, while -5 in NumericCases stays numeric and fails with 10.
    const std::vector<Case> cases = {
        {"PSNB is binary whatever follows", "PSNB0 0 modelbegin", -1, 10},
        {"numeric after a comment line", "# a triangle\n3 1\n0 0 0 1 0 0 0 1 0\n3 1 2 3\n", 3, 0},
        {"RWX", "modelbegin\nclumpbegin\nvertex 0 0 0\nclumpend\nmodelend\n", 1, 0},
        {"RWX after a comment", "# model\nclumpbegin\nvertex 0 0 0\nclumpend\n", 1, 0},
        {"empty file", "", -1, 10},
        {"one byte", "P", -1, 4},
        {"three bytes", "PSN", -1, 4},
        {"counts -1 make it RWX", "-1 3\n", -1, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The name ends in .rwx for each row, including the numeric one, so the content must
        // decide.
        Clump* clump = read(c.text, "detect.rwx");
        if (c.vertices < 0) {
            EXPECT_EQ(clump, nullptr);
        } else {
            ASSERT_NE(clump, nullptr) << rw_error_get();
            EXPECT_EQ(rw_clump_vertex_count(clump), c.vertices);
        }
        EXPECT_EQ(rw_error_take(), c.error);
        rw_clump_destroy(clump);
    }
    EXPECT_EQ(model_read_shape("missing.rwx"), nullptr);
    EXPECT_EQ(rw_error_take(), 13);
}

TEST_F(ShapeFormats, NumericCases) {
    // Four vertices and a promise of one polygon, which the rows below supply, spoil or leave out.
    const std::string square = "4 1\n0 0 0\n1 0 0\n1 1 0\n0 1 0\n";
    struct Case {
        const char* what;
        std::string text;
        int error;
    };
    // A polygon of 2 or 257 vertices fails the whole file here, though an RWX script skips it and
    // goes on. The count 2000000000 fits an int and is refused for lack of data with 10.
    // 99999999999 does not fit, so that text is not taken as numeric at all and ends with the RWX
    // reader's 4.
    const std::vector<Case> cases = {
        {"a square", square + "4 1 2 3 4\n", 0},
        {"two vertices", square + "2 1 2\n", 40},
        {"257 vertices", square + "257 1 2 3\n", 41},
        {"index 0", square + "3 0 1 2\n", 24},
        {"index past the vertices", square + "3 1 2 5\n", 24},
        {"index not a number", square + "3 1 x 2\n", 10},
        {"fewer vertices than counted", "12 8\n0 0 0\n1 1 1\n", 10},
        {"negative vertex count", "-5 0\n0 0 0\n", 10},
        {"negative polygon count", "3 -2\n0 0 0 1 0 0 0 1 0\n", 10},
        {"absurd vertex count", "2000000000 1\n0 0 0\n", 10},
        {"no polygons", "4 0\n0 0 0 1 0 0 1 1 0 0 1 0\n", 0},
        {"a polygon missing", square, 10},
        {"infinite vertex", "3 0\n0 0 0 1e999 0 0 0 1 0\n", 10},
        {"a count past an int is no number: not numeric", "3 99999999999\n0 0 0\n", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Clump* clump = read(c.text, "shape.num");
        EXPECT_EQ(clump != nullptr, c.error == 0);
        EXPECT_EQ(rw_error_take(), c.error);
        rw_clump_destroy(clump);
    }
}

TEST_F(ShapeFormats, NumericWordsCommentsAndSurfaces) {
    // The word x is skipped where a real is expected; comments run to their
    // line's end wherever a word is expected, however long they are.
    const std::string long_comment = "# " + std::string(1000, 'c') + " 7 7 7\n";
    // The first vertex comes out as (1, 2, 3), with the x between its first two numbers passed
    // over. The polygons then differ in how many reals follow their indices: none, five and six.
    const std::string text = "4 3 " + long_comment + "1.0 x 2.0 3.0\n" + "1 0 0 1 1 0 0 1 0\n" +
                             "3 1 2 3\n" +                       // default material
                             "3 1 3 4 0.1 0.2 0.3 0.4 0.5\n" +   // five reals: default
                             "3 2 3 4 0.1 0.2 0.3 0.4 0.5 0.6\n"; // six: the surface and colour
    Clump* c = read(text, "words.num");
    ASSERT_NE(c, nullptr) << rw_error_take();
    const RwV3 v = vertex_of(c, 1);
    EXPECT_EQ(v.x, 1.0f);
    EXPECT_EQ(v.y, 2.0f);
    EXPECT_EQ(v.z, 3.0f);
    ASSERT_EQ(rw_clump_polygon_count(c), 3);
    RwReal rgb[3];
    for (int i = 0; i < 2; ++i) {
        Polygon* p = rw_clump_get_polygon(c, i);
        rw_polygon_get_color(p, rgb);
        // Five reals are not used in part: the second polygon keeps the default material just like
        // the first.
        EXPECT_EQ(rgb[0], 0.0f);
        EXPECT_EQ(rw_polygon_get_ambient(p), 0.0f);
    }
    Polygon* p = rw_clump_get_polygon(c, 2);
    rw_polygon_get_color(p, rgb);
    // The six reals are ambient, diffuse, specular, red, green and blue, so red is the fourth,
    // 0.4, and diffuse the second, 0.2.
    EXPECT_FLOAT_EQ(rgb[0], 0.4f);
    EXPECT_FLOAT_EQ(rgb[2], 0.6f);
    EXPECT_FLOAT_EQ(rw_polygon_get_diffuse(p), 0.2f);
    rw_clump_destroy(c);

    // The rest of a polygon's line is consumed however long it is: nothing of
    // it is read as the next polygon.
    const std::string tail = "3 2\n0 0 0 1 0 0 0 1 0\n3 1 2 3 " + std::string(600, ' ') + "3 3 2 1\n3 1 3 2\n";
    c = read(tail, "tail.num");
    ASSERT_NE(c, nullptr) << rw_error_take();
    int indices[3];
    rw_polygon_get_vertices(rw_clump_get_polygon(c, 1), indices, 3);
    EXPECT_EQ(indices[1], 3);
    EXPECT_EQ(indices[2], 2);
    rw_clump_destroy(c);
}

TEST(ShapeScanner, ReadsWordsNumbersAndLines) {
    // Made before the stream is opened, because the file is then opened by its bare name.
    TempDir dir;
    dir.write("scan.txt", "  12 -7x #comment 1 2\n word 2.5e1 nan zz 4\n" + std::string(300, 'w') + " 9\nlast");
    FILE* f = std::fopen("scan.txt", "r");
    ASSERT_NE(f, nullptr);
    int a = 0, b = 0;
    char word[MODEL_WORD_SIZE];
    float r = 0;
    // The x after -7 is dropped with its word and the comment is passed over up to its line end,
    // so the third item is the word on the next line.
    EXPECT_EQ(model_scan(f, "dds", &a, &b, word), 3);
    EXPECT_EQ(a, 12);
    EXPECT_EQ(b, -7);
    EXPECT_STREQ(word, "word");
    EXPECT_EQ(model_scan_real(f, &r), 1);
    EXPECT_EQ(r, 25.0f);
    // A word that parses as a number but is not finite makes the read fail, whereas zz is no
    // number and is skipped in the search for one.
    EXPECT_EQ(model_scan_real(f, &r), 0);  // nan is not a finite number
    EXPECT_EQ(model_scan_real(f, &r), 1);  // zz skipped
    EXPECT_EQ(r, 4.0f);
    // The long word is consumed although it is not stored, so the next read finds the 9.
    EXPECT_EQ(model_scan_word(f, word), 0);  // 300 characters: too long to keep
    EXPECT_EQ(model_scan_int(f, &a), 1);
    EXPECT_EQ(a, 9);
    char line[8];
    // Reading the 9 stopped short of its line end, so the rest of that line is a lone newline. The
    // last line has none and comes back without one, and after it the result is null.
    EXPECT_STREQ(model_read_line(line, sizeof line, f), "\n");
    EXPECT_STREQ(model_read_line(line, sizeof line, f), "last");
    EXPECT_EQ(model_read_line(line, sizeof line, f), nullptr);
    EXPECT_EQ(model_scan(f, "q", &a), 0);
    EXPECT_EQ(rw_error_take(), 80);
    std::fclose(f);
}

TEST(ShapeScanner, BinaryElements) {
    TempDir dir;
    FILE* f = std::fopen("be.bin", "w+b");
    ASSERT_NE(f, nullptr);
    uint32_t words[2] = {0x01020304u, 0xA0B0C0D0u};
    // The sizes are the total in bytes and the length of one element, and the result is the number
    // of bytes. Elements go to the file with their highest byte first, whatever order the machine
    // uses.
    EXPECT_EQ(model_write_binary(f, words, 8, 4), 8);
    EXPECT_EQ(words[0], 0x01020304u);  // left as it was
    // A stream open for update needs a reposition between writing and reading.
    std::rewind(f);
    uint8_t raw[8];
    ASSERT_EQ(std::fread(raw, 1, 8, f), 8u);
    EXPECT_EQ(raw[0], 0x01);
    EXPECT_EQ(raw[3], 0x04);
    std::rewind(f);
    // The same eight bytes are read as four 2-byte elements: 01 02 gives 0x0102 and C0 D0 gives
    // 0xC0D0.
    uint16_t halves[4];
    EXPECT_EQ(model_read_binary(f, halves, 8, 2), 8);
    EXPECT_EQ(halves[0], 0x0102);
    EXPECT_EQ(halves[3], 0xC0D0);
    EXPECT_EQ(model_read_binary(f, halves, 2, 2), 0);
    EXPECT_EQ(rw_error_take(), 10);
    // Back at the start there is enough data, so the next failure comes from the element length of
    // 3 and not from the end of the file.
    std::rewind(f);
    EXPECT_EQ(model_read_binary(f, halves, 6, 3), 0);
    EXPECT_EQ(rw_error_take(), 81);
    std::fclose(f);
}

}  // namespace
