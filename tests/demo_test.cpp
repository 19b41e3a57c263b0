// Demo files: what a recording writes replays value for value, and bad files are refused
// with the file and line.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/demo.hpp"
#include "platform/runtime.hpp"

namespace {

const std::string kHeader = "zarn3d-demo 1\nstart-time 43200\nfine-clock 0\nscores 15000 9000 5000 2000 1000\n";

struct BadCase {
    const char* text;
    const char* error;
};

class DemoRefused : public testing::TestWithParam<BadCase> {};

TEST_P(DemoRefused, WithFileLineAndReason) {
    platform::Demo demo;
    std::string error;
    EXPECT_FALSE(platform::parseDemo(GetParam().text, "d.demo", demo, error));
    EXPECT_EQ(error, GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(
    Demo, DemoRefused,
    testing::Values(BadCase{"", "d.demo:1: empty file"},
                    BadCase{"hello\n", "d.demo:1: not a zarn3d demo"},
                    BadCase{"zarn3d-demo 2\n", "d.demo:1: demo version 2 is newer than this program reads"},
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
    std::string error;
    const std::int32_t scores[5] = {5, 4, 3, 2, -1};
    ASSERT_TRUE(platform::startRecording(rec, path.string(), 43210.5, true, scores, error)) << error;
    live.demo = &rec;
    const float clocks[] = {43210.5f, 43210.5f, 43210.5f, 43211.0546875f, 43211.0546875f, 43212.0f};
    const platform::Key keys[] = {platform::Key::none(), platform::Key::none(), platform::Key::ch(' '),
                                  platform::Key::extended(72), platform::Key::ch('a'), platform::Key::none()};
    EXPECT_EQ(platform::demoSeed(live, 77u), 77u);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(platform::demoClock(live, clocks[i]), clocks[i]);
        EXPECT_EQ(platform::demoKey(live, keys[i]), keys[i]);
    }
    EXPECT_EQ(platform::demoSeed(live, 123456u), 123456u);
    ASSERT_TRUE(platform::finishRecording(rec, 0));

    platform::Demo replay;
    ASSERT_TRUE(platform::loadDemo(path.string(), replay, error)) << error;
    EXPECT_EQ(replay.startTime, 43210.5);
    EXPECT_TRUE(replay.fineClock);
    EXPECT_EQ(replay.scores[4], -1);
    EXPECT_TRUE(replay.endedByExit);
    platform::Runtime rt;
    rt.demo = &replay;
    // Live values are ignored: the demo's come back, each stream in its own order.
    EXPECT_EQ(platform::demoSeed(rt, 1u), 77u);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(platform::demoClock(rt, 0.0f), clocks[i]) << i;
        EXPECT_EQ(platform::demoKey(rt, platform::Key::ch('z')), keys[i]) << i;
    }
    EXPECT_EQ(platform::demoSeed(rt, 1u), 123456u);
    EXPECT_THROW(platform::demoKey(rt, platform::Key::none()), platform::DemoExhausted);
    EXPECT_THROW(platform::demoClock(rt, 0.0f), platform::DemoExhausted);
    std::filesystem::remove(path);
}

TEST(Demo, RunsAreCodedCompactly) {
    const std::filesystem::path path = std::filesystem::temp_directory_path() / "zarn3d_demo_runs.demo";
    platform::Runtime live;
    platform::Demo rec;
    std::string error;
    const std::int32_t scores[5] = {15000, 9000, 5000, 2000, 1000};
    ASSERT_TRUE(platform::startRecording(rec, path.string(), 43200.0, false, scores, error));
    live.demo = &rec;
    for (int i = 0; i < 1000; ++i) platform::demoKey(live, platform::Key::none());
    platform::demoKey(live, platform::Key::extended(75));
    ASSERT_TRUE(platform::finishRecording(rec, -1));
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), kHeader + "k - x1000\nk 004B\nend\n");
    std::filesystem::remove(path);
}

}  // namespace
