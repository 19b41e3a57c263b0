// Standard-library pieces some toolchains lack (the browser build's libc++): bit casts and
// floating-point text conversion. Each uses the standard function where the library's
// feature-test macro says it exists, and the exact equivalent in `fallback` otherwise. The
// fallbacks are compiled everywhere, so the native tests hold them to the standard ones.
#pragma once

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>
#include <type_traits>
#include <version>

#ifdef __cpp_lib_bit_cast
#include <bit>
#endif

namespace platform {

namespace fallback {

// printf's %e rounds correctly, as to_chars does.
inline std::to_chars_result toCharsScientific(char* first, char* last, double value, int precision) {
    char buf[64];
    const int n = std::snprintf(buf, sizeof buf, "%.*e", precision, value);
    if (n < 0 || n >= static_cast<int>(sizeof buf) || n > last - first) return {last, std::errc::value_too_large};
    std::memcpy(first, buf, static_cast<std::size_t>(n));
    return {first + n, std::errc()};
}

// strtod/strtof on a copy limited to the general format: no leading blanks or '+', no
// hexadecimal (strtod would read "0x..."; the general format stops after the 0).
template <class Real>
std::from_chars_result fromChars(const char* first, const char* last, Real& value) {
    const char* p = first;
    if (p != last && *p == '-') ++p;
    if (p == last || !(std::isdigit(static_cast<unsigned char>(*p)) || *p == '.' || *p == 'i' || *p == 'I' ||
                       *p == 'n' || *p == 'N')) {
        return {first, std::errc::invalid_argument};
    }
    std::string text(first, last);
    if (last - p >= 2 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) text.resize(static_cast<std::size_t>(p + 1 - first));
    char* end = nullptr;
    errno = 0;
    Real v;
    if constexpr (std::is_same_v<Real, float>) {
        v = std::strtof(text.c_str(), &end);
    } else {
        v = std::strtod(text.c_str(), &end);
    }
    if (end == text.c_str()) return {first, std::errc::invalid_argument};
    const char* stop = first + (end - text.c_str());
    // A subnormal result reads fine; only overflow and underflow to zero are out of range.
    if (errno == ERANGE && (v == 0 || std::isinf(v))) return {stop, std::errc::result_out_of_range};
    value = v;
    return {stop, std::errc()};
}

// The fewest significant digits that read back as the same float (9 always do), written
// fixed or scientific, whichever is shorter (fixed on a tie).
inline std::to_chars_result toCharsShortest(char* first, char* last, float value) {
    char sci[48] = "0";
    char fixed[64] = "0";
    if (std::isnan(value)) {
        std::snprintf(sci, sizeof sci, "%s", std::signbit(value) ? "-nan" : "nan");
        std::snprintf(fixed, sizeof fixed, "%s", sci);
    } else if (std::isinf(value)) {
        std::snprintf(sci, sizeof sci, "%s", value < 0 ? "-inf" : "inf");
        std::snprintf(fixed, sizeof fixed, "%s", sci);
    } else if (value == 0.0f) {
        std::snprintf(sci, sizeof sci, "%s", std::signbit(value) ? "-0" : "0");
        std::snprintf(fixed, sizeof fixed, "%s", sci);
    } else {
        int digits = 1;
        for (; digits < 9; ++digits) {
            std::snprintf(sci, sizeof sci, "%.*e", digits - 1, static_cast<double>(value));
            if (std::strtof(sci, nullptr) == value) break;
        }
        std::snprintf(sci, sizeof sci, "%.*e", digits - 1, static_cast<double>(value));
        const char* e = std::strchr(sci, 'e');
        const int exponent = e ? std::atoi(e + 1) : 0;
        const int decimals = digits - 1 - exponent > 0 ? digits - 1 - exponent : 0;
        std::snprintf(fixed, sizeof fixed, "%.*f", decimals, static_cast<double>(value));
    }
    const char* text = std::strlen(fixed) <= std::strlen(sci) ? fixed : sci;
    const std::size_t n = std::strlen(text);
    if (static_cast<std::ptrdiff_t>(n) > last - first) return {last, std::errc::value_too_large};
    std::memcpy(first, text, n);
    return {first + n, std::errc()};
}

}  // namespace fallback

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
    return fallback::toCharsScientific(first, last, value, precision);
#endif
}

// std::to_chars(first, last, value): the shortest text that reads back as the same float.
inline std::to_chars_result toCharsShortest(char* first, char* last, float value) {
#ifdef __cpp_lib_to_chars
    return std::to_chars(first, last, value);
#else
    return fallback::toCharsShortest(first, last, value);
#endif
}

// std::from_chars(first, last, value) for a double or a float in the general format.
template <class Real>
std::from_chars_result fromChars(const char* first, const char* last, Real& value) {
    static_assert(std::is_same_v<Real, float> || std::is_same_v<Real, double>);
#ifdef __cpp_lib_to_chars
    return std::from_chars(first, last, value);
#else
    return fallback::fromChars(first, last, value);
#endif
}

}  // namespace platform
