// The clip kit: clips from the encoder played back frame for frame, damaged
// clips refused whole, frames placed and clipped on the screen, frame timing
// on the kit's timer in virtual time, and the clip's sound heard through the
// sound kit.
#include "platform/clipkit/ck_format.h"
#include "platform/clipkit/clipkit.h"
#include "platform/host/host.h"
#include "platform/pc/screen.h"
#include "platform/soundkit/soundkit.h"
#include "support/clips.h"
#include "support/exit_hook.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

namespace {

// Callers pass temporaries such as t.bytes() and play the clip afterwards, so the clip must not
// rely on `bytes` once this returns.
CkClip* open(const std::string& bytes, uint32_t flags = 0) {
    return ck_open_bytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), flags);
}

// Copies the decoded picture out, so that it can be compared as a whole. The rows follow each
// other with no padding, width * height bytes in all.
std::vector<uint8_t> picture_of(const CkClip* clip) {
    const uint8_t* p = ck_picture(clip);
    return std::vector<uint8_t>(p, p + static_cast<size_t>(clip->width) * clip->height);
}

// Gives each test an open host, the default allocator and a kit timer set to 90 ticks a second
// with no sound driver (-1).
class ClipKit : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(host_open());
        ck_memory_hooks(nullptr, nullptr, nullptr);
        ASSERT_EQ(ck_sound_setup(-1, 90), CK_OK);
    }
    // Opening a clip starts the timer, so it is stopped here to keep it from running on into the
    // next test.
    void TearDown() override { ck_sound_timer_stop(); }
};

TEST_F(ClipKit, PlaysBackWhatWasEncodedAndWrapsToTheStart) {
    TestClip t;
    t.palette_frames = {0, 5};
    CkClip* clip = open(t.bytes());
    ASSERT_NE(clip, nullptr) << ck_error_text();
    EXPECT_EQ(clip->width, 8);
    EXPECT_EQ(clip->height, 4);
    EXPECT_EQ(clip->frame_count, 10);
    for (int pass = 0; pass < 2; ++pass) {
        for (int f = 0; f < t.frames; ++f) {
            // ck_next_frame moves the number on, not ck_do_frame; after frame 9 it wraps to 0 for
            // the second pass.
            ASSERT_EQ(clip->frame, f);
            // The palette and its flag already belong to the current frame before ck_do_frame
            // decodes the picture.
            EXPECT_EQ(clip->new_palette, t.brings_palette(f) ? 1 : 0) << "frame " << f;
            // A palette holds until the next one comes: frames 0 to 4 use that of frame 0, frames
            // 5 to 9 that of frame 5. The second pass has to return to the first palette.
            const std::vector<uint8_t> palette = t.palette(f == 0 || f < 5 ? 0 : 5);
            EXPECT_EQ(std::memcmp(clip->palette, palette.data(), 768), 0) << "frame " << f;
            ASSERT_EQ(ck_do_frame(clip), CK_OK);
            EXPECT_EQ(picture_of(clip), t.picture(f)) << "frame " << f << " of pass " << pass;
            ck_next_frame(clip);
        }
    }
    EXPECT_EQ(ck_close(clip), CK_OK);
}

TEST_F(ClipKit, LargeFramesOfRunsSkipsAndNoise) {
    // Whole colours, a change in the last pixel only, noise, a long run over
    // the noise: every code of the format at its limits.
    const int w = 640, h = 480;
    std::vector<std::vector<uint8_t>> frames(4, std::vector<uint8_t>(static_cast<size_t>(w) * h, 7));
    frames[1] = frames[0];
    // All but the last of 307200 pixels stay the same, so the changes consist of one very long
    // skip and a single pixel.
    frames[1].back() = 9;
    uint32_t seed = 1;
    frames[2].resize(frames[0].size());
    for (uint8_t& p : frames[2]) {
        // A fixed seed makes the noise the same on each run. The byte comes from bits 16 to 23, as
        // the low bits of such a generator repeat quickly.
        seed = seed * 1103515245u + 12345u;
        p = static_cast<uint8_t>((seed >> 16) & 0xFF);
    }
    frames[3] = frames[2];
    std::fill(frames[3].begin() + 1000, frames[3].begin() + 5000, 3);
    clipenc::Encoder enc(w, h, 1500);
    for (const auto& f : frames) enc.add(f);
    const std::vector<uint8_t> bytes = enc.finish();
    // Four raw frames would take 1228800 bytes and the bound is 614400. The noise frame needs
    // about one raw frame by itself, which leaves the other three little room.
    EXPECT_LT(bytes.size(), 2u * frames[0].size());  // the flat frames take next to nothing
    CkClip* clip = ck_open_bytes(bytes.data(), bytes.size(), 0);
    ASSERT_NE(clip, nullptr) << ck_error_text();
    for (size_t f = 0; f < frames.size(); ++f) {
        ck_do_frame(clip);
        EXPECT_EQ(picture_of(clip), frames[f]) << "frame " << f;
        ck_next_frame(clip);
    }
    ck_close(clip);
}

