// The session: host choice, demo record and replay, the run, the verdict and exit status.
#include "app/session.hpp"

#include <chrono>
#include <cmath>
#include <ctime>
#include <exception>
#include <string>
#include <utility>

#include "app/flow.hpp"
#include "app/game.hpp"
#include "app/options.hpp"
#include "app/settings.hpp"
#include "app/summary.hpp"
#include "platform/demo.hpp"
#include "platform/files.hpp"
#include "platform/host_headless.hpp"
#include "platform/keyscript.hpp"
#include "platform/random.hpp"
#include "screens/screens.hpp"

namespace app {

namespace {

// A replay takes the demo's own start: its clock, its clock's fineness and, unless a score
// file is named, its table, whose changes then stay in memory.
void startFromDemo(Game& g, const platform::Demo& replay, bool scoresGiven) {
    g.rt.clock.startSecondsSinceMidnight = replay.startTime;
    g.rt.clock.fine = replay.fineClock;
    if (replay.hasRandomState) platform::seedRandom(g.rt.random, replay.randomState);
    if (scoresGiven) return;
    for (std::size_t i = 0; i < 5; ++i) g.scores.highScores[i] = replay.scores[i];
    g.scores.load = false;
    g.scores.save = false;
}

// What ended the run.
struct RunEnd {
    int status = status::ok;
    bool endedByHost = false;  // the host ended it (window closed, scripted quit, time limit)
    bool demoRanOut = false;   // the replay went past the end of its demo
};

RunEnd run(Game& g, SessionIo& io) {
    RunEnd end;
    try {
        runProgram(g);
    } catch (const platform::ProgramExit& exit) {
        end.status = exit.status;
        end.endedByHost = true;
    } catch (const platform::DemoExhausted&) {
        end.demoRanOut = true;
    } catch (const std::exception& e) {
        std::fprintf(io.err, "zarn3d: %s\n", e.what());
        end.status = status::startFailed;
    }
    return end;
}

// The verdict on a replay the host did not end: it must end where its demo ends, having
// used every recorded value.
void judgeReplay(const platform::Demo& replay, const std::string& file, RunEnd& end, SessionIo& io) {
    if (end.endedByHost) return;
    const bool allUsed = platform::demoUsedUp(replay);
    if (end.demoRanOut && replay.endedByExit) {
        // The recorded session was ended by its host at this very point.
        end.status = replay.exitStatus;
        end.endedByHost = true;
    } else if (end.demoRanOut) {
        std::fprintf(io.err, "zarn3d: %s: the session went on past the end of the demo\n",
                     platform::shownBytes(file).c_str());
        end.status = status::replayDiffers;
    } else if (!allUsed || replay.endedByExit) {
        std::fprintf(io.err, "zarn3d: %s: the session ended before the demo did\n", platform::shownBytes(file).c_str());
        end.status = status::replayDiffers;
    }
}

}  // namespace

double wallClockSecondsSinceMidnight() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    if (!localtime_r(&t, &local)) return platform::kDefaultStartSeconds;
    double seconds = std::chrono::duration<double>(now.time_since_epoch()).count();
    seconds -= std::floor(seconds);
    return local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + seconds;
}

int runCommandLine(int argc, const char* const* argv, SessionIo& io) {
    RunFiles files;
    const ParseResult parsed = parseRunOptions(argc, argv, files);
    if (!parsed.ok()) {
        // A bad settings file is named in its message; only a bad command line shows the usage.
        const bool fromFile = !files.settingsPath.empty() &&
                              parsed.error.starts_with(platform::shownBytes(files.settingsPath) + ":");
        std::fprintf(io.err, "zarn3d: %s\n%s", parsed.error.c_str(), fromFile ? "" : usageText().c_str());
        return status::badInput;
    }
    if (parsed.options.help) {
        std::fputs(usageText().c_str(), io.out);
        return status::ok;
    }
    if (parsed.options.version) {
        std::fputs(versionText().c_str(), io.out);
        return status::ok;
    }
    return runSession(parsed.options, files, io);
}

