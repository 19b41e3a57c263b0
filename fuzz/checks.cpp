// The properties of the parsers, checked on one input at a time.
#include "fuzz_checks.hpp"

#include <algorithm>
#include <charconv>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <system_error>
#include <vector>

#include <unistd.h>

#include "app/game.hpp"
#include "app/options.hpp"
#include "app/settings.hpp"
#include "machine/demo.hpp"
#include "machine/graphics.hpp"
#include "machine/int16.hpp"
#include "files/keyscript.hpp"
#include "machine/music.hpp"
#include "machine/runtime.hpp"
#include "machine/text.hpp"
#include "play/play.hpp"
#include "screens/screens.hpp"
#include "board/lattice.hpp"
#include "render/renderer.hpp"
#include "camera/stereo.hpp"

namespace fuzz {

namespace {

// Keeps the first property that failed.
struct Verdict {
    // Empty as long as all the properties hold, and that empty string is also what the check
    // functions return for a pass.
    std::string failure;
    // Hands the condition back so that a caller can stop where going on would make no sense, such
    // as before indexing with a bad count. Later failures do not replace the first, so a run of
    // checks may go on after one fails and still report the earliest cause.
    bool expect(bool holds, std::string_view what) {
        if (!holds && failure.empty()) failure = what;
        return holds;
    }
};

// --- score file -------------------------------------------------------------------

using Table = std::array<std::int32_t, 5>;
// What loadHighScores must leave in the table when the parser refuses the text.
constexpr Table kDefaults = {screens::kDefaultHighScores[0], screens::kDefaultHighScores[1],
                              screens::kDefaultHighScores[2], screens::kDefaultHighScores[3],
                              screens::kDefaultHighScores[4]};
// Put in a table before a parse, so that a refused text can be shown to have left the five entries
// alone.
constexpr Table kSentinel = {11, -22, 33, -44, 55};

// The parser works on a plain array, so the table is copied in and out around the call. Starting
// from the caller's values matters: entries the parser leaves alone come back unchanged, which is
// what the check of a refused text compares.
bool parseScores(std::string_view text, Table& table) {
    std::int32_t out[5];
    std::copy(table.begin(), table.end(), out);
    const bool ok = screens::parseHighScoreText(text, out);
    std::copy(out, out + 5, table.begin());
    return ok;
}

// The text the save writes for a table: each entry with its leading space or sign,
// ended by the given line ending.
std::string scoreText(const Table& table, std::string_view ending) {
    std::string text;
    // Room for the longest 32-bit entry, -2147483648, which takes 11 characters.
    char digits[16];
    for (std::int32_t entry : table) {
        // formatLongBare returns how many characters it wrote, and that count bounds the append,
        // so no terminating zero is needed.
        text.append(digits, platform::formatLongBare(entry, digits));
        text += ending;
    }
    return text;
}

std::filesystem::path scratchScoreFile() {
    // The process id in the name keeps fuzzers running side by side from writing over one
    // another's file. Without a temporary directory the file goes to the current one.
    std::error_code ec;
    std::filesystem::path dir = std::filesystem::temp_directory_path(ec);
    if (ec) dir = ".";
    return dir / ("zarn3d-fuzz-" + std::to_string(::getpid()) + ".HI");
}

}  // namespace

std::string checkScores(std::string_view input) {
    // The parser is tested alone first, then on text built from a known table, and last through
    // the loader, whose result is measured against the first parse. That is why ok and parsed must
    // stay untouched to the end.
    Verdict v;
    Table parsed = kSentinel;
    const bool ok = parseScores(input, parsed);
    if (!ok) v.expect(parsed == kSentinel, "a refused text changed the table");

    // Lines after the fifth are ignored: the text cut after its fifth LF reads the same.
    std::size_t cut = 0;
    // Moves cut just past the next LF, five times. For "1\n2\n3\n4\n5\n6" it goes 2, 4, 6, 8, 10,
    // so the first ten characters are kept. With fewer than five LFs it ends as npos, and there is
    // nothing to cut off.
    for (int lf = 0; lf < 5 && cut != std::string_view::npos; ++lf) {
        cut = input.find('\n', cut);
        if (cut != std::string_view::npos) ++cut;
    }
    if (cut != std::string_view::npos) {
        Table head = kSentinel;
        const bool headOk = parseScores(input.substr(0, cut), head);
        v.expect(headOk == ok && head == parsed, "text after the fifth line changed the result");
    }

    // A table the save writes reads back exactly, whatever the line endings and
    // whatever follows the fifth line. The table is made of the input's first bytes.
    Table table{};
    // At most 20 bytes are taken, and a shorter input leaves the remaining entries zero. Any four
    // bytes make a valid 32-bit entry, so negative and extreme scores come up as well.
    std::memcpy(table.data(), input.data(), std::min(input.size(), sizeof(table)));
    for (std::string_view ending : {"\r\n", "\n"}) {
        std::string text = scoreText(table, ending);
        Table back = kSentinel;
        v.expect(parseScores(text, back) && back == table, "a saved table did not read back exactly");
        // The saved text already ends its fifth line, so the raw input starts on line six. The
        // table goes back to the sentinel first, or the values of the previous parse could pass
        // for a good result.
        text.append(input);
        back = kSentinel;
        v.expect(parseScores(text, back) && back == table, "a sixth line changed a saved table");
    }
    std::string unended = scoreText(table, "\r\n");
    // Takes off the two characters of the final CR LF, so the fifth number runs up to the end of
    // the text.
    unended.resize(unended.size() - 2);
    Table back = kSentinel;
    v.expect(parseScores(unended, back) && back == table, "a last line without its CR LF did not read back");

    // The loader, reading a real file through the file service, agrees with the parser.
    const std::filesystem::path file = scratchScoreFile();
    {
        // Binary mode keeps CR, LF and other bytes as they are in the input, so the loader sees
        // the same text as the parser did. The enclosing block closes the stream, and so flushes
        // it, before the loader opens the file.
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(input.data(), static_cast<std::streamsize>(input.size()));
        if (!v.expect(static_cast<bool>(out), "could not write the scratch score file")) return v.failure;
    }
    // One game for all inputs, as a fresh one costs more than the load; the loader reads
    // only the path and sets the table.
    static const std::unique_ptr<app::Game> g = std::make_unique<app::Game>();
    // The game lives on from input to input, so whatever the checks below look at is set anew.
    // With the sentinel in the table, scores left from the previous input cannot be taken for
    // loaded ones.
    g->rt.errorFlag = 0;
    g->scores.path = file.string();
    std::copy(kSentinel.begin(), kSentinel.end(), g->scores.highScores);
    screens::loadHighScores(g->rt, g->scores);
    Table loaded;
    std::copy(g->scores.highScores, g->scores.highScores + 5, loaded.begin());
    // The parser leaves the table alone when it refuses a text, but the loader must then put in
    // the default scores. For an accepted text both must give the same five entries.
    v.expect(loaded == (ok ? parsed : kDefaults), "loadHighScores disagrees with parseHighScoreText");
    v.expect(g->rt.errorFlag == 0, "loadHighScores left an error in the trap");
    v.expect(g->rt.files.handle == nullptr, "loadHighScores left the file open");
    std::error_code ec;
    // The error code overload does not throw, and a file that cannot be removed does not count
    // against the input.
    std::filesystem::remove(file, ec);
    return v.failure;
}

// --- music strings ------------------------------------------------------------------

namespace {

// The floating-point fields are compared exactly too: both sides come from the same calculation on
// equivalent text, so no tolerance is called for.
bool sameSettings(const platform::MusicSettings& a, const platform::MusicSettings& b) {
    return a.octave == b.octave && a.length == b.length && a.tempo == b.tempo && a.background == b.background &&
           a.articulation == b.articulation;
}

// Both arrays must hold at least n notes. Callers pass the smaller count or check the counts
// beforehand.
bool sameNotes(const platform::Note* a, const platform::Note* b, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        if (a[i].frequency != b[i].frequency || a[i].seconds != b[i].seconds ||
            a[i].soundSeconds != b[i].soundSeconds)
            return false;
    }
    return true;
}

// Spaces are ignored and letters are read upper-cased.
std::string canonicalMusic(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == ' ') continue;
        // Only the ASCII letters a to z are changed, whatever the locale; other bytes go through
        // as they are, so that the parser still gets to refuse them.
        out += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    }
    return out;
}

