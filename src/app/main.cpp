// zarn3d: entry point; reads the command line, chooses the host and runs the program.
// Exit status: 0 normal end or scripted quit, 1 no display or a start-up failure,
// 2 bad command line, key script or demo, 3 headless time limit reached, 4 a replay that
// does not match its demo.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <exception>
#include <memory>
#include <string>

#include "app/flow.hpp"
#include "app/game.hpp"
#include "app/options.hpp"
#include "app/settings.hpp"
#include "app/summary.hpp"
#include "platform/demo.hpp"
#include "platform/host.hpp"
#include "platform/host_headless.hpp"
#include "platform/keyscript.hpp"
#include "screens/screens.hpp"
#ifdef ZARN3D_HAVE_SDL
#include "platform/host_sdl.hpp"
#endif

namespace {

// Local time of day in seconds, for the clock of a windowed run.
double wallClockSecondsSinceMidnight() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    if (!localtime_r(&t, &local)) return platform::kDefaultStartSeconds;
    double seconds = std::chrono::duration<double>(now.time_since_epoch()).count();
    seconds -= std::floor(seconds);
    return local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + seconds;
}

}  // namespace

int main(int argc, char** argv) {
    app::RunFiles files;
    const app::ParseResult parsed = app::parseRunOptions(argc, argv, files);
    if (!parsed.ok()) {
        // A bad settings file is named in its message; only a bad command line shows the usage.
        const bool fromFile = !files.settingsPath.empty() && parsed.error.starts_with(files.settingsPath + ":");
        std::fprintf(stderr, "zarn3d: %s\n%s", parsed.error.c_str(), fromFile ? "" : app::usageText().c_str());
        return 2;
    }
    const app::Options& options = parsed.options;
    if (options.help) {
        std::fputs(app::usageText().c_str(), stdout);
        return 0;
    }
    if (options.version) {
        std::fputs(app::versionText().c_str(), stdout);
        return 0;
    }

    // The script is refused before anything runs.
    platform::KeyScript script;
    if (options.headless && !options.keysFile.empty()) {
        script = platform::loadKeyScript(options.keysFile);
        if (!script.ok()) {
            std::fprintf(stderr, "%s\n", script.error.c_str());
            return 2;
        }
    }

    // A demo is refused before anything runs, too.
    platform::Demo replay;
    const bool replaying = !options.replayFile.empty();
    if (replaying) {
        std::string error;
        if (!platform::loadDemo(options.replayFile, replay, error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 2;
        }
    }

    auto game = std::make_unique<app::Game>();
    app::applyOptions(options, *game, wallClockSecondsSinceMidnight());
    app::loadKeptTuning(options, files, *game);
    if (replaying) {
        // The demo's own start: its clock, its clock's fineness and, unless a score file is
        // named, its table, whose changes then stay in memory.
        game->rt.clock.startSecondsSinceMidnight = replay.startTime;
        game->rt.clock.fine = replay.fineClock;
        if (!options.scoresGiven) {
            for (std::size_t i = 0; i < 5; ++i) game->scores.highScores[i] = replay.scores[i];
            game->scores.load = false;
            game->scores.save = false;
        }
        replay.paced = !options.headless;
    }

    std::unique_ptr<platform::Host> host;
    platform::HeadlessHost* headless = nullptr;
    if (options.headless) {
        platform::HeadlessOptions h = app::headlessOptions(options);
        h.events = std::move(script.events);
        if (replaying) {
            h.startTime = replay.startTime;
            h.maxTime = 1e15;  // a replay ends with its demo
        }
        auto made = std::make_unique<platform::HeadlessHost>(game->rt, std::move(h));
        std::string error;
        if (!made->start(error)) {
            std::fprintf(stderr, "zarn3d: %s\n", error.c_str());
            return 1;
        }
        headless = made.get();
        host = std::move(made);
    } else {
#ifdef ZARN3D_HAVE_SDL
        // With no display the window host says so itself (and points to --headless).
        host = platform::makeSdlHost(game->rt, app::windowOptions(options));
        if (!host) return 1;
#else
        std::fprintf(stderr, "zarn3d: built without a window; use --headless\n");
        return 1;
#endif
    }
    game->rt.host = host.get();

    platform::Demo recording;
    const bool recordingOn = !options.recordFile.empty();
    if (recordingOn) {
        // The demo starts from the table the session starts from.
        if (game->scores.load) {
            screens::loadHighScores(game->rt, game->scores);
            game->scores.load = false;
        }
        std::string error;
        if (!platform::startRecording(recording, options.recordFile, game->rt.clock.startSecondsSinceMidnight,
                                      game->rt.clock.fine, game->scores.highScores, error)) {
            std::fprintf(stderr, "zarn3d: %s\n", error.c_str());
            return 1;
        }
        if (replaying) replay.recordTo = &recording;
    }
    game->rt.demo = replaying ? &replay : (recordingOn ? &recording : nullptr);

    int status = 0;
    bool endedByHost = false;
    bool demoRanOut = false;
    const auto wallStart = std::chrono::steady_clock::now();
    try {
        app::runProgram(*game);
    } catch (const platform::ProgramExit& exit) {
        status = exit.status;
        endedByHost = true;
    } catch (const platform::DemoExhausted&) {
        demoRanOut = true;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "zarn3d: %s\n", e.what());
        status = 1;
    }
    const double wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();

    if (replaying && !endedByHost) {
        const bool allUsed = replay.clockAt == replay.clocks.size() && replay.keyAt == replay.keys.size() &&
                             replay.seedAt == replay.seeds.size();
        if (demoRanOut && replay.endedByExit) {
            // The recorded session was ended by its host at this very point.
            status = replay.exitStatus;
            endedByHost = true;
        } else if (demoRanOut) {
            std::fprintf(stderr, "zarn3d: %s: the session went on past the end of the demo\n",
                         options.replayFile.c_str());
            status = 4;
        } else if (!allUsed || replay.endedByExit) {
            std::fprintf(stderr, "zarn3d: %s: the session ended before the demo did\n", options.replayFile.c_str());
            status = 4;
        }
    }
    if (recordingOn && !platform::finishRecording(recording, endedByHost ? status : -1)) {
        std::fprintf(stderr, "zarn3d: %s: the demo could not be written whole\n", options.recordFile.c_str());
        if (status == 0) status = 1;
    }
    if (replaying || recordingOn) {
        const float lastClock = replaying ? replay.lastClock : recording.clockValue;
        const double seconds = static_cast<double>(lastClock) - game->rt.clock.startSecondsSinceMidnight;
        const double fps = options.benchmark && wallSeconds > 0.0
                               ? static_cast<double>(game->record.framesDrawn) / wallSeconds
                               : -1.0;
        std::printf("%s\n", app::runSummary(*game, seconds, fps).c_str());
    }

    if (headless && !headless->finish()) {
        std::fprintf(stderr, "zarn3d: %s: the WAV file is incomplete\n", options.wavFile.c_str());
    }
    app::saveAtExit(options, files, host.get(), *game);
    // The window host plays rt.music from its own thread: it goes before the game.
    game->rt.host = nullptr;
    host.reset();
    return status;
}
