// The host core: stepping, the host's turn at each key read, host actions and keys.
#include "host/host_core.hpp"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <mutex>
#include <string>
#include <string_view>

#include "host/rest.hpp"
#include "machine/demo.hpp"
#include "machine/keys.hpp"
#include "machine/screen.hpp"
#include "machine/task.hpp"

namespace platform {

namespace {

constexpr double kPumpInterval = 0.002;  // busy reads take events at most this often
constexpr double kPausedWait = 0.1;  // longest rest on the events while paused
constexpr std::size_t kDrainFrames = 512;
constexpr std::string_view kPausedNotice = "paused   Pause or a game key: go on";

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

// The host key of a game key, for a key item of the menu fed from a script or a pad.
HostKey hostKeyOf(Key key) {
    if (key.len == 1) {
        switch (key.bytes[0]) {
            case kEscape: return HostKey::esc;
            case kEnter: return HostKey::enter;
            case kBackspace: return HostKey::backspace;
            case kTab: return HostKey::tab;
            default: return characterKey(key.bytes[0]);
        }
    }
    for (int code = static_cast<int>(HostKey::esc); code <= static_cast<int>(HostKey::f10); ++code) {
        if (gameKeyFor(static_cast<HostKey>(code)) == key) return static_cast<HostKey>(code);
    }
    return HostKey::none;
}

OptionsMenu::Input menuInput(HostKey key) {
    switch (key) {
        case HostKey::up: return OptionsMenu::Input::up;
        case HostKey::down: return OptionsMenu::Input::down;
        case HostKey::left: return OptionsMenu::Input::left;
        case HostKey::right: return OptionsMenu::Input::right;
        case HostKey::enter: return OptionsMenu::Input::enter;
        case HostKey::esc: return OptionsMenu::Input::back;
        case HostKey::backspace:
        case HostKey::del: return OptionsMenu::Input::clear;
        default: return key == characterKey(' ') ? OptionsMenu::Input::enter : OptionsMenu::Input::other;
    }
}

// The tuning keys of play, whose values a notice shows while they are pressed.
bool isTuningKey(Key key) {
    constexpr std::string_view kTuningKeys = ".,[]()7098";
    return key.len == 1 && kTuningKeys.find(key.bytes[0]) != std::string_view::npos;
}

// A line in a fixed buffer (notices allocate nothing).
template <typename... A>
std::string_view line(char (&out)[64], const char* format, A... args) {
    const int n = std::snprintf(out, sizeof out, format, args...);
    return {out, static_cast<std::size_t>(std::clamp(n, 0, static_cast<int>(sizeof out) - 1))};
}

std::string_view onOff(bool on) { return on ? "on" : "off"; }

}  // namespace

void HostPort::feedAudio(HostCore& core, double played) { core.drainAudio(played); }

HostCore::HostCore(Runtime& rt, HostPort& port, const WindowOptions& options)
    : rt_(rt), port_(port), options_(options), menu_(port.realTime()) {
    synth_.sampleRate = kSampleRate;
    synth_.volume = static_cast<float>(std::clamp(options_.volume, 0, kMaxVolume)) / static_cast<float>(kMaxVolume);
    synth_.muted = options_.mute;
    startTicks_ = port_.ticks();
    secondsPerTick_ = port_.secondsPerTick();
    rt_.time = this;
    port_.attach(*this);
    frame_arena::reserve();  // the game runs on this thread: its frame loop allocates nothing
}

HostCore::~HostCore() {
    port_.detach();
    if (rt_.time == this) rt_.time = nullptr;
}

double HostCore::played() {
    return static_cast<double>(playedTime(pause_, port_.ticks()) - startTicks_) * secondsPerTick_;
}

double HostCore::elapsed() {
    clockWatched_ = true;
    return played();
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

// The host's turn, as a sequence that can stop to rest and go on where it stopped. Never
// inlined: run's loop is entered once per run, and a wasm engine without on-stack replacement
// would keep all it inlines at its first, slowest tier for the whole run.
[[gnu::noinline]] double HostCore::turn() {
    const bool idle = rt_.keyRead.wait == KeyWait::idle;
    const bool real = port_.realTime();
    for (;;) {
        switch (phase_) {
            case Phase::start: {
                eventsHandled_ = false;
                if (turnListener_) turnListener_(turnContext_);
                // Pacing: busy reads at most fpsLimit a second, or one per display frame.
                const double interval = real && !idle ? busyInterval() : 0.0;
                if (interval > 0.0) {
                    const double now = played();
                    if (now < nextBusy_) return nextBusy_ - now;
                    nextBusy_ = std::max(nextBusy_ + interval, now);
                }
                if (!idle) ++busyReads_;
                phase_ = Phase::replay;
                break;
            }
            case Phase::replay: {
                // A replay keeps its recorded pace: the game goes on when the host's clock
                // reaches the reading it was last given.
                if (real && rt_.clock.replayReading >= 0.0) {
                    const double at = rt_.clock.replayReading - rt_.clock.startSecondsSinceMidnight;
                    const double wait = replayWatch_ ? replayWatch_->wait(at, played()) : at - played();
                    if (wait > 0.0) {
                        port_.pump(*this);
                        port_.feedAudio(*this, played());
                        presentIfDue(played());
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
                const double now = played();
                // The first picture goes out before the first events are taken: taking them
                // can wait for the window system, still busy with the new window.
                if (real && !presented_) presentIfDue(now);
                if (idle || !real || (now - lastPump_ >= kPumpInterval && !port_.presenting())) {
                    lastPump_ = now;
                    port_.pump(*this);
                    if (ended_) return -1.0;
                    port_.feedAudio(*this, played());
                }
                presentIfDue(now);
                if (pause_.paused) {
                    afterPause_ = Phase::start;
                    phase_ = Phase::paused;
                } else if (real && idle && rt_.keys.count == 0 && !replayWatch_) {
                    // A watched replay's waits are its demo's clock alone (a demo made on the
                    // headless host reads many times a tick).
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
                // The clock stands still: only an event (or a notice's end) ends the rest.
                if (!real) return 0.0;
                return notice().empty() ? kRestUntilEvent : kPausedWait;
            }
            case Phase::pausedPump: {
                port_.pump(*this);
                if (ended_) return -1.0;
                port_.feedAudio(*this, played());
                phase_ = Phase::paused;
                break;
            }
            case Phase::idle: {
                // A waiting screen with no key: rest until an event comes or what the wait must
                // do comes due (the next picture, the clock's next tick when the screen watches
                // it, a notice's end), then take what came once.
                RestState rest;
                if (!restedIdle_) {
                    screenLive_ = rt_.screen.changes != changesAtIdle_;
                    changesAtIdle_ = rt_.screen.changes;
                }
                rest.screenLive = screenLive_;
                rest.somethingToShow = dirty_ || rt_.screen.changes != shownChanges_;
                rest.untilPresent = nextPresent_ - played();
                // A replay's keys and clock come from its demo, not from events.
                rest.clockWatched = clockWatched_ || (rt_.demo != nullptr && rt_.demo->mode == Demo::Mode::replay);
                rest.fineClock = rt_.clock.fine;
                rest.clockSeconds = rt_.clock.startSecondsSinceMidnight + played();
                clockWatched_ = false;
                double wait = restSeconds(rest);
                if (wait < 0.0) wait = kRestUntilEvent;
                // A read that has just taken events lets its screen look at them first; the
                // next read rests.
                if (eventsHandled_ && !restedIdle_) wait = 0.0;
                if (!notice().empty()) wait = std::min(wait, kPausedWait);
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

// A host with its own loop follows the display by that loop (runFor); a replay keeps the
// pace it was recorded at unless a rate is asked for.
double HostCore::busyInterval() const {
    if (options_.fpsLimit > 0) return 1.0 / options_.fpsLimit;
    const bool replaying = rt_.demo != nullptr && rt_.demo->mode == Demo::Mode::replay;
    if (options_.fpsLimit == kFpsFollowDisplay && !port_.ownLoop() && !replaying) return port_.refreshInterval();
    return 0.0;
}

void HostCore::presentIfDue(double now) {
    if (now < nextPresent_) return;
    const double interval = port_.refreshInterval();
    nextPresent_ += interval;
    if (nextPresent_ <= now) nextPresent_ = now + interval;  // fell behind: resync
    present();
}

// Shows the visible page with what is over it; nothing when no service changed a page and
// nothing else changed, or while the calm holds a change back.
void HostCore::present() {
    const double now = hostSeconds();
    if (notices_.expire(now)) {
        tuningNotice_ = false;
        dirty_ = true;
    }
    if (tuningNotice_ && tuningText_ != nullptr) {
        notices_.setLength(tuningText_(tuningContext_, notices_.buffer(), Notices::kMaxLength));
        dirty_ = true;
    }
    if (!dirty_ && rt_.screen.changes == shownChanges_) return;
    const bool calm = options_.calmFlashing && rt_.keyRead.wait == KeyWait::idle;
    const bool took = shown_.take(visiblePage(rt_.screen), rt_.screen.changes, calm, now);
    if (!took && !dirty_) return;
    if (!shown_.holding(rt_.screen.changes)) shownChanges_ = rt_.screen.changes;
    dirty_ = false;
    if (!stereoSeen_ && rt_.screen.mode == ScreenMode::ega) {
        stereoSeen_ = true;
        char buffer[64];
        const std::string_view mode = viewModeName(options_.view);
        const int length = static_cast<int>(mode.size());
        notice(port_.keyHints() ? line(buffer, "view: %.*s   F1: help   F2: options", length, mode.data())
                                : line(buffer, "view: %.*s", length, mode.data()));
    }
    // A page on the text screen is shown as it is, whatever the view mode.
    port_.present(compose(now), shownViewMode(rt_.screen.mode, options_.view), pauseSignShown(), wholeDirty_);
    wholeDirty_ = false;
    presented_ = true;
}

const Page& HostCore::shownPage() {
    const double now = hostSeconds();
    const bool calm = options_.calmFlashing && rt_.keyRead.wait == KeyWait::idle;
    shown_.take(visiblePage(rt_.screen), rt_.screen.changes, calm, now);
    notices_.expire(now);
    return compose(now);
}

// The game's page as taken, with the help or the menu and the notice over it.
const Page& HostCore::compose(double now) {
    const Page& game = shown_.game(visiblePage(rt_.screen));
    const bool notice = notices_.shows(now);
    if (!helpShown_ && !menuShown_ && !watchShown_ && !notice && !replayWatch_) return game;
    Page& page = shown_.canvas(game);
    const OverlayPlaces at = overlayPlaces(options_.view, rt_.screen.mode);
    if (watchShown_) {
        watch_->draw(page, at);
        return page;
    }
    if (replayWatch_) replayWatch_->drawProgress(page, at);
    // A notice never covers the help; over the menu it takes the row under the menu's title.
    if (helpShown_) {
        drawHelp(page, at, options_.bindings);
    } else if (menuShown_) {
        menu_.draw(page, at, settings());
        if (notice) notices_.draw(page, at, kMenuNoticeRow);
    } else if (notice) {
        notices_.draw(page, at);
    }
    return page;
}

// The host's own seconds: they run on while the game is paused, so notices go.
double HostCore::hostSeconds() const {
    return static_cast<double>(port_.ticks() - startTicks_) * secondsPerTick_;
}

void HostCore::notice(std::string_view text) { showNotice(text, kNoticeSeconds); }

void HostCore::showNotice(std::string_view text, double seconds) {
    tuningNotice_ = false;
    notices_.show(text, hostSeconds(), seconds);
    dirty_ = true;
}

void HostCore::askHowToWatch(const Page& title) {
    watch_ = std::make_unique<WatchQuestion>(title);
    watchShown_ = true;
    setPaused(true);
    dirty_ = true;
}

void HostCore::answerWatch(ViewMode view) {
    watchShown_ = false;
    watchAnswered_ = true;
    setPaused(false);
    WindowOptions next = settings();
    next.view = view;
    changeSettings(next);
}

void HostCore::tap(double x, double y) {
    eventsHandled_ = true;
    if (!watchShown_) return;
    // The overlay's cell under the place, in whichever copy it falls.
    const OverlayPlaces at = overlayPlaces(options_.view, rt_.screen.mode);
    const int px = static_cast<int>(x * kScreenWidth);
    const int row = static_cast<int>(y * kScreenHeight) / kCellHeight;
    for (int i = 0; i < at.count; ++i) {
        const int left = at.x[static_cast<std::size_t>(i)];
        if (px < left || px >= left + kOverlayColumns * kCellWidth) continue;
        if (const std::optional<ViewMode> chosen = watch_->tap((px - left) / kCellWidth, row)) answerWatch(*chosen);
        dirty_ = true;
        return;
    }
}

void HostCore::bindFromHost(Action action, HostKey key) {
    const Key k = isCharacterKey(key) ? Key::ch(static_cast<char>(key)) : gameKeyFor(key);
    WindowOptions next = settings();
    const Status bound = k.empty() ? Status(failure("that key is the window's own"))
                                   : setActionKeys(next.bindings, action, ActionKeys{k});
    if (bound.ok()) {
        changeSettings(next);
    } else {
        notice(bound.reason());
    }
}

// --- events ----------------------------------------------------------------------------

void HostCore::keyDown(HostKey key, std::uint8_t mods, bool repeat) {
    eventsHandled_ = true;
    // The text a key types follows its key and carries no repeat mark of its own: it
    // takes this one's.
    const KeyOrigin origin = repeat ? KeyOrigin::repeat : KeyOrigin::press;
    textOrigin_ = origin;
    swallowText_ = false;
    HostAction a{};
    if (watchShown_) {
        // The question takes every key; the window's full screen, sound and picture keys act.
        swallowText_ = true;
        if (repeat) return;
        if (actionFor(key, mods, a)) {
            if (a == HostAction::fullscreen || a == HostAction::mute || a == HostAction::screenshot) action(a);
            return;
        }
        if (const std::optional<ViewMode> chosen = watch_->key(key)) {
            answerWatch(*chosen);
        }
        dirty_ = true;
        return;
    }
    if (helpShown_ || menuShown_) {
        // The help and the menu take every key; none reaches the game.
        swallowText_ = true;
        if (key == HostKey::none) return;
        const OptionsMenu::Input in = menuInput(key);
        if (repeat && (helpShown_ || (in != OptionsMenu::Input::up && in != OptionsMenu::Input::down))) return;
        if (menuShown_ && !menu_.waitingForKey() && actionFor(key, mods, a)) {
            // In the menu the host's keys still act; its own key and Pause close it.
            if (a == HostAction::options || a == HostAction::pause) {
                closeModal();
            } else if (a != HostAction::help) {
                action(a);
            }
            return;
        }
        modalInput(in, key);
        return;
    }
    if (replayWatch_ && !repeat && key == characterKey(' ')) {
        setPaused(!pause_.paused);
        return;
    }
    if (replayWatch_ && !repeat && replayWatch_->key(key, played())) {
        notice(replayWatch_->notice());
        if (replayWatch_->restartAsked()) quit(0);
        return;
    }
    if (actionFor(key, mods, a)) {
        if (!repeat) action(a);
        return;
    }
    const Key k = gameKeyFor(key);
    if (pause_.paused) {
        // While paused, a game key or a printable key resumes and goes no further.
        if (!k.empty() || isCharacterKey(key)) {
            if (!repeat) setPaused(false);
            swallowText_ = true;
        }
        return;
    }
    if (!k.empty()) toGame(k, origin);
}

void HostCore::gameKey(Key key, KeyOrigin origin) {
    if (watchShown_) {
        if (const std::optional<ViewMode> chosen = watch_->key(hostKeyOf(key))) answerWatch(*chosen);
        dirty_ = true;
        return;
    }
    if (helpShown_ || menuShown_) {
        const HostKey hostKey = hostKeyOf(key);
        modalInput(hostKey != HostKey::none ? menuInput(hostKey) : OptionsMenu::Input::other, hostKey);
        return;
    }
    if (pause_.paused) {
        setPaused(false);
        return;
    }
    toGame(key, origin);
}

void HostCore::text(std::string_view typed) {
    eventsHandled_ = true;
    // The text of a key pressed while paused goes nowhere, like its key.
    if (!pause_.paused && !swallowText_) {
        for (const char c : typed) {
            const auto u = static_cast<unsigned char>(c);
            if (u >= 32 && u < 127) toGame(Key::ch(c), textOrigin_);
        }
    }
    swallowText_ = false;
}

// A key for the game; a tuning key in play shows the tuning's values while they change.
// Every key the game gets goes through the player's bindings.
void HostCore::toGame(Key pressed, KeyOrigin origin) {
    const KeyPlace place = rt_.keyRead.wait == KeyWait::idle ? KeyPlace::prompt : KeyPlace::play;
    const Key key = mapKey(options_.bindings, pressed, place);
    if (key.empty()) return;
    pushKey(rt_.keys, key, origin);
    if (tuningText_ != nullptr && rt_.keyRead.wait == KeyWait::busy && isTuningKey(key)) {
        notices_.show({}, hostSeconds());
        notices_.setLength(tuningText_(tuningContext_, notices_.buffer(), Notices::kMaxLength));
        tuningNotice_ = true;
        dirty_ = true;
    }
}

// --- the help and the options menu ------------------------------------------------------

void HostCore::openModal(bool menu) {
    if (helpShown_ || menuShown_) return;
    pausedBeforeModal_ = pause_.paused;
    helpShown_ = !menu;
    menuShown_ = menu;
    if (menu) menu_.open();
    setPaused(true);
    dirty_ = true;
}

void HostCore::closeModal() {
    if (!helpShown_ && !menuShown_) return;
    helpShown_ = false;
    menuShown_ = false;
    if (!pausedBeforeModal_) setPaused(false);
    dirty_ = true;
}

void HostCore::modalInput(OptionsMenu::Input in, HostKey key) {
    dirty_ = true;
    if (helpShown_) {  // any key closes the help
        closeModal();
        return;
    }
    // A key the menu waits for, as the game would read it; the window's own keys that the
    // game never sees (F11, F12, Pause) are refused by name.
    const Key asKey = isCharacterKey(key) ? Key::ch(static_cast<char>(key)) : gameKeyFor(key);
    if (menu_.waitingForKey() && asKey.empty() && key != HostKey::none && in != OptionsMenu::Input::back) {
        WindowOptions unchanged = settings();
        menu_.input(OptionsMenu::Input::back, Key::none(), unchanged);
        std::string name(hostKeyName(key));
        if (!name.empty()) name[0] = static_cast<char>(name[0] - 'a' + 'A');
        notice(name + " is the window's own key");
        return;
    }
    WindowOptions next = settings();
    switch (menu_.input(in, asKey, next)) {
        case OptionsMenu::Outcome::changed: changeSettings(next); break;
        case OptionsMenu::Outcome::bound: {
            changeSettings(next);
            std::string keys;
            for (std::size_t i = 0; i < kActionCount; ++i) {
                if (kActions[i].label != menu_.selectedLabel()) continue;
                for (const Key k : keysOf(options_.bindings, kActions[i].action)) {
                    if (k.empty()) continue;
                    keys += keys.empty() ? "" : " ";
                    keys += keyLabel(k);
                }
            }
            char buffer[64];
            notice(line(buffer, "%s: %s", std::string(menu_.selectedLabel()).c_str(), keys.c_str()));
            break;
        }
        case OptionsMenu::Outcome::refused: notice(menu_.refusal()); break;
        case OptionsMenu::Outcome::closed: closeModal(); break;
        case OptionsMenu::Outcome::none: break;
    }
}

WindowOptions HostCore::settings() const {
    WindowOptions s = options_;
    s.mute = synth_.muted;
    s.fullscreen = port_.fullscreen();
    return s;
}

void HostCore::changeSettings(const WindowOptions& next) { applySettings(next, true); }

void HostCore::applySettings(const WindowOptions& next, bool announce) {
    const WindowOptions was = settings();
    char buffer[64];
    if (next.mute != was.mute || next.volume != was.volume) {
        port_.lockAudio();
        synth_.muted = next.mute;
        synth_.volume = static_cast<float>(std::clamp(next.volume, 0, kMaxVolume)) / static_cast<float>(kMaxVolume);
        port_.unlockAudio();
        if (!announce) {
        } else if (next.mute != was.mute) {
            notice(next.mute ? "sound off   Ctrl+M: on" : "sound on   Ctrl+M: off");
        } else {
            notice(line(buffer, "volume %d", next.volume));
        }
    }
    if (next.view != was.view) {
        wholeDirty_ = true;
        if (announce) {
            std::fprintf(stderr, "zarn3d: view %s\n", std::string(viewModeName(next.view)).c_str());
            notice(line(buffer, "view: %s   Ctrl+V: next", std::string(viewModeName(next.view)).c_str()));
        }
    }
    if (next.fullscreen != was.fullscreen) {
        port_.setFullscreen(next.fullscreen);
        if (announce)
            notice(line(buffer, "full screen %s   F11: %s", onOff(next.fullscreen).data(), onOff(!next.fullscreen).data()));
    }
    if (next.filter != was.filter || next.aspect != was.aspect) {
        port_.setScaling(next.filter, next.aspect);
        wholeDirty_ = true;
    }
    if (next.fpsLimit != was.fpsLimit) nextBusy_ = 0.0;
    copyWindowSettings(next, options_);
    options_.bindings = next.bindings;
    dirty_ = true;
    tellStateChanged();
}

void HostCore::setFromHost(std::size_t index, int value) {
    const std::span<const WindowSetting> all = windowSettings();
    if (index >= all.size()) return;
    const WindowSetting& s = all[index];
    if (s.kind == WindowSettingKind::choice && (value < 0 || static_cast<std::size_t>(value) >= choicesOf(s).size())) return;
    if (s.kind == WindowSettingKind::integer && std::find(s.stops.begin(), s.stops.end(), value) == s.stops.end())
        value = std::clamp(value, s.min, s.max);
    WindowOptions next = settings();
    if (s.get(next) == value) return;
    s.set(next, value);
    applySettings(next, false);
}

void HostCore::action(HostAction a) {
    WindowOptions next = settings();
    switch (a) {
        case HostAction::mute:
            next.mute = !next.mute;
            changeSettings(next);
            break;
        case HostAction::nextView:
            next.view = nextViewMode(next.view);
            changeSettings(next);
            break;
        case HostAction::pause:
            if (helpShown_ || menuShown_) {
                closeModal();
            } else {
                setPaused(!pause_.paused);
            }
            break;
        case HostAction::fullscreen:
            next.fullscreen = !next.fullscreen;
            changeSettings(next);
            break;
        case HostAction::screenshot: {
            const Result<std::string> saved = port_.screenshot(shown_.game(visiblePage(rt_.screen)), options_.view,
                                                               pauseSignShown(), options_.aspect);
            char buffer[64];
            if (saved.ok()) {
                const std::string& path = saved.value();
                const std::size_t slash = path.rfind('/');
                const std::string_view name =
                    slash == std::string::npos ? std::string_view(path) : std::string_view(path).substr(slash + 1);
                notice(line(buffer, "saved %.*s", static_cast<int>(name.size()), name.data()));
            } else {
                notice(line(buffer, "no screenshot: %s", saved.reason().c_str()));
            }
            break;
        }
        case HostAction::help:
        case HostAction::options:
            if (helpShown_ || menuShown_) {
                closeModal();
            } else {
                openModal(a == HostAction::options);
            }
            break;
    }
}

// The pads' keys go to the game; while paused they go nowhere and Back or any other press
// resumes.
void HostCore::padInput(const PadInput& input) {
    if (input.pressed != 0) eventsHandled_ = true;
    padScratch_.count = 0;
    if (watchShown_) {  // the pad moves through the question; A (Space) chooses, Start (Esc) keeps sbs
        updatePad(padState_, input, played(), padScratch_);
        for (std::size_t i = 0; i < padScratch_.count && watchShown_; ++i) {
            gameKey(padScratch_.keys[(padScratch_.head + i) % KeyBuffer::kCapacity]);
        }
        return;
    }
    if (helpShown_ || menuShown_) {  // the pad moves through the menu; Back closes it
        const PadResult r = updatePad(padState_, input, played(), padScratch_);
        for (std::size_t i = 0; i < padScratch_.count && (helpShown_ || menuShown_); ++i) {
            gameKey(padScratch_.keys[(padScratch_.head + i) % KeyBuffer::kCapacity]);
        }
        if (r.pauseToggled) closeModal();
        return;
    }
    const PadResult r = updatePad(padState_, input, played(), pause_.paused ? padScratch_ : rt_.keys);
    if (pause_.paused ? r.pressed : r.pauseToggled) setPaused(!pause_.paused);
}

void HostCore::padsGone() { resetPad(padState_); }

void HostCore::focusLost() {
    eventsHandled_ = true;
    if (!options_.pauseOnFocusLoss || pause_.paused) return;
    quietPause_ = true;
    setPaused(true);
    quietPause_ = false;
    pausedByFocus_ = pause_.paused;
}

void HostCore::focusGained() {
    eventsHandled_ = true;
    if (!pausedByFocus_) return;
    pausedByFocus_ = false;
    if (pause_.paused && !helpShown_ && !menuShown_ && !watchShown_) notice(kPausedNotice);
}

void HostCore::windowChanged() {
    eventsHandled_ = true;
    dirty_ = true;
    wholeDirty_ = true;
}

void HostCore::quit(int status) {
    if (ended_) return;
    ended_ = true;
    end_.byHost = true;
    end_.status = status;
}

// The clock stops (played() leaves the paused time out) and the sound falls silent with
// its queue kept, so the game sees nothing of the pause.
void HostCore::setPaused(bool on) {
    port_.lockAudio();
    const bool changed = platform::setPaused(pause_, on, port_.ticks());
    port_.unlockAudio();
    if (!changed) return;
    dirty_ = true;  // the sign comes or goes
    if (!on) pausedByFocus_ = false;
    if (!helpShown_ && !menuShown_ && !watchShown_) {
        if (on) {
            if (!quietPause_) notice(kPausedNotice);
        } else if (!tuningNotice_) {
            notices_.show({}, hostSeconds());
        }
    }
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

bool HostCore::soundWaiting() const {
    const std::lock_guard<std::mutex> lock(rt_.music.lock);
    return rt_.music.count > 0;
}

void HostCore::markAudioPlayed(double played) {
    drainedFrames_ = static_cast<std::uint64_t>(played * kSampleRate);
}

void HostCore::skipAudio(std::size_t frames) { platform::skipAudio(rt_.music, synth_, frames); }

void HostCore::reportState(WindowOptions& state) const {
    copyWindowSettings(settings(), state);
    state.bindings = options_.bindings;
    port_.reportWindow(state);
}

}  // namespace platform
