// The SDL2 window host: shows the visible page, maps keys, plays the music queue.
// Pictures are presented from a thread of their own (host_sdl_present.cpp).
#include "platform/host_sdl.hpp"

#include <SDL.h>
#include <dlfcn.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/host_sdl_present.hpp"
#include "platform/demo.hpp"
#include "platform/gamepad.hpp"
#include "platform/music.hpp"
#include "platform/pause_clock.hpp"
#include "platform/png.hpp"
#include "platform/present.hpp"
#include "platform/rest.hpp"
#include "platform/runtime.hpp"
#include "platform/screen.hpp"
#include "platform/keys.hpp"
#include "platform/window_icon.hpp"

namespace platform {
namespace {

constexpr int kAudioFrames = 512;       // device buffer, frames: 10.7 ms at 48 kHz
constexpr float kInaudible = 1.0f / 65536.0f;  // below a 16-bit sample's step
constexpr double kPumpInterval = 0.002;  // busy calls pump events at most this often
constexpr double kDefaultRefresh = 60.0;
// --fps-limit sleeps to this close to its deadline, then spins the rest.
constexpr double kSpinAtMost = 0.0001;

// Extended keys the game knows, by SDL key code.
Key extendedKeyFor(SDL_Keycode sym, Uint16 mod) {
    switch (sym) {
        case SDLK_UP: return Key::extended(scan::up);
        case SDLK_DOWN: return Key::extended(scan::down);
        case SDLK_LEFT: return Key::extended(scan::left);
        case SDLK_RIGHT: return Key::extended(scan::right);
        case SDLK_HOME: return Key::extended(scan::home);
        case SDLK_END: return Key::extended(scan::end);
        case SDLK_PAGEUP: return Key::extended(scan::pgUp);
        case SDLK_PAGEDOWN: return Key::extended(scan::pgDn);
        case SDLK_INSERT: return Key::extended(scan::ins);
        case SDLK_DELETE: return Key::extended(scan::del);
        case SDLK_F1: case SDLK_F2: case SDLK_F3: case SDLK_F4: case SDLK_F5:
        case SDLK_F6: case SDLK_F7: case SDLK_F8: case SDLK_F9: case SDLK_F10:
            return Key::extended(static_cast<std::uint8_t>(scan::f1 + (sym - SDLK_F1)));
        default: break;
    }
    // The keypad without Num Lock types nothing; its keys are the navigation keys.
    if ((mod & KMOD_NUM) == 0) {
        switch (sym) {
            case SDLK_KP_8: return Key::extended(scan::up);
            case SDLK_KP_2: return Key::extended(scan::down);
            case SDLK_KP_4: return Key::extended(scan::left);
            case SDLK_KP_6: return Key::extended(scan::right);
            case SDLK_KP_7: return Key::extended(scan::home);
            case SDLK_KP_1: return Key::extended(scan::end);
            case SDLK_KP_9: return Key::extended(scan::pgUp);
            case SDLK_KP_3: return Key::extended(scan::pgDn);
            case SDLK_KP_0: return Key::extended(scan::ins);
            case SDLK_KP_PERIOD: return Key::extended(scan::del);
            default: break;
        }
    }
    return Key::none();
}

// Control keys that type no text. Printable keys, space included, come only from
// text input, so each arrives once and as the user's layout types it.
Key controlKeyFor(SDL_Keycode sym) {
    switch (sym) {
        case SDLK_ESCAPE: return Key::ch(kEscape);
        case SDLK_RETURN: case SDLK_RETURN2: case SDLK_KP_ENTER: return Key::ch(kEnter);
        case SDLK_BACKSPACE: return Key::ch(kBackspace);
        case SDLK_TAB: return Key::ch(kTab);
        default: return Key::none();
    }
}

// SDL's controller buttons are the mapping's, in the same order.
static_assert(static_cast<int>(PadButton::count) == SDL_CONTROLLER_BUTTON_DPAD_RIGHT + 1);
static_assert(static_cast<int>(PadButton::leftShoulder) == SDL_CONTROLLER_BUTTON_LEFTSHOULDER);

constexpr std::size_t kMaxPads = 8;
// An axis as -1..1.
float axisValue(SDL_GameController* pad, SDL_GameControllerAxis axis) {
    return std::clamp(static_cast<float>(SDL_GameControllerGetAxis(pad, axis)) / 32767.0f, -1.0f, 1.0f);
}

SDL_AudioDeviceID openedAudio = 0;  // the running host's sound device, for soundDeviceState
bool soundRun = false;              // the running host has sound

// What ALSA says about a device it cannot find goes nowhere.
void ignoreAudioLibraryError(const char*, int, const char*, int, const char*, ...) {}

// Marks the host's own work for as long as it lasts.
class HostCall {
public:
    explicit HostCall(bool& flag) : flag_(flag), was_(flag) { flag_ = true; }
    ~HostCall() { flag_ = was_; }
    HostCall(const HostCall&) = delete;
    HostCall& operator=(const HostCall&) = delete;

private:
    bool& flag_;
    bool was_;
};

class SdlHost final : public Host {
public:
    SdlHost(Runtime& rt, const WindowOptions& options) : music_(rt.music), options_(options) {}
    SdlHost(const SdlHost&) = delete;
    SdlHost& operator=(const SdlHost&) = delete;