struct Parsed {
    bool ok = false;
    platform::MusicSettings settings;
    std::vector<platform::Note> notes;  // exactly kMaxNotesPerString, so ASan sees overruns
    std::size_t count = 0;
};

// Parses with a copy of the settings, so the caller still has the old ones to compare with. The
// notes and the count start with values that stand out: a parser that refused a string without
// setting the count would leave 12345, and checkParsed wants 0.
Parsed parse(std::string_view text, const platform::MusicSettings& from) {
    Parsed p;
    p.settings = from;
    p.notes.assign(platform::kMaxNotesPerString, platform::Note{-1.0f, -1.0f, -1.0f});
    p.count = 12345;
    p.ok = platform::parseMusic(text, p.settings, p.notes.data(), p.count);
    return p;
}

// Holds one parse result against the rules for its outcome: a refused string must leave no trace,
// and an accepted one must stay within the ranges. It needs the settings from before the parse to
// tell whether a refusal changed them.
void checkParsed(Verdict& v, const Parsed& p, const platform::MusicSettings& before) {
    if (!p.ok) {
        v.expect(p.count == 0, "a refused string left a note count");
        v.expect(sameSettings(p.settings, before), "a refused string changed the settings");
        return;
    }
    // Leaves early because the loop below would otherwise read past the end of the notes.
    if (!v.expect(p.count <= platform::kMaxNotesPerString, "more notes than a string may hold")) return;
    const platform::MusicSettings& s = p.settings;
    v.expect(s.octave >= 0 && s.octave <= 6, "octave out of 0..6");
    v.expect(s.length >= 1 && s.length <= 64, "length out of 1..64");
    v.expect(s.tempo >= 32 && s.tempo <= 255, "tempo out of 32..255");
    // The three values are sums of powers of two, so a float holds them exactly and == is
    // reliable.
    v.expect(s.articulation == 0.875f || s.articulation == 1.0f || s.articulation == 0.75f, "odd articulation");
    for (std::size_t i = 0; i < p.count; ++i) {
        const platform::Note& n = p.notes[i];
        v.expect(std::isfinite(n.seconds) && n.seconds > 0.0f, "a note without a finite positive length");
        // Frequency 0 marks a rest: it takes up time in seconds, but its sounding part must be
        // zero. Other notes need a whole-number pitch and a sounding part no longer than the note.
        if (n.frequency == 0.0f) {
            v.expect(n.soundSeconds == 0.0f, "a rest that sounds");
        } else {
            v.expect(n.frequency >= 65.0f && n.frequency <= 7902.0f && n.frequency == std::floor(n.frequency),
                     "a pitch outside the table");
            v.expect(n.soundSeconds > 0.0f && n.soundSeconds <= n.seconds, "a note sounding longer than it lasts");
        }
    }
}

}  // namespace

