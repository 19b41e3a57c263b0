// Command-line parsing and the usage text, both from the settings table.
#include "app/options.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "app/game.hpp"
#include "app/settings_table.hpp"
#include "machine/clock.hpp"
#include "machine/compat.hpp"
#include "files/files.hpp"
#include "app/version.hpp"

namespace app {

namespace {

// Where the help starts in a usage line; a longer name is followed by two blanks, so the
// name and its help stay apart for a reader and for help2man.
constexpr std::size_t kHelpColumn = 36;

}  // namespace

// Works on a copy of the start values: each argument is looked up in the settings table and its
// entry's set function writes into the copy. The first bad argument returns at once. The checks on
// combinations come after the loop, so the order of the options does not matter to them. They are
// skipped for help and version, which are thus answered even beside an incomplete combination; a
// bad argument still fails there.
platform::Result<Options> parseOptions(std::span<const std::string_view> args, const Options& start) {
    Options o = start;
    // Set from arguments alone: a value that was already in the start options does not trigger the
    // headless check below.
    std::string_view headlessOnlyGiven;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string_view arg = args[i];
        std::string_view value;
        bool inlineValue = false;
        // Splits at the first equals sign, so --keys=a=b gives the option --keys and the value
        // a=b. With --keys= the value is empty but still counts as given, which is why inlineValue
        // is kept apart from the value.
        if (const std::size_t eq = arg.find('='); arg.starts_with("--") && eq != std::string_view::npos) {
            value = arg.substr(eq + 1);
            arg = arg.substr(0, eq);
            inlineValue = true;
        }
        const Setting* entry = findOption(arg);
        if (!entry) {
            if (arg.starts_with("-")) return platform::failure("unknown option '" + platform::shownBytes(arg) + "'");
            return platform::failure("unexpected argument '" + platform::shownBytes(arg) + "'");
        }
        const bool takesValue = !entry->valueName.empty();
        if (takesValue && !inlineValue) {
            // A separate value may start with one dash, such as -5, but not with two: that is
            // taken as the next option, so the value counts as missing. A value that does start
            // with two dashes has to be joined with an equals sign.
            if (i + 1 >= args.size() || args[i + 1].starts_with("--")) {
                return platform::failure(std::string(arg) + " needs a value (" + entry->valueName + ")");
            }
            // Steps past the value too, or the next round would parse it as an argument of its
            // own.
            value = args[++i];
        } else if (!takesValue && inlineValue) {
            return platform::failure(std::string(arg) + " takes no value");
        }
        // A flag stores the text its table entry holds, so an option can switch a setting off as
        // well as on, through the same set function.
        if (!takesValue) value = entry->flagValue;
        if (const platform::Status set = entry->set(*entry, o, value); !set.ok())
            return platform::failure(std::string(arg) + ": " + set.reason());
        if (entry->headlessOnly) headlessOnlyGiven = entry->option;
    }
    if (!o.help && !o.version && !o.headless && !headlessOnlyGiven.empty()) {
        return platform::failure(std::string(headlessOnlyGiven) + " is for headless runs (add --headless)");
    }
    if (!o.help && !o.version && o.benchmark && o.replayFile.empty())
        return platform::failure("--benchmark needs --replay FILE");
    // A demo starts at the headset menu: its keys hold the choice.
    if (!o.help && !o.version && o.headset != screens::HeadsetKind::none && !(o.recordFile.empty() && o.replayFile.empty()))
        return platform::failure("--headset excludes --record and --replay: a demo holds the headset menu's choice");
    if (!o.help && !o.version && !o.replayFile.empty() && !o.keysFile.empty())
        return platform::failure("--keys and --replay exclude each other: a demo brings its own keys");
    if (!o.help && !o.version && !o.watch.empty() && o.headless)
        return platform::failure("--watch is for the window; a headless run replays with --replay");
    if (!o.help && !o.version && !o.watch.empty() && !o.replayFile.empty())
        return platform::failure("--watch and --replay exclude each other");
    if (!o.help && !o.version && !o.boardSession.empty() && o.leaderboard.empty())
        return platform::failure("--session needs --leaderboard URL");
    // Tests whether a seed is present, not its value, so a seed of 0 counts as given.
    if (!o.help && !o.version && !o.boardSession.empty() && !o.seed)
        return platform::failure("--session needs --seed N, the session's seed");
    if (!o.help && !o.version && o.headless && !o.leaderboard.empty() && o.playerName.empty())
        return platform::failure("--leaderboard needs --player-name NAME in a headless run");
    // Only headless runs are refused here. In a window the pair passes, and startBoard later
    // reports that the replay is not entered and plays it without a board.
    if (!o.help && !o.version && o.headless && !o.leaderboard.empty() && !o.replayFile.empty())
        return platform::failure("--leaderboard and --replay exclude each other: a replay is not a new run");
    return o;
}

// Starts from default options, so no settings file values take part. An argc of 0 or 1 gives an
// empty list and returns those defaults.
platform::Result<Options> parseOptions(int argc, const char* const* argv) {
    std::vector<std::string_view> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    return parseOptions(std::span<const std::string_view>(args));
}

