// Sessions' seeds, the seed of each of a session's games, and the names of sessions and runs.
#pragma once

#include <cstdint>
#include <string>

namespace leaderboard {

// The game's seeds are 24 bits wide.
constexpr std::uint32_t kSeedMask = 0xFFFFFFu;

// A fresh session's seed: 24 bits from the system's random source.
std::uint32_t newSessionSeed();

// The seed game `game` (from 1) of a session is played with. Game 1 takes the session's seed
// itself; a later game takes a mix of the seed and its number, so no two games of a session
// share an enemy sequence:
//   h = seed XOR (game * 0x9E3779B9)            (32-bit arithmetic throughout)
//   h = h XOR (h >> 16);  h = h * 0x85EBCA6B
//   h = h XOR (h >> 13);  h = h * 0xC2B2AE35
//   h = h XOR (h >> 16);  the seed is h AND 0xFFFFFF
std::uint32_t gameSeed(std::uint32_t sessionSeed, std::uint32_t game);

// A new name for a session or a run: 24 lower-case hex digits from the system's random source.
std::string newId();

// True for a name newId could have made.
bool isId(const std::string& text);

}  // namespace leaderboard
