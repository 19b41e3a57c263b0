// The settings file, the kept stereo tuning and the user's default files.
#include "app/settings.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <functional>

#include "app/game.hpp"
#include "app/settings_table.hpp"
#include "machine/compat.hpp"
#include "machine/trimmed.hpp"
#include "host/host_core.hpp"
#include "files/files.hpp"
#include "files/text_writer.hpp"
#include "files/user_dirs.hpp"
#include "screens/screens.hpp"

namespace app {

namespace {

constexpr std::uintmax_t kMaxSettingsBytes = 1 << 20;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
// The end of each line that tells of a setting passed over.
constexpr const char* kIgnored = " (ignored)";

using platform::isBlank;

// Plain range tests keep this to ASCII and independent of the locale.
bool isKeyChar(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '.'; }

// One line split into its parts; the value's place is kept so it can be replaced.
struct Line {
    // A fresh Line is already empty, so splitLine can return it untouched for a blank line or a
    // comment.
    enum Kind { empty, setting, bad } kind = empty;
    std::string_view key, value;
    std::size_t valueStart = 0, valueEnd = 0;  // within the line
    std::string reason;
};

Line splitLine(std::string_view line) {
    Line l;
    const std::string_view t = platform::trimmedLine(line);
    if (t.empty() || t.front() == '#') return l;
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) {
        l.kind = Line::bad;
        l.reason = "expected key = value";
        return l;
    }
    l.key = platform::trimmedLine(line.substr(0, eq));
    if (l.key.empty()) {
        l.kind = Line::bad;
        l.reason = "no key before '='";
        return l;
    }
    for (char c : l.key) {
        if (!isKeyChar(c)) {
            l.kind = Line::bad;
            l.reason = "a key is lower-case letters, digits, '_' and '.'";
            return l;
        }
    }
    std::size_t end = line.find('#', eq + 1);
    if (end == std::string_view::npos) end = line.size();
    std::size_t start = eq + 1;
    while (start < end && isBlank(line[start])) ++start;
    while (end > start && (isBlank(line[end - 1]) || line[end - 1] == '\r')) --end;
    l.kind = Line::setting;
    l.valueStart = start;
    l.valueEnd = end;
    l.value = line.substr(start, end - start);
    return l;
}

// Calls f(lineText, lineNumber) for each line; the last line may lack its LF.
template <typename F>
void forEachLine(std::string_view text, F&& f) {
    int number = 0;
    std::size_t pos = 0;
    // Empty text gives no call, and a final LF gives no extra empty line. Without a final LF, nl
    // becomes text.size(), so pos ends one past it and the loop stops. The line passed on has no
    // LF but may still end in CR.
    while (pos < text.size()) {
        std::size_t nl = text.find('\n', pos);
        if (nl == std::string_view::npos) nl = text.size();
        f(text.substr(pos, nl - pos), ++number);
        pos = nl + 1;
    }
}

std::string located(std::string_view fileName, int line, std::string_view reason) {
    std::string s = platform::shownBytes(fileName);
    s += ':';
    s += std::to_string(line);
    s += ": ";
    s.append(reason);
    return s;
}

// The edits (a byte added, dropped, changed, or two side by side swapped) from a to b.
std::size_t editDistance(std::string_view a, std::string_view b) {
    std::vector<std::size_t> before(b.size() + 1), last(b.size() + 1), now(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) last[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        now[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t change = a[i - 1] == b[j - 1] ? 0 : 1;
            now[j] = std::min({last[j] + 1, now[j - 1] + 1, last[j - 1] + change});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) now[j] = std::min(now[j], before[j - 2] + 1);
        }
        before.swap(last);
        last.swap(now);
    }
    return last[b.size()];
}

// --- tuning entries -------------------------------------------------------------------

struct TuningKey {
    std::string_view key;
    // This must be tested before real is used: the balance row has a null member pointer, and its
    // value lives in the 16-bit RiftFudge instead.
    bool whole;  // an integer (the balance)
    float camera::Tuning::*real;
};

const TuningKey kTuningKeys[] = {
    {"zoom", false, &camera::Tuning::Zoom},
    {"spacing", false, &camera::Tuning::Spacing},
    {"balance", true, nullptr},
    {"picture_x", false, &camera::Tuning::pictureShiftX},
    {"picture_y", false, &camera::Tuning::pictureShiftY},
    {"text_shift", false, &camera::Tuning::textShift},
};

