// The built program's outputs and inputs at their edges: what it refuses to write, how a
// failed output ends the run, bounds on demos and options, and messages that echo input.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "run_binary.hpp"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using testing_support::Outcome;

bool root() { return ::geteuid() == 0; }

mode_t kindOf(const fs::path& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? (st.st_mode & S_IFMT) : 0;
}

const std::string kHeader = "zarn3d-demo 1\nstart-time 43200\nfine-clock 0\nscores 15000 9000 5000 2000 1000\n";

// A picture or text dump that cannot be written ends the run with status 1 and leaves
// what the name held as it was: a FIFO, a device, another user's link in a shared folder.
TEST(FilesE2E, AnOutputThatCannotBeWrittenFailsTheRunAndIsLeftAlone) {
    testing_support::RunDir dir;
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    struct Case {
        std::string name;
        mode_t kind;
    };
    std::vector<Case> cases = {{"fifo", S_IFIFO}};
    if (root()) {
        // A private copy of /dev/full.
        ASSERT_EQ(::mknod((dir / "full").c_str(), S_IFCHR | 0666, makedev(1, 7)), 0);
        cases.push_back({"full", S_IFCHR});
        fs::create_directory(dir / "shared");
        ASSERT_EQ(::chmod((dir / "shared").c_str(), 01777), 0);
        dir.write("victim", "root's own");
        fs::create_symlink(dir / "victim", dir / "shared" / "planted");
        ASSERT_EQ(::lchown((dir / "shared" / "planted").c_str(), 65534, static_cast<gid_t>(-1)), 0);
        cases.push_back({"shared/planted", S_IFLNK});
    }
    for (const Case& c : cases) {
        for (const char* action : {"shot", "text"}) {
            SCOPED_TRACE(c.name + " " + action);
            dir.write("keys.txt", "0.1 " + std::string(action) + " " + c.name + "\n0.2 quit\n");
            const Outcome r = dir.run("--headless --keys keys.txt");
            EXPECT_EQ(r.status, 1) << r.err;
            EXPECT_NE(r.err.find(c.name + ": cannot write the"), std::string::npos) << r.err;
            EXPECT_EQ(kindOf(dir / c.name), c.kind);
        }
    }
    if (root()) {
        EXPECT_EQ(dir.read("victim"), "root's own");
    }
    // The WAV file and a demo: refused at the start, status 1, nothing replaced.
    fs::create_symlink(dir / "victim", dir / "link.wav");
    for (const std::string& args : {std::string("--headless --wav fifo --max-time 0.1"),
                                    std::string("--headless --wav link.wav --max-time 0.1"),
                                    std::string("--headless --record fifo --max-time 0.1"),
                                    std::string("--headless --record link.wav --max-time 0.1")}) {
        SCOPED_TRACE(args);
        const Outcome r = dir.run(args);
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_EQ(kindOf(dir / "fifo"), static_cast<mode_t>(S_IFIFO));
        EXPECT_EQ(kindOf(dir / "link.wav"), static_cast<mode_t>(S_IFLNK));
    }
    if (!root()) GTEST_SKIP() << "the device and another user's link need root";
}

// Demos and options are held to the same bounds; every refusal names the file and line (or
// the option) with the input's bytes escaped, and stops before anything runs (a settings
// line is passed over instead, and the run goes on to its time limit).
TEST(FilesE2E, InputsOutOfBoundsAreRefusedWithTheirBytesEscaped) {
    testing_support::RunDir dir;
    dir.write("far.demo", "zarn3d-demo 1\nstart-time 1e300\nfine-clock 0\nscores 1 2 3 4 5\nend\n");
    dir.write("count.demo", kHeader + "k - x99999999999999999\nend\n");
    dir.write("esc.demo", kHeader + "\x1b]0;owned\x07\nend\n");
    dir.write("esc.keys", "1 \x1b[31m\n");
    dir.write("esc.conf", "fullscreen = \x1b[5m\n");
    struct Case {
        std::string args;
        int status;
        std::string err;
    };
    const Case cases[] = {
        {"--headless --replay far.demo", 2, "far.demo:2: bad start time (expected seconds from 0 to below 86400)"},
        {"--headless --replay count.demo", 2, "count.demo:5: bad repeat count"},
        {"--headless --replay esc.demo", 2, "esc.demo:5: unknown record '\\x1b]0;owned\\x07'"},
        {"--headless --keys esc.keys", 2, "esc.keys:1: unknown key '\\x1b[31m'"},
        {"--headless --config esc.conf --max-time 0.01", 3, "esc.conf:1: fullscreen: bad value '\\x1b[5m'"},
        {"--headless --step 1e-7", 2, "--step: bad value '1e-7' (expected seconds from 0.000001 to 3600)"},
        {"--headless --start-time 86400", 2, "--start-time: bad value '86400'"},
        {"--volume \"$(printf '\\033[31m')\"", 2, "--volume: bad value '\\x1b[31m'"},
        {"\"$(printf 'x\\033c')\"", 2, "unexpected argument 'x\\x1bc'"},
        {"--headless --replay \"$(printf 'no\\033such')\"", 2, "no\\x1bsuch:0: cannot read the demo"},
        {"--headless --step 0.000001 --max-time 0.01", 3, "virtual time limit of 0.01 s reached"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const Outcome r = dir.run(c.args);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find('\x1b'), std::string::npos) << "a raw escape reached the terminal";
    }
}

