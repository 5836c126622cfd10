// Input actions: the bindings, the 3D world's poll and the action performer.
#include "core/input.h"

#include "3d_world/camera.h"
#include "3d_world/cycle.h"
#include "3d_world/gadget.h"
#include "3d_world/goal.h"
#include "3d_world/player.h"
#include "3d_world/shape.h"
#include "3d_world/team.h"
#include "3d_world/weapon.h"
#include "3d_world/world.h"
#include "3d_world/world_mode.h"
#include "core/err.h"
#include "core/game.h"
#include "core/level.h"
#include "core/options.h"
#include "devices/clock.h"
#include "devices/joy.h"
#include "devices/kbd.h"
#include "devices/plat.h"
#include "devices/snap.h"
#include "devices/snd.h"
#include "devices/tracker.h"
#include "net/net_game.h"
#include "net/net_hooks.h"
#include "platform/host/host.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Turns device readings into actions on a cycle. At start-up a script fills input_actions with
// bindings, and at shut-down they are written back in the same ACTION form. The 3D world's poll
// reads the devices, tests the bindings against those readings and against the previous poll's,
// kept in act_data, and sends the ones that fire through input_perform_action, which applies the
// repeat interval and the network's filter before the action itself runs. A code other than
// RUN_GO_ON ends the poll at once. input_init has to succeed first, since without act_data both
// polls fail.
const char* const input_action_names[ACT_COUNT] = {
    "ACT_TILT_ABSOLUTE",     "ACT_TILT_DISPLACE",   "ACT_PAN_ABSOLUTE",    "ACT_PAN_DISPLACE",
    "ACT_REVOLVE_ABSOLUTE",  "ACT_REVOLVE_DISPLACE", "ACT_CENTER_CAMERA",  "ACT_SIZE_VIEWPORT",
    "ACT_HORZ_DISPLACE",     "ACT_HORZ_ABSOLUTE",   "ACT_ACCEL_DISPLACE",  "ACT_ACCEL_ABSOLUTE",
    "ACT_WEAPON_START_FIRE", "ACT_WEAPON_END_FIRE", "ACT_JUMP",            "ACT_PAUSE",
    "ACT_TOGGLE_MAGNET",     "ACT_TOGGLE_AUTOMAP",  "ACT_EXIT_ARENA",      "ACT_EXIT_LEVEL",
    "ACT_EXIT_GAME",         "ACT_SNAPSHOT",
};

// Indexed by the DEV_ numbers, as the table above is by the ACT_ numbers. cmd_action turns a name
// into its index and input_script_text turns the index back, so a new entry must take the same
// place here as in the enum.
const char* const input_device_names[DEV_COUNT] = {
    "DEV_KEYBOARD",     "DEV_MOUSE_X",     "DEV_MOUSE_Y",      "DEV_MOUSE_LBUTTON", "DEV_MOUSE_RBUTTON",
    "DEV_JOY_X",        "DEV_JOY_Y",       "DEV_JOY_BUTTON0",  "DEV_JOY_BUTTON1",   "DEV_HMD_ROLL",
    "DEV_HMD_PITCH",    "DEV_HMD_YAW",     "DEV_SIXDOF_PITCH", "DEV_SIXDOF_ROLL",   "DEV_SIXDOF_YAW",
    "DEV_SIXDOF_X",     "DEV_SIXDOF_Y",    "DEV_SIXDOF_Z",     "DEV_SIXDOF_BUTTON", "DEV_NOTHING",
};

// Owns its elements: input_free_actions frees each one, so a binding must not be freed anywhere
// else once it has been appended.
PtrArray input_actions;