int runSession(const Options& options, RunFiles& files, SessionIo& io) {
    // The script is refused before anything runs.
    std::shared_ptr<platform::ScriptStream> script;
    if (options.headless && !options.keysFile.empty()) {
        script = std::make_shared<platform::ScriptStream>();
        std::string error;
        if (!script->open(options.keysFile, error)) {
            std::fprintf(io.err, "%s\n", error.c_str());
            return status::badInput;
        }
    }

    // A demo is refused before anything runs, too.
    platform::Demo replay;
    const bool replaying = !options.replayFile.empty();
    if (replaying) {
        std::string error;
        if (!platform::loadDemo(options.replayFile, replay, error)) {
            std::fprintf(io.err, "%s\n", error.c_str());
            return status::badInput;
        }
    }

    auto game = std::make_unique<Game>();
    Game& g = *game;
    applyOptions(options, g, io.wallClockStart);
    loadKeptTuning(options, files, g);
    if (replaying) startFromDemo(g, replay, options.scoresGiven);

    // What the player changes with host keys is written back when the host says so (the
    // page, which may be closed mid-game) and at the end of the run.
    struct HostSettings {
        RunFiles* files;
        platform::Host* host;
    } hostSettings{&files, nullptr};
    std::unique_ptr<platform::Host> host;
    platform::HeadlessHost* headless = nullptr;
    if (options.headless) {
        platform::HeadlessOptions h = headlessOptions(options);
        h.script = std::move(script);
        if (replaying) h.startTime = replay.startTime;
        auto made = std::make_unique<platform::HeadlessHost>(g.rt, std::move(h));
        std::string error;
        if (!made->start(error)) {
            std::fprintf(io.err, "zarn3d: %s\n", error.c_str());
            return status::startFailed;
        }
        headless = made.get();
        host = std::move(made);
    } else if (io.makeWindowHost) {
        // With no display the window host says so itself (and points to --headless).
        host = io.makeWindowHost(g.rt, windowOptions(options));
        if (!host) return status::startFailed;
        hostSettings.host = host.get();
        host->listenForState(
            [](void* context) {
                auto* s = static_cast<HostSettings*>(context);
                saveHostSettings(*s->files, *s->host);
            },
            &hostSettings);
    } else {
        std::fprintf(io.err, "zarn3d: built without a window; use --headless\n");
        return status::startFailed;
    }
    g.rt.host = host.get();

    platform::Demo recording;
    const bool recordingOn = !options.recordFile.empty();
    if (recordingOn) {
        // The demo starts from the table the session starts from.
        if (g.scores.load) {
            screens::loadHighScores(g.rt, g.scores);
            g.scores.load = false;
        }
        std::string error;
        if (!platform::startRecording(recording, options.recordFile, g.rt.clock.startSecondsSinceMidnight,
                                      g.rt.clock.fine, g.scores.highScores, g.rt.random.seed, error)) {
            std::fprintf(io.err, "zarn3d: %s\n", error.c_str());
            g.rt.host = nullptr;
            return status::startFailed;
        }
        if (replaying) replay.recordTo = &recording;
    }
    g.rt.demo = replaying ? &replay : (recordingOn ? &recording : nullptr);

    const auto wallStart = std::chrono::steady_clock::now();
    RunEnd end = run(g, io);
    const double wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();

    if (replaying) judgeReplay(replay, options.replayFile, end, io);
    if (recordingOn && !platform::finishRecording(recording, end.endedByHost ? end.status : -1)) {
        std::fprintf(io.err, "zarn3d: %s: the demo could not be written whole\n",
                     platform::shownBytes(options.recordFile).c_str());
        if (end.status == status::ok) end.status = status::startFailed;
    }
    if (replaying || recordingOn) {
        const float lastClock = replaying ? replay.lastClock : recording.clockValue;
        const bool clockRead = replaying ? replay.clockSeen : recording.clockSeen;
        const double seconds = clockRead ? static_cast<double>(lastClock) - g.rt.clock.startSecondsSinceMidnight : 0.0;
        const double fps = options.benchmark && wallSeconds > 0.0
                               ? static_cast<double>(g.record.framesDrawn) / wallSeconds
                               : -1.0;
        std::fprintf(io.out, "%s\n", runSummary(g, seconds, fps).c_str());
    }

    if (headless && !headless->finish()) {
        std::fprintf(io.err, "zarn3d: %s: the WAV file is incomplete\n", platform::shownBytes(options.wavFile).c_str());
    }
    // A picture, text dump or WAV file that could not be written fails the run, as a demo does.
    if (headless && headless->outputFailed() && end.status == status::ok) end.status = status::startFailed;
    saveAtExit(options, files, host.get(), g);
    // The window host plays rt.music from its own thread: it goes before the game.
    g.rt.host = nullptr;
    host.reset();
    return end.status;
}

}  // namespace app
