// Lives and death: the countdown timeline, the respawn, the pause, and the kill ramp.
#include <gtest/gtest.h>

#include <charconv>
#include <string>
#include <vector>

#include "play_support.hpp"

namespace {

using platform::Key;
using sound::Cue;
using testing_support::PlayTest;
using testing_support::rowWith;

// The shortest decimal text that reads back as the same float.
std::string shortest(float v) {
    // The plain std::to_chars overload gives the shortest round-trip form and writes no
    // terminator, so the string is cut at r.ptr. Thirty-two bytes hold the shortest form of any
    // float, which is why the error code is not checked.
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

// Runs the death-related calls of play one frame at a time on a freshly started game, so a test
// can choose in which frames an enemy step runs and see what each frame saw.
class PlayLives : public PlayTest {
protected:
    // countdownAtTop is taken after the countdown has advanced but before the pause and the hit
    // check, so a hit made in a frame shows up in the next frame's value.
    struct FrameSeen {
        float countdownAtTop;
        bool paused;
        bool quit;
        bool ended;
    };

    // The base set-up has to come first: it resets the difficulty to SpawnP 0.98 and MoveP 0.08
    // and would overwrite the values set here.
    void SetUp() override {
        PlayTest::SetUp();
        g.play.difficulty.SpawnP = 1.0f;  // the steps move and spawn nothing here
        g.play.difficulty.MoveP = 0.0f;
    }

    // Only a quit writes this key and nothing clears it, so every frame after a quit also reports
    // ended.
    Key frameKey;  // the frame's key, as the frame keeps it

    // The parts of one frame that concern a death, in the frame's order.
    FrameSeen frame(bool stepDue) {
        FrameSeen seen{};
        // enemyStepRan still holds the result of the previous frame's enemyStep, so a step run in
        // frame i moves the countdown in frame i + 1. Advancing after enemyStep instead would
        // shift every expected timeline by a frame.
        if (g.play.timers.enemyStepRan) play::advanceDeathCountdown(g.play, g.lattice, g.colours, g.stereo);
        seen.countdownAtTop = g.play.lives.deathCountdown;
        // Read before showDeathPause, which sets deathPhase back to 0 when Space ends the pause;
        // read afterwards, the flag would miss that pause.
        seen.paused = g.play.lives.deathPhase == 2;
        seen.quit = testing_support::run(g.rt, play::showDeathPause(testing_support::servicesOf(g), g.play.lives, g.stereo));
        if (seen.quit) frameKey = Key::ch(platform::kEscape);  // as the frame does
        play::checkPlayerHit(testing_support::servicesOf(g), g.play, g.lattice);
        // One second past the last step is well beyond the start step time of 0.08, so a step is
        // due; zero seconds past it, none is.
        g.play.timers.enemyStepClock = g.play.timers.lastEnemyStepTime + (stepDue ? 1.0f : 0.0f);
        play::enemyStep(testing_support::servicesOf(g), g.play, g.lattice);
        seen.ended = frameKey.is(platform::kEscape) || play::outOfLives(g.play.lives);
        return seen;
    }
};

TEST_F(PlayLives, ResetKeepsTheRunWideStepTime) {
    g.play.lives.lives = 0;
    g.play.lives.spawnNoticeCount = 4;
    g.play.lives.extraLifeNoticeCount = 5;
    g.play.lives.fasterNoticeCount = 6;
    g.play.difficulty.SpawnP = 0.5f;
    g.play.difficulty.MoveP = 0.3f;
    g.play.difficulty.enemyUpdateTime = 0.02f;
    play::resetLivesAndDifficulty(g.play);
    EXPECT_EQ(g.play.lives.lives, 3);
    EXPECT_EQ(g.play.difficulty.SpawnP, 0.98f);
    EXPECT_EQ(g.play.difficulty.MoveP, 0.08f);
    // The counts start at 4, 5 and 6, so leaving any one of them alone makes the sum nonzero.
    EXPECT_EQ(g.play.lives.spawnNoticeCount + g.play.lives.extraLifeNoticeCount + g.play.lives.fasterNoticeCount, 0.0f);
    EXPECT_EQ(g.play.difficulty.enemyUpdateTime, 0.02f);
}

TEST_F(PlayLives, PauseComesInTheFrameAfterTheFifthStep) {
    putEnemy(1, 3, 2, 1);
    f.host.pending = {Key::ch(' ')};
    // Steps run in frames 0 (the hit frame), 2, 4, 6 and 8.
    const bool due[] = {true, false, true, false, true, false, true, false, true, false, true};
    // The hit in frame 0 sets 1 after the sample was taken. Frames 1, 3, 5 and 7 each follow a
    // step and advance to 2, 3, 4 and 5; frame 9 advances past 5, which respawns the player,
    // zeroes the countdown and opens the pause.
    const float countdown[] = {0, 2, 2, 3, 3, 4, 4, 5, 5, 0, 0};
    for (int i = 0; i < 11; ++i) {
        const FrameSeen seen = frame(due[i]);
        EXPECT_EQ(seen.countdownAtTop, countdown[i]) << "frame " << i;
        EXPECT_EQ(seen.paused, i == 9) << "frame " << i;
        EXPECT_FALSE(seen.quit);
        EXPECT_FALSE(seen.ended) << "frame " << i;
        // The value 1 can be seen only at the end of the hit frame, because frame 1 already
        // advances it to 2 before sampling.
        if (i == 0) { EXPECT_EQ(g.play.lives.deathCountdown, 1.0f); }
        EXPECT_EQ(g.play.lives.lives, 2);
    }
    EXPECT_EQ(g.play.lives.deathPhase, 0);
    EXPECT_EQ(g.play.player.x, 3.0f);
}

TEST_F(PlayLives, LastLifeEndsTheGameAfterTheFourthStep) {
    g.play.lives.lives = 1;
    putEnemy(1, 3, 2, 1);
    // With a step in every frame the countdown at the top reads 0, 2, 3, 4, 5. No lives are left
    // from frame 0 on, yet the game ends only when the countdown reaches 5, and no pause comes
    // before that.
    for (int i = 0; i <= 4; ++i) {
        const FrameSeen seen = frame(true);
        EXPECT_FALSE(seen.paused);
        EXPECT_EQ(seen.ended, i == 4) << "frame " << i;
    }
    EXPECT_EQ(g.play.lives.lives, 0);
    EXPECT_EQ(g.play.lives.deathCountdown, 5.0f);
}

TEST_F(PlayLives, RespawnClearsTheOldCellsAndRestoresTheCamera) {
    putPlayer(5, 4, 3);
    cell(5, 4, 3) = 28;  // the explosion on the player's cell
    // Slot 2 stands on the start cell 3, 2, 1 that the respawn needs, slot 3 right beside it; only
    // the first may be freed.
    putEnemy(2, 3, 2, 1);
    putEnemy(3, 4, 2, 1);
    g.stereo.cameraX = g.stereo.homeCameraX + 4.0f;
    g.stereo.cameraY = g.stereo.homeCameraY - 2.0f;
    g.colours.playerDotColour = 13;
    g.play.lives.deathCountdown = 6.0f;

    play::respawnPlayer(g.play, g.lattice, g.colours, g.stereo);

    EXPECT_FALSE(g.play.enemies.slots[2].active);
    EXPECT_EQ(g.play.enemies.slots[2].x, 0.0f);
    EXPECT_TRUE(g.play.enemies.slots[3].active);
    // The old cell takes playerDotColour as it was before the call, 13, so it must be written
    // before that colour is set back to 15.
    EXPECT_EQ(cell(5, 4, 3), 13);
    EXPECT_EQ(cell(5, 6, 3), 0);
    EXPECT_EQ(cell(5, 4, 8), 1);
    EXPECT_EQ(cell(3, 2, 1), 16);
    EXPECT_EQ(cell(3, 6, 1), 17);
    EXPECT_EQ(cell(3, 2, 8), 18);
    EXPECT_EQ(cell(4, 2, 1), 50);
    EXPECT_EQ(g.play.player.x, 3.0f);
    EXPECT_EQ(g.play.player.y, 2.0f);
    EXPECT_EQ(g.play.player.z, 1.0f);
    EXPECT_EQ(g.colours.playerDotColour, 15);
    EXPECT_EQ(g.play.lives.deathCountdown, 0.0f);
    EXPECT_EQ(g.play.lives.deathPhase, 2);
    EXPECT_EQ(g.stereo.cameraX, g.stereo.homeCameraX);
    EXPECT_EQ(g.stereo.cameraY, g.stereo.homeCameraY);
    // Both eyes are derived from the camera, so they have to be recomputed once it is back home.
    EXPECT_EQ(g.stereo.LeyeX, g.stereo.cameraX - g.stereo.Spacing);
    EXPECT_EQ(g.stereo.ReyeX, g.stereo.cameraX + g.stereo.Spacing);
}

TEST_F(PlayLives, PauseShowsBothLinesAndWaitsForSpace) {
    g.play.lives.deathPhase = 2;
    // Q and the extended key are read and ignored, Space ends the pause, and x must remain queued.
    f.host.pending = {Key::ch('Q'), Key::extended(72), Key::ch(' '), Key::ch('x')};
    EXPECT_FALSE(testing_support::run(g.rt, play::showDeathPause(testing_support::servicesOf(g), g.play.lives, g.stereo)));
    EXPECT_EQ(g.play.lives.deathPhase, 0);
    EXPECT_EQ(f.host.pending.size(), 1u);  // the keys after Space stay for the frames
    // Other preset: text columns 20 and 60.
    const std::string died = rowWith({{17, "YOU DIED"}, {57, "YOU DIED"}});
    const std::string space = rowWith({{16, "PRESS SPACE"}, {56, "PRESS SPACE"}});
    // The lines are shown on the page they were drawn on, which stays the drawing page.
    EXPECT_EQ(g.rt.screen.visiblePage, g.rt.screen.activePage);
    const platform::Page& shown = platform::visiblePage(g.rt.screen);
    EXPECT_EQ(platform::rowText(shown, 12), died);
    EXPECT_EQ(platform::rowText(shown, 13), space);
    EXPECT_EQ(platform::cellColour(shown, 12, 17), 15);
    const std::vector<Cue> cues = cuesSince(0);
    ASSERT_EQ(cues.size(), 1u);
    EXPECT_TRUE(cues[0] == Cue::jingleA || cues[0] == Cue::jingleB || cues[0] == Cue::jingleC);
}

TEST_F(PlayLives, EscapeInThePauseReportsAQuit) {
    putEnemy(1, 3, 2, 1);
    for (int i = 0; i < 5; ++i) frame(true);  // hit, then countdown 2..5
    f.host.pending = {Key::ch('y'), Key::ch(platform::kEscape)};
    // No step is due in this frame, but the one run in the frame before still advances the
    // countdown from 5 and opens the pause.
    const FrameSeen seen = frame(false);
    EXPECT_TRUE(seen.paused);
    EXPECT_TRUE(seen.quit);
    EXPECT_TRUE(seen.ended);
    EXPECT_TRUE(frameKey.is(platform::kEscape));
    EXPECT_EQ(g.play.lives.deathCountdown, 0.0f);  // the game-over screen reads this as a quit
    EXPECT_EQ(g.play.lives.lives, 2);
}

TEST_F(PlayLives, Kill60PlaysSpawnRateThenExtraLife) {
    g.play.scoring.Kills = 59;
    // This is 0.98 less five drops of 0.04, the rate after kill 50, so kill 60 can still lower it.
    // Sixty is a multiple of 10 and of 12 but not of 17, hence no faster-enemies notice.
    g.play.difficulty.SpawnP = 0.78f;
    putEnemy(1, 3, 2, 5);
    play::fireShot(testing_support::servicesOf(g), g.play, g.lattice, g.colours);
    EXPECT_EQ(cuesSince(0), (std::vector<Cue>{Cue::shotCue, Cue::explosionCue, Cue::spawnRateCue, Cue::extraLifeCue}));
    EXPECT_EQ(g.play.lives.lives, 4);
    EXPECT_EQ(g.play.lives.spawnNoticeCount, 1.0f);
    EXPECT_EQ(g.play.lives.extraLifeNoticeCount, 1.0f);
    EXPECT_EQ(g.play.lives.fasterNoticeCount, 0.0f);
}

TEST_F(PlayLives, DifficultySequencesInSinglePrecision) {
    play::resetLivesAndDifficulty(g.play);  // SpawnP 0.98, MoveP 0.08; enemyUpdateTime 0.08 from start-up
    std::vector<float> spawn{g.play.difficulty.SpawnP}, move{g.play.difficulty.MoveP}, step{g.play.difficulty.enemyUpdateTime};
    std::vector<int> spawnAt, moveAt;
    std::size_t spawnCues = 0, fasterCues = 0, lifeCues = 0;
    for (int k = 1; k <= 240; ++k) {
        const std::uint64_t cues0 = g.cues.total;
        const float s0 = g.play.difficulty.SpawnP, m0 = g.play.difficulty.MoveP, t0 = g.play.difficulty.enemyUpdateTime;
        g.play.scoring.Kills = static_cast<float>(k);
        play::applyKillRamp(testing_support::servicesOf(g), g.play);
        // The old and new values are compared exactly, so any change in single precision counts,
        // and the kill number is kept to check when it came.
        if (g.play.difficulty.SpawnP != s0) { spawn.push_back(g.play.difficulty.SpawnP); spawnAt.push_back(k); }
        if (g.play.difficulty.MoveP != m0) { move.push_back(g.play.difficulty.MoveP); moveAt.push_back(k); }
        if (g.play.difficulty.enemyUpdateTime != t0) step.push_back(g.play.difficulty.enemyUpdateTime);
        for (Cue c : cuesSince(cues0)) {
            spawnCues += c == Cue::spawnRateCue;
            fasterCues += c == Cue::fasterEnemiesCue;
            lifeCues += c == Cue::extraLifeCue;
        }
    }
    ASSERT_EQ(spawn.size(), 13u);
    for (std::size_t i = 0; i < spawn.size(); ++i) EXPECT_NEAR(spawn[i], 0.98 - 0.04 * static_cast<double>(i), 1e-6);
    // Twelve drops of 0.04 from 0.98 give 0.5 on paper; the repeated float subtraction ends just
    // below it, and the exact text pins that rounding.
    EXPECT_EQ(shortest(spawn.back()), "0.4999998");
    EXPECT_EQ(spawnAt, (std::vector<int>{10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120}));

    ASSERT_EQ(move.size(), 9u);
    for (std::size_t i = 0; i < move.size(); ++i) EXPECT_NEAR(move[i], 0.08 + 0.03 * static_cast<double>(i), 1e-6);
    EXPECT_EQ(shortest(move.back()), "0.32");
    EXPECT_EQ(moveAt, (std::vector<int>{17, 34, 51, 68, 85, 102, 119, 136}));

    // Six steps, not five: the fifth leaves 0.030000007, still above 0.03.
    ASSERT_EQ(step.size(), 7u);
    for (std::size_t i = 0; i < step.size(); ++i) EXPECT_NEAR(step[i], 0.08 - 0.01 * static_cast<double>(i), 1e-6);
    EXPECT_EQ(shortest(step[5]), "0.030000007");
    EXPECT_LT(step[6], 0.03f);

    EXPECT_EQ(g.play.lives.lives, 3 + 240 / 12);
    EXPECT_EQ(spawnCues, 12u);   // none from kill 130 on
    EXPECT_EQ(fasterCues, 8u);   // none from kill 153 on
    EXPECT_EQ(lifeCues, 20u);
}

}  // namespace
