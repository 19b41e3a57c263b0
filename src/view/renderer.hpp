// The frame renderer: both eyes' pictures of the lattice. It draws what it is given and
// changes nothing; play ages the cells the right half shows (rightHalfShows).
#pragma once

#include <cstdint>

namespace platform { struct Runtime; }

namespace view {

struct Lattice;
struct LatticeCell;
struct ScreenConstants;
struct Stereo;

struct RendererColours {
    std::int16_t flashColour = 15;
    std::int16_t playerDotColour = 15;
    float markerDotColour = 1.0f;
};

// Game set-up, right after the depth colours have been set.
void resetRendererColours(RendererColours& colours, const Lattice& lattice);
// playerShown false: the player's cell shows nothing (the player is dying).
void drawFrame(platform::Runtime& rt, const Lattice& lattice, const RendererColours& colours, const Stereo& stereo,
               const ScreenConstants& screen, bool playerShown);

// The centre tests of the two halves (strict at both ends).
bool inLeftHalf(float screenX);
bool inRightHalf(float screenX);
// True when the frame draws the cell's right-half picture: its projection is defined and
// its centre lies in the right half.
bool rightHalfShows(const Stereo& stereo, const ScreenConstants& screen, const LatticeCell& cell);
// Draws the shape of one cell code centred on (sx, sy) on the active page.
void drawShape(platform::Runtime& rt, const RendererColours& colours, bool playerShown, std::int16_t cellCode,
               float sx, float sy);

}  // namespace view
