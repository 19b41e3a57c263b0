// The options menu: its settings rows, moving, changing and drawing.
#include "platform/host/options_menu.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/host/overlay.hpp"

namespace platform {

namespace {

constexpr int kFirstRow = 2;
// The list ends at row kOverlayRows - 3, which leaves the row below it for the lower "more" mark
// and the last row for the footer.
constexpr int kListRows = kOverlayRows - 4;  // between the title and the footer
constexpr int kValueColumn = kOverlayColumns - static_cast<int>(kMenuValueWidth) - 1;
// Each slot takes its key width plus one blank column, so the slots together reach exactly to the
// right edge.
constexpr int kKeyColumn = kOverlayColumns - kMenuKeySlots * static_cast<int>(kMenuKeyWidth + 1);
static_assert(2 + static_cast<int>(kMenuLabelWidth) < kKeyColumn, "a key row's label runs into its keys");

// Cuts the text to kMenuValueWidth and writes no terminator, so callers must use the returned
// length. out needs room for kMenuValueWidth bytes, as the value buffer in draw has.
std::size_t put(char* out, std::string_view text) {
    const std::size_t n = std::min(text.size(), kMenuValueWidth);
    std::memcpy(out, text.data(), n);
    return n;
}
std::size_t onOff(char* out, bool on) { return put(out, on ? "on" : "off"); }

// Steps through the values and wraps at both ends. A current value that is not in the list counts
// as the first one, so a frame limit of 75 from the settings file moves on to the second entry of
// kFpsCaps.
template <typename T, std::size_t N>
T cycle(const T (&values)[N], T current, int step) {
    std::size_t at = 0;
    for (std::size_t i = 0; i < N; ++i) {
        if (values[i] == current) at = i;
    }
    const auto n = static_cast<long>(N);
    // The remainder of a negative number is negative in C++, hence the second one: from index 0 of
    // 5, a step of -1 gives -1, then 4, the last entry.
    const long next = ((static_cast<long>(at) + step) % n + n) % n;
    return values[static_cast<std::size_t>(next)];
}

constexpr ScaleFilter kFilters[] = {ScaleFilter::nearest, ScaleFilter::sharp, ScaleFilter::smooth};
constexpr AspectMode kAspects[] = {AspectMode::classic, AspectMode::square};
// Following the display is the default pace; the settings file takes a rate or none.
constexpr int kFpsCaps[] = {kFpsFollowDisplay, kFpsUnthrottled, 30, 60, 120};
constexpr int kVolumeStep = 5;

std::string_view filterName(ScaleFilter f) {
    return f == ScaleFilter::nearest ? "nearest" : f == ScaleFilter::smooth ? "smooth" : "sharp";
}

// The settings rows, each labelled at first with its settings-file key; the program names them
// from its settings table (setLabel).
const MenuItem kSettingsItems[] = {
    {"view", [](const WindowOptions& s, const void*, char* out) { return put(out, viewModeName(s.view)); },
     [](WindowOptions& s, void*, int step) { s.view = cycle(kViewModes, s.view, step); }},
    {"filter", [](const WindowOptions& s, const void*, char* out) { return put(out, filterName(s.filter)); },
     [](WindowOptions& s, void*, int step) { s.filter = cycle(kFilters, s.filter, step); }},
    {"aspect",
     [](const WindowOptions& s, const void*, char* out) {
         return put(out, s.aspect == AspectMode::square ? "square" : "classic");
     },
     [](WindowOptions& s, void*, int step) { s.aspect = cycle(kAspects, s.aspect, step); }},
    {"volume",
     [](const WindowOptions& s, const void*, char* out) {
         char text[8];
         const int n = std::snprintf(text, sizeof text, "%d", s.volume);
         return put(out, std::string_view(text, static_cast<std::size_t>(std::max(n, 0))));
     },
     [](WindowOptions& s, void*, int step) {
         // A step that would overshoot stops at the limit first: from 3 below kMaxVolume the next
         // step up gives kMaxVolume, and only the one after it gives 0. Going down stops at 0 and
         // does not wrap.
         const int v = s.volume + step * kVolumeStep;
         // Enter past the top starts again from silence.
         s.volume = v > kMaxVolume && step > 0 && s.volume == kMaxVolume ? 0 : std::clamp(v, 0, kMaxVolume);
     }},
    {"mute", [](const WindowOptions& s, const void*, char* out) { return onOff(out, s.mute); },
     [](WindowOptions& s, void*, int) { s.mute = !s.mute; }},
    {"fps_limit",
     [](const WindowOptions& s, const void*, char* out) {
         // The two special limits are tested before the number is formatted, so their constants
         // are not shown as rates.
         if (s.fpsLimit == kFpsFollowDisplay) return put(out, "display");
         if (s.fpsLimit == kFpsUnthrottled) return put(out, "none");
         char text[16];
         const int n = std::snprintf(text, sizeof text, "%d a second", s.fpsLimit);
         return put(out, std::string_view(text, static_cast<std::size_t>(std::max(n, 0))));
     },
     [](WindowOptions& s, void*, int step) { s.fpsLimit = cycle(kFpsCaps, s.fpsLimit, step); }},
    {"fullscreen", [](const WindowOptions& s, const void*, char* out) { return onOff(out, s.fullscreen); },
     [](WindowOptions& s, void*, int) { s.fullscreen = !s.fullscreen; }},
    {"pause_on_focus_loss",
     [](const WindowOptions& s, const void*, char* out) { return onOff(out, s.pauseOnFocusLoss); },
     [](WindowOptions& s, void*, int) { s.pauseOnFocusLoss = !s.pauseOnFocusLoss; }},
    {"keep_tuning", [](const WindowOptions& s, const void*, char* out) { return onOff(out, s.keepTuning); },
     [](WindowOptions& s, void*, int) { s.keepTuning = !s.keepTuning; }},
    {"calm_flashing", [](const WindowOptions& s, const void*, char* out) { return onOff(out, s.calmFlashing); },
     [](WindowOptions& s, void*, int) { s.calmFlashing = !s.calmFlashing; }},
};

// The game's keys: one row an action, its context the action itself.
constexpr std::array<Action, kActionCount> actionsInOrder() {
    // The actions are copied into an array of static lifetime because each key row keeps a pointer
    // to its action as context.
    std::array<Action, kActionCount> actions{};
    for (std::size_t i = 0; i < kActionCount; ++i) actions[i] = kActions[i].action;
    return actions;
}
constexpr std::array<Action, kActionCount> kKeyActions = actionsInOrder();

Action actionOf(const void* context) { return *static_cast<const Action*>(context); }

std::array<MenuItem, kActionCount> keyItems() {
    std::array<MenuItem, kActionCount> items{};
    for (std::size_t i = 0; i < kActionCount; ++i) {
        items[i].label = kActions[i].label;
        // The const is cast away only to fit the context pointer's type. The row's functions read
        // it through actionOf and must not write to it, as the array is constant.
        items[i].context = const_cast<Action*>(&kKeyActions[i]);
        // Every key row shares the same three functions; only the context tells them which action
        // they serve.
        items[i].slotKey = [](const WindowOptions& s, const void* context, int slot) {
            return keysOf(s.bindings, actionOf(context))[static_cast<std::size_t>(slot)];
        };
        // Replaces one slot in a copy of the action's keys and hands the whole set to
        // setActionKeys, whose Status decides between bound and refused in outcomeOf.
        items[i].bind = [](WindowOptions& s, void* context, int slot, Key key) {
            ActionKeys keys = keysOf(s.bindings, actionOf(context));
            keys[static_cast<std::size_t>(slot)] = key;
            return setActionKeys(s.bindings, actionOf(context), keys);
        };
        items[i].reset = [](WindowOptions& s, void* context) { return resetActionKeys(s.bindings, actionOf(context)); };
    }
    return items;
}

// Without a value function, draw shows the label alone. The step is ignored, so left, right and
// Enter all reset the keys at once, without asking.
const MenuItem kResetAllKeys[] = {
    {"Reset all keys", nullptr, [](WindowOptions& s, void*, int) { s.bindings = defaultBindings(); }},
};

}  // namespace

OptionsMenu::OptionsMenu() {
    std::array<MenuItem, std::size(kSettingsItems)> settings{};
    for (std::size_t i = 0; i < settings.size(); ++i) {
        settings[i] = kSettingsItems[i];
        // The first label is kept as the lookup key, so setLabel still finds the row after its
        // visible label has been replaced.
        settings[i].key = settings[i].label;
    }
    addSection({}, settings);
    const std::array<MenuItem, kActionCount> keys = keyItems();
    addSection("KEYS   Del: the action's own key", keys);
    addSection({}, kResetAllKeys);
}

// Either the whole section is added or nothing is: room and label widths are checked before the
// first entry is written. A title takes an entry of its own, so three items under a title need
// four.
bool OptionsMenu::addSection(std::string_view title, std::span<const MenuItem> items) {
    const std::size_t need = items.size() + (title.empty() ? 0 : 1);
    if (count_ + need > kMaxEntries) return false;
    for (const MenuItem& item : items) {
        if (item.label.size() > kMenuLabelWidth) return false;
    }
    // A title entry has an empty item and an item entry has an empty title; moving and drawing
    // tell the two apart by that title alone.
    if (!title.empty()) entries_[count_++] = Entry{title, {}};
    for (const MenuItem& item : items) entries_[count_++] = Entry{{}, item};
    return true;
}

bool OptionsMenu::setLabel(std::string_view key, std::string_view label) {
    if (label.size() > kMenuLabelWidth) return false;
    for (std::size_t i = 0; i < count_; ++i) {
        // Entries without a settings key, such as titles, would match an empty key, so an empty
        // key is refused.
        if (entries_[i].item.key == key && !key.empty()) {
            entries_[i].item.label = label;
            return true;
        }
    }
    return false;
}

// Starts at the first entry that is an item. With no items selected_ ends at count_, and input
// then answers only to back. top_ stays at 0, so a title above the first item remains in view.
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
    // At most one full round is made, so a list holding nothing but titles cannot loop forever.
    for (std::size_t tries = 0; tries < count_; ++tries) {
        // Adding count_ - 1 steps back without taking an unsigned index below zero: with 20
        // entries, 0 goes to 19.
        at = by > 0 ? (at + 1) % count_ : (at + count_ - 1) % count_;
        if (entries_[at].title.empty()) break;
    }
    selected_ = at;
    const auto rows = static_cast<std::size_t>(kListRows);
    // Scrolling up to the first item of a section brings its title into view too: if entry 10 is a
    // title and entry 11 gets selected from below the top, top_ becomes 10.
    if (selected_ < top_) top_ = selected_ > 0 && !entries_[selected_ - 1].title.empty() ? selected_ - 1 : selected_;
    // Scrolls down just far enough to make the selection the last visible row: with 20 rows and
    // top_ at 0, selecting entry 20 sets top_ to 1.
    if (selected_ >= top_ + rows) top_ = selected_ + 1 - rows;
}

