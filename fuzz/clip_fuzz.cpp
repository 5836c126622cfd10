// Fuzzes the clip kit's reader: any bytes opened as a clip, and a clip that
// opens played twice through (the wrap to its start included) onto a screen
// it hangs off the top-left corner of, its sound mixed.
#include "platform/clipkit/clipkit.h"
#include "platform/host/host.h"
#include "platform/pc/screen.h"
#include "platform/soundkit/soundkit.h"

#include <cstdlib>
#include <vector>

namespace {

struct Player {
    SkDigiHardware hardware;
    SkDigiStartup startup;
    int32_t driver = -1;
    Player() {
        ::setenv("VARNO_HOST", "headless", 1);
        ::setenv("VARNO_TIME_LIMIT", "10000000", 1);  // virtual time passes with every input
        startup.sample_rate = 8000;
        if (!host_open() || sk_digi_init_system("", 0) != SK_OK ||
            sk_digi_init_driver(SK_DIGI_HOST_OUTPUT, &hardware, &startup, &driver) != SK_OK ||
            ck_sound_setup(static_cast<int16_t>(driver), 90) != CK_OK)
            std::abort();
        pc_screen_set_size(640, 480);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Player player;
    std::vector<uint8_t> bytes(data, data + size);  // exactly the input, so reads past it are caught
    CkClip* clip = ck_open_bytes(bytes.data(), bytes.size(), CK_FLAG_SOUND);
    if (!clip) return 0;
    ck_to_screen(clip, -3, -2, 640, pc_screen_pixels(), nullptr);
    for (int f = 0; f < 2 * clip->frame_count && f < 4000; ++f) {
        ck_do_frame(clip);
        ck_next_frame(clip);
    }
    host_advance_us(20000);
    player.startup.fill_routine();
    ck_close(clip);
    return 0;
}
