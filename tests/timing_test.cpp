// Frame timing: the average frame rate of a game and its line on the end screens.
#include <gtest/gtest.h>

#include <string>

#include "platform/clock.hpp"
#include "platform/text.hpp"
#include "test_host.hpp"
#include "view/timing.hpp"

namespace {

// A game of `frames` frames lasting `seconds` on a fine clock.
struct TimedGame {
    testing_support::Fixture f;
    app::Game& g = f.g();
    TimedGame(float frames, double seconds) {
        g.rt.clock.fine = true;
        g.frameRate.gameStartTime = platform::readClock(g.rt);
        f.host.now += seconds;
        g.frameRate.frameCount = frames;
    }
    std::string row(int r) { return platform::rowText(platform::activePage(g.rt.screen), r); }
};

TEST(Timing, AverageRateOfTheWholeGame) {
    TimedGame t(600.0f, 20.0);
    view::computeFramesPerSecond(t.g.rt, t.g.frameRate);
    EXPECT_EQ(t.g.frameRate.framesPerSecond, 30.0f);
}

TEST(Timing, NoTimePassedKeepsThePreviousRate) {
    TimedGame t(42.0f, 0.0);
    t.g.frameRate.framesPerSecond = 12.5f;
    view::computeFramesPerSecond(t.g.rt, t.g.frameRate);
    EXPECT_EQ(t.g.frameRate.framesPerSecond, 12.5f);
}

struct LineCase {
    float frames;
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
    view::computeFramesPerSecond(t.g.rt, t.g.frameRate);
    view::showFramesPerSecond(t.g.rt, t.g.frameRate, play::showsFrameRate(t.g.play.toggles));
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
                         testing::Values(LineCase{600.0f, 20.0, true, false, "30.00 FPS"},
                                         LineCase{600.0f, 20.0, false, true, "30.00 FPS"},
                                         LineCase{600.0f, 20.0, true, true, "30.00 FPS"},
                                         LineCase{1234.0f, 9.0, true, false, "%137.11 FPS"},
                                         LineCase{600.0f, 20.0, false, false, ""}));

TEST(Timing, LineEndsTheRow) {
    TimedGame t(600.0f, 20.0);
    t.g.play.toggles.showFpsAtEnd = true;
    view::computeFramesPerSecond(t.g.rt, t.g.frameRate);
    view::showFramesPerSecond(t.g.rt, t.g.frameRate, play::showsFrameRate(t.g.play.toggles));
    EXPECT_EQ(t.g.rt.screen.cursorRow, 3);
    EXPECT_EQ(t.g.rt.screen.cursorCol, 1);
}

}  // namespace
