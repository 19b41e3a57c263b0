// The frame renderer: shapes, centre tests, drawing order, right-half side effects and
// the bookkeeping after drawing.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "machine/graphics.hpp"
#include "play_support.hpp"
#include "render/renderer.hpp"

namespace {

using platform::Page;

// Code 19 is checked against an empty picture in the shape table below; the single-cell tests fill
// the lattice with it so that lit pixels can only come from the cells they set.
constexpr std::int16_t kDrawsNothing = 19;

// The frame's own state (the renderer's, and play's ageing after it) with the plain preset,
// drawing on page 0 of the graphics mode.
struct Scene {
    // Must stay declared before g: members are initialised in declaration order, and g is bound to
    // f.g().
    testing_support::WorldFixture<testing_support::PlayWorld> f;
    testing_support::PlayWorld& g = f.g();
    // The screen mode is set before the stereo presets, which take the screen, and the lattice is
    // filled before the colour reset, which takes the lattice.
    Scene() {
        platform::setScreen(g.rt, platform::ScreenMode::ega, 0, 1);
        board::resetLattice(g.lattice);
        camera::applyStereoPresets(g.stereo, g.screen, camera::HeadsetKind::other);
        board::resetRendererColours(g.colours, g.lattice);
    }
    const Page& page() const { return g.rt.screen.pages[0]; }
    // Pages are stored row by row, 640 pixels to a row, so (100, 2) is index 1380. There is no
    // range check: x = 640 would read the first pixel of the next row.
    int pixel(int x, int y) const { return page().pixels[static_cast<std::size_t>(y * 640 + x)]; }
    // Every cell set to a code that draws nothing, so single cells can be examined.
    void blank() {
        // Cell indices start at 1 in all three directions, which makes 6 * 6 * 8 = 288 cells.
        for (int X = 1; X <= 6; ++X)
            for (int Y = 1; Y <= 6; ++Y)
                for (int Z = 1; Z <= 8; ++Z) g.lattice.cells[X][Y][Z].code = kDrawsNothing;
    }
    // Returns a reference, so a test plants a code through it before a frame and reads the aged
    // code back afterwards.
    std::int16_t& code(int X, int Y, int Z) { return g.lattice.cells[X][Y][Z].code; }
    // Projects with the stereo settings as they are at the moment of the call, so a test must
    // change shift, spacing or RiftFudge first and ask for the position after that.
    camera::CellProjection at(int X, int Y, int Z) const {
        return camera::projectCell(g.stereo, g.screen, g.lattice.cells[X][Y][Z]);
    }
    int litPixels() const {
        int n = 0;
        // The comparison adds 1 for a lit pixel and 0 for a dark one. Counting the whole page
        // catches stray pixels that a small window around the shape would miss.
        for (std::uint8_t p : page().pixels) n += p != 0;
        return n;
    }
};

// The square of side 2r+1 around (cx, cy), one character per pixel: '.' for 0, else hex.
std::vector<std::string> window(const Page& page, int cx, int cy, int r) {
    // Rows run from top to bottom, so the result reads like the picture; r = 2 gives 5 strings of
    // 5 characters. The whole square must lie on the page.
    std::vector<std::string> rows;
    for (int y = cy - r; y <= cy + r; ++y) {
        std::string row;
        for (int x = cx - r; x <= cx + r; ++x) {
            const int c = page.pixels[static_cast<std::size_t>(y * 640 + x)];
            // The digit string covers colours 0 to 15 only, so colour 11 shows as 'B'; a larger
            // value would index past the last digit.
            row += c == 0 ? '.' : "0123456789ABCDEF"[c];
        }
        rows.push_back(row);
    }
    return rows;
}

using Map = std::vector<std::string>;

TEST(RendererShapes, DotsSquaresAndMarkerAtAKnownCentre) {
    struct Case {
        std::int16_t code;
        Map expected;
    };
    // The pictures have an odd side so that they have a middle pixel, and a border of dots so that
    // a shape one pixel too large shows up.
    const Case cases[] = {
        {7, {".....", ".777.", ".777.", ".777.", "....."}},
        {0, {".....", ".....", ".....", ".....", "....."}},
        {board::code::shotTrail, {".....", ".FFF.", ".FFF.", ".FFF.", "....."}},
        {board::code::enemy,
         {".........", ".EEEEEEE.", ".EEEEEEE.", ".EEEEEEE.", ".EEEEEEE.", ".EEEEEEE.", ".EEEEEEE.",
          ".EEEEEEE.", "........."}},
        // markerDotColour 2.5 rounds to 2 (ties to even).
        {board::code::aimMarker,
         {"....B....", "....3....", ".........", "...222...", "B3.222.3B", "...222...", ".........",
          "....3....", "....B...."}},
        {kDrawsNothing, {".....", ".....", ".....", ".....", "....."}},
        {25, {".....", ".....", ".....", ".....", "....."}},
        {31, {".....", ".....", ".....", ".....", "....."}},
        {49, {".....", ".....", ".....", ".....", "....."}},
    };
    for (const Case& c : cases) {
        // A new scene per case gives a black page, which the count of lit pixels depends on.
        Scene s;
        s.g.colours.markerDotColour = 2.5f;
        // Code 0 paints in black, which an empty page could not show. This box puts colour 9 under
        // it, so the cleared 3 by 3 square becomes visible.
        if (c.code == 0) platform::line(s.g.rt, 90, 90, 110, 110, 9, platform::LineForm::filledBox);
        render::drawShape(s.g.rt, s.g.colours, s.g.play.lives.deathCountdown == 0.0f, c.code, 100.0f, 100.0f);
        // Integer division turns the picture's side into the window radius: 5 / 2 = 2 and 9 / 2 =
        // 4.
        const int r = static_cast<int>(c.expected.size() / 2);
        if (c.code == 0) {
            // The hidden floor point blanks what lies beneath it.
            EXPECT_EQ(window(s.page(), 100, 100, 1), (Map{"...", "...", "..."}));
            // Two pixels left of the centre the background must survive: only columns 99 to 101
            // are blanked.
            EXPECT_EQ(s.pixel(98, 100), 9);
            continue;
        }
        EXPECT_EQ(window(s.page(), 100, 100, r), c.expected) << c.code;
        // The window only proves the pixels near the centre. Equal totals prove that nothing was
        // drawn elsewhere: 49 for the enemy, 17 for the marker.
        EXPECT_EQ(s.litPixels(), [&] {
            int n = 0;
            for (const std::string& row : c.expected)
                for (char ch : row) n += ch != '.';
            return n;
        }()) << c.code;
    }
}

TEST(RendererShapes, DotPixelsRoundToNearestFromARealCentre) {
    Scene s;
    // Columns 138.52, 139.52 and 140.52 round to 139, 140 and 141, and rows 97.4, 98.4 and 99.4 to
    // 97, 98 and 99, so the dot is a full square around (140, 98).
    render::drawShape(s.g.rt, s.g.colours, s.g.play.lives.deathCountdown == 0.0f, 13, 139.52f, 98.4f);
    EXPECT_EQ(window(s.page(), 140, 98, 2), (Map{".....", ".DDD.", ".DDD.", ".DDD.", "....."}));
    // Each pixel is rounded on its own, ties to even: rows 97.5, 98.5 and 99.5 land on 98, 98, 100.
    Scene t;
    // Row 99 stays black as a result. Rounding the centre once and then adding -1, 0 and 1 would
    // give a solid square on rows 97 to 99 instead, and this test would fail.
    render::drawShape(t.g.rt, t.g.colours, t.g.play.lives.deathCountdown == 0.0f, 13, 100.0f, 98.5f);
    EXPECT_EQ(window(t.page(), 100, 98, 2), (Map{".....", ".....", ".DDD.", ".....", ".DDD."}));
}

// Replays the drawing calls a shape is made of on a second page, for the outlines whose
// exact pixels belong to the line and ellipse services.
template <typename Calls>
Map replay(Calls calls, int r) {
    // The reference calls run on a scene of their own with the same setup. The window is fixed at
    // (100, 100), so the calls must draw around that point. A match shows that the shape makes
    // equivalent calls, not that the services draw correctly; the single-pixel checks in the tests
    // cover that side.
    Scene ref;
    calls(ref.g.rt);
    return window(ref.page(), 100, 100, r);
}

TEST(RendererShapes, PlayerTriangleWithCentreDot) {
    Scene s;
    // Colour 9 differs from the outline's 14, so dot and triangle can be told apart.
    s.g.colours.playerDotColour = 9;
    render::drawShape(s.g.rt, s.g.colours, s.g.play.lives.deathCountdown == 0.0f, board::code::player, 100.0f, 100.0f);
    EXPECT_EQ(window(s.page(), 100, 100, 1), (Map{"999", "999", "999"}));
    EXPECT_EQ(s.pixel(100, 95), 14);  // apex
    for (int x = 96; x <= 104; ++x) EXPECT_EQ(s.pixel(x, 104), 14) << x;  // base
    // The triangle is an outline: the pixel just above the base is black, and so are those just
    // beyond apex and base.
    EXPECT_EQ(s.pixel(100, 103), 0);
    EXPECT_EQ(s.pixel(100, 94), 0);
    EXPECT_EQ(s.pixel(100, 105), 0);
    EXPECT_EQ(window(s.page(), 100, 100, 6), replay(
                                                 [](platform::Runtime& rt) {
                                                     platform::line(rt, 99, 99, 101, 101, 9,
                                                                    platform::LineForm::filledBox);
                                                     platform::line(rt, 100, 95, 104, 104, 14);
                                                     platform::line(rt, 100, 95, 96, 104, 14);
                                                     platform::line(rt, 104, 104, 96, 104, 14);
                                                 },
                                                 6));
}

TEST(RendererShapes, PlayerDrawsNothingWhileDyingButItsShadowDoes) {
    Scene s;
    // Any value other than zero makes the comparison passed to drawShape false, and that flag is
    // what hides the player.
    s.g.play.lives.deathCountdown = 1.0f;
    render::drawShape(s.g.rt, s.g.colours, s.g.play.lives.deathCountdown == 0.0f, board::code::player, 100.0f, 100.0f);
    EXPECT_EQ(s.litPixels(), 0);
    // Drawn on the same page, which was just shown to be black, so lit pixels here can only be the
    // shadow's.
    render::drawShape(s.g.rt, s.g.colours, s.g.play.lives.deathCountdown == 0.0f, board::code::shadow, 100.0f, 100.0f);
    EXPECT_GT(s.litPixels(), 0);
}

TEST(RendererShapes, ShadowIsAFlatRedEllipse) {
    Scene s;
    render::drawShape(s.g.rt, s.g.colours, s.g.play.lives.deathCountdown == 0.0f, board::code::shadow, 100.0f, 100.0f);
    EXPECT_EQ(s.pixel(96, 100), 4);
    EXPECT_EQ(s.pixel(104, 100), 4);
    // Radius 4 with ratio 0.25 leaves a half-height of 1, so rows 98 and 102 stay black across the
    // whole width.
    for (int x = 94; x <= 106; ++x) {
        EXPECT_EQ(s.pixel(x, 98), 0) << x;
        EXPECT_EQ(s.pixel(x, 102), 0) << x;
    }
    EXPECT_EQ(window(s.page(), 100, 100, 6),
              replay([](platform::Runtime& rt) { platform::ellipse(rt, 100, 100, 4, 4, 0.25f); }, 6));
}

TEST(RendererShapes, ExplosionStagesGrowFromRadiusThreeToSeven) {
    struct Stage {
        std::int16_t code;
        int radius;
        int ringColour;  // as given to the service
        int shown;       // as it appears
    };
    // The radius is the code minus 23, so 26 gives 3 and 30 gives 7. The first ring is requested
    // in colour 16 but appears as 15.
    const Stage stages[] = {{26, 3, 16, 15}, {27, 4, 15, 15}, {28, 5, 15, 15}, {29, 6, 12, 12}, {30, 7, 4, 4}};
    for (const Stage& st : stages) {
        SCOPED_TRACE(st.code);
        Scene s;
        render::drawShape(s.g.rt, s.g.colours, s.g.play.lives.deathCountdown == 0.0f, st.code, 100.0f, 100.0f);
        // The centre dot is requested in the stage's own code, 26 to 30, as the replay below
        // shows, and appears as colour 15 at each stage.
        EXPECT_EQ(window(s.page(), 100, 100, 1), (Map{"FFF", "FFF", "FFF"}));
        EXPECT_EQ(s.pixel(100 + st.radius, 100), st.shown);
        EXPECT_EQ(s.pixel(100 - st.radius, 100), st.shown);
        EXPECT_EQ(s.pixel(101 + st.radius, 100), 0);
        // Radius 9 leaves a margin of two pixels around the largest ring.
        EXPECT_EQ(window(s.page(), 100, 100, 9), replay(
                                                     [&](platform::Runtime& rt) {
                                                         platform::line(rt, 99, 99, 101, 101, st.code,
                                                                        platform::LineForm::filledBox);
                                                         platform::ellipse(rt, 100, 100, st.radius,
                                                                           st.ringColour);
                                                     },
                                                     9));
    }
}

TEST(RendererShapes, ShapesAreNotCutAtTheMiddleLine) {
    Scene s;
    // The centre is in the left half, but the ring of radius 7 reaches 318 + 7 = 325. The half
    // tests look at the centre only; the shape itself may cross column 320.
    render::drawShape(s.g.rt, s.g.colours, s.g.play.lives.deathCountdown == 0.0f, board::code::explosionLast, 318.0f, 100.0f);
    EXPECT_EQ(s.pixel(325, 100), 4);
}

TEST(RendererCentreTest, StrictAtZeroMiddleAndRightEdge) {
    EXPECT_FALSE(camera::inLeftHalf(0.0f));
    // nextafter gives the closest float inside the limit, so these checks pin the comparisons as
    // strict: 0, 320 and 640 belong to neither half.
    EXPECT_TRUE(camera::inLeftHalf(std::nextafter(0.0f, 1.0f)));
    EXPECT_TRUE(camera::inLeftHalf(std::nextafter(320.0f, 0.0f)));
    EXPECT_FALSE(camera::inLeftHalf(320.0f));
    EXPECT_FALSE(camera::inRightHalf(320.0f));
    EXPECT_TRUE(camera::inRightHalf(std::nextafter(320.0f, 640.0f)));
    EXPECT_TRUE(camera::inRightHalf(std::nextafter(640.0f, 0.0f)));
    EXPECT_FALSE(camera::inRightHalf(640.0f));
    EXPECT_FALSE(camera::inRightHalf(-400.0f));
}

// With the eyes on column 4 its cells land at 160 + shift and 480 + shift exactly.
TEST(RendererCentreTest, CellsOnTheBoundariesAreNeitherDrawnNorAged) {
    struct Case {
        float shift;
        bool left, right;
    };
    const Case cases[] = {{160.0f, false, false},  // 320 and 640
                          {-160.0f, false, false}, // 0 and 320
                          {159.0f, true, true},    // 319 and 639
                          {-159.0f, true, true}};  // 1 and 321
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shift);
        Scene s;
        s.blank();
        // Without spacing both eyes share the camera's x, so the cell sits straight ahead of both
        // and its screen x depends on the shift alone.
        s.g.stereo.Spacing = 0.0f;
        s.g.stereo.cameraX = 20.0f;
        s.g.stereo.pictureShiftX = c.shift;
        // Has to follow the changes to spacing and camera, since the eye positions are worked out
        // from them.
        camera::updateEyes(s.g.stereo);
        s.code(4, 2, 1) = board::code::shotTrail;
        s.g.play.timers.trailExpired = true;
        const camera::CellProjection p = s.at(4, 2, 1);
        // Exact equality is intended: a centre off by the smallest step would fall on the other
        // side of the limit and test something else.
        ASSERT_EQ(p.leftScreenX, 160.0f + c.shift);
        ASSERT_EQ(p.rightScreenX, 480.0f + c.shift);
        testing_support::drawFrame(s.g);
        const int y = platform::roundToInt(p.screenY);
        // A plain cast is enough because the shifts are whole numbers: 160 + 159 = 319.
        const int lx = static_cast<int>(p.leftScreenX);
        const int rx = static_cast<int>(p.rightScreenX);
        // The pixel is read only when the half is expected to be drawn; in the first case the
        // right centre is 640, which lies outside the row.
        if (c.left) {
            EXPECT_EQ(s.pixel(lx, y), 15);
        }
        if (c.right) {
            EXPECT_EQ(s.pixel(rx, y), 15);
        }
        if (!c.left && !c.right) {
            EXPECT_EQ(s.litPixels(), 0);
        }
        // The trail has expired, so being drawn in the right half is the only condition left. If
        // it is met, the code becomes 15, the colour of plane 1.
        EXPECT_EQ(s.code(4, 2, 1), c.right ? 15 : board::code::shotTrail);
    }
}

