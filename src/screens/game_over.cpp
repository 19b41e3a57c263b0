// The game-over screen: the result over the last picture on page 0, the table on page 1,
// and the wait that shows the two pages in turn.
#include <string_view>

#include "machine/graphics.hpp"
#include "machine/clock.hpp"
#include "machine/keys.hpp"
#include "machine/runtime.hpp"
#include "machine/text.hpp"
#include "play/state.hpp"
#include "screens/screens.hpp"
#include "render/timing.hpp"

namespace screens {
namespace {

constexpr float kPageSeconds = 2.0f;


void printScore(platform::Runtime& rt, const play::Scoring& scoring, int column) {
    platform::locate(rt, 12, column);
    platform::print(rt, "Score", false);
    platform::printNumber(rt, scoring.score);
}

void printKills(platform::Runtime& rt, const play::Scoring& scoring, int column) {
    platform::locate(rt, 13, column);
    platform::printNumber(rt, scoring.Kills, false);
    platform::print(rt, "enemies killed!");
}

bool endsWait(const platform::Key& key, bool anyKeyEnds) {
    if (anyKeyEnds) return !key.empty();
    return key.is(platform::kSpace) || key.is(platform::kEscape) || platform::upperCase(key).is('Q');
}

}  // namespace

// After the frame loop, once framesPerSecond is known. Pages keep their content (the mode
// does not change): page 0 gets the result over the last picture, page 1 the table when
// the score does not qualify. Returns the key that ended the wait.
platform::Task<platform::Key> showGameOver(platform::Runtime& rt, const camera::Stereo& stereo, const play::PlayState& s,
                           const HighScoreTable& table, const render::FrameRate& rate) {
    const int shownPage = 0;
    const bool rateShown = play::showsFrameRate(s.toggles);
    platform::setTextColour(rt, 15);
    platform::setScreen(rt, platform::ScreenMode::ega, 0, 0);
    platform::setTextColour(rt, 15);

    // QUIRK: only a countdown standing exactly at 5 reads as a death; an Escape during the
    // countdown of the last life reads as a quit.
    camera::printStereo(rt, stereo, 11, -3, play::diedAtEnd(s.lives) ? "YOU DIED" : "YOU QUIT");
    // QUIRK: after Escape in the death pause its two lines stay under the result: a score of
    // 0 ("Score 0 ", one column short) leaves the "D" of "YOU DIED" showing, "Score 0 D".
    printScore(rt, s.scoring, camera::leftColumn(stereo, -4));
    printScore(rt, s.scoring, camera::rightColumn(stereo, -4));
    printKills(rt, s.scoring, camera::leftColumn(stereo, -8));
    printKills(rt, s.scoring, camera::rightColumn(stereo, -8));
    camera::printStereo(rt, stereo, 16, -8, "SPACE - PLAY AGAIN");
    camera::printStereo(rt, stereo, 17, -3, "Q TO QUIT");
    render::showFramesPerSecond(rt, rate, rateShown);

    platform::setScreen(rt, platform::ScreenMode::ega, 1, 0);
    // QUIRK: the table writes no row 12, so after Escape in the death pause "YOU DIED" shows
    // under "HIGH SCORES".
    if (!scoreQualifies(table, s.scoring.score)) {
        platform::setTextColour(rt, 15);
        drawHighScoreTable(rt, table, stereo);
    }
    // QUIRK: on page 1 the frame-rate line takes the colour last set: 8 after the table.
    render::showFramesPerSecond(rt, rate, rateShown);
    co_return co_await waitAlternatingPages(rt, shownPage, false);
}

// Shows firstPage, then the other page, switching whenever more than 2 seconds have passed
// since the page was shown; other keys are read and dropped and do not delay a switch.
// Ends on the space bar, Escape or Q (either case), or, with anyKeyEnds, on any key.
platform::Task<platform::Key> waitAlternatingPages(platform::Runtime& rt, int firstPage, bool anyKeyEnds) {
    int shownPage = firstPage;
    platform::Key key;
    for (;;) {
        platform::setScreen(rt, platform::ScreenMode::ega, shownPage, shownPage);
        const float t0 = platform::readClock(rt);
        for (;;) {
            key = co_await platform::readKey(rt, platform::KeyWait::idle);
            const float t = platform::readClock(rt);
            const float waited = t - t0;
            if (waited > kPageSeconds || endsWait(key, anyKeyEnds)) break;
        }
        shownPage = 1 - shownPage;
        if (endsWait(key, anyKeyEnds)) co_return key;
    }
}

}  // namespace screens
