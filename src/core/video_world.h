// The video world mode (mode 3): a clip shown full-screen at 320x200 as a
// world of a level, faded in and out, looping or not, ended by a key.
#pragma once

#include "core/script.h"

#include <cstdint>

struct Game;
struct ClipRecord;

// The video world of the WorldEntry being played.
struct VideoWorld {
    ClipRecord* clip;  // allocated zeroed with the record
    void* hook;        // game_begin_world_hook's handle, handed back at exit
    int loop;          // 1: the clip repeats until a key is pressed
    int last_frame;    // the clip's frame number at the previous update
    int16_t fade_colour;  // 0: a key fades to white; otherwise to black
};

// Frames at the start and at the end whose palette fades; the key's fade.
constexpr int VIDEO_FADE_IN_FRAMES = 15;
constexpr int VIDEO_FADE_OUT_FRAMES = 15;
constexpr double VIDEO_KEY_FADE_SECONDS = 1.0;

// The video script's one command.
constexpr int VIDEO_SCRIPT_COMMANDS = 1;
extern const ScriptCommand video_script_commands[VIDEO_SCRIPT_COMMANDS];

// Runs the video script NAME over the record: 3 when it runs to its end, else 5.
uint8_t mode_video_run_script(VideoWorld* video, const char* name);
int mode_video_enter(Game* game);
uint8_t mode_video_update(Game* game);
void mode_video_exit(Game* game, uint8_t code);
// The video world being played, or null.
VideoWorld* mode_video_current();
