// Command-line parsing: a table of options, each with its own value check.
#include "app/options.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "app/game.hpp"
#include "platform/clock.hpp"
#include "platform/compat.hpp"
#include "platform/files.hpp"
#include "platform/version.hpp"

namespace app {

namespace {

// A handler stores the value and returns an empty string, or returns the reason it is bad.
using Handler = std::string (*)(Options&, std::string_view value);

struct OptionSpec {
    std::string_view name;
    bool takesValue;
    bool headlessOnly;
    std::string_view valueName;  // for the usage text
    std::string_view help;
    Handler handle;
    std::string (*defaultNote)() = nullptr;  // shown in brackets after the help
};

std::string startTimeNote() {
    char text[32];
    std::snprintf(text, sizeof text, "headless default %g", platform::kDefaultStartSeconds);
    return text;
}

std::string scoresNote() { return "default ~/.local/share/zarn3d/" + std::string(screens::kDefaultScoreFile); }

std::optional<double> toReal(std::string_view s) {
    if (s.empty() || s.front() == '+' ) return std::nullopt;
    double v = 0.0;
    const auto [end, ec] = platform::fromChars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

std::optional<long long> toInteger(std::string_view s) {
    long long v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (s.empty() || ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return v;
}

std::string badValue(std::string_view value, std::string_view expected) {
    std::string s = "bad value '";
    s.append(platform::shownBytes(value));
    s += "' (expected ";
    s.append(expected);
    s += ')';
    return s;
}

std::string fileName(std::string& out, std::string_view value) {
    if (value.empty()) return "the file name is empty";
    out = std::string(value);
    return {};
}

const std::array<OptionSpec, 27> kOptions{{
    {"--headless", false, false, "", "run without a window or audio device, on a virtual clock",
     [](Options& o, std::string_view) { o.headless = true; return std::string(); }},
    {"--keys", true, true, "FILE", "key script for the headless run",
     [](Options& o, std::string_view v) { return fileName(o.keysFile, v); }},
    {"--start-time", true, false, "S", "clock at the start, seconds since midnight",
     [](Options& o, std::string_view v) {
         const auto s = toReal(v);
         if (!s || !platform::validStartTime(*s)) return badValue(v, platform::kStartTimeRange);
         o.startTime = *s;
         return std::string();
     },
     startTimeNote},
    {"--step", true, true, "S", "virtual seconds added at every key read (default 0.001)",
     [](Options& o, std::string_view v) {
         const auto s = toReal(v);
         if (!s || *s < platform::kMinStep || *s > 3600.0) return badValue(v, "seconds from 0.000001 to 3600");
         o.step = *s;
         return std::string();
     }},
    {"--max-time", true, true, "S", "end the headless run with status 3 after S virtual seconds (default 3600; a replay: on its demo's clock)",
     [](Options& o, std::string_view v) {
         const auto s = toReal(v);
         if (!s || *s <= 0.0) return badValue(v, "seconds above 0");
         o.maxTime = *s;
         return std::string();
     }},
    {"--wav", true, true, "FILE", "write the music as heard to a 16-bit mono WAV file",
     [](Options& o, std::string_view v) { return fileName(o.wavFile, v); }},
    {"--scores", true, false, "FILE", "high-score file",
     [](Options& o, std::string_view v) {
         o.scoresGiven = true;
         return fileName(o.scoresFile, v);
     },
     scoresNote},
    {"--record", true, false, "FILE", "write a demo of the whole session to FILE",
     [](Options& o, std::string_view v) { return fileName(o.recordFile, v); }},
    {"--replay", true, false, "FILE", "play the demo in FILE back (its scores stay in memory unless --scores)",
     [](Options& o, std::string_view v) { return fileName(o.replayFile, v); }},
    {"--benchmark", false, true, "", "headless replay: as fast as possible, and report the frame rate",
     [](Options& o, std::string_view) { o.benchmark = true; return std::string(); }},
    {"--seed", true, false, "N", "seed every reseed of the random numbers with N (0 to 16777215)",
     [](Options& o, std::string_view v) {
         const auto n = toInteger(v);
         if (!n || *n < 0 || *n > 0xFFFFFF) return badValue(v, "an integer from 0 to 16777215");
         o.seed = static_cast<std::uint32_t>(*n);
         return std::string();
     }},
    {"--fine-clock", false, false, "", "continuous clock instead of ticks of 1/18.2 s",
     [](Options& o, std::string_view) { o.fineClock = true; return std::string(); }},
    {"--mute", false, false, "", "no sound",
     [](Options& o, std::string_view) { o.mute = true; return std::string(); }},
    {"--volume", true, false, "0..100", "sound volume (default 35)",
     [](Options& o, std::string_view v) {
         const auto n = toInteger(v);
         if (!n || *n < 0 || *n > 100) return badValue(v, "an integer from 0 to 100");
         o.volume = static_cast<int>(*n);
         return std::string();
     }},
    {"--fullscreen", false, false, "", "start in full screen",
     [](Options& o, std::string_view) { o.fullscreen = true; return std::string(); }},
    {"--filter", true, false, "nearest|sharp|smooth", "scaling of the picture (default sharp)",
     [](Options& o, std::string_view v) {
         if (v == "nearest") o.filter = platform::ScaleFilter::nearest;
         else if (v == "sharp") o.filter = platform::ScaleFilter::sharp;
         else if (v == "smooth") o.filter = platform::ScaleFilter::smooth;
         else return badValue(v, "nearest, sharp or smooth");
         return std::string();
     }},
    {"--aspect", true, false, "classic|square", "4:3 picture, or the 640 x 350 pixels unstretched",
     [](Options& o, std::string_view v) {
         if (v == "classic") o.aspect = platform::AspectMode::classic;
         else if (v == "square") o.aspect = platform::AspectMode::square;
         else return badValue(v, "classic or square");
         return std::string();
     }},
    {"--view", true, false, "sbs|swap|anaglyph|mono",
     "the picture: side by side (default), halves swapped, red/cyan anaglyph, one eye",
     [](Options& o, std::string_view v) {
         const auto mode = platform::viewModeFromName(v);
         if (!mode) return badValue(v, "sbs, swap, anaglyph or mono");
         o.view = *mode;
         return std::string();
     }},
    {"--fps-limit", true, false, "N", "at most N frames a second (default: unthrottled)",
     [](Options& o, std::string_view v) {
         const auto n = toInteger(v);
         if (!n || *n < 0 || *n > 1000) return badValue(v, "an integer from 0 (no limit) to 1000");
         o.fpsLimit = static_cast<int>(*n);
         return std::string();
     }},
    {"--window", true, false, "WxH", "window size in pixels (default: 1280 x 960 or what fits)",
     [](Options& o, std::string_view v) {
         const std::size_t x = v.find('x');
         const auto w = toInteger(v.substr(0, x));
         const auto h = x == std::string_view::npos ? std::nullopt : toInteger(v.substr(x + 1));
         const bool fits = w && h && *w >= platform::kMinWindowWidth && *h >= platform::kMinWindowHeight &&
                           *w <= platform::kMaxWindowSide && *h <= platform::kMaxWindowSide;
         if (!fits)
             return badValue(v, "width x height, such as 1280x960, from 160x87 to 16384x16384");
         o.windowWidth = static_cast<int>(*w);
         o.windowHeight = static_cast<int>(*h);
         return std::string();
     }},
    {"--config", true, false, "FILE", "settings file (default ~/.config/zarn3d/zarn3d.conf)",
     [](Options& o, std::string_view v) { return fileName(o.configFile, v); }},
    {"--reset-tuning", false, false, "", "start from the headset's preset, not the kept stereo tuning",
     [](Options& o, std::string_view) { o.resetTuning = true; return std::string(); }},
    {"--no-focus-pause", false, false, "", "keep playing when the window loses the focus",
     [](Options& o, std::string_view) { o.pauseOnFocusLoss = false; return std::string(); }},
    {"--help", false, false, "", "show this help",
     [](Options& o, std::string_view) { o.help = true; return std::string(); }},
    {"-h", false, false, "", "",
     [](Options& o, std::string_view) { o.help = true; return std::string(); }},
    {"--version", false, false, "", "show the version",
     [](Options& o, std::string_view) { o.version = true; return std::string(); }},
    {"-V", false, false, "", "",
     [](Options& o, std::string_view) { o.version = true; return std::string(); }},
}};

const OptionSpec* findOption(std::string_view name) {
    for (const OptionSpec& entry : kOptions) {
        if (entry.name == name) return &entry;
    }
    return nullptr;
}

ParseResult failure(ParseResult r, std::string reason) {
    r.status = 2;
    r.error = std::move(reason);
    return r;
}

}  // namespace

ParseResult parseOptions(std::span<const std::string_view> args, const Options& start) {
    ParseResult result;
    result.options = start;
    std::string_view headlessOnlyGiven;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string_view arg = args[i];
        std::string_view value;
        bool inlineValue = false;
        if (const std::size_t eq = arg.find('='); arg.starts_with("--") && eq != std::string_view::npos) {
            value = arg.substr(eq + 1);
            arg = arg.substr(0, eq);
            inlineValue = true;
        }
        const OptionSpec* entry = findOption(arg);
        if (!entry) {
            if (arg.starts_with("-"))
                return failure(std::move(result), "unknown option '" + platform::shownBytes(arg) + "'");
            return failure(std::move(result), "unexpected argument '" + platform::shownBytes(arg) + "'");
        }
        if (entry->takesValue && !inlineValue) {
            if (i + 1 >= args.size() || args[i + 1].starts_with("--")) {
                return failure(std::move(result), std::string(arg) + " needs a value (" +
                                                      std::string(entry->valueName) + ")");
            }
            value = args[++i];
        } else if (!entry->takesValue && inlineValue) {
            return failure(std::move(result), std::string(arg) + " takes no value");
        }
        std::string reason = entry->handle(result.options, value);
        if (!reason.empty()) return failure(std::move(result), std::string(arg) + ": " + reason);
        if (entry->headlessOnly) headlessOnlyGiven = entry->name;
    }
    const Options& o = result.options;
    if (!o.help && !o.version && !o.headless && !headlessOnlyGiven.empty()) {
        return failure(std::move(result), std::string(headlessOnlyGiven) + " is for headless runs (add --headless)");
    }
    if (!o.help && !o.version && o.benchmark && o.replayFile.empty())
        return failure(std::move(result), "--benchmark needs --replay FILE");
    if (!o.help && !o.version && !o.replayFile.empty() && !o.keysFile.empty())
        return failure(std::move(result), "--keys and --replay exclude each other: a demo brings its own keys");
    return result;
}

ParseResult parseOptions(int argc, const char* const* argv) {
    std::vector<std::string_view> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    return parseOptions(std::span<const std::string_view>(args));
}

std::string setOptionValue(Options& options, std::string_view name, std::string_view value) {
    const OptionSpec* entry = findOption(name);
    if (!entry || !entry->takesValue) return "no such setting";
    return entry->handle(options, value);
}

std::string usageText() {
    std::string s = "usage: zarn3d [options]\n";
    for (const OptionSpec& entry : kOptions) {
        if (entry.help.empty()) continue;
        std::string left = "  ";
        left.append(entry.name);
        if (entry.takesValue) {
            left += ' ';
            left.append(entry.valueName);
        }
        if (left.size() < 32) left.resize(32, ' ');
        else left += ' ';
        s += left;
        s.append(entry.help);
        if (entry.defaultNote) s += " (" + entry.defaultNote() + ")";
        s += '\n';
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
    if (options.startTime) {
        rt.clock.startSecondsSinceMidnight = *options.startTime;
    } else {
        rt.clock.startSecondsSinceMidnight = options.headless ? platform::kDefaultStartSeconds : wallClockStart;
    }
    rt.clock.fine = options.fineClock;
    if (options.seed) {
        rt.random.fixedSeed = true;
        rt.random.fixedSeedValue = *options.seed;
        platform::seedRandom(rt.random, *options.seed);
    }
    g.scores.path = options.scoresFile;
    // The default file's folder is the program's own: made when first saving into it.
    g.scores.folder = options.scoresGiven ? std::string() : std::filesystem::path(options.scoresFile).parent_path().string();
}

platform::WindowOptions windowOptions(const Options& options) {
    platform::WindowOptions w;
    w.fullscreen = options.fullscreen;
    w.filter = options.filter;
    w.aspect = options.aspect;
    w.mute = options.mute;
    w.volume = options.volume;
    w.fpsLimit = options.fpsLimit;
    w.view = options.view;
    w.width = options.windowWidth;
    w.height = options.windowHeight;
    w.pauseOnFocusLoss = options.pauseOnFocusLoss;
    w.keepTuning = options.keepTuning;
    w.calmFlashing = options.calmFlashing;
    return w;
}

}  // namespace app

namespace app {

platform::HeadlessOptions headlessOptions(const Options& options) {
    platform::HeadlessOptions h;
    h.startTime = options.startTime.value_or(platform::kDefaultStartSeconds);
    h.step = options.step;
    h.maxTime = options.maxTime;
    h.wavPath = options.wavFile;
    h.volume = options.volume;
    h.mute = options.mute;
    h.view = options.view;
    h.calmFlashing = options.calmFlashing;
    return h;
}

}  // namespace app
