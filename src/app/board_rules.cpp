// The seeds of a session's games and the checks of a board's address and a player's name.
#include "app/board_rules.hpp"

#include <string>

namespace app {

namespace {

// Derives a seed for a game from its number and its session's seed, and validates two kinds of
// text without changing them. Both checks stop at the first broken rule and return a badInput
// failure. Nothing here keeps state, so equal arguments give equal answers wherever they are
// computed. This mask keeps a seed's low 24 bits.
constexpr std::uint32_t kSeedMask = 0xFFFFFFu;

char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Only text is lowered, so prefix must already be in lower case.
bool startsWithWord(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (lowerAscii(text[i]) != prefix[i]) return false;
    }
    return true;
}

}  // namespace

std::uint32_t boardGameSeed(std::uint32_t sessionSeed, std::uint32_t game) {
    // Game 0 is treated as game 1. A session seed of 0x12345678 gives 0x345678.
    if (game <= 1) return sessionSeed & kSeedMask;
    // The product wraps at 32 bits: game 2 gives 0x3C6EF372. The shifts bring high bits down to
    // where the final mask keeps them.
    std::uint32_t h = sessionSeed ^ (game * 0x9E3779B9u);
    h ^= h >> 16;
    h *= 0x85EBCA6Bu;
    h ^= h >> 13;
    h *= 0xC2B2AE35u;
    h ^= h >> 16;
    return h & kSeedMask;
}

platform::Status checkPlayerName(std::string_view name) {
    const platform::Failure bad = platform::failure("a name is 1 to 16 printable characters", platform::FailureKind::badInput);
    std::size_t characters = 0;
    for (std::size_t i = 0; i < name.size();) {
        const auto c = static_cast<unsigned char>(name[i]);
        std::uint32_t cp = 0;
        std::size_t length = 0;
        // The lead byte gives the length and the first bits; a stray continuation byte falls
        // through to the refusal. For C3 A9, cp starts at 3 and becomes 3 << 6 | 0x29 = 0xE9.
        if (c < 0x80) cp = c, length = 1;
        else if ((c & 0xE0) == 0xC0) cp = c & 0x1Fu, length = 2;
        else if ((c & 0xF0) == 0xE0) cp = c & 0x0Fu, length = 3;
        else if ((c & 0xF8) == 0xF0) cp = c & 0x07u, length = 4;
        else return bad;
        // Must precede the loop, which reads length - 1 bytes further on.
        if (i + length > name.size()) return bad;
        for (std::size_t k = 1; k < length; ++k) {
            const auto more = static_cast<unsigned char>(name[i + k]);
            if ((more & 0xC0) != 0x80) return bad;
            cp = cp << 6 | (more & 0x3Fu);
        }
        // Indexed by length. C0 AF decodes to 0x2F, below the 0x80 that two bytes must reach, so
        // it is refused.
        static constexpr std::uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < kLeast[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return bad;  // overlong, beyond, halves
        if (cp < 0x20 || (cp >= 0x7F && cp < 0xA0) || cp == 0x2028 || cp == 0x2029) return bad;  // controls, separators
        i += length;
        ++characters;
    }
    // Counts code points, so sixteen four-byte characters pass. An empty name skips the loop and
    // fails here.
    if (characters < 1 || characters > kMaxPlayerName) return bad;
    return {};
}

platform::Status checkBoardAddress(std::string_view address) {
    std::string_view rest;
    if (startsWithWord(address, "http://")) rest = address.substr(7);
    else if (startsWithWord(address, "https://")) rest = address.substr(8);
    else return platform::failure("a board's address starts with http:// or https://", platform::FailureKind::badInput);
    if (address.size() > kMaxBoardAddress)
        return platform::failure("a board's address is at most " + std::to_string(kMaxBoardAddress) + " bytes",
                                 platform::FailureKind::badInput);
    for (char c : address) {
        // Where char is signed, bytes from 0x80 up would be negative and be refused as controls.
        const auto u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u == 0x7F)
            return platform::failure("a board's address holds no blanks or control characters", platform::FailureKind::badInput);
    }
    // The empty test comes first because front() needs a character.
    if (rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#')
        return platform::failure("a board's address names a host", platform::FailureKind::badInput);
    return {};
}

}  // namespace app
