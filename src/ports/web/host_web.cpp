// The browser host: shows the visible page on the canvas, hands the page's keys, controls
// and gamepads to the host core, keeps Web Audio's queue filled, and steps the game from
// the page's animation frames (no blocking loop: the browser gets its turn between frames).
// The only file with emscripten calls; the page side is web/page.js (zarn3dPage).
#include "ports/web/host_web.hpp"

#include <emscripten/em_js.h>
#include <emscripten/emscripten.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <string>

#include "host/gamepad.hpp"
#include "machine/music.hpp"
#include "host/present.hpp"
#include "machine/runtime.hpp"
#include "machine/screen.hpp"
#include "machine/text.hpp"

// --- the page side ------------------------------------------------------------------

// The page's shape and filter settings.
EM_JS(void, zarn_web_start, (int square, int smooth), { zarn3dPage.start(square !== 0, smooth !== 0); });
EM_JS(double, zarn_web_now, (), { return zarn3dPage.now(); });
EM_JS(int, zarn_web_next_key, (), { return zarn3dPage.nextKey(); });
// The picture in the wasm memory itself (the page shows it from there, no copy), the
// rectangles of it that changed (x, y, width, height each), and whether it holds the two
// eyes' halves side by side (the view mode's descriptor).
EM_JS(void, zarn_web_present, (const std::uint32_t* rgba, int width, int height, const int* rects, int count, int halves), {
    zarn3dPage.present(HEAPU8.buffer, rgba, width, height, HEAP32.subarray(rects >> 2, (rects >> 2) + count * 4),
                       halves !== 0);
});
EM_JS(int, zarn_web_audio_room, (), { return zarn3dPage.audioRoom(); });
EM_JS(void, zarn_web_audio_queue, (const float* samples, int frames),
      { zarn3dPage.audioQueue(HEAPF32.subarray(samples >> 2, (samples >> 2) + frames)); });
EM_JS(void, zarn_web_stats, (double elapsed, double busyReads), {
    zarn3dPage.stats.elapsed = elapsed;
    zarn3dPage.stats.busyReads = busyReads;
});
EM_JS(void, zarn_web_end, (), { zarn3dPage.end(); });
EM_JS(void, zarn_web_read_pad, (std::uint32_t* buttons, float* stick), {
    const pad = zarn3dPage.readPad();
    HEAPU32[buttons >> 2] = pad.held;
    HEAPU32[(buttons >> 2) + 1] = pad.pressed;
    HEAPF32[stick >> 2] = pad.x;
    HEAPF32[(stick >> 2) + 1] = pad.y;
});
EM_JS(void, zarn_web_paused, (int on), { zarn3dPage.setPaused(on !== 0); });
EM_JS(int, zarn_web_fullscreen, (), { return zarn3dPage.isFullscreen() ? 1 : 0; });
EM_JS(int, zarn_web_immersive, (), { return zarn3dPage.immersive ? 1 : 0; });
EM_JS(void, zarn_web_toggle_fullscreen, (), { zarn3dPage.toggleFullscreen(); });
EM_JS(void, zarn_web_loop, (), { zarn3dPage.startLoop(); });
EM_JS(int, zarn_web_follows_display, (), { return zarn3dPage.followsDisplay() ? 1 : 0; });
EM_JS(void, zarn_web_finished, (int status), { zarn3dPage.finished(status); });

