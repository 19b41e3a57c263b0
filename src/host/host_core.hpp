// The host core: what every host shares. It steps the game from key read to key read and
// between steps takes the host's turn: pause and the clock the game sees, pacing
// (--fps-limit), presenting when the picture changed and is due, a replay's recorded pace,
// the music queue fed to the sound, and the host actions with their keys.
// A host (window, page, headless, headset) is a HostPort: it only turns its native events
// into host-core events and gives time, a picture surface and a sound sink.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "machine/clock.hpp"
#include "host/gamepad.hpp"
#include "host/host_keys.hpp"
#include "machine/music.hpp"
#include "shell/options_menu.hpp"
#include "host/overlay.hpp"
#include "host/pause_clock.hpp"
#include "host/present.hpp"
#include "host/replay_watch.hpp"
#include "machine/runtime.hpp"
#include "machine/task.hpp"
#include "shell/watch_question.hpp"
#include "shell/window_options.hpp"

namespace platform {

class HostCore;

// A rest that only an event ends (a host on a timer may still come back to check).
constexpr double kRestUntilEvent = 1.0e6;

// The host's side of the host core.
class HostPort {
public:
    virtual ~HostPort() = default;

    // --- time: a monotonic count and its length in seconds ---
    virtual std::int64_t ticks() = 0;
    virtual double secondsPerTick() const = 0;
    // False for a virtual clock (headless): no pacing, no rests, no replay waits; the clock
    // moves only when the host is pumped.
    virtual bool realTime() const { return true; }

    // --- events: hands what came in to the core (core.keyDown, core.text, ...) ---
    virtual void pump(HostCore& core) = 0;
    // Blocks until an event comes or `seconds` pass (a host with its own loop never blocks:
    // the core returns to it instead).
    virtual void rest(double seconds) { (void)seconds; }
    // Sleeps `seconds` whatever comes (pacing).
    virtual void sleep(double seconds) { (void)seconds; }
    // True while the picture surface is still taking the last picture: events wait a little.
    virtual bool presenting() const { return false; }

    // --- the picture ---
    virtual double refreshInterval() const { return 1.0 / 60.0; }
    // Shows the page as the view mode and the pause sign ask. whole: the picture was lost or
    // changed shape (the window, the view mode); else only what changed need be sent.
    virtual void present(const Page& page, ViewMode view, bool paused, bool whole) = 0;
    virtual bool fullscreen() const { return false; }
    virtual void setFullscreen(bool on) { (void)on; }
    // False while the player has no keyboard in sight (the page in a headset): the first
    // stereo picture's notice then names the view mode alone, no keys.
    virtual bool keyHints() const { return true; }
    // The scaling the player chose in the options menu.
    virtual void setScaling(ScaleFilter filter, AspectMode aspect) { (void)filter, (void)aspect; }
    // Saves the picture as shown: the saved file's name, or why it was not saved.
    virtual Result<std::string> screenshot(const Page& page, ViewMode view, bool paused, AspectMode aspect) {
        (void)page, (void)view, (void)paused, (void)aspect;
        return failure("this host saves no pictures");
    }

    // --- the sound ---
    // Keeps the sink fed up to `played` seconds of the game's time; the default, for a host
    // with no sink of its own to fill, lets the queue play out on time unheard.
    virtual void feedAudio(HostCore& core, double played);
    // A sink that pulls from its own thread locks the core's sound state through these.
    virtual void lockAudio() {}
    virtual void unlockAudio() {}

    // A host with its own loop (the page) steps the game from it: startLoop returns at once
    // and `ended` is called when the run is over.
    virtual bool ownLoop() const { return false; }
    virtual void startLoop(HostCore& core, Task<>& program, void (*ended)()) {
        (void)core, (void)program, (void)ended;
    }
    // The pause began or ended (a page marks it for its own controls).
    virtual void pauseChanged(bool on) { (void)on; }

    // The core that steps this host, from its start to its end (a sink on its own thread
    // pulls through it).
    virtual void attach(HostCore& core) { (void)core; }
    virtual void detach() {}

    // The player's window changes (size, full screen) for the write-back.
    virtual void reportWindow(WindowOptions& state) const { (void)state; }
};

// How a run ended, as the host saw it.
struct HostEnd {
    bool byHost = false;  // the host ended it (window closed, scripted quit, time limit)
    int status = 0;
};

class HostCore final : public TimeSource {
public:
    HostCore(Runtime& rt, HostPort& port, const WindowOptions& options);
    ~HostCore() override;
    HostCore(const HostCore&) = delete;
    HostCore& operator=(const HostCore&) = delete;