std::string checkMusic(std::string_view input) {
    // The input is split at LFs, and its strings are played in turn on one queue. Settings and
    // queued notes carry over from string to string, so states that a single string could not
    // reach are tested too.
    Verdict v;
    // One run-time for all inputs: a fresh one costs more than the parse; its music state
    // is reset to a new run's for every input.
    static const std::unique_ptr<platform::Runtime> rt = std::make_unique<platform::Runtime>();
    platform::MusicQueue& q = rt->music;
    // Along with the queue, the settings, the drop counter and the sample remainder are reset.
    // Anything left over would make a result depend on earlier inputs, and a failing input could
    // not be reproduced alone.
    platform::clearQueue(q);
    q.settings = platform::MusicSettings{};
    q.droppedCues = 0;
    q.sampleCarry = 0.0;
    platform::Synth synth;
    // At this rate the 256 samples rendered after a string cover 256 / 8000 = 0.032 seconds.
    // Longer strings therefore pile up in the queue, which lets an input come near its limits.
    synth.sampleRate = 8000;
    std::vector<platform::Note> queued(platform::MusicQueue::kCapacity);
    std::vector<float> samples(256);
    platform::MusicSettings settings;  // as the service carries them from string to string

    std::size_t pos = 0;
    // A position equal to the size is let through, so empty input still gives one empty string and
    // "A\n" gives "A" and then an empty one. The limit of 32 strings bounds the time spent on one
    // input.
    for (int strings = 0; strings < 32 && pos <= input.size(); ++strings) {
        // Without a further LF, find returns npos and min turns that into the end of the input.
        // The position then becomes size + 1, which ends the loop.
        const std::size_t eol = std::min(input.find('\n', pos), input.size());
        const std::string_view text = input.substr(pos, eol - pos);
        pos = eol + 1;

        const Parsed p = parse(text, settings);
        checkParsed(v, p, settings);
        const Parsed again = parse(canonicalMusic(text), settings);
        v.expect(again.ok == p.ok && again.count == p.count && sameSettings(again.settings, p.settings) &&
                     sameNotes(again.notes.data(), p.notes.data(), std::min(p.count, again.count)),
                 "spaces or letter case changed the result");
        if (!v.failure.empty()) return v.failure;

        // play queues exactly the parsed notes, or drops the whole string, or records error 5.
        const std::size_t before = q.count;
        const std::uint64_t dropped = q.droppedCues;
        // Cleared for each string, so that an error recorded for an earlier one is not taken for
        // this one's.
        rt->errorFlag = 0;
        platform::playMusic(*rt, text);
        if (!p.ok) {
            v.expect(rt->errorFlag == platform::err::illegalFunctionCall, "a bad string did not record error 5");
            v.expect(q.count == before && q.droppedCues == dropped, "a bad string touched the queue");
            v.expect(sameSettings(q.settings, settings), "a bad string changed the settings");
        } else {
            v.expect(rt->errorFlag == 0, "a good string recorded an error");
            v.expect(sameSettings(q.settings, p.settings), "play kept other settings than the parser");
            // With 10 notes queued and a string of 3, the queue must end at 13 with the drop
            // counter unchanged, or stay at 10 with the counter one higher. The settings have to
            // move on in both cases, as the check above does not ask which one it was.
            const bool queuedAll = q.count == before + p.count && q.droppedCues == dropped;
            const bool droppedAll = q.count == before && q.droppedCues == dropped + 1;
            v.expect(queuedAll || droppedAll, "play queued part of a string");
            if (queuedAll && p.count > 0) {
                // The new notes are the last p.count of the n copied out. With 13 in the queue and
                // 3 from this string, the comparison starts at index 10.
                const std::size_t n = platform::queuedNotes(q, queued.data(), queued.size());
                v.expect(n == q.count && sameNotes(queued.data() + (n - p.count), p.notes.data(), p.count),
                         "the queue's tail is not the parsed notes");
            }
            // Only an accepted string moves the settings on; after a refused one the next string
            // starts from the same settings as this one did.
            settings = p.settings;
        }
        v.expect(q.count <= platform::MusicQueue::kCapacity, "queue over capacity");
        // The part of the first note that has already been played no longer counts towards the
        // limit. The small allowance covers rounding in the running sums.
        v.expect(q.queuedSeconds - q.playedOfHead <= platform::MusicQueue::kCapacitySeconds + 1e-3,
                 "queue holds more seconds than allowed");

        // The synthesiser consumes some of it and stays bounded.
        platform::renderAudio(q, synth, samples.data(), samples.size());
        for (float s : samples) {
            if (!v.expect(std::isfinite(s) && s >= -1.0f && s <= 1.0f, "a sample outside [-1, 1]")) break;
        }
        if (!v.failure.empty()) return v.failure;
    }
    return v.failure;
}

