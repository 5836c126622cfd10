// The host: the window, input, audio and time of the machine the game runs on.
// Two hosts stand behind this one interface: SDL2 (a real window) and headless
// (virtual time, scripted input, screens written to files). The game's code
// never learns which one runs.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

enum class HostKind { None, Sdl, Headless };

// Exit codes of the host itself (the game's own codes are 0, 1 and -1).
constexpr int HOST_EXIT_TIME_LIMIT = 124;  // headless run passed its virtual time limit

// Opens the host once: VARNO_HOST=sdl|headless forces one; otherwise SDL when a
// display is available, else headless. Returns false when the forced host
// cannot open. Safe to call again.
bool host_open();
void host_close();
HostKind host_kind();
bool host_is_headless();

// Settings of the host's environment (VARNO_*), or null when not set.
const char* host_setting(const char* name);

// ---- time -----------------------------------------------------------------
// Host time in microseconds since the host opened: a steady clock in the SDL
// host, virtual time in the headless host (it advances only in host_idle and
// host_advance_us).
uint64_t host_time_us();
// The 90 Hz count derived from host time.
uint32_t host_ticks90();
// One turn of a busy wait: pumps events; the SDL host sleeps about a
// millisecond, the headless host advances virtual time by one millisecond.
void host_idle();
// Headless host and tests: advance virtual time (firing due timer events).
void host_advance_us(uint64_t us);
// Sleep for real (SDL host) or advance virtual time (headless host).
void host_delay_ms(uint32_t ms);
// Work of the platform layers at each turn of a wait (host_idle, host_delay_ms,
// host_advance_us), on the game's thread: the serial lines take in what
// arrived. Unlike the main hooks below it runs in delays too, and is told how
// long it may wait. wait_us is how long the hook may wait in real time for a line's
// input: the time the turn let pass on the headless host, so that a real device
// is heard while virtual time runs; 0 on the SDL host, whose turns sleep.
using HostIdleHook = void (*)(uint64_t wait_us);
void host_set_idle_hook(HostIdleHook hook);

// Periodic events: the PC's timer interrupt. The callback runs rate_hz times a
// second of host time: on the host's timer thread in the SDL host (like an
// interrupt: touch only atomics or state the callee guards), inside
// host_idle / host_advance_us in the headless host. Returns an id >= 0, or -1.
using HostTimerFn = void (*)(void* arg);
int host_timer_add(double rate_hz, HostTimerFn fn, void* arg);
bool host_timer_set_rate(int id, double rate_hz);
void host_timer_remove(int id);

// ---- audio ----------------------------------------------------------------
// One audio output of 16-bit stereo frames, pulled from one source. The SDL
// host opens the machine's audio device, whose callback runs on SDL's audio
// thread. Without a device, and always in the headless host, the output is
// rendered in host time by host_audio_pump (virtual time when headless), so
// tests hear exactly what a player would. VARNO_AUDIO=FILE writes every frame
// rendered as a 16-bit stereo WAV file, finished when the host closes.
using HostAudioFn = void (*)(void* arg, int16_t* frames, int count);  // count stereo frames
// Opens the output at rate Hz (8000..96000) with a buffer of about
// buffer_frames; the source runs from then on. Returns the rate the source is
// called at (the requested one), or 0 when the output is open already or the
// arguments are bad.
int host_audio_open(int rate, int buffer_frames, HostAudioFn fn, void* arg);
// Stops the source (renders what is due first, when pumped); it is never
// called after this returns.
void host_audio_close();
bool host_audio_is_open();
// True while a device pulls the output (the SDL host with a sound card).
bool host_audio_has_device();
// Renders the frames due by host time now when no device pulls the output.
void host_audio_pump();
// Tests: keep every frame rendered from now on (interleaved left, right),
// and take what was kept.
void host_audio_capture(bool on);
std::vector<int16_t> host_audio_take();

// ---- the game's thread ------------------------------------------------------
// Functions called on the game's thread from host_idle and host_present, for
// services whose news (a song that ended) must reach the game there and not
// from an audio or timer thread. At most 8; a function is added once.
using HostMainFn = void (*)();
void host_add_main_hook(HostMainFn fn);
void host_remove_main_hook(HostMainFn fn);
void host_run_main_hooks();

// ---- screen ---------------------------------------------------------------
// One 8-bit screen with a 256-entry palette of 6-bit DAC values, as the PC had.
struct HostScreen {
    const uint8_t* pixels = nullptr;  // width x height bytes, rows of pitch bytes
    int width = 0;
    int height = 0;
    int pitch = 0;
    const uint8_t* dac = nullptr;     // 768 bytes, each 0..63
};
// Shows a screen: in the window, or (headless) counted and written to
// VARNO_DUMP as an image when that is set.
void host_present(const HostScreen& screen);
// Number of screens shown since the host opened.
uint32_t host_frames_shown();

