// The frame's dots as page offsets, remade only when the projection changes.
#include "render/dot_plan.hpp"

#include <cmath>
#include <cstring>

#include "platform/machine/graphics.hpp"
#include "render/renderer.hpp"

namespace render {

namespace {

bool sameProjection(const PlaneProjection& a, const PlaneProjection& b) {
    return a.defined == b.defined && std::memcmp(a.leftScreenX, b.leftScreenX, sizeof a.leftScreenX) == 0 &&
           std::memcmp(a.rightScreenX, b.rightScreenX, sizeof a.rightScreenX) == 0 &&
           std::memcmp(a.screenY, b.screenY, sizeof a.screenY) == 0;
}

// The offset dot3x3's plain block takes for a centre (sx, sy): its own test, so the block is
// exactly its nine pixels; kCareful wherever it would round or clip pixel by pixel.
std::int32_t dotOffset(float sx, float sy) {
    if (!(sx > 2.0f && sx < static_cast<float>(platform::kScreenWidth - 3) && sy > 2.0f &&
          sy < static_cast<float>(platform::kScreenHeight - 3)))
        return DotPlan::kCareful;
    const float fx = platform::detail::roundSmall(sx);
    const float fy = platform::detail::roundSmall(sy);
    if (!(std::fabs(sx - fx) < 0.49f && std::fabs(sy - fy) < 0.49f)) return DotPlan::kCareful;
    return (static_cast<std::int32_t>(fy) - 1) * platform::kScreenWidth + (static_cast<std::int32_t>(fx) - 1);
}

}  // namespace

void updateDotPlan(DotPlan& plan, const Stereo& stereo, const ScreenConstants& screen, const Lattice& lattice) {
    bool same = plan.known;
    for (int Z = 1; Z <= kDepths; ++Z) {
        PlaneProjection p;
        projectPlane(stereo, screen, lattice, Z, p);
        if (!sameProjection(p, plan.planes[Z])) same = false;
        plan.planes[Z] = p;
    }
    if (same) return;
    plan.known = true;
    for (int Z = 1; Z <= kDepths; ++Z) {
        const PlaneProjection& p = plan.planes[Z];
        for (int Y = 1; Y <= kRows; ++Y) {
            for (int X = 1; X <= kColumns; ++X) {
                std::int32_t* a = plan.at[Z][Y][X];
                a[0] = inLeftHalf(p.leftScreenX[X]) ? dotOffset(p.leftScreenX[X], p.screenY[Y]) : DotPlan::kHidden;
                a[1] = inRightHalf(p.rightScreenX[X]) ? dotOffset(p.rightScreenX[X], p.screenY[Y]) : DotPlan::kHidden;
            }
        }
    }
}

}  // namespace render
