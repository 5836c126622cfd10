// Sound configuration, digital sound, game sound effects and MIDI music, on
// the headless host's mixer.
#include "devices/snd.h"

#include "3d_world/object.h"
#include "core/err.h"
#include "core/options.h"
#include "core/res.h"
#include "core/script.h"
#include "devices/clock.h"
#include "devices/snd_carddb.h"
#include "devices/snd_midi.h"
#include "platform/host/host.h"
#include "support/exit_hook.h"
#include "support/res_builder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

std::string le16(int v) { return std::string{static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)}; }
std::string le32(uint32_t v) { return le16(static_cast<int>(v & 0xFFFF)) + le16(static_cast<int>(v >> 16)); }

// A WAV file of `seconds` of one 16-bit value at 22050 Hz.
std::string wav(double seconds, int value = 16000) {
    std::string data;
    for (int i = 0; i < static_cast<int>(seconds * 22050); ++i) data += le16(value);
    std::string body = "WAVEfmt " + le32(16) + le16(1) + le16(1) + le32(22050) + le32(44100) + le16(2) + le16(16) +
                       "data" + le32(static_cast<uint32_t>(data.size())) + data;
    return "RIFF" + le32(static_cast<uint32_t>(body.size())) + body;
}

struct Sound {
    std::string name;
    int priority = 5;
    bool loop = false;
    bool variable = false;
    int percent = 100;
    int kind = 1;
    double seconds = 1.0;
    std::string raw = "";  // the entry's bytes as they stand, when given
};

std::string digi(const Sound& s) {
    std::string h = le16(s.priority) + le16(0) + le32(s.loop) + le32(s.variable) + le32(s.percent) + le32(0) +
                    le32(s.kind) + std::string(8, '\0');
    return h + wav(s.seconds);
}

std::string section(const std::vector<std::string>& names) {
    std::string s = le16(static_cast<int>(names.size()));
    for (const std::string& n : names) s += le16(static_cast<int>(n.size())) + n;
    return s;
}

std::string song_bytes(bool loop) {
    // One quarter note at 120 beats a minute: half a second.
    std::string track = std::string("\x00\x90\x3C\x64", 4) + std::string("\x83\x60\x80\x3C\x00", 5) +
                        std::string("\x00\xFF\x2F\x00", 4);
    std::string smf = std::string("MThd") + std::string("\0\0\0\x06\0\0\0\x01\x01\xE0", 10) + "MTrk" +
                      std::string{0, 0, 0, static_cast<char>(track.size())} + track;
    return le32(loop ? 1 : 0) + "SKSONGDATA0100" + smf;
}

WorldObject at(double x, double y, double z) {
    WorldObject o;
    o.position = {x, y, z};
    o.up = {0, 1, 0};
    o.forward = {0, 0, 1};
    return o;
}

class SndTest : public testing::Test {
protected:
    TempDir dir;
    Options options{};
    std::vector<Sound> sounds;

    void SetUp() override {
        ASSERT_TRUE(host_open());
        script_init();
        ASSERT_EQ(res_init(300, 1 << 26), 1);
        options.sound_effects = 1;
        options.music = 1;
        options.sound_volume = 1.0f;
        options.music_volume = 1.0f;  // the songs play at their full loudness
        for (int i = 0; i <= 10; ++i) sounds.push_back({"P" + std::to_string(i)});
        sounds.push_back({"LOW", 3});
        sounds.push_back({"HIGH", 9});
        sounds.push_back({"SHORT", 5, false, false, 100, 1, 0.05});
        sounds.push_back({"LOOP", 1, true, true, 100});
        sounds.push_back({"POS", 5, false, false, 100, 3});
        sounds.push_back({"POSR", 5, false, false, 100, 1});
        sounds.push_back({"POSN", 5, false, false, 100, 1});
        sounds.push_back({"POSF", 5, false, false, 100, 1});
        sounds.push_back({"LONE", 5, false, false, 100, 3});  // no companions
        sounds.push_back({"AWAY", 5, false, false, 100, 2});
        write_config("1 220 5 1 0 330 1 22050 0");
    }
    void TearDown() override {
        snd_shutdown();
        res_shutdown();
        script_shutdown();
        clock_stop();
        host_audio_capture(false);
    }
    void write_config(const std::string& text) { dir.write("sndcfg.cfg", text); }
    // The sample game's way: a RES file with the sounds, their section, and
    // whatever else the test adds; then sound starts.
    void start(ResBuilder extra = ResBuilder()) {
        ResBuilder b = extra;
        std::vector<std::string> names;
        for (const Sound& s : sounds) {
            b.add(s.name, RES_DIGI_SOUND, s.raw.empty() ? digi(s) : s.raw);
            names.push_back(s.name);
        }
        b.add("Sect_GameSounds", RES_SECTION, section(names));
        dir.write("snd.res", b.build());
        ASSERT_EQ(res_add_file("snd.res"), 1) << log();
        host_audio_capture(true);
        ASSERT_EQ(snd_init(&options), 1) << log();
        host_audio_take();
    }
    std::string log() {
        err_log_close();
        return dir.read("Disp_Err.err");
    }
    // Lets time pass (the timer service pumps the mixer) and returns what was heard.
    std::vector<int16_t> hear(double seconds) {
        host_advance_us(static_cast<uint64_t>(seconds * 1e6));
        return host_audio_take();
    }
    int playing_count() {
        int n = 0;
        for (int i = 0; i < SND_CHANNELS; ++i) n += snd_channel(i)->in_use;
        return n;
    }
};

