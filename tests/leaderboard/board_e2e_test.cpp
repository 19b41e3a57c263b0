// The leaderboard server as its clients meet it: a real process on a free port with a real
// SQLite file, runs recorded by the game itself, every refusal with its status and reason.
#include <sys/socket.h>

#include <atomic>
#include <mutex>
#include <set>

#include "board_support.hpp"

namespace {

using namespace board_testing;

// Sets the two rate limits so high that they do not interfere with tests about something else.
// Further options are appended after these.
std::vector<std::string> sqliteArgs(const RunDir& dir, std::vector<std::string> more = {}) {
    std::vector<std::string> args{"--database", (dir / "board.sqlite").string(), "--session-rate", "100000",
                                  "--run-rate", "100000"};
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

// Checks that the server is still alive after a request. The ASSERT leaves just this helper, so
// the calling test goes on.
void expectAnswers(const Server& server) {
    const httplib::Result r = server.client().Get("/api/health");
    ASSERT_TRUE(r) << "the server no longer answers";
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(body(r)["ok"], true);
}

TEST(BoardServer, SaysWhereItListensAndIsHealthy) {
    RunDir dir;
    // The server is declared after its directory and so destroyed before it, which keeps the
    // database's folder in place while the server object lives.
    Server server(sqliteArgs(dir));
    ASSERT_TRUE(server.started()) << server.line();
    // The port is chosen at run time, so the expected line is built from the one the server object
    // reports. The whole line must match, newline included.
    EXPECT_EQ(server.line(), "listening on http://127.0.0.1:" + std::to_string(server.port()) + "/\n");
    const json health = body(server.client().Get("/api/health"));
    EXPECT_EQ(health["ok"], true);
    EXPECT_TRUE(health["version"].is_string());

    const httplib::Result r = server.client().Post("/api/sessions", "", "application/octet-stream");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 201);
    const json s = body(r);
    EXPECT_EQ(s["session"].get<std::string>().size(), 24u);
    // The seed must fit in 24 bits, from 0 to 16777215.
    EXPECT_LE(s["seed"].get<std::int64_t>(), 0xFFFFFF);
    EXPECT_GE(s["seed"].get<std::int64_t>(), 0);
    // The two times are compared as text, which works because their format sorts in order of time.
    EXPECT_LT(s["issued"].get<std::string>(), s["expires"].get<std::string>());
    EXPECT_EQ(server.stop(SIGTERM), 0);
}

// A run the game recorded with the session's seed is verified to the score and kills the
// headless summary reports for it; its record and its demo, byte for byte, are served back.
TEST(BoardServer, VerifiesAGenuineRunToTheHeadlessSummary) {
    RunDir dir;
    Server server(sqliteArgs(dir));
    ASSERT_TRUE(server.started()) << server.line();
    const auto [s, run] = sessionWithRun(dir, server, "one");
    // The expected score and kills come from the game's own summary of its first game. A negative
    // score leaves nothing to compare with, so the test stops there and prints the summary.
    const auto [score, kills] = summaryGame(run.summary, 1);
    ASSERT_GE(score, 0) << run.summary;

    const httplib::Result posted = postRun(server, s.id, 1, "Ann", run.demo);
    // A result is empty when no answer came, so it has to be tested before it is dereferenced.
    ASSERT_TRUE(posted);
    ASSERT_EQ(posted->status, 201) << posted->body;
    const json placed = body(posted);
    EXPECT_EQ(placed["score"], score);
    EXPECT_EQ(placed["kills"], kills);
    EXPECT_GT(placed["seconds"].get<double>(), 1.0);
    // The game's length, as the replay measures it, has to be less than the time the tests wait
    // before posting; otherwise a good run would be refused as too soon.
    EXPECT_LT(placed["seconds"].get<double>(), kShortGameWait);
    EXPECT_EQ(placed["rank"], 1);
    EXPECT_EQ(placed["of"], 1);
    const std::string id = placed["id"];

    const json record = body(server.client().Get(("/api/runs/" + id).c_str()));
    EXPECT_EQ(record["name"], "Ann");
    EXPECT_EQ(record["score"], score);
    const httplib::Result demo = server.client().Get(("/api/runs/" + id + "/demo").c_str());
    ASSERT_TRUE(demo);
    EXPECT_EQ(demo->status, 200);
    EXPECT_EQ(demo->body, run.demo);

    const json board = body(server.client().Get("/api/board?limit=10&offset=0"));
    ASSERT_EQ(board["runs"].size(), 1u);
    EXPECT_EQ(board["total"], 1);
    EXPECT_EQ(board["runs"][0]["id"], id);
    EXPECT_EQ(board["runs"][0]["rank"], 1);
    // A run entered a moment ago also counts when the board is limited to recent ones.
    EXPECT_EQ(body(server.client().Get("/api/board?since=7"))["total"], 1);
}

struct Refused {
    const char* name;
    int status;
    const char* reason;
};

// Every refusal, each with its status and machine word; the server answers on after each.
TEST(BoardServer, RefusesEachBadRunWithItsReason) {
    RunDir dir;
    Server server(sqliteArgs(dir));
    ASSERT_TRUE(server.started()) << server.line();
    // The sessions are kept apart because a game can be entered once per session. This one must
    // stay unused until its good run is posted at the end.
    const Session s = newSession(server);
    const Session used = newSession(server);
    const Session early = newSession(server);
    const Recorded good = record(dir, s.seed, shortGameScript(), "good");
    const Recorded usedRun = record(dir, used.seed, shortGameScript(), "used");
    // Flipping some bits gives a seed that surely differs from the session's and still fits in 24
    // bits.
    const Recorded other = record(dir, s.seed ^ 0x5A5A5A, shortGameScript(), "other");
    // Quit at the title screen: the program ends before any game does.
    const Recorded noGame = record(dir, s.seed, "0.100 3\n0.200 space\n0.300 quit\n", "none");
    std::string newer = good.demo;
    // Only the version digit changes, so the refusal has to come from the version and not from a
    // damaged body.
    newer.replace(0, std::string("zarn3d-demo 2").size(), "zarn3d-demo 9");
    std::string damaged = good.demo;
    // The search finds the newline before the first key line, and adding 1 puts the bad line at
    // the start of that line. It relies on the demo having such a line.
    damaged.insert(damaged.find("\nk ") + 1, "k zz\n");
    // A session must be at least as old as the game is long, so the good runs wait here before any
    // is posted.
    waitSeconds(kShortGameWait);
    // Uses up game 1 of this session, so that posting the same run again below is refused as used.
    ASSERT_EQ(postRun(server, used.id, 1, "First", usedRun.demo)->status, 201);
    // Posted at once, with a session just issued: sooner than its game's length.
    const Session late = newSession(server);
    const Recorded tooSoon = record(dir, late.seed, shortGameScript(), "soon");

    struct Case {
        Refused expected;
        std::string session;
        int game;
        std::string name;
        std::string demo;
    };
    // Most cases change one thing in an otherwise good request, so the reason points at that
    // thing. The literals with a hex escape are split because a following E or c would be read as
    // another hex digit. The last body is 5 * 1048576 = 5242880 bytes, refused by its size with
    // 413 instead of 422.
    const std::vector<Case> cases = {
        {{"garbage", 422, "not-a-demo"}, s.id, 1, "A", "\x7f" "ELF garbage bytes"},
        {{"empty body", 422, "not-a-demo"}, s.id, 1, "A", ""},
        {{"truncated", 422, "damaged-demo"}, s.id, 1, "A", good.demo.substr(0, good.demo.size() / 3)},
        {{"damaged", 422, "damaged-demo"}, s.id, 1, "A", damaged},
        {{"another version", 422, "unknown-version"}, s.id, 1, "A", newer},
        {{"another seed", 422, "wrong-seed"}, s.id, 1, "A", other.demo},
        {{"no game over", 422, "no-game-over"}, s.id, 1, "A", noGame.demo},
        {{"game 2 of a one-game demo", 422, "no-game-over"}, s.id, 2, "A", good.demo},
        {{"used game", 422, "game-used"}, used.id, 1, "Again", usedRun.demo},
        {{"too soon", 422, "too-soon"}, late.id, 1, "A", tooSoon.demo},
        {{"unknown session", 422, "unknown-session"}, "0123456789abcdef01234567", 1, "A", good.demo},
        {{"not a session's name", 422, "unknown-session"}, "x';--", 1, "A", good.demo},
        {{"game 0", 422, "bad-game"}, s.id, 0, "A", good.demo},
        {{"game 65", 422, "bad-game"}, s.id, 65, "A", good.demo},
        {{"empty name", 422, "bad-name"}, s.id, 1, "", good.demo},
        {{"17 characters", 422, "bad-name"}, s.id, 1, "abcdefghijklmnopq", good.demo},
        {{"a control byte", 422, "bad-name"}, s.id, 1, "ab\x01" "c", good.demo},
        {{"a newline", 422, "bad-name"}, s.id, 1, "ab\nc", good.demo},
        {{"bad UTF-8", 422, "bad-name"}, s.id, 1, "ab\xff", good.demo},
        {{"5 MiB", 413, "too-large"}, s.id, 1, "A", std::string(5u << 20, 'k')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected.name);
        const httplib::Result r = postRun(server, c.session, c.game, c.name, c.demo);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, c.expected.status) << r->body;
        const json j = body(r);
        EXPECT_EQ(j["reason"], c.expected.reason) << r->body;
        EXPECT_TRUE(j["error"].is_string() && !j["error"].get<std::string>().empty());
        // Asked after every case, so a failure names the request that brought the server down.
        expectAnswers(server);
    }
    // The good run, after all of them, still enters: none used its session's game.
    EXPECT_EQ(postRun(server, s.id, 1, "Good", good.demo)->status, 201);
    const json board = body(server.client().Get("/api/board"));
    // The two runs are First and Good; the refused ones left no entry.
    EXPECT_EQ(board["total"], 2);
    // Reads have refusals too: an unknown or malformed run gives 404, and a query value out of
    // range or not a number gives 400 with a reason that names the parameter.
    for (const auto& [path, status, reason] : {std::tuple{"/api/runs/0123456789abcdef01234567", 404, "unknown-run"},
                                               std::tuple{"/api/runs/nonsense/demo", 404, "unknown-run"},
                                               std::tuple{"/api/board?limit=101", 400, "bad-limit"},
                                               std::tuple{"/api/board?offset=-1", 400, "bad-offset"},
                                               std::tuple{"/api/board?since=x", 400, "bad-since"},
                                               std::tuple{"/nothing/here", 404, "not-found"}}) {
        SCOPED_TRACE(path);
        const httplib::Result r = server.client().Get(path);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, status);
        EXPECT_EQ(body(r)["reason"], reason);
    }
    // A body that is not a demo file's type.
    httplib::Params q{{"session", s.id}, {"game", "2"}, {"name", "A"}};
    // The request is put together by hand because it needs another content type. Its body is a
    // good demo, so the 415 shows that the type is judged before the run.
    const httplib::Result form = server.client().Post(("/api/runs?" + httplib::detail::params_to_query_str(q)).c_str(),
                                                      good.demo, "application/x-www-form-urlencoded");
    ASSERT_TRUE(form);
    EXPECT_EQ(form->status, 415);
    expectAnswers(server);
}

