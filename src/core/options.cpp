// "varno.opt" and "varno.cfg".
#include "core/options.h"

#include "core/err.h"
#include "core/game.h"
#include "core/script.h"
#include "devices/joy.h"
#include "devices/plat.h"
#include "platform/host/host.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

// Loads and saves two short text files of fields separated by white space: the player's options,
// read into g_options and written back, and the machine set-up, which is only read, into
// play_video_mode and act_data. A Scanner walks each text in order; a field that cannot be parsed
// ends the reading there, while a readable option out of range keeps its default. What opt_read
// learns about the options file stays in g_options_file, and opt_write hands that state to
// opt_write_user_file, which decides whether the file is replaced, set aside first or left alone.
// So opt_read has to run before opt_write, and act_data must exist before input_read_config.
Options g_options = {};
ActData* act_data = nullptr;
uint8_t play_video_mode = 1;

namespace {

constexpr const char* kOptionsFile = "varno.opt";
constexpr const char* kConfigFile = "varno.cfg";
constexpr size_t kMaxFileBytes = 64 * 1024;  // both files are one short line

// Starts as Fresh, so a write with no opt_read before it would replace whatever is on disk.
UserFile g_options_file = UserFile::Fresh;
// A field of "varno.opt" was refused and replaced by its default: the file is
// kept as .bad when it is written back.
bool g_field_refused = false;

// The folder from plat_config_dir wins, and the game's config path is the fallback. Either is
// joined to the file name without a separator, so it must already end in one.
std::string options_path() {
    char folder[GAME_PATH_CHARS] = "";
    if (plat_config_dir(folder, sizeof folder)) return std::string(folder) + kOptionsFile;
    return std::string(g_game.config_path) + kOptionsFile;
}

// The first NUL byte of a text, or npos: the files are text, and a NUL in one
// would end its reading early.
size_t nul_in(const std::string& text) { return text.find('\0'); }

// Numbers and words as the C library's scanning reads them: white space is
// skipped, and a number ends where its characters end.
struct Scanner {
    // Points into a NUL-terminated text owned by the caller, which must outlive the scanner.
    const char* p;

