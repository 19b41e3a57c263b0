// Seeds and names from the system's random source.
#include "leaderboard/seeds.hpp"

#include "app/board_rules.hpp"

#include <sys/random.h>

#include <array>
#include <cstddef>
#include <stdexcept>

namespace leaderboard {

namespace {

constexpr std::size_t kIdBytes = 12;

// getrandom may hand over fewer bytes than asked for, so the loop asks again for the rest. A
// failure throws, so callers never go on with a partly filled buffer.
void randomBytes(unsigned char* out, std::size_t size) {
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n = getrandom(out + got, size - got, 0);
        if (n < 0) throw std::runtime_error("the system's random source cannot be read");
        got += static_cast<std::size_t>(n);
    }
}

}  // namespace

std::uint32_t newSessionSeed() {
    std::array<unsigned char, 4> b{};
    randomBytes(b.data(), b.size());
    // Lowest byte first: the bytes 11 22 33 44 (hex) give 0x44332211, which the mask cuts to
    // 0x332211. Each byte is widened before its shift, because b[3] << 24 could overflow an int.
    const std::uint32_t v = static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
                            static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
    return v & kSeedMask;
}

std::uint32_t gameSeed(std::uint32_t sessionSeed, std::uint32_t game) { return app::boardGameSeed(sessionSeed, game); }

std::string newId() {
    std::array<unsigned char, kIdBytes> b{};
    randomBytes(b.data(), b.size());
    static constexpr char kHex[] = "0123456789abcdef";
    std::string id;
    for (unsigned char c : b) {
        id += kHex[c >> 4];
        id += kHex[c & 15];
    }
    return id;
}

// Upper-case digits are refused, since newId writes none; the length is two digits for each of
// kIdBytes.
bool isId(const std::string& text) {
    if (text.size() != 2 * kIdBytes) return false;
    for (char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

}  // namespace leaderboard
