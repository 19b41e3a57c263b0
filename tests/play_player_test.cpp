// The player's placement and moves: bounds, the cell writes, the trail and marker rules.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "play_support.hpp"

namespace {

using play::Direction;
using testing_support::PlayTest;

// Checks how placing and moving the player changes the position, the camera, the dot colours and
// the codes in the lattice. A table gives the start cell, extra codes, a direction and the
// expected result; the parameterised test sets these up, calls play::movePlayer once and compares
// with copies taken before the call. Refused moves are compared over the whole lattice, allowed
// ones at the listed cells. Single tests cover placement, moves while dying and runs of several
// moves.
struct CellCode {
    float x, y, z;
    std::int16_t code;
};

using Codes = std::array<std::int16_t, 7 * 7 * 9>;

// Flattens the lattice in plane, column, cell order, so two snapshots can be compared with one ==.
// The array size in Codes must match the lattice's dimensions, because the loop does not check i.
Codes codesOf(const board::Lattice& l) {
    Codes out{};
    std::size_t i = 0;
    for (const auto& plane : l.cells)
        for (const auto& column : plane)
            for (const auto& c : column) out[i++] = c.code;
    return out;
}

struct MoveCase {
    const char* name;
    float x, y, z;                  // start cell (with its marks)
    bool flash;                     // a shot's flash is showing
    std::vector<CellCode> before;   // further codes set before the move
    Direction d;
    // A start position repeated here marks the row as a refused move; the test derives that from
    // these fields.
    float ex, ey, ez;               // position after; equal to the start when refused
    // Cells not listed go unchecked when the move is allowed.
    std::vector<CellCode> after;    // codes expected after the move
};

// Written as numbers, so the table does not follow a change to the codes used by play. The other
// nonzero codes in the rows are depth colours, for example 15 at depth 1, 13 at depth 3 and 1 at
// depth 8.
constexpr std::int16_t P = 16, S = 17, M = 18, T = 24, E = 50;

// Up and down keep the same floor cell, so an expected S there shows that the old shadow is
// cleared before the new one is written. At depth 8 the player's cell is also the back cell, so P
// is expected there instead of M.
const std::vector<MoveCase> kMoves = {
    // Refused at each bound: nothing changes.
    {"leftAtX1", 1, 2, 1, false, {}, Direction::left, 1, 2, 1, {}},
    {"rightAtX6", 6, 2, 1, false, {}, Direction::right, 6, 2, 1, {}},
    {"upAtY1", 3, 1, 1, false, {}, Direction::up, 3, 1, 1, {}},
    {"downAtY5", 3, 5, 1, false, {}, Direction::down, 3, 5, 1, {}},
    {"inAtZ8", 3, 2, 8, false, {}, Direction::in, 3, 2, 8, {}},
    {"outAtZ1", 3, 2, 1, false, {}, Direction::out, 3, 2, 1, {}},
    // Allowed onto each bound.
    {"leftToX1", 2, 2, 1, false, {}, Direction::left, 1, 2, 1,
     {{2, 2, 1, 15}, {2, 6, 1, 0}, {2, 2, 8, 1}, {1, 2, 1, P}, {1, 6, 1, S}, {1, 2, 8, M}}},
    {"rightToX6", 5, 2, 1, false, {}, Direction::right, 6, 2, 1,
     {{5, 2, 1, 15}, {5, 6, 1, 0}, {5, 2, 8, 1}, {6, 2, 1, P}, {6, 6, 1, S}, {6, 2, 8, M}}},
    {"upToY1", 3, 2, 3, false, {}, Direction::up, 3, 1, 3,
     {{3, 2, 3, 13}, {3, 2, 8, 1}, {3, 1, 3, P}, {3, 6, 3, S}, {3, 1, 8, M}}},
    {"downToY5", 3, 4, 3, false, {}, Direction::down, 3, 5, 3,
     {{3, 4, 3, 13}, {3, 4, 8, 1}, {3, 5, 3, P}, {3, 6, 3, S}, {3, 5, 8, M}}},
    {"inToZ8", 3, 2, 7, false, {}, Direction::in, 3, 2, 8,
     {{3, 2, 7, 8}, {3, 6, 7, 0}, {3, 2, 8, P}, {3, 6, 8, S}}},
    {"outToZ1", 3, 2, 2, false, {}, Direction::out, 3, 2, 1,
     {{3, 2, 2, 11}, {3, 6, 2, 0}, {3, 2, 1, P}, {3, 6, 1, S}, {3, 2, 8, M}}},
    // The marker left behind joins the trail only while the flash shows.
    {"planeMoveDuringFlash", 3, 2, 1, true, {}, Direction::right, 4, 2, 1,
     {{3, 2, 1, 15}, {3, 6, 1, 0}, {3, 2, 8, T}, {4, 2, 1, P}, {4, 6, 1, S}, {4, 2, 8, M}}},
    {"planeMoveAtDepth8", 3, 2, 8, false, {}, Direction::right, 4, 2, 8,
     {{3, 2, 8, 1}, {3, 6, 8, 0}, {4, 2, 8, P}, {4, 6, 8, S}}},
    {"planeMoveAtDepth8DuringFlash", 3, 2, 8, true, {}, Direction::right, 4, 2, 8,
     {{3, 2, 8, 1}, {4, 2, 8, P}}},
    {"outFromDepth8", 3, 2, 8, false, {}, Direction::out, 3, 2, 7,
     {{3, 2, 8, M}, {3, 6, 8, 0}, {3, 2, 7, P}, {3, 6, 7, S}}},
    // An enemy on a back cell keeps its code.
    {"intoColumnWithEnemyAtBack", 3, 2, 1, false, {{4, 2, 8, E}}, Direction::right, 4, 2, 1,
     {{4, 2, 8, E}, {3, 2, 8, 1}}},
    {"leavingColumnWithEnemyAtBack", 3, 2, 1, true, {{3, 2, 8, E}}, Direction::right, 4, 2, 1,
     {{3, 2, 8, E}, {4, 2, 8, M}}},
    {"outWithEnemyAtBack", 3, 2, 2, false, {{3, 2, 8, E}}, Direction::out, 3, 2, 1, {{3, 2, 8, E}}},
    // In never touches the back cell.
    {"inKeepsBackCell", 3, 2, 1, false, {{3, 2, 8, T}}, Direction::in, 3, 2, 2, {{3, 2, 8, T}}},
    // The new cell takes the player whatever it held; the old floor cell goes to 0 even
    // when an enemy in another row shares it.
    {"ontoAnEnemy", 3, 2, 1, false, {{4, 2, 1, E}}, Direction::right, 4, 2, 1, {{4, 2, 1, P}}},
    {"sharedFloorCleared", 3, 2, 1, false, {{3, 4, 1, E}}, Direction::right, 4, 2, 1,
     {{3, 6, 1, 0}, {3, 4, 1, E}}},
};

void PrintTo(const MoveCase& c, std::ostream* os) { *os << c.name; }

class PlayPlayerMoves : public PlayTest, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(PlayPlayerMoves, WritesItsCellsInOrder) {
    const MoveCase& c = GetParam();
    putPlayer(c.x, c.y, c.z);
    // Applied after putPlayer so that a row can replace the player's own marks, as {3, 2, 8, E}
    // does with the aim marker.
    for (const CellCode& b : c.before) cell(b.x, b.y, b.z) = b.code;
    // Both dot colours at 15 stand for a showing flash. Otherwise the player's dot has the colour
    // of its plane, as it would between shots.
    if (c.flash) {
        g.colours.markerDotColour = 15.0f;
        g.colours.playerDotColour = 15;
    } else {
        g.colours.playerDotColour = board::depthColourOf(g.lattice, c.z);
    }
    // Taken after all set-up, so the comparison for a refused move covers the extra codes and the
    // player's marks.
    const Codes before = codesOf(g.lattice);
    const camera::Stereo s0 = g.stereo;
    const board::RendererColours c0 = g.colours;

