// Enemies: the starting three, the hit on the player, the step timing, moves and spawns.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "play_support.hpp"

namespace {

using testing_support::PlayTest;

class PlayEnemies : public PlayTest {
protected:
    // Makes the next enemyStep due.
    void stepDue() {
        g.play.timers.lastEnemyStepTime = 100.0f;
        g.play.timers.enemyStepClock = 101.0f;
    }
};

TEST_F(PlayEnemies, StartingEnemiesOnTheBackPlane) {
    putEnemy(7, 1, 1, 1);  // a slot left from an earlier game
    script({0.0f, 0.999f, 0.5f, 0.2f, 0.99f, 0.0f});
    play::placeStartingEnemies(testing_support::servicesOf(g), g.play.enemies, g.lattice);
    const float expected[4][2] = {{}, {1, 5}, {4, 2}, {6, 1}};
    for (int i = 1; i <= 3; ++i) {
        const play::EnemySlot& e = g.play.enemies.slots[i];
        EXPECT_EQ(e.x, expected[i][0]) << i;
        EXPECT_EQ(e.y, expected[i][1]) << i;
        EXPECT_EQ(e.z, 8.0f);
        EXPECT_TRUE(e.active);
        EXPECT_EQ(cell(e.x, e.y, 8), 50);
        EXPECT_EQ(cell(e.x, 6, 8), 17);
    }
    for (int i = 4; i <= 10; ++i) {
        const play::EnemySlot& e = g.play.enemies.slots[i];
        EXPECT_EQ(e.x + e.y + e.z, 0.0f) << i;
        EXPECT_FALSE(e.active) << i;
    }
    EXPECT_EQ(drawsTaken(), 6u);
}

TEST_F(PlayEnemies, EnemyOnThePlayersCellHitsOnce) {
    putEnemy(2, 3, 2, 2);  // same column, other depth: no hit
    putEnemy(5, 3, 2, 1);
    putEnemy(6, 3, 2, 1);
    play::checkPlayerHit(testing_support::servicesOf(g), g.play, g.lattice);
    EXPECT_EQ(g.play.lives.lives, 2);
    EXPECT_EQ(g.play.lives.deathCountdown, 1.0f);
    EXPECT_EQ(g.play.lives.deathPhase, 1);
    EXPECT_FALSE(g.play.enemies.slots[5].active);
    EXPECT_EQ(g.play.enemies.slots[5].x, 0.0f);
    EXPECT_TRUE(g.play.enemies.slots[6].active);  // the countdown already runs
    EXPECT_TRUE(g.play.enemies.slots[2].active);
    EXPECT_EQ(cell(3, 2, 1), 26);
    EXPECT_EQ(cuesSince(0), std::vector<sound::Cue>{sound::Cue::explosionCue});

    play::checkPlayerHit(testing_support::servicesOf(g), g.play, g.lattice);  // while dying nothing hits
    EXPECT_EQ(g.play.lives.lives, 2);
    EXPECT_TRUE(g.play.enemies.slots[6].active);
}

TEST_F(PlayEnemies, StepRunsOnlyWhenMoreThanTheIntervalHasPassed) {
    g.play.difficulty.SpawnP = 1.0f;  // no spawns
    f.host.now = 30.0;
    g.play.timers.lastEnemyStepTime = 0.0f;
    g.play.timers.enemyStepClock = g.play.difficulty.enemyUpdateTime;  // exactly the interval: not yet
    play::enemyStep(testing_support::servicesOf(g), g.play, g.lattice);
    EXPECT_FALSE(g.play.timers.enemyStepRan);
    EXPECT_EQ(g.play.timers.lastEnemyStepTime, 0.0f);

    g.play.timers.enemyStepClock = std::nextafter(g.play.difficulty.enemyUpdateTime, 1.0f);
    play::enemyStep(testing_support::servicesOf(g), g.play, g.lattice);
    EXPECT_TRUE(g.play.timers.enemyStepRan);
    EXPECT_EQ(g.play.timers.lastEnemyStepTime, platform::readClock(g.rt));  // fresh, not enemyStepClock

    play::enemyStep(testing_support::servicesOf(g), g.play, g.lattice);  // the next frame: too soon again
    EXPECT_FALSE(g.play.timers.enemyStepRan);
}

struct EnemyMove {
    const char* name;
    float px, py, pz;  // player
    float x, y, z;     // enemy
    float r;           // the slot's draw (MoveP 0.08)
    float ex, ey, ez;  // enemy after
    std::int16_t leftBehind;  // code of the old cell afterwards (unless it is the new one)
};

const EnemyMove kEnemyMoves[] = {
    {"noMoveWhenDrawNotBelowMoveP", 3, 2, 1, 5, 4, 8, 0.08f, 5, 4, 8, 50},
    {"deeperClosesIn", 3, 2, 1, 5, 4, 8, 0.01f, 5, 4, 7, 1},
    {"deeperOffPlayersBackCellLeavesMarker", 3, 2, 1, 3, 2, 8, 0.01f, 3, 2, 7, 18},
    {"nearerMovesAway", 3, 2, 6, 5, 4, 3, 0.07f, 5, 4, 4, 13},
    {"planeLowDrawStepsXRight", 5, 2, 4, 2, 4, 4, 0.03f, 3, 4, 4, 7},
    {"planeLowDrawStepsXLeft", 1, 2, 4, 2, 4, 4, 0.0f, 1, 4, 4, 7},
    {"planeHighDrawStepsYUp", 5, 2, 4, 2, 4, 4, 0.04f, 2, 3, 4, 7},
    {"planeHighDrawStepsYDown", 5, 5, 4, 2, 4, 4, 0.079f, 2, 5, 4, 7},
    {"planeChosenAxisMatchesNoFallBack", 2, 2, 4, 2, 4, 4, 0.01f, 2, 4, 4, 50},
    {"planeChosenYMatchesNoFallBack", 5, 4, 4, 2, 4, 4, 0.05f, 2, 4, 4, 50},
};

void PrintTo(const EnemyMove& c, std::ostream* os) { *os << c.name; }

class PlayEnemyMoves : public PlayEnemies, public ::testing::WithParamInterface<EnemyMove> {};

TEST_P(PlayEnemyMoves, OneDrawDecidesMoveAndAxis) {
    const EnemyMove& c = GetParam();
    putPlayer(c.px, c.py, c.pz);
    putEnemy(1, c.x, c.y, c.z);
    if (c.ex == c.x && c.ey == c.y && c.ez == c.z) cell(c.x, c.y, c.z) = 24;  // rewritten anyway
    script({c.r, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    stepDue();
    play::enemyStep(testing_support::servicesOf(g), g.play, g.lattice);
    const play::EnemySlot& e = g.play.enemies.slots[1];
    EXPECT_EQ(e.x, c.ex);
    EXPECT_EQ(e.y, c.ey);
    EXPECT_EQ(e.z, c.ez);
    EXPECT_EQ(cell(c.ex, c.ey, c.ez), 50);
    EXPECT_EQ(cell(c.ex, 6, c.ez), 17);
    EXPECT_EQ(cell(c.x, c.y, c.z), c.leftBehind);
    if (c.ex != c.x || c.ez != c.z) { EXPECT_EQ(cell(c.x, 6, c.z), 0); }
    EXPECT_EQ(drawsTaken(), 10u);  // one draw per slot, no spawn
}

INSTANTIATE_TEST_SUITE_P(PlayEnemiesTable, PlayEnemyMoves, ::testing::ValuesIn(kEnemyMoves),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(PlayEnemies, TwoEnemiesInOneCell) {
    // The leaver empties the shared cell; a higher slot that stays writes it again.
    putEnemy(1, 4, 4, 8);
    putEnemy(2, 4, 4, 8);
    putEnemy(3, 5, 5, 8);
    putEnemy(4, 5, 5, 8);
    script({0.01f, 0.5f, 0.5f, 0.01f, 0, 0, 0, 0, 0, 0});
    stepDue();
    play::enemyStep(testing_support::servicesOf(g), g.play, g.lattice);
    EXPECT_EQ(cell(4, 4, 8), 50);  // slot 2 stayed after slot 1 left
    EXPECT_EQ(cell(5, 5, 8), 1);   // slot 3 stayed before slot 4 left
    EXPECT_EQ(cell(5, 6, 8), 0);
    EXPECT_EQ(g.play.enemies.slots[4].z, 7.0f);
}

TEST_F(PlayEnemies, SpawnInAFreeSlot) {
    // Slot 1: r not above SpawnP (strict); slot 2 spawns at (4, 2); slot 3 draws the player's
    // cell while the player is not on the back plane, so it spawns too.
    g.play.difficulty.SpawnP = 0.5f;
    script({0.5f, 0.51f, 0.5f, 0.2f, 0.99f, 0.4f, 0.2f, 0, 0, 0, 0, 0, 0, 0});
    stepDue();
    play::enemyStep(testing_support::servicesOf(g), g.play, g.lattice);
    EXPECT_FALSE(g.play.enemies.slots[1].active);
    const play::EnemySlot& a = g.play.enemies.slots[2];
    EXPECT_TRUE(a.active);
    EXPECT_EQ(a.x, 4.0f);
    EXPECT_EQ(a.y, 2.0f);
    EXPECT_EQ(a.z, 8.0f);
    EXPECT_EQ(cell(4, 2, 8), 50);
    EXPECT_EQ(cell(4, 6, 8), 17);
    const play::EnemySlot& b = g.play.enemies.slots[3];
    EXPECT_TRUE(b.active);
    EXPECT_EQ(b.x, 3.0f);
    EXPECT_EQ(b.y, 2.0f);
    EXPECT_EQ(cell(3, 2, 8), 50);  // over the aim marker
    EXPECT_EQ(drawsTaken(), 14u);
}

TEST_F(PlayEnemies, NoSpawnOnThePlayersCellOnTheBackPlane) {
    putPlayer(3, 2, 8);
    g.play.difficulty.SpawnP = 0.5f;
    script({0.9f, 0.4f, 0.2f, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    stepDue();
    play::enemyStep(testing_support::servicesOf(g), g.play, g.lattice);
    EXPECT_FALSE(g.play.enemies.slots[1].active);
    EXPECT_EQ(g.play.enemies.slots[1].x, 0.0f);
    EXPECT_EQ(cell(3, 2, 8), 16);
    EXPECT_EQ(drawsTaken(), 12u);
}

TEST_F(PlayEnemies, AllTenActiveNothingSpawns) {
    for (int i = 1; i <= 10; ++i) putEnemy(i, static_cast<float>(1 + i % 6), 4, 8);
    g.play.difficulty.SpawnP = -1.0f;
    g.play.difficulty.MoveP = 0.0f;
    script({0.99f, 0.99f, 0.99f, 0.99f, 0.99f, 0.99f, 0.99f, 0.99f, 0.99f, 0.99f, 0.99f, 0.99f});
    stepDue();
    play::enemyStep(testing_support::servicesOf(g), g.play, g.lattice);
    EXPECT_EQ(drawsTaken(), 10u);  // one per slot and no spawn draws
    for (int i = 1; i <= 10; ++i) {
        EXPECT_EQ(g.play.enemies.slots[i].x, static_cast<float>(1 + i % 6));
        EXPECT_EQ(g.play.enemies.slots[i].z, 8.0f);
    }
}

}  // namespace
