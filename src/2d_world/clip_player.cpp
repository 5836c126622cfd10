// The clip player over the clip kit, and the full-screen pictures of the
// sequences.
#include "2d_world/clip_player.h"

#include "core/err.h"
#include "core/game.h"
#include "core/mem.h"
#include "core/options.h"
#include "core/res.h"
#include "devices/clock.h"
#include "devices/kbd.h"
#include "devices/plat.h"
#include "devices/snd_digital.h"
#include "devices/vesa.h"
#include "devices/vid.h"
#include "platform/host/host.h"
#include "platform/pc/dpmi.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr int kEscKey = 1;
constexpr uint32_t kVgaMemory = 0xA0000;
constexpr uint32_t kVgaBytes = 64000;
const uint8_t kBlack[768] = {};

int g_ready = 0;
// The clip and the picture each own a block from mem_get; a null pointer means nothing is playing
// or showing.
ClipRecord* g_clip = nullptr;
TimedPicture* g_picture = nullptr;
int g_skipped = 0;
int32_t g_clip_buttons = 0;     // the mouse buttons when the clip started
int32_t g_picture_buttons = 0;  // ... and when the picture began to hold

int16_t sound_driver() { return static_cast<int16_t>(snd_digital_driver()); }

// The game clock runs at 90 ticks a second, so 45 ticks are 0.5 seconds.
double now_seconds() { return clock_now() / 90.0; }

int32_t mouse_buttons() {
    int32_t x = 0, y = 0, buttons = 0;
    plat_mouse_read(&x, &y, &buttons);
    return buttons;
}

bool chord_held() { return kbd_is_down(CLIP_CHORD_KEY_A) && kbd_is_down(CLIP_CHORD_KEY_B); }

// A palette scaled by f: every component times f, truncated.
void load_scaled(const uint8_t* palette, float f) { vid_palette_blend(kBlack, palette, f); }

// Passed to fade_over as an untyped context. It can live on the caller's stack because fade_over
// returns only when the fade is over.
struct Blend {
    const uint8_t* from;
    const uint8_t* to;
};
void blend_step(float f, const void* context) {
    const auto* b = static_cast<const Blend*>(context);
    vid_palette_blend(b->from, b->to, f);
}

struct Scaled {
    const uint8_t* palette;
    bool out;
};
void scaled_step(float f, const void* context) {
    const auto* s = static_cast<const Scaled*>(context);
    load_scaled(s->palette, s->out ? 1.0f - f : f);
}

// Calls step(f) for f going from 0 towards 1 over `seconds` of the game
// clock, with clock_idle between steps; stops past the time, when the clock
// reads earlier than the start, or (with stop_on_esc) at once while Esc is
// held. A time of 0 or less does nothing.
void fade_over(double seconds, bool stop_on_esc, void (*step)(float f, const void* context), const void* context) {
    // Written as a negated comparison so that a NaN also returns here.
    if (!(seconds > 0.0)) return;
    const int32_t start = clock_now();
    for (;;) {
        if (stop_on_esc && kbd_is_down(kEscKey)) return;
        clock_idle();
        const int32_t now = clock_now();
        const double t = (now - start) / 90.0;
        // The last step usually falls short of f = 1, so a caller that needs the exact end colours
        // must load them itself.
        if (now < start || t > seconds) return;
        step(static_cast<float>(t / seconds), context);
    }
}

void free_picture() {
    mem_free(g_picture);
    g_picture = nullptr;
}

}  // namespace

// Returns 1 only for the call that starts the player, and 0 when it is already up.
int clip_init() {
    if (g_ready) return 0;
    ck_memory_hooks(clip_mem_alloc, clip_mem_free, clip_mem_free_space);
    ck_sound_setup(sound_driver(), 90);
    ck_sound_timer_start();
    clock_idle();
    g_ready = 1;
    return 1;
}

int clip_close() {
    if (!g_ready) return 0;
    ck_sound_timer_stop();
    g_ready = 0;
    return 1;
}

int clip_is_ready() { return g_ready; }

// Maps the option to the range 0 to 127 after clamping it to 0..1; 0.5 gives 63, as the fraction
// is dropped.
int clip_sound_volume() {
    float v = g_options.sound_volume;
    if (!(v > 0.0f)) v = 0.0f;  // NaN too
    if (v > 1.0f) v = 1.0f;
    return static_cast<int>(v * 127.0f);
}
int clip_startup_check() { return 1; }
void clip_shutdown_stub() {}
void clip_world_exit() {}