    void skip() {
        while (*p && std::isspace(static_cast<unsigned char>(*p))) ++p;
    }
    // base 10 for "%d", 0 for "%i" (0x hexadecimal, 0 octal)
    bool integer(int base, int32_t* out) {
        skip();
        char* end = nullptr;
        // strtoll sets errno on overflow but does not clear it on success, so an ERANGE left by an
        // earlier call would reject a good number.
        errno = 0;
        const long long v = std::strtoll(p, &end, base);
        // Refuses text without digits, then values beyond long long, then values beyond 32 bits.
        // In each case p and *out stay as they were. With base 0, "0x10" gives 16 and "010" gives
        // 8.
        if (end == p || errno == ERANGE || v < INT32_MIN || v > INT32_MAX) return false;
        p = end;
        *out = static_cast<int32_t>(v);
        return true;
    }
    // Only text that is no number at all fails here. "nan", "inf" and an overflowing "1e999" are
    // accepted, so the range is left to take_unit and take_finite.
    bool real(double* out) {
        skip();
        char* end = nullptr;
        const double v = std::strtod(p, &end);
        if (end == p) return false;
        p = end;
        *out = v;
        return true;
    }
    bool word(std::string* out) {
        skip();
        const char* start = p;
        while (*p && !std::isspace(static_cast<unsigned char>(*p))) ++p;
        out->assign(start, p);
        return p != start;
    }
};

// The format must take a %d and then a %s. Text beyond 159 characters is cut, so a long path loses
// its end.
void log_field(const char* caption, const char* format, int field, const std::string& path) {
    char text[160];
    std::snprintf(text, sizeof text, format, field, path.c_str());
    err_log(caption, text);
}

// Unlike a failed read, a refusal does not stop the parsing: the scanner is already past the field
// and the next one is read as usual.
void refuse_field(const char* format, int field, const std::string& path) {
    log_field("Options", format, field, path);
    g_field_refused = true;
}

// A 0..1 setting; anything else (also NaN) keeps the default.
void take_unit(double v, float* field, int number, const std::string& path) {
    // Written as a test for the good range because NaN makes both comparisons false and so lands
    // in the refusing branch.
    if (v >= 0.0 && v <= 1.0) {
        *field = static_cast<float>(v);
    } else {
        refuse_field("Field %d of %s is not from 0 to 1; using the default", number, path);
    }
}

// A real the game writes back with "%lf": finite and within the bound that
// keeps the line short.
void take_finite(double v, double* field, int number, const std::string& path) {
    if (std::isfinite(v) && std::fabs(v) <= SCRIPT_REAL_LIMIT) {
        *field = v;
    } else {
        refuse_field("Field %d of %s is not a number in range; using the default", number, path);
    }
}

// Reads the 21 fields in order; false at the first one that cannot be read
// (the fields from there keep their defaults), with its number in *failed.
bool read_fields(Scanner& s, const std::string& path, int* failed) {
    Options& o = g_options;
    // These tables follow the order of the fields in the file, which is that of the format string
    // in opt_write and not that of the struct: the three button fields come before the centre
    // position. A change on one side only would shift the fields after it.
    int32_t* const flags[4] = {&o.reserved, &o.animations, &o.sound_effects, &o.music};
    float* const units[4] = {&o.sound_volume, &o.music_volume, &o.steer_accel, &o.turn_rate};
    double* const scales[4] = {&o.joy_x_above, &o.joy_y_above, &o.joy_x_below, &o.joy_y_below};
    int32_t* const ints[6] = {&o.joy_centre_buttons, &o.joy_button_1, &o.joy_button_2,
                              &o.joy_centre_x,       &o.joy_centre_y, &o.direct_steering};
    // An alias of *failed, so each early return leaves the right number behind. Flags are fields 1
    // to 4, units 5 to 8, the control kind 9, scales 10 to 13, integers 14 to 19, the re-centring
    // rate 20 and the name 21.
    int& field = *failed;
    field = 1;
    int32_t i = 0;
    double d = 0.0;
    for (int32_t* f : flags) {
        if (!s.integer(10, f)) return false;
        ++field;
    }
    for (float* f : units) {
        // The value passes through d so that a refused one never touches the default in the field.
        if (!s.real(&d)) return false;
        take_unit(d, f, field++, path);
    }
    if (!s.integer(10, &i)) return false;
    if (i == OPT_CONTROL_MOUSE || i == OPT_CONTROL_JOYSTICK) {
        o.control_kind = static_cast<uint8_t>(i);
    } else {
        refuse_field("Field %d of %s is not a control kind (1 or 2); using the mouse", field, path);
    }
    ++field;
    for (double* f : scales) {
        if (!s.real(&d)) return false;
        take_finite(d, f, field++, path);
    }
    for (int32_t* f : ints) {
        if (!s.integer(10, f)) return false;
        ++field;
    }
    if (!s.real(&d)) return false;
    take_finite(d, &o.auto_centre, field++, path);
    // The name comes last; an empty name is written as nothing at all.
    std::string name;
    // The result is ignored because a missing name is a valid empty one.
    s.word(&name);
    for (char& c : name)
        if (c == '~') c = ' ';
    name.resize(std::min<size_t>(name.size(), OPT_NAME_CHARS));
    // std::string::copy adds no terminator. The name is at most 11 characters by now, so the NUL
    // lands at index 11 at the latest, the last place in the array.
    name.copy(o.player_name, OPT_NAME_CHARS);
    o.player_name[name.size()] = '\0';
    return true;
}

// Reads the eleven numbers of "varno.cfg"; false at the first one that cannot
// be read, with its number in *failed.
bool read_config(Scanner& s, const std::string& path, int* failed) {
    int& number = *failed;
    number = 1;
    int32_t mode = 0, unused = 0;
    double real = 0.0;
    if (!s.integer(0, &mode)) return false;
    // The mode is a byte: the number's low byte counts (258 is mode 2).
    const uint8_t low = static_cast<uint8_t>(mode & 0xFF);
    if (low == 1 || low == 2) {
        play_video_mode = low;
    } else {
        // play_video_mode is left alone here; input_read_config has already set it to 1.
        log_field("Config", "Number %d of %s is not a display mode (1 or 2); using 320 x 200", number, path);
    }
    ++number;
    if (!s.integer(0, &act_data->tracker_kind)) return false;
    ++number;
    // Numbers 3 to 6 are reals and 7 to 10 integers. They still have to parse, since the scanner
    // must get past them to reach number 11.
    for (int k = 0; k < 4; ++k, ++number)  // read and not used
        if (!s.real(&real)) return false;
    for (int k = 0; k < 4; ++k, ++number)  // read and not used
        if (!s.integer(0, &unused)) return false;
    return s.integer(0, &act_data->tracker_param);
}

}  // namespace

