// The board's API and page as functions of a request's parts, apart from any socket: the
// HTTP server calls them, and so do the fuzz target and the tests.
//   POST /api/sessions                          a session and the seed its games use
//   POST /api/runs?session=S&game=K&name=NAME   a demo, verified and placed on the board
//   GET  /api/board?limit=N&offset=M[&since=DAYS]
//   GET  /api/runs/ID, /api/runs/ID/demo, /api/health
//   GET  /board[?view=week]                     the board as a page
// Errors are {"error": words a player reads, "reason": a machine word} with a 4xx status.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/board_rules.hpp"
#include "leaderboard/rate.hpp"
#include "leaderboard/store.hpp"
#include "leaderboard/verify.hpp"

namespace leaderboard {

// The largest demo taken (a minute of play is about 46 KB).
constexpr std::size_t kMaxDemoBytes = 4u << 20;
constexpr std::size_t kMaxNameLength = app::kMaxPlayerName;
constexpr std::int64_t kMaxBoardLimit = 100;
constexpr std::int64_t kMaxBoardOffset = 1000000;
constexpr std::int64_t kMaxSinceDays = 36500;

struct ApiLimits {
    double sessionSeconds = 6 * 3600.0;  // a session's life
    double sessionsPerMinute = 20.0;     // per client address
    double sessionBurst = 10.0;
    double runsPerMinute = 20.0;
    double runBurst = 10.0;
};

struct Reply {
    int status = 200;
    std::string body;
    std::string type = "application/json";
    std::vector<std::pair<std::string, std::string>> headers;
};

using Query = std::multimap<std::string, std::string>;

class Api {
public:
    Api(Store& store, Verifier& verifier, ApiLimits limits);

    Reply health();
    Reply newSession(const std::string& address);
    Reply postRun(const Query& query, std::string_view contentType, std::string_view body, const std::string& address);
    Reply board(const Query& query, std::string_view ifNoneMatch);
    Reply run(const std::string& id);
    Reply demo(const std::string& id);
    Reply boardPage(const Query& query, std::string_view ifNoneMatch);

    // An error reply: {"error": words, "reason": code}.
    static Reply error(int status, std::string_view words, std::string_view code);

private:
    // A board slice's reply (JSON or the page), made once per version of the board.
    Reply cached(const std::string& key, std::string_view ifNoneMatch, const std::function<Reply(std::int64_t version)>& make);

    Store& store_;
    Verifier& verifier_;
    ApiLimits limits_;
    RateLimit sessionRate_;
    RateLimit runRate_;
    std::mutex cacheMutex_;
    std::int64_t cacheVersion_ = -1;
    std::map<std::string, Reply> cache_;
};

// "2027-01-04T15:30:00Z" for milliseconds since 1970.
std::string isoDate(std::int64_t milliseconds);
// Text for HTML: & < > " ' as references.
std::string escapeHtml(std::string_view text);
// The board page (its rows already ranked); week: the recent view.
std::string renderBoardPage(const BoardSlice& slice, bool week);

}  // namespace leaderboard
