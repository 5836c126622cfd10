// MIDI music.
#include "devices/snd_midi.h"

#include "core/err.h"
#include "core/game.h"
#include "core/mem.h"
#include "core/options.h"
#include "devices/clock.h"
#include "devices/snd.h"
#include "devices/snd_digital.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr const char* kCaption = "MIDI";
constexpr const char* kBanks[] = {"MELODIC_INSTRUMENTS", "DRUM_INSTRUMENTS"};

// The digital MIDI driver's parameter block.
struct DigitalMidiParameters {
    uint32_t digital_driver;
    uint32_t voices = 40;
    uint32_t reserved_a = 0;
    uint32_t channels = 8;
    uint32_t reserved_b = 0;
    const SkDigiStartup* digital_startup = nullptr;
    const SkDigiHardware* digital_hardware = nullptr;
};

// The two driver handles are -1 while their driver is down. snd_midi_init sets both music and
// started, while snd_music_off clears only music, so songs cannot start although the drivers stay
// open. current and bank each stand for one resource use held here, which drop_current and
// release_sample_bank give back.
struct MidiState {
    int music = 0;
    int started = 0;
    int32_t card = -1;
    int32_t digital = -1;
    SongRecord* current = nullptr;
    int pause = 0;
    ResHandle bank = RES_NONE;
    int banks_open[2] = {0, 0};
};

MidiState g_midi;
// Static storage keeps the pointers handed to the kit valid after snd_midi_init returns, among
// them g_startup.parameters, which points at g_parameters.
SkMidiHardware g_hardware;
SkMidiStartup g_startup;
DigitalMidiParameters g_parameters;
// Every song entry the loader has loaded, so shut-down can unload them.
std::vector<ResEntry*> g_song_entries;

uint32_t g_track_map[SK_TRACK_MAP_ENTRIES];

void log_and_print(const char* format, int error) {
    char text[200];
    std::snprintf(text, sizeof text, format, sk_error_text(error));
    err_log(kCaption, text);
    std::fputs(text, stdout);
    std::fflush(stdout);
}

void release_banks() {
    for (int i = 0; i < 2; ++i)
        if (g_midi.banks_open[i]) {
            res_release(kBanks[i]);
            g_midi.banks_open[i] = 0;
        }
}

void release_sample_bank() {
    if (g_midi.bank != RES_NONE) res_release_handle(g_midi.bank);
    g_midi.bank = RES_NONE;
}

// Stops the current song and drops its use; the sample bank stays.
void drop_current() {
    if (!g_midi.current) return;
    sk_song_stop(g_midi.current->song);
    res_release_handle(g_midi.current->handle);
    g_midi.current = nullptr;
}

// The record owns its descriptor and the descriptor owns the song bytes, so the bytes go first,
// while the pointer to them can still be read. The cast drops the const under which the descriptor
// stores them.
void free_record(SongRecord* r) {
    if (!r) return;
    if (r->descriptor) mem_free(const_cast<uint8_t*>(r->descriptor->data));
    mem_free(r->descriptor);
    mem_free(r);
}

}  // namespace

// Opens the card driver first and the digital MIDI driver second, and sets started only when both
// are up. A failed step undoes the ones before it in reverse order, so no driver or bank stays
// open. Digital sound has to be up already: the second driver is given config->digital_driver.
int snd_midi_init(SoundConfig* config) {
    if (g_midi.music) {
        err_log(kCaption, "MIDI already active.");
        return 0;
    }
    if (!snd_digital_is_up() || !config) return 0;
    clock_start();
    int error = sk_midi_init_system(g_game.driver_path, 0);
    if (error != SK_OK) {
        log_and_print("sk_midi_init_system returned: %s \n", error);
        return 0;
    }
    g_hardware = SkMidiHardware{};
    g_hardware.port = config->midi_port;
    g_startup = SkMidiStartup{config->digital_device, nullptr};
    error = sk_midi_init_driver(static_cast<int32_t>(config->midi_driver), &g_hardware, &g_startup, &g_midi.card);
    if (error != SK_OK) {
        log_and_print("sk_midi_init_driver returned: %s \n", error);
        g_midi.card = -1;
        sk_midi_uninit_system();
        return 0;
    }
    // FM cards get the game's instrument banks.
    if (config->midi_driver == SND_MIDI_FM || config->midi_driver == SND_MIDI_FM3) {
        for (int i = 0; i < 2; ++i) {
            ResEntry* entry = nullptr;
            const void* data = res_open(kBanks[i], &entry);
            // A missing bank is skipped and start-up goes on; its banks_open flag stays 0, so
            // release_banks leaves it alone.
            if (!data) continue;
            g_midi.banks_open[i] = 1;
            sk_midi_send_data(g_midi.card, data, entry->size);
        }
    }
    g_parameters = DigitalMidiParameters{};
    g_parameters.digital_driver = static_cast<uint32_t>(config->digital_driver);
    g_startup.parameters = &g_parameters;
    error = sk_midi_init_driver(static_cast<int32_t>(SND_MIDI_DIGITAL), &g_hardware, &g_startup, &g_midi.digital);
    if (error != SK_OK) {
        log_and_print("sk_midi_init_driver returned: %s \n", error);
        release_banks();
        sk_midi_uninit_driver(g_midi.card, 1);
        g_midi.card = g_midi.digital = -1;
        sk_midi_uninit_system();
        return 0;
    }
    for (int i = 0; i < SK_TRACK_MAP_ENTRIES; ++i) g_track_map[i] = i < 16 ? 0xFF : 0;
    sk_song_set_end_routine(snd_song_on_end);
    sk_midi_set_mode(0);
    sk_midi_master_volume(127);
    g_midi.started = 1;
    g_midi.music = 1;
    return 1;
}

