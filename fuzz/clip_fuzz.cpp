// Fuzzes the clip kit's reader: any bytes opened as a clip, and a clip that
// opens played twice through (the wrap to its start included) onto a screen
// it hangs off the top-left corner of, its sound mixed.
#include "fuzz_mixer.h"
#include "platform/clipkit/clipkit.h"
#include "platform/pc/screen.h"

#include <cstdlib>
#include <vector>

namespace {

struct Player : FuzzMixer {
    Player() {
        if (ck_sound_setup(static_cast<int16_t>(driver), 90) != CK_OK) std::abort();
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
    player.mix(20000);
    ck_close(clip);
    return 0;
}
