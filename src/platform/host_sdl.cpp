// The SDL2 window host: shows the visible page, maps keys, plays the music queue.
// The only file that includes SDL.
#include "platform/host_sdl.hpp"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/music.hpp"
#include "platform/png.hpp"
#include "platform/runtime.hpp"
#include "platform/screen.hpp"
#include "platform/keys.hpp"
#include "platform/window_icon.hpp"

namespace platform {
namespace {

constexpr int kAudioFrames = 1024;      // device buffer, frames
constexpr double kPumpInterval = 0.001;  // busy calls pump events at most this often
constexpr double kDefaultRefresh = 60.0;
constexpr std::size_t kPagePixels = static_cast<std::size_t>(kScreenWidth) * kScreenHeight;

// Picture shapes: classic shows 640 x 350 at 4:3 (pixels 1.37 times as tall as wide).
constexpr float kClassicAspect = 4.0f / 3.0f;
constexpr float kSquareAspect = static_cast<float>(kScreenWidth) / static_cast<float>(kScreenHeight);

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

class SdlHost final : public Host {
public:
    SdlHost(Runtime& rt, const WindowOptions& options) : music_(rt.music), options_(options) {}
    SdlHost(const SdlHost&) = delete;
    SdlHost& operator=(const SdlHost&) = delete;

    ~SdlHost() override {
        if (audio_ != 0) SDL_CloseAudioDevice(audio_);  // first: the callback reads music_
        destroyTextures();
        if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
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
        if (SDL_Init(SDL_INIT_VIDEO) != 0) return noDisplay();
        sdlStarted_ = true;
        if (!windowSystemPresent()) return noDisplay();

        int width = options_.width, height = options_.height;
        if (width <= 0 || height <= 0) defaultWindowSize(width, height);
        Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
        if (options_.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
        window_ = SDL_CreateWindow("zarn3d", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                                   height, flags);
        if (window_ == nullptr) return noDisplay();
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

        renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
        if (renderer_ == nullptr) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
        if (renderer_ == nullptr) return noDisplay();
        SDL_RendererInfo info{};
        if (SDL_GetRendererInfo(renderer_, &info) == 0) {
            targetsSupported_ = (info.flags & SDL_RENDERER_TARGETTEXTURE) != 0;
            maxTextureWidth_ = info.max_texture_width;
            maxTextureHeight_ = info.max_texture_height;
        }
        if (!createPageTexture()) return noDisplay();
        // Black until the first page is shown.
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
        SDL_RenderPresent(renderer_);

        for (int i = 0; i < 16; ++i) palette_[static_cast<std::size_t>(i)] = 0xFF000000u | kEgaPalette[i];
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
        state.fullscreen = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
        // The size is the player's only when they resized the window themselves.
        if (windowedWidth_ > 0 && (windowedWidth_ != openedWidth_ || windowedHeight_ != openedHeight_)) {
            state.width = windowedWidth_;
            state.height = windowedHeight_;
        }
    }

    double elapsed() override {
        return static_cast<double>(SDL_GetPerformanceCounter() - startCounter_) / counterFrequency_;
    }

    // The windowed replay's pace: the window stays live (events, presents) while it waits.
    void waitForClock(Runtime& rt, double reading) override {
        while (rt.clock.startSecondsSinceMidnight + elapsed() < reading) service(rt, true);
    }

    void service(Runtime& rt, bool idle) override {
        double now = elapsed();
        if (!idle && options_.fpsLimit > 0) now = pace(now);
        if (idle || now - lastPump_ >= kPumpInterval) {
            lastPump_ = now;
            pumpEvents(rt);
            if (audio_ == 0) drainSilently(now);
        }
        if (now >= nextPresent_) {
            nextPresent_ += refreshInterval_;
            if (nextPresent_ <= now) nextPresent_ = now + refreshInterval_;  // fell behind: resync
            present(rt.screen);
        }
        if (idle && rt.keys.count == 0) SDL_Delay(1);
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

    bool createPageTexture() {
        pageTexture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                         kScreenWidth, kScreenHeight);
        if (pageTexture_ == nullptr) return false;
        SDL_SetTextureScaleMode(pageTexture_, options_.filter == ScaleFilter::smooth ? SDL_ScaleModeLinear
                                                                                     : SDL_ScaleModeNearest);
        dirty_ = true;
        return true;
    }

    void destroyTextures() {
        if (upscaled_ != nullptr) SDL_DestroyTexture(upscaled_);
        if (pageTexture_ != nullptr) SDL_DestroyTexture(pageTexture_);
        upscaled_ = nullptr;
        pageTexture_ = nullptr;
        upscaledW_ = upscaledH_ = 0;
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
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;  // no audio: the game runs silent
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
        if (audio_ == 0) return;
        SDL_PauseAudioDevice(audio_, 0);  // the synth starts silent, so no pop
    }

    static void SDLCALL audioCallback(void* userdata, Uint8* stream, int len) {
        auto* self = static_cast<SdlHost*>(userdata);
        renderAudio(self->music_, self->synth_, reinterpret_cast<float*>(stream),
                    static_cast<std::size_t>(len) / sizeof(float));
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

    // --fps-limit: busy calls at most fpsLimit per second.
    double pace(double now) {
        const double period = 1.0 / options_.fpsLimit;
        if (now < nextBusy_) {
            const double wait = nextBusy_ - now;
            if (wait > 0.002) SDL_Delay(static_cast<Uint32>((wait - 0.001) * 1000.0));
            while ((now = elapsed()) < nextBusy_) {
            }
        }
        nextBusy_ = std::max(nextBusy_ + period, now);
        return now;
    }

    void pumpEvents(Runtime& rt) {
        SDL_PumpEvents();
        SDL_Event e;
        while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
            switch (e.type) {
                case SDL_QUIT: throw ProgramExit{0};
                case SDL_KEYDOWN: keyDown(rt, e.key); break;
                case SDL_TEXTINPUT: typed(rt, e.text.text); break;
                case SDL_WINDOWEVENT:
                    if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) noteWindowSize();
                    if (e.window.event == SDL_WINDOWEVENT_DISPLAY_CHANGED ||
                        e.window.event == SDL_WINDOWEVENT_MOVED) {
                        updateRefresh();
                    }
                    dirty_ = true;
                    break;
                case SDL_RENDER_TARGETS_RESET: dirty_ = true; break;
                case SDL_RENDER_DEVICE_RESET:
                    destroyTextures();
                    createPageTexture();
                    break;
                default: break;
            }
        }
    }