// --- key scripts --------------------------------------------------------------------

namespace {

constexpr std::string_view kScriptName = "fuzz.keys";
constexpr std::string_view kDemoName = "fuzz.demo";

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// "NAME:LINE: reason" with a line from 1 (0 allowed where the format has none).
bool isFileLineError(std::string_view error, std::string_view name, int maxLine) {
    // For "fuzz.keys:3: bad key" the name and its colon are taken off, 3 is read as the line, and
    // ": bad key" remains. That rest must start with a colon and a space and have at least one
    // more character. The line has to lie between 1 and maxLine.
    if (error.substr(0, name.size()) != name || error.size() < name.size() + 1 || error[name.size()] != ':')
        return false;
    error.remove_prefix(name.size() + 1);
    int line = -1;
    const auto [end, ec] = std::from_chars(error.data(), error.data() + error.size(), line);
    // Covers both a missing number and one too large for an int.
    if (ec != std::errc()) return false;
    error.remove_prefix(static_cast<std::size_t>(end - error.data()));
    return line >= 1 && line <= maxLine && error.size() > 2 && error.substr(0, 2) == ": ";
}

int lineCount(std::string_view text) {
    // Text after the last LF counts as a line even when it is empty: "a\nb\n" gives 3, and empty
    // text gives 1.
    return static_cast<int>(std::count(text.begin(), text.end(), '\n')) + 1;
}

std::string scriptTime(double t) {
    // Fixed notation avoids an exponent but can get long: the largest double has 309 digits before
    // the point, and the smallest ones need over 300 after it. With no precision given, to_chars
    // writes the shortest digits that read back as the same double.
    char text[400];
    const auto [end, ec] = std::to_chars(text, text + sizeof text, t, std::chars_format::fixed);
    return ec == std::errc() ? std::string(text, end) : std::string("?");
}

}  // namespace