// Shortest text that reads back as the same float.
std::string realText(float v) {
    // The shortest form of any float fits easily in 32 characters. As the text reads back to the
    // same float, a tuning saved and loaded again still compares equal in saveAtExit.
    char buf[32];
    const auto [end, ec] = platform::toCharsShortest(buf, buf + sizeof buf, v);
    return ec == std::errc() ? std::string(buf, end) : std::string("0");
}

// A finite float the tuning keys could reach; false otherwise.
bool readReal(std::string_view s, float& out) {
    // Parsing goes into a local so that out keeps its old value on failure. The end check demands
    // that the whole text be used: "1.5x" stops at the x and is refused.
    float v = 0.0f;
    const auto [end, ec] = platform::fromChars(s.data(), s.data() + s.size(), v);
    if (s.empty() || ec != std::errc() || end != s.data() + s.size() || !std::isfinite(v)) return false;
    out = v;
    return true;
}

bool readWhole16(std::string_view s, std::int16_t& out) {
    // Reading into an int first lets the range check see the true number. 40000 is refused here,
    // where a direct narrowing would have turned it into -25536. std::from_chars also takes no
    // leading '+', so "+5" is refused.
    int v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (s.empty() || ec != std::errc() || end != s.data() + s.size() || v < -32768 || v > 32767) return false;
    out = static_cast<std::int16_t>(v);
    return true;
}

// This is the baseline for both directions: parseKeptTuning fills in keys the file leaves out from
// it, and saveAtExit compares against it when nothing was kept.
camera::Tuning presetTuning(camera::HeadsetKind headsetKind) {
    camera::Stereo s;
    camera::applyStereoPresets(s, camera::ScreenConstants{}, headsetKind);
    return camera::tuningOf(s);
}

// A headset kind that gives the preset of this index.
camera::HeadsetKind kindOfPreset(int preset) {
    // This has to agree with camera::presetIndex, which saveAtExit uses to go the other way. If
    // they differed, a slot would be filled from one preset's values and looked up under another.
    return preset == 0 ? screens::HeadsetKind::forteVfx1
                       : preset == 1 ? screens::HeadsetKind::oculusDk1 : screens::HeadsetKind::other;
}

// --- files ----------------------------------------------------------------------------

// The file's text; a missing file is empty, and so is one the checks on its way refuse (its
// refusal then the line to show). Fails with "FILE: reason" for a file that cannot be read.
platform::Result<platform::TextFile> readSettingsFile(const std::string& path) {
    platform::Result<platform::TextFile> read = platform::readTextFile(path, kMaxSettingsBytes);
    if (!read.ok()) return platform::failure(platform::shownBytes(path) + ": " + read.reason());
    // A reference, so the edits below change the result that is returned.
    platform::TextFile& file = read.value();
    // A byte-order mark, as some editors write at the start of UTF-8, is no part of a line.
    if (file.text.starts_with(kByteOrderMark)) file.text.erase(0, kByteOrderMark.size());
    // A refusal is not a failure: the result is still ok, and the callers print the line and carry
    // on with the text.
    if (file.state == platform::TextRead::refused)
        file.refusal = platform::shownBytes(path) + ": " + file.refusal + "; the file is not used";
    return read;
}

// Changes the file under its lock, read again whole so that what others wrote meanwhile is
// kept; nothing is written when it cannot be read whole. Missing folders are made (0700).
// The change as made to a file's text, a byte-order mark kept where the file has one.
std::function<void(std::string&)> markedEdit(std::function<void(std::string&)> change) {
    return [change = std::move(change)](std::string& text) {
        const bool marked = text.starts_with(kByteOrderMark);
        if (marked) text.erase(0, kByteOrderMark.size());
        change(text);
        if (marked) text.insert(0, kByteOrderMark);
    };
}

platform::Status updateSettingsFile(const std::string& path, const std::function<void(std::string&)>& change) {
    return platform::updateTextFile(path, kMaxSettingsBytes, markedEdit(change), nullptr);
}

void printWarnings(const std::vector<std::string>& warnings) {
    for (const std::string& w : warnings) std::fprintf(stderr, "zarn3d: %s\n", w.c_str());
}

