// The presenter: turns a page into the picture a host shows, for every host and view mode.
// Host-independent (no window system): the window host uploads the picture, the headless
// host and the screenshot key write it as PNG.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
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

// The mode a page of the given screen is shown in: a page on the text screen is flat and is
// shown as it is (sbs) whatever the chosen mode; only the graphics screen's stereo pages go
// through it.
ViewMode shownViewMode(ScreenMode screen, ViewMode chosen);

// Fills `out` from the page's pixels in the given mode. Anaglyph: each eye's half is
// turned to grey by its brightness, raised so every colour but black shows at a quarter of
// full brightness at least (in the same order), the left eye's grey goes to red, the right
// eye's to green and blue. paused: "PAUSED" is written over the picture (once in each eye's half
// for sbs and swap, in the same place for both eyes otherwise); the page is untouched.
// Allocates nothing.
void presentPage(const Page& page, ViewMode mode, bool paused, Picture& out);

// The size a picture is shown at when no window scales it (the screenshot): classic
// widens or heightens it to 4:3 (never shrinking either side), square keeps it.
void shownSize(const Picture& picture, AspectMode aspect, int& width, int& height);
// The same for a picture pictureWidth x kScreenHeight.
void shownSize(int pictureWidth, AspectMode aspect, int& width, int& height);

// The largest screenshot is the page at 4:3: 640 x 480.
constexpr int kMaxShownWidth = kScreenWidth;
constexpr int kMaxShownHeight = kScreenWidth * 3 / 4;

// The picture's tiles, for telling what changed between two pictures: 32 x 14 tiles of
// 20 x 25 page pixels. An eye's half is 16 tile columns; one-eye pictures (anaglyph, mono)
// use the first 16.
constexpr int kTileWidth = 20;
constexpr int kTileHeight = 25;
constexpr int kTileColumns = kScreenWidth / kTileWidth;
constexpr int kTileRows = kScreenHeight / kTileHeight;
static_assert(kTileColumns * kTileWidth == kScreenWidth && kTileRows * kTileHeight == kScreenHeight);
static_assert(kTileColumns <= 32 && kHalfWidth % kTileWidth == 0);

// A set of the picture's tiles: bit c of rows[r] is tile column c of tile row r.
struct Tiles {
    std::array<std::uint32_t, kTileRows> rows{};
    bool empty() const;
    int count() const;
    static Tiles all();
};

// What a presenter showed last, so it can tell which tiles of a new picture differ from it.
// Holds a copy of the last page it was given; allocates only when made.
class ChangeTracker {
public:
    ChangeTracker();
    // The tiles of the picture `page` shows in `mode` (with the pause sign when paused) that
    // differ from the picture last noted; the page becomes the one last noted. Every tile the
    // first time, after forget(), and when the mode or the sign changed; none when the
    // picture is the same (whatever was drawn on the page meanwhile). Allocates nothing.
    Tiles update(const Page& page, ViewMode mode, bool paused);
    // The next update reports every tile (the window lost or resized its picture).
    void forget() { known_ = false; }
    // The pixels of the page last noted (kScreenWidth x kScreenHeight colour numbers).
    const std::uint8_t* pixels() const { return shown_->data(); }

private:
    std::unique_ptr<std::array<std::uint8_t, static_cast<std::size_t>(kScreenWidth) * kScreenHeight>> shown_;
    ViewMode mode_ = ViewMode::sbs;
    bool paused_ = false;
    bool known_ = false;
};

// A rectangle of a scaled picture, in output pixels from its top left.
struct OutputRect {
    int x = 0, y = 0, w = 0, h = 0;
};
// The most rectangles a set of tiles scales into: every other tile of every tile row.
constexpr int kMaxOutputRects = kTileRows * (kTileColumns / 2);

// The byte order of a picture's pixels: words 0xAARRGGBB, or the canvas's bytes R, G, B, A
// (the words 0xAABBGGRR of a little-endian machine).
enum class PixelOrder : std::uint8_t { argb, canvas };

// The given tiles of the picture presentPage makes (tiles of the picture, as the change
// tracker gives them), written into `out` (pictureWidth(mode) x kScreenHeight pixels in the
// given order) and nothing else; their rectangles, runs of tiles along each tile row, go to
// `rects` (at most kMaxOutputRects): returns how many. Allocates nothing.
int presentTiles(const Page& page, ViewMode mode, bool paused, const Tiles& tiles, PixelOrder order,
                 std::uint32_t* out, OutputRect* rects);

// What the scaler keeps between calls: tables for one source width, view mode, filter and
// output size, and two source rows at the output width for the rows a blend reads. Grows
// when the sizes grow, and only then allocates.
struct ScaleScratch {
    int inW = 0, inH = 0, outW = 0, outH = 0;
    ScaleFilter filter = ScaleFilter::sharp;
    ViewMode mode = ViewMode::sbs;
    bool fromPage = false;
    std::vector<int> sourceX, sourceY;                // the first source pixel of each output one
    std::vector<int> nextX;                           // the source pixel it blends with
    std::vector<std::uint16_t> shareX, shareY;        // its share, 0..256 (the rest: the next pixel's)
    std::vector<int> firstX, endX, firstY, endY;      // per tile column and row: the output range it touches
    std::array<std::vector<std::uint32_t>, 2> lines;  // source rows across, at the output width
    std::array<int, 2> lineRow{-1, -1};               // the source row each line holds
    std::array<std::uint8_t, kScreenWidth> labelled{};  // a page row with the pause sign over it
};

// Scales the picture presentPage makes of the page (pause sign included) to width x height
// pixels at `out` (rows `pitch` pixels apart), reading the page and the palette directly and
// writing every output pixel once: the same pixels as scaling that picture would give.
// Allocates nothing once the scratch has grown to the sizes.
void scalePage(const Page& page, ViewMode mode, bool paused, ScaleFilter filter, int width, int height,
               std::uint32_t* out, int pitch, ScaleScratch& scratch);
// The same, for only the output pixels the given tiles of the picture reach: writes those,
// and their rectangles (at most kMaxOutputRects) into `rects`; returns how many.
int scalePageTiles(const Page& page, ViewMode mode, bool paused, ScaleFilter filter, int width, int height,
                   std::uint32_t* out, int pitch, ScaleScratch& scratch, const Tiles& tiles, OutputRect* rects);

// Scales a picture to width x height pixels at `out` (rows `pitch` pixels apart), by the
// same scaler.
void scalePicture(const Picture& picture, ScaleFilter filter, int width, int height, std::uint32_t* out,
                  int pitch, ScaleScratch& scratch);

}  // namespace platform
