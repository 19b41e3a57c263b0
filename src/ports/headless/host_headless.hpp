// The headless host: no window, no audio device. A virtual clock advances by a fixed
// step at every key read, and a key script feeds keys, saves pictures and text dumps of
// the visible page and the shown picture, pauses and resumes the game, and can end the
// run. Music is played on the virtual clock so the queue drains as it would when heard;
// its samples are made only for a WAV file. While paused, the script's time goes on step
// by step inside one key read and the game's clock stands still (the WAV holds no paused
// time): the host core's pause, on the script's steps.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "host/host_core.hpp"
#include "files/keyscript.hpp"
#include "machine/music.hpp"
#include "host/present.hpp"
#include "files/wav.hpp"
#include "shell/window_options.hpp"

namespace platform {

// The smallest step of the virtual clock: a microsecond is far finer than any clock the game
// reads (ticks of 1/18.2 s, or the fine clock's frame-to-frame gaps), while the default hour
// of virtual time is still reached within 3.6e9 key reads, so a run with any step ends.
constexpr double kMinStep = 1e-6;
// A millisecond a key read: a frame or a waiting screen's read, as a fast machine takes it.
constexpr double kDefaultStep = 0.001;
// An hour of virtual time ends a run that never quits.
constexpr double kDefaultMaxTime = 3600.0;
// The longest step: a default run's whole time in one read.
constexpr double kMaxStep = kDefaultMaxTime;

struct HeadlessOptions {
    double startTime = kDefaultStartSeconds;  // seconds since midnight at the start of the run
    double step = kDefaultStep;     // virtual seconds added at every key read
    double maxTime = kDefaultMaxTime;  // reaching this much virtual time ends the run, status 3;
                                       // in a replay, time is the demo's clock (below)
    std::deque<ScriptEvent> events;   // in time order
    std::vector<std::string> files;   // the names of the shot, frame and text events
    std::shared_ptr<ScriptStream> script;  // a script read as it is used, after the events
    std::string wavPath;         // empty: no WAV
    int volume = kDefaultVolume;  // 0..kMaxVolume, as heard in the WAV
    bool mute = false;
    ViewMode view = ViewMode::sbs;  // the picture frame events write
    Bindings bindings = defaultBindings();  // what the script's keys stand for
    bool calmFlashing = true;       // as the window's calm_flashing
    // Asked every kWatchInterval reads whether the run may go on; false ends it with
    // status 3, as the time limit does. Null: no watch (a program that replays demos it
    // was sent bounds frames and wall time through it).
    bool (*keepRunning)(void* context) = nullptr;
    void* watchContext = nullptr;
    std::FILE* messages = stderr;   // where the time limit is told; null: nowhere
};

// The host core's settings for a headless run.
WindowOptions headlessWindowOptions(const HeadlessOptions& options);

class HeadlessHost final : public HostPort {
public:
    static constexpr std::size_t kScratchFrames = 1024;
    static constexpr std::uint64_t kWatchInterval = 1024;

    // Sets the run's clock start from the options. Open the WAV with start() before the
    // run; a WAV that cannot be created is reported there.
    HeadlessHost(Runtime& rt, HeadlessOptions options);
    ~HeadlessHost() override;
    HeadlessHost(const HeadlessHost&) = delete;
    HeadlessHost& operator=(const HeadlessHost&) = delete;

    // Opens the WAV file when one was asked for. Fails with the message to show.
    Status start();
    // True when a picture, a text dump or the WAV file could not be written (each said so
    // on stderr); the run then ends with status 1.
    bool outputFailed() const { return outputFailed_; }
    // Completes the WAV file (its header holds the length). Safe to call twice; also run
    // by the destructor. False when the WAV could not be written whole.
    bool finish();

    // The script's time, in steps; the host core leaves out the steps spent paused.
    std::int64_t ticks() override { return static_cast<std::int64_t>(reads_); }
    double secondsPerTick() const override { return options_.step; }
    bool realTime() const override { return false; }
    // Advances the virtual clock by one step, runs the script events that are due and
    // renders the music of the interval. A key typed while paused resumes and is dropped.
    // Ends the run at a scripted quit (status 0) and, after a message on stderr, when the
    // time limit (on the script's time) is reached (status 3).
    void pump(HostCore& core) override;
    void present(const Page&, ViewMode, bool, bool) override {}
    void feedAudio(HostCore&, double) override {}  // rendered on the script's steps

    std::uint64_t reads() const { return reads_; }
    std::uint64_t framesRendered() const { return framesRendered_; }

private:
    double limitTime(const Runtime& rt) const;
    // The next event due by scriptNow, from the events and then the script; false when none.
    bool nextDue(double scriptNow, ScriptEvent& event, const std::string*& file);
    void runEvent(HostCore& core, const ScriptEvent& event, const std::string& file);
    void renderUntil(HostCore& core, double seconds);

    const Runtime& rt_;
    HeadlessOptions options_;
    std::uint64_t reads_ = 0;         // steps of the script's time
    std::size_t nextEvent_ = 0;
    ScriptEvent streamed_;         // the script's next event, when haveStreamed_
    bool haveStreamed_ = false;
    std::uint64_t framesRendered_ = 0;
    float scratch_[kScratchFrames] = {};
    std::unique_ptr<Picture> picture_;  // what frame events write
    WavWriter wav_;
    bool wavFailed_ = false;
    bool outputFailed_ = false;
};

}  // namespace platform
