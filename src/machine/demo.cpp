// Demo recording and replay of the seed, clock and key streams.
#include "machine/demo.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cinttypes>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "machine/runtime.hpp"
#include "files/files.hpp"

namespace platform {

namespace {

// A run's line ("c V [xN]", "k KEY [xN]"); false when it does not fit.
bool clockRunLine(const Demo& d, char* out, std::size_t size) {
    // Nine significant digits bring a float back exactly. A run of one is written without a count:
    // "c 43200" for one reading, "c 43200 x3" for three.
    const int n = d.clockRun == 1 ? std::snprintf(out, size, "c %.9g\n", static_cast<double>(d.clockValue))
                                  : std::snprintf(out, size, "c %.9g x%" PRIu64 "\n", static_cast<double>(d.clockValue),
                                                  d.clockRun);
    // snprintf returns the length it wanted, without the NUL, so a result equal to `size` already
    // means a cut line.
    return n > 0 && static_cast<std::size_t>(n) < size;
}

bool keyRunLine(const Demo& d, char* out, std::size_t size) {
    char text[8] = "-";
    if (!d.keyValue.empty()) {
        // Each step writes two digits and a NUL, and the next step overwrites that NUL. The bytes
        // 00 and 48 become "0048"; an empty key keeps the "-".
        for (std::size_t i = 0; i < d.keyValue.len; ++i)
            std::snprintf(text + 2 * i, 3, "%02X", static_cast<unsigned char>(d.keyValue.bytes[i]));
    }
    const int n = d.keyRun == 1 ? std::snprintf(out, size, "k %s\n", text)
                                : std::snprintf(out, size, "k %s x%" PRIu64 "\n", text, d.keyRun);
    return n > 0 && static_cast<std::size_t>(n) < size;
}

// The longest clock line takes 40 characters: "c ", 15 for the value, " x", 20 for a 64-bit count
// and the LF.
constexpr std::size_t kRunLine = 64;

// Writes out the pending run and empties it, even after a failure. `writeFailed` stays set, so the
// loss shows when the recording is finished or its text is asked for.
void writeClockRun(Demo& d) {
    if (d.clockRun == 0) return;
    char line[kRunLine];
    if (!clockRunLine(d, line, sizeof line) || std::fputs(line, d.out) < 0) d.writeFailed = true;
    d.clockRun = 0;
}

void writeKeyRun(Demo& d) {
    if (d.keyRun == 0) return;
    char line[kRunLine];
    if (!keyRunLine(d, line, sizeof line) || std::fputs(line, d.out) < 0) d.writeFailed = true;
    d.keyRun = 0;
}

// Stores the same settings in the Demo that it writes to the stream. The start time gets 17
// digits, enough to read the same double back, and the random line is what a demo of version 2 or
// later must have.
void writeHeader(Demo& d, double startTime, bool fineClock, const std::int32_t (&scores)[kScoreEntries],
                 std::uint32_t randomState) {
    d.mode = Demo::Mode::record;
    d.startTime = startTime;
    d.fineClock = fineClock;
    d.hasRandomState = true;
    d.randomState = randomState;
    for (int i = 0; i < kScoreEntries; ++i) d.scores[static_cast<std::size_t>(i)] = scores[i];
    if (std::fprintf(d.out, "zarn3d-demo %d\nstart-time %.17g\nfine-clock %d\nscores %d %d %d %d %d\nrandom %" PRIu32 "\n",
                     kDemoVersion, startTime, fineClock ? 1 : 0, scores[0], scores[1], scores[2], scores[3], scores[4],
                     randomState) < 0)
        d.writeFailed = true;
}

// A word as a C string for the C number parsers; a word too long for any number gives "".
struct Digits {
    // The words are views without a NUL, which strtod and its kin need. Up to 63 characters are
    // copied; a longer word becomes "", which the number parsers here refuse.
    char text[64];
    explicit Digits(std::string_view word) {
        const std::size_t n = word.size() < sizeof text ? word.size() : 0;
        std::memcpy(text, word.data(), n);
        text[n] = '\0';
    }
};

// Reads "x12" as 12 and leaves `count` alone on failure. The length test comes first because
// word[1] is read below.
bool parseCount(std::string_view word, std::uint64_t& count) {
    if (word.size() < 2 || word[0] != 'x') return false;
    const Digits digits(word.substr(1));
    char* end = nullptr;
    errno = 0;
    unsigned long long v = std::strtoull(digits.text, &end, 10);
    // strtoull accepts a sign, so "x-5" and "x+5" are refused by their second character. A count
    // of 0 is refused because used() subtracts one before it compares with zero.
    if (errno != 0 || end == digits.text || *end != '\0' || v == 0 || v > kMaxDemoRun || word[1] == '-' ||
        word[1] == '+')
        return false;
    count = v;
    return true;
}

// Takes "-" for no key, two hex digits for one byte, or four for an extended key whose first byte
// is 0: "0048" gives the bytes 00 and 48.
bool parseKey(std::string_view word, Key& key) {
    if (word == "-") { key = Key::none(); return true; }
    if (word.size() != 2 && word.size() != 4) return false;
    Key k;
    k.len = static_cast<std::uint8_t>(word.size() / 2);
    for (std::size_t i = 0; i < k.len; ++i) {
        char pair[3] = {word[2 * i], word[2 * i + 1], 0};
        // Both characters are tested because strtoul alone would also take "+4", or stop early at
        // "4g".
        if (!std::isxdigit(static_cast<unsigned char>(pair[0])) || !std::isxdigit(static_cast<unsigned char>(pair[1])))
            return false;
        k.bytes[i] = static_cast<char>(std::strtoul(pair, nullptr, 16));
    }
    if (k.len == 2 && k.bytes[0] != 0) return false;  // two bytes only for extended keys
    key = k;
    return true;
}

// The whole word must be a finite number; "inf" and "nan" are words strtod reads, so isfinite
// turns them away. `v` may be overwritten even when the result is false.
bool parseFloat(std::string_view word, double& v) {
    const Digits digits(word);
    if (digits.text[0] == '\0') return false;
    char* end = nullptr;
    errno = 0;
    v = std::strtod(digits.text, &end);
    return errno == 0 && *end == '\0' && std::isfinite(v);
}

[[noreturn]] void exhausted() { throw DemoExhausted{}; }

}  // namespace

Status startRecording(Demo& d, const std::string& path, double startTime, bool fineClock,
                      const std::int32_t (&scores)[kScoreEntries], std::uint32_t randomState) {
    d.path = path;
    if (const Status opened = openOutputStream(d.stream, path); !opened.ok())
        return failure(shownBytes(path) + ": cannot write the demo: ", opened.failure());
    // `out` is only a second name for the stream's file; closing it is left to closeOutputStream
    // in finishRecording.
    d.out = d.stream.file;
    writeHeader(d, startTime, fineClock, scores, randomState);
    return {};
}

Status startRecordingInMemory(Demo& d, std::size_t capacity, double startTime, bool fineClock,
                              const std::int32_t (&scores)[kScoreEntries], std::uint32_t randomState) {
#if __linux__ || __EMSCRIPTEN__
    // The Demo owns the buffer, which must outlive `out`. Its presence is also how finishRecording
    // and recordedText tell a memory recording from one in a file.
    d.memory = std::make_unique<char[]>(capacity);
    d.memorySize = capacity;
    d.out = fmemopen(d.memory.get(), capacity, "w");
    if (!d.out) return failure("cannot keep a demo in memory");
#elif _WIN32
    // Only the leaderboard's client records into memory, and Windows builds none.
    (void)d, (void)capacity, (void)startTime, (void)fineClock, (void)scores, (void)randomState;
    return failure("this system keeps no demo in memory");
#else
#error "no memory stream known on this system"
#endif
    // A full buffer fails the write at once instead of keeping part of a line.
    std::setvbuf(d.out, nullptr, _IONBF, 0);
    // Comes after setvbuf, which must precede any other operation on the stream. A header that
    // does not fit sets `writeFailed` and is not reported by this function's status.
    writeHeader(d, startTime, fineClock, scores, randomState);
    return {};
}

// A complete demo of the recording so far, made without disturbing it: the pending runs are added
// to the copy only and stay pending in `d`. Call it before finishRecording, which clears `out` and
// so leaves nothing to return here.
std::string recordedText(const Demo& d) {
    if (!d.out || !d.memory || d.writeFailed) return {};
    const long at = std::ftell(d.out);
    if (at < 0) return {};
    // The stream is unbuffered, so its position is the number of bytes already in the buffer.
    std::string text(d.memory.get(), static_cast<std::size_t>(at));
    char line[kRunLine];
    if (d.clockRun > 0 && clockRunLine(d, line, sizeof line)) text += line;
    if (d.keyRun > 0 && keyRunLine(d, line, sizeof line)) text += line;
    text += "end\n";
    return text;
}

// Writes the pending runs, then the end line: "end exit 3" for status 3, a plain "end" for a
// negative one. Returns true only if every write of the recording succeeded; a second call finds
// no `out` and returns false.
bool finishRecording(Demo& d, int exitStatus) {
    if (!d.out) return false;
    writeClockRun(d);
    writeKeyRun(d);
    const int n = exitStatus < 0 ? std::fprintf(d.out, "end\n") : std::fprintf(d.out, "end exit %d\n", exitStatus);
    // Flushed before the result is judged, since a file's buffered writes may fail only at this
    // point.
    if (n < 0 || std::fflush(d.out) != 0 || std::ferror(d.out) != 0) d.writeFailed = true;
    if (d.memory) {
        std::fclose(d.out);
        d.out = nullptr;
        return !d.writeFailed;
    }
    d.out = nullptr;
    // A demo that could not be written whole is removed, when this run made the file.
    if (!closeOutputStream(d.stream, !d.writeFailed)) d.writeFailed = true;
    return !d.writeFailed;
}

namespace {

// LF is not listed because lines reach the parser without it.
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r'; }

// Six is what the longest record needs: "scores" and its five values.
constexpr std::size_t kMaxWords = 6;
using Words = std::array<std::string_view, kMaxWords>;

// The line's blank-separated words; false when there are more than kMaxWords.
bool splitWords(std::string_view text, Words& w, std::size_t& n) {
    n = 0;
    for (std::size_t i = 0; i < text.size();) {
        while (i < text.size() && isSpace(text[i])) ++i;
        if (i == text.size()) break;
        std::size_t j = i;
        while (j < text.size() && !isSpace(text[j])) ++j;
        // Tested when a further word is found, so six words followed by blanks still pass. The
        // words are views into `text` and last no longer than it does.
        if (n == kMaxWords) return false;
        w[n++] = text.substr(i, j - i);
        i = j;
    }
    return true;
}

bool parseSeed(std::string_view word, std::uint32_t& seed) {
    const Digits digits(word);
    char* end = nullptr;
    errno = 0;
    const unsigned long long v = std::strtoull(digits.text, &end, 10);
    // strtoull negates a signed word modulo 2^64, so "-18446744073709551615" would read as 1;
    // hence the separate test for '-'.
    if (errno != 0 || end == digits.text || *end != '\0' || v > UINT32_MAX || word[0] == '-') return false;
    seed = static_cast<std::uint32_t>(v);
    return true;
}

// A reading must fit the single-precision clock it replays.
bool parseClock(std::string_view word, float& value) {
    double v = 0;
    // The range is tested before the cast, as converting a double beyond float's range is
    // undefined: 1e39 is refused here.
    if (!parseFloat(word, v) || std::fabs(v) > static_cast<double>(std::numeric_limits<float>::max())) return false;
    value = static_cast<float>(v);
    return true;
}

// A stream record's value and count ("c V [xN]", "k KEY [xN]", "s N"); false when damaged.
bool parseRun(std::string_view tag, const Words& w, std::size_t n, DemoRun& run) {
    // A record without a count stands for one use. Seeds take no count at all, so "s 5 x2" fails
    // on its number of words.
    run.left = 1;
    if (tag == "s") return n == 2 && parseSeed(w[1], run.seed);
    if (n < 2 || n > 3 || (n == 3 && !parseCount(w[2], run.left))) return false;
    return tag == "c" ? parseClock(w[1], run.clock) : parseKey(w[1], run.key);
}

// A demo, one line at a time: the header first, then the three streams, then the end line.
// Checks every line; the streams' records are read again as the replay uses them.
class DemoParser {
public:
    // Puts back the state a reused Demo may hold from an earlier replay. The header's values are
    // placeholders until their lines arrive; headerComplete() tracks which of them were really
    // read.
    DemoParser(const std::string& fileName, Demo& d) : fileName_(fileName), d_(d) {
        d_.mode = Demo::Mode::replay;
        d_.path = fileName;
        d_.startTime = kDefaultStartSeconds;
        d_.fineClock = false;
        d_.scores = {};
        d_.hasRandomState = false;
        d_.randomState = 0;
        d_.streams.reset();
        d_.lastClock = 0.0f;
        d_.clockSeen = false;
        d_.endedByExit = false;
        d_.exitStatus = 0;
        d_.recordTo = nullptr;
    }

