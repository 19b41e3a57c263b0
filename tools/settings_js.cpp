// zarn3d_settings_js FILE: writes the settings table as the page's script, so the page's
// settings are the program's own (run at build time; under node in the browser build).
#include <cstdio>
#include <string>

#include "app/settings_table.hpp"
#include "files/files.hpp"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: zarn3d_settings_js FILE\n");
        return 2;
    }
    if (const platform::Status written = platform::replaceFile(argv[1], app::settingsTableScript()); !written.ok()) {
        std::fprintf(stderr, "zarn3d_settings_js: %s: %s\n", platform::shownBytes(argv[1]).c_str(),
                     written.reason().c_str());
        return 1;
    }
    return 0;
}
