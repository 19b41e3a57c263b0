// Drawing services: pixel rounding, colour clamp, clipping, line forms, ellipse pixels,
// and the page semantics of set screen, clear, copy and flip.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "machine/graphics.hpp"
#include "machine/text.hpp"

namespace {

using platform::LineForm;
using platform::ScreenMode;

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// GoogleTest builds a new fixture for each test, so pixels, cursor and error flag never carry over
// from one test to the next. rtPtr has to stay declared before rt, because members are initialised
// in declaration order and rt is bound to what rtPtr owns.
struct GraphicsTest : ::testing::Test {
    std::unique_ptr<platform::Runtime> rtPtr = std::make_unique<platform::Runtime>();
    platform::Runtime& rt = *rtPtr;

    const platform::Page& page(int n) const { return rt.screen.pages[static_cast<std::size_t>(n)]; }
    // Pixels are stored row by row, so (3, 1) is index 643 on a screen 640 wide. Nothing checks
    // the range, so a caller must pass coordinates that lie on the screen.
    int at(int x, int y, int n = 0) const {
        return page(n).pixels[static_cast<std::size_t>(y * platform::kScreenWidth + x)];
    }
    // Collects every pixel that is not colour 0. Being a set, it compares equal whatever the
    // drawing order and however often a pixel was hit, but anything drawn in colour 0 is invisible
    // to it.
    std::set<std::pair<int, int>> lit(int n = 0) const {
        std::set<std::pair<int, int>> s;
        for (int y = 0; y < platform::kScreenHeight; ++y)
            for (int x = 0; x < platform::kScreenWidth; ++x)
                if (at(x, y, n) != 0) s.insert({x, y});
        return s;
    }
    // The lit pixels of rows cy-r..cy+r, columns cx-r..cx+r, as text; rows with nothing lit
    // are left out.
    std::vector<std::string> art(int cx, int cy, int r) const {
        std::vector<std::string> rows;
        // The whole square must lie on the screen, since at() does not check its arguments. The
        // tests use centre 50 with radii up to 7, well inside.
        for (int y = cy - r; y <= cy + r; ++y) {
            std::string row;
            for (int x = cx - r; x <= cx + r; ++x) row += at(x, y) != 0 ? '#' : '.';
            // A flat ellipse fills only some of the 2r+1 rows: radius 4 at aspect 0.25 leaves 3 of
            // 9. Dropping the blank ones keeps the expected pictures short, at the price of not
            // recording where the gaps were.
            if (row.find('#') != std::string::npos) rows.push_back(row);
        }
        return rows;
    }
};

// The classic error-accumulating Bresenham loop over the whole, unclipped line, with a
// half rounded away from the start point; pixels off the screen are dropped.
std::set<std::pair<int, int>> referenceLine(int x0, int y0, int x1, int y1) {
    std::set<std::pair<int, int>> s;
    const int dx = std::abs(x1 - x0), dy = std::abs(y1 - y0);
    const int sx = x1 < x0 ? -1 : 1, sy = y1 < y0 ? -1 : 1;
    const bool xMajor = dx >= dy;
    const int n = xMajor ? dx : dy, d = xMajor ? dy : dx;
    int x = x0, y = y0;
    // Starting at n is what sends a half away from the start point. For (0,0)-(4,2), n is 4 and d
    // is 2: err goes 4, 8 and wraps to 0 with a step in y, so the pixels are (0,0), (1,1), (2,1),
    // (3,2), (4,2). Walked from the other end, the same segment gives (3,1) and (1,0) instead of
    // (3,2) and (1,1).
    int err = n;  // 2 * i * d + n - 2 * n * k, kept in 0 .. 2n - 1
    // Both ends count, so n + 1 pixels are visited. A single point has n = 0 and still gets its
    // one pixel, because the insert comes before the step.
    for (int i = 0; i <= n; ++i) {
        // Only the insert is skipped off the screen; the error term goes on counting. A line
        // clipped by restarting at the screen edge with a fresh error term could differ from this
        // by a pixel here and there.
        if (x >= 0 && x < 640 && y >= 0 && y < 350) s.insert({x, y});
        err += 2 * d;
        if (xMajor) x += sx; else y += sy;
        // One subtraction is enough: d is at most n, so adding 2d to a value below 2n stays below
        // 4n.
        if (err >= 2 * n) {
            err -= 2 * n;
            if (xMajor) y += sy; else x += sx;
        }
    }
    return s;
}

TEST_F(GraphicsTest, PixelRoundsToNearestWithTiesToEven) {
    struct Case { float x, y; int px, py; };
    // The ties go to the even neighbour, so 2.5 falls to 2 while 3.5 rises to 4. The last two
    // cases are the outermost ones: -0.5 still rounds to 0, and 639.4 and 349.4 still land on the
    // last column and row.
    const Case cases[] = {
        {2.5f, 10.0f, 2, 10}, {3.5f, 10.0f, 4, 10}, {10.49f, 3.5f, 10, 4},
        {10.51f, 2.5f, 11, 2}, {-0.5f, -0.5f, 0, 0}, {639.4f, 349.4f, 639, 349},
    };
    for (const Case& c : cases) {
        platform::clearScreen(rt);
        platform::pset(rt, c.x, c.y, 9);
        const std::set<std::pair<int, int>> expected = {{c.px, c.py}};
        EXPECT_EQ(lit(), expected) << c.x << ", " << c.y;
    }
}

TEST_F(GraphicsTest, OffScreenHugeAndNaNPointsAreIgnored) {
    // -0.51 rounds to -1, and 639.5 is a tie that goes to the even 640, so both just miss the
    // screen. NaN needs its own refusal: rounded to 0, as RoundToInt pins below, it would light
    // (0, 10) and (10, 0).
    const float bad[] = {-0.51f, 639.5f, 640.0f, -1e9f, 1e30f, kInf, -kInf, kNaN};
    for (float v : bad) {
        platform::pset(rt, v, 10.0f, 15);
        platform::pset(rt, 10.0f, v, 15);
    }
    platform::pset(rt, 10.0f, 349.5f, 15);  // rounds to 350
    EXPECT_TRUE(lit().empty());
}

TEST_F(GraphicsTest, ColourAbove15DrawsAs15AndNegativeAs0) {
    // 16 tells a clamp from a mask: its low four bits are 0, which would leave the pixel dark.
    // Likewise 30 would come out as 14, whereas 255 gives 15 either way.
    platform::pset(rt, 1, 1, 16);
    platform::pset(rt, 2, 1, 255);
    platform::pset(rt, 3, 1, 7);
    platform::line(rt, 0, 5, 9, 5, 30);
    platform::line(rt, 0, 7, 3, 9, 99, LineForm::box);
    platform::line(rt, 0, 11, 3, 12, 20, LineForm::filledBox);
    platform::ellipse(rt, 50, 50, 4, 26);
    EXPECT_EQ(at(1, 1), 15);
    EXPECT_EQ(at(2, 1), 15);
    EXPECT_EQ(at(3, 1), 7);
    EXPECT_EQ(at(9, 5), 15);
    EXPECT_EQ(at(3, 9), 15);
    EXPECT_EQ(at(2, 12), 15);
    // The rightmost pixel of the ellipse, centre 50 plus radius 4.
    EXPECT_EQ(at(54, 50), 15);
    // This pixel was 15 a moment ago, so reading 0 shows that a negative colour is drawn as black
    // and not skipped.
    platform::pset(rt, 1, 1, -3);
    EXPECT_EQ(at(1, 1), 0);
}

TEST_F(GraphicsTest, LineMatchesBresenhamAndClipsExactly) {
    struct Case { int x0, y0, x1, y1; };
    // The first two cases are one segment in both directions. They light different pixels because
    // ties lean away from the start, so an implementation that swaps the ends to simplify its loop
    // fails here.
    const Case cases[] = {
        {0, 0, 4, 2}, {4, 2, 0, 0}, {10, 10, 10, 10}, {5, 20, 5, 3}, {3, 7, 12, 7},
        {100, 100, 104, 109},                         // a triangle edge of the player
        {-300, -50, 900, 500}, {700, 10, -20, 340},   // through the screen, both ends off
        {-1500, 2000, 2000, -1500}, {320, -1000, 321, 1000}, {-5, 360, 650, -10},
        {0, 0, 639, 349}, {639, 0, 0, 349}, {-100, -100, -1, 400},  // last: misses
    };
    for (const Case& c : cases) {
        platform::clearScreen(rt);
        platform::line(rt, static_cast<float>(c.x0), static_cast<float>(c.y0),
                       static_cast<float>(c.x1), static_cast<float>(c.y1), 12);
        EXPECT_EQ(lit(), referenceLine(c.x0, c.y0, c.x1, c.y1))
            << c.x0 << "," << c.y0 << " - " << c.x1 << "," << c.y1;
    }
}

// referenceLine is no help at these distances: with n near 1e9 its int error term would overflow,
// and it would walk every pixel. The expected sets are therefore written out by hand.
TEST_F(GraphicsTest, FarAndNonFiniteLinesAreHarmless) {
    platform::line(rt, 100, 100, 1e9f, 100, 3);  // clipped at the right edge
    std::set<std::pair<int, int>> row;
    for (int x = 100; x < 640; ++x) row.insert({x, 100});
    EXPECT_EQ(lit(), row);

    platform::clearScreen(rt);
    platform::line(rt, 100, 100, 1e9f, 1e9f, 3);
    // The slope is exactly 1, so the line leaves through the bottom edge at (349, 349), long
    // before the right one.
    std::set<std::pair<int, int>> diagonal;
    for (int i = 100; i < 350; ++i) diagonal.insert({i, i});
    EXPECT_EQ(lit(), diagonal);

    platform::clearScreen(rt);
    platform::line(rt, 10, 10, 1e9f, -1e9f, 3);
    platform::line(rt, -1e12f, 5, 1e12f, 5, 3);
    platform::line(rt, -1e30f, 5, 1e30f, 5, 3);
    platform::line(rt, kInf, -kInf, 10, 10, 3);
    platform::line(rt, kNaN, 10, 20, 20, 3);
    platform::line(rt, 1e9f, 1e9f, 2e9f, 2e9f, 3);
    platform::line(rt, -kInf, -kInf, kInf, kInf, 3, LineForm::box);
    platform::line(rt, 5, kNaN, 20, 20, 3, LineForm::filledBox);
    // The batch above mainly has to return. Only two pixels are read back: (10, 10), the on-screen
    // start of its first line, and (320, 5), which lies on both level lines. What the NaN and
    // infinite forms draw is not pinned.
    EXPECT_EQ(at(10, 10), 3);
    EXPECT_EQ(at(320, 5), 3);
}

TEST_F(GraphicsTest, BoxFormsHaveInclusiveCornersInEitherOrder) {
    // The corners come bottom right first. Both are part of the box, so 10..12 by 3..5 makes nine
    // pixels.
    platform::line(rt, 12, 5, 10, 3, 2, LineForm::filledBox);
    std::set<std::pair<int, int>> filled;
    for (int y = 3; y <= 5; ++y)
        for (int x = 10; x <= 12; ++x) filled.insert({x, y});
    EXPECT_EQ(lit(), filled);

    platform::clearScreen(rt);
    platform::line(rt, 14, 13, 10, 10, 2, LineForm::box);
    std::set<std::pair<int, int>> outline;
    for (int x = 10; x <= 14; ++x) outline.insert({x, 10}), outline.insert({x, 13});
    for (int y = 10; y <= 13; ++y) outline.insert({10, y}), outline.insert({14, y});
    EXPECT_EQ(lit(), outline);

    platform::clearScreen(rt);
    platform::line(rt, -1e9f, -kInf, 1e9f, 1e9f, 5, LineForm::filledBox);
    // The filled box reaches past every edge, so clipping must leave exactly the full screen,
    // 224000 pixels.
    EXPECT_EQ(lit().size(), 640u * 350u);
}

TEST_F(GraphicsTest, EllipsePixelsOfTheGameShapesArePinned) {
    // The radius is the longer half-axis. Up to aspect 1 it is horizontal and the vertical one is
    // radius times aspect: 4 at 0.25 gives 1, hence three rows. Above 1 it is vertical and the
    // horizontal one is divided down.
    struct Case { int radius; float aspect; std::vector<std::string> rows; };
    const Case cases[] = {
        {4, 0.25f, {".#######.", "#.......#", ".#######."}},  // the shadow
        {3, platform::kDefaultAspect, {"..###..", ".#...#.", "#.....#", ".#...#.", "..###.."}},
        {4, platform::kDefaultAspect,
         {"..#####..", ".#.....#.", "#.......#", "#.......#", "#.......#", ".#.....#.",
          "..#####.."}},
        {5, platform::kDefaultAspect,
         {"...#####...", "..#.....#..", ".#.......#.", "#.........#", "#.........#",
          "#.........#", ".#.......#.", "..#.....#..", "...#####..."}},
        {6, platform::kDefaultAspect,
         {"....#####....", "..##.....##..", ".#.........#.", "#...........#", "#...........#",
          "#...........#", ".#.........#.", "..##.....##..", "....#####...."}},
        {7, platform::kDefaultAspect,
         {"....#######....", "...#.......#...", ".##.........##.", ".#...........#.",
          "#.............#", "#.............#", "#.............#", ".#...........#.",
          ".##.........##.", "...#.......#...", "....#######...."}},
        {0, platform::kDefaultAspect, {"#"}},
        {5, 2.0f,  // vertical radius 5, horizontal round(2.5) = 2
         {".....#.....", "....#.#....", "...#...#...", "...#...#...", "...#...#...",
          "...#...#...", "...#...#...", "...#...#...", "...#...#...", "....#.#....",
          ".....#....."}},
    };
    for (const Case& c : cases) {
        platform::clearScreen(rt);
        // Both coordinates round to 50, so the picture must be centred there and symmetric; a
        // fractional centre must not skew the outline.
        platform::ellipse(rt, 50.4f, 49.6f, c.radius, 4, c.aspect);
        EXPECT_EQ(art(50, 50, c.radius), c.rows) << "radius " << c.radius << " aspect " << c.aspect;
        // Nothing outside the bounding square.
        std::size_t inside = 0;
        // The rows left out of art() hold no lit pixel, so this counts everything lit in the
        // square. An equal total from lit() means that nothing strayed outside.
        for (const std::string& row : art(50, 50, c.radius))
            for (char ch : row) inside += ch == '#';
        EXPECT_EQ(lit().size(), inside);
    }
}

TEST_F(GraphicsTest, EllipsesAreClippedAndFarCentresHarmless) {
    platform::ellipse(rt, 1e9f, 10, 7, 6);
    platform::ellipse(rt, kNaN, 10, 7, 6);
    platform::ellipse(rt, 10, -kInf, 7, 6);
    platform::ellipse(rt, 200, 100, -3, 6);  // negative radius: nothing
    platform::ellipse(rt, 200, 100, 1 << 20, 6);  // beyond the largest radius: nothing
    // One check covers all five calls, so a stray pixel from any of them fails here.
    EXPECT_TRUE(lit().empty());

    platform::ellipse(rt, 0, 0, 7, 6);  // the quarter inside the screen stays
    // These four follow from the radius 7 picture above: half-axes 7 and 5, the top row reaching 3
    // columns either side of the centre, and the next row lit 4 columns out.
    EXPECT_EQ(at(7, 0), 6);
    EXPECT_EQ(at(0, 5), 6);
    EXPECT_EQ(at(4, 4), 6);
    EXPECT_EQ(at(3, 5), 6);

    platform::clearScreen(rt);
    platform::ellipse(rt, 100, 100, 5, 6, kNaN);  // a NaN aspect is the default one
    const auto nanAspect = lit();
    platform::clearScreen(rt);
    platform::ellipse(rt, 100, 100, 5, 6);
    EXPECT_EQ(lit(), nanAspect);
}

TEST_F(GraphicsTest, SetScreenSameModeKeepsPicturesModeChangeClears) {
    // The page arguments are the active page, then the visible one. Drawing goes to page 0 here
    // while page 1 is shown.
    platform::setScreen(rt, ScreenMode::ega, 0, 1);
    platform::pset(rt, 5, 5, 3);
    platform::locate(rt, 4, 7);
    platform::setScreen(rt, ScreenMode::ega, 1, 1);  // same mode: page choice only
    platform::pset(rt, 6, 6, 4);
    EXPECT_EQ(at(5, 5, 0), 3);
    EXPECT_EQ(at(6, 6, 1), 4);
    EXPECT_EQ(at(6, 6, 0), 0);
    EXPECT_EQ(rt.screen.activePage, 1);
    EXPECT_EQ(rt.screen.cursorRow, 4);

    platform::setScreen(rt, ScreenMode::text, 0, 0);  // mode change: both cleared
    EXPECT_TRUE(lit(0).empty());
    EXPECT_TRUE(lit(1).empty());
    EXPECT_EQ(rt.screen.cursorRow, 1);
    EXPECT_EQ(rt.screen.cursorCol, 1);

    platform::setScreen(rt, ScreenMode::ega, 2, 0);  // no such page: error 5, unchanged
    EXPECT_EQ(rt.errorFlag, platform::err::illegalFunctionCall);
    // The refused call asked for ega, so finding text still set shows that the page number is
    // checked before the mode is applied.
    EXPECT_EQ(rt.screen.mode, ScreenMode::text);
}

TEST_F(GraphicsTest, ClearTouchesOnlyTheActivePageAndCopyTakesEverything) {
    platform::setScreen(rt, ScreenMode::ega, 1, 0);
    platform::pset(rt, 100, 100, 2);
    platform::print(rt, "B");
    platform::setScreen(rt, ScreenMode::ega, 0, 0);
    platform::pset(rt, 300, 200, 5);
    platform::locate(rt, 10, 10);
    platform::print(rt, "A");
    platform::clearScreen(rt);
    EXPECT_TRUE(lit(0).empty());
    // Clearing has to blank the character cells as well as the pixels, or the dumped text would
    // still show the "A" printed here.
    EXPECT_EQ(platform::rowText(page(0), 10), std::string(80, ' '));
    EXPECT_EQ(rt.screen.cursorRow, 1);
    EXPECT_EQ(rt.screen.cursorCol, 1);
    EXPECT_EQ(at(100, 100, 1), 2);

    // Source first, then destination. Page 0 was just cleared, so whatever the checks below find
    // on it came from page 1: pixels, characters and cell colours.
    platform::copyPage(rt, 1, 0);
    EXPECT_EQ(at(100, 100, 0), 2);
    EXPECT_EQ(platform::rowText(page(0), 1).substr(0, 2), "B ");
    EXPECT_EQ(platform::cellColour(page(0), 1, 1), rt.screen.textColour);
    EXPECT_EQ(lit(0), lit(1));
}

// A flip shows the page just drawn and hands over the other one, contents untouched;
// showing the active page keeps drawing on it.
TEST_F(GraphicsTest, FlipShowsTheDrawnPageAndDrawsOnTheOther) {
    platform::setScreen(rt, ScreenMode::ega, 0, 1);
    platform::pset(rt, 10, 10, 3);
    platform::flipPages(rt);
    EXPECT_EQ(rt.screen.visiblePage, 0);
    EXPECT_EQ(rt.screen.activePage, 1);
    platform::pset(rt, 20, 20, 4);
    EXPECT_EQ(at(20, 20, 0), 0);
    // Page 1 must not have received a copy of page 0's picture: flipping changes only the two page
    // numbers.
    EXPECT_EQ(at(10, 10, 1), 0);
    platform::flipPages(rt);
    EXPECT_EQ(rt.screen.visiblePage, 1);
    EXPECT_EQ(rt.screen.activePage, 0);
    EXPECT_EQ(lit(0), (std::set<std::pair<int, int>>{{10, 10}}));
    EXPECT_EQ(lit(1), (std::set<std::pair<int, int>>{{20, 20}}));

    platform::showActivePage(rt);
    EXPECT_EQ(rt.screen.visiblePage, 0);
    EXPECT_EQ(rt.screen.activePage, 0);
    EXPECT_EQ(lit(0), (std::set<std::pair<int, int>>{{10, 10}}));
}

// The host presents only when the change count moved: every service that changes a page or
// which page is shown moves it, whichever page it draws on.
TEST_F(GraphicsTest, EveryPageServiceMovesTheChangeCount) {
    using Draw = void (*)(platform::Runtime&);
    const std::pair<const char*, Draw> services[] = {
        {"pset", [](platform::Runtime& r) { platform::pset(r, 10.0f, 10.0f, 3); }},
        {"dot", [](platform::Runtime& r) { platform::dot3x3(r, 100.0f, 100.0f, 3); }},
        {"dot at an edge", [](platform::Runtime& r) { platform::dot3x3(r, 0.0f, 0.0f, 3); }},
        {"line", [](platform::Runtime& r) { platform::line(r, 0.0f, 0.0f, 5.0f, 5.0f, 3); }},
        {"box", [](platform::Runtime& r) { platform::line(r, 0.0f, 0.0f, 5.0f, 5.0f, 3, LineForm::box); }},
        {"ellipse", [](platform::Runtime& r) { platform::ellipse(r, 50.0f, 50.0f, 5, 3); }},
        {"print", [](platform::Runtime& r) { platform::print(r, "A"); }},
        {"clear", [](platform::Runtime& r) { platform::clearScreen(r); }},
        {"copy", [](platform::Runtime& r) { platform::copyPage(r, 0, 1); }},
        {"page flip", [](platform::Runtime& r) { platform::setScreen(r, ScreenMode::ega, 1, 0); }},
        {"flip", [](platform::Runtime& r) { platform::flipPages(r); }},
        {"show the active page", [](platform::Runtime& r) { platform::showActivePage(r); }},
    };
    // The services run in turn on one runtime, so page choices carry over. The "page flip" entry
    // repeats the pair set here, and the count must move even so.
    platform::setScreen(rt, ScreenMode::ega, 1, 0);  // drawing on the page not shown counts too
    for (const auto& [name, draw] : services) {
        SCOPED_TRACE(name);
        const std::uint32_t before = rt.screen.changes;
        draw(rt);
        // Only a difference is asked for: how far the count moves is left open, and being unsigned
        // it may wrap.
        EXPECT_NE(rt.screen.changes, before);
    }
    // Reading the screen does not.
    const std::uint32_t before = rt.screen.changes;
    (void)platform::pageText(page(0));
    platform::locate(rt, 3, 3);
    EXPECT_EQ(rt.screen.changes, before);
}

TEST(RoundToInt, TiesToEvenAndSaturates) {
    EXPECT_EQ(platform::roundToInt(2.5f), 2);
    EXPECT_EQ(platform::roundToInt(3.5f), 4);
    EXPECT_EQ(platform::roundToInt(-2.5f), -2);
    // Converting a float outside int's range is undefined in C++, so huge values and infinities
    // have to be clamped before the cast.
    EXPECT_EQ(platform::roundToInt(1e20f), std::numeric_limits<int>::max());
    EXPECT_EQ(platform::roundToInt(-kInf), std::numeric_limits<int>::min());
    EXPECT_EQ(platform::roundToInt(kNaN), 0);
}

}  // namespace
