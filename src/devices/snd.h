// Game sound effects: start-up and shut-down of sound.
#pragma once

struct Options;
struct WorldObject;

// 1 when sound started; 0 when already started or when no sound device can be
// used, and the game then plays silent.
int snd_init(Options* options);
int snd_shutdown();
int snd_is_up();

// The effects and music the game calls. Each returns 0 while sound is not up
// (no sound device in this build), so callers go on silently.
int snd_play(const char* name);
// A one-shot sound placed at a source and heard from the listener; the volume
// factor, flag and reserved word are accepted and not used.
int snd_play_at(const char* name, double volume, int flag, const double* source, int range, int reserved,
                const WorldObject* listener);
// A looping sound the caller refreshes every frame while it should sound.
int snd_loop_update(const char* name, double volume, double pitch, int set_volume, int set_pitch,
                    const double* source, int range, int reserved, const WorldObject* listener);
int snd_loop_stop(const char* name);
int snd_loop_stop_all();
int snd_stop_all();
int snd_is_playing(const char* name);
// The per-frame step of positional sounds.
int snd_update_positional();
int snd_set_volume(float volume);
int snd_play_music(const char* song);
int snd_stop_music(const char* song);
int snd_stop_music_all();
int snd_load_sample_bank_checked(const char* bank);
// A step of a screen fade (0..1): the effects' master volume, and the music.
int snd_effects_fade(float fraction);
int snd_music_fade(float fraction);
