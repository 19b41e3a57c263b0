// The run-time layer as one object: the screen model, keys, music, clock, random
// numbers, files and the error trap. Its host steps the game from key read to key read.
#pragma once

#include <cstdint>

#include "machine/clock.hpp"
#include "files/files.hpp"
#include "machine/keys.hpp"
#include "machine/music.hpp"
#include "machine/random.hpp"
#include "machine/screen.hpp"

namespace platform {

struct Demo;

// Classic error numbers the services record.
namespace err {
constexpr std::int16_t illegalFunctionCall = 5;
constexpr std::int16_t overflow = 6;
constexpr std::int16_t badFileNumber = 52;
constexpr std::int16_t fileNotFound = 53;
constexpr std::int16_t badFileMode = 54;  // reading an output file or writing an input one
constexpr std::int16_t diskFull = 61;
constexpr std::int16_t pathFileAccess = 75;
}  // namespace err

struct Runtime {
    Screen screen;
    KeyBuffer keys;
    MusicQueue music;
    ClockState clock;
    RandomState random;
    FileState files;
    // The error trap: a failing service skips its statement and stores its number here.
    std::int16_t errorFlag = 0;
    TimeSource* time = nullptr;  // null: no time passes (unit tests without a clock)
    KeyReadPoint keyRead;        // where the game waits for its host
    Demo* demo = nullptr;   // recording or replaying, when set
};

// Records a failure in the trap. Never throws, never stops the program.
inline void trap(Runtime& rt, std::int16_t errorNumber) { rt.errorFlag = errorNumber; }

}  // namespace platform
