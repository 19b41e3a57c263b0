// Demo files: what a recording writes replays value for value, and bad files are refused
// with the file and line.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "machine/demo.hpp"
#include "machine/runtime.hpp"

namespace {

// A version 1 header (before demos held the random state), as the demos in tests/demos have.
const std::string kHeader = "zarn3d-demo 1\nstart-time 43200\nfine-clock 0\nscores 15000 9000 5000 2000 1000\n";
// The header a recording writes now.
const std::string kHeader2 =
    "zarn3d-demo 2\nstart-time 43200\nfine-clock 0\nscores 15000 9000 5000 2000 1000\nrandom 327680\n";

// Both strings are compared whole: text is a complete demo as it would stand in a file, and error
// is the full reason, starting with the name and line that parseDemo puts in front.
struct BadCase {
    const char* text;
    const char* error;
};

// Holds no state of its own; it exists so that each BadCase runs as a separate test through
// GetParam().
class DemoRefused : public testing::TestWithParam<BadCase> {};

// The text is parsed straight from memory, so "d.demo" is no real file, just the name expected
// back at the start of the reason.
TEST_P(DemoRefused, WithFileLineAndReason) {
    platform::Demo demo;
    const platform::Status parsed = platform::parseDemo(GetParam().text, "d.demo", demo);
    EXPECT_FALSE(parsed.ok());
    EXPECT_EQ(parsed.reason(), GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(
    Demo, DemoRefused,
    testing::Values(BadCase{"", "d.demo:1: empty file"},
                    BadCase{"hello\n", "d.demo:1: not a zarn3d demo"},
                    BadCase{"zarn3d-demo 3\n", "d.demo:1: demo version 3 is newer than this program reads"},
                    BadCase{"zarn3d-demo 1\nstart-time 43200\n", "d.demo:3: truncated: no end line"},
                    BadCase{"zarn3d-demo 1\nc 5\nend\n", "d.demo:2: events before the header is complete"},
                    BadCase{"zarn3d-demo 1\nstart-time 43200\nfine-clock 0\nscores 15000 9000 5000 2000 1000\n"
                            "k 0G\nend\n",
                            "d.demo:5: bad key"},
                    BadCase{"zarn3d-demo 1\nstart-time 43200\nfine-clock 0\nscores 15000 9000 5000 2000 1000\n"
                            "c 43200 x0\nend\n",
                            "d.demo:5: bad repeat count (expected x1 to x1000000000000)"},
                    BadCase{"zarn3d-demo 1\nstart-time 43200\nfine-clock 0\nscores 15000 9000 5000 2000 1000\n"
                            "k - x1000000000001\nend\n",
                            "d.demo:5: bad repeat count (expected x1 to x1000000000000)"},
                    BadCase{"zarn3d-demo 1\nstart-time 1e300\n",
                            "d.demo:2: bad start time (expected seconds from 0 to below 86400)"},
                    BadCase{"zarn3d-demo 1\nstart-time 86400\n",
                            "d.demo:2: bad start time (expected seconds from 0 to below 86400)"},
                    BadCase{"zarn3d-demo 1\nstart-time 43200\nfine-clock 0\nscores 1 2 3 4 5\n\x1b[2J\tx\nend\n",
                            "d.demo:5: unknown record '\\x1b[2J'"},
                    BadCase{"zarn3d-demo 1\nstart-time 43200\nfine-clock 0\nscores 1 2 3 4\nend\n",
                            "d.demo:4: scores needs five values"},
                    BadCase{"zarn3d-demo 1\nstart-time 43200\nfine-clock 0\nscores 1 2 3 4 5\nend\nk 20\n",
                            "d.demo:6: text after the end line"},
                    BadCase{"zarn3d-demo 1\nstart-time 43200\nfine-clock 0\nscores 1 2 3 4 5\nq 1\nend\n",
                            "d.demo:5: unknown record 'q'"}),
    [](const testing::TestParamInfo<BadCase>& p) { return "case" + std::to_string(p.index); });

TEST(Demo, RecordingReplaysEveryValueInOrder) {
    const std::filesystem::path path = std::filesystem::temp_directory_path() / "zarn3d_demo_test.demo";
    platform::Runtime live;
    platform::Demo rec;
    // The negative last score checks that the sign survives the trip through the file.
    const std::int32_t scores[5] = {5, 4, 3, 2, -1};
    const platform::Status started = platform::startRecording(rec, path.string(), 43210.5, true, scores, 4660u);
    ASSERT_TRUE(started.ok()) << started.reason();
    live.demo = &rec;
    // Runs of three, two and one, so repeats must be counted back out correctly. The fraction
    // .0546875 is 14/256, which a float holds exactly at this size, so the clocks can be compared
    // with plain equality.
    const float clocks[] = {43210.5f, 43210.5f, 43210.5f, 43211.0546875f, 43211.0546875f, 43212.0f};
    const platform::Key keys[] = {platform::Key::none(), platform::Key::none(), platform::Key::ch(' '),
                                  platform::Key::extended(72), platform::Key::ch('a'), platform::Key::none()};
    // While recording, each call must hand back the live value it was given, so a recorded game
    // plays as an unrecorded one would.
    EXPECT_EQ(platform::demoSeed(live, 77u), 77u);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(platform::demoClock(live, clocks[i]), clocks[i]);
        EXPECT_EQ(platform::demoKey(live, keys[i]), keys[i]);
    }
    // A second seed after all the clocks and keys shows that the seeds keep their own order
    // whatever is read between them.
    EXPECT_EQ(platform::demoSeed(live, 123456u), 123456u);
    // Finishing with 0 is what makes endedByExit true on replay; the file must be finished before
    // it is loaded below.
    ASSERT_TRUE(platform::finishRecording(rec, 0));

    platform::Demo replay;
    const platform::Status loaded = platform::loadDemo(path.string(), replay);
    ASSERT_TRUE(loaded.ok()) << loaded.reason();
    EXPECT_EQ(replay.startTime, 43210.5);
    EXPECT_TRUE(replay.fineClock);
    EXPECT_EQ(replay.scores[4], -1);
    EXPECT_TRUE(replay.hasRandomState);
    EXPECT_EQ(replay.randomState, 4660u);
    EXPECT_TRUE(replay.endedByExit);
    platform::Runtime rt;
    rt.demo = &replay;
    // Live values are ignored: the demo's come back, each stream in its own order.
    EXPECT_EQ(platform::demoSeed(rt, 1u), 77u);
    // The live arguments 0.0f and 'z' occur nowhere in the recording, so a live value slipping
    // through would fail the comparison.
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(platform::demoClock(rt, 0.0f), clocks[i]) << i;
        EXPECT_EQ(platform::demoKey(rt, platform::Key::ch('z')), keys[i]) << i;
    }
    EXPECT_EQ(platform::demoSeed(rt, 1u), 123456u);
    // Used up means that all three streams have been read to their end; one more key or clock then
    // throws instead of falling back to the live value.
    EXPECT_TRUE(platform::demoUsedUp(replay));
    EXPECT_THROW(platform::demoKey(rt, platform::Key::none()), platform::DemoExhausted);
    EXPECT_THROW(platform::demoClock(rt, 0.0f), platform::DemoExhausted);
    std::filesystem::remove(path);
}

TEST(Demo, RunsAreCodedCompactly) {
    const std::filesystem::path path = std::filesystem::temp_directory_path() / "zarn3d_demo_runs.demo";
    platform::Runtime live;
    platform::Demo rec;
    const std::int32_t scores[5] = {15000, 9000, 5000, 2000, 1000};
    // 0x50000 is 327680, the number on the random line of kHeader2.
    ASSERT_TRUE(platform::startRecording(rec, path.string(), 43200.0, false, scores, 0x50000u).ok());
    live.demo = &rec;
    for (int i = 0; i < 1000; ++i) platform::demoKey(live, platform::Key::none());
    // A different key ends the run of 1000. It is written without a count because it occurs once,
    // and as 004B because 75 is 4B in hexadecimal, with 00 in front for an extended key.
    platform::demoKey(live, platform::Key::extended(75));
    // With -1 the file closes with a bare end line, as the expected text below shows.
    ASSERT_TRUE(platform::finishRecording(rec, -1));
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), kHeader2 + "k - x1000\nk 004B\nend\n");
    std::filesystem::remove(path);
}

