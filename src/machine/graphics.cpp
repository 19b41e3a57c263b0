// Drawing on the active page: modes and pages, pixel, line, box, filled box, ellipse.
//
// Every coordinate a caller hands in may be huge, infinite or NaN (an extreme zoom makes
// the projection blow up), so no float is converted to an integer before its range has
// been tested, and lines are clipped to the screen before any pixel is visited: a far
// line costs no more than its visible part. Nothing here allocates.
#include "machine/graphics.hpp"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace platform {

namespace {

using i64 = std::int64_t;

constexpr int kW = kScreenWidth;
constexpr int kH = kScreenHeight;

// Lines whose endpoints lie within this many pixels of the origin are drawn exactly;
// the integer clipping below stays far from 64-bit overflow at this size.
constexpr double kFar = 67108864.0;  // 2^26

// Largest ellipse radius drawn; the midpoint terms stay within 64 bits.
constexpr int kMaxRadius = 16384;

using detail::clampColour;

using detail::pixelCoord;
using detail::roundSmall;  // std::nearbyint for |v| < 2^22

// std::nearbyint for any float (NaN and infinities pass through), taking the call-free
// path wherever the shift above is exact. A zero may lose its sign; no caller can tell.
inline float roundAny(float v) { return std::fabs(v) < 4194304.0f ? roundSmall(v) : std::nearbyint(v); }

void plot(Page& page, i64 x, i64 y, std::uint8_t colour) {
    if (x < 0 || x >= kW || y < 0 || y >= kH) return;
    page.pixels[static_cast<std::size_t>(y * kW + x)] = colour;
}

// A real coordinate rounded to nearest (ties to even) and saturated to +-2^40, for the
// box forms where only the clipped range matters. The caller has rejected NaN.
i64 saturatedRound(float v) {
    constexpr float kLimit = 1099511627776.0f;  // 2^40
    if (v >= kLimit) return static_cast<i64>(kLimit);
    if (v <= -kLimit) return -static_cast<i64>(kLimit);
    return static_cast<i64>(roundAny(v));
}

void clearPage(Page& page) {
    std::memset(page.pixels.data(), 0, page.pixels.size());
    std::memset(page.chars.data(), 0, page.chars.size());
    std::memset(page.charColours.data(), 0, page.charColours.size());
}

// n pixels of one colour from p. The short runs of the game's boxes (3 and 7 pixels)
// take two overlapping stores instead of a library call; all bytes are equal, so the
// overlap changes nothing.
inline void fillSpan(std::uint8_t* p, std::size_t n, std::uint8_t colour) {
    if (n > 16) {
        std::memset(p, colour, n);
    } else if (n >= 8) {
        const std::uint64_t v = 0x0101010101010101ull * colour;
        std::memcpy(p, &v, 8);
        std::memcpy(p + n - 8, &v, 8);
    } else if (n >= 4) {
        const std::uint32_t v = 0x01010101u * colour;
        std::memcpy(p, &v, 4);
        std::memcpy(p + n - 4, &v, 4);
    } else if (n >= 2) {
        const auto v = static_cast<std::uint16_t>(0x0101u * colour);
        std::memcpy(p, &v, 2);
        std::memcpy(p + n - 2, &v, 2);
    } else if (n == 1) {
        *p = colour;
    }
}

// Filled rectangle with inclusive corners (xa <= xb, ya <= yb), clipped.
void fillRect(Page& page, i64 xa, i64 ya, i64 xb, i64 yb, std::uint8_t colour) {
    xa = std::max<i64>(xa, 0);
    ya = std::max<i64>(ya, 0);
    xb = std::min<i64>(xb, kW - 1);
    yb = std::min<i64>(yb, kH - 1);
    if (xa > xb || ya > yb) return;
    const auto width = static_cast<std::size_t>(xb - xa + 1);
    for (i64 y = ya; y <= yb; ++y) fillSpan(page.pixels.data() + y * kW + xa, width, colour);
}

i64 floorDiv(i64 a, i64 b) {  // b > 0
    i64 q = a / b;
    if (a % b != 0 && a < 0) --q;
    return q;
}
i64 ceilDiv(i64 a, i64 b) { return -floorDiv(-a, b); }  // b > 0

// Shortens a segment (in double) to the square of half-side kFar; false when it misses.
bool clipToFar(double& x0, double& y0, double& x1, double& y1) {
    double t0 = 0.0;
    double t1 = 1.0;
    const double dx = x1 - x0;
    const double dy = y1 - y0;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {x0 + kFar, kFar - x0, y0 + kFar, kFar - y0};
    for (int k = 0; k < 4; ++k) {
        if (p[k] == 0.0) {
            if (q[k] < 0.0) return false;
            continue;
        }
        const double t = q[k] / p[k];
        if (p[k] < 0.0) {
            if (t > t1) return false;
            t0 = std::max(t0, t);
        } else {
            if (t < t0) return false;
            t1 = std::min(t1, t);
        }
    }
    const double nx0 = x0 + t0 * dx;
    const double ny0 = y0 + t0 * dy;
    const double nx1 = x0 + t1 * dx;
    const double ny1 = y0 + t1 * dy;
    x0 = std::clamp(std::nearbyint(nx0), -kFar, kFar);
    y0 = std::clamp(std::nearbyint(ny0), -kFar, kFar);
    x1 = std::clamp(std::nearbyint(nx1), -kFar, kFar);
    y1 = std::clamp(std::nearbyint(ny1), -kFar, kFar);
    return true;
}

// The line from (x0, y0) to (x1, y1), both ends included. Pixel i along the major axis
// (i = 0 .. n, n the larger of |dx| and |dy|) lies at minor offset round(i * minor / n),
// a half rounded away from the start point: the Bresenham line. Only the steps whose
// pixel is on the screen are visited; their range is solved from that formula first.
// QUIRK: at an exact half the pixel depends on the direction, as with classic Bresenham.
void drawSegment(Page& page, i64 x0, i64 y0, i64 x1, i64 y1, std::uint8_t colour) {
    const i64 adx = x1 > x0 ? x1 - x0 : x0 - x1;
    const i64 ady = y1 > y0 ? y1 - y0 : y0 - y1;
    const bool xMajor = adx >= ady;
    const i64 n = xMajor ? adx : ady;         // steps along the major axis
    const i64 d = xMajor ? ady : adx;         // total minor offset
    const i64 m0 = xMajor ? x0 : y0;          // major start
    const i64 q0 = xMajor ? y0 : x0;          // minor start
    const i64 sm = (xMajor ? x1 - x0 : y1 - y0) < 0 ? -1 : 1;
    const i64 sq = (xMajor ? y1 - y0 : x1 - x0) < 0 ? -1 : 1;
    const i64 mMax = (xMajor ? kW : kH) - 1;
    const i64 qMax = (xMajor ? kH : kW) - 1;

    if (n == 0) {
        plot(page, x0, y0, colour);
        return;
    }
    // Major axis: m0 + sm * i within 0 .. mMax.
    i64 lo = 0;
    i64 hi = n;
    if (sm > 0) {
        lo = std::max(lo, -m0);
        hi = std::min(hi, mMax - m0);
    } else {
        lo = std::max(lo, m0 - mMax);
        hi = std::min(hi, m0);
    }
    // Minor axis: q0 + sq * k(i) within 0 .. qMax, k(i) = floor((2 i d + n) / (2 n)).
    const i64 kLo = sq > 0 ? -q0 : q0 - qMax;
    const i64 kHi = sq > 0 ? qMax - q0 : q0;
    if (d == 0) {
        if (kLo > 0 || kHi < 0) return;
    } else {
        lo = std::max(lo, ceilDiv(2 * n * kLo - n, 2 * d));
        hi = std::min(hi, floorDiv(2 * n * (kHi + 1) - n - 1, 2 * d));
    }
    if (lo > hi) return;

    i64 k = floorDiv(2 * lo * d + n, 2 * n);
    i64 rem = 2 * lo * d + n - 2 * n * k;  // 0 .. 2n - 1
    for (i64 i = lo; i <= hi; ++i) {
        const i64 m = m0 + sm * i;
        const i64 q = q0 + sq * k;
        if (xMajor)
            plot(page, m, q, colour);
        else
            plot(page, q, m, colour);
        rem += 2 * d;
        if (rem >= 2 * n) {
            rem -= 2 * n;
            ++k;
        }
    }
}

void drawLine(Page& page, float fx1, float fy1, float fx2, float fy2, std::uint8_t colour) {
    // A float rounded in float is the same whole number as rounded after widening.
    double x0 = static_cast<double>(roundAny(fx1));
    double y0 = static_cast<double>(roundAny(fy1));
    double x1 = static_cast<double>(roundAny(fx2));
    double y1 = static_cast<double>(roundAny(fy2));
    const bool far = std::fabs(x0) > kFar || std::fabs(y0) > kFar || std::fabs(x1) > kFar ||
                     std::fabs(y1) > kFar;
    if (far) {
        // Shortened in double precision first: drawn to within a pixel of the ideal line
        // while the ends lie within about 1e15 pixels; farther (or infinite) ends, which
        // only a blown-up projection gives, are placed as well as double precision allows.
        constexpr double kHuge = 1e30;
        x0 = std::clamp(x0, -kHuge, kHuge);
        y0 = std::clamp(y0, -kHuge, kHuge);
        x1 = std::clamp(x1, -kHuge, kHuge);
        y1 = std::clamp(y1, -kHuge, kHuge);
        if (!clipToFar(x0, y0, x1, y1)) return;
    }
    drawSegment(page, static_cast<i64>(x0), static_cast<i64>(y0), static_cast<i64>(x1),
                static_cast<i64>(y1), colour);
}

// Writes the four mirror images of (x, y) about the centre, each pixel once; Clip: each
// tested against the screen, else all known to be on it.
template <bool Clip>
inline void plot4(Page& page, i64 cx, i64 cy, i64 x, i64 y, std::uint8_t colour) {
    const auto put = [&](i64 px, i64 py) {
        if (Clip)
            plot(page, px, py, colour);
        else
            page.pixels[static_cast<std::size_t>(py * kW + px)] = colour;
    };
    put(cx + x, cy + y);
    if (x != 0) put(cx - x, cy + y);
    if (y != 0) {
        put(cx + x, cy - y);
        if (x != 0) put(cx - x, cy - y);
    }
}

// The midpoint outline of semi-axes a, b >= 1 about (cx, cy); see ellipse.
template <bool Clip>
void ellipseOutline(Page& page, i64 cx, i64 cy, i64 a, i64 b, std::uint8_t c) {
    // Decision terms scaled by 4 to stay integral.
    const i64 a2 = a * a;
    const i64 b2 = b * b;
    i64 px = 0;
    i64 py = b;
    i64 d1 = 4 * b2 - 4 * a2 * b + a2;
    while (b2 * px < a2 * py) {
        plot4<Clip>(page, cx, cy, px, py, c);
        if (d1 < 0) {
            d1 += 4 * b2 * (2 * px + 3);
        } else {
            d1 += 4 * b2 * (2 * px + 3) + 4 * a2 * (2 - 2 * py);
            --py;
        }
        ++px;
    }
    i64 d2 = b2 * (2 * px + 1) * (2 * px + 1) + 4 * a2 * (py - 1) * (py - 1) - 4 * a2 * b2;
    while (py >= 0) {
        plot4<Clip>(page, cx, cy, px, py, c);
        if (d2 > 0) {
            d2 += 4 * a2 * (3 - 2 * py);
        } else {
            d2 += 4 * b2 * (2 * px + 2) + 4 * a2 * (3 - 2 * py);
            ++px;
        }
        --py;
    }
}

// A radius along the shorter axis: round(v) for v = r * aspect or r / aspect, in float,
// kept within 0 .. r (NaN gives 0).
int scaledRadius(int r, float v) {
    if (!(v > 0.0f)) return 0;
    if (v >= static_cast<float>(r)) return r;
    return static_cast<int>(roundSmall(v));  // 0 < v < r <= kMaxRadius
}

}  // namespace

