// Input actions: reading and writing the bindings.
#include "core/input.h"

#include "core/err.h"
#include "core/game.h"
#include "core/options.h"
#include "devices/clock.h"
#include "devices/joy.h"
#include "devices/kbd.h"
#include "devices/tracker.h"
#include "platform/host/host.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

const char* const input_action_names[ACT_COUNT] = {
    "ACT_TILT_ABSOLUTE",     "ACT_TILT_DISPLACE",   "ACT_PAN_ABSOLUTE",    "ACT_PAN_DISPLACE",
    "ACT_REVOLVE_ABSOLUTE",  "ACT_REVOLVE_DISPLACE", "ACT_CENTER_CAMERA",  "ACT_SIZE_VIEWPORT",
    "ACT_HORZ_DISPLACE",     "ACT_HORZ_ABSOLUTE",   "ACT_ACCEL_DISPLACE",  "ACT_ACCEL_ABSOLUTE",
    "ACT_WEAPON_START_FIRE", "ACT_WEAPON_END_FIRE", "ACT_JUMP",            "ACT_PAUSE",
    "ACT_TOGGLE_MAGNET",     "ACT_TOGGLE_AUTOMAP",  "ACT_EXIT_ARENA",      "ACT_EXIT_LEVEL",
    "ACT_EXIT_GAME",         "ACT_SNAPSHOT",
};

const char* const input_device_names[DEV_COUNT] = {
    "DEV_KEYBOARD",     "DEV_MOUSE_X",     "DEV_MOUSE_Y",      "DEV_MOUSE_LBUTTON", "DEV_MOUSE_RBUTTON",
    "DEV_JOY_X",        "DEV_JOY_Y",       "DEV_JOY_BUTTON0",  "DEV_JOY_BUTTON1",   "DEV_HMD_ROLL",
    "DEV_HMD_PITCH",    "DEV_HMD_YAW",     "DEV_SIXDOF_PITCH", "DEV_SIXDOF_ROLL",   "DEV_SIXDOF_YAW",
    "DEV_SIXDOF_X",     "DEV_SIXDOF_Y",    "DEV_SIXDOF_Z",     "DEV_SIXDOF_BUTTON", "DEV_NOTHING",
};

PtrArray input_actions;

namespace {

constexpr const char* kInputFile = "input.scr";
// "input.scr" stopped on an error when read: kept as .bad before it is replaced.
bool g_script_bad = false;

int find_name(const char* const* names, int count, const char* name) {
    for (int i = 0; i < count; ++i)
        if (std::strcmp(names[i], name) == 0) return i;
    return -1;
}

// A parameter as the file stores it: written as an unsigned 16-bit number, so
// 65535 reads back as -1.
int16_t parameter(const char* text) {
    const long long v = std::strtoll(text, nullptr, 10);
    return static_cast<int16_t>(static_cast<uint16_t>(v & 0xFFFF));
}

// ACTION (action, device, A, B, scale, TRUE or FALSE, interval)
int cmd_action(ScriptState*, int16_t argc, char** argv) {
    if (argc < 7) return 0;
    const int action = find_name(input_action_names, ACT_COUNT, argv[0]);
    const int device = find_name(input_device_names, DEV_COUNT, argv[1]);
    if (action < 0 || device < 0) return 0;
    auto* a = static_cast<InputAction*>(mem_get(sizeof(InputAction)));
    a->action = static_cast<uint16_t>(action);
    a->device = static_cast<uint16_t>(device);
    a->param_a = parameter(argv[2]);
    a->param_b = parameter(argv[3]);
    a->scale = std::strtod(argv[4], nullptr);
    a->repeat = script_is_true(argv[5]);
    a->interval = std::strtod(argv[6], nullptr);
    a->last_time = clock_now() / 90.0 - a->interval;
    if (!array_ptr_append(&input_actions, a)) {
        mem_free(a);
        return 0;
    }
    return 1;
}

std::string input_path() { return std::string(g_game.config_path) + kInputFile; }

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

namespace {
// A set-up that failed leaves no device state, so the shut-down writes no
// "input.scr" over the user's file that was never read.
int input_fail() {
    mem_free(act_data);
    act_data = nullptr;
    return -1;
}
}  // namespace

int input_init() {
    mem_free(act_data);
    act_data = static_cast<ActData*>(mem_try_get(sizeof(ActData)));
    if (!act_data) {
        err_log("User actions", "Couldn't malloc data");
        return -1;
    }
    if (input_read_config() < 0) return input_fail();
    if (g_options.control_kind == OPT_CONTROL_JOYSTICK && !joy_probe()) g_options.control_kind = OPT_CONTROL_MOUSE;
    plat_tracker_init();
    input_free_actions();
    g_script_bad = false;
    const uint8_t result = script_run_file(input_path().c_str(), nullptr, input_commands, INPUT_COMMAND_COUNT);
    if (result == SCRIPT_NO_FILE) {
        if (script_run_resource("DefaultInputScript", nullptr, input_commands, INPUT_COMMAND_COUNT) != SCRIPT_OK) {
            err_log("Input setup", "Couldn't setup input device scripts!");
            return input_fail();
        }
    } else if (result != SCRIPT_OK) {
        // The bindings read before the error stay; the file is kept aside when
        // it is written back.
        g_script_bad = true;
        err_log("Input setup", ("Stopped reading " + input_path() + " at an error; its bindings before it are used")
                                   .c_str());
    }
    return 0;
}

std::string input_script_text() {
    std::string out;
    char line[256];
    for (int i = 0; i < input_actions.count; ++i) {
        const InputAction* a = input_action_at(i);
        if (!a || a->action >= ACT_COUNT || a->device >= DEV_COUNT) continue;
        std::snprintf(line, sizeof line, "ACTION (%s, %s, %d, %d, %f, %s, %f)\n", input_action_names[a->action],
                      input_device_names[a->device], static_cast<uint16_t>(a->param_a),
                      static_cast<uint16_t>(a->param_b), a->scale, a->repeat ? "TRUE" : "FALSE", a->interval);
        out += line;
    }
    out += "\n\nENDSCRIPT";
    return out;
}

int input_write_script() {
    const std::string path = input_path();
    if (g_script_bad) {
        host_keep_bad(path);
        g_script_bad = false;
    }
    const std::string text = input_script_text();
    return host_write_file(path, text.data(), text.size()) ? 1 : 0;
}

void input_shutdown() {
    if (act_data) {
        plat_tracker_close();
        mem_free(act_data);
        act_data = nullptr;
        input_write_script();
    }
    input_free_actions();
}