TEST(BoardServer, RefusesARunOfAnExpiredSession) {
    RunDir dir;
    // The session must be older than these two seconds by the time the recorded run is posted,
    // which also means that expiry is reported even for a genuine run.
    Server server(sqliteArgs(dir, {"--session-lifetime", "2"}));
    ASSERT_TRUE(server.started()) << server.line();
    const auto [s, run] = sessionWithRun(dir, server, "late");
    const httplib::Result r = postRun(server, s.id, 1, "Late", run.demo);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 422);
    EXPECT_EQ(body(r)["reason"], "session-expired");
}

// A demo whose clock stands still: the replay loops at the title until its bounds stop it.
std::string loopingDemo(std::uint32_t seed) {
    // The clock line repeats the start time a huge number of times, and the key line gives as many
    // reads without a key, so the game sees no time pass and no input. The session's seed goes in
    // so that the demo is not refused for a wrong seed before the replay begins.
    return "zarn3d-demo 2\nstart-time 43200\nfine-clock 0\nscores 15000 9000 5000 2000 1000\nrandom " +
           std::to_string(seed) + "\nc 43200 x999999999999\nk - x999999999999\nend\n";
}

// Such a demo is refused once the replay meets its bound of wall time.
TEST(BoardServer, StopsADemoThatNeverEnds) {
    RunDir dir;
    Server server(sqliteArgs(dir, {"--replay-seconds", "2"}));
    ASSERT_TRUE(server.started()) << server.line();
    const Session s = newSession(server);
    const auto started = std::chrono::steady_clock::now();
    const httplib::Result r = postRun(server, s.id, 1, "Loop", loopingDemo(s.seed));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 422);
    EXPECT_EQ(body(r)["reason"], "replay-too-long");
    // The bound is two seconds; ten leave room for a slow machine and still show that the replay
    // was cut short.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
    expectAnswers(server);
}

