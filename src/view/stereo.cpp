// Stereo camera, presets, projection and tuning steps.
#include "view/stereo.hpp"

namespace view {
void applyStereoPresets(Stereo&, const ScreenConstants&, std::int16_t) {}
void updateEyes(Stereo&) {}
void updateTextColumns(Stereo&, const ScreenConstants&) {}
// The result is the same for every cell: each member holds its default initialiser or zero.
// drawFrame tests defined before using either screen x, so a false there skips both the shape and
// the ageing.
CellProjection projectCell(const Stereo&, const ScreenConstants&, const LatticeCell&) { return {}; }
void zoomIn(Stereo&) {}
void zoomOut(Stereo&) {}
void spacingDown(Stereo&) {}
void spacingUp(Stereo&) {}
void fudgeIn(Stereo&) {}
void fudgeOut(Stereo&) {}
void shiftLeft(Stereo&, const ScreenConstants&) {}
void shiftRight(Stereo&, const ScreenConstants&) {}
void shiftUp(Stereo&) {}
void shiftDown(Stereo&) {}
void moveCamera(Stereo&, float, float) {}
// Ignores both arguments; 1 is the leftmost column, as text columns count from 1.
int leftColumn(const Stereo&, int) { return 1; }
int rightColumn(const Stereo&, int) { return 1; }
}  // namespace view
