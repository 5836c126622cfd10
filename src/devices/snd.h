// Game sound effects: the sounds of "Sect_GameSounds" on ten channels kept in
// order of priority, positional sounds placed around the listener, looping
// sounds refreshed by their callers every frame; and the music entry points
// the rest of the game calls.
#pragma once

#include "devices/snd_digital.h"

#include <cstdint>

struct Options;
struct WorldObject;

constexpr int SND_CHANNELS = 10;
constexpr int SND_LOOP_SLOTS = 5;
constexpr double SND_RANGE_LIMIT = 100000.0;  // on the squared distance

// A loop slot: reserved for one sound name from its first start.
struct LoopSlot {
    int32_t active;
    ResHandle handle;  // -1 none
    int32_t channel;   // -1 none
    double volume;     // last volume factor applied
    double pitch;      // last pitch value applied
    int32_t sample;    // the kit sample the slot started, to tell a channel taken over
    // Since the last per-frame update: bit 0 refreshed in range, bit 1 asked
    // from out of range; and the loudest volume factor asked in range.
    int32_t asked;
    double frame_volume;
};

constexpr int32_t SND_ASKED_IN_RANGE = 1;
constexpr int32_t SND_ASKED_OUT_OF_RANGE = 2;

// 1 when sound started; 0 when already started or when neither digital
// sound nor music could start, and the game then plays silent.
int snd_init(Options* options);
int snd_shutdown();
int snd_is_up();
// The options record given to snd_init (read live), or null.
const Options* snd_options();

int snd_play(const char* name);
// A one-shot sound placed at a source and heard from the listener; the volume
// factor, flag and reserved word are accepted and not used.
int snd_play_at(const char* name, double volume, int flag, const double* source, int range, int reserved,
                const WorldObject* listener);
int snd_is_playing(const char* name);
// A looping sound the caller refreshes every frame while it should sound.
int snd_loop_update(const char* name, double volume, double pitch, int set_volume, int set_pitch,
                    const double* source, int range, int reserved, const WorldObject* listener);
int snd_loop_stop(const char* name);
int snd_loop_stop_all();
int snd_stop_all();

int snd_set_volume(float volume);
int snd_set_volume_bits(uint32_t bits);
int snd_effects_fade(float x);
void snd_effects_off();
void snd_effects_on();

// Channel management.
int snd_channels_init();
void snd_channel_acquire(int index);
void snd_channel_release(int index);
// Starts a sound on a channel; the mix (or null) becomes the channel's, and
// is freed when no channel could be had. The channel index, or -1.
int snd_channel_start_sound(GameSound* sound, SoundMix* mix);
void snd_channel_stop(int index);
void snd_reap_finished();
// The per-frame step of positional sounds.
int snd_update_positional();
void snd_channel_update_mix(SoundChannel* channel);
SoundMix* snd_mix_create(const double* source, const WorldObject* listener, const char* name, int32_t bias);
double snd_bearing(const Vec3& source, const SoundListener& listener);
void snd_mix_weights(SoundMix* mix, int bearing, int height, int distance);
// The distance value of a squared distance: (d^2 / 16000)^3 less the bias,
// clamped in double before it becomes an integer.
int snd_distance_value(double d2, int32_t bias);
int snd_abs(int x);

// State, for tests: a channel (0..9), the heads of the two lists, a slot.
SoundChannel* snd_channel(int index);
int snd_used_head();
int snd_free_head();
const LoopSlot* snd_loop_slot(int index);
int snd_loop_count();

// Music (the MIDI module); each returns 0 while sound is not up.
int snd_play_music(const char* song);
int snd_stop_music(const char* song);
int snd_stop_music_all();
int snd_load_sample_bank_checked(const char* bank);
int snd_music_fade(float x);
