// The drawing and printing fast paths against their plain definitions: a dot against its
// nine psets, the box, line and ellipse roundings against std::nearbyint, and a long
// printed item against the same characters printed one by one. Whole pages are compared,
// so a fast path can never change a pixel.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "machine/graphics.hpp"
#include "machine/text.hpp"

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Two screens side by side: the fast path draws on one, the definition on the other.
struct FastPathTest : ::testing::Test {
    std::unique_ptr<platform::Runtime> fastPtr = std::make_unique<platform::Runtime>();
    std::unique_ptr<platform::Runtime> plainPtr = std::make_unique<platform::Runtime>();
    platform::Runtime& fast = *fastPtr;
    platform::Runtime& plain = *plainPtr;

    void SetUp() override {
        platform::setScreen(fast, platform::ScreenMode::ega, 0, 1);
        platform::setScreen(plain, platform::ScreenMode::ega, 0, 1);
    }
    const platform::Page& page(const platform::Runtime& rt) const { return rt.screen.pages[0]; }
    bool samePages() const { return std::memcmp(&page(fast), &page(plain), sizeof(platform::Page)) == 0; }
    void clearBoth() {
        platform::clearScreen(fast);
        platform::clearScreen(plain);
    }
};

// The dot as defined: nine psets at (sx + i, sy + j), row by row, each row left to right.
void plainDot(platform::Runtime& rt, float sx, float sy, int colour) {
    for (int j = -1; j <= 1; ++j) {
        const float y = sy + static_cast<float>(j);
        for (int i = -1; i <= 1; ++i) platform::pset(rt, sx + static_cast<float>(i), y, colour);
    }
}

// Centres that stress the rounding: exact halves (sx - 1, sx and sx + 1 round differently
// at a tie), values whose sum with 1 is inexact, the screen edges from outside to inside,
// and far, infinite and NaN values.
std::vector<float> awkwardCoordinates(int size) {
    std::vector<float> v = {0.5f, 1.5f, 2.5f, 3.5f, 100.5f, 101.5f, 1e-8f, -1e-8f, 0.49999997f,
                            7.5f, 7.99999952f, 511.5f, 511.49f, 511.51f, 512.49f, 100.4899f,
                            100.49f, 100.491f, 100.51f, 100.509f, 255.99998f,
                            2.0f, 2.0000002f, 1.9999999f, 3.0f, 1e9f, -1e9f, 3e38f, kInf, -kInf, kNaN};
    const auto s = static_cast<float>(size);
    for (float d = -3.5f; d <= 3.5f; d += 0.25f) {
        v.push_back(d);
        v.push_back(s + d);
    }
    v.push_back(s - 3.0f);
    v.push_back(std::nextafter(s - 3.0f, 0.0f));
    v.push_back(std::nextafter(s - 0.5f, 0.0f));
    v.push_back(std::nextafter(-1.0f, 0.0f));
    v.push_back(std::nextafter(-0.5f, 0.0f));
    return v;
}

TEST_F(FastPathTest, DotIsExactlyItsNinePsets) {
    const std::vector<float> xs = awkwardCoordinates(platform::kScreenWidth);
    const std::vector<float> ys = awkwardCoordinates(platform::kScreenHeight);
    int colour = 0;
    for (float x : xs)
        for (float y : ys) {
            colour = (colour + 7) % 20 - 2;  // also -2..-1 and 16..17
            platform::dot3x3(fast, x, y, colour);
            plainDot(plain, x, y, colour);
            ASSERT_TRUE(samePages()) << "centre (" << x << ", " << y << ") colour " << colour;
            clearBoth();
        }
    // Random centres over and around the screen, many of them exact halves, drawn over
    // each other in many colours and compared as a whole.
    std::mt19937 gen(7);
    std::uniform_real_distribution<float> ux(-4.0f, 644.0f);
    std::uniform_real_distribution<float> uy(-4.0f, 354.0f);
    for (int n = 0; n < 20000; ++n) {
        float x = ux(gen);
        float y = uy(gen);
        if (n % 3 == 0) x = std::floor(x) + 0.5f;
        if (n % 5 == 0) y = std::floor(y) + 0.5f;
        if (n % 7 == 0) x = std::floor(x) + 0.5f + (ux(gen) - 320.0f) * 1e-4f;  // near a half
        if (n % 11 == 0) y = std::floor(y) + 0.5f + (uy(gen) - 175.0f) * 1e-4f;
        platform::dot3x3(fast, x, y, n % 16);
        plainDot(plain, x, y, n % 16);
        if (n % 500 == 499) {
            ASSERT_TRUE(samePages()) << "after dot " << n;
        }
    }
}

