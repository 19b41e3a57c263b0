// Frames that erase what their page's last frame drew instead of clearing the whole page.
// Every pixel a frame draws is its plan's (a dot's pixels, a stamp's stores, a shape's box)
// or its text's (whole cells), and a frame draws every dot of its plan: a dot that was a dot
// is drawn over, so only shapes, dots that give way to a shape and text cells are erased.
#include "render/frame_pages.hpp"

#include <cmath>
#include <cstring>

#include "machine/font.hpp"
#include "machine/graphics.hpp"
#include "machine/runtime.hpp"

namespace render {

namespace {

constexpr int kW = platform::kScreenWidth;
constexpr int kH = platform::kScreenHeight;
// How far drawShape reaches from its centre, rounding of every coordinate included: the
// widest ring is 7 pixels across the centre and 5 up or down.
constexpr int kReachX = 10;
constexpr int kReachY = 8;
static_assert(platform::kTextCols % 8 == 0);

// A text cell's pixels are its glyph's, so a cell holding character 0 (as an empty one
// does) must show nothing for the cells to tell where text was printed.
bool nulGlyphBlank() {
    static const bool blank = [] {
        for (const std::uint8_t row : platform::kFont8x14[0])
            if (row != 0) return false;
        return true;
    }();
    return blank;
}

// Clears the pixels of every text cell holding a character, run by run along each row.
void eraseTextCells(platform::Page& page) {
    using platform::kCellHeight;
    using platform::kCellWidth;
    for (int row = 0; row < platform::kTextRows; ++row) {
        const std::uint8_t* chars = page.chars.data() + row * platform::kTextCols;
        // A row without text, told by its ten words at once.
        std::uint64_t any = 0;
        for (int word = 0; word < platform::kTextCols / 8; ++word) {
            std::uint64_t eight = 0;
            std::memcpy(&eight, chars + word * 8, sizeof eight);
            any |= eight;
        }
        if (any == 0) continue;
        for (int col = 0; col < platform::kTextCols;) {
            if (chars[col] == 0) {
                ++col;
                continue;
            }
            const int first = col;
            while (col < platform::kTextCols && chars[col] != 0) ++col;
            std::uint8_t* at = page.pixels.data() + row * kCellHeight * kW + first * kCellWidth;
            const auto bytes = static_cast<std::size_t>((col - first) * kCellWidth);
            for (int y = 0; y < kCellHeight; ++y, at += kW) std::memset(at, 0, bytes);
        }
    }
}

void eraseShape(std::uint8_t* pixels, const FramePages::Shape& shape) {
    if (shape.stamp != nullptr) {
        std::uint8_t* centre = pixels + shape.centre;
        const StampStore* store = shape.stamp->stores;
        constexpr std::uint64_t kZero = 0;
        for (int k = 0; k < Stamp::kWidths; ++k) {
            const auto width = static_cast<std::size_t>(8 >> k);
            for (int i = 0; i < shape.stamp->count[k]; ++i, ++store) std::memcpy(centre + store->offset, &kZero, width);
        }
        return;
    }
    if (shape.x1 < shape.x0) return;
    const auto bytes = static_cast<std::size_t>(shape.x1 - shape.x0 + 1);
    for (int y = shape.y0; y <= shape.y1; ++y) std::memset(pixels + y * kW + shape.x0, 0, bytes);
}

void eraseDot(std::uint8_t* pixels, const DotPlan& plan, const DotPlan::Spot& spot) {
    if (spot.dot >= 0) {
        std::uint8_t* q = pixels + spot.dot;
        for (int j = 0; j < 3; ++j, q += kW) q[0] = q[1] = q[2] = 0;
    } else if (spot.dot != DotPlan::kNoPixels) {
        for (const std::int32_t at : plan.odd[DotPlan::kFirstOdd - spot.dot]) pixels[at] = 0;
    }
}

}  // namespace

FramePages::Shape shapeBox(float sx, float sy) {
    FramePages::Shape box;
    // A shape far off the page draws nothing on it; one at a coordinate that is no number may
    // draw anywhere along the other axis.
    const auto span = [](float v, int limit, int reach, std::int16_t& lo, std::int16_t& hi) {
        if (std::isnan(v) || std::isinf(v)) {
            lo = 0;
            hi = static_cast<std::int16_t>(limit - 1);
            return;
        }
        if (!(v > static_cast<float>(-2 * reach) && v < static_cast<float>(limit + 2 * reach))) return;
        const int c = static_cast<int>(std::floor(v));
        lo = static_cast<std::int16_t>(c - reach < 0 ? 0 : c - reach);
        hi = static_cast<std::int16_t>(c + reach > limit - 1 ? limit - 1 : c + reach);
    };
    std::int16_t x0 = 0, x1 = -1, y0 = 0, y1 = -1;
    span(sx, kW, kReachX, x0, x1);
    span(sy, kH, kReachY, y0, y1);
    if (x1 >= x0 && y1 >= y0) {
        box.x0 = x0;
        box.x1 = x1;
        box.y0 = y0;
        box.y1 = y1;
    }
    return box;
}

void beginFrame(platform::Runtime& rt, FramePages& pages) {
    platform::Screen& s = rt.screen;
    if (s.changes != pages.changesAtShow || !nulGlyphBlank()) {
        for (FramePages::Drawn& d : pages.pages) d.known = false;
    }
    const int active = s.activePage;
    pages.begun = active;
    pages.erasing = pages.pages[static_cast<std::size_t>(active)].known;
    if (!pages.erasing) {
        platform::clearScreen(rt);
        return;
    }
    // As clearScreen, the pixels of the plan aside.
    platform::markChanged(s);
    platform::Page& page = platform::activePage(s);
    eraseTextCells(page);
    std::memset(page.chars.data(), 0, page.chars.size());
    std::memset(page.charColours.data(), 0, page.charColours.size());
    s.cursorRow = 1;
    s.cursorCol = 1;
    s.wrapPending = false;
}

void eraseForFrame(std::uint8_t* pixels, const DotPlan& plan, const board::Lattice& lattice, bool playerShown,
                   const std::uint16_t* paint, const std::uint16_t* shapeCells, int shapeCellCount,
                   FramePages::Drawn& drawn) {
    if (drawn.plan != plan.generation) {
        std::memset(pixels, 0, static_cast<std::size_t>(kW) * kH);
    } else {
        for (int i = 0; i < drawn.shapeCount; ++i) {
            const FramePages::Shape& shape = drawn.shapes[i];
            const DotPlan::Spot& spot = plan.spots[shape.spot];
            const bool again = paint[spot.cell] == kShapePaint && shape.playerShown == playerShown &&
                               shape.code == lattice.cells[spot.X][spot.Y][spot.Z].code;
            if (!again) eraseShape(pixels, shape);
        }
        // The dots that give way to a shape.
        for (int i = 0; i < shapeCellCount; ++i) {
            const std::uint16_t cell = shapeCells[i];
            if (drawn.paint[cell] == kShapePaint) continue;
            for (const std::int16_t spot : plan.spotOf[cell])
                if (spot != DotPlan::kNoSpot) eraseDot(pixels, plan, plan.spots[spot]);
        }
    }
    drawn.shapeCount = 0;
}

void showFrame(platform::Runtime& rt, FramePages& pages, bool known) {
    platform::Screen& s = rt.screen;
    const int shown = s.activePage;
    FramePages::Drawn& drawn = pages.pages[static_cast<std::size_t>(shown)];
    // A frame begun and never drawn: its page is cleared now.
    if (pages.begun == shown && pages.erasing) {
        std::memset(platform::activePage(s).pixels.data(), 0, platform::activePage(s).pixels.size());
        drawn.known = false;
    }
    if (pages.begun != shown || !known) drawn.known = false;
    pages.begun = -1;
    pages.erasing = false;
    platform::flipPages(rt);
    pages.changesAtShow = s.changes;
}

}  // namespace render
