// The pictures folder: $XDG_PICTURES_DIR, the user's user-dirs.dirs, ~/Pictures, else the data
// folder.
#include "files/pictures_dir.hpp"

#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "files/files.hpp"
#include "files/user_dirs.hpp"
#include "machine/trimmed.hpp"

namespace platform {

namespace {

constexpr std::uintmax_t kMaxUserDirsBytes = 64 * 1024;
constexpr std::string_view kPicturesKey = "XDG_PICTURES_DIR";

// An empty string fails too, since its first character is the terminator, so unset and empty
// environment values are treated alike.
bool absolute(const char* path) { return path != nullptr && path[0] == '/'; }

bool isFolder(const std::string& path) {
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The folder a user-dirs.dirs value names: "$HOME/..." or an absolute path, in double quotes,
// with backslash escapes. "$HOME" alone means the folder is switched off: "".
std::string userDirsValue(std::string_view quoted, const char* home) {
    // The size test comes first: it keeps front() and back() off an empty view, stops a lone quote
    // from matching as both ends, and keeps size() - 2 from wrapping.
    if (quoted.size() < 2 || quoted.front() != '"' || quoted.back() != '"') return {};
    const std::string_view inner = quoted.substr(1, quoted.size() - 2);
    std::string value;
    for (std::size_t i = 0; i < inner.size(); ++i) {
        // Skipping the backslash takes the next character literally, so \" gives a plain quote; a
        // backslash at the very end has nothing to escape and is kept.
        if (inner[i] == '\\' && i + 1 < inner.size()) ++i;
        value += inner[i];
    }
    constexpr std::string_view kHome = "$HOME";
    if (value.compare(0, kHome.size(), kHome) == 0) {
        std::string rest = value.substr(kHome.size());
        while (!rest.empty() && rest.front() == '/') rest.erase(0, 1);
        // With home "/home/u", "$HOME/Bilder" leaves "Bilder" and gives "/home/u/Bilder"; "$HOME/"
        // leaves nothing and counts as switched off, like "$HOME".
        if (rest.empty() || !absolute(home)) return {};
        std::string base = home;
        if (base.back() != '/') base += '/';
        return base + rest;
    }
    return absolute(value.c_str()) ? value : std::string();
}

// The pictures folder user-dirs.dirs names, or "".
std::string fromUserDirs(const char* home, const char* xdgConfigHome) {
    std::string file;
    // An absolute xdgConfigHome rules out home/.config, even when its own user-dirs.dirs is
    // missing.
    if (absolute(xdgConfigHome)) {
        file = std::string(xdgConfigHome) + "/user-dirs.dirs";
    } else if (absolute(home)) {
        file = std::string(home) + "/.config/user-dirs.dirs";
    } else {
        return {};
    }
    const Result<std::string> text = readPlainFile(file, kMaxUserDirsBytes);
    // A failed read counts as no entry, so the caller moves on to home/Pictures.
    if (!text.ok()) return {};
    std::string found;
    std::string_view rest = text.value();
    while (!rest.empty()) {
        const std::size_t eol = rest.find('\n');
        const std::string_view line = trimmedLine(rest.substr(0, eol));
        // The last line may lack a newline; npos + 1 would wrap to 0 and repeat that line forever.
        rest = eol == std::string_view::npos ? std::string_view() : rest.substr(eol + 1);
        if (line.compare(0, kPicturesKey.size(), kPicturesKey) != 0) continue;
        const std::string_view after = trimmedLine(line.substr(kPicturesKey.size()));
        // Requiring '=' after the key rejects longer names that merely start with it.
        if (after.empty() || after.front() != '=') continue;
        found = userDirsValue(trimmedLine(after.substr(1)), home);  // the last such line counts
    }
    return found;
}

}  // namespace

std::string choosePicturesFolder(const char* xdgPicturesDir, const char* home, const char* xdgConfigHome,
                                 const std::string& dataFolder) {
    if (absolute(xdgPicturesDir) && isFolder(xdgPicturesDir)) return xdgPicturesDir;
    const std::string listed = fromUserDirs(home, xdgConfigHome);
    // An empty result fails isFolder, so a missing, malformed or switched-off entry falls through
    // to the next place.
    if (isFolder(listed)) return listed;
    if (absolute(home)) {
        std::string pictures = home;
        if (pictures.back() != '/') pictures += '/';
        pictures += "Pictures";
        if (isFolder(pictures)) return pictures;
    }
    return dataFolder;
}

Result<std::string> picturesFolder() {
    const std::string data = dataFolder();
    std::string folder = choosePicturesFolder(std::getenv("XDG_PICTURES_DIR"), std::getenv("HOME"),
                                              std::getenv("XDG_CONFIG_HOME"), data);
    // Only the data folder is ever created; an empty name returns here, before anything is made.
    if (folder.empty() || folder != data) return folder;
    if (const Status made = makePrivateFolders(folder); !made.ok()) return failure(made.reason());
    return folder;
}

}  // namespace platform
