// The HTTP server: the API, the board page and the browser site on one address, with every
// resource a client can hold bounded (request and header sizes, connections, idle and slow
// clients) and a clean stop that finishes the requests in flight.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

#include "app/session.hpp"
#include "leaderboard/api.hpp"
#include "machine/result.hpp"

namespace leaderboard {

struct ServerOptions {
    std::string host = "127.0.0.1";
    int port = 8080;              // 0: any free port (the line on standard output names it)
    std::string database;         // a file, or a postgresql:// address; empty: the data folder's
    std::string site;             // the browser site served at /; empty: none
    int verifyWorkers = 0;        // 0: one per processor
    std::size_t verifyQueue = 256;
    int connections = 128;        // served at once; more wait in a queue of as many
    int clientSeconds = 5;        // the longest wait for a client's next bytes
    int storeConnections = 32;
    ApiLimits limits;
    // Two hours of the demo's clock and of frames at a thousand a second (a 4 MiB demo holds
    // about an hour and a half of play), and 20 s of real time: a replay runs at about 250
    // times the game's speed.
    app::ReplayBounds bounds{2 * 3600.0, 7200000, 20.0, 0};
};

// The default database: leaderboard.sqlite in the data folder (created, private).
platform::Result<std::string> defaultDatabase();

// Serves until SIGTERM or SIGINT; says "listening on http://H:P/" on out once it listens.
// Returns the exit status.
int serve(const ServerOptions& options, std::FILE* out);

}  // namespace leaderboard
