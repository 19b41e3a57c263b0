// Windows paths and texts: UTF-8 inside, UTF-16 at the API, long paths.
#if !defined(_WIN32)
#error "win32_paths_win32.cpp belongs to the Windows build"
#endif

#include "files/win32_paths.hpp"

#include <windows.h>
#include <shlobj.h>

#include <string>

namespace platform {

// Converts text between UTF-8 and UTF-16 and turns paths into the absolute forms used for API
// calls and for display. Both path functions start from fullPath, which yields an unprefixed wide
// path; apiPath then adds a prefix and shownPath converts back to UTF-8. The conversions call the
// API twice, first for the length and then to fill a string of that size. An empty result stands
// for failure as well as for empty input, and the path functions pass it on.
std::wstring widened(std::string_view utf8) {
    if (utf8.empty()) return {};
    const int size = static_cast<int>(utf8.size());
    const int n = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
    if (n <= 0) return {};
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, out.data(), n);
    return out;
}

// The explicit input length means no terminator is converted or counted, so n is the exact size of
// the result.
std::string narrowed(std::wstring_view utf16) {
    if (utf16.empty()) return {};
    const int size = static_cast<int>(utf16.size());
    const int n = ::WideCharToMultiByte(CP_UTF8, 0, utf16.data(), size, nullptr, 0, nullptr, nullptr);
    if (n <= 0) return {};
    std::string out(static_cast<std::size_t>(n), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, utf16.data(), size, out.data(), n, nullptr, nullptr);
    return out;
}

namespace {

constexpr std::wstring_view kLongPrefix = L"\\\\?\\";
constexpr std::wstring_view kLongUncPrefix = L"\\\\?\\UNC\\";

// The absolute path without a prefix: "C:\a\b" or "\\server\share\a".
std::wstring fullPath(std::string_view utf8) {
    std::wstring wide = widened(utf8);
    if (wide.empty()) return {};
    // Done before the prefix test, so a prefix typed with forward slashes is recognised too.
    for (wchar_t& c : wide)
        if (c == L'/') c = L'\\';
    if (wide.compare(0, kLongPrefix.size(), kLongPrefix) == 0) {
        // The UNC prefix begins with the shorter one, so it needs its own test:
        // \\?\UNC\server\share becomes \\server\share, where cutting only four characters would
        // leave UNC\server\share.
        if (wide.compare(0, kLongUncPrefix.size(), kLongUncPrefix) == 0)
            return L"\\\\" + wide.substr(kLongUncPrefix.size());
        return wide.substr(kLongPrefix.size());
    }
    // This call returns the size with the terminator, the next one the length without it: for
    // C:\a, 5 and then 4.
    const DWORD need = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (need == 0) return {};
    std::wstring out(need, L'\0');
    const DWORD got = ::GetFullPathNameW(wide.c_str(), need, out.data(), nullptr);
    // A result of need or more means the path no longer fits, as when the current folder changed
    // between the calls.
    if (got == 0 || got >= need) return {};
    out.resize(got);
    return out;
}

}  // namespace

std::wstring apiPath(std::string_view utf8) {
    std::wstring full = fullPath(utf8);
    if (full.empty()) return {};
    const bool unc = full.compare(0, 2, L"\\\\") == 0;
    std::wstring out(unc ? kLongUncPrefix : kLongPrefix);
    // A network path drops its two leading backslashes, as the prefix replaces them:
    // \\server\share\a becomes \\?\UNC\server\share\a.
    out.append(full, unc ? 2 : 0);
    return out;
}

std::string shownPath(std::string_view utf8) { return narrowed(fullPath(utf8)); }

std::string windowsReason(unsigned long code) {
    wchar_t* text = nullptr;
    // The system allocates the buffer, which LocalFree must release. Inserts are ignored because
    // no arguments are supplied for placeholders such as %1.
    const DWORD n = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        static_cast<DWORD>(code), MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<wchar_t*>(&text), 0,
        nullptr);
    std::string out = n > 0 ? narrowed(std::wstring_view(text, n)) : std::string();
    if (text != nullptr) ::LocalFree(text);
    // System messages usually end in a period and a line break, which would split the caller's
    // sentence.
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r' || out.back() == ' ' || out.back() == '.'))
        out.pop_back();
    if (out.empty()) out = "Windows error " + std::to_string(code);
    return out;
}

std::string knownFolder(const GUID& id) {
    wchar_t* path = nullptr;
    std::string out;
    // The returned buffer must be released with CoTaskMemFree whether or not the call succeeds; a
    // null pointer is allowed there.
    if (::SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &path) == S_OK && path != nullptr) out = narrowed(path);
    ::CoTaskMemFree(path);
    return out;
}

}  // namespace platform
