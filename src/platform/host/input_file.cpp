// Reads the headless host's input file.
#include "platform/host/input_file.h"

#include "platform/host/host.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

// Turns the text of an input file into a list of timed events ready to be played. The text is cut
// into lines and words, each line's first word is read as a time, and the rest selects an event
// kind and its arguments. Events gather in a local list that is sorted and handed over once every
// line has passed, so a bad line leaves the caller's list as it was and puts a message with its
// line number in the error string. The time and line readers can also be used alone for other
// files of timed lines.
bool parse_when(const std::string& w, HostInputEvent* e) { return host_input_time_parse(w, &e->at_frame, &e->when); }

// Accepts a whole decimal number within lo to hi, both included; on failure *out keeps its old
// value.
bool parse_int(const std::string& t, int lo, int hi, int* out) {
    if (t.empty()) return false;
    char* end = nullptr;
    errno = 0;
    long v = std::strtol(t.c_str(), &end, 10);
    // *end catches trailing characters as in "12x", and errno catches numbers too large for a
    // long. It is cleared beforehand because strtol does not reset it.
    if (*end || errno || v < lo || v > hi) return false;
    *out = static_cast<int>(v);
    return true;
}

bool parse_updown(const std::string& t, bool* down) {
    if (t == "down") *down = true;
    else if (t == "up") *down = false;
    else return false;
    return true;
}

}  // namespace

bool host_input_time_parse(const std::string& w, bool* at_frame, uint64_t* when) {
    if (w.empty()) return false;
    const char* s = w.c_str();
    char* end = nullptr;
    errno = 0;
    if (s[0] == 'f') {
        unsigned long long n = std::strtoull(s + 1, &end, 10);
        // At least one digit must follow the 'f' and nothing may come after the number: "f120"
        // gives frame 120, "f" and "f12x" fail.
        if (end == s + 1 || *end || errno) return false;
        *at_frame = true;
        *when = n;
        return true;
    }
    double v = std::strtod(s, &end);
    // Written as !(v >= 0.0) so that NaN fails too. The limit applies to the number before its
    // unit, so even 1e9 seconds, 1e15 microseconds, fits in *when.
    if (end == s || errno || !(v >= 0.0) || v > 1e9) return false;
    std::string unit = end;
    // A bare number is milliseconds: "1500" gives 1500000, and "2.5s" gives 2500000 below.
    // Fractions of a microsecond are cut off.
    if (unit.empty() || unit == "ms") *when = static_cast<uint64_t>(v * 1000.0);
    else if (unit == "s") *when = static_cast<uint64_t>(v * 1e6);
    else return false;
    *at_frame = false;
    return true;
}

bool host_input_lines(const std::string& text,
                      const std::function<bool(const std::vector<std::string>& words, int number)>& line) {
    std::istringstream in(text);
    std::string l;
    // The number also counts blank and comment lines, so it matches what a text editor shows.
    for (int number = 1; std::getline(in, l); ++number) {
        if (size_t hash = l.find('#'); hash != std::string::npos) l.erase(hash);
        std::istringstream words(l);
        std::vector<std::string> w;
        for (std::string t; words >> t;) w.push_back(t);
        if (!w.empty() && !line(w, number)) return false;
    }
    return true;
}

bool host_input_read_text(const std::string& path, std::string* text, std::string* error) {
    std::ifstream f(path, std::ios::binary);
    if (!f) {
        *error = "cannot open the file";
        return false;
    }
    std::ostringstream all;
    all << f.rdbuf();
    *text = all.str();
    return true;
}

bool host_input_text_parse(const std::string& text, std::vector<HostInputEvent>* events, std::string* error) {
    std::vector<HostInputEvent> out;
    const bool read = host_input_lines(text, [&](const std::vector<std::string>& w, int number) {
        // Returning false through this helper also makes host_input_lines stop, so the first error
        // is the one reported.
        auto bad = [&](const char* what) {
            *error = "line " + std::to_string(number) + ": " + what;
            return false;
        };
        HostInputEvent e;
        e.line = number;
        if (!parse_when(w[0], &e)) return bad("the time must be milliseconds, seconds ('2.5s') or a frame ('f120')");
        if (w.size() < 2) return bad("an event is missing");
        const std::string& what = w[1];
        if (what == "quit" && w.size() == 2) {
            e.kind = HostInputKind::Quit;
        } else if (what == "key" && w.size() == 4) {
            e.kind = HostInputKind::Key;
            e.a = host_key_by_name(w[2]);
            if (e.a < 0) return bad("unknown key name");
            // A tap becomes two events: the press is stored here and the same event, changed to a
            // release, by the shared push_back below. "f120" gives frames 120 and 125; "1500"
            // gives 1500000 and 1550000 microseconds.
            if (w[3] == "tap") {
                e.down = true;
                out.push_back(e);
                e.down = false;
                e.when += e.at_frame ? 5 : 50000;
            } else if (!parse_updown(w[3], &e.down)) {
                return bad("a key goes down, up or tap");
            }
        } else if (what == "mouse" && w.size() == 5 && (w[2] == "move" || w[2] == "at")) {
            e.kind = w[2] == "move" ? HostInputKind::MouseMove : HostInputKind::MouseAt;
            if (!parse_int(w[3], -100000, 100000, &e.a) || !parse_int(w[4], -100000, 100000, &e.b))
                return bad("mouse coordinates must be whole numbers");
        } else if (what == "mouse" && w.size() == 4) {
            e.kind = HostInputKind::MouseButton;
            if (!parse_updown(w[2], &e.down) || !parse_int(w[3], 1, 3, &e.a))
                return bad("a mouse button is 'down N' or 'up N' with N of 1 to 3");
        } else if (what == "joy" && w.size() == 5 && w[2] == "axis") {
            e.kind = HostInputKind::JoyAxis;
            if (!parse_int(w[3], 0, 3, &e.a) || !parse_int(w[4], -32768, 32767, &e.b))
                return bad("a joystick axis is 0 to 3 with a value of -32768 to 32767");
        } else if (what == "joy" && w.size() == 5 && w[2] == "button") {
            e.kind = HostInputKind::JoyButton;
            if (!parse_int(w[3], 0, 31, &e.a) || !parse_updown(w[4], &e.down))
                return bad("a joystick button is 0 to 31, down or up");
        } else {
            return bad("unknown event");
        }
        out.push_back(e);
        return true;
    });
    if (!read) return false;
    // Clock times and frame counts cannot be compared, so clock events come first and each group
    // is ordered by itself. The stable sort keeps file order for equal times, so a down written
    // before an up stays before it.
    std::stable_sort(out.begin(), out.end(), [](const HostInputEvent& x, const HostInputEvent& y) {
        return x.at_frame != y.at_frame ? !x.at_frame : x.when < y.when;
    });
    *events = std::move(out);
    return true;
}

bool host_input_file_read(const std::string& path, std::vector<HostInputEvent>* events, std::string* error) {
    std::string text;
    // A file that cannot be opened ends here with its error, and *events is not touched.
    return host_input_read_text(path, &text, error) && host_input_text_parse(text, events, error);
}
