// The frame's dots and shape centres as page offsets, remade only when the projection changes.
#include "render/dot_plan.hpp"

#include <cstddef>
#include <cstdint>

#include "machine/compat.hpp"
#include "machine/graphics.hpp"
#include "render/renderer.hpp"
#include "render/shape_stamps.hpp"

namespace render {

namespace {

constexpr int kW = platform::kScreenWidth;
constexpr int kH = platform::kScreenHeight;

// Bit for bit, as the plan's pixels follow the exact values. A loop of words, not memcmp: the
// browser build's C library compares byte by byte.
template <std::size_t N>
bool sameBits(const float (&a)[N], const float (&b)[N]) {
    bool same = true;
    for (std::size_t i = 0; i < N; ++i) same &= platform::bitCast<std::uint32_t>(a[i]) == platform::bitCast<std::uint32_t>(b[i]);
    return same;
}

// The projection's inputs in a fixed order, each as a float (the 16-bit ones exactly).
void gatherInputs(const Stereo& s, const ScreenConstants& c, const Lattice& l, float (&in)[DotPlan::kInputs]) {
    const float stereo[DotPlan::kStereoInputs] = {s.Spacing,
                                                  s.Zoom,
                                                  static_cast<float>(s.RiftFudge),
                                                  s.pictureShiftX,
                                                  s.pictureShiftY,
                                                  s.textShift,
                                                  s.cameraX,
                                                  s.cameraY,
                                                  s.homeCameraX,
                                                  s.homeCameraY,
                                                  s.LeyeX,
                                                  s.ReyeX,
                                                  s.leftTextColumn,
                                                  static_cast<float>(s.rightTextColumn),
                                                  c.screenWidth,
                                                  c.screenHeight,
                                                  c.halfScreenWidth,
                                                  static_cast<float>(c.halfScreenHeight)};
    int n = 0;
    for (const float v : stereo) in[n++] = v;
    for (int Z = 1; Z <= kDepths; ++Z) {
        in[n++] = l.cells[1][1][Z].z;
        for (int X = 1; X <= kColumns; ++X) in[n++] = l.cells[X][1][Z].x;
        for (int Y = 1; Y <= kRows; ++Y) in[n++] = l.cells[1][Y][Z].y;
    }
}

bool sameProjection(const PlaneProjection& a, const PlaneProjection& b) {
    return a.defined == b.defined && sameBits(a.leftScreenX, b.leftScreenX) && sameBits(a.rightScreenX, b.rightScreenX) &&
           sameBits(a.screenY, b.screenY);
}

// The dot at (sx, sy) as dot3x3 draws it: the pixels pset gives sx - 1, sx, sx + 1 and
// sy - 1, sy, sy + 1, each rounded and tested on its own.
void planDot(DotPlan& plan, DotPlan::Spot& spot, float sx, float sy) {
    const int cols[3] = {platform::detail::pixelCoord(sx + -1.0f, kW), platform::detail::pixelCoord(sx, kW),
                         platform::detail::pixelCoord(sx + 1.0f, kW)};
    const int rows[3] = {platform::detail::pixelCoord(sy + -1.0f, kH), platform::detail::pixelCoord(sy, kH),
                         platform::detail::pixelCoord(sy + 1.0f, kH)};
    if (cols[0] >= 0 && cols[1] == cols[0] + 1 && cols[2] == cols[0] + 2 && rows[0] >= 0 && rows[1] == rows[0] + 1 &&
        rows[2] == rows[0] + 2) {
        spot.dot = rows[0] * kW + cols[0];
        return;
    }
    int col = -1, row = -1;  // one on the page, standing in for those that are not
    for (int i = 0; i < 3; ++i) {
        if (cols[i] >= 0) col = cols[i];
        if (rows[i] >= 0) row = rows[i];
    }
    if (col < 0 || row < 0) {
        spot.dot = DotPlan::kNoPixels;
        return;
    }
    std::int32_t* at = plan.odd[plan.oddCount];
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) at[j * 3 + i] = (rows[j] >= 0 ? rows[j] : row) * kW + (cols[i] >= 0 ? cols[i] : col);
    spot.dot = DotPlan::kFirstOdd - plan.oddCount;
    ++plan.oddCount;
}

// True when sv + k rounds to round(sv) + k for every whole k from -before to after, as the
// drawing services round (ties to even).
bool roundsInStep(float sv, int before, int after) {
    const float r = platform::detail::roundSmall(sv);
    for (int k = -before; k <= after; ++k) {
        const auto step = static_cast<float>(k);
        if (platform::detail::roundSmall(sv + step) != r + step) return false;
    }
    return true;
}

// The centre pixel of a shape at (sx, sy), when every stamp drawn there lands as drawShape
// would draw it: a shape adds whole steps to its centre only for pixels it draws, so within
// the stamps' reach; where each of those rounds in step with the centre the shape is its
// stamp moved to the rounded centre, and the reach keeps it whole on the page.
std::int32_t planCentre(const ShapeStamps& stamps, float sx, float sy) {
    if (!(sx > 0.0f && sx < static_cast<float>(kW) && sy > 0.0f && sy < static_cast<float>(kH)))
        return DotPlan::kCareful;
    if (!roundsInStep(sx, stamps.left, stamps.right) || !roundsInStep(sy, stamps.up, stamps.down))
        return DotPlan::kCareful;
    const int x = static_cast<int>(platform::detail::roundSmall(sx));
    const int y = static_cast<int>(platform::detail::roundSmall(sy));
    if (x - stamps.left < 0 || x + stamps.right >= kW || y - stamps.up < 0 || y + stamps.down >= kH)
        return DotPlan::kCareful;
    return y * kW + x;
}

void addSpot(DotPlan& plan, const ShapeStamps& stamps, int X, int Y, int Z, int eye, float sx, float sy) {
    plan.spotOf[cellNumber(X, Y, Z)][eye] = static_cast<std::int16_t>(plan.count);
    DotPlan::Spot& spot = plan.spots[plan.count++];
    spot.cell = static_cast<std::uint16_t>(cellNumber(X, Y, Z));
    spot.X = static_cast<std::uint8_t>(X);
    spot.Y = static_cast<std::uint8_t>(Y);
    spot.Z = static_cast<std::uint8_t>(Z);
    spot.eye = static_cast<std::uint8_t>(eye);
    planDot(plan, spot, sx, sy);
    spot.centre = planCentre(stamps, sx, sy);
}

}  // namespace