    ~SdlHost() override {
        if (audio_ != 0) SDL_CloseAudioDevice(audio_);  // first: the callback reads music_
        openedAudio = 0;
        soundRun = false;
        presenter_.reset();  // its thread draws in the window
        for (SDL_GameController*& pad : pads_) {
            if (pad != nullptr) SDL_GameControllerClose(pad);
            pad = nullptr;
        }
        if (window_ != nullptr) SDL_DestroyWindow(window_);
        if (sdlStarted_) SDL_Quit();
    }

    // Opens the window and the audio. False (with one line on stderr) when no display.
    bool open() {
        SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
        // Let a compositor keep composing the window: that is what keeps it tear-free
        // while presenting never blocks.
        SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
        SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
        SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, "zarn3d");
        // Mesa's software GL otherwise starts a drawing thread per core, which a frame of
        // this size does not need and which take cores from the game; the user's own
        // setting wins.
        SDL_setenv("LP_NUM_THREADS", "2", 0);
        if (SDL_Init(SDL_INIT_VIDEO) != 0) return noDisplay();
        sdlStarted_ = true;
        if (!windowSystemPresent()) return noDisplay();
        // Pads already plugged in arrive as added devices, like those plugged in later.
        // Without the subsystem the game runs on the keyboard alone.
        // Pads work while another window has the focus (when focus loss does not pause).
        SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
        SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);

        int width = options_.width, height = options_.height;
        if (width <= 0 || height <= 0) defaultWindowSize(width, height);
        Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
        if (options_.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
        // The window's own surface on X11 is shared memory with the server: no GL in between.
        if (std::string_view(SDL_GetCurrentVideoDriver()) == "x11") {
            SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        }
        // A graphics processor draws the picture when there is one; else it is scaled on the
        // processor, which costs less than a software rasterizer doing the same.
        const bool gpu = hardwareOpenGl();
        window_ = SDL_CreateWindow("zarn3d", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                   flags | (gpu ? static_cast<Uint32>(SDL_WINDOW_OPENGL) : 0u));
        if (window_ == nullptr) return noDisplay();
        presenter_ = WindowPresenter::start(window_, gpu, options_.filter, options_.aspect);
        if (presenter_ == nullptr && gpu) {
            SDL_DestroyWindow(window_);
            window_ = SDL_CreateWindow("zarn3d", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                                       height, flags);
            if (window_ == nullptr) return noDisplay();
            presenter_ = WindowPresenter::start(window_, false, options_.filter, options_.aspect);
        }
        if (presenter_ == nullptr) return noDisplay();
        if (SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(
                const_cast<unsigned char*>(kWindowIconPixels), kWindowIconSize, kWindowIconSize, 32,
                kWindowIconSize * 4, SDL_PIXELFORMAT_RGBA32)) {
            SDL_SetWindowIcon(window_, icon);
            SDL_FreeSurface(icon);
        }
        SDL_SetWindowMinimumSize(window_, kMinWindowWidth, kMinWindowHeight);
        openedWidth_ = width;
        openedHeight_ = height;
        if (!options_.fullscreen) SDL_GetWindowSize(window_, &openedWidth_, &openedHeight_);
        windowedWidth_ = openedWidth_;
        windowedHeight_ = openedHeight_;
        if (options_.fullscreen) SDL_ShowCursor(SDL_DISABLE);

        synth_.sampleRate = kSampleRate;
        synth_.volume = static_cast<float>(std::clamp(options_.volume, 0, 100)) / 100.0f;
        synth_.muted = options_.mute;

        counterFrequency_ = static_cast<double>(SDL_GetPerformanceFrequency());
        startCounter_ = SDL_GetPerformanceCounter();
        updateRefresh();
        SDL_StartTextInput();
        openAudio();
        return true;
    }

    void reportState(WindowOptions& state) const override {
        state.mute = synth_.muted;
        state.view = options_.view;
        state.fullscreen = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
        // The size is the player's only when they resized the window themselves.
        if (windowedWidth_ > 0 && (windowedWidth_ != openedWidth_ || windowedHeight_ != openedHeight_)) {
            state.width = windowedWidth_;
            state.height = windowedHeight_;
        }
    }

