// The kit's display device (open, queries, palette over the free range, the
// pointer from the host's mouse, screen read-back) and its image readers
// (BMP and Sun raster, the extension search, masks).
#include <cstring>

#include "kit3d_fixture.h"
#include "platform/host/host_internal.h"
#include "support/exit_hook.h"

using namespace kit3d_test;

namespace {

// memcpy keeps the machine's own byte order, so the field is little-endian only on a little-endian
// host. The four bytes from at must already exist in b, because nothing here grows it.
void put32le(std::vector<uint8_t>& b, size_t at, uint32_t v) { std::memcpy(&b[at], &v, 4); }
// Shifts the bytes out by hand, so the result doesn't depend on the host: 768 (0x300) is stored as
// 00 00 03 00.
void put32be(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (24 - 8 * i));
}

// A w x h BMP; pixel(x, y) gives the index (8-bit) or grey level (24-bit).
std::vector<uint8_t> bmp(int w, int h, int bpp, bool top_down, uint8_t (*pixel)(int, int)) {
    // BMP rows are padded to 4 bytes: 5 pixels take 8 bytes at 8 bits, and 15 colour bytes take 16
    // at 24 bits. Pixels start at 54, or at 54 + 1024 = 1078 when a palette of 256 four-byte
    // entries comes first.
    const int row = (w * bpp / 8 + 3) / 4 * 4, pal = bpp == 8 ? 1024 : 0, off = 54 + pal;
    std::vector<uint8_t> b(static_cast<size_t>(off + row * h), 0);
    b[0] = 'B';
    b[1] = 'M';
    put32le(b, 2, static_cast<uint32_t>(b.size()));
    put32le(b, 10, static_cast<uint32_t>(off));
    put32le(b, 14, 40);
    put32le(b, 18, static_cast<uint32_t>(w));
    // A negative height is how a BMP says that its first stored row is the top one.
    put32le(b, 22, static_cast<uint32_t>(top_down ? -h : h));
    b[26] = 1;
    b[28] = static_cast<uint8_t>(bpp);
    // The palette is a straight grey ramp, entry i being (i, i, i). An 8-bit index therefore
    // decodes to the same level that the 24-bit form stores directly, and one expected value
    // serves both depths.
    for (int i = 0; i < pal / 4; ++i) b[static_cast<size_t>(54 + i * 4)] = b[static_cast<size_t>(55 + i * 4)] = b[static_cast<size_t>(56 + i * 4)] = static_cast<uint8_t>(i);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // pixel() is asked in picture coordinates with y = 0 at the top, and only the storage
            // row is flipped. With h = 3, picture row 0 goes to file row 2 unless the file is
            // top-down.
            const int fy = top_down ? y : h - 1 - y;
            uint8_t* p = &b[static_cast<size_t>(off + fy * row + x * bpp / 8)];
            const uint8_t v = pixel(x, y);
            if (bpp == 8) *p = v;
            else p[0] = p[1] = p[2] = v;
        }
    return b;
}

