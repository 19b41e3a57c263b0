// The frame's plan and the shapes' stamps: the same pixels as drawing every cell's shape on
// its own, for eight tunings (presets, zooms that put the eyes on a plane or behind it,
// half-pixel and edge-crossing shifts, camera moves), the player shown and dying, over a
// cleared page and over one already full of colours, drawn twice each and in turn, so plans
// are made, kept and made again.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <utility>

#include "machine/graphics.hpp"
#include "test_host.hpp"
#include "render/dot_plan.hpp"
#include "render/renderer.hpp"
#include "render/shape_stamps.hpp"

namespace {

constexpr int kW = platform::kScreenWidth;
constexpr int kH = platform::kScreenHeight;

struct Setting {
    const char* what;
    camera::HeadsetKind preset;
    bool tuned;
    camera::Tuning tuning;
    float cameraX, cameraY;
};

const Setting kSettings[] = {
    {"plain preset", camera::HeadsetKind::other, false, {}, 0.0f, 0.0f},
    {"VFX-1 preset", camera::HeadsetKind::forteVfx1, false, {}, 0.0f, 0.0f},
    {"DK1 preset, camera moved", camera::HeadsetKind::oculusDk1, false, {}, 4.0f, -2.0f},
    {"eyes on plane 2", camera::HeadsetKind::other, true, {40.0f, -4.0f, 0, 0.0f, 0.0f, 0.0f}, 0.0f, 0.0f},
    {"eyes inside the lattice", camera::HeadsetKind::other, true, {200.0f, -4.0f, 0, 0.0f, 0.0f, 0.0f}, 2.0f, 2.0f},
    {"half-pixel shifts", camera::HeadsetKind::other, true, {-250.0f, -4.0f, 0, 0.5f, 0.5f, 0.0f}, 0.0f, 0.0f},
    {"across the middle and the top", camera::HeadsetKind::other, true, {-250.0f, -10.0f, 6, 96.0f, -40.0f, 12.0f}, -6.0f, 0.0f},
    {"far and wide", camera::HeadsetKind::other, true, {-1000.0f, 12.0f, -14, -64.0f, 35.0f, -8.0f}, 0.0f, -4.0f},
};

// The frame drawn without a plan: every cell's shape where its centre passes its half's test.
void drawEveryShape(testing_support::RenderWorld& g, bool playerShown) {
    for (int Z = board::kDepths; Z >= 1; --Z) {
        camera::PlaneProjection p;
        camera::projectPlane(g.stereo, g.screen, g.lattice, Z, p);
        if (!p.defined) continue;
        for (int Y = 1; Y <= board::kRows; ++Y) {
            for (int X = 1; X <= board::kColumns; ++X) {
                const std::int16_t code = g.lattice.cells[X][Y][Z].code;
                if (camera::inLeftHalf(p.leftScreenX[X]))
                    render::drawShape(g.rt, g.colours, playerShown, code, p.leftScreenX[X], p.screenY[Y]);
                if (camera::inRightHalf(p.rightScreenX[X]))
                    render::drawShape(g.rt, g.colours, playerShown, code, p.rightScreenX[X], p.screenY[Y]);
            }
        }
    }
}

// A page already full of colours (0 among them), so a pixel drawn in any colour shows.
void fillWithColours(platform::Page& page) {
    static const std::unique_ptr<const platform::Page> colours = [] {
        auto p = std::make_unique<platform::Page>();
        for (std::size_t i = 0; i < p->pixels.size(); ++i) p->pixels[i] = static_cast<std::uint8_t>((i * 7 + i / kW) % 17 % 16);
        return p;
    }();
    page.pixels = colours->pixels;
}

TEST(DotPlan, DrawsTheSamePixelsForEveryTuning) {
    testing_support::WorldFixture<testing_support::RenderWorld> f;
    testing_support::RenderWorld& g = f.g();
    platform::setScreen(g.rt, platform::ScreenMode::ega, 0, 1);
    board::resetLattice(g.lattice);
    board::resetRendererColours(g.colours, g.lattice);
    // Every kind of cell somewhere: depth colours, the hidden floor, odd colours, the shapes.
    board::Lattice& l = g.lattice;
    l.cells[3][2][1].code = board::code::player;
    l.cells[3][6][1].code = board::code::shadow;
    l.cells[4][6][7].code = board::code::shadow;
    l.cells[3][2][8].code = board::code::aimMarker;
    l.cells[1][1][8].code = board::code::enemy;
    l.cells[6][6][1].code = board::code::enemy;
    l.cells[2][3][3].code = board::code::enemy;
    l.cells[5][3][4].code = board::code::shotTrail;
    l.cells[5][4][4].code = board::code::shotTrail;
    for (int i = 0; i <= board::code::explosionLast - board::code::explosionFirst; ++i) {
        l.cells[1 + i][5 - i][2 + i].code = static_cast<std::int16_t>(board::code::explosionFirst + i);
        l.cells[2 + i][1][1].code = static_cast<std::int16_t>(board::code::explosionFirst + i);
    }
    l.cells[6][1][3].code = -3;
    l.cells[6][2][3].code = 15;
    l.cells[1][5][6].code = 19;
    l.cells[2][5][6].code = 23;
    l.cells[3][5][6].code = 31;
    l.cells[4][5][6].code = 99;
    g.colours.flashColour = 12;
    g.colours.playerDotColour = 21;
    g.colours.markerDotColour = 6.5f;
    auto planned = std::make_unique<platform::Page>();
    int odd = 0, noPixels = 0, stamped = 0, careful = 0, undefined = 0;
    for (int round = 0; round < 2; ++round) {
        for (const Setting& s : kSettings) {
            SCOPED_TRACE(s.what);
            camera::applyStereoPresets(g.stereo, g.screen, s.preset);
            if (s.tuned) {
                ASSERT_TRUE(camera::applyTuning(g.stereo, g.screen, s.tuning));
            }
            camera::moveCamera(g.stereo, s.cameraX, s.cameraY);
            camera::updateEyes(g.stereo);
            for (int twice = 0; twice < 4; ++twice) {
                const bool playerShown = twice % 2 == 0;
                const bool full = twice >= 2;
                SCOPED_TRACE(playerShown ? "player shown" : "player dying");
                SCOPED_TRACE(full ? "over colours" : "over a cleared page");
                platform::clearScreen(g.rt);
                if (full) fillWithColours(g.rt.screen.pages[0]);
                render::drawFrame(g.rt, g.dotPlan, g.lattice, g.colours, g.stereo, g.screen, playerShown);
                *planned = g.rt.screen.pages[0];
                platform::clearScreen(g.rt);
                if (full) fillWithColours(g.rt.screen.pages[0]);
                drawEveryShape(g, playerShown);
                const platform::Page& expected = g.rt.screen.pages[0];
                EXPECT_EQ(std::memcmp(planned->pixels.data(), expected.pixels.data(), expected.pixels.size()), 0);
            }
            // What the plan holds for this tuning, to see every path is taken.
            render::DotPlan plan;
            render::updateDotPlan(plan, g.stereo, g.screen, g.lattice);
            for (int Z = 1; Z <= board::kDepths; ++Z) undefined += plan.planes[Z].defined ? 0 : 1;
            for (int i = 0; i < plan.count; ++i) {
                const render::DotPlan::Spot& spot = plan.spots[i];
                odd += spot.dot <= render::DotPlan::kFirstOdd;
                noPixels += spot.dot == render::DotPlan::kNoPixels;
                if (l.cells[spot.X][spot.Y][spot.Z].code >= board::code::firstContent) {
                    stamped += spot.centre >= 0;
                    careful += spot.centre == render::DotPlan::kCareful;
                }
            }
        }
    }
    EXPECT_GT(odd, 0);
    EXPECT_GT(noPixels, 0);
    EXPECT_GT(stamped, 0);
    EXPECT_GT(careful, 0);
    EXPECT_GT(undefined, 0);
}

// A frame's pixels against every shape drawn on its own, over a page full of colours.
void expectPlannedFrameExact(testing_support::RenderWorld& g, platform::Page& planned) {
    fillWithColours(g.rt.screen.pages[0]);
    render::drawFrame(g.rt, g.dotPlan, g.lattice, g.colours, g.stereo, g.screen, true);
    planned = g.rt.screen.pages[0];
    fillWithColours(g.rt.screen.pages[0]);
    drawEveryShape(g, true);
    EXPECT_EQ(std::memcmp(planned.pixels.data(), g.rt.screen.pages[0].pixels.data(), planned.pixels.size()), 0);
}

// The widest shapes (the last explosion ring, 7 pixels about its centre) moved across the
// right and the bottom edge of the page one pixel at a time: the plan stamps them only where
// they fit whole, and every step's frame is exact.
TEST(DotPlan, ShapesAtTheEdgesSweptPixelByPixel) {
    testing_support::WorldFixture<testing_support::RenderWorld> f;
    testing_support::RenderWorld& g = f.g();
    platform::setScreen(g.rt, platform::ScreenMode::ega, 0, 1);
    board::resetLattice(g.lattice);
    board::resetRendererColours(g.colours, g.lattice);
    for (int X = 1; X <= board::kColumns; ++X)
        for (int Y = 1; Y <= board::kRows; ++Y) g.lattice.cells[X][Y][1].code = board::code::explosionLast;
    camera::applyStereoPresets(g.stereo, g.screen, camera::HeadsetKind::other);
    camera::updateEyes(g.stereo);
    const camera::Tuning base = camera::tuningOf(g.stereo);
    camera::PlaneProjection p;
    camera::projectPlane(g.stereo, g.screen, g.lattice, 1, p);
    // The front plane's rightmost centre and lowest centre without a shift.
    const float right = p.rightScreenX[board::kColumns] - base.pictureShiftX;
    const float bottom = p.screenY[board::kRows] - base.pictureShiftY;
    auto planned = std::make_unique<platform::Page>();
    struct Edge {
        const char* what;
        bool across;  // x, else y
        int edge;
    };
    for (const Edge& e : {Edge{"right edge", true, kW}, Edge{"bottom edge", false, kH}}) {
        int stamped = 0, careful = 0;
        for (int at = e.edge - 12; at <= e.edge + 1; ++at) {
            SCOPED_TRACE(testing::Message() << e.what << ", centre at " << at);
            camera::Tuning t = base;
            (e.across ? t.pictureShiftX : t.pictureShiftY) = static_cast<float>(at) - (e.across ? right : bottom);
            ASSERT_TRUE(camera::applyTuning(g.stereo, g.screen, t));
            expectPlannedFrameExact(g, *planned);
            for (int i = 0; i < g.dotPlan.count; ++i) {
                const render::DotPlan::Spot& spot = g.dotPlan.spots[i];
                if (spot.Z != 1 || (e.across ? spot.X != board::kColumns || spot.eye != 1 : spot.Y != board::kRows)) continue;
                (spot.centre >= 0 ? stamped : careful) += 1;
            }
        }
        EXPECT_GT(stamped, 0) << e.what;
        EXPECT_GT(careful, 0) << e.what;
    }
}

// A reset lattice seen through the plain preset.
void plainView(testing_support::RenderWorld& g) {
    board::resetLattice(g.lattice);
    camera::applyStereoPresets(g.stereo, g.screen, camera::HeadsetKind::other);
    camera::updateEyes(g.stereo);
}

bool samePlan(const render::DotPlan& a, const render::DotPlan& b) {
    if (a.count != b.count || a.oddCount != b.oddCount) return false;
    for (int i = 0; i < a.count; ++i) {
        const render::DotPlan::Spot &x = a.spots[i], &y = b.spots[i];
        if (x.dot != y.dot || x.centre != y.centre || x.cell != y.cell || x.X != y.X || x.Y != y.Y || x.Z != y.Z ||
            x.eye != y.eye)
            return false;
    }
    for (int i = 0; i < a.oddCount; ++i)
        if (std::memcmp(a.odd[i], b.odd[i], sizeof a.odd[i]) != 0) return false;
    return true;
}

// The plan kept from frame to frame is the plan made afresh after every tuning key, each
// pressed a few times in turn, the vertical and horizontal ones included.
TEST(DotPlan, AKeptPlanIsAFreshOneAfterEveryTuningKey) {
    testing_support::WorldFixture<testing_support::RenderWorld> f;
    testing_support::RenderWorld& g = f.g();
    plainView(g);
    struct TuningKey {
        const char* what;
        void (*press)(camera::Stereo&, const camera::ScreenConstants&);
    };
    const TuningKey keys[] = {
        {"zoom in", [](camera::Stereo& s, const camera::ScreenConstants&) { camera::zoomIn(s); }},
        {"zoom out", [](camera::Stereo& s, const camera::ScreenConstants&) { camera::zoomOut(s); }},
        {"spacing down", [](camera::Stereo& s, const camera::ScreenConstants&) { camera::spacingDown(s); }},
        {"spacing up", [](camera::Stereo& s, const camera::ScreenConstants&) { camera::spacingUp(s); }},
        {"balance in", [](camera::Stereo& s, const camera::ScreenConstants&) { static_cast<void>(camera::fudgeIn(s)); }},
        {"balance out", [](camera::Stereo& s, const camera::ScreenConstants&) { static_cast<void>(camera::fudgeOut(s)); }},
        {"picture left", [](camera::Stereo& s, const camera::ScreenConstants& c) { static_cast<void>(camera::shiftLeft(s, c)); }},
        {"picture right", [](camera::Stereo& s, const camera::ScreenConstants& c) { static_cast<void>(camera::shiftRight(s, c)); }},
        {"picture up", [](camera::Stereo& s, const camera::ScreenConstants&) { camera::shiftUp(s); }},
        {"picture down", [](camera::Stereo& s, const camera::ScreenConstants&) { camera::shiftDown(s); }},
    };
    auto fresh = std::make_unique<render::DotPlan>();
    render::updateDotPlan(g.dotPlan, g.stereo, g.screen, g.lattice);
    for (const TuningKey& k : keys) {
        for (int press = 0; press < 3; ++press) {
            SCOPED_TRACE(testing::Message() << k.what << ", press " << press + 1);
            k.press(g.stereo, g.screen);
            camera::updateEyes(g.stereo);
            render::updateDotPlan(g.dotPlan, g.stereo, g.screen, g.lattice);
            *fresh = render::DotPlan{};
            render::updateDotPlan(*fresh, g.stereo, g.screen, g.lattice);
            EXPECT_TRUE(samePlan(g.dotPlan, *fresh));
        }
    }
}

// Every code's stamp, put down the way the frame puts it, next to drawShape at the same
// centre: the page's own colours under it, the player's and marker's colours set.
void stampAt(platform::Page& page, const render::Stamp& stamp, int x, int y, const board::RendererColours& colours) {
    const auto colourOf = [&](std::uint8_t c) {
        if (c == render::kPlayerColour) return platform::detail::clampColour(colours.playerDotColour);
        if (c == render::kMarkerColour) return platform::detail::clampColour(render::markerColour(colours));
        return c;
    };
    const render::StampStore* store = stamp.stores;
    for (int k = 0; k < render::Stamp::kWidths; ++k) {
        for (int i = 0; i < stamp.count[k]; ++i, ++store) {
            const std::uint8_t c = colourOf(store->colour);
            for (int n = 0; n < 8 >> k; ++n) page.pixels[static_cast<std::size_t>(y * kW + x + store->offset + n)] = c;
        }
    }
}

TEST(ShapeStamps, AreTheShapesDrawShapeDrawsAtAPlainCentre) {
    testing_support::WorldFixture<testing_support::RenderWorld> f;
    testing_support::RenderWorld& g = f.g();
    platform::setScreen(g.rt, platform::ScreenMode::ega, 0, 1);
    const render::ShapeStamps& stamps = render::shapeStamps();
    // The game's shapes are all recorded, and reach no farther than the biggest ring.
    for (const std::int16_t c : {board::code::player, board::code::shadow, board::code::aimMarker, board::code::enemy,
                                 board::code::explosionFirst, board::code::explosionLast}) {
        EXPECT_NE(render::stampOf(stamps, true, c), nullptr) << c;
        EXPECT_NE(render::stampOf(stamps, false, c), nullptr) << c;
    }
    EXPECT_EQ(stamps.left, 7);
    EXPECT_EQ(stamps.right, 7);
    EXPECT_EQ(stamps.up, 5);
    EXPECT_EQ(stamps.down, 5);
    // Centres off their pixel (up to just short of a half), and pixels where the stamps just
    // fit the page.
    struct Centre {
        float dx, dy;
        int x, y;
    };
    const Centre centres[] = {{0.0f, 0.0f, 100, 100},
                              {0.3f, -0.2f, 321, 174},
                              {-0.4899f, 0.4899f, 500, 300},
                              {0.49998f, -0.49998f, 101, 120},
                              {0.25f, 0.125f, stamps.left, stamps.up},
                              {-0.125f, 0.0f, kW - 1 - stamps.right, kH - 1 - stamps.down}};
    const std::int16_t playerColours[] = {9, -3, 40};
    const float markerColours[] = {2.5f, 3.5f, -1.0f};
    auto stamped = std::make_unique<platform::Page>();
    int compared = 0;
    for (int shown = 0; shown < 2; ++shown) {
        for (int c = render::ShapeStamps::kFirst; c <= render::ShapeStamps::kLast; ++c) {
            const auto code = static_cast<std::int16_t>(c);
            const render::Stamp* stamp = render::stampOf(stamps, shown == 1, code);
            if (stamp == nullptr) continue;
            for (const Centre& at : centres) {
                for (int k = 0; k < 3; ++k) {
                    SCOPED_TRACE(testing::Message() << "code " << c << (shown ? " shown" : " dying") << " at "
                                                    << at.x << "," << at.y << " colours " << k);
                    g.colours.playerDotColour = playerColours[k];
                    g.colours.markerDotColour = markerColours[k];
                    fillWithColours(g.rt.screen.pages[0]);
                    render::drawShape(g.rt, g.colours, shown == 1, code, static_cast<float>(at.x) + at.dx,
                                      static_cast<float>(at.y) + at.dy);
                    fillWithColours(*stamped);
                    stampAt(*stamped, *stamp, at.x, at.y, g.colours);
                    EXPECT_EQ(std::memcmp(stamped->pixels.data(), g.rt.screen.pages[0].pixels.data(), stamped->pixels.size()), 0);
                    ++compared;
                }
            }
        }
    }
    EXPECT_GT(compared, 0);
}

}  // namespace

