// The session in process: each exit status from the inputs that give it, and a recorded
// session that replays to its own summary.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "app/session.hpp"
#include "run_binary.hpp"

namespace {

// A session's exit status and what it wrote to its two streams.
struct Ended {
    int status = -1;
    std::string out, err;
};

std::string readAll(std::FILE* f) {
    std::string text;
    std::rewind(f);
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) text.append(buf, n);
    std::fclose(f);
    return text;
}

// Runs the command line in process, with no window host (as a build without one).
Ended session(const std::vector<std::string>& words, app::SessionIo io = {}) {
    std::vector<const char*> argv{"zarn3d"};
    for (const std::string& w : words) argv.push_back(w.c_str());
    io.out = std::tmpfile();
    io.err = std::tmpfile();
    Ended e;
    testing::internal::CaptureStderr();  // what the services and hosts say themselves
    e.status = app::runCommandLine(static_cast<int>(argv.size()), argv.data(), io);
    const std::string direct = testing::internal::GetCapturedStderr();
    e.out = readAll(io.out);
    e.err = readAll(io.err) + direct;
    return e;
}

// Through the menu (Other) and the title into play.
const std::string kIntoPlay = "0.3 3\n0.6 space\n0.9 space\n";

struct StatusCase {
    const char* name;
    int status;
    std::vector<std::string> args;  // "@" stands for the run directory
    const char* script;             // written to keys.txt when not null
    const char* errHas;             // part of the error text; "" for none
};

class SessionStatus : public testing::TestWithParam<StatusCase> {};

TEST_P(SessionStatus, GivesItsExitStatus) {
    const StatusCase& c = GetParam();
    testing_support::RunDir dir;
    const std::string d = dir.path().string();
    if (c.script) dir.write("keys.txt", c.script);
    std::vector<std::string> args;
    for (std::string a : c.args) {
        if (const auto at = a.find('@'); at != std::string::npos) a.replace(at, 1, d);
        args.push_back(a);
    }
    const Ended e = session(args);
    EXPECT_EQ(e.status, c.status) << e.err;
    EXPECT_NE(e.err.find(c.errHas), std::string::npos) << e.err;
}

INSTANTIATE_TEST_SUITE_P(
    Session, SessionStatus,
    testing::Values(
        StatusCase{"ScriptedQuit", 0, {"--headless", "--scores", "@/S.HI", "--keys", "@/keys.txt"},
                   "0.3 3\n0.6 space\n0.9 space\n2.0 quit\n", ""},
        StatusCase{"Version", 0, {"--version"}, nullptr, ""},
        StatusCase{"NoWindowInThisBuild", 1, {"--scores", "@/S.HI"}, nullptr, "built without a window"},
        StatusCase{"WavCannotBeCreated", 1, {"--headless", "--scores", "@/S.HI", "--wav", "@/no/such/dir/x.wav"},
                   nullptr, "cannot create the WAV file"},
        StatusCase{"DemoCannotBeCreated", 1, {"--headless", "--scores", "@/S.HI", "--record", "@/no/such/dir/x.demo"},
                   nullptr, "cannot write the demo"},
        StatusCase{"BadCommandLine", 2, {"--bogus"}, nullptr, "unknown option '--bogus'"},
        StatusCase{"BadKeyScript", 2, {"--headless", "--keys", "@/keys.txt"}, "0.5 nosuchkey\n", "keys.txt:1:"},
        StatusCase{"MissingDemo", 2, {"--headless", "--replay", "@/none.demo"}, nullptr, "none.demo:0:"},
        StatusCase{"TimeLimit", 3, {"--headless", "--scores", "@/S.HI", "--max-time", "0.5"}, nullptr,
                   "virtual time limit"}),
    [](const testing::TestParamInfo<StatusCase>& p) { return std::string(p.param.name); });

// A settings file never stops a session: a bad value is one line on standard error, never
// followed by the usage, and the run goes on; a bad command line still shows the usage and
// exits with status 2.
TEST(Session, ABadSettingsFileIsOneLineAndTheRunGoesOn) {
    testing_support::RunDir dir;
    const std::string d = dir.path().string();
    const std::string plain = d + "/bad.conf";
    const std::string odd = d + "/b\x01d.conf";  // shown escaped in the message
    for (const std::string& path : {plain, odd}) dir.write(path.substr(d.size() + 1), "# mine\nmute = sometimes\n");
    dir.write("quit.keys", "0.1 quit\n");
    for (const std::string& path : {plain, odd}) {
        SCOPED_TRACE(path);
        const Ended e = session({"--headless", "--keys", d + "/quit.keys", "--config", path});
        EXPECT_EQ(e.status, 0) << e.err;
        EXPECT_EQ(e.err.find("usage"), std::string::npos) << e.err;
        ASSERT_EQ(std::count(e.err.begin(), e.err.end(), '\n'), 1) << e.err;
        const std::string reason = ":2: mute: bad value 'sometimes' (expected true or false) (ignored)";
        EXPECT_TRUE(e.err.starts_with("zarn3d: ") && e.err.ends_with(reason + "\n")) << e.err;
        EXPECT_EQ(e.err.find('\x01'), std::string::npos) << "the path is shown escaped";
    }
    const Ended bad = session({"--volume", "loud"});
    EXPECT_EQ(bad.status, 2);
    EXPECT_NE(bad.err.find("usage: zarn3d"), std::string::npos);
}

// A recorded session replays to the summary it recorded, with the status it ended with; a
// demo whose recorded end is taken away runs past it and the replay says so (status 4).
TEST(Session, RecordingReplaysAndADamagedDemoIsStatusFour) {
    testing_support::RunDir dir;
    const std::string d = dir.path().string();
    dir.write("keys.txt", kIntoPlay + "1.2 space\n1.5 left\n2.5 quit\n");
    const Ended recorded =
        session({"--headless", "--scores", d + "/S.HI", "--keys", d + "/keys.txt", "--record", d + "/s.demo"});
    ASSERT_EQ(recorded.status, 0) << recorded.err;
    ASSERT_NE(recorded.out.find("games=0"), std::string::npos) << recorded.out;

    const Ended replayed = session({"--headless", "--replay", d + "/s.demo"});
    EXPECT_EQ(replayed.status, 0) << replayed.err;
    EXPECT_EQ(replayed.out, recorded.out);

    std::string demo = dir.read("s.demo");
    const std::size_t end = demo.rfind("end exit 0\n");
    ASSERT_NE(end, std::string::npos) << demo;
    demo.replace(end, std::string::npos, "end\n");
    dir.write("cut.demo", demo);
    const Ended cut = session({"--headless", "--replay", d + "/cut.demo"});
    EXPECT_EQ(cut.status, 4);
    EXPECT_NE(cut.err.find("went on past the end of the demo"), std::string::npos) << cut.err;

    // A session that ends by itself (Escape in the menu), replayed with a key it never reads.
    dir.write("esc.txt", "0.3 esc\n");
    const Ended menu = session({"--headless", "--scores", d + "/S.HI", "--keys", d + "/esc.txt", "--record",
                                d + "/esc.demo"});
    ASSERT_EQ(menu.status, 0) << menu.err;
    std::string escDemo = dir.read("esc.demo");
    ASSERT_TRUE(escDemo.ends_with("\nend\n")) << escDemo;
    escDemo.insert(escDemo.size() - 4, "k 20\n");
    dir.write("more.demo", escDemo);
    const Ended more = session({"--headless", "--replay", d + "/more.demo"});
    EXPECT_EQ(more.status, 4);
    EXPECT_NE(more.err.find("ended before the demo did"), std::string::npos) << more.err;
}

}  // namespace
