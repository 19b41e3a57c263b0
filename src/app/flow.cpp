// Program flow: start-up, play-again loop, set-up of a game and the frame loop.
#include "app/flow.hpp"

#include "app/board_play.hpp"
#include "app/game.hpp"
#include "machine/graphics.hpp"
#include "machine/clock.hpp"
#include "machine/int16.hpp"
#include "machine/keys.hpp"
#include "machine/random.hpp"
#include "play/game.hpp"
#include "play/play.hpp"
#include "screens/screens.hpp"
#include "sound/cues.hpp"
#include "board/lattice.hpp"
#include "render/renderer.hpp"
#include "camera/stereo.hpp"
#include "render/timing.hpp"

namespace app {

namespace {

// Drives a run as coroutines: start-up happens once, then whole games follow until a prompt is
// answered with a key that ends the program. A game goes from title through set-up and frames to
// its result and closing screens. State is kept in the one Game passed by reference, so it must
// outlive the tasks. Play reaches the renderer through callbacks that carry that Game as their
// context. Outside the frame loop the screens rely on fixed page roles, which these two constants
// name.
constexpr int kDrawPage = 0;
constexpr int kShownPage = 1;

// The frames draw on the two pages in turn. After the last one the screens that follow
// find the last picture on both pages, drawing page active and the other one shown.
void settlePages(platform::Runtime& rt) {
    // Read before setScreen changes it. The other page is 1 - shown, which holds only for pages 0
    // and 1.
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
    g.screen = camera::ScreenConstants{};
    g.play.difficulty.enemyUpdateTime = play::kStartEnemyUpdateTime;
    g.play.timers.shotTrailTime = play::kShotTrailTime;
}

// Reads g.headsetKind, so callers set it first. setRunConstants must also have run, since it
// resets the g.screen handed to the presets here.
void applyHeadset(Game& g) {
    camera::applyStereoPresets(g.stereo, g.screen, g.headsetKind);
    const auto& kept = g.keptTuning[static_cast<std::size_t>(camera::presetIndex(g.headsetKind))];
    if (kept) platform::trapOverflow(g.rt, camera::applyTuning(g.stereo, g.screen, *kept));
    play::createEnemySlots(g.play.enemies);
}

}  // namespace

platform::Task<bool> startUp(Game& g) {
    setRunConstants(g);
    if (g.scores.load) screens::loadHighScores(g.rt, g.scores);
    // A headset given on the command line (a page's Play again) skips the menu and its notes.
    if (g.givenHeadset != screens::HeadsetKind::none) g.headsetKind = g.givenHeadset;
    else g.headsetKind = co_await screens::selectHeadset(g.rt);
    // Leaves before applyHeadset, which uses the headset kind to index keptTuning.
    if (g.headsetKind == screens::HeadsetKind::quit) co_return false;
    applyHeadset(g);
    co_return true;
}

void startUpWithHeadset(Game& g, screens::HeadsetKind headsetKind) {
    setRunConstants(g);
    g.headsetKind = headsetKind;
    applyHeadset(g);
}

namespace {

play::GameParts partsOf(Game& g) {
    return play::GameParts{play::machineServices(g.rt, g.cues), g.play, g.lattice, g.colours, g.stereo, g.screen};
}

// The renderer, handed to play's frame.
void drawLattice(void* context, bool playerShown) {
    // The context is the &g that runFrame puts in its FrameImports; the three callbacks rely on
    // that type.
    Game& g = *static_cast<Game*>(context);
    render::drawFrame(g.rt, g.dotPlan, g.lattice, g.colours, g.stereo, g.screen, playerShown, &g.framePages);
}
void beginPage(void* context) {
    Game& g = *static_cast<Game*>(context);
    render::beginFrame(g.rt, g.framePages);
}
void showPage(void* context, bool textScrolled) {
    Game& g = *static_cast<Game*>(context);
    render::showFrame(g.rt, g.framePages, !textScrolled);
}

}  // namespace

void setUpGame(Game& g) {
    platform::Runtime& rt = g.rt;
    platform::setScreen(rt, platform::ScreenMode::ega, kDrawPage, kShownPage);
    // gamesPlayed rises only after a game ends, so the first game is 0 + 1 = 1, the same number
    // titleShown was given.
    if (g.board) g.board->seedGame(g.record.gamesPlayed + 1, rt.random);
    platform::randomize(rt, platform::readClock(rt));
    // Read after both seeding steps and before play's set-up, so the record holds the seed the
    // game starts from.
    g.record.gameSeed = rt.random.seed;
    platform::clearScreen(rt);
    g.frame.promptKey = platform::Key::none();
    render::prepareFrames();

    play::GameParts parts = partsOf(g);
    play::setUpGame(parts);

    g.frameRate.frameCount = 0;
    // Taken after play's set-up, so the time that took is not counted in the game's length.
    g.frameRate.gameStartTime = platform::readClock(rt);
    play::startGameClocks(parts.services, g.play.timers);
}

platform::Task<bool> runFrame(Game& g) {
    g.frame.frameStartTime = platform::readClock(g.rt);
    play::GameParts parts = partsOf(g);
    // parts and imports live in this coroutine's frame, so they stay valid while play's frame is
    // suspended.
    const play::FrameImports imports{&drawLattice, &g, &beginPage, &showPage};
    const play::FrameEnd end = co_await play::runFrame(parts, imports, g.frame.frameStartTime);
    g.frame.frameKey = end.key;
    ++g.frameRate.frameCount;
    ++g.record.framesDrawn;
    co_return end.gameOver;
}

platform::Task<bool> playOneGame(Game& g) {
    platform::Runtime& rt = g.rt;
    if (g.board) g.board->titleShown(g.record.gamesPlayed + 1);
    co_await screens::showTitle(rt, g.headsetKind);
    setUpGame(g);
    for (bool ended = false; !ended;) ended = co_await runFrame(g);
    settlePages(rt);
    const play::Scoring& scoring = g.play.scoring;
    RunRecord& rec = g.record;
    render::computeFramesPerSecond(rt, g.frameRate);
    // The count before the increment is the zero-based slot. Past 64 games nothing more is stored
    // but gamesPlayed goes on rising, so readers of results must stop at kMaxGames.
    if (rec.gamesPlayed < RunRecord::kMaxGames)
        rec.results[rec.gamesPlayed] = {scoring.score, scoring.Kills,
                                        g.frameRate.gameEndTime - g.frameRate.gameStartTime, rec.gameSeed};
    ++rec.gamesPlayed;
    if (g.board) g.board->gameOver(rec.gamesPlayed, g.frameRate.gameEndTime - g.frameRate.gameStartTime);
    g.frame.promptKey = co_await screens::showGameOver(rt, g.stereo, g.play, g.scores, g.frameRate);
    // Replaces the game-over key, so the last prompt shown decides whether the run goes on.
    if (screens::scoreQualifies(g.scores, scoring.score))
        g.frame.promptKey = co_await screens::runNewHighScore(rt, g.scores, g.stereo, scoring.score);

    if (endsProgram(g.frame.promptKey)) co_return false;
    // The page roles are swapped for the clearing; setUpGame puts them back.
    platform::setScreen(rt, platform::ScreenMode::ega, kShownPage, kDrawPage);
    platform::clearScreen(rt);
    co_return true;
}

platform::Task<> runProgram(Game& g) {
    const bool started = co_await startUp(g);
    if (!started) co_return;
    // Starting from true gives at least one game once start-up succeeds.
    for (bool again = true; again;) again = co_await playOneGame(g);
}

}  // namespace app