// Applies one input to the selected row and reports what came of it. Setting a key takes two
// calls: Enter on a key row starts the wait, and the next call delivers the key.
OptionsMenu::Outcome OptionsMenu::input(Input in, Key key, WindowOptions& settings) {
    if (selected_ >= count_) return in == Input::back ? Outcome::closed : Outcome::none;
    MenuItem& item = entries_[selected_].item;
    if (waiting_) {
        // Cleared before the key is looked at, so one Enter waits for one input, whether that is
        // bound, refused or cancelled. Anything but back that carries a key is offered for
        // binding, arrows and Enter included.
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
                    // Left and right pick the first or last slot directly and do not wrap. The
                    // slot is kept when the selection moves to another row.
                    slot_ = in == Input::left ? 0 : kMenuKeySlots - 1;
                }
                return Outcome::none;
            }
            if (item.change == nullptr) return Outcome::none;
            // Enter counts as a step forward, the same as right.
            item.change(settings, item.context, in == Input::left ? -1 : 1);
            return Outcome::changed;
        case Input::other: return Outcome::none;
    }
    return Outcome::none;
}

// Key changes report bound, apart from the changed of the settings rows. On a refusal the reason
// is stored in refusal_, where it stays until another refusal replaces it.
OptionsMenu::Outcome OptionsMenu::outcomeOf(const Status& status) {
    if (status.ok()) return Outcome::bound;
    refusal_ = status.reason();
    return Outcome::refused;
}

