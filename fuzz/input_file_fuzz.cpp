// Fuzzes the headless host's input file (VARNO_INPUT): the input is its text.
// Whatever parses gives events in time order with values in their ranges.
#include "platform/host/input_file.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<HostInputEvent> events;
    std::string error;
    const bool ok = host_input_text_parse(std::string(reinterpret_cast<const char*>(data), size), &events, &error);
    if (!ok) {
        if (error.empty()) std::abort();
        return 0;
    }
    for (size_t i = 0; i < events.size(); ++i) {
        const HostInputEvent& e = events[i];
        if (e.kind == HostInputKind::JoyAxis && (e.a < 0 || e.a > 3 || e.b < -32768 || e.b > 32767)) std::abort();
        if (e.kind == HostInputKind::MouseButton && (e.a < 1 || e.a > 3)) std::abort();
        if (i > 0) {
            const HostInputEvent& p = events[i - 1];
            if (p.at_frame == e.at_frame && p.when > e.when) std::abort();
            if (p.at_frame && !e.at_frame) std::abort();  // timed events first, then frame events
        }
    }
    return 0;
}
