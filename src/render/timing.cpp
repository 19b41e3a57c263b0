// Frame timing: the average frame rate of a game and its line on the end screens.
#include "render/timing.hpp"

#include "machine/clock.hpp"
#include "machine/text.hpp"

namespace render {

// Once per game, right after the frame loop ends. Pauses count as time. A game that ends
// on the clock reading it began with has no rate; the previous game's value is kept.
void computeFramesPerSecond(platform::Runtime& rt, FrameRate& rate) {
    const float endTime = platform::readClock(rt);
    rate.gameEndTime = endTime;
    if (endTime == rate.gameStartTime) return;
    const float elapsed = endTime - rate.gameStartTime;
    // Below 2^24 frames the count converts exactly; above, to the nearest float.
    rate.framesPerSecond = static_cast<float>(rate.frameCount) / elapsed;
}

// Called by the end-of-game screen: one copy at row 2, column 70, in the current text
// colour, only when shown. A rate of 100 or more shows with "%".
void showFramesPerSecond(platform::Runtime& rt, const FrameRate& rate, bool shown) {
    if (!shown) return;
    platform::locate(rt, 2, 70);
    // QUIRK: from 1000 frames a second on the figure ("%6794.51") fills columns 70 to 77, so
    // " FPS" does not fit the row and is printed at the start of the next one.
    platform::printUsing(rt, "##.##", rate.framesPerSecond, false);
    platform::print(rt, " FPS", true);
}

}  // namespace render
