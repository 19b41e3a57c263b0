// Drawing services on the active page: screen modes and pages, pixel, line, ellipse.
// Contract: every call draws on the active page only; coordinates are reals rounded to
// the nearest pixel (ties to even); off-screen pixels are ignored, lines and ellipses
// clipped; any colour above 15 draws as 15 (a negative one as 0). Only a page number
// outside 0..1 fails: error 5, nothing changes.
#pragma once

#include "platform/runtime.hpp"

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

void pset(Runtime& rt, float x, float y, int colour);
// A dot: exactly the pixels of pset at (sx + i, sy + j) for i, j each -1, 0, +1 (every
// coordinate rounded on its own, off-screen ones ignored), in one call. The renderer's
// empty points and trails.
void dot3x3(Runtime& rt, float sx, float sy, int colour);
// form line: from (x1,y1) to (x2,y2); box: outline; filledBox: inclusive corners.
void line(Runtime& rt, float x1, float y1, float x2, float y2, int colour,
          LineForm form = LineForm::line);
// Outline with integer radii. aspect < 1: horizontal radius r, vertical r * aspect;
// aspect > 1: vertical r, horizontal r / aspect.
void ellipse(Runtime& rt, float x, float y, int radius, int colour, float aspect = kDefaultAspect);

// Reals to integers, rounding to nearest with ties to even.
int roundToInt(float v);

}  // namespace platform