int roundToInt(float v) {
    // Saturates instead of overflowing; NaN gives 0.
    if (!(v == v)) return 0;
    if (v >= 2147483520.0f) return INT_MAX;   // largest float below 2^31
    if (v <= -2147483648.0f) return INT_MIN;
    return static_cast<int>(roundAny(v));
}

void setScreen(Runtime& rt, ScreenMode mode, int activePageNumber, int visiblePageNumber) {
    if (activePageNumber < 0 || activePageNumber >= kPageCount || visiblePageNumber < 0 ||
        visiblePageNumber >= kPageCount) {
        trap(rt, err::illegalFunctionCall);
        return;
    }
    Screen& s = rt.screen;
    markChanged(s);
    if (mode != s.mode) {
        s.mode = mode;
        for (Page& page : s.pages) clearPage(page);
        s.cursorRow = 1;
        s.cursorCol = 1;
        s.wrapPending = false;
    }
    s.activePage = activePageNumber;
    s.visiblePage = visiblePageNumber;
}

void clearScreen(Runtime& rt) {
    markChanged(rt.screen);
    clearPage(activePage(rt.screen));
    rt.screen.cursorRow = 1;
    rt.screen.cursorCol = 1;
    rt.screen.wrapPending = false;
}

void copyPage(Runtime& rt, int source, int destination) {
    if (source < 0 || source >= kPageCount || destination < 0 || destination >= kPageCount) {
        trap(rt, err::illegalFunctionCall);
        return;
    }
    if (source == destination) return;
    markChanged(rt.screen);
    auto& pages = rt.screen.pages;
    std::memcpy(&pages[static_cast<std::size_t>(destination)],
                &pages[static_cast<std::size_t>(source)], sizeof(Page));
}

