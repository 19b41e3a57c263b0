// How long a waiting host may sleep.
#include "host/rest.hpp"

#include <algorithm>
#include <cmath>

#include "machine/clock.hpp"

namespace platform {

// Tests the reasons to wake in order, so a picture to show outranks the clock.
double restSeconds(const RestState& s) {
    if (s.somethingToShow || s.screenLive) return std::max(s.untilPresent, 0.0);
    if (!s.clockWatched) return -1.0;
    if (s.fineClock) return kFineClockRest;
    // A reading exactly on a tick waits a whole tick, not zero.
    const double nextTick = (std::floor(s.clockSeconds * kTicksPerSecond) + 1.0) / kTicksPerSecond;
    return nextTick - s.clockSeconds;
}

}  // namespace platform