TEST(RendererFrame, OneCellIsDrawnInBothHalves) {
    Scene s;
    s.blank();
    s.code(3, 2, 1) = board::code::enemy;  // 139.52 / 449.28, 98
    testing_support::drawFrame(s.g);
    // The enemy is a 7 by 7 square, once per half. The exact total also shows that the blanked
    // cells left no pixels.
    EXPECT_EQ(s.litPixels(), 2 * 49);
    // The centres round to 140 and 449, and three pixels either side give 137 to 143 and 446 to
    // 452. Columns 136 and 453 are the first ones outside.
    for (int x : {137, 143, 446, 452}) {
        EXPECT_EQ(s.pixel(x, 95), 14) << x;
        EXPECT_EQ(s.pixel(x, 101), 14) << x;
    }
    EXPECT_EQ(s.pixel(136, 98), 0);
    EXPECT_EQ(s.pixel(453, 98), 0);
}

TEST(RendererFrame, WholeResetLatticeFitsBothHalves) {
    Scene s;
    testing_support::drawFrame(s.g);
    // Columns at plane 1 from 37.12 to 293.12 (left) and 346.88 to 602.88 (right), row 1 at 42.
    EXPECT_EQ(window(s.page(), 37, 42, 1), (Map{"FFF", "FFF", "FFF"}));
    EXPECT_EQ(window(s.page(), 293, 42, 1), (Map{"FFF", "FFF", "FFF"}));
    EXPECT_EQ(window(s.page(), 347, 42, 1), (Map{"FFF", "FFF", "FFF"}));
    EXPECT_EQ(window(s.page(), 603, 42, 1), (Map{"FFF", "FFF", "FFF"}));
    // Back-plane points are blue.
    const camera::CellProjection back = s.at(1, 1, 8);
    EXPECT_EQ(s.pixel(platform::roundToInt(back.leftScreenX), platform::roundToInt(back.screenY)), 1);
    EXPECT_EQ(s.pixel(platform::roundToInt(back.rightScreenX), platform::roundToInt(back.screenY)), 1);
}