// Repaints the whole overlay from the current settings on each call; the fill comes first so that
// nothing of an earlier drawing shows between the texts.
void OptionsMenu::draw(Page& page, const OverlayPlaces& at, const WindowOptions& settings) const {
    overlayFill(page, at, 0, 0, kOverlayColumns, kOverlayRows, overlay_colour::black);
    overlayText(page, at, 1, 0, "OPTIONS", overlay_colour::yellow, overlay_colour::black);
    // Marks where rows continue above or below the list.
    const auto rows = static_cast<std::size_t>(kListRows);
    if (top_ > 0) overlayText(page, at, kOverlayColumns - 8, 0, "\x18 more", overlay_colour::cyan, overlay_colour::black);
    if (top_ + rows < count_)
        overlayText(page, at, kOverlayColumns - 8, kOverlayRows - 2, "\x19 more", overlay_colour::cyan, overlay_colour::black);
    char value[kMenuValueWidth];
    for (std::size_t i = top_; i < count_ && i < top_ + rows; ++i) {
        // Screen rows count from top_: with top_ at 5, entry 7 lands on row 4.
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
        // Rows with key slots are drawn by drawKeys, and a row with neither slots nor a value
        // function shows only its label.
        if (e.item.slotKey != nullptr) {
            drawKeys(page, at, row, e.item, settings, chosen);
        } else if (e.item.value != nullptr) {
            const std::size_t n = e.item.value(settings, e.item.context, value);
            overlayText(page, at, kValueColumn, row, std::string_view(value, n), ink, overlay_colour::black);
        }
    }
    // The footer follows the selected row, because Enter and Del act differently on key rows.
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
        // Both conditions are needed: slot_ is shared by all rows, so without the row test every
        // key row would show a highlighted slot.
        const bool here = chosen && slot == slot_;
        const std::uint8_t ink = here ? overlay_colour::black : overlay_colour::white;
        const std::uint8_t paper = here ? overlay_colour::yellow : overlay_colour::black;
        const Key key = item.slotKey(settings, item.context, slot);
        // The waiting mark comes before the slot's current key, which stays stored until a new one
        // is accepted; an unused slot shows "-".
        std::string label = here && waiting_ ? std::string("?") : key.empty() ? std::string("-") : keyLabel(key);
        // Padding makes the reversed slot a block of constant width, and a longer label is cut so
        // that it cannot run into the next slot.
        label.resize(kMenuKeyWidth, ' ');
        overlayText(page, at, column, row, label, ink, paper);
    }
}

}  // namespace platform
