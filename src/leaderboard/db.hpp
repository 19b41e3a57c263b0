// A connection to an SQL database, as the store uses it: statements with $1..$n parameters
// (numbered in the order they first appear, which both databases read alike), rows of text,
// write transactions; and a bounded pool of such connections shared by threads.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "machine/result.hpp"

namespace leaderboard {

struct Bytes {
    std::string_view bytes;
};
using Param = std::variant<std::int64_t, double, std::string_view, Bytes>;
using Row = std::vector<std::string>;

class Connection {
public:
    virtual ~Connection() = default;
    // One statement; its rows, each column as text (a byte string column as its bytes).
    // A broken unique key fails with FailureKind::refused.
    virtual platform::Result<std::vector<Row>> query(std::string_view sql, std::span<const Param> params) = 0;
    // Statements without parameters or rows, separated by semicolons.
    virtual platform::Status script(std::string_view sql) = 0;
    // A write transaction: begun so that the writes in it see the latest committed state.
    virtual platform::Status begin() = 0;
    virtual platform::Status commit() = 0;
    virtual void rollback() = 0;
    // False once the connection is unusable (the pool then makes a new one).
    virtual bool healthy() const = 0;
    // The implementation's byte-string type, for the schema.
    virtual std::string_view blobType() const = 0;
};

using ConnectionMaker = std::function<platform::Result<std::unique_ptr<Connection>>()>;

// At most `size` connections, made as they are first needed; a thread waits for a free one.
class Pool {
public:
    Pool(ConnectionMaker make, int size) : make_(std::move(make)), size_(size) {}

    class Lease {
    public:
        Lease(Pool& pool, std::unique_ptr<Connection> c) : pool_(&pool), c_(std::move(c)) {}
        Lease(Lease&& other) noexcept = default;
        Lease& operator=(Lease&&) = delete;
        Lease(const Lease&) = delete;
        ~Lease() {
            if (c_) pool_->giveBack(std::move(c_));
        }
        Connection& operator*() { return *c_; }
        Connection* operator->() { return c_.get(); }

    private:
        Pool* pool_;
        std::unique_ptr<Connection> c_;
    };

    platform::Result<Lease> take();

private:
    void giveBack(std::unique_ptr<Connection> c);

    ConnectionMaker make_;
    int size_;
    int out_ = 0;  // connections lent or being made
    std::vector<std::unique_ptr<Connection>> idle_;
    std::mutex mutex_;
    std::condition_variable freed_;
};

// Runs `work` in a write transaction on a connection of the pool: committed when it
// succeeds, rolled back when it fails.
platform::Status inTransaction(Pool& pool, const std::function<platform::Status(Connection&)>& work);

// The migrations the database lacks, each in a transaction of its own, recorded in
// schema_migrations. lockSql: taken first in each transaction, so that processes starting
// at once apply each migration once ("" when begin() already excludes other writers).
platform::Status migrate(Pool& pool, std::string_view lockSql);

}  // namespace leaderboard
