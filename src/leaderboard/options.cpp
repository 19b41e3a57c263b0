// The command line: each option's name, its value's range and its words in --help.
#include "leaderboard/options.hpp"

#include <charconv>
#include <filesystem>
#include <string_view>

namespace leaderboard {

namespace {

// Turns the command line into server options, or into a one-line failure at the first argument it
// cannot accept. The parser walks the arguments once: --help and --version stand alone, and every
// other option takes the next argument as its value. Numeric values pass through one range check
// before they are stored, and options that are not given keep their defaults. A later option
// overwrites an earlier one of the same name.
bool number(std::string_view text, double least, double most, double& out) {
    if (text.empty()) return false;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    // The whole text must be consumed, so "80x" fails although 80 was read. The comparisons also
    // turn away "inf" and "nan", which from_chars accepts; a form such as "1e3" passes as 1000.
    return ec == std::errc() && end == text.data() + text.size() && out >= least && out <= most;
}

}  // namespace

std::string usage() {
    return "Usage: zarn3d-leaderboard [OPTION]...\n"
           "The zarn3d leaderboard: takes runs as demos, replays each in the game's own core to\n"
           "compute its score, and serves the board, its page and the browser game.\n"
           "\n"
           "  --host H               address to listen on (default 127.0.0.1)\n"
           "  --port P               port to listen on, 0 for any free one (default 8080)\n"
           "  --database FILE|URL    an SQLite file, or postgresql://... for a PostgreSQL\n"
           "                         database several servers may share (default\n"
           "                         leaderboard.sqlite in the data folder)\n"
           "  --site DIR             the browser build served at / (default the built site)\n"
           "  --workers N            runs verified at once (default one per processor)\n"
           "  --connections N        connections served at once (default 128)\n"
           "  --client-timeout S     seconds a client may keep the server waiting (default 5)\n"
           "  --replay-seconds S     real seconds one run's replay may take (default 20)\n"
           "  --session-lifetime S   seconds a session may be used (default 21600)\n"
           "  --session-rate N       new sessions a minute per client address (default 20)\n"
           "  --run-rate N           runs a minute per client address (default 20)\n"
           "  --help                 show this help and exit\n"
           "  --version              show the version and exit\n"
           "\n"
           "Once it listens it prints one line, \"listening on http://H:P/\"; SIGTERM or SIGINT\n"
           "stops it after the requests in flight are answered.\n"
           "\n"
           "Seeds: a session's game 1 is played with the session's seed; game K > 1 with\n"
           "  h = seed ^ (K * 0x9E3779B9); h ^= h >> 16; h *= 0x85EBCA6B; h ^= h >> 13;\n"
           "  h *= 0xC2B2AE35; h ^= h >> 16; seed_K = h & 0xFFFFFF   (32-bit arithmetic)\n";
}

platform::Result<CommandLine> parseCommandLine(int argc, const char* const* argv, const std::string& defaultSite) {
    CommandLine c;
    // The built site when there is one; without, the server serves the board alone.
    std::error_code ec;
    // The overload with an error code returns false instead of throwing when the folder cannot be
    // examined. Only this default is checked here; a folder given with --site is stored as it is.
    if (!defaultSite.empty() && std::filesystem::is_directory(defaultSite, ec)) c.server.site = defaultSite;
    ServerOptions& s = c.server;
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        if (a == "--help" || a == "-h") {
            // Parsing goes on after a flag, so a bad option later in the line still fails even
            // when help was asked for.
            c.help = true;
            continue;
        }
        if (a == "--version") {
            c.version = true;
            continue;
        }
        // Names are compared only further down, so a last argument without a value ends here
        // whether it is known or not; hence the message names both causes.
        if (i + 1 >= argc) return platform::failure("unknown option or missing value: " + std::string(a));
        // The next argument is taken whatever it looks like: "--host --port" makes "--port" the
        // host.
        const std::string_view v = argv[++i];
        double n = 0;
        // Reads v and fills n, so each numeric branch must call it before using n. The limits are
        // printed as whole numbers, which fits because each one passed below is whole.
        const auto need = [&](double least, double most) -> platform::Status {
            if (!number(v, least, most, n))
                return platform::failure(std::string(a) + ": " + std::string(v) + " is not a number from " +
                                         std::to_string(static_cast<long long>(least)) + " to " +
                                         std::to_string(static_cast<long long>(most)));
            return {};
        };
        if (a == "--host") s.host = v;
        else if (a == "--database") s.database = v;
        else if (a == "--site") s.site = v;
        else if (a == "--port") { ZARN3D_TRY(need(0, 65535)); s.port = static_cast<int>(n); }
        else if (a == "--workers") { ZARN3D_TRY(need(1, 1024)); s.verifyWorkers = static_cast<int>(n); }
        else if (a == "--connections") { ZARN3D_TRY(need(1, 4096)); s.connections = static_cast<int>(n); }
        else if (a == "--client-timeout") { ZARN3D_TRY(need(1, 600)); s.clientSeconds = static_cast<int>(n); }
        else if (a == "--replay-seconds") { ZARN3D_TRY(need(1, 600)); s.bounds.maxWallSeconds = n; }
        else if (a == "--session-lifetime") { ZARN3D_TRY(need(1, 30 * 86400)); s.limits.sessionSeconds = n; }
        else if (a == "--session-rate") { ZARN3D_TRY(need(1, 1e6)); s.limits.sessionsPerMinute = n; s.limits.sessionBurst = n; }
        else if (a == "--run-rate") { ZARN3D_TRY(need(1, 1e6)); s.limits.runsPerMinute = n; s.limits.runBurst = n; }
        else return platform::failure("unknown option: " + std::string(a));
    }
    // Reached with an empty host when --host is given an empty argument.
    if (s.host.empty()) return platform::failure("--host: an address is needed");
    return c;
}

}  // namespace leaderboard
