// The error log.
#include "core/err.h"

#include "platform/host/host.h"

#include <cstdio>
#include <string>

namespace {

// Opened with "wt" on the first line of the run and kept open to the end, so
// the whole run's log survives.
FILE* g_log = nullptr;

void log_line(const std::string& line) {
    if (!g_log) g_log = host_fopen("Disp_Err.err", "wt");
    if (!g_log) return;  // dropped; opening is tried again on the next line
    std::fputs(line.c_str(), g_log);
    std::fflush(g_log);
}

}  // namespace

void err_log(const char* caption, const char* text) {
    log_line(std::string("Error in ") + (caption ? caption : "") + ": " + (text ? text : "") + "\n");
}

void err_log_unrecognized(const char* caption, const char* word) {
    log_line(std::string("Error in ") + (caption ? caption : "") + ": didn't recognize " + (word ? word : ""));
}

std::string err_printable(const std::string& text, size_t max) {
    std::string out;
    for (size_t i = 0; i < text.size() && out.size() < max; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        out += (c >= 32 && c < 127) ? static_cast<char>(c) : '?';
    }
    if (text.size() > max) out += "...";
    return out;
}

void err_log_close() {
    if (g_log) std::fclose(g_log);
    g_log = nullptr;
}
