// The presenter: view modes, the pause overlay and the screenshot's scaling.
#include "platform/host/present.hpp"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "platform/machine/font.hpp"
#include "platform/host/png.hpp"

namespace platform {

namespace {

constexpr std::uint32_t kOpaque = 0xFF000000u;

struct Palettes {
    std::array<std::uint32_t, 16> colour{};  // 0xFFRRGGBB of each colour number
    std::array<std::uint32_t, 16> red{};     // its brightness in the red channel
    std::array<std::uint32_t, 16> cyan{};    // its brightness in green and blue
};

// Brightness by the usual weights of red, green and blue (0.299, 0.587, 0.114).
constexpr std::uint32_t brightness(std::uint32_t rgb) {
    return (77u * ((rgb >> 16) & 0xFFu) + 150u * ((rgb >> 8) & 0xFFu) + 29u * (rgb & 0xFFu) + 128u) >> 8;
}

const Palettes& palettes() {
    static const Palettes p = [] {
        Palettes q;
        for (std::size_t i = 0; i < 16; ++i) {
            const std::uint32_t y = std::min<std::uint32_t>(brightness(kEgaPalette[i]), 255u);
            q.colour[i] = kOpaque | kEgaPalette[i];
            q.red[i] = y << 16;
            q.cyan[i] = (y << 8) | y;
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

void anaglyph(const Page& page, Picture& out) {
    const Palettes& p = palettes();
    for (int y = 0; y < kScreenHeight; ++y) {
        const std::uint8_t* left = page.pixels.data() + static_cast<std::ptrdiff_t>(y) * kScreenWidth;
        const std::uint8_t* right = left + kHalfWidth;
        std::uint32_t* dst = out.pixels.data() + static_cast<std::ptrdiff_t>(y) * kHalfWidth;
        for (int x = 0; x < kHalfWidth; ++x) dst[x] = kOpaque | p.red[left[x] & 15u] | p.cyan[right[x] & 15u];
    }
}

// "PAUSED" in doubled glyphs, white on a black box, centred on (cx, cy).
void pausedLabel(Picture& out, int cx, int cy) {
    constexpr char kText[] = "PAUSED";
    constexpr int kLength = sizeof kText - 1;
    constexpr int kScale = 2;
    constexpr int kMargin = 6;
    const int textW = kLength * kCellWidth * kScale;
    const int textH = kCellHeight * kScale;
    const int x0 = cx - textW / 2;
    const int y0 = cy - textH / 2;
    for (int y = y0 - kMargin; y < y0 + textH + kMargin; ++y) {
        for (int x = x0 - kMargin; x < x0 + textW + kMargin; ++x) {
            if (x < 0 || y < 0 || x >= out.width || y >= out.height) continue;
            bool ink = false;
            const int gx = (x - x0) / kScale;
            const int gy = (y - y0) / kScale;
            if (x >= x0 && y >= y0 && gx < kLength * kCellWidth && gy < kCellHeight) {
                const auto ch = static_cast<unsigned char>(kText[gx / kCellWidth]);
                ink = (kFont8x14[ch][gy] & (0x80 >> (gx % kCellWidth))) != 0;
            }
            out.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(out.width) +
                       static_cast<std::size_t>(x)] = ink ? 0xFFFFFFFFu : kOpaque;
        }
    }
}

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

}  // namespace

std::string_view viewModeName(ViewMode mode) {
    switch (mode) {
        case ViewMode::sbs: return "sbs";
        case ViewMode::swap: return "swap";
        case ViewMode::anaglyph: return "anaglyph";
        case ViewMode::mono: return "mono";
    }
    return "sbs";
}

std::optional<ViewMode> viewModeFromName(std::string_view name) {
    for (const ViewMode m : kViewModes) {
        if (viewModeName(m) == name) return m;
    }
    return std::nullopt;
}

ViewMode nextViewMode(ViewMode mode) {
    switch (mode) {
        case ViewMode::sbs: return ViewMode::swap;
        case ViewMode::swap: return ViewMode::anaglyph;
        case ViewMode::anaglyph: return ViewMode::mono;
        case ViewMode::mono: return ViewMode::sbs;
    }
    return ViewMode::sbs;
}

int pictureWidth(ViewMode mode) {
    return mode == ViewMode::sbs || mode == ViewMode::swap ? kScreenWidth : kHalfWidth;
}

void presentPage(const Page& page, ViewMode mode, bool paused, Picture& out) {
    out.width = pictureWidth(mode);
    out.height = kScreenHeight;
    switch (mode) {
        case ViewMode::sbs: copyColumns(page, 0, kScreenWidth, 0, out); break;
        case ViewMode::swap:
            copyColumns(page, kHalfWidth, kHalfWidth, 0, out);
            copyColumns(page, 0, kHalfWidth, kHalfWidth, out);
            break;
        case ViewMode::anaglyph: anaglyph(page, out); break;
        case ViewMode::mono: copyColumns(page, 0, kHalfWidth, 0, out); break;
    }
    if (!paused) return;
    for (int cx = kHalfWidth / 2; cx < out.width; cx += kHalfWidth) pausedLabel(out, cx, kScreenHeight / 2);
}

void shownSize(const Picture& picture, AspectMode aspect, int& width, int& height) {
    width = picture.width;
    height = picture.height;
    if (aspect == AspectMode::square) return;
    // 4:3: widen when the picture is taller than that, heighten when it is wider.
    if (width * 3 > height * 4) {
        height = (width * 3 + 2) / 4;
    } else {
        width = (height * 4 + 1) / 3;
    }
}

void scalePicture(const Picture& picture, ScaleFilter filter, int width, int height, std::uint32_t* out,
                  int pitch, ScaleScratch& scratch) {
    const int inW = picture.width, inH = picture.height;
    if (width <= 0 || height <= 0) return;
    ScaleScratch& t = scratch;
    if (t.inW != inW || t.inH != inH || t.outW != width || t.outH != height || t.filter != filter) {
        axisTable(inW, width, filter, t.sourceX, t.shareX);
        axisTable(inH, height, filter, t.sourceY, t.shareY);
        t.rows.resize(static_cast<std::size_t>(inH) * static_cast<std::size_t>(width));
        t.inW = inW;
        t.inH = inH;
        t.outW = width;
        t.outH = height;
        t.filter = filter;
    }
    const auto w = static_cast<std::size_t>(width);
    // Across: every source row once at the output width.
    for (int y = 0; y < inH; ++y) {
        const std::uint32_t* src = picture.pixels.data() + static_cast<std::ptrdiff_t>(y) * inW;
        std::uint32_t* dst = t.rows.data() + static_cast<std::size_t>(y) * w;
        for (std::size_t x = 0; x < w; ++x) {
            const int sx = t.sourceX[x];
            const std::uint32_t share = t.shareX[x];
            dst[x] = share == 256u ? src[sx] : blend(src[sx], src[std::min(sx + 1, inW - 1)], share);
        }
    }
    // Down: each output row a copy of one such row or a blend of two.
    for (int y = 0; y < height; ++y) {
        const auto sy = static_cast<std::size_t>(t.sourceY[static_cast<std::size_t>(y)]);
        const std::uint32_t share = t.shareY[static_cast<std::size_t>(y)];
        const std::uint32_t* a = t.rows.data() + sy * w;
        std::uint32_t* dst = out + static_cast<std::ptrdiff_t>(y) * pitch;
        if (share == 256u) {
            std::memcpy(dst, a, w * sizeof *dst);
            continue;
        }
        const std::uint32_t* b = t.rows.data() + std::min(sy + 1, static_cast<std::size_t>(inH - 1)) * w;
        for (std::size_t x = 0; x < w; ++x) dst[x] = blend(a[x], b[x], share);
    }
}

}  // namespace platform