// The plain definitions of the forms that round real corners: std::nearbyint, then the
// drawing service on whole numbers.
float rounded(float v) { return std::nearbyint(v); }

TEST_F(FastPathTest, BoxesLinesAndEllipsesRoundLikeNearbyint) {
    // Halves around the edges and beyond the range where adding 1.5 * 2^23 is exact.
    const float values[] = {-0.5f, 0.5f, 1.5f, 2.5f, 10.5f, 319.5f, 320.5f, 349.5f, 638.5f, 639.5f,
                            -1.5f, -2.5f, 4194303.5f, -4194303.5f, 4194304.5f, -4194304.5f,
                            4194305.0f, -4194307.0f, 8388607.5f, -8388607.5f, 8388609.0f,
                            1e12f, -1e12f};
    int colour = 1;
    for (float a : values)
        for (float b : values) {
            colour = colour % 15 + 1;
            platform::line(fast, a, 7.5f, b, 20.5f, colour, platform::LineForm::filledBox);
            platform::line(plain, rounded(a), 8.0f, rounded(b), 20.0f, colour, platform::LineForm::filledBox);
            platform::line(fast, 3.5f, a, 60.5f, b, colour, platform::LineForm::box);
            platform::line(plain, 4.0f, rounded(a), 60.0f, rounded(b), colour, platform::LineForm::box);
            platform::line(fast, a, b, 100.5f, 200.5f, colour);
            platform::line(plain, rounded(a), rounded(b), 100.0f, 200.0f, colour);
            ASSERT_TRUE(samePages()) << a << " " << b;
            clearBoth();
        }
    for (float a : values)
        for (float b : {12.5f, 13.5f, 175.5f, -2.5f}) {
            platform::ellipse(fast, a, b, 5, 12);
            platform::ellipse(plain, rounded(a), rounded(b), 5, 12);
            platform::ellipse(fast, b, a, 4, 4, 0.25f);
            platform::ellipse(plain, rounded(b), rounded(a), 4, 4, 0.25f);
            ASSERT_TRUE(samePages()) << a << " " << b;
            clearBoth();
        }
}

TEST(FastPathRounding, RoundToIntIsNearbyintWhereItFits) {
    std::vector<float> values = {0.5f, 1.5f, -0.5f, -1.5f, 4194303.5f, 4194304.5f, -4194304.5f,
                                 4194305.0f, -4194307.0f, 8388607.5f, 8388608.0f, 16777217.0f,
                                 1e9f, -1e9f};
    std::mt19937 gen(3);
    std::uniform_int_distribution<int> exponent(-10, 30);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    for (int n = 0; n < 5000; ++n) {
        const float v = std::ldexp(unit(gen), exponent(gen));
        values.push_back(v);
        values.push_back(std::floor(v) + 0.5f);
    }
    for (float v : values)
        ASSERT_EQ(platform::roundToInt(v), static_cast<int>(std::nearbyint(v))) << v;
}

// A long item is painted run by run; the definition is one character at a time with the
// deferred wrap after column 80 (and the scroll past row 25), after the move to the next
// row of an item that does not fit the rest of its row.
TEST_F(FastPathTest, AnItemPaintsLikeItsCharactersOneByOne) {
    std::string text;
    for (int k = 0; k < 300; ++k) text += static_cast<char>((k * 37 + 1) % 256);
    const int starts[][2] = {{1, 1}, {3, 79}, {10, 80}, {24, 50}, {25, 1}};
    int colour = 3;
    for (const std::size_t length : {std::size_t{2}, std::size_t{31}, text.size()})
        for (const auto& at : starts)
            for (bool endLine : {false, true}) {
                const std::string_view item(text.data(), length);
                colour = colour % 15 + 1;
                for (platform::Runtime* rt : {&fast, &plain}) {
                    platform::line(*rt, 0, 0, 639, 349, 4, platform::LineForm::filledBox);
                    platform::setTextColour(*rt, colour);
                    platform::locate(*rt, at[0], at[1]);
                }
                platform::print(fast, item, endLine);
                if (length > static_cast<std::size_t>(81 - at[1]) && at[1] != 1) platform::print(plain, "");
                for (const char c : item) platform::print(plain, std::string_view(&c, 1), false);
                if (endLine) platform::print(plain, "");
                ASSERT_TRUE(samePages()) << length << " from row " << at[0] << ", column " << at[1];
                EXPECT_EQ(fast.screen.cursorRow, plain.screen.cursorRow);
                EXPECT_EQ(fast.screen.cursorCol, plain.screen.cursorCol);
                EXPECT_EQ(fast.screen.wrapPending, plain.screen.wrapPending);
                clearBoth();
            }
}

}  // namespace
