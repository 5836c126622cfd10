// Game sound effects.
#include "devices/snd.h"

#include "3d_world/object.h"
#include "core/err.h"
#include "core/mem.h"
#include "core/options.h"
#include "devices/snd_midi.h"

#include <cmath>
#include <cstring>
#include <string>

namespace {

// Plays sound effects on a fixed set of mixing channels. A play or loop request looks the sound up
// by name, builds a mix if the sound is placed in the world, and takes a free channel or that of
// the least important sound. Channels sit in a free list or in a used list ordered by rising
// priority, both linked by index. Loop slots remember which channel carries each looping sound,
// and a per-frame update stops those out of range and re-aims the placed ones. Starting up must
// come first, and shutting down stops the channels before it frees their sounds.
constexpr const char* kSection = "Sect_GameSounds";
// Bounds each walk along the used list, so a damaged chain of links cannot loop for ever.
constexpr int kWalkLimit = 11;

// The state behind all calls here. free_head and used_head are channel indexes, -1 for an empty
// list; the first loop_count slots are in use.
struct Effects {
    int initialised = 0;
    Options* options = nullptr;
    GameSound** table = nullptr;
    ResEntry** entries = nullptr;  // the entry each sound was opened through
    int16_t count = 0;
    SoundChannel* channels[SND_CHANNELS] = {};
    int32_t free_head = -1;
    int32_t used_head = -1;
    LoopSlot* slots = nullptr;
    int32_t loop_count = 0;
};

Effects g_fx;

// Gives nullptr for -1, the end of a list, so callers can pass a link or a list head unchecked.
SoundChannel* ch(int i) { return (i >= 0 && i < SND_CHANNELS) ? g_fx.channels[i] : nullptr; }

// The sound a handle names, only when it is a DIGI_SOUND resource.
GameSound* sound_of(ResHandle handle) {
    ResEntry* entry = nullptr;
    void* data = res_get_handle(handle, &entry);
    return (data && entry && entry->type == RES_DIGI_SOUND) ? static_cast<GameSound*>(data) : nullptr;
}

// Besides a working device, the player's sound effects option must be on; it is read at each call,
// so a change takes effect at once.
int can_play() {
    return g_fx.initialised && snd_digital_is_up() && g_fx.options && g_fx.options->sound_effects;
}

SoundListener listener_of(const WorldObject* o) { return SoundListener{o->position, o->up, o->forward}; }

Vec3 vec_of(const double* p) { return Vec3{p[0], p[1], p[2]}; }

double distance2(const Vec3& a, const Vec3& b) { return vec3_length2(a - b); }

// The head moves on only if this channel was the head; both links end at -1, as
// snd_channel_acquire needs for a first entry in the used list.
void unlink_free(SoundChannel* c) {
    if (c->prev >= 0) ch(c->prev)->next = c->next;
    if (c->next >= 0) ch(c->next)->prev = c->prev;
    if (g_fx.free_head == c->index) g_fx.free_head = c->next;
    c->next = c->prev = -1;
}

void unlink_used(SoundChannel* c) {
    if (c->prev >= 0) ch(c->prev)->next = c->next;
    if (c->next >= 0) ch(c->next)->prev = c->prev;
    if (g_fx.used_head == c->index) g_fx.used_head = c->next;
    c->next = c->prev = -1;
}

// The mix goes before the channel that holds its pointer. The heads are reset too, or they would
// name channels that no longer exist.
void free_channels() {
    for (SoundChannel*& c : g_fx.channels) {
        if (c) mem_free(c->mix);
        mem_free(c);
        c = nullptr;
    }
    g_fx.free_head = g_fx.used_head = -1;
}

// Whether a slot's channel still plays the slot's sound: a more important
// sound may have taken it over.
bool slot_owns_channel(const LoopSlot& slot) {
    const SoundChannel* c = ch(slot.channel);
    return c && c->in_use && c->sound && c->sound->handle == slot.handle && c->sample == slot.sample &&
           slot.sample >= 0;
}

// A channel taken over by another sound is left playing. The handle stays in the slot, so a later
// update of the same sound can start it again here.
void stop_slot(LoopSlot* slot) {
    if (slot->active && slot_owns_channel(*slot)) snd_channel_stop(slot->channel);
    slot->active = 0;
    slot->channel = -1;
    slot->sample = -1;
}

// Starts a loop slot's sound: kind 3 with a mix at the source (plain without
// one), kind 2 not at all. The channel, or -1.
int start_loop(GameSound* sound, const char* name, const double* source, const WorldObject* listener) {
    if (sound->kind == SND_KIND_NOT_PLACED) return -1;
    SoundMix* mix = nullptr;
    if (sound->kind == SND_KIND_POSITIONAL && source && listener) {
        mix = snd_mix_create(source, listener, name, sound->distance_bias);
        if (!mix) return -1;
    }
    return snd_channel_start_sound(sound, mix);
}

void release_sounds() {
    for (int i = 0; i < g_fx.count; ++i) {
        GameSound* sound = g_fx.table[i];
        ResEntry* entry = g_fx.entries[i];
        // The hold taken in load_sounds is given back first, then the entry is asked to unload;
        // whether it is still loaded afterwards decides who frees the record.
        if (entry) {
            res_release_entry(entry);
            res_unload_entry(entry);
        }
        // A sound some other holder keeps loaded is freed by its unload.
        if (entry && res_is_loaded(entry) && entry->data == sound)
            sound->orphaned = 1;
        else
            mem_free(sound);
    }
    mem_free(g_fx.table);
    mem_free(g_fx.entries);
    g_fx.table = nullptr;
    g_fx.entries = nullptr;
    g_fx.count = 0;
}

// Makes one blank record per listed name before opening anything, and then opens each name. The
// type loader for digital sounds must be registered by then. A name is kept only when its entry's
// data is the record made for that position.
void load_sounds() {
    const int count = res_section_count(kSection);
    if (count <= 0) return;
    g_fx.count = static_cast<int16_t>(count);
    g_fx.table = static_cast<GameSound**>(mem_get(static_cast<int>(count * sizeof(GameSound*))));
    g_fx.entries = static_cast<ResEntry**>(mem_get(static_cast<int>(count * sizeof(ResEntry*))));
    for (int i = 0; i < count; ++i) {
        g_fx.table[i] = static_cast<GameSound*>(mem_get(sizeof(GameSound)));
        g_fx.table[i]->priority = -1;
        g_fx.table[i]->second = -1;
        g_fx.table[i]->handle = RES_NONE;
    }
    ResEntry* section_entry = nullptr;
    const auto* names = static_cast<const PtrArray*>(res_open_type(kSection, RES_SECTION, &section_entry));
    if (!names) return;
    for (int i = 0; i < names->count && i < count; ++i) {
        ResEntry* entry = nullptr;
        if (res_open(array_ptr_at<char>(names, i), &entry) && entry->type == RES_DIGI_SOUND &&
            entry->data == g_fx.table[i])
            g_fx.entries[i] = entry;
        else if (entry)
            res_release_entry(entry);  // not this sound's record: another type, or a name listed twice
    }
    res_release_entry(section_entry);
}

}  // namespace

