// The options menu the host core shows over the picture: the player's settings (view mode,
// filter, aspect, volume, mute, frame-rate cap, full screen, pause on focus loss, kept
// tuning, calm title), moved through with the arrows, changed with Left, Right or Enter, and
// closed with Esc. More sections (the key bindings) are added with addSection; a key item
// asks for a key with Enter and hands it over. The menu only edits a WindowOptions: the host
// core applies each change and has it written back at once.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/host/host_keys.hpp"
#include "platform/machine/screen.hpp"
#include "platform/host/window_options.hpp"

namespace platform {

struct OverlayPlaces;

// The widest value a menu row shows.
constexpr std::size_t kMenuValueWidth = 14;

struct MenuItem {
    std::string_view label;  // at most 22 characters
    // Writes the value shown for these settings into out (at most kMenuValueWidth bytes);
    // returns its length.
    std::size_t (*value)(const WindowOptions& settings, const void* context, char* out) = nullptr;
    // Steps the value: -1 back (Left), +1 on (Right, Enter). Null for a key item.
    void (*change)(WindowOptions& settings, void* context, int step) = nullptr;
    // A key item: Enter asks for a key, which goes here; Esc keeps the old one.
    void (*bind)(void* context, HostKey key) = nullptr;
    void* context = nullptr;
};

class OptionsMenu {
public:
    enum class Input : std::uint8_t { up, down, left, right, enter, back, other };
    enum class Outcome : std::uint8_t { none, changed, bound, closed };

    // The menu with its settings section.
    OptionsMenu();
    // Adds a titled section after the others; false when the menu has no room for it.
    // At set-up (the items are copied; their contexts must outlive the menu).
    bool addSection(std::string_view title, std::span<const MenuItem> items);

    void open();  // from the first item
    // One key in the menu. `key` is the key itself, for a key item waiting for one.
    Outcome input(Input in, HostKey key, WindowOptions& settings);
    bool waitingForKey() const { return waiting_; }
    std::string_view selectedLabel() const;

    void draw(Page& page, const OverlayPlaces& at, const WindowOptions& settings) const;

private:
    struct Entry {
        std::string_view title;  // a section's title row when not empty
        MenuItem item;
    };
    static constexpr std::size_t kMaxEntries = 48;
    void step(int by);
    std::array<Entry, kMaxEntries> entries_{};
    std::size_t count_ = 0;
    std::size_t selected_ = 0;
    std::size_t top_ = 0;  // the first entry shown
    bool waiting_ = false;
};

}  // namespace platform
