// The client's own rules: the notices of the board's answers, addresses, sessions' ends, and
// the kept runs' file.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "client/board_client.hpp"
#include "client/http.hpp"
#include "run_binary.hpp"

namespace {

using client::BoardRun;
using client::BoardVerdict;

TEST(BoardClientRules, NoticesAndAddresses) {
    const struct {
        BoardVerdict verdict;
        const char* notice;
        bool final;
    } cases[] = {
        {{BoardVerdict::Kind::entered, 12, 340, 900, "", ""}, "rank 12 of 340", true},
        {{BoardVerdict::Kind::refused, 0, 0, 0, "This session has expired; start a new one.", "session-expired"},
         "not entered: This session has expired; start a new one.", true},
        {{BoardVerdict::Kind::refused, 0, 0, 0, "Too many runs from your address; wait a little.", "rate-limited"},
         "not entered: Too many runs from your address; wait a little.", false},
        {{BoardVerdict::Kind::refused, 0, 0, 0, "busy", "busy"}, "not entered: busy", false},
        {{BoardVerdict::Kind::offline, 0, 0, 0, "the server cannot be reached", ""}, "offline: kept, sent at the next start",
         false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(client::verdictNotice(c.verdict), c.notice);
        // An entered verdict is accepted by its kind, whatever refusalIsFinal returns for it; the
        // other rows rest on that function alone.
        EXPECT_EQ(client::refusalIsFinal(c.verdict) || c.verdict.kind == BoardVerdict::Kind::entered, c.final) << c.notice;
    }
    EXPECT_EQ(client::apiAddress("http://h:1/", "/api/sessions"), "http://h:1/api/sessions");
    // Both slashes at the end of the base go while its own path /board stays, so a single slash
    // stands before api.
    EXPECT_EQ(client::apiAddress("http://h:1/board//", "/api/runs"), "http://h:1/board/api/runs");
    EXPECT_EQ(client::apiAddress("https://h", "/api/health"), "https://h/api/health");
    // A space becomes %20, not a plus, and the two UTF-8 bytes of the accented letter are escaped
    // one by one in upper-case hex.
    EXPECT_EQ(client::urlEncoded("Ada L&x=1\xc3\xa9"), "Ada%20L%26x%3D1%C3%A9");

    EXPECT_TRUE(client::sessionExpired("2020-01-01T00:00:00Z"));
    EXPECT_FALSE(client::sessionExpired("2999-01-01T00:00:00Z"));
    EXPECT_TRUE(client::sessionExpired("")) << "an end that does not read has passed";
    EXPECT_TRUE(client::sessionExpired("tomorrow"));
}

// Only session and game vary between these runs, so the tests below rest on those two to tell kept
// runs apart.
BoardRun run(const std::string& session, std::uint64_t game) {
    return {"http://127.0.0.1:9/", session, "2999-01-01T00:00:00Z", game, "Ada", "zarn3d-demo 2\nend\n"};
}

// Runs are kept in order, once each, at most eight (the oldest goes), and taken out again; a
// file that is not kept runs is refused and left as it is.
TEST(BoardClientRules, TheKeptRunsFile) {
    testing_support::RunDir dir;
    const std::string path = (dir / "data" / "zarn3d" / "board-runs.json").string();
    // Turns the file into one string, session then game: session a with game 2 reads as "a2 ". A
    // failed read is reported as a test failure and gives an empty string, without asking for a
    // value that is not there.
    auto listed = [&] {
        platform::Result<std::vector<BoardRun>> r = client::keptRuns(path);
        EXPECT_TRUE(r.ok()) << r.reason();
        std::string s;
        for (const BoardRun& b : r.ok() ? r.value() : std::vector<BoardRun>{}) s += b.session + std::to_string(b.game) + " ";
        return s;
    };
    EXPECT_EQ(listed(), "") << "no file, no kept runs";
    ASSERT_TRUE(client::keepRun(path, run("a", 1)).ok());
    struct stat st {};
    ASSERT_EQ(::stat((dir / "data" / "zarn3d").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u) << "the data folder is made private";
    ASSERT_TRUE(client::keepRun(path, run("a", 2)).ok());
    // Keeping a1 a second time removes the earlier entry and adds it at the end, hence a2 before
    // a1 in the list.
    ASSERT_TRUE(client::keepRun(path, run("a", 1)).ok());
    EXPECT_EQ(listed(), "a2 a1 ");
    // Two runs are kept already, so eight more would make ten, and the two oldest, a2 and a1, fall
    // out.
    for (int i = 0; i < 8; ++i) ASSERT_TRUE(client::keepRun(path, run("s" + std::to_string(i), 1)).ok());
    EXPECT_EQ(listed(), "s01 s11 s21 s31 s41 s51 s61 s71 ");
    const platform::Result<std::vector<BoardRun>> whole = client::keptRuns(path);
    ASSERT_TRUE(whole.ok());
    EXPECT_EQ(whole.value().front().demo, "zarn3d-demo 2\nend\n");
    EXPECT_EQ(whole.value().front().name, "Ada");
    ASSERT_TRUE(client::forgetRun(path, run("s3", 1)).ok());
    ASSERT_TRUE(client::forgetRun(path, run("s3", 1)).ok()) << "forgetting what is not kept is no fault";
    EXPECT_EQ(listed(), "s01 s11 s21 s41 s51 s61 s71 ");

    // This is well-formed JSON whose runs is a number, not a list. keepRun has to fail as well,
    // since writing would destroy contents it could not read.
    dir.write("data/zarn3d/board-runs.json", "{\"runs\": 7}");
    EXPECT_FALSE(client::keptRuns(path).ok());
    EXPECT_FALSE(client::keepRun(path, run("b", 1)).ok());
    EXPECT_EQ(dir.read("data/zarn3d/board-runs.json"), "{\"runs\": 7}");
    // Here the list is right but its entry is not: board is a number and the other fields are
    // absent.
    dir.write("data/zarn3d/board-runs.json", "{\"runs\": [{\"board\": 1}]}");
    EXPECT_FALSE(client::keptRuns(path).ok());
}

}  // namespace