// ---- start and stop -----------------------------------------------------------------

int snd_init(Options* options) {
    // A second call changes nothing and returns 0, the same value as a failed start.
    if (g_fx.initialised) return 0;
    SoundConfig* config = snd_config();
    snd_read_config(config);
    g_fx.options = options;
    if (config->digital_device != 0) snd_digital_init(config);
    if (!snd_channels_init()) return 0;
    if (snd_digital_is_up()) {
        res_register_type_loader(RES_DIGI_SOUND, snd_digi_res_load, snd_digi_res_unload);
        res_register_type_loader(RES_MIDI, snd_midi_res_load, snd_midi_res_unload);
    }
    if (config->midi_driver != 0) snd_midi_init(config);
    // One working output is enough to go on; with neither, the channels are given back and the
    // call fails.
    if (!snd_digital_is_up() && !snd_midi_is_up()) {
        free_channels();
        g_fx.options = nullptr;
        return 0;
    }
    if (snd_digital_is_up()) {
        load_sounds();
        g_fx.slots = static_cast<LoopSlot*>(mem_get(SND_LOOP_SLOTS * sizeof(LoopSlot)));
        // RES_NONE marks a slot as unused; the search by handle in snd_loop_update goes through
        // all the slots and must not match these.
        for (int i = 0; i < SND_LOOP_SLOTS; ++i) g_fx.slots[i] = LoopSlot{0, RES_NONE, -1, 0.0, 0.0, -1, 0, -1.0};
        g_fx.loop_count = 0;
    }
    g_fx.initialised = 1;
    // Without options the volume starts at half.
    snd_set_master_volume(options ? options->sound_volume : 0.5);
    return 1;
}

