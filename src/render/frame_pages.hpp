// What the last frame drew on each of the two pages, so that the next frame on a page erases
// only that instead of clearing the whole page: the plan's dots and shapes, and the cells
// its text was printed in.
#pragma once

#include <array>
#include <cstdint>

#include "machine/screen.hpp"
#include "render/dot_plan.hpp"
#include "render/shape_stamps.hpp"

namespace platform { struct Runtime; }

namespace render {

// A cell's paint when it is drawn as a shape (any other paint is a dot's colour in both bytes).
constexpr std::uint16_t kShapePaint = 0xffff;

struct FramePages {
    // One shape a frame drew: its stamp at its centre pixel, or (stamp null) a box of pixels
    // that holds whatever drawShape drew; and which shape it was (a shape drawn again where
    // it stands covers its own pixels, whatever its colours).
    struct Shape {
        const Stamp* stamp = nullptr;
        std::int32_t centre = 0;
        std::int16_t x0 = 0, x1 = -1, y0 = 0, y1 = -1;  // the box, inclusive; empty when x1 < x0
        std::int16_t spot = 0;
        std::int16_t code = 0;
        bool playerShown = false;
    };
    struct Drawn {
        // The page holds exactly what this records and nothing else: the frame began on a
        // cleared page, and nothing but that frame drew on it since.
        bool known = false;
        std::uint32_t plan = 0;  // the generation of the plan it was drawn by
        // Each cell's paint as drawn: a dot's colour in both bytes, or the shape mark.
        std::uint16_t paint[DotPlan::kCellNumbers]{};
        int shapeCount = 0;
        Shape shapes[DotPlan::kMaxSpots]{};
    };
    std::array<Drawn, platform::kPageCount> pages{};
    // The screen's change count right after the last frame was shown: when it has moved by
    // the next frame's start, something else drew, and no page is known any more.
    std::uint32_t changesAtShow = 0;
    // The page the current frame began on (-1: none), and whether its erasing is left to the
    // frame's drawing, which knows the frame's plan.
    int begun = -1;
    bool erasing = false;
};

// A frame's start on the active page: afterwards the page is as clearScreen leaves it
// (pixels 0, text cells empty, cursor at row 1, column 1) once drawFrame has drawn, or at
// once when the page is not known. The text cells' pixels are cleared here, the plan's at
// the start of drawFrame.
void beginFrame(platform::Runtime& rt, FramePages& pages);
// The frame's end, as flipPages: its page is shown and the other one becomes the active one.
// known: nothing but the lattice and text that stays where it was printed was drawn (false
// when text may have scrolled the page).
void showFrame(platform::Runtime& rt, FramePages& pages, bool known);

// drawFrame's part: before anything is drawn, erases on `pixels` what the page's last frame
// drew that this frame (its paint by cell, the lattice's codes) will not draw over, when that
// frame used this plan; else the whole page. Then the record is made ready for this frame's drawing.
// shapeCells: the numbers of the cells this frame draws as shapes.
void eraseForFrame(std::uint8_t* pixels, const DotPlan& plan, const board::Lattice& lattice, bool playerShown,
                   const std::uint16_t* paint, const std::uint16_t* shapeCells, int shapeCellCount,
                   FramePages::Drawn& drawn);

// The box about (sx, sy) that holds every pixel drawShape draws there, clipped to the page.
FramePages::Shape shapeBox(float sx, float sy);

}  // namespace render
