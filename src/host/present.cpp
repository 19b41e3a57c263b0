// The presenter: view modes, the pause sign, the one scaler and what changed between pictures.
#include "host/present.hpp"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>

#include "machine/font.hpp"
#include "host/png.hpp"

namespace platform {

namespace {

constexpr std::uint32_t kOpaque = 0xFF000000u;

struct Palettes {
    std::array<std::uint32_t, 16> colour{};  // 0xFFRRGGBB of each colour number
    std::array<std::uint32_t, 16> red{};     // its brightness in the red channel
    std::array<std::uint32_t, 16> cyan{};    // its brightness in green and blue
    // The same in the canvas's byte order (red in the lowest byte).
    std::array<std::uint32_t, 16> canvasColour{};
    std::array<std::uint32_t, 16> canvasRed{};
    std::array<std::uint32_t, 16> canvasCyan{};
};

// 0xAARRGGBB as the canvas's bytes R, G, B, A.
constexpr std::uint32_t canvasOrder(std::uint32_t p) { return (p & 0xFF00FF00u) | ((p & 0xFFu) << 16) | ((p >> 16) & 0xFFu); }

// Brightness by the usual weights of red, green and blue (0.299, 0.587, 0.114).
constexpr std::uint32_t brightness(std::uint32_t rgb) {
    return (77u * ((rgb >> 16) & 0xFFu) + 150u * ((rgb >> 8) & 0xFFu) + 29u * (rgb & 0xFFu) + 128u) >> 8;
}

// An eye's channel in anaglyph: black stays black; any other brightness is raised into
// [kAnaglyphFloor, 255] in the same order, so the darkest colour (dark blue, 19) still shows.
constexpr std::uint32_t kAnaglyphFloor = 64;  // a quarter of full brightness
constexpr std::uint32_t anaglyphLevel(std::uint32_t y) {
    return y == 0 ? 0 : kAnaglyphFloor + (y * (255u - kAnaglyphFloor) + 127u) / 255u;
}

const Palettes& palettes() {
    static const Palettes p = [] {
        Palettes q;
        for (std::size_t i = 0; i < 16; ++i) {
            const std::uint32_t y = anaglyphLevel(std::min<std::uint32_t>(brightness(kEgaPalette[i]), 255u));
            q.colour[i] = kOpaque | kEgaPalette[i];
            q.red[i] = y << 16;
            q.cyan[i] = (y << 8) | y;
            q.canvasColour[i] = canvasOrder(q.colour[i]);
            q.canvasRed[i] = canvasOrder(q.red[i]);
            q.canvasCyan[i] = canvasOrder(q.cyan[i]);
        }
        return q;
    }();
    return p;
}

// Copies columns [from, from + count) of every page row to columns [to, to + count).
void copyColumns(const Page& page, int from, int count, int to, Picture& out) {
    const auto& colour = palettes().colour;
    for (int y = 0; y < kScreenHeight; ++y) {
        const std::uint8_t* src = page.pixels.data() + static_cast<std::ptrdiff_t>(y) * kScreenWidth + from;
        std::uint32_t* dst = out.pixels.data() + static_cast<std::ptrdiff_t>(y) * out.width + to;
        for (int x = 0; x < count; ++x) dst[x] = colour[src[x] & 15u];
    }
}

void anaglyphColumns(const Page& page, Picture& out) {
    const Palettes& p = palettes();
    for (int y = 0; y < kScreenHeight; ++y) {
        const std::uint8_t* left = page.pixels.data() + static_cast<std::ptrdiff_t>(y) * kScreenWidth;
        const std::uint8_t* right = left + kHalfWidth;
        std::uint32_t* dst = out.pixels.data() + static_cast<std::ptrdiff_t>(y) * kHalfWidth;
        for (int x = 0; x < kHalfWidth; ++x) dst[x] = kOpaque | p.red[left[x] & 15u] | p.cyan[right[x] & 15u];
    }
}

// The pause sign: "PAUSED" in doubled glyphs, white on a black box, centred across each
// eye's half of a picture `width` wide, its text's top at `top` (signTop). Calls put(x, ink)
// for every pixel of it in picture row y, left to right.
constexpr int kSignScale = 2;
constexpr int kSignMargin = 6;
constexpr char kSignText[] = "PAUSED";
constexpr int kSignWidth = (sizeof kSignText - 1) * kCellWidth * kSignScale;
constexpr int kSignHeight = kCellHeight * kSignScale;

template <class Put>
void signRow(int width, int y, int top, Put put) {
    constexpr int kLength = sizeof kSignText - 1;
    const int y0 = top;
    if (y < y0 - kSignMargin || y >= y0 + kSignHeight + kSignMargin) return;
    for (int cx = kHalfWidth / 2; cx < width; cx += kHalfWidth) {
        const int x0 = cx - kSignWidth / 2;
        for (int x = x0 - kSignMargin; x < x0 + kSignWidth + kSignMargin; ++x) {
            bool ink = false;
            const int gx = (x - x0) / kSignScale;
            const int gy = (y - y0) / kSignScale;
            if (x >= x0 && y >= y0 && gx < kLength * kCellWidth && gy < kCellHeight) {
                const auto ch = static_cast<unsigned char>(kSignText[gx / kCellWidth]);
                ink = (kFont8x14[ch][gy] & (0x80 >> (gx % kCellWidth))) != 0;
            }
            put(x, ink);
        }
    }
}

// Where the sign's text starts: the middle of the picture when nothing of the page is drawn
// under its box there, else the nearest place, a text row up or down at a time, that hides
// nothing the game drew (a prompt such as "YOU DIED / PRESS SPACE" stays readable); the
// middle again when every place would hide something.
int signTop(const Page& page) {
    constexpr int kMiddle = kScreenHeight / 2 - kSignHeight / 2;
    const auto clear = [&page](int top) {
        if (top - kSignMargin < 0 || top + kSignHeight + kSignMargin > kScreenHeight) return false;
        for (int y = top - kSignMargin; y < top + kSignHeight + kSignMargin; ++y) {
            const std::uint8_t* row = page.pixels.data() + static_cast<std::ptrdiff_t>(y) * kScreenWidth;
            for (int half = 0; half < kScreenWidth; half += kHalfWidth) {
                const int x0 = half + kHalfWidth / 2 - kSignWidth / 2 - kSignMargin;
                for (int x = x0; x < x0 + kSignWidth + 2 * kSignMargin; ++x) {
                    if (row[x] != 0) return false;
                }
            }
        }
        return true;
    };
    for (int step = 0; step <= kScreenHeight / kCellHeight; ++step) {
        for (const int top : {kMiddle - step * kCellHeight, kMiddle + step * kCellHeight}) {
            if (clear(top)) return top;
        }
    }
    return kMiddle;
}

// The shown size of a picture width x height: see shownSize.
void fourByThree(AspectMode aspect, int& width, int& height) {
    if (aspect == AspectMode::square) return;
    // 4:3: widen when the picture is taller than that, heighten when it is wider.
    if (width * 3 > height * 4) {
        height = (width * 3 + 2) / 4;
    } else {
        width = (height * 4 + 1) / 3;
    }
}

// The page's column that picture column x shows (for a picture of both eyes: the left eye's).
int pageColumn(ViewMode mode, int x) { return viewModeInfo(mode).column(x); }

// Blends two pixels, a's share 0..256, rounding to nearest: red and blue together, then green.
inline std::uint32_t blend(std::uint32_t a, std::uint32_t b, std::uint32_t share) {
    const std::uint32_t rest = 256u - share;
    const std::uint32_t rb = (((a & 0xFF00FFu) * share + (b & 0xFF00FFu) * rest + 0x800080u) >> 8) & 0xFF00FFu;
    const std::uint32_t g = (((a & 0x00FF00u) * share + (b & 0x00FF00u) * rest + 0x008000u) >> 8) & 0x00FF00u;
    return kOpaque | rb | g;
}

// For every one of `out` output pixels along an axis of `in` source pixels: the first source
// pixel it takes and that pixel's share (the next one, clamped to the edge, has the rest).
void axisTable(int in, int out, ScaleFilter filter, std::vector<int>& source, std::vector<std::uint16_t>& share) {
    source.resize(static_cast<std::size_t>(out));
    share.resize(static_cast<std::size_t>(out));
    const long long n = in, m = out;
    for (int o = 0; o < out; ++o) {
        int s = 0;
        long long w = 256;  // the first pixel's share
        if (filter == ScaleFilter::nearest) {
            s = static_cast<int>(((2 * o + 1) * n) / (2 * m));  // the one under the centre
        } else if (filter == ScaleFilter::smooth || m < n) {
            // Linear between the two source centres around the output centre (also for a
            // shrinking sharp axis, where blocks would be under a pixel).
            const long long c = (2 * o + 1) * n - m;  // 2 m times the centre, in source pixels from the first centre
            if (c <= 0) {
                s = 0;
            } else {
                s = static_cast<int>(c / (2 * m));
                w = 256 - ((c - 2 * m * s) * 256 + m) / (2 * m);
            }
        } else {
            // Sharp, growing: the output pixel covers [o n / m, (o + 1) n / m) source pixels.
            const long long start = o * n;
            const long long end = start + n;
            s = static_cast<int>(start / m);
            const long long boundary = (s + 1) * m;
            if (end > boundary) w = ((boundary - start) * 256 + n / 2) / n;
        }
        s = std::clamp(s, 0, in - 1);
        source[static_cast<std::size_t>(o)] = s;
        share[static_cast<std::size_t>(o)] = static_cast<std::uint16_t>(std::clamp<long long>(w, 0, 256));
    }
}

// For each tile of `tile` source pixels along an axis: the output pixels [first, end) that
// read any of its source pixels (an output pixel reads its first source pixel and, when that
// has less than the whole share, the next).
void tileRanges(int in, int tile, const std::vector<int>& source, const std::vector<std::uint16_t>& share,
                std::vector<int>& first, std::vector<int>& end) {
    const int tiles = in / tile;
    const int out = static_cast<int>(source.size());
    first.assign(static_cast<std::size_t>(tiles), out);
    end.assign(static_cast<std::size_t>(tiles), 0);
    for (int o = 0; o < out; ++o) {
        const int s = source[static_cast<std::size_t>(o)];
        const int last = share[static_cast<std::size_t>(o)] < 256u ? std::min(s + 1, in - 1) : s;
        for (int t = s / tile; t <= last / tile && t < tiles; ++t) {
            first[static_cast<std::size_t>(t)] = std::min(first[static_cast<std::size_t>(t)], o);
            end[static_cast<std::size_t>(t)] = o + 1;
        }
    }
}

// Makes the tables for a source inW x inH (whose column x is page column columnOf(x)) shown
// at width x height.
template <class ColumnOf>
void prepare(ScaleScratch& t, int inW, int inH, ScaleFilter filter, ViewMode mode, bool fromPage, int width,
             int height, ColumnOf columnOf) {
    if (t.inW == inW && t.inH == inH && t.outW == width && t.outH == height && t.filter == filter &&
        t.mode == mode && t.fromPage == fromPage)
        return;
    axisTable(inW, width, filter, t.sourceX, t.shareX);
    axisTable(inH, height, filter, t.sourceY, t.shareY);
    tileRanges(inW, kTileWidth, t.sourceX, t.shareX, t.firstX, t.endX);
    tileRanges(inH, kTileHeight, t.sourceY, t.shareY, t.firstY, t.endY);
    t.nextX.resize(t.sourceX.size());
    for (std::size_t o = 0; o < t.sourceX.size(); ++o) {
        const int s = t.sourceX[o];
        t.nextX[o] = columnOf(std::min(s + 1, inW - 1));
        t.sourceX[o] = columnOf(s);
    }
    for (auto& line : t.lines) line.resize(static_cast<std::size_t>(width));
    t.inW = inW;
    t.inH = inH;
    t.outW = width;
    t.outH = height;
    t.filter = filter;
    t.mode = mode;
    t.fromPage = fromPage;
}

// Scales output columns [x0, x1) of rows [y0, y1). Source: row(y) gives source row y, and
// at(row, column) the colour of one of its columns (the tables hold source columns).
template <class Source>
void scaleRect(ScaleScratch& t, const Source& source, int x0, int x1, int y0, int y1, std::uint32_t* out,
               int pitch) {
    const auto across = [&t, &source, x0, x1](int sy, std::uint32_t* dst) {
        const auto row = source.row(sy);
        for (int x = x0; x < x1; ++x) {
            const auto i = static_cast<std::size_t>(x);
            const std::uint32_t share = t.shareX[i];
            const std::uint32_t a = source.at(row, t.sourceX[i]);
            dst[x] = share == 256u ? a : blend(a, source.at(row, t.nextX[i]), share);
        }
    };
    // The source rows across, kept while consecutive output rows read them.
    t.lineRow = {-1, -1};
    const auto line = [&](int sy) -> const std::uint32_t* {
        for (std::size_t k = 0; k < 2; ++k) {
            if (t.lineRow[k] == sy) return t.lines[k].data();
        }
        const std::size_t k = t.lineRow[0] < t.lineRow[1] ? 0 : 1;  // the older (upper) one goes
        across(sy, t.lines[k].data());
        t.lineRow[k] = sy;
        return t.lines[k].data();
    };
    for (int y = y0; y < y1; ++y) {
        const auto i = static_cast<std::size_t>(y);
        const int sy = t.sourceY[i];
        const std::uint32_t share = t.shareY[i];
        std::uint32_t* dst = out + static_cast<std::ptrdiff_t>(y) * pitch;
        if (share == 256u) {
            if (y > y0 && t.sourceY[i - 1] == sy && t.shareY[i - 1] == 256u) {
                // The row above is the same: copy it.
                std::memcpy(dst + x0, dst - pitch + x0, static_cast<std::size_t>(x1 - x0) * sizeof *dst);
            } else {
                const std::uint32_t* a = line(sy);
                std::memcpy(dst + x0, a + x0, static_cast<std::size_t>(x1 - x0) * sizeof *dst);
            }
            continue;
        }
        const std::uint32_t* a = line(sy);
        const std::uint32_t* b = line(std::min(sy + 1, t.inH - 1));
        for (int x = x0; x < x1; ++x) dst[x] = blend(a[x], b[x], share);
    }
}

// A page as the scaler's source: its rows with the pause sign over them when paused, each
// pixel through the palette (anaglyph: both eyes' columns through theirs).
struct PageSource {
    const Page& page;
    ViewMode mode;
    bool paused;
    std::array<std::uint8_t, kScreenWidth>& labelled;
    int signAt = paused ? signTop(page) : 0;
    bool bothEyes = viewModeInfo(mode).bothEyes;

