// Text services: number and format texts, locate and colour failures, opaque cell
// painting, item placement, deferred wrap, scrolling and reading the screen as text.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <string>

#include "machine/font.hpp"
#include "machine/graphics.hpp"
#include "machine/text.hpp"

namespace {

// The formatter writes into the caller's buffer and returns the length, so the string is built
// from pointer and count and needs no terminator. The longest text expected here, "-1.401298E-45
// ", takes 14 of the 16 characters.
std::string number(float v) {
    char buf[16];
    return {buf, platform::formatNumber(v, buf)};
}
std::string usingText(const char* format, float v) {
    char buf[64];
    return {buf, platform::formatUsing(format, v, buf)};
}

// A number carries a trailing space and, unless negative, a leading one in the sign's place;
// negative zero prints as plain zero.
TEST(FormatNumber, ClassicSingleForm) {
    struct Case { float value; const char* text; };
    // At most seven significant digits appear, so 12345678 rounds to 1.234568E+07. 9999999.5f is
    // already 1E+07 before formatting: singles of that size are 1 apart, and the tie goes to the
    // even neighbour.
    const Case cases[] = {
        {.4999998f, " .4999998 "}, {1e7f, " 1E+07 "}, {12345678.0f, " 1.234568E+07 "},
        {9999999.0f, " 9999999 "}, {0.0001f, " .0001 "}, {1.5e-7f, " 1.5E-07 "},
        {-0.5f, "-.5 "}, {-15000.0f, "-15000 "}, {0.0f, " 0 "}, {-0.0f, " 0 "},
        {100.0f, " 100 "}, {0.03f, " .03 "}, {0.08f, " .08 "}, {-4.0f, "-4 "},
        {1.0f / 3.0f, " .3333333 "}, {123.456f, " 123.456 "}, {9999999.5f, " 1E+07 "},
        // 0.08 - 5 * 0.01 in single precision is 0.0300000068: 7 digits 3.000001, which
        // need 8 positions as .03000001.
        {0.030000007f, " 3.000001E-02 "},
        {3.4e38f, " 3.4E+38 "}, {-1e-45f, "-1.401298E-45 "},
    };
    for (const Case& c : cases) EXPECT_EQ(number(c.value), c.text) << c.value;
}

// The bare form drops only the trailing space and keeps the sign's place. 123456789 shows that
// integers skip the seven-digit limit of singles.
TEST(FormatNumber, LongIntegersHaveAllDigits) {
    struct Case { std::int32_t value; const char* text; const char* bare; };
    const Case cases[] = {
        {15000, " 15000 ", " 15000"}, {-5, "-5 ", "-5"}, {0, " 0 ", " 0"},
        {123456789, " 123456789 ", " 123456789"},
        {std::numeric_limits<std::int32_t>::min(), "-2147483648 ", "-2147483648"},
    };
    for (const Case& c : cases) {
        char buf[16];
        EXPECT_EQ(std::string(buf, platform::formatLong(c.value, buf)), c.text);
        EXPECT_EQ(std::string(buf, platform::formatLongBare(c.value, buf)), c.bare);
    }
}

// A value too wide for its field is printed whole behind a percent sign: 99.995 rounds to 100.00,
// which needs three places before the point where the field has two. A minus sign takes a place
// too, so -0.5 overflows " .##".
TEST(FormatUsing, FieldsRoundHalfUpAndMarkOverflow) {
    struct Case { const char* format; float value; const char* text; };
    // Rounding goes by the decimal digits: .005f is stored slightly below 0.005, yet must give
    // .01. 2.5 gives 3, so halves do not go to the even digit. Text around the field is copied as
    // it stands, with the percent sign after it.
    const Case cases[] = {
        {"##.##", 3.14159f, " 3.14"}, {"##.##", .5f, " 0.50"}, {"##.##", -1.5f, "-1.50"},
        {"##.##", 12.345f, "12.35"}, {"##.##", 99.995f, "%100.00"}, {"##.##", 123.4f, "%123.40"},
        {"##.##", 30.0f, "30.00"}, {"##.##", 1234.0f / 9.0f, "%137.11"}, {"##.##", 0.0f, " 0.00"},
        {" .##", .98f, " .98"}, {" .##", .4999998f, " .50"}, {" .##", .08f, " .08"},
        {" .##", 0.0f, " .00"}, {" .##", 1.5f, " %1.50"}, {" .##", 0.030000007f, " .03"},
        {" .##", .995f, " %1.00"}, {" .##", .004f, " .00"}, {" .##", .005f, " .01"},
        {"##.##", -0.001f, "-0.00"}, {" .##", -0.5f, " %-.50"}, {" .## s", .08f, " .08 s"}, {"###", 2.5f, "  3"}, {"x=#.# y", 1e-20f, "x=0.0 y"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(usingText(c.format, c.value), c.text) << c.format << " " << c.value;
}

// Each test gets a new fixture, hence a fresh runtime. rtPtr must stay declared before rt, which
// is bound to its target during member initialisation.
struct TextTest : ::testing::Test {
    std::unique_ptr<platform::Runtime> rtPtr = std::make_unique<platform::Runtime>();
    platform::Runtime& rt = *rtPtr;
    const platform::Page& page() const { return rt.screen.pages[0]; }
    std::string row(int r) const { return platform::rowText(page(), r); }
    void cursorAt(int r, int c) const {
        EXPECT_EQ(rt.screen.cursorRow, r);
        EXPECT_EQ(rt.screen.cursorCol, c);
    }
    // Takes at most 80 bytes: with more, the unsigned subtraction wraps round and the string
    // constructor throws.
    static std::string padded(const std::string& s) { return s + std::string(80 - s.size(), ' '); }
};

TEST_F(TextTest, LocateOutsideTheCellsFailsAndKeepsTheCursor) {
    platform::locate(rt, 7, 9);
    const int bad[][2] = {{0, 1}, {26, 1}, {1, 0}, {1, 81}, {-3, 200}};
    for (const auto& p : bad) {
        // Cleared on each pass so that every bad position has to raise the error itself.
        rt.errorFlag = 0;
        platform::locate(rt, p[0], p[1]);
        EXPECT_EQ(rt.errorFlag, platform::err::illegalFunctionCall);
        cursorAt(7, 9);
    }
    rt.errorFlag = 0;
    platform::locate(rt, 25, 80);
    EXPECT_EQ(rt.errorFlag, 0);
    cursorAt(25, 80);
}

TEST_F(TextTest, TextColourOutOfRangeFailsAndKeepsTheColour) {
    platform::setTextColour(rt, 12);
    platform::setTextColour(rt, 16);
    EXPECT_EQ(rt.errorFlag, platform::err::illegalFunctionCall);
    platform::setTextColour(rt, -1);
    EXPECT_EQ(rt.screen.textColour, 12);
}

TEST_F(TextTest, CellsArePaintedOpaqueAndRemembered) {
    // A background of colour 4 makes the glyph's unset pixels visible as 0; on a blank page,
    // transparent painting would pass as well.
    platform::line(rt, 0, 0, 639, 349, 4, platform::LineForm::filledBox);
    platform::setTextColour(rt, 14);
    platform::locate(rt, 2, 3);
    platform::print(rt, "A", false);
    for (int r = 0; r < platform::kCellHeight; ++r)
        for (int k = 0; k < platform::kCellWidth; ++k) {
            const bool on = (platform::kFont8x14[static_cast<unsigned char>('A')][r] & (0x80 >> k)) != 0;
            // Row 2, column 3 starts at pixel row (2 - 1) * 14 = 14 and pixel column (3 - 1) * 8 =
            // 16. The font's highest bit is the leftmost pixel.
            EXPECT_EQ(page().pixels[static_cast<std::size_t>((14 + r) * 640 + 16 + k)], on ? 14 : 0);
        }
    EXPECT_EQ(page().pixels[14 * 640 + 24], 4);  // the next cell is untouched
    EXPECT_EQ(row(2), padded("  A"));
    EXPECT_EQ(platform::cellColour(page(), 2, 3), 14);
    // The drawn box coloured this cell's pixels 4, but only printing sets a cell's remembered
    // colour.
    EXPECT_EQ(platform::cellColour(page(), 2, 4), 0);
    cursorAt(2, 4);
}

TEST_F(TextTest, ItemsThatDoNotFitStartOnTheNextRow) {
    platform::locate(rt, 1, 75);
    platform::print(rt, "123456");  // fits exactly: columns 75..80
    EXPECT_EQ(row(1).substr(74), "123456");
    cursorAt(2, 1);

    // Three columns are left from 78, too few for five characters, so the whole item moves down
    // and row 3 stays blank.
    platform::locate(rt, 3, 78);
    platform::printNumber(rt, 100, false);  // " 100 " is one item of 5
    EXPECT_EQ(row(3), std::string(80, ' '));
    EXPECT_EQ(row(4), padded(" 100 "));
    cursorAt(4, 6);

    const std::string longItem(85, 'x');  // from column 1: wraps character by character
    platform::locate(rt, 6, 1);
    platform::print(rt, longItem);
    EXPECT_EQ(row(6), std::string(80, 'x'));
    EXPECT_EQ(row(7), padded("xxxxx"));
    cursorAt(8, 1);
}

TEST_F(TextTest, DeferredWrapAfterColumn80) {
    platform::print(rt, std::string(80, 'a'), false);
    cursorAt(1, 80);  // past the end, pending
    // The pending wrap and the line's end count as one move; done separately they would leave the
    // cursor on row 3.
    platform::print(rt, "");  // ending the line moves down once
    cursorAt(2, 1);

    platform::print(rt, std::string(80, 'b'), false);
    platform::print(rt, "c", false);  // the next character goes to row 3, column 1
    EXPECT_EQ(row(3), padded("c"));
    cursorAt(3, 2);

    platform::locate(rt, 5, 80);
    platform::print(rt, "d");
    EXPECT_EQ(row(5).back(), 'd');
    cursorAt(6, 1);
}

TEST_F(TextTest, PrintingPastRow25ScrollsPixelsAndCells) {
    platform::locate(rt, 1, 1);
    platform::setTextColour(rt, 9);
    platform::print(rt, "top");
    platform::setTextColour(rt, 3);
    platform::print(rt, "second");
    // Column 600 lies far right of "second", so the printed text cannot disturb this pixel; a
    // scroll of 14 takes it from row 20 to row 6.
    platform::pset(rt, 600, 20, 5);  // pixel row 20 is in text row 2
    platform::locate(rt, 25, 1);
    platform::print(rt, "bottom");  // ends the line on row 25: scroll
    EXPECT_EQ(row(1), padded("second"));
    EXPECT_EQ(platform::cellColour(page(), 1, 1), 3);
    EXPECT_EQ(row(24), padded("bottom"));
    EXPECT_EQ(row(25), std::string(80, ' '));
    EXPECT_EQ(page().pixels[6 * 640 + 600], 5);  // moved up 14 pixels
    EXPECT_EQ(page().pixels[20 * 640 + 600], 0);
    cursorAt(25, 1);

    // Each of the 25 lines starts on row 25 and scrolls once, leaving "z" on rows 1 to 24 and the
    // last row blank in cells and pixels.
    for (int i = 0; i < platform::kTextRows; ++i) platform::print(rt, "z");
    EXPECT_EQ(row(1), padded("z"));
    EXPECT_EQ(row(25), std::string(80, ' '));
    for (std::size_t i = 24 * 14 * 640; i < page().pixels.size(); ++i)
        ASSERT_EQ(page().pixels[i], 0) << i;
}

TEST_F(TextTest, StayingOnTheRowAndItemsOneAfterTheOther) {
    platform::locate(rt, 20, 4);
    platform::print(rt, "Player 1 ", false);
    platform::printNumber(rt, 0.0f);
    // Two spaces precede the 0: one ends the printed text, the other is the number's sign place.
    EXPECT_EQ(row(20), padded("   Player 1  0 "));
    cursorAt(21, 1);
    platform::printLong(rt, -5, false);
    platform::printUsing(rt, "##.##", 30.0f, false);
    platform::print(rt, " FPS", false);
    EXPECT_EQ(row(21), padded("-5 30.00 FPS"));
}

TEST_F(TextTest, PrintUsingWithoutAFieldFails) {
    platform::printUsing(rt, "no field", 1.0f);
    EXPECT_EQ(rt.errorFlag, platform::err::illegalFunctionCall);
    // The failure comes before any output: neither the literal text nor the line's end takes
    // effect.
    EXPECT_EQ(row(1), std::string(80, ' '));
    cursorAt(1, 1);
}

TEST_F(TextTest, ScreenReadsAsUtf8OfCodePage437) {
    // Byte 1 must print as a character, not act as a control code; the final 0 ends the string.
    const char art[] = {'\xDA', '\xC4', '\xBF', '\xB3', '\xFE', '\xB0', '\x01', '\x82', 0};
    platform::locate(rt, 2, 1);
    platform::print(rt, art);
    // padded() would not do here, as it counts bytes: these eight characters take 23 in UTF-8 but
    // fill eight columns, leaving 72 blanks.
    EXPECT_EQ(row(2), "\u250C\u2500\u2510\u2502\u25A0\u2591\u263A\u00E9" + std::string(72, ' '));
    const std::string all = platform::pageText(page());
    EXPECT_EQ(all.substr(0, 81), std::string(80, ' ') + "\n");
    std::size_t lines = 0;
    for (char c : all) lines += c == '\n';
    EXPECT_EQ(lines, 25u);
    // Row 0 is outside the screen and gives -1, distinct from the 0 of a cell never printed on.
    EXPECT_EQ(platform::cellColour(page(), 0, 1), -1);
}

}  // namespace
