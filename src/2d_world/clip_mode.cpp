// The sequence mode: clips and pictures outside the game proper.
#include "2d_world/clip_mode.h"

#include "2d_world/clip_player.h"
#include "2d_world/ui_mode.h"
#include "core/game.h"
#include "core/startup.h"
#include "devices/kbd.h"
#include "devices/vid.h"
#include "platform/host/host.h"

namespace {
void* g_hook = nullptr;
// The intro, won-game and credits sequences share this one stage, so each start function sets it
// back and only one sequence can be under way at a time.
int16_t g_stage = CLIP_STAGE_FIRST;
}  // namespace

int16_t clip_stage() { return g_stage; }

// With sequence_flag zero this does not return, since the closing pictures end the program.
int clip_mode_enter(Game* game) {
    g_hook = game_begin_world_hook(0);
    if (!game->sequence_flag)
        clip_show_end_pictures(game);
    else if (game->won_flag == 1)
        clip_start_won(game);
    else
        clip_start_intro(game);
    return 0;
}

uint8_t clip_mode_frame(Game* game) {
    if (!game->sequence_flag) return RUN_NEXT;
    if (game->won_flag == 1) return clip_won_frame(game);
    return clip_intro_frame(game);
}

void clip_mode_exit(Game* game, uint8_t) {
    game_end_world_hook(g_hook);
    g_hook = nullptr;
    // Left before its clip ended (a quit from the host): the clip and its
    // sound stop here, not in the menus.
    clip_end_current();
    if (!game->sequence_flag) return;
    if (game->won_flag == 1)
        clip_end_won(game);
    else
        clip_clear_skip();
}

void clip_mode_transition(Game* game, uint8_t code, void (*exit)(Game*, uint8_t)) {
    if (code != RUN_NEXT) return;
    // Runs before the writes below, so MODE_2D stands whatever mode the exit handler sets.
    if (exit) exit(game, code);
    game->poll = nullptr;
    game->entered = 0;
    game->mode = MODE_2D;
}

void clip_start_intro(Game* game) {
    g_stage = CLIP_STAGE_FIRST;
    // VARNO_START=level goes straight to play: the opening counts as skipped.
    if (ui_start_at_level()) {
        clip_set_skipped(1);
        return;
    }
    vid_set_mode(VID_MODE_640X480);
    clip_play(game, "SPLASH.CLP");
}

// Each clip_advance that returns 0 means the current clip is gone. After the first clip that leads
// to the title, unless the skip flag is set, which ends the sequence at once. A clip that failed
// to open also gives 0, so a missing splash goes straight on to the title.
uint8_t clip_intro_frame(Game* game) {
    if (g_stage >= CLIP_STAGE_DONE) return RUN_GO_ON;
    if (clip_advance(1)) return RUN_GO_ON;
    if (clip_was_skipped() || g_stage == CLIP_STAGE_SECOND) return RUN_NEXT;
    vid_set_mode(VID_MODE_320X200);
    clip_play(game, "TITLE.CLP");
    g_stage = CLIP_STAGE_SECOND;
    return RUN_GO_ON;
}

// The flag outlives the clip that set it, and while it is set clip_advance closes the next clip on
// its first call.
void clip_clear_skip() { clip_set_skipped(0); }

void clip_start_won(Game*) {
    vid_set_mode(VID_MODE_640X480);
    clip_picture_start("WonGameBitmap", "WonGameBitmapPalette");
    // There is no picture if its image could not be opened; clip_picture_step then returns 0 and
    // the won sequence goes straight to its clip.
    if (TimedPicture* p = clip_current_picture()) {
        p->fade_in = 2.0;
        p->hold = 20.0;
        p->fade_out = 2.0;
    }
    g_stage = CLIP_STAGE_FIRST;
}

uint8_t clip_won_frame(Game* game) {
    if (g_stage == CLIP_STAGE_FIRST) {
        if (clip_picture_step()) return RUN_GO_ON;
        g_stage = CLIP_STAGE_SECOND;
        vid_set_mode(VID_MODE_320X200);
        clip_play(game, "WIN1.CLP");
        return RUN_GO_ON;
    }
    if (g_stage == CLIP_STAGE_SECOND) {
        // The 0 shuts out single keys and mouse buttons, but the two-key chord still ends the
        // clip.
        if (clip_advance(0)) return RUN_GO_ON;
        g_stage = CLIP_STAGE_DONE;
        return RUN_NEXT;
    }
    return RUN_GO_ON;
}

void clip_end_won(Game* game) {
    game->won_flag = 0;
    game->mode = MODE_2D;
    game->entered = 0;
}

void clip_start_credits(Game* game) {
    vid_set_mode(VID_MODE_640X480);
    clip_play(game, "Credits.Clp");
    g_stage = CLIP_STAGE_FIRST;
}

uint8_t clip_credits_frame(Game*) {
    if (g_stage >= CLIP_STAGE_DONE) return RUN_NEXT;
    if (g_stage == CLIP_STAGE_FIRST && !clip_advance(1)) g_stage = CLIP_STAGE_DONE;
    return RUN_GO_ON;
}

void clip_quit() {
    game_shutdown();
    plat_exit(0);
}

void clip_show_end_pictures(Game*) {
    // Keys typed earlier would otherwise cut the first picture short.
    kbd_clear_buffer();
    vid_set_mode(VID_MODE_640X480);
    // A cut returns 0 and so drops the second picture too; a missing first picture returns 1 and
    // the second is still shown.
    if (clip_show_still("Order", "OrderPalette", 1, 2.0, 5.0))
        clip_show_still("CreditsBitmap", "CreditsPalette", 1, 2.0, 5.0);
    clip_quit();
}
