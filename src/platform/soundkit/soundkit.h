// The sound kit: digital samples mixed into the host's audio output, and MIDI
// songs played by a General MIDI synthesizer (FluidSynth with a SoundFont).
// Start-up calls return an error code, 0 for success, that sk_error_text
// turns into text. The kit knows nothing of the game that uses it.
//
// Threads: the mixer runs in the host's audio callback (SDL's audio thread,
// or the timer that pumps the output when there is no device). Every call
// below is made from the game's thread and shares the kit's state with the
// mixer under the kit's audio lock, held only for a few instructions on the
// game's side; the end of a song is reported on the game's thread.
#pragma once

#include "platform/soundkit/sk_timer.h"

#include <cstdint>
#include <string>

// ---- errors -------------------------------------------------------------------
enum : int {
    SK_OK = 0,
    SK_ERR_NOT_STARTED = 1,
    SK_ERR_BAD_ARG = 2,
    SK_ERR_FULL = 3,
    SK_ERR_ALREADY = 4,
    SK_ERR_NO_DRIVER = 5,      // no driver of that id
    SK_ERR_NO_OUTPUT = 6,      // the host's audio output cannot be opened
    SK_ERR_NO_SYNTH = 7,       // this build has no MIDI synthesizer
    SK_ERR_NO_SOUNDFONT = 8,   // the SoundFont cannot be read
    SK_ERR_BAD_SONG = 9,       // not a song of the kit's format
    SK_ERR_BAD_SAMPLE = 10,    // sample bytes of an unknown format
    SK_ERR_BAD_HANDLE = 11,
};
const char* sk_error_text(int code);

// ---- digital sound --------------------------------------------------------------
// The one digital driver: the host's audio output (SDL2, or mixed in memory
// when there is no sound card and in the headless host).
constexpr int32_t SK_DIGI_HOST_OUTPUT = 1;

// The driver's hardware record: where a sound card would sit. The host's
// output has no such settings; they are kept for the driver's report.
struct SkDigiHardware {
    uint32_t port = 0;
    uint32_t irq = 0;
    uint32_t dma = 0;
    uint32_t reserved = 0;
};

// The driver's start-up record. The caller gives the mixing buffer in bytes
// (of 16-bit stereo frames, so 4096 is 1024 frames) and the mixing rate;
// on success the kit writes the fill routine, which the caller registers as
// a timer event (about 130 a second): it renders the output when no device
// pulls it.
struct SkDigiStartup {
    uint32_t buffer_bytes = 4096;
    uint32_t mode = 1;           // 1: 16-bit stereo output, the only mode
    uint32_t sample_rate = 0;    // Hz; 0 gives 44100
    SkTimerRoutine fill_routine = nullptr;
};

// Sample formats of a start-sample request.
enum : uint32_t {
    SK_FORMAT_U8 = 0,     // unsigned 8-bit mono at `rate`
    SK_FORMAT_S16 = 1,    // signed 16-bit little-endian mono at `rate`
    SK_FORMAT_FILE = 2,   // a WAV file (PCM mono, 8 or 16 bits) naming its own rate;
                          // bytes without a WAV header play as SK_FORMAT_U8
};
// Which fields of a start-sample request apply.
enum : uint32_t {
    SK_SAMPLE_VOLUME = 0x100,
    SK_SAMPLE_PAN = 0x200,
    SK_SAMPLE_PITCH = 0x400,
    SK_SAMPLE_LOOP = 0x4000,  // loop_count is honoured
};
constexpr uint32_t SK_LOOP_FOREVER = 0xFFFFFFFFu;
constexpr uint32_t SK_PITCH_UNITY = 0x10000;  // 16.16: the recorded rate
constexpr uint32_t SK_PAN_CENTRE = 0x8000;
constexpr uint32_t SK_VOLUME_MAX = 0x7FFF;

// One sample to start. The bytes are the caller's and must stay in place
// while the sample plays.
struct SkSampleRequest {
    const uint8_t* data = nullptr;
    uint32_t length = 0;       // bytes
    uint32_t loop_count = 0;   // with SK_SAMPLE_LOOP: repeats after the first play, or SK_LOOP_FOREVER
    uint32_t format = SK_FORMAT_U8;
    uint32_t volume = SK_VOLUME_MAX;  // 0..7FFFh, linear
    uint32_t user = 0;         // the caller's own value
    uint32_t flags = 0;
    uint32_t pitch = 0;        // 16.16 multiplier of the rate
    uint32_t pan = SK_PAN_CENTRE;  // 0 left, 8000h centre, FFFFh right
    uint32_t rate = 0;         // Hz of raw bytes; 0 gives 11025
};