// Nearer planes are drawn after farther ones: an enemy on plane 1 covers part of the
// dot of the plane-2 cell just behind it.
TEST(RendererFrame, NearerPlanesCoverFartherOnes) {
    Scene s;
    s.blank();
    s.code(3, 3, 1) = board::code::enemy;  // left centre about (139.5, 154)
    s.code(3, 3, 2) = 11;                 // left centre about (142.3, 156.9)
    const camera::CellProjection far = s.at(3, 3, 2);
    const int fx = platform::roundToInt(far.leftScreenX);
    const int fy = platform::roundToInt(far.screenY);
    // The overlap depends on these positions. The enemy covers rows 151 to 157 and the dot rows
    // 156 to 158, so only the dot's last row stays visible.
    ASSERT_EQ(fx, 142);
    ASSERT_EQ(fy, 157);
    testing_support::drawFrame(s.g);
    EXPECT_EQ(s.pixel(fx, fy), 14);      // inside the enemy's square
    EXPECT_EQ(s.pixel(fx, fy + 1), 11);  // the dot's bottom row, below the square
}

// One cell and one frame: the code before, the two timer flags, and the code expected afterwards.
// trailExpired governs trails, enemyStepRan governs explosions.
struct EffectCase {
    int X, Y, Z;
    std::int16_t before;
    bool trailExpired;
    bool enemyStepRan;
    std::int16_t after;
    // GoogleTest finds this function through the argument's type and uses it to describe a
    // parameter in its output.
    friend void PrintTo(const EffectCase& c, std::ostream* os) {
        *os << "code " << c.before << " at (" << c.X << "," << c.Y << "," << c.Z << ") expired " << c.trailExpired
            << " step " << c.enemyStepRan << " -> " << c.after;
    }
};

