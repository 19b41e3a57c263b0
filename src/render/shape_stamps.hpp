// The shapes of the content codes as pixel stores about their centre pixel, recorded once
// from drawShape itself, so a frame can copy a shape instead of drawing it service by service.
#pragma once

#include <cstdint>

#include "board/lattice.hpp"

namespace render {

namespace code = board::code;

// A store's colour: 0..15 itself, or the frame's player or marker colour.
constexpr std::uint8_t kPlayerColour = 16;
constexpr std::uint8_t kMarkerColour = 17;
constexpr int kStoreColours = 18;

// One store of 1, 2, 4 or 8 pixels of one colour.
struct StampStore {
    std::int32_t offset = 0;  // of its first pixel from the centre pixel: dy * page width + dx
    std::uint8_t colour = 0;  // below kStoreColours
};

// A shape as stores, the widest first: count[k] stores of 8 >> k pixels each. A row's run
// of n pixels is two stores of the widest width up to n, overlapping where n is not that
// width; no two runs share a pixel, so the stores may go in any order. Kept together, so a
// frame reads a shape from a few lines.
struct Stamp {
    static constexpr int kWidths = 4;
    static constexpr int kMaxStores = 96;
    static constexpr int kMaxRunLength = 16;
    // False when the shape did not fit the recording: drawShape draws it every time.
    bool recorded = false;
    std::uint8_t count[kWidths]{};
    StampStore stores[kMaxStores]{};
};

struct ShapeStamps {
    static constexpr int kFirst = code::firstContent;
    static constexpr int kLast = code::enemy;
    // [playerShown][code - kFirst]
    Stamp byCode[2][kLast - kFirst + 1]{};
    // How far the recorded stamps reach from their centre pixel, at most.
    int left = 0;
    int right = 0;
    int up = 0;
    int down = 0;
};

// The stamps, recorded at the first call, which a game's set-up makes (so no frame
// allocates for them).
const ShapeStamps& shapeStamps();

// The stamp of a content code, or null when drawShape must draw it.
inline const Stamp* stampOf(const ShapeStamps& stamps, bool playerShown, std::int16_t cellCode) {
    if (cellCode < ShapeStamps::kFirst || cellCode > ShapeStamps::kLast) return nullptr;
    const Stamp& s = stamps.byCode[playerShown ? 1 : 0][cellCode - ShapeStamps::kFirst];
    return s.recorded ? &s : nullptr;
}

}  // namespace render