// Settings files that are no text file of settings are not taken for one: a device named as
// one is refused in words (never read as an empty file), and a bad value of a megabyte is
// echoed only in part.
TEST(FilesE2E, SettingsThatAreNoSettingsFileAreRefusedInFewWords) {
    testing_support::RunDir dir;
    dir.write("quit.keys", "0.1 quit\n");
    const Outcome device = dir.run("--headless --keys quit.keys --config /dev/null");
    EXPECT_NE(device.err.find("/dev/null: a device, not a plain file"), std::string::npos) << device.err;
    dir.write("huge.conf", "fullscreen = " + std::string(1000000, 'y') + "\n");  // just within the size limit
    const Outcome huge = dir.run("--headless --keys quit.keys --config huge.conf");
    EXPECT_NE(huge.err.find("huge.conf:1: fullscreen: bad value 'yyyy"), std::string::npos) << huge.err.substr(0, 200);
    EXPECT_NE(huge.err.find(" bytes left out) \u2026 yyyy"), std::string::npos);
    EXPECT_LT(huge.err.size(), 8192u);
}

// A kept-tuning file with a line the start could not read is not applied, and the exit then
// leaves it as it is (saying so) rather than adding to it every time.
TEST(FilesE2E, ATuningFileThatDoesNotReadIsNotAddedTo) {
    testing_support::RunDir dir;
    fs::create_directories(dir.configFolder());
    fs::create_directories(dir.dataFolder());
    dir.write("config/zarn3d/zarn3d.conf", "keep_tuning = true\n");
    const std::string bad = "other.spacing = -4\nthis is no setting\n";
    dir.write("data/zarn3d/tuning.conf", bad);
    dir.write("tune.keys", "0.3 3\n0.6 space\n0.9 space\n1.5 .\n1.6 quit\n");
    for (int run = 0; run < 2; ++run) {
        const Outcome r = dir.run("--headless --seed 3 --keys tune.keys --config config/zarn3d/zarn3d.conf");
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.err.find("tuning.conf:2:"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("the tuning was not saved"), std::string::npos) << r.err;
        EXPECT_EQ(dir.read("data/zarn3d/tuning.conf"), bad);
    }
    // Mended, it is kept again.
    dir.write("data/zarn3d/tuning.conf", "other.spacing = -4\n");
    const Outcome mended = dir.run("--headless --seed 3 --keys tune.keys --config config/zarn3d/zarn3d.conf");
    EXPECT_EQ(mended.status, 0) << mended.err;
    EXPECT_NE(dir.read("data/zarn3d/tuning.conf"), "other.spacing = -4\n");
}

// --max-time holds for a replay: a tiny demo whose runs would last for ages ends at the limit.
TEST(FilesE2E, MaxTimeEndsAReplay) {
    testing_support::RunDir dir;
    std::string seeds;
    for (int i = 0; i < 50; ++i) seeds += "s 1\n";
    dir.write("long.demo", kHeader + seeds + "k - x1000000000000\nc 43200 x1000000000000\nend\n");
    const Outcome r = dir.run("--headless --replay long.demo --max-time 0.2");
    EXPECT_EQ(r.status, 3) << r.err;
    EXPECT_NE(r.err.find("virtual time limit of 0.2 s reached"), std::string::npos) << r.err;
}

