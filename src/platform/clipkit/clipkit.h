// The clip kit: plays clips of our own format (docs/clips.md) by decoding
// each frame straight into the screen memory it is handed and playing the
// clip's sound through the sound kit's digital driver, frames timed by the
// kit's own timer on the sound kit's timer service. It knows nothing of the
// game that uses it.
//
// The game's thread makes every call; the timer only counts ticks.
#pragma once

#include <cstddef>
#include <cstdint>

// ---- errors -------------------------------------------------------------------
enum : int {
    CK_OK = 0,
    CK_ERR_BAD_ARG = 1,
    CK_ERR_MISSING = 2,     // no such file
    CK_ERR_UNREADABLE = 3,  // the file is there but cannot be read
    CK_ERR_TOO_LARGE = 4,   // larger than the kit takes, its buffer or the free memory
    CK_ERR_BAD_CLIP = 5,    // not a clip, or one whose sizes or codes do not hold
    CK_ERR_NO_MEMORY = 6,
    CK_ERR_NO_TIMER = 7,  // the timer service refused the kit's timer
};
// The code of the last ck_open (or other call) that failed, and why in words.
int ck_error();
const char* ck_error_text();

// ---- memory -------------------------------------------------------------------
// The caller's allocator: the kit takes every block it holds from alloc (null
// for a size it cannot have), gives it back to release, and asks free_space
// how large a clip it may load. Without hooks the kit uses the C heap.
using CkAllocFn = void* (*)(int32_t size);
using CkReleaseFn = void (*)(void* block);
using CkFreeSpaceFn = int64_t (*)();
void ck_memory_hooks(CkAllocFn alloc, CkReleaseFn release, CkFreeSpaceFn free_space);

// ---- sound and timing ---------------------------------------------------------
// The sound kit's digital driver the clips play through (negative: none) and
// the rate of the kit's timer in ticks a second; 0 on success.
int ck_sound_setup(int16_t digital_driver, int32_t timer_rate);
// Starts or stops the kit's timer. A clip opened while it is stopped starts it.
int ck_sound_timer_start();
int ck_sound_timer_stop();
int ck_sound_timer_is_running();

// ---- clips --------------------------------------------------------------------
constexpr uint32_t CK_FLAG_SOUND = 0x200;  // ck_open: play the clip's sound; ck_volume_pan: set its volume
constexpr int CK_VOLUME_MAX = 127;

using CkBankRoutine = void (*)(uint16_t bank);

struct CkState;
// An open clip. The kit keeps the fields up to date; the caller only reads them.
struct CkClip {
    int32_t width = 0;
    int32_t height = 0;
    int16_t frame = 0;  // the current frame: the one ck_do_frame shows
    int16_t frame_count = 0;
    uint8_t palette[768] = {};  // the current frame's palette, 6-bit components
    int32_t new_palette = 0;    // 1 when the current frame brings a palette
    CkState* state = nullptr;
};

// Opens a clip (a DOS-style name, found case-insensitively) at its first
// frame; max_bytes limits the file's size (-1: as large as the free memory
// allows). Null when it cannot, with the reason in ck_error_text: a clip
// whose sizes or codes do not hold is refused whole, before any frame is
// shown.
CkClip* ck_open(const char* name, uint32_t flags, int32_t max_bytes);
// The same over bytes in memory, which the kit copies.
CkClip* ck_open_bytes(const uint8_t* data, size_t size, uint32_t flags);
// With CK_FLAG_SOUND: the sound's left and right volumes, 0..127 (127 at
// open).
int ck_volume_pan(CkClip* clip, uint32_t flags, int left, int right);
// Where frames go: the clip's top-left corner at (x, y) of a screen with rows
// of bytes_per_line bytes. Without a bank routine, window is the screen
// memory itself; with one, it is the table of the bank shown for each 64 KB
// of the screen, and the kit writes through the 64 KB window at A0000h,
// switching banks with the routine. Frames are clipped to the display.
int ck_to_screen(CkClip* clip, int x, int y, int32_t bytes_per_line, const void* window, CkBankRoutine bank);
// Decodes the current frame into the screen. Frame 0 (again after a wrap)
// starts the clip's sound and its timing.
int ck_do_frame(CkClip* clip);
// Moves to the next frame; after the last comes frame 0 again.
int ck_next_frame(CkClip* clip);
// Nonzero while the current frame's time has not come.
int ck_wait(CkClip* clip);
// Stops the sound and frees the clip.
int ck_close(CkClip* clip);

// Tests: the decoded picture of the last ck_do_frame (width x height bytes).
const uint8_t* ck_picture(const CkClip* clip);
