// Key bindings: parsing a binding list, mapping a pressed key, the keys' names.
#include "shell/bindings.hpp"

#include <optional>

#include "files/files.hpp"
#include "files/keyscript.hpp"
#include "host/host_keys.hpp"
#include "machine/trimmed.hpp"

namespace platform {

namespace {

// Names for the characters a binding list cannot hold as they are: ',' separates the keys
// and '#' starts a comment in the settings file.
struct ExtraName {
    std::string_view name;
    char c;
};
constexpr ExtraName kExtraNames[] = {{"comma", ','}, {"hash", '#'}};

// ASCII letters only, whatever the locale, so bytes above 127 are never folded in case.
bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The same key, a letter in either case.
bool sameKey(Key pressed, Key bound) {
    // Case is folded only when both keys are single-byte letters, so 'x' matches 'X'; everything
    // else must be identical.
    if (pressed.len == 1 && bound.len == 1 && isLetter(pressed.bytes[0]) && isLetter(bound.bytes[0]))
        return upperCase(pressed) == upperCase(bound);
    return pressed == bound;
}

bool holds(const std::array<Key, kMaxBoundKeys>& keys, Key key) {
    // Empty slots are skipped, so an empty key is never found, even in a list with room left.
    for (Key k : keys) {
        if (!k.empty() && sameKey(key, k)) return true;
    }
    return false;
}

// A key the window takes for itself (F1, F2) before the game could see it.
bool windowsOwn(Key key) {
    for (const ActionKey& a : kActionKeys) {
        const auto code = static_cast<int>(a.key);
        const int f1 = static_cast<int>(HostKey::f1);
        // Only unmodified keys from F1 to F10 pass; the offset from F1 then carries over to the
        // scan code, so F3 (offset 2) is scan::f1 + 2. This needs both sets of codes to run in
        // order without gaps.
        if (a.mods != 0 || code < f1 || code > static_cast<int>(HostKey::f10)) continue;
        if (key == Key::extended(static_cast<std::uint8_t>(scan::f1 + (code - f1)))) return true;
    }
    return false;
}

Failure windowsOwnKey(Key key) { return failure(keyLabel(key) + " is the window's own key"); }

// A key the game never reads, named as the window's own (f11, f12, pause).
bool windowsOwnName(std::string_view name) {
    for (const ActionKey& a : kActionKeys) {
        if (a.mods == 0 && hostKeyName(a.key) == name) return true;
    }
    return false;
}

Failure windowsOwnKeyNamed(std::string_view name) {
    std::string shown(name);
    shown[0] = static_cast<char>(shown[0] - 'a' + 'A');  // the names are lower case: "F11", "Pause"
    return failure(shown + " is the window's own key");
}

// The key taken from every action but one; an action the player did not bind whose own key
// it is gets it no more (it is then bound, to nothing but what is left).
void takeKey(Bindings& bindings, std::size_t keeper, Key key) {
    for (std::size_t i = 0; i < kActionCount; ++i) {
        if (i == keeper) continue;
        // An action still on its default loses it by becoming chosen. The filter below must run
        // for it too, because resetActionKeys leaves the default key stored while chosen is false.
        if (!bindings.chosen[i]) {
            if (!sameKey(key, kActions[i].defaultKey)) continue;
            bindings.chosen[i] = true;
        }
        // The remaining keys are packed to the front: "x, space, z" without space becomes "x, z".
        // An empty first slot therefore means no keys at all, which checkBindings relies on.
        ActionKeys left{};
        std::size_t n = 0;
        for (Key k : bindings.keys[i]) {
            if (!k.empty() && !sameKey(k, key)) left[n++] = k;
        }
        bindings.keys[i] = left;
    }
}

std::optional<Key> bindingKey(std::string_view name) {
    for (const ExtraName& e : kExtraNames) {
        if (name == e.name) return Key::ch(e.c);
    }
    return keyFromName(name);
}

}  // namespace

// Nothing is written to bindings until the whole list has passed, so a failure leaves the earlier
// binding intact. Unlike setActionKeys, this refuses a key that another action was given instead
// of taking it away.
Status bindKeys(Bindings& bindings, Action action, std::string_view list) {
    std::array<Key, kMaxBoundKeys> keys{};
    std::size_t count = 0;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = list.find(',', start);
        const std::string_view name =
            trimmed(list.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
        // An empty list, a doubled comma and a trailing comma all end here: for "x," the second
        // pass starts at the end of the list and finds an empty name.
        if (name.empty()) return failure("expected key names separated by commas, such as 'x, space'");
        const std::optional<Key> key = bindingKey(name);
        if (!key) return windowsOwnName(name) ? windowsOwnKeyNamed(name) : failure("unknown key '" + shownBytes(name) + "'");
        if (windowsOwn(*key)) return windowsOwnKey(*key);
        // A repeated key is dropped before the limit is tested, so "x, x" uses one slot.
        if (!holds(keys, *key)) {
            if (count == kMaxBoundKeys) return failure("at most " + std::to_string(kMaxBoundKeys) + " keys an action");
            keys[count++] = *key;
        }
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    const auto self = static_cast<std::size_t>(action);
    for (std::size_t i = 0; i < kActionCount; ++i) {
        // Only chosen actions can conflict. Another action's default may be claimed here; keysOf
        // then reports that action as having no key.
        if (i == self || !bindings.chosen[i]) continue;
        for (Key k : keys) {
            if (!k.empty() && holds(bindings.keys[i], k)) {
                std::string reason(1, '\'');
                reason += bindingKeyName(k);
                reason += "' is already the key of ";
                reason += kActions[i].name;
                return failure(std::move(reason));
            }
        }
    }
    bindings.keys[self] = keys;
    bindings.chosen[self] = true;
    return {};
}

Status setActionKeys(Bindings& bindings, Action action, const ActionKeys& keys) {
    const auto self = static_cast<std::size_t>(action);
    // All changes go to a copy, so taking keys from other actions is undone simply by returning
    // early when a later key or the final check fails.
    Bindings next = bindings;
    ActionKeys mine{};
    std::size_t n = 0;
    for (Key k : keys) {
        if (k.empty() || holds(mine, k)) continue;
        if (windowsOwn(k)) return windowsOwnKey(k);
        mine[n++] = k;
        takeKey(next, self, k);
    }
    if (n == 0) return failure(std::string(kActions[self].label) + " would have no key");
    next.keys[self] = mine;
    next.chosen[self] = true;
    // The keys taken above may have been another action's last ones; that refuses the whole
    // change.
    ZARN3D_TRY(checkBindings(next));
    bindings = next;
    return {};
}

Status resetActionKeys(Bindings& bindings, Action action) {
    const auto self = static_cast<std::size_t>(action);
    Bindings next = bindings;
    // The default may have been given to another action meanwhile, so it is taken back first. If
    // it was that action's only key, the check below refuses the reset.
    takeKey(next, self, kActions[self].defaultKey);
    next.keys[self] = ActionKeys{kActions[self].defaultKey};
    next.chosen[self] = false;
    ZARN3D_TRY(checkBindings(next));
    bindings = next;
    return {};
}

ActionKeys keysOf(const Bindings& bindings, Action action) {
    const auto self = static_cast<std::size_t>(action);
    if (bindings.chosen[self]) return bindings.keys[self];
    for (std::size_t i = 0; i < kActionCount; ++i) {
        // A default gives way to an explicit choice: if another action was given this key, the
        // unbound action has none.
        if (i != self && bindings.chosen[i] && holds(bindings.keys[i], kActions[self].defaultKey)) return {};
    }
    return ActionKeys{kActions[self].defaultKey};
}

Status checkBindings(const Bindings& bindings) {
    // Looking at the first slot is enough because key lists are filled from the front. Escape is
    // tested ahead of the loop to get its own message.
    if (keysOf(bindings, Action::escape)[0].empty()) return failure("no key would end a game");
    for (const ActionInfo& a : kActions) {
        if (keysOf(bindings, a.action)[0].empty()) return failure(std::string(a.label) + " would have no key");
    }
    return {};
}

std::string boundKeysText(const Bindings& bindings, Action action) {
    std::string text;
    // Reads the stored slots without looking at chosen, unlike keysOf, so it does not work out
    // which default is in force.
    for (Key k : bindings.keys[static_cast<std::size_t>(action)]) {
        if (k.empty()) continue;
        if (!text.empty()) text += ", ";
        text += bindingKeyName(k);
    }
    return text;
}

Key mapKey(const Bindings& bindings, Key pressed, KeyPlace place) {
    // At a prompt, space and Escape keep their meaning whatever the bindings say.
    if (place == KeyPlace::prompt && (pressed.is(kSpace) || pressed.is(kEscape))) return pressed;
    // A key the player bound wins over another action's default key.
    for (std::size_t i = 0; i < kActionCount; ++i) {
        if (!bindings.chosen[i] || !holds(bindings.keys[i], pressed)) continue;
        // An action's own default goes through as typed, keeping its letter case; any other key
        // bound to it is replaced by the action's game key.
        return sameKey(pressed, kActions[i].defaultKey) ? pressed : kActions[i].gameKey;
    }
    bool takenAway = false;
    for (std::size_t i = 0; i < kActionCount; ++i) {
        if (!sameKey(pressed, kActions[i].defaultKey)) continue;
        if (!bindings.chosen[i]) return pressed;
        // The search goes on, since a later action with the same default may still be unbound and
        // let the key through.
        takenAway = true;
    }
    // A default key whose action was bound elsewhere now does nothing, while a key that belongs to
    // no action reaches the game unchanged.
    return takenAway ? Key::none() : pressed;
}

std::string bindingKeyName(Key key) {
    // The reverse of bindingKey: a comma is written as "comma", so the text can be parsed again as
    // a list.
    for (const ExtraName& e : kExtraNames) {
        if (key.is(e.c)) return std::string(e.name);
    }
    return keyName(key);
}

std::string keyLabel(Key key) {
    if (key.len == 1 && isLetter(key.bytes[0])) return std::string(1, upperCase(key).bytes[0]);
    // Visible ASCII characters, 33 to 126, are their own label; space falls through to its name.
    if (key.len == 1 && key.bytes[0] > ' ' && key.bytes[0] < 127) return std::string(1, key.bytes[0]);
    std::string name = keyName(key);
    if (name.empty()) return name;
    if (name == "pgup") return "PgUp";
    if (name == "pgdn") return "PgDn";
    // The digit test keeps function keys apart from other names that begin with f.
    if (name[0] == 'f' && name.size() > 1 && name[1] >= '0' && name[1] <= '9') {
        name[0] = 'F';
        return name;
    }
    name[0] = static_cast<char>(name[0] - 'a' + 'A');
    return name;
}

std::vector<std::string_view> bindingKeyNames() {
    std::vector<std::string_view> names;
    for (std::string_view name : keyNames()) {
        // The result is dereferenced unchecked, so keyFromName must know every name that keyNames
        // lists.
        if (!windowsOwn(*keyFromName(name))) names.push_back(name);
    }
    for (const ExtraName& e : kExtraNames) names.push_back(e.name);
    return names;
}

}  // namespace platform
