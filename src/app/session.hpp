// One session of the program: the command line read, the host chosen, a demo recorded or
// replayed, the run, the replay's verdict and the exit status.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/board_play.hpp"
#include "app/settings.hpp"
#include "host/host_core.hpp"
#include "shell/window_options.hpp"
#include "machine/result.hpp"

namespace app {


// Exit statuses of a session.
namespace status {
constexpr int ok = 0;            // the program ended by itself, or a scripted quit
constexpr int startFailed = 1;   // no display, a start-up failure, or an output not written whole
constexpr int badInput = 2;      // bad command line, key script or demo
constexpr int timeLimit = 3;     // the headless virtual time limit was reached
constexpr int replayDiffers = 4; // a replay that does not match its demo
}  // namespace status

// What a session needs from outside the program: where its text goes, the time of day,
// and the window host when the build has one.
struct SessionIo {
    std::FILE* out = stdout;
    std::FILE* err = stderr;
    // Local time of day in seconds, for the clock of a windowed run without --start-time.
    double wallClockStart = 0.0;
    // Opens the window host; null when the build has none. It returns null (after saying
    // why on stderr) when no display can be opened.
    std::unique_ptr<platform::HostPort> (*makeWindowHost)(const platform::WindowOptions&) = nullptr;
    // Called with the exit status when a session run by a host with its own loop (the page)
    // ends after runCommandLine has returned.
    void (*ended)(int status) = nullptr;
    // What a settings file the program cannot use becomes.
    UnusableSettings unusableSettings = UnusableSettings::kept;
    // The window port's frame-rate cap when the settings give none (the page's: the display's).
    int defaultFpsLimit = platform::kDefaultFpsLimit;
    // The window host asks a first run how the player will watch (a page asks on its cover).
    bool asksHowToWatch = false;
    // Plays a run for a leaderboard (the leaderboard setting); null when the build has no
    // client for one.
    BoardMaker makeBoard = nullptr;
    // A run's demo from a board's address, for --watch; null when the build has no client.
    platform::Result<std::string> (*fetchRun)(const std::string& address, std::size_t maxBytes) = nullptr;
};

// The status runCommandLine returns while a host with its own loop goes on with the run.
inline constexpr int kStillRunning = -1;

// The whole program from its command line (argv[0] the program's name) and settings
// file: help and version, or a session. Returns the exit status.
int runCommandLine(int argc, const char* const* argv, SessionIo& io);

// Runs a session with options read and the settings files they name; returns its exit
// status (or kStillRunning, then io.ended gets it).
int runSession(const Options& options, RunFiles& files, SessionIo& io);

// The local time of day in seconds since midnight (noon when it cannot be read).
double wallClockSecondsSinceMidnight();

// A demo replayed in this process on the headless host, as --headless --replay plays it, for
// a program that checks the runs it is sent: each game's result, within bounds the caller
// sets. Runs on the calling thread; replays on several threads at once are independent.
struct ReplayBounds {
    double maxSeconds = 3600.0;         // of the demo's clock
    std::uint64_t maxFrames = 4000000;  // frames drawn
    double maxWallSeconds = 30.0;       // real time the replay may take
    std::uint64_t stopAfterGames = 0;   // stop once this many games are over; 0: play to the end
};
struct ReplayedGame {
    float score = 0.0f;
    float kills = 0.0f;
    float seconds = 0.0f;     // the game's clock from its first frame to its game over
    std::uint32_t seed = 0;   // the seed it was set up with
};
struct ReplayedRun {
    std::vector<ReplayedGame> games;  // at most RunRecord::kMaxGames
    std::uint64_t gamesPlayed = 0;
    std::uint64_t frames = 0;
};
enum class ReplayRefusal {
    notADemo,        // not a demo's text at all
    unknownVersion,  // a demo of a version this program does not read
    damaged,         // a demo whose records do not parse
    overBounds,      // the replay passed one of its bounds
};
struct ReplayFailure {
    std::string reason;
    ReplayRefusal refusal = ReplayRefusal::damaged;
};
platform::Result<ReplayedRun, ReplayFailure> replayDemoText(std::string_view text, const ReplayBounds& bounds);

}  // namespace app