// Fills a record owned by the caller. On failure the handle is null and the other fields are left
// as they were, so the record must not be played. The last two arguments are ignored.
int clip_open(ClipRecord* record, const char* name, int, int) {
    if (!g_ready || !record) return 0;
    clock_idle();
    const bool sound = snd_digital_is_up();
    CkClip* clip = ck_open(name, sound ? CK_FLAG_SOUND : 0, -1);
    record->handle = clip;
    if (!clip) {
        // A missing clip is passed over quietly; one that is there and
        // cannot be played is worth a line.
        if (ck_error() != CK_ERR_MISSING)
            err_log("Video", ("Couldn't play " + err_printable(name) + ": " + ck_error_text()).c_str());
        return 0;
    }
    if (sound) {
        const int v = clip_sound_volume();
        ck_volume_pan(clip, CK_FLAG_SOUND, v, v);
    }
    // The clip is centred on the screen: one of 320x200 in a 640x480 mode starts at (160, 140).
    const int w = VideoMode == VID_MODE_320X200 ? 320 : 640;
    const int h = VideoMode == VID_MODE_320X200 ? 200 : 480;
    ck_to_screen(clip, (w - clip->width) / 2, (h - clip->height) / 2, vesa_bytes_per_line(), vesa_window_table(),
                 vesa_bank_routine());
    // The kit's palette holds 6-bit components; the record's are 8-bit.
    for (int i = 0; i < 768; ++i) record->palette[i] = static_cast<uint8_t>(clip->palette[i] * 4);
    record->current_frame = clip->frame;
    record->frame_count = clip->frame_count;
    record->palette_changed = 0;
    record->width = clip->width;
    record->height = clip->height;
    return 1;
}

// Draws one frame, moves the clip on and blocks until the kit says the next frame is due. The
// palette is copied first, before the kit calls can change it, and the caller must load it when
// palette_changed is set.
int clip_next_frame(ClipRecord* record) {
    if (!g_ready || !record || !record->handle) return 0;
    CkClip* clip = record->handle;
    if (clip->new_palette) {
        for (int i = 0; i < 768; ++i) record->palette[i] = static_cast<uint8_t>(clip->palette[i] * 4);
        record->palette_changed = 1;
    } else {
        record->palette_changed = 0;
    }
    ck_do_frame(clip);
    ck_next_frame(clip);
    while (ck_wait(clip)) clock_idle();
    record->current_frame = clip->frame;
    return 1;
}

// Closes the kit's clip but leaves the record itself to the caller to free. It does nothing once
// the player is down, so an open clip has to be closed before clip_close runs.
int clip_close_clip(ClipRecord* record) {
    if (!g_ready || !record || !record->handle) return 0;
    vesa_set_palette(kBlack);
    ck_close(record->handle);
    record->handle = nullptr;
    ck_sound_setup(sound_driver(), 90);
    ck_sound_timer_stop();
    return 1;
}

int clip_play(Game* game, const char* name) {
    clip_end_current();
    // Taken before the clip starts, so a button already held does not skip it; only a change from
    // this state does.
    g_clip_buttons = mouse_buttons();
    auto* record = static_cast<ClipRecord*>(mem_get(sizeof(ClipRecord)));
    const std::string path = std::string(game ? game->video_path : "") + (name ? name : "");
    if (!clip_open(record, path.c_str(), 0, 0)) {
        // g_clip stays null here, so the next clip_advance returns 0 and the sequence moves on.
        mem_free(record);
        return 0;
    }
    g_clip = record;
    return 1;
}

