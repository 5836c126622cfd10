// The options screen and its key bindings.
#include "2d_world/opts.h"

#include "2d_world/menu.h"
#include "2d_world/ui_draw.h"
#include "2d_world/ui_mode.h"
#include "2d_world/wgt.h"
#include "core/game.h"
#include "core/input.h"
#include "core/options.h"
#include "devices/joy.h"
#include "devices/kbd.h"
#include "devices/snd.h"
#include "devices/snd_midi.h"
#include "devices/vesa.h"
#include "net/net_game.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// The built-in keys. Accelerating and growing the view take the positive
// value, since a positive throttle drives forward and a positive view step
// grows the view.
const OptsKeyEntry opts_key_defaults[OPTS_KEY_ENTRIES] = {
    {143, ACT_HORZ_DISPLACE, -0.25f, 26},       // TurnLeftWell "["
    {144, ACT_HORZ_DISPLACE, 0.25f, 27},        // TurnRightWell "]"
    {145, ACT_WEAPON_START_FIRE, 1.0f, 28},     // FireWell "enter"
    {146, ACT_JUMP, 0.0f, 57},                  // JumpWell "space"
    {147, ACT_TOGGLE_MAGNET, 1.0f, 42},         // MagnetOnOffWell "shift"
    {148, ACT_ACCEL_ABSOLUTE, 1.0f, 30},        // AccelWell "a"
    {149, ACT_ACCEL_ABSOLUTE, -1.0f, 44},       // DecelWell "z"
    {150, ACT_SIZE_VIEWPORT, 1.0f, 13},         // ExpandViewWell "="
    {151, ACT_SIZE_VIEWPORT, -1.0f, 12},        // ShrinkViewWell "-"
    {152, ACT_TOGGLE_AUTOMAP, 1.0f, 15},        // AutoMapOnOffWell "tab"
    {153, ACT_TILT_DISPLACE, -10.0f, 101},      // TiltUpWell "crsr dn"
    {154, ACT_TILT_DISPLACE, 10.0f, 96},        // TiltDownWell "crsr up"
    {155, ACT_PAN_DISPLACE, -10.0f, 98},        // PanLeftWell "crsr lt"
    {156, ACT_PAN_DISPLACE, 10.0f, 99},         // PanRightWell "crsr rt"
    {157, ACT_CENTER_CAMERA, 1.0f, 46},         // CenterCameraWell "c"
};

