// The server store: PostgreSQL through libpq, a connection per concurrent user; several
// server processes on one database share sessions and runs through it.
#include <libpq-fe.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

#include "leaderboard/db.hpp"
#include "leaderboard/sql_store.hpp"
#include "leaderboard/store.hpp"

namespace leaderboard {

namespace {

// Implements the store's connection on libpq and opens the PostgreSQL store over a pool of them.
// Queries become prepared statements, cached by their SQL text for each connection, and parameters
// travel apart from that text; scripts are sent as plain text and may hold several statements.
// Failures pass through one helper that frees the result and marks a broken unique key. Opening
// the store creates the pool, migrates the schema through it, then hands the pool to the shared
// SQL store.
constexpr const char* kUniqueViolation = "23505";
// Every process that starts takes this lock for its migrations (an arbitrary constant).
constexpr const char* kMigrationLock = "SELECT pg_advisory_xact_lock(7215388)";

// Owns its PGconn and closes it when destroyed, which is why it cannot be copied.
class PgConnection final : public Connection {
public:
    explicit PgConnection(PGconn* c) : c_(c) {}
    ~PgConnection() override { PQfinish(c_); }
    PgConnection(const PgConnection&) = delete;
    PgConnection& operator=(const PgConnection&) = delete;

    platform::Result<std::vector<Row>> query(std::string_view sql, std::span<const Param> params) override {
        // These strings own the parameter text that the pointer array refers to. They are sized up
        // front and stay alive until the statement has run.
        std::vector<std::string> texts(params.size());
        std::vector<const char*> values(params.size());
        std::vector<int> lengths(params.size());
        std::vector<int> formats(params.size());
        bool binaryResult = false;
        for (std::size_t i = 0; i < params.size(); ++i) {
            const Param& p = params[i];
            if (const auto* n = std::get_if<std::int64_t>(&p)) texts[i] = std::to_string(*n);
            else if (const auto* d = std::get_if<double>(&p)) {
                char buf[40];
                // Seventeen significant digits are enough for a double to come back exactly the
                // same.
                std::snprintf(buf, sizeof buf, "%.17g", *d);
                texts[i] = buf;
            } else if (const auto* t = std::get_if<std::string_view>(&p)) texts[i] = std::string(*t);
            else {
                texts[i] = std::string(std::get<Bytes>(p).bytes);
                // Format 1 sends the value in binary with its length, so zero bytes survive. The
                // others stay in text format, where libpq ignores the length and reads up to the
                // terminating null.
                formats[i] = 1;
            }
            values[i] = texts[i].data();
            lengths[i] = static_cast<int>(texts[i].size());
        }
        // A statement that reads byte strings gets its rows in binary, the bytes as they are.
        binaryResult = sql.find("SELECT bytes") != std::string_view::npos;
        platform::Result<const std::string*> name = prepared(sql, static_cast<int>(params.size()));
        ZARN3D_TRY(name);
        PGresult* r = PQexecPrepared(c_, name.value()->c_str(), static_cast<int>(params.size()), values.data(),
                                     lengths.data(), formats.data(), binaryResult ? 1 : 0);
        const ExecStatusType st = PQresultStatus(r);
        // Statements that return rows report the first status and plain writes the second; a write
        // then yields an empty list of rows.
        if (st != PGRES_TUPLES_OK && st != PGRES_COMMAND_OK) return fail(r);
        std::vector<Row> rows;
        const int n = PQntuples(r);
        const int columns = PQnfields(r);
        rows.reserve(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) {
            Row row;
            for (int c = 0; c < columns; ++c)
                row.emplace_back(PQgetvalue(r, i, c), static_cast<std::size_t>(PQgetlength(r, i, c)));
            rows.push_back(std::move(row));
        }
        PQclear(r);
        return rows;
    }

