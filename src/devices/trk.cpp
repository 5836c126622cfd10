// The serial head tracker's library and the game's glue around it.
#include "devices/trk.h"

#include "3d_world/maths.h"
#include "core/mem.h"
#include "devices/clock.h"
#include "platform/host/host.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kTableEntries = 257;
constexpr double kTwo28 = 268435456.0;
constexpr double kPiDouble = 3.14159265358979323846;
constexpr int32_t kFilterStart = 16384;
constexpr double kDegreesPerUnit = 6.103515625e-05;  // 1 / 16384

// Sine over a quarter turn and arc tangent over 0..1, in 256 steps, stored as value x 2^28 rounded
// down. The 257th entry holds the end point, so lookup can read entry i + 1 for the last step, i =
// 255.
struct Tables {
    int32_t sine[kTableEntries];
    int32_t atan[kTableEntries];
    Tables() {
        for (int i = 0; i < kTableEntries; ++i) {
            sine[i] = static_cast<int32_t>(std::floor(math_exact_sin(i / 256.0 * kPiDouble / 2.0) * kTwo28));
            atan[i] = static_cast<int32_t>(std::floor(math_exact_atan(i / 256.0) * kTwo28));
        }
    }
};

const Tables& tables() {
    static const Tables t;
    return t;
}

// An argument 0.. in 2.14 form looked up with linear interpolation, the
// result in 2.14 form.
int32_t lookup(int64_t m, const int32_t* table) {
    if (m >= 16384) return table[256] >> 14;
    // The upper bits pick the entry and the low 6 the place between two entries: m = 8224 gives i
    // = 128 and f = 32, half way to entry 129. Adding bit 5 of the product rounds the interpolated
    // step to nearest before the final shift.
    const int64_t i = m >> 6, f = m & 63;
    const int64_t product = f * (int64_t{table[i + 1]} - table[i]);
    const int64_t v = table[i] + (product >> 6) + ((product & 32) ? 1 : 0);
    return static_cast<int32_t>(v >> 14);
}

int16_t be16(const uint8_t* p) { return static_cast<int16_t>(static_cast<uint16_t>((p[0] << 8) | p[1])); }

// The low 8 bits of the sum of n bytes: what a packet carries after them.
uint8_t sum8(const uint8_t* p, int n) {
    uint8_t sum = 0;
    for (int i = 0; i < n; ++i) sum = static_cast<uint8_t>(sum + p[i]);
    return sum;
}

// A packet's bytes; a read that times out empties both rings, so that the
// next one starts on a packet boundary.
bool read_whole(TrackerState* state, uint8_t* packet, int bytes, int64_t timeout) {
    if (trk_read_bytes(state, packet, bytes, timeout) == TRK_OK) return true;
    uart_flush(state->port);
    return false;
}

// The five filters: A, B and C of 3 samples, the D and E angles of 6.
TrkFilter g_filters[5] = {};
bool g_filters_made = false;
constexpr int32_t kFilterSizes[5] = {3, 3, 3, 6, 6};
constexpr int32_t kLongestFilter = 6;
int32_t g_packets_filtered = 0;  // since the filters were made, up to the longest filter

bool make_filters() {
    if (g_filters_made) return true;
    for (int i = 0; i < 5; ++i) {
        if (!trk_filter_create(&g_filters[i], kFilterSizes[i])) {
            for (TrkFilter& f : g_filters) trk_filter_free(&f);
            return false;
        }
    }
    g_filters_made = true;
    g_packets_filtered = 0;
    return true;
}

// The glue's state.
uint8_t g_last_status = TRK_OK;
double g_centre_yaw = 0.0, g_centre_pitch = 0.0, g_centre_roll = 0.0;

// One packet for the glue; after a failed one a short reset. False when the
// reset fails too.
bool glue_read() {
    // Reads the answer to the request sent by the previous call, or by trk_open_tracker for the
    // first one; the request at the end starts the next packet while the game goes on. After a
    // failed packet and a reset that answers, true is returned with trk_state still holding the
    // last decoded angles.
    g_last_status = trk_read_packet(&trk_state, trk_seconds(1));
    if (g_last_status != TRK_OK) {
        g_last_status = trk_reset(&trk_state, trk_tenths(1));
        if (g_last_status != TRK_OK) return false;
    }
    trk_request(&trk_state);
    return true;
}

}  // namespace

// ---- time ---------------------------------------------------------------------------------

