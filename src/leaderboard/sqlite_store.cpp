// The embedded store: one SQLite file in WAL mode, a connection per concurrent user, each
// commit synced to the disk before it is answered.
#include <sqlite3.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "leaderboard/db.hpp"
#include "leaderboard/sql_store.hpp"
#include "leaderboard/store.hpp"
#include "files/files.hpp"

namespace leaderboard {

namespace {

// How long a writer waits for another one (another thread or process) to commit.
constexpr int kBusyMilliseconds = 10000;

// Owns the database handle and a cache of prepared statements, one for each SQL text it has run.
// It is opened without SQLite's own mutex, so two threads must not use one connection at the same
// time.
class SqliteConnection final : public Connection {
public:
    explicit SqliteConnection(sqlite3* db) : db_(db) {}
    ~SqliteConnection() override {
        // Statements go before the handle: sqlite3_close_v2 keeps a database open behind the
        // scenes while any of its statements is left.
        for (auto& [sql, statement] : statements_) sqlite3_finalize(statement);
        sqlite3_close_v2(db_);
    }
    SqliteConnection(const SqliteConnection&) = delete;
    SqliteConnection& operator=(const SqliteConnection&) = delete;

    platform::Result<std::vector<Row>> query(std::string_view sql, std::span<const Param> params) override {
        platform::Result<sqlite3_stmt*> prepared = statement(sql);
        ZARN3D_TRY(prepared);
        sqlite3_stmt* s = prepared.value();
        // A cached statement still carries its last run and values. SQLite refuses to bind to one
        // that has not been reset, and an unbound parameter would otherwise keep its old value.
        sqlite3_reset(s);
        sqlite3_clear_bindings(s);
        for (std::size_t i = 0; i < params.size(); ++i) {
            // SQLite counts parameters from 1, so params[0] goes to the first placeholder.
            const int at = static_cast<int>(i + 1);
            const Param& p = params[i];
            int rc = SQLITE_OK;
            if (const auto* n = std::get_if<std::int64_t>(&p)) rc = sqlite3_bind_int64(s, at, *n);
            else if (const auto* d = std::get_if<double>(&p)) rc = sqlite3_bind_double(s, at, *d);
            else if (const auto* t = std::get_if<std::string_view>(&p))
                rc = sqlite3_bind_text64(s, at, t->data(), t->size(), SQLITE_TRANSIENT, SQLITE_UTF8);
            else {
                const std::string_view b = std::get<Bytes>(p).bytes;
                // TRANSIENT makes SQLite copy the bytes at once. The statement stays in the cache
                // after this call, when the caller's views may no longer be valid.
                rc = sqlite3_bind_blob64(s, at, b.data(), b.size(), SQLITE_TRANSIENT);
            }
            if (rc != SQLITE_OK) return fail(rc);
        }
        std::vector<Row> rows;
        for (;;) {
            const int rc = sqlite3_step(s);
            if (rc == SQLITE_DONE) break;
            if (rc != SQLITE_ROW) {
                // The reset lets go of the failed statement's locks and reports the same error
                // again, so fail can still read it from the handle.
                sqlite3_reset(s);
                return fail(rc);
            }
            Row row;
            const int columns = sqlite3_column_count(s);
            for (int c = 0; c < columns; ++c) {
                // The order of calls matters: the type is asked before any conversion, and the
                // size after the text or blob is fetched, since it is the size of the converted
                // value. Numbers come back as text. A NULL and an empty blob both give a null
                // pointer and become an empty string.
                const void* data = sqlite3_column_type(s, c) == SQLITE_BLOB ? sqlite3_column_blob(s, c)
                                                                             : static_cast<const void*>(sqlite3_column_text(s, c));
                const auto size = static_cast<std::size_t>(sqlite3_column_bytes(s, c));
                row.emplace_back(data ? static_cast<const char*>(data) : "", data ? size : 0);
            }
            rows.push_back(std::move(row));
        }
        sqlite3_reset(s);
        return rows;
    }