    platform::Status script(std::string_view sql) override {
        // PQexec accepts several statements in one string, which prepared statements do not. The
        // copy supplies the terminating null a string view may lack.
        PGresult* r = PQexec(c_, std::string(sql).c_str());
        const ExecStatusType st = PQresultStatus(r);
        if (st != PGRES_TUPLES_OK && st != PGRES_COMMAND_OK) return fail(r);
        PQclear(r);
        return {};
    }
    platform::Status begin() override { return script("BEGIN"); }
    platform::Status commit() override { return script("COMMIT"); }
    void rollback() override {
        // Does nothing when no transaction is open, so it can follow a failed commit that already
        // ended the transaction.
        if (PQtransactionStatus(c_) != PQTRANS_IDLE) PQclear(PQexec(c_, "ROLLBACK"));
    }
    bool healthy() const override { return PQstatus(c_) == CONNECTION_OK; }
    std::string_view blobType() const override { return "BYTEA"; }

private:
    // Each statement is parsed and planned once per connection, then run by its name.
    platform::Result<const std::string*> prepared(std::string_view sql, int parameters) {
        // The key is the exact SQL text, so values belong in parameters; text that varied with
        // them would add a prepared statement each time.
        auto found = statements_.find(sql);
        if (found != statements_.end()) return &found->second;
        char name[24];
        // Names count up from s0 with the size of the map. Entries are never removed, and a failed
        // prepare adds none, so no name in use is given out twice.
        std::snprintf(name, sizeof name, "s%zu", statements_.size());
        PGresult* r = PQprepare(c_, name, std::string(sql).c_str(), parameters, nullptr);
        if (PQresultStatus(r) != PGRES_COMMAND_OK) return fail(r);
        PQclear(r);
        // The returned pointer stays valid when more statements are added, because a map does not
        // move its entries.
        return &statements_.emplace(std::string(sql), name).first->second;
    }

    // Takes over the result and clears it, so callers return at once and must not touch it again.
    // The state and message are read first, since they live inside the result.
    platform::Failure fail(PGresult* r) const {
        const char* state = r ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
        const bool unique = state && std::string_view(state) == kUniqueViolation;
        std::string why = "postgresql: ";
        why += r ? PQresultErrorMessage(r) : PQerrorMessage(c_);
        while (!why.empty() && (why.back() == '\n' || why.back() == ' ')) why.pop_back();
        PQclear(r);
        // Only a broken unique key is reported as refused, which lets callers tell a duplicate
        // from other database errors.
        return platform::failure(why, unique ? platform::FailureKind::refused : platform::FailureKind::other);
    }

    PGconn* c_;
    std::map<std::string, std::string, std::less<>> statements_;  // SQL -> its prepared name
};

platform::Result<std::unique_ptr<Connection>> openConnection(const std::string& address) {
    PGconn* c = PQconnectdb(address.c_str());
    if (PQstatus(c) != CONNECTION_OK) {
        // Copied before PQfinish, which frees the connection and its message; a connection that
        // failed to open must still be finished.
        std::string why = PQerrorMessage(c);
        PQfinish(c);
        while (!why.empty() && (why.back() == '\n' || why.back() == ' ')) why.pop_back();
        return platform::failure("postgresql: cannot connect: " + why);
    }
    // From here the object owns the connection, so a failure of the settings below closes it on
    // return.
    auto made = std::make_unique<PgConnection>(c);
    // No statement may hold a request longer than this.
    ZARN3D_TRY(made->script("SET client_min_messages = warning; SET statement_timeout = 10000"));
    return std::unique_ptr<Connection>(std::move(made));
}

}  // namespace

platform::Result<std::unique_ptr<Store>> openPostgresStore(const std::string& address, int connections) {
    // A connection that cannot be made fails within ten seconds, unless the address or the
    // environment says otherwise.
    ::setenv("PGCONNECT_TIMEOUT", "10", 0);
    // The address is captured by value because the pool keeps this function and connects on
    // demand, long after this call has returned.
    auto pool = std::make_unique<Pool>([address] { return openConnection(address); }, connections);
    // The lock belongs to the transaction, so the commit or rollback of each step releases it. A
    // process waiting for it is subject to the statement timeout set on connecting, and the store
    // then fails to open.
    ZARN3D_TRY(migrate(*pool, kMigrationLock));
    return makeSqlStore(std::move(pool), "postgresql");
}

}  // namespace leaderboard
