// The time a paused game does not see: a host's own clock less the time spent paused.
// Used by the window and browser hosts, each in its own clock's units.
#pragma once

namespace platform {

template <typename Time>
struct PauseClock {
    bool paused = false;
    Time pausedAt{};     // the host's clock when the pause began
    Time pausedTotal{};  // host time spent paused before it
};

// Starts or ends a pause at host time `now`; false when the clock already stood so.
template <typename Time>
bool setPaused(PauseClock<Time>& c, bool on, Time now) {
    if (on == c.paused) return false;
    if (on) {
        c.pausedAt = now;
    } else {
        c.pausedTotal += now - c.pausedAt;
    }
    c.paused = on;
    return true;
}

// Host time `now` less the paused time; it stands at the pause's start while paused.
template <typename Time>
Time playedTime(const PauseClock<Time>& c, Time now) {
    return (c.paused ? c.pausedAt : now) - c.pausedTotal;
}

}  // namespace platform