std::string checkKeyScript(std::string_view input) {
    Verdict v;
    // An accepted script is checked event by event while being written out again from those events
    // alone. Parsing the new text must then give the same events.
    const platform::KeyScript s = platform::parseKeyScript(input, kScriptName);
    if (!s.ok()) {
        v.expect(s.events.empty(), "a refused script kept events");
        v.expect(isFileLineError(s.error, kScriptName, lineCount(input)), "error is not FILE:LINE: reason");
        return v.failure;
    }
    std::string rewritten;
    double last = 0.0;
    int lastLine = 0;
    for (const platform::ScriptEvent& e : s.events) {
        // Several events may share a time, but none may go back, and starting from 0 rules out
        // negative times. Lines must strictly increase, so no line gives two events.
        v.expect(std::isfinite(e.time) && e.time >= last, "event times not finite and in order");
        v.expect(e.line > lastLine && e.line <= lineCount(input), "event lines not increasing");
        last = e.time;
        lastLine = e.line;
        rewritten += scriptTime(e.time);
        switch (e.action) {
            case platform::ScriptAction::key: {
                // The script is written with key names, so a key whose name led back to another
                // key would change in the second parse.
                const std::string name = platform::keyName(e.key);
                const std::optional<platform::Key> back = platform::keyFromName(name);
                v.expect(!name.empty() && back && *back == e.key, "a key without a name that maps back");
                rewritten += " " + name;
                break;
            }
            case platform::ScriptAction::shot:
            case platform::ScriptAction::frame:
            case platform::ScriptAction::text: {
                // The event holds an index into the script's list of files; at() throws on a bad
                // index where [] would read out of bounds.
                const std::string& file = s.files.at(e.file);
                // An LF inside a name would split the rewritten line in two.
                v.expect(!file.empty() && !isBlank(file.front()) && !isBlank(file.back()) &&
                             file.find('\n') == std::string::npos && file.find('\0') == std::string::npos,
                         "a file name with blanks around it or a line break");
                rewritten += e.action == platform::ScriptAction::shot    ? " shot "
                             : e.action == platform::ScriptAction::frame ? " frame "
                                                                         : " text ";
                rewritten += file;
                break;
            }
            case platform::ScriptAction::pause:
                rewritten += " pause";
                break;
            case platform::ScriptAction::quit:
                rewritten += " quit";
                break;
            case platform::ScriptAction::help:
                rewritten += " help";
                break;
            case platform::ScriptAction::options:
                rewritten += " options";
                break;
        }
        // One line is written per event and other lines of the input are not carried over, so line
        // numbers may differ between the two parses. The comparison below leaves them out.
        rewritten += '\n';
    }
    if (!v.failure.empty()) return v.failure;

    const platform::KeyScript again = platform::parseKeyScript(rewritten, kScriptName);
    if (!v.expect(again.ok() && again.events.size() == s.events.size(), "a re-written script did not parse back"))
        return v.failure + ": " + again.error;
    for (std::size_t i = 0; i < s.events.size(); ++i) {
        const platform::ScriptEvent& a = s.events[i];
        const platform::ScriptEvent& b = again.events[i];
        const bool named = a.action == platform::ScriptAction::shot || a.action == platform::ScriptAction::text;
        // Times must match exactly, as scriptTime loses no digits. Files are compared by name,
        // because the index refers to each script's own list.
        v.expect(a.time == b.time && a.action == b.action && a.key == b.key &&
                     (!named || s.files.at(a.file) == again.files.at(b.file)),
                 "a re-written script parsed to other events");
    }
    return v.failure;
}

// --- demos --------------------------------------------------------------------------

