// Key bindings: the keys the player presses for each of the game's keys. Every host (the
// window, the page, the headless key scripts) passes what is pressed through mapKey before
// it enters the key buffer, so the game reads its own keys whatever the bindings, and a demo
// (which holds what the game read) replays under any bindings.
// Plain tables, no allocation when mapping: mapKey runs for every key in the frame loop.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "machine/key.hpp"
#include "machine/result.hpp"

namespace platform {

// The game's keys a player may bind: the moves, fire, Escape and the ten tuning steps.
enum class Action : std::uint8_t {
    left, right, up, down, in, out, fire, escape,
    zoomIn, zoomOut, spacingDown, spacingUp, balanceIn, balanceOut,
    pictureLeft, pictureRight, pictureUp, pictureDown,
};
constexpr std::size_t kActionCount = 18;

struct ActionInfo {
    Action action;
    std::string_view name;   // in the settings file, after "keys.": "fire", "zoom_in"
    std::string_view label;  // for the help and the options menu: "Fire", "Zoom in"
    Key gameKey;             // the key the game reads for it
    Key defaultKey;          // the key that means it without a binding (a letter: either case)
};

constexpr std::array<ActionInfo, kActionCount> kActions{{
    {Action::left, "left", "Move left", Key::extended(scan::left), Key::extended(scan::left)},
    {Action::right, "right", "Move right", Key::extended(scan::right), Key::extended(scan::right)},
    {Action::up, "up", "Move up", Key::extended(scan::up), Key::extended(scan::up)},
    {Action::down, "down", "Move down", Key::extended(scan::down), Key::extended(scan::down)},
    {Action::in, "in", "Move in", Key::ch('A'), Key::ch('a')},
    {Action::out, "out", "Move out", Key::ch('Z'), Key::ch('z')},
    {Action::fire, "fire", "Fire", Key::ch(kSpace), Key::ch(kSpace)},
    {Action::escape, "escape", "Escape", Key::ch(kEscape), Key::ch(kEscape)},
    {Action::zoomIn, "zoom_in", "Zoom in", Key::ch('.'), Key::ch('.')},
    {Action::zoomOut, "zoom_out", "Zoom out", Key::ch(','), Key::ch(',')},
    {Action::spacingDown, "spacing_down", "Eye spacing down", Key::ch('['), Key::ch('[')},
    {Action::spacingUp, "spacing_up", "Eye spacing up", Key::ch(']'), Key::ch(']')},
    {Action::balanceIn, "balance_in", "Pictures closer together", Key::ch('('), Key::ch('(')},
    {Action::balanceOut, "balance_out", "Pictures farther apart", Key::ch(')'), Key::ch(')')},
    {Action::pictureLeft, "picture_left", "Picture left", Key::ch('7'), Key::ch('7')},
    {Action::pictureRight, "picture_right", "Picture right", Key::ch('0'), Key::ch('0')},
    {Action::pictureUp, "picture_up", "Picture up", Key::ch('9'), Key::ch('9')},
    {Action::pictureDown, "picture_down", "Picture down", Key::ch('8'), Key::ch('8')},
}};

constexpr const ActionInfo& actionInfo(Action a) { return kActions[static_cast<std::size_t>(a)]; }

// The most keys one action can have.
constexpr std::size_t kMaxBoundKeys = 4;

// Each action's keys (Key::none() after the last). An action the player bound (chosen) has
// only the keys given; the others keep their default key.
struct Bindings {
    std::array<std::array<Key, kMaxBoundKeys>, kActionCount> keys{};
    std::array<bool, kActionCount> chosen{};
};

constexpr Bindings defaultBindings() {
    Bindings b;
    for (std::size_t i = 0; i < kActionCount; ++i) b.keys[i][0] = kActions[i].defaultKey;
    return b;
}

// The keys of one action.
using ActionKeys = std::array<Key, kMaxBoundKeys>;

// Binds the action to the keys of a list such as "x, space" (key names as key scripts
// write them, also "comma" and "hash"; a letter stands for either case), replacing its
// keys. Fails with the reason the list is refused (a bad name, too many keys, a key of the
// window's own, a key already bound to another action the player bound); the bindings are
// then unchanged. Whether every action keeps a key is checkBindings'.
Status bindKeys(Bindings& bindings, Action action, std::string_view list);

// Gives the action these keys (Key::none() after the last), taking each from any other
// action that has it. Refused, the bindings unchanged, when a key is the window's own or
// when an action would be left without a key (checkBindings).
Status setActionKeys(Bindings& bindings, Action action, const ActionKeys& keys);
// The action back to its own key, taken from any other action that has it; refused as
// setActionKeys is.
Status resetActionKeys(Bindings& bindings, Action action);

// Every action has a key that means it, and some key ends a game: else the reason
// ("Move up would have no key", "no key would end a game").
Status checkBindings(const Bindings& bindings);

// The keys that mean the action now: a bound action's keys, or its own key unless another
// action the player bound has taken it.
ActionKeys keysOf(const Bindings& bindings, Action action);

// The action's keys as the settings file writes them: "x, space".
std::string boundKeysText(const Bindings& bindings, Action action);

// Where a key is pressed: in play, or on a screen that waits for a key (the menus, the
// title, the prompts), where Space and Esc keep the meaning they are printed with.
enum class KeyPlace : std::uint8_t { play, prompt };

// What the game reads for a key the player pressed: a key bound to an action stands for
// that action's game key; a default key whose action is now bound to other keys stands for
// nothing (Key::none()); every other key stands for itself. At a prompt Space and Esc stand
// for themselves whatever the bindings. With the default bindings every key stands for
// itself, case kept.
Key mapKey(const Bindings& bindings, Key pressed, KeyPlace place = KeyPlace::play);

// The name a binding list or a key script uses for a key ("space", "comma", "x"); empty
// when the key has none.
std::string bindingKeyName(Key key);
// A key as the help and the options menu show it: "Space", "Esc", "Left", "F1", "A", ",".
std::string keyLabel(Key key);

// The named keys a binding may use besides single characters (the window's own F1 and F2
// left out), in the order the README lists them.
std::vector<std::string_view> bindingKeyNames();

}  // namespace platform
