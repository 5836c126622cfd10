// What the common host code and the two hosts share. Not for the game.
#pragma once

#include "platform/host/host.h"

#include <memory>
#include <string>

// One host: the SDL window or the headless screen.
class HostBackend {
public:
    virtual ~HostBackend() = default;
    virtual bool open() = 0;
    virtual void close() = 0;
    virtual uint64_t time_us() = 0;
    virtual void idle() = 0;
    virtual void delay_ms(uint32_t ms) = 0;
    virtual void advance_us(uint64_t us) = 0;
    virtual void present(const HostScreen& screen) = 0;
    virtual HostJoystick joystick() = 0;
    virtual void timers_changed() {}
    // The machine's audio device, pulling through host_audio_render; false
    // when there is none (the output is then pumped in host time).
    virtual bool audio_device_open(int /*rate*/, int /*buffer_frames*/) { return false; }
    virtual void audio_device_close() {}
};

std::unique_ptr<HostBackend> host_make_sdl();
std::unique_ptr<HostBackend> host_make_headless();
bool host_sdl_display_available();

// Shared state the backends update.
void host_mouse_set_position(int x, int y);
void host_mouse_add_motion(int dx, int dy);
void host_mouse_set_button(int button, bool down);  // button 1..3
void host_release_all_keys();                         // focus loss

// Fires every timer event due up to host time now_us, in time order; the
// headless host calls it as virtual time advances. set_now is called with the
// due time of each event before it fires, so callbacks reading host time see
// the moment of their own event.
void host_timers_fire_until(uint64_t now_us, void (*set_now)(uint64_t));
// Earliest due time of any timer, or UINT64_MAX.
uint64_t host_timers_next_due();

// Renders count frames from the open output's source into frames (silence
// when none), with the capture and the VARNO_AUDIO file: the device callback
// calls it.
void host_audio_render(int16_t* frames, int count);
// The backend's device, for audio.cpp.
bool host_audio_device_open(int rate, int buffer_frames);
void host_audio_device_close();
// Closes the output and finishes the VARNO_AUDIO file: host_close calls it.
void host_audio_shutdown();
