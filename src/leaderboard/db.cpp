// The connection pool, transactions and migrations.
#include "leaderboard/db.hpp"

#include <chrono>
#include <string>

#include "leaderboard/store.hpp"

namespace leaderboard {

// Lends connections from a bounded pool and builds transactions and schema migrations on it.
// take() hands out an idle connection or makes one, and the lease gives it back through giveBack()
// when destroyed; the mutex guards the idle list and the count of slots in use. inTransaction()
// holds one lease for the whole transaction, and migrate() runs its steps through it in list
// order.
platform::Result<Pool::Lease> Pool::take() {
    std::unique_lock lock(mutex_);
    freed_.wait(lock, [&] { return !idle_.empty() || out_ < size_; });
    ++out_;
    if (!idle_.empty()) {
        std::unique_ptr<Connection> c = std::move(idle_.back());
        idle_.pop_back();
        return Lease(*this, std::move(c));
    }
    // Connecting can be slow, so it is done unlocked; the slot was counted beforehand, so other
    // threads cannot exceed the limit meanwhile.
    lock.unlock();
    platform::Result<std::unique_ptr<Connection>> made = make_();
    if (!made.ok()) {
        lock.lock();
        --out_;
        freed_.notify_one();
        return platform::failureOf(made);
    }
    return Lease(*this, std::move(made).value());
}

void Pool::giveBack(std::unique_ptr<Connection> c) {
    std::lock_guard lock(mutex_);
    --out_;
    // A broken connection is dropped, yet its slot is freed, so a later take() can make a new one.
    if (c->healthy()) idle_.push_back(std::move(c));
    freed_.notify_one();
}

platform::Status inTransaction(Pool& pool, const std::function<platform::Status(Connection&)>& work) {
    platform::Result<Pool::Lease> lease = pool.take();
    if (!lease.ok()) return platform::failureOf(lease);
    Connection& c = *lease.value();
    ZARN3D_TRY(c.begin());
    if (platform::Status done = work(c); !done.ok()) {
        c.rollback();
        return done;
    }
    if (platform::Status committed = c.commit(); !committed.ok()) {
        c.rollback();
        return committed;
    }
    return {};
}

platform::Status migrate(Pool& pool, std::string_view lockSql) {
    const platform::Status tracked = inTransaction(pool, [&](Connection& c) -> platform::Status {
        if (!lockSql.empty()) ZARN3D_TRY(c.script(lockSql));
        return c.script("CREATE TABLE IF NOT EXISTS schema_migrations (version INTEGER PRIMARY KEY, applied BIGINT NOT NULL)");
    });
    if (!tracked.ok()) return tracked;
    const std::vector<std::string_view>& steps = migrations();
    for (std::size_t i = 0; i < steps.size(); ++i) {
        // A step's version is its place in the list plus one, so new steps go at the end;
        // reordering would change what recorded versions mean.
        const auto version = static_cast<std::int64_t>(i + 1);
        const platform::Status applied = inTransaction(pool, [&](Connection& c) -> platform::Status {
            if (!lockSql.empty()) ZARN3D_TRY(c.script(lockSql));
            const Param p[] = {version};
            platform::Result<std::vector<Row>> had = c.query("SELECT version FROM schema_migrations WHERE version = $1", p);
            ZARN3D_TRY(had);
            // Checked after the lock and in the same transaction, so a process that had to wait
            // sees the other's row and skips the step.
            if (!had.value().empty()) return {};
            std::string sql(steps[i]);
            for (std::size_t at = sql.find("{blob}"); at != std::string::npos; at = sql.find("{blob}"))
                sql.replace(at, 6, c.blobType());
            ZARN3D_TRY(c.script(sql));
            const std::int64_t now =
                std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
            const Param q[] = {version, now};
            ZARN3D_TRY(c.query("INSERT INTO schema_migrations (version, applied) VALUES ($1, $2)", q));
            return {};
        });
        if (!applied.ok()) return applied;
    }
    return {};
}

}  // namespace leaderboard