// Builds a Sun raster: eight big-endian words, an optional colour map, then the rows from the top
// down. Type 2 passes the finished rows, padding included, through the byte encoding.
std::vector<uint8_t> sunras(int w, int h, int depth, int type, bool map, uint8_t (*pixel)(int, int)) {
    // Sun rows are padded to 16 bits, not 32 as in a BMP: 5 pixels at 8 bits take 6 bytes, and at
    // 24 bits 16.
    const int line = (w * depth + 15) / 16 * 2, maplen = map ? 768 : 0;
    std::vector<uint8_t> b(static_cast<size_t>(32 + maplen), 0);
    put32be(b, 0, 0x59A66A95u);
    put32be(b, 4, static_cast<uint32_t>(w));
    put32be(b, 8, static_cast<uint32_t>(h));
    put32be(b, 12, static_cast<uint32_t>(depth));
    put32be(b, 16, static_cast<uint32_t>(line * h));
    put32be(b, 20, static_cast<uint32_t>(type));
    put32be(b, 24, map ? 1u : 0u);
    put32be(b, 28, static_cast<uint32_t>(maplen));
    // The map is stored as three planes of 256 bytes, all reds, then greens, then blues. It runs
    // backwards, entry i being 255 - i, so a reader that ignored the map would give visibly
    // different levels.
    for (int i = 0; i < maplen / 3; ++i) b[static_cast<size_t>(32 + i)] = b[static_cast<size_t>(32 + 256 + i)] = b[static_cast<size_t>(32 + 512 + i)] = static_cast<uint8_t>(255 - i);
    std::vector<uint8_t> rows(static_cast<size_t>(line * h), 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &rows[static_cast<size_t>(y * line + x * depth / 8)];
            const uint8_t v = pixel(x, y);
            if (depth == 8) *p = v;
            else p[0] = p[1] = p[2] = v;
        }
    if (type == 2) {
        // Byte-encoded: runs of 3 or more as 0x80 n v, and a literal 0x80 as 0x80 0.
        std::vector<uint8_t> enc;
        for (size_t i = 0; i < rows.size();) {
            size_t j = i;
            while (j < rows.size() && rows[j] == rows[i] && j - i < 255) ++j;
            const size_t n = j - i;
            if (n >= 3) {
                // The count byte is the run length less one, so a run of 5 is written as 80 04 v.
                // Since n is at least 3 here, the count is never 0 and can't be taken for the
                // escaped literal.
                enc.insert(enc.end(), {0x80, static_cast<uint8_t>(n - 1), rows[i]});
            } else {
                for (size_t k = 0; k < n; ++k) {
                    if (rows[i] == 0x80) enc.insert(enc.end(), {0x80, 0});
                    else enc.push_back(rows[i]);
                }
            }
            i = j;
        }
        rows = enc;
    }
    b.insert(b.end(), rows.begin(), rows.end());
    return b;
}

// Levels stay below 256 for the sizes used here: an 8x8 image peaks at (7 + 7) * 16 = 224.
uint8_t diagonal(int x, int y) { return static_cast<uint8_t>((x + y) * 16); }
uint8_t stripes(int x, int) { return x < 2 ? 0x80 : x < 4 ? 0 : 255; }

// KitTest supplies the set-up: each test starts with the kit open at 320x200x8 and all 256 palette
// entries set. Tests that need other options close it and open it again.
class KitDevice : public KitTest {};

}  // namespace

TEST_F(KitDevice, QueriesAndOpenOptions) {
    int v = 0;
    EXPECT_EQ(rw_device_query(RW_OPT_WIDTH, &v, 4), 1);
    EXPECT_EQ(v, 320);
    rw_device_query(RW_OPT_HEIGHT, &v, 4);
    EXPECT_EQ(v, 200);
    rw_device_query(RW_OPT_DEPTH, &v, 4);
    EXPECT_EQ(v, 8);
    rw_device_query(RW_QUERY_FIRST_FREE, &v, 4);
    EXPECT_EQ(v, 0);
    rw_device_query(RW_QUERY_LAST_FREE, &v, 4);
    EXPECT_EQ(v, 255);
    EXPECT_EQ(pc_screen_width(), 320);
    rw_close();
    int err = 0;
    const RwOpenOption big[2] = {{RW_OPT_WIDTH, 800}, {RW_OPT_HEIGHT, 600}};
    EXPECT_EQ(rw_open("DOSMOUSE", &err, 2, big), 0);
    EXPECT_EQ(err, 1);
    // An unknown device name fails too, and the kit stays closed, which the query below depends
    // on.
    EXPECT_EQ(rw_open("VGA", &err, 0, nullptr), 0);
    EXPECT_EQ(rw_device_query(RW_OPT_WIDTH, &v, 4), 0);
    EXPECT_EQ(rw_error_take(), RW_ERR_NOT_OPEN);
    const RwOpenOption vesa[5] = {{RW_OPT_WIDTH, 640}, {RW_OPT_HEIGHT, 480}, {RW_OPT_DEPTH, 8},
                                  {RW_OPT_FIRST_FREE, 10}, {RW_OPT_LAST_FREE, 245}};
    ASSERT_EQ(rw_open("DOSMOUSE", &err, 5, vesa), 1);
    rw_device_query(RW_OPT_WIDTH, &v, 4);
    EXPECT_EQ(v, 640);
    EXPECT_EQ(pc_screen_height(), 480);
    rw_device_query(RW_QUERY_FIRST_FREE, &v, 4);
    EXPECT_EQ(v, 10);
}