namespace {

std::string keyHex(const platform::Key& key) {
    // A dash stands for the empty key, which would otherwise leave its field blank in the line.
    if (key.empty()) return "-";
    std::string out;
    char pair[3];
    for (std::size_t i = 0; i < key.len; ++i) {
        // The cast matters where char is signed: byte E9 would widen to FFFFFFE9, and the
        // three-character buffer would keep only "FF". A two-byte key with bytes 00 and 48 comes
        // out as "0048".
        std::snprintf(pair, sizeof pair, "%02X", static_cast<unsigned char>(key.bytes[i]));
        out += pair;
    }
    return out;
}

// A replay's stream, run by run, read to its end.
std::vector<platform::DemoRun> runsOf(platform::Demo& d, platform::DemoStream stream) {
    std::vector<platform::DemoRun> runs;
    platform::DemoRun run;
    // Peeking does not move on, so the skip is what ends the loop. Reading uses the stream up: a
    // second call on the same demo finds nothing, which is why callers keep the returned runs.
    while (platform::demoPeek(d, stream, run)) {
        runs.push_back(run);
        platform::demoSkipRun(d, stream);
    }
    return runs;
}

struct Streams {
    std::vector<platform::DemoRun> clocks, keys, seeds;
};

Streams streamsOf(platform::Demo& d) {
    // The values are matched to the fields by position, and all three have the same type.
    // Reordering the fields of Streams without changing this line would swap streams with no
    // complaint from the compiler.
    return {runsOf(d, platform::DemoStream::clock), runsOf(d, platform::DemoStream::key),
            runsOf(d, platform::DemoStream::seed)};
}

// The demo's streams written back in the recorder's format.
std::string writeDemo(const platform::Demo& d, const Streams& s) {
    std::string text;
    char line[128];
    // 17 significant digits are enough for a double to read back exactly, just as the 9 used for
    // the clock values below are for a float.
    std::snprintf(line, sizeof line, "zarn3d-demo %d\nstart-time %.17g\nfine-clock %d\n", platform::kDemoVersion,
                  d.startTime, d.fineClock ? 1 : 0);
    text += line;
    // The line is written even when the demo has no random state, with a fixed number in its
    // place.
    std::snprintf(line, sizeof line, "scores %d %d %d %d %d\nrandom %" PRIu32 "\n", d.scores[0], d.scores[1],
                  d.scores[2], d.scores[3], d.scores[4], d.hasRandomState ? d.randomState : 0x50000u);
    text += line;
    // The three streams are written one after another. How their lines were mixed in the input is
    // lost, but the order within a stream is kept, and that is what checkDemo compares.
    for (const platform::DemoRun& r : s.seeds) {
        std::snprintf(line, sizeof line, "s %" PRIu32 "\n", r.seed);
        text += line;
    }
    for (const platform::DemoRun& c : s.clocks) {
        std::snprintf(line, sizeof line, "c %.9g x%" PRIu64 "\n", static_cast<double>(c.clock), c.left);
        text += line;
    }
    for (const platform::DemoRun& k : s.keys) {
        std::snprintf(line, sizeof line, "k %s x%" PRIu64 "\n", keyHex(k.key).c_str(), k.left);
        text += line;
    }
    if (!d.endedByExit) return text + "end\n";
    return text + "end exit " + std::to_string(d.exitStatus) + "\n";
}

}  // namespace

std::string checkDemo(std::string_view input) {
    Verdict v;
    const std::string text(input);
    platform::Demo d;
    const platform::Status parsed = platform::parseDemo(text, std::string(kDemoName), d);
    if (!parsed.ok()) {
        // One line past the counted ones is accepted as well, so an error may point just behind
        // the end of the text.
        v.expect(isFileLineError(parsed.reason(), kDemoName, lineCount(input) + 1), "error is not FILE:LINE: reason");
        return v.failure;
    }
    v.expect(parsed.reason().empty(), "an accepted demo came with an error");
    v.expect(std::isfinite(d.startTime) && d.startTime >= 0.0, "start time not finite and non-negative");
    // This uses up the streams in d. The checks and writeDemo work from the runs kept here, while
    // d still supplies the header values and the way the demo ended.
    const Streams streams = streamsOf(d);
    for (const platform::DemoRun& c : streams.clocks) {
        v.expect(std::isfinite(c.clock) && c.left > 0, "a clock run not finite or empty");
    }
    for (const platform::DemoRun& k : streams.keys) {
        // Allowed are the empty key, a single byte, or two bytes of which the first is zero: 00 48
        // passes, 41 42 does not.
        v.expect(k.left > 0 && k.key.len <= 2 && (k.key.len < 2 || k.key.bytes[0] == 0),
                 "a key run empty or not a key the key read gives");
    }
    if (!v.failure.empty()) return v.failure;

    const std::string rewritten = writeDemo(d, streams);
    platform::Demo back;
    const platform::Status parsedBack = platform::parseDemo(rewritten, std::string(kDemoName), back);
    if (!v.expect(parsedBack.ok(), "a re-written demo did not parse back")) return v.failure + ": " + parsedBack.reason();
    const Streams again = streamsOf(back);
    // The sizes are compared first, and the loops run only while same holds, so they never index
    // past the shorter of two lists.
    bool same = back.startTime == d.startTime && back.fineClock == d.fineClock && back.scores == d.scores &&
                back.endedByExit == d.endedByExit && back.exitStatus == d.exitStatus &&
                again.seeds.size() == streams.seeds.size() && again.clocks.size() == streams.clocks.size() &&
                again.keys.size() == streams.keys.size();
    for (std::size_t i = 0; same && i < streams.seeds.size(); ++i) same = again.seeds[i].seed == streams.seeds[i].seed;
    for (std::size_t i = 0; same && i < streams.clocks.size(); ++i)
        same = again.clocks[i].clock == streams.clocks[i].clock && again.clocks[i].left == streams.clocks[i].left;
    for (std::size_t i = 0; same && i < streams.keys.size(); ++i)
        same = again.keys[i].key == streams.keys[i].key && again.keys[i].left == streams.keys[i].left;
    v.expect(same, "a re-written demo parsed to other streams");
    return v.failure;
}

