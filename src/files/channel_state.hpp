// The score channel's state as its two halves change it: the opening and the close, which reach
// the files (channel.cpp; files_win32.cpp on Windows), and its lines (lines.cpp, every system).
// Not for callers outside src/files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "files/files.hpp"

namespace platform {

// Output gathered by the channel; far more than five lines of scores.
constexpr std::size_t kMaxPendingBytes = 1 << 20;

// The channel with nothing open.
void resetFile(FileState& f);
// Marks the output file as failed; the first error of a file is the one recorded.
void failOutput(Runtime& rt, std::int16_t error, std::string why);

}  // namespace platform
