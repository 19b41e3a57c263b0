// Settings kept between runs: the settings file (plain `key = value` lines with `#`
// comments, its keys those of the settings table), the stereo tuning kept per
// headset preset, and where the score file lives by default.
// The text functions are host-independent and pure, for every host and the tests; the run
// functions read and write the user's files at the start and the end of a run.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/options.hpp"
#include "app/settings_table.hpp"
#include "camera/stereo.hpp"
#include "platform/machine/result.hpp"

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
    std::string error;                   // "FILE:LINE: reason" for a line that is not key = value
    bool ok() const { return error.empty(); }
};

// Each line is blank, a comment (first non-blank character '#'), or `key = value`, where
// the key is lower-case letters, digits, '_' and '.', and the value runs to the end of the
// line or to a '#' that starts a comment; blanks around both are dropped. CR LF or LF.
SettingsText parseSettingsText(std::string_view text, std::string_view fileName);

// The text with key's value set: on the last line that sets the key (its comment kept),
// else on a `key = value` line added at the end. Every other line stays as it was.
std::string withSetting(std::string_view text, std::string_view key, std::string_view value);

// Applies the entries in order onto options. Fails with "FILE:LINE: reason" for the first
// bad value. An unknown key adds one warning line "FILE:LINE: ..." and is ignored.
platform::Status applySettings(const SettingsText& settings, std::string_view fileName, Options& options,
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
    // Where the write-backs go away from the game's thread; none: written at once.
    platform::TextWriter* writer = nullptr;
};

// Why a run is refused before it starts (it exits with status 2).
struct ParseFailure {
    std::string reason;           // one line, without the program name
    bool inSettingsFile = false;  // the settings file's: "FILE:LINE: reason" or "FILE: reason"
    bool headless = false;        // the command line asks for a headless run (inSettingsFile only)
};

// The command line over the settings file: the command line is parsed alone first (so
// --help works whatever the file holds), then the file it names (--config) or, in a
// windowed run, the user's is read and the command line parsed again over the file's values. Also points the score
// file at the user's data folder unless --scores is given. Warnings go to standard error.
platform::Result<Options, ParseFailure> parseRunOptions(int argc, const char* const* argv, RunFiles& files);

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