    platform::Status script(std::string_view sql) override {
        // sqlite3_exec runs several statements separated by semicolons and stops at the first that
        // fails. It needs a terminated string, which a string_view does not promise, hence the
        // copy.
        const int rc = sqlite3_exec(db_, std::string(sql).c_str(), nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) return fail(rc);
        return {};
    }
    // IMMEDIATE: the write lock is taken at once, so what the transaction reads stays current.
    platform::Status begin() override { return script("BEGIN IMMEDIATE"); }
    platform::Status commit() override { return script("COMMIT"); }
    void rollback() override {
        // SQLite ends the transaction by itself after some errors, such as a full disk; autocommit
        // is then on again and a ROLLBACK would only fail.
        if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    bool healthy() const override { return true; }
    std::string_view blobType() const override { return "BLOB"; }

private:
    // Returns the cached statement for this exact text or prepares and keeps a new one. The cache
    // has no limit, so values belong in params, not in the SQL text. The connection keeps
    // ownership of the statement.
    platform::Result<sqlite3_stmt*> statement(std::string_view sql) {
        auto found = statements_.find(sql);
        if (found != statements_.end()) return found->second;
        sqlite3_stmt* s = nullptr;
        const int rc = sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &s, nullptr);
        if (rc != SQLITE_OK) return fail(rc);
        statements_.emplace(std::string(sql), s);
        return s;
    }
    platform::Failure fail(int rc) const {
        // rc says only that some constraint failed; the extended code tells a duplicate key, which
        // becomes refused, from the others, such as a foreign key, which become other.
        const int extended = sqlite3_extended_errcode(db_);
        const bool unique = extended == SQLITE_CONSTRAINT_UNIQUE || extended == SQLITE_CONSTRAINT_PRIMARYKEY;
        const platform::FailureKind kind = unique                                   ? platform::FailureKind::refused
                                           : (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) ? platform::FailureKind::busy
                                                                                        : platform::FailureKind::other;
        return platform::failure(std::string("sqlite: ") + sqlite3_errmsg(db_), kind);
    }

    sqlite3* db_;
    std::map<std::string, sqlite3_stmt*, std::less<>> statements_;
};

platform::Result<std::unique_ptr<Connection>> openConnection(const std::string& file) {
    sqlite3* db = nullptr;
    // NOFOLLOW: a link planted in the file's place is refused, not followed.
    const int rc = sqlite3_open_v2(file.c_str(), &db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW,
                                   nullptr);
    if (rc != SQLITE_OK) {
        // SQLite usually gives a handle even when opening fails. It holds the message, so the text
        // is copied before the handle is closed.
        std::string why = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        sqlite3_close_v2(db);
        return platform::failure(platform::shownBytes(file) + ": cannot open the database: " + why);
    }
    sqlite3_busy_timeout(db, kBusyMilliseconds);
    auto c = std::make_unique<SqliteConnection>(db);
    // WAL mode is stored in the file, but synchronous and foreign_keys belong to the connection,
    // so each new one must set them. If this fails, c closes the handle.
    ZARN3D_TRY(c->script("PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; PRAGMA foreign_keys=ON"));
    return std::unique_ptr<Connection>(std::move(c));
}

}  // namespace

platform::Result<std::unique_ptr<Store>> openSqliteStore(const std::string& file, int connections) {
    // Only a plain file (or none yet) is taken: never a device, a FIFO or a link.
    struct stat st {};
    // lstat looks at a link itself rather than its target, so a link fails the plain file test.
    // ENOENT is let through because openConnection creates the file.
    if (::lstat(file.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode))
            return platform::failure(platform::shownBytes(file) + ": the database is not a plain file");
    } else if (errno != ENOENT) {
        return platform::failure(platform::shownBytes(file) + ": " + std::strerror(errno));
    }
    // The path is captured by value, so the pool's opener does not depend on the caller's string.
    auto pool = std::make_unique<Pool>([file] { return openConnection(file); }, connections);
    // Migration comes before the store is made, so a failure is returned and no store query runs
    // on tables that were not migrated.
    ZARN3D_TRY(migrate(*pool, ""));
    return makeSqlStore(std::move(pool), "sqlite");
}

}  // namespace leaderboard
