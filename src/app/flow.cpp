// Program flow: start-up, play-again loop, set-up of a game and the frame loop.
#include "app/flow.hpp"

#include "app/game.hpp"
#include "platform/graphics.hpp"
#include "platform/clock.hpp"
#include "platform/int16.hpp"
#include "platform/keys.hpp"
#include "platform/random.hpp"
#include "play/play.hpp"
#include "screens/screens.hpp"
#include "sound/cues.hpp"
#include "view/lattice.hpp"
#include "view/renderer.hpp"
#include "view/stereo.hpp"
#include "view/timing.hpp"

namespace app {

namespace {

constexpr int kDrawPage = 0;
constexpr int kShownPage = 1;

// The frames draw on the two pages in turn. After the last one the screens that follow
// find the last picture on both pages, drawing page active and the other one shown.
void settlePages(platform::Runtime& rt) {
    const int shown = rt.screen.visiblePage;
    platform::copyPage(rt, shown, 1 - shown);
    platform::setScreen(rt, platform::ScreenMode::ega, kDrawPage, kShownPage);
}

bool endsProgram(platform::Key key) {
    const platform::Key k = platform::upperCase(key);
    return k.is(platform::kEscape) || k.is('Q');
}

}  // namespace

namespace {

void setRunConstants(Game& g) {
    // The error trap is the runtime's errorFlag: services record into it and carry on.
    g.rt.errorFlag = 0;
    g.screen = view::ScreenConstants{};
    g.play.difficulty.enemyUpdateTime = play::kStartEnemyUpdateTime;
    g.play.timers.shotTrailTime = play::kShotTrailTime;
}

void applyHeadset(Game& g) {
    view::applyStereoPresets(g.stereo, g.screen, g.headsetKind);
    const auto& kept = g.keptTuning[static_cast<std::size_t>(view::presetIndex(g.headsetKind))];
    if (kept) platform::trapOverflow(g.rt, view::applyTuning(g.stereo, g.screen, *kept));
    play::createEnemySlots(g.play.enemies);
}

}  // namespace

bool startUp(Game& g) {
    setRunConstants(g);
    if (g.scores.load) screens::loadHighScores(g.rt, g.scores);
    g.headsetKind = screens::selectHeadset(g.rt);
    if (g.headsetKind == screens::HeadsetKind::quit) return false;
    applyHeadset(g);
    return true;
}

void startUpWithHeadset(Game& g, screens::HeadsetKind headsetKind) {
    setRunConstants(g);
    g.headsetKind = headsetKind;
    applyHeadset(g);
}

void setUpGame(Game& g) {
    platform::Runtime& rt = g.rt;
    platform::setScreen(rt, platform::ScreenMode::ega, kDrawPage, kShownPage);
    platform::randomize(rt, platform::readClock(rt));
    platform::clearScreen(rt);
    g.frame.promptKey = platform::Key::none();

    view::resetLattice(g.lattice);
    view::resetRendererColours(g.colours, g.lattice);
    play::placePlayer(g.play, g.lattice);
    play::placeStartingEnemies(rt, g.play.enemies, g.lattice);

    play::resetLivesAndDifficulty(g.play);
    play::Scoring& scoring = g.play.scoring;
    scoring.score = 0.0f;
    scoring.Kills = 0.0f;
    scoring.baseKillValue = 100.0f;
    scoring.killValue = 100;
    g.play.toggles.debugOverlayOn = false;
    g.play.toggles.showFpsAtEnd = false;

    sound::jingleCue(rt, g.cues, sound::JingleFor::opening);

    g.frameRate.frameCount = 0;
    g.frameRate.gameStartTime = platform::readClock(rt);
    play::startGameClocks(rt, g.play.timers);
}

bool runFrame(Game& g) {
    platform::Runtime& rt = g.rt;
    FrameState& f = g.frame;
    play::PlayState& s = g.play;

    f.frameStartTime = platform::readClock(rt);
    play::startFrameClocks(rt, s.timers, f.frameStartTime);

    if (s.timers.enemyStepRan) play::advanceDeathCountdown(s, g.lattice, g.colours, g.stereo);

    platform::clearScreen(rt);
    view::drawFrame(rt, g.lattice, g.colours, g.stereo, g.screen, s.lives.deathCountdown == 0.0f);
    play::ageCells(s, g.lattice, g.stereo, g.screen);
    play::afterDrawing(s, g.lattice, g.colours);
    play::drawDebugOverlay(rt, s, g.stereo);

    // A pause left with Escape goes straight to the key handling with Escape as the key.
    if (play::showDeathPause(rt, g.cues, s.lives, g.stereo)) {
        f.frameKey = platform::Key::ch(platform::kEscape);
    } else {
        play::drawPlayText(rt, s, g.stereo);
        platform::flipPages(rt);
        f.frameKey = platform::upperCase(platform::readKey(rt, platform::KeyWait::busy));
    }

    play::handlePlayKey(rt, g.cues, s, g.lattice, g.colours, g.stereo, g.screen, f.frameKey);
    play::checkPlayerHit(rt, g.cues, s, g.lattice);
    play::enemyStep(rt, s, g.lattice);
    view::updateEyes(g.stereo);
    ++g.frameRate.frameCount;
    ++g.record.framesDrawn;

    return f.frameKey.is(platform::kEscape) || (s.lives.lives == 0 && s.lives.deathCountdown == 5.0f);
}

bool playOneGame(Game& g) {
    platform::Runtime& rt = g.rt;
    screens::showTitle(rt, g.headsetKind);
    setUpGame(g);
    while (!runFrame(g)) {
    }
    settlePages(rt);
    const play::Scoring& scoring = g.play.scoring;
    RunRecord& rec = g.record;
    if (rec.gamesPlayed < RunRecord::kMaxGames) rec.results[rec.gamesPlayed] = {scoring.score, scoring.Kills};
    ++rec.gamesPlayed;
    view::computeFramesPerSecond(rt, g.frameRate);
    g.frame.promptKey = screens::showGameOver(rt, g.stereo, g.play, g.scores, g.frameRate);
    if (screens::scoreQualifies(g.scores, scoring.score))
        g.frame.promptKey = screens::runNewHighScore(rt, g.scores, g.stereo, scoring.score);

    if (endsProgram(g.frame.promptKey)) return false;
    platform::setScreen(rt, platform::ScreenMode::ega, kShownPage, kDrawPage);
    platform::clearScreen(rt);
    return true;
}

void runProgram(Game& g) {
    if (!startUp(g)) return;
    while (playOneGame(g)) {
    }
}

}  // namespace app
