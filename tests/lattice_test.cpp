// The lattice reset: depth colours, coordinates, empty codes and the hidden floor.
#include <gtest/gtest.h>

#include <memory>

#include "board/lattice.hpp"

namespace {

using board::Lattice;

TEST(Lattice, ResetSetsDepthColoursCodesAndCoordinates) {
    auto lattice = std::make_unique<Lattice>();
    Lattice& l = *lattice;
    // Leftovers of a previous game, and index 0 which the reset must not touch.
    for (auto& plane : l.cells)
        for (auto& row : plane)
            for (auto& cell : row) cell = {1.0f, 2.0f, 3.0f, 30};
    board::resetLattice(l);

    // Depth runs from 1, so entry 0 is a filler that the loop below does not compare.
    const std::int16_t colours[9] = {0, 15, 11, 13, 7, 9, 3, 8, 1};
    for (int Z = 1; Z <= 8; ++Z) EXPECT_EQ(l.depthColour[Z], colours[Z]) << Z;
    for (int X = 0; X <= 6; ++X) {
        for (int Y = 0; Y <= 6; ++Y) {
            for (int Z = 0; Z <= 8; ++Z) {
                const board::LatticeCell& c = l.cells[X][Y][Z];
                // A cell with a zero index must still hold the 30 written above, which proves that
                // the reset starts at 1 on all three axes.
                if (X == 0 || Y == 0 || Z == 0) {
                    EXPECT_EQ(c.code, 30) << X << Y << Z;
                    continue;
                }
                // Row 6 is the hidden floor and gets code 0 at each depth; rows 1 to 5 get the
                // colour of their depth.
                EXPECT_EQ(c.code, Y == 6 ? 0 : colours[Z]) << X << Y << Z;
            }
        }
    }
    // The two opposite corners fix the scale: x and y cover 200 units in five steps and z covers
    // 280 in seven, an average of 40 a step.
    const board::LatticeCell& nearCorner = l.cells[1][1][1];
    EXPECT_EQ(nearCorner.x, -100.0f);
    EXPECT_EQ(nearCorner.y, -100.0f);
    EXPECT_EQ(nearCorner.z, 0.0f);
    const board::LatticeCell& farCorner = l.cells[6][6][8];
    EXPECT_EQ(farCorner.x, 100.0f);
    EXPECT_EQ(farCorner.y, 100.0f);
    EXPECT_EQ(farCorner.z, 280.0f);
}

TEST(Lattice, IndicesFromRealsRoundToNearest) {
    auto lattice = std::make_unique<Lattice>();
    Lattice& l = *lattice;
    board::resetLattice(l);
    // Comparing addresses proves that the very cell is returned, not an equal one. Rounding halves
    // up would turn 2.5 into 3 and fail here.
    EXPECT_EQ(&board::cellAt(l, 2.5f, 3.0f, 7.6f), &l.cells[2][3][8]);  // ties to even
    EXPECT_EQ(board::depthColourOf(l, 4.0f), 7);
}

}  // namespace
