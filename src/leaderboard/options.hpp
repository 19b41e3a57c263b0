// The server's command line.
#pragma once

#include <string>

#include "leaderboard/server.hpp"
#include "machine/result.hpp"

namespace leaderboard {

struct CommandLine {
    ServerOptions server;
    bool help = false;
    bool version = false;
};

// argv[0] is the program's name. Fails with one line saying what is wrong.
platform::Result<CommandLine> parseCommandLine(int argc, const char* const* argv, const std::string& defaultSite);
std::string usage();

}  // namespace leaderboard
