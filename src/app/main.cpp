// zarn3d: entry point; hands the command line to the session with the real time of day,
// the standard streams and, when built with them, the window host and the leaderboard's
// client (or the page's host).
#include "app/session.hpp"
#ifdef ZARN3D_HAVE_BOARD
#include "client/board_client.hpp"
#include "client/board_link.hpp"
#endif
#ifdef ZARN3D_HAVE_SDL
#include "platform/host/host_sdl.hpp"
#endif
#ifdef ZARN3D_HAVE_WEB
#include <cstdio>
#include <string_view>
#include <vector>

#include "app/options.hpp"
#include "platform/host/host_web.hpp"
#endif

int main(int argc, char** argv) {
    app::SessionIo io;
    io.wallClockStart = app::wallClockSecondsSinceMidnight();
#if defined(ZARN3D_HAVE_WEB)
    // The command line is the address's: nothing it gives may name a file or ask for the
    // headless host (which never yields: it would hold the tab until its run ended).
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    if (const platform::Status page = app::checkPageOptions(args); !page.ok()) {
        std::fprintf(stderr, "zarn3d: %s\n", page.reason().c_str());
        return 2;
    }
    io.makeWindowHost = &platform::makeWebHost;
    // The page's storage is the program's alone: a settings file it cannot read is set aside.
    io.unusableSettings = app::UnusableSettings::setAside;
    // The page runs on after main returns; its end is told to the page, which offers a new run.
    io.ended = &platform::webRunEnded;
    // kStillRunning: the page goes on with the run and hears of its end.
    return app::runCommandLine(argc, argv, io);
#else
#ifdef ZARN3D_HAVE_BOARD
    io.makeBoard = &client::makeBoard;
    io.fetchRun = &client::fetchDemo;
#endif
#ifdef ZARN3D_HAVE_SDL
    io.makeWindowHost = &platform::makeSdlHost;
    io.asksHowToWatch = true;
#endif
    return app::runCommandLine(argc, argv, io);
#endif
}