    // --- stepping ---
    // Runs the game to its end (or until the host ends it): for hosts that may block. A
    // core not ended by its host may run another program after it.
    HostEnd run(Task<>& program);
    // One turn of a host with its own loop: steps the game until it has nothing to do for
    // now, has played its one frame (following the display), or `budget` seconds have
    // passed. Returns the seconds after which to come back (0: at the next display frame);
    // ended() tells whether the game or the host has ended.
    double runFor(Task<>& program, double budget);
    bool ended() const { return ended_; }
    const HostEnd& end() const { return end_; }

    // --- events, from the port ---
    void keyDown(HostKey key, std::uint8_t mods, bool repeat);
    // A key as the game reads it (a script's key): while paused it resumes and goes no further.
    void gameKey(Key key, KeyOrigin origin = KeyOrigin::press);
    void text(std::string_view typed);  // UTF-8 the last key typed: its ASCII printables go on
    void action(HostAction a);
    void padInput(const PadInput& input);
    void padsGone();  // the last pad went away: nothing held stays held
    // Losing the focus pauses (as set) without a word, for nobody is there to read it; the
    // focus back tells how to go on.
    void focusLost();
    void focusGained();
    void windowChanged();  // size, exposure: the picture is shown again
    void quit(int status = 0);

    // --- sound, for the port's sink ---
    // Renders the next frames of music (silence while paused, the queue then waits).
    void renderAudio(float* out, std::size_t frames);
    // Plays the queue on unheard up to `played` seconds (no sink, or one not running).
    void drainAudio(double played);
    void skipAudio(std::size_t frames);
    // A sink that played the queue up to `played` seconds itself: nothing left to drain.
    void markAudioPlayed(double played);

    // --- a setting changed from outside the game (a page's Settings) ---
    // The registry's entry `index` (windowSettings()) given the value, applied at once
    // without a notice and, when it changed, told to the state listener.
    void setFromHost(std::size_t index, int value);
    // --- what is shown ---
    // The picture as the port is given it: the game's visible page (at the calm rate on
    // screens that wait for a key) with the notice, the help or the menu over it. The
    // headless host's frame event writes it.
    const Page& shownPage();
    // Whether the pause sign shows (not over the help or the menu).
    bool pauseSignShown() const { return pause_.paused && !helpShown_ && !menuShown_ && !watchShown_; }
    bool helpShown() const { return helpShown_; }
    bool menuShown() const { return menuShown_; }
    std::string_view notice() const { return notices_.text(); }
    // A line from beside the game (a leaderboard's answer) shown as a notice; the game's thread.
    void showNotice(std::string_view text) { notice(text); }
    // A replay watched at the watcher's pace (its keys, its progress line); null: the
    // recorded pace.
    void watchWith(ReplayWatch* watch) {
        replayWatch_ = watch;
        dirty_ = true;
    }
    // Called at the start of each of the host's turns, on the game's thread.
    using TurnListener = void (*)(void* context);
    void listenForTurns(TurnListener listener, void* context) {
        turnListener_ = listener;
        turnContext_ = context;
    }
    // The menu, for more sections (the key bindings) before the run.
    OptionsMenu& optionsMenu() { return menu_; }
    // The tuning's values as a notice line (at most size bytes; returns the length), shown
    // while a tuning key is pressed.
    using TuningText = std::size_t (*)(void* context, char* out, std::size_t size);
    void showTuningWith(TuningText source, void* context) {
        tuningText_ = source;
        tuningContext_ = context;
    }
    // The player's settings as they are now, and a change of them (the options menu, the
    // host keys): applied at once, told by a notice and to the state listener.
    WindowOptions settings() const;
    void changeSettings(const WindowOptions& next);

