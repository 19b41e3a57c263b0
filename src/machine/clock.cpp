// The clock service.
#include "machine/clock.hpp"

#include <cmath>

#include "machine/demo.hpp"
#include "machine/runtime.hpp"

namespace platform {

double elapsedSeconds(Runtime& rt) { return rt.time ? rt.time->elapsed() : 0.0; }

float readClock(Runtime& rt) {
    // Computed in double so the tick count stays exact over a whole day; the result is
    // the classic single-precision reading.
    double seconds = rt.clock.startSecondsSinceMidnight + elapsedSeconds(rt);
    if (!rt.clock.fine) seconds = std::floor(seconds * kTicksPerSecond) / kTicksPerSecond;
    return demoClock(rt, static_cast<float>(seconds));
}

}  // namespace platform