    // Paused time is left out: the game's clock stands still while paused. A reading from
    // outside the host's own calls is the game watching the clock.
    double elapsed() override {
        if (!inHost_) clockWatched_ = true;
        return static_cast<double>(playedTime(pause_, SDL_GetPerformanceCounter()) - startCounter_) / counterFrequency_;
    }

    // The windowed replay's pace: the window stays live (events, presents) while it waits,
    // sleeping in steps no longer than the pump interval so the reading is not overshot.
    void waitForClock(Runtime& rt, double reading) override {
        const HostCall call(inHost_);
        for (;;) {
            const double now = elapsed();
            const double wait = reading - rt.clock.startSecondsSinceMidnight - now;
            if (wait <= 0.0) return;
            pumpEvents(rt);
            if (pause_.paused) holdWhilePaused(rt);
            if (!sound_) drainSilently(now);
            restAudio();
            presentIfDue(rt.screen, now);
            std::this_thread::sleep_for(std::chrono::duration<double>(std::min(wait, kPumpInterval)));
        }
    }

    // Busy calls pump events every few milliseconds and present at the display's refresh; an
    // idle call with no key waiting then sleeps in the event queue until an event comes or
    // what it must do comes due (restSeconds: the next picture, the clock's next tick for a
    // screen that watches it), whichever is first.
    void service(Runtime& rt, bool idle) override {
        const HostCall call(inHost_);
        eventsHandled_ = false;
        double now = elapsed();
        if (!idle && options_.fpsLimit > 0) now = pace(now);
        if (idle || (now - lastPump_ >= kPumpInterval && !presenter_->handingOver())) {
            lastPump_ = now;
            pumpEvents(rt);
            if (pause_.paused) holdWhilePaused(rt);
            if (!sound_) drainSilently(now);
        }
        restAudio();
        presentIfDue(rt.screen, now);
        if (idle && rt.keys.count == 0) waitForEvent(rt);
        if (pause_.paused) holdWhilePaused(rt);  // paused by an event the wait took
    }

private:
    bool noDisplay() {
        std::fprintf(stderr, "zarn3d: no display available (%s); run with --headless\n", SDL_GetError());
        return false;
    }

    // SDL falls back to its invisible drivers when no window system answers; those
    // count only when asked for by name (SDL_VIDEODRIVER, as in CI).
    static bool windowSystemPresent() {
        const char* driver = SDL_GetCurrentVideoDriver();
        if (driver == nullptr) return false;
        const std::string_view name(driver);
        if (name != "offscreen" && name != "dummy") return true;
        const char* requested = SDL_getenv("SDL_VIDEODRIVER");
        if (requested != nullptr && std::strstr(requested, driver) != nullptr) return true;
        SDL_SetError("no window system found");
        return false;
    }

    // 1280 x 960 (or 1280 x 700 for square pixels), shrunk to fit the desktop.
    void defaultWindowSize(int& width, int& height) const {
        float w = 1280.0f;
        float h = options_.aspect == AspectMode::square ? 700.0f : 960.0f;
        SDL_Rect usable{};
        if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0) {
            // Room for the window's frame and title bar.
            const float maxW = static_cast<float>(usable.w) * 0.95f;
            const float maxH = static_cast<float>(usable.h) * 0.92f;
            const float scale = std::min({1.0f, maxW / w, maxH / h});
            w *= scale;
            h *= scale;
        }
        width = static_cast<int>(w);
        height = static_cast<int>(h);
    }