namespace {

// Until the first reset an entry's value only says which of its action's
// bindings it stands for.
struct Entries {
    // Kept in the order of opts_key_defaults, so index i means the same key in both arrays and
    // opts_keys_reset can copy across by index.
    OptsKeyEntry e[OPTS_KEY_ENTRIES];
    Entries() {
        for (int i = 0; i < OPTS_KEY_ENTRIES; ++i) {
            e[i] = opts_key_defaults[i];
            // The size 99 is a placeholder and only the sign is used: TurnLeftWell's -0.25 becomes
            // -99, while JumpWell's 0 counts as positive and becomes 99. A storing opts_key_sync
            // would copy the placeholder into the binding's scale, so opts_keys_refresh or
            // opts_keys_reset has to run before a key is stored.
            e[i].value = opts_key_defaults[i].value < 0.0f ? -99.0f : 99.0f;
        }
    }
};

// What the screen's handlers share between messages. It outlives the screen's widgets, so the
// handlers of UI_MSG_CREATE bring it back in line with the options record.
struct OptsState {
    Entries entries;
    uint8_t keyed = OPTS_NO_WELL;
    // This and mouse_selected are set in pairs to opposite values. They say what the pictures
    // show, which can run ahead of g_options.control_kind while a calibration is still to be done.
    int joystick_selected = 0;
    int mouse_selected = 1;
    // While set, choosing the joystick opens the calibration pop-up instead of switching at once.
    // opts_custom_label clears it when the screen opens with the joystick already steering.
    int needs_calibration = 1;
    // Set when the calibration button opens its pop-up, and cleared at the end of
    // opts_calibrate_joystick whether it worked or not. It tells the pop-up's first button that a
    // calibration is what it confirms.
    int calibrating = 0;
    // The hover flags let the picture change once on entry instead of on each mouse move inside
    // the widget.
    int hover_joystick = 0;
    int hover_mouse = 0;
};
OptsState g_opts;

// Picture indices of the two steering backgrounds; the hover form is the plain form plus one.
constexpr int kPictureSelected = 1, kPictureSelectedHover = 2, kPictureOther = 3, kPictureOtherHover = 4;

const char* key_label(int key) {
    // Row 0 supplies the label for a key outside the table, and also for key 0, which is what a
    // cleared binding holds.
    return key >= 0 && key < KBD_TABLE_ROWS ? kbd_plain_table[key].label : kbd_plain_table[0].label;
}

// The first keyboard binding of the entry's action whose scale has the
// entry's sign (a zero on either side matches).
InputAction* binding_of(const OptsKeyEntry& entry) {
    // The sign of the product does the matching: an entry of -0.25 against a scale of 0.25 gives
    // -0.0625 and is passed over, against -0.25 it gives 0.0625 and is taken. This is why the
    // sliders must not let a scale shrink to zero, as both directions would then match the same
    // binding.
    for (int i = 0; i < input_actions.count; ++i) {
        InputAction* a = input_action_at(i);
        if (a && a->action == entry.action && a->device == DEV_KEYBOARD &&
            a->scale * static_cast<double>(entry.value) >= 0.0)
            return a;
    }
    return nullptr;
}

float slider_value(Screen* screen, Widget* widget) {
    // The widget's kind answers through the pointer; the 0 stands if it writes nothing.
    float value = 0.0f;
    menu_kind(screen, widget, UI_MSG_GET_VALUE, 0, &value);
    return value;
}

void set_slider(Screen* screen, Widget* widget, double value) {
    // The message carries a pointer to a float, so the double is narrowed into a local instead of
    // being passed by its own address.
    float v = static_cast<float>(value);
    menu_kind(screen, widget, UI_MSG_SET_VALUE, 0, &v);
}

// sign x max(|size|, least), a binding's scale kept on its side.
double signed_at_least(double scale, double size, double least) {
    // With a scale of -0.5, a size of 0.6 and a least of 0.01 the result is -0.6; with a size of 0
    // it is -0.01, so the direction survives. A scale of exactly 0 has no side and stays 0.
    return opts_sign(static_cast<float>(scale)) * std::max(std::fabs(size), least);
}

void apply_accel(double value) {
    for (int i = 0; i < input_actions.count; ++i) {
        InputAction* a = input_action_at(i);
        // Only the mouse's vertical axis follows this slider; keyboard throttle bindings keep
        // their scale. A slider value of 0.5 gives a scale of size 1.0.
        if (a && (a->action == ACT_ACCEL_ABSOLUTE || a->action == ACT_ACCEL_DISPLACE) && a->device == DEV_MOUSE_Y)
            a->scale = signed_at_least(a->scale, value * 2.0, 0.01);
    }
}

void apply_turn_rate(double value) {
    for (int i = 0; i < input_actions.count; ++i) {
        InputAction* a = input_action_at(i);
        if (!a || (a->action != ACT_HORZ_ABSOLUTE && a->action != ACT_HORZ_DISPLACE)) continue;
        // A slider value of 0.5 gives 0.5 x 0.25 x 2 = 0.25, the size the turn keys have in
        // opts_key_defaults. The floor is a quarter of the mouse's for the same reason.
        if (a->device == DEV_KEYBOARD) a->scale = signed_at_least(a->scale, value * 0.25 * 2.0, 0.0025);
        if (a->device == DEV_MOUSE_X) a->scale = signed_at_least(a->scale, value * 2.0, 0.01);
    }
}

// The song the menus play, started when music comes back on without one.
void music_switched(Screen* screen, int on) {
    if (!on) {
        snd_music_off_button();
        return;
    }
    snd_music_on_button();
    // A song that is already current is left to go on. Without a screen, or with a screen that
    // names no song, music is switched on but nothing is started. The instrument bank is loaded
    // ahead of the song that plays with it.
    if (!snd_music_current() && screen && screen->song[0]) {
        snd_load_sample_bank_checked(screen->instrument);
        snd_play_music(screen->song);
    }
}

void set_music_option(Screen* screen, int on) {
    // The volume slider calls this on every move, so an unchanged setting must return here or each
    // step of a drag would work the music switch again.
    if (g_options.music == on) return;
    g_options.music = on;
    music_switched(screen, on);
}

// Shows the screen as it stands now, while a calibration step waits.
void show_now(Screen* screen) {
    ui_redraw_screen(screen);
    vesa_show_frame();
}

void enable(Screen* screen, uint8_t id, bool on) { ui_send(screen, id, on ? UI_MSG_ENABLE : UI_MSG_DISABLE, 0, nullptr); }
void picture(Screen* screen, uint8_t id, int index) { ui_send(screen, id, UI_MSG_SET_INDEX, index, nullptr); }

// Calibration belongs to the joystick and the two sliders to the mouse, so one group is enabled
// exactly when the other is disabled.
void steering_controls(Screen* screen, bool joystick) {
    enable(screen, CTL_OPTS_CALIBRATE, joystick);
    enable(screen, CTL_OPTS_TURN_SLIDER, !joystick);
    enable(screen, CTL_OPTS_ACCEL_SLIDER, !joystick);
}

void select_mouse(Screen* screen) {
    // The mouse needs no calibration, so it takes over steering at once. The failed and cancelled
    // calibrations also come through here to put the pictures and controls back.
    g_options.control_kind = OPT_CONTROL_MOUSE;
    g_opts.mouse_selected = 1;
    g_opts.joystick_selected = 0;
    picture(screen, CTL_OPTS_JOYSTICK, kPictureOther);
    picture(screen, CTL_OPTS_MOUSE, kPictureSelectedHover);
    steering_controls(screen, false);
}

void select_joystick(Screen* screen) {
    // Without a joystick the click changes nothing, and the mouse stays selected.
    if (!joy_probe()) return;
    g_opts.joystick_selected = 1;
    g_opts.mouse_selected = 0;
    picture(screen, CTL_OPTS_JOYSTICK, kPictureSelectedHover);
    picture(screen, CTL_OPTS_MOUSE, kPictureOther);
    steering_controls(screen, true);
    // A joystick that already steers is not calibrated again by another click on its picture. From
    // here on the pictures show the joystick, but control_kind still says mouse.
    if (g_options.control_kind == OPT_CONTROL_JOYSTICK || !joy_probe()) return;
    if (g_opts.needs_calibration) {
        // A click on the calibration button, which opens its pop-up.
        const Widget* button = ui_find(screen, CTL_OPTS_CALIBRATE);
        // The release is placed at the middle of the button, in the button's own coordinates, so
        // that it counts as inside; a button of 80 by 20 gets the point 40, 10.
        const int32_t inside = button ? ui_pack_point(button->w / 2, button->h / 2) : 0;
        ui_send(screen, CTL_OPTS_CALIBRATE, UI_MSG_MOUSE_UP, inside, nullptr);
    } else {
        g_options.control_kind = OPT_CONTROL_JOYSTICK;
    }
}

}  // namespace

