// zarn3d-leaderboard: the board server's entry point.
#include <cstdio>

#include "app/version.hpp"
#include "leaderboard/options.hpp"
#include "leaderboard/server.hpp"

#ifndef ZARN3D_SITE_DIR
// Parses the command line, then prints an error, the help or the version, or hands over to
// serve(), whose result becomes the exit code.
#define ZARN3D_SITE_DIR ""
#endif

int main(int argc, char** argv) {
    const platform::Result<leaderboard::CommandLine> parsed = leaderboard::parseCommandLine(argc, argv, ZARN3D_SITE_DIR);
    if (!parsed.ok()) {
        // Errors go to stderr with exit code 2, while requested help goes to stdout with 0.
        std::fprintf(stderr, "zarn3d-leaderboard: %s\n%s", parsed.reason().c_str(), leaderboard::usage().c_str());
        return 2;
    }
    if (parsed.value().help) {
        std::fputs(leaderboard::usage().c_str(), stdout);
        return 0;
    }
    if (parsed.value().version) {
        // Printed by its length, since a string view need not end in a null character.
        std::printf("zarn3d-leaderboard %.*s\n", static_cast<int>(platform::kVersion.size()), platform::kVersion.data());
        return 0;
    }
    return leaderboard::serve(parsed.value().server, stdout);
}
