// The presenter: turns a page into the picture a host shows, for every host and view mode.
// Host-independent (no window system): the window host uploads the picture, the headless
// host and the screenshot key write it as PNG.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/machine/screen.hpp"

namespace platform {

// How the two eye halves of a page are shown. The page's left half (x 0..319) is the
// left eye's view, the right half (x 320..639) the right eye's.
enum class ViewMode : std::uint8_t {
    sbs,       // the page as it is: side by side, left eye left (headsets, 3D screens)
    swap,      // the halves exchanged, for cross-eyed free viewing
    anaglyph,  // one picture: the left eye's half in red, the right eye's in cyan
    mono,      // the left eye's half alone, for a flat screen
};
constexpr ViewMode kViewModes[] = {ViewMode::sbs, ViewMode::swap, ViewMode::anaglyph, ViewMode::mono};

// "sbs", "swap", "anaglyph", "mono".
std::string_view viewModeName(ViewMode mode);
std::optional<ViewMode> viewModeFromName(std::string_view name);
// The next mode in the order above, after mono sbs again (the window's cycle key).
ViewMode nextViewMode(ViewMode mode);

// How a picture's pixels are shaped on the display: classic stretches every picture to
// 4:3, as the page looked on the monitors it was made for; square keeps square pixels.
enum class AspectMode : std::uint8_t { classic, square };

// How a picture is scaled to its shown size: nearest repeats pixels (unevenly at sizes that
// are no whole multiple); sharp makes each pixel a block and blends only the output pixels
// that straddle two blocks, by how much of each they cover; smooth filters linearly.
enum class ScaleFilter : std::uint8_t { nearest, sharp, smooth };

constexpr int kHalfWidth = kScreenWidth / 2;

// A shown picture: width x kScreenHeight pixels, 0xFFRRGGBB, rows width apart.
// The width is the page's for sbs and swap, one half's for anaglyph and mono.
struct Picture {
    int width = kScreenWidth;
    int height = kScreenHeight;
    std::array<std::uint32_t, static_cast<std::size_t>(kScreenWidth) * kScreenHeight> pixels{};
};

// The width of the picture a mode shows.
int pictureWidth(ViewMode mode);

// Fills `out` from the page's pixels in the given mode. Anaglyph: each eye's half is
// turned to grey by its brightness, the left eye's grey goes to red, the right eye's to
// green and blue. paused: "PAUSED" is written over the picture (once in each eye's half
// for sbs and swap, in the same place for both eyes otherwise); the page is untouched.
// Allocates nothing.
void presentPage(const Page& page, ViewMode mode, bool paused, Picture& out);

// The size a picture is shown at when no window scales it (the screenshot): classic
// widens or heightens it to 4:3 (never shrinking either side), square keeps it.
void shownSize(const Picture& picture, AspectMode aspect, int& width, int& height);

// The largest screenshot is the page at 4:3: 640 x 480.
constexpr int kMaxShownWidth = kScreenWidth;
constexpr int kMaxShownHeight = kScreenWidth * 3 / 4;

// What scalePicture keeps between calls: tables for one pair of sizes and the picture's rows
// at the output width. Grows when the sizes grow, and only then allocates.
struct ScaleScratch {
    int inW = 0, inH = 0, outW = 0, outH = 0;
    ScaleFilter filter = ScaleFilter::sharp;
    std::vector<int> sourceX, sourceY;                // the first source pixel of each output one
    std::vector<std::uint16_t> shareX, shareY;        // its share, 0..256 (the rest: the next pixel's)
    std::vector<std::uint32_t> rows;                  // inH rows of outW pixels
};

// Scales a picture to width x height pixels at `out` (rows `pitch` pixels apart).
void scalePicture(const Picture& picture, ScaleFilter filter, int width, int height, std::uint32_t* out,
                  int pitch, ScaleScratch& scratch);

}  // namespace platform