// The settings file's name, for a notice: its last part.
std::string_view baseName(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// A file the program cannot use, set aside: its bytes kept as FILE.bad, the file itself
// started afresh, both through the safe-file layer. False when either could not be written.
bool setAside(const std::string& path) {
    const platform::Result<std::string> bytes = platform::readPlainFile(path, kMaxSettingsBytes);
    if (!bytes.ok()) return false;
    const std::string aside = path + ".bad";
    if (!platform::replaceFile(aside, bytes.value()).ok()) return false;
    return platform::replaceFile(path, "").ok();
}

// Reads the settings file onto fromFile, never failing: what cannot be used is said on
// standard error (and in the notice) and passed over.
void readSettings(RunFiles& files, UnusableSettings unusable, Options& fromFile) {
    const std::string& path = files.settingsPath;
    std::string whole;  // a problem with the whole file
    platform::Result<platform::TextFile> read = readSettingsFile(path);
    if (!read.ok()) {
        whole = read.reason();
    } else if (read.value().state == platform::TextRead::refused) {
        std::fprintf(stderr, "zarn3d: %s\n", read.value().refusal.c_str());
        return;
    } else if (!isTextFile(read.value().text)) {
        whole = platform::shownBytes(path) + ": not a text file";
    }
    const std::string name(baseName(path));
    if (!whole.empty()) {
        if (unusable == UnusableSettings::setAside && setAside(path)) {
            std::fprintf(stderr, "zarn3d: %s; set aside as %s.bad, the game starts on its defaults\n", whole.c_str(),
                         platform::shownBytes(path).c_str());
            files.settingsNotice = name + " set aside as .bad";
            files.firstRun = false;
            return;
        }
        std::fprintf(stderr, "zarn3d: %s (ignored); the settings are not saved in this run\n", whole.c_str());
        files.settingsNotice = name + " not used: see stderr";
        files.settingsPath.clear();
        return;
    }
    files.firstRun = read.value().state == platform::TextRead::missing;
    const SettingsText settings = parseSettingsText(read.value().text, path);
    std::vector<std::string> warnings;
    for (const std::string& line : settings.skipped) warnings.push_back(line + kIgnored);
    applySettings(settings, path, fromFile, warnings);
    printWarnings(warnings);
    if (warnings.size() == 1) {
        // "FILE:LINE: ...": the line's number follows the file's name as the warning shows it.
        const std::string& only = warnings.front();
        const std::size_t from = platform::shownBytes(path).size() + 1;
        files.settingsNotice = name + " line " + only.substr(from, only.find(':', from) - from) + " ignored";
    } else if (!warnings.empty()) {
        files.settingsNotice = name + ": " + std::to_string(warnings.size()) + " lines ignored";
    }
}

}  // namespace

SettingsText parseSettingsText(std::string_view text, std::string_view fileName) {
    SettingsText out;
    forEachLine(text, [&](std::string_view lineText, int number) {
        const Line l = splitLine(lineText);
        if (l.kind == Line::bad) out.skipped.push_back(located(fileName, number, l.reason));
        if (l.kind == Line::setting) out.entries.push_back({std::string(l.key), std::string(l.value), number});
    });
    if (!out.skipped.empty()) out.error = out.skipped.front();
    return out;
}

bool isTextFile(std::string_view bytes) {
    if (bytes.find('\0') != std::string_view::npos) return false;
    return !bytes.starts_with("\xFF\xFE") && !bytes.starts_with("\xFE\xFF");
}

std::string_view nearestSettingKey(std::string_view key) {
    std::string_view best;
    std::size_t bestDistance = key.size() <= 4 ? 1 : 2;  // farther is another word
    for (const Setting& s : settingsTable()) {
        if (s.key.empty()) continue;
        const std::size_t d = editDistance(key, s.key);
        if (d <= bestDistance && (best.empty() || d < bestDistance)) {
            best = s.key;
            bestDistance = d;
        }
    }
    return best;
}

