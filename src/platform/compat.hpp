// Standard-library pieces some toolchains lack (the browser build's libc++): bit casts and
// floating-point text conversion. Each uses the standard function where the library's
// feature-test macro says it exists, and an exact equivalent otherwise.
#pragma once

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <system_error>
#include <type_traits>
#include <version>

#ifdef __cpp_lib_bit_cast
#include <bit>
#endif

namespace platform {

template <class To, class From>
To bitCast(const From& from) {
    static_assert(sizeof(To) == sizeof(From) && std::is_trivially_copyable_v<From> &&
                  std::is_trivially_copyable_v<To>);
#ifdef __cpp_lib_bit_cast
    return std::bit_cast<To>(from);
#else
    To to;
    std::memcpy(&to, &from, sizeof to);
    return to;
#endif
}

// std::to_chars(first, last, value, std::chars_format::scientific, precision).
inline std::to_chars_result toCharsScientific(char* first, char* last, double value, int precision) {
#ifdef __cpp_lib_to_chars
    return std::to_chars(first, last, value, std::chars_format::scientific, precision);
#else
    // printf's %e rounds correctly, as to_chars does; it only needs room for its end mark.
    char buf[64];
    const int n = std::snprintf(buf, sizeof buf, "%.*e", precision, value);
    if (n < 0 || n >= static_cast<int>(sizeof buf) || n > last - first) {
        return {last, std::errc::value_too_large};
    }
    std::memcpy(first, buf, static_cast<std::size_t>(n));
    return {first + n, std::errc()};
#endif
}

// std::from_chars(first, last, value) for a double in the general format: no leading
// blanks or '+', no hexadecimal.
inline std::from_chars_result fromChars(const char* first, const char* last, double& value) {
#ifdef __cpp_lib_to_chars
    return std::from_chars(first, last, value);
#else
    const char* p = first;
    if (p != last && *p == '-') ++p;
    if (p == last || !(std::isdigit(static_cast<unsigned char>(*p)) || *p == '.' || *p == 'i' || *p == 'I' ||
                       *p == 'n' || *p == 'N')) {
        return {first, std::errc::invalid_argument};
    }
    // strtod would read "0x..." as hexadecimal; the general format stops after the 0.
    std::string text(first, last);
    if (last - p >= 2 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) text.resize(static_cast<std::size_t>(p + 1 - first));
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(text.c_str(), &end);
    if (end == text.c_str()) return {first, std::errc::invalid_argument};
    const char* stop = first + (end - text.c_str());
    if (errno == ERANGE) return {stop, std::errc::result_out_of_range};
    value = v;
    return {stop, std::errc()};
#endif
}

}  // namespace platform
