// The command line: parsing into Options, and applying them to a fresh game.
// Parsing is a pure function so tests can call it; main prints what it returns.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/host_headless.hpp"
#include "platform/window_options.hpp"
#include "screens/screens.hpp"

namespace app {

struct Game;

struct Options {
    // Host choice and the headless host's settings.
    bool headless = false;
    std::string keysFile;                 // --keys; empty: no script
    std::optional<double> startTime;      // seconds since midnight; headless default noon
    double step = 0.001;                  // headless: virtual seconds per key read
    double maxTime = 3600.0;              // headless: virtual time limit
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
    bool mute = false;
    int volume = 35;                      // 0..100
    // The window.
    bool fullscreen = false;
    platform::ScaleFilter filter = platform::ScaleFilter::sharp;
    platform::AspectMode aspect = platform::AspectMode::classic;
    int fpsLimit = platform::kDefaultFpsLimit;  // 0: unthrottled; the page: the display's rate
    platform::ViewMode view = platform::ViewMode::sbs;  // the picture shown (headless: by frame)
    int windowWidth = 0;                  // 0: the window's default size
    int windowHeight = 0;
    // Settings kept between runs.
    std::string configFile;               // --config; empty: the user's settings file
    bool keepTuning = false;              // keep the stereo tuning for the next run
    bool resetTuning = false;             // --reset-tuning: this run starts from the preset
    bool pauseOnFocusLoss = true;         // --no-focus-pause turns it off
    bool calmFlashing = true;             // calm_flashing: screens waiting for a key change 3 times a second at most
    // Informational.
    bool help = false;
    bool version = false;
};

struct ParseResult {
    Options options;
    int status = 0;       // 0: parsed; 2: bad command line
    std::string error;    // one line, without the program name, when status is 2
    bool ok() const { return status == 0; }
};

// args excludes the program name. Later options override earlier ones, and all of them
// override the start values (the settings file's).
ParseResult parseOptions(std::span<const std::string_view> args, const Options& start = Options{});
ParseResult parseOptions(int argc, const char* const* argv);

// Sets one value as the command-line option `name` (such as "--volume") would. Returns
// "" or the reason the value is bad; an unknown name or an option without a value is a
// programming error reported the same way.
std::string setOptionValue(Options& options, std::string_view name, std::string_view value);

// The usage text (several lines, each ended by a newline).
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