class RendererEffects : public testing::TestWithParam<EffectCase> {};

TEST_P(RendererEffects, RightHalfAppliesTheCodesSideEffect) {
    const EffectCase& c = GetParam();
    Scene s;
    // The rest of the lattice keeps its reset contents, so the effect is tested within a normally
    // filled frame.
    s.code(c.X, c.Y, c.Z) = c.before;
    s.g.play.timers.trailExpired = c.trailExpired;
    s.g.play.timers.enemyStepRan = c.enemyStepRan;
    testing_support::drawFrame(s.g);
    EXPECT_EQ(s.code(c.X, c.Y, c.Z), c.after);
}

// An expired trail (24) takes its plane's colour: 15 on plane 1, 7 on plane 4. An explosion moves
// one stage per frame, 26 to 27 and so on, and after 30 also takes the plane's colour, such as 9
// on plane 5. Rows with only the other flag set show that neither flag triggers the other's
// effect. The three rows after the marker case change column, row or plane alone, so all three
// must match for 18. The last five codes stay as they are with both flags set.
INSTANTIATE_TEST_SUITE_P(
    Renderer, RendererEffects,
    testing::Values(EffectCase{3, 2, 1, 24, true, false, 15}, EffectCase{3, 3, 4, 24, true, true, 7},
                    EffectCase{3, 2, 1, 24, false, true, 24}, EffectCase{2, 2, 5, 26, false, true, 27},
                    EffectCase{2, 2, 5, 27, false, true, 28}, EffectCase{2, 2, 5, 28, false, true, 29},
                    EffectCase{2, 2, 5, 29, false, true, 30}, EffectCase{2, 2, 5, 29, true, false, 29},
                    EffectCase{2, 2, 5, 30, false, true, 9}, EffectCase{2, 2, 5, 30, true, false, 30},
                    // The back plane of the player's column (player at 3, 2) gets the marker back.
                    EffectCase{3, 2, 8, 30, false, true, 18}, EffectCase{4, 2, 8, 30, false, true, 1},
                    EffectCase{3, 3, 8, 30, false, true, 1}, EffectCase{3, 2, 7, 30, false, true, 8},
                    EffectCase{3, 2, 1, 16, true, true, 16}, EffectCase{3, 2, 8, 18, true, true, 18},
                    EffectCase{3, 6, 1, 17, true, true, 17}, EffectCase{4, 4, 4, 50, true, true, 50},
                    EffectCase{4, 4, 4, 7, true, true, 7}));

