// The MIDI drivers and the song sequencer. Every driver plays through one
// General MIDI synthesizer (FluidSynth with a SoundFont), rendered in the
// output's callback; the sequencer sends each song's events at their frames,
// so songs keep time with the output (virtual time when headless). The end
// of a song is noticed in the callback and reported on the game's thread.
#include "platform/host/host.h"
#include "platform/soundkit/sk_internal.h"
#include "platform/soundkit/soundkit.h"

#include <atomic>
#include <cmath>
#include <mutex>
#include <sys/stat.h>

#ifdef VARNO_HAVE_FLUIDSYNTH
#include <fluidsynth.h>
#endif

namespace {

// Sequences one song at a time into a shared synthesizer and mixes its sound into the output's
// buffer. The first driver opens the output and makes the synthesizer, later ones only take a
// slot, and the last one down tears both apart. sk_song_init parses and registers a song,
// sk_song_start makes it the playing one, and sk_midi_mix then sends its events and counts its
// frames. All of that state lies in g_midi under g_lock; only the handle of a finished song
// crosses to dispatch_end, through the atomic g_ended.
constexpr int kDrivers = 4;
constexpr int kSongs = 32;
constexpr int kSongBits = 5;
// A handle holds the slot in its low 5 bits and the generation in the 26 above: generation 1 in
// slot 2 is 34. The sign bit stays clear, so -1 can mean no song.
constexpr uint32_t kMaxGeneration = (1u << (31 - kSongBits)) - 1;
constexpr int kDefaultRate = 44100;
constexpr const char* kDefaultSoundFonts[] = {"/usr/share/sounds/sf2/default-GM.sf2",
                                              "/usr/share/sounds/sf2/TimGM6mb.sf2"};

struct Driver {
    bool used = false;
    int32_t id = 0;
    uint32_t bank_bytes = 0;  // the last bank sent, kept only as a size
    uint32_t banks = 0;
};

struct Song {
    bool used = false;
    uint32_t generation = 0;
    SkSong song;
    uint16_t channels = 0xFFFF;  // bit n: MIDI channel n+1 plays
    int volume = 127;
};

struct Midi {
    bool system = false;
    int drivers_up = 0;
    Driver drivers[kDrivers];
    Song songs[kSongs];
    uint32_t next_generation = 1;
    int rate = 0;
    int master = 127;
    int mode = 0;
    // playing, frame and cursor belong together: stop_playing resets all three, and frame and
    // cursor mean something only while playing is not -1.
    int playing = -1;      // the song being played, or -1
    uint64_t frame = 0;    // frames into it
    size_t cursor = 0;     // its next event
#ifdef VARNO_HAVE_FLUIDSYNTH
    fluid_settings_t* settings = nullptr;
    fluid_synth_t* synth = nullptr;
#endif
};

std::mutex g_lock;  // the song table, the sequencer and the synthesizer
Midi g_midi;
std::atomic<int32_t> g_ended{-1};  // a song that played to its end, for the game's thread
SkSongEndFn g_end_routine = nullptr;

int32_t song_handle(int index) {
    return static_cast<int32_t>((g_midi.songs[index].generation << kSongBits) | static_cast<uint32_t>(index));
}

// The generation must match as well as the slot, so a handle kept after sk_song_uninit does not
// reach a later song in the same slot.
int song_index(int32_t handle) {
    if (handle < 0) return -1;
    const int index = handle & (kSongs - 1);
    const Song& s = g_midi.songs[index];
    return (s.used && s.generation == (static_cast<uint32_t>(handle) >> kSongBits)) ? index : -1;
}

// Driver handles are the slot plus 1, so 0 is never valid.
Driver* driver_of(int32_t handle) {
    if (handle < 1 || handle > kDrivers) return nullptr;
    Driver* d = &g_midi.drivers[handle - 1];
    return d->used ? d : nullptr;
}

bool known_driver(int32_t id) {
    return id == SK_MIDI_GENERAL || id == SK_MIDI_FM || id == SK_MIDI_DIGITAL || id == SK_MIDI_FM3;
}

bool readable_file(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

void dispatch_end() {
    // Takes the handle and clears it in one step, so an end is reported once. g_lock is not held
    // during the call, so the routine may itself start or remove songs.
    const int32_t song = g_ended.exchange(-1);
    if (song >= 0 && g_end_routine) g_end_routine(song);
}

#ifdef VARNO_HAVE_FLUIDSYNTH
void quiet_log(int, const char*, void*) {}

void send(const SkMidiEvent& e) {
    fluid_synth_t* s = g_midi.synth;
    const int ch = e.status & 0x0F;
    switch (e.status & 0xF0) {
    case 0x80: fluid_synth_noteoff(s, ch, e.a); break;
    case 0x90:
        // In MIDI a note-on with velocity 0 is a note-off.
        if (e.b)
            fluid_synth_noteon(s, ch, e.a, e.b);
        else
            fluid_synth_noteoff(s, ch, e.a);
        break;
    case 0xA0: fluid_synth_key_pressure(s, ch, e.a, e.b); break;
    case 0xB0: fluid_synth_cc(s, ch, e.a, e.b); break;
    case 0xC0: fluid_synth_program_change(s, ch, e.a); break;
    case 0xD0: fluid_synth_channel_pressure(s, ch, e.a); break;
    // The bend is 14 bits, low seven first: a = 0 and b = 64 give 8192, the centre.
    case 0xE0: fluid_synth_pitch_bend(s, ch, e.a | (e.b << 7)); break;
    default: break;
    }
}

// Releases the notes rather than cutting them, so their tails can go on sounding after a song has
// stopped.
void silence() {
    if (!g_midi.synth) return;
    for (int ch = 0; ch < 16; ++ch) fluid_synth_all_notes_off(g_midi.synth, ch);
}

// A synthesizer with the SoundFont loaded, made and dropped outside the
// lock (loading a SoundFont takes a while: the output must not wait on it).
struct Synth {
    fluid_settings_t* settings = nullptr;
    fluid_synth_t* synth = nullptr;
};

void synth_free(Synth s) {
    // The synthesizer goes first because it still uses its settings.
    if (s.synth) delete_fluid_synth(s.synth);
    if (s.settings) delete_fluid_settings(s.settings);
}

int synth_make(int rate, Synth* out) {
    fluid_set_log_function(FLUID_PANIC, quiet_log, nullptr);
    fluid_set_log_function(FLUID_ERR, quiet_log, nullptr);
    fluid_set_log_function(FLUID_WARN, quiet_log, nullptr);
    fluid_set_log_function(FLUID_INFO, quiet_log, nullptr);
    fluid_set_log_function(FLUID_DBG, quiet_log, nullptr);
    // Checked before anything is created, so a missing font leaves nothing to free.
    const std::string font = sk_midi_soundfont_path();
    if (font.empty() || !readable_file(font)) return SK_ERR_NO_SOUNDFONT;
    Synth s;
    s.settings = new_fluid_settings();
    if (!s.settings) return SK_ERR_NO_SYNTH;
    fluid_settings_setnum(s.settings, "synth.sample-rate", rate);
    fluid_settings_setnum(s.settings, "synth.gain", 0.5);
    fluid_settings_setint(s.settings, "synth.threadsafe-api", 0);  // the kit's lock guards it
    fluid_settings_setint(s.settings, "synth.cpu-cores", 1);
    s.synth = new_fluid_synth(s.settings);
    // The font is loaded only if the synthesizer was made. On either failure synth_free cleans up
    // what exists and out is left untouched.
    const int error = !s.synth                                                           ? SK_ERR_NO_SYNTH
                      : fluid_synth_sfload(s.synth, font.c_str(), 1) == FLUID_FAILED ? SK_ERR_NO_SOUNDFONT
                                                                                       : SK_OK;
    if (error != SK_OK)
        synth_free(s);
    else
        *out = s;
    return error;
}

// With the lock held: puts a synthesizer in, or takes the one there out.
void synth_install(Synth s) {
    g_midi.settings = s.settings;
    g_midi.synth = s.synth;
}

// Emptying the pointers under the lock makes sk_midi_mix return early from then on, so the caller
// can free the result after unlocking.
Synth synth_take() {
    Synth s{g_midi.settings, g_midi.synth};
    g_midi.settings = nullptr;
    g_midi.synth = nullptr;
    return s;
}

bool synth_up() { return g_midi.synth != nullptr; }
#else
void send(const SkMidiEvent&) {}
void silence() {}
struct Synth {};
void synth_free(Synth) {}
int synth_make(int, Synth*) { return SK_ERR_NO_SYNTH; }
void synth_install(Synth) {}
Synth synth_take() { return Synth{}; }
bool synth_up() { return false; }
#endif

// Call with the lock held. It leaves g_ended alone, so a song stopped by a call is not reported as
// ended.
void stop_playing() {
    g_midi.playing = -1;
    g_midi.cursor = 0;
    g_midi.frame = 0;
    silence();
}

}  // namespace

std::string sk_midi_soundfont_path() {
    // A chosen path is returned without a look at the file; synth_make is what checks it.
    if (const char* chosen = host_setting("VARNO_SOUNDFONT")) return chosen;
    for (const char* path : kDefaultSoundFonts)
        if (readable_file(path)) return path;
    return "";
}

void sk_midi_mix(float* lr, int frames) {
    std::lock_guard lock(g_lock);
#ifdef VARNO_HAVE_FLUIDSYNTH
    if (!g_midi.synth) return;
    // With no song there may still be notes dying away, so rendering goes on until the last voice
    // is silent.
    const bool quiet = g_midi.playing < 0 && fluid_synth_get_active_voice_count(g_midi.synth) == 0;
    if (quiet) return;
    float left[512], right[512];
    const int volume = g_midi.playing >= 0 ? g_midi.songs[g_midi.playing].volume : 127;
    // Both volumes run from 0 to 127 and multiply: master 127 with song volume 64 gives about
    // 0.504.
    const float gain = static_cast<float>(g_midi.master) / 127.0f * static_cast<float>(volume) / 127.0f;
    int done = 0;
    while (done < frames) {
        // One pass renders at most 512 frames, the size of the local buffers, and fewer if an
        // event or the song's end comes sooner.
        int n = frames - done < 512 ? frames - done : 512;
        if (g_midi.playing >= 0) {
            Song& song = g_midi.songs[g_midi.playing];
            const auto& events = song.song.events;
            // Events due now go out; the segment ends at the next one.
            while (g_midi.cursor < events.size()) {
                const SkMidiEvent& e = events[g_midi.cursor];
                // Event times become frames by rounding: 0.5 s at 44100 Hz is frame 22050.
                const uint64_t at = static_cast<uint64_t>(std::llround(e.seconds * g_midi.rate));
                if (at > g_midi.frame) {
                    // Cuts the segment so that the event falls on its boundary: at frame 22000
                    // with an event at 22050, n becomes 50 and the next pass sends it. at is past
                    // the current frame here, so n stays at least 1.
                    if (at - g_midi.frame < static_cast<uint64_t>(n)) n = static_cast<int>(at - g_midi.frame);
                    break;
                }
                // Events of a muted channel are passed over, but the cursor still moves past them.
                if (song.channels & (1u << (e.status & 0x0F))) send(e);
                ++g_midi.cursor;
            }
            const uint64_t end = static_cast<uint64_t>(std::llround(song.song.seconds * g_midi.rate));
            // Both conditions are needed: the song's length may run past its last event, and that
            // silence belongs to it.
            if (g_midi.cursor >= events.size() && g_midi.frame >= end) {
                // Taken before stop_playing, which sets playing to -1.
                const int32_t handle = song_handle(g_midi.playing);
                stop_playing();
                g_ended.store(handle);
                // Nothing was rendered in this pass, so the loop goes round again and fills the
                // rest of the buffer with the fading notes.
                continue;
            }
            // With all events sent, the test above has ruled out frame >= end, so this difference
            // cannot wrap below zero.
            if (g_midi.cursor >= events.size() && end - g_midi.frame < static_cast<uint64_t>(n))
                n = static_cast<int>(end - g_midi.frame);
        }
        fluid_synth_write_float(g_midi.synth, n, left, 0, 1, right, 0, 1);
        for (int i = 0; i < n; ++i) {
            lr[2 * (done + i)] += left[i] * gain;
            lr[2 * (done + i) + 1] += right[i] * gain;
        }
        done += n;
        // The song's clock is the count of frames rendered for it, which keeps it in step with the
        // output whatever the size of the requests.
        if (g_midi.playing >= 0) g_midi.frame += static_cast<uint64_t>(n);
    }
#else
    (void)lr;
    (void)frames;
#endif
}

int sk_midi_init_system(const char*, int) {
    std::lock_guard lock(g_lock);
    if (g_midi.system) return SK_ERR_ALREADY;
    g_midi.system = true;
    // Drops an end left from before, so the hook does not report a song of an earlier session.
    g_ended = -1;
    host_add_main_hook(dispatch_end);
    return SK_OK;
}

int sk_midi_init_driver(int32_t driver_id, const SkMidiHardware* hardware, const SkMidiStartup* startup,
                        int32_t* out_driver) {
    if (!hardware || !startup || !out_driver) return SK_ERR_BAD_ARG;
    {
        std::lock_guard lock(g_lock);
        if (!g_midi.system) return SK_ERR_NOT_STARTED;
        if (!known_driver(driver_id)) return SK_ERR_NO_DRIVER;
        int free_slot = -1;
        for (int i = 0; i < kDrivers && free_slot < 0; ++i)
            if (!g_midi.drivers[i].used) free_slot = i;
        if (free_slot < 0) return SK_ERR_FULL;
        // The output and synthesizer already run, so a further driver is just an entry in the
        // table.
        if (g_midi.drivers_up > 0) {
            g_midi.drivers[free_slot] = Driver{true, driver_id, 0, 0};
            ++g_midi.drivers_up;
            *out_driver = free_slot + 1;
            return SK_OK;
        }
    }
    // The first driver opens the output and starts the synthesizer.
    const int rate = sk_output_acquire(kDefaultRate, 1024);
    if (rate <= 0) return SK_ERR_NO_OUTPUT;
    Synth synth;
    const int error = synth_make(rate, &synth);
    if (error != SK_OK) {
        // Gives back the output acquired above; without this a failed start would leave it held.
        sk_output_release();
        return error;
    }
    std::lock_guard lock(g_lock);
    synth_install(synth);
    g_midi.rate = rate;
    g_midi.drivers[0] = Driver{true, driver_id, 0, 0};
    g_midi.drivers_up = 1;
    g_midi.master = 127;
    *out_driver = 1;
    return SK_OK;
}

int sk_midi_reset_driver(int32_t driver) {
    std::lock_guard lock(g_lock);
    if (!driver_of(driver)) return SK_ERR_BAD_HANDLE;
#ifdef VARNO_HAVE_FLUIDSYNTH
    // The synthesizer is shared, so this resets the sound of every driver. The song's position is
    // not touched.
    if (g_midi.synth) fluid_synth_system_reset(g_midi.synth);
#endif
    return SK_OK;
}

int sk_midi_uninit_driver(int32_t driver, int) {
    Synth synth;
    {
        std::lock_guard lock(g_lock);
        Driver* d = driver_of(driver);
        if (!d) return SK_ERR_BAD_HANDLE;
        *d = Driver{};
        // Other drivers still need the synthesizer and the output, so only the last one goes on to
        // take them down.
        if (--g_midi.drivers_up > 0) return SK_OK;
        stop_playing();
        synth = synth_take();
    }
    // Freed after unlocking, so the callback does not wait for it; by now it finds no synthesizer
    // in g_midi.
    synth_free(synth);
    sk_output_release();
    return SK_OK;
}

int sk_midi_uninit_system() {
    std::lock_guard lock(g_lock);
    if (!g_midi.system) return SK_ERR_NOT_STARTED;
    if (g_midi.drivers_up > 0) return SK_ERR_ALREADY;
    g_midi.system = false;
    host_remove_main_hook(dispatch_end);
    g_ended = -1;
    return SK_OK;
}

int sk_midi_send_data(int32_t driver, const void* data, uint32_t size) {
    std::lock_guard lock(g_lock);
    Driver* d = driver_of(driver);
    if (!d) return SK_ERR_BAD_HANDLE;
    // A null pointer is accepted only with size 0.
    if (!data && size) return SK_ERR_BAD_ARG;
    d->bank_bytes = size;
    ++d->banks;
    return SK_OK;
}

int sk_midi_set_mode(int mode) {
    std::lock_guard lock(g_lock);
    if (!g_midi.system) return SK_ERR_NOT_STARTED;
    g_midi.mode = mode;
    return SK_OK;
}

int sk_midi_master_volume(int volume) {
    std::lock_guard lock(g_lock);
    if (!g_midi.system) return SK_ERR_NOT_STARTED;
    // Needs the system but no driver. The first driver's start puts the value back to 127, so set
    // it after that.
    g_midi.master = volume < 0 ? 0 : volume > 127 ? 127 : volume;
    return SK_OK;
}

int sk_song_init(const SkSongDescriptor* descriptor, const uint32_t* track_map, int32_t* out_song) {
    if (!descriptor || !out_song) return SK_ERR_BAD_ARG;
    SkSong parsed;
    // Parsed before the lock is taken, so a long song does not hold up the callback.
    if (!sk_song_parse(descriptor->data, descriptor->length, &parsed, nullptr)) return SK_ERR_BAD_SONG;
    uint16_t channels = 0xFFFF;
    // The map has 16 entries, one per channel, and any nonzero entry lets its channel play: only
    // entries 0 and 9 set gives 0201h. Without a map all channels play.
    if (track_map) {
        channels = 0;
        for (int ch = 0; ch < 16; ++ch)
            if (track_map[ch]) channels |= static_cast<uint16_t>(1u << ch);
    }
    std::lock_guard lock(g_lock);
    for (int i = 0; i < kSongs; ++i) {
        Song& s = g_midi.songs[i];
        if (s.used) continue;
        s.used = true;
        s.generation = g_midi.next_generation;
        g_midi.next_generation = g_midi.next_generation == kMaxGeneration ? 1 : g_midi.next_generation + 1;
        s.song = std::move(parsed);
        s.channels = channels;
        s.volume = 127;
        *out_song = song_handle(i);
        return SK_OK;
    }
    return SK_ERR_FULL;
}

// Runs change on the registered song a handle names, under the lock.
template <class Change>
int with_song(int32_t song, Change change) {
    std::lock_guard lock(g_lock);
    const int index = song_index(song);
    if (index < 0) return SK_ERR_BAD_HANDLE;
    return change(index);
}

int sk_song_uninit(int32_t song) {
    return with_song(song, [](int index) {
        // Must come before the slot is cleared, as the mixer reads the song through playing.
        if (g_midi.playing == index) stop_playing();
        g_midi.songs[index] = Song{};
        return SK_OK;
    });
}

int sk_song_start(int32_t song) {
    return with_song(song, [](int index) {
        if (!synth_up()) return SK_ERR_NOT_STARTED;
        // Also rewinds, so starting the song that is already playing begins it again from the top.
        stop_playing();
#ifdef VARNO_HAVE_FLUIDSYNTH
        // Clears programs, controllers and bends the previous song left on the channels.
        fluid_synth_system_reset(g_midi.synth);
#endif
        g_midi.playing = index;
        return SK_OK;
    });
}

int sk_song_stop(int32_t song) {
    return with_song(song, [](int index) {
        // Stopping a registered song that is not playing changes nothing and still succeeds.
        if (g_midi.playing == index) stop_playing();
        return SK_OK;
    });
}

int sk_song_volume(int32_t song, int volume) {
    return with_song(song, [volume](int index) {
        g_midi.songs[index].volume = volume < 0 ? 0 : volume > 127 ? 127 : volume;
        return SK_OK;
    });
}

void sk_song_set_end_routine(SkSongEndFn fn) { g_end_routine = fn; }

int sk_song_is_playing(int32_t song) {
    // The comparison turns an unknown handle into 0, which relies on SK_ERR_BAD_HANDLE not being
    // 1.
    return with_song(song, [](int index) { return g_midi.playing == index ? 1 : 0; }) == 1;
}

double sk_song_seconds(int32_t song) {
    double seconds = 0.0;
    // For an unknown handle the lambda does not run and the result stays 0.
    with_song(song, [&](int index) {
        seconds = g_midi.songs[index].song.seconds;
        return SK_OK;
    });
    return seconds;
}
