// Notices, the help page and the calm title's held picture, drawn in the game's font.
#include "host/overlay.hpp"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "machine/font.hpp"

namespace platform {

namespace {

// Draws text and filled cells straight into a page's pixels, one byte of colour each, and builds
// the help page and the notices from those two steps. The places worked out for the view and
// screen mode go into each drawing call, so one call draws each copy. Glyphs are written without a
// bounds check, so the callers clip to the overlay's grid first. ShownPicture keeps two pages of
// its own: one holds the game's picture back while calm, the other is the copy that overlays are
// drawn on.
void glyph(Page& page, int x, int y, unsigned char c, std::uint8_t ink, std::uint8_t paper) {
    for (int r = 0; r < kCellHeight; ++r) {
        const std::uint8_t bits = kFont8x14[c][r];
        std::uint8_t* row = page.pixels.data() + static_cast<std::ptrdiff_t>(y + r) * kScreenWidth + x;
        // The top bit is the leftmost pixel: bits 0xC0 ink the first two and leave the rest paper.
        for (int b = 0; b < kCellWidth; ++b) row[b] = (bits & (0x80 >> b)) != 0 ? ink : paper;
    }
}

// A key in a few characters: the arrows as the font draws them.
std::string shortLabel(Key key) {
    struct Arrow {
        std::uint8_t code;
        char glyph;
    };
    constexpr Arrow kArrows[] = {{scan::left, '\x1B'}, {scan::right, '\x1A'}, {scan::up, '\x18'}, {scan::down, '\x19'}};
    for (const Arrow& a : kArrows) {
        if (key == Key::extended(a.code)) return std::string(1, a.glyph);
    }
    return keyLabel(key);
}

}  // namespace

HelpKeys helpKeys(const HelpRow& row, const Bindings& bindings) {
    HelpKeys out;
    const auto add = [&out](std::string_view text) {
        for (const char c : text) {
            // Characters past the buffer's end are dropped, so a long list of keys is cut rather
            // than overflowing.
            if (out.length < out.bytes.size()) out.bytes[out.length++] = c;
        }
    };
    bool own = true;
    // One rebound action is enough to give up the row's fixed wording.
    for (std::size_t i = 0; i < row.actionCount; ++i) own = own && !bindings.chosen[static_cast<std::size_t>(row.actions[i])];
    if (own) {
        add(row.keys);
        return out;
    }
    if (row.actionCount == 1) {  // a row of one action names all its keys
        for (const Key k : keysOf(bindings, row.actions[0])) {
            if (k.empty()) continue;
            if (out.length > 0) add(" / ");
            add(shortLabel(k));
        }
        return out;
    }
    for (std::size_t i = 0; i < row.actionCount; ++i) {
        const Key first = keysOf(bindings, row.actions[i])[0];
        if (i > 0) add(" ");
        // An action whose first key is empty still gets a dash, so the keys stay in the order of
        // the row's actions. The temporary string lives until add has copied it.
        add(first.empty() ? std::string_view("-") : std::string_view(shortLabel(first)));
    }
    return out;
}

OverlayPlaces overlayPlaces(ViewMode view, ScreenMode mode) {
    OverlayPlaces at;
    if (mode == ScreenMode::text) {
        at.x[0] = kHalfWidth / 2;
    } else if (viewModeInfo(view).overlays == OverlayPlacement::eachHalf) {
        at.count = 2;
        at.x[1] = kHalfWidth;
    }
    return at;
}

void overlayText(Page& page, const OverlayPlaces& at, int column, int row, std::string_view text,
                 std::uint8_t ink, std::uint8_t paper) {
    if (row < 0 || row >= kOverlayRows || column < 0) return;
    // At column 37 there is room for 3 characters; from column 40 on there is none and nothing is
    // drawn.
    const std::size_t room = column < kOverlayColumns ? static_cast<std::size_t>(kOverlayColumns - column) : 0;
    text = text.substr(0, std::min(text.size(), room));
    for (int i = 0; i < at.count; ++i) {
        const auto copy = static_cast<std::size_t>(i);
        int x = at.x[copy] + column * kCellWidth;
        for (const char c : text) {
            glyph(page, x, row * kCellHeight, static_cast<unsigned char>(c), ink, paper);
            x += kCellWidth;
        }
    }
}

void overlayFill(Page& page, const OverlayPlaces& at, int column, int row, int columns, int rows,
                 std::uint8_t paper) {
    column = std::clamp(column, 0, kOverlayColumns);
    row = std::clamp(row, 0, kOverlayRows);
    // The start is clamped before the size, so the upper limit here is never negative: column 38
    // with 5 columns asked fills 2.
    columns = std::clamp(columns, 0, kOverlayColumns - column);
    rows = std::clamp(rows, 0, kOverlayRows - row);
    for (int i = 0; i < at.count; ++i) {
        const int x = at.x[static_cast<std::size_t>(i)] + column * kCellWidth;
        for (int y = row * kCellHeight; y < (row + rows) * kCellHeight; ++y) {
            std::uint8_t* line = page.pixels.data() + static_cast<std::ptrdiff_t>(y) * kScreenWidth + x;
            std::memset(line, paper, static_cast<std::size_t>(columns * kCellWidth));
        }
    }
}

void drawHelp(Page& page, const OverlayPlaces& at, const Bindings& bindings) {
    constexpr std::string_view kClose = "any key closes this";
    constexpr int kLast = kOverlayColumns - 2;  // the last column text takes
    overlayFill(page, at, 0, 0, kOverlayColumns, kOverlayRows, overlay_colour::black);
    overlayText(page, at, 1, 0, "KEYS", overlay_colour::yellow, overlay_colour::black);
    // The 19 characters start at column 20 and end at column 38, leaving the last column blank.
    overlayText(page, at, kLast + 1 - static_cast<int>(kClose.size()), 0, kClose, overlay_colour::yellow,
                overlay_colour::black);
    int row = 1;
    for (const HelpRow& r : helpRows()) {
        overlayText(page, at, 1, row, r.where, overlay_colour::cyan, overlay_colour::black);
        overlayText(page, at, kHelpWhereWidth + 2, row, helpKeys(r, bindings).text(), overlay_colour::white, overlay_colour::black);
        // The keys are cut to their width, so at least one blank column stays before this text.
        overlayText(page, at, kHelpWhereWidth + kHelpKeysWidth + 3, row, r.does, overlay_colour::white, overlay_colour::black);
        ++row;
    }
}

// --- notices ---------------------------------------------------------------------------

void Notices::show(std::string_view text, double now, double seconds) {
    const std::size_t n = std::min(text.size(), kMaxLength);
    // An empty view may carry a null pointer, which memcpy must not be given even for no bytes.
    if (n > 0) std::memcpy(text_.data(), text.data(), n);
    length_ = n;
    until_ = now + seconds;
}

bool Notices::expire(double now) {
    if (length_ == 0 || now < until_) return false;
    // Clearing the length makes the next call return false, so the end is reported once.
    length_ = 0;
    return true;
}

void Notices::draw(Page& page, const OverlayPlaces& at, int row) const {
    if (length_ == 0) return;
    // One paper cell on each side of the text. Ten characters make a width of 12 from column 14,
    // and the longest notice, 38, fills all 40.
    const int width = static_cast<int>(length_) + 2;
    const int column = (kOverlayColumns - width) / 2;
    overlayFill(page, at, column, row, width, 1, overlay_colour::black);
    overlayText(page, at, column + 1, row, text(), overlay_colour::white, overlay_colour::black);
}

// --- the shown picture -------------------------------------------------------------------

// calloc hands a block this large over as fresh memory from the system, zero already and
// costing nothing until written, where Page{} would write every byte; a Page (an aggregate)
// begins its life in it as that memory's bytes, all zero: Page{}.
ShownPicture::UntouchedPage ShownPicture::untouchedPage() {
    void* memory = std::calloc(1, sizeof(Page));
    if (memory == nullptr) throw std::bad_alloc();
    return UntouchedPage(static_cast<Page*>(memory));
}

// The memory came from calloc, so it has to go back through free, not delete.
void ShownPicture::FreePage::operator()(Page* page) const { std::free(page); }

ShownPicture::ShownPicture() : base_(untouchedPage()), shown_(untouchedPage()) {}

bool ShownPicture::take(const Page& visible, std::uint32_t changes, bool calm, double now) {
    // The first take counts as a change even when the game's count equals the initial 0.
    const bool changed = !takenAny_ || changes != takenChanges_;
    if (!calm) {
        held_ = false;
    } else {
        if (held_ && !changed) return false;
        // The taken count stays as it was, so holding() reports the waiting page and a later call
        // tries again. After a change taken at 10.0, one at 10.2 is refused; a call at 10.4 copies
        // the page as it is by then.
        if (held_ && now - takenAt_ < kCalmInterval) return false;  // its turn comes later
        *base_ = visible;
        held_ = true;
    }
    takenAny_ = true;
    takenChanges_ = changes;
    // The interval runs from the last changed picture; starting to hold an unchanged one does not
    // restart it.
    if (changed) takenAt_ = now;
    return changed;
}

Page& ShownPicture::canvas(const Page& game) {
    // Passing the canvas itself keeps what is already drawn on it, so overlays can be added one
    // over another.
    if (&game != shown_.get()) *shown_ = game;
    return *shown_;
}

}  // namespace platform
