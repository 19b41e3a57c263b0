// What the host core draws over the game's picture: notices, the help page and the options
// menu, in the game's font, into a copy of the shown page (the game's pages stay untouched),
// and the calm title: on screens that wait for a key the shown picture changes at most three
// times a second. The presenter then shows the copy as it shows any page.
// Allocates only when made; drawing and composing allocate nothing.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "shell/bindings.hpp"
#include "shell/help_table.hpp"
#include "host/present.hpp"
#include "machine/screen.hpp"

namespace platform {

// An overlay is laid out on 40 columns by 25 rows of the game's cells: one eye's half.
constexpr int kOverlayColumns = kTextCols / 2;
constexpr int kOverlayRows = kTextRows;
// The overlays' colours, from the 16-colour palette.
namespace overlay_colour {
constexpr std::uint8_t black = 0;
constexpr std::uint8_t white = 15;
constexpr std::uint8_t yellow = 14;
constexpr std::uint8_t cyan = 11;
}  // namespace overlay_colour

// The left edges (pixels) of an overlay's copies on a page, so that every view mode shows it
// whole: at the same place in both eye halves for sbs, swap and anaglyph (the copies fuse at
// screen depth), in the left half for mono, once in the middle of an 80-column text page.
struct OverlayPlaces {
    int count = 1;
    std::array<int, 2> x{0, 0};
};
OverlayPlaces overlayPlaces(ViewMode view, ScreenMode mode);

// Text at a cell (column 0..39, row 0..24) of each copy, `ink` on `paper` (colour numbers);
// what would pass column 40 is cut.
void overlayText(Page& page, const OverlayPlaces& at, int column, int row, std::string_view text,
                 std::uint8_t ink, std::uint8_t paper);
// Cells filled with `paper`.
void overlayFill(Page& page, const OverlayPlaces& at, int column, int row, int columns, int rows,
                 std::uint8_t paper);

// The row's keys as the player's bindings have them: `keys` itself while every action of the
// row has its own key, else every key of a row's one action or the first key of each of its
// actions (the arrows as arrows), cut to kHelpKeysWidth. In a fixed buffer: the help is drawn without allocating.
struct HelpKeys {
    std::array<char, kHelpKeysWidth> bytes{};
    std::size_t length = 0;
    std::string_view text() const { return {bytes.data(), length}; }
};
HelpKeys helpKeys(const HelpRow& row, const Bindings& bindings);

// The help page: every key from helpRows() as the bindings have them, over the whole of
// each copy, its text a column inside each edge (two copies side by side never touch).
void drawHelp(Page& page, const OverlayPlaces& at, const Bindings& bindings = defaultBindings());

// How long a notice shows.
constexpr double kNoticeSeconds = 2.0;
// The calm title: the least time between two new pictures on a screen that waits for a key.
constexpr double kCalmInterval = 1.0 / 3.0;

// One short line at a time; a new one replaces the old.
class Notices {
public:
    static constexpr std::size_t kMaxLength = kOverlayColumns - 2;
    // Shows the text (cut to kMaxLength) until now + seconds.
    void show(std::string_view text, double now, double seconds = kNoticeSeconds);
    // The shown text's bytes, to be refilled while it shows (the tuning's values).
    char* buffer() { return text_.data(); }
    void setLength(std::size_t length) { length_ = length < kMaxLength ? length : kMaxLength; }
    bool shows(double now) const { return length_ > 0 && now < until_; }
    // True once when the shown notice has gone (the picture then changes).
    bool expire(double now);
    std::string_view text() const { return {text_.data(), length_}; }
    // On its row above the bottom line, or on the row given.
    void draw(Page& page, const OverlayPlaces& at, int row = kOverlayRows - 2) const;

private:
    std::array<char, kMaxLength + 1> text_{};
    std::size_t length_ = 0;
    double until_ = 0.0;
};

// The picture the host shows: the game's visible page as taken (at the calm rate when
// calm), with what is over it.
class ShownPicture {
public:
    ShownPicture();
    // Takes the game's page when it changed and may be shown now (calm: at most once every
    // kCalmInterval seconds). Returns true when the taken page changed.
    bool take(const Page& visible, std::uint32_t changes, bool calm, double now);
    // The game's page as taken: the visible page itself unless held back by the calm.
    const Page& game(const Page& visible) const { return held_ ? *base_ : visible; }
    // True while a newer page of the game waits for its turn.
    bool holding(std::uint32_t changes) const { return held_ && changes != takenChanges_; }
    // A copy of `game` to draw on.
    Page& canvas(const Page& game);

private:
    // Zeroed pages whose memory the system backs only once they are drawn on: a run that
    // never holds a page back or never shows an overlay does not pay for them.
    struct FreePage {
        void operator()(Page* page) const;
    };
    using UntouchedPage = std::unique_ptr<Page, FreePage>;
    static UntouchedPage untouchedPage();

    UntouchedPage base_;   // the game's page held back by the calm
    UntouchedPage shown_;  // the game's page with the overlays
    bool held_ = false;
    bool takenAny_ = false;
    std::uint32_t takenChanges_ = 0;
    double takenAt_ = 0.0;
};

}  // namespace platform
