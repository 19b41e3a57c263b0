// The headless host: virtual clock, key script, music rendered on virtual time.
#include "ports/headless/host_headless.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "machine/demo.hpp"
#include "files/files.hpp"
#include "host/png.hpp"
#include "machine/runtime.hpp"
#include "machine/text.hpp"

namespace platform {

namespace {
// Script times are decimal; the clock is a multiple of the step. A little slack keeps
// an event from slipping to the next read when the product rounds just below it.
constexpr double kTimeSlack = 1e-9;
}  // namespace

WindowOptions headlessWindowOptions(const HeadlessOptions& options) {
    WindowOptions w;
    w.volume = options.volume;
    w.mute = options.mute;
    w.view = options.view;
    w.fpsLimit = 0;
    w.pauseOnFocusLoss = false;
    w.bindings = options.bindings;
    w.calmFlashing = options.calmFlashing;
    return w;
}

HeadlessHost::HeadlessHost(Runtime& rt, HeadlessOptions options)
    : rt_(rt), options_(std::move(options)), picture_(std::make_unique<Picture>()) {
    rt.clock.startSecondsSinceMidnight = options_.startTime;
}

HeadlessHost::~HeadlessHost() { finish(); }

Status HeadlessHost::start() {
    if (options_.wavPath.empty()) return {};
    if (const Status opened = wavOpen(wav_, options_.wavPath, kSampleRate); !opened.ok())
        return failure(shownBytes(options_.wavPath) + ": cannot create the WAV file: " + opened.reason());
    return {};
}

bool HeadlessHost::finish() {
    if (!wav_.stream.file) return !wavFailed_;
    if (!wavClose(wav_)) wavFailed_ = true;
    if (wavFailed_) outputFailed_ = true;
    return !wavFailed_;
}

// The script's time, paused time included, so a pause that never ends meets the limit too.
// A replay's time is the clock its session saw, so a recording replays under the same limit
// however fast it read its keys; at least the finest step a read, so a demo whose clock stands
// still cannot run for ever.
double HeadlessHost::limitTime(const Runtime& rt) const {
    const double scriptTime = static_cast<double>(reads_) * options_.step;
    if (rt.demo == nullptr || rt.demo->mode != Demo::Mode::replay) return scriptTime;
    const double recorded = static_cast<double>(rt.demo->lastClock) - rt.clock.startSecondsSinceMidnight;
    return std::max(recorded, static_cast<double>(reads_) * kMinStep);
}

void HeadlessHost::pump(HostCore& core) {
    ++reads_;
    // Products, not running sums: the clocks do not drift over millions of reads.
    const double scriptNow = static_cast<double>(reads_) * options_.step;

    // The music is heard up to now before this step's events: a pause (or the help or the
    // options menu over one) then stops it where the straight run would be, and the WAV
    // goes on from the same sample once resumed. The game's time: the core leaves out the
    // paused steps.
    renderUntil(core, core.played());
    ScriptEvent event;
    const std::string* file = nullptr;
    while (nextDue(scriptNow, event, file)) {
        runEvent(core, event, *file);
        if (core.ended()) return;
    }
    renderUntil(core, core.played());

    if (limitTime(rt_) >= options_.maxTime) {
        if (options_.messages) std::fprintf(options_.messages, "zarn3d: virtual time limit of %g s reached\n", options_.maxTime);
        core.quit(3);
    } else if (options_.keepRunning && reads_ % kWatchInterval == 0 && !options_.keepRunning(options_.watchContext)) {
        core.quit(3);
    }
}

bool HeadlessHost::nextDue(double scriptNow, ScriptEvent& event, const std::string*& file) {
    static const std::string kNoFile;
    const std::deque<ScriptEvent>& events = options_.events;
    if (nextEvent_ < events.size()) {
        if (events[nextEvent_].time > scriptNow + kTimeSlack) return false;
        event = events[nextEvent_++];
        const bool named = event.action == ScriptAction::shot || event.action == ScriptAction::frame ||
                           event.action == ScriptAction::text;
        file = named ? &options_.files.at(event.file) : &kNoFile;
        return true;
    }
    if (!options_.script) return false;
    if (!haveStreamed_) haveStreamed_ = options_.script->next(streamed_);
    if (!haveStreamed_ || streamed_.time > scriptNow + kTimeSlack) return false;
    event = streamed_;
    file = &options_.script->file();
    haveStreamed_ = false;  // the next one is read once this one has run
    return true;
}

// Never inlined into pump, which runs at every read: pictures and texts are rare, and a wasm
// engine compiles pump for its faster tier sooner without them.
[[gnu::noinline]] void HeadlessHost::runEvent(HostCore& core, const ScriptEvent& event, const std::string& file) {
    const Page& visible = visiblePage(rt_.screen);
    switch (event.action) {
    case ScriptAction::key:
        core.gameKey(event.key);  // a full buffer drops it, as typing would
        break;
    case ScriptAction::pause:
        core.action(HostAction::pause);
        break;
    case ScriptAction::help:
        core.action(HostAction::help);
        break;
    case ScriptAction::options:
        core.action(HostAction::options);
        break;
    case ScriptAction::shot:
    case ScriptAction::frame:
    case ScriptAction::text: {
        Status written;
        if (event.action == ScriptAction::shot) {
            written = writePagePng(visible, file);
        } else if (event.action == ScriptAction::frame) {
            // What the window would show: the page as the calm takes it, what is over it.
            presentPage(core.shownPage(), shownViewMode(rt_.screen.mode, core.view()), core.pauseSignShown(), *picture_);
            written = writePicturePng(picture_->pixels.data(), picture_->width, picture_->height, file);
        } else {
            written = replaceFile(file, pageText(visible));
        }
        if (!written.ok()) {
            std::fprintf(stderr, "zarn3d: %s: cannot write the %s: %s\n", shownBytes(file).c_str(),
                         event.action == ScriptAction::text ? "text" : "picture", written.reason().c_str());
            outputFailed_ = true;
        }
        break;
    }
    case ScriptAction::quit:
        core.quit(0);
        break;
    }
}

void HeadlessHost::renderUntil(HostCore& core, double seconds) {
    const auto target = static_cast<std::uint64_t>(std::floor(seconds * kSampleRate));
    if (!wav_.stream.file || wavFailed_) {
        // Nobody hears or records these samples: the queue drains on time, unsynthesised.
        if (framesRendered_ < target) core.skipAudio(static_cast<std::size_t>(target - framesRendered_));
        framesRendered_ = std::max(framesRendered_, target);
        return;
    }
    while (framesRendered_ < target) {
        const auto frames = static_cast<std::size_t>(std::min<std::uint64_t>(target - framesRendered_, kScratchFrames));
        core.renderAudio(scratch_, frames);
        if (!wavAppend(wav_, scratch_, frames)) {
            wavFailed_ = true;
            outputFailed_ = true;
            std::fprintf(stderr, "zarn3d: %s: cannot write the WAV file\n", shownBytes(options_.wavPath).c_str());
        }
        framesRendered_ += frames;
    }
}

}  // namespace platform
