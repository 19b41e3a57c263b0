// The game-over screen: the result over the last picture on page 0, the table on page 1,
// and the wait that shows the two pages in turn.
#include <string_view>

#include "app/game.hpp"
#include "platform/graphics.hpp"
#include "platform/clock.hpp"
#include "platform/keys.hpp"
#include "platform/text.hpp"
#include "screens/screens.hpp"
#include "view/timing.hpp"

namespace screens {
namespace {

constexpr float kPageSeconds = 2.0f;


void printScore(app::Game& g, int column) {
    platform::locate(g.rt, 12, column);
    platform::print(g.rt, "Score", false);
    platform::printNumber(g.rt, g.scoring.score);
}

void printKills(app::Game& g, int column) {
    platform::locate(g.rt, 13, column);
    platform::printNumber(g.rt, g.scoring.Kills, false);
    platform::print(g.rt, "enemies killed!");
}

bool endsWait(const platform::Key& key, bool anyKeyEnds) {
    if (anyKeyEnds) return !key.empty();
    return key.is(platform::kSpace) || key.is(platform::kEscape) || platform::upperCase(key).is('Q');
}

}  // namespace

// After the frame loop, once framesPerSecond is known. Pages keep their content (the mode
// does not change): page 0 gets the result over the last picture, page 1 the table when
// the score does not qualify. Leaves the key that ended the wait in g.frame.promptKey.
void showGameOver(app::Game& g) {
    platform::Runtime& rt = g.rt;
    const int shownPage = 0;
    platform::setTextColour(rt, 15);
    platform::setScreen(rt, platform::ScreenMode::ega, 0, 0);
    platform::setTextColour(rt, 15);

    // QUIRK: only a countdown standing exactly at 5 reads as a death; an Escape during the
    // countdown of the last life reads as a quit.
    view::printStereo(g.rt, g.stereo, 11, -3, g.lives.deathCountdown == 5.0f ? "YOU DIED" : "YOU QUIT");
    printScore(g, view::leftColumn(g.stereo, -4));
    printScore(g, view::rightColumn(g.stereo, -4));
    printKills(g, view::leftColumn(g.stereo, -8));
    printKills(g, view::rightColumn(g.stereo, -8));
    view::printStereo(g.rt, g.stereo, 16, -8, "SPACE - PLAY AGAIN");
    view::printStereo(g.rt, g.stereo, 17, -3, "Q TO QUIT");
    view::showFramesPerSecond(g);

    platform::setScreen(rt, platform::ScreenMode::ega, 1, 0);
    if (!scoreQualifies(g)) {
        platform::setTextColour(rt, 15);
        drawHighScoreTable(g);
    }
    // QUIRK: on page 1 the frame-rate line takes the colour last set: 8 after the table.
    view::showFramesPerSecond(g);
    waitAlternatingPages(g, shownPage, false);
}

// Shows firstPage, then the other page, switching whenever more than 2 seconds have passed
// since the page was shown; other keys are read and dropped and do not delay a switch.
// Ends on the space bar, Escape or Q (either case), or, with anyKeyEnds, on any key.
void waitAlternatingPages(app::Game& g, int firstPage, bool anyKeyEnds) {
    platform::Runtime& rt = g.rt;
    int shownPage = firstPage;
    for (;;) {
        platform::setScreen(rt, platform::ScreenMode::ega, shownPage, shownPage);
        const float t0 = platform::readClock(rt);
        for (;;) {
            g.frame.promptKey = platform::readKey(rt, platform::KeyWait::idle);
            const float t = platform::readClock(rt);
            const float waited = t - t0;
            if (waited > kPageSeconds || endsWait(g.frame.promptKey, anyKeyEnds)) break;
        }
        shownPage = 1 - shownPage;
        if (endsWait(g.frame.promptKey, anyKeyEnds)) return;
    }
}

}  // namespace screens
