// The schema's migrations, shared by both stores.
#include "leaderboard/store.hpp"

namespace leaderboard {

const std::vector<std::string_view>& migrations() {
    static const std::vector<std::string_view> kMigrations = {
        // 1: sessions, runs (one per session and game), their demos, the board's version.
        "CREATE TABLE sessions (id TEXT PRIMARY KEY, seed BIGINT NOT NULL, issued BIGINT NOT NULL,"
        " expires BIGINT NOT NULL);"
        "CREATE TABLE runs (id TEXT PRIMARY KEY, session TEXT NOT NULL REFERENCES sessions (id),"
        " game INTEGER NOT NULL, name TEXT NOT NULL, score BIGINT NOT NULL, kills BIGINT NOT NULL,"
        " seconds DOUBLE PRECISION NOT NULL, date BIGINT NOT NULL, UNIQUE (session, game));"
        "CREATE INDEX runs_order ON runs (score DESC, date, id);"
        "CREATE INDEX runs_date ON runs (date);"
        "CREATE TABLE demos (run TEXT PRIMARY KEY REFERENCES runs (id), bytes {blob} NOT NULL);"
        "CREATE TABLE board_state (one INTEGER PRIMARY KEY, version BIGINT NOT NULL);"
        "INSERT INTO board_state (one, version) VALUES (1, 0);",
    };
    return kMigrations;
}

}  // namespace leaderboard
