// The content codes' shapes recorded from drawShape on a scratch screen, once per program.
#include "render/shape_stamps.hpp"

#include <algorithm>
#include <memory>

#include "machine/graphics.hpp"
#include "machine/runtime.hpp"
#include "render/renderer.hpp"

namespace render {

namespace {

constexpr int kW = platform::kScreenWidth;
// The recording's centre pixel and how far from it a shape is looked for.
constexpr int kCentreX = platform::kScreenWidth / 2;
constexpr int kCentreY = platform::kScreenHeight / 2;
constexpr int kReach = 24;

// What one recording left in the window: row by row, (2 kReach + 1)^2 pixels.
struct Window {
    std::uint8_t pixels[2 * kReach + 1][2 * kReach + 1];
};

// The window filled with `background`, the shape drawn over it with the player's and the
// marker's colour set to `player` and `marker`.
void record(platform::Runtime& rt, bool playerShown, std::int16_t cellCode, std::uint8_t background,
            std::int16_t player, std::int16_t marker, Window& out) {
    std::uint8_t* pixels = platform::activePage(rt.screen).pixels.data();
    for (int y = -kReach; y <= kReach; ++y)
        for (int x = -kReach; x <= kReach; ++x) pixels[(kCentreY + y) * kW + kCentreX + x] = background;
    RendererColours colours;
    colours.playerDotColour = player;
    colours.markerDotColour = static_cast<float>(marker);
    drawShape(rt, colours, playerShown, cellCode, static_cast<float>(kCentreX), static_cast<float>(kCentreY));
    for (int y = -kReach; y <= kReach; ++y)
        for (int x = -kReach; x <= kReach; ++x)
            out.pixels[y + kReach][x + kReach] = pixels[(kCentreY + y) * kW + kCentreX + x];
}

// Two recordings, on different backgrounds and with different player and marker colours,
// tell every pixel apart: untouched, a fixed colour (0 included), or one of the two colours.
constexpr std::uint8_t kBackground[2] = {0, 5};
constexpr std::int16_t kPlayer[2] = {1, 3};
constexpr std::int16_t kMarker[2] = {2, 4};

struct Pixel {
    bool drawn = false;
    bool known = true;  // false: the two recordings disagree in a way no colour explains
    std::uint8_t colour = 0;  // a StampStore colour
};

Pixel classify(std::uint8_t a, std::uint8_t b) {
    Pixel p;
    if (a == kBackground[0] && b == kBackground[1]) return p;
    p.drawn = true;
    if (a == b) {
        p.colour = a;
    } else if (a == kPlayer[0] && b == kPlayer[1]) {
        p.colour = kPlayerColour;
    } else if (a == kMarker[0] && b == kMarker[1]) {
        p.colour = kMarkerColour;
    } else {
        p.known = false;
    }
    return p;
}

// The stores of a stamp being recorded, by width.
struct Stores {
    int count[Stamp::kWidths]{};
    StampStore byWidth[Stamp::kWidths][Stamp::kMaxStores]{};
};

// A run of n (1..kMaxRunLength) pixels as stores.
void addRun(Stores& stores, int offset, int n, const Pixel& p) {
    for (int k = 0; k < Stamp::kWidths; ++k) {
        const int width = 8 >> k;
        if (n < width) continue;
        const int at[2] = {offset, offset + n - width};
        for (int i = 0; i < (n == width ? 1 : 2); ++i) {
            if (stores.count[k] < Stamp::kMaxStores) stores.byWidth[k][stores.count[k]] = {at[i], p.colour};
            ++stores.count[k];
        }
        return;
    }
}

// The stores packed into the stamp, the widest first; false when they do not fit.
bool pack(const Stores& stores, Stamp& stamp) {
    int n = 0;
    for (int k = 0; k < Stamp::kWidths; ++k) {
        if (stores.count[k] > Stamp::kMaxStores - n) return false;
        for (int i = 0; i < stores.count[k]; ++i) stamp.stores[n++] = stores.byWidth[k][i];
        stamp.count[k] = static_cast<std::uint8_t>(stores.count[k]);
    }
    return true;
}

void makeStamp(platform::Runtime& rt, bool playerShown, std::int16_t cellCode, Stamp& stamp, ShapeStamps& all) {
    Window w[2];
    for (int i = 0; i < 2; ++i) record(rt, playerShown, cellCode, kBackground[i], kPlayer[i], kMarker[i], w[i]);
    stamp = Stamp{};
    Stores stores;
    int left = 0, right = 0, up = 0, down = 0;
    for (int y = 0; y <= 2 * kReach; ++y) {
        for (int x = 0; x <= 2 * kReach;) {
            const Pixel p = classify(w[0].pixels[y][x], w[1].pixels[y][x]);
            if (!p.known) return;
            if (!p.drawn) {
                ++x;
                continue;
            }
            // A shape touching the window's border may reach beyond it: not recorded.
            if (x == 0 || y == 0 || x == 2 * kReach || y == 2 * kReach) return;
            int n = 1;
            while (x + n <= 2 * kReach && n < Stamp::kMaxRunLength) {
                const Pixel q = classify(w[0].pixels[y][x + n], w[1].pixels[y][x + n]);
                if (!q.drawn || !q.known || q.colour != p.colour) break;
                ++n;
            }
            const int dx = x - kReach;
            const int dy = y - kReach;
            addRun(stores, dy * kW + dx, n, p);
            left = std::max(left, -dx);
            right = std::max(right, dx + n - 1);
            up = std::max(up, -dy);
            down = std::max(down, dy);
            x += n;
        }
    }
    if (!pack(stores, stamp)) return;
    stamp.recorded = true;
    all.left = std::max(all.left, left);
    all.right = std::max(all.right, right);
    all.up = std::max(all.up, up);
    all.down = std::max(all.down, down);
}

std::unique_ptr<const ShapeStamps> recordStamps() {
    auto rt = std::make_unique<platform::Runtime>();
    platform::setScreen(*rt, platform::ScreenMode::ega, 0, 1);
    auto stamps = std::make_unique<ShapeStamps>();
    for (int shown = 0; shown < 2; ++shown)
        for (int c = ShapeStamps::kFirst; c <= ShapeStamps::kLast; ++c)
            makeStamp(*rt, shown == 1, static_cast<std::int16_t>(c), stamps->byCode[shown][c - ShapeStamps::kFirst],
                      *stamps);
    return stamps;
}

}  // namespace

// Recorded at the first call: a game's set-up makes it (prepareFrames), before any frame.
const ShapeStamps& shapeStamps() {
    static const std::unique_ptr<const ShapeStamps> stamps = recordStamps();
    return *stamps;
}

}  // namespace render
