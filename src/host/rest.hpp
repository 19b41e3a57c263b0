// How long a host waiting for a key may sleep: only as long as nothing it must do comes due,
// so a waiting screen costs no timer wake-ups beyond those its clock needs.
#pragma once

namespace platform {

// What a wait knows when the game waits for a key.
struct RestState {
    bool somethingToShow = false;  // the page changed since it was last shown
    double untilPresent = 0.0;     // seconds until the next picture is due
    bool clockWatched = false;     // the game read the clock since the previous wait
    bool fineClock = false;        // the clock moves continuously, not in ticks
    double clockSeconds = 0.0;     // its reading now, unrounded
    bool screenLive = false;       // the game drew between its previous key read and this one
};

// Sleeping longer than this with a fine clock watched would let it jump.
constexpr double kFineClockRest = 0.05;

// Seconds the wait may sleep when no event comes first; negative: until an event. A new
// picture waits for its present; a screen that draws between its key reads (the title's
// passes) goes on at the next present, so what it draws next is seen; a screen watching the
// clock wakes when the clock's next tick makes it read differently; any other screen sleeps
// until something happens, as nothing else would change it.
double restSeconds(const RestState& state);

}  // namespace platform
