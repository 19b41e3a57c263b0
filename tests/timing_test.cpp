// Frame timing: the average frame rate of a game and its line on the end screens.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "app/flow.hpp"
#include "machine/clock.hpp"
#include "machine/text.hpp"
#include "test_host.hpp"
#include "render/timing.hpp"

namespace {

// The frame rate's own state: the machine it prints on and reads the clock of, the
// counts, and play's toggles that ask for the rate.
struct TimingWorld {
    platform::Runtime rt;
    render::FrameRate frameRate;
    play::PlayState play;
};

// A game of `frames` frames lasting `seconds` on a fine clock.
struct TimedGame {
    testing_support::WorldFixture<TimingWorld> f;
    TimingWorld& g = f.g();
    TimedGame(std::uint64_t frames, double seconds) {
        g.rt.clock.fine = true;
        g.frameRate.gameStartTime = platform::readClock(g.rt);
        f.host.now += seconds;
        g.frameRate.frameCount = frames;
    }
    std::string row(int r) { return platform::rowText(platform::activePage(g.rt.screen), r); }
};

TEST(Timing, AverageRateOfTheWholeGame) {
    TimedGame t(600, 20.0);
    render::computeFramesPerSecond(t.g.rt, t.g.frameRate);
    EXPECT_EQ(t.g.frameRate.framesPerSecond, 30.0f);
}

TEST(Timing, NoTimePassedKeepsThePreviousRate) {
    TimedGame t(42, 0.0);
    t.g.frameRate.framesPerSecond = 12.5f;
    render::computeFramesPerSecond(t.g.rt, t.g.frameRate);
    EXPECT_EQ(t.g.frameRate.framesPerSecond, 12.5f);
}

struct LineCase {
    std::uint64_t frames;
    double seconds;
    bool showFpsAtEnd, debugOverlayOn;
    const char* shown;  // from column 70 of row 2; empty: nothing printed
    friend void PrintTo(const LineCase& c, std::ostream* os) {
        *os << c.frames << " frames in " << c.seconds << " s, toggles " << c.showFpsAtEnd << "/" << c.debugOverlayOn;
    }
};

class TimingLine : public testing::TestWithParam<LineCase> {};

TEST_P(TimingLine, PrintedAtRowTwoColumnSeventyOnce) {
    const LineCase& c = GetParam();
    TimedGame t(c.frames, c.seconds);
    t.g.play.toggles.showFpsAtEnd = c.showFpsAtEnd;
    t.g.play.toggles.debugOverlayOn = c.debugOverlayOn;
    platform::setTextColour(t.g.rt, 12);
    render::computeFramesPerSecond(t.g.rt, t.g.frameRate);
    render::showFramesPerSecond(t.g.rt, t.g.frameRate, play::showsFrameRate(t.g.play.toggles));
    const std::string shown = c.shown;
    const std::string row2 = t.row(2);
    if (shown.empty()) {
        EXPECT_EQ(row2, std::string(80, ' '));
        return;
    }
    EXPECT_EQ(row2, std::string(69, ' ') + shown + std::string(11 - shown.size(), ' '));
    EXPECT_EQ(platform::cellColour(platform::activePage(t.g.rt.screen), 2, 70), 12);
    for (int r = 1; r <= 25; ++r) {
        if (r == 2) continue;
        EXPECT_EQ(t.row(r), std::string(80, ' ')) << r;
    }
}

INSTANTIATE_TEST_SUITE_P(Timing, TimingLine,
                         testing::Values(LineCase{600, 20.0, true, false, "30.00 FPS"},
                                         LineCase{600, 20.0, false, true, "30.00 FPS"},
                                         LineCase{600, 20.0, true, true, "30.00 FPS"},
                                         LineCase{1234, 9.0, true, false, "%137.11 FPS"},
                                         LineCase{600, 20.0, false, false, ""}));

// Past 2^24 frames the frame loop still counts every frame: four frames from a count near
// 2^24 (and one far above it) give the rate of the whole count, rounded once to a real.
TEST(Timing, RateIsRightPastTwoToTheTwentyFourFrames) {
    struct Case {
        std::uint64_t countBefore;
        float rate;  // frames per second after four more frames in one second
    };
    const Case cases[] = {
        {16777210, 16777214.0f},
        {16777214, 16777218.0f},      // a real counter would stop at 16777216
        {16777300, 16777304.0f},
        {4294967303, 4294967296.0f},  // 2^32 + 11 frames, nearest real
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.countBefore);
        testing_support::Fixture f;
        app::Game& g = f.g();
        g.scores.save = false;
        g.rt.clock.fine = true;
        app::startUpWithHeadset(g, camera::HeadsetKind::other);
        app::setUpGame(g);
        g.frameRate.frameCount = c.countBefore;
        for (int i = 0; i < 4; ++i) ASSERT_FALSE(testing_support::run(g.rt, app::runFrame(g)));
        f.host.now += 1.0;
        render::computeFramesPerSecond(g.rt, g.frameRate);
        EXPECT_EQ(g.frameRate.framesPerSecond, c.rate);
    }
}

// From 1000 frames a second on, the rate with its "%" fills columns 70 to 77 and " FPS" no
// longer fits the row: the print moves it whole to the start of the next row.
TEST(Timing, AtModernSpeedsFpsMovesToTheNextRow) {
    TimedGame t(679451, 100.0);
    t.g.play.toggles.showFpsAtEnd = true;
    render::computeFramesPerSecond(t.g.rt, t.g.frameRate);
    render::showFramesPerSecond(t.g.rt, t.g.frameRate, play::showsFrameRate(t.g.play.toggles));
    EXPECT_EQ(t.row(2), std::string(69, ' ') + "%6794.51" + std::string(3, ' '));
    EXPECT_EQ(t.row(3), " FPS" + std::string(76, ' '));
    EXPECT_EQ(t.g.rt.screen.cursorRow, 4);
    EXPECT_EQ(t.g.rt.screen.cursorCol, 1);
}

TEST(Timing, LineEndsTheRow) {
    TimedGame t(600, 20.0);
    t.g.play.toggles.showFpsAtEnd = true;
    render::computeFramesPerSecond(t.g.rt, t.g.frameRate);
    render::showFramesPerSecond(t.g.rt, t.g.frameRate, play::showsFrameRate(t.g.play.toggles));
    EXPECT_EQ(t.g.rt.screen.cursorRow, 3);
    EXPECT_EQ(t.g.rt.screen.cursorCol, 1);
}

}  // namespace
