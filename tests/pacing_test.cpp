// The host core's pacing on a real-time host whose clock a test moves: a rate asked for, the
// display's rate by default, and the unthrottled loop.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>

#include "host/host_core.hpp"
#include "machine/keys.hpp"
#include "machine/runtime.hpp"
#include "machine/task.hpp"

namespace {

// A real-time host whose clock moves only by what the core sleeps or rests: pacing's sleeps
// are then the only time that passes.
class FakeClockPort final : public platform::HostPort {
public:
    explicit FakeClockPort(double refresh) : refresh_(refresh) {}
    double now = 0.0;
    int sleeps = 0;

    std::int64_t ticks() override { return static_cast<std::int64_t>(std::llround(now * 1e9)); }
    double secondsPerTick() const override { return 1e-9; }
    void pump(platform::HostCore&) override {}
    void rest(double seconds) override { now += seconds; }
    void sleep(double seconds) override {
        ++sleeps;
        now += std::max(seconds, 1e-9);
    }
    double refreshInterval() const override { return refresh_; }
    void present(const platform::Page&, platform::ViewMode, bool, bool) override {}

private:
    double refresh_;
};

// Frames of play (busy key reads) begun within `span` seconds of the fake clock; at most
// `limit`, for a loop no pacing holds back.
platform::Task<> play(platform::Runtime& rt, const FakeClockPort& port, double span, int limit, int& frames) {
    for (;;) {
        static_cast<void>(co_await platform::readKey(rt, platform::KeyWait::busy));
        if (port.now >= span || frames >= limit) co_return;
        ++frames;
    }
}

TEST(Pacing, FramesASecondFollowTheCapOrTheDisplay) {
    constexpr int kLimit = 100000;
    struct Case {
        const char* what;
        int fpsLimit;
        double refresh;  // the display's frame, seconds
        int expected;    // frames in one second; kLimit: not paced at all
    };
    const Case cases[] = {
        {"--fps-limit 60", 60, 1.0 / 75.0, 60},
        {"--fps-limit 240", 240, 1.0 / 60.0, 240},
        {"the display's rate by default (75 Hz)", platform::kFpsFollowDisplay, 1.0 / 75.0, 75},
        {"the display's rate by default (60 Hz)", platform::kFpsFollowDisplay, 1.0 / 60.0, 60},
        {"--fps-limit 0: the classic unthrottled loop", platform::kFpsUnthrottled, 1.0 / 60.0, kLimit},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto rt = std::make_unique<platform::Runtime>();
        FakeClockPort port(c.refresh);
        platform::WindowOptions options;
        EXPECT_EQ(options.fpsLimit, platform::kFpsFollowDisplay) << "the default";
        options.fpsLimit = c.fpsLimit;
        int frames = 0;
        {
            platform::HostCore core(*rt, port, options);
            platform::Task<> program = play(*rt, port, 1.0, kLimit, frames);
            core.run(program);
        }
        if (c.expected == kLimit) {
            EXPECT_EQ(frames, kLimit);
            EXPECT_EQ(port.sleeps, 0);
        } else {
            EXPECT_NEAR(frames, c.expected, 1);
        }
    }
}

}  // namespace