// The current song is stopped before the drivers close, since stopping it needs the kit. Clearing
// pause means a later snd_midi_init starts with no pause left over. Loaded songs are not unloaded
// here; that is left to snd_midi_unload_songs.
int snd_midi_shutdown() {
    if (!g_midi.started) return 0;
    release_banks();
    snd_song_stop_current();
    sk_midi_reset_driver(g_midi.card);
    sk_midi_reset_driver(g_midi.digital);
    sk_midi_uninit_driver(g_midi.card, 1);
    sk_midi_uninit_driver(g_midi.digital, 1);
    sk_midi_uninit_system();
    sk_song_set_end_routine(nullptr);
    g_midi.card = g_midi.digital = -1;
    g_midi.music = 0;
    g_midi.started = 0;
    g_midi.pause = 0;
    return 1;
}

int snd_music_shutdown() { return snd_midi_shutdown(); }
int snd_midi_is_up() { return g_midi.started; }

int snd_song_read(ResEntry* entry, std::span<const uint8_t> bytes) {
    // The upper limit of 64 << 20, or 67108864 bytes, also keeps the later cast of length to int
    // in range.
    if (bytes.size() < RES_MIDI_HEADER_BYTES || bytes.size() > (64u << 20)) {
        err_log(kCaption, (std::string(entry->name) + ": a song of " + std::to_string(bytes.size()) +
                           " bytes is not of a size the game reads")
                              .c_str());
        return 0;
    }
    const size_t length = bytes.size() - RES_MIDI_HEADER_BYTES;
    auto* record = static_cast<SongRecord*>(mem_try_get(sizeof(SongRecord)));
    auto* descriptor = static_cast<SkSongDescriptor*>(mem_try_get(sizeof(SkSongDescriptor)));
    auto* song = static_cast<uint8_t*>(mem_try_get(static_cast<int>(length ? length : 1)));
    if (!record || !descriptor || !song) {
        mem_free(record);
        mem_free(descriptor);
        mem_free(song);
        err_log(kCaption, (std::string(entry->name) + ": no memory for the song").c_str());
        return 0;
    }
    // Read byte by byte with the lowest first, whatever the machine's byte order or the data's
    // alignment: 02 01 00 00 gives 258. A nonzero result makes snd_song_on_end restart the song.
    record->loop = static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
                   (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
    if (length) std::memcpy(song, bytes.data() + RES_MIDI_HEADER_BYTES, length);
    *descriptor = SkSongDescriptor{song, static_cast<uint32_t>(length), 0};
    record->descriptor = descriptor;
    record->handle = RES_NONE;
    record->song = -1;
    // Covers a song read before snd_midi_init has filled the map: entry 0 is 0 only until then.
    if (g_track_map[0] == 0)
        for (int i = 0; i < SK_TRACK_MAP_ENTRIES; ++i) g_track_map[i] = i < 16 ? 0xFF : 0;
    const int error = sk_song_init(descriptor, g_track_map, &record->song);
    if (error != SK_OK) {
        err_log(kCaption, (std::string(entry->name) + ": " + sk_error_text(error)).c_str());
        free_record(record);
        return 0;
    }
    entry->data = record;
    g_song_entries.push_back(entry);
    return 1;
}

// current is cleared first, so no later stop or pause reaches the freed record. The kit drops the
// song before free_record, since the descriptor it was registered with points at the bytes being
// freed.
int snd_song_free(ResEntry* entry) {
    auto* record = static_cast<SongRecord*>(entry->data);
    if (record) {
        if (g_midi.current == record) g_midi.current = nullptr;
        sk_song_uninit(record->song);
        free_record(record);
    }
    entry->data = nullptr;
    std::erase(g_song_entries, entry);
    return 1;
}

int snd_midi_res_load(ResEntry* entry, std::span<const uint8_t> bytes) { return snd_song_read(entry, bytes); }
int snd_midi_res_unload(ResEntry* entry) { return snd_song_free(entry); }

void snd_midi_unload_songs() {
    // Iterates over a copy: unloading an entry can lead to snd_song_free, which erases it from
    // g_song_entries and would invalidate the loop's iterators.
    const std::vector<ResEntry*> entries = g_song_entries;
    for (ResEntry* e : entries) res_unload_entry(e);
}

int snd_song_play(ResHandle handle) {
    if (!g_midi.music || !g_midi.started) return 0;
    ResEntry* entry = nullptr;
    auto* record = static_cast<SongRecord*>(res_open_handle(handle, &entry));
    if (!record) return 0;
    if (entry->type != RES_MIDI) {
        res_release_entry(entry);
        return 0;
    }
    // One song plays at a time: the one it replaces stops and lets go of its
    // use; playing the current song again keeps its one use.
    if (g_midi.current == record)
        res_release_entry(entry);
    else
        drop_current();
    record->handle = handle;
    const int error = sk_song_start(record->song);
    if (error != SK_OK) {
        err_log("Error playing MIDI song: ", sk_error_text(error));
        // By now one use is left in either case, the new one or the one the song already had, and
        // the release below returns it.
        g_midi.current = nullptr;
        res_release_entry(entry);
        return 0;
    }
    g_midi.current = record;
    snd_music_volume_update();
    return 1;
}

int snd_song_stop(ResHandle handle) {
    if (!g_midi.current || g_midi.current->handle != handle) return 0;
    drop_current();
    release_sample_bank();
    return 1;
}

int snd_song_stop_current() {
    drop_current();
    release_sample_bank();
    return 1;
}

// Ignores an end reported for a song that is no longer current. A looping song is restarted in
// place and keeps its use; if the restart fails, or the song does not loop, it is stopped through
// snd_song_stop and the sample bank goes too.
void snd_song_on_end(int32_t kit_song) {
    if (!g_midi.current || g_midi.current->song != kit_song) return;
    if (g_midi.current->loop && sk_song_start(kit_song) == SK_OK) return;
    snd_song_stop(g_midi.current->handle);
}

// The old bank is released before the new one is opened, so after a failed load no bank is held.
int snd_load_sample_bank(const char* name) {
    if (!g_midi.music || !g_midi.started) return 0;
    release_sample_bank();
    ResEntry* entry = nullptr;
    const void* data = name ? res_open(name, &entry) : nullptr;
    if (!data) {
        char text[200];
        // The name is cut at 120 characters, so the text takes at most 159 plus its terminator and
        // fits the 200 bytes.
        std::snprintf(text, sizeof text, "Failed to load Digital Sample bank:  %.120s \n", name ? name : "");
        err_log(kCaption, text);
        return 0;
    }
    g_midi.bank = res_find(name);
    sk_midi_send_data(g_midi.digital, data, entry->size);
    return 1;
}

// Pauses nest: only the first stops the song, and only the resume that brings the count back to 0
// restarts it. After two pauses, the first snd_music_on takes the count from 2 to 1 and the song
// stays silent.
void snd_music_pause() {
    if (!g_midi.music) return;
    if (g_midi.pause == 0 && g_midi.current) sk_song_stop(g_midi.current->song);
    ++g_midi.pause;
}

void snd_music_off() {
    snd_music_pause();
    g_midi.music = 0;
}

void snd_music_on() {
    g_midi.music = 1;
    if (g_midi.pause > 0 && --g_midi.pause == 0 && g_midi.current) sk_song_start(g_midi.current->song);
}

void snd_music_fade_noop(float) {}
void snd_music_off_button() { snd_music_off(); }
void snd_music_on_button() { snd_music_on(); }

void snd_music_volume_update() {
    if (!g_midi.current) return;
    const Options* options = snd_options();
    double v = options ? options->music_volume : 1.0;
    if (!(v >= 0.0)) v = 0.0;  // and not a number
    if (v > 1.0) v = 1.0;
    // Scales 0..1 to 0..127, with the 0.5 rounding to nearest: 0.5 gives 64.0 and so 64, while 1.0
    // gives 127.5, cut to 127.
    sk_song_volume(g_midi.current->song, static_cast<int>(v * 127.0 + 0.5));
}

int snd_music_flag() { return g_midi.music; }
int snd_music_pause_count() { return g_midi.pause; }
ResHandle snd_music_bank() { return g_midi.bank; }
const SongRecord* snd_music_current() { return g_midi.current; }

// ---- the entry points the rest of the game calls ------------------------------------

int snd_play_music(const char* song) {
    if (!snd_is_up() || !g_midi.started || !snd_options() || !snd_options()->music || !song) return 0;
    return snd_song_play(res_find(song));
}

int snd_stop_music(const char* song) {
    if (!snd_is_up() || !song) return 0;
    return snd_song_stop(res_find(song));
}

int snd_stop_music_all() {
    if (!snd_is_up()) return 0;
    return snd_song_stop_current();
}

int snd_load_sample_bank_checked(const char* bank) {
    if (!snd_is_up()) return 0;
    return snd_load_sample_bank(bank);
}

// Changes no loudness: a factor above 1 or sound being down gives 0, and otherwise 1 is returned,
// since snd_music_fade_noop has an empty body.
int snd_music_fade(float x) {
    if (!snd_is_up() || x > 1.0f) return 0;
    if (g_midi.started) snd_music_fade_noop(x);
    return 1;
}
