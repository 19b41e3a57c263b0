// The options menu the host core shows over the picture: the player's settings (a row for
// each window setting of the registry, window_options.hpp) and the game's keys, moved through with the arrows, changed with Left,
// Right or Enter, and closed with Esc. A key row shows two of its action's keys: Left and
// Right choose one, Enter asks for the key to put there, Backspace or Delete gives the action
// its own key back; "Reset all keys" ends the section. A refusal (a key the window keeps, an
// action left without a key) is told with its reason and changes nothing. The menu only edits
// a WindowOptions: the host core applies each change and has it written back at once.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "shell/bindings.hpp"
#include "host/host_keys.hpp"
#include "machine/screen.hpp"
#include "shell/window_options.hpp"

namespace platform {

struct OverlayPlaces;

// The widest value a menu row shows.
constexpr std::size_t kMenuValueWidth = 14;

// The width of one key on a key row, and the number of keys a row shows.
constexpr std::size_t kMenuKeyWidth = 5;
constexpr int kMenuKeySlots = 2;

struct MenuItem {
    std::string_view label;  // at most kMenuLabelWidth characters (checked when added)
    // Writes the value shown for these settings into out (at most kMenuValueWidth bytes);
    // returns its length.
    std::size_t (*value)(const WindowOptions& settings, const void* context, char* out) = nullptr;
    // Steps the value: -1 back (Left), +1 on (Right, Enter). Null for a key item.
    void (*change)(WindowOptions& settings, void* context, int step) = nullptr;
    // A key item: the key in a slot (0 or 1; Key::none() when empty), a key put in a slot
    // (none: emptied), and the action's own key back. Each fails with the reason it is refused.
    Key (*slotKey)(const WindowOptions& settings, const void* context, int slot) = nullptr;
    Status (*bind)(WindowOptions& settings, void* context, int slot, Key key) = nullptr;
    Status (*reset)(WindowOptions& settings, void* context) = nullptr;
    void* context = nullptr;
};

// A row of the settings section: its registry entry, stepped as the port allows.
struct MenuSettingRow {
    const WindowSetting* setting = nullptr;
    bool portPace = false;
};

// The menu's free row under its title, where a notice shows while the menu does.
constexpr int kMenuNoticeRow = 1;

// The longest label a row holds beside its value.
constexpr std::size_t kMenuLabelWidth = 24;

class OptionsMenu {
public:
    enum class Input : std::uint8_t { up, down, left, right, enter, back, clear, other };
    enum class Outcome : std::uint8_t { none, changed, bound, refused, closed };

    // The menu with its settings section and the game's keys; portPace: the port shows
    // pictures in real time, so the frame-rate cap may follow the display's.
    explicit OptionsMenu(bool portPace);
    OptionsMenu(const OptionsMenu&) = delete;  // its rows point into it
    OptionsMenu& operator=(const OptionsMenu&) = delete;
    // Adds a titled section after the others; false when the menu has no room for it or a
    // label is too long. At set-up (the items are copied; their contexts must outlive the menu).
    bool addSection(std::string_view title, std::span<const MenuItem> items);

    void open();  // from the first item
    // One key in the menu. `key` is the key itself (as the game would read it), for a key
    // item waiting for one; Key::none() for a key the game has no name for.
    Outcome input(Input in, Key key, WindowOptions& settings);
    bool waitingForKey() const { return waiting_; }
    std::string_view selectedLabel() const;
    int selectedSlot() const { return slot_; }
    // Why the last binding was refused (Outcome::refused).
    std::string_view refusal() const { return refusal_; }

    void draw(Page& page, const OverlayPlaces& at, const WindowOptions& settings) const;

private:
    struct Entry {
        std::string_view title;  // a section's title row when not empty
        MenuItem item;
    };
    static constexpr std::size_t kMaxEntries = 48;
    void step(int by);
    Outcome outcomeOf(const Status& status);
    void drawKeys(Page& page, const OverlayPlaces& at, int row, const MenuItem& item, const WindowOptions& settings,
                  bool chosen) const;
    std::array<Entry, kMaxEntries> entries_{};
    std::array<MenuSettingRow, kMaxEntries> settingRows_{};
    std::size_t count_ = 0;
    std::size_t selected_ = 0;
    std::size_t top_ = 0;  // the first entry shown
    int slot_ = 0;         // on a key item: the key chosen
    bool waiting_ = false;
    std::string refusal_;
};

}  // namespace platform