// A name is stored as it was given and shown escaped on the page.
TEST(BoardServer, KeepsANameAsGivenAndEscapesItOnThePage) {
    RunDir dir;
    Server server(sqliteArgs(dir));
    ASSERT_TRUE(server.started()) << server.line();
    const auto [s, run] = sessionWithRun(dir, server, "html");
    // Holds the five characters that HTML escapes and a letter of two bytes. At 15 characters it
    // is a valid name, whereas 17 are refused.
    const std::string name = "<b>\"Zé\"&'x'</b>";
    const httplib::Result posted = postRun(server, s.id, 1, name, run.demo);
    ASSERT_EQ(posted->status, 201) << posted->body;
    // JSON returns the name unescaped, so escaping belongs to the page and not to what is stored.
    EXPECT_EQ(body(server.client().Get("/api/board"))["runs"][0]["name"], name);
    const httplib::Result page = server.client().Get("/board");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    EXPECT_EQ(page->get_header_value("Content-Type"), "text/html; charset=utf-8");
    EXPECT_NE(page->body.find("&lt;b&gt;&quot;Zé&quot;&amp;&#39;x&#39;&lt;/b&gt;"), std::string::npos);
    // The raw tag must not occur anywhere, so this check also relies on the page not using that
    // tag itself.
    EXPECT_EQ(page->body.find("<b>"), std::string::npos);
    const std::string id = body(posted)["id"];
    EXPECT_NE(page->body.find("href=\"/api/runs/" + id + "/demo\""), std::string::npos);
    EXPECT_NE(page->body.find(">Watch</a>"), std::string::npos);
    EXPECT_NE(page->body.find(">Download demo</a>"), std::string::npos);
}

