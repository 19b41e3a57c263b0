// The frame's dots as page offsets: where each cell's dot goes in both eyes, worked out once
// per projection of the lattice (that is, until the tuning or the camera moves) instead of
// rounding and testing nine pixels per dot every frame.
#pragma once

#include <cstdint>

#include "board/lattice.hpp"
#include "camera/stereo.hpp"

namespace render {

using board::kColumns;
using board::kDepths;
using board::kRows;
using board::Lattice;
using camera::PlaneProjection;
using camera::ScreenConstants;
using camera::Stereo;

struct DotPlan {
    // What a cell shows in one eye's half.
    static constexpr std::int32_t kHidden = -1;  // its centre is outside the half: nothing is drawn
    static constexpr std::int32_t kCareful = -2;  // a dot there needs dot3x3's own rounding and clipping
    // The projection the plan is for; a plane not defined is drawn by nobody.
    PlaneProjection planes[kDepths + 1]{};
    bool known = false;
    // [Z][Y][X][eye] (eye 0 left, 1 right): kHidden, kCareful, or the page offset of the dot's
    // top left pixel, all nine pixels being whole and on the page.
    std::int32_t at[kDepths + 1][kRows + 1][kColumns + 1][2]{};
};

// Projects every plane and makes the plan for that projection, unless `plan` is already for
// it (bit for bit). Allocates nothing.
void updateDotPlan(DotPlan& plan, const Stereo& stereo, const ScreenConstants& screen, const Lattice& lattice);

}  // namespace render
