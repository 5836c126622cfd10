// The SDL2 host: a resizable window showing the 8-bit screen through its
// palette (320x200 stretched to 4:3 as a CRT showed it, letterboxed, nearest
// neighbour), keys turned into scan-code bytes, the mouse, a joystick, and a
// timer thread that plays the PC's timer interrupt from a steady clock.
#include "platform/host/host_internal.h"
#include "platform/host/keys.h"

#include <SDL2/SDL.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Runs the host on a real window, with two threads besides the caller's: one fires timers and one,
// owned by SDL, asks for sound. Input is collected whenever the caller idles, delays or presents,
// since each of these empties the SDL event queue into the host's shared key and mouse state; a
// caller that does none of them gets no input. The timer thread works from the clock started in
// open() and sleeps on a condition variable that close() and timers_changed() signal. open() must
// succeed before the other calls, and close() stops both threads before it frees the window.
class SdlHost final : public HostBackend {
public:
    bool open() override {
        // Nearest-neighbour scaling; SDL reads this hint when a texture is created, so it is set
        // before any exist.
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
        // Keeps SDL from turning SIGINT and SIGTERM into quit events, so they act as the process
        // has set them.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        // The stick is read through the game port whether or not the window
        // has the focus, as the PC's port was.
        SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
        if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_JOYSTICK | SDL_INIT_EVENTS) != 0) {
            std::fprintf(stderr, "varno: SDL cannot start: %s\n", SDL_GetError());
            return false;
        }
        window_ = SDL_CreateWindow("Varno", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 640, 480,
                                   SDL_WINDOW_RESIZABLE);
        if (!window_) {
            std::fprintf(stderr, "varno: SDL cannot open a window: %s\n", SDL_GetError());
            SDL_Quit();
            return false;
        }
        renderer_ = SDL_CreateRenderer(window_, -1, 0);
        // If no default renderer can be made, fall back to drawing in software.
        if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
        if (!renderer_) {
            std::fprintf(stderr, "varno: SDL cannot render: %s\n", SDL_GetError());
            SDL_DestroyWindow(window_);
            SDL_Quit();
            return false;
        }
        // SDL scales this 4:3 area to the window, adds the bars, and reports mouse positions in
        // the same 640x480 space.
        SDL_RenderSetLogicalSize(renderer_, 640, 480);
        SDL_ShowCursor(SDL_DISABLE);  // the game draws its own pointer
        // The clock origin and running_ are set before the thread starts, because timer_loop reads
        // both at once.
        start_ = std::chrono::steady_clock::now();
        running_ = true;
        timer_thread_ = std::thread([this] { timer_loop(); });
        return true;
    }

    void close() override {
        // Sound stops first, while SDL is still up, so no callback runs during the rest of the
        // shutdown.
        audio_device_close();
        {
            // Changing the flag under the lock means timer_loop cannot test it, miss the notify,
            // and then go to sleep.
            std::lock_guard lock(wake_lock_);
            running_ = false;
        }
        wake_.notify_all();
        // The thread is joined before anything is destroyed.
        if (timer_thread_.joinable()) timer_thread_.join();
        if (texture_) SDL_DestroyTexture(texture_);
        if (joystick_) SDL_JoystickClose(joystick_);
        SDL_DestroyRenderer(renderer_);
        SDL_DestroyWindow(window_);
        SDL_Quit();
        texture_ = nullptr;
        joystick_ = nullptr;
    }

    uint64_t time_us() override {
        return static_cast<uint64_t>(
            std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start_).count());
    }

    // The one-millisecond sleep keeps a caller that waits in a loop from using a whole processor
    // core.
    void idle() override {
        pump();
        SDL_Delay(1);
    }

    // Events are taken before and after the sleep, so input that arrived meanwhile is ready when
    // the caller goes on.
    void delay_ms(uint32_t ms) override {
        pump();
        SDL_Delay(ms);
        pump();
    }

    // Rounds up so the wait is not shorter than asked: 1 and 1000 microseconds give 1 ms, 1001
    // gives 2 ms.
    void advance_us(uint64_t us) override { delay_ms(static_cast<uint32_t>((us + 999) / 1000)); }

    void present(const HostScreen& s) override {
        pump();
        // The texture is kept between frames and remade when the screen size changes, for example
        // from 320x200 to 640x480.
        if (!texture_ || tex_w_ != s.width || tex_h_ != s.height) {
            if (texture_) SDL_DestroyTexture(texture_);
            texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, s.width,
                                         s.height);
            tex_w_ = s.width;
            tex_h_ = s.height;
            if (!texture_) return;
        }
        // The palette is turned into 32-bit colours for every frame, so a palette change shows
        // even if no pixel changed. An entry of 63, 0, 0 becomes 0xFFFF0000.
        uint32_t lut[256];
        for (int i = 0; i < 256; ++i) {
            auto c = [&](int k) {
                uint32_t v = s.dac[i * 3 + k] & 63;
                return (v << 2) | (v >> 4);
            };
            lut[i] = 0xFF000000u | (c(0) << 16) | (c(1) << 8) | c(2);
        }
        void* pixels = nullptr;
        int pitch = 0;
        if (SDL_LockTexture(texture_, nullptr, &pixels, &pitch) != 0) return;
        for (int y = 0; y < s.height; ++y) {
            const uint8_t* src = s.pixels + static_cast<size_t>(y) * s.pitch;
            // SDL gives the pitch in bytes, so the row is found through a byte pointer before the
            // cast to 32-bit pixels.
            uint32_t* dst = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pixels) + static_cast<size_t>(y) * pitch);
            for (int x = 0; x < s.width; ++x) dst[x] = lut[src[x]];
        }
        SDL_UnlockTexture(texture_);
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
        SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);  // fills the 4:3 logical area
        SDL_RenderPresent(renderer_);
    }

    // The first joystick SDL knows, opened when it appears (plugged in after
    // start-up too) and let go when it is unplugged.
    HostJoystick joystick() override {
        HostJoystick j;
        // Refreshes the stick's state and the device list, so this works without a pump()
        // beforehand.
        SDL_JoystickUpdate();
        if (joystick_ && !SDL_JoystickGetAttached(joystick_)) {
            SDL_JoystickClose(joystick_);
            joystick_ = nullptr;
        }
        if (!joystick_ && SDL_NumJoysticks() > 0) {
            joystick_ = SDL_JoystickOpen(0);
            SDL_JoystickUpdate();
        }
        // Without a stick the default HostJoystick is returned as it is.
        if (!joystick_) return j;
        j.present = true;
        // At most four axes and 32 buttons are read, one mask bit a button: buttons 0 and 2 held
        // give 5.
        int axes = std::min(4, SDL_JoystickNumAxes(joystick_));
        for (int i = 0; i < axes; ++i) j.axis[i] = SDL_JoystickGetAxis(joystick_, i);
        int buttons = std::min(32, SDL_JoystickNumButtons(joystick_));
        for (int i = 0; i < buttons; ++i)
            if (SDL_JoystickGetButton(joystick_, i)) j.buttons |= 1u << i;
        return j;
    }

    // Ends the timer thread's sleep early so that it looks up the next due time again.
    void timers_changed() override { wake_.notify_all(); }

    // The sound card, when the machine has one; SDL converts our 16-bit
    // stereo frames to whatever the card takes.
    bool audio_device_open(int rate, int buffer_frames) override {
        if (audio_ != 0) return false;
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
        SDL_AudioSpec want{};
        want.freq = rate;
        want.format = AUDIO_S16SYS;
        want.channels = 2;
        // The buffer is the smallest power of two, from 64 up, that holds the request: 1000 frames
        // give 1024.
        int samples = 64;
        while (samples < buffer_frames) samples *= 2;
        want.samples = static_cast<Uint16>(samples);
        // SDL calls this on its own audio thread. A frame is two 16-bit samples, 4 bytes, so 4096
        // bytes ask for 1024 frames.
        want.callback = [](void*, Uint8* stream, int bytes) {
            host_audio_render(reinterpret_cast<int16_t*>(stream), bytes / 4);
        };
        SDL_AudioSpec have{};
        audio_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (audio_ == 0) {
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            return false;
        }
        // SDL opens devices paused; this starts the callbacks.
        SDL_PauseAudioDevice(audio_, 0);
        return true;
    }

    void audio_device_close() override {
        // Lets close() call this whether or not sound was opened.
        if (audio_ == 0) return;
        SDL_CloseAudioDevice(audio_);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        audio_ = 0;
    }

