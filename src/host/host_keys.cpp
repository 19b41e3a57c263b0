// The host keys' names.
#include "host/host_keys.hpp"

namespace platform {

namespace {
// Looks up a key's script name in two steps: the named keys and "space" first, then the
// characters, with an empty view for an unknown key.
struct Named {
    std::string_view name;
    HostKey key;
};
constexpr Named kNames[] = {
#define ZARN3D_HOST_KEY_NAME(name, code, web) {#name, HostKey::name},
    ZARN3D_HOST_KEYS(ZARN3D_HOST_KEY_NAME)
#undef ZARN3D_HOST_KEY_NAME
    {"space", characterKey(' ')},
};
// Each character key's name is the character itself.
constexpr char kCharacters[] = " !\"#$%&'()*+,-./0123456789:;<=>?@[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~";
}  // namespace

std::string_view hostKeyName(HostKey key) {
    for (const Named& n : kNames) {
        if (n.key == key) return n.name;
    }
    const auto code = static_cast<std::uint16_t>(key);
    for (const char& c : kCharacters) {
        // The loop also meets the string's closing zero, which would otherwise give HostKey::none
        // a name.
        if (static_cast<std::uint16_t>(static_cast<unsigned char>(c)) == code && c != '\0') return {&c, 1};
    }
    return {};
}

}  // namespace platform