void opt_set_defaults() {
    Options& o = g_options;
    o.reserved = 0;
    o.animations = 1;
    o.sound_effects = 1;
    o.music = 1;
    o.sound_volume = o.music_volume = o.steer_accel = o.turn_rate = 0.5f;
    o.player_name[0] = '\0';
    o.control_kind = OPT_CONTROL_MOUSE;
    o.joy_x_above = o.joy_y_above = o.joy_x_below = o.joy_y_below = 0.0;
    o.joy_centre_buttons = o.joy_button_1 = o.joy_button_2 = 0;
    o.auto_centre = 0.1;
    o.direct_steering = 0;
}

int opt_read() {
    const std::string path = options_path();
    opt_set_defaults();
    host_remove_stale_temps(path);
    std::string text, why;
    const HostRead got = host_read_file(path, kMaxFileBytes, &text, &why);
    int failed = 0;
    g_options_file = UserFile::Read;
    // The flag is global, so a refusal from an earlier read would otherwise mark this file as
    // damaged too.
    g_field_refused = false;
    if (got == HostRead::Missing) {
        g_options_file = UserFile::Fresh;
    } else if (got == HostRead::Unreadable) {
        err_log("Options", ("Couldn't read " + path + " (" + why + "); using the defaults, and the file is left as it is")
                               .c_str());
        // Nothing is known of the contents, so no write may replace them. A file that is too large
        // becomes Bad instead and is set aside at the next write.
        g_options_file = UserFile::Keep;
    } else if (got == HostRead::TooLarge) {
        err_log("Options", ("Couldn't read " + path + ": " + why + "; using the defaults").c_str());
        g_options_file = UserFile::Bad;
    } else if (text.find_first_not_of(" \t\r\n") == std::string::npos) {
        err_log("Options", (path + " is empty; using the defaults").c_str());
        g_options_file = UserFile::Fresh;
    } else {
        // A NUL byte ends what can be read, as the end of a short file would.
        if (const size_t nul = nul_in(text); nul != std::string::npos) {
            err_log("Options", (path + " holds a NUL byte at byte " + std::to_string(nul)).c_str());
            // Parsing goes on below, and the fields before the NUL still count. The state stays
            // Bad even if all 21 of them are found.
            g_options_file = UserFile::Bad;
        }
        if (Scanner s{text.c_str()}; !read_fields(s, path, &failed)) {
            log_field("Options", "Field %d of %s is missing or unreadable; using the defaults from there", failed,
                      path);
            g_options_file = UserFile::Bad;
        }
    }
    // Only Read is lowered: Bad already says as much, and for Fresh or Keep no field was parsed.
    if (g_field_refused && g_options_file == UserFile::Read) g_options_file = UserFile::Bad;
    Options& o = g_options;
    o.joystick_present = 0;
    if (o.control_kind == OPT_CONTROL_JOYSTICK) {
        o.joystick_present = joy_probe();
        // The fallback changes the stored setting itself, so a later opt_write saves the mouse
        // unless the kind is set again in between.
        if (!o.joystick_present) o.control_kind = OPT_CONTROL_MOUSE;
    }
    o.direct_steering = 0;
    // Any other number, such as 2, becomes 0 without a log line and without marking the file as
    // damaged.
    for (int32_t* flag : {&o.reserved, &o.animations, &o.sound_effects, &o.music})
        if (*flag != 0 && *flag != 1) *flag = 0;
    return 1;
}

