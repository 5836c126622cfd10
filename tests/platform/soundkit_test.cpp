// The sound kit heard headless: the mixer's levels, pan, pitch and loops, its
// handles, hostile samples and songs, and a song's end reaching the game's
// thread.
#include "platform/host/host.h"
#include "platform/soundkit/sk_internal.h"
#include "platform/soundkit/soundkit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Half a second of output at this rate is 22050 stereo frames, which is why the level checks can
// read up to frame 20000.
constexpr int kRate = 44100;

// Low byte first. Masking keeps the two's complement of a negative value: -2 becomes FE FF.
std::string le16(int v) { return std::string{static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)}; }
std::string le32(uint32_t v) { return le16(static_cast<int>(v & 0xFFFF)) + le16(static_cast<int>(v >> 16)); }

// The default data_size stands for the true size of `data`; another value is written as given, so
// a test can make the header claim more bytes than follow.
std::string wav(int rate, int bits, int channels, const std::string& data, uint32_t data_size = 0xFFFFFFFF) {
    std::string fmt = le16(1) + le16(channels) + le32(rate) + le32(rate * bits / 8) + le16(bits / 8) + le16(bits);
    // The 16 is the size of `fmt`: 2 + 2 + 4 + 4 + 2 + 2 bytes.
    std::string body = "WAVEfmt " + le32(16) + fmt + "data" +
                       le32(data_size == 0xFFFFFFFF ? static_cast<uint32_t>(data.size()) : data_size) + data;
    return "RIFF" + le32(static_cast<uint32_t>(body.size())) + body;
}

// n frames of one signed 16-bit value.
std::string constant16(int n, int value) {
    std::string s;
    for (int i = 0; i < n; ++i) s += le16(value);
    return s;
}

// The peak of 12000 stays well inside 16 bits, so the tone is not clipped before the mixer sees
// it.
std::string sine16(int n, double hz, int rate) {
    std::string s;
    for (int i = 0; i < n; ++i) s += le16(static_cast<int>(std::lrint(12000.0 * std::sin(2 * M_PI * hz * i / rate))));
    return s;
}

class SoundKit : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(host_open());
        host_audio_capture(true);
        ASSERT_EQ(sk_digi_init_system("drivers/", 0), SK_OK);
        // The wanted rate goes in before the driver is opened, and the same struct comes back with
        // the fill routine that hear() calls.
        startup.sample_rate = kRate;
        ASSERT_EQ(sk_digi_init_driver(SK_DIGI_HOST_OUTPUT, &hardware, &startup, &driver), SK_OK);
        ASSERT_NE(startup.fill_routine, nullptr);
        // Drops what was captured while opening, so the first hear() returns its own stretch of
        // sound.
        host_audio_take();
    }
    void TearDown() override {
        sk_digi_uninit_driver(driver, 1, 1);
        sk_digi_uninit_system();
        host_audio_capture(false);
    }
    // Lets `seconds` of virtual time pass and returns what was heard.
    std::vector<int16_t> hear(double seconds) {
        // The order matters: the clock moves first, the fill routine then mixes for the time
        // passed, and the take empties the capture for the next call.
        host_advance_us(static_cast<uint64_t>(seconds * 1e6));
        startup.fill_routine();
        return host_audio_take();
    }
    // The request points into `bytes` and copies nothing, so the string must outlive the use of
    // the request. Volume and pan keep the struct's defaults unless the caller sets them.
    SkSampleRequest request(const std::string& bytes, uint32_t flags = SK_SAMPLE_VOLUME | SK_SAMPLE_PAN) {
        SkSampleRequest r;
        r.data = reinterpret_cast<const uint8_t*>(bytes.data());
        r.length = static_cast<uint32_t>(bytes.size());
        r.format = SK_FORMAT_FILE;
        r.flags = flags;
        return r;
    }
    SkDigiHardware hardware;
    SkDigiStartup startup;
    int32_t driver = -1;
};

// Averages frames `from` up to but not including `to` of interleaved stereo, channel 0 being left.
// `to` must be above `from` and at most s.size() / 2.
double mean(const std::vector<int16_t>& s, int channel, size_t from, size_t to) {
    double sum = 0;
    for (size_t i = from; i < to; ++i) sum += s[2 * i + channel];
    return sum / static_cast<double>(to - from);
}

