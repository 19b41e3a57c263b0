// The rules a run for a leaderboard follows on both ends: the seed of each of a session's
// games, the board's address and the player's name as the board takes them.
#pragma once

#include <cstdint>
#include <string_view>

#include "machine/result.hpp"

namespace app {

// The longest name a board shows, in characters.
constexpr std::size_t kMaxPlayerName = 16;
// The longest board address taken.
constexpr std::size_t kMaxBoardAddress = 2048;

// The seed game `game` (from 1) of a session is played with. Game 1 takes the session's seed
// itself; a later game takes a mix of the seed and its number, so no two games of a session
// share an enemy sequence:
//   h = seed XOR (game * 0x9E3779B9)            (32-bit arithmetic throughout)
//   h = h XOR (h >> 16);  h = h * 0x85EBCA6B
//   h = h XOR (h >> 13);  h = h * 0xC2B2AE35
//   h = h XOR (h >> 16);  the seed is h AND 0xFFFFFF
std::uint32_t boardGameSeed(std::uint32_t sessionSeed, std::uint32_t game);

// A name the board takes: 1 to 16 printable characters of UTF-8 (no control characters, no
// line or paragraph separators). Fails with the reason a player reads.
platform::Status checkPlayerName(std::string_view name);

// A board's address: http:// or https:// (in any case), a host, no blanks or control
// characters, at most kMaxBoardAddress bytes. Fails with the reason.
platform::Status checkBoardAddress(std::string_view address);

}  // namespace app
