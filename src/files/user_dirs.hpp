// The user's own folders for settings and data, found the freedesktop way, and the
// creation of a private folder when something is first saved there.
// Callers: the program's start (where the settings, tuning and score files live) and the
// savers that write into those folders.
#pragma once

#include <string>
#include <string_view>

#include "machine/result.hpp"

namespace platform {

// What joins a folder and a name in the paths the program makes (Windows takes '/' too, but
// shows and expects '\\').
#if defined(_WIN32)
inline constexpr std::string_view kPathSeparator = "\\";
#elif defined(__linux__) || defined(__EMSCRIPTEN__)
inline constexpr std::string_view kPathSeparator = "/";
#else
#error "the path separator: no system known"
#endif
// The settings and data folders as --help names their defaults.
#if defined(_WIN32)
inline constexpr std::string_view kShownConfigFolder = "%APPDATA%\\zarn3d";
inline constexpr std::string_view kShownDataFolder = "%LOCALAPPDATA%\\zarn3d";
#else
inline constexpr std::string_view kShownConfigFolder = "~/.config/zarn3d";
inline constexpr std::string_view kShownDataFolder = "~/.local/share/zarn3d";
#endif
// The name in the folder.
inline std::string inFolder(const std::string& folder, std::string_view name) {
    std::string path = folder;
    path += kPathSeparator;
    path += name;
    return path;
}

// The program's folder below a base folder: the XDG variable's value when it is an
// absolute path, else home + "/" + homeRelative when home is absolute; "" when neither
// is (then the caller falls back to the current directory). xdgValue or home may be null.
std::string userFolder(const char* xdgValue, const char* home, std::string_view homeRelative);

// $XDG_CONFIG_HOME/zarn3d (default ~/.config/zarn3d) and $XDG_DATA_HOME/zarn3d (default
// ~/.local/share/zarn3d), from the environment; "" when neither variable nor HOME helps. On
// Windows %APPDATA%\zarn3d and %LOCALAPPDATA%\zarn3d, from the shell's known folders.
std::string configFolder();
std::string dataFolder();

// Creates the folder and any missing folder above it, each with mode 0700 (the umask may
// only narrow it); folders that exist are left as they are, and every folder on the way is
// checked as the saves check it.
Status makePrivateFolders(const std::string& folder);

}  // namespace platform
