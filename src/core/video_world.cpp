// Video worlds: a level's world that is a clip.
#include "core/video_world.h"

#include "2d_world/clip_player.h"
#include "core/err.h"
#include "core/game.h"
#include "core/level.h"
#include "core/mem.h"
#include "core/options.h"
#include "devices/clock.h"
#include "devices/kbd.h"
#include "devices/vesa.h"
#include "devices/vid.h"

#include <cstring>
#include <string>

namespace {

// Plays a clip as a world of a level, from entry through frame updates to exit. mode_video_enter
// allocates the record and runs the world's script, whose VIDEO_FILE command opens the clip.
// mode_video_update then advances one frame per call and returns a run code, and mode_video_exit
// closes the clip and frees the record. They share g_video, so entry has to come first.
const uint8_t kBlack[768] = {};
// Owned here; the entry's world pointer refers to the same record and must be cleared when the
// record is freed.
VideoWorld* g_video = nullptr;

WorldEntry* current_entry(Game* game) {
    Level* level = game_level(game, game->current_level);
    return level ? level_world(level, level->current_world) : nullptr;
}

bool is_video(const WorldEntry* entry) { return entry && entry->type == WORLD_VIDEO; }

void log_not_video() { err_log("Video", "Tried to use a non-video world in video module."); }

// Releases memory only. An open clip must be closed before this, since clip_close_clip needs the
// clip record.
void free_video(VideoWorld* video) {
    if (!video) return;
    mem_free(video->clip);
    mem_free(video);
}

// VIDEO_FILE (file, int, int, TRUE or FALSE, int)
int cmd_video_file(ScriptState* state, int16_t argc, char** argv) {
    auto* video = static_cast<VideoWorld*>(state->user);
    if (argc < 5 || !video || !video->clip) return 0;
    Game* game = game_current();
    const std::string path = std::string(game ? game->video_path : "") + argv[0];
    const int a = script_arg_int(argv[1]);
    const int b = script_arg_int(argv[2]);
    const int fade = script_arg_int(argv[4]);
    // A refused number reads as 0, so this stops the statement before a clip is opened with wrong
    // values.
    if (state->bad_number) return 0;
    if (!clip_open(video->clip, path.c_str(), a, b)) return 0;
    video->loop = script_is_true(argv[3]) ? 1 : 0;
    video->last_frame = 0;
    video->fade_colour = static_cast<int16_t>(fade);
    return 1;
}

// A key ends the world: the clip's palette fades to white or black.
uint8_t key_fade(Game* game, VideoWorld* video) {
    uint8_t target[768];
    // One byte value fills all 256 RGB entries: fade_colour 0 gives 255 (white), anything else
    // gives 0 (black).
    std::memset(target, video->fade_colour == 0 ? 255 : 0, sizeof target);
    if (game->palette_a) std::memcpy(game->palette_a, target, sizeof target);
    clip_blend_over(video->clip->palette, target, VIDEO_KEY_FADE_SECONDS);
    vid_set_palette(target);
    err_clear_screen();
    return RUN_NEXT;
}

}  // namespace

const ScriptCommand video_script_commands[VIDEO_SCRIPT_COMMANDS] = {
    {cmd_video_file, "VIDEO_FILE"},
};

uint8_t mode_video_run_script(VideoWorld* video, const char* name) {
    ScriptError error;
    if (script_run_resource(name, video, video_script_commands, VIDEO_SCRIPT_COMMANDS, &error) == SCRIPT_OK)
        return RUN_NEXT;
    err_log(name, script_error_line(error).c_str());
    return RUN_FATAL;
}

// A failed script still returns 0: g_video is then null, and the next update answers RUN_NEXT,
// which skips the world. Only an entry that isn't a video gives -1.
int mode_video_enter(Game* game) {
    clock_idle();
    if (!g_options.animations) return 0;
    WorldEntry* entry = current_entry(game);
    if (!is_video(entry)) {
        log_not_video();
        return -1;
    }
    free_video(g_video);
    g_video = static_cast<VideoWorld*>(mem_get(sizeof(VideoWorld)));
    g_video->clip = static_cast<ClipRecord*>(mem_get(sizeof(ClipRecord)));
    entry->world = g_video;
    vid_set_mode(VID_MODE_320X200);
    if (mode_video_run_script(g_video, entry->script) != RUN_NEXT) {
        // The script can fail before or after VIDEO_FILE opened the clip, so the handle tells
        // whether there is one to close.
        if (g_video->clip->handle) clip_close_clip(g_video->clip);
        free_video(g_video);
        g_video = nullptr;
        entry->world = nullptr;
        return 0;
    }
    // The screen stays black until the first update starts the fade-in.
    vid_set_palette(kBlack);
    g_video->hook = game_begin_world_hook(0);
    return 0;
}

uint8_t mode_video_update(Game* game) {
    if (!g_options.animations) return RUN_NEXT;
    if (!is_video(current_entry(game))) {
        log_not_video();
        return 0xFF;
    }
    VideoWorld* video = g_video;
    if (!video || !video->clip || !video->clip->handle) return RUN_NEXT;
    ClipRecord* clip = video->clip;
    if (kbd_buffer_pop()) return key_fade(game, video);
    // A frame number lower than at the previous update means the clip has started over, for
    // example 0 after 120. Without looping, that ends the world.
    if (!video->loop && clip->current_frame < video->last_frame) {
        vid_set_palette(kBlack);
        return RUN_NEXT;
    }
    // Stored before the advance, so the next update can compare the frame numbers on both sides of
    // it.
    video->last_frame = clip->current_frame;
    clip_next_frame(clip);
    const int frame = clip->current_frame;
    const int left = clip->frame_count - frame;
    // Frame 3 gives a weight of 3/15 = 0.2, and 6 frames left give 0.4. Fade-in is tested first,
    // so it wins where a short clip's two ranges overlap.
    if (frame < VIDEO_FADE_IN_FRAMES)
        vid_palette_blend(kBlack, clip->palette, static_cast<float>(frame) / VIDEO_FADE_IN_FRAMES);
    else if (left < VIDEO_FADE_OUT_FRAMES)
        vid_palette_blend(kBlack, clip->palette, static_cast<float>(left) / VIDEO_FADE_OUT_FRAMES);
    else if (clip->palette_changed)
        vid_set_palette(clip->palette);
    vesa_show_frame();
    return RUN_GO_ON;
}

void mode_video_exit(Game* game, uint8_t) {
    if (!g_options.animations) return;
    WorldEntry* entry = current_entry(game);
    // Only logged: the record still has to be released below.
    if (!is_video(entry)) log_not_video();
    VideoWorld* video = g_video;
    if (!video) return;
    vid_set_palette(kBlack);
    err_clear_screen();
    // The hook and the clip are both reached through the record, so they are ended before it is
    // freed.
    game_end_world_hook(video->hook);
    clip_close_clip(video->clip);
    free_video(video);
    g_video = nullptr;
    if (entry && entry->world == video) entry->world = nullptr;
    // Drops leftover key presses so they don't carry over into whatever runs next.
    kbd_clear_buffer();
}

VideoWorld* mode_video_current() { return g_video; }
