// The play text rows with their notices and colours, and the debug overlay.
#include <gtest/gtest.h>

#include <string>

#include "machine/graphics.hpp"
#include "play_support.hpp"

namespace {

using testing_support::PlayTest;
using testing_support::rowWith;

// Each test draws onto page 0, then compares whole rows of text and the colour of single cells;
// rows and columns count from 1.
class PlayHud : public PlayTest {
protected:
    // One frame's text: a cleared page, then the play text; stepped: an enemy step ran in
    // the previous frame.
    void textFrame(bool stepped) {
        // Rows are compared whole, so a longer text from the previous frame, such as a notice
        // starting at column 10, must not survive beside a score starting at column 14.
        platform::clearScreen(g.rt);
        // Set by hand because no enemy step runs in these tests; the notice counters advance only
        // in frames where it is true.
        g.play.timers.enemyStepRan = stepped;
        play::drawPlayText(testing_support::servicesOf(g), g.play, g.stereo);
    }
    int colourAt(int r, int c) const { return platform::cellColour(g.rt.screen.pages[0], r, c); }
};

TEST_F(PlayHud, ScoreAndLivesForBothEyesInWhite) {
    struct Row {
        float score;
        std::int16_t lives;
        const char* scoreText;
        const char* livesText;
    };
    for (const Row& r : {Row{0, 3, "Player 1  0 ", "Lives  3 "}, Row{40609, 2, "Player 1  40609 ", "Lives  2 "}}) {
        g.play.scoring.score = r.score;
        g.play.lives.lives = r.lives;
        // A colour other than white beforehand, so the 15s below can only come from the text
        // drawing itself.
        platform::setTextColour(g.rt, 4);
        textFrame(true);
        // Other preset: text columns 20 and 60; offsets -6 and -3.
        EXPECT_EQ(row(20), rowWith({{14, r.scoreText}, {54, r.scoreText}}));
        // The offset is added to each eye's text column: 20 - 3 = 17 and 60 - 3 = 57, whatever the
        // number's length.
        EXPECT_EQ(row(21), rowWith({{17, r.livesText}, {57, r.livesText}}));
        EXPECT_EQ(colourAt(20, 14), 15);
        EXPECT_EQ(colourAt(20, 54), 15);
        EXPECT_EQ(colourAt(21, 57), 15);
    }
}

TEST_F(PlayHud, SpawnNoticeLastsTenStepsAndFlashes) {
    // The shot below makes the tenth kill, which starts the notice.
    g.play.scoring.Kills = 9;
    putEnemy(1, 3, 2, 4);
    play::fireShot(testing_support::servicesOf(g), g.play, g.lattice, g.colours);
    const std::string notice = rowWith({{10, "Spawn rate increased!"}, {50, "Spawn rate increased!"}});
    // Scripted after the shot, so these draws go to the text: 0.0 gives colour 1 and 0.999 gives
    // colour 14.
    script({0.0f, 0.999f});
    textFrame(true);  // the counter advances: a random colour, 1 here
    EXPECT_EQ(row(20), notice);
    EXPECT_EQ(colourAt(20, 10), 1);
    EXPECT_EQ(colourAt(20, 50), 1);
    EXPECT_EQ(colourAt(21, 17), 15);
    textFrame(false);  // no step: the colour in force, white from the lives line
    EXPECT_EQ(row(20), notice);
    EXPECT_EQ(colourAt(20, 10), 15);
    textFrame(true);  // 14 from the second draw
    EXPECT_EQ(colourAt(20, 10), 14);
    // The count starts at 1 and has advanced in two stepped frames.
    EXPECT_EQ(g.play.lives.spawnNoticeCount, 3.0f);
    for (int step = 3; step <= 10; ++step) {
        textFrame(true);
        EXPECT_EQ(row(20), notice) << step;
        textFrame(false);
        // The tenth stepped frame still shows the notice but then zeroes the count, so the frame
        // after it already shows the score again.
        if (step < 10) { EXPECT_EQ(row(20), notice) << step; }
    }
    EXPECT_EQ(g.play.lives.spawnNoticeCount, 0.0f);
    EXPECT_EQ(row(20), rowWith({{14, "Player 1  100 "}, {54, "Player 1  100 "}}));
}

TEST_F(PlayHud, FasterEnemiesThenExtraLifeFromKills84And85) {
    // Both enemies stand in the player's column, so one shot takes the kills from 83 through 84 to
    // 85 and starts both notices at once.
    g.play.scoring.Kills = 83;
    putEnemy(1, 3, 2, 4);
    putEnemy(2, 3, 2, 6);
    play::fireShot(testing_support::servicesOf(g), g.play, g.lattice, g.colours);
    ASSERT_EQ(g.play.scoring.Kills, 85.0f);
    const std::string faster = rowWith({{14, "Faster enemies!"}, {54, "Faster enemies!"}});
    const std::string extra = rowWith({{16, "Extra life!"}, {56, "Extra life!"}});
    const std::string lives = rowWith({{17, "Lives  4 "}, {57, "Lives  4 "}});
    for (int step = 1; step <= 21; ++step) {
        textFrame(true);
        // Both notices share the row of the lives line, so they queue: faster enemies in steps 1
        // to 10, extra life in 11 to 20, then the lives, now 4.
        EXPECT_EQ(row(21), step <= 10 ? faster : step <= 20 ? extra : lives) << "step " << step;
        if (step == 10) { EXPECT_EQ(g.play.lives.extraLifeNoticeCount, 1.0f); }  // waited without advancing
        textFrame(false);  // frames without a step change nothing
        // Strict bounds here, because a notice ends within its tenth stepped frame: at step 10
        // that frame reads "Faster enemies!" and this one "Extra life!".
        EXPECT_EQ(row(21), step < 10 ? faster : step < 20 ? extra : lives) << "after step " << step;
    }
}

class PlayHudOverlay : public PlayHud {
protected:
    void SetUp() override {
        PlayHud::SetUp();
        g.play.toggles.debugOverlayOn = true;
        putEnemy(1, 3, 2, 8);
    }
    // The line of an empty slot: zero coordinates and a final 0, where an active enemy shows 1.
    static std::string slotLine(int i) {
        return "Enemy  " + std::to_string(i) + " X  0 Y  0 Z  0  0 ";
    }
    // Fills to the full 80 columns that row() returns; s must not be longer, since the subtraction
    // is unsigned.
    static std::string padded(const std::string& s) { return s + std::string(80 - s.size(), ' '); }
};

TEST_F(PlayHudOverlay, PrintsTheExampleLinesExactly) {
    platform::setTextColour(g.rt, 3);
    play::drawDebugOverlay(g.rt, g.play, g.stereo);
    const std::string line1 = "Spacing-4 LeyeX 4 ReyeX-4 Zoom-250 RiftFudge 0 SpawnP .98 MoveP .08 Kills 0 ";
    ASSERT_EQ(line1.size(), 76u);
    EXPECT_EQ(row(1), padded(line1));
    EXPECT_EQ(row(2), padded("Enemy update time .08 s"));
    EXPECT_EQ(row(3), padded("Enemy  1 X  3 Y  2 Z  8  1 "));
    // Slot i is on row i + 2, so slot 10 ends the overlay on row 12.
    for (int i = 2; i <= 10; ++i) EXPECT_EQ(row(i + 2), padded(slotLine(i))) << i;
    EXPECT_EQ(row(13), std::string(80, ' '));
    EXPECT_EQ(colourAt(1, 1), 15);
    EXPECT_EQ(colourAt(12, 1), 15);
}

TEST_F(PlayHudOverlay, RoundsSpawnPAndWrapsALongLine) {
    // Rounds to two decimals, printed as .50 with no leading zero and the trailing one kept.
    g.play.difficulty.SpawnP = 0.4999998f;
    g.play.scoring.Kills = 1234567.0f;
    play::drawDebugOverlay(g.rt, g.play, g.stereo);
    // " Kills" ends at column 73; the number does not fit and starts the next row.
    EXPECT_EQ(row(1), padded("Spacing-4 LeyeX 4 ReyeX-4 Zoom-250 RiftFudge 0 SpawnP .50 MoveP .08 Kills"));
    // The number with its spaces takes 9 columns and 73 + 9 exceeds 80, so it moves down whole and
    // pushes each later line one row lower, slot 10 to row 13.
    EXPECT_EQ(row(2), padded(" 1234567 "));
    EXPECT_EQ(row(3), padded("Enemy update time .08 s"));
    EXPECT_EQ(row(13), padded(slotLine(10)));
}

TEST_F(PlayHudOverlay, NothingWhenOff) {
    g.play.toggles.debugOverlayOn = false;
    play::drawDebugOverlay(g.rt, g.play, g.stereo);
    for (int r = 1; r <= 12; ++r) EXPECT_EQ(row(r), std::string(80, ' ')) << r;
}

}  // namespace