// The page and the board carry an ETag: asked again with it they answer 304, until a run
// changes the board.
TEST(BoardServer, AnswersNotModifiedUntilTheBoardChanges) {
    RunDir dir;
    Server server(sqliteArgs(dir));
    ASSERT_TRUE(server.started()) << server.line();
    // The first round runs on an empty board, which must carry a tag as well.
    for (const char* path : {"/board", "/board?view=week", "/api/board?limit=5"}) {
        SCOPED_TRACE(path);
        const httplib::Result first = server.client().Get(path);
        ASSERT_TRUE(first);
        const std::string tag = first->get_header_value("ETag");
        ASSERT_FALSE(tag.empty());
        const httplib::Result again = server.client().Get(path, {{"If-None-Match", tag}});
        ASSERT_TRUE(again);
        EXPECT_EQ(again->status, 304);
        EXPECT_TRUE(again->body.empty());
    }
    // Taken before the run is posted, so it describes the empty board and has to be out of date
    // afterwards.
    const std::string before = server.client().Get("/board")->get_header_value("ETag");
    const auto [s, run] = sessionWithRun(dir, server, "etag");
    ASSERT_EQ(postRun(server, s.id, 1, "Etag", run.demo)->status, 201);
    const httplib::Result after = server.client().Get("/board", {{"If-None-Match", before}});
    ASSERT_TRUE(after);
    // The old tag is sent along, yet a full answer comes back because the run has changed the
    // page.
    EXPECT_EQ(after->status, 200);
    EXPECT_NE(after->get_header_value("ETag"), before);
    EXPECT_NE(after->body.find("Etag"), std::string::npos);
}

