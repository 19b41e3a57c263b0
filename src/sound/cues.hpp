// The sound cues: the eight fixed music strings and the events' way to start them.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace platform { struct Runtime; struct MusicQueue; }

namespace sound {

enum class Cue : std::uint8_t {
    shotCue, explosionCue, spawnRateCue, extraLifeCue, fasterEnemiesCue, jingleA, jingleB, jingleC
};

std::string_view cueString(Cue cue);

// A record of the cues started, for tests and the demo summary; fixed size, no allocation.
struct CueLog {
    static constexpr std::size_t kCapacity = 64;
    std::array<Cue, kCapacity> recent{};
    std::uint64_t total = 0;  // cues started in the run; recent[i % kCapacity] holds cue i
};

// Where a jingle is started. The effects of a game's first seconds wait for the jingle that
// opens it; nothing waits for the pause's jingle.
enum class JingleFor : std::uint8_t { opening, pause };

// Where cues go: the music queue (a string it cannot play records error 5 in the trap) and
// the log of what was started.
struct CueSink {
    platform::MusicQueue& music;
    std::int16_t& errorFlag;
    CueLog& log;
};
CueSink cueSinkOf(platform::Runtime& rt, CueLog& log);

// Starts the cue in the background. A cue that could not start within half a second of now
// (platform::kMaxCueDelaySeconds) is not heard, but counts as started all the same.
void playCue(CueSink sink, Cue cue);
// One of the three jingles, chosen by a draw r in [0, 1): k = floor(r * 3).
Cue jingleOf(float draw);
// Starts that jingle where it is used (the opening's holds the effects behind it).
void playJingle(CueSink sink, Cue jingle, JingleFor use);

}  // namespace sound
