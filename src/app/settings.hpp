// Settings kept between runs: the settings file (plain `key = value` lines with `#`
// comments, its keys those of the settings table), the stereo tuning kept per
// headset preset, and where the score file lives by default.
// The text functions are host-independent and pure, for every host and the tests; the run
// functions read and write the user's files at the start and the end of a run.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/options.hpp"
#include "app/settings_table.hpp"
#include "camera/stereo.hpp"
#include "machine/result.hpp"

namespace platform { class HostCore; class TextWriter; }

namespace app {

struct Game;

constexpr std::string_view kSettingsFileName = "zarn3d.conf";
constexpr std::string_view kTuningFileName = "tuning.conf";

// --- the text -----------------------------------------------------------------------
struct SettingsEntry {
    std::string key;
    std::string value;
    int line = 0;  // from 1
};

struct SettingsText {
    std::vector<SettingsEntry> entries;  // in file order; a later line overrides an earlier one
    // "FILE:LINE: reason" for each line that is not key = value (passed over: the entries
    // hold the others); error is the first of them.
    std::vector<std::string> skipped;
    std::string error;
    bool ok() const { return error.empty(); }
};

// Each line is blank, a comment (first non-blank character '#'), or `key = value`, where
// the key is lower-case letters, digits, '_' and '.', and the value runs to the end of the
// line or to a '#' that starts a comment; blanks around both are dropped. CR LF or LF.
SettingsText parseSettingsText(std::string_view text, std::string_view fileName);

// Whether the bytes can be a settings file at all: no NUL byte and no UTF-16 byte-order mark.
bool isTextFile(std::string_view bytes);

// The settings-file key nearest to an unknown one (a letter or two off, two swapped); empty
// when none is near.
std::string_view nearestSettingKey(std::string_view key);

// The text with key's value set: on the last line that sets the key (its comment kept),
// else on a `key = value` line added at the end. Every other line stays as it was.
std::string withSetting(std::string_view text, std::string_view key, std::string_view value);

// The text without the lines that set key (the setting back to its default); every other
// line stays as it was.
std::string withoutSetting(std::string_view text, std::string_view key);

// Applies the entries in order onto options. A bad value, a refused key binding or an
// unknown key is passed over with one warning "FILE:LINE: reason (ignored)" (a near key
// named); the other entries still apply.
void applySettings(const SettingsText& settings, std::string_view fileName, Options& options,
                   std::vector<std::string>& warnings);

// The settings a host key changes (the table's hostChanges), with the values to write for
// them: those of `end` that differ from `start`, as the file writes them.
std::vector<std::pair<std::string, std::string>> changedSettings(const platform::WindowOptions& start,
                                                                 const platform::WindowOptions& end);

// --- kept stereo tuning ---------------------------------------------------------------
using KeptTuning = std::array<std::optional<camera::Tuning>, camera::kPresetCount>;

// Reads `PRESET.KEY = value` entries (zoom, spacing, balance, picture_x, picture_y,
// text_shift; a key left out keeps the preset's value). A preset with a bad or unknown
// entry is left out whole, with a warning.
KeptTuning parseKeptTuning(const SettingsText& settings, std::string_view fileName, std::vector<std::string>& warnings);
// The text with one preset's tuning set, every other line kept.
std::string withKeptTuning(std::string_view text, int preset, const camera::Tuning& tuning);

// --- a run ------------------------------------------------------------------------------
// The user's files a run reads at its start and may write at its end.
struct RunFiles {
    std::string settingsPath;  // "" when there is no --config and no user folder
    std::string tuningPath;    // "" when there is no user folder
    platform::WindowOptions windowAtStart;
    // No settings file was there at the start (an empty one is a player's who has been here).
    bool firstRun = false;
    // What the window shows for a while at the start about the settings file's lines that
    // were passed over; empty when none was.
    std::string settingsNotice;
    // Where the write-backs go away from the game's thread; none: written at once.
    platform::TextWriter* writer = nullptr;
};

// What a settings file the program cannot use becomes.
enum class UnusableSettings : std::uint8_t {
    kept,      // left as it is and not written to in this run (a desktop's file is its user's)
    setAside,  // copied to FILE.bad and started afresh (a page's storage, the program's alone)
};

// The command line over the settings file: the command line is parsed alone first (so
// --help works whatever the file holds), then the file it names (--config) or, in a
// windowed run, the user's is read and the command line parsed again over the file's
// values (starting from the port's frame-rate cap). Also points the score file at the user's data folder unless --scores is given.
// Fails (with the line to show and the usage) only for a bad command line: what the
// settings file holds never stops a run; its problems go to standard error, one line each.
platform::Result<Options> parseRunOptions(int argc, const char* const* argv, RunFiles& files,
                                          UnusableSettings unusable = UnusableSettings::kept,
                                          int defaultFpsLimit = platform::kDefaultFpsLimit);

// Whether the kept tuning is used by this run: asked for, and the run neither records nor
// replays a demo (a demo must replay as recorded, from the preset).
bool keepsTuning(const Options& options);

// Before the run: loads the kept tuning into the game when it is used and not reset.
void loadKeptTuning(const Options& options, const RunFiles& files, Game& g);
// Writes back the settings the player changed with host keys since the run began (or since
// this was last called), and takes what was written as the new start. A failure is
// reported in one line on standard error.
void saveHostSettings(RunFiles& files, const platform::HostCore& host);
// After the run: writes back the settings the player changed with host keys, and the
// tuning reached when it is kept. Failures are reported in one line each on standard error.
void saveAtExit(const Options& options, RunFiles& files, const platform::HostCore* host, const Game& g);

}  // namespace app
