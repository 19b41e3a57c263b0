// The options menu: its settings rows, moving, changing and drawing.
#include "shell/options_menu.hpp"

#include <algorithm>

#include "host/overlay.hpp"

namespace platform {

namespace {

// Row 0 holds the title and row 1 is left to notices (kMenuNoticeRow), so the list starts below
// both.
constexpr int kFirstRow = 2;
// The list ends at row kOverlayRows - 3. The row after it is kept for the lower "more" mark and
// the last one for the key hints.
constexpr int kListRows = kOverlayRows - 4;  // between the title and the footer
constexpr int kValueColumn = kOverlayColumns - static_cast<int>(kMenuValueWidth) - 1;
// Each slot takes its five characters and a blank, so the two slots fill the last 12 columns.
constexpr int kKeyColumn = kOverlayColumns - kMenuKeySlots * static_cast<int>(kMenuKeyWidth + 1);
// Labels start at column 2 and may take 24 characters, through column 25. The strict comparison
// keeps at least one blank column before the first key.
static_assert(2 + static_cast<int>(kMenuLabelWidth) < kKeyColumn, "a key row's label runs into its keys");

// Valid just for the items the constructor makes from the registry, whose context is a
// MenuSettingRow. Key items carry an Action instead and go through actionOf.
const MenuSettingRow& rowOf(const void* context) { return *static_cast<const MenuSettingRow*>(context); }

// The game's keys: one row an action, its context the action itself.
constexpr std::array<Action, kActionCount> actionsInOrder() {
    std::array<Action, kActionCount> actions{};
    for (std::size_t i = 0; i < kActionCount; ++i) actions[i] = kActions[i].action;
    return actions;
}
// Key items point into this array, so it needs static storage: the menu keeps those pointers long
// after keyItems has returned.
constexpr std::array<Action, kActionCount> kKeyActions = actionsInOrder();

Action actionOf(const void* context) { return *static_cast<const Action*>(context); }

std::array<MenuItem, kActionCount> keyItems() {
    std::array<MenuItem, kActionCount> items{};
    for (std::size_t i = 0; i < kActionCount; ++i) {
        items[i].label = kActions[i].label;
        // The cast is there because context is a plain void*. The array is constant, so a callback
        // must never write through this pointer; those below read it through actionOf.
        items[i].context = const_cast<Action*>(&kKeyActions[i]);
        items[i].slotKey = [](const WindowOptions& s, const void* context, int slot) {
            return keysOf(s.bindings, actionOf(context))[static_cast<std::size_t>(slot)];
        };
        // Starts from the keys the action has now, its own default included, and replaces one
        // slot. Keys beyond the two shown are handed on too. With Fire on Space, putting x in slot
        // 1 asks for Space and x together; setActionKeys accepts or refuses the set as a whole.
        items[i].bind = [](WindowOptions& s, void* context, int slot, Key key) {
            ActionKeys keys = keysOf(s.bindings, actionOf(context));
            keys[static_cast<std::size_t>(slot)] = key;
            return setActionKeys(s.bindings, actionOf(context), keys);
        };
        items[i].reset = [](WindowOptions& s, void* context) { return resetActionKeys(s.bindings, actionOf(context)); };
    }
    return items;
}

// With a change but no value, the row shows its label alone, and Left, Right and Enter all do the
// reset. Assigning whole new bindings also clears the chosen marks, so each action counts as
// unbound again.
const MenuItem kResetAllKeys[] = {
    {"Reset all keys", nullptr, [](WindowOptions& s, void*, int) { s.bindings = defaultBindings(); }},
};

}  // namespace

OptionsMenu::OptionsMenu(bool portPace) {
    std::array<MenuItem, kMaxEntries> items{};
    std::array<const WindowSetting*, kMaxEntries> byPlace{};
    std::size_t count = 0;
    for (const WindowSetting& s : windowSettings()) {
        if (count < byPlace.size()) byPlace[count++] = &s;
    }
    // Sorts pointers, leaving the registry in its own order. Settings with the same menuPlace stay
    // in registry order because the sort is stable.
    std::stable_sort(byPlace.begin(), byPlace.begin() + static_cast<std::ptrdiff_t>(count),
                     [](const WindowSetting* a, const WindowSetting* b) { return a->menuPlace < b->menuPlace; });
    std::size_t n = 0;
    for (; n < count; ++n) {
        const WindowSetting& s = *byPlace[n];
        // The item's context points into this menu's own settingRows_, so the rows must stay where
        // they are as long as the menu lives.
        settingRows_[n] = MenuSettingRow{&s, portPace};
        MenuItem& item = items[n];
        item.label = s.label;
        item.context = &settingRows_[n];
        item.value = [](const WindowOptions& o, const void* context, char* out) {
            return windowSettingText(*rowOf(context).setting, o, out, kMenuValueWidth);
        };
        item.change = [](WindowOptions& o, void* context, int step) {
            stepWindowSetting(*rowOf(context).setting, o, step, rowOf(context).portPace);
        };
    }
    addSection({}, std::span<const MenuItem>(items.data(), n));
    const std::array<MenuItem, kActionCount> keys = keyItems();
    addSection("KEYS   Del: the action's own key", keys);
    addSection({}, kResetAllKeys);
}

// All checks come before the first write, so a refused section leaves the menu as it was. A title
// takes an entry of its own: the 18 key items with their heading need 19 of the 48.
bool OptionsMenu::addSection(std::string_view title, std::span<const MenuItem> items) {
    const std::size_t need = items.size() + (title.empty() ? 0 : 1);
    if (count_ + need > kMaxEntries) return false;
    for (const MenuItem& item : items) {
        if (item.label.size() > kMenuLabelWidth) return false;
    }
    if (!title.empty()) entries_[count_++] = Entry{title, {}};
    for (const MenuItem& item : items) entries_[count_++] = Entry{{}, item};
    return true;
}

// Skips a title at the head of the list, since a title can't be selected. Clearing waiting_ keeps
// a key request left from an earlier showing from taking the first key pressed now.
void OptionsMenu::open() {
    selected_ = 0;
    top_ = 0;
    slot_ = 0;
    waiting_ = false;
    while (selected_ < count_ && !entries_[selected_].title.empty()) ++selected_;
}

std::string_view OptionsMenu::selectedLabel() const {
    return selected_ < count_ ? entries_[selected_].item.label : std::string_view();
}

// To the next item (titles are passed over), wrapping around.
void OptionsMenu::step(int by) {
    if (count_ == 0) return;
    std::size_t at = selected_;
    // The count of tries ends the search even if the list held nothing but titles.
    for (std::size_t tries = 0; tries < count_; ++tries) {
        // Going up adds count_ before taking one away, as the index is unsigned: from entry 0 of
        // 20 it gives 19, not a huge number.
        at = by > 0 ? (at + 1) % count_ : (at + count_ - 1) % count_;
        if (entries_[at].title.empty()) break;
    }
    selected_ = at;
    const auto rows = static_cast<std::size_t>(kListRows);
    // Scrolling up to the first item of a section brings its title into view with it.
    if (selected_ < top_) top_ = selected_ > 0 && !entries_[selected_ - 1].title.empty() ? selected_ - 1 : selected_;
    // Scrolls just far enough to put the selected entry on the last list row.
    if (selected_ >= top_ + rows) top_ = selected_ + 1 - rows;
}

OptionsMenu::Outcome OptionsMenu::input(Input in, Key key, WindowOptions& settings) {
    if (selected_ >= count_) return in == Input::back ? Outcome::closed : Outcome::none;
    MenuItem& item = entries_[selected_].item;
    // While a key is awaited, the input's menu meaning is ignored except for back, so an arrow can
    // be bound instead of moving the selection. The wait ends before the key is tried: after a
    // refusal the player must press Enter again.
    if (waiting_) {
        waiting_ = false;
        if (in == Input::back || key.empty()) return Outcome::none;
        return outcomeOf(item.bind(settings, item.context, slot_, key));
    }
    switch (in) {
        case Input::up: step(-1); return Outcome::none;
        case Input::down: step(1); return Outcome::none;
        case Input::back: return Outcome::closed;
        case Input::clear:
            return item.reset != nullptr ? outcomeOf(item.reset(settings, item.context)) : Outcome::none;
        case Input::left:
        case Input::right:
        case Input::enter:
            if (item.bind != nullptr) {
                if (in == Input::enter) {
                    waiting_ = true;
                } else {
                    // With two slots, Left picks the first and Right the last, without wrapping.
                    // The choice is kept when the selection moves to another row.
                    slot_ = in == Input::left ? 0 : kMenuKeySlots - 1;
                }
                return Outcome::none;
            }
            if (item.change == nullptr) return Outcome::none;
            item.change(settings, item.context, in == Input::left ? -1 : 1);
            return Outcome::changed;
        case Input::other: return Outcome::none;
    }
    return Outcome::none;
}

// Keeps its own copy of the reason for refusal(). Success doesn't clear it, so the text is
// meaningful just after Outcome::refused.
OptionsMenu::Outcome OptionsMenu::outcomeOf(const Status& status) {
    if (status.ok()) return Outcome::bound;
    refusal_ = status.reason();
    return Outcome::refused;
}

void OptionsMenu::draw(Page& page, const OverlayPlaces& at, const WindowOptions& settings) const {
    overlayFill(page, at, 0, 0, kOverlayColumns, kOverlayRows, overlay_colour::black);
    overlayText(page, at, 1, 0, "OPTIONS", overlay_colour::yellow, overlay_colour::black);
    // Marks where rows continue above or below the list.
    const auto rows = static_cast<std::size_t>(kListRows);
    if (top_ > 0) overlayText(page, at, kOverlayColumns - 8, 0, "\x18 more", overlay_colour::cyan, overlay_colour::black);
    if (top_ + rows < count_)
        overlayText(page, at, kOverlayColumns - 8, kOverlayRows - 2, "\x19 more", overlay_colour::cyan, overlay_colour::black);
    // Not null-terminated: the length returned by value marks the end of the text.
    char value[kMenuValueWidth];
    for (std::size_t i = top_; i < count_ && i < top_ + rows; ++i) {
        const int row = kFirstRow + static_cast<int>(i - top_);
        const Entry& e = entries_[i];
        if (!e.title.empty()) {
            overlayText(page, at, 1, row, e.title, overlay_colour::cyan, overlay_colour::black);
            continue;
        }
        const bool chosen = i == selected_;
        const std::uint8_t ink = chosen ? overlay_colour::yellow : overlay_colour::white;
        if (chosen) overlayText(page, at, 0, row, ">", overlay_colour::yellow, overlay_colour::black);
        overlayText(page, at, 2, row, e.item.label, ink, overlay_colour::black);
        // Key items are told by slotKey. An item with neither slotKey nor value, such as "Reset
        // all keys", shows just its label.
        if (e.item.slotKey != nullptr) {
            drawKeys(page, at, row, e.item, settings, chosen);
        } else if (e.item.value != nullptr) {
            const std::size_t n = e.item.value(settings, e.item.context, value);
            overlayText(page, at, kValueColumn, row, std::string_view(value, n), ink, overlay_colour::black);
        }
    }
    const bool keyRow = selected_ < count_ && entries_[selected_].item.slotKey != nullptr;
    overlayText(page, at, 1, kOverlayRows - 1,
                keyRow ? "arrows  Enter: key  Del: own  Esc" : "arrows, Enter: change  Esc: close", overlay_colour::cyan,
                overlay_colour::black);
}

// A key row's two keys; the chosen one in reverse, or asking for its key.
void OptionsMenu::drawKeys(Page& page, const OverlayPlaces& at, int row, const MenuItem& item,
                           const WindowOptions& settings, bool chosen) const {
    for (int slot = 0; slot < kMenuKeySlots; ++slot) {
        const int column = kKeyColumn + slot * static_cast<int>(kMenuKeyWidth + 1);
        const bool here = chosen && slot == slot_;
        const std::uint8_t ink = here ? overlay_colour::black : overlay_colour::white;
        const std::uint8_t paper = here ? overlay_colour::yellow : overlay_colour::black;
        const Key key = item.slotKey(settings, item.context, slot);
        std::string label = here && waiting_ ? std::string("?") : key.empty() ? std::string("-") : keyLabel(key);
        // Pads or cuts the label to exactly five characters, so the reverse colours cover the
        // whole slot and a long name can't reach the next one. "F1" gets three blanks; "Space"
        // fits as it is.
        label.resize(kMenuKeyWidth, ' ');
        overlayText(page, at, column, row, label, ink, paper);
    }
}

}  // namespace platform