// RiftFudge -100 spreads the halves 509.76 pixels apart at plane 1, so a cell can be in one
// half only: the left half alone never ages a trail or an explosion.
TEST(RendererEffectsHalf, OnlyTheRightHalfAges) {
    struct Case {
        float shift;
        bool leftIn, rightIn;
    };
    // Both centres are on screen only while the left one lies between 0 and 640 - 509.76 = 130.24.
    // The shift moves both together: 100 pushes the right one past 640, and -50 pulls the left one
    // below 0.
    const Case cases[] = {{100.0f, true, false}, {-50.0f, false, true}};
    for (const Case& c : cases) {
        for (std::int16_t before : {std::int16_t{24}, std::int16_t{27}}) {
            SCOPED_TRACE(std::to_string(c.shift) + " code " + std::to_string(before));
            Scene s;
            s.g.stereo.RiftFudge = -100;
            s.g.stereo.pictureShiftX = c.shift;
            const camera::CellProjection p = s.at(3, 2, 1);
            // Confirms that the cell really is in the intended half alone; otherwise the ageing
            // check would prove nothing.
            ASSERT_EQ(camera::inLeftHalf(p.leftScreenX), c.leftIn);
            ASSERT_EQ(camera::inRightHalf(p.rightScreenX), c.rightIn);
            s.code(3, 2, 1) = before;
            // With both timers ready, the half is the only thing that can hold the ageing back.
            s.g.play.timers.trailExpired = true;
            s.g.play.timers.enemyStepRan = true;
            testing_support::drawFrame(s.g);
            const std::int16_t aged = before == 24 ? 15 : 28;
            EXPECT_EQ(s.code(3, 2, 1), c.rightIn ? aged : before);
        }
    }
}