private:
    void pump() {
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            switch (e.type) {
            case SDL_QUIT: host_request_quit(); break;
            case SDL_WINDOWEVENT:
                // Another window gets the key-up events once focus is gone, so held keys would
                // otherwise stay down.
                if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) host_release_all_keys();
                if (e.window.event == SDL_WINDOWEVENT_CLOSE) host_request_quit();
                break;
            case SDL_KEYDOWN:
            case SDL_KEYUP: {
                int key = host_key_by_sdl(e.key.keysym.scancode);
                // Repeated key-down events from SDL are passed on as well; keys missing from the
                // table are dropped.
                if (key > 0) host_feed_key(key, e.type == SDL_KEYDOWN);
                break;
            }
            case SDL_MOUSEMOTION:
                // Both forms are fed: the absolute position and the relative motion.
                host_mouse_set_position(e.motion.x, e.motion.y);
                host_mouse_add_motion(e.motion.xrel, e.motion.yrel);
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP: {
                // Renumbers to 1 left, 2 right, 3 middle, as in the input file; SDL itself numbers
                // middle 2 and right 3.
                int b = e.button.button == SDL_BUTTON_LEFT ? 1 : e.button.button == SDL_BUTTON_RIGHT ? 2
                        : e.button.button == SDL_BUTTON_MIDDLE                                     ? 3
                                                                                                  : 0;
                host_mouse_set_button(b, e.type == SDL_MOUSEBUTTONDOWN);
                break;
            }
            default: break;
            }
        }
    }

    // The timer interrupt: fires due events from the steady clock.
    void timer_loop() {
        std::unique_lock lock(wake_lock_);
        while (running_) {
            // The lock is let go while timers fire, so close() can clear running_ without waiting
            // for them. The flag is therefore tested again once the lock is back.
            lock.unlock();
            host_timers_fire_until(time_us(), nullptr);
            uint64_t next = host_timers_next_due();
            lock.lock();
            if (!running_) break;
            uint64_t now = time_us();
            // With next at 5000 and now at 2000 the wait is 3000 microseconds; an overdue timer
            // gives 0 and loops at once. UINT64_MAX means nothing is due. The 20 ms cap bounds how
            // late a change of timers is noticed.
            uint64_t wait_us = next == UINT64_MAX ? 20000 : (next > now ? next - now : 0);
            if (wait_us > 20000) wait_us = 20000;
            if (wait_us > 0) wake_.wait_for(lock, std::chrono::microseconds(wait_us));
        }
    }

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    SDL_Joystick* joystick_ = nullptr;
    SDL_AudioDeviceID audio_ = 0;
    int tex_w_ = 0, tex_h_ = 0;
    std::chrono::steady_clock::time_point start_;
    std::thread timer_thread_;
    std::mutex wake_lock_;
    std::condition_variable wake_;
    bool running_ = false;
};

}  // namespace

std::unique_ptr<HostBackend> host_make_sdl() { return std::make_unique<SdlHost>(); }

bool host_sdl_display_available() {
    // An empty variable counts as unset. No connection is tried, so open() can still fail
    // afterwards.
    const char* x = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (w && *w);
}
