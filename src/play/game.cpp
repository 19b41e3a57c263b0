// One game of play: set-up and the frame's steps.
#include "play/game.hpp"

#include "play/play.hpp"
#include "sound/cues.hpp"
#include "board/colours.hpp"
#include "board/lattice.hpp"
#include "camera/stereo.hpp"

namespace play {

void setUpGame(GameParts& g) {
    board::resetLattice(g.lattice);
    board::resetRendererColours(g.colours, g.lattice);
    placePlayer(g.play, g.lattice);
    placeStartingEnemies(g.services, g.play.enemies, g.lattice);

    resetLivesAndDifficulty(g.play);
    Scoring& scoring = g.play.scoring;
    scoring.score = 0.0f;
    scoring.Kills = 0.0f;
    scoring.baseKillValue = kStartBaseKillValue;
    scoring.killValue = kStartKillValue;
    g.play.toggles.debugOverlayOn = false;
    g.play.toggles.showFpsAtEnd = false;

    sound::playJingle(g.services.cues, sound::jingleOf(draw(g.services)), sound::JingleFor::opening);
}

platform::Task<FrameEnd> runFrame(GameParts& g, const FrameImports& imports, float frameStartTime) {
    const Services& sv = g.services;
    PlayState& s = g.play;
    startFrameClocks(sv, s.timers, frameStartTime);

    if (s.timers.enemyStepRan) advanceDeathCountdown(s, g.lattice, g.colours, g.stereo);

    imports.beginPage(imports.context);
    imports.drawLattice(imports.context, s.lives.deathCountdown == 0.0f);
    ageCells(s, g.lattice, g.stereo, g.screen);
    afterDrawing(s, g.lattice, g.colours);
    drawDebugOverlay(sv.text, s, g.stereo);

    // A pause left with Escape goes straight to the key handling with Escape as the key.
    // (Awaited into a variable: g++ 12 miscompiles co_await in a condition.)
    FrameEnd end;
    const bool leftWithEscape = co_await showDeathPause(sv, s.lives, g.stereo);
    if (leftWithEscape) {
        end.key = platform::Key::ch(platform::kEscape);
    } else {
        drawPlayText(sv, s, g.stereo);
        // The overlay's lines wrap and may scroll the page.
        imports.showPage(imports.context, s.toggles.debugOverlayOn);
        end.key = platform::upperCase(co_await readKey(sv, platform::KeyWait::busy));
    }

    handlePlayKey(sv, s, g.lattice, g.colours, g.stereo, g.screen, end.key);
    checkPlayerHit(sv, s, g.lattice);
    enemyStep(sv, s, g.lattice);
    camera::updateEyes(g.stereo);

    end.gameOver = end.key.is(platform::kEscape) || outOfLives(s.lives);
    co_return end;
}

}  // namespace play
