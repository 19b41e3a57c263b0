// Key bindings: parsing a binding list, mapping a pressed key, the keys' names.
#include "platform/host/bindings.hpp"

#include <optional>

#include "platform/files/files.hpp"
#include "platform/files/keyscript.hpp"
#include "platform/machine/trimmed.hpp"

namespace platform {

namespace {

// Names for the characters a binding list cannot hold as they are: ',' separates the keys
// and '#' starts a comment in the settings file.
struct ExtraName {
    std::string_view name;
    char c;
};
// bindKeys reads these names and bindingKeyName writes them, so a list made by boundKeysText can
// be parsed again: a bound comma appears as "comma", not as a ',' that would split the list.
constexpr ExtraName kExtraNames[] = {{"comma", ','}, {"hash", '#'}};

bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The same key, a letter in either case.
bool sameKey(Key pressed, Key bound) {
    // Case folding needs a one-byte letter on both sides: 'X' matches 'x', while every other key
    // has to be equal byte for byte.
    if (pressed.len == 1 && bound.len == 1 && isLetter(pressed.bytes[0]) && isLetter(bound.bytes[0]))
        return upperCase(pressed) == upperCase(bound);
    return pressed == bound;
}

// Unused slots are empty keys and are skipped, so an array that is only partly filled can be
// searched whole.
bool holds(const std::array<Key, kMaxBoundKeys>& keys, Key key) {
    for (Key k : keys) {
        if (!k.empty() && sameKey(key, k)) return true;
    }
    return false;
}

std::optional<Key> bindingKey(std::string_view name) {
    for (const ExtraName& e : kExtraNames) {
        if (name == e.name) return Key::ch(e.c);
    }
    return keyFromName(name);
}

}  // namespace

// The list is parsed and checked in a local array, and bindings is written only at the end, so a
// refused list leaves the action's earlier keys in force. "x, X, space" stores two keys, x and
// space.
Status bindKeys(Bindings& bindings, Action action, std::string_view list) {
    std::array<Key, kMaxBoundKeys> keys{};
    std::size_t count = 0;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = list.find(',', start);
        const std::string_view name =
            trimmed(list.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
        // Also reached by an empty list, a trailing comma or two commas in a row.
        if (name.empty()) return failure("expected key names separated by commas, such as 'x, space'");
        const std::optional<Key> key = bindingKey(name);
        if (!key) return failure("unknown key '" + shownBytes(name) + "'");
        // Repeats are dropped before the limit is tested, so naming a key twice does not use up a
        // slot.
        if (!holds(keys, *key)) {
            if (count == kMaxBoundKeys) return failure("at most " + std::to_string(kMaxBoundKeys) + " keys an action");
            keys[count++] = *key;
        }
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    const auto self = static_cast<std::size_t>(action);
    for (std::size_t i = 0; i < kActionCount; ++i) {
        // Only keys chosen for other actions clash. Another action's default key may be taken,
        // since mapKey looks at chosen keys first.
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

std::string boundKeysText(const Bindings& bindings, Action action) {
    std::string text;
    for (Key k : bindings.keys[static_cast<std::size_t>(action)]) {
        if (k.empty()) continue;
        if (!text.empty()) text += ", ";
        text += bindingKeyName(k);
    }
    return text;
}

// Chosen keys are searched first, then the defaults. If an action with default p is bound to x
// alone, x yields that action's gameKey, and p yields no key unless another action claims it. A
// key that no action knows passes through unchanged.
Key mapKey(const Bindings& bindings, Key pressed) {
    // A key the player bound wins over another action's default key.
    for (std::size_t i = 0; i < kActionCount; ++i) {
        if (!bindings.chosen[i] || !holds(bindings.keys[i], pressed)) continue;
        // An action's default key goes on as it was pressed, its letter case included; other bound
        // keys are replaced by gameKey.
        return sameKey(pressed, kActions[i].defaultKey) ? pressed : kActions[i].gameKey;
    }
    bool takenAway = false;
    for (std::size_t i = 0; i < kActionCount; ++i) {
        if (!sameKey(pressed, kActions[i].defaultKey)) continue;
        if (!bindings.chosen[i]) return pressed;
        // The search goes on, because a later action may share this default and still be using it.
        takenAway = true;
    }
    return takenAway ? Key::none() : pressed;
}

std::string bindingKeyName(Key key) {
    for (const ExtraName& e : kExtraNames) {
        if (key.is(e.c)) return std::string(e.name);
    }
    return keyName(key);
}

std::string keyLabel(Key key) {
    if (key.len == 1 && isLetter(key.bytes[0])) return std::string(1, upperCase(key).bytes[0]);
    if (key.len == 1 && key.bytes[0] > ' ' && key.bytes[0] < 127) return std::string(1, key.bytes[0]);
    std::string name = keyName(key);
    if (name.empty()) return name;
    if (name == "pgup") return "PgUp";
    if (name == "pgdn") return "PgDn";
    if (name[0] == 'f' && name.size() > 1 && name[1] >= '0' && name[1] <= '9') {
        name[0] = 'F';
        return name;
    }
    // Relies on keyName giving a name that starts with a lower-case ASCII letter: "space" becomes
    // "Space".
    name[0] = static_cast<char>(name[0] - 'a' + 'A');
    return name;
}

std::vector<std::string_view> bindingKeyNames() {
    std::vector<std::string_view> names = keyNames();
    for (const ExtraName& e : kExtraNames) names.push_back(e.name);
    return names;
}

}  // namespace platform