int snd_shutdown() {
    if (!g_fx.initialised) return 0;
    g_fx.options = nullptr;
    if (snd_digital_is_up()) {
        // Slots and channels are silenced before release_sounds, because a playing channel still
        // points to its sound.
        for (int i = 0; g_fx.slots && i < SND_LOOP_SLOTS; ++i) stop_slot(&g_fx.slots[i]);
        for (int i = 0; i < SND_CHANNELS; ++i) snd_channel_stop(i);
        release_sounds();
        mem_free(g_fx.slots);
        g_fx.slots = nullptr;
        g_fx.loop_count = 0;
    }
    free_channels();
    snd_midi_shutdown();
    snd_digital_shutdown();
    // Songs nobody holds go now, so the loaders can be given back.
    snd_midi_unload_songs();
    res_register_type_loader(RES_DIGI_SOUND, nullptr, nullptr);
    res_register_type_loader(RES_MIDI, nullptr, nullptr);
    g_fx.initialised = 0;
    return 1;
}

int snd_is_up() { return g_fx.initialised; }
const Options* snd_options() { return g_fx.options; }

GameSound* snd_sound_of_index(int index) {
    return (g_fx.table && index >= 0 && index < g_fx.count) ? g_fx.table[index] : nullptr;
}

// ---- playing --------------------------------------------------------------------------

int snd_play(const char* name) {
    if (!can_play() || !name) return 0;
    const ResHandle h = res_find(name);
    GameSound* sound = h == RES_NONE ? nullptr : sound_of(h);
    if (!sound || !sound->request) return 0;
    sound->handle = h;
    sound->request->user = static_cast<uint32_t>(h);
    snd_channel_start_sound(sound, nullptr);
    return 1;
}

// A positional sound with a source and a listener gets a mix, and its distance only lowers the
// volume. The other sounds are refused beyond SND_RANGE_LIMIT, a squared distance, if range is
// set. A sound of the kind that is not placed returns 1 without playing.
int snd_play_at(const char* name, double, int, const double* source, int range, int, const WorldObject* listener) {
    if (!can_play() || !name) return 0;
    const ResHandle h = res_find(name);
    GameSound* sound = h == RES_NONE ? nullptr : sound_of(h);
    if (!sound || !sound->request) return 0;
    sound->handle = h;
    if (sound->kind == SND_KIND_NOT_PLACED) return 1;
    const bool placed = source && listener;
    if (sound->kind == SND_KIND_POSITIONAL && placed) {
        SoundMix* mix = snd_mix_create(source, listener, name, sound->distance_bias);
        if (!mix) return 0;
        // The mix now belongs to the channel, or has been freed if none was started, so it must
        // not be used after this call.
        snd_channel_start_sound(sound, mix);
        return 1;
    }
    // Plain, and a positional sound without a place: heard unplaced.
    if (range && placed && distance2(listener->position, vec_of(source)) > SND_RANGE_LIMIT) return 0;
    sound->request->user = static_cast<uint32_t>(h);
    snd_channel_start_sound(sound, nullptr);
    return 1;
}

int snd_is_playing(const char* name) {
    if (!g_fx.initialised || !name) return 0;
    // Finished channels leave the list first, so a sound that has just ended does not count as
    // playing.
    snd_reap_finished();
    const ResHandle h = res_find(name);
    if (h == RES_NONE) return 0;
    for (int i = g_fx.used_head, steps = 0; i >= 0 && steps < kWalkLimit; i = ch(i)->next, ++steps) {
        SoundChannel* c = ch(i);
        if (c->sound && c->sound->handle == h && !snd_channel_is_done(c)) return 1;
    }
    return 0;
}

// ---- looping sounds --------------------------------------------------------------------