// Besides the tuning, the plan follows the screen's constants and the lattice's coordinates
// it projects: each moved in turn, the kept plan is remade and is a fresh one; with nothing
// moved it is kept (the same plan, not made again).
TEST(DotPlan, KeptUntilTheScreenOrTheLatticeMoves) {
    testing_support::WorldFixture<testing_support::RenderWorld> f;
    testing_support::RenderWorld& g = f.g();
    plainView(g);
    using World = testing_support::RenderWorld;
    const std::pair<const char*, void (*)(World&)> moves[] = {
        {"half screen width", [](World& w) { w.screen.halfScreenWidth += 1.0f; }},
        {"screen height", [](World& w) { w.screen.screenHeight -= 2.0f; }},
        {"half screen height", [](World& w) { ++w.screen.halfScreenHeight; }},
        {"a plane's depth", [](World& w) { w.lattice.cells[1][1][5].z += 10.0f; }},
        {"a column's x", [](World& w) { w.lattice.cells[4][1][3].x += 7.0f; }},
        {"a row's y", [](World& w) { w.lattice.cells[1][6][8].y -= 7.0f; }},
    };
    auto fresh = std::make_unique<render::DotPlan>();
    render::updateDotPlan(g.dotPlan, g.stereo, g.screen, g.lattice);
    for (const auto& [what, move] : moves) {
        SCOPED_TRACE(what);
        const std::uint32_t made = g.dotPlan.generation;
        render::updateDotPlan(g.dotPlan, g.stereo, g.screen, g.lattice);
        EXPECT_EQ(g.dotPlan.generation, made);
        move(g);
        render::updateDotPlan(g.dotPlan, g.stereo, g.screen, g.lattice);
        EXPECT_EQ(g.dotPlan.generation, made + 1);
        *fresh = render::DotPlan{};
        render::updateDotPlan(*fresh, g.stereo, g.screen, g.lattice);
        EXPECT_TRUE(samePlan(g.dotPlan, *fresh));
    }
}
