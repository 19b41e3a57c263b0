// The watcher's pace and keys, and the progress line under the picture.
#include <gtest/gtest.h>

#include "host/replay_watch.hpp"

namespace {

using platform::HostKey;
using platform::ReplayWatch;

// Each key changes the pace from where it is, clamped to 1/16 and 16 times, and says so.
TEST(ReplayWatch, TheArrowsDoubleAndHalveThePace) {
    ReplayWatch w(100.0);
    const struct {
        HostKey key;
        double speed;
        const char* notice;
    } steps[] = {
        {HostKey::right, 2.0, "speed 2x"},   {HostKey::right, 4.0, "speed 4x"},   {HostKey::right, 8.0, "speed 8x"},
        {HostKey::right, 16.0, "speed 16x"}, {HostKey::right, 16.0, "speed 16x"}, {HostKey::left, 8.0, "speed 8x"},
    };
    for (const auto& s : steps) {
        ASSERT_TRUE(w.key(s.key, 0.0));
        EXPECT_EQ(w.speed(), s.speed);
        EXPECT_EQ(w.notice(), s.notice);
    }
    ReplayWatch slow(100.0);
    for (int i = 0; i < 6; ++i) ASSERT_TRUE(slow.key(HostKey::left, 0.0));
    EXPECT_EQ(slow.speed(), 1.0 / 16.0);
    EXPECT_EQ(slow.notice(), "speed 1/16x");
    EXPECT_FALSE(slow.key(HostKey::up, 0.0)) << "other keys are not the watch's";
    EXPECT_FALSE(slow.restartAsked());
    EXPECT_TRUE(slow.key(HostKey::home, 0.0));
    EXPECT_TRUE(slow.restartAsked());
}

// At four times the pace, a reading four seconds on is reached after one second of the host's,
// and the time played before a change keeps the pace it had.
TEST(ReplayWatch, ThePlaceMovesAtThePace) {
    ReplayWatch w(100.0);
    EXPECT_DOUBLE_EQ(w.wait(1.0, 0.0), 1.0);
    EXPECT_DOUBLE_EQ(w.place(2.0), 2.0);
    w.key(HostKey::right, 2.0);
    w.key(HostKey::right, 2.0);
    EXPECT_DOUBLE_EQ(w.wait(6.0, 2.0), 1.0);
    EXPECT_DOUBLE_EQ(w.place(3.0), 6.0);
    EXPECT_LE(w.wait(5.0, 3.0), 0.0) << "a reading passed is due at once";
}

// The line along the foot of each copy fills with the share played.
TEST(ReplayWatch, TheProgressLineShowsTheSharePlayed) {
    ReplayWatch w(10.0);
    w.place(2.5);
    platform::Page page{};
    platform::OverlayPlaces at;
    at.count = 2;
    at.x = {0, platform::kScreenWidth / 2};
    w.drawProgress(page, at);
    const auto pixel = [&](int x, int y) { return page.pixels[static_cast<std::size_t>(y * platform::kScreenWidth + x)]; };
    const int last = platform::kScreenHeight - 1;
    const int half = platform::kScreenWidth / 2;
    EXPECT_EQ(pixel(0, last), platform::overlay_colour::cyan);
    EXPECT_EQ(pixel(half / 4 - 1, last), platform::overlay_colour::cyan);
    EXPECT_EQ(pixel(half / 4 + 1, last), platform::overlay_colour::black);
    EXPECT_EQ(pixel(half, last), platform::overlay_colour::cyan);
    EXPECT_EQ(pixel(half + half / 4 + 1, last), platform::overlay_colour::black);
    EXPECT_EQ(pixel(0, last - 2), 0) << "the line is two rows high";
    // No length, no line.
    platform::Page untouched{};
    untouched.pixels.fill(7);
    ReplayWatch(0.0).drawProgress(untouched, at);
    EXPECT_EQ(untouched.pixels[static_cast<std::size_t>(last * platform::kScreenWidth)], 7);
}

}  // namespace