int64_t trk_clock() { return static_cast<int64_t>(host_time_us() / 10000); }
int64_t trk_now() { return trk_clock(); }
int64_t trk_seconds(int64_t n) { return n * 100; }
int64_t trk_tenths(int64_t n) { return n * 100 / 10; }
int64_t trk_hundredths(int64_t n) { return n * 100 / 100; }
int trk_expired(int64_t start, int64_t limit) { return trk_now() - start >= limit ? 1 : 0; }

void trk_wait(int64_t ticks) {
    const int64_t start = trk_now();
    while (!trk_expired(start, ticks)) clock_idle();
}

// Whole seconds only: 50 counts over 250 ticks are divided by 2, not 2.5, and give 25. A span
// under one second gives 0, which also avoids dividing by zero.
float trk_rate(int32_t count, int64_t start, int64_t end) {
    const int64_t seconds = static_cast<int64_t>(static_cast<double>(end - start) * 0.01);
    return seconds > 0 ? static_cast<float>(count) / static_cast<float>(seconds) : 0.0f;
}

// ---- the library --------------------------------------------------------------------------

uint8_t trk_open(TrackerState* state, int index, uint32_t baud, int64_t timeout) {
    if (index < 0 || index > 3) return TRK_NO_PORT;
    trk_close(state);
    auto* port = static_cast<UartPort*>(mem_try_get(sizeof(UartPort)));
    if (!port) {
        std::printf("No memory for serial data.\n");
        return TRK_NO_PORT;
    }
    // Stored before uart_open, so that the caller can free the port with trk_close after a failure
    // below, as trk_open_tracker does.
    state->port = port;
    const int opened = uart_open(port, index, 1, 1024, 1024);
    if (opened == -1) return TRK_NO_PORT;
    if (opened != 0) return TRK_NO_MEMORY;
    uart_set_baud(port, baud);
    uart_set_dtr(port, 1);
    uart_set_rts(port, 1);
    uart_flow_control(port, 0);
    return trk_reset(state, timeout);
}

uint8_t trk_close(TrackerState* state) {
    if (!state->port) return TRK_OK;
    uart_close(state->port);
    mem_free(state->port);
    state->port = nullptr;
    return TRK_OK;
}

void trk_send(TrackerState* state, const char* text) {
    for (const char* c = text; *c; ++c) uart_put(state->port, static_cast<uint8_t>(*c));
}

// The timeout covers the whole count, not each byte, and is looked at only when the ring is empty,
// so bytes that have already arrived are taken even after the limit. On failure the buffer may be
// partly filled.
uint8_t trk_read_bytes(TrackerState* state, uint8_t* buffer, int count, int64_t timeout) {
    const int64_t start = trk_now();
    int got = 0;
    while (got < count) {
        if (!uart_rx_empty(state->port)) {
            const int byte = uart_get(state->port);
            if (byte >= 0) buffer[got++] = static_cast<uint8_t>(byte);
            continue;
        }
        if (trk_expired(start, timeout)) return TRK_NOT_RESPONDING;
        clock_idle();
    }
    return TRK_OK;
}

// Sends the reset command again every tenth of a second until an 'O' arrives, dropping other
// bytes. The limit is tested after each such window, so the command goes out at least once and the
// call can run about a window past its timeout.
uint8_t trk_reset(TrackerState* state, int64_t timeout) {
    const int64_t start = trk_now();
    uart_flush(state->port);
    for (;;) {
        trk_send(state, "!\r");
        const int64_t window = trk_now();
        while (!trk_expired(window, trk_tenths(1))) {
            if (uart_rx_empty(state->port)) {
                clock_idle();
            } else if (uart_get(state->port) == 'O') {
                return TRK_OK;
            }
        }
        if (trk_expired(start, timeout)) return TRK_NOT_RESPONDING;
    }
}

uint8_t trk_ack(TrackerState* state, int64_t timeout) {
    const int64_t start = trk_now();
    for (;;) {
        if (!uart_rx_empty(state->port)) {
            const int byte = uart_get(state->port);
            if (byte == 'O') return TRK_OK;
            if (byte == 'E') return TRK_COMMAND_ERROR;
            continue;
        }
        if (trk_expired(start, timeout)) return TRK_NOT_RESPONDING;
        clock_idle();
    }
}

uint8_t trk_command(TrackerState* state, const char* text, int64_t timeout) {
    trk_send(state, text);
    return trk_ack(state, timeout);
}

