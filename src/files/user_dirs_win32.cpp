// The user's settings and data folders on Windows: %APPDATA%\zarn3d (roaming settings) and
// %LOCALAPPDATA%\zarn3d (scores and data), as the shell's known folders name them.
#if !defined(_WIN32)
#error "user_dirs_win32.cpp belongs to the Windows build"
#endif

#include <windows.h>
#include <knownfolders.h>

#include "files/files.hpp"
#include "files/user_dirs.hpp"
#include "files/win32_paths.hpp"

namespace platform {

namespace {

constexpr std::string_view kProgramFolder = "zarn3d";

// The program's folder in a known folder.
std::string programFolderIn(const GUID& id) {
    std::string base = knownFolder(id);
    if (base.empty()) return {};
    if (base.back() != '\\') base += '\\';
    base.append(kProgramFolder);
    return base;
}

}  // namespace

std::string configFolder() { return programFolderIn(FOLDERID_RoamingAppData); }

std::string dataFolder() { return programFolderIn(FOLDERID_LocalAppData); }

Status makePrivateFolders(const std::string& folder) {
    if (folder.empty()) return failure("no folder named");
    return reachFolder(folder, true);
}

}  // namespace platform
