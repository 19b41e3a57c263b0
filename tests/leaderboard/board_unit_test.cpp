// The leaderboard's parts in this process: seeds, rate limits, the replay's verdicts and the
// SQLite store's ranks and migrations.
#include <chrono>
#include <filesystem>
#include <string>

#include "board_support.hpp"
#include "leaderboard/rate.hpp"
#include "leaderboard/seeds.hpp"
#include "leaderboard/store.hpp"
#include "leaderboard/verify.hpp"
#include "upload_check.hpp"

namespace {

using namespace board_testing;

// The documented derivation, worked by hand for a few seeds.
TEST(BoardSeeds, GameOneTakesTheSessionsSeedAndLaterGamesTheDocumentedMix) {
    struct Case {
        std::uint32_t seed, game, expected;
    };
    for (const Case c : {Case{1234, 1, 1234}, Case{1234, 2, 15089509}, Case{1234, 3, 8096177}, Case{0, 2, 14083059},
                         Case{0xFFFFFF, 64, 16737132}}) {
        EXPECT_EQ(leaderboard::gameSeed(c.seed, c.game), c.expected) << c.seed << " game " << c.game;
    }
    for (int i = 0; i < 100; ++i) EXPECT_LE(leaderboard::newSessionSeed(), leaderboard::kSeedMask);
    const std::string id = leaderboard::newId();
    EXPECT_TRUE(leaderboard::isId(id));
    EXPECT_NE(id, leaderboard::newId());
    EXPECT_FALSE(leaderboard::isId("0123456789ABCDEF01234567"));
    EXPECT_FALSE(leaderboard::isId("0123456789abcdef0123456"));
}

TEST(BoardRateLimit, SpendsTheBurstThenRefillsAtItsRate) {
    leaderboard::RateLimit limit(60.0, 3.0);  // one a second, three at once
    const auto t0 = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(limit.take("a", t0), 0);
    EXPECT_EQ(limit.take("a", t0), 1);
    EXPECT_EQ(limit.take("b", t0), 0) << "each address has its own bucket";
    EXPECT_EQ(limit.take("a", t0 + std::chrono::milliseconds(1100)), 0);
    EXPECT_EQ(limit.take("a", t0 + std::chrono::milliseconds(1200)), 1);
    // A small table forgets addresses rather than growing.
    leaderboard::RateLimit small(60.0, 1.0, 4);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(small.take("addr" + std::to_string(i), t0), 0);
}

// The verdicts of the replay itself, with bounds small enough to meet.
TEST(BoardVerify, BoundsAReplayByFramesWallTimeAndVirtualTime) {
    RunDir dir;
    const Recorded run = record(dir, 4321, shortGameScript(), "bounds");
    app::ReplayBounds roomy;
    const auto ok = leaderboard::verifyRun(run.demo, 4321, 1, 100.0, roomy);
    ASSERT_TRUE(ok.ok()) << ok.failure().reason;
    EXPECT_EQ(ok.value().score, summaryGame(run.summary, 1).first);
    EXPECT_EQ(ok.value().kills, summaryGame(run.summary, 1).second);

    struct Case {
        const char* name;
        app::ReplayBounds bounds;
    };
    for (const Case& c : {Case{"frames", {3600.0, 100, 30.0, 0}}, Case{"virtual time", {1.0, 4000000, 30.0, 0}},
                          Case{"wall time", {3600.0, 4000000, 0.0, 0}}}) {
        SCOPED_TRACE(c.name);
        const auto over = leaderboard::verifyRun(run.demo, 4321, 1, 100.0, c.bounds);
        ASSERT_FALSE(over.ok());
        EXPECT_EQ(over.failure().code, "replay-too-long");
    }
    const auto wrongSeed = leaderboard::verifyRun(run.demo, 4322, 1, 100.0, roomy);
    ASSERT_FALSE(wrongSeed.ok());
    EXPECT_EQ(wrongSeed.failure().code, "wrong-seed");
    const auto soon = leaderboard::verifyRun(run.demo, 4321, 1, 0.5, roomy);
    ASSERT_FALSE(soon.ok());
    EXPECT_EQ(soon.failure().code, "too-soon");
}

// A demo whose games were played with the derived seeds is valid for each of them: game 2
// of a session counts the second game of the demo, with the second seed.
TEST(BoardVerify, TakesGameKOfADemoPlayedWithTheDerivedSeeds) {
    RunDir dir;
    // Two games, each reseeded from a demo's seed record: a recording of --seed S holds S for
    // both games; the second is rewritten to the derived seed, as a client applying it plays.
    std::string script = shortGameScript();
    script.replace(script.find("3.000 q\n"), 8, "3.000 space\n3.500 space\n3.800 space\n4.100 space\n5.500 esc\n6.500 q\n");
    const Recorded run = record(dir, 777, script, "two");
    ASSERT_EQ(run.summary.rfind("games=2 ", 0), 0u) << run.summary;
    const std::string seedLine = "\ns 777\n";
    const std::size_t second = run.demo.find(seedLine, run.demo.find(seedLine) + 1);
    ASSERT_NE(second, std::string::npos);
    std::string derived = run.demo;
    derived.replace(second, seedLine.size(), "\ns " + std::to_string(leaderboard::gameSeed(777, 2)) + "\n");
    const auto game2 = leaderboard::verifyRun(derived, 777, 2, 100.0, app::ReplayBounds{});
    ASSERT_TRUE(game2.ok()) << game2.failure().reason;
    const auto game1 = leaderboard::verifyRun(derived, 777, 1, 100.0, app::ReplayBounds{});
    ASSERT_TRUE(game1.ok()) << game1.failure().reason;
    EXPECT_EQ(game1.value().score, summaryGame(run.summary, 1).first);
    // The plain recording played game 2 with the session's seed, not game 2's.
    const auto plain = leaderboard::verifyRun(run.demo, 777, 2, 100.0, app::ReplayBounds{});
    ASSERT_FALSE(plain.ok());
    EXPECT_EQ(plain.failure().code, "wrong-seed");
}

leaderboard::RunRow row(const std::string& id, std::int64_t score, std::int64_t date) {
    leaderboard::RunRow r;
    r.id = id;
    r.session = "s" + id;
    r.game = 1;
    r.name = "N" + id;
    r.score = score;
    r.kills = score / 100;
    r.seconds = 2.5;
    r.date = date;
    return r;
}

// Ranks: the better score first, then the earlier run; a second run for a session's game is
// refused; the migrations run once however often the file is opened.
TEST(BoardStore, RanksRunsAndRefusesASecondRunOfAGame) {
    RunDir dir;
    const std::string file = (dir / "store.sqlite").string();
    for (int open = 0; open < 2; ++open) {
        auto opened = leaderboard::openStore(file, 2);
        ASSERT_TRUE(opened.ok()) << opened.reason();
        leaderboard::Store& store = *opened.value();
        if (open == 1) {
            EXPECT_EQ(store.board(100, 0, 0).value().total, 4);
            break;
        }
        for (const char* id : {"a", "b", "c", "d"})
            ASSERT_TRUE(store.addSession({std::string("s") + id, 1, 0, 1}).ok());
        EXPECT_EQ(store.addRun(row("a", 500, 10), "A").value().rank, 1);
        EXPECT_EQ(store.addRun(row("b", 900, 20), "B").value().rank, 1);
        const leaderboard::Placed tie = store.addRun(row("c", 500, 5), "C").value();
        EXPECT_EQ(tie.rank, 2) << "the earlier of equal scores goes first";
        EXPECT_EQ(tie.of, 3);
        EXPECT_EQ(store.addRun(row("d", 100, 30), "D").value().rank, 4);
        EXPECT_FALSE(store.addRun(row("e", 100, 31), "E").ok()) << "a run of a session never issued";
        leaderboard::RunRow twice = row("f", 100, 32);
        twice.session = "sa";
        const auto refused = store.addRun(twice, "F");
        ASSERT_FALSE(refused.ok());
        EXPECT_EQ(refused.failure().kind, platform::FailureKind::refused);
        const leaderboard::BoardSlice slice = store.board(2, 1, 0).value();
        ASSERT_EQ(slice.runs.size(), 2u);
        EXPECT_EQ(slice.runs[0].run.id, "c");
        EXPECT_EQ(slice.runs[0].rank, 2);
        EXPECT_EQ(slice.runs[1].run.id, "a");
        EXPECT_EQ(store.board(100, 0, 25).value().total, 1);
        EXPECT_EQ(store.run("a").value()->rank, 3);
        EXPECT_EQ(*store.demo("b").value(), "B");
        EXPECT_FALSE(store.demo("zz").value().has_value());
    }
}

}  // namespace