// --- dispatch -----------------------------------------------------------------------

// --- settings files ----------------------------------------------------------------------

namespace {
constexpr std::string_view kSettingsName = "fuzz.conf";
}  // namespace

std::string checkSettings(std::string_view input) {
    Verdict v;
    const app::SettingsText s = app::parseSettingsText(input, kSettingsName);
    // Lines that cannot be read do not end this check, unlike in checkTuning: the entries that
    // were read are still applied, edited and compared.
    for (const std::string& bad : s.skipped)
        v.expect(isFileLineError(bad, kSettingsName, lineCount(input)), "a skipped line is not FILE:LINE: reason");
    v.expect(s.ok() == s.skipped.empty(), "ok() does not follow the skipped lines");
    app::Options options;
    std::vector<std::string> warnings;
    app::applySettings(s, kSettingsName, options, warnings);
    for (const std::string& w : warnings) v.expect(isFileLineError(w, kSettingsName, lineCount(input)), "warning is not FILE:LINE");
    // Must hold whatever number the text gave, since the options come straight from applySettings.
    v.expect(options.window.volume >= 0 && options.window.volume <= 100, "volume out of range");

    // Setting one key changes that key's last value only; the lines passed over stay.
    const std::string edited = app::withSetting(input, "volume", "42");
    const app::SettingsText e = app::parseSettingsText(edited, kSettingsName);
    if (!v.expect(e.skipped.size() == s.skipped.size(), "an edit changed the lines passed over"))
        return v.failure + ": " + e.error;
    std::vector<app::SettingsEntry> expected = s.entries;
    // The search runs from the back because only the last entry for the key may change. From
    // volume=10, x=1, volume=20 the expected result is volume=10, x=1, volume=42. Without such an
    // entry a new one is expected at the end; its line number 0 does not matter, as only key and
    // value are compared.
    auto last = std::find_if(expected.rbegin(), expected.rend(), [](const app::SettingsEntry& x) { return x.key == "volume"; });
    if (last != expected.rend()) last->value = "42";
    else expected.push_back({"volume", "42", 0});
    v.expect(e.entries.size() == expected.size(), "an edit changed the number of entries");
    // A difference in size has been recorded but does not end the function, so the loop stops at
    // the shorter list.
    for (std::size_t i = 0; i < std::min(e.entries.size(), expected.size()); ++i) {
        v.expect(e.entries[i].key == expected[i].key && e.entries[i].value == expected[i].value,
                 "an edit changed another entry");
    }

    // Kept tuning read from the text, written and read again, is the same.
    const app::KeptTuning kept = app::parseKeptTuning(s, kSettingsName, warnings);
    std::string text;
    for (int p = 0; p < camera::kPresetCount; ++p) {
        if (kept[static_cast<std::size_t>(p)]) text = app::withKeptTuning(text, p, *kept[static_cast<std::size_t>(p)]);
    }
    const app::KeptTuning again = app::parseKeptTuning(app::parseSettingsText(text, kSettingsName), kSettingsName, warnings);
    for (std::size_t p = 0; p < again.size(); ++p) {
        // The order guards the dereference: once both sides are known to agree on having a value,
        // a value in kept means there is one in again.
        v.expect(kept[p].has_value() == again[p].has_value() && (!kept[p] || *kept[p] == *again[p]),
                 "kept tuning did not read back the same");
    }
    return v.failure;
}

