// The pictures folder on Windows: the user's Pictures known folder, else the data folder.
#if !defined(_WIN32)
#error "pictures_dir_win32.cpp belongs to the Windows build"
#endif

#include <windows.h>
#include <knownfolders.h>

#include "files/files.hpp"
#include "files/pictures_dir.hpp"
#include "files/user_dirs.hpp"
#include "files/win32_paths.hpp"

namespace platform {

Result<std::string> picturesFolder() {
    const std::string pictures = knownFolder(FOLDERID_Pictures);
    if (!pictures.empty()) {
        const DWORD attributes = ::GetFileAttributesW(apiPath(pictures).c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return pictures;
    }
    const std::string data = dataFolder();
    if (data.empty()) return data;
    ZARN3D_TRY(makePrivateFolders(data));
    return data;
}

}  // namespace platform