    void updateRefresh() {
        double hz = kDefaultRefresh;
        SDL_DisplayMode mode{};
        const int display = SDL_GetWindowDisplayIndex(window_);
        if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0) {
            hz = mode.refresh_rate;
        }
        refreshInterval_ = 1.0 / hz;
    }

    void openAudio() {
        quietAudioLibrary();
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return playSilently();
        if (!openAudioDevice()) return playSilently();
        sound_ = true;
        soundRun = true;
        // The device opens paused and plays only while there is something to hear (restAudio).
    }

    bool openAudioDevice() {
        SDL_AudioSpec want{};
        want.freq = kSampleRate;
        want.format = AUDIO_F32SYS;
        want.channels = 1;
        want.samples = kAudioFrames;
        want.callback = &SdlHost::audioCallback;
        want.userdata = this;
        SDL_AudioSpec have{};
        // No changes allowed: SDL converts to what the device takes, the synth keeps 48 kHz.
        audio_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        openedAudio = audio_;
        audioPlaying_ = false;
        return audio_ != 0;
    }

    // The one line a run without sound says; the audio library's own lines are kept quiet.
    static void playSilently() { std::fprintf(stderr, "zarn3d: no sound device; playing silently\n"); }

    // ALSA writes every failed attempt to find a device to stderr (eight lines on a machine
    // without sound). SDL loads the library by this name, so the handler set here is the
    // one its calls meet; the handle stays open for the run.
    static void quietAudioLibrary() {
        void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
        if (alsa == nullptr) return;
        using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
        using SetHandler = int (*)(Handler);
        if (auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler"))) {
            set(&ignoreAudioLibraryError);
        }
    }

    static void SDLCALL audioCallback(void* userdata, Uint8* stream, int len) {
        auto* self = static_cast<SdlHost*>(userdata);
        const std::size_t n = static_cast<std::size_t>(len) / sizeof(float);
        auto* samples = reinterpret_cast<float*>(stream);
        if (self->pause_.paused) {  // silence; the queue waits where it is
            std::memset(stream, 0, static_cast<std::size_t>(len));
            return;
        }
        renderAudio(self->music_, self->synth_, samples, n);
        bool silent = std::all_of(samples, samples + n, [](float v) { return std::fabs(v) < kInaudible; });
        if (silent) {
            const std::lock_guard<std::mutex> lock(self->music_.lock);
            silent = self->music_.count == 0;
        }
        self->audioSilent_.store(silent, std::memory_order_release);
    }

    // No audio callbacks while there is nothing to hear: the device is paused once the queue
    // has played out and its last sound has died away (or while the game is paused), closed
    // as well when the host goes to sleep (a paused device's thread still wakes to write
    // silence), and resumed or opened again when a cue comes. The synth's state carries over
    // the rest, and the rest itself is silence, so neither edge clicks. Game thread; cues are
    // queued only there.
    void restAudio(bool sleeping = false) {
        if (!sound_) return;
        bool waiting = false;
        {
            const std::lock_guard<std::mutex> lock(music_.lock);
            waiting = music_.count > 0;
        }
        const bool play = !pause_.paused && (waiting || !audioSilent_.load(std::memory_order_acquire));
        if (!play) {
            if (audioPlaying_) {
                SDL_PauseAudioDevice(audio_, 1);
                audioPlaying_ = false;
            }
            if (sleeping && audio_ != 0) {
                SDL_CloseAudioDevice(audio_);
                audio_ = 0;
                openedAudio = 0;
            }
            return;
        }
        if (audioPlaying_) return;
        if (audio_ == 0 && !openAudioDevice()) {
            // The device went away: the queue plays out unheard from here on.
            sound_ = false;
            drainedFrames_ = static_cast<std::uint64_t>(elapsed() * kSampleRate);
            playSilently();
            return;
        }
        audioSilent_.store(false, std::memory_order_relaxed);
        SDL_PauseAudioDevice(audio_, 0);
        audioPlaying_ = true;
    }

    // Without a device the queue still plays out in time, unheard.
    void drainSilently(double now) {
        const auto due = static_cast<std::uint64_t>(now * kSampleRate);
        while (drainedFrames_ < due) {
            const std::size_t n = static_cast<std::size_t>(
                std::min<std::uint64_t>(due - drainedFrames_, scratch_.size()));
            renderAudio(music_, synth_, scratch_.data(), n);
            drainedFrames_ += n;
        }
    }

    // --fps-limit: busy calls at most fpsLimit per second. Sleeps to just before the
    // deadline (the sleep's own lateness is tens of microseconds) and spins the rest.
    double pace(double now) {
        const double period = 1.0 / options_.fpsLimit;
        if (now < nextBusy_) {
            const double wait = nextBusy_ - now;
            if (wait > kSpinAtMost) std::this_thread::sleep_for(std::chrono::duration<double>(wait - kSpinAtMost));
            while ((now = elapsed()) < nextBusy_) {
            }
        }
        nextBusy_ = std::max(nextBusy_ + period, now);
        return now;
    }

    // Blocks until an event arrives or what the wait must do comes due (restSeconds), then
    // handles what came. A call that has just handled events returns at once: the screen
    // looks at them first, and its next read rests.
    void waitForEvent(Runtime& rt) {
        if (eventsHandled_) return;
        RestState rest;
        rest.somethingToShow = dirty_ || rt.screen.changes != shownChanges_;
        rest.untilPresent = nextPresent_ - elapsed();
        // A replay's keys and clock come from its demo, not from events.
        rest.clockWatched = clockWatched_ || (rt.demo != nullptr && rt.demo->mode == Demo::Mode::replay);
        rest.fineClock = rt.clock.fine;
        rest.clockSeconds = rt.clock.startSecondsSinceMidnight + elapsed();
        clockWatched_ = false;
        const double wait = restSeconds(rest);
        if (wait >= 0.0 && wait * 1000.0 < 0.5) return;  // due now
        const int ms = wait < 0.0 ? -1 : std::max(1, static_cast<int>(std::ceil(wait * 1000.0)));
        restAudio(true);
        SDL_Event e;
        if (SDL_WaitEventTimeout(&e, ms) == 1) {
            handleEvent(rt, e);
            pumpEvents(rt);
        }
    }

    void pumpEvents(Runtime& rt) {
        SDL_PumpEvents();
        SDL_Event e;
        while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
            handleEvent(rt, e);
            eventsHandled_ = true;
        }
        readPads(rt);
    }

    void handleEvent(Runtime& rt, const SDL_Event& e) {
        switch (e.type) {
            case SDL_QUIT: throw ProgramExit{0};
            case SDL_KEYDOWN: keyDown(rt, e.key); break;
            case SDL_TEXTINPUT:
                // The text of a key pressed while paused goes nowhere, like its key.
                if (!pause_.paused && !swallowText_) typed(rt, e.text.text, textOrigin_);
                swallowText_ = false;
                break;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) noteWindowSize();
                if (options_.pauseOnFocusLoss &&
                    (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST || e.window.event == SDL_WINDOWEVENT_MINIMIZED)) {
                    setPaused(true);
                }
                if (e.window.event == SDL_WINDOWEVENT_DISPLAY_CHANGED || e.window.event == SDL_WINDOWEVENT_MOVED) {
                    updateRefresh();
                }
                dirty_ = true;
                break;
            case SDL_CONTROLLERDEVICEADDED: padAdded(e.cdevice.which); break;
            case SDL_CONTROLLERDEVICEREMOVED: padRemoved(e.cdevice.which); break;
            case SDL_CONTROLLERBUTTONDOWN:
                if (e.cbutton.button < static_cast<Uint8>(PadButton::count))
                    padInput_.pressed |= padBit(static_cast<PadButton>(e.cbutton.button));
                break;
            default: break;
        }
    }

    // --- gamepads: SDL's game controllers through the shared mapping ---------------

    void padAdded(int deviceIndex) {
        for (SDL_GameController*& pad : pads_) {
            if (pad != nullptr) {
                // Already open (plugged in before the start, reported once more).
                if (SDL_JoystickGetDeviceInstanceID(deviceIndex) ==
                    SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad)))
                    return;
            }
        }
        for (SDL_GameController*& pad : pads_) {
            if (pad == nullptr) {
                pad = SDL_GameControllerOpen(deviceIndex);
                return;
            }
        }
    }

    void padRemoved(SDL_JoystickID instance) {
        bool left = false;
        for (SDL_GameController*& pad : pads_) {
            if (pad != nullptr && SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad)) == instance) {
                SDL_GameControllerClose(pad);
                pad = nullptr;
            }
            left = left || pad != nullptr;
        }
        if (!left) resetPad(padState_);  // nothing held stays held
    }

    // All pads as one: a button held on any, each stick axis from the pad that leans most.
    void readPads(Runtime& rt) {
        PadInput& in = padInput_;
        in.held = 0;
        in.stickX = in.stickY = 0.0f;
        for (SDL_GameController* pad : pads_) {
            if (pad == nullptr) continue;
            for (int b = 0; b < static_cast<int>(PadButton::count); ++b) {
                if (SDL_GameControllerGetButton(pad, static_cast<SDL_GameControllerButton>(b)) != 0)
                    in.held |= padBit(static_cast<PadButton>(b));
            }
            const float x = axisValue(pad, SDL_CONTROLLER_AXIS_LEFTX);
            const float y = axisValue(pad, SDL_CONTROLLER_AXIS_LEFTY);
            if (std::fabs(x) > std::fabs(in.stickX)) in.stickX = x;
            if (std::fabs(y) > std::fabs(in.stickY)) in.stickY = y;
        }
        // While paused the pad's keys go nowhere; Back or any other press resumes.
        padScratch_.count = 0;
        padResult_ = updatePad(padState_, in, elapsed(), pause_.paused ? padScratch_ : rt.keys);
        in.pressed = 0;
        if (pause_.paused ? padResult_.pressed : padResult_.pauseToggled) setPaused(!pause_.paused);
    }

    // --- pause -----------------------------------------------------------------------

    // The clock stops (elapsed() leaves the paused time out) and the sound falls silent
    // with its queue kept, so the game sees nothing of the pause.
    void setPaused(bool on) {
        if (audio_ != 0) SDL_LockAudioDevice(audio_);
        const bool changed = platform::setPaused(pause_, on, SDL_GetPerformanceCounter());
        if (audio_ != 0) SDL_UnlockAudioDevice(audio_);
        if (changed) dirty_ = true;  // the sign comes or goes
    }

    // While paused the game gets no turn: the host handles events and shows the picture
    // with the sign, resting on the event queue, until resumed (or the window is closed).
    void holdWhilePaused(Runtime& rt) {
        while (pause_.paused) {
            present(rt.screen);
            restAudio(true);  // the device rests with the game
            SDL_WaitEvent(nullptr);  // the clock stands still: only an event can end the pause
            pumpEvents(rt);
        }
        present(rt.screen);
    }

    void keyDown(Runtime& rt, const SDL_KeyboardEvent& k) {
        const SDL_Keycode sym = k.keysym.sym;
        const Uint16 mod = k.keysym.mod;
        const bool alt = (mod & KMOD_ALT) != 0;
        // The text a key types follows its key-down event and carries no repeat mark of
        // its own: it takes this one's.
        const KeyOrigin origin = k.repeat != 0 ? KeyOrigin::repeat : KeyOrigin::press;
        textOrigin_ = origin;
        swallowText_ = false;
        if ((sym == SDLK_RETURN || sym == SDLK_KP_ENTER) && alt) {
            if (!k.repeat) toggleFullscreen();
            return;
        }
        if (sym == SDLK_F11) {
            if (!k.repeat) toggleFullscreen();
            return;
        }
        if (sym == SDLK_F12) {
            if (!k.repeat) saveScreenshot(rt.screen);
            return;
        }
        // Ctrl+M: the game reads F1..F10 and every printable key, so mute takes a chord
        // (a control character never arrives as typed text).
        if (sym == SDLK_m && (mod & KMOD_CTRL) != 0) {
            if (!k.repeat) toggleMute();
            return;
        }
        // Ctrl+V: the next view mode, for the same reason.
        if (sym == SDLK_v && (mod & KMOD_CTRL) != 0) {
            if (!k.repeat) cycleView();
            return;
        }
        // Pause, or Ctrl+P for keyboards without a Pause key.
        if (sym == SDLK_PAUSE || (sym == SDLK_p && (mod & KMOD_CTRL) != 0)) {
            if (!k.repeat) setPaused(!pause_.paused);
            return;
        }
        Key key = controlKeyFor(sym);
        if (key.empty()) key = extendedKeyFor(sym, mod);
        if (pause_.paused) {
            // While paused, a game key or a printable key resumes and goes no further.
            const bool typesText = sym >= SDLK_SPACE && sym < SDLK_DELETE;
            if (!key.empty() || typesText) {
                if (!k.repeat) setPaused(false);
                swallowText_ = true;
            }
            return;
        }
        if (!key.empty()) pushKey(rt.keys, key, origin);
    }

    // Typed text, UTF-8: ASCII printables only.
    static void typed(Runtime& rt, const char* text, KeyOrigin origin) {
        for (const char* p = text; *p != '\0'; ++p) {
            const auto c = static_cast<unsigned char>(*p);
            if (c >= 32 && c < 127) pushKey(rt.keys, Key::ch(static_cast<char>(c)), origin);
        }
    }

    // The size of the window while it is not full screen (nor maximised by the system).
    void noteWindowSize() {
        const Uint32 flags = SDL_GetWindowFlags(window_);
        if ((flags & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_MAXIMIZED | SDL_WINDOW_MINIMIZED)) != 0) return;
        SDL_GetWindowSize(window_, &windowedWidth_, &windowedHeight_);
    }

    void toggleFullscreen() {
        const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
        SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
        SDL_ShowCursor(full ? SDL_ENABLE : SDL_DISABLE);
        updateRefresh();
        dirty_ = true;
    }

    void cycleView() {
        options_.view = nextViewMode(options_.view);
        dirty_ = true;
        std::fprintf(stderr, "zarn3d: view %s\n", std::string(viewModeName(options_.view)).c_str());
    }

    void toggleMute() {
        if (audio_ != 0) SDL_LockAudioDevice(audio_);
        synth_.muted = !synth_.muted;
        if (audio_ != 0) SDL_UnlockAudioDevice(audio_);
    }

    // What the player sees, at its shown shape without the window's size: the view mode's
    // picture at 4:3 (or with square pixels), scaled by the sharp filter. Saved as
    // zarn3d-0001.png, zarn3d-0002.png, ...: a new file each time, never overwriting.
    void saveScreenshot(const Screen& screen) {
        if (shotPixels_.empty()) shotPixels_.resize(static_cast<std::size_t>(kMaxShownWidth) * kMaxShownHeight);
        const ViewMode mode = shownViewMode(screen.mode, options_.view);
        int width = 0, height = 0;
        shownSize(pictureWidth(mode), options_.aspect, width, height);
        scalePage(visiblePage(screen), mode, pause_.paused, ScaleFilter::sharp, width, height, shotPixels_.data(),
                  width, shotScratch_);
        std::string name, why;
        if (writeNumberedPicturePng(shotPixels_.data(), width, height, name, why)) {
            std::fprintf(stderr, "zarn3d: saved %s\n", name.c_str());
        } else {
            std::fprintf(stderr, "zarn3d: cannot write %s: %s\n", name.c_str(), why.c_str());
        }
    }

    void presentIfDue(const Screen& screen, double now) {
        if (now < nextPresent_) return;
        nextPresent_ += refreshInterval_;
        if (nextPresent_ <= now) nextPresent_ = now + refreshInterval_;  // fell behind: resync
        present(screen);
    }

    // Shows the visible page; does nothing when no service changed a page and the window
    // did not change either.
    void present(const Screen& screen) {
        if (!dirty_ && screen.changes == shownChanges_) return;
        shownChanges_ = screen.changes;
        const bool whole = dirty_;
        dirty_ = false;
        presenter_->show(visiblePage(screen), shownViewMode(screen.mode, options_.view), pause_.paused, whole);
    }

    MusicQueue& music_;
    WindowOptions options_;
    Synth synth_;
    bool sdlStarted_ = false;
    SDL_Window* window_ = nullptr;
    std::unique_ptr<WindowPresenter> presenter_;
    SDL_AudioDeviceID audio_ = 0;

    double counterFrequency_ = 1.0;
    Uint64 startCounter_ = 0;
    double refreshInterval_ = 1.0 / kDefaultRefresh;
    double nextPresent_ = 0.0;
    double lastPump_ = -1.0;
    double nextBusy_ = 0.0;
    bool dirty_ = true;
    std::uint32_t shownChanges_ = 0;
    std::vector<std::uint32_t> shotPixels_;  // the screenshot's, made at the first one
    ScaleScratch shotScratch_;
    std::uint64_t drainedFrames_ = 0;
    int openedWidth_ = 0, openedHeight_ = 0;      // the windowed size at the start
    int windowedWidth_ = 0, windowedHeight_ = 0;  // the windowed size now
    KeyOrigin textOrigin_ = KeyOrigin::press;  // of the latest key-down, for its text
    std::array<SDL_GameController*, kMaxPads> pads_{};
    PadInput padInput_;
    PadState padState_;
    PadResult padResult_;
    KeyBuffer padScratch_;  // the pad's keys while paused, dropped
    // "PAUSED" shown, the clock standing; written under the audio lock (the callback reads it)
    PauseClock<Uint64> pause_;
    bool swallowText_ = false;  // the next text belongs to a key that went nowhere
    std::array<float, kAudioFrames> scratch_{};
    bool sound_ = false;                    // the run has a sound device (open or resting closed)
    bool audioPlaying_ = false;             // the device is running (game thread)
    bool inHost_ = false;                   // inside service or waitForClock: clock readings are the host's
    bool clockWatched_ = false;             // the game read the clock since the last idle wait
    bool eventsHandled_ = false;            // this service call handled events
    std::atomic<bool> audioSilent_{true};   // the last callback ended silent with nothing queued
};