// Counts sign changes between neighbouring frames, zero counting as positive. A pure tone gives
// two a cycle, so 441 Hz gives 882 a second.
int crossings(const std::vector<int16_t>& s, int channel) {
    int n = 0;
    for (size_t i = 1; i < s.size() / 2; ++i) n += (s[2 * (i - 1) + channel] < 0) != (s[2 * i + channel] < 0);
    return n;
}

TEST_F(SoundKit, LevelsFollowVolumePanAndMaster) {
    // Half scale makes the expected values easy to derive: volume 0x4000 of 0x7FFF is about a
    // half, so 16384 becomes 8192, and the master level scales in the same way.
    const std::string bytes = wav(22050, 16, 1, constant16(22050, 16384));  // one second at half scale
    struct Case {
        uint32_t volume, pan, master;
        double left, right;
    } cases[] = {
        {0x7FFF, 0x0000, 0x7FFF, 16384, 0},
        {0x7FFF, 0xFFFF, 0x7FFF, 0, 16384},
        {0x7FFF, 0x8000, 0x7FFF, 11585, 11585},  // equal power: 0.7071 each
        {0x4000, 0x0000, 0x7FFF, 8192, 0},
        {0x7FFF, 0x0000, 0x4000, 8192, 0},
        {0, 0x8000, 0x7FFF, 0, 0},
    };
    for (const Case& c : cases) {
        SkSampleRequest r = request(bytes);
        r.volume = c.volume;
        r.pan = c.pan;
        ASSERT_EQ(sk_digi_set_master_volume(driver, c.master), SK_OK);
        const int32_t h = sk_digi_start_sample(driver, &r);
        ASSERT_GE(h, 0);
        // The sample lasts a second, so it is still sounding all through this half second.
        const std::vector<int16_t> s = hear(0.5);
        ASSERT_GE(s.size(), 2u * 20000);
        EXPECT_NEAR(mean(s, 0, 1000, 20000), c.left, 40) << c.volume << " " << c.pan << " " << c.master;
        EXPECT_NEAR(mean(s, 1, 1000, 20000), c.right, 40) << c.volume << " " << c.pan << " " << c.master;
        // Voices are mixed together, so this one has to stop before the next case is measured.
        sk_digi_stop_sample(driver, h);
    }
    // Set on a playing sample, the changes apply at once.
    SkSampleRequest r = request(bytes);
    const int32_t h = sk_digi_start_sample(driver, &r);
    sk_digi_set_master_volume(driver, 0x7FFF);
    sk_digi_set_pan(driver, h, 0xFFFF);
    // 0x2000 of 0x7FFF is about a quarter: 16384 becomes 4096, all of it on the right. The check
    // starts at frame 100, some 2 ms in, so a slow fade to the new levels would show.
    sk_digi_set_volume(driver, h, 0x2000);
    const std::vector<int16_t> s = hear(0.2);
    EXPECT_NEAR(mean(s, 0, 100, 8000), 0, 5);
    EXPECT_NEAR(mean(s, 1, 100, 8000), 4096, 40);
}

// Pitch is a 16.16 fixed-point ratio: 0x10000 is the recorded speed and 98304 is 1.5, so 882
// crossings become 1323. At double speed the two-second sample still lasts a second, longer than
// the half second heard.
TEST_F(SoundKit, PitchResamplesToTheOutputRate) {
    // 441 Hz recorded at 22050 Hz: 882 crossings a second at the recorded rate.
    const std::string bytes = wav(22050, 16, 1, sine16(22050 * 2, 441.0, 22050));
    for (const auto& [pitch, expected] : std::vector<std::pair<uint32_t, int>>{
             {0x10000, 882}, {0x20000, 1764}, {0x8000, 441}, {98304, 1323}}) {
        SkSampleRequest r = request(bytes, SK_SAMPLE_VOLUME | SK_SAMPLE_PAN | SK_SAMPLE_PITCH);
        r.pitch = pitch;
        r.volume = 0x7FFF;
        const int32_t h = sk_digi_start_sample(driver, &r);
        ASSERT_GE(h, 0);
        const std::vector<int16_t> s = hear(0.5);
        // Half a second was heard, hence the doubling; the tolerance of 6 allows three crossings
        // too many or too few.
        EXPECT_NEAR(crossings(s, 0) * 2, expected, 6) << pitch;
        sk_digi_stop_sample(driver, h);
    }
}