TEST_F(KitDevice, PaletteWritesOnlyTheFreeRange) {
    rw_close();
    // The kit is closed before the DAC is filled with a marker value, so the loop below also
    // catches a write made by rw_open itself.
    uint8_t* dac = pc_screen_dac();
    std::memset(dac, 33, 768);
    int err = 0;
    const RwOpenOption opts[2] = {{RW_OPT_FIRST_FREE, 10}, {RW_OPT_LAST_FREE, 245}};
    ASSERT_EQ(rw_open("DOSMOUSE", &err, 2, opts), 1);
    // Opening, drawing and showing leave the DAC alone.
    Camera* cam = rw_camera_create(32, 20, nullptr);
    rw_camera_set_background(cam, 1, 0, 0);
    rw_camera_begin_update(cam, 0);
    rw_camera_clear(cam);
    rw_camera_end_update(cam);
    rw_camera_show(cam, 0);
    for (int i = 0; i < 768; ++i) ASSERT_EQ(dac[i], 33) << i;
    // 236 entries fill the free range exactly, 10 to 245 inclusive.
    RwPaletteEntry pal[236];
    for (int i = 0; i < 236; ++i) pal[i] = {255, static_cast<uint8_t>(i), 0, 0};
    // Entries 0 to 255 reach outside the free range, and the whole call is refused rather than
    // trimmed to fit.
    EXPECT_EQ(rw_palette_set_entries(0, 256, pal, 0), 0);
    EXPECT_EQ(rw_error_take(), RW_ERR_PALETTE_RANGE);
    ASSERT_EQ(rw_palette_set_entries(10, 236, pal, 0), 1);
    // Entries 9 and 246 are the neighbours just outside the range and must still hold the marker.
    EXPECT_EQ(dac[9 * 3], 33);
    EXPECT_EQ(dac[246 * 3], 33);
    // The DAC holds 6-bit levels, so 255 becomes 255 >> 2 = 63.
    EXPECT_EQ(dac[10 * 3], 63);
    // The source array starts at the first entry written, so DAC entry 20 comes from pal[10],
    // whose green is 10, giving 2.
    EXPECT_EQ(dac[20 * 3 + 1], 10 >> 2);
    // Lit colours and the background come only from the free range.
    EXPECT_GE(rw_palette_nearest(0, 0, 0), 10);
    EXPECT_LE(rw_palette_nearest(1, 1, 1), 245);
    uint8_t table[768];
    ASSERT_EQ(rw_device_query(RW_QUERY_PALETTE, table, 768), 1);
    EXPECT_EQ(std::memcmp(table, dac, 768), 0);
}

TEST_F(KitDevice, PointerFollowsTheHostMouse) {
    int block[4] = {0, 0, 320, 200};
    ASSERT_EQ(rw_device_control(RW_CTL_POINTER_LIMITS, -1, block, 16), 1);
    host_mouse_read(true);
    host_mouse_set_position(320, 240);
    host_mouse_add_motion(5, -3);
    int got[3];
    ASSERT_EQ(rw_device_control(RW_CTL_POINTER_READ, 0, got, 12), 1);
    EXPECT_EQ(got[0], 160);  // the host's 640x480 space scaled to 320x200
    EXPECT_EQ(got[1], 100);
    ASSERT_EQ(rw_device_control(RW_CTL_POINTER_MOTION, 0, got, 12), 1);
    // Motion is passed on in the host's own units, without the scaling applied to the position.
    EXPECT_EQ(got[0], 5);
    EXPECT_EQ(got[1], -3);
    rw_device_control(RW_CTL_POINTER_MOTION, 0, got, 12);
    EXPECT_EQ(got[0], 0);  // the read took the motion
    // Limits hold the pointer; the game may move it.
    const int small[4] = {10, 10, 50, 50};
    rw_device_control(RW_CTL_POINTER_LIMITS, -1, const_cast<int*>(small), 16);
    rw_device_control(RW_CTL_POINTER_READ, 0, got, 12);
    // The limits are left, top, right, bottom with the far edges exclusive, so x = 160 is held at
    // 49, not 50.
    EXPECT_EQ(got[0], 49);
    const int at[2] = {20, 30};
    rw_device_control(RW_CTL_POINTER_SET, 0, const_cast<int*>(at), 8);
    rw_device_control(RW_CTL_POINTER_READ, 0, got, 12);
    EXPECT_EQ(got[0], 20);
    EXPECT_EQ(got[1], 30);
    const int image[5] = {1, 2, 3, 4, 5};
    EXPECT_EQ(rw_device_control(RW_CTL_POINTER_IMAGE, 0, const_cast<int*>(image), 20), 1);
    // A pointer read needs room for three ints; 8 bytes are refused.
    EXPECT_EQ(rw_device_control(RW_CTL_POINTER_READ, 0, got, 8), 0);
    EXPECT_EQ(rw_error_take(), RW_ERR_BAD_VALUE);
}