// A replay's time is its demo's clock, not the host's step: a minute of play read at a
// microsecond a read still meets a 30-second limit, and replays whole under the default.
TEST(FilesE2E, AReplayIsTimedByItsRecordedClock) {
    testing_support::RunDir dir;
    const std::string demo = ZARN3D_DEMO_DIR "/combat.demo";
    const Outcome limited = dir.run("--headless --replay " + demo + " --step 0.000001 --max-time 30");
    EXPECT_EQ(limited.status, 3) << limited.err;
    EXPECT_NE(limited.err.find("virtual time limit of 30 s reached"), std::string::npos) << limited.err;
    const Outcome whole = dir.run("--headless --replay " + demo + " --step 0.000001");
    EXPECT_EQ(whole.status, 0) << whole.err;
}

#ifdef ZARN3D_HAVE_SDL
// A windowed replay waiting for a reading far ahead still ends when asked to: the window
// closing, or a signal.
TEST(FilesE2E, AWindowedReplayWaitingForItsClockEndsOnASignal) {
    testing_support::RunDir dir;
    // The short demo with its first clock reading an hour later: the replay waits there.
    std::ifstream in(ZARN3D_DEMO_DIR "/short.demo", std::ios::binary);
    std::string demo{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const std::size_t at = demo.find("\nc 43200.");
    ASSERT_NE(at, std::string::npos);
    demo.replace(at + 3, 5, "46800");
    dir.write("wait.demo", demo);
    for (int sig : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(sig);
        const std::string home = dir.path().string();
        std::vector<std::string> env = {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy", "HOME=" + home,
                                        "XDG_CONFIG_HOME=" + home, "XDG_DATA_HOME=" + home};
        std::vector<char*> envp;
        for (std::string& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        std::string bin = ZARN3D_BINARY, replay = "--replay", file = (dir / "wait.demo").string();
        char* argv[] = {bin.data(), replay.data(), file.data(), nullptr};
        pid_t pid = 0;
        ASSERT_EQ(::posix_spawn(&pid, bin.c_str(), nullptr, nullptr, argv, envp.data()), 0);
        std::this_thread::sleep_for(std::chrono::seconds(2));  // well into the wait
        ::kill(pid, sig);
        int status = 0;
        pid_t done = 0;
        for (int i = 0; i < 100 && done == 0; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            done = ::waitpid(pid, &status, WNOHANG);
        }
        if (done == 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
        }
        EXPECT_EQ(done, pid) << "the replay went on waiting after the signal";
        EXPECT_TRUE(WIFEXITED(status));
    }
}
#endif

}  // namespace

// A demo recorded with --seed on the first title replays to the same page: it holds the
// random state the run started from. A version 1 demo (no random state) still replays from
// the default state, as it was recorded; a run that read no clock says seconds=0.00.
TEST(FilesE2E, ADemoReplaysTheFirstTitleFromItsRandomState) {
    testing_support::RunDir dir;
    dir.write("title.keys", "0.3 3\n0.6 space\n1.5 quit\n");  // the headset menu, then the title
    const Outcome recorded = dir.run("--headless --keys title.keys --seed 5 --record title.demo");
    ASSERT_EQ(recorded.status, 0) << recorded.err;
    EXPECT_NE(dir.read("title.demo").find("\nrandom 5\n"), std::string::npos);
    const Outcome replayed = dir.run("--headless --replay title.demo");
    EXPECT_EQ(replayed.status, 0) << replayed.err;
    EXPECT_EQ(replayed.out, recorded.out);
    EXPECT_NE(recorded.out.find(" seconds=0.00 "), std::string::npos) << recorded.out;
    const Outcome unseeded = dir.run("--headless --keys title.keys --record plain.demo");
    ASSERT_EQ(unseeded.status, 0) << unseeded.err;
    EXPECT_NE(unseeded.out.substr(unseeded.out.find("page=")), recorded.out.substr(recorded.out.find("page=")))
        << "the seed shows on the title";
    std::string old = dir.read("plain.demo");
    old.replace(0, old.find('\n'), "zarn3d-demo 1");
    old.erase(old.find("random "), old.find('\n', old.find("random ")) - old.find("random ") + 1);
    dir.write("old.demo", old);
    EXPECT_EQ(dir.run("--headless --replay old.demo").out, unseeded.out);
}
