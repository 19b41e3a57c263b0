// The settings table and the value checks its entries share.
#include "app/settings_table.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "app/board_rules.hpp"
#include "machine/clock.hpp"
#include "machine/compat.hpp"
#include "machine/trimmed.hpp"
#include "app/settings.hpp"
#include "files/files.hpp"
#include "files/user_dirs.hpp"
#include "ports/headless/host_headless.hpp"
#include "screens/screens.hpp"

namespace app {

namespace {

// Builds the one table of settings that the command line, the settings file and a page's script
// share, and holds the parsers and formatters its entries use. makeTable lists the entries, with
// the window's settings wrapped from their registry and one entry made per bindable action. An
// entry's set function turns text into a field of Options or a failure that quotes the text and
// what was expected; a get function, where there is one, turns the field back into text.
// settingsTable builds the list once, findOption and findSettingKey search it by option or by file
// key, and settingsTableScript writes the keyed entries out as JavaScript.
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Compares without regard to ASCII case. Other bytes must match exactly, so the result does not
// depend on the locale.
bool sameWord(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// A number as people write it: no exponent, no trailing zeros ("0.000001", "3600").
std::string plainNumber(double v) {
    char text[64];
    // Nine decimals in fixed notation keep small steps readable: 0.000001 prints as 0.000001000
    // and is then stripped to 0.000001.
    std::snprintf(text, sizeof text, "%.9f", v);
    std::string s(text);
    while (s.back() == '0') s.pop_back();
    // The zeros before the point are kept, because the loop stops at the point: 3600.000000000
    // becomes "3600." and then "3600".
    if (s.back() == '.') s.pop_back();
    return s;
}

// Reads the whole text as one finite number, or gives nothing. Empty text, a leading '+',
// infinities and NaN are refused here, so callers have only the range left to check.
std::optional<double> toReal(std::string_view s) {
    if (s.empty() || s.front() == '+') return std::nullopt;
    double v = 0.0;
    const auto [end, ec] = platform::fromChars(s.data(), s.data() + s.size(), v);
    // The end must be reached as well: "12s" parses as 12 but stops at the 's', and is refused.
    if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

// Reads a whole decimal integer. std::from_chars takes no leading blank or '+', so callers that
// allow blanks trim first. The result is a long long so that callers can test the range before
// narrowing; a number too large even for that comes back as nothing.
std::optional<long long> toInteger(std::string_view s) {
    long long v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (s.empty() || ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return v;
}

// Makes the message from the entry's own expected text, such as: bad value 'maybe' (expected true
// or false). An entry that reports through here therefore needs that text filled in.
platform::Failure badValue(const Setting& s, std::string_view value) {
    std::string text = "bad value '";
    text.append(platform::shownBytes(value));
    text += "' (expected ";
    text.append(s.expected);
    text += ')';
    return platform::failure(std::move(text));
}

std::string flagText(bool b) { return b ? "true" : "false"; }

// The field is written only once the value has parsed, so a refused value leaves the earlier
// setting in force. The other setters built on these helpers keep to the same order.
platform::Status setFlag(const Setting& s, bool& field, std::string_view value) {
    const auto flag = settingFlag(value);
    if (!flag) return badValue(s, value);
    field = *flag;
    return {};
}

// The index of the value among the choices, in any case.
std::optional<std::size_t> choiceIndex(const Setting& s, std::string_view value) {
    for (std::size_t i = 0; i < s.choices.size(); ++i) {
        if (sameWord(platform::trimmed(value), s.choices[i])) return i;
    }
    return std::nullopt;
}

// The position in the choices becomes the enum's value, so the choices must stand in the order of
// the enumerators, counted from 0. For --headset, "DK1" matches index 2 and is stored as the
// enumerator with value 2. Reordering either list alone would silently select something else.
template <typename Enum>
platform::Status setChoice(const Setting& s, Enum& field, std::string_view value) {
    const auto i = choiceIndex(s, value);
    if (!i) return badValue(s, value);
    field = static_cast<Enum>(*i);
    return {};
}

// The reverse of setChoice, resting on the same order. at() throws if the enum has a value beyond
// the list, rather than reading past its end.
template <typename Enum>
std::string choiceText(const Setting& s, Enum value) {
    return s.choices.at(static_cast<std::size_t>(value));
}

platform::Status setInteger(const Setting& s, int& field, std::string_view value) {
    const auto n = toInteger(platform::trimmed(value));
    // Both bounds are allowed values. They are compared as long long, so a huge number is refused
    // here instead of being cut down by the cast below.
    if (!n || *n < s.min || *n > s.max) return badValue(s, value);
    field = static_cast<int>(*n);
    return {};
}

// Only emptiness is checked: blanks are kept as part of the name, and whether the file can be
// opened is not known until it is used.
platform::Status setFile(std::string& field, std::string_view value) {
    if (value.empty()) return platform::failure("the file name is empty");
    field = std::string(value);
    return {};
}

// Takes "1280x960", also with a capital X or blanks around the numbers. Width and height are
// stored together or not at all, so a bad height cannot leave a new width beside an old height.
platform::Status setSize(const Setting& s, Options& o, std::string_view value) {
    std::size_t x = value.find('x');
    if (x == std::string_view::npos) x = value.find('X');
    const auto w = toInteger(platform::trimmed(value.substr(0, x)));
    // Without an 'x' the position is npos, and the line above has taken the whole text as the
    // width. The height must then be left empty explicitly, since npos + 1 wraps to 0 and would
    // read the same text again, turning "900" into 900x900.
    const auto h = x == std::string_view::npos ? std::nullopt : toInteger(platform::trimmed(value.substr(x + 1)));
    const bool fits = w && h && *w >= platform::kMinWindowWidth && *h >= platform::kMinWindowHeight &&
                      *w <= platform::kMaxWindowSide && *h <= platform::kMaxWindowSide;
    if (!fits) return badValue(s, value);
    o.window.width = static_cast<int>(*w);
    o.window.height = static_cast<int>(*h);
    return {};
}

std::string sizeText(int width, int height) { return std::to_string(width) + "x" + std::to_string(height); }

// The entry's action says which binding to change, so the one function serves all the key entries.
platform::Status setKeys(const Setting& s, Options& o, std::string_view value) {
    return platform::bindKeys(o.window.bindings, s.action, value);
}

std::string keysText(const Setting& s, const Options& o) { return platform::boundKeysText(o.window.bindings, s.action); }

// "a, b or c"
std::string alternatives(const std::vector<std::string>& choices) {
    std::string s;
    for (std::size_t i = 0; i < choices.size(); ++i) {
        // The word "or" goes only before the last choice: with three, index 1 gets a comma and
        // index 2 gets " or ". A single choice gets no separator.
        if (i > 0) s += i + 1 == choices.size() ? " or " : ", ";
        s += choices[i];
    }
    return s;
}

// "a|b|c"
std::string choiceList(const std::vector<std::string>& choices) {
    std::string s;
    for (const std::string& c : choices) s += (s.empty() ? "" : "|") + c;
    return s;
}

std::string integerRange(int min, int max) { return "an integer from " + std::to_string(min) + " to " + std::to_string(max); }

// The choices must be filled in before the call, because both the value name and the expected text
// are made from them: --headset gets "menu|forte|dk1|other" and "menu, forte, dk1 or other".
Setting choiceSetting(Setting s) {
    s.kind = SettingKind::choice;
    s.valueName = choiceList(s.choices);
    s.expected = alternatives(s.choices);
    return s;
}

Setting flagSetting(Setting s) {
    s.kind = SettingKind::flag;
    // Filled in only when empty, so that a window setting whose registry entry brings its own flag
    // value keeps it.
    if (s.flagValue.empty()) s.flagValue = "true";
    s.expected = "true or false";
    return s;
}

// A window setting's entry, made from its registry entry: read and written through it.
Setting windowSetting(const platform::WindowSetting& w) {
    // The texts are copied, but the registry entry itself is kept by pointer, so it must outlive
    // the table, which lasts to the end of the program.
    Setting s{.option = std::string(w.option), .key = std::string(w.key), .valueName = std::string(w.valueName),
              .flagValue = std::string(w.flagValue), .label = std::string(w.pageLabel.empty() ? w.label : w.pageLabel),
              .help = std::string(w.help), .note = std::string(w.note), .expected = std::string(w.expected),
              .page = w.page, .hostChanges = true, .window = &w};
    // Captures nothing and finds its registry entry through self, so one function fits all three
    // kinds. Each kind is reduced to an int, a flag to 0 or 1 and a choice to its index, because
    // the registry's setter takes an int. A refused value returns before that setter runs, leaving
    // the options as they were.
    s.set = [](const Setting& self, Options& o, std::string_view v) -> platform::Status {
        const platform::WindowSetting& entry = *self.window;
        int value = 0;
        switch (entry.kind) {
            case platform::WindowSettingKind::flag: {
                bool on = false;
                ZARN3D_TRY(setFlag(self, on, v));
                value = on ? 1 : 0;
                break;
            }
            case platform::WindowSettingKind::choice: {
                const auto i = choiceIndex(self, v);
                if (!i) return badValue(self, v);
                value = static_cast<int>(*i);
                break;
            }
            // The range comes from min and max of the table entry, which are copied from the
            // registry further down.
            case platform::WindowSettingKind::integer: ZARN3D_TRY(setInteger(self, value, v)); break;
        }
        entry.set(o.window, value);
        return {};
    };
    // An integer below its range (the port's own pace) is the port's default, never written.
    s.get = [](const Setting& self, const Options& o) {
        const platform::WindowSetting& entry = *self.window;
        const int value = entry.get(o.window);
        switch (entry.kind) {
            case platform::WindowSettingKind::flag: return flagText(value != 0);
            case platform::WindowSettingKind::choice: return self.choices.at(static_cast<std::size_t>(value));
            case platform::WindowSettingKind::integer: return value < entry.min ? std::string() : std::to_string(value);
        }
        // Reached only for a kind outside the three above. Like the other returns it gives a
        // std::string, since the lambda's return type is deduced and all must agree.
        return std::string();
    };
    switch (w.kind) {
        case platform::WindowSettingKind::flag: return flagSetting(std::move(s));
        case platform::WindowSettingKind::choice:
            // The choices go in first, as choiceSetting makes its texts from them.
            for (std::string_view c : platform::choicesOf(w)) s.choices.emplace_back(c);
            return choiceSetting(std::move(s));
        case platform::WindowSettingKind::integer:
            s.kind = SettingKind::integer;
            s.min = w.min;
            s.max = w.max;
            // Wording from the registry wins; otherwise the range stands in for it, so 1 and 8
            // would give "1..8" here and "an integer from 1 to 8" below.
            if (s.valueName.empty()) s.valueName = std::to_string(w.min) + ".." + std::to_string(w.max);
            if (s.expected.empty()) s.expected = integerRange(w.min, w.max);
            return s;
    }
    return s;
}

// An entry with no key can be given only as an option, and one with no option only in the settings
// file. Adding a key also puts the entry into the page's script, which then needs a get function
// to show a default. The order here is the order of that script, and where a name occurs twice the
// lookups find the first.
std::vector<Setting> makeTable() {
    std::vector<Setting> t;
    t.push_back(flagSetting({.option = "--headless",
                             .help = "run without a window or audio device, on a virtual clock",
                             .set = [](const Setting& s, Options& o, std::string_view v) { return setFlag(s, o.headless, v); }}));
    t.push_back({.option = "--keys", .kind = SettingKind::file, .valueName = "FILE",
                 .help = "key script for the headless run", .headlessOnly = true,
                 .set = [](const Setting&, Options& o, std::string_view v) { return setFile(o.keysFile, v); }});
    {
        char note[48];
        std::snprintf(note, sizeof note, "headless default %g", platform::kDefaultStartSeconds);
        t.push_back({.option = "--start-time", .kind = SettingKind::real, .valueName = "S",
                     .help = "clock at the start, seconds since midnight", .note = note,
                     .expected = std::string(platform::kStartTimeRange),
                     .page = true, .set = [](const Setting& s, Options& o, std::string_view v) -> platform::Status {
                         const auto x = toReal(v);
                         if (!x || !platform::validStartTime(*x)) return badValue(s, v);
                         o.startTime = *x;
                         return {};
                     }});
    }
    t.push_back({.option = "--step", .kind = SettingKind::real, .valueName = "S",
                 .help = "virtual seconds added at every key read",
                 .expected = "seconds from " + plainNumber(platform::kMinStep) + " to " + plainNumber(platform::kMaxStep),
                 .headlessOnly = true,
                 .set = [](const Setting& s, Options& o, std::string_view v) -> platform::Status {
                     const auto x = toReal(v);
                     if (!x || *x < platform::kMinStep || *x > platform::kMaxStep) return badValue(s, v);
                     o.step = *x;
                     return {};
                 },
                 .get = [](const Setting&, const Options& o) { return plainNumber(o.step); }});
    t.push_back({.option = "--max-time", .kind = SettingKind::real, .valueName = "S",
                 .help = "end the headless run with status 3 after S virtual seconds; a replay counts its demo's clock",
                 .expected = "seconds above 0", .headlessOnly = true,
                 .set = [](const Setting& s, Options& o, std::string_view v) -> platform::Status {
                     const auto x = toReal(v);
                     // Zero is refused along with negative numbers, unlike --step, whose lowest
                     // value is itself allowed. There is no upper limit apart from being finite.
                     if (!x || *x <= 0.0) return badValue(s, v);
                     o.maxTime = *x;
                     return {};
                 },
                 .get = [](const Setting&, const Options& o) { return plainNumber(o.maxTime); }});
    t.push_back({.option = "--wav", .kind = SettingKind::file, .valueName = "FILE",
                 .help = "write the music as heard to a 16-bit mono WAV file", .headlessOnly = true,
                 .set = [](const Setting&, Options& o, std::string_view v) { return setFile(o.wavFile, v); }});
    t.push_back({.option = "--scores", .kind = SettingKind::file, .valueName = "FILE", .help = "high-score file",
                 .note = "default " + platform::inFolder(std::string(platform::kShownDataFolder), screens::kDefaultScoreFile),
                 .set = [](const Setting&, Options& o, std::string_view v) {
                     // Recorded separately from the path, so that naming the default file
                     // explicitly still counts as a choice and is not replaced by the one in the
                     // user's data folder.
                     o.scoresGiven = true;
                     return setFile(o.scoresFile, v);
                 }});
    t.push_back({.option = "--record", .kind = SettingKind::file, .valueName = "FILE",
                 .help = "write a demo of the whole session to FILE",
                 .set = [](const Setting&, Options& o, std::string_view v) { return setFile(o.recordFile, v); }});
    t.push_back({.option = "--replay", .kind = SettingKind::file, .valueName = "FILE",
                 .help = "play the demo in FILE back (its scores stay in memory unless --scores)",
                 .set = [](const Setting&, Options& o, std::string_view v) { return setFile(o.replayFile, v); }});
    // A file name and an address are kept in the same string, and nothing here tells them apart.
    // Being of the file kind also keeps the option out of a page's address.
    t.push_back({.option = "--watch", .kind = SettingKind::file, .valueName = "FILE|URL",
                 .help = "watch a demo, or a run on a board (its address), at its recorded pace in the window",
                 .set = [](const Setting&, Options& o, std::string_view v) { return setFile(o.watch, v); }});
    t.push_back(flagSetting({.option = "--benchmark",
                             .help = "headless replay: as fast as possible, and report the frame rate",
                             .headlessOnly = true,
                             .set = [](const Setting& s, Options& o, std::string_view v) { return setFlag(s, o.benchmark, v); }}));
    t.push_back({.option = "--seed", .kind = SettingKind::integer, .valueName = "N",
                 .help = "seed every reseed of the random numbers with N (0 to 16777215)",
                 .expected = integerRange(0, 0xFFFFFF),
                 .page = true, .set = [](const Setting& s, Options& o, std::string_view v) -> platform::Status {
                     const auto n = toInteger(v);
                     // The limit 0xFFFFFF is 16777215, the number in the help. The test is made on
                     // the signed long long, so -1 is refused rather than wrapped round to a large
                     // unsigned seed.
                     if (!n || *n < 0 || *n > 0xFFFFFF) return badValue(s, v);
                     o.seed = static_cast<std::uint32_t>(*n);
                     return {};
                 }});
    // In the order of the headset kinds, the menu's choices after "menu" (none: it asks).
    t.push_back(choiceSetting({.option = "--headset", .help = "skip the headset menu and its notes: this headset",
                               .choices = {"menu", "forte", "dk1", "other"}, .page = true,
                               .set = [](const Setting& s, Options& o, std::string_view v) { return setChoice(s, o.headset, v); },
                               .get = [](const Setting& s, const Options& o) { return choiceText(s, o.headset); }}));
    t.push_back(flagSetting({.option = "--fine-clock", .help = "continuous clock instead of ticks of 1/18.2 s",
                             .page = true,
                             .set = [](const Setting& s, Options& o, std::string_view v) { return setFlag(s, o.fineClock, v); }}));

    // Playing for a leaderboard. A page's address gives neither: a link must not send runs.
    t.push_back({.option = "--leaderboard", .key = "leaderboard", .kind = SettingKind::text, .valueName = "URL",
                 .label = "Leaderboard", .help = "enter each game on the board at URL (http:// or https://)",
                 .note = "default: off", .expected = "an http:// or https:// address, or nothing for off",
                 .set = [](const Setting& s, Options& o, std::string_view v) -> platform::Status {
                     const std::string_view address = platform::trimmed(v);
                     // An empty value skips the address check and is stored, which is how a line
                     // in the settings file turns the leaderboard off.
                     if (!address.empty() && !checkBoardAddress(address).ok()) return badValue(s, v);
                     o.leaderboard = std::string(address);
                     return {};
                 },
                 .get = [](const Setting&, const Options& o) { return o.leaderboard; }});
    t.push_back({.option = "--player-name", .key = "player_name", .kind = SettingKind::text, .valueName = "NAME",
                 .label = "Player name", .help = "the name runs are entered with on the board",
                 .note = "default: none", .expected = "1 to 16 printable characters",
                 .set = [](const Setting& s, Options& o, std::string_view v) -> platform::Status {
                     const std::string_view name = platform::trimmed(v);
                     // The trimmed name is the one checked and stored. A value of blanks alone
                     // counts as empty and clears the name.
                     if (!name.empty() && !checkPlayerName(name).ok()) return badValue(s, v);
                     o.playerName = std::string(name);
                     return {};
                 },
                 .get = [](const Setting&, const Options& o) { return o.playerName; }});
    t.push_back({.option = "--session", .kind = SettingKind::text, .valueName = "ID",
                 .help = "with --leaderboard and its --seed: play for the board's session ID, taken beforehand",
                 .expected = "a session's name: 1 to 64 letters and digits", .headlessOnly = true,
                 .set = [](const Setting& s, Options& o, std::string_view v) -> platform::Status {
                     // The empty test is needed because all_of is true for an empty range. The
                     // value is not trimmed, so a blank anywhere refuses it, and the character
                     // ranges are spelled out to admit ASCII letters and digits whatever the
                     // locale.
                     const bool fits = !v.empty() && v.size() <= 64 &&
                                       std::all_of(v.begin(), v.end(), [](char c) {
                                           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
                                       });
                     if (!fits) return badValue(s, v);
                     o.boardSession = std::string(v);
                     return {};
                 }});

    // The window's settings, each also a settings-file key, from their registry.
    for (const platform::WindowSetting& w : platform::windowSettings()) t.push_back(windowSetting(w));
    t.push_back({.option = "--window", .key = "window", .kind = SettingKind::size, .valueName = "WxH",
                 .label = "Window size", .help = "window size in pixels", .note = "default: 1280 x 960 or what fits",
                 .expected = "width x height, such as 1280x960, from " +
                             sizeText(platform::kMinWindowWidth, platform::kMinWindowHeight) + " to " +
                             sizeText(platform::kMaxWindowSide, platform::kMaxWindowSide),
                 .hostChanges = true, .set = setSize,
                 .get = [](const Setting&, const Options& o) {
                     // A size that is not positive in both directions means none was chosen, and
                     // reads as empty text rather than as "0x0".
                     return o.window.width > 0 && o.window.height > 0 ? sizeText(o.window.width, o.window.height)
                                                                      : std::string();
                 }});
    // It has no key, so a settings file cannot name another settings file; only the command line
    // chooses it.
    t.push_back({.option = "--config", .kind = SettingKind::file, .valueName = "FILE", .help = "settings file",
                 .note = "default " + platform::inFolder(std::string(platform::kShownConfigFolder), kSettingsFileName),
                 .set = [](const Setting&, Options& o, std::string_view v) { return setFile(o.configFile, v); }});
    t.push_back(flagSetting({.option = "--reset-tuning",
                             .help = "start from the headset's preset, not the kept stereo tuning",
                             .page = true,
                             .set = [](const Setting& s, Options& o, std::string_view v) { return setFlag(s, o.resetTuning, v); }}));
    // One file key per action, "keys." followed by the action's name. There is no option, so
    // bindings are not set on the command line.
    for (const platform::ActionInfo& a : platform::kActions) {
        std::string help = "the keys for '" + std::string(a.label) + "' (the game's ";
        help += platform::keyLabel(a.gameKey) + ")";
        t.push_back({.key = "keys." + std::string(a.name), .kind = SettingKind::keys, .valueName = "KEY, ...",
                     .label = std::string(a.label), .help = help,
                     .expected = "key names separated by commas", .hostChanges = true, .action = a.action,
                     .set = setKeys, .get = keysText});
    }
    // Shared by the long and the short spelling, which are separate entries that set the same
    // field. The short ones are hidden and carry no help text.
    auto help = [](const Setting& s, Options& o, std::string_view v) { return setFlag(s, o.help, v); };
    auto version = [](const Setting& s, Options& o, std::string_view v) { return setFlag(s, o.version, v); };
    t.push_back(flagSetting({.option = "--help", .help = "show this help", .page = true, .set = help}));
    t.push_back(flagSetting({.option = "-h", .page = true, .hidden = true, .set = help}));
    t.push_back(flagSetting({.option = "--version", .help = "show the version", .page = true, .set = version}));
    t.push_back(flagSetting({.option = "-V", .page = true, .hidden = true, .set = version}));
    return t;
}

// A string as JSON writes it.
std::string quotedJson(std::string_view s) {
    std::string out = "\"";
    // Only the quote, the backslash and control characters are escaped; UTF-8 bytes pass through
    // unchanged. The cast to unsigned char below matters where char is signed: without it a byte
    // such as 0xC3 would be negative and be taken for a control character.
    for (char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\u%04x", static_cast<unsigned>(static_cast<unsigned char>(c)));
            out += esc;
        } else {
            out += c;
        }
    }
    out += '"';
    return out;
}

// These words go into the page's script, so whatever reads that script depends on their spelling.
std::string_view kindName(SettingKind kind) {
    switch (kind) {
        case SettingKind::flag: return "flag";
        case SettingKind::choice: return "choice";
        case SettingKind::integer: return "integer";
        case SettingKind::real: return "real";
        case SettingKind::size: return "size";
        case SettingKind::file: return "file";
        case SettingKind::keys: return "keys";
        case SettingKind::text: return "text";
    }
    return "flag";
}

}  // namespace

// Built at the first call, which C++ makes safe when threads race for it, and never changed
// afterwards. Pointers to entries handed out by the lookups therefore stay valid for the rest of
// the run.
const std::vector<Setting>& settingsTable() {
    static const std::vector<Setting> table = makeTable();
    return table;
}

const Setting* findOption(std::string_view name) {
    for (const Setting& s : settingsTable()) {
        // The name must match exactly, dashes and case included. The empty test keeps an empty
        // name from matching the key bindings, which have no option.
        if (!s.option.empty() && s.option == name) return &s;
    }
    return nullptr;
}

// Returns null for an unknown key. Entries without a key are passed over, so an empty key finds
// nothing.
const Setting* findSettingKey(std::string_view key) {
    for (const Setting& s : settingsTable()) {
        if (!s.key.empty() && s.key == key) return &s;
    }
    return nullptr;
}

bool givenInPage(const Setting& s) {
    // The page mark alone is not enough: an entry that takes a file or belongs to headless runs is
    // refused even if marked. --seed passes all the tests, while --config fails them.
    return s.page && !s.option.empty() && s.kind != SettingKind::file && !s.headlessOnly;
}

// The result has three states, so callers must test whether there is a value before looking at it:
// " Off " gives a present false, and "maybe" gives nothing.
std::optional<bool> settingFlag(std::string_view value) {
    value = platform::trimmed(value);
    for (std::string_view yes : {"true", "yes", "on", "1"})
        if (sameWord(value, yes)) return true;
    for (std::string_view no : {"false", "no", "off", "0"})
        if (sameWord(value, no)) return false;
    return std::nullopt;
}

// Writes two JavaScript arrays, the settings and then the view modes. Taking the names, ranges and
// defaults from the same tables the program uses keeps the page from drifting away from it.
std::string settingsTableScript() {
    // Freshly constructed options are the source of the default column, read through each entry's
    // own get.
    const Options defaults;
    std::string js =
        "// zarn3d's settings as its settings file holds them, made from the game's settings table\n"
        "// when the program is built: {key, label, kind, choices, default, help} (integers also min, max;\n"
        "// a window setting its index, by which the program takes the page's changes, and an integer its step).\n"
        "const zarn3dSettingsTable = [\n";
    // One "name": value pair after the first.
    auto field = [&js](std::string_view name, const std::string& value) {
        // The comma comes first, so an object's first pair has to be written by hand before this
        // is used. The value goes out as it stands: callers quote strings themselves and pass
        // numbers, lists and booleans bare.
        js += ", ";
        js += quotedJson(name);
        js += ": ";
        js += value;
    };
    bool first = true;
    for (const Setting& s : settingsTable()) {
        if (s.key.empty()) continue;
        // The comma is written ahead of every entry but the first. A flag is used rather than the
        // index because entries without a key are skipped, and the table begins with some.
        js += first ? "  {" : ",\n  {";
        first = false;
        std::vector<std::string> choices = s.choices;
        // A flag has no choices in the table; these are the two words flagText writes, so the
        // default always matches one of them.
        if (s.kind == SettingKind::flag) choices = {"true", "false"};
        if (s.kind == SettingKind::keys) {
            // For a binding the choices are the names of the keys that can be bound, the same list
            // for every action.
            choices.clear();
            for (std::string_view name : platform::bindingKeyNames()) choices.emplace_back(name);
        }
        std::string list = "[";
        for (std::size_t i = 0; i < choices.size(); ++i) {
            if (i > 0) list += ", ";
            list += quotedJson(choices[i]);
        }
        list += ']';
        js += "\"key\": ";
        js += quotedJson(s.key);
        field("label", quotedJson(s.label));
        field("kind", quotedJson(kindName(s.kind)));
        field("choices", list);
        field("default", quotedJson(s.get ? s.get(s, defaults) : std::string()));
        if (s.kind == SettingKind::integer) {
            field("min", std::to_string(s.min));
            field("max", std::to_string(s.max));
        }
        // The window size has a key but is not a registry entry, so its pointer is null and it
        // gets no index.
        if (s.window != nullptr) {
            field("index", std::to_string(platform::windowSettingIndex(*s.window)));

            // The step is held only by the registry entry, which is why this stands inside the
            // null test.
            if (s.kind == SettingKind::integer) field("step", std::to_string(s.window->step));
        }
        field("help", quotedJson(s.help));
        js += '}';
    }
    js += "\n];\n";
    js += "// The view modes, in the program's order: {name, words, help, about, halves}.\nconst zarn3dViewModes = [\n";
    for (const platform::ViewModeInfo& m : platform::viewModeTable()) {
        // The name opens the object without a leading comma, as field would add one.
        js += "  {\"name\": " + quotedJson(m.name);
        field("words", quotedJson(m.words));
        field("help", quotedJson(m.helpName));
        field("about", quotedJson(m.about));
        field("halves", m.halves ? "true" : "false");
        // A comma after the last mode does no harm, since JavaScript ignores a trailing comma in
        // an array.
        js += "},\n";
    }
    js += "];\n";
    return js;
}

}  // namespace app