// The random state: read from a version 2 demo (where it is required), unknown to version 1,
// whose demos start from the default state as they were recorded.
TEST(Demo, TheRandomStateIsReadFromVersionTwo) {
    struct Case {
        std::string text;
        bool ok;
        std::uint32_t state;
        const char* error;
    };
    const std::string v2 = "zarn3d-demo 2\nstart-time 43200\nfine-clock 0\nscores 1 2 3 4 5\n";
    // The accepted states run from 0 to 16777215, which is 2^24 - 1; 16777216 and -1 are the
    // nearest values outside. A version 1 demo leaves the state at 0.
    const Case cases[] = {
        {kHeader + "end\n", true, 0, ""},
        {v2 + "random 16777215\nend\n", true, 16777215u, ""},
        {v2 + "random 0\nk 20\nend\n", true, 0u, ""},
        {v2 + "k 20\nend\n", false, 0, "d.demo:5: events before the header is complete"},
        {v2 + "end\n", false, 0, "d.demo:5: header incomplete"},
        {v2 + "random 16777216\nend\n", false, 0, "d.demo:5: bad random state (expected 0 to 16777215)"},
        {v2 + "random -1\nend\n", false, 0, "d.demo:5: bad random state (expected 0 to 16777215)"},
        {kHeader + "random 5\nend\n", false, 0, "d.demo:5: unknown record 'random'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        platform::Demo demo;
        const platform::Status parsed = platform::parseDemo(c.text, "d.demo", demo);
        EXPECT_EQ(parsed.ok(), c.ok);
        EXPECT_EQ(parsed.reason(), c.error);
        if (c.ok) {
            // Searching backwards from position 0 can match only at the very start, so this asks
            // whether the text begins as version 2.
            EXPECT_EQ(demo.hasRandomState, c.text.rfind("zarn3d-demo 2", 0) == 0);
            EXPECT_EQ(demo.randomState, c.state);
        }
    }
}

// The streams are read from the file as they are used: a long demo of many short records
// replays through a small fixed buffer, value for value, its runs counted out.
TEST(Demo, StreamsAreReadAsTheyAreUsed) {
    const std::filesystem::path path = std::filesystem::temp_directory_path() / "zarn3d_demo_streams.demo";
    std::string text = kHeader;
    for (int i = 0; i < 20000; ++i) {
        // Alternating keys never form a run, so the 20000 records alone take 90000 bytes.
        text += "k " + std::string(i % 2 ? "20" : "-") + "\n";
        // A clock record every 100 keys gives 200 records, and x3 makes each one serve three
        // reads.
        if (i % 100 == 0) text += "c " + std::to_string(43200 + i) + " x3\n";
        if (i % 1000 == 0) text += "s " + std::to_string(i) + "\n";
    }
    text += "end\n";
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before loadDemo opens it.
    std::ofstream(path, std::ios::binary) << text;
    platform::Demo replay;
    const platform::Status loaded = platform::loadDemo(path.string(), replay);
    ASSERT_TRUE(loaded.ok()) << loaded.reason();
    std::filesystem::remove(path);  // the replay holds the file open
    platform::Runtime rt;
    rt.demo = &replay;
    // Reads follow the same pattern as the writing loop, so each stream ends exactly with the last
    // pass; one read more or fewer would show in the checks after it.
    for (int i = 0; i < 20000; ++i) {
        ASSERT_EQ(platform::demoKey(rt, platform::Key::ch('z')), i % 2 ? platform::Key::ch(' ') : platform::Key::none());
        if (i % 100 == 0) {
            for (int n = 0; n < 3; ++n) ASSERT_EQ(platform::demoClock(rt, 0.0f), static_cast<float>(43200 + i));
        }
        if (i % 1000 == 0) {
            ASSERT_EQ(platform::demoSeed(rt, 7u), static_cast<std::uint32_t>(i));
        }
    }
    EXPECT_TRUE(platform::demoUsedUp(replay));
    EXPECT_THROW(platform::demoSeed(rt, 1u), platform::DemoExhausted);
}

}  // namespace
