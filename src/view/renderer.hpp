// The frame renderer: both eyes' pictures of the lattice, the right-half side effects
// (trail expiry, explosion stages) and the bookkeeping after drawing.
#pragma once

#include <cstdint>

namespace app { struct Game; }

namespace view {

struct RendererColours {
    std::int16_t flashColour = 15;
    std::int16_t playerDotColour = 15;
    float markerDotColour = 1.0f;
};

void resetRendererColours(app::Game& g);
void drawFrame(app::Game& g);
void afterDrawing(app::Game& g);

// The centre tests of the two halves (strict at both ends).
bool inLeftHalf(float screenX);
bool inRightHalf(float screenX);
// Draws the shape of one cell code centred on (sx, sy) on the active page; no side effect.
void drawShape(app::Game& g, std::int16_t cellCode, float sx, float sy);

}  // namespace view
