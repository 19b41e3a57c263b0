// The store's queries, the same text on both databases.
#include "leaderboard/sql_store.hpp"

#include <charconv>
#include <cstdlib>
#include <string>

namespace leaderboard {

namespace {

// runOf reads these columns by position, so a change to their order or number must be made there
// too. Callers append a clause that starts with a space.
constexpr const char* kRunColumns = "SELECT id, session, game, name, score, kills, seconds, date FROM runs";

// Text that does not start with a number leaves v at 0, and so does one too large for 64 bits; no
// error is reported.
std::int64_t number(const std::string& text) {
    std::int64_t v = 0;
    std::from_chars(text.data(), text.data() + text.size(), v);
    return v;
}

RunRow runOf(const Row& r) {
    RunRow run;
    run.id = r[0];
    run.session = r[1];
    run.game = static_cast<std::int32_t>(number(r[2]));
    run.name = r[3];
    run.score = number(r[4]);
    run.kills = number(r[5]);
    run.seconds = std::strtod(r[6].c_str(), nullptr);
    run.date = number(r[7]);
    return run;
}

// Writes go through inTransaction, and reads lease a connection for the length of one call. Params
// hold views of the caller's strings, which must live until the query returns. Placeholders first
// appear in the order $1, $2, $3 in each text, and new queries must keep to that: SQLite takes $1
// for a name and numbers names by first appearance.
class SqlStore final : public Store {
public:
    SqlStore(std::unique_ptr<Pool> pool, const char* kind) : pool_(std::move(pool)), kind_(kind) {}

    const char* kind() const override { return kind_; }

    platform::Status addSession(const SessionRow& s) override {
        return inTransaction(*pool_, [&](Connection& c) -> platform::Status {
            const Param p[] = {std::string_view(s.id), std::int64_t{s.seed}, s.issued, s.expires};
            ZARN3D_TRY(c.query("INSERT INTO sessions (id, seed, issued, expires) VALUES ($1, $2, $3, $4)", p));
            return {};
        });
    }

    // An unknown id is a success with an empty optional; a failure means the query itself could
    // not be done. The expiry is not checked here, so an expired session is returned like any
    // other.
    platform::Result<std::optional<SessionRow>> session(const std::string& id) override {
        const Param p[] = {std::string_view(id)};
        platform::Result<std::vector<Row>> rows = read("SELECT seed, issued, expires FROM sessions WHERE id = $1", p);
        ZARN3D_TRY(rows);
        if (rows.value().empty()) return std::optional<SessionRow>();
        const Row& r = rows.value()[0];
        return std::optional<SessionRow>(SessionRow{id, static_cast<std::uint32_t>(number(r[0])), number(r[1]), number(r[2])});
    }

    // The answer holds only for the moment of the read: another thread's addRun may store the same
    // game right after it.
    platform::Result<bool> gameTaken(const std::string& session, std::int32_t game) override {
        const Param p[] = {std::string_view(session), std::int64_t{game}};
        platform::Result<std::vector<Row>> rows = read("SELECT 1 FROM runs WHERE session = $1 AND game = $2", p);
        ZARN3D_TRY(rows);
        return !rows.value().empty();
    }

    // The version, the run, its demo and its place belong to one transaction, so a failure at any
    // step is returned in place of a result. The rank and the total are read after the insert and
    // so include the new run: added last with 700 to a board of 900 and 700, it is placed 3 of 3.
    platform::Result<Placed> addRun(const RunRow& run, std::string_view demo) override {
        Placed placed;
        const platform::Status stored = inTransaction(*pool_, [&](Connection& c) -> platform::Status {
            // The board's version first: its row lock puts the runs in one order.
            ZARN3D_TRY(c.query("UPDATE board_state SET version = version + 1 WHERE one = 1", {}));
            const Param p[] = {std::string_view(run.id), std::string_view(run.session), std::int64_t{run.game},
                               std::string_view(run.name), run.score, run.kills, run.seconds, run.date};
            ZARN3D_TRY(c.query("INSERT INTO runs (id, session, game, name, score, kills, seconds, date)"
                               " VALUES ($1, $2, $3, $4, $5, $6, $7, $8)", p));
            const Param d[] = {std::string_view(run.id), Bytes{demo}};
            ZARN3D_TRY(c.query("INSERT INTO demos (run, bytes) VALUES ($1, $2)", d));
            platform::Result<std::int64_t> rank = rankOf(c, run);
            ZARN3D_TRY(rank);
            placed.rank = rank.value();
            platform::Result<std::vector<Row>> total = c.query("SELECT COUNT(*) FROM runs", {});
            ZARN3D_TRY(total);
            placed.of = number(total.value()[0][0]);
            return {};
        });
        // placed is filled inside the transaction, so it counts only once the transaction as a
        // whole has succeeded.
        if (!stored.ok()) return stored.failure();
        return placed;
    }

