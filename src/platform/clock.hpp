// The clock: seconds since midnight as the classic timer reads them.
// Callers: every wait and step of the game. Time passes only through the host: with no
// host attached (unit tests without a clock) no time passes at all.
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

struct ClockState {
    double startSecondsSinceMidnight = kDefaultStartSeconds;  // wall clock when the run began
    bool fine = false;  // false: ticks of 1/18.2 s
};

// Seconds since the program started, from the host; 0 without one.
double elapsedSeconds(Runtime& rt);

// Seconds since midnight at program start plus time elapsed: never restarts at
// midnight within a run. Rounded down to whole ticks unless the clock is fine.
float readClock(Runtime& rt);

}  // namespace platform