// Offsets in the three-frame clip of 8 x 4 with a palette on frame 0.
constexpr size_t kFrame0 = 32;
// A frame starts with its own 4-byte size, so its first chunk lies at 36.
constexpr size_t kPaletteChunk = kFrame0 + 4;
// A chunk is a kind byte, a 4-byte size and then its data: 36 + 5 + 768 puts the picture chunk at
// 809.
constexpr size_t kPictureChunk = kPaletteChunk + 5 + 768;

// Overwrites two bytes in place, low byte first: 641 (0x0281) is stored as 0x81, 0x02. The string
// must already reach past at + 1.
void set16(std::string* s, size_t at, uint32_t v) {
    (*s)[at] = static_cast<char>(v & 0xFF);
    (*s)[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}
void set32(std::string* s, size_t at, uint32_t v) {
    set16(s, at, v & 0xFFFF);
    set16(s, at + 2, v >> 16);
}

TEST_F(ClipKit, DamagedClipsAreRefusedWithTheirReason) {
    TestClip t;
    t.frames = 3;
    const std::string good = t.bytes();
    // Guards the offsets above: if the encoder laid the clip out differently, the cases below
    // would damage the wrong bytes.
    ASSERT_EQ(static_cast<uint8_t>(good[kPictureChunk]), ck::kChunkPicture);
    const uint32_t frame_bytes = static_cast<uint32_t>(good.size() - 32);
    struct Case {
        const char* what;
        // A plain function pointer takes only lambdas without captures, hence the frame byte count
        // is passed as an argument.
        void (*damage)(std::string* s, uint32_t frame_bytes);
        // A part of the error text that is enough to tell this refusal from the others.
        const char* reason;
    };
    // Each case spoils one thing in a good clip, often by a single step past a limit: width 641,
    // height 481, palette value 64. The header fields touched are the version at 4, header size at
    // 6, width at 8, height at 10, frame count at 12, frame rate at 14, sound rate at 16, channels
    // at 20, bits at 21, reserved flags at 22 and the total of frame bytes at 24.
    const Case cases[] = {
        {"empty", [](std::string* s, uint32_t) { s->clear(); }, "an empty clip"},
        {"short", [](std::string* s, uint32_t) { s->resize(20); }, "shorter than a clip's header"},
        {"signature", [](std::string* s, uint32_t) { (*s)[0] = 'X'; }, "no VCLP signature"},
        {"version", [](std::string* s, uint32_t) { set16(s, 4, 2); }, "clip version 2"},
        {"header size", [](std::string* s, uint32_t) { set16(s, 6, 40); }, "a header of 40 bytes"},
        {"no width", [](std::string* s, uint32_t) { set16(s, 8, 0); }, "a frame size of 0x4"},
        {"too wide", [](std::string* s, uint32_t) { set16(s, 8, 641); }, "a frame size of 641x4"},
        {"too tall", [](std::string* s, uint32_t) { set16(s, 10, 481); }, "a frame size of 8x481"},
        {"no frames", [](std::string* s, uint32_t) { set16(s, 12, 0); }, "0 frames"},
        {"a frame more", [](std::string* s, uint32_t) { set16(s, 12, 4); }, "frame 3 of 4 is missing"},
        {"a frame less", [](std::string* s, uint32_t) { set16(s, 12, 2); }, "bytes after the last frame"},
        {"frame rate", [](std::string* s, uint32_t) { set16(s, 14, 99); }, "a frame rate of 99"},
        {"sound rate", [](std::string* s, uint32_t) { set32(s, 16, 3999); }, "sound of 3999 Hz"},
        {"sound channels", [](std::string* s, uint32_t) { set32(s, 16, 11025), (*s)[20] = 3, (*s)[21] = 16; },
         "3 channels"},
        {"flags", [](std::string* s, uint32_t) { set16(s, 22, 1); }, "reserved header fields"},
        {"frame bytes", [](std::string* s, uint32_t n) { set32(s, 24, n + 1); }, "the header says"},
        {"truncated",
         [](std::string* s, uint32_t n) {
             s->resize(s->size() - 3);
             // The total is lowered along with the cut; otherwise the header's count would be
             // refused first and the last frame's own size would go untested.
             set32(s, 24, n - 3);
         },
         "frame 2 says"},
        {"frame past the end", [](std::string* s, uint32_t) { set32(s, kFrame0, 0x7FFFFFFF); }, "frame 0 says"},
        {"chunk past its frame", [](std::string* s, uint32_t) { set32(s, kPictureChunk + 1, 100000); },
         "frame 0: a chunk of 100000 bytes"},
        {"short palette", [](std::string* s, uint32_t) { set32(s, kPaletteChunk + 1, 767); }, "one of 767 bytes"},
        {"palette value", [](std::string* s, uint32_t) { (*s)[kPaletteChunk + 5 + 10] = 64; },
         "a palette value above 63"},
        {"codes past the picture", [](std::string* s, uint32_t) { (*s)[kPictureChunk + 5] = 0x7F; },
         "pixel codes run past the picture"},
        {"changes on frame 0",
         [](std::string* s, uint32_t) { (*s)[kPictureChunk] = static_cast<char>(ck::kChunkDelta); },
         "frame 0: changes with no picture"},
        {"sound in a silent clip",
         [](std::string* s, uint32_t) { (*s)[kPictureChunk] = static_cast<char>(ck::kChunkSound); },
         "sound in a silent clip"},
        {"unknown chunk", [](std::string* s, uint32_t) { (*s)[kPictureChunk] = 9; }, "unknown kind 9"},
    };
    for (const Case& c : cases) {
        std::string bad = good;
        c.damage(&bad, frame_bytes);
        EXPECT_EQ(open(bad), nullptr) << c.what;
        EXPECT_EQ(ck_error(), CK_ERR_BAD_CLIP) << c.what;
        EXPECT_NE(std::string(ck_error_text()).find(c.reason), std::string::npos) << c.what << ": " << ck_error_text();
    }
    // The undamaged bytes still open after all the refusals, so it was the damage that was
    // refused.
    CkClip* clip = open(good);
    ASSERT_NE(clip, nullptr) << ck_error_text();
    ck_close(clip);
}

TEST_F(ClipKit, CodesThatEndInsideACodeAreRefused) {
    // A copy of 4 bytes with 2 left, a run without its colour.
    const uint8_t copy[] = {ck::kCopy + 3, 1, 2};
    const uint8_t run[] = {ck::kRun + 2};
    // With a null picture the codes are checked without being written. The last argument is the
    // number of pixels they may cover, 32 for an 8 x 4 frame.
    EXPECT_FALSE(ck::apply_codes(copy, sizeof copy, nullptr, 32));
    EXPECT_FALSE(ck::apply_codes(run, sizeof run, nullptr, 32));
    const uint8_t fits[] = {ck::kRunLong, 5};  // 32 pixels of 5: the whole picture
    uint8_t picture[32] = {};
    EXPECT_TRUE(ck::apply_codes(fits, sizeof fits, picture, 32));
    EXPECT_EQ(picture[31], 5);
    // The run of 32 is one pixel too long for a picture of 31.
    EXPECT_FALSE(ck::apply_codes(fits, sizeof fits, nullptr, 31));
}

TEST_F(ClipKit, FramesArePlacedOnTheScreenAndClippedToIt) {
    pc_screen_set_size(320, 200);
    // One row more than the visible 200 is filled, as a guard that shows writes past the bottom
    // edge.
    std::memset(pc_screen_pixels(), 0xEE, 320 * 201);
    TestClip t;
    CkClip* clip = open(t.bytes());
    ASSERT_NE(clip, nullptr);
    // Hanging over the top-left corner: its first two columns and first row
    // fall off the screen.
    ASSERT_EQ(ck_to_screen(clip, -2, -1, 320, pc_screen_pixels(), nullptr), CK_OK);
    ck_do_frame(clip);
    const std::vector<uint8_t> p = t.picture(0);
    // With the clip at (-2, -1), screen pixel (x, y) shows picture pixel (x + 2, y + 1), which
    // leaves 6 columns and 3 rows in view.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 6; ++x) EXPECT_EQ(pc_screen_pixels()[y * 320 + x], p[(y + 1) * 8 + x + 2]) << x << "," << y;
    // The first pixel right of the visible part, and below it the first one under it, keep the
    // fill.
    EXPECT_EQ(pc_screen_pixels()[6], 0xEE);
    EXPECT_EQ(pc_screen_pixels()[3 * 320], 0xEE);
    // Over the bottom-right corner: nothing is written past the screen.
    ck_to_screen(clip, 316, 198, 320, pc_screen_pixels(), nullptr);
    ck_next_frame(clip);
    ck_do_frame(clip);
    // At (316, 198) the screen's last pixel, (319, 199), shows column 3 of row 1, which is index 8
    // + 3 in a picture 8 wide.
    EXPECT_EQ(pc_screen_pixels()[199 * 320 + 319], t.picture(1)[8 + 3]);
    EXPECT_EQ(pc_screen_pixels()[200 * 320 + 316], 0xEE) << "written past the visible screen";
    ck_close(clip);
}

TEST_F(ClipKit, FramesWaitForTheirTimeOnTheKitsTimer) {
    TestClip t;
    t.frames = 3;
    CkClip* clip = open(t.bytes());
    ASSERT_NE(clip, nullptr);
    EXPECT_TRUE(ck_sound_timer_is_running()) << "opening a clip starts the timer";
    EXPECT_EQ(ck_wait(clip), 0) << "nothing to wait for before the first frame";
    // Each of 15 frames a second lasts 6 ticks of 90: 66.7 ms of virtual time.
    auto wait_ms = [&] {
        int ms = 0;
        // Time moves only when the test advances it, so the cap of 1000 ms ends the loop if a
        // frame never falls due.
        while (ck_wait(clip) && ms < 1000) {
            host_advance_us(1000);
            ++ms;
        }
        return ms;
    };
    ck_do_frame(clip);
    ck_next_frame(clip);
    const int first = wait_ms();
    EXPECT_GE(first, 60);
    EXPECT_LE(first, 75);
    ck_do_frame(clip);
    ck_next_frame(clip);
    // One tick lasts about 11.1 ms and a wait can begin partway through one, so the tolerance of
    // 12 ms allows for a tick either way.
    EXPECT_NEAR(wait_ms(), 67, 12);
    // The last frame keeps its time too before the clip starts again.
    ck_do_frame(clip);
    ck_next_frame(clip);
    EXPECT_EQ(clip->frame, 0);
    EXPECT_NEAR(wait_ms(), 67, 12);
    // Without the timer frames do not wait at all.
    ck_sound_timer_stop();
    ck_do_frame(clip);
    ck_next_frame(clip);
    EXPECT_EQ(ck_wait(clip), 0);
    ck_close(clip);
}

TEST_F(ClipKit, OpensFilesByTheirNameInAnyCaseWithinItsLimits) {
    TempDir dir;
    TestClip t;
    const std::string bytes = t.bytes();
    dir.write("video/Credits.Clp", bytes);
    // The -1 sets no limit on the file's size; the call further down gives one a byte too small.
    CkClip* clip = ck_open("video\\CREDITS.CLP", 0, -1);
    ASSERT_NE(clip, nullptr) << ck_error_text();
    ck_close(clip);
    EXPECT_EQ(ck_open("video\\NONE.CLP", 0, -1), nullptr);
    EXPECT_EQ(ck_error(), CK_ERR_MISSING);
    EXPECT_EQ(ck_open("video\\credits.clp", 0, static_cast<int32_t>(bytes.size() - 1)), nullptr);
    EXPECT_EQ(ck_error(), CK_ERR_TOO_LARGE);
    // The caller's memory: every block from its allocator goes back to it,
    // and a clip larger than its free space is not loaded.
    static int blocks = 0;
    // These are static because the hooks are lambdas without captures, which cannot reach ordinary
    // locals.
    static int64_t room = 1 << 20;
    ck_memory_hooks([](int32_t size) { return ++blocks, std::calloc(1, static_cast<size_t>(size)); },
                    [](void* p) { --blocks, std::free(p); }, [] { return room; });
    clip = ck_open("video\\credits.clp", 0, -1);
    ASSERT_NE(clip, nullptr);
    EXPECT_GT(blocks, 0);
    ck_close(clip);
    EXPECT_EQ(blocks, 0);
    // The palette alone takes 768 bytes, so the clip cannot fit in 100.
    room = 100;
    EXPECT_EQ(ck_open("video\\credits.clp", 0, -1), nullptr);
    EXPECT_EQ(ck_error(), CK_ERR_TOO_LARGE);
    // Puts the default allocator back, so that later clips do not go through this test's counters.
    ck_memory_hooks(nullptr, nullptr, nullptr);
}

// Adds a sound driver whose output the host captures, so that tests can measure what a clip sounds
// like.
class ClipSound : public ClipKit {
protected:
    void SetUp() override {
        // The base opens the host, which the capture and the driver need, and sets the clip kit up
        // without sound; the second ck_sound_setup below then hands it the driver.
        ClipKit::SetUp();
        host_audio_capture(true);
        ASSERT_EQ(sk_digi_init_system("drivers/", 0), SK_OK);
        startup.sample_rate = 44100;
        ASSERT_EQ(sk_digi_init_driver(SK_DIGI_HOST_OUTPUT, &hardware, &startup, &driver), SK_OK);
        ck_sound_setup(static_cast<int16_t>(driver), 90);
        // Throws away what was captured during the set-up, so that the first measurement starts
        // empty.
        host_audio_take();
    }
    // Undoes the set-up in reverse: the driver goes before its system, and the base comes last.
    void TearDown() override {
        sk_digi_uninit_driver(driver, 1, 1);
        sk_digi_uninit_system();
        host_audio_capture(false);
        ClipKit::TearDown();
    }
    // The mean of each channel over `seconds` of virtual time.
    std::pair<double, double> hear(double seconds) {
        host_advance_us(static_cast<uint64_t>(seconds * 1e6));
        // The driver is asked by hand to fill its output for the time just advanced, before the
        // samples are taken.
        startup.fill_routine();
        const std::vector<int16_t> s = host_audio_take();
        double l = 0, r = 0;
        // Samples alternate left and right, so each step takes a pair.
        for (size_t i = 0; i + 1 < s.size(); i += 2) l += s[i], r += s[i + 1];
        const double n = static_cast<double>(s.size() / 2);
        // With nothing captured the means are 0, which avoids a division by zero.
        return {n ? l / n : 0, n ? r / n : 0};
    }
    SkDigiHardware hardware;
    SkDigiStartup startup;
    int32_t driver = -1;
};

TEST_F(ClipSound, TheSoundPlaysFromTheFirstFrameAtItsVolumesUntilTheClipCloses) {
    TestClip t;
    t.frames = 30;  // two seconds
    t.audio_rate = 11025;
    t.channels = 2;
    t.bits = 16;
    CkClip* clip = open(t.bytes(), CK_FLAG_SOUND);
    ASSERT_NE(clip, nullptr) << ck_error_text();
    EXPECT_EQ(sk_digi_voices_playing(), 0) << "nothing plays before the first frame";
    ck_do_frame(clip);
    // A stereo clip plays as two voices, one for each channel.
    EXPECT_EQ(sk_digi_voices_playing(), 2);
    auto [l, r] = hear(0.5);
    // The test clip holds a steady level on each channel, so the mean gives that level with its
    // sign; opposite signs would reveal swapped sides.
    EXPECT_NEAR(l, 8000, 400);  // each channel on its own side
    EXPECT_NEAR(r, -8000, 400);
    // The left volume drops to 0 and the right stays at 127, so only the left side should fall
    // silent.
    ck_volume_pan(clip, CK_FLAG_SOUND, 0, 127);
    std::tie(l, r) = hear(0.2);
    EXPECT_NEAR(l, 0, 300);
    EXPECT_NEAR(r, -8000, 400);
    ck_close(clip);
    EXPECT_EQ(sk_digi_voices_playing(), 0);
    std::tie(l, r) = hear(0.2);
    EXPECT_EQ(l, 0);

    // An 8-bit mono clip, centred; without the sound flag it is silent.
    t.channels = 1;
    t.bits = 8;
    clip = open(t.bytes(), CK_FLAG_SOUND);
    ASSERT_NE(clip, nullptr) << ck_error_text();
    ck_do_frame(clip);
    std::tie(l, r) = hear(0.3);
    // A centred voice reaches each side at 0.7071 of its level, the square root of one half: 8000
    // becomes about 5657.
    EXPECT_NEAR(l, 8000 * 0.7071, 400);
    EXPECT_NEAR(r, 8000 * 0.7071, 400);
    ck_close(clip);
    // The same bytes as before; without the flag ck_do_frame starts no voice.
    clip = open(t.bytes(), 0);
    ck_do_frame(clip);
    EXPECT_EQ(sk_digi_voices_playing(), 0);
    ck_close(clip);
}

}  // namespace
