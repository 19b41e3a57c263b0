// The leaderboard under load and across processes: a burst of 200 genuine runs, a SIGKILL
// in the middle of one, and two server processes on one PostgreSQL.
#include <atomic>
#include <mutex>
#include <set>

#include "board_support.hpp"

namespace {

using namespace board_testing;

constexpr int kBurst = 200;
constexpr int kPosters = 32;

struct Entry {
    Session session;
    std::string demo;
    long score = 0;
};

// kBurst sessions from the server and a run recorded by the game for each, eight at a time.
std::vector<Entry> prepare(const RunDir& dir, const Server& server, int count) {
    std::vector<Entry> entries(static_cast<std::size_t>(count));
    for (Entry& e : entries) e.session = newSession(server);
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> recorders;
    for (int t = 0; t < 8; ++t) {
        recorders.emplace_back([&] {
            for (std::size_t i = next++; i < entries.size(); i = next++) {
                const Recorded r = record(dir, entries[i].session.seed, shortGameScript(), std::to_string(i));
                entries[i].demo = r.demo;
                entries[i].score = summaryGame(r.summary, 1).first;
            }
        });
    }
    for (std::thread& t : recorders) t.join();
    return entries;
}

struct Answered {
    std::mutex mutex;
    std::map<std::string, long> scores;  // run id -> score, of the runs answered 201
    int refused = 0;
    int failed = 0;  // no reply (the server was killed)
    std::string why;  // the client's word for the last post with no reply
};

// Posts every entry from kPosters threads at once. afterEach runs after each reply.
void burst(const std::vector<Entry>& entries, std::vector<const Server*> servers, Answered& answered,
           const std::function<void()>& afterEach = {}) {
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> posters;
    for (int t = 0; t < kPosters; ++t) {
        posters.emplace_back([&] {
            for (std::size_t i = next++; i < entries.size(); i = next++) {
                const Server& server = *servers[i % servers.size()];
                const httplib::Result r = postRun(server, entries[i].session.id, 1, "P" + std::to_string(i), entries[i].demo);
                {
                    std::lock_guard lock(answered.mutex);
                    if (!r) {
                        ++answered.failed;
                        answered.why = httplib::to_string(r.error());
                    }
                    else if (r->status == 201) answered.scores[body(r)["id"].get<std::string>()] = body(r)["score"];
                    else ++answered.refused;
                }
                if (afterEach) afterEach();
            }
        });
    }
    for (std::thread& t : posters) t.join();
}

// Every run on the board, by id (fetched a hundred at a time).
std::map<std::string, long> wholeBoard(const Server& server) {
    std::map<std::string, long> runs;
    for (int offset = 0;; offset += 100) {
        const json page = body(server.client().Get(("/api/board?limit=100&offset=" + std::to_string(offset)).c_str()));
        if (!page.is_object() || page["runs"].empty()) break;
        for (const json& r : page["runs"]) runs[r["id"].get<std::string>()] = r["score"].get<long>();
    }
    return runs;
}

TEST(BoardLoad, VerifiesTwoHundredRunsPostedAtOnce) {
    RunDir dir;
    Server server({"--database", (dir / "board.sqlite").string(), "--session-rate", "100000", "--run-rate", "100000"});
    ASSERT_TRUE(server.started()) << server.line();
    const std::vector<Entry> entries = prepare(dir, server, kBurst);
    waitSeconds(kShortGameWait);
    Answered answered;
    burst(entries, {&server}, answered);
    EXPECT_EQ(answered.failed, 0) << answered.why;
    EXPECT_EQ(answered.refused, 0);
    ASSERT_EQ(answered.scores.size(), static_cast<std::size_t>(kBurst)) << "a run was lost or entered twice";
    const std::map<std::string, long> board = wholeBoard(server);
    EXPECT_EQ(board, answered.scores);
    EXPECT_EQ(body(server.client().Get("/api/board"))["total"], kBurst);
    // Each score is the one its recording's summary gave.
    std::multiset<long> recorded, verified;
    for (const Entry& e : entries) recorded.insert(e.score);
    for (const auto& [id, score] : board) verified.insert(score);
    EXPECT_EQ(recorded, verified);
}

// A SIGKILL in the middle of a burst, then a restart on the same file: every run answered 201
// is on the board, with its demo; nothing is there half-written (a run without its demo).
TEST(BoardLoad, KeepsEveryAnsweredRunThroughASigkill) {
    RunDir dir;
    const std::vector<std::string> args{"--database", (dir / "board.sqlite").string(), "--session-rate", "100000",
                                        "--run-rate", "100000"};
    auto server = std::make_unique<Server>(args);
    ASSERT_TRUE(server->started()) << server->line();
    const std::vector<Entry> entries = prepare(dir, *server, kBurst);
    waitSeconds(kShortGameWait);
    Answered answered;
    std::atomic<int> replies{0};
    std::atomic<bool> killed{false};
    burst(entries, {server.get()}, answered, [&] {
        if (++replies == kBurst / 3 && !killed.exchange(true)) ::kill(server->pid(), SIGKILL);
    });
    EXPECT_TRUE(killed);
    EXPECT_GT(answered.failed, 0) << "the kill came after the burst";
    server->stop(SIGKILL);
    Server again(args);
    ASSERT_TRUE(again.started()) << again.line();
    const std::map<std::string, long> board = wholeBoard(again);
    for (const auto& [id, score] : answered.scores) {
        SCOPED_TRACE(id);
        ASSERT_EQ(board.count(id), 1u) << "a run answered 201 is missing";
        EXPECT_EQ(board.at(id), score);
    }
    for (const auto& [id, score] : board) {
        const httplib::Result demo = again.client().Get(("/api/runs/" + id + "/demo").c_str());
        ASSERT_TRUE(demo);
        EXPECT_EQ(demo->status, 200) << "a run on the board without its demo";
        EXPECT_EQ(demo->body.rfind("zarn3d-demo ", 0), 0u);
    }
    EXPECT_EQ(body(again.client().Get("/api/board"))["total"], static_cast<long>(board.size()));
}

// Two server processes on one PostgreSQL: a session issued by one is used on the other, runs
// posted to both show on one board, and a game entered on one is refused on the other.
TEST(BoardLoad, SharesSessionsAndRunsBetweenTwoProcessesOnPostgresql) {
    RunDir dir;
    PgCluster pg(dir);
    if (PgCluster::binaries().empty()) GTEST_SKIP() << pg.why();
    ASSERT_TRUE(pg.running()) << pg.why();
    const std::vector<std::string> args{"--database", pg.address(), "--session-rate", "100000", "--run-rate", "100000"};
    Server a(args);
    Server b(args);
    ASSERT_TRUE(a.started()) << a.line();
    ASSERT_TRUE(b.started()) << b.line();
    EXPECT_EQ(body(a.client().Get("/api/health"))["storage"], "postgresql");

    const std::vector<Entry> fromA = prepare(dir, a, 20);
    waitSeconds(kShortGameWait);
    Answered answered;
    burst(fromA, {&b, &a}, answered);  // half of A's sessions are used on B
    EXPECT_EQ(answered.refused, 0);
    EXPECT_EQ(answered.failed, 0);
    ASSERT_EQ(answered.scores.size(), fromA.size());
    EXPECT_EQ(wholeBoard(a), answered.scores);
    EXPECT_EQ(wholeBoard(b), answered.scores);
    const httplib::Result again = postRun(a, fromA[0].session.id, 1, "Twice", fromA[0].demo);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->status, 422);
    EXPECT_EQ(body(again)["reason"], "game-used");
    const json run = body(b.client().Get(("/api/runs/" + answered.scores.begin()->first).c_str()));
    EXPECT_EQ(run["score"], answered.scores.begin()->second);
    const httplib::Result demo = a.client().Get(("/api/runs/" + answered.scores.begin()->first + "/demo").c_str());
    ASSERT_TRUE(demo);
    std::set<std::string> demos;
    for (const Entry& e : fromA) demos.insert(e.demo);
    EXPECT_EQ(demos.count(demo->body), 1u) << "the demo is not served byte for byte";
    EXPECT_EQ(a.stop(SIGTERM), 0);
    EXPECT_EQ(b.stop(SIGTERM), 0);
}

}  // namespace