namespace {

constexpr const char* kInputFile = "input.scr";
constexpr const char* kDefaultScript = "DefaultInputScript";
// The hidden chord that plays the kit's sound: left Ctrl with K.
constexpr int kChordA = 29;
constexpr int kChordB = 37;

// What start-up found in "input.scr" (a file that stopped on an error is Bad).
UserFile g_script_file = UserFile::Fresh;

// The device readings of this poll.
struct Readings {
    // read_devices fills either the mouse fields or the joystick fields, by the control kind; the
    // other set keeps these zeros.
    double mouse_x = 0, mouse_y = 0;
    int32_t mouse_buttons = 0;
    int32_t joy_x = 0, joy_y = 0, joy_buttons = 0;
    double roll = 0, pitch = 0, yaw = 0;
};
// The tracker's last angles: a failed read leaves them as they were.
double g_roll = 0, g_pitch = 0, g_yaw = 0;

// The clock is taken as 90 ticks a second: 45 ticks are 0.5 seconds. Binding intervals are
// compared in this unit.
double now_seconds() { return clock_now() / 90.0; }

// The match is exact, upper and lower case included, and the index found is the enum's number; -1
// means an unknown name.
int find_name(const char* const* names, int count, const char* name) {
    for (int i = 0; i < count; ++i)
        if (std::strcmp(names[i], name) == 0) return i;
    return -1;
}

// A parameter as the file stores it: written as an unsigned 16-bit number, so
// 65535 reads back as -1; a number that is neither fails the binding.
bool parameter(ScriptState* s, const char* text, int16_t* out) {
    long long v = 0;
    // The range joins the signed and the unsigned 16-bit numbers, so -1 and 65535 both pass and
    // both end as -1; 40000 ends as -25536.
    if (!script_parse_int(text, INT16_MIN, UINT16_MAX, &v)) {
        err_log(script_name(s), (std::string("A binding's key or button is not a number from -32768 to 65535: ") +
                                 err_printable(text))
                                    .c_str());
        return false;
    }
    *out = static_cast<int16_t>(static_cast<uint16_t>(v & 0xFFFF));
    return true;
}

// ACTION (action, device, A, B, scale, TRUE or FALSE, interval)
int cmd_action(ScriptState* s, int16_t argc, char** argv) {
    // Returning 0 refuses the statement. Every check on the arguments comes before the allocation,
    // so these early returns have nothing to free.
    if (argc < 7) return 0;
    const int action = find_name(input_action_names, ACT_COUNT, argv[0]);
    const int device = find_name(input_device_names, DEV_COUNT, argv[1]);
    if (action < 0 || device < 0) return 0;
    int16_t param_a = 0, param_b = 0;
    if (!parameter(s, argv[2], &param_a) || !parameter(s, argv[3], &param_b)) return 0;
    // Bounded, so the line written back at shut-down holds them and reads back.
    const double scale = script_arg_real(argv[4]);
    const double interval = script_arg_real(argv[6]);
    // A bad number shows in the state's flag, not in the value returned, so one test after both
    // reads covers scale and interval.
    if (s->bad_number) return 0;
    auto* a = static_cast<InputAction*>(mem_get(sizeof(InputAction)));
    a->action = static_cast<uint16_t>(action);
    a->device = static_cast<uint16_t>(device);
    a->param_a = param_a;
    a->param_b = param_b;
    a->scale = scale;
    a->repeat = script_is_true(argv[5]);
    a->interval = interval;
    // Set one interval back so that a repeat binding can fire at once: read at 10.0 seconds with
    // an interval of 0.5, it holds 9.5, and a poll at 10.0 is already due.
    a->last_time = now_seconds() - a->interval;
    if (!array_ptr_append(&input_actions, a)) {
        // The array did not take the binding, so it still belongs to this function.
        mem_free(a);
        return 0;
    }
    return 1;
}

std::string input_path() { return std::string(g_game.config_path) + kInputFile; }

// A null player is never local, even while local_player itself is null; callers may therefore use
// p without a further test once this is true.
bool is_local(const Player* p) { return p && p == local_player; }

// Start-up failed: without device data the shut-down writes no "input.scr",
// so the user's bindings, never read, are not written over.
int input_fail() {
    mem_free(act_data);
    act_data = nullptr;
    return -1;
}

// ---- reading the devices ---------------------------------------------------------------

// 0, or -1 when the device of the control kind cannot be read.
int read_devices(Readings* r) {
    if (g_options.control_kind == OPT_CONTROL_JOYSTICK) {
        if (plat_joystick_read(&r->joy_x, &r->joy_y, &r->joy_buttons) != 0) return -1;
        // Buttons are counted from joy_centre_buttons: a raw value of 5 with a centre value of 1
        // leaves 4, and that is what button_down masks.
        r->joy_buttons -= g_options.joy_centre_buttons;
        return 0;
    }
    int32_t x = 0, y = 0;
    if (plat_mouse_read(&x, &y, &r->mouse_buttons) != 0) return -1;
    const int32_t cx = plat_mouse_centre_x(), cy = plat_mouse_centre_y();
    // Measured from the centre and divided by it: with a centre of 320, x = 0 gives 1.0, x = 320
    // gives 0.0 and x = 480 gives -0.5. A centre of 0 gives 0.0 in place of a division by zero.
    r->mouse_x = cx ? static_cast<double>(cx - x) / cx : 0.0;
    r->mouse_y = cy ? static_cast<double>(cy - y) / cy : 0.0;
    return 0;
}

// Overwrites what button_fires compares against, so a poll calls it only after its bindings have
// run; earlier, the present and previous states would be equal and no press would be seen.
void store_readings(const Readings& r) {
    if (g_options.control_kind == OPT_CONTROL_JOYSTICK) {
        act_data->joy_x = r.joy_x;
        act_data->joy_y = r.joy_y;
        act_data->joy_buttons = r.joy_buttons;
    } else {
        act_data->mouse_x = r.mouse_x;
        act_data->mouse_y = r.mouse_y;
        act_data->mouse_buttons = r.mouse_buttons;
    }
}

bool tracker_configured() { return act_data && act_data->tracker_kind != 0; }

// A press is looked up in the key buffer, which the poll empties after its bindings; otherwise the
// key's present state counts, so a held key passes on every poll.
bool key_passes(int key, bool press) {
    if (key < 0 || key > 255) return false;  // names no key
    return press ? kbd_buffer_has(key) != 0 : kbd_is_down(key) != 0;
}

// Whether a button is down in a set of readings.
bool button_down(uint16_t device, int32_t mouse_buttons, int32_t joy_buttons) {
    switch (device) {
    case DEV_MOUSE_LBUTTON: return (mouse_buttons & INPUT_MOUSE_LEFT) != 0;
    case DEV_MOUSE_RBUTTON: return (mouse_buttons & INPUT_MOUSE_RIGHT) != 0;
    // The whole mask must be set: with joy_button_1 = 3, a reading of 1 is not down.
    case DEV_JOY_BUTTON0: return (joy_buttons & g_options.joy_button_1) == g_options.joy_button_1;
    case DEV_JOY_BUTTON1: return (joy_buttons & g_options.joy_button_2) == g_options.joy_button_2;
    default: return false;
    }
}

bool is_button(uint16_t device) {
    return device == DEV_MOUSE_LBUTTON || device == DEV_MOUSE_RBUTTON || device == DEV_JOY_BUTTON0 ||
           device == DEV_JOY_BUTTON1;
}

// Both ranges lean on the enum's order. A binding for the device that is not in use is left alone,
// since its readings are not filled.
bool device_of_control(uint16_t device) {
    const bool mouse = device >= DEV_MOUSE_X && device <= DEV_MOUSE_RBUTTON;
    const bool joy = device >= DEV_JOY_X && device <= DEV_JOY_BUTTON1;
    return g_options.control_kind == OPT_CONTROL_JOYSTICK ? joy : mouse;
}

// Whether a button binding fires on this poll: (0, 1) on the press; (0, 0)
// on the release of the right button or button 1, and on every poll while
// the left button or button 0 stays up.
bool button_fires(const InputAction* b, const Readings& r) {
    const bool now = button_down(b->device, r.mouse_buttons, r.joy_buttons);
    // act_data still holds the previous poll here, which is what makes an edge visible.
    const bool before = button_down(b->device, act_data->mouse_buttons, act_data->joy_buttons);
    // Only A = 0 with B = 1 or B = 0 can fire; a button binding with other numbers does nothing.
    if (b->param_a != 0) return false;
    if (b->param_b == 1) return now && !before;
    if (b->param_b != 0) return false;
    if (b->device == DEV_MOUSE_RBUTTON || b->device == DEV_JOY_BUTTON1) return !now && before;
    // For the left button and button 0 the poll of the release does not fire, as the button was
    // still down before it; firing starts on the next poll that finds it up.
    return !now && !before;
}

// The value an axis gives, or false when it is not polled.
bool axis_value(const InputAction* b, const Readings& r, double* value) {
    switch (b->device) {
    case DEV_MOUSE_X: *value = r.mouse_x; break;
    case DEV_MOUSE_Y: *value = r.mouse_y; break;
    // The joystick gives its raw integer, not a fraction as the mouse does, so the scales of the
    // two kinds of binding are not interchangeable.
    case DEV_JOY_X: *value = r.joy_x; break;
    case DEV_JOY_Y: *value = r.joy_y; break;
    // The value is written even when no tracker is configured; the result alone says whether it
    // may be used.
    case DEV_HMD_ROLL: *value = r.roll; return tracker_configured();
    case DEV_HMD_PITCH: *value = r.pitch; return tracker_configured();
    case DEV_HMD_YAW: *value = r.yaw; return tracker_configured();
    default: return false;
    }
    return device_of_control(b->device);
}

// Performs one binding for the local player; a runner code.
uint8_t run_binding(World3D* world, InputAction* b, const Readings& r) {
    const uint8_t action = static_cast<uint8_t>(b->action);
    const uint8_t device = static_cast<uint8_t>(b->device);
    Player* p = local_player;
    if (b->device == DEV_KEYBOARD) {
        const bool press = b->repeat != 0;
        // Key B performs with +scale and key A with -scale, so with both held a displacement of 2
        // is followed by one of -2. With repeat set, B's performance stamps last_time, and A on
        // the same poll is then held back by any interval longer than the time between the two
        // calls.
        if (key_passes(b->param_b, press)) {
            const uint8_t code = input_perform_action(world, p, action, device, b->scale, b);
            if (code != RUN_GO_ON) return code;
        }
        if (key_passes(b->param_a, press)) return input_perform_action(world, p, action, device, -b->scale, b);
        return RUN_GO_ON;
    }
    if (is_button(b->device)) {
        if (!device_of_control(b->device) || !button_fires(b, r)) return RUN_GO_ON;
        return input_perform_action(world, p, action, device, b->scale, b);
    }
    double value = 0.0;
    // An axis has no edge: it is performed on every poll, also at 0, so an absolute action follows
    // the device back to its rest position.
    if (!axis_value(b, r, &value)) return RUN_GO_ON;
    return input_perform_action(world, p, action, device, b->scale * value, b);
}

// ---- the actions -------------------------------------------------------------------------

void clamp_view_tilt(const World3D* world) {
    float& tilt = g_view.view_tilt;
    // The follow view has fixed bounds; the other view takes its limit from the world.
    if (g_view.follow) {
        if (tilt < INPUT_FOLLOW_TILT_MIN) tilt = static_cast<float>(INPUT_FOLLOW_TILT_MIN);
        if (tilt > INPUT_FOLLOW_TILT_MAX) tilt = static_cast<float>(INPUT_FOLLOW_TILT_MAX);
        return;
    }
    const double limit = world->map_tilt_limit;
    // Written with a negation so that a limit that is not a number also counts as none, as a
    // negative one does. A limit of 30 keeps the tilt from -30 to 30.
    if (!(limit >= 0.0)) return;  // no limit
    if (tilt < -limit) tilt = static_cast<float>(-limit);
    if (tilt > limit) tilt = static_cast<float>(limit);
}

// Run after the view has changed and, for the tilt, after the clamp, so the weapon never gets an
// angle the view itself was refused. p must not be null.
void aim_with_view(Player* p) {
    if (p->weapon) weapon_set_aim(p->weapon, g_view.view_tilt, g_view.view_pan);
}

void zero_view_angles() { g_view.view_tilt = g_view.view_pan = g_view.view_revolve = 0.0f; }

void toggle_automap(World3D* world) {
    // Only switching to the follow view needs the network's permission; switching back is never
    // refused. The world's background colour goes with the follow view and black with the other.
    if (g_view.follow == 0) {
        if (net_automap_allowed()) {
            g_view.follow = 1;
            rw_camera_set_background(g_view.camera, world->background[0], world->background[1],
                                     world->background[2]);
            err_clear_screen();
        }
    } else {
        g_view.follow = 0;
        rw_camera_set_background(g_view.camera, 0.0f, 0.0f, 0.0f);
        err_clear_screen();
    }
    // Reached on every path, so the angles are zeroed even when the switch was refused.
    zero_view_angles();
}

// The next THREED world of the player's level after its current one, or -1.
int next_arena(const Player* p) {
    Level* level = p->level;
    if (!level) return -1;
    // Video worlds and worlds that were not created are passed over: in a level of THREED, VIDEO,
    // THREED, a player in world 0 goes to world 2.
    for (uint32_t i = static_cast<uint32_t>(p->world_index) + 1; i < level->world_count; ++i) {
        const WorldEntry* e = level_world(level, i);
        if (e && e->type == WORLD_THREED && e->world) return static_cast<int>(i);
    }
    return -1;
}

uint8_t exit_arena(World3D* world, Player* p) {
    // The clump and the gadget are taken out while the player still belongs to the world it is
    // leaving; p->world changes further down.
    world_scene_remove_clump(p->obj.clump);
    if (p->gadget) gadget_drop(world, p->gadget);
    const int next = next_arena(p);
    // Kept because p->world is replaced before the tunnel test below asks for the shape the player
    // came from.
    World3D* left = p->world;
    if (next < 0) {
        p->active = 0;
        // Puts the index past the last world, so a later search by next_arena finds nothing.
        if (p->level) p->world_index = static_cast<int32_t>(p->level->world_count);
    } else {
        p->world_index = next;
        p->world = static_cast<World3D*>(level_world(p->level, static_cast<uint32_t>(next))->world);
        // The hook runs only for a player coming out of a tunnel, and before player_enter_world.
        if (left && left->shape == SHAPE_TUNNEL && p->world->shape_ops.enter_from_tunnel)
            p->world->shape_ops.enter_from_tunnel(p->world, p);
        if (player_enter_world(p->world, p) < 0) {
            err_log("level", "Error initializing players");
            return 255;
        }
    }
    // Only the local player's exit ends this poll and moves the runner on; another player's leaves
    // the local world running.
    if (is_local(p)) return RUN_NEXT;
    // The clump went out of the scene at the top, so a player who is still active and in the world
    // being run has to be put back.
    if (p->active && p->world == world) world_scene_add_clump(p->obj.scene, p->obj.clump);
    return RUN_GO_ON;
}

uint8_t exit_level(World3D* world, Player* p) {
    // While the game is paused this action only lifts the pause and tells the network; it takes a
    // second one to leave the level.
    if (world_paused) {
        world_paused = 0;
        net_send_pause(0);
        return RUN_GO_ON;
    }
    if (is_local(p) && !net_game()) {
        snd_stop_all();
        // A world whose outcome is already decided is not made to quit again.
        if (!world_decided) world_begin_quit(world);
    }
    // In a network game the local player leaves the match instead: its cycle
    // taken out here would leave the other machines' worlds at other frames.
    if (is_local(p) && net_give_up()) return RUN_GO_ON;
    Team* team = p->team;
    int active_mates = 0;
    for (uint32_t i = 0; team && i < team->player_count; ++i) {
        const Player* mate = team_player(team, i);
        if (mate && mate->active) ++active_mates;
    }
    // The last active member takes the whole team out: with one of three active, team_eliminate
    // runs; with two, only this player leaves. The p->active test matters because the one member
    // counted could be somebody else.
    if (team && p->active && active_mates == 1)
        team_eliminate(world, team);
    else
        player_leave_play(world, p);
    return RUN_GO_ON;
}

// View actions need the local player, driving needs a player and an unpaused world, and weapons
// and the magnet also need that player to be active. An action whose test fails is dropped without
// an error and returns RUN_GO_ON.
uint8_t perform(World3D* world, Player* p, uint8_t action, double value) {
    const bool local = is_local(p);
    const bool moving = !world_paused && p;
    const bool in_play = p && p->active;
    switch (action) {
    case ACT_TILT_ABSOLUTE:
    case ACT_TILT_DISPLACE:
        if (!local) break;
        // ABSOLUTE replaces the angle and DISPLACE adds to it. In the follow view a tilt of 30
        // displaced by 10 gives 40, which the clamp cuts to 35 before the weapon is aimed.
        g_view.view_tilt = static_cast<float>(action == ACT_TILT_ABSOLUTE ? value : g_view.view_tilt + value);
        clamp_view_tilt(world);
        aim_with_view(p);
        break;
    case ACT_PAN_ABSOLUTE:
    case ACT_PAN_DISPLACE:
        if (!local) break;
        g_view.view_pan = static_cast<float>(action == ACT_PAN_ABSOLUTE ? value : g_view.view_pan + value);
        aim_with_view(p);
        break;
    case ACT_REVOLVE_ABSOLUTE: if (local) g_view.view_revolve = static_cast<float>(value); break;
    case ACT_REVOLVE_DISPLACE: if (local) g_view.view_revolve += static_cast<float>(value); break;
    case ACT_CENTER_CAMERA:
        if (local) {
            plat_tracker_centre();
            zero_view_angles();
        }
        // Outside the local test, so any active player can centre its weapon without moving this
        // machine's view.
        if (in_play && p->weapon) weapon_center_aim(p->weapon);
        break;
    case ACT_SIZE_VIEWPORT:
        // Only the sign counts, not the size: with a positive scale, key A shrinks the viewport
        // and key B enlarges it.
        if (local) value < 0.0 ? render_view_shrink() : render_view_grow();
        break;
    case ACT_HORZ_DISPLACE:
        if (!moving) break;
        // Direct steering adds ten times the value to the turn, 0.5 giving 5, and bypasses
        // player_steer_relative. It applies to the local player alone.
        if (local && p->direct_steer)
            p->obj.turn += value * 10.0;
        else
            player_steer_relative(p, value);
        break;
    case ACT_HORZ_ABSOLUTE: if (moving) player_steer_absolute(p, value); break;
    case ACT_ACCEL_DISPLACE: if (moving) player_throttle_relative(p, value); break;
    case ACT_ACCEL_ABSOLUTE: if (moving) player_throttle_absolute(p, value); break;
    case ACT_WEAPON_START_FIRE:
        // A weapon may have no fire function, or no deactivate function, so each pointer is tested
        // before the call.
        if (moving && in_play && p->weapon && p->weapon->fire) p->weapon->fire(world, p->weapon, nullptr);
        break;
    case ACT_WEAPON_END_FIRE:
        if (moving && in_play && p->weapon && p->weapon->deactivate) p->weapon->deactivate(world, p->weapon, nullptr);
        break;
    case ACT_JUMP:
        if (moving && !world->net_hold) {
            // In a network game the local jump travels as the request flag of
            // the next Position alone: its height request would move this
            // machine's cycle only.
            if (!(local && net_game())) p->jump_dz += value;
            p->jump_request = 1;
        }
        break;
    // Tied to no player and not to the pause itself, since the same action has to end it.
    case ACT_PAUSE: world_paused = world_paused ? 0 : 1; break;
    case ACT_TOGGLE_MAGNET: if (moving && in_play) magnet_toggle(world, p); break;
    case ACT_TOGGLE_AUTOMAP: if (local) toggle_automap(world); break;
    case ACT_EXIT_ARENA: if (p) return exit_arena(world, p); break;
    case ACT_EXIT_LEVEL: if (p) return exit_level(world, p); break;
    case ACT_EXIT_GAME: if (local) return RUN_QUIT; break;
    case ACT_SNAPSHOT: if (local) snap_take(); break;
    default: break;  // numbers above 21 do nothing
    }
    return RUN_GO_ON;
}

}  // namespace

