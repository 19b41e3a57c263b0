// The lattice reset: depth colours, world coordinates and empty codes of every cell.
#include "board/lattice.hpp"

namespace board {

namespace {
constexpr std::int16_t kDepthColours[kDepths + 1] = {0, 15, 11, 13, 7, 9, 3, 8, 1};
}  // namespace

// Called at the set-up of every game. The coordinates never change but are written
// again each time; every code of the previous game is overwritten.
void resetLattice(Lattice& lattice) {
    for (int Z = 1; Z <= kDepths; ++Z) lattice.depthColour[Z] = kDepthColours[Z];
    for (int Y = 1; Y <= kRows; ++Y) {
        for (int X = 1; X <= kColumns; ++X) {
            for (int Z = 1; Z <= kDepths; ++Z) {
                LatticeCell& cell = lattice.cells[X][Y][Z];
                cell.code = lattice.depthColour[Z];
                cell.x = 40.0f * static_cast<float>(X) - 140.0f;
                cell.y = 40.0f * static_cast<float>(Y) - 140.0f;
                cell.z = 40.0f * static_cast<float>(Z - 1);
            }
        }
    }
    for (int X = 1; X <= kColumns; ++X) {
        for (int Z = 1; Z <= kDepths; ++Z) lattice.cells[X][kFloorRow][Z].code = code::hiddenFloor;
    }
}

}  // namespace board
