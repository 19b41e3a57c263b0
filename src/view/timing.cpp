// Frame timing: the average frame rate of a game and its line on the end screens.
#include "view/timing.hpp"

#include "app/game.hpp"
#include "platform/clock.hpp"
#include "platform/text.hpp"

namespace view {

// Once per game, right after the frame loop ends. Pauses count as time. A game that ends
// on the clock reading it began with has no rate; the previous game's value is kept.
void computeFramesPerSecond(app::Game& g) {
    const float endTime = platform::readClock(g.rt);
    if (endTime == g.frame.gameStartTime) return;
    const float elapsed = endTime - g.frame.gameStartTime;
    g.frame.framesPerSecond = g.frame.frameCount / elapsed;
}

// Called by the end-of-game screen: one copy at row 2, column 70, in the current text
// colour, only when either display switch is on. A rate of 100 or more shows with "%".
void showFramesPerSecond(app::Game& g) {
    if (g.toggles.showFpsAtEnd != 1.0f && g.toggles.debugOverlayOn != 1.0f) return;
    platform::locate(g.rt, 2, 70);
    platform::printUsing(g.rt, "##.##", g.frame.framesPerSecond, false);
    platform::print(g.rt, " FPS", true);
}

}  // namespace view
