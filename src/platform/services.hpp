// Key buffer, clock, random numbers and sequential text files.
// Callers: every module that reads keys, the clock or random numbers, and the score file.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "platform/key.hpp"

namespace platform {

struct Runtime;

// --- keys -----------------------------------------------------------------------
// 15 keys in order, like the PC's buffer; a key typed into a full buffer is dropped.
struct KeyBuffer {
    static constexpr std::size_t kCapacity = 15;
    std::array<Key, kCapacity> keys{};
    std::size_t head = 0;
    std::size_t count = 0;
};
// Host side: returns false when the buffer was full and the key dropped.
bool pushKey(KeyBuffer& buffer, Key key);
Key popKey(KeyBuffer& buffer);

// How a key read is used: a busy loop (the frame loop) or a screen waiting for a key,
// where the windowed host may rest about a millisecond when nothing waits.
enum class KeyWait : std::uint8_t { busy, idle };

// The classic key read: "" when none waits. Gives the host its turn first (events,
// presenting the visible page, script events). May throw ProgramExit from the host.
Key readKey(Runtime& rt, KeyWait wait = KeyWait::busy);

// --- clock ----------------------------------------------------------------------
struct ClockState {
    double startSecondsSinceMidnight = 43200.0;  // wall clock when the run began
    bool fine = false;  // false: ticks of 1/18.2 s
};
constexpr double kTicksPerSecond = 18.2;
// Seconds since midnight at program start plus time elapsed: never restarts at
// midnight within a run. Rounded down to whole ticks unless the clock is fine.
float readClock(Runtime& rt);

// --- random ---------------------------------------------------------------------
// The classic 24-bit generator: next = (seed * 16598013 + 12820163) mod 2^24,
// value = next / 2^24, so every draw is exact and below 1.
struct RandomState {
    std::uint32_t seed = 0x50000;
    bool fixedSeed = false;   // --seed N: every reseed uses fixedSeedValue
    std::uint32_t fixedSeedValue = 0;
    // Tests only: draws handed out before the generator's own, in order.
    const float* scripted = nullptr;
    std::size_t scriptedCount = 0;
    std::size_t scriptedNext = 0;
};
float rnd(Runtime& rt);
// Reseeds from a clock reading (or the fixed seed).
void randomize(Runtime& rt, float clockReading);
void seedRandom(RandomState& random, std::uint32_t seed);

// --- sequential text files ------------------------------------------------------
// One channel. Output goes to a new file beside the target and replaces it only at
// close, once written, flushed and closed whole, so a failed save leaves the old file.
// Failures record classic error numbers: 53 file not found, 75 path/file access
// error, 61 disk full, 52 bad file number (no file open).
enum class FileStep : std::uint8_t { open, writeLine, flush, close, rename, none };
struct FileState {
    std::FILE* handle = nullptr;
    bool writing = false;
    bool failed = false;  // a step of the current output file failed
    std::string targetPath;
    std::string tempPath;
    // Fault injection for tests: fail the n-th occurrence (from 1) of a step.
    FileStep failStep = FileStep::none;
    int failOccurrence = 0;
    int stepCounter = 0;
};
// A whole input file (key scripts, demos): only a plain file of at most maxBytes, so a
// device or a pipe named by mistake can neither block nor fill the memory. False with the
// reason in why.
bool readPlainFile(const std::string& path, std::uintmax_t maxBytes, std::string& text, std::string& why);

bool openForInput(Runtime& rt, const std::string& path);
bool openForOutput(Runtime& rt, const std::string& path);
// Reads one line without its CR LF (LF alone also ends a line). False at end of file.
// A longer line keeps its first kMaxLineLength characters; the rest is read and dropped.
constexpr std::size_t kMaxLineLength = 4096;
bool readLine(Runtime& rt, std::string& line);
bool atEndOfFile(Runtime& rt);
void writeLine(Runtime& rt, std::string_view text);  // adds CR LF
// Closes the file; for output, flushes, closes and renames over the target. Returns
// false (and records the error) when any step of the output failed.
bool closeFile(Runtime& rt);

}  // namespace platform