    // Ranks here are places among the runs dated since or later, while run and addRun rank against
    // the whole table. The sort order must stay the one rankOf counts by, or the two would
    // disagree on ties.
    platform::Result<BoardSlice> board(std::int64_t limit, std::int64_t offset, std::int64_t since) override {
        platform::Result<Pool::Lease> lease = pool_->take();
        if (!lease.ok()) return platform::failureOf(lease);
        Connection& c = *lease.value();
        const Param p[] = {since, limit, offset};
        platform::Result<std::vector<Row>> rows =
            c.query(std::string(kRunColumns) + " WHERE date >= $1 ORDER BY score DESC, date, id LIMIT $2 OFFSET $3", p);
        ZARN3D_TRY(rows);
        const Param q[] = {since};
        platform::Result<std::vector<Row>> total = c.query("SELECT COUNT(*) FROM runs WHERE date >= $1", q);
        ZARN3D_TRY(total);
        BoardSlice slice;
        slice.total = number(total.value()[0][0]);
        // Rows skipped by the offset still count: with an offset of 50 the first row returned has
        // rank 51.
        std::int64_t rank = offset;
        for (const Row& r : rows.value()) slice.runs.push_back({++rank, runOf(r)});
        return slice;
    }

    platform::Result<std::optional<RankedRun>> run(const std::string& id) override {
        // One lease serves both queries; going through read for the second would take another
        // connection while this one is still held.
        platform::Result<Pool::Lease> lease = pool_->take();
        if (!lease.ok()) return platform::failureOf(lease);
        Connection& c = *lease.value();
        const Param p[] = {std::string_view(id)};
        platform::Result<std::vector<Row>> rows = c.query(std::string(kRunColumns) + " WHERE id = $1", p);
        ZARN3D_TRY(rows);
        if (rows.value().empty()) return std::optional<RankedRun>();
        // The 0 is only a placeholder: rankOf needs the run's score and date, which are known once
        // the row is read.
        RankedRun ranked{0, runOf(rows.value()[0])};
        platform::Result<std::int64_t> rank = rankOf(c, ranked.run);
        ZARN3D_TRY(rank);
        ranked.rank = rank.value();
        return std::optional<RankedRun>(std::move(ranked));
    }

    platform::Result<std::optional<std::string>> demo(const std::string& id) override {
        const Param p[] = {std::string_view(id)};
        platform::Result<std::vector<Row>> rows = read("SELECT bytes FROM demos WHERE run = $1", p);
        ZARN3D_TRY(rows);
        if (rows.value().empty()) return std::optional<std::string>();
        return std::optional<std::string>(std::move(rows.value()[0][0]));
    }

    // Unlike an unknown run or session, a missing row is a failure here, since there is no version
    // to give.
    platform::Result<std::int64_t> boardVersion() override {
        platform::Result<std::vector<Row>> rows = read("SELECT version FROM board_state WHERE one = 1", {});
        ZARN3D_TRY(rows);
        if (rows.value().empty()) return platform::failure("the board's state is missing");
        return number(rows.value()[0][0]);
    }

private:
    platform::Result<std::vector<Row>> read(std::string_view sql, std::span<const Param> params) {
        platform::Result<Pool::Lease> lease = pool_->take();
        if (!lease.ok()) return platform::failureOf(lease);
        return lease.value()->query(sql, params);
    }

    // 1 + the runs placed before it: a better score, or the same one made earlier.
    static platform::Result<std::int64_t> rankOf(Connection& c, const RunRow& run) {
        // With a run of score 500, date 20 and id b, against others of 600, 500 at date 10, 500 at
        // date 20 with id a, and 500 at date 30, the first count is 1 and the second 2, so the
        // rank is 4. The run never counts itself, as its id is not less than itself.
        const Param p[] = {run.score, run.date, std::string_view(run.id)};
        platform::Result<std::vector<Row>> rows = c.query(
            "SELECT (SELECT COUNT(*) FROM runs WHERE score > $1)"
            " + (SELECT COUNT(*) FROM runs WHERE score = $1 AND (date < $2 OR (date = $2 AND id < $3)))", p);
        ZARN3D_TRY(rows);
        return 1 + number(rows.value()[0][0]);
    }

    std::unique_ptr<Pool> pool_;
    // Only the pointer is kept, so the text must outlive the store, as a string literal does.
    const char* kind_;
};

}  // namespace

std::unique_ptr<Store> makeSqlStore(std::unique_ptr<Pool> pool, const char* kind) {
    return std::make_unique<SqlStore>(std::move(pool), kind);
}

// The prefixes are matched exactly, in lower case; any other text is taken as the path of a SQLite
// file.
platform::Result<std::unique_ptr<Store>> openStore(const std::string& where, int connections) {
    if (where.starts_with("postgresql://") || where.starts_with("postgres://")) return openPostgresStore(where, connections);
    return openSqliteStore(where, connections);
}

}  // namespace leaderboard
