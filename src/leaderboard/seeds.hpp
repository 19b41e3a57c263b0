// Sessions' seeds, the seed of each of a session's games, and the names of sessions and runs.
#pragma once

#include <cstdint>
#include <string>

namespace leaderboard {

// The game's seeds are 24 bits wide.
constexpr std::uint32_t kSeedMask = 0xFFFFFFu;

// A fresh session's seed: 24 bits from the system's random source.
std::uint32_t newSessionSeed();

// The seed game `game` (from 1) of a session is played with: the game's own rule
// (app::boardGameSeed), which the game applies when it plays for a board.
std::uint32_t gameSeed(std::uint32_t sessionSeed, std::uint32_t game);

// A new name for a session or a run: 24 lower-case hex digits from the system's random source.
std::string newId();

// True for a name newId could have made.
bool isId(const std::string& text);

}  // namespace leaderboard
