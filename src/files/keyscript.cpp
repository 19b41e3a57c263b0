// Key script parsing and the key name table.
#include "files/keyscript.hpp"

#include "files/files.hpp"

#include <algorithm>
#include <array>
#include "machine/compat.hpp"
#include <cmath>
#include <cstdio>
#include <utility>

namespace platform {

namespace {

struct NamedKey {
    std::string_view name;
    Key key;
};

constexpr std::array<NamedKey, 25> kNamedKeys{{
    {"space", Key::ch(kSpace)},
    {"esc", Key::ch(kEscape)},
    {"enter", Key::ch(kEnter)},
    {"backspace", Key::ch(kBackspace)},
    {"tab", Key::ch(kTab)},
    {"left", Key::extended(scan::left)},
    {"right", Key::extended(scan::right)},
    {"up", Key::extended(scan::up)},
    {"down", Key::extended(scan::down)},
    {"home", Key::extended(scan::home)},
    {"end", Key::extended(scan::end)},
    {"pgup", Key::extended(scan::pgUp)},
    {"pgdn", Key::extended(scan::pgDn)},
    {"ins", Key::extended(scan::ins)},
    {"del", Key::extended(scan::del)},
    {"f1", Key::extended(scan::f1 + 0)},
    {"f2", Key::extended(scan::f1 + 1)},
    {"f3", Key::extended(scan::f1 + 2)},
    {"f4", Key::extended(scan::f1 + 3)},
    {"f5", Key::extended(scan::f1 + 4)},
    {"f6", Key::extended(scan::f1 + 5)},
    {"f7", Key::extended(scan::f1 + 6)},
    {"f8", Key::extended(scan::f1 + 7)},
    {"f9", Key::extended(scan::f1 + 8)},
    {"f10", Key::extended(scan::f1 + 9)},
}};

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x + 32);
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y + 32);
        if (x != y) return false;
    }
    return true;
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string_view trim(std::string_view s) {
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
    return s;
}

// Splits off the first blank-separated word of s.
std::string_view nextWord(std::string_view& s) {
    s = trim(s);
    std::size_t n = 0;
    while (n < s.size() && !isBlank(s[n])) ++n;
    std::string_view word = s.substr(0, n);
    s = trim(s.substr(n));
    return word;
}

// Plain decimal seconds: digits with at most one point, no sign, no exponent.
std::optional<double> parseTime(std::string_view word) {
    if (word.empty()) return std::nullopt;
    int digits = 0, points = 0;
    for (char c : word) {
        if (c >= '0' && c <= '9') {
            ++digits;
        } else if (c == '.') {
            ++points;
        } else {
            return std::nullopt;
        }
    }
    if (digits == 0 || points > 1) return std::nullopt;
    double value = 0.0;
    const auto [end, ec] = fromChars(word.data(), word.data() + word.size(), value);
    if (ec != std::errc() || end != word.data() + word.size() || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

// The events that take nothing after their name.
std::optional<ScriptAction> eventNamed(std::string_view word) {
    constexpr std::pair<std::string_view, ScriptAction> kEvents[] = {
        {"quit", ScriptAction::quit},
        {"pause", ScriptAction::pause},
        {"help", ScriptAction::help},
        {"options", ScriptAction::options},
    };
    for (const auto& [name, action] : kEvents) {
        if (equalsIgnoringCase(word, name)) return action;
    }
    return std::nullopt;
}

std::string quoted(std::string_view s) {
    std::string out(1, '\'');
    out += shownBytes(s);
    out += '\'';
    return out;
}

}  // namespace

std::optional<Key> keyFromName(std::string_view name) {
    if (name.size() == 1) {
        const char c = name[0];
        if (c > ' ' && c < 127) return Key::ch(c);
        return std::nullopt;
    }
    for (const NamedKey& k : kNamedKeys) {
        if (equalsIgnoringCase(name, k.name)) return k.key;
    }
    return std::nullopt;
}

std::string keyName(Key key) {
    for (const NamedKey& k : kNamedKeys) {
        if (k.key == key) return std::string(k.name);
    }
    if (key.len == 1 && key.bytes[0] > ' ' && key.bytes[0] < 127) return std::string(1, key.bytes[0]);
    return {};
}

std::vector<std::string_view> keyNames() {
    std::vector<std::string_view> names;
    for (const NamedKey& k : kNamedKeys) names.push_back(k.name);
    return names;
}

namespace {

// One line of a script: what it holds.
enum class LineKind : std::uint8_t { none, event };

// Parses one line without its LF (line: its number, from 1; lastTime: the previous event's
// time). An event's file name (shot, frame, text) is left in file, a view into text.
Result<LineKind> parseLine(std::string_view text, int line, double lastTime, ScriptEvent& ev, std::string_view& file) {
    std::string_view rest = trim(text);
    if (rest.empty() || rest.front() == '#') return LineKind::none;
    if (rest.find('\0') != std::string_view::npos) return failure("bad character in the line");

    ev = ScriptEvent{};
    ev.line = line;
    file = {};
    const std::string_view timeWord = nextWord(rest);
    const std::optional<double> time = parseTime(timeWord);
    if (!time) return failure("bad time " + quoted(timeWord) + " (expected seconds, e.g. 1.5)");
    if (*time < lastTime) return failure("time " + quoted(timeWord) + " is before the previous event's");
    ev.time = *time;

    const std::string_view word = nextWord(rest);
    const bool shot = equalsIgnoringCase(word, "shot");
    const bool frame = equalsIgnoringCase(word, "frame");
    if (word.empty()) return failure("missing key after the time");
    if (shot || frame || equalsIgnoringCase(word, "text")) {
        ev.action = shot ? ScriptAction::shot : (frame ? ScriptAction::frame : ScriptAction::text);
        if (rest.empty()) return failure("missing file name after " + quoted(word));
        file = rest;
    } else if (const std::optional<ScriptAction> event = eventNamed(word)) {
        ev.action = *event;
        if (!rest.empty()) return failure("unexpected text after " + quoted(word) + ": " + quoted(rest));
    } else {
        const std::optional<Key> key = keyFromName(word);
        if (!key) return failure("unknown key " + quoted(word));
        if (!rest.empty()) return failure("unexpected text after the key: " + quoted(rest));
        ev.action = ScriptAction::key;
        ev.key = *key;
    }
    return LineKind::event;
}

// A script, one line at a time, kept whole.
class ScriptParser {
public:
    explicit ScriptParser(std::string_view fileName) : fileName_(shownBytes(fileName)) {}

    // One line without its LF. False (the script's error set) when the line is refused.
    bool line(std::string_view text) {
        ++lineNumber_;
        ScriptEvent ev;
        std::string_view file;
        const Result<LineKind> kind = parseLine(text, lineNumber_, lastTime_, ev, file);
        if (!kind.ok()) return fail(kind.reason());
        if (kind.value() == LineKind::none) return true;
        if (ev.action == ScriptAction::shot || ev.action == ScriptAction::frame || ev.action == ScriptAction::text) {
            ev.file = static_cast<std::uint32_t>(script_.files.size());
            script_.files.emplace_back(file);
        }
        lastTime_ = ev.time;
        script_.events.push_back(ev);
        return true;
    }

    // A reason about the line just read (or the one the reader could not read).
    bool fail(const std::string& reason) {
        script_.events.clear();
        script_.files.clear();
        script_.error = fileName_ + ":" + std::to_string(lineNumber_) + ": " + reason;
        return false;
    }
    void skipLine() { ++lineNumber_; }
    KeyScript take() { return std::move(script_); }

private:
    std::string fileName_;
    KeyScript script_;
    double lastTime_ = 0.0;
    int lineNumber_ = 0;
};

constexpr std::uintmax_t kMaxScriptBytes = 16u << 20;

}  // namespace

KeyScript parseKeyScript(std::string_view text, std::string_view fileName) {
    ScriptParser parser(fileName);
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t eol = std::min(text.find('\n', pos), text.size());
        if (!parser.line(text.substr(pos, eol - pos))) break;
        pos = eol + 1;
    }
    return parser.take();
}