struct NamedKey {
    std::string_view name;
    SDL_Keycode sym;
};
constexpr NamedKey kNamedKeys[] = {
    {"space", SDLK_SPACE}, {"esc", SDLK_ESCAPE}, {"enter", SDLK_RETURN}, {"kpenter", SDLK_KP_ENTER},
    {"backspace", SDLK_BACKSPACE}, {"tab", SDLK_TAB}, {"left", SDLK_LEFT}, {"right", SDLK_RIGHT},
    {"up", SDLK_UP}, {"down", SDLK_DOWN}, {"home", SDLK_HOME}, {"end", SDLK_END},
    {"pgup", SDLK_PAGEUP}, {"pgdn", SDLK_PAGEDOWN}, {"ins", SDLK_INSERT}, {"del", SDLK_DELETE},
    {"f1", SDLK_F1}, {"f2", SDLK_F2}, {"f3", SDLK_F3}, {"f4", SDLK_F4}, {"f5", SDLK_F5},
    {"f6", SDLK_F6}, {"f7", SDLK_F7}, {"f8", SDLK_F8}, {"f9", SDLK_F9}, {"f10", SDLK_F10},
    {"f11", SDLK_F11}, {"f12", SDLK_F12}, {"pause", SDLK_PAUSE},
};

}  // namespace