int snd_loop_update(const char* name, double x, double p, int set_volume, int set_pitch, const double* source,
                    int range, int, const WorldObject* listener) {
    if (!g_fx.initialised || !g_fx.slots || !snd_digital_is_up() || !name) return 0;
    const ResHandle h = res_find(name);
    if (h == RES_NONE) return 0;
    LoopSlot* slot = nullptr;
    for (int i = 0; i < SND_LOOP_SLOTS && !slot; ++i)
        if (g_fx.slots[i].handle == h) slot = &g_fx.slots[i];
    GameSound* sound = sound_of(h);
    double t = 0.0;
    if (range && sound && sound->kind != SND_KIND_NOT_PLACED && sound->kind != SND_KIND_POSITIONAL && source &&
        listener) {
        const double d2 = distance2(listener->position, vec_of(source));
        if (d2 > SND_RANGE_LIMIT) {
            // Stopped at the next frame's update unless a nearer source of the
            // same sound (a team-mate's engine) refreshed it meanwhile.
            if (slot) slot->asked |= SND_ASKED_OUT_OF_RANGE;
            return 0;
        }
        // Squared distance as a share of the limit, 0 at the listener and 1 at the edge; it stays
        // 0 when no range check was made.
        t = d2 / SND_RANGE_LIMIT;
    }
    if (slot && slot->active && !slot_owns_channel(*slot)) slot->active = 0;  // taken over: start again
    if (!slot) {
        // A new slot needs a sound marked as looping and room in the table.
        if (!sound || !sound->loop || !sound->request || g_fx.loop_count >= SND_LOOP_SLOTS) return 0;
        sound->handle = h;
        const int c = start_loop(sound, name, source, listener);
        if (c < 0) return 0;
        // The slot is counted only after a channel was obtained, so a failed start uses none up.
        slot = &g_fx.slots[g_fx.loop_count++];
        *slot = LoopSlot{1, h, c, 0.0, 0.0, ch(c)->sample, 0, -1.0};
    } else if (!slot->active) {
        if (!sound || !sound->request) return 0;
        sound->handle = h;
        const int c = start_loop(sound, name, source, listener);
        if (c < 0) return 0;
        slot->active = 1;
        slot->channel = c;
        // The sample is noted along with the channel, because slot_owns_channel compares both to
        // notice a takeover.
        slot->sample = ch(c)->sample;
    }
    // One source in range is enough: with both flags set, the test for out-of-range alone fails in
    // snd_update_positional and the loop goes on.
    slot->asked |= SND_ASKED_IN_RANGE;
    SoundChannel* c = ch(slot->channel);
    if (c->positional) {
        // The mix follows what the caller gives this frame.
        if (c->mix && source) c->mix->source = vec_of(source);
        if (c->mix && listener) c->mix->listener = listener_of(listener);
        return 1;
    }
    // Several sources of one sound in a frame: the loudest is heard.
    const double volume = (1.0 - 0.5 * t) * x;
    if (set_volume && sound && sound->variable_volume && !(volume < slot->frame_volume)) {
        slot->volume = volume;
        slot->frame_volume = volume;
        snd_channel_set_volume(c, slot->volume);
    }
    // Pitch is not tied to the loudest source: the last call of a frame that sets it decides.
    if (set_pitch) {
        slot->pitch = p;
        snd_channel_set_pitch(c, slot->pitch);
    }
    return 1;
}

// Returns 1 only if a running loop was stopped. The slot remains, so the next update for this name
// restarts it without using another.
int snd_loop_stop(const char* name) {
    if (!g_fx.initialised || !g_fx.slots || !snd_digital_is_up() || !name) return 0;
    const ResHandle h = res_find(name);
    if (h == RES_NONE) return 0;
    for (int i = 0; i < g_fx.loop_count; ++i) {
        LoopSlot* slot = &g_fx.slots[i];
        if (slot->handle != h) continue;
        if (!slot->active) return 0;
        stop_slot(slot);
        return 1;
    }
    return 0;
}

// Also forgets which sounds the slots stood for, so the table fills from the start again.
int snd_loop_stop_all() {
    if (!g_fx.slots) return 1;
    for (int i = 0; i < g_fx.loop_count; ++i) {
        stop_slot(&g_fx.slots[i]);
        g_fx.slots[i].handle = RES_NONE;
    }
    g_fx.loop_count = 0;
    return 1;
}

// Stops everything and builds the channels anew, which makes channel pointers taken earlier stale.
// Loop slots keep their handles, so loops that are still updated come back.
int snd_stop_all() {
    if (!g_fx.initialised) return 1;
    for (int i = 0; g_fx.slots && i < g_fx.loop_count; ++i) stop_slot(&g_fx.slots[i]);
    for (int i = 0; i < SND_CHANNELS; ++i) snd_channel_stop(i);
    free_channels();
    snd_channels_init();
    return 1;
}

