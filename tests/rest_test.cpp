// How long a waiting window rests: until its picture is due, until the clock's next tick for a
// screen that watches it, else until an event.
#include <gtest/gtest.h>

#include <cmath>

#include "machine/clock.hpp"
#include "host/rest.hpp"

namespace {

using platform::RestState;
using platform::restSeconds;

TEST(Rest, FollowsWhatTheWaitMustDo) {
    struct Case {
        const char* what;
        RestState state;
        double expected;  // negative: until an event
    };
    const Case cases[] = {
        {"a new picture waits for its present", {true, 0.012, true, false, 43200.0}, 0.012},
        {"an overdue present: no rest", {true, -0.3, false, false, 43200.0}, 0.0},
        {"nothing watched: until an event", {false, 0.012, false, false, 43200.0}, -1.0},
        {"a fine clock watched", {false, 0.012, true, true, 43200.0}, platform::kFineClockRest},
        {"a screen drawing between reads: its next present", {false, 0.012, false, false, 43200.0, true}, 0.012},
        {"the same, its present overdue: no rest", {false, -0.002, true, false, 43200.0, true}, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const double rest = restSeconds(c.state);
        if (c.expected < 0.0) {
            EXPECT_LT(rest, 0.0);
        } else {
            EXPECT_DOUBLE_EQ(rest, c.expected);
        }
    }
}

// A screen watching the tick clock wakes once per tick, just as its reading changes.
TEST(Rest, AWatchedClockWakesAtItsNextTick) {
    for (const double now : {43200.0, 43200.01, 43200.0549, 61.3, 86399.99}) {
        SCOPED_TRACE(now);
        RestState s;
        s.clockWatched = true;
        s.clockSeconds = now;
        const double rest = restSeconds(s);
        EXPECT_GT(rest, 0.0);
        EXPECT_LE(rest, 1.0 / platform::kTicksPerSecond + 1e-9);
        const double tick = std::floor(now * platform::kTicksPerSecond);
        EXPECT_EQ(std::floor((now + rest + 1e-9) * platform::kTicksPerSecond), tick + 1.0);
    }
}

}  // namespace