std::unique_ptr<Host> makeSdlHost(Runtime& rt, const WindowOptions& options) {
    auto host = std::make_unique<SdlHost>(rt, options);
    if (!host->open()) return nullptr;
    return host;
}

bool postSyntheticKeyPress(std::string_view keyName, std::string_view text, bool alt, bool repeat, bool ctrl) {
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return false;
    SDL_Event e{};
    if (keyName == "close") {
        e.type = SDL_QUIT;
        return SDL_PushEvent(&e) == 1;
    }
    if (keyName == "focus-lost") {
        e.type = SDL_WINDOWEVENT;
        e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
        return SDL_PushEvent(&e) == 1;
    }
    if (!keyName.empty()) {
        SDL_Keycode sym = SDLK_UNKNOWN;
        if (keyName.size() == 1) {
            const auto c = static_cast<unsigned char>(keyName[0]);
            sym = (c >= 'A' && c <= 'Z') ? static_cast<SDL_Keycode>(c - 'A' + 'a') : static_cast<SDL_Keycode>(c);
        } else {
            for (const NamedKey& k : kNamedKeys) {
                if (k.name == keyName) sym = k.sym;
            }
        }
        if (sym == SDLK_UNKNOWN) return false;
        e.type = SDL_KEYDOWN;
        e.key.state = SDL_PRESSED;
        e.key.repeat = repeat ? 1 : 0;
        e.key.keysym.sym = sym;
        e.key.keysym.scancode = SDL_GetScancodeFromKey(sym);
        e.key.keysym.mod =
            static_cast<Uint16>(KMOD_NUM | (alt ? KMOD_LALT : KMOD_NONE) | (ctrl ? KMOD_LCTRL : KMOD_NONE));
        if (SDL_PushEvent(&e) != 1) return false;
    }
    if (!text.empty()) {
        SDL_Event t{};
        t.type = SDL_TEXTINPUT;
        const std::size_t n = std::min(text.size(), sizeof t.text.text - 1);
        std::memcpy(t.text.text, text.data(), n);
        t.text.text[n] = '\0';
        if (SDL_PushEvent(&t) != 1) return false;
    }
    return true;
}