void flipPages(Runtime& rt) {
    Screen& s = rt.screen;
    markChanged(s);
    s.visiblePage = s.activePage;
    s.activePage = (s.activePage + 1) % kPageCount;
}

void showActivePage(Runtime& rt) {
    markChanged(rt.screen);
    rt.screen.visiblePage = rt.screen.activePage;
}

void pset(Runtime& rt, float x, float y, int colour) {
    const int ix = pixelCoord(x, kW);
    const int iy = pixelCoord(y, kH);
    if (ix < 0 || iy < 0) return;
    markChanged(rt.screen);
    activePage(rt.screen).pixels[static_cast<std::size_t>(iy * kW + ix)] = clampColour(colour);
}

// The nine psets of a dot with each of sx - 1, sx, sx + 1 and sy - 1, sy, sy + 1 rounded
// once (not 18 times) and tested once, then the pixels written straight into the page.
// All nine share one colour, so only the set of pixels matters, not the order.
void detail::dot3x3Clipped(Runtime& rt, float sx, float sy, int colour) {
    markChanged(rt.screen);
    const std::uint8_t c = clampColour(colour);
    std::uint8_t* pixels = activePage(rt.screen).pixels.data();
    const int cols[3] = {pixelCoord(sx + -1.0f, kW), pixelCoord(sx, kW), pixelCoord(sx + 1.0f, kW)};
    const int rows[3] = {pixelCoord(sy + -1.0f, kH), pixelCoord(sy, kH), pixelCoord(sy + 1.0f, kH)};
    for (const int r : rows) {
        if (r < 0) continue;
        for (const int col : cols)
            if (col >= 0) pixels[r * kW + col] = c;
    }
}

