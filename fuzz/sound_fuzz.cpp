// Fuzzes the sound kit's readers of outside bytes: the first byte chooses
// the song reader ("SKSONGDATA0100" and a MIDI file) or a sample started on
// the headless mixer (a WAV file or raw bytes), which is then mixed.
#include "fuzz_mixer.h"
#include "platform/soundkit/sk_internal.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static FuzzMixer mixer;
    if (size < 1) return 0;
    const uint8_t mode = data[0];
    std::vector<uint8_t> bytes(data + 1, data + size);  // exactly the input, so reads past it are caught
    if (mode & 1) {
        SkSong song;
        sk_song_parse(bytes.data(), bytes.size(), &song, nullptr);
        return 0;
    }
    SkSampleRequest r;
    r.data = bytes.data();
    r.length = static_cast<uint32_t>(bytes.size());
    r.format = (mode >> 1) % 3;
    r.flags = SK_SAMPLE_PITCH | SK_SAMPLE_LOOP;
    r.pitch = 0x4000u + (mode & 0xF0) * 0x400u;
    r.loop_count = mode & 0x20 ? 1 : 0;
    const int32_t h = sk_digi_start_sample(mixer.driver, &r);
    mixer.mix(5000);
    if (h >= 0) sk_digi_stop_sample(mixer.driver, h);
    return 0;
}
