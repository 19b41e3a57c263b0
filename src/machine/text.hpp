// Text services: the cursor, the global text colour, print and print formatted, with the
// cells of each page remembered so a test or the headless host can read the screen.
// Callers: every screen and the play text. Failures (a cursor outside 1..25 x 1..80)
// record error 5 in the trap and change nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "machine/runtime.hpp"

namespace platform {

// Classic number text: sign or space, up to 7 significant digits, trailing space.
// Writes at most 16 bytes and returns the length.
std::size_t formatNumber(float value, char* out);
// A 32-bit integer: sign or space, the digits, trailing space.
std::size_t formatLong(std::int32_t value, char* out);
// The decimal text of a 32-bit integer without trailing space (leading space when not
// negative), as the score file stores it.
std::size_t formatLongBare(std::int32_t value, char* out);
// Print formatted: literals and one numeric field of '#' and '.'; a value too wide for the
// field gets a '%' before it. Half-up rounding of the decimal digits. Returns the length
// (at most 64 bytes written).
std::size_t formatUsing(std::string_view format, float value, char* out);

// Where text goes: the screen with its cursor and colour, and the trap for its failures.
// A run-time converts to it, so a caller with the whole machine passes it as it is.
struct TextOut {
    Screen& screen;
    std::int16_t& errorFlag;
    TextOut(Screen& s, std::int16_t& trapFlag) : screen(s), errorFlag(trapFlag) {}
    TextOut(Runtime& rt) : screen(rt.screen), errorFlag(rt.errorFlag) {}  // NOLINT: implicit by design
};

// Row 1..25, column 1..80; outside: error 5, the cursor stays.
void locate(TextOut out, int row, int column);
void setTextColour(TextOut out, int colour);

// Each call prints one item; endLine moves to the start of the next row afterwards
// (scrolling the active page's text area up a row past row 25).
void print(TextOut out, std::string_view text, bool endLine = true);
void printNumber(TextOut out, float value, bool endLine = true);
void printLong(TextOut out, std::int32_t value, bool endLine = true);
void printUsing(TextOut out, std::string_view format, float value, bool endLine = true);

// Reading the screen as text (tests, headless host; allocates, never in the frame loop).
// One row of a page, 80 characters, code page 437 turned into UTF-8, spaces where
// nothing was printed.
std::string rowText(const Page& page, int row);
// All 25 rows, each ended by a newline.
std::string pageText(const Page& page);
// The colour a character was printed in, at row, column (1-based); -1 outside the cells.
int cellColour(const Page& page, int row, int column);

}  // namespace platform
