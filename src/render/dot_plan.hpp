// The frame's cells as page offsets: where each cell's dot and shape go in both eyes, worked
// out once per projection of the lattice (that is, until the tuning or the camera moves)
// instead of rounding and testing every pixel of every shape every frame.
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
    static constexpr int kMaxSpots = kDepths * kRows * kColumns * 2;
    // Cells numbered plane by plane, row by row: (Z * (kRows + 1) + Y) * (kColumns + 1) + X.
    static constexpr int kCellNumbers = (kDepths + 1) * (kRows + 1) * (kColumns + 1);
    // Spot::dot when none of the dot's pixels is on the page.
    static constexpr std::int32_t kNoPixels = -1;
    // Spot::dot for odd[i]: kFirstOdd - i.
    static constexpr std::int32_t kFirstOdd = -2;
    // Spot::centre when the cell's shape is left to drawShape.
    static constexpr std::int32_t kCareful = -1;

    // A cell whose centre lies in one eye's half (and is drawn there). Every field is set
    // when the spot is planned; zero until then keeps the plan out of the program's data.
    struct Spot {
        // >= 0: the page offset of the top left pixel of the dot's plain 3 x 3 block, all of
        // it on the page; kNoPixels; or an odd dot (its pixels rounded apart or clipped).
        std::int32_t dot = 0;
        // >= 0: the page offset of the centre pixel, where every recorded stamp fits on the
        // page and lands exactly as drawShape draws it; else kCareful.
        std::int32_t centre = 0;
        std::uint16_t cell = 0;  // its number
        std::uint8_t X = 0;
        std::uint8_t Y = 0;
        std::uint8_t Z = 0;
        std::uint8_t eye = 0;  // 0 left half, 1 right half
    };

    // Every value the projection reads: the stereo settings, the screen and each plane's
    // depth, column x and row y. While these hold bit for bit the planes are not projected.
    static constexpr int kStereoInputs = 18;
    static constexpr int kPlaneInputs = 1 + kColumns + kRows;
    static constexpr int kInputs = kStereoInputs + kDepths * kPlaneInputs;
    float inputs[kInputs]{};
    // The projection the plan is for; a plane not defined is drawn by nobody.
    PlaneProjection planes[kDepths + 1]{};
    bool known = false;
    // Counts the plans made: a page drawn by this plan's frame can be told from one drawn by
    // an earlier plan.
    std::uint32_t generation = 0;
    // In drawing order: back plane first, top row first, left to right, left eye first.
    int count = 0;
    Spot spots[kMaxSpots]{};
    // The nine pixel offsets of each odd dot; one off the page repeats one on it.
    int oddCount = 0;
    std::int32_t odd[kMaxSpots][9]{};
    // Each cell's spots by eye (its number in spots, or kNoSpot).
    static constexpr std::int16_t kNoSpot = -1;
    std::int16_t spotOf[kCellNumbers][2]{};
};

constexpr int cellNumber(int X, int Y, int Z) { return (Z * (kRows + 1) + Y) * (kColumns + 1) + X; }

// Projects every plane and makes the plan for that projection, unless `plan` is already for
// it (bit for bit). Allocates nothing.
void updateDotPlan(DotPlan& plan, const Stereo& stereo, const ScreenConstants& screen, const Lattice& lattice);

}  // namespace render