void updateDotPlan(DotPlan& plan, const Stereo& stereo, const ScreenConstants& screen, const Lattice& lattice) {
    float inputs[DotPlan::kInputs];
    gatherInputs(stereo, screen, lattice, inputs);
    if (plan.known && sameBits(inputs, plan.inputs)) return;
    for (int i = 0; i < DotPlan::kInputs; ++i) plan.inputs[i] = inputs[i];
    bool same = plan.known;
    for (int Z = 1; Z <= kDepths; ++Z) {
        PlaneProjection p;
        projectPlane(stereo, screen, lattice, Z, p);
        if (sameProjection(p, plan.planes[Z])) continue;  // copied only when it moved
        same = false;
        plan.planes[Z] = p;
    }
    if (same) return;
    plan.known = true;
    ++plan.generation;
    plan.count = 0;
    plan.oddCount = 0;
    for (auto& spots : plan.spotOf) spots[0] = spots[1] = DotPlan::kNoSpot;
    const ShapeStamps& stamps = shapeStamps();
    for (int Z = kDepths; Z >= 1; --Z) {
        const PlaneProjection& p = plan.planes[Z];
        if (!p.defined) continue;  // the eyes stand on this plane: nothing is drawn
        for (int Y = 1; Y <= kRows; ++Y) {
            for (int X = 1; X <= kColumns; ++X) {
                if (inLeftHalf(p.leftScreenX[X])) addSpot(plan, stamps, X, Y, Z, 0, p.leftScreenX[X], p.screenY[Y]);
                if (inRightHalf(p.rightScreenX[X])) addSpot(plan, stamps, X, Y, Z, 1, p.rightScreenX[X], p.screenY[Y]);
            }
        }
    }
}

}  // namespace render
