// The paused sign of the shared presenter: "PAUSED" once in the middle of each eye's half
// (once for a one-picture view), the page untouched, nothing drawn when not paused.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>

#include "platform/present.hpp"
#include "platform/screen.hpp"

namespace {

// Pixels are compared with this exact value, so the page's own colours must not come out as full
// white.
constexpr std::uint32_t kWhite = 0xFFFFFFFFu;

// Edges are inclusive pixel positions, so a single pixel has left equal to right and is not empty.
struct Box {
    int left, right, top, bottom;
    bool empty() const { return right < left; }
};

// The white pixels within columns [x0, x1) of the picture.
Box whiteBox(const platform::Picture& p, int x0, int x1) {
    // The box starts inside out: the first white pixel replaces all four edges, and with none
    // found right stays -1, which empty() reports.
    Box b{x1, -1, p.height, -1};
    for (int y = 0; y < p.height; ++y)
        for (int x = x0; x < x1; ++x)
            if (p.pixels[static_cast<std::size_t>(y * p.width + x)] == kWhite) {
                b.left = std::min(b.left, x), b.right = std::max(b.right, x);
                b.top = std::min(b.top, y), b.bottom = std::max(b.bottom, y);
            }
    return b;
}

TEST(PausedSign, CentredInEachEyesHalfAndThePageUntouched) {
    auto page = std::make_unique<platform::Page>();
    // Colour numbers cycle through 1, 2 and 3, giving a page with content but no white.
    for (std::size_t i = 0; i < page->pixels.size(); ++i) page->pixels[i] = static_cast<std::uint8_t>(1 + i % 3);
    const auto before = std::make_unique<platform::Page>(*page);
    auto picture = std::make_unique<platform::Picture>();
    struct Case { platform::ViewMode mode; int signs; };
    for (const Case c : {Case{platform::ViewMode::sbs, 2}, Case{platform::ViewMode::swap, 2},
                         Case{platform::ViewMode::anaglyph, 1}, Case{platform::ViewMode::mono, 1}}) {
        SCOPED_TRACE(std::string(platform::viewModeName(c.mode)));
        // The unpaused picture comes first to show that the page itself yields no white. The
        // picture is reused between modes, so this call must also paint over the sign left by the
        // previous one.
        platform::presentPage(*page, c.mode, false, *picture);
        EXPECT_TRUE(whiteBox(*picture, 0, picture->width).empty()) << "a sign when not paused";
        platform::presentPage(*page, c.mode, true, *picture);
        // A part is one eye's half when two signs are expected, or the whole width for one.
        const int part = picture->width / c.signs;
        Box first{};
        for (int i = 0; i < c.signs; ++i) {
            const Box b = whiteBox(*picture, i * part, (i + 1) * part);
            ASSERT_FALSE(b.empty()) << "no sign in part " << i;
            // The centre may be off by a sixteenth of the part: if a part were 640 wide, by 40
            // pixels.
            EXPECT_NEAR((b.left + b.right) / 2.0, i * part + part / 2.0, part / 16.0);
            EXPECT_NEAR((b.top + b.bottom) / 2.0, picture->height / 2.0, picture->height / 16.0);
            EXPECT_GT(b.right - b.left, part / 4) << "too small to read";
            if (i == 0) first = b;
            // The centring check alone would let the eyes differ slightly, so the second sign must
            // sit exactly one part to the right of the first.
            EXPECT_EQ(b.left - first.left, i * part) << "the eyes see the sign in different places";
            EXPECT_EQ(b.top, first.top);
        }
        EXPECT_TRUE(page->pixels == before->pixels) << "the page was drawn on";
    }
}

}  // namespace