TEST_F(KitDevice, ShowAndReadTheScreenBack) {
    Camera* cam = rw_camera_create(320, 200, nullptr);
    rw_camera_set_viewport(cam, 40, 30, 100, 50);
    uint8_t* px = rw_raster_lock(rw_camera_get_raster(cam));
    // The pattern varies along both axes, so a shifted copy shows. The far corner of the view is
    // 99 ^ 49 = 82, which can't be confused with the cleared screen's 0.
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) px[y * 320 + x] = static_cast<uint8_t>(x ^ y);
    std::memset(pc_screen_pixels(), 0, 320 * 200);
    const uint32_t shown = host_frames_shown();
    ASSERT_NE(rw_camera_show(cam, 0), nullptr);
    EXPECT_EQ(host_frames_shown(), shown + 1);
    std::vector<uint8_t> back(320 * 200);
    ASSERT_EQ(rw_device_read_screen(0, 0, 320, 200, back.data()), 1);
    // The view (raster top-left) appears at the viewport's position.
    EXPECT_EQ(back[30 * 320 + 40], px[0]);
    EXPECT_EQ(back[(30 + 49) * 320 + 40 + 99], px[49 * 320 + 99]);
    EXPECT_EQ(back[29 * 320 + 40], 0);
    // Column 140 is the first one right of the view (40 + 100), and row 29 above is the last one
    // over it.
    EXPECT_EQ(back[30 * 320 + 140], 0);
    // 300 + 40 passes the right edge at 320, and such a rectangle is refused, not clipped.
    EXPECT_EQ(rw_device_read_screen(300, 0, 40, 10, back.data()), 0);
    EXPECT_EQ(rw_error_take(), RW_ERR_BAD_VALUE);
    rw_camera_destroy(cam);
}

TEST_F(KitDevice, ImageFormatsDecode) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    // The width of 5 makes every format pad its rows, so a reader that skips the padding wrongly
    // fails from the second stored row on.
    const Case cases[] = {
        {"bmp8", bmp(5, 3, 8, false, diagonal)},
        {"bmp8 top-down", bmp(5, 3, 8, true, diagonal)},
        {"bmp24", bmp(5, 3, 24, false, diagonal)},
        {"sun8 map", sunras(5, 3, 8, 1, true, diagonal)},
        {"sun8 grey", sunras(5, 3, 8, 1, false, diagonal)},
        {"sun24", sunras(5, 3, 24, 1, false, diagonal)},
        {"sun24 rgb", sunras(5, 3, 24, 3, false, diagonal)},
        {"sun8 rle", sunras(5, 3, 8, 2, false, diagonal)},
    };
    for (const Case& k : cases) {
        Image img;
        ASSERT_TRUE(image_decode(k.bytes.data(), k.bytes.size(), &img)) << k.name << " " << rw_error_take();
        EXPECT_EQ(img.width, 5) << k.name;
        EXPECT_EQ(img.height, 3) << k.name;
        const bool inverted = std::strcmp(k.name, "sun8 map") == 0;  // its map runs from white to black
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x) {
                const uint8_t want = inverted ? static_cast<uint8_t>(255 - diagonal(x, y)) : diagonal(x, y);
                // The pixels are grey, so the first channel stands for all three.
                EXPECT_EQ(img.rgb[static_cast<size_t>((y * 5 + x) * 3)], want) << k.name << " " << x << "," << y;
            }
    }
    // Each row is 80 80 00 00 FF FF. The pair of 0x80 bytes is too short for a run, so each goes
    // out as 80 00; the last pixel comes out right only if the decoder stays in step after those
    // escapes.
    const std::vector<uint8_t> rle = sunras(6, 2, 8, 2, false, stripes);
    Image img;
    ASSERT_TRUE(image_decode(rle.data(), rle.size(), &img));
    EXPECT_EQ(img.rgb[0], 0x80);
    EXPECT_EQ(img.rgb[5 * 3], 255);
}