namespace {

// The fuzz target's check on its seeds, and on mutations of them (seeded, so every run meets
// the same inputs): the upload path answers each with a status it may give and a JSON body.
TEST(BoardUpload, AnswersEverySeedAndMutationWithItsContract) {
    const std::filesystem::path dir = std::filesystem::path(ZARN3D_FUZZ_CORPUS) / "upload";
    const std::map<std::string, int> expected = {{"genuine", 201}, {"truncated", 422}, {"refused", 422}};
    std::vector<std::string> seeds;
    for (const auto& [name, status] : expected) {
        SCOPED_TRACE(name);
        std::ifstream in(dir / name, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        seeds.push_back(bytes.str());
        int got = 0;
        EXPECT_EQ(fuzz::checkUpload(seeds.back(), &got), "");
        EXPECT_EQ(got, status);
    }
    std::uint32_t state = 12345;
    const auto next = [&] { return state = state * 1103515245u + 12345u; };
    for (int i = 0; i < 150; ++i) {
        std::string m = seeds[static_cast<std::size_t>(i) % seeds.size()];
        for (int edits = 1 + static_cast<int>(next() % 4); edits > 0 && !m.empty(); --edits) {
            const std::size_t at = next() % m.size();
            switch (next() % 3) {
            case 0: m[at] = static_cast<char>(next() >> 8); break;
            case 1: m.erase(at, 1 + next() % 16); break;
            default: m.insert(at, 1, "\n &=%?x"[next() % 8]);
            }
        }
        EXPECT_EQ(fuzz::checkUpload(m), "") << "mutant " << i;
    }
}

}  // namespace