TEST(RendererFrame, PlaneOnTheEyesIsSkippedOthersDrawn) {
    for (float zoom : {0.0f, 200.0f}) {
        SCOPED_TRACE(zoom);
        // Planes are 40 apart and counted from 1, so zoom 0 puts the eyes on plane 1 and zoom 200
        // on plane 200 / 40 + 1 = 6.
        const int plane = static_cast<int>(zoom / 40.0f) + 1;
        Scene s;
        s.blank();
        s.g.stereo.Zoom = zoom;
        // The enemy would leave pixels if the plane were drawn, while the explosion and the trail
        // would also change their codes, as both timers are set.
        s.code(3, 2, plane) = board::code::enemy;
        s.code(4, 2, plane) = board::code::explosionLast;
        s.code(3, 3, plane) = board::code::shotTrail;
        s.g.play.timers.trailExpired = true;
        s.g.play.timers.enemyStepRan = true;
        testing_support::drawFrame(s.g);
        EXPECT_EQ(s.litPixels(), 0);
        EXPECT_EQ(s.code(4, 2, plane), board::code::explosionLast);
        EXPECT_EQ(s.code(3, 3, plane), board::code::shotTrail);
        // The next plane back is still drawn.
        s.code(3, 3, plane + 1) = board::code::enemy;
        testing_support::drawFrame(s.g);
        EXPECT_GT(s.litPixels(), 0);
    }
}

