// Fuzzes the sound kit's readers of outside bytes: the first byte chooses
// the song reader ("SKSONGDATA0100" and a MIDI file) or a sample started on
// the headless mixer (a WAV file or raw bytes), which is then mixed.
#include "platform/host/host.h"
#include "platform/soundkit/sk_internal.h"
#include "platform/soundkit/soundkit.h"

#include <cstdlib>
#include <vector>

namespace {

struct Mixer {
    SkDigiHardware hardware;
    SkDigiStartup startup;
    int32_t driver = -1;
    Mixer() {
        ::setenv("VARNO_HOST", "headless", 1);
        ::setenv("VARNO_TIME_LIMIT", "10000000", 1);  // virtual time passes with every input
        startup.sample_rate = 8000;
        if (!host_open() || sk_digi_init_system("", 0) != SK_OK ||
            sk_digi_init_driver(SK_DIGI_HOST_OUTPUT, &hardware, &startup, &driver) != SK_OK)
            std::abort();
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Mixer mixer;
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
    host_advance_us(5000);
    mixer.startup.fill_routine();
    if (h >= 0) sk_digi_stop_sample(mixer.driver, h);
    return 0;
}