namespace {
std::array<SDL_Joystick*, kMaxPads> virtualPads{};

SDL_Joystick* virtualPad(int pad) {
    if (pad < 0 || pad >= static_cast<int>(kMaxPads)) return nullptr;
    return virtualPads[static_cast<std::size_t>(pad)];
}
}  // namespace

int attachVirtualPad() {
    if (SDL_WasInit(SDL_INIT_GAMECONTROLLER) == 0) return -1;
    std::size_t slot = 0;
    while (slot < kMaxPads && virtualPads[slot] != nullptr) ++slot;
    if (slot == kMaxPads) return -1;
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = static_cast<Uint16>(PadButton::count);
    desc.button_mask = (1u << desc.nbuttons) - 1u;
    desc.axis_mask = (1u << desc.naxes) - 1u;
    desc.name = "zarn3d test pad";
    const int device = SDL_JoystickAttachVirtualEx(&desc);
    if (device < 0) return -1;
    virtualPads[slot] = SDL_JoystickOpen(device);
    return virtualPads[slot] != nullptr ? static_cast<int>(slot) : -1;
}

bool setVirtualPadButton(int pad, PadButton button, bool down) {
    SDL_Joystick* js = virtualPad(pad);
    return js != nullptr &&
           SDL_JoystickSetVirtualButton(js, static_cast<int>(button), down ? SDL_PRESSED : SDL_RELEASED) == 0;
}

