// The command line: parsing into Options, and applying them to a fresh game.
// Parsing is a pure function so tests can call it; main prints what it returns.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "ports/headless/host_headless.hpp"
#include "shell/window_options.hpp"
#include "machine/result.hpp"
#include "screens/screens.hpp"

namespace app {

struct Game;

struct Options {
    // Host choice and the headless host's settings.
    bool headless = false;
    std::string keysFile;                 // --keys; empty: no script
    std::optional<double> startTime;      // seconds since midnight; headless default noon
    double step = platform::kDefaultStep;        // headless: virtual seconds per key read
    double maxTime = platform::kDefaultMaxTime;  // headless: virtual time limit
    std::string wavFile;                  // headless: music as heard; empty: none
    // Both hosts.
    std::string scoresFile{screens::kDefaultScoreFile};  // the run puts it in the data folder
    bool scoresGiven = false;             // --scores was on the command line
    // Demos.
    std::string recordFile;               // --record: write a demo of the session
    std::string replayFile;               // --replay: play a demo back
    bool benchmark = false;               // headless replay as fast as possible, with its rate
    std::optional<std::uint32_t> seed;    // 0..2^24-1; every reseed uses it
    bool fineClock = false;
    // Playing for a leaderboard, and watching runs.
    std::string leaderboard;              // the board's address; empty: off
    std::string playerName;               // the name runs are entered with
    std::string boardSession;             // --session: a session taken beforehand (headless)
    std::string watch;                    // --watch: a demo file or a run's address on a board
    // --headset: the headset menu and its notes skipped for this one (none: the menu asks).
    screens::HeadsetKind headset = screens::HeadsetKind::none;
    // The window (and what the headless host shares of it: sound, view mode, key bindings).
    platform::WindowOptions window;
    // Settings kept between runs.
    std::string configFile;               // --config; empty: the user's settings file
    bool resetTuning = false;             // --reset-tuning: this run starts from the preset
    // Informational.
    bool help = false;
    bool version = false;
};

// args excludes the program name. Later options override earlier ones, and all of them
// override the start values (the settings file's). Fails with one line without the program
// name (the run then exits with status 2).
platform::Result<Options> parseOptions(std::span<const std::string_view> args, const Options& start = Options{});
platform::Result<Options> parseOptions(int argc, const char* const* argv);

// A page's command line (the ?args= of its address), checked before anything runs: fails,
// naming the first option a page may not give (a file, a headless run) and those it may.
// What is not an option is left to parseOptions.
platform::Status checkPageOptions(std::span<const std::string_view> args);

// The usage text, from the settings table (several lines, each ended by a newline).
std::string usageText();
// "zarn3d " and the version, ended by a newline
std::string versionText();

// Applies the run-wide settings to a fresh game: clock start and fineness, fixed seed,
// score file. wallClockStart is the real time of day, used when no start time was given
// and the run is windowed.
void applyOptions(const Options& options, Game& g, double wallClockStart);

platform::WindowOptions windowOptions(const Options& options);
// The headless host's settings; the script's events are added by the caller.
platform::HeadlessOptions headlessOptions(const Options& options);

}  // namespace app