void line(Runtime& rt, float x1, float y1, float x2, float y2, int colour, LineForm form) {
    if (std::isnan(x1) || std::isnan(y1) || std::isnan(x2) || std::isnan(y2)) return;
    markChanged(rt.screen);
    Page& page = activePage(rt.screen);
    const std::uint8_t c = clampColour(colour);
    if (form == LineForm::line) {
        drawLine(page, x1, y1, x2, y2, c);
        return;
    }
    const i64 ax = saturatedRound(x1);
    const i64 ay = saturatedRound(y1);
    const i64 bx = saturatedRound(x2);
    const i64 by = saturatedRound(y2);
    const i64 xa = std::min(ax, bx);
    const i64 xb = std::max(ax, bx);
    const i64 ya = std::min(ay, by);
    const i64 yb = std::max(ay, by);
    if (form == LineForm::filledBox) {
        fillRect(page, xa, ya, xb, yb, c);
        return;
    }
    fillRect(page, xa, ya, xb, ya, c);  // top
    fillRect(page, xa, yb, xb, yb, c);  // bottom
    fillRect(page, xa, ya, xa, yb, c);  // left
    fillRect(page, xb, ya, xb, yb, c);  // right
}

// Outline of the ellipse with semi-axes a (horizontal) and b (vertical), both whole
// pixels. The pixel set is the one traced by the two-region midpoint algorithm: from the
// top (0, b), while the curve is flatter than 45 degrees x steps by one and y drops when
// the midpoint (x + 1, y - 1/2) lies outside the ideal ellipse; from there down to
// (a', 0) y steps by one and x grows when the midpoint (x + 1/2, y - 1) lies inside.
// That quarter is mirrored into the other three, each pixel written once. Radius 0 on
// one axis gives a straight span, on both the centre pixel. A negative radius, or one
// above 16384, draws nothing; a NaN aspect counts as the default one.
void ellipse(Runtime& rt, float x, float y, int radius, int colour, float aspect) {
    if (radius < 0 || radius > kMaxRadius) return;
    if (!(std::fabs(x) < 1e6f && std::fabs(y) < 1e6f)) return;  // also NaN
    if (std::isnan(aspect)) aspect = kDefaultAspect;
    i64 a = radius;
    i64 b = radius;
    if (aspect < 1.0f)
        b = scaledRadius(radius, static_cast<float>(radius) * aspect);
    else if (aspect > 1.0f)
        a = scaledRadius(radius, static_cast<float>(radius) / aspect);
    const i64 cx = static_cast<i64>(roundSmall(x));  // |x|, |y| < 1e6
    const i64 cy = static_cast<i64>(roundSmall(y));
    if (cx + a < 0 || cx - a >= kW || cy + b < 0 || cy - b >= kH) return;

    markChanged(rt.screen);
    Page& page = activePage(rt.screen);
    const std::uint8_t c = clampColour(colour);
    if (a == 0 || b == 0) {
        fillRect(page, cx - a, cy - b, cx + a, cy + b, c);
        return;
    }
    // The traced pixels never lie more than a across or b up or down from the centre
    // (checked for every a, b up to 2000): a box on the screen needs no test per pixel.
    if (cx - a >= 0 && cx + a < kW && cy - b >= 0 && cy + b < kH)
        ellipseOutline<false>(page, cx, cy, a, b, c);
    else
        ellipseOutline<true>(page, cx, cy, a, b, c);
}

}  // namespace platform
