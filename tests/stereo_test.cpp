// Stereo camera: presets, text columns, projection in single precision, tuning steps.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "board/lattice.hpp"
#include "camera/stereo.hpp"

namespace {

// The camera's own state: the screen constants, the lattice it projects, its stereo pair.
struct CameraWorld {
    camera::ScreenConstants screen;
    // Each test that projects from the lattice calls board::resetLattice first. The expected
    // values place X=1 and Y=1 at -100 and Z=1 at depth 0, with 40 between neighbours: cell 3,2,1
    // lies at (-20, -60, 0).
    board::Lattice lattice;
    camera::Stereo stereo;
};

// Lattice indices, counted from 1, with the screen position expected for that cell: its column in
// each half of the picture and the one row both halves share.
struct Point {
    int X, Y, Z;
    float left, right, y;
};

// One headset kind with the tuning its preset must set. Spacing, camera, home and eye positions
// are the same for every kind, so the test body checks those against constants instead.
struct PresetCase {
    camera::HeadsetKind kind;
    float Zoom;
    std::int16_t RiftFudge;
    float pictureShiftX;
    float textShift;
    float leftTextColumn;
    std::int16_t rightTextColumn;
    std::vector<Point> points;
    // GoogleTest finds this overload by argument lookup and prints the headset kind when a case
    // fails, instead of dumping the bytes of the struct.
    friend void PrintTo(const PresetCase& c, std::ostream* os) { *os << "headset kind " << static_cast<int>(c.kind); }
};

class StereoPresets : public testing::TestWithParam<PresetCase> {};

// Checks the preset fields first, then the text columns, then the projections that follow from
// those fields, so the first failure points at the cause. No updateEyes call is needed here:
// applyStereoPresets must itself leave the eyes at 4 and -4.
TEST_P(StereoPresets, ValuesColumnsAndProjections) {
    const PresetCase& pc = GetParam();
    auto world = std::make_unique<CameraWorld>();
    CameraWorld& g = *world;
    board::resetLattice(g.lattice);
    camera::Stereo& s = g.stereo;
    camera::applyStereoPresets(s, g.screen, pc.kind);

    EXPECT_EQ(s.Spacing, -4.0f);
    EXPECT_EQ(s.cameraX, 0.0f);
    EXPECT_EQ(s.cameraY, -5.0f);
    EXPECT_EQ(s.homeCameraX, 0.0f);
    EXPECT_EQ(s.homeCameraY, -5.0f);
    EXPECT_EQ(s.Zoom, pc.Zoom);
    EXPECT_EQ(s.RiftFudge, pc.RiftFudge);
    EXPECT_EQ(s.pictureShiftX, pc.pictureShiftX);
    EXPECT_EQ(s.pictureShiftY, 0.0f);
    EXPECT_EQ(s.textShift, pc.textShift);
    EXPECT_EQ(s.LeyeX, 4.0f);
    EXPECT_EQ(s.ReyeX, -4.0f);
    EXPECT_EQ(s.leftTextColumn, pc.leftTextColumn);
    EXPECT_EQ(s.rightTextColumn, pc.rightTextColumn);
    // The offset is added to the stored column and may be negative: the plain preset gives 20 - 3
    // = 17 on the left and 60 - 3 = 57 on the right.
    EXPECT_EQ(camera::leftColumn(s, -3), static_cast<int>(pc.leftTextColumn) - 3);
    EXPECT_EQ(camera::rightColumn(s, -3), pc.rightTextColumn - 3);

    for (const Point& p : pc.points) {
        const camera::CellProjection r = camera::projectCell(s, g.screen, g.lattice.cells[p.X][p.Y][p.Z]);
        SCOPED_TRACE(std::to_string(p.X) + "," + std::to_string(p.Y) + "," + std::to_string(p.Z));
        EXPECT_TRUE(r.defined);
        // The table holds values rounded to two decimals, hence the tolerance of half a hundredth.
        // Exact float results are compared in the single precision test.
        EXPECT_NEAR(r.leftScreenX, p.left, 0.005f);
        EXPECT_NEAR(r.rightScreenX, p.right, 0.005f);
        EXPECT_NEAR(r.screenY, p.y, 0.005f);
    }
}

// RiftFudge moves the two halves towards each other. In the oculusDk1 case cell 1,1,1 is at x =
// -100 and divisor 400: left is -96 / 400 * 320 + 160 + 20 = 103.2, right is -104 / 400 * 320 +
// 480 - 20 = 376.8. Its text columns follow the same centres: floor(180 / 8) = 22 and floor(460 /
// 8) = 57.
INSTANTIATE_TEST_SUITE_P(
    Stereo, StereoPresets,
    testing::Values(
        PresetCase{camera::HeadsetKind::other, -250.0f, 0, 0.0f, 0.0f, 20.0f, 60,
                   {{1, 1, 1, 37.12f, 346.88f, 42.0f},
                    {3, 2, 1, 139.52f, 449.28f, 98.0f},
                    {3, 2, 8, 150.34f, 465.51f, 138.68f},
                    {6, 1, 1, 293.12f, 602.88f, 42.0f}}},
        PresetCase{camera::HeadsetKind::forteVfx1, -250.0f, 0, -20.0f, -3.0f, 17.0f, 57,
                   {{1, 1, 1, 17.12f, 326.88f, 42.0f}, {3, 2, 1, 119.52f, 429.28f, 98.0f}}},
        PresetCase{camera::HeadsetKind::oculusDk1, -400.0f, 20, 0.0f, 0.0f, 22.0f, 57, {{1, 1, 1, 103.2f, 376.8f, 91.875f}}},
        // Any value other than 1 and 2 takes the plain preset.
        PresetCase{camera::HeadsetKind::quit, -250.0f, 0, 0.0f, 0.0f, 20.0f, 60, {{1, 1, 1, 37.12f, 346.88f, 42.0f}}}));

// Each step of the projection is stored as a float; a double evaluation would differ in
// the last bits for some cells and tunings.
TEST(Stereo, ProjectionIsSinglePrecisionStepByStep) {
    auto world = std::make_unique<CameraWorld>();
    CameraWorld& g = *world;
    board::resetLattice(g.lattice);
    for (camera::HeadsetKind kind : {camera::HeadsetKind::forteVfx1, camera::HeadsetKind::oculusDk1, camera::HeadsetKind::other}) {
        camera::Stereo& s = g.stereo;
        camera::applyStereoPresets(s, g.screen, kind);
        // These steps move the values away from the round presets, so that rounding differences
        // can show. updateEyes has to come last, because moving the camera or changing the spacing
        // leaves LeyeX and ReyeX as they were.
        camera::moveCamera(s, -6.0f, 2.0f);
        camera::spacingUp(s);
        EXPECT_TRUE(camera::fudgeOut(s));
        camera::shiftUp(s);
        camera::updateEyes(s);
        for (int X = 1; X <= 6; ++X)
            for (int Y = 1; Y <= 6; ++Y)
                for (int Z = 1; Z <= 8; ++Z) {
                    const board::LatticeCell& c = g.lattice.cells[X][Y][Z];
                    // Storing to a volatile float rounds each intermediate result to single
                    // precision and keeps the compiler from fusing a multiplication with the next
                    // addition. Merging or reordering these statements could change the last bits
                    // and break the exact comparisons below.
                    volatile float d = c.z - s.Zoom;
                    // The left half of the picture is computed from ReyeX and the right half from
                    // LeyeX. Swapping them would reverse the sign of the offset between the two
                    // views.
                    volatile float a = (c.x - s.ReyeX) / d;
                    a = a * 320.0f;
                    a = a + 160.0f;
                    a = a + static_cast<float>(s.RiftFudge);
                    a = a + s.pictureShiftX;
                    // The right half subtracts RiftFudge from 480 before adding the result, while
                    // the left half adds 160 and RiftFudge one after the other. The grouping
                    // matters because float addition is not associative.
                    volatile float k = 480.0f - static_cast<float>(s.RiftFudge);
                    volatile float b = (c.x - s.LeyeX) / d;
                    b = b * 320.0f;
                    b = b + k;
                    b = b + s.pictureShiftX;
                    volatile float v = (c.y - s.cameraY) / d;
                    v = v * 350.0f;
                    v = v + 175.0f;
                    v = v + s.pictureShiftY;
                    const camera::CellProjection r = camera::projectCell(s, g.screen, c);
                    ASSERT_EQ(r.leftScreenX, a) << static_cast<int>(kind) << " " << X << Y << Z;
                    ASSERT_EQ(r.rightScreenX, b) << static_cast<int>(kind) << " " << X << Y << Z;
                    ASSERT_EQ(r.screenY, v) << static_cast<int>(kind) << " " << X << Y << Z;
                }
    }
}

TEST(Stereo, DivisorZeroLeavesTheCellUndefined) {
    auto world = std::make_unique<CameraWorld>();
    CameraWorld& g = *world;
    board::resetLattice(g.lattice);
    camera::applyStereoPresets(g.stereo, g.screen, camera::HeadsetKind::other);
    // Each zoomIn adds 50, so five of them take Zoom from -250 to exactly 0. Plane 1 also has
    // depth 0, which makes the divisor z - Zoom zero for its cells.
    for (int i = 0; i < 5; ++i) camera::zoomIn(g.stereo);
    ASSERT_EQ(g.stereo.Zoom, 0.0f);
    EXPECT_FALSE(camera::projectCell(g.stereo, g.screen, g.lattice.cells[3][2][1]).defined);
    // The next plane, at depth 40, still has a usable divisor, so being undefined is a matter of
    // the plane and not of the tuning as a whole. The cell is at x = 20: 24 / 40 * 320 + 160 =
    // 352.
    const camera::CellProjection behind = camera::projectCell(g.stereo, g.screen, g.lattice.cells[4][2][2]);
    EXPECT_TRUE(behind.defined);
    EXPECT_EQ(behind.leftScreenX, (20.0f + 4.0f) / 40.0f * 320.0f + 160.0f);
}

// The shared per-plane values are bit for bit those of the projection of each cell, for
// tunings from the presets to blown-up ones (a divisor of zero, tiny, negative or huge).
TEST(Stereo, PlaneProjectionIsEveryCellsOwn) {
    // Values written straight into the stereo state, past the tuning steps, so that extremes no
    // sequence of key steps would readily reach can be tried as well.
    struct Tuning {
        const char* name;
        camera::HeadsetKind kind;
        float Zoom, Spacing, pictureShiftX, pictureShiftY, cameraX, cameraY;
        std::int16_t RiftFudge;
    };
    const Tuning tunings[] = {
        {"other", camera::HeadsetKind::other, -250.0f, -4.0f, 0.0f, 0.0f, 0.0f, -5.0f, 0},
        {"vfx1", camera::HeadsetKind::forteVfx1, -250.0f, -4.0f, -20.0f, 0.0f, 0.0f, -5.0f, 0},
        {"dk1", camera::HeadsetKind::oculusDk1, -400.0f, -4.0f, 0.0f, 0.0f, 0.0f, -5.0f, 20},
        {"eyes on plane 2", camera::HeadsetKind::other, 40.0f, -4.0f, 0.0f, 0.0f, 0.0f, -5.0f, 0},
        {"eyes inside the lattice", camera::HeadsetKind::other, 139.99f, 7.0f, 8.0f, -15.0f, 2.0f, 3.0f, -6},
        {"tiny divisor", camera::HeadsetKind::other, 1e-7f, -4.0f, 0.0f, 0.0f, -2.0f, -5.0f, 0},
        {"far", camera::HeadsetKind::other, -3e38f, -300.0f, 8e6f, -5e6f, 1e9f, -1e9f, 32766},
        {"behind", camera::HeadsetKind::other, 2000.0f, 1e30f, -8.0f, 5.0f, -1e30f, 1e30f, -32768},
    };
    // Comparing bit patterns is stricter than == on floats: it tells -0 from +0, and it lets two
    // identical NaNs count as equal. The copy through memcpy avoids breaking the aliasing rules.
    const auto bits = [](float v) {
        std::uint32_t u = 0;
        std::memcpy(&u, &v, sizeof u);
        return u;
    };
    auto world = std::make_unique<CameraWorld>();
    CameraWorld& g = *world;
    board::resetLattice(g.lattice);
    for (const Tuning& t : tunings) {
        SCOPED_TRACE(t.name);
        camera::Stereo& s = g.stereo;
        // The preset resets what the previous tuning left behind, then the listed fields replace
        // its values. updateEyes must follow, since it derives the eyes from the Spacing and
        // camera just written.
        camera::applyStereoPresets(s, g.screen, t.kind);
        s.Zoom = t.Zoom;
        s.Spacing = t.Spacing;
        s.pictureShiftX = t.pictureShiftX;
        s.pictureShiftY = t.pictureShiftY;
        s.cameraX = t.cameraX;
        s.cameraY = t.cameraY;
        s.RiftFudge = t.RiftFudge;
        camera::updateEyes(s);
        int undefinedPlanes = 0;
        for (int Z = 1; Z <= board::kDepths; ++Z) {
            camera::PlaneProjection plane;
            // All cells of a plane share one depth and so one divisor. That is why horizontal
            // positions can be kept per column and vertical ones per row, to be checked here
            // against every combination of the two.
            camera::projectPlane(s, g.screen, g.lattice, Z, plane);
            undefinedPlanes += plane.defined ? 0 : 1;
            for (int Y = 1; Y <= board::kRows; ++Y)
                for (int X = 1; X <= board::kColumns; ++X) {
                    const camera::CellProjection c = camera::projectCell(s, g.screen, g.lattice.cells[X][Y][Z]);
                    ASSERT_EQ(plane.defined, c.defined) << X << Y << Z;
                    // The two sides already agree that this cell is undefined, and its coordinates
                    // carry no meaning to compare.
                    if (!c.defined) continue;
                    ASSERT_EQ(bits(plane.leftScreenX[X]), bits(c.leftScreenX)) << X << Y << Z;
                    ASSERT_EQ(bits(plane.rightScreenX[X]), bits(c.rightScreenX)) << X << Y << Z;
                    ASSERT_EQ(bits(plane.screenY[Y]), bits(c.screenY)) << X << Y << Z;
                }
        }
        // Only Zoom 40 meets a plane exactly, the second one. A Zoom of 1e-7 leaves a tiny but
        // nonzero divisor on plane 1, which must still count as defined.
        EXPECT_EQ(undefinedPlanes, t.Zoom == 40.0f ? 1 : 0);
    }
}

// Pairs a tuning step with the change it should make. Steps also receive the screen constants
// because the horizontal shifts need them to recompute the text columns.
struct StepCase {
    const char* name;
    std::function<void(camera::Stereo&, const camera::ScreenConstants&)> step;
    std::function<void(camera::Stereo&)> expectChange;  // applied to the preset copy
};

// Every tuning step from the plain preset changes exactly its own values; only the
// horizontal shifts recompute the text columns, and none moves the eyes by itself.
TEST(Stereo, TuningStepsChangeOnlyTheirValues) {
    using S = camera::Stereo;
    using C = camera::ScreenConstants;
    // A horizontal shift moves the picture by 8 pixels, which is one text column, so textShift and
    // both columns move by 1 with it. The vertical shifts move 5 pixels and leave the text alone.
    const StepCase cases[] = {
        {"zoomIn", [](S& s, const C&) { camera::zoomIn(s); }, [](S& s) { s.Zoom = -200.0f; }},
        {"zoomOut", [](S& s, const C&) { camera::zoomOut(s); }, [](S& s) { s.Zoom = -300.0f; }},
        {"spacingDown", [](S& s, const C&) { camera::spacingDown(s); }, [](S& s) { s.Spacing = -5.0f; }},
        {"spacingUp", [](S& s, const C&) { camera::spacingUp(s); }, [](S& s) { s.Spacing = -3.0f; }},
        {"fudgeIn", [](S& s, const C&) { EXPECT_TRUE(camera::fudgeIn(s)); }, [](S& s) { s.RiftFudge = 2; }},
        {"fudgeOut", [](S& s, const C&) { EXPECT_TRUE(camera::fudgeOut(s)); }, [](S& s) { s.RiftFudge = -2; }},
        {"shiftLeft", [](S& s, const C& c) { EXPECT_TRUE(camera::shiftLeft(s, c)); },
         [](S& s) { s.pictureShiftX = -8.0f; s.textShift = -1.0f; s.leftTextColumn = 19.0f; s.rightTextColumn = 59; }},
        {"shiftRight", [](S& s, const C& c) { EXPECT_TRUE(camera::shiftRight(s, c)); },
         [](S& s) { s.pictureShiftX = 8.0f; s.textShift = 1.0f; s.leftTextColumn = 21.0f; s.rightTextColumn = 61; }},
        {"shiftUp", [](S& s, const C&) { camera::shiftUp(s); }, [](S& s) { s.pictureShiftY = -5.0f; }},
        {"shiftDown", [](S& s, const C&) { camera::shiftDown(s); }, [](S& s) { s.pictureShiftY = 5.0f; }},
        {"moveCamera", [](S& s, const C&) { camera::moveCamera(s, -2.0f, 2.0f); },
         [](S& s) { s.cameraX = -2.0f; s.cameraY = -3.0f; }},
    };
    const camera::ScreenConstants c;
    for (const StepCase& sc : cases) {
        SCOPED_TRACE(sc.name);
        camera::Stereo s;
        camera::applyStereoPresets(s, c, camera::HeadsetKind::other);
        // The copy is taken before the step runs, so any field that expectChange does not touch is
        // required to keep its preset value.
        camera::Stereo expected = s;
        sc.expectChange(expected);
        sc.step(s, c);
        EXPECT_EQ(s.Spacing, expected.Spacing);
        EXPECT_EQ(s.Zoom, expected.Zoom);
        EXPECT_EQ(s.RiftFudge, expected.RiftFudge);
        EXPECT_EQ(s.pictureShiftX, expected.pictureShiftX);
        EXPECT_EQ(s.pictureShiftY, expected.pictureShiftY);
        EXPECT_EQ(s.textShift, expected.textShift);
        EXPECT_EQ(s.cameraX, expected.cameraX);
        EXPECT_EQ(s.cameraY, expected.cameraY);
        EXPECT_EQ(s.homeCameraX, 0.0f);
        EXPECT_EQ(s.homeCameraY, -5.0f);
        EXPECT_EQ(s.leftTextColumn, expected.leftTextColumn);
        EXPECT_EQ(s.rightTextColumn, expected.rightTextColumn);
        // This holds even for the spacing and moveCamera cases: the eyes keep their old place
        // until updateEyes is called.
        EXPECT_EQ(s.LeyeX, 4.0f);
        EXPECT_EQ(s.ReyeX, -4.0f);
    }
}

// After fudgeIn sets RiftFudge to 2 the stored columns stay at 20 and 60. The following shiftLeft
// recomputes them from the new centres, which is why the right one drops by two, to 58, and not by
// one.
TEST(Stereo, FudgeReachesTheTextOnlyAtTheNextHorizontalShift) {
    const camera::ScreenConstants c;
    camera::Stereo s;
    camera::applyStereoPresets(s, c, camera::HeadsetKind::other);
    EXPECT_TRUE(camera::fudgeIn(s));
    EXPECT_EQ(s.leftTextColumn, 20.0f);
    EXPECT_EQ(s.rightTextColumn, 60);
    EXPECT_TRUE(camera::shiftLeft(s, c));
    EXPECT_EQ(s.leftTextColumn, 19.0f);  // floor(162 / 8) - 1
    EXPECT_EQ(s.rightTextColumn, 58);    // floor(478 / 8) - 1
    EXPECT_EQ(camera::leftColumn(s, 4), 23);
    EXPECT_EQ(camera::rightColumn(s, 4), 62);
}

TEST(Stereo, EyesFollowSpacingAndCamera) {
    auto world = std::make_unique<CameraWorld>();
    CameraWorld& g = *world;
    board::resetLattice(g.lattice);
    camera::Stereo& s = g.stereo;
    camera::applyStereoPresets(s, g.screen, camera::HeadsetKind::other);
    // Four steps of 1 bring Spacing from -4 to 0, which puts both eyes at cameraX.
    for (int i = 0; i < 4; ++i) camera::spacingUp(s);
    camera::updateEyes(s);
    EXPECT_EQ(s.LeyeX, 0.0f);
    EXPECT_EQ(s.ReyeX, 0.0f);
    // Spacing 0: both halves show the same view, 320 pixels apart.
    const camera::CellProjection p = camera::projectCell(s, g.screen, g.lattice.cells[1][1][1]);
    EXPECT_EQ(p.rightScreenX - p.leftScreenX, 320.0f);

    camera::spacingUp(s);
    // Camera moves add up to -4. With Spacing now 1, LeyeX is cameraX - Spacing = -5 and ReyeX is
    // cameraX + Spacing = -3.
    camera::moveCamera(s, -2.0f, 0.0f);
    camera::moveCamera(s, -2.0f, 0.0f);
    camera::updateEyes(s);
    EXPECT_EQ(s.LeyeX, -5.0f);
    EXPECT_EQ(s.ReyeX, -3.0f);
}

}  // namespace
