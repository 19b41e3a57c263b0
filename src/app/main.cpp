// zarn3d: entry point; hands the command line to the session with the real time of day,
// the standard streams and, when built with them, the window host and the leaderboard's
// client (or the page's host).
#include "app/session.hpp"
#ifdef ZARN3D_HAVE_WIN32
#include <string>
#include <vector>

#include "ports/windows/host_win32.hpp"
#endif
#ifdef ZARN3D_HAVE_BOARD
#include "client/board_client.hpp"
#include "client/board_link.hpp"
#endif
#ifdef ZARN3D_HAVE_SDL
#include "ports/sdl/host_sdl.hpp"
#endif
#ifdef ZARN3D_HAVE_WEB
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "app/options.hpp"
#include "app/settings.hpp"
#include "ports/web/host_web.hpp"

// The page's settings editor is the program's own: the text with key set to value, or with
// the lines setting key dropped when value is null. The result lives until the next call.
extern "C" const char* zarn3d_settings_edit(const char* text, const char* key, const char* value) {
    static std::string edited;
    edited = value != nullptr ? app::withSetting(text, key, value) : app::withoutSetting(text, key);
    return edited.c_str();
}

// The page's settings reader is the program's own too: the value the text gives key (on the
// last line setting it), or null when no line does. The result lives until the next call.
extern "C" const char* zarn3d_settings_value(const char* text, const char* key) {
    static std::string value;
    const app::SettingsText parsed = app::parseSettingsText(text, "");
    const app::SettingsEntry* last = nullptr;
    for (const app::SettingsEntry& e : parsed.entries) {
        if (e.key == key) last = &e;
    }
    if (last == nullptr) return nullptr;
    value = last->value;
    return value.c_str();
}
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
#elif defined(ZARN3D_HAVE_WIN32)
    (void)argc, (void)argv;  // Windows hands the words over in UTF-16: taken from there
    io.makeWindowHost = &platform::makeWin32Host;
    io.asksHowToWatch = true;
    platform::attachParentConsole();
    const std::vector<std::string> words = platform::utf8Arguments();
    std::vector<const char*> args;
    for (const std::string& w : words) args.push_back(w.c_str());
    return app::runCommandLine(static_cast<int>(args.size()), args.data(), io);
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
