// zarn3d: entry point; hands the command line to the session with the real time of day,
// the standard streams and, when built with one, the window host.
#include "app/session.hpp"
#ifdef ZARN3D_HAVE_SDL
#include "platform/host_sdl.hpp"
#endif

int main(int argc, char** argv) {
    app::SessionIo io;
    io.wallClockStart = app::wallClockSecondsSinceMidnight();
#ifdef ZARN3D_HAVE_SDL
    io.makeWindowHost = &platform::makeSdlHost;
#endif
    return app::runCommandLine(argc, argv, io);
}
