// The headless game as a leaderboard's client, against a real zarn3d-leaderboard on SQLite and
// against servers that answer badly.
#include <gtest/gtest.h>

#include <regex>

#include "board_support.hpp"
#include "client_support.hpp"

namespace {

using namespace board_testing;

std::string boardArgs(const std::string& address, const std::string& name) {
    return "--leaderboard '" + address + "' --player-name '" + name + "'";
}

std::string localBoard(const Server& server) { return "http://127.0.0.1:" + std::to_string(server.port()) + "/"; }

// A key-script game entered with a name shows on /api/board with the summary's score.
TEST(BoardClient, AHeadlessGameEnteredShowsOnTheBoardWithItsScore) {
    RunDir dir;
    Server server({"--database", (dir / "board.sqlite").string()});
    ASSERT_TRUE(server.started()) << server.line();
    dir.write("run.keys", shortGameScript());
    const auto r = dir.run("--headless --keys run.keys " + boardArgs(localBoard(server), "Ada <b>"));
    ASSERT_EQ(r.status, 0) << r.err;
    const auto [score, kills] = summaryGame(r.out, 1);
    ASSERT_GE(score, 0) << r.out;
    EXPECT_NE(r.out.find("board: game 1: rank 1 of 1 (score " + std::to_string(score) + ")"), std::string::npos) << r.out;

    const json board = body(server.client().Get("/api/board"));
    ASSERT_TRUE(board.is_object());
    ASSERT_EQ(board["total"], 1);
    EXPECT_EQ(board["runs"][0]["name"], "Ada <b>");
    EXPECT_EQ(board["runs"][0]["score"], score);
    EXPECT_EQ(board["runs"][0]["kills"], kills);
}

// Two games of one run: each is entered for its own game of the session, the second with the
// seed the session derives for it.
TEST(BoardClient, EveryGameOfARunIsEnteredWithItsOwnSeed) {
    RunDir dir;
    Server server({"--database", (dir / "board.sqlite").string()});
    ASSERT_TRUE(server.started()) << server.line();
    std::string script = shortGameScript();
    script.erase(script.rfind("3.000 q\n"));
    script += "3.000 space\n3.300 space\n3.600 space\n4.500 esc\n5.000 q\n";
    dir.write("run.keys", script);
    const auto r = dir.run("--headless --keys run.keys " + boardArgs(localBoard(server), "Two"));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("games=2 "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("board: game 1: rank "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("board: game 2: rank "), std::string::npos) << r.out;
    EXPECT_EQ(body(server.client().Get("/api/board"))["total"], 2);
}

// A session taken beforehand (--session with its --seed) is played for once; the same game
// of it again is refused in the board's words, and the game still plays to its end.
TEST(BoardClient, ASessionTakenBeforehandIsPlayedForOnce) {
    RunDir dir;
    Server server({"--database", (dir / "board.sqlite").string()});
    ASSERT_TRUE(server.started()) << server.line();
    const Session session = newSession(server);
    ASSERT_FALSE(session.id.empty());
    dir.write("run.keys", shortGameScript());
    const std::string args = "--headless --keys run.keys " + boardArgs(localBoard(server), "Pre") + " --session " +
                             session.id + " --seed " + std::to_string(session.seed);
    const auto first = dir.run(args);
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_NE(first.out.find("board: game 1: rank 1 of 1"), std::string::npos) << first.out;
    const auto again = dir.run(args);
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_NE(again.out.find("board: game 1: not entered: This session's game has been entered already."), std::string::npos)
        << again.out;
    EXPECT_NE(again.out.find("games=1 "), std::string::npos) << again.out;
    // A session the board never issued.
    const auto unknown = dir.run("--headless --keys run.keys " + boardArgs(localBoard(server), "Pre") +
                                 " --session 0123456789abcdef01234567 --seed 5");
    EXPECT_NE(unknown.out.find("board: game 1: not entered: This session is not known."), std::string::npos) << unknown.out;
    EXPECT_EQ(body(server.client().Get("/api/board"))["total"], 1);
}

// A server that answers garbage, one that never answers, and none at all: a clear line, and
// the game plays as it does without a board (the same summary).
TEST(BoardClient, ABadServerGetsALineAndTheGamePlaysOn) {
    struct Case {
        BadServer::Mode mode;
        const char* says;
    };
    const Case cases[] = {
        {BadServer::Mode::garbage, "the server's answer is not a leaderboard's"},
        {BadServer::Mode::silent, "the server did not answer in time"},
        {BadServer::Mode::closed, "the server cannot be reached"},
    };
    RunDir dir;
    dir.write("run.keys", shortGameScript());
    const auto offline = dir.run("--headless --keys run.keys --seed 5 --record run.demo");
    ASSERT_NE(offline.out.find("games=1 "), std::string::npos) << offline.out;
    ASSERT_EQ(offline.status, 0) << offline.err;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says);
        BadServer bad(c.mode);
        ASSERT_GT(bad.port(), 0);
        const auto r = dir.run("--headless --keys run.keys --seed 5 --record run.demo " + boardArgs(bad.address(), "Bad"));
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("; the run is not entered"), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_EQ(r.out, offline.out);
    }
    // A board's answer that is JSON but not a session's, and an error page without words.
    for (const std::string& answer : {std::string("HTTP/1.1 201 Created\r\nContent-Length: 13\r\n\r\n{\"session\":7}"),
                                     std::string("HTTP/1.1 500 Oops\r\nContent-Length: 4\r\n\r\nboom")}) {
        BadServer bad(BadServer::Mode::garbage, answer);
        const auto r = dir.run("--headless --keys run.keys " + boardArgs(bad.address(), "Bad"));
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.err.find("the run is not entered"), std::string::npos) << r.err;
    }
}

