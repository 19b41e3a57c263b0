// The colours the renderer draws the player, its marker and the flash in: play sets them.
#pragma once

#include <cstdint>

namespace board {

struct RendererColours {
    std::int16_t flashColour = 15;
    std::int16_t playerDotColour = 15;
    float markerDotColour = 1.0f;
};

}  // namespace board