// ---- volumes and switches ----------------------------------------------------------------

int snd_set_volume(float x) {
    if (!g_fx.initialised || snd_config()->digital_device == 0) return 0;
    if (!snd_digital_is_up() && !snd_digital_init(snd_config())) return 0;
    return snd_set_master_volume(x);
}

// Takes the volume as the bit pattern of a float: 0x3F000000 is 0.5. Copying the bytes avoids a
// numeric conversion of the integer.
int snd_set_volume_bits(uint32_t bits) {
    float x = 0.0f;
    std::memcpy(&x, &bits, sizeof x);
    return snd_set_volume(x);
}

// A level above 1 is refused; otherwise the result is 1 even when there is no digital output to
// fade.
int snd_effects_fade(float x) {
    if (!g_fx.initialised || x > 1.0f) return 0;
    if (snd_digital_is_up()) snd_digital_fade(x);
    return 1;
}

// Silences the samples before the device is disabled. The channels themselves are not released
// here.
void snd_effects_off() {
    for (int i = 0; i < SND_CHANNELS; ++i)
        if (SoundChannel* c = ch(i)) snd_channel_stop_samples(c);
    snd_digital_disable();
}

void snd_effects_on() { snd_digital_enable(); }

// ---- channels -------------------------------------------------------------------------

int snd_channels_init() {
    for (int i = 0; i < SND_CHANNELS; ++i) {
        auto* c = static_cast<SoundChannel*>(mem_try_get(sizeof(SoundChannel)));
        if (!c) {
            free_channels();
            return 0;
        }
        g_fx.channels[i] = c;
        c->sample = -1;
        c->index = i;
        c->next = i + 1 < SND_CHANNELS ? i + 1 : -1;
        c->prev = i - 1;
    }
    g_fx.free_head = 0;
    g_fx.used_head = -1;
    return 1;
}

// Moves a free channel into the used list at the place its priority gives, so the priority must be
// set beforehand. The head is the least important sound, and the oldest among equals.
void snd_channel_acquire(int index) {
    SoundChannel* c = ch(index);
    if (!c || c->in_use) return;
    c->in_use = 1;
    unlink_free(c);
    SoundChannel* head = ch(g_fx.used_head);
    if (!head) {
        g_fx.used_head = index;
        return;
    }
    if (head->priority > c->priority) {
        c->next = head->index;
        head->prev = index;
        g_fx.used_head = index;
        return;
    }
    SoundChannel* at = head;
    int steps = 0;
    // Passing equal priorities puts the newcomer behind them: with 1, 3, 3 in the list, a new 3
    // goes last and a new 2 goes after the 1.
    while (steps < kWalkLimit && at->next >= 0 && ch(at->next)->priority <= c->priority) {
        at = ch(at->next);
        ++steps;
    }
    c->next = at->next;
    c->prev = at->index;
    if (at->next >= 0) ch(at->next)->prev = index;
    at->next = index;
    if (steps >= kWalkLimit) err_log("FATAL:", "Sound Used list is no longer sane!:");
}

// Puts the channel at the front of the free list, so the one released last is used next.
void snd_channel_release(int index) {
    SoundChannel* c = ch(index);
    if (!c || !c->in_use) return;
    unlink_used(c);
    c->in_use = 0;
    c->next = g_fx.free_head;
    c->prev = -1;
    if (SoundChannel* head = ch(g_fx.free_head)) head->prev = index;
    g_fx.free_head = index;
}