int sk_digi_init_system(const char* driver_folder, int flags);
int sk_digi_init_driver(int32_t driver_id, const SkDigiHardware* hardware, SkDigiStartup* startup,
                        int32_t* out_driver);
int sk_digi_uninit_driver(int32_t driver, int flags_a, int flags_b);
int sk_digi_uninit_system();
// A handle >= 0, never reused for another sample; -1 when nothing started.
int32_t sk_digi_start_sample(int32_t driver, const SkSampleRequest* request);
int sk_digi_stop_sample(int32_t driver, int32_t sample);
// Nonzero once the sample no longer plays: finished, stopped, or never issued.
int sk_digi_sample_done(int32_t driver, int32_t sample);
int sk_digi_set_volume(int32_t driver, int32_t sample, uint32_t volume);
int sk_digi_set_pan(int32_t driver, int32_t sample, uint32_t pan);
int sk_digi_set_pitch(int32_t driver, int32_t sample, uint32_t pitch);
int sk_digi_set_master_volume(int32_t driver, uint32_t volume);
// The number of samples playing now.
int sk_digi_voices_playing();

// ---- MIDI -----------------------------------------------------------------------
// Drivers: every id plays through the one synthesizer; the FM ids take the
// instrument banks of FM cards, which the synthesizer has no use for.
constexpr int32_t SK_MIDI_GENERAL = 0xA001;   // General MIDI
constexpr int32_t SK_MIDI_FM = 0xA002;        // FM synthesis
constexpr int32_t SK_MIDI_DIGITAL = 0xA005;   // instruments through the digital driver
constexpr int32_t SK_MIDI_FM3 = 0xA009;       // FM synthesis, four operators

struct SkMidiHardware {
    uint32_t port = 0;
    uint32_t reserved[3] = {0, 0, 0};
};
struct SkMidiStartup {
    uint32_t digital_device = 0;
    const void* parameters = nullptr;  // the digital MIDI driver's parameter block
};

int sk_midi_init_system(const char* driver_folder, int flags);
int sk_midi_init_driver(int32_t driver_id, const SkMidiHardware* hardware, const SkMidiStartup* startup,
                        int32_t* out_driver);
int sk_midi_reset_driver(int32_t driver);
int sk_midi_uninit_driver(int32_t driver, int flags);
int sk_midi_uninit_system();
// Instrument and sample banks: opaque blocks the driver takes whole.
int sk_midi_send_data(int32_t driver, const void* data, uint32_t size);
int sk_midi_set_mode(int mode);
int sk_midi_master_volume(int volume);  // 0..127
// The SoundFont the synthesizer uses: VARNO_SOUNDFONT, else the distribution's.
std::string sk_midi_soundfont_path();

// ---- songs ----------------------------------------------------------------------
// A song is "SKSONGDATA0100" followed by a Standard MIDI File (format 0 or
// 1). Its bytes are the caller's and must stay in place until sk_song_uninit.
struct SkSongDescriptor {
    const uint8_t* data = nullptr;
    uint32_t length = 0;   // bytes: the kit never reads past them
    uint16_t reserved = 0;
};
constexpr int SK_TRACK_MAP_ENTRIES = 32;  // the first 16: MIDI channels 1..16 (nonzero plays)

using SkSongEndFn = void (*)(int32_t song);
// Registers a song (its bytes are checked once here); 0 with *out_song set.
int sk_song_init(const SkSongDescriptor* song, const uint32_t* track_map, int32_t* out_song);
int sk_song_uninit(int32_t song);
// Plays a song from its start (another song playing stops); 0 on success.
int sk_song_start(int32_t song);
int sk_song_stop(int32_t song);
int sk_song_volume(int32_t song, int volume);  // 0..127
// Called on the game's thread (from the host's idle and present) when a
// song has played to its end.
void sk_song_set_end_routine(SkSongEndFn fn);
// 1 while the song plays; its length in seconds.
int sk_song_is_playing(int32_t song);
double sk_song_seconds(int32_t song);