TEST(BoardServer, LimitsSessionsAndRunsPerAddress) {
    RunDir dir;
    // These options are written out instead of using the helper, since the helper would raise the
    // very limits under test.
    Server server({"--database", (dir / "board.sqlite").string(), "--session-rate", "3", "--run-rate", "2"});
    ASSERT_TRUE(server.started()) << server.line();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(server.client().Post("/api/sessions", "", "application/octet-stream")->status, 201);
    const httplib::Result limited = server.client().Post("/api/sessions", "", "application/octet-stream");
    ASSERT_TRUE(limited);
    EXPECT_EQ(limited->status, 429);
    EXPECT_EQ(body(limited)["reason"], "rate-limited");
    // A missing header converts to 0, so this checks both that it is there and that it asks for at
    // least one second.
    EXPECT_GE(std::atoi(limited->get_header_value("Retry-After").c_str()), 1);
    // Refused runs count too: two bad ones get 422 and use up the allowance, and the third gets
    // 429 before its contents matter. Health checks still answer afterwards.
    for (int i = 0; i < 2; ++i) EXPECT_EQ(postRun(server, "x", 1, "A", "garbage")->status, 422);
    EXPECT_EQ(postRun(server, "x", 1, "A", "garbage")->status, 429);
    expectAnswers(server);
}

// A client that sends half a request and stops is cut off after the client timeout; others
// are served meanwhile.
TEST(BoardServer, CutsOffASlowClientAndServesTheOthers) {
    RunDir dir;
    Server server(sqliteArgs(dir, {"--client-timeout", "1"}));
    ASSERT_TRUE(server.started()) << server.line();
    const int slow = connectTo(server.port());
    ASSERT_GE(slow, 0);
    // The header announces 1000 bytes of body and four follow, so the server is left waiting for
    // the rest.
    const std::string half = "POST /api/runs?session=x&game=1&name=A HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 1000\r\n\r\nzarn";
    ASSERT_EQ(::send(slow, half.data(), half.size(), 0), static_cast<ssize_t>(half.size()));
    const auto started = std::chrono::steady_clock::now();
    for (int i = 0; i < 5; ++i) expectAnswers(server);
    // The server closes the slow connection: the read ends (with or without a reply).
    pollfd p{slow, POLLIN, 0};
    // Becomes readable when the server replies or closes. The ten seconds keep the test from
    // hanging if it does neither.
    ASSERT_EQ(::poll(&p, 1, 10000), 1) << "the slow client was never cut off";
    char buf[512];
    // Drops a possible reply and ends when the connection is closed or fails.
    while (::recv(slow, buf, sizeof buf, 0) > 0) {
    }
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(8));
    ::close(slow);
    expectAnswers(server);
}

// Connections beyond the bound (one served, one waiting) are answered 503 at once; once the
// idle ones are timed out the server serves again.
TEST(BoardServer, TurnsAwayConnectionsBeyondItsBound) {
    RunDir dir;
    // One connection is served and one waits, so two idle ones fill the server and the next must
    // be turned away.
    Server server(sqliteArgs(dir, {"--connections", "1", "--client-timeout", "2"}));
    ASSERT_TRUE(server.started()) << server.line();
    std::vector<int> idle;
    for (int i = 0; i < 2; ++i) {
        idle.push_back(connectTo(server.port()));
        ASSERT_GE(idle.back(), 0);
    }
    // Gives the server time to take up both idle connections before the third arrives.
    waitSeconds(0.2);
    const httplib::Result busy = server.client().Get("/api/health");
    ASSERT_TRUE(busy);
    EXPECT_EQ(busy->status, 503);
    EXPECT_EQ(body(busy)["reason"], "busy");
    EXPECT_FALSE(busy->get_header_value("Retry-After").empty());
    // Both idle connections are timed out, one after the other (about 4 s).
    int status = 0;
    // Asks again every quarter of a second until a 200 comes or twenty seconds pass. A request
    // without an answer counts as status 0 and is simply retried.
    for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
         status != 200 && std::chrono::steady_clock::now() < until; waitSeconds(0.25)) {
        const httplib::Result r = server.client().Get("/api/health");
        status = r ? r->status : 0;
    }
    EXPECT_EQ(status, 200) << "the server never served again";
    // The idle connections are closed only now, so the recovery came from the server's timeouts
    // and not from the client going away.
    for (int c : idle) ::close(c);
}

