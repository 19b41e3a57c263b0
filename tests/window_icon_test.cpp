// The window's icon: the yellow triangle with its white centre on the black rounded square,
// the corners clear.
#include <gtest/gtest.h>

#include <array>
#include <cstddef>

#include "ports/sdl/window_icon.hpp"

namespace {

using Rgba = std::array<unsigned char, 4>;

Rgba pixel(int x, int y) {
    const auto at = (static_cast<std::size_t>(y) * platform::kWindowIconSize + static_cast<std::size_t>(x)) * 4;
    const unsigned char* p = &platform::kWindowIconPixels[at];
    return {p[0], p[1], p[2], p[3]};
}

TEST(WindowIcon, TriangleOnBlackWithClearCorners) {
    const int last = platform::kWindowIconSize - 1, middle = platform::kWindowIconSize / 2;
    for (const auto& [x, y] : {std::array{0, 0}, {last, 0}, {0, last}, {last, last}}) {
        EXPECT_EQ(pixel(x, y)[3], 0) << x << "," << y;
    }
    EXPECT_EQ(pixel(middle, middle + 2), (Rgba{0xFF, 0xFF, 0xFF, 0xFF}));  // the centre dot
    EXPECT_EQ(pixel(middle, 3), (Rgba{0, 0, 0, 0xFF}));                   // the black ground
    int yellow = 0;
    for (int y = 0; y < platform::kWindowIconSize; ++y) {
        for (int x = 0; x < platform::kWindowIconSize; ++x) {
            yellow += pixel(x, y) == Rgba{0xFF, 0xFF, 0x55, 0xFF};
        }
    }
    EXPECT_GT(yellow, 100);  // the triangle's outline
}

}  // namespace