// ---- the bindings --------------------------------------------------------------------------

const OptsKeyEntry* opts_key_entry(int index) {
    // An index outside the table gives null, so callers can probe without knowing the count.
    return index >= 0 && index < OPTS_KEY_ENTRIES ? &g_opts.entries.e[index] : nullptr;
}

// Zero has a sign of its own, 0, which makes signed_at_least leave a zero scale alone.
float opts_sign(float x) { return x > 0.0f ? 1.0f : x < 0.0f ? -1.0f : 0.0f; }

// Copies one way or the other between an entry and its binding: a nonzero store writes the entry
// into the binding, zero reads the binding into the entry and shows its label. Returns 0, with
// nothing changed, when the entry is null or no keyboard binding matches it.
int opts_key_sync(Screen* screen, int store, OptsKeyEntry* entry) {
    InputAction* a = entry ? binding_of(*entry) : nullptr;
    if (!a) return 0;
    if (store) {
        // opts_action_key falls back to param_a when param_b is 0. Clearing it here keeps an old
        // key from coming back once the entry is cleared.
        a->param_a = 0;
        a->param_b = entry->key;
        a->scale = entry->value;
    } else {
        // This replaces the entry's placeholder or earlier value with the binding's real scale,
        // which a later store then writes back.
        entry->value = static_cast<float>(a->scale);
        entry->key = a->param_b;
        // A null screen still updates the entry, which lets the bindings be worked on while no
        // options screen is up.
        if (screen) ui_send(screen, entry->well, UI_MSG_SET_TEXT, 0, const_cast<char*>(key_label(entry->key)));
    }
    return 1;
}