TEST(RendererAfterDrawing, FlashEndsWithTheTrail) {
    for (bool expired : {false, true}) {
        Scene s;
        // Plane 4 has colour 7. On plane 1 the colour would be 15, the same as the flash, and the
        // end of the flash could not be seen.
        s.g.play.player.z = 4.0f;
        s.g.colours.playerDotColour = 15;
        s.g.colours.markerDotColour = 15.0f;
        s.g.play.timers.trailExpired = expired;
        play::afterDrawing(s.g.play, s.g.lattice, s.g.colours);
        EXPECT_EQ(s.g.colours.playerDotColour, expired ? 7 : 15);
        // The marker returns to 1, the colour of the back plane. Before expiry both dots keep 15,
        // and flashColour is unchanged in either case.
        EXPECT_EQ(s.g.colours.markerDotColour, expired ? 1.0f : 15.0f);
        EXPECT_EQ(s.g.colours.flashColour, 15);
    }
}

TEST(RendererAfterDrawing, GuardPutsThePlayerBackIntoAnEmptyCell) {
    struct Case {
        std::int16_t before, after;
    };
    // Codes 0, 7 and 15 count as empty and are replaced by the player's 16. The trail, the
    // explosion stages and 50 stay, so the guard does not wipe out what occupies the cell.
    const Case cases[] = {{7, 16}, {0, 16}, {15, 16}, {16, 16}, {26, 26}, {30, 30}, {50, 50}, {24, 24}};
    for (const Case& c : cases) {
        Scene s;
        // A position away from the start with three different coordinates shows that the guard
        // uses the player's current cell and does not mix up the axes.
        s.g.play.player = {5.0f, 4.0f, 6.0f};
        s.code(5, 4, 6) = c.before;
        play::afterDrawing(s.g.play, s.g.lattice, s.g.colours);
        EXPECT_EQ(s.code(5, 4, 6), c.after) << c.before;
        EXPECT_EQ(s.code(3, 2, 1), 15);  // the default start cell is not touched
    }
}

TEST(RendererColours, ResetFromDepthColours) {
    Scene s;
    // The scene's constructor has already reset the colours, so they are overwritten first;
    // otherwise the checks would pass even if the call did nothing.
    s.g.colours = {3, 4, 5.0f};
    board::resetRendererColours(s.g.colours, s.g.lattice);
    EXPECT_EQ(s.g.colours.flashColour, 15);
    // 15 is the colour of plane 1 and 1 that of plane 8, matching the codes that expired trails
    // and explosions fall back to.
    EXPECT_EQ(s.g.colours.playerDotColour, 15);
    EXPECT_EQ(s.g.colours.markerDotColour, 1.0f);
}

}  // namespace