KeyScript loadKeyScript(const std::string& path) {
    LineReader reader;
    if (const Status opened = reader.open(path, kMaxScriptBytes); !opened.ok()) {
        KeyScript script;
        script.error = shownBytes(path) + ":0: cannot read the key script: " + opened.reason();  // line 0: the whole file
        return script;
    }
    ScriptParser parser(path);
    std::string_view line;
    bool ok = true;
    while (ok && reader.next(line)) ok = parser.line(line);
    if (ok && !reader.state().ok()) {
        parser.skipLine();
        parser.fail(reader.state().reason());
    }
    return parser.take();
}

// --- a script read as it is used ---------------------------------------------------------

Status ScriptStream::open(const std::string& path) {
    if (const Status opened = reader_.open(path, kMaxScriptBytes); !opened.ok())
        return failure(shownBytes(path) + ":0: cannot read the key script: " + opened.reason());
    return check(shownBytes(path));
}

Status ScriptStream::openText(std::string_view text, std::string_view fileName) {
    text_.assign(text);
    reader_.openMemory(text_);
    return check(shownBytes(fileName));
}

Status ScriptStream::check(const std::string& shown) {
    int line = 0;
    double lastTime = 0.0;
    std::string_view text, file;
    ScriptEvent ev;
    auto fail = [&](const std::string& reason) { return failure(shown + ":" + std::to_string(line) + ": " + reason); };
    while (reader_.next(text)) {
        ++line;
        const Result<LineKind> kind = parseLine(text, line, lastTime, ev, file);
        if (!kind.ok()) return fail(kind.reason());
        if (kind.value() == LineKind::event) lastTime = ev.time;
    }
    if (!reader_.state().ok()) {
        ++line;
        return fail(reader_.state().reason());
    }
    reader_.rewind();
    file_.reserve(kMaxInputLine);
    return {};
}

bool ScriptStream::next(ScriptEvent& event) {
    std::string_view text, file;
    while (!ended_ && reader_.next(text)) {
        ++line_;
        const Result<LineKind> kind = parseLine(text, line_, lastTime_, event, file);
        if (!kind.ok()) break;  // the file changed since it was checked: the script ends here
        if (kind.value() == LineKind::none) continue;
        lastTime_ = event.time;
        file_.assign(file);
        return true;
    }
    ended_ = true;
    return false;
}

}  // namespace platform
