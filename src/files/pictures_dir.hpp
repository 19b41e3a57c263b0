// Where pictures the player saves (the screenshot key) go: the user's pictures folder, found
// the freedesktop way, else the program's data folder.
// Callers: the window host's screenshot.
#pragma once

#include <string>

#include "machine/result.hpp"

namespace platform {

// The pictures folder from these places, the first that is a folder (links followed):
//   1. xdgPicturesDir, when absolute ($XDG_PICTURES_DIR);
//   2. the XDG_PICTURES_DIR line of user-dirs.dirs in xdgConfigHome (when absolute) or else
//      in home/.config: "$HOME/..." or an absolute path, as xdg-user-dirs writes it;
//   3. home/Pictures;
//   4. dataFolder, whether or not it exists yet (savers create it).
// "" when none applies (then pictures go to the current folder). Any argument may be null
// or empty.
std::string choosePicturesFolder(const char* xdgPicturesDir, const char* home, const char* xdgConfigHome,
                                 const std::string& dataFolder);

// choosePicturesFolder from the environment and the data folder, made ready to save into:
// the data folder is created (private, as every folder of the program's own) when it is the
// one chosen and missing. The folder is "" for the current folder.
Result<std::string> picturesFolder();

}  // namespace platform