namespace platform {
namespace {

// The Gamepad API's standard layout, button by button (count: a button the mapping leaves
// alone, the triggers).
constexpr PadButton kStandardButtons[] = {
    PadButton::a, PadButton::b, PadButton::x, PadButton::y,
    PadButton::leftShoulder, PadButton::rightShoulder, PadButton::count, PadButton::count,
    PadButton::back, PadButton::start, PadButton::leftStick, PadButton::rightStick,
    PadButton::dpadUp, PadButton::dpadDown, PadButton::dpadLeft, PadButton::dpadRight,
    PadButton::guide,
};

// The page's bits (bit i: standard button i) as the mapping's.
std::uint32_t padButtons(std::uint32_t standard) {
    std::uint32_t bits = 0;
    for (std::size_t i = 0; i < std::size(kStandardButtons); ++i) {
        const PadButton b = kStandardButtons[i];
        if ((standard & (1u << i)) != 0 && b != PadButton::count) bits |= padBit(b);
    }
    return bits;
}

constexpr std::size_t kAudioChunk = 1024;  // frames per queued buffer, as the page expects
// A frame's work in the unthrottled loop: the rest of the display frame is the browser's.
constexpr double kFrameBudget = 0.012;
// The page's key events (web/page.js, codes from host_keys.hpp): the key's code in bits
// 0..8, its modifiers in bits 9..11, a held key's repeat at bit 12, the typed character in
// bits 13..19.
constexpr int kKeyMask = 0x1FF;
constexpr int kModShift = 9;
constexpr int kRepeatBit = 1 << 12;
constexpr int kTypedShift = 13;
// The page's own events beside keys (web/page.js): the page hidden, and a setting changed
// in its Settings (bits 0..7 the value, 8..15 which setting: its place in the registry,
// which the page's settings list carries as `index`).
constexpr int kPageEvent = 1 << 24;
constexpr int kSettingEvent = kPageEvent | (1 << 16);
// A key bound in the page's Settings: bits 0..8 the key's code, 9..13 the action.
constexpr int kBindEvent = kPageEvent | (2 << 16);
constexpr int kEventKind = kPageEvent | (3 << 16);
constexpr int kFollowDisplayValue = 0xFF;  // fps_limit's value for the display's pace

const Screen* shownScreen = nullptr;  // for the page's text reader

class WebHost final : public HostPort {
public:
    explicit WebHost(const WindowOptions& options) : options_(options) {
        zarn_web_start(options_.aspect == AspectMode::square ? 1 : 0, options_.filter == ScaleFilter::smooth ? 1 : 0);
        // The page's own Settings may ask for the unthrottled loop where no rate was given.
        if (options_.fpsLimit == kFpsFollowDisplay && zarn_web_follows_display() == 0) {
            options_.fpsLimit = kFpsUnthrottled;
        }
    }
    const WindowOptions& startOptions() const { return options_; }
    WebHost(const WebHost&) = delete;
    WebHost& operator=(const WebHost&) = delete;
    ~WebHost() override;
    void shutDown() {
        shownScreen = nullptr;
        zarn_web_end();
    }

    std::int64_t ticks() override { return std::llround(zarn_web_now() * 1e6); }
    double secondsPerTick() const override { return 1e-6; }

    void attach(HostCore& core) override {
        core_ = &core;
        shownScreen = &core.runtime().screen;
    }

    void pump(HostCore& core) override {
        for (int next = zarn_web_next_key(); next >= 0; next = zarn_web_next_key()) {
            if ((next & kPageEvent) != 0) {
                pageEvent(core, next);
                continue;
            }
            const auto key = static_cast<HostKey>(next & kKeyMask);
            const auto mods = static_cast<std::uint8_t>((next >> kModShift) & 0x7);
            const bool repeat = (next & kRepeatBit) != 0;
            core.keyDown(key, mods, repeat);
            const char typed[2] = {static_cast<char>((next >> kTypedShift) & 0x7F), '\0'};
            if (typed[0] != '\0') core.text(typed);
        }
        std::array<std::uint32_t, 2> buttons{};
        std::array<float, 2> stick{};
        zarn_web_read_pad(buttons.data(), stick.data());
        core.padInput(PadInput{padButtons(buttons[0]), padButtons(buttons[1]), stick[0], stick[1]});
        zarn_web_stats(core.played(), static_cast<double>(core.busyReads()));
    }

    // The page hidden pauses as a window losing the focus does; a setting changed in the
    // page's Settings applies at once (the view mode and mute are written back).
    static void pageEvent(HostCore& core, int event) {
        if ((event & kEventKind) == kBindEvent) {
            const auto action = static_cast<std::size_t>((event >> 9) & 0x1F);
            if (action < kActionCount) core.bindFromHost(kActions[action].action, static_cast<HostKey>(event & 0x1FF));
            return;
        }
        if ((event & kEventKind) != kSettingEvent) {
            core.focusLost();
            return;
        }
        const int value = event & 0xFF;
        core.setFromHost(static_cast<std::size_t>((event >> 8) & 0xFF), value == kFollowDisplayValue ? kFpsFollowDisplay : value);
    }

