// The SDL2 window host: turns SDL's events into host-core events, gives the host core its
// clock, the window to present in and the audio device. Pictures are presented from a
// thread of their own (host_sdl_present.cpp).
#include "ports/sdl/host_sdl.hpp"

#include <SDL.h>
#include <dlfcn.h>
#include <time.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "ports/sdl/host_sdl_present.hpp"
#include "ports/sdl/host_sdl_x11.hpp"
#include "host/gamepad.hpp"
#include "host/host_core.hpp"
#include "machine/music.hpp"
#include "files/files.hpp"
#include "files/pictures_dir.hpp"
#include "host/png.hpp"
#include "host/present.hpp"
#include "machine/runtime.hpp"
#include "machine/screen.hpp"
#include "machine/keys.hpp"
#include "ports/sdl/window_icon.hpp"

namespace platform {
namespace {

constexpr const char* kWindowClass = "zarn3d";  // StartupWMClass in dist/org.zarn3d.zarn3d.desktop
constexpr int kAudioFrames = 512;
constexpr float kInaudible = 1.0f / 65536.0f;  // below a 16-bit sample's step       // device buffer, frames: 10.7 ms at 48 kHz
constexpr double kDefaultRefresh = 60.0;
constexpr std::int64_t kNanoseconds = 1000000000;

// The monotonic clock the host's time and its pacing sleeps share, in nanoseconds.
std::int64_t monotonicNow() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<std::int64_t>(t.tv_sec) * kNanoseconds + t.tv_nsec;
}

// The host core's key for an SDL key. Printable keys, space included, reach the game only
// as the text they type, so each arrives once and as the user's layout types it.
HostKey hostKeyFor(SDL_Keycode sym, Uint16 mod) {
    switch (sym) {
        case SDLK_ESCAPE: return HostKey::esc;
        case SDLK_RETURN: case SDLK_RETURN2: case SDLK_KP_ENTER: return HostKey::enter;
        case SDLK_BACKSPACE: return HostKey::backspace;
        case SDLK_TAB: return HostKey::tab;
        case SDLK_UP: return HostKey::up;
        case SDLK_DOWN: return HostKey::down;
        case SDLK_LEFT: return HostKey::left;
        case SDLK_RIGHT: return HostKey::right;
        case SDLK_HOME: return HostKey::home;
        case SDLK_END: return HostKey::end;
        case SDLK_PAGEUP: return HostKey::pgup;
        case SDLK_PAGEDOWN: return HostKey::pgdn;
        case SDLK_INSERT: return HostKey::ins;
        case SDLK_DELETE: return HostKey::del;
        case SDLK_PAUSE: return HostKey::pause;
        default: break;
    }
    if (sym >= SDLK_F1 && sym <= SDLK_F12) {
        return static_cast<HostKey>(static_cast<int>(HostKey::f1) + (sym - SDLK_F1));
    }
    // The keypad without Num Lock types nothing; its keys are the navigation keys.
    if ((mod & KMOD_NUM) == 0) {
        switch (sym) {
            case SDLK_KP_8: return HostKey::up;
            case SDLK_KP_2: return HostKey::down;
            case SDLK_KP_4: return HostKey::left;
            case SDLK_KP_6: return HostKey::right;
            case SDLK_KP_7: return HostKey::home;
            case SDLK_KP_1: return HostKey::end;
            case SDLK_KP_9: return HostKey::pgup;
            case SDLK_KP_3: return HostKey::pgdn;
            case SDLK_KP_0: return HostKey::ins;
            case SDLK_KP_PERIOD: return HostKey::del;
            default: break;
        }
    }
    if (sym >= SDLK_SPACE && sym < SDLK_DELETE) return characterKey(static_cast<char>(sym));
    return HostKey::none;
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

class SdlHost final : public HostPort {
public:
    explicit SdlHost(const WindowOptions& options) : options_(options) {}
    SdlHost(const SdlHost&) = delete;
    SdlHost& operator=(const SdlHost&) = delete;

    ~SdlHost() override {
        if (audio_ != 0) SDL_CloseAudioDevice(audio_);  // first: the callback reads the core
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

    // Opens the window. False (with one line on stderr) when no display. The pads and the
    // sound device come once the first picture is on its way (finishStart).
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

        // The window's class (X11) and app id (Wayland), whatever the program file is called:
        // the desktop entry's StartupWMClass names it, so the desktop matches the window to
        // its launcher. SDL reads these from the environment only; the user's own wins.
        SDL_setenv("SDL_VIDEO_X11_WMCLASS", kWindowClass, 0);
        SDL_setenv("SDL_VIDEO_WAYLAND_WMCLASS", kWindowClass, 0);
        tolerateWakeupsOfAClosedWindow();
        if (SDL_Init(SDL_INIT_VIDEO) != 0) return noDisplay();
        sdlStarted_ = true;
        if (!windowSystemPresent()) return noDisplay();
        // Pads work while another window has the focus (when focus loss does not pause). Set
        // here, before the presenting thread reads hints of its own.
        SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
        int width = options_.width, height = options_.height;
        if (width <= 0 || height <= 0) defaultWindowSize(width, height);
        // Made hidden and shown once its icon and least size are set: set on a shown window,
        // they wait for the window system, still busy with the new window, and the first
        // picture waits behind them.
        Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN;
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
        gpu_ = gpu && presenter_ != nullptr;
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
        SDL_ShowWindow(window_);
        openedWidth_ = width;
        openedHeight_ = height;
        if (!options_.fullscreen) SDL_GetWindowSize(window_, &openedWidth_, &openedHeight_);
        windowedWidth_ = openedWidth_;
        windowedHeight_ = openedHeight_;
        if (options_.fullscreen) SDL_ShowCursor(SDL_DISABLE);

        updateRefresh();
        SDL_StartTextInput();
        return true;
    }

    void attach(HostCore& core) override {
        if (audio_ != 0) SDL_LockAudioDevice(audio_);
        core_ = &core;
        if (audio_ != 0) SDL_UnlockAudioDevice(audio_);
    }
    void detach() override {
        if (audio_ != 0) SDL_LockAudioDevice(audio_);
        core_ = nullptr;
        if (audio_ != 0) SDL_UnlockAudioDevice(audio_);
    }

    void reportWindow(WindowOptions& state) const override {
        state.fullscreen = fullscreen();
        // The size is the player's only when they resized the window themselves.
        if (windowedWidth_ > 0 && (windowedWidth_ != openedWidth_ || windowedHeight_ != openedHeight_)) {
            state.width = windowedWidth_;
            state.height = windowedHeight_;
        }
    }

    std::int64_t ticks() override { return monotonicNow(); }
    double secondsPerTick() const override { return 1.0 / static_cast<double>(kNanoseconds); }
    double refreshInterval() const override { return refreshInterval_; }
    bool presenting() const override { return presenter_ != nullptr && presenter_->handingOver(); }

    // The sound device rests with the host; a rest the core ends only by an event waits for one.
    void rest(double seconds) override {
        if (core_ != nullptr) restAudio(*core_, true);
        if (seconds >= kRestUntilEvent) {
            SDL_WaitEvent(nullptr);
            return;
        }
        const int ms = std::max(1, static_cast<int>(std::ceil(seconds * 1000.0)));
        SDL_WaitEventTimeout(nullptr, ms);
    }

    // Sleeps to a deadline on the clock itself, not for a span: a wake-up that comes late
    // (the timer's slack, tens of microseconds) costs no spinning, and the core's next
    // deadline is counted from its own, so lateness never adds up.
    void sleep(double seconds) override {
        const std::int64_t deadline = monotonicNow() + static_cast<std::int64_t>(seconds * static_cast<double>(kNanoseconds));
        const timespec at{static_cast<time_t>(deadline / kNanoseconds), static_cast<long>(deadline % kNanoseconds)};
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) == EINTR) {
        }
    }