void trk_request(TrackerState* state) { uart_put(state->port, 'S'); }

// Byte 11 must equal the low 8 bits of the sum of bytes 0 to 10. Five big-endian words follow byte
// 0, which is used only in the sum. The sum is checked first, so a bad packet changes neither the
// state nor the filters.
uint8_t trk_decode_packet(TrackerState* state, const uint8_t packet[TRK_PACKET_BYTES]) {
    if (sum8(packet, 11) != packet[11]) return TRK_BAD_DATA;
    state->a = be16(packet + 1);
    state->b = be16(packet + 3);
    state->c = be16(packet + 5);
    state->d = be16(packet + 7);
    state->e = be16(packet + 9);
    trk_orientation(state->a, state->b, state->c, state->d, state->e, &state->heading, &state->pitch, &state->roll);
    return TRK_OK;
}

uint8_t trk_read_packet(TrackerState* state, int64_t timeout) {
    uint8_t packet[TRK_PACKET_BYTES];
    if (!read_whole(state, packet, TRK_PACKET_BYTES, timeout)) return TRK_NOT_RESPONDING;
    // A bad sum empties the rings, so the next read starts on a packet boundary.
    if (trk_decode_packet(state, packet) != TRK_OK) {
        uart_flush(state->port);
        return TRK_BAD_DATA;
    }
    return TRK_OK;
}

uint8_t trk_version(TrackerState* state, char buffer[TRK_VERSION_BYTES], int64_t timeout) {
    std::memset(buffer, 0, TRK_VERSION_BYTES);
    trk_send(state, "!V\r");
    const uint8_t status = trk_read_bytes(state, reinterpret_cast<uint8_t*>(buffer), TRK_VERSION_BYTES, timeout);
    buffer[TRK_VERSION_BYTES - 1] = '\0';
    // A text that does not begin with 'M' is reported as a bad version even when the read timed
    // out, so silence gives TRK_BAD_VERSION rather than TRK_NOT_RESPONDING.
    return buffer[0] != 'M' ? TRK_BAD_VERSION : status;
}

uint8_t trk_version_numbers(TrackerState* state, long* a, long* b, long* c, long* d, int64_t timeout) {
    char text[TRK_VERSION_BYTES];
    const uint8_t status = trk_version(state, text, timeout);
    long* const out[4] = {a, b, c, d};
    const int offsets[4] = {43, 47, 51, 55};
    for (int i = 0; i < 4; ++i)
        if (std::sscanf(text + offsets[i], "%ld", out[i]) != 1) *out[i] = 0;
    return status;
}

uint8_t trk_read_short_packet(TrackerState* state, int64_t timeout) {
    uint8_t p[TRK_SHORT_PACKET_BYTES];
    if (!read_whole(state, p, TRK_SHORT_PACKET_BYTES, timeout)) return TRK_NOT_RESPONDING;
    if (sum8(p, 7) != p[7]) return TRK_BAD_DATA;
    // Multiplying by 180 gives degrees in units of 1 / 16384, as kDegreesPerUnit expects: 8192
    // becomes 1474560, or 90 degrees.
    state->heading = be16(p + 1) * 180;
    state->pitch = be16(p + 3) * 180;
    state->roll = be16(p + 5) * 180;
    return TRK_OK;
}

const char* trk_status_text(int status) {
    static const char* const kTexts[] = {
        "Tracker initialized ok",
        "No serial port",
        "Tracker not present",
        "Tracker is not responding",
        "Tracker data is invalid",
        "Tracker header data is invalid",
        "A verified write to tracker memory failed",
        "Invalid parameter",
        "Tracker command returned an error",
        "A memory allocation failed",
        "Tracker version string is invalid",
    };
    return status >= 0 && status <= 10 ? kTexts[status] : "Undefined";
}

// ---- the maths ----------------------------------------------------------------------------

int32_t fixmul(int32_t a, int32_t b) {
    // Multiplies two 2.14 numbers in 64 bits, so the product cannot overflow, and adds 8192, half
    // a unit, to round: 24576 x 8192 (1.5 x 0.5) gives 12288, which is 0.75.
    return static_cast<int32_t>((int64_t{a} * b + 8192) >> 14);
}

const int32_t* trk_sine_entries() { return tables().sine; }
const int32_t* trk_atan_entries() { return tables().atan; }

int32_t trk_atan_table(int32_t r) {
    const int64_t m = std::llabs(int64_t{r});
    const int32_t v = lookup(m, tables().atan);
    return r < 0 ? -v : v;
}

