// The parts of the files layer every system's form of it shares (Linux and the page in
// files.cpp, Windows in files_win32.cpp): fault injection, and the score channel's state.
// Callers: the files layer only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/files/files.hpp"

namespace platform {

// Output gathered by the channel; far more than five lines of scores.
constexpr std::size_t kMaxPendingBytes = 1 << 20;

// Whether a test's faults fail this occurrence of the step (none in production).
inline bool injected(FileFaults* faults, FileStep step) { return faults != nullptr && faults->fail(step); }

// The channel with nothing open.
void resetFile(FileState& f);
// Marks the output file as failed; the first error of a file is the one recorded.
void failOutput(Runtime& rt, std::int16_t error, std::string why);

}  // namespace platform
