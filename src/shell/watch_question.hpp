// The question a window asks once, on a player's first run: how they will watch. Four ways,
// each a view mode with a small picture of the title shown that way, chosen with the arrows
// and Enter, the number keys 1 to 4, or a tap on its row; Esc keeps side by side. The host
// core shows it over the first picture (the game paused under it) and applies the choice as
// any change of view mode. The choices are one table, for the window and the page alike.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "host/host_keys.hpp"
#include "host/present.hpp"
#include "machine/screen.hpp"

namespace platform {

struct OverlayPlaces;

struct WatchChoice {
    ViewMode view;
    std::string_view way;    // "Headset or 3D screen"
    std::string_view words;  // "side by side"
};
inline constexpr WatchChoice kWatchChoices[] = {
    {ViewMode::sbs, "Headset or 3D screen", "side by side"},
    {ViewMode::swap, "Cross-eyed", "the two halves swapped"},
    {ViewMode::anaglyph, "Red/cyan glasses", "one picture, red left"},
    {ViewMode::mono, "Flat screen", "one eye's picture, no 3D"},
};
constexpr std::size_t kWatchChoiceCount = std::size(kWatchChoices);

// A choice's small picture: a page seen in its view mode, an eighth of its size.
constexpr int kThumbWidth = kScreenWidth / 8;
constexpr int kThumbHeight = (kScreenHeight + 7) / 8;
using Thumb = std::array<std::uint8_t, kThumbWidth * kThumbHeight>;
// The page's picture in the view mode, each pixel the first lit one of its block (colour
// numbers; anaglyph in the palette's light red, light cyan and white where both eyes see).
Thumb thumbOf(const Page& page, ViewMode view);

class WatchQuestion {
public:
    // The pictures of the title, one for each way.
    explicit WatchQuestion(const Page& title);

    // A key while asked: the view chosen, or nothing yet.
    std::optional<ViewMode> key(HostKey key);
    // A tap or click at a place of the overlay's cells (column 0..39, row 0..24).
    std::optional<ViewMode> tap(int column, int row);
    std::size_t selected() const { return selected_; }

    void draw(Page& page, const OverlayPlaces& at) const;

private:
    std::array<Thumb, kWatchChoiceCount> thumbs_{};
    std::size_t selected_ = 0;
};

}  // namespace platform