int32_t trk_sin_quadrant(int32_t a) {
    // Rescales the angle so that a quarter turn becomes 16384, the end of the sine table; larger
    // angles also end there, so trk_sin folds its argument into one quadrant first.
    const int64_t m = std::llabs(int64_t{a}) * 16384 / TRK_HALF_PI;
    const int32_t v = lookup(m, tables().sine);
    return a < 0 ? -v : v;
}

int32_t trk_sin(int32_t a) {
    int32_t r = a % TRK_TWO_PI;
    if (r < 0) r += TRK_TWO_PI;
    if (r <= TRK_HALF_PI) return trk_sin_quadrant(r);
    if (r <= TRK_PI) return trk_sin_quadrant(TRK_PI - r);
    return r > TRK_THREE_HALF_PI ? -trk_sin_quadrant(TRK_TWO_PI - r) : -trk_sin_quadrant(r - TRK_PI);
}

void trk_sincos(int32_t out[2], int32_t a) {
    out[0] = trk_sin(a);
    out[1] = trk_sin(static_cast<int32_t>((int64_t{a} + TRK_HALF_PI) % TRK_TWO_PI));
}

int32_t trk_atan2(int32_t y, int32_t x) {
    if (y == 0 && x == 0) return 0;
    const int64_t ay = std::llabs(int64_t{y}), ax = std::llabs(int64_t{x});
    // The smaller side is divided by the larger, so the ratio stays within -16384..16384, the
    // range of the table. On the second path the ratio is turned over and the result taken from a
    // quarter turn: equal positive sides give TRK_HALF_PI - 12867.
    if (ay < ax) {
        const int32_t r = trk_atan_table(static_cast<int32_t>(int64_t{y} * 16384 / x));
        if (x >= 0) return r;
        return y >= 0 ? r + TRK_PI : r - TRK_PI;
    }
    const int32_t r = trk_atan_table(static_cast<int32_t>(int64_t{x} * 16384 / y));
    return y >= 0 ? TRK_HALF_PI - r : -TRK_HALF_PI - r;
}

int trk_filter_create(TrkFilter* filter, int32_t n) {
    *filter = TrkFilter{};
    if (n <= 0) return 0;
    filter->samples = static_cast<int32_t*>(mem_try_get(sizeof(int32_t) * static_cast<size_t>(n)));
    if (!filter->samples) return 0;
    filter->n = n;
    trk_filter_reset(filter);
    return 1;
}

int32_t trk_filter_push(TrkFilter* filter, int32_t value) {
    // The newest value replaces the oldest and the whole ring is averaged, start values included:
    // the first 0 pushed into a fresh filter of 3 gives (0 + 16384 + 16384) / 3 = 10922.
    filter->samples[filter->cursor] = value;
    filter->cursor = filter->cursor + 1 >= filter->n ? 0 : filter->cursor + 1;
    int64_t sum = 0;
    for (int32_t i = 0; i < filter->n; ++i) sum += filter->samples[i];
    return static_cast<int32_t>(sum / filter->n);
}

void trk_filter_reset(TrkFilter* filter) {
    for (int32_t i = 0; i < filter->n; ++i) filter->samples[i] = kFilterStart;
    filter->cursor = 0;
}

void trk_filter_free(TrkFilter* filter) {
    if (filter->samples) mem_free(filter->samples);
    *filter = TrkFilter{};
}

// Pitch is the averaged D angle and roll the averaged E angle; only the heading needs A, B and C.
// Without memory for the filters the three outputs keep their old values.
void trk_orientation(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e, int32_t* heading, int32_t* pitch,
                     int32_t* roll) {
    if (!make_filters()) return;  // tried again on the next packet
    const int32_t fa = trk_filter_push(&g_filters[0], a);
    const int32_t fb = trk_filter_push(&g_filters[1], b);
    const int32_t fc = trk_filter_push(&g_filters[2], c);
    // The raw words count half turns, 16384 for one, and are turned into 2.14 radians before
    // averaging.
    const int32_t fd = trk_filter_push(&g_filters[3], fixmul(d, TRK_PI));
    const int32_t fe = trk_filter_push(&g_filters[4], fixmul(e, TRK_PI));
    int32_t sd[2], se[2];  // sine, cosine
    trk_sincos(sd, fd);
    trk_sincos(se, fe);
    // (A, B, C) turned by the D angle and then by the E angle.
    const int32_t u = fixmul(fb, sd[1]) - fixmul(fc, sd[0]);
    const int32_t v = fixmul(fb, sd[0]) + fixmul(fc, sd[1]);
    const int32_t w = fixmul(fa, se[1]) - fixmul(u, se[0]);
    *heading = fixmul(trk_atan2(v, w), TRK_DEGREES);
    *pitch = fixmul(fd, TRK_DEGREES);
    *roll = fixmul(fe, TRK_DEGREES);
    if (g_packets_filtered < kLongestFilter) ++g_packets_filtered;
}

