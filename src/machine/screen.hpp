// The 640 x 350, 16-colour, two-page screen model with its 80 x 25 text cells.
#pragma once

#include <array>
#include <cstdint>

namespace platform {

constexpr int kScreenWidth = 640;
constexpr int kScreenHeight = 350;
constexpr int kTextCols = 80;
constexpr int kTextRows = 25;
constexpr int kCellWidth = 8;
constexpr int kCellHeight = 14;
constexpr int kPageCount = 2;

// Screen modes: the text screen current at program start, and the 640 x 350
// EGA graphics mode. Both are drawn with the same 8 x 14 cells.
enum class ScreenMode : std::uint8_t { text = 0, ega = 9 };

// One display page: its pixels (colour numbers 0..15) and, for every text cell,
// the character and colour last printed there (character 0: nothing printed).
struct Page {
    std::array<std::uint8_t, kScreenWidth * kScreenHeight> pixels{};
    std::array<std::uint8_t, kTextCols * kTextRows> chars{};
    std::array<std::uint8_t, kTextCols * kTextRows> charColours{};
};

struct Screen {
    std::array<Page, kPageCount> pages{};
    ScreenMode mode = ScreenMode::text;
    int activePage = 0;   // drawn on
    int visiblePage = 0;  // shown by the host
    int cursorRow = 1;    // 1..25
    int cursorCol = 1;    // 1..80
    // Deferred wrap: a character was just written in column 80 (cursorCol stays 80);
    // the next character goes to column 1 of the next row.
    bool wrapPending = false;
    int textColour = 7;   // one global setting, 0..15
    // Moves at every drawing, text and page service (whichever page it changes), so a host
    // knows the shown picture may have changed without comparing pages. Wraps around.
    std::uint32_t changes = 0;
};

// Called by every service that changes a page or which page is shown.
inline void markChanged(Screen& s) { ++s.changes; }

// The page drawn on and the page shown.
inline Page& activePage(Screen& s) { return s.pages[static_cast<std::size_t>(s.activePage)]; }
inline const Page& visiblePage(const Screen& s) { return s.pages[static_cast<std::size_t>(s.visiblePage)]; }

}  // namespace platform
