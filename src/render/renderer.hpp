// The frame renderer: both eyes' pictures of the lattice. It draws what it is given and
// changes nothing; play ages the cells the right half shows (camera::rightHalfShows).
#pragma once

#include <cstdint>

#include "board/colours.hpp"
#include "board/lattice.hpp"
#include "camera/stereo.hpp"
#include "render/dot_plan.hpp"
#include "render/frame_pages.hpp"

namespace platform { struct Runtime; }

namespace render {

// The names of the layers below this one uses.
using camera::CellProjection;
using board::Lattice;
using board::LatticeCell;
using camera::PlaneProjection;
using board::RendererColours;
using camera::ScreenConstants;
using camera::Stereo;
namespace code = board::code;
using board::kBackPlane;
using board::kColumns;
using board::kDepths;
using board::kRows;
using camera::projectCell;
using camera::projectPlane;
using camera::inLeftHalf;
using camera::inRightHalf;

// Records what the frames draw from (the shapes' stamps), once, so that no frame allocates:
// a game's set-up calls it before its first frame.
void prepareFrames();
// playerShown false: the player's cell shows nothing (the player is dying). plan: the
// frame's plan of dots and centres, kept by the caller from frame to frame and made anew
// when the projection changes. pages: in a frame begun by beginFrame, where the page's last
// frame is erased and this one recorded (null: drawn over whatever the page holds).
void drawFrame(platform::Runtime& rt, DotPlan& plan, const Lattice& lattice, const RendererColours& colours, const Stereo& stereo,
               const ScreenConstants& screen, bool playerShown, FramePages* pages = nullptr);

// The colour of the aim marker's centre: its real colour rounded to nearest.
int markerColour(const RendererColours& colours);
// Draws the shape of one cell code centred on (sx, sy) on the active page.
void drawShape(platform::Runtime& rt, const RendererColours& colours, bool playerShown, std::int16_t cellCode,
               float sx, float sy);

}  // namespace render
