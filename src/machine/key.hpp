// A key as the classic key read returns it: "", one character, or 0 + scan code.
#pragma once

#include <cstdint>
#include <string_view>

namespace platform {

// Scan codes of the extended keys the game and the hosts know.
namespace scan {
constexpr std::uint8_t up = 72, left = 75, right = 77, down = 80;
constexpr std::uint8_t home = 71, end = 79, pgUp = 73, pgDn = 81, ins = 82, del = 83;
constexpr std::uint8_t f1 = 59;  // F1..F10 are 59..68
}  // namespace scan

// Fixed-size, allocation-free key string. len 0: no key.
struct Key {
    char bytes[2] = {0, 0};
    std::uint8_t len = 0;

    static constexpr Key none() { return Key{}; }
    static constexpr Key ch(char c) { Key k; k.bytes[0] = c; k.len = 1; return k; }
    static constexpr Key extended(std::uint8_t code) {
        Key k; k.bytes[0] = 0; k.bytes[1] = static_cast<char>(code); k.len = 2; return k;
    }
    constexpr bool empty() const { return len == 0; }
    constexpr std::string_view view() const { return {bytes, len}; }
    constexpr bool is(char c) const { return len == 1 && bytes[0] == c; }
    constexpr bool isExtended(std::uint8_t code) const {
        return len == 2 && bytes[0] == 0 && static_cast<std::uint8_t>(bytes[1]) == code;
    }
    friend constexpr bool operator==(const Key& a, const Key& b) {
        return a.len == b.len && (a.len < 1 || a.bytes[0] == b.bytes[0]) &&
               (a.len < 2 || a.bytes[1] == b.bytes[1]);
    }
};

constexpr char kEscape = 27;
constexpr char kEnter = 13;
constexpr char kBackspace = 8;
constexpr char kTab = 9;
constexpr char kSpace = 32;

// Upper-cases letters a..z only, as the classic UCASE$ does.
constexpr Key upperCase(Key k) {
    if (k.len == 1 && k.bytes[0] >= 'a' && k.bytes[0] <= 'z') k.bytes[0] = static_cast<char>(k.bytes[0] - 32);
    return k;
}

}  // namespace platform