    // --- state ---
    // The game's seconds (the host's less the time paused), as the game reads them; a reading
    // tells the core that the screen watches the clock.
    double elapsed() override;
    // The same reading for the host's own use.
    double played();
    bool paused() const { return pause_.paused; }
    void setPaused(bool on);
    ViewMode view() const { return options_.view; }
    bool muted() const { return synth_.muted; }
    // Whether the music queue has anything to play (a pulling sink may rest without).
    bool soundWaiting() const;
    // The player's switches for the write-back (mute, view, the port's window changes).
    void reportState(WindowOptions& state) const;
    // Called whenever what reportState reports changes, so it can be written back at once.
    using StateListener = void (*)(void* context);
    void listenForState(StateListener listener, void* context) {
        stateListener_ = listener;
        stateContext_ = context;
    }
    const Runtime& runtime() const { return rt_; }
    std::uint64_t busyReads() const { return busyReads_; }

private:
    enum class Phase : std::uint8_t { start, replay, events, paused, pausedPump, idle };
    bool resume(Task<>& program);  // false when the program has returned
    // The host's turn at the key read the game waits at. Returns the seconds to rest before
    // calling it again, or a negative number when the game may go on.
    double turn();
    // Seconds between two busy reads, or 0 when they are not paced.
    double busyInterval() const;
    void presentIfDue(double now);
    void present();
    const Page& compose(double now);
    double hostSeconds() const;
    void notice(std::string_view text);
    void openModal(bool menu);
    void closeModal();
    // A key while the help or the menu shows; `key` is none for a game key without one.
    void modalInput(OptionsMenu::Input in, HostKey key);
    void toGame(Key key, KeyOrigin origin);
    void tellStateChanged() const {
        if (stateListener_) stateListener_(stateContext_);
    }
    void finish(Task<>& program);
    // changeSettings, told by a notice when `announce`.
    void applySettings(const WindowOptions& next, bool announce);

    Runtime& rt_;
    HostPort& port_;
    WindowOptions options_;
    Synth synth_;
    PauseClock<std::int64_t> pause_;
    std::int64_t startTicks_ = 0;
    double secondsPerTick_ = 1.0;

    Phase phase_ = Phase::start;
    Phase afterPause_ = Phase::start;  // where the turn goes on once resumed
    bool restedIdle_ = false;
    bool started_ = false;
    bool ended_ = false;
    HostEnd end_;
    double nextPresent_ = 0.0;
    double nextBusy_ = 0.0;
    double lastPump_ = -1.0;
    bool dirty_ = true;
    bool clockWatched_ = false;  // the game read the clock since the last rest
    bool eventsHandled_ = false;  // this turn took events
    bool wholeDirty_ = true;  // the window or the view mode changed: the picture goes out whole
    std::uint32_t shownChanges_ = 0;
    std::uint32_t changesAtIdle_ = 0;  // the screen's changes at the previous waiting read
    bool screenLive_ = false;          // the game drew between that read and this one
    std::uint64_t busyReads_ = 0;
    std::uint64_t drainedFrames_ = 0;  // music played out unheard

    PadState padState_;
    KeyBuffer padScratch_;  // the pads' keys while paused, dropped
    KeyOrigin textOrigin_ = KeyOrigin::press;  // of the latest key, for the text it types
    bool swallowText_ = false;  // the next text belongs to a key that went nowhere

    StateListener stateListener_ = nullptr;
    void* stateContext_ = nullptr;

    // What is drawn over the picture.
    ShownPicture shown_;
    Notices notices_;
    ReplayWatch* replayWatch_ = nullptr;
    TurnListener turnListener_ = nullptr;
    void* turnContext_ = nullptr;
    OptionsMenu menu_;

public:
    // A key bound to an action from outside the menu (the page's Settings): applied at once
    // and written back, or refused with a notice saying why.
    void bindFromHost(Action action, HostKey key);
    // A notice shown for `seconds` from now (the settings file's lines passed over).
    void showNotice(std::string_view text, double seconds);
    // The first run's question (watch_question.hpp), over the first picture with the game
    // paused under it, its pictures made from the title's; answered, the view mode is the
    // choice and the state listener hears of it.
    void askHowToWatch(const Page& title);
    bool askingHowToWatch() const { return watch_ != nullptr && watchShown_; }
    bool watchAnswered() const { return watchAnswered_; }
    // A tap or click at a place of the shown picture, as fractions of its width and height.
    void tap(double x, double y);

private:
    void answerWatch(ViewMode view);
    std::unique_ptr<WatchQuestion> watch_;
    bool watchShown_ = false;
    bool quietPause_ = false;    // the pause now coming says nothing (the focus went)
    bool pausedByFocus_ = false;  // paused when the focus went, not resumed since
    bool watchAnswered_ = false;
    bool helpShown_ = false;
    bool menuShown_ = false;
    bool pausedBeforeModal_ = false;
    bool stereoSeen_ = false;  // the first stereo picture's notice was given
    bool presented_ = false;   // a picture went to the port
    bool tuningNotice_ = false;  // the notice shows the tuning's values
    TuningText tuningText_ = nullptr;
    void* tuningContext_ = nullptr;
};

}  // namespace platform
