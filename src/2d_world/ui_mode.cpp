// The 2D world mode and its screen switches.
#include "2d_world/ui_mode.h"

#include "2d_world/scr_script.h"
#include "2d_world/ui_draw.h"
#include "core/err.h"
#include "core/game.h"
#include "core/mem.h"
#include "core/res.h"
#include "core/startup.h"
#include "devices/clock.h"
#include "devices/kbd.h"
#include "devices/snd.h"
#include "devices/vesa.h"
#include "devices/vid.h"
#include "net/net_game.h"
#include "net/net_hooks.h"
#include "platform/host/host.h"

#include <cstring>

// Runs the menus as a game mode: entry reads the world's screen list and requests a first screen,
// each frame carries out waiting requests and then steps the shown screen with one sample of mouse
// and key, and exit frees it all. ui_request_screen and ui_leave only leave a mark in g_mode. The
// next frame acts on it before stepping, so a screen that asks from within its own step is not
// freed under itself. With VARNO_START=level no world is made, and entry, frame and exit each
// branch off before touching one.
int ui_mode_active = 0;

namespace {

// In current, -1 means no screen is shown; in pending, that no switch is waiting.
struct ModeState {
    World2D* world = nullptr;
    int16_t current = -1;
    int16_t pending = -1;
    int32_t leave = 0;
    // Not reset by ui_mode_exit, so the options screen opens only the first entry that is not a
    // net game.
    int32_t options_first = 1;
    // Far enough in the past that a clock starting at 0 does not hold up the first frame.
    int32_t last_frame_tick = -1000;
    bool advance_chord = false;  // the hidden chords act once per press
    bool reload_chord = false;
};
ModeState g_mode;

// The hidden chords of three held keys: Left Ctrl and Left Alt with N (the
// triad moves on by one level) or with R (the screen is loaded afresh).
constexpr int kChordCtrl = 29;
constexpr int kChordAlt = 56;
constexpr int kChordNext = 49;
constexpr int kChordReload = 19;

// True on the frame the chord becomes held.
bool chord_pressed(int key, bool* held) {
    const bool now = kbd_is_down(kChordCtrl) && kbd_is_down(kChordAlt) && kbd_is_down(key);
    // Only the change from up to held counts. Held over three frames, the chord gives true, false,
    // false; letting go of one key re-arms it.
    const bool pressed = now && !*held;
    *held = now;
    return pressed;
}

const char* first_screen(Game* game) {
    if (net_game()) return "2dw_NetGameScreen";
    if (g_mode.options_first) {
        g_mode.options_first = 0;
        return "2dw_OptionsScreen";
    }
    // After an expert match, its figures.
    if (game->expert) return "2dw_ExpStatScreen";
    // Indices 0 to 2 are levels still to play; the won check matters only from 3 on.
    if (game->triad_index < 3) return "2dw_WorldScreen";
    if (game_check_won(game) == RUN_WON) return "2dw_StatsScreen";
    return "2dw_TriadEndScreen";
}

// The pass-through of VARNO_START=level: play while the triad lasts.
uint8_t start_level_frame(Game* game) {
    if (game->level_count == 0 || game->triad_index >= 3) return RUN_QUIT;
    return RUN_NEXT;
}

// Frees a screen that never became the shown one; the current index stays.
void discard(Screen* screen) {
    // ui_screen_delete would not do here: it sets g_mode.current to -1, although the old screen is
    // still shown.
    ui_screen_free(screen);
    mem_free(screen);
}

// Frames come at least UI_FRAME_TICKS apart, so the menus neither race nor,
// on the headless host's virtual time, stand still.
void pace_frame() {
    while (clock_is_started() && clock_now() - g_mode.last_frame_tick < UI_FRAME_TICKS) clock_idle();
    // Read again after the wait, so the gap counts from when this frame really began. With the
    // last frame at 100, tick 101 still idles and 102 goes on.
    g_mode.last_frame_tick = clock_now();
}

}  // namespace

bool ui_start_at_level() {
    const char* start = host_setting("VARNO_START");
    return start && std::strcmp(start, "level") == 0;
}

World2D* ui_world() { return g_mode.world; }
int16_t ui_current_index() { return g_mode.current; }
int16_t ui_pending_index() { return g_mode.pending; }

// Only overwrites the state; a world still held here is not freed.
void ui_mode_reset() { g_mode = ModeState{}; }

// The match is exact, and the first of two equal names wins. A null world or name gives -1.
int16_t ui_screen_index(const World2D* world, const char* name) {
    for (int16_t i = 0; world && name && i < world->count; ++i)
        if (std::strcmp(world->names[i], name) == 0) return i;
    return -1;
}

// ---- the mode ------------------------------------------------------------------------