TEST_F(KitDevice, DamagedImagesAreRefused) {
    const std::vector<uint8_t> good_bmp = bmp(8, 8, 8, false, diagonal), good_sun = sunras(8, 8, 24, 1, false, diagonal);
    // Refusal means both a false return and RW_ERR_BAD_IMAGE. The bytes are taken by value, so
    // each case can pass a temporary or a damaged copy.
    auto refused = [](std::vector<uint8_t> b) {
        Image img;
        const bool ok = image_decode(b.data(), b.size(), &img);
        return !ok && rw_error_take() == RW_ERR_BAD_IMAGE;
    };
    EXPECT_TRUE(refused(std::vector<uint8_t>(good_bmp.begin(), good_bmp.end() - 10)));  // short pixels
    // 60 bytes hold the 54-byte headers and only 6 bytes of the 1024-byte palette.
    EXPECT_TRUE(refused(std::vector<uint8_t>(good_bmp.begin(), good_bmp.begin() + 60)));  // short palette
    std::vector<uint8_t> b = good_bmp;
    put32le(b, 18, 100000);  // absurd width
    EXPECT_TRUE(refused(b));
    b = good_bmp;
    // The offset is close to the 32-bit limit: adding the 64 pixel bytes in 32 bits would wrap
    // round to 48 and seem to lie inside the file.
    put32le(b, 10, 0xFFFFFFF0u);  // pixels past the end
    EXPECT_TRUE(refused(b));
    b = good_bmp;
    b[28] = 16;  // unsupported depth
    EXPECT_TRUE(refused(b));
    // At 24 bits, 8 pixels fill 24 bytes with no padding, so the missing byte is real pixel data.
    EXPECT_TRUE(refused(std::vector<uint8_t>(good_sun.begin(), good_sun.end() - 1)));
    b = good_sun;
    // This is the largest signed 32-bit value, so adding the 32-byte header to it in an int would
    // overflow.
    put32be(b, 28, 0x7FFFFFFF);  // map longer than the file
    EXPECT_TRUE(refused(b));
    b = good_sun;
    put32be(b, 4, 0);
    EXPECT_TRUE(refused(b));
    EXPECT_TRUE(refused({'G', 'I', 'F', '8'}));
    EXPECT_TRUE(refused({}));
}

TEST_F(KitDevice, ExtensionsSearchedInOrderAndMasksChecked) {
    TempDir dir;
    const std::vector<uint8_t> ras = sunras(4, 4, 8, 1, false, diagonal), b = bmp(4, 4, 24, false, diagonal);
    dir.write("ball.bmp", std::string(b.begin(), b.end()));
    dir.write("BALL.RAS", std::string(ras.begin(), ras.end()));
    Texture* t = rw_texture_read("ball");
    ASSERT_NE(t, nullptr);
    EXPECT_STREQ(rw_texture_name(t), "ball");
    EXPECT_EQ(rw_texture_find("Ball.bmp"), t);  // the dictionary ignores case and extension
    // The texture already in the dictionary is returned, the same pointer, instead of a second
    // copy being read.
    EXPECT_EQ(rw_texture_find_or_read("BALL"), t);
    // A name with '.' is only tried as given.
    EXPECT_EQ(rw_raster_read("ball.tex"), nullptr);
    EXPECT_EQ(rw_error_take(), RW_ERR_NOT_FOUND);
    Raster* mask = rw_raster_read("ball.bmp");
    ASSERT_NE(mask, nullptr);
    EXPECT_NE(rw_texture_apply_mask(t, mask), nullptr);
    // One column wider than the 4x4 texture: a mask must match its size, and it is not stretched.
    Raster* other = rw_raster_create(5, 4, 8);
    EXPECT_EQ(rw_texture_apply_mask(t, other), nullptr);
    EXPECT_EQ(rw_error_take(), RW_ERR_MASK_SIZE);
    // The finder decides where names lead.
    rw_set_file_finder([](const char* name) -> const char* { return std::strcmp(name, "x.ras") == 0 ? "BALL.RAS" : nullptr; });
    // The extension is added before the finder is asked, so it sees "x.ras" and answers with a
    // file of quite another name.
    Raster* via = rw_raster_read("x");
    // The finder is reset before the assertion, because a failed ASSERT_NE leaves the test at once
    // and would leave the finder set for later tests.
    rw_set_file_finder(nullptr);
    ASSERT_NE(via, nullptr);
    EXPECT_EQ(rw_raster_width(via), 4);
    rw_texture_destroy(t);
    // Destroying a texture also takes it out of the dictionary, so the name no longer leads to a
    // dead pointer.
    EXPECT_EQ(rw_texture_find("ball"), nullptr);
}
