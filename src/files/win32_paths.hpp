// Windows paths and texts: UTF-8 inside the program, UTF-16 at the Windows API, long paths
// through the \\?\ prefix, and Windows' error codes as the player reads them.
// Callers: the Windows files layer, its user folders and the Windows window port.
#pragma once

#if !defined(_WIN32)
#error "win32_paths.hpp belongs to the Windows build"
#endif

#include <guiddef.h>

#include <string>
#include <string_view>

namespace platform {

// UTF-8 to UTF-16 and back; an invalid sequence becomes U+FFFD.
std::wstring widened(std::string_view utf8);
std::string narrowed(std::wstring_view utf16);
// The path as the API takes it: made absolute against the current folder, '/' as '\', '.' and
// '..' resolved, and the \\?\ (or \\?\UNC\) prefix that lifts the MAX_PATH limit. "" when the
// path is empty or cannot be made absolute.
std::wstring apiPath(std::string_view utf8);
// The same path without the prefix, in UTF-8, as it is shown to the player.
std::string shownPath(std::string_view utf8);
// Windows' own words for an error code (GetLastError), in UTF-8, one line.
std::string windowsReason(unsigned long code);
// A known folder of the shell's (FOLDERID_...), in UTF-8; "" when it has none.
std::string knownFolder(const GUID& id);

}  // namespace platform
