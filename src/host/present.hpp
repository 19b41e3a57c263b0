// The presenter: turns a page into the picture a host shows, for every host and view mode.
// Host-independent (no window system): the window host uploads the picture, the headless
// host and the screenshot key write it as PNG.
#pragma once

#include <array>
#include <cstdint>
#include <iterator>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "machine/screen.hpp"

namespace platform {

// How the two eye halves of a page are shown (the page's left half, x 0..319, is the left
// eye's view, the right half the right eye's): a view mode is its place in the table of
// them, kViewModeTable below, which says everything else about it.
enum class ViewMode : std::uint8_t {
    sbs,       // the page as it is: side by side, left eye left (headsets, 3D screens)
    swap,      // the halves exchanged, for cross-eyed free viewing
    anaglyph,  // one picture: the left eye's half in red, the right eye's in cyan
    mono,      // the left eye's half alone, for a flat screen
};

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

// Where the overlays (notices, the help, the options menu) stand on a mode's picture: in
// each eye's half, or once in the left half (a picture of one eye's half).
enum class OverlayPlacement : std::uint8_t { eachHalf, leftHalf };

// A view mode's descriptor.
struct ViewModeInfo {
    ViewMode mode;
    std::string_view name;   // the settings file's and the command line's word: "sbs"
    std::string_view words;  // for players, in the page's Settings: "Side by side (headsets, 3D screens)"
    std::string_view helpName;  // the page's Help: "Side by side"
    std::string_view about;     // and what it shows there
    int width;               // the picture's: kScreenWidth or kHalfWidth
    bool halves;             // the picture holds two eyes' halves side by side (a headset splits it)
    OverlayPlacement overlays;
    // The page column that picture column x shows (of a picture of both eyes, the left eye's).
    int (*column)(int x);
    // Each picture pixel holds both eyes: the left eye's column in red, the right eye's (the
    // column kHalfWidth on) in cyan.
    bool bothEyes;
    // The picture's tile columns that changed page tiles touch, given those of the page's left
    // and right halves (kTileColumns / 2 bits each).
    std::uint32_t (*tiles)(std::uint32_t left, std::uint32_t right);
    // Fills the picture (out.width already the mode's) from the page.
    void (*picture)(const Page& page, Picture& out);
};

// The modes' pictures (present.cpp).
void sideBySidePicture(const Page& page, Picture& out);
void swappedPicture(const Page& page, Picture& out);
void anaglyphPicture(const Page& page, Picture& out);
void monoPicture(const Page& page, Picture& out);

constexpr int kHalfTiles = 16;  // tile columns in an eye's half (checked against the tiles below)

// The view modes, in the order of the cycle key and the settings' choices.
inline constexpr ViewModeInfo kViewModeTable[] = {
    {ViewMode::sbs, "sbs", "Side by side (headsets, 3D screens)", "Side by side",
     "the picture as it is: headsets, 3D TVs and projectors in half side-by-side mode", kScreenWidth, true, OverlayPlacement::eachHalf,
     [](int x) { return x; }, false, [](std::uint32_t l, std::uint32_t r) { return l | r << kHalfTiles; },
     sideBySidePicture},
    {ViewMode::swap, "swap", "Swapped (cross-eyed viewing)", "Swapped",
     "the halves exchanged: cross your eyes until the two pictures merge into a third between them", kScreenWidth, true, OverlayPlacement::eachHalf,
     [](int x) { return (x + kHalfWidth) % kScreenWidth; }, false,
     [](std::uint32_t l, std::uint32_t r) { return r | l << kHalfTiles; }, swappedPicture},
    {ViewMode::anaglyph, "anaglyph", "Red/cyan glasses", "Red/cyan glasses",
     "one picture, the left eye's half in red, the right eye's in cyan (red over the left eye)", kHalfWidth, false, OverlayPlacement::eachHalf,
     [](int x) { return x; }, true, [](std::uint32_t l, std::uint32_t r) { return l | r; }, anaglyphPicture},
    {ViewMode::mono, "mono", "Flat (no 3D)", "Flat", "the left eye's half alone, no 3D", kHalfWidth, false, OverlayPlacement::leftHalf, [](int x) { return x; },
     false, [](std::uint32_t l, std::uint32_t) { return l; }, monoPicture},
};

// The program's view modes: kViewModeTable (a test build may link a longer list).
std::span<const ViewModeInfo> viewModeTable();
// A mode's descriptor; the first mode's for a mode not in the table.
const ViewModeInfo& viewModeInfo(ViewMode mode);
// The modes' names, in the table's order.
std::span<const std::string_view> viewModeNames();

// The modes of kViewModeTable, in its order.
constexpr auto kViewModes = [] {
    std::array<ViewMode, std::size(kViewModeTable)> modes{};
    for (std::size_t i = 0; i < modes.size(); ++i) modes[i] = kViewModeTable[i].mode;
    return modes;
}();

// "sbs", "swap", "anaglyph", "mono".
std::string_view viewModeName(ViewMode mode);
// The next mode in the table's order, after the last the first again (the window's cycle key).
ViewMode nextViewMode(ViewMode mode);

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
static_assert(kTileColumns <= 32 && kHalfWidth % kTileWidth == 0 && kHalfTiles * 2 == kTileColumns);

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