    // One line without its LF, or why it is refused.
    Status line(std::string_view text) {
        ++lineNo_;
        // Lets files with CRLF line ends through; advance() does the same when it reads the
        // records again.
        if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
        // A NUL would end the number parsers early and let a damaged line through.
        if (text.find('\0') != std::string_view::npos) return fail("bad character in the line");
        if (sawEnd_) return fail("text after the end line");
        std::size_t n = 0;
        Words w;
        if (!splitWords(text, w, n)) return fail("too many words in the line");
        if (lineNo_ == 1) {
            if (n != 2 || w[0] != "zarn3d-demo") return fail("not a zarn3d demo");
            double version = 0;
            // The version is read as a double, so fractions such as 1.5 are refused, and the upper
            // limit is tested before the cast to int.
            if (!parseFloat(w[1], version) || version != std::floor(version) || version < 1)
                return fail("bad version");
            if (version > kDemoVersion)
                return fail("demo version " + shownBytes(w[1]) + " is newer than this program reads");
            version_ = static_cast<int>(version);
            return {};
        }
        if (n == 0) return fail("empty line");
        const std::string_view tag = w[0];
        const bool header = tag == "start-time" || tag == "fine-clock" || tag == "scores" || tag == "random";
        // The end line passes here even with header lines missing; finish() then reports the
        // incomplete header.
        if (!header && tag != "end" && !headerComplete()) return fail("events before the header is complete");
        if (tag == "start-time") {
            if (n != 2 || !parseFloat(w[1], d_.startTime) || !validStartTime(d_.startTime))
                return fail("bad start time (expected " + std::string(kStartTimeRange) + ")");
            sawStart_ = true;
        } else if (tag == "fine-clock") {
            if (n != 2 || (w[1] != "0" && w[1] != "1")) return fail("bad fine-clock value");
            d_.fineClock = w[1] == "1";
            sawFine_ = true;
        } else if (tag == "scores") {
            if (n != 6) return fail("scores needs five values");
            for (std::size_t i = 0; i < static_cast<std::size_t>(kScoreEntries); ++i) {
                const Digits digits(w[i + 1]);
                char* end = nullptr;
                // strtoll sets errno on overflow but does not clear it on success, so it is reset
                // for each value.
                errno = 0;
                long long v = std::strtoll(digits.text, &end, 10);
                if (errno != 0 || end == digits.text || *end != '\0' || v < INT32_MIN || v > INT32_MAX)
                    return fail("bad score value");
                d_.scores[i] = static_cast<std::int32_t>(v);
            }
            sawScores_ = true;
        } else if (tag == "random") {
            // Version 1 has no such record, while headerComplete() demands it from version 2 on.
            if (version_ < 2) return fail("unknown record 'random'");
            // The generator's state is 24 bits.
            if (n != 2 || !parseSeed(w[1], d_.randomState) || d_.randomState > 0xFFFFFFu)
                return fail("bad random state (expected 0 to 16777215)");
            d_.hasRandomState = true;
        } else if (tag == "s" || tag == "c" || tag == "k") {
            // Parsed only to check the line, then dropped: keeping no records lets a long demo be
            // replayed without holding them all.
            DemoRun run;
            if (!parseRun(tag, w, n, run)) {
                // parseRun says only that it failed, so the cause is found again in the order it
                // tests: number of words, repeat count, then the value.
                if (tag == "s") return fail("bad seed");
                if (n < 2 || n > 3) return fail("bad " + std::string(tag) + " record");
                if (n == 3 && !parseCount(w[2], run.left))
                    return fail("bad repeat count (expected x1 to x" + std::to_string(kMaxDemoRun) + ")");
                return fail(tag == "c" ? "bad clock reading" : "bad key");
            }
        } else if (tag == "end") {
            // "end exit 3" records a run that ended with status 3; a bare "end" leaves
            // `endedByExit` false. Statuses run from 0 to 255.
            if (n == 3 && w[1] == "exit") {
                double status = 0;
                if (!parseFloat(w[2], status) || status != std::floor(status) || status < 0 || status > 255)
                    return fail("bad exit status");
                d_.endedByExit = true;
                d_.exitStatus = static_cast<int>(status);
            } else if (n != 1) {
                return fail("bad end line");
            }
            sawEnd_ = true;
        } else {
            return fail("unknown record '" + shownBytes(tag) + "'");
        }
        return {};
    }

