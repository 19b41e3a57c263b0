// The frame renderer: both eyes' pictures of the lattice. Runs every frame; allocates
// nothing and changes nothing but the active page.
#include "render/renderer.hpp"

#include <array>
#include <cmath>
#include <cstring>

#include "machine/graphics.hpp"
#include "board/lattice.hpp"
#include "camera/stereo.hpp"
#include "render/dot_plan.hpp"
#include "render/frame_pages.hpp"
#include "render/shape_stamps.hpp"

namespace render {

namespace {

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

// The paint of the codes -1 (and below) to 64 (and above), trails aside: a dot's colour in
// both bytes, or kShape for a cell drawn as a shape.
constexpr std::uint16_t kShape = kShapePaint;
constexpr std::uint16_t bothBytes(std::uint8_t c) { return static_cast<std::uint16_t>(0x0101u * c); }
constexpr int kPaintCodes = 66;
constexpr std::array<std::uint16_t, kPaintCodes> kPaintOf = [] {
    std::array<std::uint16_t, kPaintCodes> paint{};
    for (int code = -1; code < kPaintCodes - 1; ++code)
        paint[static_cast<std::size_t>(code + 1)] =
            code < code::firstContent ? bothBytes(platform::detail::clampColour(code)) : kShape;
    return paint;
}();

constexpr std::uint64_t everyByte(std::uint8_t c) { return std::uint64_t{0x0101010101010101u} * c; }

// A stamp's stores of Width pixels about `centre`, each in its colour spread over 8 bytes.
template <int Width>
inline void stampStores(std::uint8_t* centre, const StampStore* stores, int count, const std::uint64_t* colours) {
    for (int i = 0; i < count; ++i) std::memcpy(centre + stores[i].offset, &colours[stores[i].colour], Width);
}

}  // namespace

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
            drawBox(rt, sx, sy, 1.0f, markerColour(colours));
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

int markerColour(const RendererColours& colours) { return static_cast<int>(std::nearbyint(colours.markerDotColour)); }

void prepareFrames() { static_cast<void>(shapeStamps()); }

// Every frame, on the freshly cleared drawing page: back plane first, top row first, left
// to right, the left half's shape, then the right half's shape. Only the centre's x is
// tested, against its own half; shapes may spill over the middle line. The plan holds the
// cells that pass, in that order: dots (empty points and trails) go to their planned
// pixels, other shapes are stamped at their planned centre, or drawn by drawShape where
// the plan leaves them to it.
void drawFrame(platform::Runtime& rt, DotPlan& plan, const Lattice& lattice, const RendererColours& colours, const Stereo& stereo,
               const ScreenConstants& screen, bool playerShown, FramePages* pages) {
    updateDotPlan(plan, stereo, screen, lattice);
    const ShapeStamps& stamps = shapeStamps();
    std::uint8_t* pixels = platform::activePage(rt.screen).pixels.data();
    platform::markChanged(rt.screen);
    const std::uint8_t trail = platform::detail::clampColour(colours.flashColour);
    // The stamps' colours, each byte of a word the colour.
    std::uint64_t storeColours[kStoreColours];
    for (int c = 0; c < 16; ++c) storeColours[c] = everyByte(static_cast<std::uint8_t>(c));
    storeColours[kPlayerColour] = everyByte(platform::detail::clampColour(colours.playerDotColour));
    storeColours[kMarkerColour] = everyByte(platform::detail::clampColour(markerColour(colours)));
    constexpr int kW = platform::kScreenWidth;
    // Each cell's dot colour, or kShape, gathered plane by plane in one pass over the
    // lattice: the drawing loop below then reads its cells in order from a few lines.
    // paintOf[min(max(code, -1), 64) + 1] is a code's: negative ones 0, 0..15 their own,
    // trails the flash colour, other codes kShape.
    std::uint16_t paintOf[kPaintCodes];
    std::memcpy(paintOf, kPaintOf.data(), sizeof paintOf);
    paintOf[code::shotTrail + 1] = bothBytes(trail);
    // The cells drawn as shapes are listed as well, for the erasing.
    std::uint16_t paint[DotPlan::kCellNumbers];
    std::uint16_t shapeCells[kColumns * kRows * kDepths];
    int shapeCellCount = 0;
    for (int X = 1; X <= kColumns; ++X) {
        for (int Y = 1; Y <= kRows; ++Y) {
            for (int Z = 1; Z <= kDepths; ++Z) {
                const int code = lattice.cells[X][Y][Z].code;
                const std::uint16_t p = paintOf[(code < -1 ? -1 : code > kPaintCodes - 2 ? kPaintCodes - 2 : code) + 1];
                const int cell = cellNumber(X, Y, Z);
                paint[cell] = p;
                shapeCells[shapeCellCount] = static_cast<std::uint16_t>(cell);
                shapeCellCount += p == kShape ? 1 : 0;
            }
        }
    }
    // The frame begun on this page records what it draws; its erasing comes first.
    FramePages::Drawn* drawn = nullptr;
    if (pages != nullptr && pages->begun == rt.screen.activePage) {
        drawn = &pages->pages[static_cast<std::size_t>(pages->begun)];
        if (pages->erasing) eraseForFrame(pixels, plan, lattice, playerShown, paint, shapeCells, shapeCellCount, *drawn);
        pages->erasing = false;
        drawn->known = true;
        drawn->plan = plan.generation;
        drawn->shapeCount = 0;
        std::memcpy(drawn->paint, paint, sizeof paint);
    }
    // Held apart from the plan: a pixel store could alias it.
    const DotPlan::Spot* const spots = plan.spots;
    const int count = plan.count;
    for (int i = 0; i < count; ++i) {
        const DotPlan::Spot& spot = spots[i];
        const std::uint16_t two = paint[spot.cell];
        if (two != kShape) {
            const auto c = static_cast<std::uint8_t>(two);
            if (spot.dot >= 0) {
                std::uint8_t* q = pixels + spot.dot;
                for (int j = 0; j < 3; ++j, q += kW) {
                    std::memcpy(q, &two, 2);
                    q[2] = c;
                }
            } else if (spot.dot != DotPlan::kNoPixels) {
                for (const std::int32_t at : plan.odd[DotPlan::kFirstOdd - spot.dot]) pixels[at] = c;
            }
            continue;
        }
        const std::int16_t code = lattice.cells[spot.X][spot.Y][spot.Z].code;
        const Stamp* stamp = stampOf(stamps, playerShown, code);
        if (stamp != nullptr && spot.centre >= 0) {
            if (drawn != nullptr) {
                drawn->shapes[drawn->shapeCount++] =
                    FramePages::Shape{stamp, spot.centre, 0, -1, 0, -1, static_cast<std::int16_t>(i), code, playerShown};
            }
            std::uint8_t* centre = pixels + spot.centre;
            const StampStore* stores = stamp->stores;
            stampStores<8>(centre, stores, stamp->count[0], storeColours);
            stores += stamp->count[0];
            stampStores<4>(centre, stores, stamp->count[1], storeColours);
            stores += stamp->count[1];
            stampStores<2>(centre, stores, stamp->count[2], storeColours);
            stores += stamp->count[2];
            stampStores<1>(centre, stores, stamp->count[3], storeColours);
            continue;
        }
        const PlaneProjection& p = plan.planes[spot.Z];
        const float sx = spot.eye == 0 ? p.leftScreenX[spot.X] : p.rightScreenX[spot.X];
        if (drawn != nullptr) {
            FramePages::Shape& box = drawn->shapes[drawn->shapeCount++];
            box = shapeBox(sx, p.screenY[spot.Y]);
            box.spot = static_cast<std::int16_t>(i);
            box.code = code;
            box.playerShown = playerShown;
        }
        drawShape(rt, colours, playerShown, code, sx, p.screenY[spot.Y]);
    }
}

}  // namespace render
