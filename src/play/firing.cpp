// The shot along the player's column: trail, flash, the hits in slot order and the score.
#include <cmath>
#include <cstdint>
#include <limits>

#include "app/game.hpp"
#include "platform/clock.hpp"
#include "play/play.hpp"
#include "sound/cues.hpp"
#include "view/lattice.hpp"

namespace play {

namespace {

constexpr float kChainFactor = 2.5f;

// killValue = floor(killValue * 2.5) as a 16-bit integer. A result that does not fit is
// the classic overflow: the trap records error 6 and the assignment is skipped.
void raiseKillValue(app::Game& g) {
    const float next = std::floor(static_cast<float>(g.scoring.killValue) * kChainFactor);
    if (next > static_cast<float>(std::numeric_limits<std::int16_t>::max()) ||
        next < static_cast<float>(std::numeric_limits<std::int16_t>::min())) {
        // QUIRK: the 7th kill of one shot overflows; killValue stays 24405 for the rest of the shot.
        platform::trap(g.rt, platform::err::overflow);
        return;
    }
    g.scoring.killValue = static_cast<std::int16_t>(next);
}

}  // namespace

// Called by the key dispatch for Space. Does nothing while the player is dying. Every
// enemy whose x and y are the player's is destroyed, whatever its depth; each further kill
// of the same shot is worth 2.5 times the one before, and the chain ends with the shot.
void fireShot(app::Game& g) {
    if (g.lives.deathCountdown != 0.0f) return;
    sound::playCue(g.rt, g.cues, sound::Cue::shotCue);
    g.frame.lastShotTime = platform::readClock(g.rt);

    Player& p = g.player;
    view::Lattice& l = g.lattice;
    for (int z = 1; z <= view::kDepths; ++z) {
        std::int16_t& c = view::codeAt(l, p.playerX, p.playerY, static_cast<float>(z));
        if (c < view::code::firstContent) c = view::code::shotTrail;
    }

    g.colours.markerDotColour = static_cast<float>(g.colours.flashColour);
    g.colours.playerDotColour = g.colours.flashColour;

    Scoring& s = g.scoring;
    for (int i = 1; i <= kMaxEnemies; ++i) {
        const EnemySlot& e = g.enemies.slots[i];
        // Free slots hold 0 and never match: the player's indices are at least 1.
        if (e.x != p.playerX || e.y != p.playerY) continue;
        s.score = s.score + static_cast<float>(s.killValue);
        raiseKillValue(g);
        s.Kills = s.Kills + 1.0f;
        view::codeAt(l, e.x, e.y, e.z) = view::code::explosionFirst;
        view::codeAt(l, e.x, view::kFloorRowF, e.z) = view::code::hiddenFloor;
        freeSlot(g, i);
        sound::playCue(g.rt, g.cues, sound::Cue::explosionCue);
        applyKillRamp(g);
    }

    s.killValue = static_cast<std::int16_t>(std::nearbyint(s.baseKillValue));
}

}  // namespace play
