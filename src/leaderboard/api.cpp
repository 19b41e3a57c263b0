// The API's handlers: checks, verification, storage and the JSON replies.
#include "leaderboard/api.hpp"

#include <charconv>
#include <chrono>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <functional>

#include <nlohmann/json.hpp>

#include "app/board_rules.hpp"
#include "app/version.hpp"
#include "leaderboard/seeds.hpp"

namespace leaderboard {

namespace {

using nlohmann::json;

// Answers the leaderboard's requests with finished replies: input checks first, then storage, then
// JSON, HTML or demo bytes. A run begins in newSession, which stores a seed and an expiry; postRun
// looks that session up, has the verifier judge the demo against the seed, and stores the score
// the verifier reports. The board as JSON and as a page both go through cached, which keeps their
// replies in one table under a mutex and empties it when the store's board version changes.
constexpr std::int64_t kMillisecondsPerDay = 86400000;
// A recent board's start is taken to the minute, so its replies can be kept that long.
constexpr std::int64_t kSinceGrain = 60000;
// Reaching this count empties the whole cache at the next lookup; single entries are not evicted.
constexpr std::size_t kMaxCached = 512;

std::int64_t nowMilliseconds() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// dump() throws on text that is not valid UTF-8, so bodies carrying players' names go through
// dumpJson instead.
Reply jsonReply(int status, const json& body) {
    Reply r;
    r.status = status;
    r.body = body.dump();
    return r;
}

// Unusable stored text (none the server wrote) is shown replaced, never refused.
std::string dumpJson(const json& j) { return j.dump(-1, ' ', false, json::error_handler_t::replace); }

// The reason goes to the server's log only; the client gets fixed words and a 503.
Reply storeFailed(const platform::Failure& f) {
    std::fprintf(stderr, "zarn3d-leaderboard: %s\n", f.reason.c_str());
    return Api::error(503, "The board cannot reach its storage; try again in a moment.", "storage");
}

// The one value of a parameter; empty when absent.
std::string param(const Query& q, const std::string& key) {
    auto found = q.find(key);
    return found == q.end() ? std::string() : found->second;
}

// A whole decimal number in [least, most]; false when absent or anything else.
bool wholeNumber(const std::string& text, std::int64_t least, std::int64_t most, std::int64_t& out) {
    if (text.empty()) return false;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    // The end check refuses trailing text such as "12x", and ec catches overflow. A number out of
    // range has already been written to out when false is returned.
    return ec == std::errc() && end == text.data() + text.size() && out >= least && out <= most;
}

// Printable characters only (UTF-8, no control characters), 1 to 16 of them.
bool goodName(std::string_view name) { return app::checkPlayerName(name).ok(); }

// To hundredths: 12.346 becomes 12.35.
double roundedSeconds(double s) { return std::round(s * 100.0) / 100.0; }

json runJson(const RankedRun& r) {
    return json{{"rank", r.rank},           {"id", r.run.id},
                {"name", r.run.name},       {"score", r.run.score},
                {"kills", r.run.kills},     {"seconds", roundedSeconds(r.run.seconds)},
                {"date", isoDate(r.run.date)}, {"game", r.run.game}};
}

// A 64-bit FNV-1a hash of the body, as 16 hex digits inside the quotes an ETag needs. Equal bodies
// get equal tags, even after a restart or a board change that leaves the reply the same.
std::string etagOf(std::string_view body) {
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (char c : body) {
        h ^= static_cast<unsigned char>(c);
        h *= 0x100000001b3ull;
    }
    char tag[24];
    std::snprintf(tag, sizeof tag, "\"%016" PRIx64 "\"", h);
    return tag;
}

// A substring search is enough for a list of tags or a weak W/ prefix, because the tag is compared
// with its quotes on.
bool etagMatches(std::string_view ifNoneMatch, std::string_view etag) {
    return !ifNoneMatch.empty() && (ifNoneMatch == "*" || ifNoneMatch.find(etag) != std::string_view::npos);
}

// The board's query: limit, offset and the earliest date (0: all); false with the reply.
bool boardQuery(const Query& q, std::int64_t& limit, std::int64_t& offset, std::int64_t& since, Reply& refused) {
    // The defaults stand for absent parameters; an empty value such as "limit=" counts as absent
    // too.
    limit = kMaxBoardLimit;
    offset = 0;
    since = 0;
    const std::string l = param(q, "limit"), o = param(q, "offset"), s = param(q, "since");
    if (!l.empty() && !wholeNumber(l, 1, kMaxBoardLimit, limit)) {
        refused = Api::error(400, "limit must be a whole number from 1 to 100.", "bad-limit");
        return false;
    }
    if (!o.empty() && !wholeNumber(o, 0, kMaxBoardOffset, offset)) {
        refused = Api::error(400, "offset must be a whole number from 0 to 1000000.", "bad-offset");
        return false;
    }
    std::int64_t days = 0;
    if (!s.empty()) {
        if (!wholeNumber(s, 1, kMaxSinceDays, days)) {
            refused = Api::error(400, "since must be a whole number of days from 1 to 36500.", "bad-since");
            return false;
        }
        // The integer division rounds down to the minute: 125000 becomes 120000. Requests within
        // the same minute thus get the same start, and so the same cache key.
        since = (nowMilliseconds() - days * kMillisecondsPerDay) / kSinceGrain * kSinceGrain;
    }
    return true;
}

}  // namespace

// UTC, with the milliseconds cut off: 1500 gives 1970-01-01T00:00:01Z.
std::string isoDate(std::int64_t milliseconds) {
    const std::time_t t = static_cast<std::time_t>(milliseconds / 1000);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return buf;
}

Api::Api(Store& store, Verifier& verifier, ApiLimits limits)
    : store_(store),
      verifier_(verifier),
      limits_(limits),
      sessionRate_(limits.sessionsPerMinute, limits.sessionBurst),
      runRate_(limits.runsPerMinute, limits.runBurst) {}

Reply Api::error(int status, std::string_view words, std::string_view code) {
    Reply r;
    r.status = status;
    r.body = dumpJson(json{{"error", words}, {"reason", code}});
    return r;
}

Reply Api::health() { return jsonReply(200, json{{"ok", true}, {"version", platform::kVersion}, {"storage", store_.kind()}}); }

Reply Api::newSession(const std::string& address) {
    // A positive result is the number of seconds to wait, passed on as Retry-After.
    if (const int wait = sessionRate_.take(address); wait > 0) {
        Reply r = error(429, "Too many new sessions from your address; wait a little.", "rate-limited");
        r.headers.emplace_back("Retry-After", std::to_string(wait));
        return r;
    }
    SessionRow s;
    s.id = newId();
    s.seed = newSessionSeed();
    s.issued = nowMilliseconds();
    s.expires = s.issued + static_cast<std::int64_t>(limits_.sessionSeconds * 1000.0);
    // The session is stored before it is announced, so a client is not given one that postRun
    // could not find.
    if (const platform::Status added = store_.addSession(s); !added.ok()) return storeFailed(added.failure());
    return jsonReply(201, json{{"session", s.id}, {"seed", s.seed}, {"issued", isoDate(s.issued)}, {"expires", isoDate(s.expires)}});
}

// The checks run from cheap to costly: rate, type, size and parameters, then storage, and the
// verifier last. Score, kills and seconds come from the verdict; the client supplies only the
// name, the session and the game number.
Reply Api::postRun(const Query& query, std::string_view contentType, std::string_view body, const std::string& address) {
    // Taken before the other checks, so a malformed request uses up the allowance as well.
    if (const int wait = runRate_.take(address); wait > 0) {
        Reply r = error(429, "Too many runs from your address; wait a little.", "rate-limited");
        r.headers.emplace_back("Retry-After", std::to_string(wait));
        return r;
    }
    // A missing type is accepted, and the prefix test allows parameters after the type.
    if (!contentType.empty() && !contentType.starts_with("application/octet-stream"))
        return error(415, "Send the demo file as application/octet-stream.", "bad-content-type");
    if (body.size() > kMaxDemoBytes) return error(413, "A demo may be at most 4 MiB.", "too-large");
    const std::string sessionId = param(query, "session");
    const std::string gameText = param(query, "game");
    const std::string name = param(query, "name");
    std::int64_t game = 0;
    if (!isId(sessionId)) return error(422, "This session is not known.", "unknown-session");
    if (!wholeNumber(gameText, 1, kMaxGame, game)) return error(422, "game must be a whole number from 1 to 64.", "bad-game");
    if (!goodName(name))
        return error(422, "A name is 1 to 16 printable characters.", "bad-name");

    // Read once before the storage and verifier calls, so the time they take counts neither
    // against the session's expiry nor into sinceIssued.
    const std::int64_t received = nowMilliseconds();
    platform::Result<std::optional<SessionRow>> found = store_.session(sessionId);
    if (!found.ok()) return storeFailed(found.failure());
    if (!found.value()) return error(422, "This session is not known.", "unknown-session");
    const SessionRow& session = *found.value();
    if (received > session.expires) return error(422, "This session has expired; start a new one.", "session-expired");
    const auto k = static_cast<std::int32_t>(game);
    // An early check that spares verifying a game already entered. Two posts of the same game can
    // both pass it, so addRun's refusal below still has to be handled.
    platform::Result<bool> taken = store_.gameTaken(sessionId, k);
    if (!taken.ok()) return storeFailed(taken.failure());
    if (taken.value()) return error(422, "This session's game has been entered already.", "game-used");

    const double sinceIssued = static_cast<double>(received - session.issued) / 1000.0;
    platform::Result<Verified, Refusal> verdict = verifier_.verify(body, session.seed, k, sinceIssued);
    if (!verdict.ok()) {
        const Refusal& why = verdict.failure();
        // Busy is the one refusal worth repeating unchanged, so it gets a 503 and Retry-After; the
        // others judge the demo itself and get a 422.
        Reply r = error(why.code == "busy" ? 503 : 422, why.reason, why.code);
        if (why.code == "busy") r.headers.emplace_back("Retry-After", "1");
        return r;
    }
    const Verified& v = verdict.value();
    RunRow run;
    run.id = newId();
    run.session = sessionId;
    run.game = k;
    run.name = name;
    run.score = v.score;
    run.kills = v.kills;
    run.seconds = v.seconds;
    run.date = nowMilliseconds();
    platform::Result<Placed> placed = store_.addRun(run, body);
    if (!placed.ok()) {
        // The store refused the run, as when another post entered this game during verification;
        // the answer matches the early check's.
        if (placed.failure().kind == platform::FailureKind::refused)
            return error(422, "This session's game has been entered already.", "game-used");
        return storeFailed(placed.failure());
    }
    return jsonReply(201, json{{"id", run.id},
                               {"score", run.score},
                               {"kills", run.kills},
                               {"seconds", roundedSeconds(run.seconds)},
                               {"rank", placed.value().rank},
                               {"of", placed.value().of}});
}

// Looks the key up, builds the reply with make on a miss, then answers 304 if the client's tag
// matches. make runs without the lock, so a slow board read does not hold up other requests; two
// misses at once may both build, and emplace keeps the first.
Reply Api::cached(const std::string& key, std::string_view ifNoneMatch, const std::function<Reply(std::int64_t)>& make) {
    // Read before make reads the board. If a run arrives in between, the newer reply is filed
    // under the older version and dropped at the next lookup, whereas the other order could keep
    // an old reply as current.
    platform::Result<std::int64_t> version = store_.boardVersion();
    if (!version.ok()) return storeFailed(version.failure());
    Reply reply;
    {
        std::lock_guard lock(cacheMutex_);
        if (version.value() != cacheVersion_ || cache_.size() >= kMaxCached) {
            cache_.clear();
            cacheVersion_ = version.value();
        }
        auto found = cache_.find(key);
        if (found != cache_.end()) reply = found->second;
    }
    // An empty body marks a miss.
    if (reply.body.empty()) {
        reply = make(version.value());
        // Failures go out untagged and are not kept, so the next request tries the store again.
        if (reply.status != 200) return reply;
        // Must be the first header added, as the match below reads the tag with front().
        reply.headers.emplace_back("ETag", etagOf(reply.body));
        // no-cache lets the browser keep the reply but makes it ask again each time, which the 304
        // answers cheaply.
        reply.headers.emplace_back("Cache-Control", "no-cache");
        std::lock_guard lock(cacheMutex_);
        // Another request may have moved the cache to a different version meanwhile; this reply is
        // then sent but not kept.
        if (version.value() == cacheVersion_) cache_.emplace(key, reply);
    }
    if (etagMatches(ifNoneMatch, reply.headers.front().second)) {
        Reply notModified;
        notModified.status = 304;
        notModified.type.clear();
        notModified.headers = reply.headers;
        return notModified;
    }
    return reply;
}

Reply Api::board(const Query& query, std::string_view ifNoneMatch) {
    std::int64_t limit = 0, offset = 0, since = 0;
    if (Reply refused; !boardQuery(query, limit, offset, since, refused)) return refused;
    // Built from the parsed numbers, so leaving limit out and asking for kMaxBoardLimit share an
    // entry. The leading word keeps these apart from boardPage's keys in the same cache.
    const std::string key = "json " + std::to_string(limit) + " " + std::to_string(offset) + " " + std::to_string(since);
    return cached(key, ifNoneMatch, [&](std::int64_t) {
        platform::Result<BoardSlice> slice = store_.board(limit, offset, since);
        if (!slice.ok()) return storeFailed(slice.failure());
        json runs = json::array();
        for (const RankedRun& r : slice.value().runs) runs.push_back(runJson(r));
        Reply r;
        r.body = dumpJson(json{{"runs", std::move(runs)}, {"total", slice.value().total}});
        return r;
    });
}

Reply Api::run(const std::string& id) {
    // A malformed id gets the same answer as an unknown one, without asking the store.
    if (!isId(id)) return error(404, "There is no such run.", "unknown-run");
    platform::Result<std::optional<RankedRun>> found = store_.run(id);
    if (!found.ok()) return storeFailed(found.failure());
    if (!found.value()) return error(404, "There is no such run.", "unknown-run");
    Reply r;
    r.body = dumpJson(runJson(*found.value()));
    return r;
}

Reply Api::demo(const std::string& id) {
    if (!isId(id)) return error(404, "There is no such run.", "unknown-run");
    platform::Result<std::optional<std::string>> found = store_.demo(id);
    if (!found.ok()) return storeFailed(found.failure());
    if (!found.value()) return error(404, "There is no such run.", "unknown-run");
    Reply r;
    r.body = std::move(*found.value());
    r.type = "application/octet-stream";
    // The id has passed isId above before it becomes part of a header.
    r.headers.emplace_back("Content-Disposition", "attachment; filename=\"zarn3d-" + id + ".demo\"");
    // A verified run's demo never changes.
    r.headers.emplace_back("Cache-Control", "public, max-age=31536000, immutable");
    return r;
}

Reply Api::boardPage(const Query& query, std::string_view ifNoneMatch) {
    const std::string view = param(query, "view");
    if (!view.empty() && view != "week") return error(400, "view is \"week\" or nothing.", "bad-view");
    const bool week = view == "week";
    // Rounded to the minute as in boardQuery; unrounded, the key would change every millisecond
    // and the week's page would hardly ever be found in the cache. 0 means the whole board.
    const std::int64_t since = week ? (nowMilliseconds() - 7 * kMillisecondsPerDay) / kSinceGrain * kSinceGrain : 0;
    const std::string key = "page " + std::to_string(since);
    return cached(key, ifNoneMatch, [&](std::int64_t) {
        platform::Result<BoardSlice> slice = store_.board(kMaxBoardLimit, 0, since);
        if (!slice.ok()) return storeFailed(slice.failure());
        Reply r;
        r.body = renderBoardPage(slice.value(), week);
        r.type = "text/html; charset=utf-8";
        return r;
    });
}

}  // namespace leaderboard