// Takes over the mix in every case: it is freed when nothing starts, and otherwise with the
// channel. Returns the channel index or -1.
int snd_channel_start_sound(GameSound* sound, SoundMix* mix) {
    if (!sound || !ch(0)) {
        mem_free(mix);
        return -1;
    }
    snd_reap_finished();
    int index = g_fx.free_head;
    if (index < 0) {
        SoundChannel* least = ch(g_fx.used_head);
        // With no channel free, the head of the used list is the candidate. A sound of equal
        // priority takes its place; only a lower one is turned away.
        if (!least || sound->priority < least->priority) {
            mem_free(mix);
            return -1;
        }
        index = least->index;
        snd_channel_stop(index);
    }
    SoundChannel* c = ch(index);
    c->positional = mix ? 1 : 0;
    c->mix = mix;
    GameSound* fetched = sound_of(sound->handle);
    // Looks the record up again by its handle and prefers what the resource system holds now; the
    // caller's record is the fallback.
    c->sound = fetched ? fetched : sound;
    c->priority = c->sound->priority;
    // The sound and its priority are already set: the list order needs the priority, and
    // snd_channel_stop ignores a channel without a sound, so a failed start could not be undone
    // otherwise.
    snd_channel_acquire(index);
    if (!snd_channel_start(c)) {
        snd_channel_stop(index);  // nothing of it keeps playing, and the channel is free again
        return -1;
    }
    if (c->positional) snd_channel_update_mix(c);  // heard at its place from its first frame
    return index;
}

// A channel without a sound is left alone, so calling this twice does no harm. The samples are
// stopped while the mix is still there, and the release comes last.
void snd_channel_stop(int index) {
    SoundChannel* c = ch(index);
    if (!c || !c->sound) return;
    snd_channel_stop_samples(c);
    mem_free(c->mix);
    c->mix = nullptr;
    c->positional = 0;
    c->sound = nullptr;
    snd_channel_release(index);
}

void snd_reap_finished() {
    int done[SND_CHANNELS];
    int n = 0;
    for (int i = g_fx.used_head, steps = 0; i >= 0 && steps < kWalkLimit; i = ch(i)->next, ++steps)
        if (snd_channel_is_done(ch(i))) done[n++] = i;
    // Stopping a channel rewrites its links, so the finished ones are collected first and stopped
    // after the walk.
    for (int k = 0; k < n; ++k) snd_channel_stop(done[k]);
}

// Meant to run once a frame, after the loop updates: it acts on the flags they left and clears
// them. Mixes are then worked out again from the places those updates stored.
int snd_update_positional() {
    if (!g_fx.initialised) return 0;
    for (int i = 0; g_fx.slots && i < g_fx.loop_count; ++i) {
        LoopSlot* slot = &g_fx.slots[i];
        // Only out-of-range by itself stops the loop. A loop nobody asked about has 0 here and
        // plays on.
        if (slot->asked == SND_ASKED_OUT_OF_RANGE) stop_slot(slot);
        slot->asked = 0;
        slot->frame_volume = -1.0;
    }
    snd_reap_finished();
    for (int i = g_fx.used_head, steps = 0; i >= 0 && steps < kWalkLimit; i = ch(i)->next, ++steps) {
        SoundChannel* c = ch(i);
        if (!c->positional || !c->mix || !c->sound || c->sound->kind != SND_KIND_POSITIONAL) continue;
        SoundMix* m = c->mix;
        const int bearing = static_cast<int>(snd_bearing(m->source, m->listener));
        const int value = snd_distance_value(distance2(m->listener.position, m->source), c->sound->distance_bias);
        snd_mix_weights(m, bearing, 1, value);
        snd_channel_update_mix(c);
    }
    return 1;
}

void snd_channel_update_mix(SoundChannel* c) {
    if (c && c->positional) snd_channel_apply_mix(c);
}

// ---- placing -------------------------------------------------------------------------

SoundMix* snd_mix_create(const double* source, const WorldObject* listener, const char* name, int32_t bias) {
    if (!source || !listener || !name) return nullptr;
    auto* m = static_cast<SoundMix*>(mem_try_get(sizeof(SoundMix)));
    if (!m) return nullptr;
    m->source = vec_of(source);
    m->listener = listener_of(listener);
    const int bearing = static_cast<int>(snd_bearing(m->source, m->listener));
    snd_mix_weights(m, bearing, 1, snd_distance_value(distance2(m->listener.position, m->source), bias));
    static constexpr const char* kSuffix[COMPANIONS] = {"R", "N", "F"};
    // The other samples of the mix are found by name: for "engine" they would be "engineR",
    // "engineN" and "engineF". One that is missing leaves a null pointer and does not fail the
    // mix.
    for (int i = 0; i < COMPANIONS; ++i) {
        m->companion_sample[i] = -1;
        const ResHandle h = res_find((std::string(name) + kSuffix[i]).c_str());
        GameSound* s = h == RES_NONE ? nullptr : sound_of(h);
        if (s) s->handle = h;
        m->companion[i] = s;
    }
    return m;
}