const ScriptCommand input_commands[INPUT_COMMAND_COUNT] = {{cmd_action, "ACTION"}};

InputAction* input_action_at(int i) {
    return (i >= 0 && i < input_actions.count) ? array_ptr_at<InputAction>(&input_actions, i) : nullptr;
}

int input_key_name_count() { return KBD_TABLE_ROWS; }

void input_free_actions() {
    for (int i = 0; i < input_actions.count; ++i) mem_free(array_ptr_get(&input_actions, i));
    array_ptr_free(&input_actions);
}

int input_init() {
    // Data from an earlier start-up is released first, so this function can be called again.
    mem_free(act_data);
    act_data = static_cast<ActData*>(mem_try_get(sizeof(ActData)));
    if (!act_data) {
        err_log("User actions", "Couldn't malloc data");
        return -1;
    }
    if (input_read_config() < 0) return input_fail();
    // The fallback changes the option itself, as every later choice between mouse and joystick
    // reads that field.
    if (g_options.control_kind == OPT_CONTROL_JOYSTICK && !joy_probe()) g_options.control_kind = OPT_CONTROL_MOUSE;
    plat_tracker_init();
    // cmd_action only appends, so bindings left from an earlier start-up would stay in front of
    // the ones read now.
    input_free_actions();
    const std::string path = input_path();
    host_remove_stale_temps(path);
    ScriptError error;
    const uint8_t result = script_run_file(path.c_str(), nullptr, input_commands, INPUT_COMMAND_COUNT, &error);
    // Assumed until one of the outcomes below says otherwise. The value is handed to the write at
    // shut-down and decides what happens to the user's file there.
    g_script_file = UserFile::Read;
    // A file that exists but cannot be read is told apart from one that is absent: both lead to
    // the default script, but only the absent one may be created at shut-down.
    if (result == SCRIPT_NO_FILE && error.unreadable) {
        err_log("Input setup", ("Couldn't read " + path + " (" + error.detail + "); using " + kDefaultScript +
                                ", and the file is left as it is")
                                   .c_str());
        g_script_file = UserFile::Keep;
    } else if (result == SCRIPT_NO_FILE) {
        g_script_file = UserFile::Fresh;
    } else if (result != SCRIPT_OK) {
        // The bindings read before the error stay; the file is kept aside when
        // it is written back.
        g_script_file = UserFile::Bad;
        err_log("Input setup", ("Stopped reading " + path + " at an error (" + script_error_line(error) +
                                "); its bindings before it are used")
                                   .c_str());
    }
    if (input_actions.count == 0 && result != SCRIPT_NO_FILE) {
        // Without a binding not even the quit key works.
        if (g_script_file == UserFile::Read) {
            // The file parsed but gave no binding. If it holds nothing but white space it may be
            // written over; any other text, even a lone comment, is treated as the user's work and
            // marked Bad.
            std::string text;
            host_read_file(path, SCRIPT_MAX_FILE_BYTES, &text);
            const bool blank = text.find_first_not_of(" \t\r\n") == std::string::npos;
            g_script_file = blank ? UserFile::Fresh : UserFile::Bad;
        }
        err_log("Input setup", (path + " holds no binding; using " + kDefaultScript).c_str());
    }
    // The defaults are all or nothing: a file that gave even one binding before an error runs with
    // just that one.
    if (input_actions.count == 0 &&
        script_run_resource(kDefaultScript, nullptr, input_commands, INPUT_COMMAND_COUNT) != SCRIPT_OK) {
        err_log("Input setup", "Couldn't setup input device scripts!");
        return input_fail();
    }
    return 0;
}

