// The shot: trail, flash, hits over the whole column, the scoring chain and its overflow.
#include <gtest/gtest.h>

#include <vector>

#include "play_support.hpp"

namespace {

using sound::Cue;
using testing_support::PlayTest;

class PlayFiring : public PlayTest {};

TEST_F(PlayFiring, ThreeEnemiesInTheColumnScore975) {
    f.host.now = 12.5;
    // The player is at (3, 2, 1). The targets use slots 1, 4 and 9 and reach the back plane, so
    // neither gaps between slots nor depth may end the search.
    putEnemy(1, 3, 2, 2);
    putEnemy(4, 3, 2, 5);
    putEnemy(9, 3, 2, 8);
    putEnemy(2, 4, 2, 5);  // another column
    putEnemy(3, 3, 3, 5);  // another row of the same x
    cell(3, 2, 7) = 27;    // an explosion keeps its stage
    g.play.scoring.Kills = 9;   // kills 10, 11, 12: the ramp runs once per kill
    // Remembering the count limits the later comparison to cues from this shot.
    const auto cues0 = g.cues.total;

    play::fireShot(testing_support::servicesOf(g), g.play, g.lattice, g.colours);

    // Each further kill of one shot is worth 2.5 times the one before: 100 + 250 + 625 = 975.
    EXPECT_EQ(g.play.scoring.score, 975.0f);
    EXPECT_EQ(g.play.scoring.Kills, 12.0f);
    EXPECT_EQ(g.play.scoring.killValue, 100);
    EXPECT_EQ(g.play.timers.lastShotTime, platform::readClock(g.rt));
    // The shot sounds first, then each kill gives its explosion followed by any reward: kill 10
    // raises the spawn rate, kill 12 gives a life.
    EXPECT_EQ(cuesSince(cues0), (std::vector<Cue>{Cue::shotCue, Cue::explosionCue, Cue::spawnRateCue,
                                                  Cue::explosionCue, Cue::explosionCue, Cue::extraLifeCue}));
    for (float z : {2.0f, 5.0f, 8.0f}) {
        EXPECT_EQ(cell(3, 2, z), 26) << z;
        // Row 6 holds the mark that goes with an enemy's column and depth, and it must vanish with
        // the enemy.
        EXPECT_EQ(cell(3, 6, z), 0) << z;
    }
    for (int i : {1, 4, 9}) {
        const play::EnemySlot& e = g.play.enemies.slots[i];
        EXPECT_EQ(e.x + e.y + e.z, 0.0f);
        EXPECT_FALSE(e.active);
    }
    EXPECT_TRUE(g.play.enemies.slots[2].active);
    EXPECT_TRUE(g.play.enemies.slots[3].active);
    // Trail into empty cells only; the player and the explosion keep their codes.
    EXPECT_EQ(cell(3, 2, 1), 16);
    for (float z : {3.0f, 4.0f, 6.0f}) EXPECT_EQ(cell(3, 2, z), 24) << z;
    EXPECT_EQ(cell(3, 2, 7), 27);
    EXPECT_EQ(cell(4, 2, 5), 50);
    EXPECT_EQ(g.colours.markerDotColour, 15.0f);
    EXPECT_EQ(g.colours.playerDotColour, 15);
    // Difficulty: SpawnP stepped at kill 10, a life at kill 12.
    EXPECT_FLOAT_EQ(g.play.difficulty.SpawnP, 0.94f);
    EXPECT_EQ(g.play.lives.lives, 4);
}

TEST_F(PlayFiring, ScoringChainAndTheOverflowOfTheSeventhKill) {
    struct Row {
        int enemies;
        float total;
        bool overflow;
    };
    // The values run 100, 250, 625, 1562, 3905, 9762, 24405, with halves such as 1562.5 counted as
    // 1562. After the seventh kill the next value would be 61012, beyond the 16-bit maximum of
    // 32767, so the error flag is set and later kills keep scoring 24405: 40609 + 24405 = 65014.
    const Row rows[] = {{0, 0, false},      {1, 100, false},    {2, 350, false},   {3, 975, false},
                        {4, 2537, false},   {5, 6442, false},   {6, 16204, false}, {7, 40609, true},
                        {8, 65014, true},   {10, 113824, true}};
    for (const Row& r : rows) {
        // Each row needs a fresh setup, because the previous shot leaves explosion codes in the
        // column.
        SetUp();
        g.rt.errorFlag = 0;
        g.play.scoring.score = 0;
        g.play.scoring.Kills = 1;  // no multiple of 10, 12 or 17 within ten kills
        // Depths stay within 2 to 8. From the eighth enemy on they repeat (slots 1 and 8 both get
        // 3), so enemies sharing a cell must each count as a kill.
        for (int i = 1; i <= r.enemies; ++i) putEnemy(i, 3, 2, static_cast<float>(2 + i % 7));
        play::fireShot(testing_support::servicesOf(g), g.play, g.lattice, g.colours);
        EXPECT_EQ(g.play.scoring.score, r.total) << r.enemies;
        EXPECT_EQ(g.play.scoring.Kills, 1.0f + static_cast<float>(r.enemies)) << r.enemies;
        EXPECT_EQ(g.rt.errorFlag, r.overflow ? platform::err::overflow : 0) << r.enemies;
        EXPECT_EQ(g.play.scoring.killValue, 100) << r.enemies;
    }
}

TEST_F(PlayFiring, NextShotStartsAgainAt100) {
    putEnemy(1, 3, 2, 4);
    putEnemy(2, 3, 2, 6);
    play::fireShot(testing_support::servicesOf(g), g.play, g.lattice, g.colours);
    putEnemy(1, 3, 2, 5);
    play::fireShot(testing_support::servicesOf(g), g.play, g.lattice, g.colours);
    // The first shot gives 100 + 250 and the second 100 again. Had the value carried over, the
    // third kill would have added 625.
    EXPECT_EQ(g.play.scoring.score, 450.0f);
}

TEST_F(PlayFiring, NothingWhileDying) {
    putEnemy(1, 3, 2, 4);
    g.play.lives.deathCountdown = 1.0f;
    // A recognisable time, so that any write to it by the refused shot would show.
    g.play.timers.lastShotTime = 7.0f;
    play::fireShot(testing_support::servicesOf(g), g.play, g.lattice, g.colours);
    EXPECT_EQ(g.cues.total, 0u);
    EXPECT_EQ(g.play.timers.lastShotTime, 7.0f);
    EXPECT_EQ(g.play.scoring.score, 0.0f);
    EXPECT_TRUE(g.play.enemies.slots[1].active);
    // The cell ahead of the player keeps its code 11 instead of the trail's 24.
    EXPECT_EQ(cell(3, 2, 2), 11);
    EXPECT_EQ(g.colours.markerDotColour, 1.0f);
}

}  // namespace
