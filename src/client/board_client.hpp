// The leaderboard's API as the game uses it: a session taken, a run sent and the answer in the
// words the game shows, and the runs kept in the data folder while the board cannot be
// reached. Each call waits for the network: callers run them off the game's thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "machine/result.hpp"

namespace client {

struct BoardSession {
    std::string id;
    std::uint32_t seed = 0;
    std::string expires;  // "2027-01-04T21:30:00Z", as the board gives it
};

// A run to send: game `game` of the session, its demo as recorded to that game's end.
struct BoardRun {
    std::string board;  // the board's address
    std::string session;
    std::string expires;  // the session's end, as the board gave it
    std::uint64_t game = 1;
    std::string name;
    std::string demo;
};

struct BoardVerdict {
    enum class Kind {
        entered,  // on the board: rank of `of`
        refused,  // the board's refusal, in its words (reason) and its machine word (code)
        offline,  // no answer the board gives: the run may be sent again
    };
    Kind kind = Kind::offline;
    std::int64_t rank = 0;
    std::int64_t of = 0;
    std::int64_t score = 0;
    std::string reason;
    std::string code;
};

// The board's address for an API path: "http://h:p/x" and "/api/sessions" give
// "http://h:p/x/api/sessions".
std::string apiAddress(std::string_view board, std::string_view path);

// POST /api/sessions. Fails with the reason when no session came.
platform::Result<BoardSession> takeSession(const std::string& board, const std::atomic<bool>* cancel = nullptr);

// POST /api/runs; the answer as a verdict. cancel set: given up at once (as offline).
BoardVerdict sendRun(const BoardRun& run, const std::atomic<bool>* cancel = nullptr);

// What the game shows: "rank 12 of 340", "not entered: REASON" or, for a run it keeps,
// "offline: kept, sent at the next start".
std::string verdictNotice(const BoardVerdict& verdict);

// True when a refusal means the run can never be entered, so a kept copy is dropped; false
// for a refusal that may pass later (the board busy, or limiting the rate).
bool refusalIsFinal(const BoardVerdict& verdict);

// --- the runs kept while the board could not be reached ------------------------------
constexpr std::string_view kKeptRunsFile = "board-runs.json";
// The most runs kept; an older one goes when a newer one would pass it.
constexpr std::size_t kMaxKeptRuns = 8;

// Adds the run to the file (made, with its folder, when missing) through the safe files.
platform::Status keepRun(const std::string& path, const BoardRun& run);
// The kept runs; none when the file is missing. A file that does not read as kept runs fails.
platform::Result<std::vector<BoardRun>> keptRuns(const std::string& path);
// Whether the session's end (as the board gave it) has passed; an end that does not read
// counts as passed.
bool sessionExpired(const std::string& expires);
// Takes the run (the same board, session and game) out of the file.
platform::Status forgetRun(const std::string& path, const BoardRun& run);

// A demo from a file or a run's address on a board (http:// or https://), at most maxBytes.
platform::Result<std::string> fetchDemo(const std::string& source, std::size_t maxBytes);

}  // namespace client