// Compares directions in the listener's own level plane: the source is moved along the up axis
// onto that plane, so height does not change the angle.
double snd_bearing(const Vec3& source, const SoundListener& l) {
    Vec3 projected = source;
    const Vec3 along = source + l.up;
    math_line_plane_hit(&l.position, &l.up, &source, &along, &projected);
    Vec3 v = projected - l.position;
    if (math_normalize(&v) < 0.0) v = Vec3{0, 0, 0};
    // The arc cosine has no sign, so left and right look alike here; the orientation test below
    // supplies the side.
    const double angle = math_acos_deg(vec3_dot(v, l.forward));
    // Positive on the listener's right, as the 3D kit shows it (its right is
    // up x forward), so the near side is the side the source is seen on.
    const Vec3 zero{0, 0, 0};
    return math_orient3(&zero, &l.forward, &v, &l.up) * angle;
}

// Shares the sound among the entries by bearing b and elevation h in degrees, and fades it by c,
// from 0 near to 100 silent. For b = 30, h = 1, c = 20 the near weight is 30/90 x 89/90 x 80/200,
// about 0.132.
void snd_mix_weights(SoundMix* m, int b, int h, int c) {
    if (c < 0) c = 0;
    if (c > 100) c = 100;
    auto& e = m->entry;
    e[MIX_FRONT].pan = e[MIX_REAR].pan = e[MIX_UP].pan = e[MIX_DOWN].pan = 0x8000;
    // The near entry is panned fully to the source's side and the far one to the opposite side;
    // the other entries stay in the middle at 0x8000.
    e[MIX_NEAR].pan = b >= 0 ? 0xFFFF : 0;
    e[MIX_FAR].pan = b >= 0 ? 0 : 0xFFFF;
    double w[MIX_ENTRIES] = {};
    const int a = snd_abs(b);
    // From straight ahead to the side the front share falls from 1 to 0 while the near share
    // rises; behind 90 degrees the rear takes the place of the front. At 120 the rear has 1/3,
    // near and far 2/3 each.
    if (a <= 90) {
        w[MIX_FRONT] = (90.0 - a) / 90.0;
        w[MIX_NEAR] = a / 90.0;
        w[MIX_FAR] = w[MIX_FRONT];
    } else {
        w[MIX_REAR] = (a - 90.0) / 90.0;
        w[MIX_NEAR] = (180.0 - a) / 90.0;
        w[MIX_FAR] = w[MIX_NEAR];
    }
    if (h >= 0)
        w[MIX_UP] = h / 90.0;
    else
        w[MIX_DOWN] = h / -90.0;
    // What elevation gives to up or down is taken from the level entries, so h must stay within
    // -90..90 or this turns negative.
    const double level = 1.0 - snd_abs(h) / 90.0;
    for (SoundMixEntry k : {MIX_FRONT, MIX_NEAR, MIX_REAR, MIX_FAR}) w[k] *= level;
    for (int k = 0; k < MIX_ENTRIES; ++k) e[k].weight = static_cast<float>(w[k] * (100.0 - c) / 200.0);
}

// Grows with the sixth power of the distance, as its square is cubed here: d2 = 64000 gives r = 4
// and 64, or 44 with a bias of 20. A larger bias carries the sound further.
int snd_distance_value(double d2, int32_t bias) {
    const double r = d2 / 16000.0;
    double v = r * r * r - static_cast<double>(bias);
    // The bounds come before the conversion, because a double outside the range of int has no
    // defined result. snd_mix_weights narrows the value to 0..100.
    if (!(v < 1e6)) v = 1e6;  // far, and not a number: silent
    if (v < -1e6) v = -1e6;
    return static_cast<int>(v);
}

int snd_abs(int x) { return x < 0 ? -x : x; }

SoundChannel* snd_channel(int index) { return ch(index); }
int snd_used_head() { return g_fx.used_head; }
int snd_free_head() { return g_fx.free_head; }
// Any slot of the table can be asked for, not just those counted in loop_count; nullptr while
// there is no table.
const LoopSlot* snd_loop_slot(int index) {
    return (g_fx.slots && index >= 0 && index < SND_LOOP_SLOTS) ? &g_fx.slots[index] : nullptr;
}
int snd_loop_count() { return g_fx.loop_count; }