    const std::uint8_t* row(int y) const {
        const std::uint8_t* pixels = page.pixels.data() + static_cast<std::ptrdiff_t>(y) * kScreenWidth;
        if (!paused) return pixels;
        bool signed_ = false;
        signRow(pictureWidth(mode), y, signAt, [&](int x, bool ink) {
            if (!signed_) std::memcpy(labelled.data(), pixels, labelled.size());
            signed_ = true;
            const std::uint8_t c = ink ? 15 : 0;  // white and black, in the palette and in both eyes' greys
            labelled[static_cast<std::size_t>(pageColumn(mode, x))] = c;
            if (bothEyes) labelled[static_cast<std::size_t>(x + kHalfWidth)] = c;
        });
        return signed_ ? labelled.data() : pixels;
    }
    std::uint32_t at(const std::uint8_t* row, int column) const {
        const Palettes& p = palettes();
        const auto c = static_cast<std::size_t>(column);
        if (bothEyes) return kOpaque | p.red[row[c] & 15u] | p.cyan[row[c + kHalfWidth] & 15u];
        return p.colour[row[c] & 15u];
    }
};

struct PictureSource {
    const Picture& picture;
    const std::uint32_t* row(int y) const { return picture.pixels.data() + static_cast<std::ptrdiff_t>(y) * picture.width; }
    static std::uint32_t at(const std::uint32_t* row, int column) { return row[static_cast<std::size_t>(column)]; }
};

void preparePage(ScaleScratch& t, ViewMode mode, ScaleFilter filter, int width, int height) {
    prepare(t, pictureWidth(mode), kScreenHeight, filter, mode, true, width, height,
            [mode](int x) { return pageColumn(mode, x); });
}

}  // namespace

void sideBySidePicture(const Page& page, Picture& out) { copyColumns(page, 0, kScreenWidth, 0, out); }

void swappedPicture(const Page& page, Picture& out) {
    copyColumns(page, kHalfWidth, kHalfWidth, 0, out);
    copyColumns(page, 0, kHalfWidth, kHalfWidth, out);
}

void anaglyphPicture(const Page& page, Picture& out) { anaglyphColumns(page, out); }

void monoPicture(const Page& page, Picture& out) { copyColumns(page, 0, kHalfWidth, 0, out); }

const ViewModeInfo& viewModeInfo(ViewMode mode) {
    const std::span<const ViewModeInfo> table = viewModeTable();
    const auto i = static_cast<std::size_t>(mode);
    return i < table.size() ? table[i] : table[0];
}

namespace {

// A list of the table's strings, made at first use.
template <std::string_view ViewModeInfo::*Field>
std::span<const std::string_view> tableStrings() {
    static const std::vector<std::string_view> strings = [] {
        std::vector<std::string_view> out;
        for (const ViewModeInfo& m : viewModeTable()) out.push_back(m.*Field);
        return out;
    }();
    return strings;
}

}  // namespace

std::span<const std::string_view> viewModeNames() { return tableStrings<&ViewModeInfo::name>(); }

std::string_view viewModeName(ViewMode mode) { return viewModeInfo(mode).name; }

ViewMode nextViewMode(ViewMode mode) {
    const std::size_t n = viewModeTable().size();
    return static_cast<ViewMode>((static_cast<std::size_t>(mode) + 1) % n);
}

int pictureWidth(ViewMode mode) { return viewModeInfo(mode).width; }

void presentPage(const Page& page, ViewMode mode, bool paused, Picture& out) {
    const ViewModeInfo& info = viewModeInfo(mode);
    out.width = info.width;
    out.height = kScreenHeight;
    info.picture(page, out);
    if (!paused) return;
    const int top = signTop(page);
    for (int y = 0; y < kScreenHeight; ++y) {
        std::uint32_t* row = out.pixels.data() + static_cast<std::ptrdiff_t>(y) * out.width;
        signRow(out.width, y, top, [row](int x, bool ink) { row[x] = ink ? 0xFFFFFFFFu : kOpaque; });
    }
}

int presentTiles(const Page& page, ViewMode mode, bool paused, const Tiles& tiles, PixelOrder order,
                 std::uint32_t* out, OutputRect* rects) {
    const Palettes& p = palettes();
    const bool canvas = order == PixelOrder::canvas;
    const auto& colour = canvas ? p.canvasColour : p.colour;
    const auto& red = canvas ? p.canvasRed : p.red;
    const auto& cyan = canvas ? p.canvasCyan : p.cyan;
    const int width = pictureWidth(mode);
    const int columns = width / kTileWidth;
    const int top = paused ? signTop(page) : 0;
    int n = 0;
    for (int r = 0; r < kTileRows; ++r) {
        const std::uint32_t row = tiles.rows[static_cast<std::size_t>(r)];
        for (int c = 0; c < columns;) {
            if ((row >> c & 1u) == 0) {
                ++c;
                continue;
            }
            const int first = c;
            while (c < columns && (row >> c & 1u) != 0) ++c;
            const int x0 = first * kTileWidth, x1 = c * kTileWidth;
            for (int y = r * kTileHeight; y < (r + 1) * kTileHeight; ++y) {
                const std::uint8_t* src = page.pixels.data() + static_cast<std::ptrdiff_t>(y) * kScreenWidth;
                std::uint32_t* dst = out + static_cast<std::ptrdiff_t>(y) * width;
                if (mode == ViewMode::anaglyph) {
                    for (int x = x0; x < x1; ++x) dst[x] = kOpaque | red[src[x] & 15u] | cyan[src[x + kHalfWidth] & 15u];
                } else {
                    for (int x = x0; x < x1; ++x) dst[x] = colour[src[pageColumn(mode, x)] & 15u];
                }
                if (paused) {
                    signRow(width, y, top, [&](int x, bool ink) {
                        if (x >= x0 && x < x1) dst[x] = ink ? 0xFFFFFFFFu : kOpaque;
                    });
                }
            }
            rects[n++] = OutputRect{x0, r * kTileHeight, x1 - x0, kTileHeight};
        }
    }
    return n;
}

ViewMode shownViewMode(ScreenMode screen, ViewMode chosen) {
    return screen == ScreenMode::text ? ViewMode::sbs : chosen;
}

void shownSize(const Picture& picture, AspectMode aspect, int& width, int& height) {
    width = picture.width;
    height = picture.height;
    fourByThree(aspect, width, height);
}

void shownSize(int pictureWidth, AspectMode aspect, int& width, int& height) {
    width = pictureWidth;
    height = kScreenHeight;
    fourByThree(aspect, width, height);
}

bool Tiles::empty() const {
    return std::all_of(rows.begin(), rows.end(), [](std::uint32_t r) { return r == 0; });
}

int Tiles::count() const {
    int n = 0;
    for (const std::uint32_t r : rows) n += std::popcount(r);
    return n;
}

Tiles Tiles::all() {
    Tiles t;
    t.rows.fill(kTileColumns == 32 ? 0xFFFFFFFFu : (1u << kTileColumns) - 1u);
    return t;
}

ChangeTracker::ChangeTracker()
    : shown_(std::make_unique<std::array<std::uint8_t, static_cast<std::size_t>(kScreenWidth) * kScreenHeight>>()) {}

Tiles ChangeTracker::update(const Page& page, ViewMode mode, bool paused) {
    const bool whole = !known_ || mode != mode_ || paused != paused_;
    known_ = true;
    mode_ = mode;
    paused_ = paused;
    if (whole) {
        std::memcpy(shown_->data(), page.pixels.data(), shown_->size());
        return Tiles::all();
    }
    // The page's own tiles first: whole rows are compared, and only a row that differs
    // tile by tile.
    Tiles changed;
    for (int y = 0; y < kScreenHeight; ++y) {
        const std::size_t at = static_cast<std::size_t>(y) * kScreenWidth;
        const std::uint8_t* now = page.pixels.data() + at;
        std::uint8_t* was = shown_->data() + at;
        if (std::memcmp(now, was, kScreenWidth) == 0) continue;
        std::uint32_t& row = changed.rows[static_cast<std::size_t>(y / kTileHeight)];
        for (int c = 0; c < kTileColumns; ++c) {
            const auto x = static_cast<std::size_t>(c * kTileWidth);
            if ((row >> c & 1u) == 0 && std::memcmp(now + x, was + x, kTileWidth) != 0) row |= 1u << c;
        }
        std::memcpy(was, now, kScreenWidth);
    }
    // Then the picture's, as the mode lays the halves out.
    constexpr std::uint32_t kLeft = (1u << kHalfTiles) - 1u;
    const auto tiles = viewModeInfo(mode).tiles;
    for (std::uint32_t& row : changed.rows) row = tiles(row & kLeft, row >> kHalfTiles);
    return changed;
}

void scalePage(const Page& page, ViewMode mode, bool paused, ScaleFilter filter, int width, int height,
               std::uint32_t* out, int pitch, ScaleScratch& scratch) {
    if (width <= 0 || height <= 0) return;
    preparePage(scratch, mode, filter, width, height);
    const PageSource source{page, mode, paused, scratch.labelled};
    scaleRect(scratch, source, 0, width, 0, height, out, pitch);
}

int scalePageTiles(const Page& page, ViewMode mode, bool paused, ScaleFilter filter, int width, int height,
                   std::uint32_t* out, int pitch, ScaleScratch& scratch, const Tiles& tiles, OutputRect* rects) {
    if (width <= 0 || height <= 0) return 0;
    preparePage(scratch, mode, filter, width, height);
    ScaleScratch& t = scratch;
    const PageSource source{page, mode, paused, t.labelled};
    const int columns = pictureWidth(mode) / kTileWidth;
    int n = 0;
    for (int r = 0; r < kTileRows; ++r) {
        const std::uint32_t row = tiles.rows[static_cast<std::size_t>(r)];
        const int y0 = t.firstY[static_cast<std::size_t>(r)], y1 = t.endY[static_cast<std::size_t>(r)];
        for (int c = 0; c < columns;) {
            if ((row >> c & 1u) == 0) {
                ++c;
                continue;
            }
            const int first = c;
            while (c < columns && (row >> c & 1u) != 0) ++c;  // a run of changed tiles
            const int x0 = t.firstX[static_cast<std::size_t>(first)], x1 = t.endX[static_cast<std::size_t>(c - 1)];
            if (x0 >= x1 || y0 >= y1) continue;
            scaleRect(t, source, x0, x1, y0, y1, out, pitch);
            rects[n++] = {x0, y0, x1 - x0, y1 - y0};
        }
    }
    return n;
}

void scalePicture(const Picture& picture, ScaleFilter filter, int width, int height, std::uint32_t* out,
                  int pitch, ScaleScratch& scratch) {
    if (width <= 0 || height <= 0) return;
    prepare(scratch, picture.width, picture.height, filter, ViewMode::sbs, false, width, height,
            [](int x) { return x; });
    scaleRect(scratch, PictureSource{picture}, 0, width, 0, height, out, pitch);
}

}  // namespace platform
