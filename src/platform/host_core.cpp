// The host core: stepping, the host's turn at each key read, host actions and keys.
#include "platform/host_core.hpp"

#include <algorithm>
#include <cstdio>
#include <string>

#include "platform/keys.hpp"
#include "platform/screen.hpp"

namespace platform {

namespace {

constexpr double kPumpInterval = 0.002;  // busy reads take events at most this often
// A waiting screen with nothing new to show wakes this often, for screens that watch the
// clock (its ticks are 55 ms apart).
constexpr double kIdleWake = 0.05;
constexpr double kPausedWait = 0.1;  // longest rest on the events while paused
constexpr std::size_t kDrainFrames = 512;

bool actionFor(HostKey key, std::uint8_t mods, HostAction& action) {
    for (const ActionKey& a : kActionKeys) {
        if (a.key == key && a.mods == (mods & (mod::ctrl | mod::alt))) {
            action = a.action;
            return true;
        }
    }
    return false;
}

// The game key a named key is; printable keys reach the game as the text they type.
Key gameKeyFor(HostKey key) {
    switch (key) {
        case HostKey::esc: return Key::ch(kEscape);
        case HostKey::enter: return Key::ch(kEnter);
        case HostKey::backspace: return Key::ch(kBackspace);
        case HostKey::tab: return Key::ch(kTab);
        case HostKey::up: return Key::extended(scan::up);
        case HostKey::down: return Key::extended(scan::down);
        case HostKey::left: return Key::extended(scan::left);
        case HostKey::right: return Key::extended(scan::right);
        case HostKey::home: return Key::extended(scan::home);
        case HostKey::end: return Key::extended(scan::end);
        case HostKey::pgup: return Key::extended(scan::pgUp);
        case HostKey::pgdn: return Key::extended(scan::pgDn);
        case HostKey::ins: return Key::extended(scan::ins);
        case HostKey::del: return Key::extended(scan::del);
        default: break;
    }
    const auto code = static_cast<int>(key);
    const int f1 = static_cast<int>(HostKey::f1);
    if (code >= f1 && code <= static_cast<int>(HostKey::f10)) {
        return Key::extended(static_cast<std::uint8_t>(scan::f1 + (code - f1)));
    }
    return Key::none();
}

}  // namespace

void HostPort::feedAudio(HostCore& core, double played) { core.drainAudio(played); }

HostCore::HostCore(Runtime& rt, HostPort& port, const WindowOptions& options)
    : rt_(rt), port_(port), options_(options) {
    synth_.sampleRate = kSampleRate;
    synth_.volume = static_cast<float>(std::clamp(options_.volume, 0, kMaxVolume)) / static_cast<float>(kMaxVolume);
    synth_.muted = options_.mute;
    startTicks_ = port_.ticks();
    secondsPerTick_ = port_.secondsPerTick();
    rt_.time = this;
    port_.attach(*this);
}

HostCore::~HostCore() {
    port_.detach();
    if (rt_.time == this) rt_.time = nullptr;
}

double HostCore::elapsed() {
    return static_cast<double>(playedTime(pause_, port_.ticks()) - startTicks_) * secondsPerTick_;
}

// --- stepping ------------------------------------------------------------------------

bool HostCore::resume(Task<>& program) {
    coro::coroutine_handle<> next = rt_.keyRead.resume ? rt_.keyRead.resume : program.handle();
    if (!started_) started_ = true;
    next.resume();
    return !program.done();
}

void HostCore::finish(Task<>& program) {
    // A program its host ended is still at its key read: that read is not to be resumed.
    if (!program.done()) rt_.keyRead.resume = {};
    if (ended_) return;
    ended_ = true;
    // What the game drew last is shown, as it would have been at its next key read.
    if (program.done()) present();
}

HostEnd HostCore::run(Task<>& program) {
    if (end_.byHost) return end_;
    // A core may run one program after another (tests, benchmarks): each starts afresh.
    ended_ = false;
    started_ = false;
    phase_ = Phase::start;
    rt_.keyRead.resume = {};  // a program ended by its host left its key read behind
    if (!resume(program)) {
        finish(program);
        return end_;
    }
    for (;;) {
        const double rest = turn();
        if (ended_) break;
        if (rest >= 0.0) {
            if (phase_ == Phase::start || phase_ == Phase::replay) {  // pacing: to the time
                port_.sleep(rest);
            } else {
                port_.rest(rest);
            }
            continue;
        }
        if (!resume(program)) break;
    }
    finish(program);
    return end_;
}

double HostCore::runFor(Task<>& program, double budget) {
    if (ended_) return 0.0;
    const std::int64_t begin = port_.ticks();
    presented_ = false;
    if (!started_ && !resume(program)) {
        finish(program);
        return 0.0;
    }
    for (;;) {
        const double rest = turn();
        if (ended_) return 0.0;
        if (rest >= 0.0) return rest;
        const bool busy = rt_.keyRead.wait == KeyWait::busy;
        if (!resume(program)) {
            finish(program);
            return 0.0;
        }
        // Following the display: one frame of play per display frame; unthrottled, as many
        // as the frame's budget holds (the last picture shown is the display's).
        if (busy && options_.fpsLimit < 0) return 0.0;
        if (static_cast<double>(port_.ticks() - begin) * secondsPerTick_ >= budget) return 0.0;
    }
}

// The host's turn, as a sequence that can stop to rest and go on where it stopped.
double HostCore::turn() {
    const bool idle = rt_.keyRead.wait == KeyWait::idle;
    const bool real = port_.realTime();
    for (;;) {
        switch (phase_) {
            case Phase::start: {
                // --fps-limit: busy reads at most fpsLimit a second.
                if (real && !idle && options_.fpsLimit > 0) {
                    const double now = elapsed();
                    if (now < nextBusy_) return nextBusy_ - now;
                    nextBusy_ = std::max(nextBusy_ + 1.0 / options_.fpsLimit, now);
                }
                if (!idle) ++busyReads_;
                phase_ = Phase::replay;
                break;
            }
            case Phase::replay: {
                // A replay keeps its recorded pace: the game goes on when the host's clock
                // reaches the reading it was last given.
                if (real && rt_.clock.replayReading >= 0.0) {
                    const double wait = rt_.clock.replayReading - rt_.clock.startSecondsSinceMidnight - elapsed();
                    if (wait > 0.0) {
                        port_.pump(*this);
                        port_.feedAudio(*this, elapsed());
                        presentIfDue(elapsed());
                        if (ended_) return -1.0;
                        if (!pause_.paused) return std::min(wait, kPumpInterval);
                        afterPause_ = Phase::replay;
                        phase_ = Phase::paused;
                        break;
                    }
                }
                phase_ = Phase::events;
                break;
            }
            case Phase::events: {
                const double now = elapsed();
                if (idle || !real || (now - lastPump_ >= kPumpInterval && !port_.presenting())) {
                    lastPump_ = now;
                    port_.pump(*this);
                    if (ended_) return -1.0;
                    port_.feedAudio(*this, elapsed());
                }
                presentIfDue(now);
                if (pause_.paused) {
                    afterPause_ = Phase::start;
                    phase_ = Phase::paused;
                } else if (real && idle && rt_.keys.count == 0) {
                    phase_ = Phase::idle;
                } else {
                    phase_ = Phase::start;
                    return -1.0;
                }
                break;
            }
            case Phase::paused: {
                // While paused the game gets no turn: the picture shows with the sign and the
                // host rests on its events until resumed.
                present();
                if (!pause_.paused) {
                    phase_ = afterPause_;
                    if (phase_ == Phase::replay) break;
                    return -1.0;
                }
                phase_ = Phase::pausedPump;  // takes the events after the rest
                return real ? kPausedWait : 0.0;
            }
            case Phase::pausedPump: {
                port_.pump(*this);
                if (ended_) return -1.0;
                port_.feedAudio(*this, elapsed());
                phase_ = Phase::paused;
                break;
            }
            case Phase::idle: {
                // A waiting screen with no key: rest until an event comes or the next picture
                // is due, then take what came once.
                const bool nothingNew = !dirty_ && rt_.screen.changes == shownChanges_;
                const double wait = nothingNew ? kIdleWake : nextPresent_ - elapsed();
                if (wait > 0.0 && !restedIdle_) {
                    restedIdle_ = true;
                    return wait;
                }
                if (restedIdle_) {
                    port_.pump(*this);
                    if (ended_) return -1.0;
                }
                restedIdle_ = false;
                if (pause_.paused) {
                    afterPause_ = Phase::start;
                    phase_ = Phase::paused;
                    break;
                }
                phase_ = Phase::start;
                return -1.0;
            }
        }
    }
}

void HostCore::presentIfDue(double now) {
    if (now < nextPresent_) return;
    const double interval = port_.refreshInterval();
    nextPresent_ += interval;
    if (nextPresent_ <= now) nextPresent_ = now + interval;  // fell behind: resync
    present();
}

// Shows the visible page; nothing when no service changed a page and nothing else changed.
void HostCore::present() {
    if (!dirty_ && rt_.screen.changes == shownChanges_) return;
    shownChanges_ = rt_.screen.changes;
    dirty_ = false;
    presented_ = true;
    port_.present(visiblePage(rt_.screen), options_.view, pause_.paused);
}

// --- events ----------------------------------------------------------------------------

void HostCore::keyDown(HostKey key, std::uint8_t mods, bool repeat) {
    // The text a key types follows its key and carries no repeat mark of its own: it
    // takes this one's.
    const KeyOrigin origin = repeat ? KeyOrigin::repeat : KeyOrigin::press;
    textOrigin_ = origin;
    swallowText_ = false;
    HostAction a{};
    if (actionFor(key, mods, a)) {
        if (!repeat) action(a);
        return;
    }
    const Key k = mapKey(options_.bindings, gameKeyFor(key));
    if (pause_.paused) {
        // While paused, a game key or a printable key resumes and goes no further.
        if (!k.empty() || isCharacterKey(key)) {
            if (!repeat) setPaused(false);
            swallowText_ = true;
        }
        return;
    }
    if (!k.empty()) pushKey(rt_.keys, k, origin);
}

void HostCore::gameKey(Key key, KeyOrigin origin) {
    if (pause_.paused) {
        setPaused(false);
        return;
    }
    const Key bound = mapKey(options_.bindings, key);
    if (!bound.empty()) pushKey(rt_.keys, bound, origin);
}

void HostCore::text(std::string_view typed) {
    // The text of a key pressed while paused goes nowhere, like its key.
    if (!pause_.paused && !swallowText_) {
        for (const char c : typed) {
            const auto u = static_cast<unsigned char>(c);
            if (u < 32 || u >= 127) continue;
            const Key bound = mapKey(options_.bindings, Key::ch(c));
            if (!bound.empty()) pushKey(rt_.keys, bound, textOrigin_);
        }
    }
    swallowText_ = false;
}

void HostCore::action(HostAction a) {
    switch (a) {
        case HostAction::mute:
            port_.lockAudio();
            synth_.muted = !synth_.muted;
            port_.unlockAudio();
            tellStateChanged();
            break;
        case HostAction::nextView:
            options_.view = nextViewMode(options_.view);
            dirty_ = true;
            std::fprintf(stderr, "zarn3d: view %s\n", std::string(viewModeName(options_.view)).c_str());
            tellStateChanged();
            break;
        case HostAction::pause:
            setPaused(!pause_.paused);
            break;
        case HostAction::fullscreen:
            port_.setFullscreen(!port_.fullscreen());
            dirty_ = true;
            break;
        case HostAction::screenshot:
            port_.screenshot(visiblePage(rt_.screen), options_.view, pause_.paused, options_.aspect);
            break;
    }
}

// The pads' keys go to the game; while paused they go nowhere and Back or any other press
// resumes.
void HostCore::padInput(const PadInput& input) {
    padScratch_.count = 0;
    const PadResult r = updatePad(padState_, input, elapsed(), pause_.paused ? padScratch_ : rt_.keys);
    if (pause_.paused ? r.pressed : r.pauseToggled) setPaused(!pause_.paused);
}

void HostCore::setView(ViewMode view) {
    if (view == options_.view) return;
    options_.view = view;
    dirty_ = true;
    tellStateChanged();
}

void HostCore::setVolume(int volume) {
    options_.volume = std::clamp(volume, 0, kMaxVolume);
    port_.lockAudio();
    synth_.volume = static_cast<float>(options_.volume) / static_cast<float>(kMaxVolume);
    port_.unlockAudio();
}

void HostCore::setMuted(bool muted) {
    if (muted == synth_.muted) return;
    port_.lockAudio();
    synth_.muted = muted;
    port_.unlockAudio();
    tellStateChanged();
}

void HostCore::setFpsLimit(int fpsLimit) {
    options_.fpsLimit = fpsLimit;
    nextBusy_ = 0.0;
}

void HostCore::padsGone() { resetPad(padState_); }

void HostCore::focusLost() {
    if (options_.pauseOnFocusLoss) setPaused(true);
}

void HostCore::windowChanged() { dirty_ = true; }

void HostCore::quit(int status) {
    if (ended_) return;
    ended_ = true;
    end_.byHost = true;
    end_.status = status;
}

// The clock stops (elapsed() leaves the paused time out) and the sound falls silent with
// its queue kept, so the game sees nothing of the pause.
void HostCore::setPaused(bool on) {
    port_.lockAudio();
    const bool changed = platform::setPaused(pause_, on, port_.ticks());
    port_.unlockAudio();
    if (!changed) return;
    dirty_ = true;  // the sign comes or goes
    port_.pauseChanged(on);
}

// --- sound -------------------------------------------------------------------------------

void HostCore::renderAudio(float* out, std::size_t frames) {
    if (pause_.paused) {  // silence; the queue waits where it is
        std::fill(out, out + frames, 0.0f);
        return;
    }
    platform::renderAudio(rt_.music, synth_, out, frames);
}

void HostCore::drainAudio(double played) {
    const auto due = static_cast<std::uint64_t>(played * kSampleRate);
    float scratch[kDrainFrames];
    while (drainedFrames_ < due) {
        const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(due - drainedFrames_, kDrainFrames));
        platform::renderAudio(rt_.music, synth_, scratch, n);
        drainedFrames_ += n;
    }
}

void HostCore::markAudioPlayed(double played) {
    drainedFrames_ = static_cast<std::uint64_t>(played * kSampleRate);
}

void HostCore::skipAudio(std::size_t frames) { platform::skipAudio(rt_.music, synth_, frames); }

void HostCore::reportState(WindowOptions& state) const {
    state.mute = synth_.muted;
    state.view = options_.view;
    port_.reportWindow(state);
}

}  // namespace platform