    // Call after the last line; it catches what no single line can show.
    Status finish() {
        if (lineNo_ == 0) {
            // No line was read, so the count is set to 1 for the message to name a real line.
            lineNo_ = 1;
            return fail("empty file");
        }
        if (!sawEnd_) {
            // Names the line after the last one, where the end line was expected.
            ++lineNo_;
            return fail("truncated: no end line");
        }
        if (!headerComplete()) return fail("header incomplete");
        return {};
    }

    // A reason about the line just read (or the one the reader could not read).
    Failure fail(const std::string& why) const { return failure(fileName_ + ":" + std::to_string(lineNo_) + ": " + why); }
    void skipLine() { ++lineNo_; }

private:
    bool headerComplete() const { return sawStart_ && sawFine_ && sawScores_ && (version_ < 2 || d_.hasRandomState); }

    // A reference, so the name given to the constructor must outlive the parser.
    const std::string& fileName_;
    Demo& d_;
    int lineNo_ = 0;
    int version_ = 1;
    bool sawEnd_ = false, sawStart_ = false, sawFine_ = false, sawScores_ = false;
};

}  // namespace

// Each stream's own reader over the checked demo, and the run it is handing out.
struct Demo::Streams {
    // Readings and keys are written when their run ends, seeds at once, so the order of lines with
    // different tags is not the order of play. Only the order within one tag counts, which is why
    // each has its own reader and position.
    struct Stream {
        LineReader reader;
        std::string_view tag;
        DemoRun run;      // run.left: uses left of the current run
        bool ended = false;
    };
    std::array<Stream, 3> streams;  // by DemoStream
};

namespace {

// Needs open streams; callers test `d.streams` first.
Demo::Streams::Stream& streamOf(Demo& d, DemoStream s) { return d.streams->streams[static_cast<std::size_t>(s)]; }

// Reads the stream's next record. A record that no longer parses (the file changed while
// replayed) ends the stream, as its end would.
void advance(Demo::Streams::Stream& s) {
    std::string_view text;
    // Passes over the header and the other streams' records until it finds one with this tag. On
    // success `run.left` is at least 1, as used() relies on.
    while (s.reader.next(text)) {
        if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
        Words w;
        std::size_t n = 0;
        if (!splitWords(text, w, n) || n == 0) continue;
        if (w[0] == "end") break;
        if (w[0] != s.tag) continue;
        if (parseRun(s.tag, w, n, s.run) && text.find('\0') == std::string_view::npos) return;
        break;
    }
    s.run.left = 0;
    // Stays set from here on: takeRun, demoPeek and demoSkipRun test it and never read this stream
    // again.
    s.ended = true;
}

// Opens the three streams on the reader that checked the demo.
Status openStreams(Demo& d, const LineReader& checked) {
    // Built aside and moved in only when all three readers are open, so a failure leaves the demo
    // without streams rather than with some of them.
    auto streams = std::make_shared<Demo::Streams>();
    // In DemoStream's order, since streamOf uses that value as the index.
    const std::string_view tags[3] = {"c", "k", "s"};
    for (std::size_t i = 0; i < 3; ++i) {
        Demo::Streams::Stream& s = streams->streams[i];
        ZARN3D_TRY(s.reader.openCopy(checked));
        s.tag = tags[i];
        // Loads the first record now: takeRun and demoPeek expect a current run to be there
        // already.
        advance(s);
    }
    d.streams = std::move(streams);
    return {};
}

}  // namespace

Status parseDemo(std::string_view text, const std::string& fileName, Demo& demo) {
    // The reader is opened on the demo's own copy, so the replay does not depend on the caller's
    // view.
    demo.text.assign(text);
    LineReader reader;
    reader.openMemory(demo.text);
    DemoParser parser(fileName, demo);
    std::string_view line;
    while (reader.next(line)) ZARN3D_TRY(parser.line(line));
    ZARN3D_TRY(parser.finish());
    // The streams start from the reader that was just checked, and a failure is reported with the
    // number of the last line parsed.
    if (const Status opened = openStreams(demo, reader); !opened.ok()) return parser.fail(opened.reason());
    return {};
}

Status loadDemo(const std::string& path, Demo& demo) {
    // 256u << 20 is 268,435,456 bytes, the size limit given to the reader.
    constexpr std::uintmax_t kMaxDemoBytes = 256u << 20;
    LineReader reader;
    if (const Status opened = reader.open(path, kMaxDemoBytes); !opened.ok())
        return failure(shownBytes(path) + ":0: cannot read the demo: ", opened.failure());
    const std::string shown = shownBytes(path);
    // Drops the text an earlier parseDemo may have left; this demo is read through the file's
    // reader instead.
    demo.text.clear();
    DemoParser parser(shown, demo);
    std::string_view line;
    while (reader.next(line)) ZARN3D_TRY(parser.line(line));
    // next() also returns false on a read error. This test must precede finish(), which would
    // otherwise call the demo truncated. The line count moves on by one to name the line that
    // could not be read.
    if (!reader.state().ok()) {
        parser.skipLine();
        return parser.fail(reader.state().reason());
    }
    ZARN3D_TRY(parser.finish());
    if (const Status opened = openStreams(demo, reader); !opened.ok())
        return failure(shown + ":0: cannot read the demo: ", opened.failure());
    return {};
}

// True only when all three streams have ended, so one unused key or seed is enough to make it
// false. A demo without streams counts as used up.
bool demoUsedUp(const Demo& demo) {
    if (!demo.streams) return true;
    for (const auto& s : demo.streams->streams) {
        if (!s.ended) return false;
    }
    return true;
}

// Copies the current run without using it; `run.left` says how many uses remain. False at the
// stream's end, with `run` untouched.
bool demoPeek(const Demo& demo, DemoStream stream, DemoRun& run) {
    if (!demo.streams) return false;
    const auto& s = demo.streams->streams[static_cast<std::size_t>(stream)];
    if (s.ended) return false;
    run = s.run;
    return true;
}

// Drops the rest of the current run, however many uses are left, and loads the next record.
void demoSkipRun(Demo& demo, DemoStream stream) {
    if (!demo.streams) return;
    auto& s = streamOf(demo, stream);
    if (!s.ended) advance(s);
}

namespace {

// Equal readings in a row are only counted; a different one first writes the pending run. After
// 1.5, 1.5, 2 the line "c 1.5 x2" is out and a run of one 2 is pending.
float recordClock(Demo& d, float live) {
    if (d.clockRun > 0 && d.clockValue != live) writeClockRun(d);
    d.clockValue = live;
    ++d.clockRun;
    return live;
}

// Counts keys as recordClock counts readings, in a run of its own. Empty keys count too, so "k -
// x300" stands for 300 calls that found no key.
Key recordKey(Demo& d, Key live) {
    if (d.keyRun > 0 && !(d.keyValue == live)) writeKeyRun(d);
    d.keyValue = live;
    ++d.keyRun;
    return live;
}

// Written at once without run counting, so a seed can stand in the demo ahead of readings taken
// before it.
std::uint32_t recordSeed(Demo& d, std::uint32_t live) {
    if (std::fprintf(d.out, "s %" PRIu32 "\n", live) < 0) d.writeFailed = true;
    return live;
}

}  // namespace

namespace {

// The next value of a replay's stream; throws DemoExhausted past its end.
const DemoRun& takeRun(Demo& d, DemoStream stream) {
    // Returns the stream's own run, not a copy. Callers copy the value out before used(), which
    // may load the next record over it.
    if (!d.streams) exhausted();
    auto& s = streamOf(d, stream);
    if (s.ended) exhausted();
    return s.run;
}
void used(Demo& d, DemoStream stream) {
    auto& s = streamOf(d, stream);
    // Each use takes one from the run; after "c 1.5 x2" has served two readings the next record is
    // loaded.
    if (--s.run.left == 0) advance(s);
}

}  // namespace

// Without a demo the live reading passes through; a recording notes it and returns it; a replay
// ignores it and returns the recorded one.
float demoClock(Runtime& rt, float live) {
    Demo* d = rt.demo;
    if (!d) return live;
    if (d->mode == Demo::Mode::record) {
        d->clockSeen = true;
        // A second recording may run beside the first and gets the same readings.
        if (d->recordTo) recordClock(*d->recordTo, live);
        return recordClock(*d, live);
    }
    const float value = takeRun(*d, DemoStream::clock).clock;
    used(*d, DemoStream::clock);
    // Published for the host, which uses the latest recorded reading to keep a replay's pace.
    rt.clock.replayReading = static_cast<double>(value);
    d->lastClock = value;
    d->clockSeen = true;
    // The replayed value is recorded, not the live one, so the copy follows the demo being
    // replayed.
    return d->recordTo ? recordClock(*d->recordTo, value) : value;
}

Key demoKey(Runtime& rt, Key live) {
    Demo* d = rt.demo;
    if (!d) return live;
    if (d->mode == Demo::Mode::record) {
        if (d->recordTo) recordKey(*d->recordTo, live);
        return recordKey(*d, live);
    }
    // Taken even when the recorded key is empty, so a replay must ask for keys as often as the
    // recording did to stay in step.
    const Key value = takeRun(*d, DemoStream::key).key;
    used(*d, DemoStream::key);
    return d->recordTo ? recordKey(*d->recordTo, value) : value;
}

std::uint32_t demoSeed(Runtime& rt, std::uint32_t live) {
    Demo* d = rt.demo;
    if (!d) return live;
    if (d->mode == Demo::Mode::record) {
        if (d->recordTo) recordSeed(*d->recordTo, live);
        return recordSeed(*d, live);
    }
    // The live seed is ignored in a replay, so the game starts from the recorded one; running out
    // of seeds throws DemoExhausted, as with the other streams.
    const std::uint32_t value = takeRun(*d, DemoStream::seed).seed;
    used(*d, DemoStream::seed);
    return d->recordTo ? recordSeed(*d->recordTo, value) : value;
}

}  // namespace platform