std::string input_script_text() {
    std::string out;
    for (int i = 0; i < input_actions.count; ++i) {
        const InputAction* a = input_action_at(i);
        // Both numbers index the name tables below, so a binding outside them is left out of the
        // text.
        if (!a || a->action >= ACT_COUNT || a->device >= DEV_COUNT) continue;
        auto format = [&](char* buf, size_t size) {
            // The keys are written without sign, so -1 goes out as 65535, which parameter turns
            // back into -1. %f keeps six decimals: a scale of 0.1234567 comes back as 0.123457.
            return std::snprintf(buf, size, "ACTION (%s, %s, %d, %d, %f, %s, %f)\n", input_action_names[a->action],
                                 input_device_names[a->device], static_cast<uint16_t>(a->param_a),
                                 static_cast<uint16_t>(a->param_b), a->scale, a->repeat ? "TRUE" : "FALSE",
                                 a->interval);
        };
        // The first call only measures; the second fills a buffer with one character more for the
        // closing zero, which the resize then drops.
        const int length = format(nullptr, 0);
        if (length <= 0) continue;
        std::string line(static_cast<size_t>(length) + 1, '\0');
        format(line.data(), line.size());
        line.resize(static_cast<size_t>(length));
        out += line;
    }
    out += "\n\nENDSCRIPT";
    return out;
}

