// Demos: a whole session's seeds, clock readings and key reads, recorded or replayed.
// The services call the three hooks; with no demo attached they pass the live value
// through. The program is deterministic given those three streams, so each stream is
// kept in order on its own, run-length coded.
//
// File format (plain text, one record a line):
//   zarn3d-demo 1                 magic and version
//   start-time S                  wall clock at the start, seconds since midnight
//   fine-clock 0|1
//   scores A B C D E              the high-score table the session started from
//   s N                           a reseed of the random numbers with seed N
//   c V [xN]                      a clock reading V (N equal readings in a row)
//   k KEY [xN]                    a key read: '-' for none, else two hex digits per byte
//                                 ("20" is the space bar, "0048" the Up arrow)
//   end [exit N]                  the session ended by itself, or was ended by the host
//                                 with status N (window closed, scripted quit)
// A damaged, truncated or newer demo is refused with FILE:LINE: reason before anything runs.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <deque>
#include <string_view>

#include "platform/clock.hpp"
#include "platform/files.hpp"
#include "platform/key.hpp"

namespace platform {

struct Runtime;
class Host;

constexpr int kDemoVersion = 1;
// The longest run of one value a demo may hold: more readings than 30 years of a thousand
// a second, so any real session fits, and a count that large is plainly damage.
constexpr std::uint64_t kMaxDemoRun = 1000000000000ull;

struct Demo {
    enum class Mode { record, replay } mode = Mode::record;

    std::string path;
    double startTime = kDefaultStartSeconds;
    bool fineClock = false;
    std::array<std::int32_t, 5> scores{};

    // Recording: runs held open until a different value arrives; written as they close.
    OutputStream stream;
    std::FILE* out = nullptr;  // stream.file while recording
    bool writeFailed = false;
    float clockValue = 0.0f;
    std::uint64_t clockRun = 0;
    Key keyValue;
    std::uint64_t keyRun = 0;

    // Replay: the three streams, parsed whole before the run starts (in blocks, so a long
    // demo never needs one large piece of memory or a copy while it grows).
    struct ClockRun { float value; std::uint64_t count; };
    struct KeyRun { Key value; std::uint64_t count; };
    std::deque<ClockRun> clocks;
    std::deque<KeyRun> keys;
    std::deque<std::uint32_t> seeds;
    std::size_t clockAt = 0, keyAt = 0, seedAt = 0;
    std::uint64_t clockUsed = 0, keyUsed = 0;
    float lastClock = 0.0f;
    bool endedByExit = false;  // the recording ended with the host's exit
    int exitStatus = 0;
    // A replay may be recorded again (a windowed replay into a new demo): every value it
    // hands out is passed on to this recording.
    Demo* recordTo = nullptr;
};

// Thrown when a replay runs past the end of its recording (the program changed).
struct DemoExhausted {};

// Recording: opens the file and writes the header. False (and a message) on failure.
bool startRecording(Demo& demo, const std::string& path, double startTime, bool fineClock,
                    const std::int32_t (&scores)[5], std::string& error);
// Writes the runs still open and the end line (exitStatus < 0: the session ended by
// itself); closes the file. False when writing failed.
bool finishRecording(Demo& demo, int exitStatus);

// Replay: parses a demo from text. False with error "FILE:LINE: reason".
bool parseDemo(std::string_view text, const std::string& fileName, Demo& demo, std::string& error);
// Reads the file line by line (a plain file of at most 256 MiB).
bool loadDemo(const std::string& path, Demo& demo, std::string& error);

float demoClock(Runtime& rt, float live);
Key demoKey(Runtime& rt, Key live);
std::uint32_t demoSeed(Runtime& rt, std::uint32_t live);

}  // namespace platform
