// Sound configuration ("sndcfg.cfg") and digital sound: the sound kit's
// digital driver, the DIGI_SOUND loader, and the primitives the effects layer
// plays its channels with. Also the records the sound modules share.
#pragma once

#include "3d_world/maths.h"
#include "core/res.h"
#include "platform/soundkit/soundkit.h"

#include <cstdint>
#include <span>

struct WorldObject;

// The sound and MIDI card settings.
struct SoundConfig {
    uint32_t digital_device;  // 0: no digital sound (and so no music)
    int32_t port;
    int32_t dma;
    int32_t irq;
    uint32_t midi_driver;     // 0: no music
    uint32_t midi_port;
    int32_t digital_driver;   // the id handed to the kit's digital driver
};
// Read with the record, beside it.
extern int32_t snd_sample_rate;
extern int32_t snd_config_spare;

// One sound of "Sect_GameSounds", filled by the DIGI_SOUND loader.
struct GameSound {
    int16_t priority;         // higher wins a channel; -1 not yet set
    int16_t second;           // carried along
    uint32_t loop;            // repeats without end; only such sounds take a loop slot
    uint32_t variable_volume; // a loop slot's volume follows the caller's factor and distance
    uint32_t volume_percent;  // 0..100
    int32_t distance_bias;
    uint32_t kind;            // 3 positional, 2 not placed, else plain
    SkSampleRequest* request; // owns the sample bytes while loaded
    ResHandle handle;         // set each time the sound plays
    // The table has let go of the record while a resource entry still held
    // it: the entry's unload frees it.
    uint8_t orphaned;
};

constexpr uint32_t SND_KIND_NOT_PLACED = 2;
constexpr uint32_t SND_KIND_POSITIONAL = 3;

// Where a listener stands: copied, so no mix points into an object that may
// go before its sound ends.
struct SoundListener {
    Vec3 position;
    Vec3 up;
    Vec3 forward;
};

// The six placements of a positional sound.
enum SoundMixEntry { MIX_FRONT, MIX_REAR, MIX_NEAR, MIX_FAR, MIX_UP, MIX_DOWN, MIX_ENTRIES };
// The companions, in the order their names are formed.
enum SoundCompanion { COMPANION_R, COMPANION_N, COMPANION_F, COMPANIONS };

struct SoundMix {
    struct {
        int32_t pan;
        float weight;
    } entry[MIX_ENTRIES];
    GameSound* companion[COMPANIONS];  // null when the companion is missing
    int32_t companion_sample[COMPANIONS];
    Vec3 source;
    SoundListener listener;
};

// One of the effects layer's ten channels.
struct SoundChannel {
    int32_t sample;           // kit handle of the main sample, -1 none
    GameSound* sound;
    int32_t priority;
    int32_t next;             // channel indices, -1 none
    int32_t prev;
    int32_t in_use;
    int32_t index;
    int32_t positional;
    SoundMix* mix;            // positional channels only; owned
};

void snd_read_config(SoundConfig* config);
int snd_digital_init(SoundConfig* config);
int snd_digital_shutdown();
int snd_digital_is_up();
int snd_digital_is_enabled();
void snd_digital_enable();
void snd_digital_disable();
int32_t snd_digital_driver();
// The configuration read last (by snd_read_config).
SoundConfig* snd_config();

int snd_sample_request_init(SkSampleRequest* request, uint32_t user);
int snd_sample_start(SkSampleRequest* request, int32_t* sample, uint32_t percent, uint32_t pan);
int snd_channel_start(SoundChannel* channel);
// The kit values: a volume of percent x (x x 32767) / 100, a rate value of
// 16 x^2 + 32768 (at most 40000h), the music's master volume 127 - 64 x.
uint32_t snd_volume_value(uint32_t percent, double x);
uint32_t snd_pitch_value(double x);
uint8_t snd_music_volume_value(double x);
int snd_channel_set_volume(SoundChannel* channel, double x);
int snd_channel_set_pitch(SoundChannel* channel, double x);
int snd_channel_apply_mix(SoundChannel* channel);
int snd_channel_stop_samples(SoundChannel* channel);
int snd_channel_is_done(SoundChannel* channel);
int snd_set_master_volume(double x);
int snd_digital_fade(float x);
// The last master volume given to the kit, and the base the fade scales.
uint32_t snd_master_volume();

// The DIGI_SOUND resource type's loader and unloader.
int snd_digi_read(ResEntry* entry, std::span<const uint8_t> bytes);
int snd_digi_free(ResEntry* entry);
int snd_digi_res_load(ResEntry* entry, std::span<const uint8_t> bytes);
int snd_digi_res_unload(ResEntry* entry);
// The GameSound of each name of "Sect_GameSounds", from the effects layer.
GameSound* snd_sound_of_index(int index);
