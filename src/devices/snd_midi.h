// MIDI music: the sound kit's music card driver and digital MIDI driver, the
// MIDI resource loader, the current song with its sample bank, and the
// pause count of the options screen's music switch.
#pragma once

#include "core/res.h"
#include "platform/soundkit/soundkit.h"

#include <cstdint>
#include <span>

struct SoundConfig;

// One loaded MIDI resource.
struct SongRecord {
    ResHandle handle;              // set when played
    SkSongDescriptor* descriptor;  // owns the song bytes
    uint32_t loop;                 // the song restarts when it ends
    int32_t song;                  // the kit's song handle, -1 until registered
};

constexpr uint32_t SND_MIDI_FM = 0xA002;
constexpr uint32_t SND_MIDI_FM3 = 0xA009;
constexpr uint32_t SND_MIDI_DIGITAL = 0xA005;

int snd_midi_init(SoundConfig* config);
int snd_midi_shutdown();
int snd_music_shutdown();
int snd_midi_is_up();

int snd_song_read(ResEntry* entry, std::span<const uint8_t> bytes);
int snd_song_free(ResEntry* entry);
int snd_midi_res_load(ResEntry* entry, std::span<const uint8_t> bytes);
int snd_midi_res_unload(ResEntry* entry);
// Unloads every song nobody holds (sound shut-down, before its loaders go).
void snd_midi_unload_songs();

int snd_song_play(ResHandle handle);
int snd_song_stop(ResHandle handle);
int snd_song_stop_current();
// The end of a song, reported by the kit on the game's thread.
void snd_song_on_end(int32_t kit_song);
int snd_load_sample_bank(const char* name);

void snd_music_pause();
void snd_music_off();
void snd_music_on();
void snd_music_fade_noop(float x);
void snd_music_off_button();
void snd_music_on_button();
// The songs' loudness follows the options' music volume (0..1): the current
// song at once, and every song as it starts.
void snd_music_volume_update();

// State, for the options screen and tests.
int snd_music_flag();
int snd_music_pause_count();
ResHandle snd_music_bank();
const SongRecord* snd_music_current();
