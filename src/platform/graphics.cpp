// Drawing on the active page.
#include "platform/graphics.hpp"

#include <cmath>

namespace platform {

// Rounds through nearbyint, which follows the current rounding mode; under the default, ties go to
// even, so 2.5 gives 2 and 3.5 gives 4.
int roundToInt(float v) { return static_cast<int>(std::nearbyint(v)); }
void setScreen(Runtime&, ScreenMode, int, int) {}
void clearScreen(Runtime&) {}
void copyPage(Runtime&, int, int) {}
void pset(Runtime&, float, float, int) {}
void line(Runtime&, float, float, float, float, int, LineForm) {}
void ellipse(Runtime&, float, float, int, int, float) {}

}  // namespace platform
