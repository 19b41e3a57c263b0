// Drawing services on the active page: screen modes and pages, pixel, line, ellipse.
// Contract: every call draws on the active page only; coordinates are reals rounded to
// the nearest pixel (ties to even); off-screen pixels are ignored, lines and ellipses
// clipped; any colour above 15 draws as 15 (a negative one as 0). Only a page number
// outside 0..1 fails: error 5, nothing changes.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "machine/runtime.hpp"

namespace platform {

enum class LineForm : std::uint8_t { line = 0, box = 1, filledBox = 2 };

// The screen mode's own ellipse aspect: 187/256 of the horizontal radius, vertically.
constexpr float kDefaultAspect = 187.0f / 256.0f;

// Changing the mode clears both pages; with the mode unchanged only the page choice
// changes and both pictures stay. The cursor goes to row 1, column 1 on a mode change.
void setScreen(Runtime& rt, ScreenMode mode, int activePage, int visiblePage);
// Clears the active page (pixels to 0, text cells emptied), cursor to row 1, column 1.
void clearScreen(Runtime& rt);
void copyPage(Runtime& rt, int source, int destination);
// The picture just drawn becomes the visible page and the other page the active one, with
// no copy: a drawing loop that clears its page first never sees the older picture there.
void flipPages(Runtime& rt);
// The active page is shown as well; drawing goes on on it.
void showActivePage(Runtime& rt);

void pset(Runtime& rt, float x, float y, int colour);
// A dot: exactly the pixels of pset at (sx + i, sy + j) for i, j each -1, 0, +1 (every
// coordinate rounded on its own, off-screen ones ignored), in one call. The renderer's
// empty points and trails; inline, since a frame draws several hundred.
inline void dot3x3(Runtime& rt, float sx, float sy, int colour);

namespace detail {
// Colour numbers above 15 draw as 15; negative ones draw as 0 (the background), the
// nearest colour that exists.
constexpr std::uint8_t clampColour(int colour) {
    return static_cast<std::uint8_t>(colour > 15 ? 15 : (colour < 0 ? 0 : colour));
}
// std::nearbyint for |v| < 2^22 without a library call: adding and taking away 1.5 * 2^23
// leaves v rounded to a whole number in the default (to nearest, ties to even) mode.
inline float roundSmall(float v) {
    constexpr float kShift = 12582912.0f;  // 1.5 * 2^23
    return (v + kShift) - kShift;
}
// The pixel column (limit kScreenWidth) or row (limit kScreenHeight) pset gives a real
// coordinate, or -1 when pset ignores it. The range test comes first: it also rejects NaN
// and infinities.
inline int pixelCoord(float v, int limit) {
    if (!(v > -1.0f && v < static_cast<float>(limit))) return -1;
    const int i = static_cast<int>(roundSmall(v));
    return static_cast<unsigned>(i) < static_cast<unsigned>(limit) ? i : -1;
}
// Any dot, each of its six coordinates rounded and tested on its own: the inline dot
// leaves it the centres near a half, near or past a screen edge, or not finite.
void dot3x3Clipped(Runtime& rt, float sx, float sy, int colour);
}  // namespace detail

inline void dot3x3(Runtime& rt, float sx, float sy, int colour) {
    if (sx > 2.0f && sx < static_cast<float>(kScreenWidth - 3) && sy > 2.0f &&
        sy < static_cast<float>(kScreenHeight - 3)) {
        markChanged(rt.screen);
        const float fx = detail::roundSmall(sx);
        const float fy = detail::roundSmall(sy);
        // Here every coordinate is on the screen, and sx + 1 is within 2^-15 of its exact
        // value: away from a half, sx - 1 and sx + 1 round to one less and one more than sx
        // does, and the dot is a plain 3 x 3 block (the usual case).
        if (std::fabs(sx - fx) < 0.49f && std::fabs(sy - fy) < 0.49f) {
            const std::uint8_t c = detail::clampColour(colour);
            std::uint8_t* p = activePage(rt.screen).pixels.data() +
                              (static_cast<int>(fy) - 1) * kScreenWidth + (static_cast<int>(fx) - 1);
            for (int j = 0; j < 3; ++j, p += kScreenWidth) {
                p[0] = c;
                p[1] = c;
                p[2] = c;
            }
            return;
        }
    }
    detail::dot3x3Clipped(rt, sx, sy, colour);
}

// form line: from (x1,y1) to (x2,y2); box: outline; filledBox: inclusive corners.
void line(Runtime& rt, float x1, float y1, float x2, float y2, int colour,
          LineForm form = LineForm::line);
// Outline with integer radii. aspect < 1: horizontal radius r, vertical r * aspect;
// aspect > 1: vertical r, horizontal r / aspect.
void ellipse(Runtime& rt, float x, float y, int radius, int colour, float aspect = kDefaultAspect);

// Reals to integers, rounding to nearest with ties to even.
int roundToInt(float v);

}  // namespace platform
