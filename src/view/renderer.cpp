// The frame renderer: both eyes' pictures of the lattice, the right-half side effects
// (trail expiry, explosion stages) and the bookkeeping after drawing. Runs every frame;
// allocates nothing and keeps nothing between frames but the three colours.
#include "view/renderer.hpp"

#include <cmath>

#include "app/game.hpp"
#include "platform/graphics.hpp"

namespace view {

namespace {

constexpr float kLeftEdge = 0.0f;
constexpr float kMiddle = static_cast<float>(platform::kScreenWidth / 2);
constexpr float kRightEdge = static_cast<float>(platform::kScreenWidth);

constexpr int kYellow = 14;
constexpr int kRed = 4;
constexpr int kCyan = 3;
constexpr int kLightCyan = 11;

// Nine pixels (sx + i, sy + j), i, j each -1, 0, +1, each placed as pset places it; the
// drawing service does all nine in one call.
void drawDot(platform::Runtime& rt, float sx, float sy, int colour) { platform::dot3x3(rt, sx, sy, colour); }

void drawBox(platform::Runtime& rt, float sx, float sy, float half, int colour) {
    platform::line(rt, sx - half, sy - half, sx + half, sy + half, colour, platform::LineForm::filledBox);
}

// Radius and circle colour of the explosion stages 26..30.
struct ExplosionRing {
    int radius;
    int colour;
};
constexpr ExplosionRing kRings[5] = {{3, 16}, {4, 15}, {5, 15}, {6, 12}, {7, 4}};

// The right half's side effect of the code just drawn at (X, Y, Z).
void applySideEffect(app::Game& g, LatticeCell& cell, int X, int Y, int Z) {
    const std::int16_t c = cell.cellCode;
    if (c == code::shotTrail) {
        if (g.frame.trailExpired == 1.0f) cell.cellCode = g.lattice.depthColour[Z];
    } else if (c >= code::explosionFirst && c < code::explosionLast) {
        if (g.frame.enemyStepRan == 1) cell.cellCode = static_cast<std::int16_t>(c + 1);
    } else if (c == code::explosionLast) {
        if (g.frame.enemyStepRan == 1) {
            cell.cellCode = g.lattice.depthColour[Z];
            // QUIRK: this also holds for the player's own cell when the player died on the back
            // plane: it shows the aim marker, not the player, until the respawn.
            if (Z == kBackPlane && static_cast<float>(X) == g.player.playerX &&
                static_cast<float>(Y) == g.player.playerY) {
                cell.cellCode = code::aimMarker;
            }
        }
    }
}

}  // namespace

bool inLeftHalf(float screenX) { return kLeftEdge < screenX && screenX < kMiddle; }
bool inRightHalf(float screenX) { return kMiddle < screenX && screenX < kRightEdge; }

// Colours above 15 are passed on as they are; the drawing service shows them as 15.
void drawShape(app::Game& g, std::int16_t cellCode, float sx, float sy) {
    platform::Runtime& rt = g.rt;
    if (cellCode < code::firstContent) {
        drawDot(rt, sx, sy, cellCode);
        return;
    }
    switch (cellCode) {
        case code::player:
            if (g.lives.deathCountdown != 0.0f) return;  // dying: the cell shows nothing
            drawBox(rt, sx, sy, 1.0f, g.colours.playerDotColour);
            platform::line(rt, sx, sy - 5.0f, sx + 4.0f, sy + 4.0f, kYellow);
            platform::line(rt, sx, sy - 5.0f, sx - 4.0f, sy + 4.0f, kYellow);
            platform::line(rt, sx + 4.0f, sy + 4.0f, sx - 4.0f, sy + 4.0f, kYellow);
            return;
        case code::shadow:
            platform::ellipse(rt, sx, sy, 4, kRed, 0.25f);
            return;
        case code::aimMarker:
            drawBox(rt, sx, sy, 1.0f, static_cast<int>(std::nearbyint(g.colours.markerDotColour)));
            platform::pset(rt, sx, sy - 3.0f, kCyan);
            platform::pset(rt, sx, sy - 4.0f, kLightCyan);
            platform::pset(rt, sx + 3.0f, sy, kCyan);
            platform::pset(rt, sx + 4.0f, sy, kLightCyan);
            platform::pset(rt, sx - 3.0f, sy, kCyan);
            platform::pset(rt, sx - 4.0f, sy, kLightCyan);
            platform::pset(rt, sx, sy + 3.0f, kCyan);
            platform::pset(rt, sx, sy + 4.0f, kLightCyan);
            return;
        case code::shotTrail:
            drawDot(rt, sx, sy, g.colours.flashColour);
            return;
        case code::enemy:
            drawBox(rt, sx, sy, 3.0f, kYellow);
            return;
        default:
            break;
    }
    if (cellCode >= code::explosionFirst && cellCode <= code::explosionLast) {
        // QUIRK: the centre box takes the code itself (26..30) as its colour, shown as 15.
        drawBox(rt, sx, sy, 1.0f, cellCode);
        const ExplosionRing& ring = kRings[cellCode - code::explosionFirst];
        platform::ellipse(rt, sx, sy, ring.radius, ring.colour);
    }
    // Any other code draws nothing.
}

// Game set-up, right after the depth colours have been set.
void resetRendererColours(app::Game& g) {
    g.colours.markerDotColour = static_cast<float>(g.lattice.depthColour[kBackPlane]);
    g.colours.playerDotColour = g.lattice.depthColour[1];
    g.colours.flashColour = 15;
}

// Every frame, on the freshly cleared drawing page: back plane first, top row first, left
// to right, the left half's shape, then the right half's shape and its side effect. Only
// the centre's x is tested, against its own half; shapes may spill over the middle line.
void drawFrame(app::Game& g) {
    for (int Z = kDepths; Z >= 1; --Z) {
        for (int Y = 1; Y <= kRows; ++Y) {
            for (int X = 1; X <= kColumns; ++X) {
                LatticeCell& cell = g.lattice.cells[X][Y][Z];
                const CellProjection p = projectCell(g.stereo, g.screen, cell);
                if (!p.defined) continue;  // the eyes stand on this plane: nothing this frame
                if (inLeftHalf(p.leftScreenX)) drawShape(g, cell.cellCode, p.leftScreenX, p.screenY);
                if (inRightHalf(p.rightScreenX)) {
                    drawShape(g, cell.cellCode, p.rightScreenX, p.screenY);
                    // QUIRK: trails and explosions age only while the right half shows them.
                    applySideEffect(g, cell, X, Y, Z);
                }
            }
        }
    }
}

// Directly after drawFrame: end of the flash with the trail, then the player-cell guard.
void afterDrawing(app::Game& g) {
    const play::Player& pl = g.player;
    if (g.frame.trailExpired == 1.0f) {
        g.colours.markerDotColour = static_cast<float>(g.lattice.depthColour[kBackPlane]);
        g.colours.playerDotColour = depthColourOf(g.lattice, pl.playerZ);
    }
    std::int16_t& playerCode = codeAt(g.lattice, pl.playerX, pl.playerY, pl.playerZ);
    if (playerCode < code::firstContent) playerCode = code::player;
}

}  // namespace view
