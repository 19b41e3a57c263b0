// zarn3d: entry point; reads the command line, chooses the host and runs the program.
// Exit status: 0 normal end or scripted quit, 1 no display or a start-up failure,
// 2 bad command line or key script, 3 headless time limit reached.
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
#include "platform/host.hpp"
#include "platform/host_headless.hpp"
#include "platform/keyscript.hpp"
#ifdef ZARN3D_HAVE_SDL
#include "platform/host_sdl.hpp"
#endif

namespace {

// Local time of day in seconds, for the clock of a windowed run.
double wallClockSecondsSinceMidnight() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    if (!localtime_r(&t, &local)) return 43200.0;
    double seconds = std::chrono::duration<double>(now.time_since_epoch()).count();
    seconds -= std::floor(seconds);
    return local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + seconds;
}

}  // namespace

int main(int argc, char** argv) {
    const app::ParseResult parsed = app::parseOptions(argc, argv);
    if (!parsed.ok()) {
        std::fprintf(stderr, "zarn3d: %s\n%s", parsed.error.c_str(), app::usageText().c_str());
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

    auto game = std::make_unique<app::Game>();
    app::applyOptions(options, *game, wallClockSecondsSinceMidnight());

    std::unique_ptr<platform::Host> host;
    platform::HeadlessHost* headless = nullptr;
    if (options.headless) {
        platform::HeadlessOptions h = app::headlessOptions(options);
        h.events = std::move(script.events);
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

    int status = 0;
    try {
        app::runProgram(*game);
    } catch (const platform::ProgramExit& exit) {
        status = exit.status;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "zarn3d: %s\n", e.what());
        status = 1;
    }

    if (headless && !headless->finish()) {
        std::fprintf(stderr, "zarn3d: %s: the WAV file is incomplete\n", options.wavFile.c_str());
    }
    // The window host plays rt.music from its own thread: it goes before the game.
    game->rt.host = nullptr;
    host.reset();
    return status;
}