    void pump(HostCore& core) override {
        SDL_PumpEvents();
        SDL_Event e;
        while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) handleEvent(core, e);
        readPads(core);
    }

    void feedAudio(HostCore& core, double played) override {
        if (!started_) {
            if (!core.soundWaiting()) return;  // the queue waits for the device
            finishStart();
        }
        if (!sound_) core.drainAudio(played);  // without a device the queue plays out unheard
        restAudio(core, false);
    }
    void lockAudio() override {
        if (audio_ != 0) SDL_LockAudioDevice(audio_);
    }
    void unlockAudio() override {
        if (audio_ != 0) SDL_UnlockAudioDevice(audio_);
    }

    void present(const Page& page, ViewMode view, bool paused, bool whole) override {
        if (presenter_ != nullptr) presenter_->show(page, view, paused, whole);
        if (!started_) finishStart();
    }

    bool fullscreen() const override { return (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0; }
    void setFullscreen(bool on) override {
        SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
        SDL_ShowCursor(on ? SDL_DISABLE : SDL_ENABLE);
        updateRefresh();
    }

    // What the player sees, at its shown shape without the window's size: the view mode's
    // picture at 4:3 (or with square pixels), scaled by the sharp filter. Saved in the
    // pictures folder as zarn3d-0001.png, zarn3d-0002.png, ...: a new file each time, never
    // overwriting.
    Result<std::string> screenshot(const Page& page, ViewMode view, bool paused, AspectMode aspect) override {
        if (shotPixels_.empty()) shotPixels_.resize(static_cast<std::size_t>(kMaxShownWidth) * kMaxShownHeight);
        int width = 0, height = 0;
        shownSize(pictureWidth(view), aspect, width, height);
        scalePage(page, view, paused, ScaleFilter::sharp, width, height, shotPixels_.data(), width, shotScratch_);
        const Result<std::string> folder = picturesFolder();
        if (!folder.ok()) {
            std::fprintf(stderr, "zarn3d: cannot save the picture: %s\n", folder.reason().c_str());
            return folder;
        }
        std::string name;
        const Status written = writeNumberedPicturePng(shotPixels_.data(), width, height, folder.value(), name);
        if (!written.ok()) {
            std::fprintf(stderr, "zarn3d: cannot write %s: %s\n", shownBytes(name).c_str(), written.reason().c_str());
            return failure(written.reason());
        }
        std::fprintf(stderr, "zarn3d: saved %s\n", shownBytes(name).c_str());
        return name;
    }

    // A new scaling starts the presenter afresh with it (on the window it was made for).
    void setScaling(ScaleFilter filter, AspectMode aspect) override {
        options_.filter = filter;
        options_.aspect = aspect;
        presenter_.reset();
        presenter_ = WindowPresenter::start(window_, gpu_, filter, aspect);
        if (presenter_ == nullptr && gpu_) {
            gpu_ = false;
            presenter_ = WindowPresenter::start(window_, false, filter, aspect);
        }
        if (presenter_ == nullptr) {  // the run ends: nothing could be shown
            std::fprintf(stderr, "zarn3d: the picture cannot be shown any more: %s\n", SDL_GetError());
            if (core_ != nullptr) core_->quit(1);
        }
    }

private:
    // What the first picture need not wait for, done while it is drawn (or when a sound
    // comes first): the pads, then the sound device (threads, device probing; a sound
    // server's device takes far longer). Each costs a start milliseconds.
    void finishStart() {
        started_ = true;
        // Pads already plugged in arrive as added devices, like those plugged in later.
        // Without the subsystem the game runs on the keyboard alone.
        SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);
        openAudio();
    }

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
        SDL_Rect usable{};
        if (SDL_GetDisplayUsableBounds(0, &usable) != 0) usable = SDL_Rect{};
        platform::defaultWindowSize(options_.aspect, usable.w, usable.h, width, height);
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
        if (self->core_ == nullptr) {  // before the run and after it
            std::memset(stream, 0, static_cast<std::size_t>(len));
            return;
        }
        self->core_->renderAudio(samples, n);
        const bool silent = std::all_of(samples, samples + n, [](float v) { return std::fabs(v) < kInaudible; });
        self->audioSilent_.store(silent, std::memory_order_release);
    }

    // No audio callbacks while there is nothing to hear: the device is paused once the queue
    // has played out and its last sound has died away (or while the game is paused), closed
    // as well when the host goes to sleep (a paused device's thread still wakes to write
    // silence), and resumed or opened again when a cue comes. The synth's state carries over
    // the rest, and the rest itself is silence, so neither edge clicks. Game thread only.
    void restAudio(HostCore& core, bool sleeping) {
        if (!sound_) return;
        const bool waiting = core.soundWaiting();
        const bool play = !core.paused() && (waiting || !audioSilent_.load(std::memory_order_acquire));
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
            core.markAudioPlayed(core.played());
            playSilently();
            return;
        }
        audioSilent_.store(false, std::memory_order_relaxed);
        SDL_PauseAudioDevice(audio_, 0);
        audioPlaying_ = true;
    }


    void handleEvent(HostCore& core, const SDL_Event& e) {
        switch (e.type) {
            case SDL_QUIT: core.quit(0); break;
            case SDL_KEYDOWN:
                core.keyDown(hostKeyFor(e.key.keysym.sym, e.key.keysym.mod), modsOf(e.key.keysym.mod),
                             e.key.repeat != 0);
                break;
            case SDL_TEXTINPUT:
                // UTF-8: the host core takes the ASCII printables.
                core.text(e.text.text);
                break;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) noteWindowSize();
                if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST || e.window.event == SDL_WINDOWEVENT_MINIMIZED) {
                    core.focusLost();
                }
                if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) core.focusGained();
                if (e.window.event == SDL_WINDOWEVENT_DISPLAY_CHANGED || e.window.event == SDL_WINDOWEVENT_MOVED) {
                    updateRefresh();
                }
                core.windowChanged();
                break;
            case SDL_MOUSEBUTTONDOWN:  // a finger on a touch screen comes as the mouse too
                if (e.button.button == SDL_BUTTON_LEFT) tapAt(core, e.button.x, e.button.y);
                break;
            case SDL_CONTROLLERDEVICEADDED: padAdded(e.cdevice.which); break;
            case SDL_CONTROLLERDEVICEREMOVED: padRemoved(core, e.cdevice.which); break;
            case SDL_CONTROLLERBUTTONDOWN:
                if (e.cbutton.button < static_cast<Uint8>(PadButton::count))
                    padInput_.pressed |= padBit(static_cast<PadButton>(e.cbutton.button));
                break;
            default: break;
        }
    }

    // A click at a point of the window, as a place of the page shown whole in it.
    void tapAt(HostCore& core, int x, int y) {
        int w = 0, h = 0;
        SDL_GetWindowSize(window_, &w, &h);
        const PictureRect r = pictureRect(w, h, kScreenWidth, options_.aspect);
        if (x < r.x || y < r.y || x >= r.x + r.w || y >= r.y + r.h) return;
        core.tap(static_cast<double>(x - r.x) / r.w, static_cast<double>(y - r.y) / r.h);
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

    void padRemoved(HostCore& core, SDL_JoystickID instance) {
        bool left = false;
        for (SDL_GameController*& pad : pads_) {
            if (pad != nullptr && SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad)) == instance) {
                SDL_GameControllerClose(pad);
                pad = nullptr;
            }
            left = left || pad != nullptr;
        }
        if (!left) core.padsGone();
    }

    static std::uint8_t modsOf(Uint16 m) {
        std::uint8_t mods = 0;
        if ((m & KMOD_CTRL) != 0) mods |= mod::ctrl;
        if ((m & KMOD_ALT) != 0) mods |= mod::alt;
        if ((m & KMOD_GUI) != 0) mods |= mod::meta;
        return mods;
    }

    // All pads as one: a button held on any, each stick axis from the pad that leans most.
    void readPads(HostCore& core) {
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
        core.padInput(in);
        in.pressed = 0;
    }

    // The size of the window while it is not full screen (nor maximised by the system).
    void noteWindowSize() {
        const Uint32 flags = SDL_GetWindowFlags(window_);
        if ((flags & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_MAXIMIZED | SDL_WINDOW_MINIMIZED)) != 0) return;
        SDL_GetWindowSize(window_, &windowedWidth_, &windowedHeight_);
    }

    WindowOptions options_;
    HostCore* core_ = nullptr;  // the audio callback's, set under the audio lock
    bool sdlStarted_ = false;
    SDL_Window* window_ = nullptr;
    std::unique_ptr<WindowPresenter> presenter_;
    SDL_AudioDeviceID audio_ = 0;

    double refreshInterval_ = 1.0 / kDefaultRefresh;
    bool gpu_ = false;  // the window draws through OpenGL
    std::vector<std::uint32_t> shotPixels_;
    ScaleScratch shotScratch_;
    int openedWidth_ = 0, openedHeight_ = 0;      // the windowed size at the start
    int windowedWidth_ = 0, windowedHeight_ = 0;  // the windowed size now
    std::array<SDL_GameController*, kMaxPads> pads_{};
    PadInput padInput_;
    bool started_ = false;                 // finishStart has run
    bool sound_ = false;                   // the run has a sound device (open or resting closed)
    bool audioPlaying_ = false;            // the device is running (game thread)
    std::atomic<bool> audioSilent_{true};  // the last callback ended silent
};

}  // namespace

std::unique_ptr<HostPort> makeSdlHost(const WindowOptions& options) {
    auto host = std::make_unique<SdlHost>(options);
    if (!host->open()) return nullptr;
    return host;
}

SoundDevice soundDeviceState() {
    if (!soundRun) return SoundDevice::none;
    if (openedAudio == 0) return SoundDevice::closed;
    return SDL_GetAudioDeviceStatus(openedAudio) == SDL_AUDIO_PLAYING ? SoundDevice::playing : SoundDevice::resting;
}

}  // namespace platform
