// The serial head tracker: a small library that talks to the tracker over a
// serial port (reset and mode commands, one 12-byte packet per request, each
// checked by its sum) and turns the packet's five raw values into heading,
// pitch and roll with moving-average filters and 2.14 fixed-point
// trigonometry; and the game's glue, which opens the tracker, centres it and
// delivers roll, pitch and yaw in degrees.
#pragma once

#include "devices/uart.h"

#include <cstdint>

// Status codes of every library operation (trk_status_text gives their texts).
constexpr uint8_t TRK_OK = 0;
constexpr uint8_t TRK_NO_PORT = 1;
constexpr uint8_t TRK_NOT_PRESENT = 2;
constexpr uint8_t TRK_NOT_RESPONDING = 3;
constexpr uint8_t TRK_BAD_DATA = 4;
constexpr uint8_t TRK_BAD_HEADER = 5;
constexpr uint8_t TRK_WRITE_FAILED = 6;
constexpr uint8_t TRK_BAD_PARAMETER = 7;
constexpr uint8_t TRK_COMMAND_ERROR = 8;
constexpr uint8_t TRK_NO_MEMORY = 9;
constexpr uint8_t TRK_BAD_VERSION = 10;

struct TrackerState {
    UartPort* port;  // null when closed
    int32_t a, b, c, d, e;  // the raw values of the last good packet
    int32_t pitch;    // the smoothed D angle, degrees x 16384
    int32_t heading;  // degrees x 16384
    int32_t roll;     // the smoothed E angle, degrees x 16384
};

constexpr int TRK_PACKET_BYTES = 12;
constexpr int TRK_SHORT_PACKET_BYTES = 8;
constexpr int TRK_VERSION_BYTES = 60;

// ---- time: ticks of 1/100 s from a steady clock (virtual time when headless)
int64_t trk_clock();
int64_t trk_now();
int64_t trk_seconds(int64_t n);
int64_t trk_tenths(int64_t n);
int64_t trk_hundredths(int64_t n);
int trk_expired(int64_t start, int64_t limit);
void trk_wait(int64_t ticks);
// count per whole second between start and end (ticks), or 0.
float trk_rate(int32_t count, int64_t start, int64_t end);

// ---- the library; timeouts in ticks
uint8_t trk_open(TrackerState* state, int index, uint32_t baud, int64_t timeout);
uint8_t trk_close(TrackerState* state);
void trk_send(TrackerState* state, const char* text);
uint8_t trk_read_bytes(TrackerState* state, uint8_t* buffer, int count, int64_t timeout);
uint8_t trk_reset(TrackerState* state, int64_t timeout);
uint8_t trk_ack(TrackerState* state, int64_t timeout);
uint8_t trk_command(TrackerState* state, const char* text, int64_t timeout);
void trk_request(TrackerState* state);
uint8_t trk_read_packet(TrackerState* state, int64_t timeout);
// Checks a packet's sum and decodes it into the state: 0, or 4 for a bad sum.
uint8_t trk_decode_packet(TrackerState* state, const uint8_t packet[TRK_PACKET_BYTES]);
uint8_t trk_version(TrackerState* state, char buffer[TRK_VERSION_BYTES], int64_t timeout);
uint8_t trk_version_numbers(TrackerState* state, long* a, long* b, long* c, long* d, int64_t timeout);
uint8_t trk_read_short_packet(TrackerState* state, int64_t timeout);
const char* trk_status_text(int status);

// ---- the orientation maths (2.14 fixed point; angles in radians x 16384)
constexpr int32_t TRK_PI = 51471;  // truncated, as are the other circle constants
constexpr int32_t TRK_HALF_PI = 25735;
constexpr int32_t TRK_THREE_HALF_PI = 77207;
constexpr int32_t TRK_TWO_PI = 102943;
constexpr int32_t TRK_DEGREES = 938734;  // 180 / pi
int32_t fixmul(int32_t a, int32_t b);
int32_t trk_atan_table(int32_t r);
int32_t trk_sin_quadrant(int32_t a);
int32_t trk_sin(int32_t a);
void trk_sincos(int32_t out[2], int32_t a);
int32_t trk_atan2(int32_t y, int32_t x);
// The sine and arctangent tables over a quarter turn and over 0..1, 257
// entries each in 4.28 form.
const int32_t* trk_sine_entries();
const int32_t* trk_atan_entries();

// A moving average of n samples, each 16384 at creation.
struct TrkFilter {
    int32_t* samples;
    int32_t n;
    int32_t cursor;
};
int trk_filter_create(TrkFilter* filter, int32_t n);
int32_t trk_filter_push(TrkFilter* filter, int32_t value);
void trk_filter_reset(TrkFilter* filter);
void trk_filter_free(TrkFilter* filter);
// The five filters of the raw values live for the program's life.
void trk_orientation(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e, int32_t* heading, int32_t* pitch,
                     int32_t* roll);

struct TrkSmooth {
    int32_t value;
    int32_t fraction;
    int32_t weight;  // the share of the old value kept, in 1/65536
};
int32_t trk_smooth(TrkSmooth* state, int32_t x);
// The integer square root; 0 for 0 and below.
int32_t trk_isqrt(int32_t x);

// ---- the game's glue
extern TrackerState trk_state;
int trk_open_tracker(int index);
int trk_centre();
int trk_read_angles(double* roll, double* pitch, double* yaw);
uint8_t trk_last_status();
// Tests: the filters and the glue's centre start afresh.
void trk_forget();