OptsKeyEntry* opts_action_of_well(uint8_t well) {
    for (OptsKeyEntry& e : g_opts.entries.e)
        if (e.well == well) return &e;
    // A well without an entry gives null, which opts_key_sync accepts and answers with 0.
    return nullptr;
}

void opts_key_store(Screen* screen, uint8_t well) { opts_key_sync(screen, 1, opts_action_of_well(well)); }

int opts_keys_refresh(Screen* screen) {
    int all = 1;
    // A missing binding doesn't end the loop: the other wells are still brought up to date, and
    // the result is 1 only if all entries found theirs.
    for (OptsKeyEntry& e : g_opts.entries.e)
        if (!opts_key_sync(screen, 0, &e)) all = 0;
    return all;
}

void opts_keys_reset(Screen* screen) {
    for (int i = 0; i < OPTS_KEY_ENTRIES; ++i) {
        OptsKeyEntry& e = g_opts.entries.e[i];
        // The value goes in before the sync because binding_of searches by its sign.
        e.value = opts_key_defaults[i].value;
        e.key = opts_key_defaults[i].key;
        opts_key_sync(screen, 1, &e);
        // Storing doesn't touch the well's text, so the binding is read straight back to show the
        // default key's label.
        opts_key_sync(screen, 0, &e);
    }
}

// Takes a key away from the other entries that share it with the given well. Putting "a" (30) on
// FireWell leaves AccelWell, which had it by default, with key 0 in its entry, its binding and its
// label. Returns 1 if an entry was cleared, 0 if none was or the well has no entry.
int opts_key_clear_duplicates(Screen* screen, uint8_t well) {
    const OptsKeyEntry* kept = opts_action_of_well(well);
    if (!kept) return 0;
    int cleared = 0;
    for (OptsKeyEntry& e : g_opts.entries.e) {
        // The kept entry is told apart by address, since its key equals the one being searched
        // for.
        if (&e == kept || e.key != kept->key) continue;
        e.key = 0;
        opts_key_sync(screen, 1, &e);
        opts_key_sync(screen, 0, &e);
        cleared = 1;
    }
    return cleared;
}

int opts_action_key(int action) {
    for (int i = 0; i < input_actions.count; ++i) {
        const InputAction* a = input_action_at(i);
        // The first keyboard binding of the action decides, whatever its scale. A result of 0
        // means that there is no such binding or that it has no key.
        if (a && a->action == action && a->device == DEV_KEYBOARD) return a->param_b != 0 ? a->param_b : a->param_a;
    }
    return 0;
}

// ---- the pop-up and the calibration --------------------------------------------------------

void opts_popup_show(Screen* screen, int n, const char* const* lines, int flags, const char* one, const char* two,
                     const char* three) {
    // With n at 0 the text widget keeps the lines it had.
    if (n > 0) ui_send(screen, CTL_OPTS_POPUP_TEXT, UI_MSG_SET_TEXT, n, const_cast<const char**>(lines));
    enable(screen, CTL_OPTS_POPUP_BACK, true);
    enable(screen, CTL_OPTS_POPUP_TEXT, true);
    const struct {
        int flag;
        uint8_t id;
        const char* caption;
    } buttons[3] = {{1, CTL_OPTS_POPUP_ONE, one}, {2, CTL_OPTS_POPUP_TWO, two}, {4, CTL_OPTS_POPUP_THREE, three}};
    for (const auto& b : buttons) {
        // A button whose flag is missing is left as it is, not disabled, so a pop-up with fewer
        // buttons than the last one needs opts_popup_hide before it. Flags of 1 | 4 enable the
        // first and third.
        if (!(flags & b.flag)) continue;
        if (b.caption) ui_send(screen, b.id, UI_MSG_SET_TEXT, 0, const_cast<char*>(b.caption));
        enable(screen, b.id, true);
    }
}

void opts_popup_hide(Screen* screen) {
    // Relies on the pop-up's five ids, 121 to 125, being consecutive with the background first and
    // the third button last.
    for (uint8_t id = CTL_OPTS_POPUP_BACK; id <= CTL_OPTS_POPUP_THREE; ++id) enable(screen, id, false);
}