TEST_F(SoundKit, HandlesAreNeverReusedAndOneShotsEnd) {
    // Unsigned 8-bit sound rests at 0x80, so 0xC0 is a steady level above silence and the zero
    // checked at the end cannot come from the sample itself.
    const std::string bytes = wav(22050, 8, 1, std::string(2205, '\xC0'));  // 0.1 s of unsigned 8-bit
    SkSampleRequest r = request(bytes);
    EXPECT_NE(sk_digi_sample_done(driver, 12345), 0);  // never issued
    EXPECT_NE(sk_digi_sample_done(driver, -1), 0);
    const int32_t a = sk_digi_start_sample(driver, &r);
    ASSERT_GE(a, 0);
    EXPECT_EQ(sk_digi_sample_done(driver, a), 0);
    EXPECT_EQ(sk_digi_stop_sample(driver, a), SK_OK);
    EXPECT_NE(sk_digi_sample_done(driver, a), 0);
    const int32_t b = sk_digi_start_sample(driver, &r);  // the same voice again
    EXPECT_NE(b, a);
    // Stopping through the old handle must fail and also leave the new sample playing, which the
    // next line checks.
    EXPECT_NE(sk_digi_stop_sample(driver, a), SK_OK);  // the old handle reaches nothing
    EXPECT_EQ(sk_digi_sample_done(driver, b), 0);
    hear(0.05);
    EXPECT_EQ(sk_digi_sample_done(driver, b), 0);
    // This brings the time to 0.15 s, past the sample's 0.1 s, so the last part of the capture is
    // silence.
    const std::vector<int16_t> s = hear(0.1);
    EXPECT_NE(sk_digi_sample_done(driver, b), 0);  // played to its end
    EXPECT_EQ(sk_digi_voices_playing(), 0);
    EXPECT_EQ(s[s.size() - 2], 0);  // silence after it
}

TEST_F(SoundKit, LoopsRepeatAsAsked) {
    const std::string bytes = wav(22050, 16, 1, constant16(2205, 8000));  // 0.1 s
    SkSampleRequest forever = request(bytes, SK_SAMPLE_LOOP);
    forever.loop_count = SK_LOOP_FOREVER;
    SkSampleRequest twice = request(bytes, SK_SAMPLE_LOOP);
    twice.loop_count = 2;  // three plays in all
    const int32_t f = sk_digi_start_sample(driver, &forever);
    const int32_t t = sk_digi_start_sample(driver, &twice);
    // Three plays of 0.1 s end at 0.3 s: the sample is still going at 0.25 s and done at 0.35 s.
    hear(0.25);
    EXPECT_EQ(sk_digi_sample_done(driver, t), 0);
    hear(0.1);
    EXPECT_NE(sk_digi_sample_done(driver, t), 0);
    const std::vector<int16_t> s = hear(1.0);
    EXPECT_EQ(sk_digi_sample_done(driver, f), 0);
    // With neither volume nor pan flagged, the sample plays at full volume in the centre, 0.7071 a
    // side. The tolerance of 30 in 5657 is about half a percent, so gaps adding up to some 5 ms in
    // this second would fail.
    EXPECT_NEAR(mean(s, 0, 0, s.size() / 2), 8000 * 0.7071, 30);  // a steady level across the loop point
}

TEST_F(SoundKit, HostileSamplesStartNothing) {
    const std::string good = constant16(100, 1000);
    // The last case claims a chunk of 0xFFFFFFF0 bytes. Added to an offset in 32 bits that wraps:
    // 20 + 0xFFFFFFF0 gives 4, which would look in range.
    const std::string cases[] = {
        "",
        wav(22050, 16, 2, good),                      // stereo
        wav(22050, 12, 1, good),                      // 12 bits
        wav(0, 16, 1, good),                          // no rate
        wav(22050, 16, 1, ""),                        // no samples
        "RIFF" + le32(4) + "WAVE" + "fmt " + le32(0xFFFFFFF0) + std::string(16, '\0'),  // a chunk past the end
    };
    for (const std::string& c : cases) {
        SkSampleRequest r = request(c);
        EXPECT_EQ(sk_digi_start_sample(driver, &r), -1) << c.size();
    }
    SkSampleRequest other = request(good);
    other.format = 7;
    EXPECT_EQ(sk_digi_start_sample(driver, &other), -1);
    // A data chunk longer than the bytes plays what is there.
    const std::string short_data = wav(22050, 16, 1, good, 1000000);
    SkSampleRequest r = request(short_data);
    EXPECT_GE(sk_digi_start_sample(driver, &r), 0);
    // The 200 bytes present are 100 frames, under 5 ms. Had the claimed 1000000 bytes been
    // believed, the voice would still be playing after this.
    hear(0.1);
    EXPECT_EQ(sk_digi_voices_playing(), 0);
}