int opt_write_user_file(const std::string& path, UserFile* state, const std::string& text, const char* caption) {
    if (*state == UserFile::Keep) return 0;
    std::string why;
    if (*state == UserFile::Bad) {
        if (!host_keep_bad(path, &why)) {
            err_log(caption, ("Couldn't keep " + path + " as " + path + ".bad (" + why + "); " + path +
                              " is left as it is")
                                 .c_str());
            // The state is still Bad, so a later call tries the copy again.
            return 0;
        }
        *state = UserFile::Read;
    }
    // A Bad state has become Read by now, so if this write fails, the next call does not set a
    // file aside a second time.
    if (host_write_file(path, text.data(), text.size(), &why)) return 1;
    err_log(caption, ("Couldn't write " + path + ": " + why).c_str());
    return 0;
}

int opt_write() {
    const Options& o = g_options;
    // The name must stay one word for Scanner::word, so spaces go out as tildes: "Anna B" is
    // written "Anna~B". The change is made on a copy, and g_options keeps its spaces.
    std::string name(o.player_name);
    for (char& c : name)
        if (c == ' ') c = '~';
    auto format = [&](char* buf, size_t size) {
        return std::snprintf(buf, size, "%d %d %d %d %f %f %f %f %d %lf %lf %lf %lf %d %d %d %d %d %d %lf %s",
                             o.reserved, o.animations, o.sound_effects, o.music, static_cast<double>(o.sound_volume),
                             static_cast<double>(o.music_volume), static_cast<double>(o.steer_accel),
                             static_cast<double>(o.turn_rate), static_cast<int>(o.control_kind), o.joy_x_above,
                             o.joy_y_above, o.joy_x_below, o.joy_y_below, o.joy_centre_buttons, o.joy_button_1,
                             o.joy_button_2, o.joy_centre_x, o.joy_centre_y, o.direct_steering, o.auto_centre,
                             name.c_str());
    };
    // The first pass only measures. The second fills a buffer with one byte more for the NUL,
    // which the resize then drops again.
    const int length = format(nullptr, 0);
    if (length < 0) return 0;
    std::string line(static_cast<size_t>(length) + 1, '\0');
    format(line.data(), line.size());
    line.resize(static_cast<size_t>(length));
    return opt_write_user_file(options_path(), &g_options_file, line, "Options");
}

int input_read_config() {
    if (!act_data) {
        err_log("Config", "Control data not present");
        return -1;
    }
    const std::string path = std::string(g_game.config_path) + kConfigFile;
    std::string text, why;
    const HostRead got = host_read_file(path, kMaxFileBytes, &text, &why);
    if (got != HostRead::Ok) {
        char line[160];
        if (got == HostRead::Missing)
            std::snprintf(line, sizeof line, "Could not open %s. Run setup.exe to reconfigure.", path.c_str());
        else
            std::snprintf(line, sizeof line, "Could not read %s: %s.", path.c_str(), why.c_str());
        err_log("Config", line);
        return -1;
    }
    if (const size_t nul = nul_in(text); nul != std::string::npos) {
        err_log("Config", (path + " holds a NUL byte at byte " + std::to_string(nul)).c_str());
        text.resize(nul);
    }
    Scanner s{text.c_str()};
    // Set before parsing, so a file whose first number is unreadable still leaves a valid mode.
    play_video_mode = 1;
    int failed = 0;
    // A file that ends early is logged but still counts as success; the numbers before the bad one
    // have already been stored.
    if (!read_config(s, path, &failed)) log_field("Config", "Number %d of %s is missing or unreadable", failed, path);
    return 1;
}
