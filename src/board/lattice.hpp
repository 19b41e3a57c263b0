// The play volume: 6 x 6 x 8 lattice points with world coordinates and content codes.
#pragma once

#include <cmath>
#include <cstdint>

namespace board {

// Content codes. Below 16: an empty point drawn in its depth colour (0: hidden floor).
namespace code {
constexpr std::int16_t hiddenFloor = 0;
constexpr std::int16_t player = 16;
constexpr std::int16_t shadow = 17;
constexpr std::int16_t aimMarker = 18;
constexpr std::int16_t shotTrail = 24;
constexpr std::int16_t explosionFirst = 26;  // stages 26..30
constexpr std::int16_t explosionLast = 30;
constexpr std::int16_t enemy = 50;
constexpr std::int16_t firstContent = 16;  // a cell is empty when its code is below this
}  // namespace code

constexpr int kColumns = 6;  // X 1..6
constexpr int kRows = 6;     // Y 1..6, 6 is the floor
constexpr int kDepths = 8;   // Z 1..8, 8 is the back plane
constexpr int kFloorRow = 6;
constexpr int kBackPlane = 8;
// The same planes as reals, for the play positions, which are reals.
constexpr float kFloorRowF = static_cast<float>(kFloorRow);
constexpr float kBackPlaneF = static_cast<float>(kBackPlane);

// x follows X alone, y Y alone and z Z alone: the projection shares them along a plane.
struct LatticeCell {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    std::int16_t code = 0;
};

// Indices are declared from 0; index 0 of each axis is never used.
struct Lattice {
    LatticeCell cells[kColumns + 1][kRows + 1][kDepths + 1]{};  // [X][Y][Z]
    std::int16_t depthColour[kDepths + 1]{};                    // [Z], 1..8
};

// Lattice indices arrive as reals holding whole numbers; they are rounded to nearest.
inline int latticeIndex(float v) { return static_cast<int>(std::nearbyint(v)); }

inline LatticeCell& cellAt(Lattice& l, float X, float Y, float Z) {
    return l.cells[latticeIndex(X)][latticeIndex(Y)][latticeIndex(Z)];
}
inline std::int16_t& codeAt(Lattice& l, float X, float Y, float Z) { return cellAt(l, X, Y, Z).code; }
inline std::int16_t depthColourOf(const Lattice& l, float Z) { return l.depthColour[latticeIndex(Z)]; }

// Depth colours, every cell's coordinates and empty code, then the hidden floor.
void resetLattice(Lattice& lattice);

}  // namespace board
