// The headless host's input file (VARNO_INPUT): timed key, mouse and joystick
// events. One event a line; '#' starts a comment:
//
//   WHEN key NAME down|up|tap     NAME from the host's key table ("Return", "a", "Left")
//   WHEN mouse move DX DY         relative motion
//   WHEN mouse at X Y             absolute position (640x480 space)
//   WHEN mouse down|up BUTTON     1 left, 2 right, 3 middle
//   WHEN joy axis N VALUE         axis 0..3, -32768..32767
//   WHEN joy button N down|up
//   WHEN quit                     the window-close request
//
// WHEN is virtual time in milliseconds ("1500" or "1500ms"), in seconds
// ("2.5s"), or a count of frames shown ("f120"). A tap releases the key 50 ms
// (or, for frame times, 5 frames) later. Events are played in time order.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

enum class HostInputKind { Key, MouseMove, MouseAt, MouseButton, JoyAxis, JoyButton, Quit };

struct HostInputEvent {
    bool at_frame = false;  // when counts frames rather than microseconds
    uint64_t when = 0;
    HostInputKind kind = HostInputKind::Key;
    int a = 0, b = 0;
    bool down = false;
    int line = 0;
};

// One time of the file: microseconds, or with *at_frame a count of frames shown.
bool host_input_time_parse(const std::string& word, bool* at_frame, uint64_t* when);
// The words of each line of a file of timed lines ('#' starts a comment),
// handed with the line's number to `line`; empty lines are skipped. Stops
// with false at the first line that `line` refuses.
bool host_input_lines(const std::string& text,
                      const std::function<bool(const std::vector<std::string>& words, int number)>& line);
// A whole file's bytes; false with the reason in *error.
bool host_input_read_text(const std::string& path, std::string* text, std::string* error);
bool host_input_file_read(const std::string& path, std::vector<HostInputEvent>* events, std::string* error);
bool host_input_text_parse(const std::string& text, std::vector<HostInputEvent>* events, std::string* error);