    void keyDown(Runtime& rt, const SDL_KeyboardEvent& k) {
        const SDL_Keycode sym = k.keysym.sym;
        const Uint16 mod = k.keysym.mod;
        const bool alt = (mod & KMOD_ALT) != 0;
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
        Key key = controlKeyFor(sym);
        if (key.empty()) key = extendedKeyFor(sym, mod);
        if (!key.empty()) pushKey(rt.keys, key);
    }

    // Typed text, UTF-8: ASCII printables only.
    static void typed(Runtime& rt, const char* text) {
        for (const char* p = text; *p != '\0'; ++p) {
            const auto c = static_cast<unsigned char>(*p);
            if (c >= 32 && c < 127) pushKey(rt.keys, Key::ch(static_cast<char>(c)));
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

    void toggleMute() {
        if (audio_ != 0) SDL_LockAudioDevice(audio_);
        synth_.muted = !synth_.muted;
        if (audio_ != 0) SDL_UnlockAudioDevice(audio_);
    }

    // zarn3d-0001.png, zarn3d-0002.png, ...: a new file each time, never overwriting.
    static void saveScreenshot(const Screen& screen) {
        std::string name, why;
        if (writeNumberedPng(visiblePage(screen), name, why)) {
            std::fprintf(stderr, "zarn3d: saved %s\n", name.c_str());
        } else {
            std::fprintf(stderr, "zarn3d: cannot write %s: %s\n", name.c_str(), why.c_str());
        }
    }

    // Where the picture goes in the output: the largest rectangle of its shape, centred.
    SDL_Rect pictureRect(int outW, int outH) const {
        const float aspect = options_.aspect == AspectMode::square ? kSquareAspect : kClassicAspect;
        const float fw = static_cast<float>(outW), fh = static_cast<float>(outH);
        SDL_Rect r{};
        if (fw > fh * aspect) {
            r.h = outH;
            r.w = static_cast<int>(std::nearbyint(fh * aspect));
        } else {
            r.w = outW;
            r.h = static_cast<int>(std::nearbyint(fw / aspect));
        }
        r.w = std::max(r.w, 1);
        r.h = std::max(r.h, 1);
        r.x = (outW - r.w) / 2;
        r.y = (outH - r.h) / 2;
        return r;
    }

    // The intermediate target of the sharp filter, grown when the window outgrows it.
    bool ensureUpscaled(int w, int h) {
        if (upscaled_ != nullptr && w <= upscaledW_ && h <= upscaledH_) return true;
        if (upscaled_ != nullptr) SDL_DestroyTexture(upscaled_);
        upscaledW_ = std::max(w, upscaledW_);
        upscaledH_ = std::max(h, upscaledH_);
        upscaled_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                      upscaledW_, upscaledH_);
        if (upscaled_ == nullptr) {
            upscaledW_ = upscaledH_ = 0;
            return false;
        }
        SDL_SetTextureScaleMode(upscaled_, SDL_ScaleModeLinear);
        return true;
    }

    // Shows the visible page; does nothing when neither the page nor the window changed.
    void present(const Screen& screen) {
        if (pageTexture_ == nullptr) return;
        const Page& page = visiblePage(screen);
        if (!dirty_ && std::memcmp(shown_.data(), page.pixels.data(), kPagePixels) == 0) return;
        std::memcpy(shown_.data(), page.pixels.data(), kPagePixels);
        dirty_ = false;

        for (std::size_t i = 0; i < kPagePixels; ++i) argb_[i] = palette_[page.pixels[i] & 15u];
        SDL_UpdateTexture(pageTexture_, nullptr, argb_.data(), kScreenWidth * 4);

        int outW = 0, outH = 0;
        SDL_GetRendererOutputSize(renderer_, &outW, &outH);
        if (outW <= 0 || outH <= 0) return;
        const SDL_Rect dest = pictureRect(outW, outH);

        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
        bool drawn = false;
        if (options_.filter == ScaleFilter::sharp && targetsSupported_) {
            // Whole multiples of the page at least as large as the picture, then smooth down.
            int kx = std::max(1, (dest.w + kScreenWidth - 1) / kScreenWidth);
            int ky = std::max(1, (dest.h + kScreenHeight - 1) / kScreenHeight);
            if (maxTextureWidth_ > 0) kx = std::max(1, std::min(kx, maxTextureWidth_ / kScreenWidth));
            if (maxTextureHeight_ > 0) ky = std::max(1, std::min(ky, maxTextureHeight_ / kScreenHeight));
            const SDL_Rect up{0, 0, kx * kScreenWidth, ky * kScreenHeight};
            if (ensureUpscaled(up.w, up.h) && SDL_SetRenderTarget(renderer_, upscaled_) == 0) {
                SDL_RenderCopy(renderer_, pageTexture_, nullptr, &up);
                SDL_SetRenderTarget(renderer_, nullptr);
                SDL_RenderCopy(renderer_, upscaled_, &up, &dest);
                drawn = true;
            }
        }
        if (!drawn) SDL_RenderCopy(renderer_, pageTexture_, nullptr, &dest);
        SDL_RenderPresent(renderer_);
    }

    MusicQueue& music_;
    WindowOptions options_;
    Synth synth_;
    bool sdlStarted_ = false;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* pageTexture_ = nullptr;  // 640 x 350 streaming
    SDL_Texture* upscaled_ = nullptr;     // sharp filter's intermediate target
    int upscaledW_ = 0, upscaledH_ = 0;
    bool targetsSupported_ = false;
    int maxTextureWidth_ = 0, maxTextureHeight_ = 0;
    SDL_AudioDeviceID audio_ = 0;

    double counterFrequency_ = 1.0;
    Uint64 startCounter_ = 0;
    double refreshInterval_ = 1.0 / kDefaultRefresh;
    double nextPresent_ = 0.0;
    double lastPump_ = -1.0;
    double nextBusy_ = 0.0;
    bool dirty_ = true;
    std::uint64_t drainedFrames_ = 0;
    int openedWidth_ = 0, openedHeight_ = 0;      // the windowed size at the start
    int windowedWidth_ = 0, windowedHeight_ = 0;  // the windowed size now

    std::array<std::uint32_t, 16> palette_{};
    std::array<std::uint8_t, kPagePixels> shown_{};
    std::array<std::uint32_t, kPagePixels> argb_{};
    std::array<float, kAudioFrames> scratch_{};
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
    {"f11", SDLK_F11}, {"f12", SDLK_F12},
};

}  // namespace

std::unique_ptr<Host> makeSdlHost(Runtime& rt, const WindowOptions& options) {
    auto host = std::make_unique<SdlHost>(rt, options);
    if (!host->open()) return nullptr;
    return host;
}

bool postSyntheticKeyPress(std::string_view keyName, std::string_view text, bool alt, bool repeat) {
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return false;
    SDL_Event e{};
    if (keyName == "close") {
        e.type = SDL_QUIT;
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
        e.key.keysym.mod = static_cast<Uint16>(KMOD_NUM | (alt ? KMOD_LALT : KMOD_NONE));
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

}  // namespace platform
