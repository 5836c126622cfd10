// The simulated headset and its driver on interrupt 33h.
#include "platform/headset/headset.h"

#include "platform/host/host.h"
#include "platform/host/input_file.h"
#include "platform/pc/dpmi.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Report layout and packet types.
constexpr int kTrackerReportBytes = 6;
constexpr int kPuckReportBytes = 8;
enum : uint8_t { kEnd = 0, kHeader = 1, kDevice = 2, kFormat = 4, kTrackerDescriptor = 6, kPuckDescriptor = 7 };
// Counted from the packet's length byte, so the name's first character is byte 34 of the device
// packet.
constexpr int kNameOffset = 0x22;
constexpr uint32_t kStatusNotEnabled = 1;
constexpr uint32_t kStatusNoAnswer = 2;

// With at_frame set, when counts frames shown; otherwise it is host time in microseconds. The pose
// flag picks which half counts: the three angles, or silent.
struct Event {
    bool at_frame;
    uint64_t when;
    bool silent;
    bool pose;
    double yaw, pitch, roll;
};

// An empty enabled means no caller has handed back a configuration yet. The played flags run
// parallel to events, so the two must be set together and keep one length.
struct Driver {
    bool installed = false;
    HeadsetDevice device;
    PcRealIntHandler chained = nullptr;  // what held the interrupt before
    double yaw = 0, pitch = 0, roll = 0;
    bool silent = false;
    std::vector<uint8_t> enabled;
    std::vector<Event> events;  // from a file, each played once when its time comes
    std::vector<bool> played;
};
Driver g_driver;

// Yaw 90 of 180 degrees gives 16383.5, rounded to 16384. The clamp comes before the cast because
// converting an out-of-range double to int16_t is undefined; yaw 360 therefore saturates at 32767
// instead of wrapping.
int16_t scaled(double value, double full, double scale) {
    const double v = std::round(value / full * scale);
    return static_cast<int16_t>(std::clamp(v, -32768.0, 32767.0));
}

void put16(uint8_t* p, int16_t v) {
    p[0] = static_cast<uint8_t>(static_cast<uint16_t>(v) & 0xFF);
    p[1] = static_cast<uint8_t>(static_cast<uint16_t>(v) >> 8);
}

// The events of the file whose time has come, in their order.
void play_events() {
    for (size_t i = 0; i < g_driver.events.size(); ++i) {
        const Event& e = g_driver.events[i];
        // Each event is measured against its own clock. When several are due at once they all
        // apply in list order, so the last one wins.
        const uint64_t now = e.at_frame ? host_frames_shown() : host_time_us();
        if (g_driver.played[i] || now < e.when) continue;
        g_driver.played[i] = true;
        if (e.pose) {
            g_driver.yaw = e.yaw;
            g_driver.pitch = e.pitch;
            g_driver.roll = e.roll;
        } else {
            g_driver.silent = e.silent;
        }
    }
}

// Real-mode address: ES 2000h with DI 0010h is 20010h. The upper half of EDI is ignored.
uint8_t* caller_buffer(const PcRealRegs& r) {
    return pc_mem(uint32_t{r.es} * 16 + (r.edi & 0xFFFF), HEADSET_BUFFER_BYTES);
}

void answer(PcRealRegs& r) {
    const uint16_t ax = pc_lo16(r.eax);
    const uint8_t nn = g_driver.device.function;
    // With function 64h, AX 647Fh is answered with EAX 7F64h. The probe comes before the buffer
    // check because it needs no buffer.
    if (ax == ((nn << 8) | 0x7F)) {
        r.eax = 0x7F00u | nn;
        return;
    }
    // Calls for other functions go to the handler that held the interrupt before, which keeps the
    // mouse functions working; with none, the registers stay untouched.
    if (pc_hi8(ax) != nn) {
        if (g_driver.chained) g_driver.chained(r);
        return;
    }
    uint8_t* buffer = caller_buffer(r);
    const uint8_t sub = pc_lo8(ax);
    if (!buffer || (sub != 3 && sub != 4 && sub != 5)) {
        r.eax = kStatusNotEnabled;
        return;
    }
    if (sub == 3) {
        const HeadsetDevice& d = g_driver.device;
        const std::vector<uint8_t> packets = d.config.empty() ? headset_config_packets(d) : d.config;
        const size_t n = std::min<size_t>(packets.size(), HEADSET_BUFFER_BYTES);
        std::memcpy(buffer, packets.data(), n);
        // Only the copy is capped at 256 bytes; the count reported is config_count or the full
        // packet size.
        r.ecx = d.config_count >= 0 ? static_cast<uint32_t>(d.config_count) : static_cast<uint32_t>(packets.size());
        r.eax = 0;
    } else if (sub == 4) {
        // The bytes are kept as they come, without being parsed. Having them is what lets report
        // calls succeed.
        g_driver.enabled.assign(buffer, buffer + HEADSET_BUFFER_BYTES);
        r.eax = 0;
    } else {
        // Timed events take effect only when a report is asked for. They run before the silent
        // test, so an "answer" event now due revives this very call.
        play_events();
        if (g_driver.enabled.empty() || g_driver.silent) {
            r.eax = g_driver.enabled.empty() ? kStatusNotEnabled : kStatusNoAnswer;
            r.ecx = 0;
            return;
        }
        // One tracker and one puck give 6 + 8 = 14 bytes. Every tracker reports the same pose.
        uint32_t at = 0;
        for (int t = 0; t < g_driver.device.trackers; ++t, at += kTrackerReportBytes) {
            put16(buffer + at, scaled(g_driver.yaw, 180.0, 32767.0));
            put16(buffer + at + 2, scaled(g_driver.pitch, 90.0, 12750.0));
            put16(buffer + at + 4, scaled(g_driver.roll, 70.0, 12750.0));
        }
        for (int p = 0; p < g_driver.device.pucks; ++p, at += kPuckReportBytes) std::memset(buffer + at, 0, kPuckReportBytes);
        r.ecx = at;
        r.eax = 0;
    }
}

