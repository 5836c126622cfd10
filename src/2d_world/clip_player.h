// The clip player: the glue between the game and the clip kit (clips decoded
// into the screen, their sound through the sound kit), the one playing clip
// of the sequences, and the timed and still full-screen pictures faded
// through the display palette.
#pragma once

#include "platform/clipkit/clipkit.h"

#include <cstdint>

struct Game;

// The state of the one playing clip (and of a video world's clip).
struct ClipRecord {
    int32_t width;
    int32_t height;
    int16_t current_frame;
    int16_t frame_count;
    CkClip* handle;
    uint8_t palette[768];  // 8-bit components
    int32_t palette_changed;
};

// One timed full-screen picture.
struct TimedPicture {
    char picture_name[50];
    char palette_name[50];
    double start;   // game-clock seconds when the phase began
    int16_t phase;  // 0 fading in, 1 holding, 2 fading out
    double fade_in;
    double hold;
    double fade_out;
};

// The two keys whose chord skips any clip: both Shift keys.
constexpr int CLIP_CHORD_KEY_A = 42;
constexpr int CLIP_CHORD_KEY_B = 54;
// A clip's last frames fade its palette to black.
constexpr int CLIP_FADE_FRAMES = 30;

// Start-up and shut-down: 1, or 0 when already done (not done).
int clip_init();
int clip_close();
int clip_is_ready();
int clip_startup_check();
void clip_shutdown_stub();
void clip_world_exit();

// A clip record over the kit. clip_open centres the clip on the screen of
// the display mode; 1, or 0 when the player is not ready or the clip cannot
// be opened (a damaged clip is logged).
// The clips' sound volume, 0..127: the options' sound volume times 127,
// clamped to 0..1 first, so a value from a hand-edited "varno.opt" cannot
// wrap round.
int clip_sound_volume();
int clip_open(ClipRecord* record, const char* name, int unused_a, int unused_b);
// Shows the current frame, waits for its time; 1, or 0 without a clip.
int clip_next_frame(ClipRecord* record);
int clip_close_clip(ClipRecord* record);

// The sequences' one clip: the video folder's NAME; 1, or 0 when it cannot
// be opened.
int clip_play(Game* game, const char* name);
// One frame of the sequences' clip; 0 once it has ended (then it is closed).
// A key or a mouse button skips a skippable clip; the Shift chord any clip.
int clip_advance(int skippable);
// Closes the sequences' clip and timed picture if one is still going (the
// mode left before they ended: a quit from the host).
void clip_end_current();
// The playing clip (null when none) and whether the last one was skipped.
ClipRecord* clip_current();
int clip_was_skipped();
void clip_set_skipped(int skipped);

int clip_fade_in(ClipRecord* record, int steps);
int clip_set_palette(const uint8_t* dac);

// The kit's memory callbacks.
void* clip_mem_alloc(int32_t size);
void clip_mem_free(void* block);
int64_t clip_mem_free_space();
// Copies a picture of width x height (rows of width bytes) to the screen's
// top-left corner, clipped to the display mode.
int clip_blit_full(const uint8_t* pixels, int width, int height);

// Blends the display from one palette (8-bit components) towards another
// over `seconds` of the game clock, with clock_idle between steps; it stops
// once more than `seconds` have passed or when the clock reads earlier than
// the start, without loading `to` itself. A time of 0 or less loads nothing.
void clip_blend_over(const uint8_t* from, const uint8_t* to, double seconds);

// Timed pictures (the won-game sequence): start loads a black palette and
// shows the picture; the caller then sets the three times. step fades in,
// holds (until a key, a changed mouse button or the hold time) and fades
// out; 1 while going on, 0 once over (or without the picture).
void clip_picture_start(const char* picture, const char* palette);
int clip_picture_step();
TimedPicture* clip_current_picture();

// A still picture faded in, held and faded out: 1 shown to its end (or
// missing), 0 cut short by a key (when skippable) or a changed mouse button.
int clip_show_still(const char* picture, const char* palette, int skippable, double fade, double hold);
int clip_fade_still(const uint8_t* palette, int out, double seconds);