// Returns 1 while the clip lasts, and 0 once it has been closed and freed or when there was none.
int clip_advance(int skippable) {
    ClipRecord* c = g_clip;
    if (!c) return 0;
    // Playback stops two frames short of the count: with 100 frames, a current_frame of 98 closes
    // the clip.
    if (g_skipped || c->current_frame >= c->frame_count - 2) {
        vid_set_palette(kBlack);
        clip_close_clip(c);
        mem_free(c);
        g_clip = nullptr;
        return 0;
    }
    // Kept from before the advance, so that frame 0 loads its palette even when the kit does not
    // report a new one.
    const int16_t shown = c->current_frame;
    clip_next_frame(c);
    // Near the end the brightness is left / CLIP_FADE_FRAMES, so it is halved when half of those
    // frames remain. The black palette set at closing completes the fade.
    const int left = c->frame_count - c->current_frame;
    if (left < CLIP_FADE_FRAMES)
        vid_palette_blend(kBlack, c->palette, static_cast<float>(left) / static_cast<float>(CLIP_FADE_FRAMES));
    else if (c->palette_changed || shown == 0)
        vid_set_palette(c->palette);
    vesa_show_frame();
    const int32_t buttons = mouse_buttons();
    bool skip = chord_held();
    // Releasing a button held since the start counts as a change too. The pop takes the key out of
    // the buffer, so it does not reach a later screen.
    if (!skip && skippable) skip = kbd_buffer_pop() != nullptr || buttons != g_clip_buttons;
    if (skip) {
        g_skipped = 1;
        clip_blend_over(c->palette, kBlack, 1.0);
        vid_set_palette(kBlack);
        // The clip is only marked as finished here; the next call closes and frees it, and this
        // one still returns 1.
        c->current_frame = c->frame_count;
    }
    return 1;
}

// Frees whatever is active without touching the skip flag, so pointers from clip_current and
// clip_current_picture are dead afterwards.
void clip_end_current() {
    if (g_clip) {
        clip_close_clip(g_clip);
        mem_free(g_clip);
        g_clip = nullptr;
    }
    free_picture();
}

ClipRecord* clip_current() { return g_clip; }
int clip_was_skipped() { return g_skipped; }
void clip_set_skipped(int skipped) { g_skipped = skipped; }

// Despite its name this goes from the record's palette down to black: with 4 steps the blend
// factors are 0, 0.25, 0.5 and 0.75, then full black. There is no wait of its own between steps.
int clip_fade_in(ClipRecord* record, int steps) {
    if (record && steps > 0)
        for (int i = 0; i < steps; ++i)
            vid_palette_blend(record->palette, kBlack, static_cast<float>(i) / static_cast<float>(steps));
    vid_set_palette(kBlack);
    // Only this mode has its pixels cleared, 320 * 200 = 64000 bytes; in the others the black
    // palette alone hides the picture.
    if (VideoMode == VID_MODE_320X200) {
        if (uint8_t* p = pc_mem(kVgaMemory, kVgaBytes)) std::memset(p, 0, kVgaBytes);
        vesa_show_frame();
    }
    return 1;
}

int clip_set_palette(const uint8_t* dac) {
    if (dac) vesa_set_palette(dac);
    return 1;
}

// A size of -1 ends the program with code 16; 0 and other negative sizes give null.
void* clip_mem_alloc(int32_t size) {
    if (size == 0) return nullptr;
    if (size == -1) {
        std::fputs("  Not enough memory.\n", stdout);
        std::fflush(stdout);
        plat_exit(16);
    }
    return size > 0 ? mem_get(size) : nullptr;
}

void clip_mem_free(void* block) { mem_free(block); }

int64_t clip_mem_free_space() { return plat_free_memory(); }

int clip_blit_full(const uint8_t* pixels, int width, int height) {
    if (pixels && width > 0 && height > 0) vesa_blit(pixels, 0, 0, width, height, width, 0, 0);
    return 1;
}

void clip_blend_over(const uint8_t* from, const uint8_t* to, double seconds) {
    const Blend fade{from, to};
    fade_over(seconds, false, blend_step, &fade);
}

// ---- timed pictures -------------------------------------------------------------

void clip_picture_start(const char* picture, const char* palette) {
    // sizeof does not evaluate its operand, so this works while g_picture is still null. Names
    // that would not fit with their terminator are refused, leaving any earlier picture in place.
    if (!picture || !palette || std::strlen(picture) >= sizeof g_picture->picture_name ||
        std::strlen(palette) >= sizeof g_picture->palette_name)
        return;
    if (!g_picture) g_picture = static_cast<TimedPicture*>(mem_get(sizeof(TimedPicture)));
    std::snprintf(g_picture->picture_name, sizeof g_picture->picture_name, "%s", picture);
    std::snprintf(g_picture->palette_name, sizeof g_picture->palette_name, "%s", palette);
    // Black before the pixels are drawn, so the picture stays unseen until clip_picture_step fades
    // it in. The fade and hold times are not set here; the caller sets them through
    // clip_current_picture before the first step.
    vid_set_palette(kBlack);
    const auto* image = static_cast<const ResImage*>(res_open_type(picture, RES_TGA, nullptr));
    if (!image) {
        free_picture();
        return;
    }
    // Keeps the blit within the image data at one byte a pixel: 30x20 needs at least 600 bytes.
    if (image->pixels && image->byte_count >= static_cast<uint32_t>(image->width) * image->height)
        clip_blit_full(image->pixels, image->width, image->height);
    res_release(picture);
    g_picture->start = now_seconds();
    g_picture->phase = 0;
}

