// The browser host: shows the visible page on the canvas, takes keys from the page,
// keeps Web Audio's queue filled from the synth, and gives the browser its turn.
// The only file with emscripten calls; the page side is web/page.js (zarn3dPage).
//
// The program's loops block, as on the desktop; built with ASYNCIFY, every key read can
// hand the browser its turn (zarn_web_yield) and resume where it was. That happens at
// each picture shown (about 60 times a second) and in every read of a waiting screen, so
// events are handled and the canvas is painted while the game goes on.
#include "platform/host_web.hpp"

#include <emscripten/em_js.h>
#include <emscripten/emscripten.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>
#include <string>

#include "platform/gamepad.hpp"
#include "platform/music.hpp"
#include "platform/pause_clock.hpp"
#include "platform/present.hpp"
#include "platform/runtime.hpp"
#include "platform/screen.hpp"
#include "platform/keys.hpp"
#include "platform/text.hpp"

// --- the page side ------------------------------------------------------------------

EM_JS(void, zarn_web_start, (int square), { zarn3dPage.start(square !== 0); });
EM_JS(double, zarn_web_now, (), { return zarn3dPage.now(); });
EM_JS(int, zarn_web_next_key, (), { return zarn3dPage.nextKey(); });
EM_JS(void, zarn_web_present, (const std::uint8_t* rgba, int width, int height),
      { zarn3dPage.present(HEAPU8.subarray(rgba, rgba + width * height * 4), width, height); });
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
EM_ASYNC_JS(void, zarn_web_yield, (int idleMs), { await zarn3dPage.yield(idleMs); });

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

constexpr double kPresentInterval = 1.0 / 60.0;  // the page is painted at most this often
constexpr int kIdleRestMs = 2;                   // a waiting screen rests this long per read
constexpr int kPausedRestMs = 50;                // the page's turn while paused
constexpr std::size_t kAudioChunk = 1024;  // frames per queued buffer, as the page expects
// The page's key codes (web/page.js): a character, 0x100 + an extended key's scan code,
// the host's own switches; kRepeatFlag marks a held key's repeat.
constexpr int kExtendedCode = 0x100;
constexpr int kMuteCode = 0x1000;
constexpr int kPauseCode = 0x1001;
constexpr int kViewCode = 0x1002;
constexpr int kRepeatFlag = 0x4000;

const Screen* shownScreen = nullptr;  // for the page's text reader

class WebHost final : public Host {
public:
    WebHost(Runtime& rt, const WindowOptions& options) : music_(rt.music), options_(options) {
        synth_.sampleRate = kSampleRate;
        synth_.volume = static_cast<float>(std::clamp(options_.volume, 0, 100)) / 100.0f;
        synth_.muted = options_.mute;
        shownScreen = &rt.screen;
        zarn_web_start(options_.aspect == AspectMode::square ? 1 : 0);
        start_ = zarn_web_now();
    }
    WebHost(const WebHost&) = delete;
    WebHost& operator=(const WebHost&) = delete;
    ~WebHost() override {
        shownScreen = nullptr;
        zarn_web_end();
    }

    // The player's switches, written back as settings (at once: a page is mostly closed,
    // not quit).
    void reportState(WindowOptions& state) const override {
        state.mute = synth_.muted;
        state.view = options_.view;
    }

    // Paused time is left out: the game's clock stands still while paused.
    double elapsed() override { return playedTime(pause_, zarn_web_now()) - start_; }

    // A replay keeps its recorded pace: the page goes on meanwhile.
    void waitForClock(Runtime& rt, double reading) override {
        for (;;) {
            const double now = elapsed();
            const double wait = reading - rt.clock.startSecondsSinceMidnight - now;
            if (wait <= 0.0) return;
            if (now >= nextPresent_) presentNow(rt.screen, now);
            feedAudio(now);
            zarn_web_yield(static_cast<int>(std::min(wait, kPresentInterval) * 1000.0));
            takeKeys(rt);
            holdWhilePaused(rt);
        }
    }

    void service(Runtime& rt, bool idle) override {
        if (!idle) ++busyReads_;
        double now = elapsed();
        if (!idle && options_.fpsLimit > 0) now = pace(now);
        if (now >= nextPresent_) {
            presentNow(rt.screen, now);
            feedAudio(now);
            zarn_web_stats(now, static_cast<double>(busyReads_));
            zarn_web_yield(0);
            takeKeys(rt);
        } else if (idle && rt.keys.count == 0) {
            feedAudio(now);
            zarn_web_yield(kIdleRestMs);
            takeKeys(rt);
        }
        holdWhilePaused(rt);
    }

private:
    // --fps-limit: busy calls at most fpsLimit per second, resting in the browser.
    double pace(double now) {
        const double period = 1.0 / options_.fpsLimit;
        while (now < nextBusy_) {
            const int ms = static_cast<int>((nextBusy_ - now) * 1000.0);
            zarn_web_yield(std::max(ms, 0));
            now = elapsed();
        }
        nextBusy_ = std::max(nextBusy_ + period, now);
        return now;
    }

    // --- pause -------------------------------------------------------------------------
    // The clock stops (elapsed() leaves the paused time out) and no sound is queued, so the
    // game sees nothing of the pause. While paused the game gets no turn: the page shows
    // the picture with PAUSED over it, and Pause or any game key resumes (that key goes
    // no further).
    void setPaused(bool on) {
        if (platform::setPaused(pause_, on, zarn_web_now())) zarn_web_paused(on ? 1 : 0);
    }

