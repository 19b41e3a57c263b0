// Enemy slots, the timed enemy step (moves and spawns) and the hit on the player.
#include <cmath>

#include "app/game.hpp"
#include "platform/clock.hpp"
#include "platform/random.hpp"
#include "play/play.hpp"
#include "sound/cues.hpp"
#include "view/lattice.hpp"

namespace play {

namespace {

constexpr float kBack = view::kBackPlaneF;
constexpr float kFloor = view::kFloorRowF;

// A lattice index from a draw: floor(r * n) + 1, 1..n.
float drawIndex(app::Game& g, float n) { return std::floor(platform::rnd(g.rt) * n) + 1.0f; }

// Enemy code at its cell, shadow on the floor below.
void markEnemy(app::Game& g, const EnemySlot& e) {
    view::codeAt(g.lattice, e.x, e.y, e.z) = view::code::enemy;
    view::codeAt(g.lattice, e.x, kFloor, e.z) = view::code::shadow;
}

// The cell left behind becomes empty and its floor cell 0, whatever they held.
// QUIRK: this also blanks an enemy sharing the cell and the player's shadow below a shared column.
void unmarkEnemy(app::Game& g, const EnemySlot& e) {
    view::codeAt(g.lattice, e.x, e.y, e.z) = view::depthColourOf(g.lattice, e.z);
    view::codeAt(g.lattice, e.x, kFloor, e.z) = view::code::hiddenFloor;
}

// One step toward the target on one axis; none when already there.
float stepToward(float v, float target) {
    if (v < target) return v + 1.0f;
    if (v > target) return v - 1.0f;
    return v;
}

void moveEnemy(app::Game& g, EnemySlot& e, float r) {
    const Player& p = g.player;
    if (e.z > p.playerZ) {
        unmarkEnemy(g, e);
        if (e.z == kBack && e.x == p.playerX && e.y == p.playerY) {
            view::codeAt(g.lattice, e.x, e.y, e.z) = view::code::aimMarker;
        }
        e.z = e.z - 1.0f;
    } else if (e.z < p.playerZ) {
        unmarkEnemy(g, e);
        e.z = e.z + 1.0f;
    } else {
        unmarkEnemy(g, e);
        // The same draw that granted the move picks the axis; no fall-back to the other.
        if (r < g.difficulty.MoveP / 2.0f) {
            e.x = stepToward(e.x, p.playerX);
        } else {
            e.y = stepToward(e.y, p.playerY);
        }
    }
}

void trySpawn(app::Game& g, EnemySlot& e) {
    const float x = drawIndex(g, 6.0f);
    const float y = drawIndex(g, 5.0f);
    const Player& p = g.player;
    if (x == p.playerX && y == p.playerY && p.playerZ == kBack) return;
    e.x = x;
    e.y = y;
    e.z = kBack;
    e.active = 1;
    markEnemy(g, e);
}

}  // namespace

// Start-up, once per run: all slots free.
void createEnemySlots(app::Game& g) {
    g.enemies.maxEnemies = static_cast<float>(kMaxEnemies);
    for (int i = 1; i <= kMaxEnemies; ++i) freeSlot(g, i);
}

// Game set-up, after the lattice reset and the player: three enemies on the back plane
// (they may share a cell), the other slots free.
void placeStartingEnemies(app::Game& g) {
    for (int i = 1; i <= 3; ++i) {
        EnemySlot& e = g.enemies.slots[i];
        e.x = drawIndex(g, 6.0f);
        e.y = drawIndex(g, 5.0f);
        e.z = kBack;
        e.active = 1;
        markEnemy(g, e);
    }
    for (int i = 4; i <= kMaxEnemies; ++i) freeSlot(g, i);
}

// Every frame after the key handling: an enemy on the player's cell while the player is
// alive starts a death. At most one hit per frame, since the countdown then stands at 1.
void checkPlayerHit(app::Game& g) {
    const Player& p = g.player;
    for (int i = 1; i <= kMaxEnemies; ++i) {
        const EnemySlot& e = g.enemies.slots[i];
        if (e.x != p.playerX || e.y != p.playerY || e.z != p.playerZ || g.lives.deathCountdown != 0.0f) continue;
        sound::playCue(g.rt, g.cues, sound::Cue::explosionCue);
        g.lives.deathCountdown = 1.0f;
        g.lives.lives = static_cast<std::int16_t>(g.lives.lives - 1);
        g.lives.deathPhase = 1;
        freeSlot(g, i);
        view::codeAt(g.lattice, p.playerX, p.playerY, p.playerZ) = view::code::explosionFirst;
    }
}

// Every frame after checkPlayerHit. Runs a step when more than enemyUpdateTime has passed
// between the last step and the frame's second clock reading; the step itself takes a fresh
// reading. The run clock never restarts at midnight, so the steps never stop for good.
void enemyStep(app::Game& g) {
    app::FrameState& f = g.frame;
    f.enemyStepRan = 0;
    const float since = f.enemyStepClock - f.lastEnemyStepTime;
    if (!(since > g.difficulty.enemyUpdateTime)) return;
    f.enemyStepRan = 1;
    f.lastEnemyStepTime = platform::readClock(g.rt);

    for (int i = 1; i <= kMaxEnemies; ++i) {
        EnemySlot& e = g.enemies.slots[i];
        const float r = platform::rnd(g.rt);
        if (e.active == 1) {
            if (r < g.difficulty.MoveP) moveEnemy(g, e, r);
            markEnemy(g, e);
        } else if (e.active == 0 && r > g.difficulty.SpawnP) {
            trySpawn(g, e);
        }
    }
}

// Frees slot 1..10: position (0, 0, 0), inactive. The lattice is not touched.
void freeSlot(app::Game& g, int slot) {
    EnemySlot& e = g.enemies.slots[slot];
    e.x = 0.0f;
    e.y = 0.0f;
    e.z = 0.0f;
    e.active = 0;
}

}  // namespace play
