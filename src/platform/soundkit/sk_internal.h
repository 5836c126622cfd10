// What the kit's parts share: the one output they mix into, and the song
// reader. Not for the kit's users.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The host output, opened by the first of the digital and MIDI drivers and
// closed with the last: returns the mixing rate, or 0.
int sk_output_acquire(int rate, int buffer_frames);
void sk_output_release();
int sk_output_rate();

// Each adds its sound for `frames` stereo frames into lr (interleaved, full
// scale 1.0); called from the output's callback, under the part's own lock.
void sk_digi_mix(float* lr, int frames);
void sk_midi_mix(float* lr, int frames);

// A Standard MIDI File as one list of channel events in time order.
struct SkMidiEvent {
    double seconds = 0.0;
    uint8_t status = 0;  // 80h..EFh
    uint8_t a = 0;
    uint8_t b = 0;
};
struct SkSong {
    std::vector<SkMidiEvent> events;
    double seconds = 0.0;  // the end of the longest track
};
constexpr char SK_SONG_SIGNATURE[] = "SKSONGDATA0100";
constexpr size_t SK_SONG_SIGNATURE_BYTES = sizeof SK_SONG_SIGNATURE - 1;
// Reads the kit's song format; false with a reason for anything else.
bool sk_song_parse(const uint8_t* data, size_t size, SkSong* song, std::string* why);
