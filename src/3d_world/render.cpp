// The 3D kit's start-up: the kit's display device opened in the video mode
// chosen for play, the palette's free range with its black and white entries.
#include "3d_world/render.h"

#include "core/err.h"
#include "core/options.h"
#include "devices/plat.h"
#include "devices/vid.h"
#include "model/model.h"
#include "platform/kit3d/rw.h"

#include <cstdio>

int screen_width = 0;
int screen_height = 0;
int screen_half_width = 0;
int screen_half_height = 0;
int view_tenths = 10;
uint8_t deep_colour = 0;
int palette_first = 0;
int palette_count = 0;

namespace {

void print_open_failure(int code) {
    switch (code) {
    case 1:
        std::printf("The installed VESA card is unable to switch to the resolution requested.\n"
                    "Either install a different video adapter or use a supported video mode.");
        break;
    case 2:
        std::printf("A VESA bios is unavailable on this machine.\n"
                    "Either use a VESA compatible Video Adapter or install a VESA bios emulation TSR.\n");
        break;
    case 3:
        std::printf("The VESA bios on this machine is not of high enough version to function\n"
                    "correctly with the 3D kit. Use a version 1.0 or higher VESA bios or TSR.\n");
        break;
    case 4:
        std::printf("No Microsoft compatible mouse driver present.\n"
                    "Install a microsoft compatible mouse driver and try again.\n");
        break;
    default: std::printf("Unknown Error! <%i>\n", code); break;
    }
}

int query(int code) {
    int32_t value = 0;
    rw_device_query(code, &value, sizeof value);
    return value;
}

}  // namespace

int render_init() {
    RwOpenOption options[3] = {{RW_OPT_WIDTH, 320}, {RW_OPT_HEIGHT, 200}, {RW_OPT_DEPTH, 8}};
    view_tenths = 10;
    if (play_video_mode == VID_MODE_640X480) {
        options[0].value = 640;
        options[1].value = 480;
        view_tenths = 6;
    }
    int error = 0;
    if (!rw_open("DOSMOUSE", &error, 3, options)) {
        print_open_failure(error);
        return -1;
    }
    if (!model_open()) {
        std::printf("Error starting the model reader\n");
        rw_close();
        return -1;
    }
    model_set_shape_path(".", MODEL_PATH_PREPEND);
    screen_height = query(RW_OPT_HEIGHT);
    screen_width = query(RW_OPT_WIDTH);
    screen_half_width = screen_width / 2;
    screen_half_height = screen_height / 2;
    plat_set_mouse_centre(screen_half_width, screen_half_height);
    deep_colour = query(RW_OPT_DEPTH) > 8 ? 1 : 0;

    const int first = query(RW_QUERY_FIRST_FREE);
    const int last = query(RW_QUERY_LAST_FREE);
    palette_first = first;
    palette_count = last - first + 1;
    if (palette_count >= 2) {
        const RwPaletteEntry ends[2] = {{0, 0, 0, 0}, {255, 255, 255, 0}};
        rw_palette_set_entries(first, 2, ends, 0);
    }
    // A mode the card cannot show is a failure, not a black screen.
    if (!vid_set_mode(play_video_mode)) {
        err_log("VidMode", "The video card cannot show the video mode chosen for play.");
        model_close();
        rw_close();
        return -1;
    }
    return 0;
}

// The error log stays open: the whole run's lines survive the kit's close.
void render_shutdown() {
    if (!rw_is_open()) return;
    model_close();
    rw_close();
}
