// Demos: a whole session's seeds, clock readings and key reads, recorded or replayed.
// The services call the three hooks; with no demo attached they pass the live value
// through. The program is deterministic given those three streams, so each stream is
// kept in order on its own, run-length coded.
//
// File format (plain text, one record a line):
//   zarn3d-demo 2                 magic and version
//   start-time S                  wall clock at the start, seconds since midnight
//   fine-clock 0|1
//   scores A B C D E              the high-score table the session started from
//   random N                      the random numbers' state the session started from
//                                 (version 2; a version 1 demo started from the default)
//   s N                           a reseed of the random numbers with seed N
//   c V [xN]                      a clock reading V (N equal readings in a row)
//   k KEY [xN]                    a key read: '-' for none, else two hex digits per byte
//                                 ("20" is the space bar, "0048" the Up arrow)
//   end [exit N]                  the session ended by itself, or was ended by the host
//                                 with status N (window closed, scripted quit)
// A damaged, truncated or newer demo is refused with FILE:LINE: reason before anything runs.
// A replay then reads each stream from the file as it is used, through a fixed buffer of its
// own, so its memory does not grow with the demo.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <memory>
#include <string_view>

#include "machine/clock.hpp"
#include "files/files.hpp"
#include "machine/key.hpp"
#include "machine/result.hpp"

namespace platform {

// The score table's length: a demo holds the table its run started from.
constexpr int kScoreEntries = 5;

struct Runtime;
class Host;

constexpr int kDemoVersion = 2;
// The longest run of one value a demo may hold: more readings than 30 years of a thousand
// a second, so any real session fits, and a count that large is plainly damage.
constexpr std::uint64_t kMaxDemoRun = 1000000000000ull;

enum class DemoStream : std::uint8_t { clock, key, seed };
// The value a replay's stream hands out next, and how many times in a row.
struct DemoRun {
    float clock = 0.0f;
    Key key;
    std::uint32_t seed = 0;
    std::uint64_t left = 0;
};

struct Demo {
    enum class Mode { record, replay } mode = Mode::record;

    std::string path;
    double startTime = kDefaultStartSeconds;
    bool fineClock = false;
    std::array<std::int32_t, kScoreEntries> scores{};
    bool hasRandomState = false;     // false: a version 1 demo, started from the default state
    std::uint32_t randomState = 0;   // the generator's seed at the start

    // Recording: runs held open until a different value arrives; written as they close.
    OutputStream stream;
    std::FILE* out = nullptr;  // stream.file while recording
    bool writeFailed = false;
    float clockValue = 0.0f;
    std::uint64_t clockRun = 0;
    Key keyValue;
    std::uint64_t keyRun = 0;

    // Replay: the three streams, each read from the demo as it is used.
    struct Streams;
    std::shared_ptr<Streams> streams;
    std::string text;  // a demo parsed from text: the streams read this copy
    float lastClock = 0.0f;
    bool clockSeen = false;    // a clock reading was recorded or replayed
    bool endedByExit = false;  // the recording ended with the host's exit
    int exitStatus = 0;
    // A replay may be recorded again (a windowed replay into a new demo), and a recording
    // kept in a second one (a file's and the memory's): every value it hands out or records is
    // passed on to this recording.
    Demo* recordTo = nullptr;
    // Recording into memory: a buffer taken whole at the start.
    std::unique_ptr<char[]> memory;
    std::size_t memorySize = 0;
};

// Thrown when a replay runs past the end of its recording (the program changed).
struct DemoExhausted {};

// Recording: opens the file and writes the header. Fails with the message to show.
Status startRecording(Demo& demo, const std::string& path, double startTime, bool fineClock,
                      const std::int32_t (&scores)[kScoreEntries], std::uint32_t randomState);
// Writes the runs still open and the end line (exitStatus < 0: the session ended by
// itself); closes the file. False when writing failed.
bool finishRecording(Demo& demo, int exitStatus);

// Recording into memory of at most capacity bytes, taken once at the start so that recording
// allocates nothing; a session that outgrows it leaves writeFailed set.
Status startRecordingInMemory(Demo& demo, std::size_t capacity, double startTime, bool fineClock,
                              const std::int32_t (&scores)[kScoreEntries], std::uint32_t randomState);
// What a recording in memory holds so far, as a whole demo: the runs still open and an end
// line added. Empty when the recording outgrew its buffer.
std::string recordedText(const Demo& demo);

// Replay: parses a demo from text. Fails with "FILE:LINE: reason".
Status parseDemo(std::string_view text, const std::string& fileName, Demo& demo);
// Checks the file line by line (a plain file of at most 256 MiB) and keeps it open for the
// replay's streams.
Status loadDemo(const std::string& path, Demo& demo);
// True when every stream of a replay has been used to its end.
bool demoUsedUp(const Demo& demo);
// A replay's stream: the run it hands out next (false when the stream has ended), and the
// rest of that run skipped. For checks and tools; the run itself uses the three hooks.
bool demoPeek(const Demo& demo, DemoStream stream, DemoRun& run);
void demoSkipRun(Demo& demo, DemoStream stream);

float demoClock(Runtime& rt, float live);
Key demoKey(Runtime& rt, Key live);
std::uint32_t demoSeed(Runtime& rt, std::uint32_t live);

}  // namespace platform