std::string withSetting(std::string_view text, std::string_view key, std::string_view value) {
    // The last line that sets the key, by its place in the text.
    std::size_t lineStart = std::string_view::npos, valueStart = 0, valueEnd = 0;
    // The callback gets only the line's text, so its offset is counted here; the 1 added per line
    // stands for the LF.
    std::size_t pos = 0;
    forEachLine(text, [&](std::string_view lineText, int) {
        const Line l = splitLine(lineText);
        // Each match overwrites the one before, leaving the last. That is the line applySettings
        // lets win, so changing an earlier one would have no effect. Bad lines never match and are
        // kept as they are.
        if (l.kind == Line::setting && l.key == key) {
            lineStart = pos;
            valueStart = l.valueStart;
            valueEnd = l.valueEnd;
        }
        pos += lineText.size() + 1;
    });
    std::string out;
    if (lineStart != std::string_view::npos) {
        // In "a = 1\nzoom = 2 # x\n" the zoom line starts at 6 and its value spans 7 to 8 within
        // it. Setting 3 copies the first 13 characters, adds "3", then copies the rest from " #
        // x".
        out.append(text.substr(0, lineStart + valueStart));
        // A value right before a comment keeps a blank between them.
        out.append(value);
        // Starts right after the old value, so trailing blanks, a CR and the comment pass through.
        // It is empty when the value ends the text, hence the test before front(). Setting 2 in
        // "zoom=1#x" gives "zoom=2 #x".
        const std::string_view after = text.substr(lineStart + valueEnd);
        if (!after.empty() && after.front() == '#') out += ' ';
        out.append(after);
        return out;
    }
    // A file whose lines end in CR LF gets its new line ended the same way.
    const std::size_t firstEnd = text.find('\n');
    // Only the first line ending is looked at, so a mixed file follows its first line. The
    // firstEnd > 0 test keeps the index from going below zero when the text begins with LF.
    const std::string_view eol = firstEnd != std::string_view::npos && firstEnd > 0 && text[firstEnd - 1] == '\r'
                                     ? std::string_view("\r\n")
                                     : std::string_view("\n");
    out.append(text);
    // Without this the new setting would join an unfinished last line: "a = 1" must become "a =
    // 1\nb = 2\n". Empty text gets no leading blank line.
    if (!out.empty() && out.back() != '\n') out.append(eol);
    out.append(key);
    out += " = ";
    out.append(value);
    out.append(eol);
    return out;
}

std::string withoutSetting(std::string_view text, std::string_view key) {
    std::string out;
    std::size_t pos = 0;
    forEachLine(text, [&](std::string_view lineText, int) {
        const Line l = splitLine(lineText);
        const std::size_t end = std::min(pos + lineText.size() + 1, text.size());
        if (l.kind != Line::setting || l.key != key) out.append(text.substr(pos, end - pos));
        pos += lineText.size() + 1;
    });
    return out;
}

void applySettings(const SettingsText& settings, std::string_view fileName, Options& options,
                   std::vector<std::string>& warnings) {
    const platform::Bindings bindingsBefore = options.window.bindings;
    std::vector<const SettingsEntry*> bindingLines;
    for (const SettingsEntry& e : settings.entries) {
        const Setting* found = findSettingKey(e.key);
        if (!found) {
            std::string reason = "unknown setting '" + platform::shownBytes(e.key) + "'";
            if (const std::string_view near = nearestSettingKey(e.key); !near.empty()) {
                reason += ", did you mean ";
                reason.append(near);
                reason += '?';
            }
            warnings.push_back(located(fileName, e.line, reason + kIgnored));
            continue;
        }
        const platform::Status set = found->set(*found, options, e.value);
        if (!set.ok()) {
            warnings.push_back(located(fileName, e.line, e.key + ": " + set.reason() + kIgnored));
        } else if (found->kind == SettingKind::keys) {
            bindingLines.push_back(&e);
        }
    }
    // The bindings as a whole leave every action a key (so one swap may take two lines): else
    // the latest binding lines are passed over until they do.
    for (;;) {
        const platform::Status whole = platform::checkBindings(options.window.bindings);
        if (whole.ok() || bindingLines.empty()) break;
        const SettingsEntry& last = *bindingLines.back();
        bindingLines.pop_back();
        warnings.push_back(located(fileName, last.line, last.key + ": " + whole.reason() + kIgnored));
        options.window.bindings = bindingsBefore;
        for (const SettingsEntry* e : bindingLines) {
            const Setting& binding = *findSettingKey(e->key);
            (void)binding.set(binding, options, e->value);  // each was taken before
        }
    }
}

std::vector<std::pair<std::string, std::string>> changedSettings(const platform::WindowOptions& start,
                                                                 const platform::WindowOptions& end) {
    // The table's getters read an Options, so each window state is put into a default one. All
    // other fields are then equal on both sides.
    Options before, after;
    before.window = start;
    after.window = end;
    std::vector<std::pair<std::string, std::string>> out;
    for (const Setting& s : settingsTable()) {
        if (!s.hostChanges || s.key.empty() || !s.get) continue;
        // Values are compared as file text, so a difference the written form does not show is no
        // change. A setting whose text is empty is left out.
        const std::string value = s.get(s, after);
        if (!value.empty() && value != s.get(s, before)) out.emplace_back(s.key, value);
    }
    return out;
}

