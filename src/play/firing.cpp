// The shot along the player's column: trail, flash, the hits in slot order and the score.
#include <cmath>
#include <cstdint>

#include "play/play.hpp"
#include "sound/cues.hpp"
#include "board/colours.hpp"
#include "board/lattice.hpp"

namespace play {

namespace {

constexpr float kChainFactor = 2.5f;

// killValue = floor(killValue * 2.5) as a 16-bit integer.
// QUIRK: the 7th kill of one shot overflows; killValue stays 24405 for the rest of the shot.
void raiseKillValue(const Services& sv, Scoring& s) {
    const float next = std::floor(static_cast<float>(s.killValue) * kChainFactor);
    storeInt16(sv, s.killValue, next);
}

}  // namespace

// Called by the key dispatch for Space. Does nothing while the player is dying. Every
// enemy whose x and y are the player's is destroyed, whatever its depth; each further kill
// of the same shot is worth 2.5 times the one before, and the chain ends with the shot.
void fireShot(const Services& sv, PlayState& state, board::Lattice& l,
              board::RendererColours& colours) {
    if (state.lives.deathCountdown != 0.0f) return;
    sound::playCue(sv.cues, sound::Cue::shotCue);
    state.timers.lastShotTime = readClock(sv);

    Player& p = state.player;
    for (int z = 1; z <= board::kDepths; ++z) {
        std::int16_t& c = board::codeAt(l, p.x, p.y, static_cast<float>(z));
        if (c < board::code::firstContent) c = board::code::shotTrail;
    }

    colours.markerDotColour = static_cast<float>(colours.flashColour);
    colours.playerDotColour = colours.flashColour;

    Scoring& s = state.scoring;
    for (int i = 1; i <= kMaxEnemies; ++i) {
        const EnemySlot& e = state.enemies.slots[i];
        // Free slots hold 0 and never match: the player's indices are at least 1.
        if (e.x != p.x || e.y != p.y) continue;
        s.score = s.score + static_cast<float>(s.killValue);
        raiseKillValue(sv, s);
        s.Kills = s.Kills + 1.0f;
        board::codeAt(l, e.x, e.y, e.z) = board::code::explosionFirst;
        board::codeAt(l, e.x, board::kFloorRowF, e.z) = board::code::hiddenFloor;
        freeSlot(state.enemies, i);
        sound::playCue(sv.cues, sound::Cue::explosionCue);
        applyKillRamp(sv, state);
    }

    storeInt16(sv, s.killValue, std::nearbyint(s.baseKillValue));
}

}  // namespace play