int ui_mode_enter(Game* game) {
    ui_mode_active = 1;
    if (ui_start_at_level()) return 0;
    auto* world = static_cast<World2D*>(mem_get(sizeof(World2D)));
    game->world2d = world;
    kbd_clear_buffer();
    if (!vid_set_mode(VID_MODE_640X480)) {
        err_log("interface", "Error accessing VESA driver.  Try running a VESA driver.\n\n");
        game_shutdown();
        plat_exit(-1);
    }
    if (!ui_world_init(world, game->world2d_name, game)) {
        err_log("2d world", (std::string("Couldn't read the screen list ") + game->world2d_name).c_str());
        return -1;
    }
    // Set only once the list has been read, whereas game->world2d is set before the attempt.
    g_mode.world = world;
    world->current = nullptr;
    if (net_game() && net_driver_has_setup()) return 0;
    ui_goto_screen(world, first_screen(game));
    ui_mouse_limits_640();
    return 0;
}

uint8_t ui_mode_frame(Game* game) {
    // A set-up the network driver supplies starts the match whatever the menus do.
    uint8_t code = RUN_GO_ON;
    if (net_driver_setup_step(&code)) return code;
    if (ui_start_at_level()) return start_level_frame(game);
    if (!net_game() && chord_pressed(kChordNext, &g_mode.advance_chord)) {
        // From index 1 this moves to 2 and takes triad_levels[2]; from 2 it reaches 3, past the
        // last level, and the triad itself advances.
        game->triad_index += 1;
        if (game->triad_index < 3)
            game->current_level = game->triad_levels[game->triad_index];
        else
            game_advance_triad(game);
    }
    World2D* world = game->world2d;
    if (!world) {
        err_log("2d world", "Tried to use a non-existant 2d world.");
        return RUN_FATAL;
    }
    if (chord_pressed(kChordReload, &g_mode.reload_chord)) {
        const int16_t index = g_mode.current;
        // ui_switch_screen does nothing for the index already current, so that index is cleared to
        // force the load.
        g_mode.current = -1;
        ui_switch_screen(world, index);
    }
    // Switches come before leave: with both marked, the new screen is loaded and faded in, then
    // the mode ends.
    if (g_mode.pending != -1) {
        if (!ui_switch_screen(world, g_mode.pending)) {
            err_log("2d world", "Error switching screens.");
            return RUN_FATAL;
        }
        g_mode.pending = -1;
    }
    if (g_mode.leave) {
        g_mode.leave = 0;
        return RUN_NEXT;
    }
    pace_frame();
    UiInput input;
    int32_t x = 0, y = 0, buttons = 0;
    ui_read_mouse(&x, &y, &buttons);
    input.x = static_cast<int16_t>(x);
    input.y = static_cast<int16_t>(y);
    input.buttons = buttons;
    input.key = kbd_buffer_pop();
    // Clock ticks divided by 90: tick 180 gives 2.0.
    input.now = static_cast<float>(clock_now() / 90.0);
    const uint8_t result = ui_world_step(world, &input);
    vesa_show_frame();
    switch (result) {
    case UI_PLAY: return RUN_NEXT;
    case UI_QUIT: return RUN_QUIT;
    case UI_FRAME_DONE: return RUN_GO_ON;
    default: return RUN_NEXT;
    }
}

void ui_mode_exit(Game* game, uint8_t code) {
    if (ui_start_at_level()) {
        ui_mode_active = 0;
        if (code == RUN_NEXT) game_enter_level_mode(game);
        return;
    }
    World2D* world = game->world2d;
    if (!world) {
        err_log("2d world", "Tried to use a non-existant 2d world.");
        return;
    }
    // Needs the world intact, since it fades out and closes the current screen; the World2D block
    // itself is freed below.
    ui_world_free(world);
    ui_mode_active = 0;
    g_mode.world = nullptr;
    ui_mouse_limits_mode();
    mem_free(world);
    game->world2d = nullptr;
    g_mode.current = g_mode.pending = -1;
    g_mode.leave = 0;
    if (code == RUN_NEXT) game_enter_level_mode(game);
    res_evict_unused();
}

// ---- the world -----------------------------------------------------------------------

bool ui_world_init(World2D* world, const char* script, void*) {
    // Zeroed first, so a load that fails early leaves a null list, which ui_world_free accepts.
    std::memset(world, 0, sizeof *world);
    return scr_load(world, script) == 1;
}