// The length includes the two bytes of length and type and must fit in one byte; the rest of the
// packet is left zero.
void packet(std::vector<uint8_t>* out, uint8_t type, size_t length) {
    const size_t at = out->size();
    out->resize(at + length, 0);
    (*out)[at] = static_cast<uint8_t>(length);
    (*out)[at + 1] = type;
}

}  // namespace

// The default device gives 8 + 48 + 8 + 32 + 2 = 98 bytes, the 48 being 34 bytes, a 13-letter name
// and its closing zero.
std::vector<uint8_t> headset_config_packets(const HeadsetDevice& d) {
    std::vector<uint8_t> out;
    packet(&out, kHeader, 8);
    const size_t name_at = out.size() + kNameOffset;
    packet(&out, kDevice, kNameOffset + d.name.size() + 1);
    // The data pointer is taken after the packet is added, since growing the vector may move its
    // storage.
    std::memcpy(out.data() + name_at, d.name.data(), d.name.size());
    packet(&out, kFormat, 8);
    for (int t = 0; t < std::min(d.trackers, 6); ++t) packet(&out, kTrackerDescriptor, 0x20);
    for (int p = 0; p < std::min(d.pucks, 6); ++p) packet(&out, kPuckDescriptor, 0x24);
    packet(&out, kEnd, 2);
    return out;
}

void headset_install(const HeadsetDevice& device) {
    // On a second install the interrupt already points at answer; chaining to that would make it
    // call itself forever, so the first chained handler is kept.
    const PcRealIntHandler chained = g_driver.installed ? g_driver.chained : pc_get_real_int_handler(0x33);
    g_driver = Driver{};
    g_driver.installed = true;
    g_driver.chained = chained;
    g_driver.device = device;
    // At most six of each keeps a report to 36 + 48 = 84 bytes, well inside the caller's buffer.
    g_driver.device.trackers = std::clamp(device.trackers, 0, 6);
    g_driver.device.pucks = std::clamp(device.pucks, 0, 6);
    pc_set_real_int_handler(0x33, answer);
}

void headset_remove() {
    if (g_driver.installed) pc_set_real_int_handler(0x33, g_driver.chained);
    g_driver = Driver{};
}

bool headset_installed() { return g_driver.installed; }

// Holds until a due pose event replaces it; installing again resets it to zero.
void headset_set_pose(double yaw, double pitch, double roll) {
    g_driver.yaw = yaw;
    g_driver.pitch = pitch;
    g_driver.roll = roll;
}

void headset_set_silent(bool silent) { g_driver.silent = silent; }

const std::vector<uint8_t>& headset_enabled_config() { return g_driver.enabled; }

namespace {

// Events reach *out only when every line is good, but *device may already hold a new name after a
// failure.
bool parse(const std::string& text, HeadsetDevice* device, std::vector<Event>* out, std::string* why) {
    std::vector<Event> events;
    const bool read = host_input_lines(text, [&](const std::vector<std::string>& w, int number) {
        auto bad = [&](const char* what) {
            *why = "line " + std::to_string(number) + ": " + what;
            return false;
        };
        if (w[0] == "device") {
            std::string name;
            for (size_t i = 1; i < w.size(); ++i) name += (i > 1 ? " " : "") + w[i];
            if (name.empty() || name.size() > HEADSET_BUFFER_BYTES / 2) return bad("a device needs a short name");
            device->name = name;
            return true;
        }
        Event e{};
        if (!host_input_time_parse(w[0], &e.at_frame, &e.when))
            return bad("the time must be milliseconds, seconds ('2.5s') or a frame ('f120')");
        if (w.size() == 5 && w[1] == "pose") {
            e.pose = true;
            double* const angles[3] = {&e.yaw, &e.pitch, &e.roll};
            for (int k = 0; k < 3; ++k) {
                char* end = nullptr;
                *angles[k] = std::strtod(w[2 + k].c_str(), &end);
                // Trailing text such as "12x" fails on *end; "nan" and "inf" parse as numbers and
                // are refused by isfinite.
                if (*end || !std::isfinite(*angles[k])) return bad("a pose is three angles in degrees");
            }
        } else if (w.size() == 2 && (w[1] == "silent" || w[1] == "answer")) {
            e.silent = w[1] == "silent";
        } else {
            return bad("unknown event");
        }
        events.push_back(e);
        return true;
    });
    if (!read) return false;
    // Timed events sort before frame events, since their clocks cannot be compared; the stable
    // sort keeps file order for equal times.
    std::stable_sort(events.begin(), events.end(), [](const Event& x, const Event& y) {
        return x.at_frame != y.at_frame ? !x.at_frame : x.when < y.when;
    });
    *out = std::move(events);
    return true;
}

}  // namespace

bool headset_load(const std::string& path, std::string* why) {
    std::string text;
    HeadsetDevice device;
    std::vector<Event> events;
    // A file that fails to read or parse leaves the installed driver as it was.
    if (!host_input_read_text(path, &text, why) || !parse(text, &device, &events, why)) return false;
    // Installing resets the whole driver state, so the events and their flags must be set
    // afterwards.
    headset_install(device);
    g_driver.played.assign(events.size(), false);
    g_driver.events = std::move(events);
    return true;
}
