// The store over a pool of SQL connections: the one implementation of the store's queries,
// shared by the SQLite and the PostgreSQL stores.
#pragma once

#include <memory>

#include "leaderboard/db.hpp"
#include "leaderboard/store.hpp"

namespace leaderboard {

std::unique_ptr<Store> makeSqlStore(std::unique_ptr<Pool> pool, const char* kind);

}  // namespace leaderboard
