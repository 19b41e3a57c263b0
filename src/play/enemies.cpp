// Enemy slots, the timed enemy step (moves and spawns) and the hit on the player.
#include <cmath>

#include "play/play.hpp"
#include "sound/cues.hpp"
#include "board/lattice.hpp"

namespace play {

namespace {

constexpr float kBack = board::kBackPlaneF;
constexpr float kFloor = board::kFloorRowF;
// Where an enemy may come in: any column, any row above the floor.
constexpr float kColumnsF = static_cast<float>(board::kColumns);
constexpr float kRowsAboveFloorF = static_cast<float>(board::kFloorRow - 1);

// A lattice index from a draw: floor(r * n) + 1, 1..n.
float drawIndex(const Services& sv, float n) { return std::floor(draw(sv) * n) + 1.0f; }

// Enemy code at its cell, shadow on the floor below.
void markEnemy(board::Lattice& lattice, const EnemySlot& e) {
    board::codeAt(lattice, e.x, e.y, e.z) = board::code::enemy;
    board::codeAt(lattice, e.x, kFloor, e.z) = board::code::shadow;
}

// The cell left behind becomes empty and its floor cell 0, whatever they held.
// QUIRK: this also blanks an enemy sharing the cell and the player's shadow below a shared column.
void unmarkEnemy(board::Lattice& lattice, const EnemySlot& e) {
    board::codeAt(lattice, e.x, e.y, e.z) = board::depthColourOf(lattice, e.z);
    board::codeAt(lattice, e.x, kFloor, e.z) = board::code::hiddenFloor;
}

// One step toward the target on one axis; none when already there.
float stepToward(float v, float target) {
    if (v < target) return v + 1.0f;
    if (v > target) return v - 1.0f;
    return v;
}

void moveEnemy(const PlayState& s, board::Lattice& lattice, EnemySlot& e, float r) {
    const Player& p = s.player;
    if (e.z > p.z) {
        unmarkEnemy(lattice, e);
        if (e.z == kBack && e.x == p.x && e.y == p.y) {
            board::codeAt(lattice, e.x, e.y, e.z) = board::code::aimMarker;
        }
        e.z = e.z - 1.0f;
    } else if (e.z < p.z) {
        unmarkEnemy(lattice, e);
        e.z = e.z + 1.0f;
    } else {
        unmarkEnemy(lattice, e);
        // The same draw that granted the move picks the axis; no fall-back to the other.
        if (r < s.difficulty.MoveP / 2.0f) {
            e.x = stepToward(e.x, p.x);
        } else {
            e.y = stepToward(e.y, p.y);
        }
    }
}

void trySpawn(const Services& sv, const Player& p, board::Lattice& lattice, EnemySlot& e) {
    const float x = drawIndex(sv, kColumnsF);
    const float y = drawIndex(sv, kRowsAboveFloorF);
    if (x == p.x && y == p.y && p.z == kBack) return;
    e.x = x;
    e.y = y;
    e.z = kBack;
    e.active = true;
    markEnemy(lattice, e);
}

}  // namespace

// Start-up, once per run: all slots free.
void createEnemySlots(Enemies& enemies) {
    enemies.maxEnemies = static_cast<float>(kMaxEnemies);
    for (int i = 1; i <= kMaxEnemies; ++i) freeSlot(enemies, i);
}

// Game set-up, after the lattice reset and the player: three enemies on the back plane
// (they may share a cell), the other slots free.
void placeStartingEnemies(const Services& sv, Enemies& enemies, board::Lattice& lattice) {
    for (int i = 1; i <= 3; ++i) {
        EnemySlot& e = enemies.slots[i];
        e.x = drawIndex(sv, kColumnsF);
        e.y = drawIndex(sv, kRowsAboveFloorF);
        e.z = kBack;
        e.active = true;
        markEnemy(lattice, e);
    }
    for (int i = 4; i <= kMaxEnemies; ++i) freeSlot(enemies, i);
}

// Every frame after the key handling: an enemy on the player's cell while the player is
// alive starts a death. At most one hit per frame, since the countdown then stands at 1.
void checkPlayerHit(const Services& sv, PlayState& s, board::Lattice& lattice) {
    const Player& p = s.player;
    for (int i = 1; i <= kMaxEnemies; ++i) {
        const EnemySlot& e = s.enemies.slots[i];
        if (e.x != p.x || e.y != p.y || e.z != p.z || s.lives.deathCountdown != 0.0f) continue;
        sound::playCue(sv.cues, sound::Cue::explosionCue);
        s.lives.deathCountdown = 1.0f;
        storeInt16(sv, s.lives.lives, s.lives.lives - 1);
        s.lives.deathPhase = 1;
        freeSlot(s.enemies, i);
        board::codeAt(lattice, p.x, p.y, p.z) = board::code::explosionFirst;
    }
}

// Every frame after checkPlayerHit. Runs a step when more than enemyUpdateTime has passed
// between the last step and the frame's second clock reading; the step itself takes a fresh
// reading. The run clock never restarts at midnight, so the steps never stop for good.
void enemyStep(const Services& sv, PlayState& s, board::Lattice& lattice) {
    Timers& t = s.timers;
    t.enemyStepRan = false;
    const float since = t.enemyStepClock - t.lastEnemyStepTime;
    if (!(since > s.difficulty.enemyUpdateTime)) return;
    t.enemyStepRan = true;
    t.lastEnemyStepTime = readClock(sv);

    for (int i = 1; i <= kMaxEnemies; ++i) {
        EnemySlot& e = s.enemies.slots[i];
        const float r = draw(sv);
        if (e.active) {
            if (r < s.difficulty.MoveP) moveEnemy(s, lattice, e, r);
            markEnemy(lattice, e);
        } else if (!e.active && r > s.difficulty.SpawnP) {
            trySpawn(sv, s.player, lattice, e);
        }
    }
}

// Frees slot 1..10: position (0, 0, 0), inactive. The lattice is not touched.
void freeSlot(Enemies& enemies, int slot) {
    EnemySlot& e = enemies.slots[slot];
    e.x = 0.0f;
    e.y = 0.0f;
    e.z = 0.0f;
    e.active = false;
}

}  // namespace play
