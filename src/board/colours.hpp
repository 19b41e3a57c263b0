// The colours the renderer draws the player, its marker and the flash in: play sets them.
#pragma once

#include <cstdint>

namespace board {

struct Lattice;

struct RendererColours {
    std::int16_t flashColour = 15;
    std::int16_t playerDotColour = 15;
    float markerDotColour = 1.0f;
};

// Game set-up, right after the depth colours have been set: the marker in the back plane's
// colour, the player in the front plane's, the flash white.
void resetRendererColours(RendererColours& colours, const Lattice& lattice);

}  // namespace board