// Writes a screen as an image file (.png or .ppm by the name's extension).
bool host_write_image(const std::string& path, const HostScreen& screen);

// ---- keyboard -------------------------------------------------------------
// The host turns its keys into PC set-1 scan-code bytes (with E0 prefixes) and
// hands each byte to the sink, as the keyboard controller would on port 60h.
using HostKeySink = void (*)(uint8_t byte);
void host_set_key_sink(HostKeySink sink);
// Feeds one PC key press or release (code with 0x100 set for E0 keys).
void host_feed_key(int pc_key, bool down);
// Set-1 key code of a key name of the input file ("Return", "a", "Left"...),
// E0 keys with 0x100 set; -1 when unknown.
int host_key_by_name(const std::string& name);

// ---- mouse ----------------------------------------------------------------
struct HostMouse {
    int x = 0, y = 0;       // position in screen pixels (640x480 space)
    int dx = 0, dy = 0;     // motion since the last read that took it
    unsigned buttons = 0;   // bit 0 left, bit 1 right, bit 2 middle
};
// Reads the mouse; take_motion clears the motion counters.
HostMouse host_mouse_read(bool take_motion);

// ---- joystick -------------------------------------------------------------
struct HostJoystick {
    bool present = false;
    int axis[4] = {0, 0, 0, 0};  // -32768..32767
    unsigned buttons = 0;        // bit n = button n
};
HostJoystick host_joystick_read();

// ---- quit -----------------------------------------------------------------
// Set when the window is closed or a headless run reaches VARNO_FRAMES: the
// game then takes its own quit path.
bool host_quit_requested();
void host_request_quit();
void host_clear_quit();

// ---- files ----------------------------------------------------------------
// How a mapped path will be used: reading needs every component to exist;
// writing needs the folder to exist and keeps a missing last component.
enum class HostPathUse { Read, Write };
// Maps a DOS-style name ("models\\Arena.RWX") to a real path: '\\' becomes
// '/', each component is matched case-insensitively against the directory's
// entries (an exact match wins). Absolute paths and ".." are followed: the
// start script, the shape path and the model files name what their author
// wants opened. Drive letters are refused. Returns false with a reason in *why.
bool host_map_path(const std::string& dos_name, HostPathUse use, std::string* real,
                   std::string* why = nullptr);
// The same for a name that comes from outside the machine (a network peer):
// absolute paths and ".." components are refused as well, so it stays below
// the current folder. Open the real path it gives with host_fopen.
bool host_map_confined_path(const std::string& dos_name, HostPathUse use, std::string* real,
                            std::string* why = nullptr);
// What opening a file for reading found.
enum class HostRead { Ok, Missing, Unreadable, TooLarge };
// Opens a regular file for reading, never a folder, FIFO or device (so nothing
// blocks on opening or reading it); its reads end at the size the file had when
// it was opened. Null when it cannot: *status says whether the file is missing
// or there but unreadable, *why says why in words ("Permission denied", "it is
// a folder").
FILE* host_open_read(const std::string& dos_name, HostRead* status = nullptr, std::string* why = nullptr);
// Reads a whole file as host_open_read opens it; a file longer than max_bytes
// gives TooLarge and no data.
HostRead host_read_file(const std::string& dos_name, size_t max_bytes, std::string* data, std::string* why = nullptr);
// fopen through host_map_path; reading ("r", "rb") goes through host_open_read.
// Null (errno set) when refused.
FILE* host_fopen(const std::string& dos_name, const char* mode);
bool host_file_exists(const std::string& dos_name);
// Writes a whole file through a temporary file beside it (NAME.tmpPID), renamed
// over the target, so a crash never leaves half a file. False with the reason
// in *why when it cannot be written; the target is then as it was.
bool host_write_file(const std::string& dos_name, const void* data, size_t size, std::string* why = nullptr);
// Keeps a copy of a file that failed to parse as NAME.bad (replacing an older
// .bad); the file itself stays where it is until a new one is renamed over it.
bool host_keep_bad(const std::string& dos_name, std::string* why = nullptr);
// Removes the temporary files (NAME.tmpPID, NAME.bad.tmpPID) that writers of
// NAME killed before they finished left behind; the number removed.
int host_remove_stale_temps(const std::string& dos_name);

// ---- state hashes ---------------------------------------------------------
// Appends a line to the file VARNO_HASH names (a real path, truncated at the
// first line of the run); false when the setting is absent or the file cannot
// be written.
bool host_hash_line(const std::string& line);

// ---- exit -----------------------------------------------------------------
// Every exit of the program goes through here. Tests install a hook that
// throws or jumps, so an exit does not end the test process.
using PlatExitHook = void (*)(int code);
void plat_set_exit_hook(PlatExitHook hook);
[[noreturn]] void plat_exit(int code);
