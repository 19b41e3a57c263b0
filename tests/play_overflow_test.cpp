// The 16-bit integers that play changes by arithmetic, at the edges of their range: a
// result that does not fit is an overflow, so the store is skipped, the variable keeps its
// value and the error trap holds 6, while the rest of the operation goes on.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "play_support.hpp"

namespace {

using platform::Key;

std::unique_ptr<testing_support::WorldFixture<testing_support::PlayWorld>> freshGame() {
    auto f = std::make_unique<testing_support::WorldFixture<testing_support::PlayWorld>>();
    testing_support::startPlay(f->g());
    return f;
}

using testing_support::putEnemy;

void press(testing_support::PlayWorld& g, char key) {
    play::handlePlayKey(testing_support::servicesOf(g), g.play, g.lattice, g.colours, g.stereo, g.screen, Key::ch(key));
}

// The text shift that puts the right text column of the plain preset at `column`.
void rightColumnAt(testing_support::PlayWorld& g, int column) {
    g.stereo.textShift = static_cast<float>(column - 60);
    ASSERT_TRUE(camera::updateTextColumns(g.stereo, g.screen));
    ASSERT_EQ(g.stereo.rightTextColumn, column);
}

void extraLifeKill(testing_support::PlayWorld& g) {
    g.play.scoring.Kills = 12.0f;  // a multiple of 12 only: the extra life alone
    play::applyKillRamp(testing_support::servicesOf(g), g.play);
}

void hitOnTheStartCell(testing_support::PlayWorld& g) {
    const play::Player& p = g.play.player;
    putEnemy(g, 1, p.x, p.y, p.z);
    play::checkPlayerHit(testing_support::servicesOf(g), g.play, g.lattice);
}

// A shot through three enemies in the player's column: each kill scores the value the one
// before left.
void shotThroughThree(testing_support::PlayWorld& g) {
    putEnemy(g, 1, 3, 2, 4);
    putEnemy(g, 2, 3, 2, 6);
    putEnemy(g, 3, 3, 2, 8);
    g.play.scoring.score = 0.0f;
    g.play.scoring.Kills = 1.0f;
    play::fireShot(testing_support::servicesOf(g), g.play, g.lattice, g.colours);
}

using Step = void (*)(testing_support::PlayWorld&);
using Reading = double (*)(const testing_support::PlayWorld&);

double lives(const testing_support::PlayWorld& g) { return g.play.lives.lives; }
double fudge(const testing_support::PlayWorld& g) { return g.stereo.RiftFudge; }
double column(const testing_support::PlayWorld& g) { return g.stereo.rightTextColumn; }
double score(const testing_support::PlayWorld& g) { return static_cast<double>(g.play.scoring.score); }

struct OverflowCase {
    const char* name;
    Step prepare;
    Step act;  // what the game does, as it does it
    Reading observe;
    double expected;
    bool overflow;
};

TEST(PlayOverflow, EveryIntegerKeepsItsValueAndTrapsErrorSix) {
    const OverflowCase cases[] = {
        {"extra life below the top", [](testing_support::PlayWorld& g) { g.play.lives.lives = 32766; }, extraLifeKill, lives, 32767,
         false},
        {"extra life at the top", [](testing_support::PlayWorld& g) { g.play.lives.lives = 32767; }, extraLifeKill, lives, 32767, true},
        {"hit", [](testing_support::PlayWorld& g) { g.play.lives.lives = 3; }, hitOnTheStartCell, lives, 2, false},
        {"hit at the bottom", [](testing_support::PlayWorld& g) { g.play.lives.lives = -32768; }, hitOnTheStartCell, lives, -32768,
         true},
        {"fudge in below the top", [](testing_support::PlayWorld& g) { g.stereo.RiftFudge = 32765; },
         [](testing_support::PlayWorld& g) { press(g, '('); }, fudge, 32767, false},
        {"fudge in at the top", [](testing_support::PlayWorld& g) { g.stereo.RiftFudge = 32766; },
         [](testing_support::PlayWorld& g) { press(g, '('); }, fudge, 32766, true},
        {"fudge out above the bottom", [](testing_support::PlayWorld& g) { g.stereo.RiftFudge = -32766; },
         [](testing_support::PlayWorld& g) { press(g, ')'); }, fudge, -32768, false},
        {"fudge out at the bottom", [](testing_support::PlayWorld& g) { g.stereo.RiftFudge = -32767; },
         [](testing_support::PlayWorld& g) { press(g, ')'); }, fudge, -32767, true},
        {"shift right below the top", [](testing_support::PlayWorld& g) { rightColumnAt(g, 32766); },
         [](testing_support::PlayWorld& g) { press(g, '0'); }, column, 32767, false},
        {"shift right at the top", [](testing_support::PlayWorld& g) { rightColumnAt(g, 32767); },
         [](testing_support::PlayWorld& g) { press(g, '0'); }, column, 32767, true},
        {"shift left above the bottom", [](testing_support::PlayWorld& g) { rightColumnAt(g, -32767); },
         [](testing_support::PlayWorld& g) { press(g, '7'); }, column, -32768, false},
        {"shift left at the bottom", [](testing_support::PlayWorld& g) { rightColumnAt(g, -32768); },
         [](testing_support::PlayWorld& g) { press(g, '7'); }, column, -32768, true},
        {"kill value below the top", [](testing_support::PlayWorld& g) { g.play.scoring.killValue = 1561; }, shotThroughThree, score,
         1561 + 3902 + 9755, false},
        {"kill value at the top", [](testing_support::PlayWorld& g) { g.play.scoring.killValue = 9762; }, shotThroughThree, score,
         9762 + 24405 + 24405, true},
    };
    for (const OverflowCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto f = freshGame();
        testing_support::PlayWorld& g = f->g();
        c.prepare(g);
        g.rt.errorFlag = 0;
        c.act(g);
        EXPECT_EQ(c.observe(g), c.expected);
        EXPECT_EQ(g.rt.errorFlag, c.overflow ? platform::err::overflow : 0);
    }
}

// The statement with the overflow is the only one skipped: the extra life still shows its
// notice, and a shift at the top still moves the picture, the left column and the shift.
TEST(PlayOverflow, OnlyTheOverflowingStoreIsSkipped) {
    auto f = freshGame();
    testing_support::PlayWorld& g = f->g();
    g.play.lives.lives = 32767;
    extraLifeKill(g);
    EXPECT_EQ(g.play.lives.extraLifeNoticeCount, 1.0f);

    rightColumnAt(g, 32767);
    const float left = g.stereo.leftTextColumn;
    press(g, '0');
    EXPECT_EQ(g.stereo.textShift, 32708.0f);
    EXPECT_EQ(g.stereo.pictureShiftX, 8.0f);
    EXPECT_EQ(g.stereo.leftTextColumn, left + 1.0f);
    EXPECT_EQ(g.stereo.rightTextColumn, 32767);
}

}  // namespace