// --- a tuning file applied and drawn ---------------------------------------------------------

namespace {
constexpr std::string_view kTuningName = "fuzz-tuning.conf";

// The headset whose preset has this index.
camera::HeadsetKind headsetOfPreset(int preset) {
    // Index 0 and 1 have a headset of their own; any other index falls to the last kind.
    return preset == 0 ? camera::HeadsetKind::forteVfx1
                       : preset == 1 ? camera::HeadsetKind::oculusDk1 : camera::HeadsetKind::other;
}
}  // namespace

std::string checkTuning(std::string_view input) {
    Verdict v;
    const app::SettingsText s = app::parseSettingsText(input, kTuningName);
    if (!s.ok()) {
        v.expect(isFileLineError(s.error, kTuningName, lineCount(input) + 1), "error is not FILE:LINE: reason");
        return v.failure;
    }
    std::vector<std::string> warnings;
    const app::KeptTuning kept = app::parseKeptTuning(s, kTuningName, warnings);
    for (int p = 0; p < camera::kPresetCount; ++p) {
        const auto& tuning = kept[static_cast<std::size_t>(p)];
        if (!tuning) continue;
        // A new game for each preset, so that neither the tuning nor the picture of the previous
        // one has a part in this result.
        auto g = std::make_unique<app::Game>();
        platform::setScreen(g->rt, platform::ScreenMode::ega, 0, 1);
        board::resetLattice(g->lattice);
        camera::applyStereoPresets(g->stereo, g->screen, headsetOfPreset(p));
        board::resetRendererColours(g->colours, g->lattice);
        // The tuning goes on top of the preset chosen above, so it has to come after
        // applyStereoPresets. When it is not stored, only the comparison is skipped; the frame is
        // still drawn with the values the game then has.
        const bool stored = camera::applyTuning(g->stereo, g->screen, *tuning);
        platform::trapOverflow(g->rt, stored);
        v.expect(!stored || camera::tuningOf(g->stereo) == *tuning, "the applied tuning did not read back");
        // The player, an enemy and their shadows, drawn as a frame of play.
        board::Lattice& l = g->lattice;
        l.cells[3][2][1].code = board::code::player;
        l.cells[3][board::kFloorRow][1].code = board::code::shadow;
        l.cells[5][3][6].code = board::code::enemy;
        l.cells[5][board::kFloorRow][6].code = board::code::shadow;
        // Drawing goes to the active page, so the flip has to come before visiblePage for the
        // check to look at the page just drawn. The final condition asks little; much of the test
        // is that the drawing code gets through a frame with whatever tuning the input gave.
        platform::clearScreen(g->rt);
        render::drawFrame(g->rt, g->dotPlan, g->lattice, g->colours, g->stereo, g->screen, true);
        play::drawPlayText(play::machineServices(g->rt, g->cues), g->play, g->stereo);
        platform::flipPages(g->rt);
        const platform::Page& page = platform::visiblePage(g->rt.screen);
        v.expect(!page.pixels.empty(), "no page was drawn");
    }
    return v.failure;
}

std::string_view targetName(Target target) {
    // Without a default case a compiler can warn when a new target is missing here. The return
    // after the switch covers a value that is not one of the enumerators.
    switch (target) {
        case Target::scores: return "scores";
        case Target::music: return "music";
        case Target::keyscript: return "keyscript";
        case Target::demo: return "demo";
        case Target::settings: return "settings";
        case Target::tuning: return "tuning";
    }
    return "?";
}

std::string check(Target target, std::string_view input) {
    // The result is empty for a pass and otherwise names the property that failed. An unknown
    // target gives a non-empty text too, so it counts as a failure and not as a silent pass.
    switch (target) {
        case Target::scores: return checkScores(input);
        case Target::music: return checkMusic(input);
        case Target::keyscript: return checkKeyScript(input);
        case Target::demo: return checkDemo(input);
        case Target::settings: return checkSettings(input);
        case Target::tuning: return checkTuning(input);
    }
    return "unknown target";
}

}  // namespace fuzz
