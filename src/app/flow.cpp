// Program flow: start-up, play-again loop, set-up of a game and the frame loop.
#include "app/flow.hpp"

#include "app/game.hpp"
#include "platform/graphics.hpp"
#include "platform/clock.hpp"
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
    g.difficulty.enemyUpdateTime = play::kStartEnemyUpdateTime;
    g.frame.shotTrailTime = 0.15f;
}

void applyHeadset(Game& g) {
    view::applyStereoPresets(g.stereo, g.screen, g.headsetKind);
    const auto& kept = g.keptTuning[static_cast<std::size_t>(view::presetIndex(g.headsetKind))];
    if (kept) view::applyTuning(g.stereo, g.screen, *kept);
    play::createEnemySlots(g);
}

}  // namespace

bool startUp(Game& g) {
    setRunConstants(g);
    if (g.scores.load) screens::loadHighScores(g);
    screens::selectHeadset(g);
    if (g.headsetKind == screens::HeadsetKind::quit) return false;
    applyHeadset(g);
    return true;
}

void startUpWithHeadset(Game& g, std::int16_t headsetKind) {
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
    view::resetRendererColours(g);
    play::placePlayer(g);
    play::placeStartingEnemies(g);

    play::resetLivesAndDifficulty(g);
    g.scoring.score = 0.0f;
    g.scoring.Kills = 0.0f;
    g.scoring.baseKillValue = 100.0f;
    g.scoring.killValue = 100;
    g.toggles.debugOverlayOn = 0.0f;
    g.toggles.showFpsAtEnd = 0.0f;

    sound::jingleCue(rt, g.cues);

    g.frame.trailExpired = 0.0f;
    g.frame.enemyStepRan = 0;
    g.frame.frameCount = 0.0f;
    g.frame.gameStartTime = platform::readClock(rt);
    g.frame.lastEnemyStepTime = platform::readClock(rt);
    g.frame.lastShotTime = platform::readClock(rt);
}

bool runFrame(Game& g) {
    platform::Runtime& rt = g.rt;
    FrameState& f = g.frame;

    f.frameStartTime = platform::readClock(rt);
    f.trailExpired = 0.0f;
    const float sinceShot = f.frameStartTime - f.lastShotTime;
    if (sinceShot > f.shotTrailTime) f.trailExpired = 1.0f;
    f.enemyStepClock = platform::readClock(rt);

    if (f.enemyStepRan == 1) play::advanceDeathCountdown(g);

    platform::clearScreen(rt);
    view::drawFrame(g);
    view::afterDrawing(g);
    play::drawDebugOverlay(g);

    // A pause left with Escape goes straight to the key handling with Escape as the key.
    const bool pauseEndedWithEscape = play::showDeathPause(g);
    if (!pauseEndedWithEscape) {
        play::drawPlayText(g);
        platform::copyPage(rt, kDrawPage, kShownPage);
        f.frameKey = platform::upperCase(platform::readKey(rt, platform::KeyWait::busy));
    }

    play::handlePlayKey(g, f.frameKey);
    play::checkPlayerHit(g);
    play::enemyStep(g);
    view::updateEyes(g.stereo);
    f.frameCount = f.frameCount + 1.0f;
    ++g.record.framesDrawn;

    return f.frameKey.is(platform::kEscape) || (g.lives.lives == 0 && g.lives.deathCountdown == 5.0f);
}

bool playOneGame(Game& g) {
    platform::Runtime& rt = g.rt;
    screens::showTitle(g);
    setUpGame(g);
    while (!runFrame(g)) {
    }
    RunRecord& rec = g.record;
    if (rec.gamesPlayed < RunRecord::kMaxGames)
        rec.results[rec.gamesPlayed] = {g.scoring.score, g.scoring.Kills};
    ++rec.gamesPlayed;
    view::computeFramesPerSecond(g);
    screens::showGameOver(g);
    if (screens::scoreQualifies(g)) screens::runNewHighScore(g);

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
