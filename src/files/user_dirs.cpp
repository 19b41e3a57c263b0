// The user's settings and data folders, and private folder creation.
#include "files/user_dirs.hpp"

#include <cstdlib>

#include "files/files.hpp"

namespace platform {

namespace {

constexpr std::string_view kProgramFolder = "zarn3d";

bool absolute(const char* path) { return path != nullptr && path[0] == '/'; }

std::string withProgram(std::string base) {
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    if (base != "/") base += '/';
    base.append(kProgramFolder);
    return base;
}

}  // namespace

std::string userFolder(const char* xdgValue, const char* home, std::string_view homeRelative) {
    // A relative XDG value is to be ignored, as if it were unset.
    if (absolute(xdgValue)) return withProgram(xdgValue);
    if (!absolute(home)) return {};
    std::string base = home;
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    if (base != "/") base += '/';
    base.append(homeRelative);
    return withProgram(std::move(base));
}

std::string configFolder() {
    return userFolder(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"), ".config");
}

std::string dataFolder() {
    return userFolder(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"), ".local/share");
}

Status makePrivateFolders(const std::string& folder) {
    if (folder.empty()) return failure("no folder named");
    return reachFolder(folder, true);
}

}  // namespace platform