    play::movePlayer(g.play, g.lattice, g.colours, g.stereo, c.d);

    EXPECT_EQ(g.play.player.x, c.ex);
    EXPECT_EQ(g.play.player.y, c.ey);
    EXPECT_EQ(g.play.player.z, c.ez);
    // Based on the expected position, not the actual one: a move wrongly refused fails the
    // position checks above instead of passing as a refusal.
    const bool refused = c.ex == c.x && c.ey == c.y && c.ez == c.z;
    if (refused) {
        EXPECT_EQ(codesOf(g.lattice), before);
        EXPECT_EQ(g.colours.playerDotColour, c0.playerDotColour);
        EXPECT_EQ(g.colours.markerDotColour, c0.markerDotColour);
    } else {
        // An allowed move also ends the flash: the player's dot takes the colour of the new plane
        // and the marker's dot goes back to 1.
        EXPECT_EQ(g.colours.playerDotColour, board::depthColourOf(g.lattice, c.ez));
        EXPECT_EQ(g.colours.markerDotColour, 1.0f);
    }
    // Two camera units per cell. The difference is 0 for refused moves and for moves in depth, so
    // the camera must then stay put.
    EXPECT_EQ(g.stereo.cameraX, s0.cameraX + 2.0f * (c.ex - c.x));
    EXPECT_EQ(g.stereo.cameraY, s0.cameraY + 2.0f * (c.ey - c.y));
    for (const CellCode& a : c.after) {
        EXPECT_EQ(cell(a.x, a.y, a.z), a.code) << "cell " << a.x << "," << a.y << "," << a.z;
    }
}

INSTANTIATE_TEST_SUITE_P(PlayPlayerTable, PlayPlayerMoves, ::testing::ValuesIn(kMoves),
                         [](const auto& p) { return std::string(p.param.name); });

class PlayPlayer : public PlayTest {};

TEST_F(PlayPlayer, PlaceWritesStartCellShadowAndMarker) {
    // Set to a running countdown so that placePlayer has something to clear.
    g.play.lives.deathCountdown = 3.0f;
    play::placePlayer(g.play, g.lattice);
    EXPECT_EQ(g.play.player.x, 3.0f);
    EXPECT_EQ(g.play.player.y, 2.0f);
    EXPECT_EQ(g.play.player.z, 1.0f);
    EXPECT_EQ(g.play.lives.deathCountdown, 0.0f);
    EXPECT_EQ(cell(3, 2, 1), P);
    EXPECT_EQ(cell(3, 6, 1), S);
    EXPECT_EQ(cell(3, 2, 8), M);
}

TEST_F(PlayPlayer, NoMoveWhileDying) {
    // An inner cell, from which no bound would refuse a move; the countdown alone must stop all
    // six directions.
    putPlayer(3, 3, 4);
    g.play.lives.deathCountdown = 1.0f;
    const Codes before = codesOf(g.lattice);
    const camera::Stereo s0 = g.stereo;
    for (Direction d : {Direction::left, Direction::right, Direction::up, Direction::down, Direction::in,
                        Direction::out}) {
        play::movePlayer(g.play, g.lattice, g.colours, g.stereo, d);
    }
    EXPECT_EQ(codesOf(g.lattice), before);
    EXPECT_EQ(g.play.player.x, 3.0f);
    EXPECT_EQ(g.play.player.y, 3.0f);
    EXPECT_EQ(g.play.player.z, 4.0f);
    EXPECT_EQ(g.stereo.cameraX, s0.cameraX);
    EXPECT_EQ(g.stereo.cameraY, s0.cameraY);
}

TEST_F(PlayPlayer, SecondMoveOfOneTrailLeavesAnEmptyBackCell) {
    // The first move turns the back cell at column 3 into trail and ends the flash. The second
    // therefore finds no flash and leaves the plain colour 1 at column 4.
    g.colours.markerDotColour = 15.0f;  // the flash of a shot
    play::movePlayer(g.play, g.lattice, g.colours, g.stereo, Direction::right);
    play::movePlayer(g.play, g.lattice, g.colours, g.stereo, Direction::right);
    EXPECT_EQ(cell(3, 2, 8), T);
    EXPECT_EQ(cell(4, 2, 8), 1);
    EXPECT_EQ(cell(5, 2, 8), M);
}

TEST_F(PlayPlayer, TenRightPressesStopAtColumn6) {
    const float x0 = g.stereo.cameraX;
    // From column 3 three moves succeed and seven are refused, so the camera shifts by 3 * 2 = 6
    // and not by 20.
    for (int i = 0; i < 10; ++i) play::movePlayer(g.play, g.lattice, g.colours, g.stereo, Direction::right);
    EXPECT_EQ(g.play.player.x, 6.0f);
    EXPECT_EQ(g.stereo.cameraX, x0 + 6.0f);
}

}  // namespace