// ---- songs ------------------------------------------------------------------------------

std::string vlq(uint32_t v) {
    // Seven bits a byte, highest group first, with the top bit set on all but the last: 480
    // becomes 83 60, and 0 is a single zero byte.
    std::string s(1, static_cast<char>(v & 0x7F));
    while (v >>= 7) s.insert(s.begin(), static_cast<char>(0x80 | (v & 0x7F)));
    return s;
}

// MIDI files store numbers high byte first, the reverse of the wave helpers above.
std::string be32(uint32_t v) {
    return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                       static_cast<char>(v)};
}

std::string track(const std::string& events) { return "MTrk" + be32(static_cast<uint32_t>(events.size())) + events; }

// The tag and the header chunk take 14 bytes each, so the first track starts at byte 28; the
// hostile cases cut and patch by these offsets.
std::string song(const std::vector<std::string>& tracks, int division = 480, int format = 1) {
    std::string s = std::string("SKSONGDATA0100") + "MThd" + be32(6);
    s += std::string{0, static_cast<char>(format), 0, static_cast<char>(tracks.size()),
                     static_cast<char>(division >> 8), static_cast<char>(division & 0xFF)};
    for (const std::string& t : tracks) s += track(t);
    return s;
}

// The length is given because the bytes end in a zero, which would otherwise end the string early.
// The delta time before the event is left to the caller.
const std::string kEnd = std::string("\xFF\x2F\x00", 3);

// Tempo 250000 us a quarter (240 beats a minute) from the start; a note of
// one quarter at tick 0, then running status for a second note.
std::string two_notes() {
    // The tempo bytes 03 D0 90 are 250000.
    const std::string tempo = vlq(0) + std::string("\xFF\x51\x03\x03\xD0\x90", 6) + vlq(0) + kEnd;
    // The first note ends at tick 480, where the second begins and lasts 960 more. The end at tick
    // 1440 is three quarters of 0.25 s, or 0.75 s.
    const std::string notes = vlq(0) + std::string("\x90\x3C\x64", 3) + vlq(480) + std::string("\x3C\x00", 2) +
                              vlq(0) + std::string("\x3E\x64", 2) + vlq(960) + std::string("\x80\x3E\x00", 3) +
                              vlq(0) + kEnd;
    return song({tempo, notes});
}

TEST(SoundKitSong, ReadsTempoRunningStatusAndLength) {
    const std::string bytes = two_notes();
    SkSong parsed;
    std::string why;
    ASSERT_TRUE(sk_song_parse(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &parsed, &why)) << why;
    // Just the four note events are listed. The tempo sits in another track, yet it must set the
    // times of these notes.
    ASSERT_EQ(parsed.events.size(), 4u);
    EXPECT_EQ(parsed.events[1].status, 0x90);  // running status: a note-on of velocity 0
    EXPECT_EQ(parsed.events[1].b, 0);
    EXPECT_NEAR(parsed.events[1].seconds, 0.25, 1e-9);
    EXPECT_NEAR(parsed.events[3].seconds, 0.75, 1e-9);
    EXPECT_NEAR(parsed.seconds, 0.75, 1e-9);
}

TEST(SoundKitSong, HostileSongsAreRefused) {
    const std::string good_track = vlq(0) + std::string("\x90\x3C\x64", 3) + vlq(0) + kEnd;
    std::string past_end = song({good_track});
    // Skips the tag, the header chunk and "MTrk" to the top byte of the length, which then claims
    // over two billion bytes.
    past_end[14 + 14 + 4] = 0x7F;  // the track's length far past the bytes
    const std::string cases[] = {
        "",
        "SKSONGDATA0100",
        std::string("SKSONGDATA0099") + song({good_track}).substr(14),
        song({good_track}, 480, 2),                                          // format 2
        song({good_track}, 0),                                               // no division
        past_end,
        song({vlq(0) + std::string("\x3C\x64", 2) + kEnd}),                  // data without a status
        song({std::string("\xFF\xFF\xFF\xFF\x7F", 5) + std::string("\x90\x3C\x64", 3)}),  // a delta of five bytes
        song({vlq(0) + std::string("\x90\x3C", 2)}),                         // an event cut short
        song({vlq(0) + std::string("\xFF\x01\x7F", 3) + "ab"}),              // a meta event past its track
        song({good_track}).substr(0, 14 + 14 + 4),                           // fewer tracks than the header says
    };
    for (const std::string& c : cases) {
        SkSong parsed;
        // No place for the reason is given here, so a refusal has to cope with a null `why`.
        EXPECT_FALSE(sk_song_parse(reinterpret_cast<const uint8_t*>(c.data()), c.size(), &parsed, nullptr)) << c.size();
        SkSongDescriptor d{reinterpret_cast<const uint8_t*>(c.data()), static_cast<uint32_t>(c.size()), 0};
        int32_t handle = -1;
        EXPECT_EQ(sk_song_init(&d, nullptr, &handle), SK_ERR_BAD_SONG);
    }
}