// Runs one step of fade-in (phase 0), hold (1) and fade-out (2). Returns 1 while the picture lasts
// and 0 once it is freed, after which p must not be used.
int clip_picture_step() {
    TimedPicture* p = g_picture;
    if (!p) return 0;
    if (kbd_is_down(kEscKey)) {
        free_picture();
        err_clear_screen();
        return 0;
    }
    const auto* palette = static_cast<const uint8_t*>(res_open_type(p->palette_name, RES_TGA_PALETTE, nullptr));
    const void* image = palette ? res_open_type(p->picture_name, RES_TGA, nullptr) : nullptr;
    // Has to run before free_picture, because the names it releases are stored in the picture.
    auto release = [&] {
        if (palette) res_release(p->palette_name);
        if (image) res_release(p->picture_name);
    };
    if (!palette || !image) {
        release();
        free_picture();
        return 0;
    }
    clock_idle();
    const double now = now_seconds();
    if (now < p->start) {
        release();
        free_picture();
        return 0;
    }
    // start is reset at each phase change, so t counts from the start of the current phase. Half a
    // second into a fade-in of 2.0 gives a brightness of 0.25.
    const double t = now - p->start;
    if (p->phase == 0) {
        // A fade time of 0 passes this test at once, so the division below never sees it.
        if (t >= p->fade_in) {
            p->phase = 1;
            p->start = now;
            // Compared during the hold, so a button already down when the fade-in ends does not
            // cut it short.
            g_picture_buttons = mouse_buttons();
            vesa_show_frame();
        } else {
            load_scaled(palette, static_cast<float>(t / p->fade_in));
        }
    } else if (p->phase == 1) {
        const int32_t buttons = mouse_buttons();
        if (buttons != g_picture_buttons || kbd_buffer_pop() != nullptr || t > p->hold) {
            p->phase = 2;
            p->start = now;
        }
    } else {
        if (t >= p->fade_out) {
            release();
            free_picture();
            return 0;
        }
        load_scaled(palette, 1.0f - static_cast<float>(t / p->fade_out));
    }
    release();
    return 1;
}

TimedPicture* clip_current_picture() { return g_picture; }

// ---- still pictures --------------------------------------------------------------

int clip_fade_still(const uint8_t* palette, int out, double seconds) {
    const Scaled fade{palette, out != 0};
    // Held Esc stops the fade where it is, leaving the palette partly scaled.
    fade_over(seconds, true, scaled_step, &fade);
    return 1;
}

// Blocks until the picture is over. Returns 0 only when the viewer cut the hold short; a full
// showing and a missing resource both return 1.
int clip_show_still(const char* picture, const char* palette, int skippable, double fade, double hold) {
    vid_set_palette(kBlack);
    const int32_t reference = mouse_buttons();
    const auto* image = static_cast<const ResImage*>(res_open_type(picture, RES_TGA, nullptr));
    if (!image) return 1;
    vid_show_raster(image, 0, 0);
    const auto* colours = static_cast<const uint8_t*>(res_open_type(palette, RES_TGA_PALETTE, nullptr));
    if (!colours) {
        res_release(picture);
        return 1;
    }
    clip_fade_still(colours, 0, fade);
    vesa_show_frame();
    bool cut = false;
    const int32_t start = clock_now();
    for (;;) {
        clock_idle();
        const int32_t now = clock_now();
        // A hold of 5.0 ends at 450 ticks, and a clock that reads earlier than the start ends it
        // too rather than lengthening the wait.
        if (now < start || (now - start) / 90.0 >= hold) break;
        if (skippable && kbd_buffer_pop() != nullptr) cut = true;
        // Not tied to skippable: a change of mouse buttons always cuts the hold, while keys do so
        // only when allowed.
        if (mouse_buttons() != reference) cut = true;
        if (cut) break;
    }
    // Runs after a cut as well, and before the releases because it still reads the palette
    // resource.
    clip_fade_still(colours, 1, fade);
    res_release(palette);
    res_release(picture);
    return cut ? 0 : 1;
}