// The outcome is left in g_options.control_kind, joystick on success and mouse on failure; the
// return value is 0 either way. The steps run inside this call, so the screen is drawn by hand
// between them.
int opts_calibrate_joystick(Screen* screen) {
    int failed = 1;
    if (!g_options.joystick_present) g_options.joystick_present = joy_probe();
    if (g_options.joystick_present) {
        // Each step waits for the player (ten seconds at most) and runs only
        // when the one before it succeeded.
        struct Step {
            int lines;
            const char* text[3];
            // A nonzero result means the step succeeded.
            int (*run)();
        };
        static const Step kSteps[3] = {
            {3, {"Move your joystick to the", "upper left and push", "button #1."}, joy_calib_min},
            {3, {"Now move it to the", "lower right and push", "button #1."}, joy_calib_max},
            {1, {"Now push button #2."}, joy_calib_button},
        };
        // The caller has just hidden the question pop-up, and this makes that visible before the
        // stick is read.
        show_now(screen);
        // A reading first: the port shows a changed position one reading
        // late, and nothing has read the stick while the mouse steered.
        int32_t b = 0, x = 0, y = 0;
        joy_read_raw(&b, &x, &y);
        // The centre comes first because the player has just been told to centre the stick and
        // click; the later steps ask for it to be moved away.
        bool ok = joy_calib_centre() != 0;
        for (const Step& s : kSteps) {
            if (!ok) break;
            // No button is enabled here, as the step is ended by the joystick and not by a click.
            opts_popup_show(screen, s.lines, s.text, 0, nullptr, nullptr, nullptr);
            show_now(screen);
            ok = s.run() != 0;
        }
        if (ok) {
            static const char* const kDone[] = {"Calibration complete."};
            // Flag 2 enables the middle button, for which opts_popup_button does no more than
            // close the pop-up.
            opts_popup_show(screen, 1, kDone, 2, nullptr, nullptr, nullptr);
            show_now(screen);
            failed = 0;
            g_options.control_kind = OPT_CONTROL_JOYSTICK;
        }
    }
    // Also reached when no joystick was found, since failed starts at 1 and only a finished
    // calibration clears it.
    if (failed) {
        g_options.control_kind = OPT_CONTROL_MOUSE;
        static const char* const kFailed[] = {"Varno could not complete calibration."};
        opts_popup_show(screen, 1, kFailed, 2, nullptr, nullptr, nullptr);
    }
    g_opts.calibrating = 0;
    return 0;
}

void opts_sound_follow_options() {
    snd_set_volume(g_options.sound_volume);
    if (g_options.sound_effects)
        snd_effects_on();
    else
        snd_effects_off();
    World2D* world = ui_world();
    // Calls music_switched directly because set_music_option returns early when the option already
    // has the value, as it does here. Without a world there is no song to start, only the switch
    // to set.
    music_switched(world ? world->current : nullptr, g_options.music);
    snd_music_volume_update();
}

uint8_t opts_keyed_well() { return g_opts.keyed; }
int opts_calibrating() { return g_opts.calibrating; }
// The fresh state runs the Entries constructor again, so the entries hold placeholder values until
// the next refresh or reset.
void opts_reset() { g_opts = OptsState{}; }

// ---- the handlers --------------------------------------------------------------------------

uint8_t opts_key_well(Screen* screen, Widget* widget, uint8_t code, int32_t, void* p, int32_t* run_default) {
    OptsKeyEntry* entry = opts_action_of_well(widget->control_id);
    if (!entry) return UI_GO_ON;
    if (code == UI_MSG_MOUSE_DOWN) {
        // The well keyed before gets its plain image back, so that one well at a time shows the
        // alternate one.
        if (g_opts.keyed != OPTS_NO_WELL) ui_send(screen, g_opts.keyed, UI_MSG_MAIN_IMAGE, 0, nullptr);
        g_opts.keyed = widget->control_id;
        menu_kind(screen, widget, UI_MSG_ALT_IMAGE, 0, nullptr);
    } else if (code == UI_MSG_KEY) {
        *run_default = 0;
        const auto* key = static_cast<const KeyName*>(p);
        // The keys that pause and leave play stay theirs.
        if (!key || key->index == opts_action_key(ACT_PAUSE) || key->index == opts_action_key(ACT_EXIT_LEVEL))
            return UI_GO_ON;
        // The entry must hold the new key before the rest runs: the store copies it to the
        // binding, and the duplicate search compares the other entries against it. The label is
        // set here because a storing sync leaves it alone.
        entry->key = static_cast<int16_t>(key->index);
        menu_kind(screen, widget, UI_MSG_SET_TEXT, 0, const_cast<char*>(key_label(entry->key)));
        opts_key_store(screen, widget->control_id);
        opts_key_clear_duplicates(screen, widget->control_id);
    }
    return UI_GO_ON;
}

