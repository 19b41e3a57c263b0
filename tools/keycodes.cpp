// Writes the host core's key codes for the page (web/page.js reads zarn3dKeyCodes): the
// named keys by the browser's KeyboardEvent.key, the modifier bits, and the chords the
// host core takes as actions, so the page passes those on and keeps the browser's others.
#include <cstdio>

#include "shell/bindings.hpp"
#include "host/host_keys.hpp"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: zarn3d_keycodes OUTPUT.js\n");
        return 2;
    }
    std::FILE* out = std::fopen(argv[1], "w");
    if (out == nullptr) return 1;
    std::fprintf(out, "// Generated at build time from the host core's key list; do not edit.\n");
    std::fprintf(out, "var zarn3dKeyCodes = {\n  named: {\n");
#define ZARN3D_HOST_KEY_JS(name, code, web) std::fprintf(out, "    %s: %d,\n", web, code);
    ZARN3D_HOST_KEYS(ZARN3D_HOST_KEY_JS)
#undef ZARN3D_HOST_KEY_JS
    std::fprintf(out, "  },\n  names: {\n");
#define ZARN3D_HOST_KEY_NAME_JS(name, code, web) std::fprintf(out, "    %d: '%s',\n", code, #name);
    ZARN3D_HOST_KEYS(ZARN3D_HOST_KEY_NAME_JS)
#undef ZARN3D_HOST_KEY_NAME_JS
    std::fprintf(out, "  },\n  actions: [");
    for (const platform::ActionInfo& a : platform::kActions) {
        std::fprintf(out, "'%.*s', ", static_cast<int>(a.name.size()), a.name.data());
    }
    std::fprintf(out, "],\n  mod: { ctrl: %d, alt: %d, meta: %d },\n  chords: [\n", platform::mod::ctrl,
                 platform::mod::alt, platform::mod::meta);
    for (const platform::ActionKey& a : platform::kActionKeys) {
        if (a.mods != 0) std::fprintf(out, "    [%d, %d],\n", static_cast<int>(a.key), a.mods);
    }
    std::fprintf(out, "  ],\n};\n");
    return std::fclose(out) == 0 ? 0 : 1;
}
