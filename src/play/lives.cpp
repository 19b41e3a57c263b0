// Lives, the dying period, the respawn and the pause after a death, and the kill ramp.
#include <cmath>
#include <cstdint>

#include "machine/text.hpp"
#include "play/play.hpp"
#include "sound/cues.hpp"
#include "board/colours.hpp"
#include "board/lattice.hpp"
#include "camera/stereo.hpp"

namespace play {

namespace {

constexpr float kBack = board::kBackPlaneF;
constexpr float kFloor = board::kFloorRowF;
constexpr float kCountdownEnd = kDeathCountdownEnd;

// Kills MOD n, with Kills rounded to a 32-bit integer.
std::int32_t killsMod(const Scoring& s, std::int32_t n) {
    return static_cast<std::int32_t>(std::nearbyint(s.Kills)) % n;
}


}  // namespace

// Game set-up. enemyUpdateTime is run-wide and stays as the previous game left it.
void resetLivesAndDifficulty(PlayState& s) {
    s.lives.lives = kStartLives;
    s.difficulty.SpawnP = kStartSpawnP;
    s.difficulty.MoveP = kStartMoveP;
    s.lives.spawnNoticeCount = 0.0f;
    s.lives.extraLifeNoticeCount = 0.0f;
    s.lives.fasterNoticeCount = 0.0f;
}

// Top of a frame that follows an enemy step: the countdown of a death advances by one;
// past 5 the player comes back. With no lives left the frame loop ends the game at 5.
void advanceDeathCountdown(PlayState& s, board::Lattice& lattice, board::RendererColours& colours,
                           camera::Stereo& stereo) {
    if (s.lives.deathCountdown > 0.0f) s.lives.deathCountdown = s.lives.deathCountdown + 1.0f;
    if (s.lives.deathCountdown > kCountdownEnd) respawnPlayer(s, lattice, colours, stereo);
}

// The player back on its start cell with the camera at home; the pause is due this frame.
void respawnPlayer(PlayState& s, board::Lattice& l, board::RendererColours& colours, camera::Stereo& stereo) {
    for (int i = 1; i <= kMaxEnemies; ++i) {
        const EnemySlot& e = s.enemies.slots[i];
        // The lattice is left alone: the enemy's code is covered by the player's below.
        if (e.x == kStartX && e.y == kStartY && e.z == kStartZ) freeSlot(s.enemies, i);
    }

    Player& p = s.player;
    board::codeAt(l, p.x, p.y, p.z) = board::depthColourOf(l, p.z);
    board::codeAt(l, p.x, kFloor, p.z) = board::code::hiddenFloor;
    board::codeAt(l, p.x, p.y, kBack) = board::depthColourOf(l, kBack);

    stereo.cameraX = stereo.homeCameraX;
    stereo.cameraY = stereo.homeCameraY;
    camera::updateEyes(stereo);

    // The start cell, its shadow and aim marker, alive again: as at the start of a game.
    placePlayer(s, l);
    colours.playerDotColour = board::depthColourOf(l, 1.0f);

    s.lives.deathPhase = 2;
}

// Text point of every frame; acts only when the player has just come back. Shows the two
// lines, plays a jingle and waits for Space or Escape (other keys are dropped). Returns
// true on Escape: the frame's key handling then gets Escape.
platform::Task<bool> showDeathPause(const Services& sv, Lives& lives, const camera::Stereo& stereo) {
    if (lives.deathPhase != 2) co_return false;
    lives.deathPhase = 0;
    platform::setTextColour(sv.text, 15);
    camera::printStereo(sv.text, stereo, 12, -3, "YOU DIED");
    camera::printStereo(sv.text, stereo, 13, -4, "PRESS SPACE");
    showActivePage(sv);
    sound::playJingle(sv.cues, sound::jingleOf(draw(sv)), sound::JingleFor::pause);
    // QUIRK: the clocks run on during the wait, so an enemy step is due right after it.
    for (;;) {
        const platform::Key k = co_await readKey(sv, platform::KeyWait::idle);
        if (k.is(platform::kSpace)) co_return false;
        if (k.is(platform::kEscape)) co_return true;
    }
}

// After each kill, with Kills already counted: spawn rate every 10th kill, an extra life
// every 12th, faster enemies every 17th, each with its cue and notice. Single precision
// throughout: SpawnP ends at 0.4999998, MoveP at 0.32, enemyUpdateTime at 0.02.
void applyKillRamp(const Services& sv, PlayState& s) {
    Difficulty& d = s.difficulty;
    Lives& lv = s.lives;
    if (killsMod(s.scoring, 10) == 0 && d.SpawnP > 0.5f) {
        sound::playCue(sv.cues, sound::Cue::spawnRateCue);
        lv.spawnNoticeCount = 1.0f;
        d.SpawnP = d.SpawnP - 0.04f;
    }
    if (killsMod(s.scoring, 12) == 0) {
        sound::playCue(sv.cues, sound::Cue::extraLifeCue);
        storeInt16(sv, lv.lives, lv.lives + 1);
        lv.extraLifeNoticeCount = 1.0f;
    }
    if (killsMod(s.scoring, 17) == 0 && d.MoveP < 0.3f) {
        d.MoveP = d.MoveP + 0.03f;
        // QUIRK: in single precision the fifth step leaves 0.030000007, still above 0.03, so it ends at 0.02.
        if (d.enemyUpdateTime > 0.03f) d.enemyUpdateTime = d.enemyUpdateTime - 0.01f;
        lv.fasterNoticeCount = 1.0f;
        sound::playCue(sv.cues, sound::Cue::fasterEnemiesCue);
    }
}

}  // namespace play
