// Sessions, runs sent and their answers, the kept runs' file, and demos fetched to watch.
#include "client/board_client.hpp"

#include <ctime>

#include <nlohmann/json.hpp>

#include "app/board_play.hpp"
#include "app/board_rules.hpp"
#include "client/http.hpp"
#include "files/files.hpp"

namespace client {

namespace {

using nlohmann::json;

// Talks to a leaderboard over HTTP and keeps on disk the runs still to be sent. takeSession
// obtains an id and a seed, sendRun posts a run's demo under such an id and sorts the answer into
// a verdict, and refusalIsFinal and sessionExpired tell whether sending again has a point. keepRun
// and forgetRun both change one JSON file through editKept, and keptRuns reads it back. fetchDemo
// stands apart and gets a demo's bytes from a board or a local file.
constexpr std::string_view kNotABoard = "the server's answer is not a leaderboard's";
// The kept runs' file: every run's demo at its largest, escaped.
constexpr std::uintmax_t kMaxKeptBytes = kMaxKeptRuns * (2 * app::kMaxBoardDemoBytes + 4096);

// The JSON object of an answer; null when it is none.
json answerJson(const HttpAnswer& a) {
    // With exceptions off, a malformed body parses to a discarded value, which is no object and so
    // becomes null; callers need only test is_object.
    json j = json::parse(a.body, nullptr, false);
    return j.is_object() ? j : json(nullptr);
}

// Board, session and game together identify a run. Name and demo are not compared, so keeping the
// same game again under another name replaces its entry.
bool sameRun(const json& j, const BoardRun& run) {
    return j.is_object() && j.value("board", "") == run.board && j.value("session", "") == run.session &&
           j.value("game", std::uint64_t{0}) == run.game;
}

// The keys must match those that sameRun compares and keptRuns reads back.
json runJson(const BoardRun& run) {
    return json{{"board", run.board}, {"session", run.session}, {"expires", run.expires},
                {"game", run.game},   {"name", run.name},       {"demo", run.demo}};
}

// The kept runs' list from the file's text; an empty list for an empty text.
platform::Result<json> keptList(const std::string& text) {
    if (text.empty()) return json::array();
    json j = json::parse(text, nullptr, false);
    // Broken JSON fails here too. It must not pass for an empty list, or the next edit would
    // overwrite the whole file.
    if (!j.is_object() || !j.contains("runs") || !j["runs"].is_array())
        return platform::failure("the kept runs' file does not read as kept runs");
    return j["runs"];
}

std::string keptText(const json& runs) { return json{{"runs", runs}}.dump() + "\n"; }

}  // namespace

// The paths given here start with a slash, so the base loses its own: "board//" and "/api/runs"
// give "board/api/runs".
std::string apiAddress(std::string_view board, std::string_view path) {
    std::string_view base = board;
    while (base.ends_with('/')) base.remove_suffix(1);
    std::string s(base);
    s.append(path);
    return s;
}

platform::Result<BoardSession> takeSession(const std::string& board, const std::atomic<bool>* cancel) {
    HttpLimits limits;
    limits.totalMs = 10000;
    limits.cancel = cancel;
    const platform::Result<HttpAnswer> got =
        httpRequest(apiAddress(board, "/api/sessions"), "POST", "", "application/octet-stream", limits);
    ZARN3D_TRY(got);
    const json j = answerJson(got.value());
    // The status is judged before the fields, so that the board's own error text reaches the
    // player when it sent one.
    if (got.value().status != 201) {
        if (j.is_object() && j.contains("error") && j["error"].is_string())
            return platform::failure("the board gave no session: " + j["error"].get<std::string>());
        return platform::failure(std::string(kNotABoard) + " (HTTP " + std::to_string(got.value().status) + ")");
    }
    // An unsigned test turns away negative and fractional seeds, and the bound of 16777215 means
    // the narrowing to 32 bits below loses nothing.
    const bool whole = j.is_object() && j.contains("session") && j["session"].is_string() && j.contains("seed") &&
                       j["seed"].is_number_unsigned() && j["seed"].get<std::uint64_t>() <= 0xFFFFFFu;
    if (!whole) return platform::failure(std::string(kNotABoard));
    BoardSession s;
    s.id = j["session"].get<std::string>();
    s.seed = j["seed"].get<std::uint32_t>();
    if (j.contains("expires") && j["expires"].is_string()) s.expires = j["expires"].get<std::string>();
    // The id must be 1 to 64 ASCII letters and digits; anything else counts as an answer no board
    // gives.
    const bool plainId = !s.id.empty() && s.id.size() <= 64 &&
                         s.id.find_first_not_of("0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ") ==
                             std::string::npos;
    if (!plainId) return platform::failure(std::string(kNotABoard));
    return s;
}

// The demo alone is the request's body; session, game and name travel in the query. The kind is
// set only for an entered or refused run, and every other outcome leaves it as BoardVerdict starts
// it, with a reason.
BoardVerdict sendRun(const BoardRun& run, const std::atomic<bool>* cancel) {
    BoardVerdict v;
    const std::string address = apiAddress(run.board, "/api/runs?session=" + urlEncoded(run.session) +
                                                          "&game=" + std::to_string(run.game) + "&name=" + urlEncoded(run.name));
    HttpLimits limits;
    limits.totalMs = 60000;  // the board replays the run before it answers
    limits.cancel = cancel;
    const platform::Result<HttpAnswer> got = httpRequest(address, "POST", run.demo, "application/octet-stream", limits);
    if (!got.ok()) {
        v.reason = got.reason();
        return v;
    }
    const json j = answerJson(got.value());
    const long status = got.value().status;
    // Rank and total must both be there: a 201 without them falls through to the end and is not
    // taken as entered. The score is optional.
    if (status == 201 && j.is_object() && j.contains("rank") && j["rank"].is_number_integer() && j.contains("of") &&
        j["of"].is_number_integer()) {
        v.kind = BoardVerdict::Kind::entered;
        v.rank = j["rank"].get<std::int64_t>();
        v.of = j["of"].get<std::int64_t>();
        if (j.contains("score") && j["score"].is_number_integer()) v.score = j["score"].get<std::int64_t>();
        return v;
    }
    // A 4xx counts as a refusal only with a JSON error text. A bare 404 page from some other
    // server falls through, so the run is not given up for it.
    if (status >= 400 && status < 500 && j.is_object() && j.contains("error") && j["error"].is_string()) {
        v.kind = BoardVerdict::Kind::refused;
        v.reason = j["error"].get<std::string>();
        if (j.contains("reason") && j["reason"].is_string()) v.code = j["reason"].get<std::string>();
        // Set after the body's own code and over it, so that refusalIsFinal treats a 429 as
        // temporary whatever the body says.
        if (status == 429) v.code = "rate-limited";
        return v;
    }
    // A server error, an answer no board gives: the run may go again later.
    v.reason = status >= 500 ? "the board failed (HTTP " + std::to_string(status) + ")" : std::string(kNotABoard);
    return v;
}

std::string verdictNotice(const BoardVerdict& v) {
    switch (v.kind) {
        case BoardVerdict::Kind::entered:
            return "rank " + std::to_string(v.rank) + " of " + std::to_string(v.of);
        case BoardVerdict::Kind::refused:
            return "not entered: " + v.reason;
        case BoardVerdict::Kind::offline:
            break;
    }
    return "offline: kept, sent at the next start";
}

// False for an entered run as well, so it answers only whether a refusal is lasting, not whether
// the run is done with.
bool refusalIsFinal(const BoardVerdict& v) {
    return v.kind == BoardVerdict::Kind::refused && v.code != "rate-limited" && v.code != "busy" && v.code != "storage";
}

// Text that does not yield all six numbers, the empty string included, counts as expired.
bool sessionExpired(const std::string& expires) {
    std::tm tm{};
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (std::sscanf(expires.c_str(), "%4d-%2d-%2dT%2d:%2d:%2dZ", &year, &month, &day, &hour, &minute, &second) != 6)
        return true;
    // tm counts years from 1900 and months from 0: year 2031, month 2 become 131 and 1.
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    // timegm reads the fields as UTC, where mktime would shift them by the local zone. A session
    // ending this very second has expired.
    return timegm(&tm) <= std::time(nullptr);
}

namespace {

// Changes the kept runs' list under the file's lock: the run taken out, and put back at the end
// (the oldest going past the most kept) when add is set.
platform::Status editKept(const std::string& path, const BoardRun& run, bool add) {
    // The callback returns nothing, so a list that does not parse is reported through this
    // variable, and the text is left as it was.
    platform::Status parsed;
    const platform::Status written = platform::updateTextFile(path, kMaxKeptBytes, [&](std::string& text) {
        platform::Result<json> runs = keptList(text);
        if (!runs.ok()) {
            parsed = runs.failure();
            return;
        }
        json& list = runs.value();
        // Going from the back, an erase moves only entries already looked at. The test comes
        // before the decrement, so an empty list ends the loop at once.
        for (std::size_t i = list.size(); i-- > 0;) {
            if (sameRun(list[i], run)) list.erase(i);
        }
        if (add) {
            while (list.size() >= kMaxKeptRuns) list.erase(0);
            // Room was made first, so the list never holds more than kMaxKeptRuns, and the newest
            // run stands last.
            list.push_back(runJson(run));
        }
        text = keptText(list);
    }, nullptr);
    ZARN3D_TRY(parsed);
    return written;
}

}  // namespace

platform::Status keepRun(const std::string& path, const BoardRun& run) { return editKept(path, run, true); }

platform::Result<std::vector<BoardRun>> keptRuns(const std::string& path) {
    const platform::Result<platform::TextFile> read = platform::readTextFile(path, kMaxKeptBytes);
    ZARN3D_TRY(read);
    if (read.value().state == platform::TextRead::refused) return platform::failure(read.value().refusal);
    const platform::Result<json> list = keptList(read.value().text);
    ZARN3D_TRY(list);
    std::vector<BoardRun> runs;
    for (const json& j : list.value()) {
        const bool whole = j.is_object() && j.contains("board") && j["board"].is_string() && j.contains("session") &&
                           j["session"].is_string() && j.contains("game") && j["game"].is_number_unsigned() &&
                           j.contains("name") && j["name"].is_string() && j.contains("demo") && j["demo"].is_string();
        // One bad entry fails the whole read, so a caller never takes a partial list for the full
        // one.
        if (!whole) return platform::failure("the kept runs' file does not read as kept runs");
        BoardRun r;
        r.board = j["board"].get<std::string>();
        r.session = j["session"].get<std::string>();
        // A missing expiry reads as empty, which sessionExpired takes as expired.
        r.expires = j.value("expires", "");
        r.game = j["game"].get<std::uint64_t>();
        r.name = j["name"].get<std::string>();
        r.demo = j["demo"].get<std::string>();
        runs.push_back(std::move(r));
    }
    return runs;
}

platform::Status forgetRun(const std::string& path, const BoardRun& run) { return editKept(path, run, false); }

// Whatever checkBoardAddress turns down is read as a local file name. The size limit holds for
// both ways, and failures name the source.
platform::Result<std::string> fetchDemo(const std::string& source, std::size_t maxBytes) {
    if (!app::checkBoardAddress(source).ok()) {
        platform::Result<std::string> read = platform::readPlainFile(source, maxBytes);
        if (!read.ok()) return platform::failure(platform::shownBytes(source) + ": ", read.failure());
        return read;
    }
    // "/api/runs/" has ten characters, so the search for a further slash starts at the run's id:
    // ".../api/runs/7" gains "/demo", while ".../api/runs/7/demo" or an address with a query stays
    // as given.
    std::string address = source;
    // A run's record names its demo beside it.
    if (const std::size_t at = address.find("/api/runs/");
        at != std::string::npos && address.find('/', at + 10) == std::string::npos && address.find('?') == std::string::npos)
        address += "/demo";
    HttpLimits limits;
    limits.maxAnswerBytes = maxBytes;
    limits.totalMs = 60000;
    const platform::Result<HttpAnswer> got = httpRequest(address, "GET", "", "", limits);
    if (!got.ok()) return platform::failure(platform::shownBytes(source) + ": ", got.failure());
    if (got.value().status != 200)
        return platform::failure(platform::shownBytes(source) + ": the board has no such run (HTTP " +
                                 std::to_string(got.value().status) + ")");
    return got.value().body;
}

}  // namespace client