    void pauseChanged(bool on) override { zarn_web_paused(on ? 1 : 0); }
    bool fullscreen() const override { return zarn_web_fullscreen() != 0; }
    // In a headset the player sees no keyboard.
    bool keyHints() const override { return zarn_web_immersive() == 0; }
    void setFullscreen(bool) override { zarn_web_toggle_fullscreen(); }

    // Keeps the page's sound queue filled; until the sound runs, the queue plays out in
    // time unheard, as with no audio device on the desktop.
    void feedAudio(HostCore& core, double played) override {
        const int room = zarn_web_audio_room();
        if (room < 0) {
            core.drainAudio(played);
            return;
        }
        for (int i = 0; i < room; ++i) {
            core.renderAudio(chunk_.data(), kAudioChunk);
            zarn_web_audio_queue(chunk_.data(), static_cast<int>(kAudioChunk));
        }
        core.markAudioPlayed(played);
    }

    // As the window presents: only the tiles that changed since the picture shown last are
    // made, in the canvas's byte order, and sent.
    void present(const Page& page, ViewMode view, bool paused, bool whole) override {
        if (whole) tracker_.forget();
        const Tiles changed = tracker_.update(page, view, paused);
        if (changed.empty()) return;
        const int count = presentTiles(page, view, paused, changed, PixelOrder::canvas, rgba_.data(), rects_.data());
        static_assert(sizeof(OutputRect) == 4 * sizeof(int));
        zarn_web_present(rgba_.data(), pictureWidth(view), kScreenHeight, reinterpret_cast<const int*>(rects_.data()),
                         count, viewModeInfo(view).halves ? 1 : 0);
    }

    bool ownLoop() const override { return true; }
    void startLoop(HostCore& core, Task<>& program, void (*ended)()) override {
        core_ = &core;
        program_ = &program;
        ended_ = ended;
        zarn_web_loop();
    }

    // One animation frame's turn: the seconds until the page should call again (0: at the
    // next animation frame), or -1 once the run is over.
    double frame() {
        if (core_ == nullptr || program_ == nullptr) return -1.0;
        const double again = core_->runFor(*program_, kFrameBudget);
        if (!core_->ended()) return again;
        core_ = nullptr;
        program_ = nullptr;
        if (ended_) ended_();  // the session reports and lets this host go
        return -1.0;
    }

private:
    WindowOptions options_;
    HostCore* core_ = nullptr;
    Task<>* program_ = nullptr;
    void (*ended_)() = nullptr;
    ChangeTracker tracker_;
    std::array<std::uint32_t, static_cast<std::size_t>(kScreenWidth) * kScreenHeight> rgba_{};
    std::array<OutputRect, kMaxOutputRects> rects_{};
    std::array<float, kAudioChunk> chunk_{};
};

WebHost* running = nullptr;

WebHost::~WebHost() {
    if (running == this) running = nullptr;
    shutDown();
}

}  // namespace

std::unique_ptr<HostPort> makeWebHost(const WindowOptions& options) {
    auto host = std::make_unique<WebHost>(options);
    running = host.get();
    return host;
}

void webRunEnded(int status) { zarn_web_finished(status); }

}  // namespace platform

// The page's animation frame: steps the game; returns the seconds until the next call
// (0: the next animation frame), or -1 once the run is over.
extern "C" EMSCRIPTEN_KEEPALIVE double zarn3d_frame() {
    if (platform::running == nullptr) return -1.0;
    return platform::running->frame();
}

// The page's text reader: the visible page as 25 rows of text.
extern "C" EMSCRIPTEN_KEEPALIVE const char* zarn3d_page_text() {
    static std::string text;
    text = platform::shownScreen ? platform::pageText(platform::visiblePage(*platform::shownScreen)) : std::string();
    return text.c_str();
}
