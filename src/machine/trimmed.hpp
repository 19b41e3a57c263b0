// The blanks around a word or a line, cut off: the one trim of the program's line formats
// (settings, bindings, key names, the user-dirs file).
#pragma once

#include <string_view>

namespace platform {

constexpr bool isBlank(char c) { return c == ' ' || c == '\t'; }

// Without the spaces and tabs at either end.
constexpr std::string_view trimmed(std::string_view s) {
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
    return s;
}

// A line of a text file, trimmed, with the carriage return of a CR LF line end dropped too
// (among the blanks at its end).
constexpr std::string_view trimmedLine(std::string_view s) {
    s = trimmed(s);
    while (!s.empty() && (isBlank(s.back()) || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

}  // namespace platform