int ui_world_free(World2D* world) {
    if (Screen* screen = world->current) {
        ui_fade(screen, 1, 0, 0, UI_FADE_SECONDS);
        // Blanked while the palette is black, so the last menu picture does not reappear when
        // another palette is loaded.
        if (screen->pixels) std::memset(screen->pixels, 0, static_cast<size_t>(screen->stride) * screen->height);
        ui_present_all(screen);
        ui_close_screen(world);
        snd_stop_music_all();
    }
    for (int i = 0; world->names && i < world->count; ++i) mem_free(world->names[i]);
    mem_free(world->names);
    world->names = nullptr;
    world->count = 0;
    return 1;
}

uint8_t ui_world_step(World2D* world, const UiInput* input) {
    if (!world->current) return 3;
    const uint8_t result = ui_screen_step(world->current, input);
    // A screen's step must end in some other result; this one is treated as fatal and ends the
    // program.
    if (result == UI_GO_ON) {
        err_log("Interface", "Redraw error in Varno.\n\n");
        game_shutdown();
        plat_exit(-1);
    }
    return result;
}

// ---- requests and switches -----------------------------------------------------------

bool ui_request_screen(int16_t index) {
    // The index is not range-checked here; ui_switch_screen does that, and the frame turns its
    // refusal into RUN_FATAL. A later request replaces an earlier one.
    if (index == g_mode.current) return false;
    g_mode.pending = index;
    return true;
}

bool ui_goto_screen(World2D* world, const char* name) {
    const int16_t index = ui_screen_index(world, name);
    return index >= 0 && ui_request_screen(index);
}

int ui_leave() {
    g_mode.leave = 1;
    return 1;
}

bool ui_switch_screen(World2D* world, int16_t index) {
    if (!world || index < 0 || index >= world->count) return false;
    if (index == g_mode.current) return true;
    Screen* old = world->current;
    auto* screen = static_cast<Screen*>(mem_get(sizeof(Screen)));
    // The new screen is already the world's current one while it loads; the old one is kept until
    // the load succeeds.
    world->current = screen;
    if (!ui_screen_load(world, screen, world->names[index], world, 0)) {
        // The old screen stays as it was; the broken one goes.
        discard(screen);
        world->current = old;
        return false;
    }
    if (old) {
        ui_fade(old, 1, 0, 0, UI_FADE_SECONDS);
        ui_screen_delete(old);
    } else {
        // Only with no screen before it: the music then plays on across switches until
        // ui_world_free stops it.
        snd_load_sample_bank_checked("INST_2DWORLD");
        snd_play_music("Song_2dworld");
    }
    // With all colours black, the new picture can be drawn and copied to the display unseen, then
    // faded in.
    ui_fill_palette(0);
    screen->created = 1;
    for (int i = 0; i < screen->widgets.count; ++i)
        ui_dispatch(screen, ui_widget_at(screen, i), UI_MSG_CREATE, 0, nullptr);
    ui_draw_all(screen);
    ui_present_all(screen);
    ui_fade(screen, 0, 1, 1, UI_FADE_SECONDS);
    // Must follow ui_screen_delete, which resets the index to -1.
    g_mode.current = index;
    return true;
}

// Switches at once, not on the next frame, and frees the old screen, so it must not be called from
// that screen's own step.
bool ui_switch_screen_by_name(World2D* world, const char* name) {
    const int16_t index = ui_screen_index(world, name);
    return index >= 0 && ui_switch_screen(world, index);
}

// Unlike ui_switch_screen, this neither fades, sends create messages nor draws, and it loads the
// screen again even if it is the current one.
bool ui_open_screen(World2D* world, const char* name) {
    const int16_t index = ui_screen_index(world, name);
    if (!world || index < 0) return false;
    Screen* old = world->current;
    auto* screen = static_cast<Screen*>(mem_get(sizeof(Screen)));
    world->current = screen;
    if (!ui_screen_load(world, screen, name, world, 1)) {
        discard(screen);
        world->current = old;
        return false;
    }
    if (old) ui_screen_delete(old);
    g_mode.current = index;
    return true;
}

int ui_close_screen(World2D* world) {
    ui_screen_delete(world->current);
    world->current = nullptr;
    return 1;
}

// Accepts null, and clears the current index whichever screen is given.
int ui_screen_delete(Screen* screen) {
    if (screen) {
        ui_screen_free(screen);
        mem_free(screen);
    }
    g_mode.current = -1;
    return 1;
}

bool ui_refresh_current() {
    if (!ui_mode_active || !g_mode.world || !g_mode.world->current) return false;
    Screen* screen = g_mode.world->current;
    ui_redraw_screen(screen);
    ui_set_palette(screen, screen->palette);
    return true;
}

bool ui_show_error_text(const char* text) {
    if (!g_mode.world || !g_mode.world->current) return false;
    const UiBoxRequest box{nullptr, text};
    // The result is inverted: zero from ui_error_box comes back as true.
    return !ui_error_box(g_mode.world->current, &box);
}