// What the command line refuses before anything runs: a board that is not HTTP(S), a bad name.
TEST(BoardClient, ABadAddressOrNameIsRefusedWithOneLine) {
    RunDir dir;
    dir.write("run.keys", shortGameScript());
    const std::string cases[] = {
        "--leaderboard ftp://127.0.0.1/ --player-name A",
        "--leaderboard 'javascript:alert(1)' --player-name A",
        "--leaderboard http://127.0.0.1:1/ --player-name 'seventeen chars!!'",
        "--leaderboard http://127.0.0.1:1/ --player-name \"$(printf 'a\\033b')\"",
        "--leaderboard http://127.0.0.1:1/",
    };
    for (const std::string& args : cases) {
        SCOPED_TRACE(args);
        const auto r = dir.run("--headless --keys run.keys " + args);
        EXPECT_EQ(r.status, 2);
        EXPECT_TRUE(r.err.starts_with("zarn3d: --")) << r.err;
        EXPECT_EQ(r.out, "");
    }
}

}  // namespace

namespace {

using namespace board_testing;

// The headset menu, the title, a shot or two, then Escape ends the game.
void playAShortGame(const Window& w) {
    w.keys("3");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    w.keys("space");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    w.keys("space space space");
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    w.keys("Escape");
}

// The window takes a session at the title, sends the run at game over and shows the rank;
// the board holds the run with the score the run's summary gives.
TEST(BoardWindow, ARunIsSentAtGameOverAndItsRankShown) {
    XServer x;
    if (!x.running()) GTEST_SKIP() << "Xvfb and xdotool are not installed";
    RunDir dir;
    Server server({"--database", (dir / "board.sqlite").string()});
    ASSERT_TRUE(server.started()) << server.line();
    Window w(x, dir.path(), "--record run.demo " + boardArgs(localBoard(server), "Win"));
    playAShortGame(w);
    ASSERT_TRUE(w.waitForErr("zarn3d: board: rank 1 of 1\n", 30)) << w.err();
    w.keys("q");
    ASSERT_EQ(w.wait(30), 0) << w.err();
    const auto [score, kills] = summaryGame(w.out(), 1);
    ASSERT_GE(score, 0) << w.out();
    const json board = body(server.client().Get("/api/board"));
    ASSERT_EQ(board["total"], 1);
    EXPECT_EQ(board["runs"][0]["name"], "Win");
    EXPECT_EQ(board["runs"][0]["score"], score);
    // Nothing is left kept.
    EXPECT_EQ(dir.read("data/zarn3d/board-runs.json"), "{\"runs\":[]}\n");
}

// No board at the title: the game plays as it always does and a notice says it is not entered.
TEST(BoardWindow, WithoutABoardTheGamePlaysAndIsNotEntered) {
    XServer x;
    if (!x.running()) GTEST_SKIP() << "Xvfb and xdotool are not installed";
    RunDir dir;
    BadServer gone(BadServer::Mode::closed);
    Window w(x, dir.path(), boardArgs(gone.address(), "Nobody"));
    playAShortGame(w);
    ASSERT_TRUE(w.waitForErr("zarn3d: board: offline: this game will not be entered (the server cannot be reached", 30))
        << w.err();
    w.keys("q");
    EXPECT_EQ(w.wait(30), 0) << w.err();
    EXPECT_EQ(w.err().find("kept"), std::string::npos) << "a game not entered is not kept: " << w.err();
}

// The board stopped during a game: the run is kept in the data folder and sent at the next
// start, once the board is back.
TEST(BoardWindow, ARunTheBoardMissedIsKeptAndSentAtTheNextStart) {
    XServer x;
    if (!x.running()) GTEST_SKIP() << "Xvfb and xdotool are not installed";
    RunDir dir;
    const std::string database = (dir / "board.sqlite").string();
    auto server = std::make_unique<Server>(std::vector<std::string>{"--database", database});
    ASSERT_TRUE(server->started()) << server->line();
    const int port = server->port();
    const std::string args = boardArgs(localBoard(*server), "Kept");
    {
        Window w(x, dir.path(), args);
        w.keys("3");
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        w.keys("space");
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        server->stop();
        server.reset();
        w.keys("space space");
        std::this_thread::sleep_for(std::chrono::milliseconds(800));
        w.keys("Escape");
        ASSERT_TRUE(w.waitForErr("zarn3d: board: offline: kept, sent at the next start\n", 30)) << w.err();
        w.keys("q");
        EXPECT_EQ(w.wait(30), 0) << w.err();
    }
    EXPECT_NE(dir.read("data/zarn3d/board-runs.json").find("\"name\":\"Kept\""), std::string::npos);

    Server again({"--database", database}, port);
    ASSERT_TRUE(again.started()) << again.line();
    Window w(x, dir.path(), args);
    ASSERT_TRUE(w.waitForErr("zarn3d: board: kept run sent: rank 1 of 1\n", 30)) << w.err();
    w.keys("3 Escape");
    EXPECT_EQ(w.wait(30), 0) << w.err();
    const json board = body(again.client().Get("/api/board"));
    ASSERT_EQ(board["total"], 1);
    EXPECT_EQ(board["runs"][0]["name"], "Kept");
    EXPECT_EQ(dir.read("data/zarn3d/board-runs.json"), "{\"runs\":[]}\n");
}

}  // namespace

