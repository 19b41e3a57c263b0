// The board's storage: sessions, verified runs and their demos, behind one interface with an
// embedded (SQLite) and a server (PostgreSQL) implementation of the same schema. Every write
// is one transaction; several server processes on one PostgreSQL share everything through it.
// Every method may be called from many threads at once (each takes a connection of its pool).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "machine/result.hpp"

namespace leaderboard {

// Times are milliseconds since 1970 (UTC).
struct SessionRow {
    std::string id;
    std::uint32_t seed = 0;
    std::int64_t issued = 0;
    std::int64_t expires = 0;
};

struct RunRow {
    std::string id;
    std::string session;
    std::int32_t game = 0;
    std::string name;
    std::int64_t score = 0;
    std::int64_t kills = 0;
    double seconds = 0.0;
    std::int64_t date = 0;
};

struct RankedRun {
    std::int64_t rank = 0;
    RunRow run;
};

// A slice of the board: best score first, then the earlier run, then the lower id.
struct BoardSlice {
    std::vector<RankedRun> runs;
    std::int64_t total = 0;  // runs on the whole (recent) board
};

struct Placed {
    std::int64_t rank = 0;
    std::int64_t of = 0;
};

class Store {
public:
    virtual ~Store() = default;
    // Which implementation: "sqlite" or "postgresql".
    virtual const char* kind() const = 0;
    virtual platform::Status addSession(const SessionRow& session) = 0;
    virtual platform::Result<std::optional<SessionRow>> session(const std::string& id) = 0;
    // True when the session already has a run for this game.
    virtual platform::Result<bool> gameTaken(const std::string& session, std::int32_t game) = 0;
    // Stores the run and its demo, and its place on the whole board, in one transaction. A
    // second run for the same session and game fails with FailureKind::refused.
    virtual platform::Result<Placed> addRun(const RunRow& run, std::string_view demo) = 0;
    // since: the earliest date shown; 0 for the whole board.
    virtual platform::Result<BoardSlice> board(std::int64_t limit, std::int64_t offset, std::int64_t since) = 0;
    virtual platform::Result<std::optional<RankedRun>> run(const std::string& id) = 0;
    virtual platform::Result<std::optional<std::string>> demo(const std::string& id) = 0;
    // A number that changes whenever a run is added (by any process).
    virtual platform::Result<std::int64_t> boardVersion() = 0;
};

// Opens the store and applies the migrations it lacks: `where` is a postgresql:// (or
// postgres://) address, else the SQLite file's name. connections: the most it holds open.
platform::Result<std::unique_ptr<Store>> openStore(const std::string& where, int connections);
platform::Result<std::unique_ptr<Store>> openSqliteStore(const std::string& file, int connections);
platform::Result<std::unique_ptr<Store>> openPostgresStore(const std::string& address, int connections);

// The schema, version by version: migration i takes the schema from version i to i + 1.
// `{blob}` stands for the implementation's byte-string type.
const std::vector<std::string_view>& migrations();

}  // namespace leaderboard
