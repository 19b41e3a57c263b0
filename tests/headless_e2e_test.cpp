// The built program, run headless from the command line.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "run_binary.hpp"

namespace {

namespace fs = std::filesystem;
using testing_support::Outcome;

// Runs the real executable and judges it by exit status, output streams and the files it leaves.
// Status 0 is a normal end, 2 a refused command line or script, and 3 the time limit. The fixture,
// and with it dir, is built anew for each test.
class HeadlessE2E : public ::testing::Test {
protected:
    void write(const std::string& name, const std::string& text) { dir.write(name, text); }
    // Runs the program in the test's directory; the script and score files stay there.
    Outcome run(const std::string& args) { return dir.run(args); }

    testing_support::RunDir dir;
};

TEST_F(HeadlessE2E, HelpAndVersion) {
    const Outcome help = run("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--headless"), std::string::npos);
    const Outcome version = run("--version");
    EXPECT_EQ(version.status, 0);
    // rfind from position 0 can match only at the very start, so this is a prefix test.
    EXPECT_EQ(version.out.rfind("zarn3d ", 0), 0u);
}

TEST_F(HeadlessE2E, BadCommandLineIsStatusTwoWithUsage) {
    const Outcome r = run("--headless --frobnicate");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("--frobnicate"), std::string::npos);
    EXPECT_NE(r.err.find("usage:"), std::string::npos);
}

TEST_F(HeadlessE2E, BadScriptLineIsRefusedBeforeAnythingRuns) {
    // The first two lines are valid and the third is not. Had events been run as they were read,
    // first.png would exist.
    write("keys.txt", "0.1 space\n0.2 shot first.png\n0.3 warp\n");
    const Outcome r = run("--headless --keys keys.txt");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("keys.txt:3:"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(dir / "first.png"));
    EXPECT_EQ(run("--headless --keys missing.txt").status, 2);
}

TEST_F(HeadlessE2E, EscapeInTheFirstScreenEndsTheProgramNormally) {
    write("keys.txt", "0.5 esc\n");
    // The limit is a backstop: if Esc did not end the program, the run would stop with status 3
    // instead of hanging.
    const Outcome r = run("--headless --keys keys.txt --max-time 60");
    EXPECT_EQ(r.status, 0) << r.err;
}

// A headset given (a page's Play again) starts at the title: no menu, no notes, and the
// game then plays with that headset's presets.
TEST_F(HeadlessE2E, AGivenHeadsetStartsAtTheTitle) {
    // Both runs share this script. The first dump is taken before the space is pressed, so it
    // shows the opening screen.
    write("keys.txt", "0.1 text first.txt\n0.2 space\n1.5 text play.txt\n1.6 quit\n");
    const Outcome given = run("--headless --keys keys.txt --headset other --seed 7");
    ASSERT_EQ(given.status, 0) << given.err;
    EXPECT_NE(dir.read("first.txt").find("SPACEBAR TO BEGIN"), std::string::npos) << dir.read("first.txt");
    EXPECT_NE(dir.read("play.txt").find("Player 1"), std::string::npos) << dir.read("play.txt");
    const Outcome asked = run("--headless --keys keys.txt --seed 7");
    ASSERT_EQ(asked.status, 0) << asked.err;
    // The second run writes first.txt again. A leftover from the first run would hold the title
    // and fail this check.
    EXPECT_NE(dir.read("first.txt").find("Select your VR headset"), std::string::npos) << dir.read("first.txt");
}

TEST_F(HeadlessE2E, ScriptedQuitEndsWithZeroAndTheTimeLimitWithThree) {
    // Two events may share a time; both must be done before the quit at 0.3.
    write("quit.txt", "0.2 shot a.png\n0.2 text a.txt\n0.3 quit\n");
    const Outcome quit = run("--headless --keys quit.txt");
    EXPECT_EQ(quit.status, 0) << quit.err;
    EXPECT_TRUE(fs::exists(dir / "a.png"));
    EXPECT_EQ(dir.read("a.txt").size() >= 25u * 81u, true);  // 25 rows of 80 and a newline

    const Outcome limited = run("--headless --max-time 0.5");
    EXPECT_EQ(limited.status, 3);
    EXPECT_NE(limited.err.find("0.5"), std::string::npos) << limited.err;
}

}  // namespace
