// The headless host: virtual clock, key script, music rendered on virtual time.
#include "platform/host_headless.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "platform/demo.hpp"
#include "platform/files.hpp"
#include "platform/png.hpp"
#include "platform/runtime.hpp"
#include "platform/text.hpp"

namespace platform {

namespace {
// Script times are decimal; the clock is a multiple of the step. A little slack keeps
// an event from slipping to the next read when the product rounds just below it.
constexpr double kTimeSlack = 1e-9;
}  // namespace

HeadlessHost::HeadlessHost(Runtime& rt, HeadlessOptions options)
    : options_(std::move(options)), picture_(std::make_unique<Picture>()) {
    rt.clock.startSecondsSinceMidnight = options_.startTime;
    synth_.sampleRate = kSampleRate;
    synth_.volume = static_cast<float>(std::clamp(options_.volume, 0, 100)) / 100.0f;
    synth_.muted = options_.mute;
}

HeadlessHost::~HeadlessHost() { finish(); }

bool HeadlessHost::start(std::string& error) {
    if (options_.wavPath.empty()) return true;
    if (!wavOpen(wav_, options_.wavPath, kSampleRate)) {
        error = shownBytes(options_.wavPath) + ": cannot create the WAV file: " + wav_.why;
        return false;
    }
    return true;
}

bool HeadlessHost::finish() {
    if (!wav_.stream.file) return !wavFailed_;
    if (!wavClose(wav_)) wavFailed_ = true;
    if (wavFailed_) outputFailed_ = true;
    return !wavFailed_;
}

double HeadlessHost::elapsed() { return now_; }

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

void HeadlessHost::service(Runtime& rt, bool) {
    do {
        ++reads_;
        if (paused_) ++pausedSteps_;
        // Products, not running sums: the clocks do not drift over millions of reads.
        const double scriptNow = static_cast<double>(reads_) * options_.step;
        now_ = static_cast<double>(reads_ - pausedSteps_) * options_.step;

        const std::deque<ScriptEvent>& events = options_.events;
        while (nextEvent_ < events.size() && events[nextEvent_].time <= scriptNow + kTimeSlack) {
            runEvent(rt, events[nextEvent_++]);
        }

        renderUntil(rt, now_);

        if (limitTime(rt) >= options_.maxTime) {
            std::fprintf(stderr, "zarn3d: virtual time limit of %g s reached\n", options_.maxTime);
            throw ProgramExit{3};
        }
    } while (paused_);
}

void HeadlessHost::runEvent(Runtime& rt, const ScriptEvent& event) {
    const Page& visible = visiblePage(rt.screen);
    switch (event.action) {
    case ScriptAction::key:
        if (paused_) {
            paused_ = false;  // a key resumes and goes no further
        } else {
            pushKey(rt.keys, event.key);  // a full buffer drops it, as typing would
        }
        break;
    case ScriptAction::pause:
        paused_ = !paused_;
        break;
    case ScriptAction::shot:
    case ScriptAction::frame:
    case ScriptAction::text: {
        const std::string& file = options_.files.at(event.file);
        std::string why;
        bool written = false;
        if (event.action == ScriptAction::shot) {
            written = writePagePng(visible, file, why);
        } else if (event.action == ScriptAction::frame) {
            presentPage(visible, shownViewMode(rt.screen.mode, options_.view), false, *picture_);
            written = writePicturePng(picture_->pixels.data(), picture_->width, picture_->height, file, why);
        } else {
            written = replaceFile(file, pageText(visible), why);
        }
        if (!written) {
            std::fprintf(stderr, "zarn3d: %s: cannot write the %s: %s\n", shownBytes(file).c_str(),
                         event.action == ScriptAction::text ? "text" : "picture", why.c_str());
            outputFailed_ = true;
        }
        break;
    }
    case ScriptAction::quit:
        throw ProgramExit{0};
    }
}

void HeadlessHost::renderUntil(Runtime& rt, double seconds) {
    const auto target = static_cast<std::uint64_t>(std::floor(seconds * kSampleRate));
    if (!wav_.stream.file || wavFailed_) {
        // Nobody hears or records these samples: the queue drains on time, unsynthesised.
        if (framesRendered_ < target) skipAudio(rt.music, synth_, static_cast<std::size_t>(target - framesRendered_));
        framesRendered_ = std::max(framesRendered_, target);
        return;
    }
    while (framesRendered_ < target) {
        const auto frames = static_cast<std::size_t>(std::min<std::uint64_t>(target - framesRendered_, kScratchFrames));
        renderAudio(rt.music, synth_, scratch_, frames);
        if (!wavAppend(wav_, scratch_, frames)) {
            wavFailed_ = true;
            outputFailed_ = true;
            std::fprintf(stderr, "zarn3d: %s: cannot write the WAV file\n", shownBytes(options_.wavPath).c_str());
        }
        framesRendered_ += frames;
    }
}

}  // namespace platform