KeptTuning parseKeptTuning(const SettingsText& settings, std::string_view fileName, std::vector<std::string>& warnings) {
    KeptTuning kept;
    bool bad[camera::kPresetCount] = {};
    for (const SettingsEntry& e : settings.entries) {
        // The split is at the first dot. A key without one becomes all preset part with an empty
        // key part, which matches no tuning key and ends in the unknown warning.
        const std::size_t dot = e.key.find('.');
        const std::string_view presetPart = std::string_view(e.key).substr(0, dot);
        const std::string_view keyPart =
            dot == std::string::npos ? std::string_view() : std::string_view(e.key).substr(dot + 1);
        int preset = -1;
        for (int i = 0; i < camera::kPresetCount; ++i) {
            if (camera::presetName(i) == presetPart) preset = i;
        }
        const TuningKey* key = nullptr;
        for (const TuningKey& k : kTuningKeys) {
            if (k.key == keyPart) key = &k;
        }
        // An unknown name only warns and does not mark the preset bad, so the preset's other
        // entries still count.
        if (preset < 0 || !key) {
            warnings.push_back(located(fileName, e.line, "unknown tuning '" + e.key + "' ignored"));
            continue;
        }
        auto& slot = kept[static_cast<std::size_t>(preset)];
        // The first known entry creates the slot from the preset's own values, and later ones
        // change it field by field. A preset with no entries stays without a slot.
        if (!slot) slot = presetTuning(kindOfPreset(preset));
        const bool ok = key->whole ? readWhole16(e.value, slot->RiftFudge) : readReal(e.value, (*slot).*(key->real));
        // One warning per preset is enough, because its first bad value already costs it the whole
        // slot.
        if (!ok && !bad[preset]) {
            bad[preset] = true;
            warnings.push_back(located(fileName, e.line, e.key + ": bad value '" + platform::shownBytes(e.value) +
                                                             "'; the " + std::string(camera::presetName(preset)) +
                                                             " preset starts as it is"));
        }
    }
    for (int i = 0; i < camera::kPresetCount; ++i) {
        // Dropping waits until all entries are read. If a bad zoom cleared the slot at once, a
        // good spacing on the next line would create it again and half the tuning would be kept.
        if (bad[i]) kept[static_cast<std::size_t>(i)].reset();
    }
    return kept;
}

std::string withKeptTuning(std::string_view text, int preset, const camera::Tuning& tuning) {
    std::string out(text);
    const std::string prefix = std::string(camera::presetName(preset)) + ".";
    for (const TuningKey& k : kTuningKeys) {
        const std::string value = k.whole ? std::to_string(tuning.RiftFudge) : realText(tuning.*(k.real));
        // withSetting builds a new string before the assignment, so viewing out while replacing it
        // is fine. Each pass works on the result of the one before, and keys not yet in the text
        // are added in table order.
        out = withSetting(out, prefix + std::string(k.key), value);
    }
    return out;
}

platform::Result<Options> parseRunOptions(int argc, const char* const* argv, RunFiles& files,
                                          UnusableSettings unusable, int defaultFpsLimit) {
    platform::Result<Options> parsed = parseOptions(argc, argv);
    if (!parsed.ok()) return parsed;
    const Options& commandLine = parsed.value();
    if (commandLine.help || commandLine.version) return commandLine;

    const std::string configFolder = platform::configFolder();
    const std::string dataFolder = platform::dataFolder();
    // A headless run reads a settings file only when it is named: scripted runs do not
    // follow what a player set for the window.
    files.settingsPath = commandLine.configFile;
    if (files.settingsPath.empty() && !configFolder.empty() && !commandLine.headless)
        files.settingsPath = platform::inFolder(configFolder, kSettingsFileName);
    if (!dataFolder.empty()) files.tuningPath = platform::inFolder(dataFolder, kTuningFileName);

    Options fromFile;
    fromFile.window.fpsLimit = defaultFpsLimit;
    if (!files.settingsPath.empty()) readSettings(files, unusable, fromFile);
    if (!dataFolder.empty()) fromFile.scoresFile = platform::inFolder(dataFolder, fromFile.scoresFile);

    std::vector<std::string_view> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    platform::Result<Options> result = parseOptions(std::span<const std::string_view>(args), fromFile);
    if (!result.ok()) return result;
    files.windowAtStart = windowOptions(result.value());
    return result;
}

bool keepsTuning(const Options& options) {
    return options.window.keepTuning && options.replayFile.empty() && options.recordFile.empty();
}

