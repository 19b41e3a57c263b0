// The first run's question: its pictures, keys and drawing.
#include "shell/watch_question.hpp"

#include <algorithm>

#include "host/overlay.hpp"

namespace platform {

namespace {

constexpr int kFirstRow = 2;
// Used both to draw the choices and to find the one tapped, so the two stay in step.
constexpr int kRowsEach = 5;  // a picture of four rows and a blank one
constexpr int kTextColumn = 13;
constexpr std::uint8_t kRed = 12;
constexpr std::uint8_t kCyan = 11;
constexpr std::uint8_t kWhite = 15;

// The first lit pixel of the block of the page from (x, y), w x h; 0 when none is.
std::uint8_t lit(const Page& page, int x, int y, int w, int h) {
    for (int r = y; r < std::min(y + h, kScreenHeight); ++r) {
        for (int c = x; c < x + w; ++c) {
            const std::uint8_t p = page.pixels[static_cast<std::size_t>(r * kScreenWidth + c)];
            if (p != 0) return p;
        }
    }
    return 0;
}

}  // namespace

Thumb thumbOf(const Page& page, ViewMode view) {
    const ViewModeInfo& info = viewModeInfo(view);
    Thumb t{};
    for (int ty = 0; ty < kThumbHeight; ++ty) {
        for (int tx = 0; tx < kThumbWidth; ++tx) {
            const int y = ty * 8;
            std::uint8_t p = 0;
            // The mode's picture an eighth of the width across: blocks of 8 x 8 of the page, or
            // of 4 x 8 of a picture of one half.
            const int block = info.width / kThumbWidth;
            // Steps across the mode's own picture, then asks the mode where that column lies on
            // the page. With blocks of 4, thumb column 3 starts at picture column 12.
            const int x = info.column(tx * block);
            if (info.bothEyes) {
                // Compares the same block in both halves: lit in both gives white, in the left
                // alone red, in the right alone cyan. The page's own colours are dropped here,
                // while a mode for one picture keeps them.
                const bool left = lit(page, x, y, block, 8) != 0;
                const bool right = lit(page, kHalfWidth + x, y, block, 8) != 0;
                p = left && right ? kWhite : left ? kRed : right ? kCyan : 0;
            } else {
                p = lit(page, x, y, block, 8);
            }
            t[static_cast<std::size_t>(ty * kThumbWidth + tx)] = p;
        }
    }
    return t;
}

// The thumbs are made once, from the title page as it is now, so drawing over that page later
// doesn't alter them.
WatchQuestion::WatchQuestion(const Page& title) {
    for (std::size_t i = 0; i < kWatchChoiceCount; ++i) thumbs_[i] = thumbOf(title, kWatchChoices[i].view);
}

// An empty result means the question is still open; a view is the answer.
std::optional<ViewMode> WatchQuestion::key(HostKey key) {
    switch (key) {
        case HostKey::up:
        // Adding the count less one steps back without the unsigned index going below zero: with
        // four choices, 0 becomes 3.
        case HostKey::left: selected_ = (selected_ + kWatchChoiceCount - 1) % kWatchChoiceCount; return std::nullopt;
        case HostKey::down:
        case HostKey::right:
        case HostKey::tab: selected_ = (selected_ + 1) % kWatchChoiceCount; return std::nullopt;
        case HostKey::enter: return kWatchChoices[selected_].view;
        // Esc answers too, with side by side, whatever is selected.
        case HostKey::esc: return ViewMode::sbs;
        default: break;
    }
    if (key == characterKey(' ')) return kWatchChoices[selected_].view;
    // A digit answers at once, without needing Enter or moving the selection.
    for (std::size_t i = 0; i < kWatchChoiceCount; ++i) {
        if (key == characterKey(static_cast<char>('1' + i))) return kWatchChoices[i].view;
    }
    return std::nullopt;
}

std::optional<ViewMode> WatchQuestion::tap(int column, int row) {
    // Rows above the list must be turned away before the division, which rounds towards zero: row
    // 1 would give (1 - 2) / 5 = 0 and pick the first choice.
    if (column < 0 || column >= kOverlayColumns || row < kFirstRow) return std::nullopt;
    // The blank row under a picture counts as part of it: row 6 gives 0 and row 7 gives 1.
    const auto i = static_cast<std::size_t>((row - kFirstRow) / kRowsEach);
    if (i >= kWatchChoiceCount) return std::nullopt;
    selected_ = i;
    return kWatchChoices[i].view;
}

void WatchQuestion::draw(Page& page, const OverlayPlaces& at) const {
    overlayFill(page, at, 0, 0, kOverlayColumns, kOverlayRows, overlay_colour::black);
    overlayText(page, at, 1, 0, "HOW WILL YOU WATCH?", overlay_colour::yellow, overlay_colour::black);
    for (std::size_t i = 0; i < kWatchChoiceCount; ++i) {
        const int row = kFirstRow + static_cast<int>(i) * kRowsEach;
        const bool chosen = i == selected_;
        const std::uint8_t ink = chosen ? overlay_colour::yellow : overlay_colour::white;
        const char number[] = {static_cast<char>('1' + i), '\0'};
        if (chosen) overlayText(page, at, kTextColumn - 2, row + 1, ">", overlay_colour::yellow, overlay_colour::black);
        overlayText(page, at, kTextColumn, row + 1, number, ink, overlay_colour::black);
        overlayText(page, at, kTextColumn + 2, row + 1, kWatchChoices[i].way, ink, overlay_colour::black);
        overlayText(page, at, kTextColumn + 2, row + 2, kWatchChoices[i].words, overlay_colour::cyan, overlay_colour::black);
        // The picture, at the row's left, framed by the box's black.
        for (int c = 0; c < at.count; ++c) {
            const int x0 = at.x[static_cast<std::size_t>(c)] + kCellWidth;
            // Centres the thumb in the height of its four text rows.
            const int y0 = row * kCellHeight + (4 * kCellHeight - kThumbHeight) / 2;
            for (int y = 0; y < kThumbHeight; ++y) {
                std::uint8_t* line = page.pixels.data() + static_cast<std::ptrdiff_t>(y0 + y) * kScreenWidth + x0;
                // Copies dark pixels as well and does no clipping, so each place in at must leave
                // the whole thumb inside the page.
                std::copy_n(thumbs_[i].data() + y * kThumbWidth, kThumbWidth, line);
            }
        }
    }
    overlayText(page, at, 1, kOverlayRows - 2, "arrows and Enter, 1-4 or a tap", overlay_colour::cyan,
                overlay_colour::black);
    overlayText(page, at, 1, kOverlayRows - 1, "Esc: side by side  F2: change later", overlay_colour::cyan,
                overlay_colour::black);
}

}  // namespace platform