// SIGTERM while a run is being verified: its verdict still comes (after the signal, once the
// replay has met its two-second bound), then the server ends with status 0.
TEST(BoardServer, FinishesTheRequestsInFlightOnSigterm) {
    RunDir dir;
    // Two seconds leave the replay running well past the signal, which is sent half a second after
    // the request starts.
    Server server(sqliteArgs(dir, {"--replay-seconds", "2"}));
    ASSERT_TRUE(server.started()) << server.line();
    const Session s = newSession(server);
    std::optional<httplib::Result> posted;
    std::chrono::steady_clock::time_point answered;
    std::thread poster([&] {
        // Written by the second thread and read only after join, which gives the needed ordering
        // without a lock.
        posted.emplace(postRun(server, s.id, 1, "Loop", loopingDemo(s.seed)));
        answered = std::chrono::steady_clock::now();
    });
    waitSeconds(0.5);
    const auto signalled = std::chrono::steady_clock::now();
    const int status = server.stop(SIGTERM);
    // Joined before any ASSERT can leave the test, because destroying a thread that is still
    // joinable ends the program.
    poster.join();
    EXPECT_EQ(status, 0);
    ASSERT_TRUE(posted && *posted) << "the request in flight was cut off";
    EXPECT_EQ((*posted)->status, 422) << (*posted)->body;
    EXPECT_EQ(body(*posted)["reason"], "replay-too-long");
    // The signal falls about 0.5 s into a replay of 2 s, so the verdict is due some 1.5 s after
    // it. Half a second is enough to show that the request was still running.
    EXPECT_GT(answered - signalled, std::chrono::milliseconds(500)) << "the verdict came before the signal";
}

TEST(BoardServer, ServesTheBrowserSiteAtTheRoot) {
    RunDir dir;
    std::filesystem::create_directories(dir / "site");
    dir.write("site/index.html", "<!DOCTYPE html><title>zarn3d</title>");
    Server server(sqliteArgs(dir, {"--site", (dir / "site").string()}));
    ASSERT_TRUE(server.started()) << server.line();
    const httplib::Result r = server.client().Get("/");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(r->body, "<!DOCTYPE html><title>zarn3d</title>");
    // The board page must stay reachable beside the files of the site.
    EXPECT_EQ(server.client().Get("/board")->status, 200);
}

TEST(BoardServer, RefusesABadCommandLineAndAPlantedDatabase) {
    RunDir dir;
    // The link's target does not exist. Opening the database through the link would create it, and
    // the check after the loop looks for just that.
    std::filesystem::create_symlink(dir / "elsewhere.sqlite", dir / "link.sqlite");
    // Each pair is one command line that must keep the server from starting: a port above 65535,
    // an unknown option, a database that is a link or a device, and a site folder that is not
    // there.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--port", "70000"}, {"--frobnicate", "1"}, {"--database", (dir / "link.sqlite").string()},
          {"--database", "/dev/null"}, {"--site", (dir / "no-such-site").string()}}) {
        SCOPED_TRACE(args[0] + " " + args[1]);
        Server server(args);
        EXPECT_FALSE(server.started());
        EXPECT_NE(server.stop(SIGKILL), 0);
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "elsewhere.sqlite"));
    // The paths are quoted for the shell, and the help text goes to a file so that its first line
    // can be compared.
    const std::string help = "'" ZARN3D_LEADERBOARD_BINARY "' --help >'" + (dir / "help.txt").string() + "'";
    ASSERT_EQ(std::system(help.c_str()), 0);
    EXPECT_EQ(dir.read("help.txt").rfind("Usage: zarn3d-leaderboard [OPTION]...\n", 0), 0u);
}

}  // namespace