bool setVirtualPadStick(int pad, float x, float y) {
    SDL_Joystick* js = virtualPad(pad);
    auto raw = [](float v) { return static_cast<Sint16>(std::clamp(v, -1.0f, 1.0f) * 32767.0f); };
    return js != nullptr && SDL_JoystickSetVirtualAxis(js, SDL_CONTROLLER_AXIS_LEFTX, raw(x)) == 0 &&
           SDL_JoystickSetVirtualAxis(js, SDL_CONTROLLER_AXIS_LEFTY, raw(y)) == 0;
}

SoundDevice soundDeviceState() {
    if (!soundRun) return SoundDevice::none;
    if (openedAudio == 0) return SoundDevice::closed;
    return SDL_GetAudioDeviceStatus(openedAudio) == SDL_AUDIO_PLAYING ? SoundDevice::playing : SoundDevice::resting;
}

bool detachVirtualPad(int pad) {
    SDL_Joystick* js = virtualPad(pad);
    if (js == nullptr) return false;
    const SDL_JoystickID instance = SDL_JoystickInstanceID(js);
    SDL_JoystickClose(js);
    virtualPads[static_cast<std::size_t>(pad)] = nullptr;
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
        if (SDL_JoystickGetDeviceInstanceID(i) == instance) return SDL_JoystickDetachVirtual(i) == 0;
    }
    return false;
}

}  // namespace platform
