// The clock: seconds since midnight as the classic timer reads them.
// Callers: every wait and step of the game. Time passes only through the time source: with
// none attached (unit tests without a clock) no time passes at all.
#pragma once

#include <string_view>

namespace platform {

struct Runtime;

// The clock of a run that is not given a start: noon.
constexpr double kDefaultStartSeconds = 43200.0;
constexpr double kTicksPerSecond = 18.2;
// A start time is a time of day: the command line's --start-time and a demo's start-time
// are both held to it.
constexpr double kSecondsPerDay = 86400.0;
constexpr bool validStartTime(double seconds) { return seconds >= 0.0 && seconds < kSecondsPerDay; }
constexpr std::string_view kStartTimeRange = "seconds from 0 to below 86400";

// The time the game sees: seconds since the program started, monotonic, from 0, standing
// still while the host pauses. Given by the host (a virtual clock in headless runs).
class TimeSource {
public:
    virtual ~TimeSource() = default;
    virtual double elapsed() = 0;
};

struct ClockState {
    double startSecondsSinceMidnight = kDefaultStartSeconds;  // wall clock when the run began
    bool fine = false;  // false: ticks of 1/18.2 s
    // A replay's latest recorded reading (seconds since midnight): a host on real time does
    // not resume the game before its own clock reaches it, so a replay keeps its pace.
    double replayReading = -1.0;
};

// Seconds since the program started, from the time source; 0 without one.
double elapsedSeconds(Runtime& rt);

// Seconds since midnight at program start plus time elapsed: never restarts at
// midnight within a run. Rounded down to whole ticks unless the clock is fine.
float readClock(Runtime& rt);

}  // namespace platform