namespace {

using namespace board_testing;

// A demo watched in the window plays to its end and says the score its summary gives; the
// window then stays until a key.
TEST(BoardWatch, AFileIsWatchedToItsEndWithItsScore) {
    XServer x;
    if (!x.running()) GTEST_SKIP() << "Xvfb and xdotool are not installed";
    RunDir dir;
    dir.write("run.keys", shortGameScript());
    const auto recorded = dir.run("--headless --keys run.keys --seed 77 --record run.demo");
    ASSERT_EQ(recorded.status, 0) << recorded.err;
    const long score = summaryGame(recorded.out, 1).first;
    Window w(x, dir.path(), "--no-focus-pause --watch run.demo");
    ASSERT_TRUE(w.waitForErr("zarn3d: replay ended: score " + std::to_string(score) + "\n", 30)) << w.err();
    EXPECT_EQ(w.wait(0.5), -1) << "the window stays until a key";
    w.keys("x");
    EXPECT_EQ(w.wait(30), 0) << w.err();
}

// A run's address on a board: its demo fetched and watched to the score the board shows.
TEST(BoardWatch, ARunOnABoardIsWatchedToTheBoardsScore) {
    XServer x;
    if (!x.running()) GTEST_SKIP() << "Xvfb and xdotool are not installed";
    RunDir dir;
    Server server({"--database", (dir / "board.sqlite").string()});
    ASSERT_TRUE(server.started()) << server.line();
    dir.write("run.keys", shortGameScript());
    const auto entered = dir.run("--headless --keys run.keys " + boardArgs(localBoard(server), "Seen"));
    ASSERT_EQ(entered.status, 0) << entered.err;
    const json board = body(server.client().Get("/api/board"));
    ASSERT_EQ(board["total"], 1);
    const std::string id = board["runs"][0]["id"];
    const long score = board["runs"][0]["score"];
    Window w(x, dir.path(), "--no-focus-pause --watch " + localBoard(server) + "api/runs/" + id);
    ASSERT_TRUE(w.waitForErr("zarn3d: replay ended: score " + std::to_string(score) + "\n", 30)) << w.err();
    w.keys("x");
    EXPECT_EQ(w.wait(30), 0) << w.err();
}

// What cannot be watched is said in one line before any window opens.
TEST(BoardWatch, WhatIsNotADemoIsRefusedWithOneLine) {
    RunDir dir;
    Server server({"--database", (dir / "board.sqlite").string()});
    ASSERT_TRUE(server.started()) << server.line();
    BadServer garbage(BadServer::Mode::garbage);
    dir.write("garbage.demo", "this is not a demo\n");
    dir.write("damaged.demo", "zarn3d-demo 2\nstart-time x\n");
    const struct {
        std::string args;
        std::string says;
    } cases[] = {
        {"--watch no-such.demo", "no-such.demo"},
        {"--watch garbage.demo", "garbage.demo"},
        {"--watch damaged.demo", "damaged.demo:2"},
        {"--watch " + localBoard(server) + "api/runs/0123456789abcdef01234567", "the board has no such run (HTTP 404)"},
        {"--watch " + garbage.address() + "api/runs/0123456789abcdef01234567", "not a zarn3d demo"},
        {"--headless --watch garbage.demo", "--watch is for the window"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const auto r = dir.run(c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_TRUE(r.err.starts_with("zarn3d: ")) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    }
}

}  // namespace
