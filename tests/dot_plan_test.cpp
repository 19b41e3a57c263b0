// The frame's planned dots: the same pixels as drawing every cell's shape on its own, for
// eight tunings (presets, zooms that put the eyes on a plane or behind it, half-pixel and
// edge-crossing shifts, camera moves), drawn twice each and in turn, so plans are made, kept
// and made again.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "platform/machine/graphics.hpp"
#include "test_host.hpp"
#include "render/dot_plan.hpp"
#include "render/renderer.hpp"

namespace {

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
void drawEveryShape(app::Game& g) {
    for (int Z = board::kDepths; Z >= 1; --Z) {
        camera::PlaneProjection p;
        camera::projectPlane(g.stereo, g.screen, g.lattice, Z, p);
        if (!p.defined) continue;
        for (int Y = 1; Y <= board::kRows; ++Y) {
            for (int X = 1; X <= board::kColumns; ++X) {
                const std::int16_t code = g.lattice.cells[X][Y][Z].code;
                if (render::inLeftHalf(p.leftScreenX[X]))
                    render::drawShape(g.rt, g.colours, true, code, p.leftScreenX[X], p.screenY[Y]);
                if (render::inRightHalf(p.rightScreenX[X]))
                    render::drawShape(g.rt, g.colours, true, code, p.rightScreenX[X], p.screenY[Y]);
            }
        }
    }
}

TEST(DotPlan, DrawsTheSamePixelsForEveryTuning) {
    testing_support::Fixture f;
    app::Game& g = f.g();
    platform::setScreen(g.rt, platform::ScreenMode::ega, 0, 1);
    board::resetLattice(g.lattice);
    render::resetRendererColours(g.colours, g.lattice);
    // Every kind of cell somewhere: depth colours, the hidden floor, odd colours, the shapes.
    board::Lattice& l = g.lattice;
    l.cells[3][2][1].code = board::code::player;
    l.cells[3][6][1].code = board::code::shadow;
    l.cells[3][2][8].code = board::code::aimMarker;
    l.cells[1][1][8].code = board::code::enemy;
    l.cells[5][3][4].code = board::code::shotTrail;
    l.cells[5][4][4].code = board::code::shotTrail;
    l.cells[2][2][5].code = board::code::explosionFirst;
    l.cells[4][5][2].code = board::code::explosionLast;
    l.cells[6][1][3].code = -3;
    l.cells[6][2][3].code = 15;
    l.cells[1][5][6].code = 19;
    g.colours.flashColour = 12;
    auto planned = std::make_unique<platform::Page>();
    int careful = 0, undefined = 0;
    for (int round = 0; round < 2; ++round) {
        for (const Setting& s : kSettings) {
            SCOPED_TRACE(s.what);
            camera::applyStereoPresets(g.stereo, g.screen, s.preset);
            if (s.tuned) {
                ASSERT_TRUE(camera::applyTuning(g.stereo, g.screen, s.tuning));
            }
            camera::moveCamera(g.stereo, s.cameraX, s.cameraY);
            camera::updateEyes(g.stereo);
            for (int twice = 0; twice < 2; ++twice) {
                platform::clearScreen(g.rt);
                render::drawFrame(g.rt, g.lattice, g.colours, g.stereo, g.screen, true);
                *planned = g.rt.screen.pages[0];
                platform::clearScreen(g.rt);
                drawEveryShape(g);
                const platform::Page& expected = g.rt.screen.pages[0];
                EXPECT_EQ(std::memcmp(planned->pixels.data(), expected.pixels.data(), expected.pixels.size()), 0);
            }
            // What the plan holds for this tuning, to see the careful paths are taken too.
            render::DotPlan plan;
            render::updateDotPlan(plan, g.stereo, g.screen, g.lattice);
            for (int Z = 1; Z <= board::kDepths; ++Z) {
                undefined += plan.planes[Z].defined ? 0 : 1;
                for (int Y = 1; Y <= board::kRows; ++Y)
                    for (int X = 1; X <= board::kColumns; ++X)
                        for (const std::int32_t at : plan.at[Z][Y][X]) careful += at == render::DotPlan::kCareful;
            }
        }
    }
    EXPECT_GT(careful, 0);
    EXPECT_GT(undefined, 0);
}

}  // namespace