uint8_t opts_custom_label(Screen* screen, Widget*, uint8_t code, int32_t, void*, int32_t*) {
    // This label's creation serves as the set-up step of the screen's keys: no well is being
    // keyed, and the entries take their keys and scales from the current bindings.
    if (code != UI_MSG_CREATE) return UI_GO_ON;
    g_opts.keyed = OPTS_NO_WELL;
    opts_keys_refresh(screen);
    if (g_options.control_kind == OPT_CONTROL_JOYSTICK) g_opts.needs_calibration = 0;
    return UI_GO_ON;
}

uint8_t opts_back_button(Screen*, Widget* widget, uint8_t code, int32_t, void*, int32_t*) {
    if (code == UI_MSG_CREATE && net_game()) widget->enabled = 0;
    // The press moves the game on when the triad index is 3 or more; the change of screen waits
    // for the activation.
    if (code == UI_MSG_MOUSE_DOWN && g_game.triad_index >= 3) game_advance_triad(&g_game);
    if (code == UI_MSG_ACTIVATE) ui_goto_screen(ui_world(), "2dw_OptionsScreen");
    return UI_GO_ON;
}

uint8_t opts_switch(Screen* screen, Widget* widget, uint8_t code, int32_t a, void* p, int32_t* run_default) {
    // Ids other than 131 and 132 fall through to the music option.
    int32_t* option = widget->control_id == 131   ? &g_options.animations
                      : widget->control_id == 132 ? &g_options.sound_effects
                                                  : &g_options.music;
    if (code == UI_MSG_CREATE) {
        *run_default = 0;
        // The kind has to handle its own creation before the toggle can be set, so it is run by
        // hand here and the default run is turned off to keep it from happening twice.
        menu_kind(screen, widget, code, a, p);
        wgt_toggle_set_up(screen, widget, *option != 0);
    } else if (code == UI_MSG_MOUSE_DOWN && widget->kind == WGT_TOGGLE_BUTTON) {
        *run_default = 0;
        menu_kind(screen, widget, code, a, p);
        // Read after the kind has handled the press, so this is the new state. State 0 stands for
        // on, matching the creation above, which sets the toggle up for an option that is on.
        const int on = static_cast<WgtToggle*>(widget->kind_data)->state == 0;
        if (widget->control_id == 132) {
            *option = on;
            on ? snd_effects_on() : snd_effects_off();
        } else if (widget->control_id == 133) {
            // The option must not be written first: set_music_option compares against it and would
            // take the change as already made.
            set_music_option(screen, on);
        } else {
            *option = on;
        }
    }
    return UI_GO_ON;
}

uint8_t opts_reset_button(Screen* screen, Widget*, uint8_t code, int32_t, void*, int32_t*) {
    if (code == UI_MSG_MOUSE_UP) opts_keys_reset(screen);
    return UI_GO_ON;
}