// Moves value towards x, keeping weight / 65536 of the old difference. With weight 32768 and x =
// 0, a value of 25 becomes 12 with a fraction of 32768, and the next step gives 6, again with
// 32768 carried.
int32_t trk_smooth(TrkSmooth* state, int32_t x) {
    // 32-bit arithmetic, wrapping as the original registers did.
    const uint32_t b = static_cast<uint32_t>(static_cast<int64_t>(state->value) - x) *
                           static_cast<uint32_t>(state->weight) +
                       static_cast<uint32_t>(state->fraction);
    // The part lost by the shift is added in at the next call, so small differences are not
    // dropped.
    state->fraction = static_cast<int32_t>(b & 0xFFFF);
    state->value = static_cast<int32_t>(static_cast<uint32_t>(x) + static_cast<uint32_t>(static_cast<int32_t>(b) >> 16));
    return state->value;
}

int32_t trk_isqrt(int32_t x) {
    if (x <= 0) return 0;
    if (x < 4) return 1;
    // Starts at or above the root for x >= 4, so the estimates can only fall towards it. For 24
    // they run 12, 7, 5, 4; the next would be 5, so 4 is returned.
    int64_t y = x / 2;
    // Newton steps until an estimate no longer falls: the floor of the root,
    // also when two estimates take turns.
    for (;;) {
        const int64_t next = (y + x / y) / 2;
        if (next >= y) return static_cast<int32_t>(y);
        y = next;
    }
}

// ---- the glue -----------------------------------------------------------------------------

TrackerState trk_state = {};

int trk_open_tracker(int index) {
    uint8_t status = trk_open(&trk_state, index, 9600, trk_seconds(2));
    g_last_status = status;
    if (status == TRK_OK) {
        status = trk_command(&trk_state, "!M1,P,B\r", trk_seconds(2));
        g_last_status = status;
        if (status != TRK_OK) std::printf("%s.\n", trk_status_text(status));
    }
    // A failure in either step closes the port again, so -1 leaves no port open. On success the
    // first request is sent, since glue_read reads before it asks.
    if (status != TRK_OK) {
        trk_close(&trk_state);
        return -1;
    }
    trk_request(&trk_state);
    return 0;
}

int trk_centre() {
    if (!glue_read()) return -1;
    // The filters start full of 16384s, which are no head position: the zero
    // is taken once they hold packets only (the first centring of a run reads
    // up to five packets more).
    for (int more = 0; more < kLongestFilter - 1 && g_packets_filtered < kLongestFilter; ++more)
        if (!glue_read()) return -1;
    g_centre_yaw = trk_state.heading * kDegreesPerUnit;
    // Pitch is negated here as in trk_read_angles, so both work in the same sense: a centre of
    // 163840 is stored as -10 degrees, and a later 327680 reads -20 + 10 = -10.
    g_centre_pitch = -(trk_state.pitch * kDegreesPerUnit);
    g_centre_roll = trk_state.roll * kDegreesPerUnit;
    return 1;
}

int trk_read_angles(double* roll, double* pitch, double* yaw) {
    if (!glue_read()) return -1;
    *yaw = trk_state.heading * kDegreesPerUnit - g_centre_yaw;
    *pitch = -(trk_state.pitch * kDegreesPerUnit) - g_centre_pitch;
    *roll = trk_state.roll * kDegreesPerUnit - g_centre_roll;
    return 1;
}

uint8_t trk_last_status() { return g_last_status; }

// Puts the glue back as before its first packet: the next one makes new filters full of start
// values, and the zero must be taken again with trk_centre. The port is left as it is.
void trk_forget() {
    for (TrkFilter& f : g_filters) trk_filter_free(&f);
    g_filters_made = false;
    g_packets_filtered = 0;
    g_centre_yaw = g_centre_pitch = g_centre_roll = 0.0;
    g_last_status = TRK_OK;
}