double rms(const std::vector<int16_t>& s, int channel) {
    double sum = 0;
    for (size_t i = channel; i < s.size(); i += 2) sum += static_cast<double>(s[i]) * s[i];
    return std::sqrt(sum / std::max<size_t>(1, s.size() / 2));
}

TEST(SndValues, KitValuesAndMixWeights) {
    for (const auto& [x, want] : std::vector<std::pair<double, uint32_t>>{
             {0.0, 32768}, {64.0, 98304}, {120.0, 262144}, {1e9, 262144}, {NAN, 262144}})
        EXPECT_EQ(snd_pitch_value(x), want) << x;
    EXPECT_EQ(snd_volume_value(50, 0.5), 8191u);
    EXPECT_EQ(snd_volume_value(100, 2.0), 32767u);
    EXPECT_EQ(snd_volume_value(100, -1.0), 0u);
    EXPECT_EQ(snd_music_volume_value(0.0), 127);
    EXPECT_EQ(snd_music_volume_value(0.5), 95);
    EXPECT_EQ(snd_music_volume_value(1.0), 63);

    struct Case {
        int b;
        float front, rear, near, far, up;
        int near_pan, far_pan;
    } cases[] = {
        {0, 89.0f / 180, 0, 0, 89.0f / 180, 1.0f / 180, 0xFFFF, 0},
        {-45, 89.0f / 360, 0, 89.0f / 360, 89.0f / 360, 1.0f / 180, 0, 0xFFFF},
        {135, 0, 89.0f / 360, 89.0f / 360, 89.0f / 360, 1.0f / 180, 0xFFFF, 0},
        {90, 0, 0, 89.0f / 180, 0, 1.0f / 180, 0xFFFF, 0},
    };
    for (const Case& c : cases) {
        SoundMix m{};
        snd_mix_weights(&m, c.b, 1, 0);
        EXPECT_FLOAT_EQ(m.entry[MIX_FRONT].weight, c.front) << c.b;
        EXPECT_FLOAT_EQ(m.entry[MIX_REAR].weight, c.rear) << c.b;
        EXPECT_FLOAT_EQ(m.entry[MIX_NEAR].weight, c.near) << c.b;
        EXPECT_FLOAT_EQ(m.entry[MIX_FAR].weight, c.far) << c.b;
        EXPECT_FLOAT_EQ(m.entry[MIX_UP].weight, c.up) << c.b;
        EXPECT_FLOAT_EQ(m.entry[MIX_DOWN].weight, 0) << c.b;
        EXPECT_EQ(m.entry[MIX_NEAR].pan, c.near_pan) << c.b;
        EXPECT_EQ(m.entry[MIX_FAR].pan, c.far_pan) << c.b;
        EXPECT_EQ(m.entry[MIX_FRONT].pan, 0x8000);
    }
    SoundMix silent{};
    snd_mix_weights(&silent, 0, 1, 125);  // clamped to 100: silent
    EXPECT_FLOAT_EQ(silent.entry[MIX_FRONT].weight, 0);

    EXPECT_EQ(snd_distance_value(16000.0, 0), 1);
    EXPECT_EQ(snd_distance_value(80000.0, 0), 125);
    EXPECT_EQ(snd_distance_value(16000.0, 3), -2);
    EXPECT_EQ(snd_distance_value(1e12, 0), 1000000);  // thousands of units: no overflow
    EXPECT_EQ(snd_distance_value(NAN, 0), 1000000);

    // Bearings: right of the listener is positive (the 3D kit's right is up x forward).
    const SoundListener l{{0, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    EXPECT_EQ(snd_bearing({0, 0, 10}, l), 0);    // ahead
    EXPECT_EQ(snd_bearing({0, 0, -10}, l), 0);   // behind
    EXPECT_EQ(snd_bearing({0, 10, 0}, l), 0);    // above
    EXPECT_NEAR(snd_bearing({10, 0, 0}, l), 90, 0.1);
    EXPECT_NEAR(snd_bearing({-10, 3, 10}, l), -45, 0.1);
}

TEST_F(SndTest, ConfigurationFile) {
    struct Case {
        const char* text;
        uint32_t device, midi, midi_port;
        int32_t port, irq, dma, driver, rate;
    } cases[] = {
        {"E016 220 7 1 A002 330 1 11025 0", 0xE016, 0xA002, 0x330, 220, 7, 1, 1, 11025},
        {"2 240", 2, 0xA002, 0x330, 240, 7, 1, 1, 11025},  // the rest kept
        {"x 1 2 3", 0, 0xA002, 0x330, 240, 7, 1, 1, 11025},  // the device cleared first
    };
    SoundConfig config{};
    for (const Case& c : cases) {
        write_config(c.text);
        snd_read_config(&config);
        EXPECT_EQ(config.digital_device, c.device) << c.text;
        EXPECT_EQ(config.midi_driver, c.midi) << c.text;
        EXPECT_EQ(config.midi_port, c.midi_port) << c.text;
        EXPECT_EQ(config.port, c.port) << c.text;
        EXPECT_EQ(config.irq, c.irq) << c.text;
        EXPECT_EQ(config.dma, c.dma) << c.text;
        EXPECT_EQ(config.digital_driver, c.driver) << c.text;
        EXPECT_EQ(snd_sample_rate, c.rate) << c.text;
    }
    std::remove("sndcfg.cfg");
    snd_read_config(&config);
    EXPECT_EQ(config.digital_device, 0u);
    EXPECT_EQ(config.midi_driver, 0u);
    // No file: no sound, no music, and no message.
    EXPECT_EQ(snd_init(&options), 0);
    EXPECT_EQ(snd_is_up(), 0);
    EXPECT_EQ(snd_play("P0"), 0);
    EXPECT_EQ(log(), "");
}

TEST_F(SndTest, MasterVolumeAndFades) {
    start();
    EXPECT_EQ(snd_digital_init(snd_config()), 0);  // enabled already: nothing changes
    ASSERT_EQ(snd_set_master_volume(0.5), 1);
    EXPECT_EQ(snd_master_volume(), 16383u);
    ASSERT_EQ(snd_set_master_volume(1.0), 1);
    const struct {
        float x;
        uint32_t master;
    } steps[] = {{0.95f, 31128}, {0.86f, 31128}, {0.80f, 26213}, {0.05f, 1638}, {1.0f, 32767}};
    for (const auto& s : steps) {
        EXPECT_EQ(snd_effects_fade(s.x), 1);
        EXPECT_EQ(snd_master_volume(), s.master) << s.x;
    }
    EXPECT_EQ(snd_effects_fade(1.5f), 0);
    snd_digital_disable();
    EXPECT_EQ(snd_set_master_volume(0.3), 0);
    EXPECT_EQ(snd_digital_fade(0.3f), 0);
    snd_digital_enable();
}

TEST_F(SndTest, ChannelsByPriority) {
    start();
    // Eleven of equal priority: the eleventh takes the channel of the first.
    for (int i = 0; i <= 10; ++i) EXPECT_EQ(snd_play(("P" + std::to_string(i)).c_str()), 1);
    EXPECT_EQ(snd_is_playing("P0"), 0);
    for (int i = 1; i <= 10; ++i) EXPECT_EQ(snd_is_playing(("P" + std::to_string(i)).c_str()), 1) << i;
    // Less important than all ten: nothing plays, and it still says 1.
    EXPECT_EQ(snd_play("LOW"), 1);
    EXPECT_EQ(snd_is_playing("LOW"), 0);
    EXPECT_EQ(playing_count(), 10);
    // More important: takes the oldest of the least important.
    EXPECT_EQ(snd_play("HIGH"), 1);
    EXPECT_EQ(snd_is_playing("HIGH"), 1);
    EXPECT_EQ(snd_is_playing("P1"), 0);
    // The used list runs from the least important, oldest first.
    std::vector<int> priorities;
    for (int i = snd_used_head(); i >= 0; i = snd_channel(i)->next) priorities.push_back(snd_channel(i)->priority);
    EXPECT_EQ(priorities, (std::vector<int>{5, 5, 5, 5, 5, 5, 5, 5, 5, 9}));
    // Names without a sound, or of another type, play nothing.
    EXPECT_EQ(snd_play("NOSUCH"), 0);
    EXPECT_EQ(snd_play("Sect_GameSounds"), 0);
    snd_stop_all();
    EXPECT_EQ(playing_count(), 0);
    // A sound that has finished is reaped.
    EXPECT_EQ(snd_play("SHORT"), 1);
    EXPECT_EQ(snd_is_playing("SHORT"), 1);
    hear(0.2);
    EXPECT_EQ(snd_is_playing("SHORT"), 0);
    EXPECT_EQ(playing_count(), 0);
    // Switched off, nothing plays; switched on, the stopped channels are reaped.
    snd_play("P3");
    snd_effects_off();
    EXPECT_EQ(snd_play("P4"), 1);
    EXPECT_EQ(playing_count(), 1);
    snd_effects_on();
    snd_reap_finished();
    EXPECT_EQ(playing_count(), 0);
    options.sound_effects = 0;  // read live
    EXPECT_EQ(snd_play("P4"), 0);
}

TEST_F(SndTest, LoopSlotLifeCycle) {
    start();
    const WorldObject listener = at(0, 0, 0);
    const double near[3] = {0, 0, 0}, mid[3] = {0, 0, std::sqrt(50000.0)}, far[3] = {0, 0, 400};
    EXPECT_EQ(snd_loop_update("P0", 1.0, 0, 1, 1, near, 0, 0, &listener), 0);  // not a looping sound
    EXPECT_EQ(snd_loop_count(), 0);
    ASSERT_EQ(snd_loop_update("LOOP", 1.0, 64.0, 1, 1, mid, 1, 0, &listener), 1);
    const LoopSlot* slot = snd_loop_slot(0);
    EXPECT_EQ(snd_loop_count(), 1);
    EXPECT_EQ(slot->active, 1);
    EXPECT_DOUBLE_EQ(slot->volume, 0.75);  // half of the distance fade at d^2 = 50,000
    EXPECT_DOUBLE_EQ(slot->pitch, 64.0);
    const int channel = slot->channel;
    EXPECT_EQ(snd_loop_update("LOOP", 1.0, 0, 1, 0, near, 1, 0, &listener), 1);
    EXPECT_EQ(slot->channel, channel);  // refreshed, not started again
    EXPECT_DOUBLE_EQ(slot->volume, 1.0);
    // Out of range: stopped at the frame's update, still reserved.
    snd_update_positional();
    EXPECT_EQ(snd_loop_update("LOOP", 1.0, 0, 1, 0, far, 1, 0, &listener), 0);
    EXPECT_EQ(slot->active, 1);
    snd_update_positional();
    EXPECT_EQ(slot->active, 0);
    EXPECT_EQ(slot->channel, -1);
    EXPECT_EQ(snd_loop_count(), 1);
    EXPECT_EQ(playing_count(), 0);
    EXPECT_EQ(snd_loop_update("LOOP", 1.0, 0, 1, 0, near, 1, 0, &listener), 1);
    EXPECT_EQ(slot->active, 1);
    // Two sources of one loop in a frame (a cycle and its team-mate's, of one
    // cycle script): the far one neither stops it nor makes it softer.
    for (int frame = 0; frame < 3; ++frame) {
        snd_update_positional();
        EXPECT_EQ(snd_loop_update("LOOP", 0.8, 0, 1, 0, near, 0, 0, &listener), 1);
        EXPECT_EQ(snd_loop_update("LOOP", 0.8, 0, 1, 0, far, 1, 0, &listener), 0);
        EXPECT_EQ(snd_loop_update("LOOP", 0.8, 0, 1, 0, mid, 1, 0, &listener), 1);
        EXPECT_DOUBLE_EQ(slot->volume, 0.8);
    }
    snd_update_positional();
    EXPECT_EQ(slot->active, 1);
    EXPECT_EQ(slot->channel, channel);
    // Another sound takes the loop's channel over: the slot notices and starts again.
    for (int i = 0; i < 10; ++i) snd_play("HIGH");
    EXPECT_EQ(playing_count(), 10);
    EXPECT_EQ(snd_loop_update("LOOP", 0.5, 0, 1, 0, near, 0, 0, &listener), 0);  // no channel for it now
    EXPECT_EQ(slot->active, 0);
    snd_stop_all();
    EXPECT_EQ(snd_loop_update("LOOP", 0.5, 0, 1, 0, near, 0, 0, &listener), 1);
    EXPECT_EQ(slot->active, 1);
    EXPECT_EQ(snd_channel(slot->channel)->sound->handle, res_find("LOOP"));
    // Stop: once, then the slot is inactive; stop all unreserves.
    EXPECT_EQ(snd_loop_stop("LOOP"), 1);
    EXPECT_EQ(snd_loop_stop("LOOP"), 0);
    EXPECT_EQ(snd_loop_count(), 1);
    EXPECT_EQ(snd_loop_stop_all(), 1);
    EXPECT_EQ(snd_loop_count(), 0);
    EXPECT_EQ(snd_loop_slot(0)->handle, RES_NONE);
}

TEST_F(SndTest, PositionalSoundsAreHeardOnTheSideOfTheirSource) {
    start();
    WorldObject listener = at(0, 0, 0);
    const double right[3] = {100, 0, 0}, left[3] = {-100, 0, 0};
    for (const auto& [source, louder] : std::vector<std::pair<const double*, int>>{{right, 1}, {left, 0}}) {
        ASSERT_EQ(snd_play_at("POS", 1.0, 0, source, 0, 0, &listener), 1);
        const int c = snd_used_head();
        ASSERT_GE(c, 0);
        EXPECT_EQ(snd_channel(c)->positional, 1);
        const std::vector<int16_t> s = hear(0.3);
        EXPECT_GT(rms(s, louder), 4 * rms(s, 1 - louder)) << louder;
        snd_stop_all();
    }
    // The source moves away after the start: the mix keeps the place it was
    // given, so a source that is gone is never read.
    {
        auto* moving = new double[3]{0, 0, 50};
        ASSERT_EQ(snd_play_at("POS", 1.0, 0, moving, 0, 0, &listener), 1);
        delete[] moving;
        snd_update_positional();
        EXPECT_GT(rms(hear(0.1), 0), 100);
        snd_stop_all();
    }
    // A positional sound without companions plays its main sample alone; one
    // without a place plays plain.
    EXPECT_EQ(snd_play_at("LONE", 1.0, 0, right, 0, 0, &listener), 1);
    EXPECT_EQ(snd_is_playing("LONE"), 1);
    snd_update_positional();
    EXPECT_EQ(snd_play_at("POS", 1.0, 0, nullptr, 0, 0, &listener), 1);
    EXPECT_EQ(snd_channel(snd_used_head())->positional, 1);  // LONE, the older
    EXPECT_EQ(playing_count(), 2);
    // Kind 2 plays nothing; out of range, a plain sound is not played.
    snd_stop_all();
    EXPECT_EQ(snd_play_at("AWAY", 1.0, 0, right, 1, 0, &listener), 1);
    EXPECT_EQ(playing_count(), 0);
    const double far[3] = {0, 0, 400};
    EXPECT_EQ(snd_play_at("P0", 1.0, 0, far, 1, 0, &listener), 0);
    EXPECT_EQ(snd_play_at("P0", 1.0, 0, far, 0, 0, &listener), 1);
    // No channel for a positional sound: its mix is not kept (nor leaked).
    snd_stop_all();
    for (int i = 0; i < SND_CHANNELS; ++i) snd_play("HIGH");
    EXPECT_EQ(snd_play_at("POS", 1.0, 0, right, 0, 0, &listener), 1);
    EXPECT_EQ(snd_is_playing("POS"), 0);
    snd_stop_all();
    // Far beyond every range, a positional sound is silent and nothing overflows.
    const double very_far[3] = {1e7, 0, 0};
    EXPECT_EQ(snd_play_at("POS", 1.0, 0, very_far, 1, 0, &listener), 1);
    snd_update_positional();
}

TEST_F(SndTest, HostileSoundResources) {
    Sound cut{"CUT"};
    cut.raw = std::string(20, '\x05');
    Sound junk{"JUNK"};
    junk.raw = digi(junk).substr(0, 32) + "RIFF" + le32(0xFFFFFFF0) + "WAVEfmt " + le32(0xFFFFFF00);
    sounds.push_back(cut);
    sounds.push_back(junk);
    ResBuilder extra;
    extra.add("STRAY", RES_DIGI_SOUND, digi({"STRAY"}));  // not listed in the section
    start(extra);
    EXPECT_EQ(res_open("STRAY", nullptr), nullptr);
    EXPECT_EQ(snd_play("STRAY"), 0);
    EXPECT_EQ(snd_play("CUT"), 0);
    EXPECT_NE(log().find("Error in Sound: CUT: a digital sound of 20 bytes is shorter than its header"),
              std::string::npos);
    EXPECT_EQ(snd_play("JUNK"), 1);  // its samples are refused by the kit: nothing plays
    EXPECT_EQ(playing_count(), 0);
    EXPECT_EQ(snd_play("P0"), 1);
    EXPECT_EQ(playing_count(), 1);
}

TEST_F(SndTest, ShutDownBeforeTheResourceManager) {
    start();
    const WorldObject listener = at(0, 0, 0);
    const double source[3] = {10, 0, 10};
    snd_play_at("POS", 1.0, 0, source, 0, 0, &listener);
    snd_loop_update("LOOP", 1.0, 1.0, 1, 1, source, 0, 0, &listener);
    // A sound some other holder keeps outlives the sound module safely.
    ASSERT_NE(res_open("P0", nullptr), nullptr);
    EXPECT_EQ(snd_shutdown(), 1);
    EXPECT_EQ(snd_shutdown(), 0);
    EXPECT_EQ(snd_play("P1"), 0);
    // Started again over the same resources.
    ASSERT_EQ(snd_init(&options), 1) << log();
    EXPECT_EQ(snd_play("P1"), 1);
    EXPECT_EQ(snd_shutdown(), 1);
    res_release("P0");
    res_shutdown();  // reaches the entries the sound module let go of
}

// ---- music ------------------------------------------------------------------------------

class SndMusicTest : public SndTest {
protected:
    void SetUp() override {
        SndTest::SetUp();
        if (sk_midi_soundfont_path().empty()) GTEST_SKIP() << "no General MIDI SoundFont installed";
        write_config("1 220 5 1 A001 330 1 22050 0");
    }
    void start_music() {
        ResBuilder b;
        b.add("SONG_A", RES_MIDI, song_bytes(true));
        b.add("SONG_B", RES_MIDI, song_bytes(false));
        b.add("TINY", RES_MIDI, "ab");
        b.add("NOTSMF", RES_MIDI, le32(0) + "SKSONGDATA0100MThdxx");
        b.text("BANK", "a sample bank");
        b.text("MELODIC_INSTRUMENTS", "melodic");
        b.text("DRUM_INSTRUMENTS", "drums");
        start(b);
        if (!snd_midi_is_up() && log().find("no MIDI synthesizer") != std::string::npos) GTEST_SKIP();
        ASSERT_EQ(snd_midi_is_up(), 1) << log();
    }
    int uses(const char* name) {
        ResEntry* e = nullptr;
        res_get(name, &e);
        return e ? res_use_count(e) : -1;
    }
    void idle() {
        hear(0.0);
        host_idle();
    }
};

TEST_F(SndMusicTest, SongsBanksAndTheMusicSwitch) {
    start_music();
    EXPECT_EQ(uses("MELODIC_INSTRUMENTS"), 0);  // only FM cards get the instrument banks
    EXPECT_EQ(snd_load_sample_bank_checked("BANK"), 1);
    EXPECT_EQ(uses("BANK"), 1);
    ASSERT_EQ(snd_play_music("SONG_A"), 1);
    EXPECT_EQ(snd_music_current()->handle, res_find("SONG_A"));
    EXPECT_EQ(uses("SONG_A"), 1);
    EXPECT_EQ(snd_stop_music("SONG_B"), 0);  // not the current song: the bank stays
    EXPECT_EQ(uses("BANK"), 1);
    // Another song replaces the current one, which lets go of its use.
    ASSERT_EQ(snd_play_music("SONG_B"), 1);
    EXPECT_EQ(uses("SONG_A"), 0);
    EXPECT_EQ(uses("SONG_B"), 1);
    ASSERT_EQ(snd_play_music("SONG_B"), 1);  // again: still one use
    EXPECT_EQ(uses("SONG_B"), 1);
    // Music off twice counts once; one music on restarts the song.
    snd_music_off();
    snd_music_off();
    EXPECT_EQ(snd_music_pause_count(), 1);
    EXPECT_EQ(sk_song_is_playing(snd_music_current()->song), 0);
    EXPECT_EQ(snd_play_music("SONG_A"), 0);  // music is off
    snd_music_on();
    EXPECT_EQ(snd_music_pause_count(), 0);
    EXPECT_EQ(sk_song_is_playing(snd_music_current()->song), 1);
    // Hostile songs are refused and hold nothing.
    EXPECT_EQ(snd_play_music("TINY"), 0);
    EXPECT_EQ(snd_play_music("NOTSMF"), 0);
    EXPECT_EQ(uses("SONG_B"), 1);
    const std::string text = log();
    EXPECT_NE(text.find("Error in MIDI: TINY: a song of 2 bytes"), std::string::npos) << text;
    EXPECT_NE(text.find("Error in MIDI: NOTSMF: not a song of the kit's format"), std::string::npos) << text;
    EXPECT_EQ(snd_stop_music("SONG_B"), 1);
    EXPECT_EQ(uses("SONG_B"), 0);
    EXPECT_EQ(uses("BANK"), 0);
    EXPECT_EQ(snd_music_bank(), RES_NONE);
}

TEST_F(SndMusicTest, TheEndOfASongReachesTheGame) {
    start_music();
    snd_load_sample_bank_checked("BANK");
    ASSERT_EQ(snd_play_music("SONG_B"), 1);  // half a second, not looping
    hear(1.0);
    EXPECT_NE(snd_music_current(), nullptr);  // not told from the mixer's side
    idle();
    EXPECT_EQ(snd_music_current(), nullptr);
    EXPECT_EQ(uses("SONG_B"), 0);
    EXPECT_EQ(uses("BANK"), 0);
    ASSERT_EQ(snd_play_music("SONG_A"), 1);  // looping
    hear(0.8);
    idle();
    hear(0.8);
    idle();
    ASSERT_NE(snd_music_current(), nullptr);
    EXPECT_EQ(sk_song_is_playing(snd_music_current()->song), 1);
    const std::vector<int16_t> s = hear(0.3);
    EXPECT_GT(rms(s, 0), 100);  // heard
}

TEST_F(SndMusicTest, StartUpPaths) {
    // FM cards get both instrument banks.
    write_config("1 220 5 1 A002 330 1 22050 0");
    start_music();
    EXPECT_EQ(uses("MELODIC_INSTRUMENTS"), 1);
    EXPECT_EQ(uses("DRUM_INSTRUMENTS"), 1);
    EXPECT_EQ(snd_midi_init(snd_config()), 0);
    EXPECT_NE(log().find("Error in MIDI: MIDI already active."), std::string::npos);
    snd_shutdown();
    EXPECT_EQ(uses("MELODIC_INSTRUMENTS"), 0);
    // A card the kit does not know: logged and printed, effects go on.
    write_config("1 220 5 1 1234 330 1 22050 0");
    testing::internal::CaptureStdout();
    ASSERT_EQ(snd_init(&options), 1);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(snd_midi_is_up(), 0);
    EXPECT_EQ(snd_play("P0"), 1);
    EXPECT_EQ(out, "sk_midi_init_driver returned: no driver of that id \n");
    EXPECT_NE(log().find("Error in MIDI: sk_midi_init_driver returned: no driver of that id \n"), std::string::npos);
    // Music on with MIDI never started sends no bank.
    snd_music_on();
    EXPECT_EQ(snd_load_sample_bank("BANK"), 0);
    EXPECT_EQ(uses("BANK"), 0);
    snd_music_off();
    snd_shutdown();
    // A music card without digital sound: no music, and no message.
    log();
    std::remove("Disp_Err.err");
    write_config("0 220 5 1 A001 330 1 22050 0");
    EXPECT_EQ(snd_init(&options), 0);
    EXPECT_EQ(snd_midi_is_up(), 0);
    EXPECT_EQ(log(), "");
}

// ---- the sound card database ------------------------------------------------------------

TEST(SndCardDb, LoadsLooksUpAndRefuses) {
    TempDir dir;
    script_init();
    ASSERT_EQ(res_init(300, 1 << 20), 1);
    dir.write("cards.res",
              ResBuilder()
                  .text("Cards", "SOUND_CARD (Blaster, 220, 5, 1, 0x330, 16, 2, 44100, 22050, 7, 1, 11, Blaster Pro, 2, "
                                 "first, second)\n"
                                 "SOUND_CARD (Plain, 1, 2, 3, 4, 5, 0, 6, 0, Plain two, 0)\n"
                                 "MIDI_CARD (Synth, 330, 0, 1)\n"
                                 "MIDI_CARD (FM, 388, 0, 1, a, 0x10)\n"
                                 "ENDSCRIPT\n")
                  .text("Three", "MIDI_CARD (Ok, 1, 2, 3)\nMIDI_CARD (Short, 330, 0)\nENDSCRIPT\n")
                  .text("Tall", "SOUND_CARD (Tall, 1, 2, 3, 4, 5, 9, 1, 2, 0, Tall, 0)\nENDSCRIPT\n")
                  .build());
    ASSERT_EQ(res_add_file("cards.res"), 1);
    CardDatabase db{};
    ASSERT_EQ(snd_carddb_load(&db, "Cards"), SCRIPT_OK);
    ASSERT_EQ(db.sound_cards.count, 2);
    const SoundCard* b = array_ptr_at<SoundCard>(&db.sound_cards, 0);
    EXPECT_STREQ(b->name, "Blaster");
    EXPECT_EQ(b->values[0], 0x220);
    EXPECT_EQ(b->values[3], 0x330);
    EXPECT_EQ(b->number, 16);
    ASSERT_EQ(b->list_count, 2);
    EXPECT_EQ(b->list[1], 22050);
    EXPECT_EQ(b->second_number, 7);
    ASSERT_EQ(b->second_list_count, 1);
    EXPECT_EQ(b->second_list[0], 11);
    EXPECT_STREQ(b->second_name, "Blaster Pro");
    ASSERT_EQ(b->text_count, 2);
    EXPECT_STREQ(b->texts[1], "second");
    const SoundCard* p = array_ptr_at<SoundCard>(&db.sound_cards, 1);
    EXPECT_EQ(p->list_count, 0);
    EXPECT_EQ(p->text_count, 0);
    const MidiCard* synth = snd_carddb_find_midi(&db, "Synth");
    ASSERT_NE(synth, nullptr);
    EXPECT_EQ(synth->values[0], 0x330);
    EXPECT_EQ(synth->values[1], 0);
    ASSERT_EQ(synth->count, 1);
    EXPECT_EQ(synth->list[0], 1);
    EXPECT_EQ(snd_carddb_midi_index(&db, "FM"), 1);
    EXPECT_EQ(array_ptr_at<MidiCard>(&db.midi_cards, 1)->list[2], 0x10);
    EXPECT_EQ(snd_carddb_midi_index(&db, "synth"), -1);  // case matters
    EXPECT_EQ(snd_carddb_find_midi(&db, "None"), nullptr);
    snd_carddb_free(&db);
    // A statement with too few arguments fails the run; what came before stays.
    ASSERT_EQ(snd_carddb_load(&db, "Three"), SCRIPT_COMPILE_ERROR);
    EXPECT_EQ(db.midi_cards.count, 1);
    snd_carddb_free(&db);
    // A list count beyond the arguments fails the statement.
    EXPECT_EQ(snd_carddb_load(&db, "Tall"), SCRIPT_COMPILE_ERROR);
    EXPECT_EQ(db.sound_cards.count, 0);
    snd_carddb_free(&db);
    EXPECT_EQ(snd_parse_hex("0x1F"), 0x1Fu);
    EXPECT_EQ(snd_parse_hex("zz"), 0u);
    res_shutdown();
    script_shutdown();
}

}  // namespace