platform::Status checkPageOptions(std::span<const std::string_view> args) {
    for (const std::string_view arg : args) {
        // Values given as separate arguments are passed over here, as they do not start with a
        // dash.
        if (!arg.starts_with("-")) continue;
        // Without an equals sign find returns npos, and substr then takes the whole argument.
        const Setting* entry = findOption(arg.substr(0, arg.find('=')));
        if (!entry || givenInPage(*entry)) continue;
        std::string allowed;
        for (const Setting& s : settingsTable()) {
            if (givenInPage(s) && !s.hidden) allowed += (allowed.empty() ? "" : ", ") + s.option;
        }
        return platform::failure(entry->option + " cannot come from the page's address (it may give " + allowed + ")");
    }
    return {};
}

std::string usageText() {
    const Options defaults;
    // "  LEFT" padded to the help's column, then the help.
    auto line = [](std::string left, const std::string& help) {
        left.insert(0, "  ");
        // The length already includes the indent. A left part of 10 characters becomes 12 and is
        // padded to 36; one of 40 becomes 42 and is padded to 44, which keeps the two blanks.
        left.resize(std::max(left.size() + 2, kHelpColumn), ' ');
        return left + help + '\n';
    };
    // The note in brackets, else the default value.
    auto shownDefault = [&defaults](const Setting& entry) {
        if (!entry.note.empty()) return " (" + entry.note + ")";
        if (entry.get) return " (default " + entry.get(entry, defaults) + ")";
        return std::string();
    };
    std::string s = "usage: zarn3d [options]\n";
    for (const Setting& entry : settingsTable()) {
        if (entry.option.empty() || entry.hidden) continue;
        std::string left = entry.option;
        if (!entry.valueName.empty()) left += ' ' + entry.valueName;
        // Flags show neither note nor default in this list; their line among the settings file
        // keys below does.
        s += line(left, entry.help + (entry.kind == SettingKind::flag ? std::string() : shownDefault(entry)));
    }
    s += "settings file keys, one 'key = value' a line (the command line wins):\n";
    bool keysListed = false;
    // Hidden entries are not skipped in this pass: hiding affects the option list only.
    for (const Setting& entry : settingsTable()) {
        if (entry.key.empty()) continue;
        if (entry.kind == SettingKind::keys) {
            // The bindings share one line.
            if (keysListed) continue;
            keysListed = true;
            std::string actions;
            for (const platform::ActionInfo& a : platform::kActions) actions += ' ' + std::string(a.name);
            s += line("keys.ACTION = KEY, ...", "the keys for an action, instead of its own:" + actions);
            continue;
        }
        const std::string value = entry.kind == SettingKind::flag ? "true|false" : entry.valueName;
        std::string help = entry.help;
        // A key that also has an option points to it instead of repeating the help. Where the
        // option switches the setting off, the text reads "false: as" and the option, since
        // writing false in the file does what the option does.
        if (!entry.option.empty()) help = (entry.flagValue == "false" ? "false: as " : "as ") + entry.option;
        s += line(entry.key + " = " + value, help + shownDefault(entry));
    }
    return s;
}

std::string versionText() {
    std::string s = "zarn3d ";
    s.append(platform::kVersion);
    s += '\n';
    return s;
}

void applyOptions(const Options& options, Game& g, double wallClockStart) {
    platform::Runtime& rt = g.rt;
    // A given time wins; otherwise a headless run takes the fixed default, so its start does not
    // depend on the time of day. For a replay, startFromDemo runs afterwards and overwrites the
    // clock.
    if (options.startTime) {
        rt.clock.startSecondsSinceMidnight = *options.startTime;
    } else {
        rt.clock.startSecondsSinceMidnight = options.headless ? platform::kDefaultStartSeconds : wallClockStart;
    }
    rt.clock.fine = options.fineClock;
    // The fixed seed is kept for later reseeds, and the generator is also seeded now, so numbers
    // drawn before any reseed follow from it too.
    if (options.seed) {
        rt.random.fixedSeed = true;
        rt.random.fixedSeedValue = *options.seed;
        platform::seedRandom(rt.random, *options.seed);
    }
    g.givenHeadset = options.headset;
    g.scores.path = options.scoresFile;
    // The default file's folder is the program's own: made when first saving into it.
    g.scores.folder = options.scoresGiven ? std::string() : std::filesystem::path(options.scoresFile).parent_path().string();
}

platform::WindowOptions windowOptions(const Options& options) {
    return options.window;
}

platform::HeadlessOptions headlessOptions(const Options& options) {
    platform::HeadlessOptions h;
    // Falls back to the same default as applyOptions, so host and game clock start alike. For a
    // replay the callers put the demo's start time here instead.
    h.startTime = options.startTime.value_or(platform::kDefaultStartSeconds);
    h.step = options.step;
    h.maxTime = options.maxTime;
    h.wavPath = options.wavFile;
    h.volume = options.window.volume;
    h.mute = options.window.mute;
    h.view = options.window.view;
    h.bindings = options.window.bindings;
    h.calmFlashing = options.window.calmFlashing;
    return h;
}

}  // namespace app