    void holdWhilePaused(Runtime& rt) {
        while (pause_.paused) {
            show(rt.screen);
            zarn_web_stats(elapsed(), static_cast<double>(busyReads_));
            zarn_web_yield(kPausedRestMs);
            takeKeys(rt);
        }
    }

    // The page's controls and the browser's gamepads, mapped as the window maps its pads.
    // While paused their keys go nowhere; Pause or any other press resumes.
    void readPad(Runtime& rt) {
        std::array<std::uint32_t, 2> buttons{};
        std::array<float, 2> stick{};
        zarn_web_read_pad(buttons.data(), stick.data());
        const PadInput input{padButtons(buttons[0]), padButtons(buttons[1]), stick[0], stick[1]};
        padScratch_.count = 0;
        const PadResult r = updatePad(padState_, input, elapsed(), pause_.paused ? padScratch_ : rt.keys);
        if (pause_.paused ? r.pressed : r.pauseToggled) setPaused(!pause_.paused);
    }

    void takeKeys(Runtime& rt) {
        for (int next = zarn_web_next_key(); next >= 0; next = zarn_web_next_key()) {
            const bool repeat = (next & kRepeatFlag) != 0;
            const int code = next & ~kRepeatFlag;
            const KeyOrigin origin = repeat ? KeyOrigin::repeat : KeyOrigin::press;
            if (code == kMuteCode) {
                synth_.muted = !synth_.muted;
                tellStateChanged();
            } else if (code == kViewCode) {
                options_.view = nextViewMode(options_.view);
                tellStateChanged();
            } else if (code == kPauseCode) {
                setPaused(!pause_.paused);
            } else if (pause_.paused) {
                if (!repeat) setPaused(false);
            } else if (code >= kExtendedCode) {
                pushKey(rt.keys, Key::extended(static_cast<std::uint8_t>(code - kExtendedCode)), origin);
            } else if (code > 0) {
                pushKey(rt.keys, Key::ch(static_cast<char>(code)), origin);
            }
        }
        readPad(rt);
    }

    // Keeps the page's sound queue filled; until the sound runs, the queue plays out in
    // time unheard, as with no audio device on the desktop.
    void feedAudio(double now) {
        const int room = zarn_web_audio_room();
        if (room < 0) {
            const auto due = static_cast<std::uint64_t>(now * kSampleRate);
            while (drainedFrames_ < due) {
                const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(due - drainedFrames_, kAudioChunk));
                renderAudio(music_, synth_, chunk_.data(), n);
                drainedFrames_ += n;
            }
            return;
        }
        for (int i = 0; i < room; ++i) {
            renderAudio(music_, synth_, chunk_.data(), kAudioChunk);
            zarn_web_audio_queue(chunk_.data(), static_cast<int>(kAudioChunk));
        }
        drainedFrames_ = static_cast<std::uint64_t>(now * kSampleRate);
    }

    // The picture's turn: shown now, the next one a frame later.
    void presentNow(const Screen& screen, double now) {
        nextPresent_ += kPresentInterval;
        if (nextPresent_ <= now) nextPresent_ = now + kPresentInterval;  // fell behind: resync
        show(screen);
    }

    // Shows the visible page when a service changed a page (or the pause began or ended, or
    // the view mode changed) since it was last shown.
    void show(const Screen& screen) {
        if (!first_ && screen.changes == shownChanges_ && pause_.paused == shownPaused_ && options_.view == shownView_) return;
        first_ = false;
        shownChanges_ = screen.changes;
        shownPaused_ = pause_.paused;
        shownView_ = options_.view;
        presentPage(visiblePage(screen), shownViewMode(screen.mode, options_.view), pause_.paused, picture_);
        // 0xFFRRGGBB to the canvas's bytes R, G, B, A (little-endian words A B G R).
        const std::size_t n = static_cast<std::size_t>(picture_.width) * static_cast<std::size_t>(picture_.height);
        for (std::size_t i = 0; i < n; ++i) {
            const std::uint32_t p = picture_.pixels[i];
            rgba_[i] = (p & 0xFF00FF00u) | ((p & 0xFFu) << 16) | ((p >> 16) & 0xFFu);
        }
        zarn_web_present(reinterpret_cast<const std::uint8_t*>(rgba_.data()), picture_.width, picture_.height);
    }

    MusicQueue& music_;
    WindowOptions options_;
    Synth synth_;
    double start_ = 0.0;
    double nextPresent_ = 0.0;
    double nextBusy_ = 0.0;
    bool first_ = true;
    std::uint32_t shownChanges_ = 0;
    bool shownPaused_ = false;
    ViewMode shownView_ = ViewMode::sbs;
    PadState padState_;
    KeyBuffer padScratch_;  // the pads' keys while paused, dropped
    PauseClock<double> pause_;  // on the page's clock, in seconds
    std::uint64_t busyReads_ = 0;
    std::uint64_t drainedFrames_ = 0;
    Picture picture_;
    std::array<std::uint32_t, static_cast<std::size_t>(kScreenWidth) * kScreenHeight> rgba_{};
    std::array<float, kAudioChunk> chunk_{};
};

}  // namespace

std::unique_ptr<Host> makeWebHost(Runtime& rt, const WindowOptions& options) {
    return std::make_unique<WebHost>(rt, options);
}

}  // namespace platform

// The page's text reader: the visible page as 25 rows of text.
extern "C" EMSCRIPTEN_KEEPALIVE const char* zarn3d_page_text() {
    static std::string text;
    text = platform::shownScreen ? platform::pageText(platform::visiblePage(*platform::shownScreen)) : std::string();
    return text.c_str();
}
