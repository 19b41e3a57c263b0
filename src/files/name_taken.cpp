// Whether a name is taken, on every system.
#include "files/files.hpp"

#if __linux__ || __EMSCRIPTEN__
#include <sys/stat.h>
#elif _WIN32
#include <windows.h>

#include "files/win32_paths.hpp"
#else
#error "whether a name is taken: no way known on this system"
#endif

namespace platform {

bool nameTaken(const std::string& path) {
#if _WIN32
    return ::GetFileAttributesW(apiPath(path).c_str()) != INVALID_FILE_ATTRIBUTES;
#else
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;  // a dangling link counts: it is left alone
#endif
}

}  // namespace platform