// The end routine below captures nothing, so it reports through these two globals.
int32_t g_song_ended = -1;
int g_song_end_calls = 0;

TEST(SoundKitMidi, ASongPlaysAndItsEndReachesTheGameThread) {
    ASSERT_TRUE(host_open());
    if (sk_midi_soundfont_path().empty()) GTEST_SKIP() << "no General MIDI SoundFont installed";
    host_audio_capture(true);
    ASSERT_EQ(sk_midi_init_system("drivers/", 0), SK_OK);
    SkMidiHardware hw;
    SkMidiStartup startup;
    int32_t driver = -1;
    const int error = sk_midi_init_driver(SK_MIDI_GENERAL, &hw, &startup, &driver);
    if (error == SK_ERR_NO_SYNTH) {
        // The skip returns from the test at once, so the MIDI system is closed first.
        sk_midi_uninit_system();
        GTEST_SKIP() << "built without FluidSynth";
    }
    ASSERT_EQ(error, SK_OK) << sk_error_text(error);
    // The refused call has to leave `driver` as it was, since the first driver is closed through
    // it at the end.
    EXPECT_EQ(sk_midi_init_driver(0x1234, &hw, &startup, &driver), SK_ERR_NO_DRIVER);
    sk_song_set_end_routine([](int32_t s) {
        g_song_ended = s;
        ++g_song_end_calls;
    });
    const std::string bytes = two_notes();
    SkSongDescriptor d{reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<uint32_t>(bytes.size()), 0};
    uint32_t map[SK_TRACK_MAP_ENTRIES] = {};
    for (int i = 0; i < 16; ++i) map[i] = 0xFF;
    int32_t handle = -1;
    ASSERT_EQ(sk_song_init(&d, map, &handle), SK_OK);
    EXPECT_NEAR(sk_song_seconds(handle), 0.75, 1e-9);
    // Empties the capture, so the energy measured below is the song's own.
    host_audio_take();
    ASSERT_EQ(sk_song_start(handle), SK_OK);
    // The output is pumped here directly: time passes without the game's idle.
    host_advance_us(500000);
    host_audio_pump();
    std::vector<int16_t> s = host_audio_take();
    double energy = 0;
    // Summed as double because a single square can reach 2^30, and a few of those overflow an int.
    // The threshold of 1000 is a root mean square of about 32.
    for (int16_t v : s) energy += static_cast<double>(v) * v;
    EXPECT_GT(energy / static_cast<double>(s.size()), 1000.0) << "the notes are heard";
    EXPECT_EQ(sk_song_is_playing(handle), 1);
    // Brings the time to 1 s, past the song's 0.75 s. The song has stopped, but its end routine
    // waits for host_idle().
    host_advance_us(500000);
    host_audio_pump();
    EXPECT_EQ(sk_song_is_playing(handle), 0);
    EXPECT_EQ(g_song_end_calls, 0);  // not from the output's side
    host_idle();
    EXPECT_EQ(g_song_end_calls, 1);
    EXPECT_EQ(g_song_ended, handle);
    host_idle();
    EXPECT_EQ(g_song_end_calls, 1);  // once
    EXPECT_EQ(sk_song_uninit(handle), SK_OK);
    EXPECT_EQ(sk_song_start(handle), SK_ERR_BAD_HANDLE);
    sk_song_set_end_routine(nullptr);
    EXPECT_EQ(sk_midi_uninit_driver(driver, 1), SK_OK);
    EXPECT_EQ(sk_midi_uninit_system(), SK_OK);
    host_audio_capture(false);
}

}  // namespace
