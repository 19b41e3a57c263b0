// The 16-bit integers that play changes by arithmetic, at the edges of their range: a
// result that does not fit is an overflow, so the store is skipped, the variable keeps its
// value and the error trap holds 6, while the rest of the operation goes on.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "play_support.hpp"

namespace {

using platform::Key;

std::unique_ptr<testing_support::Fixture> freshGame() {
    auto f = std::make_unique<testing_support::Fixture>();
    testing_support::startPlay(f->g());
    return f;
}

using testing_support::putEnemy;

void press(app::Game& g, char key) {
    play::handlePlayKey(g.rt, g.cues, g.play, g.lattice, g.colours, g.stereo, g.screen, Key::ch(key));
}

// The text shift that puts the right text column of the plain preset at `column`.
void rightColumnAt(app::Game& g, int column) {
    g.stereo.textShift = static_cast<float>(column - 60);
    ASSERT_TRUE(camera::updateTextColumns(g.stereo, g.screen));
    ASSERT_EQ(g.stereo.rightTextColumn, column);
}

void extraLifeKill(app::Game& g) {
    g.play.scoring.Kills = 12.0f;  // a multiple of 12 only: the extra life alone
    play::applyKillRamp(g.rt, g.cues, g.play);
}

void hitOnTheStartCell(app::Game& g) {
    const play::Player& p = g.play.player;
    putEnemy(g, 1, p.x, p.y, p.z);
    play::checkPlayerHit(g.rt, g.cues, g.play, g.lattice);
}

// A shot through three enemies in the player's column: each kill scores the value the one
// before left.
void shotThroughThree(app::Game& g) {
    putEnemy(g, 1, 3, 2, 4);
    putEnemy(g, 2, 3, 2, 6);
    putEnemy(g, 3, 3, 2, 8);
    g.play.scoring.score = 0.0f;
    g.play.scoring.Kills = 1.0f;
    play::fireShot(g.rt, g.cues, g.play, g.lattice, g.colours);
}

using Step = void (*)(app::Game&);
using Reading = double (*)(const app::Game&);

double lives(const app::Game& g) { return g.play.lives.lives; }
double fudge(const app::Game& g) { return g.stereo.RiftFudge; }
double column(const app::Game& g) { return g.stereo.rightTextColumn; }
double score(const app::Game& g) { return static_cast<double>(g.play.scoring.score); }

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
        {"extra life below the top", [](app::Game& g) { g.play.lives.lives = 32766; }, extraLifeKill, lives, 32767,
         false},
        {"extra life at the top", [](app::Game& g) { g.play.lives.lives = 32767; }, extraLifeKill, lives, 32767, true},
        {"hit", [](app::Game& g) { g.play.lives.lives = 3; }, hitOnTheStartCell, lives, 2, false},
        {"hit at the bottom", [](app::Game& g) { g.play.lives.lives = -32768; }, hitOnTheStartCell, lives, -32768,
         true},
        {"fudge in below the top", [](app::Game& g) { g.stereo.RiftFudge = 32765; },
         [](app::Game& g) { press(g, '('); }, fudge, 32767, false},
        {"fudge in at the top", [](app::Game& g) { g.stereo.RiftFudge = 32766; },
         [](app::Game& g) { press(g, '('); }, fudge, 32766, true},
        {"fudge out above the bottom", [](app::Game& g) { g.stereo.RiftFudge = -32766; },
         [](app::Game& g) { press(g, ')'); }, fudge, -32768, false},
        {"fudge out at the bottom", [](app::Game& g) { g.stereo.RiftFudge = -32767; },
         [](app::Game& g) { press(g, ')'); }, fudge, -32767, true},
        {"shift right below the top", [](app::Game& g) { rightColumnAt(g, 32766); },
         [](app::Game& g) { press(g, '0'); }, column, 32767, false},
        {"shift right at the top", [](app::Game& g) { rightColumnAt(g, 32767); },
         [](app::Game& g) { press(g, '0'); }, column, 32767, true},
        {"shift left above the bottom", [](app::Game& g) { rightColumnAt(g, -32767); },
         [](app::Game& g) { press(g, '7'); }, column, -32768, false},
        {"shift left at the bottom", [](app::Game& g) { rightColumnAt(g, -32768); },
         [](app::Game& g) { press(g, '7'); }, column, -32768, true},
        {"kill value below the top", [](app::Game& g) { g.play.scoring.killValue = 1561; }, shotThroughThree, score,
         1561 + 3902 + 9755, false},
        {"kill value at the top", [](app::Game& g) { g.play.scoring.killValue = 9762; }, shotThroughThree, score,
         9762 + 24405 + 24405, true},
    };
    for (const OverflowCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto f = freshGame();
        app::Game& g = f->g();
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
    app::Game& g = f->g();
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