uint8_t opts_slider(Screen* screen, Widget* widget, uint8_t code, int32_t a, void* p, int32_t* run_default) {
    const uint8_t id = widget->control_id;
    if (code == UI_MSG_CREATE) {
        *run_default = 0;
        // The kind creates the slider first, then the stored option is put into it through the
        // kind, leaving the option itself unchanged.
        menu_kind(screen, widget, code, a, p);
        const double value = id == 136   ? g_options.steer_accel
                             : id == 137 ? g_options.turn_rate
                             : id == 141 ? g_options.sound_volume
                             : id == 142 ? g_options.music_volume
                                         : g_options.auto_centre;
        set_slider(screen, widget, value);
        return UI_GO_ON;
    }
    if (code != UI_MSG_MOUSE_MOVE && code != UI_MSG_SET_VALUE) return UI_GO_ON;
    *run_default = 0;
    // The kind moves the slider first; reading the value back afterwards gives the position it
    // settled on, whether it came from a drag or from a set value.
    menu_kind(screen, widget, code, a, p);
    const float value = slider_value(screen, widget);
    switch (id) {
    case 136:
        g_options.steer_accel = value;
        apply_accel(value);
        break;
    case 137:
        g_options.turn_rate = value;
        apply_turn_rate(value);
        break;
    case 141:
        g_options.sound_volume = value;
        snd_set_volume(value);
        break;
    case 142:
        g_options.music_volume = value;
        // The volume also works the music switch: 0.4 turns music off and 0.5 turns it on. Moves
        // that stay on one side of 0.5 change the volume alone.
        set_music_option(screen, value >= 0.5f ? 1 : 0);
        snd_music_volume_update();
        break;
    default: g_options.auto_centre = value; break;
    }
    return UI_GO_ON;
}

uint8_t opts_steering(Screen* screen, Widget* widget, uint8_t code, int32_t a, void*, int32_t*) {
    const bool joystick = widget->control_id == CTL_OPTS_JOYSTICK;
    // One handler serves both backgrounds, so the widget's id picks which pair of flags it works
    // with.
    const int selected = joystick ? g_opts.joystick_selected : g_opts.mouse_selected;
    int& hovering = joystick ? g_opts.hover_joystick : g_opts.hover_mouse;
    switch (code) {
    case UI_MSG_CREATE: {
        // Any control kind other than the mouse is shown as the joystick. Both backgrounds run
        // this on creation with the same outcome, so their order doesn't matter.
        const bool stick = g_options.control_kind != OPT_CONTROL_MOUSE;
        g_opts.joystick_selected = stick ? 1 : 0;
        g_opts.mouse_selected = stick ? 0 : 1;
        picture(screen, CTL_OPTS_JOYSTICK, stick ? kPictureSelected : kPictureOther);
        picture(screen, CTL_OPTS_MOUSE, stick ? kPictureOther : kPictureSelectedHover);
        steering_controls(screen, stick);
        break;
    }
    case UI_MSG_MOUSE_MOVE:
        if (!hovering && wgt_inside(widget, a)) {
            hovering = 1;
            picture(screen, widget->control_id, selected ? kPictureSelectedHover : kPictureOtherHover);
        }
        break;
    case UI_MSG_MOUSE_LEAVE:
        hovering = 0;
        picture(screen, widget->control_id, selected ? kPictureSelected : kPictureOther);
        break;
    case UI_MSG_MOUSE_DOWN: joystick ? select_joystick(screen) : select_mouse(screen); break;
    default: break;
    }
    return UI_GO_ON;
}

uint8_t opts_calibrate_button(Screen* screen, Widget*, uint8_t code, int32_t, void*, int32_t*) {
    if (code != UI_MSG_ACTIVATE) return UI_GO_ON;
    g_opts.calibrating = 1;
    static const char* const kCentre[] = {"Center your joystick", "and touch NO buttons,", "then click 'OK'."};
    // The first button goes on with the calibration and the third gives it up for the mouse. Null
    // captions leave the buttons' own text in place.
    opts_popup_show(screen, 3, kCentre, 1 | 4, nullptr, nullptr, nullptr);
    return UI_GO_ON;
}

uint8_t opts_popup_button(Screen* screen, Widget* widget, uint8_t code, int32_t, void*, int32_t*) {
    if (code != UI_MSG_ACTIVATE) return UI_GO_ON;
    // Hidden before anything else, because the calibration shows pop-ups of its own and
    // opts_popup_show doesn't disable buttons left from this one.
    opts_popup_hide(screen);
    // The mouse is chosen as a press on its background chooses it, without
    // the press itself: the background's kind would hold the pointer until a
    // release that never comes, and eat the player's next click.
    if (widget->control_id == CTL_OPTS_POPUP_ONE && g_opts.calibrating) {
        opts_calibrate_joystick(screen);
        // A failed calibration has set control_kind back but not the pictures and sliders, which
        // select_mouse does.
        if (g_options.control_kind != OPT_CONTROL_JOYSTICK) select_mouse(screen);
    } else if (widget->control_id == CTL_OPTS_POPUP_THREE) {
        select_mouse(screen);
    }
    return UI_GO_ON;
}
