// The frame renderer: both eyes' pictures of the lattice. Runs every frame; allocates
// nothing and changes nothing but the active page.
#include "render/renderer.hpp"

#include <cmath>

#include "platform/machine/graphics.hpp"
#include "board/lattice.hpp"
#include "camera/stereo.hpp"

namespace render {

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

}  // namespace

bool inLeftHalf(float screenX) { return kLeftEdge < screenX && screenX < kMiddle; }
bool inRightHalf(float screenX) { return kMiddle < screenX && screenX < kRightEdge; }

bool rightHalfShows(const Stereo& stereo, const ScreenConstants& screen, const LatticeCell& cell) {
    const CellProjection p = projectCell(stereo, screen, cell);
    return p.defined && inRightHalf(p.rightScreenX);
}

// Colours above 15 are passed on as they are; the drawing service shows them as 15.
void drawShape(platform::Runtime& rt, const RendererColours& colours, bool playerShown, std::int16_t cellCode,
               float sx, float sy) {
    if (cellCode < code::firstContent) {
        drawDot(rt, sx, sy, cellCode);
        return;
    }
    switch (cellCode) {
        case code::player:
            if (!playerShown) return;  // dying: the cell shows nothing
            drawBox(rt, sx, sy, 1.0f, colours.playerDotColour);
            platform::line(rt, sx, sy - 5.0f, sx + 4.0f, sy + 4.0f, kYellow);
            platform::line(rt, sx, sy - 5.0f, sx - 4.0f, sy + 4.0f, kYellow);
            platform::line(rt, sx + 4.0f, sy + 4.0f, sx - 4.0f, sy + 4.0f, kYellow);
            return;
        case code::shadow:
            platform::ellipse(rt, sx, sy, 4, kRed, 0.25f);
            return;
        case code::aimMarker:
            drawBox(rt, sx, sy, 1.0f, static_cast<int>(std::nearbyint(colours.markerDotColour)));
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
            drawDot(rt, sx, sy, colours.flashColour);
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

void resetRendererColours(RendererColours& colours, const Lattice& lattice) {
    colours.markerDotColour = static_cast<float>(lattice.depthColour[kBackPlane]);
    colours.playerDotColour = lattice.depthColour[1];
    colours.flashColour = 15;
}

// Every frame, on the freshly cleared drawing page: back plane first, top row first, left
// to right, the left half's shape, then the right half's shape. Only the centre's x is
// tested, against its own half; shapes may spill over the middle line.
void drawFrame(platform::Runtime& rt, const Lattice& lattice, const RendererColours& colours, const Stereo& stereo,
               const ScreenConstants& screen, bool playerShown) {
    PlaneProjection p;
    for (int Z = kDepths; Z >= 1; --Z) {
        projectPlane(stereo, screen, lattice, Z, p);
        if (!p.defined) continue;  // the eyes stand on this plane: nothing this frame
        for (int Y = 1; Y <= kRows; ++Y) {
            const float sy = p.screenY[Y];
            for (int X = 1; X <= kColumns; ++X) {
                const LatticeCell& cell = lattice.cells[X][Y][Z];
                if (inLeftHalf(p.leftScreenX[X])) drawShape(rt, colours, playerShown, cell.code, p.leftScreenX[X], sy);
                if (inRightHalf(p.rightScreenX[X]))
                    drawShape(rt, colours, playerShown, cell.code, p.rightScreenX[X], sy);
            }
        }
    }
}

}  // namespace render