int input_write_script() {
    return opt_write_user_file(input_path(), &g_script_file, input_script_text(), "Input setup");
}

void input_shutdown() {
    if (act_data) {
        plat_tracker_close();
        mem_free(act_data);
        act_data = nullptr;
        // Must come before input_free_actions, or the file would be written without a single
        // binding.
        input_write_script();
    }
    input_free_actions();
}

int input_poll_devices() {
    if (!act_data) {
        err_log("User Actions", "act_data not initialized");
        return -1;
    }
    if (tracker_configured()) {
        plat_tracker_centre();
        plat_tracker_play_start();
    }
    Readings r;
    if (read_devices(&r) < 0) return -1;
    store_readings(r);
    return 0;
}

uint8_t input_world_poll(Game* game) {
    if (kbd_is_down(kChordA) && kbd_is_down(kChordB)) snd_play("KIT_SOUND");
    World3D* world = world_current(game);
    // The flag is cleared even when there is no world or player to act on. With no binding passed,
    // no repeat interval can hold the toggle back.
    if (magnet_empty_flag) {
        magnet_empty_flag = 0;
        if (world && local_player) input_perform_action(world, local_player, ACT_TOGGLE_MAGNET, DEV_NOTHING, 0.0, nullptr);
    }
    if (local_player) local_player->frame_time[0] = local_player->frame_time[1] = local_player->frame_time[2] = 0.0;
    if (!world) return RUN_FATAL;
    if (!act_data) {
        err_log("User Actions", "act_data not initialized");
        return RUN_FATAL;
    }
    uint8_t code = RUN_GO_ON;
    // Actions from the network run before the local bindings. One that ends the world returns
    // before the devices are read, so act_data keeps the previous poll's state.
    while (net_next_action(&code))
        if (code != RUN_GO_ON) return code;

    if (kbd_buffer_has(INPUT_DIRECT_STEER_KEY) && !world->net_hold && !world_paused) {
        // Both copies change together: perform reads the player's flag, while the option holds the
        // choice apart from any player.
        g_options.direct_steering = g_options.direct_steering ? 0 : 1;
        if (local_player) local_player->direct_steer = g_options.direct_steering;
    }
    Readings r;
    if (read_devices(&r) < 0) return RUN_FATAL;
    if (tracker_configured()) plat_tracker_read(&g_roll, &g_pitch, &g_yaw);
    r.roll = g_roll, r.pitch = g_pitch, r.yaw = g_yaw;

    for (int i = 0; i < input_actions.count; ++i) {
        InputAction* b = input_action_at(i);
        // The SIXDOF devices and DEV_NOTHING come last in the enum, so one comparison skips them
        // all.
        if (!b || b->device >= DEV_SIXDOF_PITCH) continue;
        code = run_binding(world, b, r);
        if (code != RUN_GO_ON) {
            // The press that ended the world is thrown away with the rest of the buffer, so the
            // next poll does not act on it again.
            kbd_clear_buffer();
            return code;
        }
    }
    // The buffer is emptied only after this, because a key popped before the bindings ran would be
    // missed by key_passes.
    store_readings(r);
    while (const KeyName* row = kbd_buffer_pop()) net_key_input(row);
    return RUN_GO_ON;
}

uint8_t input_perform_action(World3D* world, Player* player, uint8_t action, uint8_t device, double value,
                             InputAction* binding) {
    // During a world's transition every action is dropped, whoever asked for it.
    if (!world || world->transition) return RUN_GO_ON;
    if (binding && binding->repeat) {
        const double now = now_seconds();
        // With an interval of 0.5 and a last performance at 10.0, a call at 10.3 is dropped and
        // one at 10.5 goes through.
        if (now - binding->last_time < binding->interval) return RUN_GO_ON;
        // Stamped before the network's filter, so an action stopped there still uses up its
        // interval.
        binding->last_time = now;
    }
    int go = 1;
    // The filter may clear go, and the action is then not performed here. It sees the value as a
    // float; perform gets the full double.
    net_filter_action(world, player, action, device, static_cast<float>(value), binding, &go);
    if (!go) return RUN_GO_ON;
    return perform(world, player, action, value);
}