void loadKeptTuning(const Options& options, const RunFiles& files, Game& g) {
    // Nothing here stops a run: each early return leaves g.keptTuning as it was.
    if (!keepsTuning(options) || options.resetTuning || files.tuningPath.empty()) return;
    const platform::Result<platform::TextFile> read = readSettingsFile(files.tuningPath);
    if (!read.ok()) {
        std::fprintf(stderr, "zarn3d: %s\n", read.reason().c_str());
        return;
    }
    const std::string& refused = read.value().refusal;
    if (!refused.empty()) std::fprintf(stderr, "zarn3d: %s\n", refused.c_str());
    const SettingsText parsed = parseSettingsText(read.value().text, files.tuningPath);
    if (!parsed.ok()) {
        std::fprintf(stderr, "zarn3d: %s; the presets start as they are\n", parsed.error.c_str());
        return;
    }
    std::vector<std::string> warnings;
    g.keptTuning = parseKeptTuning(parsed, files.tuningPath, warnings);
    printWarnings(warnings);
}

void saveHostSettings(RunFiles& files, const platform::HostCore& host) {
    if (files.settingsPath.empty()) return;
    platform::WindowOptions end = files.windowAtStart;
    host.reportState(end);
    auto changed = changedSettings(files.windowAtStart, end);
    // The first run's answer is written even when it is the default, so it is never asked again.
    const bool answered = files.firstRun && host.watchAnswered();
    if (answered && std::none_of(changed.begin(), changed.end(), [](const auto& c) { return c.first == "view"; })) {
        Options now;
        now.window = end;
        const Setting& view = *findSettingKey("view");
        changed.emplace_back(view.key, view.get(view, now));
    }
    if (changed.empty()) return;
    // Only the keys this run changed: lines the user or another run wrote meanwhile are kept.
    const auto change = [changed](std::string& text) {
        for (const auto& [key, value] : changed) text = withSetting(text, key, value);
    };
    if (files.writer != nullptr) {
        files.writer->submit(files.settingsPath, kMaxSettingsBytes, markedEdit(change), "the settings");
        files.windowAtStart = end;
        if (answered) files.firstRun = false;
    } else if (const platform::Status saved = updateSettingsFile(files.settingsPath, change); saved.ok()) {
        files.windowAtStart = end;
        if (answered) files.firstRun = false;
    } else {
        std::fprintf(stderr, "zarn3d: %s: the settings were not saved (%s)\n", platform::shownBytes(files.settingsPath).c_str(), saved.reason().c_str());
    }
}

void saveAtExit(const Options& startOptions, RunFiles& files, const platform::HostCore* host, const Game& g) {
    if (host) saveHostSettings(files, *host);
    if (files.writer != nullptr) files.writer->finish(platform::TextWriter::kExitWaitMs);
    // The options menu may have turned the kept tuning on or off for this run too.
    Options options = startOptions;
    if (host) {
        platform::WindowOptions now = files.windowAtStart;
        host->reportState(now);
        options.window.keepTuning = now.keepTuning;
    }

    const bool headsetChosen = g.headsetKind != screens::HeadsetKind::none && g.headsetKind != screens::HeadsetKind::quit;
    if (!keepsTuning(options) || !headsetChosen || files.tuningPath.empty()) return;
    const int preset = camera::presetIndex(g.headsetKind);
    const auto& kept = g.keptTuning[static_cast<std::size_t>(preset)];
    const camera::Tuning start = kept && !options.resetTuning ? *kept : presetTuning(g.headsetKind);
    const camera::Tuning reached = camera::tuningOf(g.stereo);
    if (reached == start && !options.resetTuning) return;
    // A file that does not read as settings (it was not applied at the start) is left alone.
    std::string unread;
    const auto change = [preset, &reached, &unread, &files](std::string& text) {
        if (const SettingsText parsed = parseSettingsText(text, files.tuningPath); !parsed.ok()) {
            unread = parsed.error;
            return;
        }
        if (text.empty()) text = "# zarn3d: the stereo tuning kept at exit (keep_tuning = true), by headset preset.\n";
        text = withKeptTuning(text, preset, reached);
    };
    if (const platform::Status saved = updateSettingsFile(files.tuningPath, change); !saved.ok())
        std::fprintf(stderr, "zarn3d: %s: the tuning was not saved (%s)\n", platform::shownBytes(files.tuningPath).c_str(), saved.reason().c_str());
    else if (!unread.empty())
        std::fprintf(stderr, "zarn3d: %s; the tuning was not saved\n", unread.c_str());
}

}  // namespace app
