// The frame renderer: both eyes' pictures of the lattice. Runs every frame; allocates
// nothing and changes nothing but the active page.
#include "render/renderer.hpp"

#include <cmath>

#include "platform/machine/graphics.hpp"
#include "board/lattice.hpp"
#include "camera/stereo.hpp"
#include "render/dot_plan.hpp"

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
// tested, against its own half; shapes may spill over the middle line. Dots (empty points
// and trails) go straight to their planned offsets; the rest, and dots the plan leaves to
// careful drawing, go through drawShape.
void drawFrame(platform::Runtime& rt, const Lattice& lattice, const RendererColours& colours, const Stereo& stereo,
               const ScreenConstants& screen, bool playerShown) {
    // One plan per thread: it depends on nothing but the projection it was made for.
    thread_local DotPlan plan;
    updateDotPlan(plan, stereo, screen, lattice);
    std::uint8_t* pixels = platform::activePage(rt.screen).pixels.data();
    platform::markChanged(rt.screen);
    const std::uint8_t trail = platform::detail::clampColour(colours.flashColour);
    for (int Z = kDepths; Z >= 1; --Z) {
        const PlaneProjection& p = plan.planes[Z];
        if (!p.defined) continue;  // the eyes stand on this plane: nothing this frame
        for (int Y = 1; Y <= kRows; ++Y) {
            const float sy = p.screenY[Y];
            for (int X = 1; X <= kColumns; ++X) {
                const std::int16_t code = lattice.cells[X][Y][Z].code;
                const bool dot = code < code::firstContent || code == code::shotTrail;
                const std::uint8_t c = code == code::shotTrail ? trail : platform::detail::clampColour(code);
                const float sx[2] = {p.leftScreenX[X], p.rightScreenX[X]};
                for (int eye = 0; eye < 2; ++eye) {
                    const std::int32_t at = plan.at[Z][Y][X][eye];
                    if (at == DotPlan::kHidden) continue;
                    if (dot && at >= 0) {
                        std::uint8_t* q = pixels + at;
                        for (int j = 0; j < 3; ++j, q += platform::kScreenWidth) {
                            q[0] = c;
                            q[1] = c;
                            q[2] = c;
                        }
                        continue;
                    }
                    drawShape(rt, colours, playerShown, code, sx[eye], sy);
                }
            }
        }
    }
}

}  // namespace render
